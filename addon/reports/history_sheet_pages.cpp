#include "addon/reports/history_sheet_pages.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <set>
#include <utility>

#include "addon/base/field_list.h"
#include "addon/base/field_values.h"
#include "addon/reports/asset_sheet_sql.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "platform/com_error.h"

namespace {

// A row of a table of the asset's years joined to the sheet's row at column `first` (its
// number first): read when there is one.
template <class Row, class Held>
void ReadJoined(const QELtvbsCOM::IRecordset& recordset, KXFieldList<Row> fields, int first,
                std::vector<Held>& rows) {
  if (recordset.FieldValue(first).IsNull()) return;
  Held row;
  KXReadFields<Row>(recordset, fields, first, row);
  rows.push_back(std::move(row));
}

// The fields of the list whose columns are `used`, in the list's order.
template <class Row>
std::vector<KXField<Row>> FieldsOf(KXFieldList<Row> all, const std::set<std::string>& used) {
  std::vector<KXField<Row>> kept;
  std::copy_if(all.begin(), all.end(), std::back_inserter(kept),
               [&](const auto& field) { return used.contains(field.column); });
  return kept;
}

// Of a line item the sheet reads what its values count: the area, the state, the asset, the
// year, the kind, the date, the amounts and the receiving asset; and its document and line,
// which order an asset's items.
const std::vector<KXField<CKXTransactionLineItemCntr>>& SheetLineItemFields() {
  static const std::vector<KXField<CKXTransactionLineItemCntr>> fields =
      FieldsOf(KXLineItemFields(), {"U_DprArID", "U_Canceled", "U_Account", "U_FisYear",
                                    "U_TrnsID", "U_PostDate", "U_APC", "U_OrDp", "U_UnDp",
                                    "U_SpDpKey", "U_SpDp", "U_SpDpKey2", "U_SpDp2",
                                    "U_SpDpKey3", "U_SpDp3", "U_TrnfAsst", "U_Qty", "U_DocNum",
                                    "U_PosNum"});
  return fields;
}

// Of a parameter row the sheet reads its key (the asset, year and area) and what it shows: the
// depreciation type, the useful life and the depreciation start the remaining life counts from.
const std::vector<KXField<CKXFixedAssetsCntrParams>>& SheetParamFields() {
  static const std::vector<KXField<CKXFixedAssetsCntrParams>> fields =
      FieldsOf(KXParamsFields(), {"U_AsstNum", "U_FisYear", "U_DprArID", "U_DprTypID",
                                  "U_UseLife", "U_DprDate"});
  return fields;
}

// Of a year-values row the sheet reads all but the alternative cost and the quantity, which
// neither its calculator nor its columns read.
KXFieldList<CKXFixedAssetsCntrValues> SheetValueFields() {
  static const std::vector<KXField<CKXFixedAssetsCntrValues>> fields =
      KXFieldsWithout(KXYearValuesFields(), {"U_APCAlt", "U_Qty"});
  return fields;
}

}  // namespace

CKXHistorySheetPages::CKXHistorySheetPages(std::shared_ptr<QELtvbsCOM::ICompany> company,
                                           std::string fisYear, long dprArID)
    : company_(company), fis_year_(std::move(fisYear)), dpr_ar_id_(dprArID), page_(company) {}

std::vector<std::string> CKXHistorySheetPages::ParamColumns() {
  return KXColumnsOf<CKXFixedAssetsCntrParams>(SheetParamFields());
}

std::vector<std::string> CKXHistorySheetPages::ValueColumns() {
  return KXColumnsOf(SheetValueFields());
}

KXAssetRows CKXHistorySheetPages::ReadAsset(const QELtvbsCOM::IRecordset& row,
                                            const MasterColumns& columns) {
  KXAssetRows asset;
  asset.AsstNum = KXTextOf(row.FieldValue(columns.asstNum));
  asset.Desc = KXTextOf(row.FieldValue(columns.desc));
  asset.CapDate = KXDateOf(row.FieldValue(columns.capDate));
  asset.AcqDate = KXDateOf(row.FieldValue(columns.acqDate));
  const CNQDateTime transferKey = KXDateOf(row.FieldValue(columns.dxDate));
  asset.FirstValueDate = transferKey.IsNull() ? asset.AcqDate : transferKey;
  const KXFieldList<CKXFixedAssetsCntrParams> params = SheetParamFields();
  ReadJoined(row, params, columns.firstYearColumn, asset.Params);
  ReadJoined(row, SheetValueFields(), columns.firstYearColumn + static_cast<int>(params.size()),
             asset.Values);
  return asset;
}

