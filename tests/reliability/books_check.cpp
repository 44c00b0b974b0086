#include "reliability/books_check.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <utility>

#include "addon/hostdata/fiscal_year_cache.h"
#include "addon/setup/default_data_check.h"
#include "framework/currency.h"
#include "framework/languages.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/sqlite_statement.h"
#include "reliability/ledger_register.h"
#include "reliability/run_inputs_history.h"

namespace books {

namespace {

using Company = QELtvbsCOM::ICompany;

// Each row of the query as its columns joined by " | ".
std::vector<std::string> Rows(Company& company, const std::string& sql) {
  std::vector<std::string> rows;
  host::data::Statement statement(company, sql);
  while (statement.Step()) {
    std::string row;
    for (int column = 0; column < statement.ColumnCount(); ++column) {
      if (column > 0) row += " | ";
      row += statement.ColumnValue(column).ToString();
    }
    rows.push_back(row);
  }
  return rows;
}

class Checker {
 public:
  explicit Checker(std::shared_ptr<Company> company) : company_(std::move(company)) {}

  std::vector<Violation> Run() {
    CheckEntries();
    CheckRuns();
    CheckRunEntries();
    CheckRunAccounts();
    CheckPostedAsPlanned();
    CheckPostedAsRunsSaw();
    CheckPlan();
    CheckPlanOfValues();
    CheckDocumentLines();
    CheckDocumentCurrency();
    CheckDecimals();
    CheckTypePercentages();
    CheckNumbers();
    CheckStatus();
    CheckParameters();
    CheckAssetRows();
    CheckImportLog();
    CheckImportLogAssets();
    CheckRegister();
    CheckYearRows();
    CheckYearCarryOver();
    CheckEntryLinks();
    CheckEntryOtherLines();
    CheckDocumentYear();
    CheckRetirementEntries();
    CheckPlanAreas();
    CheckInactiveWithoutValue();
    CheckRunStatus();
    CheckImportLeftovers();
    CheckDocumentEntryCodes();
    CheckRunEntryCodes();
    CheckForeignAmounts();
    CheckDepreciationStart();
    CheckRunPeriods();
    CheckTypeByDocuments();
    CheckSpecialPools();
    CheckSpecialBeyondType();
    CheckSpecialPlanKey();
    CheckSpecialCarried();
    CheckSpecialConcession();
    CheckSpecialPeriodKeys();
    CheckRetiredValuesByKind();
    for (Violation& violation : CheckRunsByHistory(*company_))
      violations_.push_back(std::move(violation));
    return std::move(violations_);
  }

 private:
  // Every row the query returns breaks the invariant.
  void Expect(const std::string& invariant, const std::string& sql) {
    for (const std::string& row : Rows(*company_, sql)) violations_.push_back({invariant, row});
  }

  void CheckEntries() {
    Expect("entry-without-document",
           "SELECT TransId, Number, U_KX_TCODE, U_KX_REF FROM OJDT WHERE ifnull(U_KX_TCODE, '') "
           "NOT IN ('', 'RUN') AND NOT EXISTS (SELECT 1 FROM \"@KX_ODOC\" d WHERE d.U_DocNum = "
           "OJDT.U_KX_REF AND d.U_GLDocNum = CAST(OJDT.Number AS TEXT))");
    Expect("entry-without-run",
           "SELECT TransId, Number, U_KX_REF FROM OJDT WHERE U_KX_TCODE = 'RUN' AND NOT EXISTS "
           "(SELECT 1 FROM \"@KX_ODRN2\" r WHERE CAST(r.U_RunID AS TEXT) = OJDT.U_KX_REF AND "
           "r.U_GLDocNum = CAST(OJDT.Number AS TEXT))");
    Expect("document-without-entry",
           "SELECT U_DocNum, U_GLDocNum FROM \"@KX_ODOC\" WHERE ifnull(U_GLDocNum, '') <> '' AND "
           "NOT EXISTS (SELECT 1 FROM OJDT WHERE " +
               EntryNumbered("OJDT", "\"@KX_ODOC\".U_GLDocNum") + ")");
    Expect("run-without-entry",
           "SELECT U_RunID, U_AcctDetn, U_GLDocNum FROM \"@KX_ODRN2\" WHERE ifnull(U_GLDocNum, "
           "'') <> '' AND NOT EXISTS (SELECT 1 FROM OJDT WHERE " +
               EntryNumbered("OJDT", "\"@KX_ODRN2\".U_GLDocNum") + ")");
    // The cancellation takes the document's values out of the register; the accountant
    // reverses its entry in the host, and only then do the books hold together again.
    Expect("cancelled-entry-not-reversed",
           "SELECT d.U_DocNum, j.Number FROM \"@KX_ODOC\" d JOIN OJDT j ON " +
               EntryNumbered("j", "d.U_GLDocNum") +
               " WHERE d.U_Canceled = 'Y' AND NOT EXISTS (SELECT 1 FROM OJDT r WHERE r.Ref1 = "
               "'REV' AND r.Ref2 = CAST(j.Number AS TEXT))");
    Expect("document-without-lines",
           "SELECT U_DocNum FROM \"@KX_ODOC\" h WHERE NOT EXISTS (SELECT 1 FROM \"@KX_ODOC2\" l "
           "WHERE l.U_DocNum = h.U_DocNum)");
    Expect(
        "entry-balanced",
        "SELECT TransId, printf('%.2f', SUM(Debit)), printf('%.2f', SUM(Credit)), printf('%.2f', "
        "SUM(SYSDeb)), printf('%.2f', SUM(SYSCred)) FROM JDT1 GROUP BY TransId HAVING "
        "round(SUM(Debit) - SUM(Credit), 2) <> 0 OR round(SUM(SYSDeb) - SUM(SYSCred), 2) <> 0");
  }

  // A run's posting rows hold each amount as the expense's debit and the accumulated
  // account's credit: the credit is the depreciation posted.
  void CheckRuns() {
    Expect("run-header-totals",
           "SELECT h.U_RunID, h.U_NumDocs, printf('%.2f', h.U_SumDepr), COUNT(p.U_RunID), "
           "printf('%.2f', ifnull(SUM(p.U_Credit + p.U_CredSpDp), 0)) FROM \"@KX_ODRN\" h LEFT "
           "JOIN \"@KX_ODRN2\" p ON p.U_RunID = h.U_RunID AND ifnull(p.U_GLDocNum, '') <> '' "
           "GROUP BY h.U_RunID HAVING h.U_NumDocs <> COUNT(p.U_RunID) OR round(h.U_SumDepr - "
           "ifnull(SUM(p.U_Credit + p.U_CredSpDp), 0), 2) <> 0");
    Expect("run-postings-sum",
           "SELECT p.U_RunID, p.U_AcctDetn, printf('%.2f', p.U_Credit), printf('%.2f', "
           "ifnull((SELECT SUM(a.U_Credit) FROM \"@KX_ODRN3\" a WHERE a.U_RunID = p.U_RunID AND "
           "a.U_AcctDetn = p.U_AcctDetn), 0)) FROM \"@KX_ODRN2\" p WHERE round(p.U_Credit - "
           "ifnull((SELECT SUM(a.U_Credit) FROM \"@KX_ODRN3\" a WHERE a.U_RunID = p.U_RunID AND "
           "a.U_AcctDetn = p.U_AcctDetn), 0), 2) <> 0");
    Expect("run-asset-posted",
           "SELECT a.U_AsstNum, a.U_DprArID, printf('%.2f', a.total), printf('%.2f', "
           "ifnull(v.total, 0)) FROM (SELECT U_AsstNum, U_DprArID, SUM(U_Credit) total FROM "
           "\"@KX_ODRN3\" GROUP BY U_AsstNum, U_DprArID) a LEFT JOIN (SELECT U_AsstNum, "
           "U_DprArID, SUM(U_OrDpAct) total FROM \"@KX_ODPV\" GROUP BY U_AsstNum, U_DprArID) v "
           "ON v.U_AsstNum = a.U_AsstNum AND v.U_DprArID = a.U_DprArID WHERE round(a.total - "
           "ifnull(v.total, 0), 2) <> 0");
    // Every run row belongs to a run: its header, and for an asset's row the row of its
    // account determination.
    Expect("run-row-without-header",
           "SELECT 'KX_ODRN2', p.U_RunID, p.U_AcctDetn FROM \"@KX_ODRN2\" p WHERE NOT EXISTS "
           "(SELECT 1 FROM \"@KX_ODRN\" h WHERE h.U_RunID = p.U_RunID) UNION ALL SELECT "
           "'KX_ODRN3', a.U_RunID, a.U_AsstNum FROM \"@KX_ODRN3\" a WHERE NOT EXISTS (SELECT 1 "
           "FROM \"@KX_ODRN2\" p WHERE p.U_RunID = a.U_RunID AND p.U_AcctDetn = a.U_AcctDetn)");
    // A run records what it posts in the row of its last period: a summarised run in that of
    // its key date, a plain one in that of its posting period, which may come after.
    Expect("posted-beyond-last-run",
           "SELECT v.U_AsstNum, v.U_DprArID, v.U_FisYear, v.U_Period, printf('%.2f', v.U_OrDpAct) "
           "FROM \"@KX_ODPV\" v WHERE v.U_OrDpAct <> 0 AND NOT EXISTS (SELECT 1 FROM "
           "\"@KX_ODRN\" r WHERE r.U_DprArID = v.U_DprArID AND (r.U_KeyDate >= v.U_DateTo OR "
           "r.U_FisYear = v.U_FisYear AND r.U_Period >= v.U_Period))");
  }

