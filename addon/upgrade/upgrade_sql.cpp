/*
 * Builds the SQL texts of the upgrade; nothing here runs them or keeps state. The queries on
 * assets and periods pick one of four ready texts by server type, while the two country statements
 * vary only the brackets around the table name. Asset numbers, fiscal years and countries go
 * through EscapeSqlText before they are placed between quotes. Table and field names are inserted
 * as they stand, so callers must pass fixed names.
 */
#include "addon/upgrade/upgrade_sql.h"

#include <initializer_list>
#include <string_view>

#include "framework/printf_format.h"
#include "host/data/sql_quote.h"

namespace {

using host::data::EscapeSqlText;

// One text per form: type 2, 3, 5, every other type.
struct Forms {
  // Types 2 and 5 take bare table names, type 5 with its columns in double quotes; type 3 and the
  // rest take square brackets, the rest also with N'...' (Unicode) literals.
  std::string_view type2;
  std::string_view type3;
  std::string_view type5;
  std::string_view other;
};

std::string_view Pick(const Forms& forms, int serverType) {
  switch (serverType) {
    case 2:
      return forms.type2;
    case 3:
      return forms.type3;
    case 5:
      return forms.type5;
    default:
      return forms.other;
  }
}

// Arguments fill the placeholders by position, so the four forms of a query must keep the same
// placeholders in the same order.
std::string Render(std::string_view format, std::initializer_list<nq::FormatArg> args) {
  return nq::FormatPrintf(format, nq::PackedArgs(args));
}

}  // namespace

// The comparison includes `start` itself: with assets A1, A2 and A3, a start of A2 gives A2 and
// A3. Grouping gives one row per asset however many plan rows it has.
std::string AssetsWithPlanQuery(int serverType, const std::string& start) {
  static constexpr Forms kForms = {
      "SELECT U_AsstNum FROM @KX_ODPVN WHERE U_AsstNum >= '%s' GROUP BY U_AsstNum ORDER BY "
      "U_AsstNum",
      "SELECT U_AsstNum FROM [@KX_ODPVN] WHERE U_AsstNum >= '%s' GROUP BY U_AsstNum ORDER BY "
      "U_AsstNum",
      "SELECT \"U_AsstNum\" FROM @KX_ODPVN WHERE \"U_AsstNum\" >= '%s' GROUP BY \"U_AsstNum\" "
      "ORDER BY \"U_AsstNum\"",
      "SELECT U_AsstNum FROM [@KX_ODPVN] WHERE U_AsstNum >= N'%s' GROUP BY U_AsstNum ORDER BY "
      "U_AsstNum"};
  return Render(Pick(kForms, serverType), {EscapeSqlText(start)});
}

// The newest period is the one with the highest Code, not the latest date. The number of rows is
// not limited; the first row is the answer.
std::string NewestPeriodEndQuery(int serverType) {
  static constexpr Forms kForms = {"SELECT U_DateTo FROM @KX_ODPV  ORDER BY Code DESC",
                                   "SELECT U_DateTo FROM [@KX_ODPV] ORDER BY Code DESC",
                                   "SELECT \"U_DateTo\" FROM @KX_ODPV ORDER BY \"Code\" DESC",
                                   "SELECT U_DateTo FROM [@KX_ODPV] ORDER BY Code DESC"};
  return std::string(Pick(kForms, serverType));
}

