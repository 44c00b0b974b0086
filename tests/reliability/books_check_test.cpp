// The checker's own test: a table of corruptions, each applied to a copy of a company whose
// books are whole, each of which the checker must report under its invariant. So no invariant
// can be lost quietly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/currency.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/sqlite_statement.h"
#include "reliability/books_check.h"
#include "reliability/books_company.h"
#include "reliability/books_driver.h"

namespace {

using books::Action;

// A German company: two assets acquired in January, runs to January and February, a second
// acquisition and the sale of one piece in March, a summarised run to April, unplanned
// depreciation, a run to May and the rest of the second asset retired; then a third acquisition
// of the first asset in US dollars, and an asset with special depreciation (four pieces) bought
// late in May, one piece sold in June and a run to June.
const std::vector<books::Step> kGoodBooks = {
    {Action::kNewAsset, {0, 0, 0, 0}},           {Action::kNewAsset, {1, 0, 0, 0}},
    {Action::kAcquisition, {0, 5000, 6, 3}},     {Action::kAcquisition, {1, 7000, 6, 3}},
    {Action::kRun, {21, 0, 0, 0}},               {Action::kRun, {21, 0, 0, 0}},
    {Action::kAcquisition, {0, 3000, 6, 20}},    {Action::kRetirement, {1, 1, 7, 5}},
    {Action::kRun, {21, 1, 0, 0}},               {Action::kManualDepreciation, {0, 1, 10, 3}},
    {Action::kRun, {21, 0, 0, 0}},               {Action::kRetirement, {1, 1, 0, 28}},
    {Action::kAcquisition, {0, 2000, 0, 2}},     {Action::kSpecialThenRetirement, {0, 10000, 7, 481}},
};

// An asset of earlier years imported with its values at the start of 2024; an asset bought in
// January, its type changed, then its useful life (with their change documents); the year's
// runs and the change into 2025.
const std::vector<books::Step> kImportedBooks = {
    {Action::kImport, {7, 0, 1, 0}},     {Action::kNewAsset, {0, 0, 0, 0}},
    {Action::kAcquisition, {1, 5000, 6, 3}}, {Action::kAssetChange, {0, 1, 0, 0}},
    {Action::kAssetChange, {0, 0, 1, 0}}, {Action::kRun, {21, 0, 0, 0}},
    {Action::kYearChange, {0, 0, 1, 0}},
};

// The first run row of an asset with depreciation in a plain run: the SQL that names it.
const char kPostedRow[] =
    "(SELECT a.rowid FROM \"@KX_ODRN3\" a JOIN \"@KX_ODRN\" h ON h.U_RunID = a.U_RunID WHERE "
    "a.U_Credit > 0 ORDER BY a.U_RunID, a.U_AsstNum LIMIT 1)";
// The last posted run row of an asset retired in the run's year, whose plan the retirement
// changed: the plan alone cannot judge what the runs posted on it.
const char kRetiredPostedRow[] =
    "(SELECT a.rowid FROM \"@KX_ODRN3\" a JOIN \"@KX_ODRN\" h ON h.U_RunID = a.U_RunID WHERE "
    "a.U_Credit > 0 AND EXISTS (SELECT 1 FROM \"@KX_ODOC3\" l WHERE l.U_Account = a.U_AsstNum "
    "AND l.U_FisYear = h.U_FisYear AND l.U_TrnsID >= 200 AND l.U_TrnsID < 300) ORDER BY "
    "a.U_RunID DESC, a.U_AsstNum LIMIT 1)";

// A row of import 1's log naming the asset `asset` (SQL) under the code `code` (SQL).
std::string LogRow(const std::string& code, const std::string& asset) {
  return "INSERT INTO \"@KX_MDIM2\" (Code, Name, U_ImpID, U_AsstNum, U_Desc, U_InvNum) VALUES "
         "(" + code + ", " + code + ", 1, " + asset + ", 'Imported', 'I' || " + asset + ")";
}

// The row of import 1 that saved `saved` assets.
std::string ImportRow(int saved) {
  return "INSERT INTO \"@KX_CMDIM\" (Code, Name, U_ImpID, U_Status, U_NumProc, U_NumSave) VALUES "
         "('1', '1', 1, 1, " + std::to_string(saved) + ", " + std::to_string(saved) + ")";
}

// The good books a corruption is applied to.
enum class Books {
  kGood,
  kChangedOver,  // changed over into 2025
  kImported,     // an asset imported with values of earlier years, its 2024 run, changed over
};

struct Corruption {
  std::string name;
  std::vector<std::string> statements;
  const char* invariant;  // what the checker must report
  Books books = Books::kGood;
};

// The run's period posted again for the asset of the run row `row` names: its amount once more
// in the asset's run row, the run's row and header, the period's posted depreciation and both
// lines of the entry.
std::vector<std::string> PostedTwice(const std::string& row = kPostedRow) {
  const auto ofRow = [&](const std::string& column) {
    return "(SELECT " + column + " FROM \"@KX_ODRN3\" WHERE rowid = " + row + ")";
  };
  const std::string run = ofRow("U_RunID");
  const std::string amount = ofRow("U_Credit");
  const std::string entry =
      "(SELECT j.TransId FROM OJDT j JOIN \"@KX_ODRN2\" p ON CAST(j.Number AS TEXT) = "
      "p.U_GLDocNum WHERE p.U_RunID = " +
      run + " AND p.U_AcctDetn = " + ofRow("U_AcctDetn") + ")";
  const auto line = [&](const char* side) {
    return "(SELECT rowid FROM JDT1 WHERE TransId = " + entry + " AND " + side + " > 0 LIMIT 1)";
  };
  return {
      "UPDATE JDT1 SET Debit = Debit + " + amount + ", SYSDeb = SYSDeb + " + amount +
          " WHERE rowid = " + line("Debit"),
      "UPDATE JDT1 SET Credit = Credit + " + amount + ", SYSCred = SYSCred + " + amount +
          " WHERE rowid = " + line("Credit"),
      "UPDATE \"@KX_ODRN2\" SET U_Debit = U_Debit + " + amount + ", U_Credit = U_Credit + " +
          amount + " WHERE U_RunID = " + run + " AND U_AcctDetn = " + ofRow("U_AcctDetn"),
      "UPDATE \"@KX_ODRN\" SET U_SumDepr = U_SumDepr + " + amount + " WHERE U_RunID = " + run,
      "UPDATE \"@KX_ODPV\" SET U_OrDpAct = U_OrDpAct + " + amount +
          " WHERE U_AsstNum = " + ofRow("U_AsstNum") + " AND U_DprArID = " + ofRow("U_DprArID") +
          " AND U_FisYear = (SELECT U_FisYear FROM \"@KX_ODRN\" WHERE U_RunID = " + run +
          ") AND U_Period = (SELECT U_Period FROM \"@KX_ODRN\" WHERE U_RunID = " + run + ")",
      // Last, as it changes the row the others name.
      "UPDATE \"@KX_ODRN3\" SET U_Debit = U_Debit + U_Credit, U_Credit = U_Credit + U_Credit "
      "WHERE rowid = " +
          row,
  };
}

std::vector<Corruption> EditedBooks() {
  return {
      {"a ledger line off by 0.01",
       {"UPDATE JDT1 SET Debit = Debit + 0.01 WHERE rowid = (SELECT MIN(rowid) FROM JDT1 WHERE "
        "Debit > 0)"},
       "ledger-register"},
      {"a ledger line off by 0.01 with its entry kept balanced",
       {"UPDATE JDT1 SET Debit = Debit + 0.01, SYSDeb = SYSDeb + 0.01 WHERE rowid = (SELECT "
        "MIN(rowid) FROM JDT1 WHERE Debit > 0)",
        "UPDATE JDT1 SET Credit = Credit + 0.01, SYSCred = SYSCred + 0.01 WHERE rowid = (SELECT "
        "MIN(rowid) FROM JDT1 WHERE Credit > 0 AND TransId = (SELECT MIN(TransId) FROM JDT1))"},
       "ledger-register"},
      {"an asset's run row deleted",
       {"DELETE FROM \"@KX_ODRN3\" WHERE rowid = " + std::string(kPostedRow)},
       "run-postings-sum"},
      {"a run's row of an account determination deleted",
       {"DELETE FROM \"@KX_ODRN2\" WHERE rowid = (SELECT MIN(rowid) FROM \"@KX_ODRN2\")"},
       "run-header-totals"},
      {"a period posted twice in rows and ledger together", PostedTwice(), "posted-not-planned"},
      {"a run header deleted",
       {"DELETE FROM \"@KX_ODRN\" WHERE U_RunID = (SELECT MIN(U_RunID) FROM \"@KX_ODRN\")"},
       "run-row-without-header"},
      {"a slice of the plan changed",
       {"UPDATE \"@KX_ODPVN\" SET U_OrDpPlan = U_OrDpPlan + 1 WHERE rowid = (SELECT MIN(rowid) "
        "FROM \"@KX_ODPVN\" WHERE U_OrDpPlan > 0)"},
       "periods-sum-to-slices"},
      {"a period of the plan changed",
       {"UPDATE \"@KX_ODPV\" SET U_OrDpPlan = U_OrDpPlan + 1 WHERE rowid = (SELECT MIN(rowid) "
        "FROM \"@KX_ODPV\" WHERE U_OrDpPlan > 0)"},
       "periods-sum-to-slices"},
      {"an asset's value with a third decimal",
       {"UPDATE \"@KX_OAMD3\" SET U_APC = U_APC + 0.005 WHERE rowid = (SELECT MIN(rowid) FROM "
        "\"@KX_OAMD3\")"},
       "more-than-two-decimals"},
      {"a ledger line of hundreds of millions with a third decimal",
       {"UPDATE JDT1 SET Credit = 651679889.575 WHERE rowid = (SELECT MIN(rowid) FROM JDT1 WHERE "
        "Credit > 0)"},
       "more-than-two-decimals"},
      {"a ledger line near the largest amount the ledger takes with a third decimal",
       {"UPDATE JDT1 SET Debit = 9999999999998.125 WHERE rowid = (SELECT MIN(rowid) FROM JDT1 "
        "WHERE Debit > 0)"},
       "more-than-two-decimals"},
      {"a type's reversal percentage written back unscaled",
       {"UPDATE \"@KX_CDPT\" SET U_PerDpRev = 3300 WHERE U_DprTypID = (SELECT MIN(U_DprTypID) "
        "FROM \"@KX_CDPT\")"},
       "type-percentage"},
      {"a document number used twice",
       {"UPDATE \"@KX_ODOC\" SET U_DocNum = (SELECT MIN(U_DocNum) FROM \"@KX_ODOC\") WHERE rowid = "
        "(SELECT MAX(rowid) FROM \"@KX_ODOC\")"},
       "document-number-twice"},
      {"the document number range behind",
       {"UPDATE \"@KX_CNUM\" SET U_Next = U_Next - 1 WHERE U_Key = 2"},
       "number-range-behind"},
      {"a period posted again for an asset retired in the year", PostedTwice(kRetiredPostedRow),
       "posted-not-as-run"},
      {"a run entry's expense line moved to another expense account",
       {"UPDATE JDT1 SET Account = (SELECT MIN(U_AcUnp) FROM \"@KX_CDTN\") WHERE rowid = (SELECT "
        "MIN(j.rowid) FROM JDT1 j JOIN OJDT o ON o.TransId = j.TransId WHERE o.U_KX_TCODE = 'RUN' "
        "AND j.Debit > 0)"},
       "run-entry-lines"},
      // A run is judged by its own rows: a change of its determination's row and entry alike
      // looks like a permitted change of the determination before the run; its asset rows
      // left as they were show it.
      {"a run's expense account changed in its determination's row and entry, not its assets'",
       {"UPDATE JDT1 SET Account = (SELECT MIN(U_AcUnp) FROM \"@KX_CDTN\") WHERE Account = "
        "(SELECT U_AcOrdDp FROM \"@KX_ODRN2\" WHERE rowid = (SELECT MIN(rowid) FROM "
        "\"@KX_ODRN2\")) AND TransId = (SELECT o.TransId FROM OJDT o JOIN \"@KX_ODRN2\" p ON "
        "CAST(o.Number AS TEXT) = p.U_GLDocNum WHERE p.rowid = (SELECT MIN(rowid) FROM "
        "\"@KX_ODRN2\"))",
        "UPDATE \"@KX_ODRN2\" SET U_AcOrdDp = (SELECT MIN(U_AcUnp) FROM \"@KX_CDTN\") WHERE "
        "rowid = (SELECT MIN(rowid) FROM \"@KX_ODRN2\")"},
       "run-accounts"},
      {"a fully retired asset set back to active",
       {"UPDATE \"@KX_OAMD\" SET U_StatusID = 3 WHERE U_StatusID = 4"},
       "retired-asset-active"},
      {"an asset's latest parameters relabelled to the next year",
       {"UPDATE \"@KX_OAMD2\" SET U_FisYear = CAST(U_FisYear + 1 AS TEXT) WHERE rowid = (SELECT "
        "rowid FROM \"@KX_OAMD2\" ORDER BY U_FisYear DESC, U_AsstNum LIMIT 1)"},
       "parameters-without-values"},
      {"an import log naming a missing asset after one still stored",
       {LogRow("'99999998'", "(SELECT MIN(U_AsstNum) FROM \"@KX_OAMD\")"),
        LogRow("'99999999'", "'999999'")},
       "import-log-without-asset"},
      {"the company's local currency changed",
       {"UPDATE OADM SET LocalCurrency = 'GBP'"},
       "document-currency"},
      {"a document line's amount changed",
       {"UPDATE \"@KX_ODOC2\" SET U_Debit = U_Debit + 1, U_DebitLC = U_DebitLC + 1 WHERE rowid "
        "= (SELECT MIN(rowid) FROM \"@KX_ODOC2\" WHERE U_DebitLC > 0)"},
       "document-line-amounts"},
  };
}

// One row of each table an asset owns moved to an asset that is not in the register.
std::vector<Corruption> RowsOfAGoneAsset() {
  const std::pair<const char*, const char*> owned[] = {
      {"@KX_OAMD2", "U_AsstNum"}, {"@KX_OAMD3", "U_AsstNum"}, {"@KX_ODPV", "U_AsstNum"},
      {"@KX_ODPVN", "U_AsstNum"}, {"@KX_ODRN3", "U_AsstNum"}, {"@KX_ODOC3", "U_Account"}};
  std::vector<Corruption> corruptions;
  for (const auto& [table, column] : owned) {
    corruptions.push_back({std::string("a row of ") + table + " naming an asset that is gone",
                           {std::string("UPDATE \"") + table + "\" SET " + column +
                            " = 'GONE' WHERE rowid = (SELECT MIN(rowid) FROM \"" + table + "\")"},
                           "rows-without-asset"});
  }
  return corruptions;
}

// The ledger area's plan of the first asset copied, unposted, into an area its class has
// inactive: period and slice rows alike.
std::vector<std::string> PlanInInactiveArea() {
  std::vector<std::string> statements;
  for (const char* table : {"@KX_ODPV", "@KX_ODPVN"}) {
    const std::string name = table;
    const std::string copy = "\"copy_" + name.substr(1) + "\"";
    const std::string posted =
        name == "@KX_ODPV" ? ", U_OrDpAct = 0, U_SpDpAct = 0, U_OrDpArd = 0, U_SpDpArd = 0" : "";
    statements.push_back("CREATE TEMP TABLE " + copy + " AS SELECT * FROM \"" + name +
                         "\" WHERE U_AsstNum = (SELECT MIN(U_AsstNum) FROM \"@KX_OAMD\") AND "
                         "U_DprArID = (SELECT MIN(U_DprArID) FROM \"@KX_CDPA\" WHERE "
                         "U_PostGL = 'Y')");
    statements.push_back("UPDATE " + copy +
                         " SET Code = 'X' || Code, Name = 'X' || Name, U_DprArID = (SELECT "
                         "MIN(c.U_DprArID) FROM \"@KX_CCLSDPA\" c JOIN \"@KX_OAMD\" a ON "
                         "a.U_ItemCode = c.U_ItemCode WHERE a.U_AsstNum = " + copy +
                         ".U_AsstNum AND c.U_Active <> 'Y')" + posted);
    statements.push_back("INSERT INTO \"" + name + "\" SELECT * FROM " + copy);
  }
  return statements;
}

// The first line of the first retirement's entry that `which` (SQL over JDT1 j) picks.
std::string RetirementLine(const std::string& which) {
  return "(SELECT MIN(j.rowid) FROM JDT1 j JOIN OJDT o ON o.TransId = j.TransId WHERE "
         "o.TransId = (SELECT MIN(TransId) FROM OJDT WHERE U_KX_TCODE = 'RETM') AND " +
         which + ")";
}

// Damage the checker once passed over: rows that still agree with their neighbours but not
// with the years, the chart, the documents or the runs they belong to.
std::vector<Corruption> DamageOfLinks() {
  const std::string carried =
      "U_AsstNum = (SELECT MIN(U_AsstNum) FROM \"@KX_OAMD3\" WHERE U_FisYear = '2025')";
  const std::string firstRun = "(SELECT MIN(TransId) FROM OJDT WHERE U_KX_TCODE = 'RUN')";
  const std::string partner = RetirementLine("j.Ref1 = 'BP'");
  return {
      {"an unposted plan in an area the asset's class has inactive", PlanInInactiveArea(),
       "plan-in-inactive-area"},
      {"a changed-over year marked as not changed over",
       {"UPDATE \"@KX_OFPR\" SET U_YearChng = 'N' WHERE U_FisYear = '2024'"},
       "year-not-changed-over",
       Books::kChangedOver},
      {"an asset's useful life of a changed-over year rewritten",
       {"UPDATE \"@KX_OAMD2\" SET U_UseLife = U_UseLife + 12 WHERE U_FisYear = '2024' AND " +
        carried + " AND U_DprArID = 100"},
       "parameters-not-carried",
       Books::kChangedOver},
      {"a document entry's tax line moved to an account not in the chart",
       {"UPDATE JDT1 SET Account = '99999' WHERE rowid = (SELECT MIN(rowid) FROM JDT1 WHERE "
        "VatLine = 'Y')"},
       "entry-account-unknown"},
      {"an acquisition's entry labelled as a retirement's",
       {"UPDATE OJDT SET U_KX_TCODE = 'RETM' WHERE TransId = (SELECT MIN(TransId) FROM OJDT "
        "WHERE U_KX_TCODE = 'ACQU')"},
       "entry-type"},
      {"a run's entry dated in another period of its year",
       {"UPDATE JDT1 SET RefDate = substr(RefDate, 1, 4) || '0615' WHERE TransId = " + firstRun,
        "UPDATE OJDT SET RefDate = substr(RefDate, 1, 4) || '0615' WHERE TransId = " + firstRun},
       "entry-date"},
      {"a posted document's header moved to the year before",
       {"UPDATE \"@KX_ODOC\" SET U_FisYear = CAST(U_FisYear - 1 AS TEXT) WHERE U_DocNum = "
        "(SELECT MIN(U_DocNum) FROM \"@KX_ODOC\" WHERE ifnull(U_GLDocNum, '') <> '')"},
       "document-year"},
      {"a retirement's partner and revenue lines both 1.00 lower",
       {"UPDATE JDT1 SET Debit = Debit - 1, SYSDeb = SYSDeb - 1 WHERE rowid = " + partner,
        "UPDATE JDT1 SET Credit = Credit - 1, SYSCred = SYSCred - 1 WHERE rowid = " +
            RetirementLine("j.Ref1 = 'FA' AND j.Ref2 = 'R1'")},
       "retirement-entry-lines"},
      {"0.01 moved from a retirement's book value expense to its partner line",
       {"UPDATE JDT1 SET Debit = Debit + 0.01, SYSDeb = SYSDeb + 0.01 WHERE rowid = " + partner,
        "UPDATE JDT1 SET Debit = Debit - 0.01, SYSDeb = SYSDeb - 0.01 WHERE rowid = " +
            RetirementLine("j.Ref1 = 'GL' AND ifnull(j.Ref2, '') = '' AND j.Debit > 0 AND "
                           "j.Account NOT IN (SELECT U_AcOrdAcc FROM \"@KX_CDTN\")")},
       "retirement-entry-lines"},
      {"an asset's APC in an area that does not post raised in its first year",
       {"UPDATE \"@KX_OAMD3\" SET U_APC = U_APC + 100 WHERE rowid = (SELECT MIN(rowid) FROM "
        "\"@KX_OAMD3\" WHERE U_DprArID = 300)"},
       "values-not-carried"},
      {"an asset's APC in an area that does not post raised in the year it was carried into",
       {"UPDATE \"@KX_OAMD3\" SET U_APC = U_APC + 100 WHERE U_FisYear = '2025' AND " +
        carried + " AND U_DprArID = 300"},
       "values-not-carried",
       Books::kChangedOver},
      {"an asset's quantity changed without a document",
       {"UPDATE \"@KX_OAMD3\" SET U_Qty = U_Qty + 1 WHERE U_FisYear = '2025' AND " + carried +
        " AND U_DprArID = 100"},
       "values-not-carried",
       Books::kChangedOver},
      {"an active asset with a book value given the inactive status",
       {"UPDATE \"@KX_OAMD\" SET U_StatusID = 4 WHERE U_StatusID = 3"},
       "inactive-asset-with-value"},
  };
}

// Another user's change of what the runs post by, told as committed before the first of them
// (at the history's place 0), which the runs did not follow.
std::vector<Corruption> ChangesBeforeTheRuns() {
  const std::string before = "INSERT INTO BOOKS_HISTORY (Seq, Kind, Key, Before, After) SELECT 0, ";
  return {
      {"a determination's expense account changed before the runs that posted the old one",
       {before +
        "'determination', U_AcctDetn, ifnull(U_AcOrdDp, '') || ' ' || ifnull(U_AcSpeDp, ''), "
        "'4840 ' || ifnull(U_AcSpeDp, '') FROM \"@KX_ODRN2\" ORDER BY rowid LIMIT 1"},
       "run-determination-then"},
      {"a class's determination changed before the runs that posted its assets by the old one",
       {before +
        "'class', m.U_ItemCode || '/' || a.U_DprArID, a.U_AcctDetn, '1005' FROM \"@KX_ODRN3\" a "
        "JOIN \"@KX_OAMD\" m ON m.U_AsstNum = a.U_AsstNum WHERE a.U_AcctDetn = 1004 LIMIT 1"},
       "run-class-then"},
      {"a project assigned before a run by project that put the asset's depreciation elsewhere",
       {before +
        "'project', a.U_AsstNum, NULL, 'P003' FROM \"@KX_ODRN3\" a JOIN \"@KX_ODRN\" h ON "
        "h.U_RunID = a.U_RunID WHERE h.U_Remark LIKE '% by project%' AND a.U_Debit <> 0 LIMIT 1"},
       "run-project-then"},
  };
}

// The line of the first run entry on its run row's expense account, of a run `which` (SQL over
// the run's header h) picks.
std::string RunExpenseLine(const std::string& which) {
  return "(SELECT MIN(j.rowid) FROM JDT1 j JOIN OJDT o ON o.TransId = j.TransId JOIN "
         "\"@KX_ODRN2\" p ON CAST(o.Number AS TEXT) = p.U_GLDocNum JOIN \"@KX_ODRN\" h ON "
         "h.U_RunID = p.U_RunID WHERE o.U_KX_TCODE = 'RUN' AND j.Account = p.U_AcOrdDp AND " +
         which + ")";
}

// The date `days` days from the date in `column` (both as the tables store them).
std::string DaysFrom(const std::string& column, int days) {
  return "strftime('%Y%m%d', substr(" + column + ", 1, 4) || '-' || substr(" + column +
         ", 5, 2) || '-' || substr(" + column + ", 7, 2), '" + std::to_string(days) + " days')";
}

// The foreign amount of the first acquisition in US dollars raised by 10.00 in its line and
// both sides of its entry, the local amounts kept.
std::vector<std::string> ForeignAmountChanged() {
  const std::string line =
      "(SELECT MIN(l.rowid) FROM \"@KX_ODOC2\" l WHERE l.U_CurrCode = 'USD' AND l.U_TrnsID < "
      "200)";
  const std::string entry =
      "(SELECT o.TransId FROM OJDT o JOIN \"@KX_ODOC\" d ON CAST(o.Number AS TEXT) = "
      "d.U_GLDocNum JOIN \"@KX_ODOC2\" l ON l.U_DocNum = d.U_DocNum WHERE l.rowid = " + line +
      ")";
  return {
      "UPDATE JDT1 SET FCDebit = FCDebit + 10 WHERE TransId = " + entry +
          " AND FCCurrency = 'USD' AND FCDebit > 0",
      "UPDATE JDT1 SET FCCredit = FCCredit + 10 WHERE TransId = " + entry +
          " AND FCCurrency = 'USD' AND FCCredit > 0",
      "UPDATE \"@KX_ODOC2\" SET U_Debit = U_Debit + 10 WHERE rowid = " + line,
  };
}

// The documents whose line items `which` (SQL over @KX_ODOC3) picks deleted whole: header,
// lines and line items.
std::vector<std::string> DeletedDocuments(const std::string& which) {
  const std::string documents = " WHERE U_DocNum IN (SELECT U_DocNum FROM \"@KX_ODOC3\" WHERE " +
                                which + ")";
  return {"DELETE FROM \"@KX_ODOC\"" + documents, "DELETE FROM \"@KX_ODOC2\"" + documents,
          "DELETE FROM \"@KX_ODOC3\"" + documents};
}

// The first posted run row of an account determination, as directly depreciating: its rows and
// its entry's credit lines on the determination's asset account in place of the accumulated
// accounts.
std::vector<std::string> RunPostedAsDirect() {
  const std::string row =
      "(SELECT MIN(rowid) FROM \"@KX_ODRN2\" WHERE ifnull(U_GLDocNum, '') <> '' AND U_Credit > 0)";
  const auto ofRow = [&](const std::string& column) {
    return "(SELECT " + column + " FROM \"@KX_ODRN2\" WHERE rowid = " + row + ")";
  };
  const std::string asset =
      "(SELECT d.U_AcBalanc FROM \"@KX_CDTN\" d WHERE d.U_AcctDetn = " + ofRow("U_AcctDetn") + ")";
  const std::string ofRun =
      " WHERE U_RunID = " + ofRow("U_RunID") + " AND U_AcctDetn = " + ofRow("U_AcctDetn");
  return {
      "UPDATE JDT1 SET Account = " + asset + " WHERE Account IN (" + ofRow("U_AcBalanc") + ", " +
          ofRow("U_AcSpeBal") + ") AND TransId = (SELECT TransId FROM OJDT WHERE CAST(Number AS "
          "TEXT) = " + ofRow("U_GLDocNum") + ")",
      "UPDATE \"@KX_ODRN3\" SET U_AcBalanc = " + asset + ", U_AcSpeBal = " + asset + ofRun,
      // Last, as it changes the row the others name.
      "UPDATE \"@KX_ODRN2\" SET U_AcBalanc = " + asset + ", U_AcSpeBal = " + asset + ofRun,
  };
}

// Damage of what the runs, documents and imports recorded, and of the plan and the special
// depreciation against the type: rows that still agree with their neighbours.
std::vector<Corruption> DamageOfRecords() {
  const std::string postedRun =
      "(SELECT MIN(U_RunID) FROM \"@KX_ODRN2\" WHERE ifnull(U_GLDocNum, '') <> '')";
  const std::string runPeriod =
      "(SELECT f.AbsEntry FROM OFPR f JOIN \"@KX_ODRN\" h ON f.Category = h.U_FisYear AND "
      "f.SubNum = h.U_Period WHERE h.U_RunID = " + postedRun + ")";
  const std::string firstAsset = "(SELECT MIN(U_AsstNum) FROM \"@KX_OAMD\")";
  const std::string special = "(SELECT MIN(U_AsstNum) FROM \"@KX_OAMD\" WHERE U_ItemCode = 'SPD1')";
  // The retirement item of the fully retired second asset in an area.
  const auto retiredItem = [](const char* area) {
    return std::string("(SELECT MAX(i.rowid) FROM \"@KX_ODOC3\" i JOIN \"@KX_OAMD\" a ON "
                       "a.U_AsstNum = i.U_Account WHERE a.U_StatusID = 4 AND a.U_ItemCode <> "
                       "'SPD1' AND i.U_TrnsID >= 200 AND i.U_TrnsID < 300 AND i.U_DprArID = ") +
           area + ")";
  };
  return {
      {"a posted run marked cancelled, its entry and rows kept",
       {"UPDATE \"@KX_ODRN\" SET U_Canceled = 'Y', U_Status = 4 WHERE U_RunID = " + postedRun},
       "run-status"},
      {"refused-line rows of an import run that does not exist",
       {"INSERT INTO \"@KX_MDIM3\" (Code, Name, U_ImpID, U_LineNum, U_Reason) VALUES "
        "('99999999', '99999999', 77, 2, 'Refused')"},
       "import-leftovers"},
      {"an import run row saying it saved assets, with no log row and no asset",
       {"INSERT INTO \"@KX_CMDIM\" (Code, Name, U_ImpID, U_Status, U_NumProc, U_NumSave) VALUES "
        "('77', '77', 77, 1, 2, 2)"},
       "import-leftovers"},
      {"a run entry's expense line given a distribution rule no asset or account has",
       {"UPDATE JDT1 SET OcrCode = 'SALES' WHERE rowid = " + RunExpenseLine("1 = 1")},
       "run-entry-codes"},
      // The project is the asset's, assigned after the run: only the run's own record tells.
      {"a run entry not by project, its expense line given its asset's project",
       {"INSERT INTO \"@KX_OPRJ\" (Code, Name, U_AsstNum, U_PosNum, U_PrjCode, U_FrmDate, "
        "U_ToDate) SELECT 'X1', 'X1', MIN(a.U_AsstNum), 1, 'P002', '20000101', '20991231' FROM "
        "\"@KX_ODRN3\" a WHERE a.U_RunID = " + postedRun,
        "UPDATE JDT1 SET Project = 'P002' WHERE rowid = " +
            RunExpenseLine("h.U_RunID = " + postedRun)},
       "run-project-then"},
      {"a document entry's line given a project",
       {"UPDATE JDT1 SET Project = 'P003' WHERE rowid = (SELECT MIN(j.rowid) FROM JDT1 j JOIN "
        "OJDT o ON o.TransId = j.TransId WHERE o.U_KX_TCODE = 'ACQU')"},
       "document-entry-codes"},
      {"an asset's depreciation start of its latest year moved a year later, plan kept",
       {"UPDATE \"@KX_OAMD2\" SET U_DprDate = CAST(U_DprDate + 10000 AS TEXT) WHERE U_AsstNum = " +
        firstAsset + " AND U_FisYear = (SELECT MAX(U_FisYear) FROM \"@KX_OAMD2\")"},
       "plan-before-start"},
      {"a foreign-currency acquisition's foreign amount changed in its line and both sides of its "
       "entry",
       ForeignAmountChanged(), "foreign-amounts"},
      {"the host period of a posted run's date ending a week earlier, the next starting a week "
       "earlier",
       {"UPDATE OFPR SET F_RefDate = " + DaysFrom("F_RefDate", -7) + " WHERE AbsEntry = (SELECT "
        "MIN(n.AbsEntry) FROM OFPR n JOIN OFPR f ON n.Category = f.Category AND n.SubNum = "
        "f.SubNum + 1 WHERE f.AbsEntry = " + runPeriod + ")",
        "UPDATE OFPR SET T_RefDate = " + DaysFrom("T_RefDate", -7) + " WHERE AbsEntry = " +
            runPeriod},
       "run-period"},
      {"a year with posted runs losing its last host period",
       {"DELETE FROM OFPR WHERE AbsEntry = (SELECT MAX(f.AbsEntry) FROM OFPR f JOIN OFPR r ON "
        "r.Category = f.Category WHERE r.AbsEntry = " + runPeriod + ")"},
       "run-period"},
      // Slice and periods raised alike: they still agree with each other and the ledger.
      {"a slice's special plan raised beside its periods",
       {"UPDATE \"@KX_ODPVN\" SET U_SpDpPlan = U_SpDpPlan + 1 WHERE rowid = (SELECT MIN(rowid) "
        "FROM \"@KX_ODPVN\" WHERE U_SpDpPlan > 0)",
        "UPDATE \"@KX_ODPV\" SET U_SpDpPlan = U_SpDpPlan + 1 WHERE rowid = (SELECT MIN(rowid) "
        "FROM \"@KX_ODPV\" WHERE U_SpDpPlan > 0)"},
       "special-beyond-type"},
      {"an open period's special plan raised without a document",
       {"UPDATE \"@KX_ODPV\" SET U_SpDpPlan = U_SpDpPlan + 1 WHERE rowid = (SELECT MAX(rowid) "
        "FROM \"@KX_ODPV\" WHERE U_AsstNum = " + special + " AND U_DprArID = 100)",
        "UPDATE \"@KX_ODPVN\" SET U_SpDpPlan = U_SpDpPlan + 1, U_SpDpKey = 'S1' WHERE rowid = "
        "(SELECT MAX(rowid) FROM \"@KX_ODPVN\" WHERE U_AsstNum = " + special +
            " AND U_DprArID = 100)"},
       "special-beyond-type"},
      {"an asset's depreciation type switched without a document or a new plan",
       {"UPDATE \"@KX_OAMD2\" SET U_DprTypID = CASE WHEN U_DprTypID = 'D20' THEN 'LINP' ELSE "
        "'D20' END WHERE U_AsstNum = " + firstAsset + " AND U_DprArID = 300"},
       "type-without-document"},
      // In an area that does not post, where no ledger account tells the kinds apart.
      {"a retirement's line item: 1.00 of its ordinary depreciation relabelled special",
       {"UPDATE \"@KX_ODOC3\" SET U_OrDp = U_OrDp + 1, U_SpDp = U_SpDp - 1 WHERE rowid = " +
        retiredItem("300")},
       "retired-values-by-kind"},
      {"a retirement's line item names another special-depreciation key",
       {"UPDATE \"@KX_ODOC3\" SET U_SpDpKey = 'S2' WHERE rowid = (SELECT MIN(rowid) FROM "
        "\"@KX_ODOC3\" WHERE U_SpDpKey = 'S1' AND U_TrnsID >= 200 AND U_TrnsID < 300)"},
       "special-pool"},
      {"a slice's special plan moved under another key",
       {"UPDATE \"@KX_ODPVN\" SET U_SpDpKey = 'S2' WHERE U_SpDpKey = 'S1'"},
       "special-plan-key"},
      {"a run of an area that does not depreciate directly posted as if it did",
       RunPostedAsDirect(), "run-balance-then"},
      {"the special type's concession period set to 0 years under its posted runs",
       {"UPDATE \"@KX_CDPT\" SET U_spConcP = 0 WHERE U_DprTypID = 'SPD'"},
       "special-beyond-concession"},
      {"a year's special plan periods moved under another key than their slices",
       {"UPDATE \"@KX_ODPV\" SET U_SpDpKey = 'S2' WHERE U_SpDpKey = 'S1'"},
       "special-period-key"},
      {"an undone import's run and log row left, the log naming an asset a user made",
       {ImportRow(1), LogRow("'99999999'", firstAsset)},
       "import-log-asset"},
      {"an acquisition entry's tax line moved to another account of the chart",
       {"UPDATE JDT1 SET Account = (SELECT MIN(a.AcctCode) FROM OACT a WHERE a.AcctCode <> "
        "JDT1.Account) WHERE rowid = (SELECT MIN(j.rowid) FROM JDT1 j JOIN OJDT o ON o.TransId = "
        "j.TransId WHERE o.U_KX_TCODE = 'ACQU' AND j.VatLine = 'Y')"},
       "entry-other-lines"},
      {"an acquisition entry's vendor line moved to another account of the chart",
       {"UPDATE JDT1 SET Account = (SELECT MIN(a.AcctCode) FROM OACT a WHERE a.AcctCode <> "
        "JDT1.Account) WHERE rowid = (SELECT MIN(j.rowid) FROM JDT1 j JOIN OJDT o ON o.TransId = "
        "j.TransId WHERE o.U_KX_TCODE = 'ACQU' AND j.Ref1 = 'BP')"},
       "entry-other-lines"},
      {"an asset with values loses its plan of a year no run has posted",
       {"DELETE FROM \"@KX_ODPV\" WHERE U_FisYear = '2025' AND U_AsstNum = " + firstAsset,
        "DELETE FROM \"@KX_ODPVN\" WHERE U_FisYear = '2025' AND U_AsstNum = " + firstAsset},
       "values-without-plan",
       Books::kChangedOver},
      {"a type change document deleted whole, the new type and plan kept",
       DeletedDocuments("U_TrnsID = 510"), "parameters-without-document",
       Books::kImported},
      {"a life change document deleted whole, the new life and plan kept",
       DeletedDocuments("U_TrnsID = 520"), "parameters-without-document",
       Books::kImported},
      {"a life change document moved into the year before with its date",
       {"INSERT INTO \"@KX_OFPR\" (Code, Name, U_FisYear, U_DateFrom, U_DateTo, U_Open, "
        "U_YearChng, U_ChangeTo, U_PostPrd) VALUES ('X2023', 'X2023', '2023', '20230101', "
        "'20231231', 'Y', 'Y', '2024', 0)",
        "UPDATE \"@KX_ODOC\" SET U_FisYear = '2023', U_PostDate = '2023' || substr(U_PostDate, 5) "
        "WHERE U_DocNum IN (SELECT U_DocNum FROM \"@KX_ODOC3\" WHERE U_TrnsID = 520)",
        "UPDATE \"@KX_ODOC2\" SET U_FisYear = '2023' WHERE U_DocNum IN (SELECT U_DocNum FROM "
        "\"@KX_ODOC3\" WHERE U_TrnsID = 520)",
        "UPDATE \"@KX_ODOC3\" SET U_FisYear = '2023', U_PostDate = '2023' || substr(U_PostDate, 5) "
        "WHERE U_TrnsID = 520"},
       "parameters-without-document",
       Books::kImported},
      {"a pool carried into the next year under another key",
       {"UPDATE \"@KX_OAMD3\" SET U_SpDpKey1 = 'S2' WHERE U_FisYear = '2025' AND U_SpDpKey1 = "
        "'S1'"},
       "special-not-carried",
       Books::kChangedOver},
  };
}

// Damage of an asset imported with values, which has runs but no line item of its own: held to
// every check an asset with documents is.
std::vector<Corruption> DamageOfAnImportedAsset() {
  const std::string imported =
      "U_AsstNum = (SELECT MIN(U_AsstNum) FROM \"@KX_MDIM2\") AND U_DprArID = ";
  return {
      {"an imported asset's type of 2025 switched without a document or a new plan",
       {"UPDATE \"@KX_OAMD2\" SET U_DprTypID = (SELECT MIN(t.U_DprTypID) FROM \"@KX_CDPT\" t "
        "WHERE t.U_DprTypID <> \"@KX_OAMD2\".U_DprTypID) WHERE U_FisYear = '2025' AND " +
        imported + "100"},
       "parameters-not-carried",
       Books::kImported},
      {"an imported asset's depreciation start of 2025 moved a year later, plan kept",
       {"UPDATE \"@KX_OAMD2\" SET U_DprDate = CAST(U_DprDate + 10000 AS TEXT) WHERE U_FisYear = "
        "'2025' AND " + imported + "100"},
       "parameters-not-carried",
       Books::kImported},
      {"an imported asset's useful life of the changed-over year rewritten",
       {"UPDATE \"@KX_OAMD2\" SET U_UseLife = U_UseLife + 12 WHERE U_FisYear = '2024' AND " +
        imported + "100"},
       "parameters-not-carried",
       Books::kImported},
      {"an imported asset's accumulated depreciation in an area that does not post raised in the "
       "year it was carried into",
       {"UPDATE \"@KX_OAMD3\" SET U_OrDpAcc = U_OrDpAcc + 100 WHERE U_FisYear = '2025' AND " +
        imported + "300"},
       "values-not-carried",
       Books::kImported},
  };
}

const std::vector<Corruption>& Corruptions() {
  static const std::vector<Corruption> corruptions = [] {
    std::vector<Corruption> all = EditedBooks();
    for (Corruption& corruption : RowsOfAGoneAsset()) all.push_back(std::move(corruption));
    for (Corruption& corruption : DamageOfLinks()) all.push_back(std::move(corruption));
    for (Corruption& corruption : ChangesBeforeTheRuns()) all.push_back(std::move(corruption));
    for (Corruption& corruption : DamageOfRecords()) all.push_back(std::move(corruption));
    for (Corruption& corruption : DamageOfAnImportedAsset()) all.push_back(std::move(corruption));
    return all;
  }();
  return corruptions;
}

class BooksCheckTest : public ::testing::Test {
 protected:
  // The good company, made once for every test.
  static void SetUpTestSuite() {
    std::filesystem::create_directories(Work());
    books::MakeTemplateCompany(Path("template.db"));
    const auto failure = books::Replay(Path("template.db"), Path("good.db"), kGoodBooks);
    std::vector<books::Step> changedOver = kGoodBooks;
    changedOver.push_back({Action::kYearChange, {0, 0, 1, 0}});
    const auto changedFailure = books::Replay(Path("template.db"), Path("changed.db"), changedOver);
    const auto importedFailure =
        books::Replay(Path("template.db"), Path("imported.db"), kImportedBooks);
    good_ = !failure && !changedFailure && !importedFailure;
    for (const auto& broken : {failure, changedFailure, importedFailure}) {
      if (broken) std::cerr << books::Describe(broken->violations);
    }
    Persistence::CDBRecordCache::ClearAllCaches();
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(Work()); }