  // A run posts what the plan holds up to its key date and not yet posted (a plain run posted in
  // a later period: up to that period), so after the last run of an area and year each asset's
  // posted depreciation of the year is the plan of the periods up to that key date (or up to the
  // latest posting period; a run's header does not say whether it was summarised). A document
  // posted after the run may change the plan of those periods; the run marks the plan it saw
  // (U_OrDpArd), so an asset whose plan of a posted period is no longer the marked one is left
  // to the next run, and so is an asset with a retirement, a transfer or a cancellation in the
  // year (those may take period rows away).
  void CheckPostedAsPlanned() {
    const std::string byKey = "v.U_DateTo <= r.keyDate";
    const std::string byPosting = "(" + byKey + " OR v.U_Period <= r.period)";
    const auto planned = [](const std::string& taken, const char* column) {
      return "SUM(CASE WHEN " + taken + " THEN v.U_" + column + " ELSE 0 END)";
    };
    const auto differs = [&](const char* posted, const char* plan) {
      return "(round(SUM(v.U_" + std::string(posted) + ") - " + planned(byKey, plan) +
             ", 2) <> 0 AND round(SUM(v.U_" + posted + ") - " + planned(byPosting, plan) +
             ", 2) <> 0)";
    };
    Expect("posted-not-planned",
           "SELECT v.U_AsstNum, v.U_DprArID, v.U_FisYear, r.keyDate, printf('%.2f', "
           "SUM(v.U_OrDpAct)), printf('%.2f', " + planned(byKey, "OrDpPlan") +
               "), printf('%.2f', SUM(v.U_SpDpAct)), printf('%.2f', " +
               planned(byKey, "SpDpPlan") +
               ") FROM \"@KX_ODPV\" v JOIN (SELECT U_DprArID, U_FisYear, MAX(U_KeyDate) "
               "keyDate, MAX(U_Period) period FROM \"@KX_ODRN\" GROUP BY U_DprArID, U_FisYear) r "
               "ON r.U_DprArID = v.U_DprArID AND r.U_FisYear = v.U_FisYear GROUP BY v.U_AsstNum, "
               "v.U_DprArID, v.U_FisYear HAVING (" +
               differs("OrDpAct", "OrDpPlan") + " OR " + differs("SpDpAct", "SpDpPlan") +
               ") AND SUM(CASE WHEN " + byPosting +
               " AND (round(v.U_OrDpPlan - ifnull(v.U_OrDpArd, 0), 2) <> 0 OR "
               "round(v.U_SpDpPlan - ifnull(v.U_SpDpArd, 0), 2) <> 0) THEN 1 ELSE 0 END) = 0 AND "
               "NOT EXISTS (SELECT 1 FROM \"@KX_ODOC3\" l WHERE (l.U_Account = v.U_AsstNum OR "
               "l.U_TrnfAsst = v.U_AsstNum) AND l.U_FisYear = v.U_FisYear AND (l.U_TrnsID >= 200 "
               "AND l.U_TrnsID < 400 OR l.U_Canceled = 'Y'))");
  }

  // A run posts, per asset, the plan of the periods it collects less what the year's periods
  // already hold as posted, and marks the plan it saw in exactly those periods (U_OrDpArd,
  // U_SpDpArd := the plan); a later run of the year posts and marks at least the periods of
  // the one before it, and only runs write the posted amounts and the marks. So whatever
  // documents changed the plan since, an asset's periods of a year hold as posted what they hold
  // as marked: a period posted again, or posted without its mark, breaks the sum. No run is
  // read: a run's number does not tell the last run, as runs draw it before they compute and
  // one may commit after a run of a higher number.
  void CheckPostedAsRunsSaw() {
    const auto sum = [](const char* column) {
      return "SUM(ifnull(v.U_" + std::string(column) + ", 0))";
    };
    const auto differs = [&](const char* posted, const char* marked) {
      return "round(" + sum(posted) + " - " + sum(marked) + ", 2) <> 0";
    };
    Expect("posted-not-as-run",
           "SELECT v.U_AsstNum, v.U_DprArID, v.U_FisYear, printf('%.2f', " + sum("OrDpAct") +
               "), printf('%.2f', " + sum("OrDpArd") + "), printf('%.2f', " + sum("SpDpAct") +
               "), printf('%.2f', " + sum("SpDpArd") +
               ") FROM \"@KX_ODPV\" v GROUP BY v.U_AsstNum, v.U_DprArID, v.U_FisYear HAVING " +
               differs("OrDpAct", "OrDpArd") + " OR " + differs("SpDpAct", "SpDpArd"));
  }

  // Each run entry holds what its run row records, account by account (a line's debit and
  // credit netted): the expense accounts the depreciation as a debit, the accumulated (or, for
  // a directly depreciating area, the asset) accounts as a credit.
  void CheckRunEntries() {
    Expect("run-entry-lines",
           "SELECT entry, account, printf('%.2f', SUM(expected)), printf('%.2f', SUM(posted)) "
           "FROM (SELECT U_GLDocNum entry, U_AcOrdDp account, U_Debit expected, 0 posted FROM "
           "\"@KX_ODRN2\" UNION ALL SELECT U_GLDocNum, U_AcBalanc, -U_Credit, 0 FROM "
           "\"@KX_ODRN2\" UNION ALL SELECT U_GLDocNum, U_AcSpeDp, U_DebiSpDp, 0 FROM "
           "\"@KX_ODRN2\" UNION ALL SELECT U_GLDocNum, U_AcSpeBal, -U_CredSpDp, 0 FROM "
           "\"@KX_ODRN2\" UNION ALL SELECT CAST(o.Number AS TEXT), j.Account, 0, j.Debit - "
           "j.Credit FROM OJDT o JOIN JDT1 j ON j.TransId = o.TransId WHERE o.U_KX_TCODE = "
           "'RUN') WHERE ifnull(entry, '') <> '' GROUP BY entry, account HAVING "
           "round(SUM(expected) - SUM(posted), 2) <> 0");
  }

  // A run is judged by the accounts it recorded when it posted (its determination's accounts
  // may change since): each asset's run row names the same accounts as its determination's
  // run row, whose entry posts on them alone (run-entry-lines).
  void CheckRunAccounts() {
    Expect(
        "run-accounts",
        "SELECT a.U_RunID, a.U_AsstNum, a.U_AcOrdDp, a.U_AcBalanc, a.U_AcSpeDp, a.U_AcSpeBal FROM "
        "\"@KX_ODRN3\" a JOIN \"@KX_ODRN2\" p ON p.U_RunID = a.U_RunID AND p.U_AcctDetn = "
        "a.U_AcctDetn WHERE ifnull(a.U_AcOrdDp, '') <> ifnull(p.U_AcOrdDp, '') OR "
        "ifnull(a.U_AcBalanc, '') <> ifnull(p.U_AcBalanc, '') OR ifnull(a.U_AcSpeDp, '') <> "
        "ifnull(p.U_AcSpeDp, '') OR ifnull(a.U_AcSpeBal, '') <> ifnull(p.U_AcSpeBal, '')");
  }

  // Each slice's ordinary and special plan is its periods' (the special one falls into the
  // slice's first period).
  void CheckPlan() {
    const auto sums = [](const char* table) {
      return std::string("SELECT U_AsstNum, U_DprArID, U_FisYear, SUM(U_OrDpPlan) ordinary, "
                         "SUM(U_SpDpPlan) special FROM \"") +
             table + "\" GROUP BY 1, 2, 3";
    };
    Expect("periods-sum-to-slices",
           "SELECT s.U_AsstNum, s.U_DprArID, s.U_FisYear, printf('%.2f', s.ordinary), "
           "printf('%.2f', ifnull(p.ordinary, 0)), printf('%.2f', s.special), printf('%.2f', "
           "ifnull(p.special, 0)) FROM (" + sums("@KX_ODPVN") + ") s LEFT JOIN (" +
               sums("@KX_ODPV") +
               ") p ON p.U_AsstNum = s.U_AsstNum AND p.U_DprArID = s.U_DprArID AND p.U_FisYear = "
               "s.U_FisYear WHERE round(s.ordinary - ifnull(p.ordinary, 0), 2) <> 0 OR "
               "round(s.special - ifnull(p.special, 0), 2) <> 0");
  }

  // A document line holds in local currency what its line items of the area that posts to the
  // ledger hold as the change of the book value (the retired book value of a retirement as a
  // credit, the manual depreciation as a credit), and an acquisition's or credit memo's line
  // what its entry posts on the asset's line. A transfer's line holds the source's values.
  void CheckDocumentLines() {
    // A line item's special depreciation: its key slots added up.
    const std::string kLineItemSpecial =
        "(i.U_SpDp + ifnull(i.U_SpDp2, 0) + ifnull(i.U_SpDp3, 0))";
    Expect("document-line-amounts",
           "SELECT l.U_DocNum, l.U_PosNum, printf('%.2f', l.U_DebitLC - l.U_CreditLC), "
           "printf('%.2f', i.U_APC - i.U_OrDp - i.U_UnDp - " + kLineItemSpecial + ") FROM "
           "\"@KX_ODOC2\" l JOIN "
           "\"@KX_ODOC3\" i ON i.U_DocNum = l.U_DocNum AND i.U_PosNum = l.U_PosNum AND "
           "i.U_DprArID = (SELECT MIN(U_DprArID) FROM \"@KX_CDPA\" WHERE U_PostGL = 'Y') WHERE "
           "NOT (l.U_TrnsID >= 300 AND l.U_TrnsID < 400) AND round(l.U_DebitLC - l.U_CreditLC - "
           "(i.U_APC - i.U_OrDp - i.U_UnDp - " + kLineItemSpecial + "), 2) <> 0");
    Expect("document-line-amounts",
           "SELECT l.U_DocNum, l.U_PosNum, printf('%.2f', l.U_DebitLC - l.U_CreditLC), "
           "printf('%.2f', ifnull((SELECT SUM(j.Debit - j.Credit) FROM JDT1 j JOIN OJDT o ON "
           "o.TransId = j.TransId WHERE " + EntryNumbered("o", "d.U_GLDocNum") + " AND j.Ref1 = "
           "l.U_PosTyp AND j.Ref2 = CAST(l.U_PosNum AS TEXT) AND j.LineMemo = l.U_Account), 0)) "
           "FROM \"@KX_ODOC2\" l JOIN \"@KX_ODOC\" d ON d.U_DocNum = l.U_DocNum WHERE "
           "l.U_TrnsID < 200 AND ifnull(d.U_GLDocNum, '') <> '' AND round(l.U_DebitLC - "
           "l.U_CreditLC - ifnull((SELECT SUM(j.Debit - j.Credit) FROM JDT1 j JOIN OJDT o ON "
           "o.TransId = j.TransId WHERE " + EntryNumbered("o", "d.U_GLDocNum") + " AND j.Ref1 = "
           "l.U_PosTyp AND j.Ref2 = CAST(l.U_PosNum AS TEXT) AND j.LineMemo = l.U_Account), 0), "
           "2) <> 0");
  }

  // An asset that holds values in an area and year (at the year's start, by its line items of
  // the year or as a transfer's receiver) has a plan there: its slices.
  void CheckPlanOfValues() {
    Expect("values-without-plan",
           "SELECT p.U_AsstNum, p.U_DprArID, p.U_FisYear, printf('%.2f', v.U_APC) FROM "
           "\"@KX_OAMD2\" p JOIN \"@KX_OAMD3\" v ON v.U_AsstNum = p.U_AsstNum AND v.U_DprArID = "
           "p.U_DprArID AND v.U_FisYear = p.U_FisYear WHERE (v.U_APC <> 0 OR v.U_Qty <> 0 OR "
           "v.U_OrDpAcc <> 0 OR v.U_UnDpAcc <> 0 OR EXISTS (SELECT 1 FROM \"@KX_ODOC3\" i WHERE "
           "(i.U_Account = p.U_AsstNum AND i.U_TrnsID < 500 OR i.U_TrnfAsst = p.U_AsstNum AND "
           "i.U_TrnsID >= 300 AND i.U_TrnsID < 400) AND i.U_DprArID = p.U_DprArID AND "
           "i.U_FisYear = p.U_FisYear AND ifnull(i.U_Canceled, 'N') <> 'Y')) AND NOT EXISTS "
           "(SELECT 1 FROM \"@KX_ODPVN\" n WHERE n.U_AsstNum = p.U_AsstNum AND n.U_DprArID = "
           "p.U_DprArID AND n.U_FisYear = p.U_FisYear)");
  }

