// The history sheet's read of its assets a page at a time. The sheet's own statement gives each
// asset's master data, parameters and year values of the year and area (HistorySheetSQL); the
// page adds, in one statement each for all its assets, the line items posted on them, those
// they receive (when an item of the year and area names a receiving asset at all) and their
// stored plan of the year and area, and hands each asset its rows
// (asset_rows.h), its items in the order of document, line and area. No
// collection, field map or asset object is made for an asset.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "addon/reports/asset_page_rows.h"
#include "addon/reports/asset_sheet_sql.h"

class CKXHistorySheetPages {
 public:
  CKXHistorySheetPages(std::shared_ptr<QELtvbsCOM::ICompany> company, std::string fisYear,
                       long dprArID);

  // The columns of the parameter and year-value rows the sheet's statement reads.
  static std::vector<std::string> ParamColumns();
  static std::vector<std::string> ValueColumns();
  // An asset's rows from the sheet statement's current row: number, description, acquisition,
  // capitalisation and data-transfer date in the columns given, then from `firstYearColumn` on
  // the parameter columns and the year-value columns (null when the asset has no such row).
  struct MasterColumns {
    int asstNum, desc, acqDate, capDate, dxDate, firstYearColumn;
  };
  static KXAssetRows ReadAsset(const QELtvbsCOM::IRecordset& row, const MasterColumns& columns);

  // Holds the asset for the next page (the first rows of a number count, trailing blanks aside).
  void Hold(KXAssetRows asset) { page_.Hold(std::move(asset)); }
  // Reads the line items and the plan of the assets held; host errors arrive as _com_error.
  void Read();
  // The rows of an asset held, taken out of the page; false for one not held (or taken already).
  bool Take(const std::string& asstNum, KXAssetRows& rows) { return page_.Take(asstNum, rows); }
  // Forgets the page.
  void Clear() { page_.Clear(); }

 private:
  enum Kind : std::size_t { kPostedItems, kReceivedItems, kPlan };
  // False when no asset of the page can receive an item: none has a blank number and no item
  // of the year and area names a receiving asset (asked once).
  bool MayReceive(const std::vector<std::string>& numbers);
  // The items posted on the page's assets and, when `mayReceive`, those they receive.
  void ReadLineItems(const KXListedAssets& assets, bool mayReceive);
  // The items of one side, those `wanted` handed to the page's assets.
  void ReadLineItems(Kind kind, KXLineItemSide side, const KXListedAssets& assets,
                     const std::function<bool(const CKXTransactionLineItemCntr&)>& wanted);
  // `numbers`: the page's assets, `assets` the same as the statements name them.
  void ReadPlan(const std::vector<std::string>& numbers, const KXListedAssets& assets);

  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::string fis_year_;
  long dpr_ar_id_;
  CKXAssetPageRows page_;
  // Whether an item of the year and area names a receiving asset, once asked.
  std::optional<bool> transfers_;
};