  void SetUp() override { ASSERT_TRUE(good_) << "the good company's books broke"; }

  static std::filesystem::path Work() {
    return std::filesystem::temp_directory_path() / ("books_check_" + std::to_string(::getpid()));
  }
  static std::string Path(const char* name) { return (Work() / name).string(); }

  // A fresh copy of the good books.
  static std::shared_ptr<QELtvbsCOM::ICompany> Copy(Books books = Books::kGood) {
    books::CopyCompany(Path(books == Books::kChangedOver ? "changed.db"
                            : books == Books::kImported  ? "imported.db"
                                                         : "good.db"),
                       Path("company.db"));
    Persistence::CDBRecordCache::ClearAllCaches();
    return books::OpenCompany(Path("company.db"));
  }

  static void Exec(QELtvbsCOM::ICompany& company, const std::string& sql) {
    host::data::Statement(company, sql).Run();
  }

  // The company's unique indexes of a table dropped: a company that lost them.
  static void DropUniqueIndexes(QELtvbsCOM::ICompany& company, const std::string& table) {
    std::vector<std::string> indexes;
    host::data::Statement list(company,
                               "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name "
                               "= ? AND sql LIKE 'CREATE UNIQUE%'");
    list.Bind(1, table);
    while (list.Step()) indexes.push_back(list.ColumnValue(0).ToString());
    for (const std::string& index : indexes) Exec(company, "DROP INDEX \"" + index + "\"");
  }

