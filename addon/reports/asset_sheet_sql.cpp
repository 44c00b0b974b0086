/*
 * Turns the choices of the sheet and the forecast into SQL strings; nothing here runs a statement
 * or keeps state. The server type goes into each builder, and the small helpers at the top
 * (Column, Literal, Table) apply its spelling, so a new dialect rule belongs there and not in the
 * single statements. Statements that read a page of assets take it either as a list of literals or
 * as a first-to-last range, and overloads of Selection and AssetsIn hide the difference from the
 * templates. For the history sheet's line items and plan the caller makes the list once with
 * KXListAssets and hands it to each statement. Column names, table names and the segment
 * expression are inserted as SQL, so they must already be valid for the server.
 */
#include "addon/reports/asset_sheet_sql.h"

#include <algorithm>
#include <string>
#include <utility>

#include "host/data/company.h"
#include "host/data/sql_quote.h"

using host::data::EscapeSqlText;
using host::data::QuoteSqlAlias;
using QELtvbsCOM::kServerTypeFetchFirst;
using QELtvbsCOM::kServerTypeQuoted;
using QELtvbsCOM::kServerTypeRowCount;

namespace {

// A column in the form of the server type.
std::string Column(int serverType, const std::string& alias, const std::string& name) {
  // Only the column name is quoted, not the alias: U_Desc of A becomes A."U_Desc" on the quoted
  // type and A.U_Desc elsewhere. An empty alias leaves out the dot too.
  const std::string column = serverType == kServerTypeQuoted ? "\"" + name + "\"" : name;
  return alias.empty() ? column : alias + "." + column;
}

// The server types that take user tables without brackets and texts without the N prefix. Table
// and Literal both ask here, so adding a type changes both spellings at once.
bool PlainNamesAndTexts(int serverType) {
  return serverType == kServerTypeFetchFirst || serverType == kServerTypeQuoted;
}

// A text literal: '...' on types 2 and 5 (and 3 unless `nationalOnType3`), N'...' elsewhere.
std::string Literal(int serverType, const std::string& text, bool nationalOnType3 = false) {
  // On the row-count type the prefix depends on the caller: the text 2024 becomes '2024' by
  // default and N'2024' with `nationalOnType3`. The plain types ignore that flag.
  const bool national =
      !PlainNamesAndTexts(serverType) && (nationalOnType3 || serverType != kServerTypeRowCount);
  return (national ? "N'" : "'") + EscapeSqlText(text) + "'";
}

// The texts as a list of literals: "'a', 'b'".
std::string Literals(int serverType, const std::vector<std::string>& texts) {
  // A literal has at least its two quotes, so `list` is empty only before the first text and the
  // comma test holds even when that text is empty. No texts give an empty string, and an IN ()
  // made of it is not valid SQL; hence the rule that the lists must not be empty.
  std::string list;
  for (const std::string& text : texts)
    list += (list.empty() ? "" : ", ") + Literal(serverType, text);
  return list;
}

// Columns of the one table of a statement, separated by commas.
std::string Columns(int serverType, const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names)
    list += (list.empty() ? "" : ", ") + Column(serverType, "", name);
  return list;
}

// A user table: bare on types 2 and 5, bracketed elsewhere.
std::string Table(int serverType, const std::string& name) {
  return PlainNamesAndTexts(serverType) ? name : "[" + name + "]";
}

// The optional conditions of HistorySheetSQL. Each begins with AND because it follows that
// statement's fixed WHERE conditions, and the aliases A and C are the ones given there. With class
// 100 and no account the result is "AND A.U_ItemCode = '100'" on the unquoted types; with neither
// it is empty.
std::string HistorySheetFilter(int serverType, const std::string& assetClass,
                               const std::string& balanceAccount) {
  std::string filter;
  if (!assetClass.empty())
    filter +=
        "AND " + Column(serverType, "A", "U_ItemCode") + " = '" + EscapeSqlText(assetClass) + "'";
  // C is joined by an outer join, so its account is null for a class row without a determination.
  // Such rows stay in the sheet without this condition and drop out with it, as null equals no
  // account.
  if (!balanceAccount.empty()) {
    if (!filter.empty()) filter += " ";
    filter += "AND " + Column(serverType, "C", "U_AcBalanc") + " = '" +
              EscapeSqlText(balanceAccount) + "'";
  }
  return filter;
}

}  // namespace

