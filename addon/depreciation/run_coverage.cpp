/*
 * Builds SQL over the depreciation runs and the stored plan, and turns the rows into two answers:
 * the latest run that reaches a date for an asset, and the periods whose posted amounts differ
 * from the plan. For the first, the rows are read into a list, each run gets its last covered day,
 * and one pass picks the winner. For the second, the public functions share one reader, which
 * sorts the grouped rows into unreached, above-plan and below-plan periods for each year and area.
 * The readers take columns by position, so the order in each SELECT and the FieldValue indexes
 * must change together.
 */
#include "addon/depreciation/run_coverage.h"

#include <algorithm>
#include <map>

#include "addon/base/field_values.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/host_posting_periods.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sort_spill.h"
#include "host/data/sql_quote.h"
#include "platform/com_error.h"

using QELtvbsCOM::kServerTypeFetchFirst;
using QELtvbsCOM::kServerTypeQuoted;
using QELtvbsCOM::kServerTypeRowCount;

// The IN subquery keeps one row per run however many detail rows the asset has in it. The NULL
// test on U_Canceled is needed because NULL <> 'Y' is not true in SQL, so runs never marked would
// otherwise drop out. A detail row whose four amounts are all zero does not count as a posting.
std::string KXRunsPostedOnAssetStatement(int serverType, const std::string& asstNum) {
  // The literal brings its own quotes, so the statements below add none around it.
  const std::string literal = host::data::QuoteSqlText(asstNum);
  switch (serverType) {
    case kServerTypeQuoted:
      return "SELECT A.\"U_RunID\", A.\"U_KeyDate\", A.\"U_DprArID\", A.\"U_FisYear\", "
             "A.\"U_Period\", (SELECT MAX(C.\"U_GLDocNum\") FROM @KX_ODRN2 C WHERE "
             "C.\"U_RunID\" = A.\"U_RunID\") FROM @KX_ODRN A WHERE (A.\"U_Canceled\" IS NULL OR "
             "A.\"U_Canceled\" <> 'Y') AND A.\"U_RunID\" IN (SELECT B.\"U_RunID\" FROM "
             "@KX_ODRN3 B WHERE B.\"U_AsstNum\" = " +
             literal +
             " AND (B.\"U_Debit\" <> 0 OR B.\"U_Credit\" <> 0 OR B.\"U_DebiSpDp\" <> 0 OR "
             "B.\"U_CredSpDp\" <> 0))";
    case kServerTypeFetchFirst:
    case kServerTypeRowCount: {
      // The two types share one text with unquoted column names; just the brackets around the
      // table names differ.
      const std::string runs = serverType == kServerTypeRowCount ? "[@KX_ODRN]" : "@KX_ODRN";
      const std::string rows = serverType == kServerTypeRowCount ? "[@KX_ODRN3]" : "@KX_ODRN3";
      const std::string postings = serverType == kServerTypeRowCount ? "[@KX_ODRN2]" : "@KX_ODRN2";
      return "SELECT A.U_RunID, A.U_KeyDate, A.U_DprArID, A.U_FisYear, A.U_Period, (SELECT "
             "MAX(C.U_GLDocNum) FROM " +
             postings + " C WHERE C.U_RunID = A.U_RunID) FROM " + runs +
             " A WHERE (A.U_Canceled IS NULL OR A.U_Canceled <> 'Y') AND A.U_RunID IN (SELECT "
             "B.U_RunID FROM " +
             rows + " B WHERE B.U_AsstNum = " + literal +
             " AND (B.U_Debit <> 0 OR B.U_Credit <> 0 OR B.U_DebiSpDp <> 0 OR B.U_CredSpDp <> "
             "0))";
    }
    default:
      // Each server type not named above lands here, with bracketed tables and the N prefix that
      // makes a text literal Unicode. The prefix must stand directly before the literal.
      return "SELECT A.U_RunID, A.U_KeyDate, A.U_DprArID, A.U_FisYear, A.U_Period, (SELECT "
             "MAX(C.U_GLDocNum) FROM [@KX_ODRN2] C WHERE C.U_RunID = A.U_RunID) FROM "
             "[@KX_ODRN] A WHERE (A.U_Canceled IS NULL OR A.U_Canceled <> N'Y') AND A.U_RunID "
             "IN (SELECT B.U_RunID FROM [@KX_ODRN3] B WHERE B.U_AsstNum = N" +
             literal +
             " AND (B.U_Debit <> 0 OR B.U_Credit <> 0 OR B.U_DebiSpDp <> 0 OR B.U_CredSpDp <> "
             "0))";
  }
}