  // A line of a document that posted an entry holds, in the company's local currency, the same
  // amounts in both columns (a line without a posting, as a manual depreciation's in an area
  // that does not post, holds nothing in local currency); a line in another currency was posted
  // in that currency.
  void CheckDocumentCurrency() {
    Expect("document-currency",
           "SELECT l.U_DocNum, l.U_PosNum, l.U_CurrCode, c.LocalCurrency FROM \"@KX_ODOC2\" l "
           "JOIN \"@KX_ODOC\" d ON d.U_DocNum = l.U_DocNum CROSS JOIN OADM c WHERE "
           "ifnull(l.U_CurrCode, '') <> '' AND CASE WHEN l.U_CurrCode = c.LocalCurrency THEN "
           "ifnull(d.U_GLDocNum, '') <> '' AND (round(l.U_Debit - l.U_DebitLC, 2) <> 0 OR "
           "round(l.U_Credit - l.U_CreditLC, 2) <> 0) "
           "ELSE NOT EXISTS (SELECT 1 FROM JDT1 j JOIN OJDT o ON o.TransId = j.TransId WHERE " +
               EntryNumbered("o", "d.U_GLDocNum") + " AND j.FCCurrency = l.U_CurrCode) END");
  }

  // An asset retired or transferred whole (its retirement date set) is inactive; a low-value
  // asset retired is marked for the run to make it inactive instead.
  void CheckStatus() {
    Expect("retired-asset-active",
           "SELECT U_AsstNum, U_StatusID, U_RetDate FROM \"@KX_OAMD\" WHERE ifnull(U_RetDate, '') "
           "<> '' AND U_StatusID <> 4 AND ifnull(U_ToBeDeact, 'N') <> 'Y'");
  }

  // Every asset's parameters of an area and year go with its values of that area and year.
  void CheckParameters() {
    Expect("parameters-without-values",
           "SELECT 'parameters', p.U_AsstNum, p.U_FisYear, p.U_DprArID FROM \"@KX_OAMD2\" p "
           "WHERE NOT EXISTS (SELECT 1 FROM \"@KX_OAMD3\" v WHERE v.U_AsstNum = p.U_AsstNum AND "
           "v.U_FisYear = p.U_FisYear AND v.U_DprArID = p.U_DprArID) UNION ALL SELECT 'values', "
           "v.U_AsstNum, v.U_FisYear, v.U_DprArID FROM \"@KX_OAMD3\" v WHERE NOT EXISTS (SELECT 1 "
           "FROM \"@KX_OAMD2\" p WHERE p.U_AsstNum = v.U_AsstNum AND p.U_FisYear = v.U_FisYear "
           "AND p.U_DprArID = v.U_DprArID)");
  }

  // The rows an asset owns go with it: its parameters, values, stored plan, the run rows that
  // posted it and the line items of documents that moved its values and still stand. An asset
  // whose acquisition a cancellation took away can be deleted: the cancelled documents and the
  // parameter changes (5xx), which move no value, go on naming it.
  void CheckAssetRows() {
    const std::vector<std::pair<std::string, std::string>> owned = {
        {"@KX_OAMD2", "U_AsstNum"}, {"@KX_OAMD3", "U_AsstNum"}, {"@KX_ODPV", "U_AsstNum"},
        {"@KX_ODPVN", "U_AsstNum"}, {"@KX_ODRN3", "U_AsstNum"}, {"@KX_ODOC3", "U_Account"}};
    for (const auto& [table, column] : owned) {
      const std::string standing =
          table == "@KX_ODOC3" ? " AND ifnull(r.U_Canceled, 'N') <> 'Y' AND r.U_TrnsID < 500"
                               : "";
      Expect("rows-without-asset",
             "SELECT '" + table + "', r." + column + ", COUNT(*) FROM \"" + table +
                 "\" r WHERE NOT EXISTS (SELECT 1 FROM \"@KX_OAMD\" a WHERE a.U_AsstNum = r." +
                 column + ")" + standing + " GROUP BY r." + column);
    }
  }

  // The import log names assets that exist, but for an undo that stopped at an asset with
  // postings or was cut off: it removes the run's assets one at a time by asset number and
  // deletes the log only after the last, so the assets it removed all come before every asset
  // of the run still stored (a later undo passes over them).
  void CheckImportLog() {
    Expect("import-log-without-asset",
           "SELECT m.U_ImpID, m.U_AsstNum FROM \"@KX_MDIM2\" m WHERE NOT EXISTS (SELECT 1 FROM "
           "\"@KX_OAMD\" a WHERE a.U_AsstNum = m.U_AsstNum) AND EXISTS (SELECT 1 FROM "
           "\"@KX_MDIM2\" s JOIN \"@KX_OAMD\" a ON a.U_AsstNum = s.U_AsstNum WHERE s.U_ImpID = "
           "m.U_ImpID AND s.U_AsstNum < m.U_AsstNum)");
  }

  // An import's log names the assets it made: each under the inventory number the asset holds
  // (blanks at the end aside), which an asset a user made does not share.
  void CheckImportLogAssets() {
    Expect("import-log-asset",
           "SELECT m.U_ImpID, m.U_AsstNum, m.U_InvNum, a.U_InvNum FROM \"@KX_MDIM2\" m JOIN "
           "\"@KX_OAMD\" a ON a.U_AsstNum = m.U_AsstNum WHERE rtrim(ifnull(m.U_InvNum, '')) <> "
           "rtrim(ifnull(a.U_InvNum, ''))");
  }

  // No amount column holds more than two decimals: an amount, read as the add-on reads it (the
  // decimal its double was written as), is whole cents. The SQL only picks the candidates, the
  // amounts whose double times 100 lies off a whole number; from about 10^8 on that is also
  // the double's own step (651679889.57 x 100 is 65167988957.0000076), up to the ledger's
  // largest amount of 10^13.
  void CheckDecimals() {
    const std::vector<std::pair<std::string, std::vector<std::string>>> columns = {
        {"JDT1", {"Debit", "Credit", "SYSDeb", "SYSCred"}},
        {"@KX_ODOC2", {"Debit", "Credit", "DebitLC", "CreditLC"}},
        {"@KX_ODOC3", {"APC", "OrDp", "UnDp", "SpDp", "SpDp2", "SpDp3"}},
        {"@KX_ODPV", {"OrDpPlan", "OrDpAct", "SpDpPlan", "SpDpAct"}},
        {"@KX_ODPVN", {"OrDpPlan", "SpDpPlan"}},
        {"@KX_ODRN2", {"Debit", "Credit"}},
        {"@KX_ODRN3", {"Debit", "Credit"}},
        {"@KX_OAMD3", {"APC", "OrDpAcc", "UnDpAcc"}},
    };
    for (const auto& [table, fields] : columns) {
      for (std::string field : fields) {
        if (table[0] == '@') field = "U_" + field;
        host::data::Statement candidates(
            *company_, "SELECT rowid, " + field + " FROM \"" + table + "\" WHERE abs(" + field +
                           " * 100 - round(" + field + " * 100)) > 1e-6");
        while (candidates.Step()) {
          const _variant_t stored = candidates.ColumnValue(1);
          if (IsWholeCents(stored.ToDouble())) continue;
          violations_.push_back({"more-than-two-decimals",
                                 table + " | " + field + " | " +
                                     candidates.ColumnValue(0).ToString() + " | " +
                                     stored.ToString()});
        }
      }
    }
  }

  // Whether the decimal the double stands for has at most two decimals; one the add-on cannot
  // read as an amount has not.
  static bool IsWholeCents(double stored) {
    try {
      const CNQCurrency amount(stored);
      return amount.Rounded(2) == amount;
    } catch (const _com_error&) {
      return false;
    }
  }

  // A depreciation type's salvage and reversal percentages lie within 0 and 100, as the type
  // form takes them: a type read and written back unscaled stores them times 100, and its
  // retirements reverse many times the year's depreciation.
  void CheckTypePercentages() {
    Expect("type-percentage",
           "SELECT U_DprTypID, U_SalvPerc, U_PerDpRev FROM \"@KX_CDPT\" WHERE U_SalvPerc NOT "
           "BETWEEN 0 AND 100 OR U_PerDpRev NOT BETWEEN 0 AND 100");
  }