// A is the asset, B the area row of its class, C the account determination, P and V the asset's
// parameter and value rows of the year. The inner join to B drops assets whose class has no active
// row of the area; the outer joins keep an asset without C, P or V and give nulls for them.
// Several matching B rows repeat the asset, and the final sort on its number keeps those rows
// together, which CKXAssetSheetQuery relies on when it computes an asset at its first row only.
std::string HistorySheetSQL(int serverType, int dprArID, const std::string& fisYear,
                            const std::string& assetClass, const std::string& balanceAccount,
                            const std::vector<std::string>& paramColumns,
                            const std::vector<std::string>& valueColumns) {
  const auto a = [&](const char* name) { return Column(serverType, "A", name); };
  const auto b = [&](const char* name) { return Column(serverType, "B", name); };
  const auto c = [&](const char* name) { return Column(serverType, "C", name); };
  // The host keeps eight characters of a user table's name on type 2.
  const std::string areaRows =
      serverType == kServerTypeFetchFirst ? "@KX_CCLSD" : Table(serverType, "@KX_CCLSDPA");
  // The asset's row of a table of its years: that of the fiscal year and the listed area.
  const auto yearRow = [&](const char* table, const std::string& alias) {
    const auto col = [&](const char* name) { return Column(serverType, alias, name); };
    // Year and area are tested in the ON condition and not in the WHERE: there, the nulls of an
    // asset without such a row would fail the test and the asset would vanish from the sheet.
    return " LEFT OUTER JOIN " + Table(serverType, table) + " " + alias + " ON " +
           col("U_AsstNum") + " = " + a("U_AsstNum") + " AND " + col("U_FisYear") + " = " +
           Literal(serverType, fisYear) + " AND " + col("U_DprArID") + " = " + b("U_DprArID");
  };
  // 1 when the master-data transfer wrote the asset: one lookup of its number per asset.
  const std::string imported = "CASE WHEN EXISTS (SELECT 1 FROM " + Table(serverType, "@KX_MDIM2") +
                               " M WHERE " + Column(serverType, "M", "U_AsstNum") + " = " +
                               a("U_AsstNum") + ") THEN 1 ELSE 0 END";
  // Each column brings its own leading comma, so either list may be empty without breaking the
  // SELECT. All P columns come before the V columns, each in the order passed.
  std::string yearColumns;
  for (const auto& [alias, names] : {std::pair{"P", &paramColumns}, {"V", &valueColumns}})
    for (const std::string& name : *names) yearColumns += ", " + Column(serverType, alias, name);
  return "SELECT " + c("U_AcBalanc") + ", " + a("U_ItemCode") + ", " + a("U_AsstNum") + ", " +
         a("U_Desc") + ", " + b("U_DprArID") + ", " + c("U_AcctDetn") + ", " + a("U_AcqDate") +
         ", " + a("U_RetDate") + ", " + a("U_CapDate") + ", " + a("U_DxDate") + ", " + imported +
         yearColumns +
         " FROM         " + Table(serverType, "@KX_OAMD") + " A INNER JOIN " + areaRows +
         " B ON " + a("U_ItemCode") + " = " + b("U_ItemCode") + " LEFT OUTER JOIN " +
         Table(serverType, "@KX_CDTN") + " C ON " + b("U_AcctDetn") + " = " + c("U_AcctDetn") +
         yearRow("@KX_OAMD2", "P") + yearRow("@KX_OAMD3", "V") + " WHERE (" + b("U_Active") +
         " = 'Y') AND (" + b("U_DprArID") + " = " + std::to_string(dprArID) + ") " +
         HistorySheetFilter(serverType, assetClass, balanceAccount) + " ORDER BY " +
         c("U_AcBalanc") + ", " + a("U_ItemCode") + ", " + a("U_AsstNum");
}