  static std::vector<std::string> Invariants(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
    Persistence::CDBRecordCache::ClearAllCaches();
    std::vector<std::string> names;
    for (const books::Violation& violation : books::CheckBooks(company)) {
      names.push_back(violation.invariant);
    }
    return names;
  }

  static bool good_;
};

bool BooksCheckTest::good_ = false;

TEST_F(BooksCheckTest, ReportsEachCorruptionOfGoodBooks) {
  EXPECT_EQ(Invariants(Copy()), std::vector<std::string>{});
  EXPECT_EQ(Invariants(Copy(Books::kChangedOver)), std::vector<std::string>{});
  EXPECT_EQ(Invariants(Copy(Books::kImported)), std::vector<std::string>{});
  for (const Corruption& corruption : Corruptions()) {
    SCOPED_TRACE(corruption.name);
    const auto company = Copy(corruption.books);
    DropUniqueIndexes(*company, "@KX_ODOC");
    for (const std::string& sql : corruption.statements) Exec(*company, sql);
    const std::vector<std::string> reported = Invariants(company);
    EXPECT_NE(std::find(reported.begin(), reported.end(), corruption.invariant), reported.end())
        << "reported: " << ::testing::PrintToString(reported);
  }
}

// A determination's accounts may change after runs posted on them: each run is judged by the
// accounts it recorded, and the ledger holds what it posted there (two assets acquired and two
// runs, then the expense and accumulated accounts of their determination changed).
TEST_F(BooksCheckTest, AcceptsRunsPostedBeforeTheirAccountsChanged) {
  const std::vector<books::Step> steps(kGoodBooks.begin(), kGoodBooks.begin() + 6);
  const auto failure = books::Replay(Path("template.db"), Path("accounts.db"), steps);
  ASSERT_FALSE(failure) << books::Describe(failure->violations);
  Persistence::CDBRecordCache::ClearAllCaches();
  const auto company = books::OpenCompany(Path("accounts.db"));
  Exec(*company,
       "UPDATE \"@KX_CDTN\" SET U_AcOrd = U_AcUnp, U_AcOrdAcc = U_AcUnpAcc, U_AcSp = U_AcUnp "
       "WHERE U_AcctDetn IN (SELECT U_AcctDetn FROM \"@KX_ODRN2\")");
  EXPECT_EQ(Invariants(company), std::vector<std::string>{});
}

// The log of an import whose undo stopped at an asset with postings, or was cut off before it
// deleted the log, names assets the undo removed: all before, by number, every one still stored.
TEST_F(BooksCheckTest, AcceptsTheLogOfAnUndoThatStopped) {
  const std::string stored = "(SELECT MIN(U_AsstNum) FROM \"@KX_OAMD\")";
  const struct {
    const char* name;
    std::vector<std::string> rows;
  } logs[] = {
      {"removed before the asset that stopped the undo",
       {ImportRow(3), LogRow("'99999997'", "'000001'"), LogRow("'99999998'", "'000002'"),
        LogRow("'99999999'", stored),
        // The import made it, under the inventory number its log names.
        "UPDATE \"@KX_OAMD\" SET U_InvNum = 'I' || U_AsstNum WHERE U_AsstNum = " + stored}},
      {"all removed, the log not yet deleted",
       {ImportRow(2), LogRow("'99999998'", "'000001'"), LogRow("'99999999'", "'999999'")}},
  };
  for (const auto& log : logs) {
    SCOPED_TRACE(log.name);
    const auto company = Copy();
    for (const std::string& row : log.rows) Exec(*company, row);
    EXPECT_EQ(Invariants(company), std::vector<std::string>{});
  }
}

// A change of the useful life records the type it found; a type change of the year before, made
// later, carries its type into the year over it (the books changed into 2025, the life of an
// asset changed in 2025, then the type of 2024 changed by a user still on 2024: seen as the
// life change's document naming another type than the year's).
TEST_F(BooksCheckTest, AcceptsALifeChangeWhoseTypeAnEarlierYearsTypeChangeReplaced) {
  std::string outcome;
  const auto failure = books::Replay(Path("changed.db"), Path("life.db"),
                                     {{Action::kAssetChange, {0, 0, 1, 0}}},
                                     [&](std::size_t, const std::string& said) { outcome = said; });
  ASSERT_FALSE(failure) << books::Describe(failure->violations);
  ASSERT_NE(outcome.find(" life "), std::string::npos) << outcome;
  Persistence::CDBRecordCache::ClearAllCaches();
  const auto company = books::OpenCompany(Path("life.db"));
  Exec(*company, "UPDATE \"@KX_ODOC3\" SET U_DprTypID = 'LIN2' WHERE U_TrnsID = 520");
  EXPECT_EQ(Invariants(company), std::vector<std::string>{});
}

// A manual depreciation, ordinary or unplanned, in an area that does not post to the ledger
// only: its document posts no entry, and its line holds nothing in local currency.
TEST_F(BooksCheckTest, AcceptsAManualDepreciationInAnAreaThatDoesNotPost) {
  for (const std::uint32_t kind : {0u, 1u}) {
    SCOPED_TRACE(kind ? "unplanned" : "ordinary");
    std::string outcome;
    const auto failure = books::Replay(
        Path("good.db"), Path("manual.db"),
        {{Action::kManualDepreciationElsewhere, {0, kind, 999, 5}}},
        [&](std::size_t, const std::string& said) { outcome = said; });
    ASSERT_FALSE(failure) << books::Describe(failure->violations);
    EXPECT_EQ(outcome.rfind("area 300 posted", 0), 0u) << outcome;
  }
}

// A company the program set up holds the add-on's year before the company's own, empty: the
// register is valued in the year that holds the values, and still against the whole ledger.
TEST_F(BooksCheckTest, ValuesTheRegisterInTheYearThatHoldsTheValues) {
  const auto company = Copy();
  ASSERT_TRUE(books::AddFiscalYear(company, 2023));
  EXPECT_EQ(Invariants(company), std::vector<std::string>{});
  Exec(*company, Corruptions()[1].statements[0]);
  Exec(*company, Corruptions()[1].statements[1]);
  // The changed line is the first acquisition's, which its document line no longer matches.
  EXPECT_EQ(Invariants(company),
            (std::vector<std::string>{"document-line-amounts", "ledger-register"}));
}

// An amount is judged by the decimal its stored double stands for, up to the largest amount the
// ledger takes: from about 10^8 on, the double times 100 lies more than a millionth off the
// whole number of cents (651679889.57 x 100 is 65167988957.0000076).
TEST_F(BooksCheckTest, AcceptsAmountsOfWholeCentsUpToTheLargestTheLedgerTakes) {
  for (const char* amount : {"651679889.57", "-651679889.57", "651679890", "0.07",
                             "12345678901.23", "9999999999999.99"}) {
    SCOPED_TRACE(amount);
    const auto company = Copy();
    host::data::Statement(*company,
                          "UPDATE JDT1 SET Credit = ?1 WHERE rowid = (SELECT MIN(rowid) FROM "
                          "JDT1 WHERE Credit > 0)")
        .Bind(1, CNQCurrency(amount).ToDouble())
        .Run();
    const std::vector<std::string> reported = Invariants(company);
    EXPECT_EQ(std::count(reported.begin(), reported.end(), "more-than-two-decimals"), 0)
        << "reported: " << ::testing::PrintToString(reported);
  }
}

// The driver's special type is a copy of the straight-line type as the type form writes it: the
// reversal percentage saved on the straight-line type (33 % by the draw) stays 33 %, never its
// stored figure taken for a fraction and written times 100.
TEST_F(BooksCheckTest, DriversCopyOfATypeKeepsItsPercentages) {
  std::vector<std::string> outcomes;
  const auto failure = books::Replay(
      Path("template.db"), Path("types.db"),
      {{Action::kNewAsset, {0, 0, 0, 0}},
       {Action::kAcquisition, {0, 5000, 6, 3}},
       {Action::kWriteUpThenRetirement, {0, 1, 5, 3}},
       {Action::kSpecialTypeAfterWriteDown, {0, 0, 0, 0}}},
      [&](std::size_t, const std::string& said) { outcomes.push_back(said); });
  ASSERT_FALSE(failure) << books::Describe(failure->violations);
  ASSERT_EQ(outcomes.size(), 4u);
  ASSERT_NE(outcomes[2].find("reverses 33 %"), std::string::npos) << outcomes[2];
  Persistence::CDBRecordCache::ClearAllCaches();
  const auto company = books::OpenCompany(Path("types.db"));
  host::data::Statement special(*company,
                                "SELECT U_PerDpRev, U_SalvPerc FROM \"@KX_CDPT\" WHERE "
                                "U_DprTypID = 'SPD'");
  ASSERT_TRUE(special.Step()) << outcomes[3];
  EXPECT_EQ(special.ColumnValue(0).ToDouble(), 33.0);
  EXPECT_EQ(special.ColumnValue(1).ToDouble(), 0.0);
}

// A year changed over is valued against the ledger up to its end: the first acquisition's
// entry and posting date re-dated into the new year leave the whole ledger as it was, not that
// of 2024.
TEST_F(BooksCheckTest, ValuesAChangedYearAgainstTheLedgerUpToItsEnd) {
  const auto company = Copy(Books::kChangedOver);
  for (const char* table : {"OJDT", "JDT1"}) {
    Exec(*company, std::string("UPDATE ") + table +
                       " SET RefDate = '20250115' WHERE TransId = (SELECT MIN(TransId) FROM OJDT)");
  }
  Exec(*company, "UPDATE \"@KX_ODOC\" SET U_GLPostDt = '20250115' WHERE U_GLDocNum = (SELECT "
                 "CAST(MIN(Number) AS TEXT) FROM OJDT)");
  std::vector<std::string> rows;
  for (const books::Violation& violation : books::CheckBooks(company)) {
    rows.push_back(violation.invariant + ": " + violation.rows.substr(0, 5));
  }
  EXPECT_FALSE(rows.empty());
  for (const std::string& row : rows) EXPECT_EQ(row, "ledger-register: 2024 ");
}

// A cancellation takes the document's values out of the register and leaves its entry to the
// accountant, who reverses it in the host: the books are whole with the reversal (an acquisition
// cancelled by the driver, which reverses its entry as the user does) and broken without it.
TEST_F(BooksCheckTest, HoldsACancelledDocumentWholeWithItsEntryReversed) {
  std::vector<std::string> outcomes;
  const auto failure =
      books::Replay(Path("template.db"), Path("cancelled.db"),
                    {{Action::kNewAsset, {0, 0, 0, 0}},
                     {Action::kAcquisition, {0, 5000, 6, 3}},
                     {Action::kCancellation, {0, 0, 0, 0}}},
                    [&](std::size_t, const std::string& said) { outcomes.push_back(said); });
  ASSERT_FALSE(failure) << books::Describe(failure->violations);
  ASSERT_EQ(outcomes.size(), 3u);
  ASSERT_EQ(outcomes[2].rfind("cancelled ", 0), 0u) << outcomes[2];
  Persistence::CDBRecordCache::ClearAllCaches();
  const auto company = books::OpenCompany(Path("cancelled.db"));
  EXPECT_EQ(Invariants(company), std::vector<std::string>{});
  Exec(*company, "DELETE FROM JDT1 WHERE TransId IN (SELECT TransId FROM OJDT WHERE Ref1 = 'REV')");
  Exec(*company, "DELETE FROM OJDT WHERE Ref1 = 'REV'");
  const std::vector<std::string> reported = Invariants(company);
  EXPECT_NE(std::find(reported.begin(), reported.end(), "cancelled-entry-not-reversed"),
            reported.end())
      << ::testing::PrintToString(reported);
}

}  // namespace