// Builds the text from the inside out: latest run dates, then plan rows joined to them, then fewer
// rows through DISTINCT, then the sums. The one-letter column names of each inner query are what
// the next query refers to, so renaming one means changing both levels.
std::string KXUnpostedPeriodsStatement(int serverType, const std::string& fisYear,
                                       const std::string& asstNum) {
  const bool quoted = serverType == kServerTypeQuoted;
  // A type that is neither of these two gets bracketed table names, as in the default case of the
  // other statement.
  const bool plain = quoted || serverType == kServerTypeFetchFirst;
  const bool bracketed = !plain;
  const auto table = [&](const char* name) {
    return bracketed ? std::string("[") + name + "]" : std::string(name);
  };
  const auto column = [&](const char* alias, const char* name) {
    return std::string(alias) + "." + (quoted ? std::string("\"") + name + "\"" : name);
  };
  const auto text = [&](const std::string& value) {
    return host::data::QuoteSqlTextFor(value, serverType);
  };
  // Posted minus planned, ordinary and special depreciation together. With ordinary 100 posted and
  // 80 planned, and special 0 posted and 30 planned, the result is 100 - 80 + 0 - 30 = -10, so the
  // row counts as below the plan.
  const std::string difference = "(" + column("V", "U_OrDpArd") + " - " +
                                 column("V", "U_OrDpPlan") + " + " + column("V", "U_SpDpArd") +
                                 " - " + column("V", "U_SpDpPlan") + ")";
  // Step 1: the latest key date of the runs of each year and area that are not cancelled. A
  // run reaches a period when its key date is on or after the period's end: some run does
  // exactly when the latest does.
  const std::string latest =
      "SELECT " + column("R", "U_FisYear") + " Y, " + column("R", "U_DprArID") + " D, MAX(" +
      column("R", "U_KeyDate") + ") K FROM " + table("@KX_ODRN") + " R WHERE " +
      column("R", "U_Canceled") + " IS NULL OR " + column("R", "U_Canceled") + " <> " +
      text("Y") + " GROUP BY " + column("R", "U_FisYear") + ", " + column("R", "U_DprArID");
  // Step 2: each period row that differs from what was posted, reached or not.
  std::string where = column("V", "U_FisYear") + (asstNum.empty() ? " = " : " >= ") +
                      text(fisYear) + " AND (" + column("V", "U_OrDpPlan") + " <> " +
                      column("V", "U_OrDpArd") + " OR " + column("V", "U_SpDpPlan") + " <> " +
                      column("V", "U_SpDpArd") + ") AND " + column("V", "U_DprArID") +
                      " IN (SELECT " + column("A", "U_DprArID") + " FROM " + table("@KX_CDPA") +
                      " A WHERE " + column("A", "U_PostGL") + " = " + text("Y") + ")";
  if (!asstNum.empty()) where += " AND " + column("V", "U_AsstNum") + " = " + text(asstNum);
  // The LEFT JOIN keeps plan rows whose year and area have no run: L.K is then NULL, the
  // comparison is not true and C becomes 0. S keeps the signs apart, so one asset posted 50 too
  // high and another 50 too low in the same period give two sums and do not cancel out.
  const std::string rows =
      "SELECT " + column("V", "U_FisYear") + " Y, " + column("V", "U_DprArID") + " D, " +
      column("V", "U_Period") + " P, " + column("V", "Code") + " K, CASE WHEN L.K >= " +
      column("V", "U_DateTo") + " THEN 1 ELSE 0 END C, " + difference + " X, CASE WHEN " +
      difference + " > 0 THEN 1 ELSE 0 END S FROM " + table("@KX_ODPV") + " V LEFT JOIN (" +
      latest + ") L ON L.Y = " + column("V", "U_FisYear") + " AND L.D = " +
      column("V", "U_DprArID") + " WHERE " + where;
  // Step 3: the rows no run reached are one per year, area, period and sign (DISTINCT keeps
  // few rows, where grouping would sort them all); those reached stay one per row (by Code)
  // for their sum in step 4.
  const std::string distinct =
      "SELECT DISTINCT Y, D, P, C, S, CASE WHEN C = 1 THEN K END K, CASE WHEN C = 1 THEN X ELSE 0 "
      "END X FROM (" +
      rows + ") E";
  // Step 4: grouped by year, area, period, reached and sign.
  return "SELECT Y, D, P, C, SUM(X) FROM (" + distinct + ") W GROUP BY Y, D, P, C, S";
}