std::string DeprForecastAssetsSQL(int serverType, const std::string& account, long dprArID) {
  // Without an account the area plays no part. The order matters: CKXDeprForecast::Run cuts this
  // result into pages and reads each as a consecutive run of numbers, which holds only while the
  // rows come sorted and complete. The account's assets below have no such promise and are read as
  // lists.
  if (account.empty()) {
    const std::string number = Column(serverType, "", "U_AsstNum");
    return "SELECT " + number + " FROM " + Table(serverType, "@KX_OAMD") + " ORDER BY " + number;
  }
  const auto t0 = [&](const char* name) { return Column(serverType, "T0", name); };
  const auto t1 = [&](const char* name) { return Column(serverType, "T1", name); };
  const auto t2 = [&](const char* name) { return Column(serverType, "T2", name); };
  const std::string areaRows =
      serverType == kServerTypeFetchFirst ? "@KX_CCLSD" : Table(serverType, "@KX_CCLSDPA");
  return "SELECT DISTINCT " + t0("U_AcctDetn") + ", " + t1("U_ItemCode") + ", " + t2("U_AsstNum") +
         " FROM " + Table(serverType, "@KX_CDTN") + " T0 INNER JOIN " + areaRows + " T1 ON " +
         t0("U_AcctDetn") + " = " + t1("U_AcctDetn") + " INNER JOIN " +
         Table(serverType, "@KX_OAMD") + " T2 ON " + t1("U_ItemCode") + " = " + t2("U_ItemCode") +
         " WHERE (" + t0("U_AcBalanc") + " = '" + EscapeSqlText(account) + "') AND (" +
         t1("U_DprArID") + " = " + std::to_string(dprArID) + ")";
}

// The wildcards are replaced first and the blanks trimmed after: "AB*+ " becomes "AB%_". Leading
// blanks stay, and a "%" or "_" typed by the user passes through and works as a wildcard as well.
std::string KXSearchPattern(const std::string& text) {
  if (text.empty()) return "%";
  std::string pattern = text;
  for (char& c : pattern) {
    if (c == '*') c = '%';
    if (c == '+') c = '_';
  }
  const auto end = pattern.find_last_not_of(" \t\r\n");
  // When nothing but blanks was typed the whole text goes and the pattern is empty, not "%"; only
  // a text that was empty from the start gets that.
  pattern.erase(end == std::string::npos ? 0 : end + 1);
  return pattern;
}

std::string DeprForecastAssetListSQL(int serverType, const std::string& numberCaption,
                                     const std::string& descCaption, const std::string& pattern) {
  const auto col = [&](const char* name) { return Column(serverType, "", name); };
  // Ends with the closing bracket of a condition, so the text before each of its two uses must
  // open one.
  const std::string like = " LIKE '" + EscapeSqlText(pattern) + "')";
  return "SELECT " + col("U_AsstNum") + " AS " + QuoteSqlAlias(numberCaption, serverType) + ", " +
         col("U_Desc") + " AS " + QuoteSqlAlias(descCaption, serverType) + " FROM " +
         Table(serverType, "@KX_OAMD") + " WHERE (" + col("U_AsstNum") + like + " OR (" +
         col("U_Desc") + like;
}

