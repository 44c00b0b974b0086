// What the runs covered, read in the form of every server type: the latest run that posted an
// asset's depreciation up to a key date on or after a date, and the periods of a year whose plan
// no run has posted, per area that posts to the ledger.
#include "addon/depreciation/run_coverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "addon/base/field_values.h"
#include "addon/depreciation/depreciation_fixture.h"
#include "host/data/company.h"
#include "host/data/recordset.h"

namespace {

class RunCoverageTest : public depreciation_test::DepreciationCompanyTest {
 protected:
  void SetUp() override {
    DepreciationCompanyTest::SetUp();
    Exec("DELETE FROM \"@KX_CDPA\"");
    Exec(
        "INSERT INTO \"@KX_CDPA\" (Code, Name, U_DprArID, U_DefName, U_PostGL) VALUES "
        "('1', '1', 100, 'Book', 'Y'), ('2', '2', 300, 'Derived', 'N')");
  }

  // A period row: plan and what the last run covering it found planned (ordinary, special).
  void Period(const std::string& asset, const std::string& year, long area, long period,
              const char* plan, const char* posted, const char* specialPlan = "0",
              const char* specialPosted = "0") {
    const std::string code = asset + year + std::to_string(area) + "-" + std::to_string(period);
    char dateTo[16];
    std::snprintf(dateTo, sizeof dateTo, "%s%02ld28", year.c_str(), period);
    Exec("INSERT INTO \"@KX_ODPV\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, U_Period, "
         "U_OrDpPlan, U_OrDpArd, U_SpDpPlan, U_SpDpArd, U_OrDpAct, U_SpDpAct, U_DateTo) VALUES ('" +
         code + "', '" + code + "', '" + asset + "', '" + year + "', " + std::to_string(area) +
         ", " + std::to_string(period) + ", " + plan + ", " + posted + ", " + specialPlan + ", " +
         specialPosted + ", 0, 0, '" + dateTo + "')");
  }

  // A run up to the key date that posted the credit on the asset, in the posting period when
  // given.
  void Run(long runId, const char* keyDate, const std::string& asset, const char* credit,
           const char* canceled = "N", int postPeriod = 0) {
    const std::string code = std::to_string(runId);
    Exec("INSERT INTO \"@KX_ODRN\" (Code, Name, U_RunID, U_DprArID, U_Status, U_Canceled, "
         "U_KeyDate, U_FisYear, U_Period) VALUES ('" +
         code + "', '" + code + "', " + code + ", 100, 1, '" + canceled + "', '" + keyDate +
         "', '" + std::string(keyDate, 4) + "', " +
         (postPeriod ? std::to_string(postPeriod) : std::string("NULL")) + ")");
    Exec("INSERT INTO \"@KX_ODRN3\" (Code, Name, U_RunID, U_AcctDetn, U_AsstNum, U_DprArID, "
         "U_Debit, U_Credit, U_DebiSpDp, U_CredSpDp) VALUES ('" +
         code + "', '" + code + "', " + code + ", 1, '" + asset + "', 100, " + credit + ", " +
         credit + ", 0, 0)");
  }

  static std::string Text(const std::vector<KXUnpostedArea>& areas) {
    std::string text;
    for (const KXUnpostedArea& area : areas) {
      text += std::to_string(area.area) + ": " + KXPeriodListText(area.periods);
      if (!area.above.empty()) {
        text += " above " + KXPeriodListText(area.above) + " by " + area.aboveBy.ToBSTR();
      }
      if (!area.below.empty()) {
        text += " below " + KXPeriodListText(area.below) + " by " + area.belowBy.ToBSTR();
      }
      text += "; ";
    }
    return text;
  }

  std::string Unposted(const std::string& year) { return Text(KXUnpostedPeriods(company_, year)); }