  void CheckNumbers() {
    Expect("document-number-twice",
           "SELECT U_DocNum, COUNT(*) FROM \"@KX_ODOC\" GROUP BY U_DocNum HAVING COUNT(*) > 1");
    Expect("run-number-twice",
           "SELECT U_RunID, COUNT(*) FROM \"@KX_ODRN\" GROUP BY U_RunID HAVING COUNT(*) > 1");
    Expect("entry-number-twice",
           "SELECT Number, COUNT(*) FROM OJDT GROUP BY Number HAVING COUNT(*) > 1");
    Expect("asset-number-twice",
           "SELECT U_AsstNum, COUNT(*) FROM \"@KX_OAMD\" GROUP BY U_AsstNum HAVING COUNT(*) > 1");
    // Each range's Next is above every number of its kind that it gave.
    const std::map<int, std::string> given = {
        {1, "SELECT U_AsstNum FROM \"@KX_OAMD\""},
        {2, "SELECT U_DocNum FROM \"@KX_ODOC\""},
        {3, "SELECT CAST(U_RunID AS TEXT) FROM \"@KX_ODRN\""}};
    host::data::Statement ranges(*company_,
                                 "SELECT U_Key, U_ID, U_First, U_Last, U_Next, ifnull(U_Prefix, "
                                 "''), ifnull(U_Suffix, '') FROM \"@KX_CNUM\"");
    while (ranges.Step()) {
      const auto it = given.find(static_cast<int>(ranges.ColumnValue(0).ToDouble()));
      if (it == given.end()) continue;
      const std::string id = ranges.ColumnValue(1).ToString();
      const long long first = static_cast<long long>(ranges.ColumnValue(2).ToDouble());
      const long long last = static_cast<long long>(ranges.ColumnValue(3).ToDouble());
      const long long next = static_cast<long long>(ranges.ColumnValue(4).ToDouble());
      const std::string prefix = ranges.ColumnValue(5).ToString();
      const std::string suffix = ranges.ColumnValue(6).ToString();
      for (const std::string& number : Rows(*company_, it->second)) {
        if (number.size() <= prefix.size() + suffix.size()) continue;
        if (number.compare(0, prefix.size(), prefix) != 0) continue;
        if (number.compare(number.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        const std::string digits =
            number.substr(prefix.size(), number.size() - prefix.size() - suffix.size());
        if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const long long value = std::atoll(digits.c_str());
        if (value < first || value > last || value < next) continue;
        violations_.push_back(
            {"number-range-behind",
             "range " + id + " next " + std::to_string(next) + " gave " + number});
      }
    }
  }

  // The ledger against the register at the end of each fiscal year that holds values: the
  // company's current year, the last of them, with the whole ledger, and each year before it
  // with the entries up to its end. (A company the program set up holds an empty year before
  // its own; a year opened for a change that did not happen holds none yet.) A company without
  // values is valued at the end of the first year not changed over into the next.
  // The plan counts as posted: a change the user confirmed over periods no run posted carries
  // the earlier year's whole plan into the new year while the ledger holds only what the runs
  // posted; the difference is that year's plan less its posted amounts, still open in @KX_ODPV.
  void CheckRegister() {
    std::vector<std::pair<std::string, CNQDateTime>> years = Years(
        "SELECT y.U_FisYear, y.U_DateTo FROM \"@KX_OFPR\" y WHERE EXISTS (SELECT 1 FROM "
        "\"@KX_OAMD3\" v WHERE v.U_FisYear = y.U_FisYear) ORDER BY y.U_DateFrom");
    if (years.empty()) {
      years = Years(
          "SELECT U_FisYear, U_DateTo FROM \"@KX_OFPR\" WHERE ifnull(U_YearChng, 'N') <> 'Y' "
          "ORDER BY U_DateFrom LIMIT 1");
    }
    for (std::size_t i = 0; i < years.size(); ++i) {
      const bool current = i + 1 == years.size();
      CheckRegisterAt(years[i].first, years[i].second, current ? "" : years[i].first + " ");
    }
  }

  std::vector<std::pair<std::string, CNQDateTime>> Years(const std::string& sql) {
    std::vector<std::pair<std::string, CNQDateTime>> years;
    host::data::Statement statement(*company_, sql);
    while (statement.Step()) {
      years.emplace_back(statement.ColumnValue(0).ToString(),
                         CNQDateTime(statement.ColumnValue(1).ToDate()));
    }
    return years;
  }

  // `prefix` names a year before the current one, whose ledger ends with the year.
  void CheckRegisterAt(const std::string& fisYear, const CNQDateTime& yearEnd,
                       const std::string& prefix) {
    Persistence::CDBRecordCache::ClearAllCaches();
    LedgerRegister ledger(company_, fisYear, yearEnd, PlanCounts::kAsPosted);
    if (!prefix.empty()) ledger.LedgerUpTo(yearEnd);
    const LedgerRegister::Findings findings = ledger.Check();
    for (const std::string& row : findings.differences)
      violations_.push_back({"ledger-register", prefix + row});
    for (const std::string& row : findings.negatives)
      violations_.push_back({"negative-asset", prefix + row});
    for (const std::string& row : ledger.Problems())
      violations_.push_back({"register-unreadable", prefix + row});
  }

  // Every year the add-on's rows name is a fiscal year of the add-on.
  void CheckYearRows() {
    for (const char* table : {"@KX_OAMD2", "@KX_OAMD3", "@KX_ODPV", "@KX_ODPVN", "@KX_ODOC",
                              "@KX_ODOC2", "@KX_ODOC3", "@KX_ODRN"}) {
      Expect("rows-of-unknown-year",
             std::string("SELECT '") + table + "', r.U_FisYear, COUNT(*) FROM \"" + table +
                 "\" r WHERE NOT EXISTS (SELECT 1 FROM \"@KX_OFPR\" y WHERE y.U_FisYear = "
                 "r.U_FisYear) GROUP BY r.U_FisYear");
    }
  }

  // The year change carries each asset that holds values into the next year: its values at the
  // year's end become the next year's (the rows of the year and its standing line items, the
  // year's plan), its depreciation type, useful life and start stay unless a change document of
  // the next year changed them. An asset holds values by its line items or by its year values
  // (an imported asset's opening values, values carried in). An asset without values may be
  // copied into the next year before the change (and its parameters changed there freely); one
  // with values only by the change, so a year whose assets with values hold rows of the next
  // year is marked changed over.
  void CheckYearCarryOver() {
    const std::string next =
        "(SELECT x.U_FisYear FROM \"@KX_OFPR\" x WHERE x.U_DateFrom > y.U_DateTo ORDER BY "
        "x.U_DateFrom LIMIT 1)";
    const auto heldIn = [](const std::string& asset, const std::string& items,
                           const std::string& year) {
      return "(EXISTS (SELECT 1 FROM \"@KX_ODOC3\" i WHERE i.U_Account = " + asset +
             " AND ifnull(i.U_Canceled, 'N') <> 'Y' AND i.U_TrnsID < 500 AND " + items +
             ") OR EXISTS (SELECT 1 FROM \"@KX_OAMD3\" v WHERE v.U_AsstNum = " + asset +
             " AND v.U_FisYear = " + year +
             " AND (v.U_APC <> 0 OR v.U_Qty <> 0 OR v.U_OrDpAcc <> 0 OR v.U_UnDpAcc <> 0)))";
    };
    Expect("year-not-changed-over",
           "SELECT y.U_FisYear, n.U_AsstNum FROM \"@KX_OFPR\" y JOIN \"@KX_OAMD3\" n ON "
           "n.U_FisYear = " + next + " WHERE ifnull(y.U_YearChng, 'N') <> 'Y' AND " +
               heldIn("n.U_AsstNum", "i.U_FisYear = y.U_FisYear", "y.U_FisYear") +
               " GROUP BY y.U_FisYear, n.U_AsstNum");
    const auto changedBy = [](const char* type) {
      return "NOT EXISTS (SELECT 1 FROM \"@KX_ODOC3\" c WHERE c.U_Account = o.U_AsstNum AND "
             "c.U_FisYear = n.U_FisYear AND c.U_TrnsID = '" + std::string(type) +
             "' AND ifnull(c.U_Canceled, 'N') <> 'Y')";
    };
    Expect("parameters-not-carried",
           "SELECT o.U_AsstNum, o.U_DprArID, o.U_FisYear, o.U_DprTypID, o.U_UseLife, "
           "n.U_DprTypID, n.U_UseLife FROM \"@KX_OFPR\" y JOIN \"@KX_OAMD2\" o ON o.U_FisYear = "
           "y.U_FisYear JOIN \"@KX_OAMD2\" n ON n.U_AsstNum = o.U_AsstNum AND n.U_DprArID = "
           "o.U_DprArID AND n.U_FisYear = " + next + " WHERE y.U_YearChng = 'Y' AND " +
               heldIn("o.U_AsstNum", "i.U_PostDate <= y.U_DateTo", "o.U_FisYear") +
               " AND (ifnull(o.U_DprTypID, '') <> ifnull(n.U_DprTypID, '') AND " +
               changedBy("510") + " OR ifnull(o.U_UseLife, 0) <> ifnull(n.U_UseLife, 0) AND " +
               changedBy("520") + " OR ifnull(o.U_DprDate, '') <> ifnull(n.U_DprDate, '') AND " +
               changedBy("530") + ")");
    const std::string apc = AtYearEnd("APC");
    const std::string quantity = AtYearEnd("Qty");
    const std::string ordinary = AtYearEnd("OrDpAcc", "OrDp") + " + " + PlanOfYear("o");
    const std::string unplanned = AtYearEnd("UnDpAcc", "UnDp");
    Expect("values-not-carried",
           "SELECT o.U_AsstNum, o.U_DprArID, o.U_FisYear, printf('%.2f', " + apc +
               "), printf('%.2f', n.U_APC), printf('%.6f', " + quantity +
               "), printf('%.6f', n.U_Qty), printf('%.2f', " + ordinary +
               "), printf('%.2f', n.U_OrDpAcc), printf('%.2f', " + unplanned +
               "), printf('%.2f', n.U_UnDpAcc) FROM \"@KX_OFPR\" y JOIN \"@KX_OAMD3\" o ON "
               "o.U_FisYear = y.U_FisYear JOIN \"@KX_OAMD3\" n ON n.U_AsstNum = o.U_AsstNum AND "
               "n.U_DprArID = o.U_DprArID AND n.U_FisYear = " + next +
               " WHERE y.U_YearChng = 'Y' AND (round(" + apc + " - n.U_APC, 2) <> 0 OR round(" +
               quantity + " - n.U_Qty, 6) <> 0 OR round(" + ordinary +
               " - n.U_OrDpAcc, 2) <> 0 OR round(" + unplanned + " - n.U_UnDpAcc, 2) <> 0)");
    // An asset's first year starts empty, but for the opening values of an imported asset.
    Expect("values-not-carried",
           "SELECT o.U_AsstNum, o.U_DprArID, o.U_FisYear, printf('%.2f', o.U_APC), "
           "printf('%.6f', o.U_Qty) FROM \"@KX_OAMD3\" o JOIN \"@KX_OAMD\" a ON a.U_AsstNum = "
           "o.U_AsstNum WHERE ifnull(a.U_DxDate, '') = '' AND (o.U_APC <> 0 OR o.U_Qty <> 0) AND "
           "NOT EXISTS (SELECT 1 FROM \"@KX_OAMD3\" p JOIN \"@KX_OFPR\" py ON py.U_FisYear = "
           "p.U_FisYear JOIN \"@KX_OFPR\" oy ON oy.U_FisYear = o.U_FisYear WHERE p.U_AsstNum = "
           "o.U_AsstNum AND p.U_DprArID = o.U_DprArID AND py.U_DateTo < oy.U_DateFrom)");
  }

  // The ordinary depreciation an asset's (`values`, @KX_OAMD3) plan of its year holds in its area.
  static std::string PlanOfYear(const std::string& values) {
    return "ifnull((SELECT SUM(v.U_OrDpPlan) FROM \"@KX_ODPV\" v WHERE v.U_AsstNum = " + values +
           ".U_AsstNum AND v.U_DprArID = " + values + ".U_DprArID AND v.U_FisYear = " + values +
           ".U_FisYear), 0)";
  }

  // An entry's lines name accounts of the chart (and partners that exist); an entry of the
  // add-on carries its document's type code, and its date and its lines' are its document's
  // posting date or its run's.
  void CheckEntryLinks() {
    Expect("entry-account-unknown",
           "SELECT j.TransId, j.Line_ID, j.Account, ifnull(j.ShortName, '') FROM JDT1 j WHERE NOT "
           "EXISTS (SELECT 1 FROM OACT a WHERE a.AcctCode = j.Account) OR ifnull(j.ShortName, "
           "'') NOT IN ('', j.Account) AND NOT EXISTS (SELECT 1 FROM OCRD c WHERE c.CardCode = "
           "j.ShortName)");
    Expect("entry-type",
           "SELECT o.TransId, o.U_KX_TCODE, d.U_DocNum, d.U_TrnsID FROM OJDT o JOIN \"@KX_ODOC\" "
           "d ON d.U_DocNum = o.U_KX_REF AND d.U_GLDocNum = CAST(o.Number AS TEXT) WHERE "
           "o.U_KX_TCODE <> d.U_TrnsID");
    Expect("entry-date",
           "SELECT o.TransId, o.RefDate, 'run ' || r.U_RunID, r.U_PostDate FROM OJDT o JOIN "
           "\"@KX_ODRN2\" p ON p.U_GLDocNum = CAST(o.Number AS TEXT) AND CAST(p.U_RunID AS TEXT) "
           "= o.U_KX_REF JOIN \"@KX_ODRN\" r ON r.U_RunID = p.U_RunID WHERE o.U_KX_TCODE = 'RUN' "
           "AND o.RefDate <> r.U_PostDate UNION ALL SELECT o.TransId, o.RefDate, 'document ' || "
           "d.U_DocNum, d.U_GLPostDt FROM OJDT o JOIN \"@KX_ODOC\" d ON d.U_DocNum = o.U_KX_REF "
           "AND d.U_GLDocNum = CAST(o.Number AS TEXT) WHERE o.RefDate <> d.U_GLPostDt UNION ALL "
           "SELECT j.TransId, j.RefDate, 'line ' || j.Line_ID, o.RefDate FROM JDT1 j JOIN OJDT o "
           "ON o.TransId = j.TransId WHERE ifnull(o.U_KX_TCODE, '') <> '' AND j.RefDate <> "
           "o.RefDate");
  }

  // The lines of the add-on's entries that are not the asset's post where their kind says: a
  // tax line on its tax group's account, a partner's line on the partner's control account.
  void CheckEntryOtherLines() {
    Expect("entry-other-lines",
           "SELECT j.TransId, j.Line_ID, j.Account, 'tax group ' || j.VatGroup FROM JDT1 j JOIN "
           "OJDT o ON o.TransId = j.TransId JOIN OVTG g ON g.Code = j.VatGroup WHERE "
           "ifnull(o.U_KX_TCODE, '') <> '' AND j.VatLine = 'Y' AND ifnull(g.Account, '') <> '' "
           "AND j.Account <> g.Account UNION ALL SELECT j.TransId, j.Line_ID, j.Account, "
           "'partner ' || j.ShortName FROM JDT1 j JOIN OJDT o ON o.TransId = j.TransId JOIN OCRD "
           "c ON c.CardCode = j.ShortName WHERE ifnull(o.U_KX_TCODE, '') <> '' AND "
           "ifnull(c.DebPayAcct, '') <> '' AND j.Account <> c.DebPayAcct");
  }

  // A document, its lines and line items are of the fiscal year of its document date.
  void CheckDocumentYear() {
    Expect("document-year",
           "SELECT d.U_DocNum, d.U_FisYear, d.U_PostDate FROM \"@KX_ODOC\" d WHERE NOT EXISTS "
           "(SELECT 1 FROM \"@KX_OFPR\" y WHERE y.U_FisYear = d.U_FisYear AND d.U_PostDate "
           "BETWEEN y.U_DateFrom AND y.U_DateTo) UNION ALL SELECT l.U_DocNum, l.U_FisYear, "
           "d.U_FisYear FROM \"@KX_ODOC2\" l JOIN \"@KX_ODOC\" d ON d.U_DocNum = l.U_DocNum "
           "WHERE l.U_FisYear <> d.U_FisYear UNION ALL SELECT i.U_DocNum, i.U_FisYear, "
           "d.U_FisYear FROM \"@KX_ODOC3\" i JOIN \"@KX_ODOC\" d ON d.U_DocNum = i.U_DocNum "
           "WHERE i.U_FisYear <> d.U_FisYear");
  }

  // A retirement's entry says what its lines say: per line the sales revenue (in the line's
  // currency), per document the tax and the partner's or clearing account's total, and the book
  // value moved from the asset's accounts to the retirement's (the lines of reference "GL" net
  // to nothing; what leaves the asset's accounts the ledger's balances hold).
  void CheckRetirementEntries() {
    const std::string inItsCurrency =
        "CASE WHEN ifnull(j.FCCurrency, '') <> '' THEN j.FCDebit - j.FCCredit ELSE j.Debit - "
        "j.Credit END";
    const auto posted = [](const std::string& amount, const std::string& lines) {
      return "ifnull((SELECT SUM(" + amount + ") FROM JDT1 j JOIN OJDT o ON o.TransId = "
             "j.TransId WHERE " + EntryNumbered("o", "d.U_GLDocNum") +
             " AND o.U_KX_REF = d.U_DocNum "
             "AND " + lines + "), 0)";
    };
    const std::string retirements =
        "FROM \"@KX_ODOC\" d JOIN \"@KX_ODOC2\" l ON l.U_DocNum = d.U_DocNum WHERE "
        "l.U_TrnsID >= 200 AND l.U_TrnsID < 300 AND ifnull(d.U_GLDocNum, '') <> ''";
    // The revenue in the line's currency is its price, in local currency its line item's; the
    // host may give the largest converted line of an entry a cent per converted line, so that
    // the entry balances after the conversion.
    const std::string revenueLines = "j.Ref1 = 'FA' AND j.Ref2 = 'R' || l.U_PosNum";
    const std::string revenue = posted(inItsCurrency, revenueLines);
    const std::string localRevenue = posted("j.Debit - j.Credit", revenueLines);
    const std::string conversionCents =
        "0.01 * " + posted("1", "ifnull(j.FCCurrency, '') <> ''") + " + 0.0001";
    const std::string itemRevenue =
        "ifnull((SELECT i.U_SalesRev FROM \"@KX_ODOC3\" i WHERE i.U_DocNum = l.U_DocNum AND "
        "i.U_PosNum = l.U_PosNum AND i.U_DprArID = (SELECT MIN(U_DprArID) FROM \"@KX_CDPA\" "
        "WHERE U_PostGL = 'Y')), 0)";
    Expect("retirement-entry-lines",
           "SELECT d.U_DocNum, l.U_PosNum, printf('%.2f', -l.U_Price), printf('%.2f', " +
               revenue + "), printf('%.2f', -" + itemRevenue + "), printf('%.2f', " +
               localRevenue + ") " + retirements + " AND (round(" + revenue +
               " + l.U_Price, 2) <> 0 OR abs(round(" + localRevenue + " + " + itemRevenue +
               ", 2)) > " + conversionCents + ")");
    const std::string tax = posted(inItsCurrency, "j.VatLine = 'Y'");
    const std::string partner = posted(inItsCurrency, "j.Ref1 = 'BP'");
    const std::string moved = posted("j.Debit - j.Credit", "j.Ref1 = 'GL'");
    Expect("retirement-entry-lines",
           "SELECT d.U_DocNum, printf('%.2f', SUM(l.U_TaxAmt)), printf('%.2f', " + tax +
               "), printf('%.2f', SUM(l.U_Price + l.U_TaxAmt)), printf('%.2f', " + partner +
               "), printf('%.2f', " + moved + ") " + retirements +
               " GROUP BY d.U_DocNum HAVING round(" + tax + " + SUM(l.U_TaxAmt), 2) <> 0 OR "
               "round(" + partner + " - SUM(l.U_Price + l.U_TaxAmt), 2) <> 0 OR round(" + moved +
               ", 2) <> 0");
  }

  // An asset's plan is of the areas its class has active.
  void CheckPlanAreas() {
    for (const char* table : {"@KX_ODPV", "@KX_ODPVN"}) {
      Expect("plan-in-inactive-area",
             std::string("SELECT '") + table + "', v.U_AsstNum, v.U_DprArID, COUNT(*) FROM \"" +
                 table + "\" v JOIN \"@KX_OAMD\" a ON a.U_AsstNum = v.U_AsstNum WHERE NOT "
                 "EXISTS (SELECT 1 FROM \"@KX_CCLSDPA\" c WHERE c.U_ItemCode = a.U_ItemCode AND "
                 "c.U_DprArID = v.U_DprArID AND c.U_Active = 'Y') GROUP BY v.U_AsstNum, "
                 "v.U_DprArID");
    }
  }

  // An inactive asset holds nothing: retired, or written off to no book value (a low-value
  // asset the run made inactive). Valued at the end of its last year.
  void CheckInactiveWithoutValue() {
    host::data::Statement inactive(
        *company_,
        "SELECT a.U_AsstNum, y.U_FisYear, y.U_DateTo FROM \"@KX_OAMD\" a JOIN \"@KX_OFPR\" y "
        "ON y.U_FisYear = (SELECT v.U_FisYear FROM \"@KX_OAMD3\" v JOIN \"@KX_OFPR\" x ON "
        "x.U_FisYear = v.U_FisYear WHERE v.U_AsstNum = a.U_AsstNum ORDER BY x.U_DateFrom DESC "
        "LIMIT 1) WHERE a.U_StatusID = 4");
    while (inactive.Step()) {
      const std::string asset = inactive.ColumnValue(0).ToString();
      Persistence::CDBRecordCache::ClearAllCaches();
      const LedgerRegister year(company_, inactive.ColumnValue(1).ToString(),
                                CNQDateTime(inactive.ColumnValue(2).ToDate()));
      const RegisterValues values = year.Values(asset, year.LedgerArea());
      const CNQCurrency bookValue =
          values.apc - values.ordinary - values.unplanned - values.special;
      if (values.apc.IsZero() || bookValue.IsZero()) continue;
      violations_.push_back({"inactive-asset-with-value",
                             asset + ": APC " + values.apc.ToBSTR() + ", book value " +
                                 bookValue.ToBSTR()});
    }
  }


  // A run that posted stands: its header says it succeeded and is not cancelled, unless each
  // of its entries was reversed (the add-on cancels no run; the ledger's check leaves a
  // cancelled run's postings out).
  void CheckRunStatus() {
    Expect("run-status",
           "SELECT h.U_RunID, h.U_Status, ifnull(h.U_Canceled, 'N'), p.U_GLDocNum FROM "
           "\"@KX_ODRN\" h JOIN \"@KX_ODRN2\" p ON p.U_RunID = h.U_RunID AND "
           "ifnull(p.U_GLDocNum, '') <> '' WHERE (ifnull(h.U_Status, 0) <> 1 OR "
           "ifnull(h.U_Canceled, 'N') = 'Y') AND NOT EXISTS (SELECT 1 FROM OJDT o JOIN OJDT r ON "
           "r.Ref1 = 'REV' AND r.Ref2 = CAST(o.TransId AS TEXT) WHERE " +
               EntryNumbered("o", "p.U_GLDocNum") + ")");
  }

  // An import's log rows and refused lines belong to a run of the import that exists, and a
  // run names as many saved assets as its log lists (an undo deletes the log with the run).
  void CheckImportLeftovers() {
    const auto orphans = [](const char* table) {
      return std::string("SELECT '") + table + "', r.U_ImpID, COUNT(*) FROM \"@" + table +
             "\" r WHERE NOT EXISTS (SELECT 1 FROM \"@KX_CMDIM\" h WHERE h.U_ImpID = "
             "r.U_ImpID) GROUP BY r.U_ImpID";
    };
    Expect("import-leftovers",
           orphans("KX_MDIM2") + " UNION ALL " + orphans("KX_MDIM3") +
               " UNION ALL SELECT 'KX_CMDIM', h.U_ImpID, h.U_NumSave FROM \"@KX_CMDIM\" h WHERE "
               "ifnull(h.U_NumSave, 0) <> (SELECT COUNT(*) FROM \"@KX_MDIM2\" m WHERE "
               "m.U_ImpID = h.U_ImpID)");
  }

  // A project or distribution rule on an entry's line (`line`, JDT1) is the account's own or
  // one assigned (in `table`, its code in `code`) to an asset `asset` (SQL) on a day from
  // `from` to `to`.
  static std::string CodeOutsideAssignments(const std::string& line, const char* column,
                                            const char* accountColumn, const char* table,
                                            const char* code, const std::string& asset,
                                            const std::string& from, const std::string& to) {
    return "ifnull(" + line + "." + column + ", '') <> '' AND " + line + "." + column +
           " IS NOT (SELECT a." + accountColumn + " FROM OACT a WHERE a.AcctCode = " + line +
           ".Account) AND NOT EXISTS (SELECT 1 FROM \"" + table + "\" c WHERE c.U_AsstNum IN (" +
           asset + ") AND c." + code + " = " + line + "." + column +
           " AND ifnull(c.U_FrmDate, '') <= " + to + " AND ifnull(nullif(c.U_ToDate, ''), "
           "'99991231') >= " + from + ")";
  }
  static std::string CodesOutsideAssignments(const std::string& line, const std::string& asset,
                                             const std::string& from, const std::string& to) {
    return "(" +
           CodeOutsideAssignments(line, "Project", "Project", "@KX_OPRJ", "U_PrjCode", asset,
                                  from, to) +
           " OR " +
           CodeOutsideAssignments(line, "OcrCode", "OverCode", "@KX_OOCR", "U_OCRCode", asset,
                                  from, to) +
           ")";
  }

  // A document's entry puts its lines on the projects and distribution rules of its assets
  // (valid in the document's year up to its date) or of the lines' accounts, or on none.
  void CheckDocumentEntryCodes() {
    Expect("document-entry-codes",
           "SELECT o.TransId, j.Line_ID, j.Account, ifnull(j.Project, ''), ifnull(j.OcrCode, "
           "'') FROM OJDT o JOIN \"@KX_ODOC\" d ON d.U_DocNum = o.U_KX_REF AND d.U_GLDocNum = "
           "CAST(o.Number AS TEXT) JOIN \"@KX_OFPR\" y ON y.U_FisYear = d.U_FisYear JOIN JDT1 j "
           "ON j.TransId = o.TransId WHERE " +
               CodesOutsideAssignments(
                   "j",
                   "SELECT l.U_Account FROM \"@KX_ODOC2\" l WHERE l.U_DocNum = d.U_DocNum UNION "
                   "SELECT i.U_TrnfAsst FROM \"@KX_ODOC3\" i WHERE i.U_DocNum = d.U_DocNum",
                   "y.U_DateFrom", "d.U_PostDate"));
  }

  // A run's entry puts its expense lines on the projects and distribution rules of its
  // assets (valid in the run's year up to its key date) or of the expense accounts, or on
  // none, and its balance lines on none. A run summarised by project or rule whose commit the
  // history kept is held to the codes of its time by CheckRunsByHistory: an assignment changed
  // since is no fault of its entry.
  void CheckRunEntryCodes() {
    const std::string assets =
        "SELECT a.U_AsstNum FROM \"@KX_ODRN3\" a WHERE a.U_RunID = p.U_RunID AND a.U_AcctDetn = "
        "p.U_AcctDetn";
    Expect("run-entry-codes",
           "SELECT p.U_RunID, o.TransId, j.Line_ID, j.Account, ifnull(j.Project, ''), "
           "ifnull(j.OcrCode, '') FROM \"@KX_ODRN2\" p JOIN \"@KX_ODRN\" h ON h.U_RunID = "
           "p.U_RunID JOIN \"@KX_OFPR\" y ON y.U_FisYear = h.U_FisYear JOIN OJDT o ON " +
               EntryNumbered("o", "p.U_GLDocNum") + " AND o.U_KX_TCODE = 'RUN' JOIN JDT1 j ON "
           "j.TransId = o.TransId WHERE CASE WHEN j.Account IN (p.U_AcOrdDp, p.U_AcSpeDp) THEN (" +
               CodeOutsideAssignments("j", "Project", "Project", "@KX_OPRJ", "U_PrjCode", assets,
                                      "y.U_DateFrom", "h.U_KeyDate") +
               " AND NOT " + RunCodesJudgedByHistory(*company_, kByProject) + " OR " +
               CodeOutsideAssignments("j", "OcrCode", "OverCode", "@KX_OOCR", "U_OCRCode", assets,
                                      "y.U_DateFrom", "h.U_KeyDate") +
               " AND NOT " + RunCodesJudgedByHistory(*company_, kByRule) +
               ") ELSE ifnull(j.Project, '') <> '' OR ifnull(j.OcrCode, '') <> '' END");
  }

  // A line in another currency holds in local currency its foreign amount at the rate of its
  // entry's day: a posted document's line and each line of the add-on's entries (the host may
  // give the largest converted line of an entry a cent per converted line).
  void CheckForeignAmounts() {
    const auto rate = [](const std::string& currency, const std::string& day) {
      return "(SELECT r.Rate FROM ORTT r WHERE r.Currency = " + currency + " AND r.RateDate = " +
             day + ")";
    };
    const auto cents = [](const std::string& entry) {
      return "0.01 * (SELECT COUNT(*) FROM JDT1 x WHERE x.TransId = " + entry +
             " AND ifnull(x.FCCurrency, '') NOT IN ('', c.LocalCurrency)) + 0.0001";
    };
    Expect("foreign-amounts",
           "SELECT 'document', l.U_DocNum, l.U_PosNum, l.U_CurrCode, printf('%.2f', l.U_Debit - "
           "l.U_Credit), printf('%.2f', l.U_DebitLC - l.U_CreditLC) FROM \"@KX_ODOC2\" l JOIN "
           "\"@KX_ODOC\" d ON d.U_DocNum = l.U_DocNum JOIN OJDT o ON " +
           EntryNumbered("o", "d.U_GLDocNum") +
           " AND o.U_KX_REF = d.U_DocNum CROSS JOIN OADM c WHERE "
           "ifnull(l.U_CurrCode, '') NOT IN ('', c.LocalCurrency) AND abs(round((l.U_Debit - "
           "l.U_Credit) * " + rate("l.U_CurrCode", "o.RefDate") + ", 2) - (l.U_DebitLC - "
           "l.U_CreditLC)) > " + cents("o.TransId") +
               " UNION ALL SELECT 'entry', j.TransId, j.Line_ID, j.FCCurrency, printf('%.2f', "
               "j.FCDebit - j.FCCredit), printf('%.2f', j.Debit - j.Credit) FROM JDT1 j JOIN OJDT "
               "o ON o.TransId = j.TransId CROSS JOIN OADM c WHERE ifnull(o.U_KX_TCODE, '') <> '' "
               "AND ifnull(j.FCCurrency, '') NOT IN ('', c.LocalCurrency) AND abs(round((j.FCDebit "
               "- j.FCCredit) * " + rate("j.FCCurrency", "o.RefDate") +
               ", 2) - (j.Debit - j.Credit)) > " + cents("j.TransId"));
  }

  // Nothing is planned or posted in a period that ends before the asset's depreciation start
  // of the year.
  void CheckDepreciationStart() {
    Expect("plan-before-start",
           "SELECT v.U_AsstNum, v.U_DprArID, v.U_FisYear, v.U_Period, p.U_DprDate, printf('%.2f', "
           "v.U_OrDpPlan), printf('%.2f', v.U_SpDpPlan) FROM \"@KX_ODPV\" v JOIN \"@KX_OAMD2\" p "
           "ON p.U_AsstNum = v.U_AsstNum AND p.U_DprArID = v.U_DprArID AND p.U_FisYear = "
           "v.U_FisYear WHERE v.U_DateTo < p.U_DprDate AND (v.U_OrDpPlan <> 0 OR v.U_SpDpPlan <> "
           "0 OR v.U_OrDpAct <> 0 OR v.U_SpDpAct <> 0)");
  }

  // The host's periods stay as the runs found them: a posted run's posting date lies in the
  // host period of its number, and in a year an area's runs posted each period of the plan is
  // the host period of its number, to the day.
  void CheckRunPeriods() {
    Expect("run-period",
           "SELECT 'run', h.U_RunID, h.U_FisYear, h.U_Period, h.U_PostDate FROM \"@KX_ODRN\" h "
           "WHERE ifnull(h.U_Canceled, 'N') <> 'Y' AND EXISTS (SELECT 1 FROM \"@KX_ODRN2\" p "
           "WHERE p.U_RunID = h.U_RunID AND ifnull(p.U_GLDocNum, '') <> '') AND NOT EXISTS "
           "(SELECT 1 FROM OFPR f WHERE f.Category = h.U_FisYear AND f.SubNum = h.U_Period AND "
           "h.U_PostDate BETWEEN f.F_RefDate AND f.T_RefDate) UNION ALL SELECT DISTINCT 'plan', "
           "v.U_DprArID, v.U_FisYear, v.U_Period, v.U_DateFrom || '-' || v.U_DateTo FROM "
           "\"@KX_ODPV\" v WHERE EXISTS (SELECT 1 FROM \"@KX_ODRN\" h JOIN \"@KX_ODRN2\" p ON "
           "p.U_RunID = h.U_RunID AND ifnull(p.U_GLDocNum, '') <> '' WHERE h.U_DprArID = "
           "v.U_DprArID AND h.U_FisYear = v.U_FisYear) AND NOT EXISTS (SELECT 1 FROM OFPR f "
           "WHERE f.Category = v.U_FisYear AND f.SubNum = v.U_Period AND f.F_RefDate = "
           "v.U_DateFrom AND f.T_RefDate = v.U_DateTo)");
  }

  // An asset's depreciation type of a year is the one its plan was made with (or that type's
  // alternative, which a declining balance switches to; an import leaves it empty, which the
  // engine reads as the type itself) and, in a year with type-change documents, the type the
  // latest of them recorded. Another change's document records the type it found, which a type
  // change of an earlier year carries over later.
  void CheckTypeByDocuments() {
    Expect("type-without-document",
           "SELECT p.U_AsstNum, p.U_DprArID, p.U_FisYear, p.U_DprTypID, ifnull(p.U_DprTypCa, ''), "
           "ifnull(c.U_DprTypID, '') FROM \"@KX_OAMD2\" p LEFT JOIN \"@KX_ODOC3\" c ON c.rowid = "
           "(SELECT i.rowid FROM \"@KX_ODOC3\" i WHERE i.U_Account = p.U_AsstNum AND i.U_DprArID "
           "= p.U_DprArID AND i.U_FisYear = p.U_FisYear AND i.U_TrnsID = 510 AND "
           "ifnull(i.U_DprTypID, '') <> '' AND ifnull(i.U_Canceled, 'N') <> 'Y' ORDER BY "
           "i.U_DocNum DESC LIMIT 1) WHERE ifnull(p.U_DprTypCa, '') NOT IN ('', "
           "ifnull(p.U_DprTypID, ''), ifnull((SELECT t.U_dAltDTyp FROM \"@KX_CDPT\" t WHERE "
           "t.U_DprTypID = p.U_DprTypID), '')) OR c.U_DprTypID IS NOT NULL AND c.U_DprTypID <> "
           "p.U_DprTypID");
  }

  // Whether @KX_ODOC3 has the column (the line items' second and third special key came later).
  bool ItemsHave(const std::string& column) {
    host::data::Statement statement(*company_,
                                    "SELECT 1 FROM pragma_table_info('@KX_ODOC3') WHERE name = ?");
    statement.Bind(1, column);
    return statement.Step();
  }

  // The special depreciation of each standing line item by key, one row per key: its asset,
  // area, year, transaction type, receiving asset, key and amount (with the item's sign). An item
  // holds up to three keys; one stored with an amount but no key counts under the automatic pool
  // of the area's type in the year.
  std::string SpecialItems() {
    const std::string pool =
        "ifnull((SELECT t.U_DeprTpID FROM \"@KX_OAMD2\" p JOIN \"@KX_CDPT\" t ON t.U_DprTypID = "
        "p.U_DprTypID WHERE p.U_AsstNum = i.U_Account AND p.U_DprArID = i.U_DprArID AND "
        "p.U_FisYear = i.U_FisYear AND t.U_DpMethID = 6), '')";
    std::string sql;
    for (const char* slot : {"", "2", "3"}) {
      const std::string key = std::string("U_SpDpKey") + slot;
      const std::string amount = std::string("U_SpDp") + slot;
      if (*slot && !(ItemsHave(key) && ItemsHave(amount))) continue;
      if (!sql.empty()) sql += " UNION ALL ";
      sql += "SELECT i.U_Account asset, i.U_DprArID area, i.U_FisYear year, i.U_TrnsID trns, "
             "i.U_TrnfAsst receiver, ifnull(nullif(i." + key + ", ''), " + pool +
             ") key, ifnull(i." + amount + ", 0) amount FROM \"@KX_ODOC3\" i WHERE ifnull(i." +
             amount + ", 0) <> 0 AND ifnull(i.U_Canceled, 'N') <> 'Y'";
    }
    return sql;
  }

  // Each special-depreciation pool (key) an asset holds in an area at a year's end: what it
  // held at the year's start, the year's plan under the key (by its slices: a period row the
  // special amount falls into may hold the key of an earlier slice), and the key's amounts of
  // the year's
  // line items (manual special depreciation in, retirements and transfers out, a transfer's
  // receiver taking what its source gave).
  std::string PoolsAtYearEnd() {
    std::string held;
    for (const char* slot : {"1", "2", "3"}) {
      held += std::string("SELECT U_AsstNum asset, U_DprArID area, U_FisYear year, U_SpDpKey") +
              slot + " key, U_SpDpAcc" + slot + " amount FROM \"@KX_OAMD3\" WHERE ifnull(U_SpDpKey" +
              slot + ", '') <> '' OR ifnull(U_SpDpAcc" + slot + ", 0) <> 0 UNION ALL ";
    }
    const std::string items = SpecialItems();
    return "SELECT asset, area, year, ifnull(key, '') key, SUM(amount) amount FROM (" + held +
           "SELECT U_AsstNum, U_DprArID, U_FisYear, U_SpDpKey, U_SpDpPlan FROM \"@KX_ODPVN\" "
           "WHERE U_SpDpPlan <> 0 UNION ALL SELECT asset, area, year, key, amount FROM (" + items +
           ") UNION ALL SELECT receiver, area, year, key, -amount FROM (" + items +
           ") WHERE trns >= 300 AND trns < 400 AND ifnull(receiver, '') <> '') GROUP BY asset, "
           "area, year, ifnull(key, '')";
  }

  // A value of an asset `o` (@KX_OAMD3: `held`, the APC, quantity or a kind's accumulated
  // depreciation) in its area at the end of its year, without the year's plan: the year's start,
  // its own line items' `item` of the year (a transfer's as its source among them), and those of
  // transfers to it with their sign reversed.
  static std::string AtYearEnd(const char* held, const char* item = nullptr) {
    const std::string column = item ? item : held;
    const std::string standing =
        " AND i.U_DprArID = o.U_DprArID AND i.U_FisYear = o.U_FisYear AND "
        "ifnull(i.U_Canceled, 'N') <> 'Y'";
    return "(o.U_" + std::string(held) + " + ifnull((SELECT SUM(i.U_" + column +
           ") FROM \"@KX_ODOC3\" i WHERE i.U_Account = o.U_AsstNum" + standing +
           "), 0) - ifnull((SELECT SUM(i.U_" + column +
           ") FROM \"@KX_ODOC3\" i WHERE i.U_TrnfAsst = o.U_AsstNum AND i.U_TrnsID >= 300 AND "
           "i.U_TrnsID < 400" + standing + "), 0))";
  }

  // No pool of an asset ends a year below zero, or names no key, and an asset that ends a year
  // without APC and quantity in an area keeps nothing in any pool there: every area, each key
  // on its own.
  void CheckSpecialPools() {
    Expect("special-pool",
           "SELECT k.asset, k.area, k.year, k.key, printf('%.2f', k.amount), printf('%.2f', " +
               AtYearEnd("APC") + ") FROM (" + PoolsAtYearEnd() +
               ") k JOIN \"@KX_OAMD3\" o ON o.U_AsstNum = k.asset AND o.U_DprArID = k.area AND "
               "o.U_FisYear = k.year WHERE round(k.amount, 2) <> 0 AND (k.amount < 0 OR k.key = "
               "'' OR round(" + AtYearEnd("APC") + ", 2) = 0 AND round(" + AtYearEnd("Qty") +
               ", 6) = 0)");
    // A key in two slots of a year's values or of a line item.
    const bool itemSlots = ItemsHave("U_SpDpKey2") && ItemsHave("U_SpDpKey3");
    for (const auto& [a, b] : {std::pair<const char*, const char*>{"1", "2"}, {"1", "3"},
                               {"2", "3"}}) {
      Expect("special-pool",
             std::string("SELECT U_AsstNum, U_DprArID, U_FisYear, 'key twice', U_SpDpKey") + a +
                 " FROM \"@KX_OAMD3\" WHERE ifnull(U_SpDpKey" + a + ", '') <> '' AND U_SpDpKey" +
                 a + " = U_SpDpKey" + b);
      if (!itemSlots) continue;
      const auto slot = [](const char* n) { return std::string("U_SpDpKey") + (*n == '1' ? "" : n); };
      Expect("special-pool",
             "SELECT U_Account, U_DprArID, U_DocNum, 'key twice', " + slot(a) +
                 " FROM \"@KX_ODOC3\" WHERE ifnull(" + slot(a) + ", '') <> '' AND " + slot(a) +
                 " = " + slot(b));
    }
  }

  // The automatic pool of an area's type with special depreciation holds at a year's end no more
  // than the type's maximum percentage of the APC at the end, and the year plans under it no more
  // than the type's highest yearly percentage of the highest APC of the year (the year's start
  // and its additions); a cent a slice for the rounding.
  void CheckSpecialBeyondType() {
    const std::string additions =
        "(o.U_APC + ifnull((SELECT SUM(i.U_APC) FROM \"@KX_ODOC3\" i WHERE i.U_APC > 0 AND "
        "(i.U_Account = o.U_AsstNum AND i.U_TrnsID < 300 OR i.U_TrnfAsst = o.U_AsstNum AND "
        "i.U_TrnsID >= 300 AND i.U_TrnsID < 400) AND i.U_DprArID = o.U_DprArID AND i.U_FisYear "
        "= o.U_FisYear AND ifnull(i.U_Canceled, 'N') <> 'Y'), 0) + ifnull((SELECT SUM(-i.U_APC) "
        "FROM \"@KX_ODOC3\" i WHERE i.U_APC < 0 AND i.U_TrnfAsst = o.U_AsstNum AND i.U_TrnsID >= "
        "300 AND i.U_TrnsID < 400 AND i.U_DprArID = o.U_DprArID AND i.U_FisYear = o.U_FisYear "
        "AND ifnull(i.U_Canceled, 'N') <> 'Y'), 0))";
    const std::string highest =
        "max(ifnull(t.U_mPerc01, 0), ifnull(t.U_mPerc02, 0), ifnull(t.U_mPerc03, 0), "
        "ifnull(t.U_mPerc04, 0), ifnull(t.U_mPerc05, 0))";
    const std::string planned =
        "ifnull((SELECT SUM(v.U_SpDpPlan) FROM \"@KX_ODPVN\" v WHERE v.U_AsstNum = o.U_AsstNum AND "
        "v.U_DprArID = o.U_DprArID AND v.U_FisYear = o.U_FisYear AND v.U_SpDpKey = "
        "t.U_DeprTpID), 0)";
    const std::string slices =
        "0.01 * (SELECT COUNT(*) + 1 FROM \"@KX_ODPVN\" n WHERE n.U_AsstNum = o.U_AsstNum AND "
        "n.U_DprArID = o.U_DprArID AND n.U_FisYear = o.U_FisYear)";
    Expect("special-beyond-type",
           "SELECT o.U_AsstNum, o.U_DprArID, o.U_FisYear, t.U_DeprTpID, printf('%.2f', k.amount), "
           "printf('%.2f', " + AtYearEnd("APC") + "), printf('%.2f', " + planned +
               "), printf('%.2f', " + additions + ") FROM \"@KX_OAMD3\" o JOIN \"@KX_OAMD2\" p ON "
               "p.U_AsstNum = o.U_AsstNum AND p.U_DprArID = o.U_DprArID AND p.U_FisYear = "
               "o.U_FisYear JOIN \"@KX_CDPT\" t ON t.U_DprTypID = p.U_DprTypID AND t.U_DpMethID = "
               "6 LEFT JOIN (" + PoolsAtYearEnd() +
               ") k ON k.asset = o.U_AsstNum AND k.area = o.U_DprArID AND k.year = o.U_FisYear AND "
               "k.key = t.U_DeprTpID WHERE ifnull(k.amount, 0) > round(" + AtYearEnd("APC") +
               " * t.U_spMaxPe / 100, 2) + " + slices + " OR " + planned + " > round(" +
               additions + " * " + highest + " / 100, 2) + " + slices);
  }

  // A plan's slices hold special depreciation only under the automatic pool of the year's type,
  // or under another pool what the year's retirements and transfers took of it beyond what the
  // kept pieces hold of its start of the year (a type changed after a retirement): that pool
  // ends the year between nothing and what it held at the year's start.
  void CheckSpecialPlanKey() {
    std::string start;
    for (const char* slot : {"1", "2", "3"}) {
      start += std::string(start.empty() ? "" : " + ") + "ifnull((SELECT s.U_SpDpAcc" + slot +
               " FROM \"@KX_OAMD3\" s WHERE s.U_AsstNum = v.U_AsstNum AND s.U_DprArID = "
               "v.U_DprArID AND s.U_FisYear = v.U_FisYear AND s.U_SpDpKey" + slot +
               " = v.U_SpDpKey), 0)";
    }
    Expect("special-plan-key",
           "SELECT v.U_AsstNum, v.U_DprArID, v.U_FisYear, p.U_DprTypID, ifnull(v.U_SpDpKey, ''), "
           "printf('%.2f', SUM(v.U_SpDpPlan)) FROM \"@KX_ODPVN\" v JOIN \"@KX_OAMD2\" p ON "
           "p.U_AsstNum = v.U_AsstNum AND p.U_DprArID = v.U_DprArID AND p.U_FisYear = "
           "v.U_FisYear WHERE v.U_SpDpPlan <> 0 AND ifnull(v.U_SpDpKey, '') IS NOT ifnull((SELECT "
           "t.U_DeprTpID FROM \"@KX_CDPT\" t WHERE t.U_DprTypID = p.U_DprTypID AND t.U_DpMethID = "
           "6), '-') GROUP BY v.U_AsstNum, v.U_DprArID, v.U_FisYear, p.U_DprTypID, "
           "ifnull(v.U_SpDpKey, '') HAVING NOT (SUM(v.U_SpDpPlan) > 0 AND ifnull(v.U_SpDpKey, "
           "'') <> '' AND EXISTS (SELECT 1 FROM (" + PoolsAtYearEnd() +
               ") k WHERE k.asset = v.U_AsstNum AND k.area = v.U_DprArID AND k.year = "
               "v.U_FisYear AND k.key = v.U_SpDpKey AND round(k.amount, 2) >= 0 AND "
               "round(k.amount, 2) <= round(" + start + ", 2)))");
  }

  // A special type plans its pool only within its concession period, counted in years of use
  // from the depreciation start (the start's fiscal year the first): a slice under the automatic
  // pool of the year's type lies within it. Each fiscal year begun after the start adds a year
  // at least.
  void CheckSpecialConcession() {
    Expect("special-beyond-concession",
           "SELECT n.U_AsstNum, n.U_DprArID, n.U_FisYear, n.U_RefFrom, p.U_DprDate, "
           "t.U_DprTypID, ifnull(t.U_spConcP, 0), printf('%.2f', n.U_SpDpPlan) FROM "
           "\"@KX_ODPVN\" n JOIN \"@KX_OAMD2\" p ON p.U_AsstNum = n.U_AsstNum AND p.U_DprArID "
           "= n.U_DprArID AND p.U_FisYear = n.U_FisYear JOIN \"@KX_CDPT\" t ON t.U_DprTypID = "
           "p.U_DprTypID AND t.U_DpMethID = 6 AND t.U_DeprTpID = n.U_SpDpKey WHERE "
           "n.U_SpDpPlan <> 0 AND 1 + (SELECT COUNT(*) FROM \"@KX_OFPR\" y WHERE y.U_DateFrom > "
           "p.U_DprDate AND y.U_DateFrom <= n.U_RefFrom) > ifnull(t.U_spConcP, 0)");
  }

  // A period's special plan falls under a key of the year's slices that plan special
  // depreciation (the slice it falls into, or an earlier one), or under none (which counts under
  // the automatic pool: a period a run posted before the type became a special one).
  void CheckSpecialPeriodKeys() {
    Expect("special-period-key",
           "SELECT v.U_AsstNum, v.U_DprArID, v.U_FisYear, v.U_Period, v.U_SpDpKey, printf('%.2f', "
           "v.U_SpDpPlan) FROM \"@KX_ODPV\" v WHERE v.U_SpDpPlan <> 0 AND ifnull(v.U_SpDpKey, "
           "'') <> '' AND NOT "
           "EXISTS (SELECT 1 FROM \"@KX_ODPVN\" n WHERE n.U_AsstNum = v.U_AsstNum AND "
           "n.U_DprArID = v.U_DprArID AND n.U_FisYear = v.U_FisYear AND n.U_SpDpPlan <> 0 AND "
           "n.U_SpDpKey = v.U_SpDpKey)");
  }

  // The year change carries each pool an asset holds at a year's end into the next year's
  // values under its key (a year changed over; each key on its own).
  void CheckSpecialCarried() {
    std::string next;
    for (const char* slot : {"1", "2", "3"}) {
      next += std::string(next.empty() ? "" : " UNION ALL ") +
              "SELECT U_AsstNum asset, U_DprArID area, U_FisYear year, U_SpDpKey" + slot +
              " key, U_SpDpAcc" + slot + " amount FROM \"@KX_OAMD3\" WHERE ifnull(U_SpDpKey" +
              slot + ", '') <> '' OR ifnull(U_SpDpAcc" + slot + ", 0) <> 0";
    }
    Expect("special-not-carried",
           "SELECT o.U_AsstNum, o.U_DprArID, y.U_FisYear, k.key, printf('%.2f', SUM(k.amount)) FROM "
           "\"@KX_OFPR\" y JOIN \"@KX_OAMD3\" o ON o.U_FisYear = y.U_FisYear JOIN \"@KX_OFPR\" x "
           "ON x.U_FisYear = (SELECT z.U_FisYear FROM \"@KX_OFPR\" z WHERE z.U_DateFrom > "
           "y.U_DateTo ORDER BY z.U_DateFrom LIMIT 1) JOIN \"@KX_OAMD3\" n ON n.U_AsstNum = "
           "o.U_AsstNum AND n.U_DprArID = o.U_DprArID AND n.U_FisYear = x.U_FisYear JOIN (SELECT "
           "asset, area, year, ifnull(key, '') key, amount FROM (" + PoolsAtYearEnd() +
               ") UNION ALL SELECT asset, area, (SELECT p.U_FisYear FROM \"@KX_OFPR\" p WHERE "
               "p.U_DateTo < (SELECT c.U_DateFrom FROM \"@KX_OFPR\" c WHERE c.U_FisYear = "
               "year) ORDER BY p.U_DateTo DESC LIMIT 1), ifnull(key, ''), -amount FROM (" + next +
               ")) k ON k.asset = o.U_AsstNum AND k.area = o.U_DprArID AND k.year = o.U_FisYear "
               "WHERE y.U_YearChng = 'Y' GROUP BY o.U_AsstNum, o.U_DprArID, y.U_FisYear, k.key "
               "HAVING round(SUM(k.amount), 2) <> 0");
  }

  // An asset that ends its last year without APC and quantity in an area holds no ordinary,
  // unplanned or special depreciation there: every area, each kind on its own.
  void CheckRetiredValuesByKind() {
    host::data::Statement areas(
        *company_,
        "SELECT o.U_AsstNum, o.U_DprArID, y.U_FisYear, y.U_DateTo FROM \"@KX_OAMD3\" o JOIN "
        "\"@KX_OFPR\" y ON y.U_FisYear = o.U_FisYear WHERE NOT EXISTS (SELECT 1 FROM "
        "\"@KX_OAMD3\" n JOIN \"@KX_OFPR\" x ON x.U_FisYear = n.U_FisYear WHERE n.U_AsstNum = "
        "o.U_AsstNum AND n.U_DprArID = o.U_DprArID AND x.U_DateFrom > y.U_DateTo) AND round(" +
            AtYearEnd("APC") + ", 2) = 0 AND round(" + AtYearEnd("Qty") + ", 6) = 0");
    while (areas.Step()) {
      const std::string asset = areas.ColumnValue(0).ToString();
      const long area = static_cast<long>(areas.ColumnValue(1).ToDouble());
      Persistence::CDBRecordCache::ClearAllCaches();
      const LedgerRegister year(company_, areas.ColumnValue(2).ToString(),
                                CNQDateTime(areas.ColumnValue(3).ToDate()));
      const RegisterValues values = year.Values(asset, area);
      if (values.ordinary.IsZero() && values.unplanned.IsZero() && values.special.IsZero())
        continue;
      violations_.push_back({"retired-values-by-kind",
                             asset + " area " + std::to_string(area) + ": ordinary " +
                                 values.ordinary.ToBSTR() + ", unplanned " +
                                 values.unplanned.ToBSTR() + ", special " +
                                 values.special.ToBSTR()});
    }
  }

  std::shared_ptr<Company> company_;
  std::vector<Violation> violations_;
};

// The fiscal-year cache on while it lives, as for a long job: the register's values of every
// asset ask for the same years. Read fresh from the company (the steps between two checks may
// change them), the setting before it restored.
class FiscalYearsReadOnce {
 public:
  FiscalYearsReadOnce() {
    ClearFiscalYearCaches();
    was_ = SetFiscalYearCacheEnabled(true);
  }
  ~FiscalYearsReadOnce() {
    SetFiscalYearCacheEnabled(was_);
    ClearFiscalYearCaches();
  }
  FiscalYearsReadOnce(const FiscalYearsReadOnce&) = delete;
  FiscalYearsReadOnce& operator=(const FiscalYearsReadOnce&) = delete;

 private:
  bool was_ = false;
};

}  // namespace

std::vector<Violation> CheckBooks(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  const FiscalYearsReadOnce years;
  return Checker(company).Run();
}

std::vector<std::string> CheckWarnings(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  Persistence::CDBRecordCache::ClearAllCaches();
  return KXDefaultDataProblems(company, nullptr, nq::HostLanguageFromIso("EN"));
}

std::string Describe(const std::vector<Violation>& violations) {
  std::ostringstream text;
  for (const Violation& violation : violations) {
    text << violation.invariant << ": " << violation.rows << "\n";
  }
  return text.str();
}

}  // namespace books