std::string DeprForecastAccountListSQL(int serverType, const std::string& segmentExpression,
                                       const std::string& accountCaption,
                                       const std::string& nameCaption, const std::string& pattern) {
  const auto t0 = [&](const char* name) { return Column(serverType, "T0", name); };
  const auto t1 = [&](const char* name) { return Column(serverType, "T1", name); };
  const bool segmented = !segmentExpression.empty();
  std::string codePattern = pattern;
  // Only the code is matched without dashes: "1000-01%" searches FormatCode as "100001%", while
  // the name is still compared with the pattern as given, so a name containing a dash can be
  // found.
  if (segmented) std::erase(codePattern, '-');
  return "SELECT " + (segmented ? segmentExpression : t1("AcctCode")) + " AS " +
         QuoteSqlAlias(accountCaption, serverType) + ", " + t1("AcctName") + " AS " +
         QuoteSqlAlias(nameCaption, serverType) + " FROM " + Table(serverType, "@KX_CDTN") +
         " T0 INNER JOIN OACT T1 ON " + t0("U_AcBalanc") + " = " + t1("AcctCode") + " WHERE (" +
         t1(segmented ? "FormatCode" : "AcctCode") + " LIKE '" + EscapeSqlText(codePattern) +
         "') OR (" + t1("AcctName") + " LIKE '" + EscapeSqlText(pattern) + "')";
}

std::string ImportedAssetSQL(int serverType, const std::string& asstNum) {
  return "SELECT * FROM " + Table(serverType, "@KX_MDIM2") + " WHERE " +
         Column(serverType, "", "U_AsstNum") + " = " + Literal(serverType, asstNum);
}

namespace {

// The areas as a list of numbers: "100, 300".
std::string AreaList(const std::vector<long>& areas) {
  // No areas give an empty string. LineItemsSQL tests for that before it uses the list;
  // YearRowsSQL does not, so its areas must not be empty.
  std::string list;
  for (long area : areas) list += (list.empty() ? "" : ", ") + std::to_string(area);
  return list;
}

// Makes the literals once per statement, however often the condition is repeated (LineItemsSQL
// needs it twice). The templates bind the returned value to a const reference, which keeps it
// alive until they return.
KXListedAssets Selection(int serverType, const std::vector<std::string>& asstNums) {
  return KXListAssets(serverType, asstNums);
}

// A range needs no preparation and is passed through by reference, so it must outlive the building
// of the statement.
const KXAssetNumberRange& Selection(int /*serverType*/, const KXAssetNumberRange& range) {
  return range;
}

// The condition that the column holds an asset of the list.
std::string AssetsIn(int /*serverType*/, const std::string& column, const KXListedAssets& listed) {
  return column + " IN (" + listed.literals + ")";
}

// The condition that the column holds a number of the range.
std::string AssetsIn(int serverType, const std::string& column, const KXAssetNumberRange& range) {
  // The server compares the bounds in its own text order, not by numeric value: '10' lies between
  // '1' and '2'. First and Last must therefore be the ends of a run in that order; if First sorts
  // after Last nothing matches.
  return "(" + column + " >= " + Literal(serverType, range.First) + " AND " + column +
         " <= " + Literal(serverType, range.Last) + ")";
}

// `Assets` is either the vector of numbers or a KXAssetNumberRange. The compiler picks the fitting
// Selection and AssetsIn, so the public overloads further down only forward, and a change made in
// a template reaches both forms.
template <class Assets>
std::string MastersSQL(int serverType, const Assets& assets) {
  const auto& asstNums = Selection(serverType, assets);
  return "SELECT " +
         Columns(serverType, {"U_AsstNum", "U_Desc", "U_CapDate", "U_DxDate", "U_AcqDate"}) +
         " FROM " + Table(serverType, "@KX_OAMD") + " WHERE " +
         AssetsIn(serverType, Column(serverType, "", "U_AsstNum"), asstNums);
}

template <class Assets>
std::string YearRowsSQL(int serverType, const std::string& table,
                        const std::vector<std::string>& columns, const Assets& assets,
                        const std::vector<std::string>& years, const std::vector<long>& areas) {
  const auto& asstNums = Selection(serverType, assets);
  const std::string areaList = AreaList(areas);
  const std::string year = Column(serverType, "", "U_FisYear");
  // Several years as their range: the server then seeks each asset once and reads its years
  // in order, instead of seeking each year of each asset (and tests no list per row; a year
  // of the range not in the list is left out by the reader).
  std::string yearsCondition = year + " IN (" + Literals(serverType, years) + ")";
  // The years may come in any order, but they are compared as texts, so they must be equally long
  // to sort as numbers do. For 2023, 2021, 2022 the condition becomes >= '2021' and <= '2023'
  // (with N where the server type wants it); a single year keeps the IN form above.
  if (years.size() > 1) {
    const auto [first, last] = std::minmax_element(years.begin(), years.end());
    yearsCondition = year + " >= " + Literal(serverType, *first) + " AND " + year +
                      " <= " + Literal(serverType, *last);
  }
  return "SELECT " + Columns(serverType, columns) + " FROM " + Table(serverType, table) +
         " WHERE " + AssetsIn(serverType, Column(serverType, "", "U_AsstNum"), asstNums) + " AND " +
         yearsCondition + " AND " + Column(serverType, "", "U_DprArID") + " IN (" + areaList +
         ")";
}

// The line items posted on or received by the assets, of the areas (all when empty), as the
// server finds them.
template <class Assets>
std::string LineItemsSQL(int serverType, const std::vector<std::string>& columns,
                         const Assets& assets, const std::vector<long>& areas) {
  const auto& asstNums = Selection(serverType, assets);
  // One condition with OR and not two statements: an item whose poster and receiver are both in
  // the selection comes back once, not twice.
  std::string condition = AssetsIn(serverType, Column(serverType, "", "U_Account"), asstNums) +
                          " OR " +
                          AssetsIn(serverType, Column(serverType, "", "U_TrnfAsst"), asstNums);
  // The brackets are needed because AND binds tighter than OR. Without them the areas would limit
  // only the received items, and the posted ones would come from every area.
  if (!areas.empty())
    condition = "(" + condition + ") AND " + Column(serverType, "", "U_DprArID") + " IN (" +
                AreaList(areas) + ")";
  return "SELECT " + Columns(serverType, columns) + " FROM " + Table(serverType, "@KX_ODOC3") +
         " WHERE " + condition;
}

}  // namespace