  long RunFrom(const std::string& asset, const CNQDateTime& date) {
    const auto run = KXRunPostedOnAssetFrom(company_, asset, date);
    return run ? run->runId : 0;
  }
};

// Periods whose plan differs from what the runs found, ordinary or special, of any asset; not
// those of an area that does not post, nor of another year.
TEST_F(RunCoverageTest, UnpostedPeriodsOfTheYearPerPostingArea) {
  for (long period = 1; period <= 12; ++period) {
    Period("A1", "2024", 100, period, "100", period <= 10 ? "100" : "0");
  }
  Period("A2", "2024", 100, 3, "50", "40");
  Period("A2", "2024", 100, 5, "0", "0", "20", "0");
  Period("A2", "2024", 100, 4, "0", "0");
  Period("A1", "2024", 300, 7, "100", "0");
  Period("A1", "2023", 100, 8, "100", "0");
  for (const int type : {1, 2, 3, 5}) {
    SCOPED_TRACE("server type " + std::to_string(type));
    company_->SetDbServerType(type);
    EXPECT_EQ(Unposted("2024"), "100: 3, 5, 11, 12; ");
    EXPECT_EQ(Unposted("2025"), "");
    EXPECT_EQ(Unposted("2024' OR '1'='1"), "");
  }
}

// A period a run of its year has reached (its key date on or after the period's end) whose
// plan changed since is posted above or below the plan, by asset and period summed apart; a
// period no run reached is unposted, whatever it holds; a cancelled run reaches nothing, nor
// does a run of another year. The asset's own check covers its year and the years after it.
TEST_F(RunCoverageTest, PeriodsARunPostedAboveOrBelowAChangedPlan) {
  for (long period = 1; period <= 12; ++period) {
    Period("A1", "2024", 100, period, period <= 6 ? "100" : "0", period <= 10 ? "100" : "0");
  }
  Period("A2", "2024", 100, 3, "50", "40");
  Period("A2", "2024", 100, 8, "70", "100");
  Period("A1", "2025", 100, 2, "10", "20");
  Period("A1", "2023", 100, 2, "10", "20");
  Run(1, "20241031", "A1", "1000");
  Run(2, "20241231", "A1", "100", "Y");
  Run(3, "20251231", "A1", "10");
  for (const int type : {1, 2, 3, 5}) {
    SCOPED_TRACE("server type " + std::to_string(type));
    company_->SetDbServerType(type);
    EXPECT_EQ(Unposted("2024"), "100:  above 7-10 by 430 below 3 by 10; ");
    EXPECT_EQ(Text(KXPostedOffPlan(company_, "A1", "2024")),
              "100:  above 7-10 by 400; 100:  above 2 by 10; ");
    EXPECT_EQ(Text(KXPostedOffPlan(company_, "A1' OR '1'='1", "2024")), "");
  }
  Exec("UPDATE \"@KX_ODRN\" SET U_KeyDate = '20240731' WHERE U_RunID = 1");
  EXPECT_EQ(Unposted("2024"), "100: 8-10 above 7 by 100 below 3 by 10; ");
}

// The latest run by key date that posted an amount of the asset up to a day on or after the
// date and is not cancelled: up to its key date or, when later, its posting period's end (a run
// keyed to January and posted in April posts the plan up to April).
TEST_F(RunCoverageTest, RunThatPostedOnTheAssetFromADate) {
  Run(1, "20240331", "A1", "200");
  Run(2, "20240630", "A1", "0");
  Run(3, "20240930", "A1", "200", "Y");
  Run(4, "20240531", "A2", "150");
  Run(5, "20240430", "A1", "100");
  Run(6, "20240131", "A3", "100", "N", 4);
  Run(7, "20240630", "A4", "100", "N", 2);
  for (const int type : {1, 2, 3, 5}) {
    SCOPED_TRACE("server type " + std::to_string(type));
    company_->SetDbServerType(type);
    EXPECT_EQ(RunFrom("A1", CNQDateTime(2024, 3, 15)), 5);
    EXPECT_EQ(RunFrom("A1", CNQDateTime(2024, 4, 30)), 5);
    EXPECT_EQ(RunFrom("A1", CNQDateTime(2024, 5, 1)), 0);
    EXPECT_EQ(RunFrom("A2", CNQDateTime(2024, 1, 1)), 4);
    EXPECT_EQ(RunFrom("A3", CNQDateTime(2024, 4, 30)), 6);
    EXPECT_EQ(RunFrom("A3", CNQDateTime(2024, 5, 1)), 0);
    EXPECT_EQ(RunFrom("A4", CNQDateTime(2024, 6, 30)), 7);  // posted before its key date
    EXPECT_EQ(RunFrom("A4", CNQDateTime(2024, 7, 1)), 0);
    EXPECT_EQ(RunFrom("A1' OR '1'='1", CNQDateTime(2024, 1, 1)), 0);
  }
}

// Given a journal entry, the runs whose entries are numbered below it were written before it
// and do not count; a run without an entry, or any run when no entry is given, does.
TEST_F(RunCoverageTest, RunsWrittenBeforeAnEntryDoNotCount) {
  // One posting row per determination, with its entry's number.
  long determination = 0;
  const auto entry = [&](long runId, const char* number) {
    const std::string code = std::to_string(++determination);
    Exec("INSERT INTO \"@KX_ODRN2\" (Code, Name, U_RunID, U_AcctDetn, U_GLDocNum, U_DprArID) "
         "VALUES ('" + code + "', '" + code + "', " + std::to_string(runId) + ", " + code +
         ", '" + number + "', 100)");
  };
  Run(1, "20240331", "A1", "200");
  entry(1, "9");
  Run(2, "20240630", "A1", "100");
  entry(2, "11");
  entry(2, "12");
  Run(3, "20240930", "A2", "100");
  Run(4, "20240331", "A3", "100");
  entry(4, "");
  const auto from = [&](const std::string& asset, long madeAfterEntry) {
    const auto run = KXRunPostedOnAssetFrom(
        company_, asset, [](long) { return CNQDateTime(2024, 3, 1); }, madeAfterEntry);
    return run ? run->runId : 0;
  };
  for (const int type : {1, 2, 3, 5}) {
    SCOPED_TRACE("server type " + std::to_string(type));
    company_->SetDbServerType(type);
    EXPECT_EQ(from("A1", 0), 2);
    EXPECT_EQ(from("A1", 10), 2);
    EXPECT_EQ(from("A1", 13), 0);  // both runs' entries were written before it
    EXPECT_EQ(from("A1", 100), 0);
    EXPECT_EQ(from("A2", 10), 3);  // no entry: not known to come before
    EXPECT_EQ(from("A3", 10), 4);  // an empty number is none
  }
}

// The statement of the unposted periods finds the same periods, reached or not, and the same
// sums by sign of those reached as the plain form that tests each period row against every
// run, whatever the runs and marks: it reads each area's latest run instead.
class UnpostedPeriodsFormTest : public RunCoverageTest {
 protected:
  // The plain form: each period row tested against the runs table, then grouped.
  static std::string PlainForm(const std::string& fisYear, const std::string& asstNum) {
    const std::string difference = "(V.U_OrDpArd - V.U_OrDpPlan + V.U_SpDpArd - V.U_SpDpPlan)";
    std::string where = "V.U_FisYear " + std::string(asstNum.empty() ? "=" : ">=") + " '" +
                        fisYear +
                        "' AND (V.U_OrDpPlan <> V.U_OrDpArd OR V.U_SpDpPlan <> V.U_SpDpArd) "
                        "AND V.U_DprArID IN (SELECT A.U_DprArID FROM \"@KX_CDPA\" A WHERE "
                        "A.U_PostGL = 'Y')";
    if (!asstNum.empty()) where += " AND V.U_AsstNum = '" + asstNum + "'";
    return "SELECT Y, D, P, C, SUM(X) FROM (SELECT V.U_FisYear Y, V.U_DprArID D, V.U_Period P, "
           "CASE WHEN EXISTS (SELECT 1 FROM \"@KX_ODRN\" R WHERE R.U_DprArID = V.U_DprArID AND "
           "R.U_FisYear = V.U_FisYear AND (R.U_Canceled IS NULL OR R.U_Canceled <> 'Y') AND "
           "R.U_KeyDate >= V.U_DateTo) THEN 1 ELSE 0 END C, " +
           difference + " X, CASE WHEN " + difference +
           " > 0 THEN 1 ELSE 0 END S FROM \"@KX_ODPV\" V WHERE " + where +
           ") W GROUP BY Y, D, P, C, S";
  }