namespace {

std::shared_ptr<QELtvbsCOM::IRecordset> Query(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                              const std::string& sql) {
  auto recordset = company->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  // Callers use the result without a null test, so a missing object has to end here.
  if (!recordset) throw _com_error(E_FAIL, "No recordset");
  recordset->DoQuery(sql);
  return recordset;
}

// The last day a run posted: its key date, or the end of its posting period when that is
// later (a run posts the plan of every period up to the one it posts in). The ends are read
// once per year and period.
CNQDateTime CoveredTo(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                      const CNQDateTime& keyDate, const std::string& fisYear, long period,
                      std::map<std::pair<std::string, long>, CNQDateTime>& periodEnds) {
  // The entry is made before the lookup and stays empty when the year or period is not found, so a
  // failed lookup is not repeated for the next run with the same pair.
  const auto [found, added] = periodEnds.try_emplace({fisYear, period});
  if (added && !fisYear.empty()) {
    const HmxUtilities::CboFisYear year(fisYear, company);
    HmxUtilities::CboOFPR ofpr;
    if (year.IsLoaded() && year.GetPeriodByNum(period, ofpr)) found->second = ofpr.GetTRefDate();
  }
  const CNQDateTime& end = found->second;
  // With a key date of 15 March and a period end of 31 March the answer is 31 March; with a key
  // date of 10 April and the same period it is 10 April. Without a usable period end the key date
  // stands.
  return end.IsNull() || !end.IsValid() || end < keyDate ? keyDate : end;
}

}  // namespace

std::optional<KXPostingRun> KXRunPostedOnAssetFrom(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asstNum,
    const CNQDateTime& date) {
  // The same date serves every area, and madeAfterEntry stays 0, for which MadeBefore is false, so
  // no run is left out by its entry.
  return KXRunPostedOnAssetFrom(company, asstNum, [&](long) { return date; });
}

std::optional<KXPostingRun> KXRunPostedOnAssetFrom(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asstNum,
    const std::function<CNQDateTime(long area)>& fromOfArea, long madeAfterEntry) {
  // The rows are read to the end before the periods' ends are.
  std::vector<std::pair<KXPostingRun, std::pair<std::string, long>>> runs;
  const auto rows =
      Query(company, KXRunsPostedOnAssetStatement(company->DbServerType(), asstNum));
  for (; !rows->EoF(); rows->MoveNext()) {
    // The values fill KXPostingRun in the order of its fields. coveredTo stays empty here because
    // finding it may read the fiscal year, which waits until this recordset has been read.
    runs.push_back(
        {{rows->FieldValue(0).ToLong(), KXDateOf(rows->FieldValue(1)), rows->FieldValue(2).ToLong(),
          CNQDateTime(), TextToLong(KXTextOf(rows->FieldValue(5)))},
         {KXTextOf(rows->FieldValue(3)), rows->FieldValue(4).ToLong()}});
  }
  std::optional<KXPostingRun> latest;
  std::map<std::pair<std::string, long>, CNQDateTime> periodEnds;
  for (auto& [run, posted] : runs) {
    // With madeAfterEntry 500, a run with entry 480 is passed over, while one with entry 520 or
    // with none stays. Testing this first spares the period lookup for runs that cannot win.
    if (run.MadeBefore(madeAfterEntry)) continue;
    run.coveredTo = CoveredTo(company, run.keyDate, posted.first, posted.second, periodEnds);
    // A run covered exactly to the date still qualifies.
    if (run.coveredTo < fromOfArea(run.area)) continue;
    // The statement has no ORDER BY, so the choice must not depend on row order: the later key
    // date wins, and on equal dates the higher run number. coveredTo decides whether a run
    // qualifies, not which one is the latest.
    if (!latest || latest->keyDate < run.keyDate ||
        (latest->keyDate == run.keyDate && latest->runId < run.runId)) {
      latest = run;
    }
  }
  return latest;
}