// What the configuration leaves to complete is a warning beside the books, never a broken
// invariant: a class's area naming a depreciation type that does not exist, an account
// determination without accounts, one that does not exist (classes without assets).
TEST_F(BooksCheckTest, WarnsOfWhatTheConfigurationLeavesToComplete) {
  const auto company = Copy();
  const std::vector<std::string> before = books::CheckWarnings(company);
  Exec(*company, "INSERT INTO \"@KX_CDTN\" (Code, Name, U_AcctDetn, U_Desc, U_AcBalanc) VALUES "
                 "('9001', '9001', 9001, 'Empty', '')");
  const struct {
    const char* code;
    const char* type;
    int determination;
  } classes[] = {{"W1", "GONE", 1004}, {"W2", "LIN", 9001}, {"W3", "LIN", 9002}};
  for (const auto& added : classes) {
    const std::string code = added.code;
    Exec(*company, "INSERT INTO OITM (ItemCode, ItemName, U_KX_IsFA) VALUES ('" + code + "', '" +
                       code + "', 'Y')");
    Exec(*company,
         "INSERT INTO \"@KX_CCLSDPA\" (Code, Name, U_ItemCode, U_DprArID, U_Active, U_AcctDetn, "
         "U_DprTypID) VALUES ('" + code + "', '" + code + "', '" + code + "', 100, 'Y', " +
         std::to_string(added.determination) + ", '" + added.type + "')");
  }
  std::vector<std::string> added;
  for (const std::string& line : books::CheckWarnings(company)) {
    if (std::find(before.begin(), before.end(), line) == before.end()) added.push_back(line);
  }
  EXPECT_EQ(added,
            (std::vector<std::string>{
                "Depreciation type GONE of depreciation area 100 of asset class W1 does not "
                "exist; choose an existing depreciation type for the area in the asset class",
                "Account determination 9001 of asset class W2 has no G/L accounts; enter them "
                "in the account determination before the first posting",
                "Account determination 9002 of asset class W3 does not exist; create it or "
                "assign an existing account determination in the asset class"}));
  EXPECT_EQ(Invariants(company), std::vector<std::string>{});
}