  // The rows sorted as "year area period reached [sum]"; the sum of those reached only.
  std::vector<std::string> Rows(const std::string& sql) {
    auto rows = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
    rows->DoQuery(sql);
    std::vector<std::string> found;
    for (; !rows->EoF(); rows->MoveNext()) {
      std::string row = KXTextOf(rows->FieldValue(0)) + " " +
                        std::to_string(rows->FieldValue(1).ToLong()) + " " +
                        std::to_string(rows->FieldValue(2).ToLong()) + " " +
                        std::to_string(rows->FieldValue(3).ToLong());
      if (rows->FieldValue(3).ToLong() == 1) {
        CNQCurrency sum = KXCurrencyOf(rows->FieldValue(4));
        sum.Round(2);
        row += " " + sum.ToBSTR();
      }
      found.push_back(row);
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  // A run's header: what the statement reads of it.
  void Header(long runId, long area, const char* keyDate, const char* canceled) {
    const std::string code = std::to_string(runId);
    Exec("INSERT INTO \"@KX_ODRN\" (Code, Name, U_RunID, U_DprArID, U_Status, U_Canceled, "
         "U_KeyDate, U_FisYear) VALUES ('" +
         code + "', '" + code + "', " + code + ", " + std::to_string(area) + ", 1, " +
         canceled + ", '" + keyDate + "', '" + std::string(keyDate, 4) + "')");
  }

  // Every period of the asset's year in the area: planned 100, posted up to `postedTo`.
  void Year(const std::string& asset, const std::string& year, long area, long postedTo) {
    for (long period = 1; period <= 12; ++period) {
      Period(asset, year, area, period, "100", period <= postedTo ? "100" : "0");
    }
  }
};

TEST_F(UnpostedPeriodsFormTest, FindsWhatThePlainFormFinds) {
  struct Case {
    const char* name;
    std::function<void()> fill;
    bool none;  // the plain form finds nothing
  };
  const std::vector<Case> cases = {
      {"nothing posted, no run", [&] { Year("A1", "2024", 100, 0); Year("A2", "2024", 300, 0); },
       false},
      {"posted as planned by a run",
       [&] {
         Year("A1", "2024", 100, 12);
         Header(1, 100, "20241231", "'N'");
       },
       true},
      {"plans changed after their run, above and below in one period, alike on two assets",
       [&] {
         Year("A1", "2024", 100, 12);
         Period("A2", "2024", 100, 4, "70", "100");
         Period("A4", "2024", 100, 4, "70", "100");
         Period("A3", "2024", 100, 4, "130", "100");
         Period("A3", "2024", 100, 5, "0", "0", "20", "50");
         Header(1, 100, "20241231", "'N'");
       },
       false},
      {"several runs of several areas and years",
       [&] {
         Exec("INSERT INTO \"@KX_CDPA\" (Code, Name, U_DprArID, U_DefName, U_PostGL) VALUES "
              "('3', '3', 200, 'Tax', 'Y')");
         Year("A1", "2024", 100, 9);
         Year("A1", "2024", 200, 3);
         Year("A1", "2025", 100, 2);
         Year("A2", "2024", 100, 9);
         Period("A3", "2024", 100, 2, "40", "100");
         Header(1, 100, "20240331", "'N'");
         Header(2, 100, "20240630", "'N'");
         Header(3, 100, "20240930", "'N'");
         Header(4, 200, "20241231", "'N'");
         Header(5, 100, "20251231", "'N'");
       },
       false},
      {"cancelled runs reach nothing, a run without the flag does",
       [&] {
         Year("A1", "2024", 100, 8);
         Header(1, 100, "20241231", "'Y'");
         Header(2, 100, "20240630", "'N'");
         Header(3, 100, "20240831", "NULL");
         Header(4, 100, "20241130", "'Y'");
       },
       false},
      {"a summarised run marked the periods of its slices",
       [&] {
         for (const char* asset : {"A1", "A2", "A3"}) Year(asset, "2024", 100, 6);
         Period("A4", "2024", 100, 3, "100", "130");
         Period("A5", "2024", 100, 3, "100", "70");
         Period("A4", "2024", 100, 6, "0", "0", "40", "0");
         Header(1, 100, "20240630", "'N'");
       },
       false},
      {"a period without an end date is reached by no run",
       [&] {
         Year("A1", "2024", 100, 0);
         Exec("UPDATE \"@KX_ODPV\" SET U_DateTo = NULL WHERE U_Period = 2");
         Header(1, 100, "20241231", "'N'");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("DELETE FROM \"@KX_ODPV\"");
    Exec("DELETE FROM \"@KX_ODRN\"");
    Exec("DELETE FROM \"@KX_CDPA\" WHERE U_DprArID = 200");
    c.fill();
    company_->SetDbServerType(1);
    const std::vector<std::string> year = Rows(PlainForm("2024", ""));
    const std::vector<std::string> asset = Rows(PlainForm("2024", "A1"));
    EXPECT_EQ(year.empty(), c.none);
    for (const int type : {1, 2, 3, 5}) {
      SCOPED_TRACE("server type " + std::to_string(type));
      company_->SetDbServerType(type);
      EXPECT_EQ(Rows(KXUnpostedPeriodsStatement(type, "2024")), year);
      EXPECT_EQ(Rows(KXUnpostedPeriodsStatement(type, "2024", "A1")), asset);
    }
  }
}

TEST(RunCoverageText, PeriodListWritesRunsOfThreeAsRanges) {
  EXPECT_EQ(KXPeriodListText({}), "");
  EXPECT_EQ(KXPeriodListText({4}), "4");
  EXPECT_EQ(KXPeriodListText({11, 12}), "11, 12");
  EXPECT_EQ(KXPeriodListText({1, 2, 3, 5, 7, 8, 9, 10, 12}), "1-3, 5, 7-10, 12");
}

}  // namespace
