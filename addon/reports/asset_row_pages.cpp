#include "addon/reports/asset_row_pages.h"

#include <algorithm>

#include "addon/base/field_list.h"
#include "addon/base/field_values.h"
#include "addon/reports/asset_sheet_sql.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "platform/com_error.h"

namespace {

template <class Row>
std::vector<std::string> ColumnsOf(KXFieldList<Row> fields) {
  std::vector<std::string> columns;
  for (const KXField<Row>& field : fields) columns.emplace_back(field.column);
  return columns;
}

// The current row of the recordset, read as the field list reads a stored row (the recordset's
// columns in the list's order).
template <class Row>
void ReadRow(const QELtvbsCOM::IRecordset& recordset, KXFieldList<Row> fields, Row& row) {
  int column = 0;
  for (const KXField<Row>& field : fields) {
    if (field.read) field.read(row, recordset.FieldValue(column));
    ++column;
  }
}

}  // namespace

CKXAssetRowPages::CKXAssetRowPages(std::shared_ptr<QELtvbsCOM::ICompany> company,
                                   std::vector<std::string> years, std::vector<long> areas)
    : company_(std::move(company)), years_(std::move(years)), areas_(std::move(areas)) {}

void CKXAssetRowPages::Read(const std::vector<std::string>& assets) {
  page_.clear();
  if (!assets.empty()) ReadPage(assets);
}

void CKXAssetRowPages::ReadConsecutive(const std::vector<std::string>& assets) {
  page_.clear();
  if (assets.empty()) return;
  const auto [first, last] = std::minmax_element(assets.begin(), assets.end());
  ReadPage(KXAssetNumberRange{*first, *last});
}

template <class Assets>
void CKXAssetRowPages::ReadPage(const Assets& assets) {
  ReadMasters(assets);
  if (page_.empty()) return;
  ReadParams(assets);
  ReadYearValues(assets);
  ReadLineItems(assets);
}

bool CKXAssetRowPages::Take(const std::string& asstNum, KXAssetRows& rows) {
  const auto found = page_.find(KXStoredText(asstNum));
  if (found == page_.end()) return false;
  rows = std::move(found->second);
  page_.erase(found);
  return true;
}

KXAssetRows* CKXAssetRowPages::Find(const std::string& asstNum) {
  const auto found = page_.find(KXStoredText(asstNum));
  return found == page_.end() ? nullptr : &found->second;
}

QELtvbsCOM::IRecordset& CKXAssetRowPages::Query(Kind kind, const std::string& sql) {
  // The rows held: the pages' texts of a kind differ in their values only, and so share the
  // statement its recordset keeps.
  std::shared_ptr<QELtvbsCOM::IRecordset>& recordset = recordsets_[static_cast<int>(kind)];
  if (!recordset)
    recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) throw _com_error(E_FAIL, "GetBusinessObject(oRecordset) failed");
  const HRESULT queried = recordset->DoQuery(sql);
  if (FAILED(queried)) throw _com_error(queried, "DoQuery failed");
  return *recordset;
}

template <class Assets>
void CKXAssetRowPages::ReadMasters(const Assets& assets) {
  auto& rows = Query(Kind::kMasters, AssetMastersSQL(company_->DbServerType(), assets));
  for (; !rows.EoF(); rows.MoveNext()) {
    KXAssetRows asset;
    asset.AsstNum = KXTextOf(rows.FieldValue(0));
    asset.Desc = KXTextOf(rows.FieldValue(1));
    asset.CapDate = KXDateOf(rows.FieldValue(2));
    asset.AcqDate = KXDateOf(rows.FieldValue(4));
    const CNQDateTime transferKey = KXDateOf(rows.FieldValue(3));
    asset.FirstValueDate = transferKey.IsNull() ? asset.AcqDate : transferKey;
    const std::string key(KXStoredText(asset.AsstNum));
    // The first row of a number counts, as the asset object finds it.
    page_.try_emplace(key, std::move(asset));
  }
}

template <class Assets>
void CKXAssetRowPages::ReadParams(const Assets& assets) {
  const KXFieldList<CKXFixedAssetsCntrParams> fields = KXParamsFields();
  auto& rows = Query(Kind::kParams, AssetYearRowsSQL(company_->DbServerType(), "@KX_OAMD2",
                                                     ColumnsOf(fields), assets, years_, areas_));
  for (; !rows.EoF(); rows.MoveNext()) {
    CKXFixedAssetsCntrParamsEx row;
    ReadRow<CKXFixedAssetsCntrParams>(rows, fields, row);
    if (KXAssetRows* asset = Find(row.GetAsstNum())) asset->Params.push_back(std::move(row));
  }
}

template <class Assets>
void CKXAssetRowPages::ReadYearValues(const Assets& assets) {
  const KXFieldList<CKXFixedAssetsCntrValues> fields = KXYearValuesFields();
  auto& rows =
      Query(Kind::kYearValues, AssetYearRowsSQL(company_->DbServerType(), "@KX_OAMD3",
                                                ColumnsOf(fields), assets, years_, areas_));
  for (; !rows.EoF(); rows.MoveNext()) {
    CKXFixedAssetsCntrValuesEx row;
    ReadRow<CKXFixedAssetsCntrValues>(rows, fields, row);
    if (KXAssetRows* asset = Find(row.GetAsstNum())) asset->Values.push_back(std::move(row));
  }
}

template <class Assets>
void CKXAssetRowPages::ReadLineItems(const Assets& assets) {
  const KXFieldList<CKXTransactionLineItemCntr> fields = KXLineItemFields();
  const std::vector<long> all;
  auto& rows =
      Query(Kind::kLineItems, AssetLineItemsSQL(company_->DbServerType(), ColumnsOf(fields), assets,
                                                items_of_areas_only_ ? areas_ : all));
  for (; !rows.EoF(); rows.MoveNext()) {
    CKXTransactionLineItemCntr item;
    ReadRow(rows, fields, item);
    KXAssetRows* receiver = Find(item.GetTrnfAsst());
    if (KXAssetRows* poster = Find(item.GetAccount())) poster->Posted.push_back(item);
    if (receiver) receiver->Received.push_back(std::move(item));
  }
}