std::string AssetMastersSQL(int serverType, const std::vector<std::string>& asstNums) {
  return MastersSQL(serverType, asstNums);
}

std::string AssetMastersSQL(int serverType, const KXAssetNumberRange& asstNums) {
  return MastersSQL(serverType, asstNums);
}

std::string AssetYearRowsSQL(int serverType, const std::string& table,
                             const std::vector<std::string>& columns,
                             const std::vector<std::string>& asstNums,
                             const std::vector<std::string>& years,
                             const std::vector<long>& areas) {
  return YearRowsSQL(serverType, table, columns, asstNums, years, areas);
}

std::string AssetYearRowsSQL(int serverType, const std::string& table,
                             const std::vector<std::string>& columns,
                             const KXAssetNumberRange& asstNums,
                             const std::vector<std::string>& years,
                             const std::vector<long>& areas) {
  return YearRowsSQL(serverType, table, columns, asstNums, years, areas);
}

std::string AssetLineItemsSQL(int serverType, const std::vector<std::string>& columns,
                              const std::vector<std::string>& asstNums,
                              const std::vector<long>& areas) {
  return LineItemsSQL(serverType, columns, asstNums, areas);
}

std::string AssetLineItemsSQL(int serverType, const std::vector<std::string>& columns,
                              const KXAssetNumberRange& asstNums, const std::vector<long>& areas) {
  return LineItemsSQL(serverType, columns, asstNums, areas);
}

// The literals are already in the spelling of this server type, which is why AssetsIn ignores the
// type for a list. The result must only go into statements built for the same type.
KXListedAssets KXListAssets(int serverType, const std::vector<std::string>& asstNums) {
  return {Literals(serverType, asstNums)};
}