namespace {

// Each year and area with its periods' differences, in ascending order.
std::vector<KXUnpostedArea> Differences(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                        const std::string& fisYear, const std::string& asstNum) {
  // The rows a run reached are kept one by one before their grouping: beyond the sorter's
  // memory they go to a file, so that the memory the check takes does not grow with the
  // register.
  const host::data::SortSpillScope spill(*company);
  const auto rows =
      Query(company, KXUnpostedPeriodsStatement(company->DbServerType(), fisYear, asstNum));
  // The map's key order gives the result its order, by year and then by area.
  std::map<std::pair<std::string, long>, KXUnpostedArea> byArea;
  for (; !rows->EoF(); rows->MoveNext()) {
    const std::string year = KXTextOf(rows->FieldValue(0));
    const long area = rows->FieldValue(1).ToLong();
    const long period = rows->FieldValue(2).ToLong();
    KXUnpostedArea& found = byArea[{year, area}];
    found.fisYear = year;
    found.area = area;
    // Unreached periods carry no amount, so just the period number is kept.
    if (rows->FieldValue(3).ToLong() == 0) {
      found.periods.push_back(period);
      continue;
    }
    CNQCurrency posted = KXCurrencyOf(rows->FieldValue(4));
    // Rounding comes before the sign test, so a remainder such as 0.004 becomes zero and puts the
    // period in neither list.
    posted.Round(2);
    if (posted > CNQCurrency()) {
      found.above.push_back(period);
      found.aboveBy += posted;
    } else if (posted < CNQCurrency()) {
      found.below.push_back(period);
      // Subtracting the negative difference keeps the total positive: -12.50 raises belowBy by
      // 12.50.
      found.belowBy -= posted;
    }
  }
  std::vector<KXUnpostedArea> areas;
  for (auto& [key, area] : byArea) {
    // An unreached period can arrive twice, once for each value of S, so duplicates are removed
    // after sorting; std::unique finds only neighbouring ones.
    for (std::vector<long>* periods : {&area.periods, &area.above, &area.below}) {
      std::sort(periods->begin(), periods->end());
      periods->erase(std::unique(periods->begin(), periods->end()), periods->end());
    }
    // An area whose differences all rounded to zero has empty lists and is left out.
    if (!area.periods.empty() || area.OffPlan()) areas.push_back(std::move(area));
  }
  return areas;
}

}  // namespace

std::vector<KXUnpostedArea> KXUnpostedPeriods(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                              const std::string& fisYear) {
  // The empty asset number selects all assets and limits the statement to this one year.
  return Differences(company, fisYear, std::string());
}

// Needs an asset number: with an empty one, Differences would read all assets of the single year
// instead.
std::vector<KXUnpostedArea> KXPostedOffPlan(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                            const std::string& asstNum,
                                            const std::string& fisYear) {
  std::vector<KXUnpostedArea> areas;
  for (KXUnpostedArea& area : Differences(company, fisYear, asstNum)) {
    if (!area.OffPlan()) continue;
    area.periods.clear();
    areas.push_back(std::move(area));
  }
  return areas;
}

// Expects ascending periods without duplicates, as Differences delivers them. An empty list gives
// an empty text.
std::string KXPeriodListText(const std::vector<long>& periods) {
  std::string text;
  for (std::size_t i = 0; i < periods.size();) {
    std::size_t end = i;
    while (end + 1 < periods.size() && periods[end + 1] == periods[end] + 1) ++end;
    if (!text.empty()) text += ", ";
    // For 1, 2, 3, 11, 12 the first stretch ends two places on and becomes "1-3". The stretch 11,
    // 12 is too short, so 11 is written alone and the next round starts at 12.
    if (end - i >= 2) {
      text += std::to_string(periods[i]) + "-" + std::to_string(periods[end]);
      i = end + 1;
    } else {
      text += std::to_string(periods[i]);
      ++i;
    }
  }
  return text;
}
