/*
 * Fills a page of assets by running one statement per kind of row and handing each row to the
 * asset it belongs to. The master rows come first, since they put the assets in page_; rows read
 * after them are dropped when page_ holds no such asset. The caller then moves the assets out one
 * by one with Take, and the next read clears whatever is left.
 */
#include "addon/reports/asset_row_pages.h"

#include <algorithm>

#include "addon/base/field_list.h"
#include "addon/base/field_values.h"
#include "addon/reports/asset_sheet_sql.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "platform/com_error.h"

namespace {

// Of the year values the columns the calculator reads: not the historical or alternative cost,
// nor the quantity.
KXFieldList<CKXFixedAssetsCntrValues> ComputedYearValueFields() {
  static const std::vector<KXField<CKXFixedAssetsCntrValues>> fields =
      KXFieldsWithout(KXYearValuesFields(), {"U_APCHist", "U_APCAlt", "U_Qty"});
  return fields;
}

// Of a line item the columns the calculator reads: not the posting period, the revenues and
// expenses of a retirement, the remaining life, the quantity or the salvage value.
KXFieldList<CKXTransactionLineItemCntr> ComputedLineItemFields() {
  static const std::vector<KXField<CKXTransactionLineItemCntr>> fields = KXFieldsWithout(
      KXLineItemFields(),
      {"U_PostPrd", "U_SalesRev", "U_RetirExp", "U_RetirRev", "U_RemLife", "U_Qty", "U_SalvageV"});
  return fields;
}

}  // namespace

// The parameter is copied into company_, not moved: page_ is initialized later from the same
// parameter and would get a null pointer.
CKXAssetRowPages::CKXAssetRowPages(std::shared_ptr<QELtvbsCOM::ICompany> company,
                                   std::vector<std::string> years, std::vector<long> areas)
    : company_(company), years_(std::move(years)), areas_(std::move(areas)), page_(company) {}

void CKXAssetRowPages::Read(const std::vector<std::string>& assets) {
  page_.Clear();
  if (!assets.empty()) ReadPage(assets);
}

void CKXAssetRowPages::ReadConsecutive(const std::vector<std::string>& assets) {
  page_.Clear();
  if (assets.empty()) return;
  // The list may come in any order: A3, A1, A2 gives the range A1 to A3. On an empty list both
  // iterators would be the end, hence the return above.
  const auto [first, last] = std::minmax_element(assets.begin(), assets.end());
  ReadPage(KXAssetNumberRange{*first, *last});
}

template <class Assets>
void CKXAssetRowPages::ReadPage(const Assets& assets) {
  ReadMasters(assets);
  if (page_.Empty()) return;
  ReadParams(assets);
  ReadYearValues(assets);
  ReadLineItems(assets);
}

bool CKXAssetRowPages::Take(const std::string& asstNum, KXAssetRows& rows) {
  return page_.Take(asstNum, rows);
}

// With the years 2021 and 2023 asked for, a range brings rows of 2022 too, and this test drops
// them.
bool CKXAssetRowPages::OfTheYears(const std::string& fisYear) const {
  return std::any_of(years_.begin(), years_.end(),
                     [&](const std::string& year) { return KXSameStoredText(year, fisYear); });
}

template <class Assets>
void CKXAssetRowPages::ReadMasters(const Assets& assets) {
  auto& rows = page_.Query(kMasters, AssetMastersSQL(company_->DbServerType(), assets));
  for (; !rows.EoF(); rows.MoveNext()) {
    KXAssetRows asset;
    asset.AsstNum = KXTextOf(rows.FieldValue(0));
    asset.Desc = KXTextOf(rows.FieldValue(1));
    asset.CapDate = KXDateOf(rows.FieldValue(2));
    asset.AcqDate = KXDateOf(rows.FieldValue(4));
    const CNQDateTime transferKey = KXDateOf(rows.FieldValue(3));
    // Without a date in column 3 the acquisition date of column 4 stands in, so column 4 has to be
    // read first.
    asset.FirstValueDate = transferKey.IsNull() ? asset.AcqDate : transferKey;
    // The first row of a number counts, as the asset object finds it.
    page_.Hold(std::move(asset));
  }
}

template <class Assets>
void CKXAssetRowPages::ReadParams(const Assets& assets) {
  // One list gives both the statement's columns and the order they are read in; two different
  // lists would put values into the wrong fields.
  const KXFieldList<CKXFixedAssetsCntrParams> fields = KXParamsFields();
  auto& rows = page_.Query(kParams, AssetYearRowsSQL(company_->DbServerType(), "@KX_OAMD2",
                                                     KXColumnsOf(fields), assets, years_, areas_));
  for (; !rows.EoF(); rows.MoveNext()) {
    CKXFixedAssetsCntrParamsEx row;
    // The row type is named because the list is of the base class and the row of the derived one,
    // which could not be deduced together.
    KXReadFields<CKXFixedAssetsCntrParams>(rows, fields, 0, row);
    if (!OfTheYears(row.GetFisYear())) continue;
    if (KXAssetRows* asset = page_.Find(row.GetAsstNum())) asset->Params.push_back(std::move(row));
  }
}

template <class Assets>
void CKXAssetRowPages::ReadYearValues(const Assets& assets) {
  const KXFieldList<CKXFixedAssetsCntrValues> fields = ComputedYearValueFields();
  auto& rows =
      page_.Query(kYearValues, AssetYearRowsSQL(company_->DbServerType(), "@KX_OAMD3",
                                                KXColumnsOf(fields), assets, years_, areas_));
  for (; !rows.EoF(); rows.MoveNext()) {
    CKXFixedAssetsCntrValuesEx row;
    KXReadFields<CKXFixedAssetsCntrValues>(rows, fields, 0, row);
    if (!OfTheYears(row.GetFisYear())) continue;
    if (KXAssetRows* asset = page_.Find(row.GetAsstNum())) asset->Values.push_back(std::move(row));
  }
}

template <class Assets>
void CKXAssetRowPages::ReadLineItems(const Assets& assets) {
  const KXFieldList<CKXTransactionLineItemCntr> fields = ComputedLineItemFields();
  // An empty list of areas asks for the items of every area.
  const std::vector<long> all;
  auto& rows =
      page_.Query(kLineItems, AssetLineItemsSQL(company_->DbServerType(), KXColumnsOf(fields),
                                                assets, items_of_areas_only_ ? areas_ : all));
  for (; !rows.EoF(); rows.MoveNext()) {
    CKXTransactionLineItemCntr item;
    KXReadFields(rows, fields, 0, item);
    // An item posted on A1 and received by A2 goes to both when the page holds both, and nowhere
    // when it holds neither.
    page_.AddLineItem(std::move(item));
  }
}