std::string HistorySheetLineItemsSQL(int serverType, const std::vector<std::string>& columns,
                                     const KXListedAssets& assets, const std::string& fisYear,
                                     long dprArID, KXLineItemSide side) {
  // One list, one index: no union of two lookups for the server to merge.
  const auto col = [&](const char* name) { return Column(serverType, "", name); };
  // The side decides only which column is searched. A transfer between two assets of the list
  // matches on both sides, so a caller that runs both statements receives that item twice.
  const char* assetColumn = side == KXLineItemSide::Posted ? "U_Account" : "U_TrnfAsst";
  return "SELECT " + Columns(serverType, columns) + " FROM " + Table(serverType, "@KX_ODOC3") +
         " WHERE " + AssetsIn(serverType, col(assetColumn), assets) + " AND " + col("U_DprArID") +
         " = " + std::to_string(dprArID) + " AND " + col("U_FisYear") + " = " +
         Literal(serverType, fisYear);
}

std::string HistorySheetTransfersSQL(int serverType, const std::string& fisYear, long dprArID) {
  // Blank and null receivers (every item but a transfer's) lie before the range of the index.
  const auto col = [&](const char* name) { return Column(serverType, "", name); };
  // Gives a row for each matching item, not a single one; whether there is a first row is all the
  // answer the caller needs.
  return "SELECT 1 FROM " + Table(serverType, "@KX_ODOC3") + " WHERE " + col("U_TrnfAsst") + " > " +
         Literal(serverType, "") + " AND " + col("U_DprArID") + " = " + std::to_string(dprArID) +
         " AND " + col("U_FisYear") + " = " + Literal(serverType, fisYear);
}

// The sort brings the slices of an asset together and in the order of their start dates. The area
// is fixed by the condition and appears in the sort only to follow the key order.
std::string HistorySheetPlanSQL(int serverType, const KXListedAssets& assets,
                                const std::string& fisYear, long dprArID) {
  const auto col = [&](const char* name) { return Column(serverType, "", name); };
  return "SELECT " +
         Columns(serverType, {"U_AsstNum", "U_DprArID", "U_RefFrom", "U_RefTo", "U_OrDpPlan",
                              "U_SpDpKey", "U_SpDpPlan"}) +
         " FROM " + Table(serverType, "@KX_ODPVN") + " WHERE " +
         AssetsIn(serverType, col("U_AsstNum"), assets) + " AND " + col("U_FisYear") + " = " +
         Literal(serverType, fisYear) + " AND " + col("U_DprArID") + " = " +
         std::to_string(dprArID) + " ORDER BY " +
         Columns(serverType, {"U_AsstNum", "U_DprArID", "U_RefFrom"});
}

std::string PeriodListSQL(int serverType, bool fromPeriod, const std::string& refDate,
                          const std::string& fisYear) {
  const auto col = [&](const char* name) { return Column(serverType, "", name); };
  // The fetch-first type gets the date through a conversion function; the others compare with a
  // literal, which takes the N prefix on the row-count type here too.
  const std::string date = serverType == kServerTypeFetchFirst
                               ? "TIMESTAMP_ISO(" + Literal(serverType, refDate) + ")"
                               : Literal(serverType, refDate, true);
  // Both forms stop inside an open subselect, right after its column; the return below adds its
  // FROM, its condition on the year and the closing bracket. The subselect is compared as a single
  // value, so the year must have no more than one row in @KX_OFPR; with none the comparison is
  // null and no period is listed.
  const std::string bound = fromPeriod ? col("F_RefDate") + " <= " + date + " and " +
                                             col("F_RefDate") + " >= (select " + col("U_DateFrom")
                                       : col("F_RefDate") + " >= " + date + " and " +
                                             col("T_RefDate") + " <= (select " + col("U_DateTo");
  return "select " + col("Code") + ", " + col("Name") + " from OFPR where " + bound + " from " +
         Table(serverType, "@KX_OFPR") + " where " + col("U_FisYear") + " = " +
         Literal(serverType, fisYear, true) + ")";
}

// Looks a period up by the Code that PeriodListSQL returns as its first column.
std::string PeriodEntrySQL(int serverType, const std::string& code) {
  return "SELECT " + Column(serverType, "", "AbsEntry") + " FROM OFPR WHERE " +
         Column(serverType, "", "Code") + "=" + Literal(serverType, code);
}