void CKXHistorySheetPages::Read() {
  if (page_.Empty()) return;
  const std::vector<std::string> numbers = page_.Numbers();
  // The page's numbers as literals once, for each of its statements.
  const KXListedAssets assets = KXListAssets(company_->DbServerType(), numbers);
  ReadLineItems(assets, MayReceive(numbers));
  ReadPlan(numbers, assets);
}

bool CKXHistorySheetPages::MayReceive(const std::vector<std::string>& numbers) {
  // A blank number would match the blank receiver of every item but a transfer's.
  const bool blank = std::any_of(numbers.begin(), numbers.end(), [](const std::string& number) {
    return KXStoredText(number).empty();
  });
  if (blank) return true;
  if (!transfers_) {
    auto recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
    if (!recordset) throw _com_error(E_FAIL, "GetBusinessObject(oRecordset) failed");
    // The first row answers: the rest is not read.
    recordset->DoQueryForward(
        HistorySheetTransfersSQL(company_->DbServerType(), fis_year_, dpr_ar_id_));
    transfers_ = !recordset->EoF();
  }
  return *transfers_;
}

void CKXHistorySheetPages::ReadLineItems(const KXListedAssets& assets, bool mayReceive) {
  // Each item goes to its asset and to the one receiving it as the page holds them; one that
  // an asset of the page receives from an asset of another page comes only by the second read.
  ReadLineItems(kPostedItems, KXLineItemSide::Posted, assets,
                [](const CKXTransactionLineItemCntr&) { return true; });
  if (!mayReceive) return;
  ReadLineItems(kReceivedItems, KXLineItemSide::Received, assets,
                [&](const CKXTransactionLineItemCntr& item) {
                  return page_.Find(item.GetAccount()) == nullptr;
                });
}

void CKXHistorySheetPages::ReadLineItems(
    Kind kind, KXLineItemSide side, const KXListedAssets& assets,
    const std::function<bool(const CKXTransactionLineItemCntr&)>& wanted) {
  const KXFieldList<CKXTransactionLineItemCntr> fields = SheetLineItemFields();
  auto& rows =
      page_.Query(kind, HistorySheetLineItemsSQL(company_->DbServerType(), KXColumnsOf(fields),
                                                 assets, fis_year_, dpr_ar_id_, side));
  for (; !rows.EoF(); rows.MoveNext()) {
    CKXTransactionLineItemCntr item;
    KXReadFields(rows, fields, 0, item);
    if (wanted(item)) page_.AddLineItem(std::move(item));
  }
}

void CKXHistorySheetPages::ReadPlan(const std::vector<std::string>& numbers,
                                    const KXListedAssets& assets) {
  for (const std::string& number : numbers) page_.Find(number)->Plan.emplace();
  auto& rows = page_.Query(
      kPlan, HistorySheetPlanSQL(company_->DbServerType(), assets, fis_year_, dpr_ar_id_));
  for (; !rows.EoF(); rows.MoveNext()) {
    CKXDeprValuesCntr slice;
    slice.SetAsstNum(KXTextOf(rows.FieldValue(0)));
    slice.SetDprArID(rows.FieldValue(1).ToLong());
    slice.SetRefFrom(KXDateOf(rows.FieldValue(2)));
    slice.SetRefTo(KXDateOf(rows.FieldValue(3)));
    slice.SetFisYear(fis_year_);
    slice.SetOrDpPlan(KXCurrencyOf(rows.FieldValue(4)));
    slice.SetSpDpKey(KXTextOf(rows.FieldValue(5)));
    slice.SetSpDpPlan(KXCurrencyOf(rows.FieldValue(6)));
    if (KXAssetRows* asset = page_.Find(slice.GetAsstNum()))
      asset->Plan->push_back(std::move(slice));
  }
}
