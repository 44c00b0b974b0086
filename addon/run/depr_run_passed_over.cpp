/*
 * Finds the assets with one SELECT and words the outcome for the user. The statement starts from
 * the parameter rows (alias P) and ties its other tests to them through subqueries, so the
 * database does the filtering and the reader keeps each row it gets. Statement and reader agree by
 * column position: asset, type, then a 1 or 0 for the reason. The reader turns that flag into a
 * filled or empty missingType, which the text functions test in place of a reason code.
 */
#include "addon/run/depr_run_passed_over.h"

#include <memory>

#include "addon/base/field_values.h"
#include "addon/hostdata/host_posting_periods.h"
#include "addon/run/depr_run_sql_names.h"
#include "addon/run/run_messages.h"
#include "framework/date_time.h"
#include "framework/nq_bstr.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"
#include "platform/com_error.h"

std::string KXPassedOverStatement(int serverType, const std::string& year, int area,
                                  const CNQDateTime& keyDate) {
  const auto column = [&](const char* alias, const char* name) {
    return std::string(alias) + "." + KXSqlColumnName(serverType, name);
  };
  const auto table = [&](const char* name) { return KXSqlTableName(serverType, name); };
  // The year is text and goes in as a literal quoted for the dialect; the area is a plain number.
  const std::string literal = host::data::QuoteSqlTextFor(year, serverType);
  const std::string areaNumber = std::to_string(area);
  // The row X of a table keyed by asset, year and area belongs to the parameter row P.
  const auto sameRow = [&](const char* alias, const char* assetColumn) {
    // The asset column is a parameter because the line items hold the asset number in U_Account,
    // the other tables in U_AsstNum.
    return column(alias, assetColumn) + " = " + column("P", "U_AsstNum") + " AND " +
           column(alias, "U_FisYear") + " = " + literal + " AND " + column(alias, "U_DprArID") +
           " = " + areaNumber;
  };
  const std::string typeMissing = "NOT EXISTS (SELECT 1 FROM " + table("@KX_CDPT") + " T WHERE " +
                                  column("T", "U_DprTypID") + " = " + column("P", "U_DprTypID") +
                                  ")";
  // SUM over no rows is NULL, and NULL plus the other sum would stay NULL and drop the asset from
  // the result, so both sums fall back to 0.
  const std::string openingCost = "COALESCE((SELECT SUM(" + column("V", "U_APC") + ") FROM " +
                                  table("@KX_OAMD3") + " V WHERE " + sameRow("V", "U_AsstNum") +
                                  "), 0)";
  // A NULL in U_Canceled counts as live and needs its own test, because NULL <> 'Y' is not true in
  // SQL. Items posted on the key date itself are included.
  const std::string yearCost =
      "COALESCE((SELECT SUM(" + column("I", "U_APC") + ") FROM " + table("@KX_ODOC3") +
      " I WHERE " + sameRow("I", "U_Account") + " AND (" + column("I", "U_Canceled") +
      " IS NULL OR " + column("I", "U_Canceled") + " <> 'Y') AND " + column("I", "U_PostDate") +
      " <= " + HmxUtilities::CNQPersistentOFPR::DateLiteral(serverType, keyDate) + "), 0)";
  const std::string planned = "EXISTS (SELECT 1 FROM " + table("@KX_ODPV") + " D WHERE " +
                              sameRow("D", "U_AsstNum") + " AND (" + column("D", "U_OrDpPlan") +
                              " <> 0 OR " + column("D", "U_SpDpPlan") + " <> 0))";
  // The two costs are tested as a sum: an opening cost of 1000 with line items of -1000 gives 0,
  // and the asset is not listed. The date and type tests stand in brackets because AND binds
  // tighter than OR.
  return "SELECT " + column("P", "U_AsstNum") + ", " + column("P", "U_DprTypID") + ", CASE WHEN " +
         typeMissing + " THEN 1 ELSE 0 END AS TypeMissing FROM " + table("@KX_OAMD2") +
         " P WHERE " + column("P", "U_FisYear") + " = " + literal + " AND " +
         column("P", "U_DprArID") + " = " + areaNumber + " AND (" + column("P", "U_DprDate") +
         " IS NULL OR " + typeMissing + ") AND " + openingCost + " + " + yearCost +
         " <> 0 AND NOT " + planned + " ORDER BY " + column("P", "U_AsstNum") + " ASC";
}

std::vector<KXPassedOverAsset> KXReadPassedOver(QELtvbsCOM::ICompany& company,
                                                const std::string& year, int area,
                                                const CNQDateTime& keyDate) {
  auto rows = company.GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!rows) throw _com_error(E_FAIL, "No recordset");
  rows->DoQueryForward(KXPassedOverStatement(company.DbServerType(), year, area, keyDate));
  std::vector<KXPassedOverAsset> assets;
  for (; !rows->EoF(); rows->MoveNext()) {
    // A row that lacks both the type and the start date carries a 1 too, so the missing type is
    // the reason reported.
    const bool typeMissing = rows->FieldValue(2).ToLong() != 0;
    assets.push_back({KXTextOf(rows->FieldValue(0)), area,
                      typeMissing ? KXTextOf(rows->FieldValue(1)) : std::string()});
  }
  return assets;
}

std::string KXPassedOverText(long language, const KXPassedOverAsset& asset) {
  CNQBSTR text;
  if (asset.missingType.empty()) {
    text.Format(language, kxmsg::kPassedOverNoStartDate, asset.asset, asset.area);
  } else {
    text.Format(language, kxmsg::kPassedOverTypeMissing, asset.asset, asset.area,
                asset.missingType);
  }
  return text.str();
}

std::string KXRunSucceededText(long language, long runId,
                               const std::vector<KXPassedOverAsset>& passedOver) {
  CNQBSTR text;
  if (passedOver.empty()) {
    text.Format(language, kxmsg::kDepreciationRunSucceeded, runId);
    return text.str();
  }
  std::string lines;
  // With 23 assets this lists 20, the extra line below reports 3, and the message still gets the
  // full count of 23. Exactly 20 assets give no extra line.
  for (std::size_t i = 0; i < passedOver.size() && i < kKXPassedOverShown; ++i) {
    lines += "\n" + KXPassedOverText(language, passedOver[i]);
  }
  if (passedOver.size() > kKXPassedOverShown) {
    CNQBSTR more;
    more.Format(language, kxmsg::kPassedOverMore,
                static_cast<long>(passedOver.size() - kKXPassedOverShown));
    lines += "\n" + more.str();
  }
  text.Format(language, kxmsg::kRunFinishedWithWarnings, runId,
              static_cast<long>(passedOver.size()), lines);
  return text.str();
}
