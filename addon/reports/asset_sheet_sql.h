// The SQL texts of the asset history sheet and the depreciation forecast in the form of each
// database server type. Every text value is escaped inside its literal.
#pragma once

#include <string>
#include <vector>

// The assets of the area whose class has an active row of it, with balance account, class,
// number, description, area, account determination, acquisition and retirement date, ordered
// by account, class and number; optionally of one class and one balance account. Then what the
// sheet computes an asset from: its capitalisation and data-transfer date, 1 when the
// master-data transfer wrote it (else 0), and the columns of
// its parameter row (@KX_OAMD2) and of its year-values row (@KX_OAMD3) of the fiscal year and
// area, null when it has none.
std::string HistorySheetSQL(int serverType, int dprArID, const std::string& fisYear,
                            const std::string& assetClass, const std::string& balanceAccount,
                            const std::vector<std::string>& paramColumns,
                            const std::vector<std::string>& valueColumns);
// The assets of a page as its statements name them: their literals, made once for all of them.
struct KXListedAssets {
  std::string literals;
};
// The list must not be empty.
KXListedAssets KXListAssets(int serverType, const std::vector<std::string>& asstNums);
// Whose line items a statement reads: those posted on the assets, or those they receive (by a
// transfer, U_TrnfAsst).
enum class KXLineItemSide { Posted, Received };
// The columns of the line items of the fiscal year and area posted on the assets of the list, or
// received by them, in no particular order.
std::string HistorySheetLineItemsSQL(int serverType, const std::vector<std::string>& columns,
                                     const KXListedAssets& assets, const std::string& fisYear,
                                     long dprArID, KXLineItemSide side);
// A row when a line item of the fiscal year and area names a receiving asset (a transfer), none
// when no item does.
std::string HistorySheetTransfersSQL(int serverType, const std::string& fisYear, long dprArID);
// The stored plan by slice (@KX_ODPVN: U_AsstNum, U_DprArID, U_RefFrom, U_RefTo, U_OrDpPlan,
// U_SpDpKey, U_SpDpPlan) of the assets of the list in the fiscal year and area, in key order;
std::string HistorySheetPlanSQL(int serverType, const KXListedAssets& assets,
                                const std::string& fisYear, long dprArID);
// The assets to forecast (column U_AsstNum): those whose class posts to the balance-sheet account
// in the area, or every asset, in the order of numbers, when the account is empty.
std::string DeprForecastAssetsSQL(int serverType, const std::string& account, long dprArID);
// A list pattern of a typed text: "*" is any text, "+" any one character, trailing blanks go;
// "%" for an empty text. Not escaped.
std::string KXSearchPattern(const std::string& text);
// The asset list (number and description under the captions) of the numbers or descriptions
// that match the pattern.
std::string DeprForecastAssetListSQL(int serverType, const std::string& numberCaption,
                                     const std::string& descCaption, const std::string& pattern);
// The balance-sheet accounts of the account determinations whose code (with a segment
// expression: formatted code, matched without its "-") or name matches the pattern.
std::string DeprForecastAccountListSQL(int serverType, const std::string& segmentExpression,
                                       const std::string& accountCaption,
                                       const std::string& nameCaption, const std::string& pattern);
// The rows the master-data transfer wrote for the asset.
std::string ImportedAssetSQL(int serverType, const std::string& asstNum);
// The assets of a page read by their numbers' range: every asset from the first number to the
// last, both included.
struct KXAssetNumberRange {
  std::string First;
  std::string Last;
};
// The master data a computation reads of the assets of the list (U_AsstNum, U_Desc, U_CapDate,
// U_DxDate, U_AcqDate); the list must not be empty.
std::string AssetMastersSQL(int serverType, const std::vector<std::string>& asstNums);
std::string AssetMastersSQL(int serverType, const KXAssetNumberRange& asstNums);
// The columns of the rows of a table of an asset's years (@KX_OAMD2, @KX_OAMD3) of the assets,
// years and areas of the lists, none of them empty; of several years those from the lowest to
// the highest (a year between them that is not in the list too).
std::string AssetYearRowsSQL(int serverType, const std::string& table,
                             const std::vector<std::string>& columns,
                             const std::vector<std::string>& asstNums,
                             const std::vector<std::string>& years, const std::vector<long>& areas);
std::string AssetYearRowsSQL(int serverType, const std::string& table,
                             const std::vector<std::string>& columns,
                             const KXAssetNumberRange& asstNums,
                             const std::vector<std::string>& years, const std::vector<long>& areas);
// The columns of the line items posted on the assets of the list (not empty) or range or
// received by them, of the areas of the list only (of every area when it is empty), in no
// particular order (the reader puts each asset's in order).
std::string AssetLineItemsSQL(int serverType, const std::vector<std::string>& columns,
                              const std::vector<std::string>& asstNums,
                              const std::vector<long>& areas);
std::string AssetLineItemsSQL(int serverType, const std::vector<std::string>& columns,
                              const KXAssetNumberRange& asstNums, const std::vector<long>& areas);
// The posting periods a period list offers: for the from-period those of the fiscal year that
// start no later than the to-period's first day; for the to-period those that start no earlier
// than the from-period's first day and end within the year. `refDate` is the other period's
// first day as the server type writes dates.
std::string PeriodListSQL(int serverType, bool fromPeriod, const std::string& refDate,
                          const std::string& fisYear);
// The internal number of the posting period with the code.
std::string PeriodEntrySQL(int serverType, const std::string& code);
