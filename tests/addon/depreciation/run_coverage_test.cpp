// What the runs covered, read in the form of every server type: the latest run that posted an
// asset's depreciation up to a key date on or after a date, and the periods of a year whose plan
// no run has posted, per area that posts to the ledger.
#include "addon/depreciation/run_coverage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "addon/depreciation/depreciation_fixture.h"
#include "host/data/company.h"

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

  // A run up to the key date that posted the credit on the asset.
  void Run(long runId, const char* keyDate, const std::string& asset, const char* credit,
           const char* canceled = "N") {
    const std::string code = std::to_string(runId);
    Exec("INSERT INTO \"@KX_ODRN\" (Code, Name, U_RunID, U_DprArID, U_Status, U_Canceled, "
         "U_KeyDate, U_FisYear) VALUES ('" +
         code + "', '" + code + "', " + code + ", 100, 1, '" + canceled + "', '" + keyDate +
         "', '" + std::string(keyDate, 4) + "')");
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

// The latest run by key date on or after the date that posted an amount of the asset and is not
// cancelled.
TEST_F(RunCoverageTest, RunThatPostedOnTheAssetFromADate) {
  Run(1, "20240331", "A1", "200");
  Run(2, "20240630", "A1", "0");
  Run(3, "20240930", "A1", "200", "Y");
  Run(4, "20240531", "A2", "150");
  Run(5, "20240430", "A1", "100");
  for (const int type : {1, 2, 3, 5}) {
    SCOPED_TRACE("server type " + std::to_string(type));
    company_->SetDbServerType(type);
    EXPECT_EQ(RunFrom("A1", CNQDateTime(2024, 3, 15)), 5);
    EXPECT_EQ(RunFrom("A1", CNQDateTime(2024, 4, 30)), 5);
    EXPECT_EQ(RunFrom("A1", CNQDateTime(2024, 5, 1)), 0);
    EXPECT_EQ(RunFrom("A2", CNQDateTime(2024, 1, 1)), 4);
    EXPECT_EQ(RunFrom("A1' OR '1'='1", CNQDateTime(2024, 1, 1)), 0);
  }
}

TEST(RunCoverageText, PeriodListWritesRunsOfThreeAsRanges) {
  EXPECT_EQ(KXPeriodListText({}), "");
  EXPECT_EQ(KXPeriodListText({4}), "4");
  EXPECT_EQ(KXPeriodListText({11, 12}), "11, 12");
  EXPECT_EQ(KXPeriodListText({1, 2, 3, 5, 7, 8, 9, 10, 12}), "1-3, 5, 7-10, 12");
}

}  // namespace