// A period counts as posted when either actual amount is above 0. If periods 1 to 3 of 12 have
// amounts, the rows are 3, 2, 1 and the first is the last posted period; without any there is no
// row.
std::string LastPostedPeriodQuery(int serverType, const std::string& asstNum,
                                  const std::string& fisYear, long area) {
  static constexpr Forms kForms = {
      "SELECT U_Period FROM @KX_ODPV WHERE U_AsstNum = '%s' AND U_FisYear = '%s' AND U_DprArID = "
      "%d AND ( (U_OrDpAct > 0) OR (U_SpDpAct > 0) ) ORDER BY U_Period DESC",
      "SELECT U_Period FROM [@KX_ODPV] WHERE U_AsstNum = '%s' AND U_FisYear = '%s' AND U_DprArID "
      "= %d AND ( (U_OrDpAct > 0) OR (U_SpDpAct > 0) ) ORDER BY U_Period DESC",
      "SELECT \"U_Period\" FROM @KX_ODPV WHERE \"U_AsstNum\" = '%s' AND \"U_FisYear\" = '%s' AND "
      "\"U_DprArID\" = %d AND ( (\"U_OrDpAct\" > 0) OR (\"U_SpDpAct\" > 0) ) ORDER BY "
      "\"U_Period\" DESC",
      "SELECT U_Period FROM [@KX_ODPV] WHERE U_AsstNum = N'%s' AND U_FisYear = N'%s' AND "
      "U_DprArID = %d AND ( (U_OrDpAct > 0) OR (U_SpDpAct > 0) ) ORDER BY U_Period DESC"};
  return Render(Pick(kForms, serverType), {EscapeSqlText(asstNum), EscapeSqlText(fisYear), area});
}

// Copies the planned amounts, not the actual ones, up to and including `period`: with 3, periods 1
// to 3 change and 4 stays. The plan columns are only read, so repeating the statement gives the
// same result.
std::string MarkTakenOverStatement(int serverType, const std::string& asstNum,
                                   const std::string& fisYear, long area, long period) {
  static constexpr Forms kForms = {
      "UPDATE @KX_ODPV SET U_OrDpArd = U_OrDpPlan, U_SpDpArd = U_SpDpPlan WHERE U_AsstNum = '%s' "
      "AND U_FisYear = '%s' AND U_DprArID = %d AND U_Period <= %d ",
      "UPDATE [@KX_ODPV] SET U_OrDpArd = U_OrDpPlan, U_SpDpArd = U_SpDpPlan WHERE U_AsstNum = "
      "'%s' AND U_FisYear = '%s' AND U_DprArID = %d AND U_Period <= %d ",
      "UPDATE @KX_ODPV SET \"U_OrDpArd\" = \"U_OrDpPlan\", \"U_SpDpArd\" = \"U_SpDpPlan\" WHERE "
      "\"U_AsstNum\" = '%s' AND \"U_FisYear\" = '%s' AND \"U_DprArID\" = %d AND \"U_Period\" <= "
      "%d ",
      "UPDATE [@KX_ODPV] SET U_OrDpArd = U_OrDpPlan, U_SpDpArd = U_SpDpPlan WHERE U_AsstNum = "
      "N'%s' AND U_FisYear = N'%s' AND U_DprArID = %d AND U_Period <= %d "};
  return Render(Pick(kForms, serverType),
                {EscapeSqlText(asstNum), EscapeSqlText(fisYear), area, period});
}

// NULL needs its own test because a comparison with it is never true in SQL. Rows that name
// another country are left alone.
std::string FillCountryStatement(int serverType, const std::string& table,
                                 const std::string& country) {
  const bool bare = serverType == 2 || serverType == 5;
  return Render("UPDATE %s%s%s SET U_Country = '%s' WHERE U_Country = '' OR U_Country IS NULL",
                {bare ? "" : "[", table, bare ? "" : "]", EscapeSqlText(country)});
}

// Deletes a row without a country only if the same ID and language exist with `country`; a row
// without such a twin stays for FillCountryStatement, which must run afterwards.
std::string RemoveCountrylessDuplicatesStatement(int serverType, const std::string& table,
                                                 const std::string& idField,
                                                 const std::string& country) {
  const bool bare = serverType == 2 || serverType == 5;
  const std::string name = bare ? table : "[" + table + "]";
  // The full table name before the second ID and U_Lang refers to the row being deleted;
  // unqualified, both would mean the inner row T.
  return Render(
      "DELETE FROM %s WHERE (U_Country = '' OR U_Country IS NULL) AND EXISTS (SELECT 1 FROM %s "
      "T WHERE T.U_Country = '%s' AND T.%s = %s.%s AND T.U_Lang = %s.U_Lang)",
      {name, name, EscapeSqlText(country), idField, name, idField, name});
}
