#include "addon/run/depr_run_passed_over.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "addon/run/depr_run_fixture.h"
#include "framework/date_time.h"
#include "framework/languages.h"

namespace {

class PassedOverTest : public run_test::RunCompanyTest {
 protected:
  void SetUp() override {
    RunCompanyTest::SetUp();
    Exec("DELETE FROM \"@KX_CDPT\"");
    Exec("INSERT INTO \"@KX_CDPT\" (Code, Name, U_DprTypID) VALUES ('LIN', 'LIN', 'LIN')");
  }

  // The asset's area 1 of 2024, naming the type, with the start date or none.
  void AddParams(const std::string& asset, const std::string& type, bool started,
                 const std::string& year = "2024", int area = 1) {
    const std::string key = asset + "-" + year + "-" + std::to_string(area);
    Exec("INSERT INTO \"@KX_OAMD2\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, U_DprTypID, "
         "U_DprDate) VALUES ('" + key + "', '" + key + "', '" + asset + "', '" + year + "', " +
         std::to_string(area) + ", '" + type + "', " + (started ? "'20240101'" : "NULL") + ")");
  }
  // A line item of area 1 of 2024 with the cost, posted on the day, cancelled or not.
  void AddItem(const std::string& asset, const std::string& day, const std::string& cost,
               bool cancelled = false) {
    const std::string key = "D" + std::to_string(++documents_);
    Exec("INSERT INTO \"@KX_ODOC3\" (Code, Name, U_DocNum, U_PosNum, U_DprArID, U_Account, "
         "U_FisYear, U_PostDate, U_APC, U_Canceled) VALUES ('" + key + "', '" + key + "', '" +
         key + "', 1, 1, '" + asset + "', '2024', '" + day + "', " + cost + ", '" +
         (cancelled ? "Y" : "N") + "')");
  }
  void AddOpeningCost(const std::string& asset, const std::string& cost) {
    Exec("INSERT INTO \"@KX_OAMD3\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, U_APC) VALUES "
         "('" + asset + "', '" + asset + "', '" + asset + "', '2024', 1, " + cost + ")");
  }
  void AddPlanRow(const std::string& asset, const std::string& plan) {
    Exec("INSERT INTO \"@KX_ODPV\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, U_Period, "
         "U_OrDpPlan, U_SpDpPlan) VALUES ('" + asset + "', '" + asset + "', '" + asset +
         "', '2024', 1, 1, " + plan + ", 0)");
  }

  int documents_ = 0;

  std::string Read(const std::string& year = "2024") {
    std::string listed;
    for (const KXPassedOverAsset& asset :
         KXReadPassedOver(*company_, year, 1, CNQDateTime(2024, 3, 31))) {
      listed += asset.asset + ":" + std::to_string(asset.area) + ":" + asset.missingType + " ";
    }
    return listed;
  }
};

// Passed over: an asset holding a cost up to the key date whose area names a type that does
// not exist or has no start date, and plans nothing; not one that is not bought by then, whose
// purchase is cancelled, or whose stored plan the run posts.
TEST_F(PassedOverTest, NamesTheAssetsWithACostAndNoPlanAndWhy) {
  AddParams("GONE", "LIN30", false);  // bought, type missing
  AddItem("GONE", "20240110", "1000");
  AddParams("NOSTART", "LIN", false);  // bought, no start date, a plan of nothing
  AddItem("NOSTART", "20240110", "500");
  AddPlanRow("NOSTART", "0");
  AddParams("OPENING", "LIN30", true);  // its cost from an earlier year
  AddOpeningCost("OPENING", "800");
  AddParams("SOLD", "LIN30", false);  // bought and retired by the key date
  AddItem("SOLD", "20240110", "700");
  AddItem("SOLD", "20240215", "-700");
  AddParams("FINE", "LIN", true);  // a plan the run posts
  AddItem("FINE", "20240110", "1200");
  AddPlanRow("FINE", "25");
  AddParams("STALE", "LIN30", false);  // a stored plan the run still posts
  AddItem("STALE", "20240110", "1200");
  AddPlanRow("STALE", "25");
  AddParams("UNBOUGHT", "LIN30", false);
  AddParams("LATER", "LIN30", false);  // bought after the key date
  AddItem("LATER", "20240401", "300");
  AddParams("CANCELLED", "LIN30", false);
  AddItem("CANCELLED", "20240110", "300", true);
  AddParams("OTHERYEAR", "LIN30", false, "2023");
  AddParams("OTHERAREA", "LIN30", false, "2024", 2);
  AddItem("OTHERYEAR", "20240110", "300");
  AddItem("OTHERAREA", "20240110", "300");
  EXPECT_EQ(Read(), "GONE:1:LIN30 NOSTART:1: OPENING:1:LIN30 ");
  // The year is a value, never part of the statement.
  EXPECT_EQ(Read("2024' OR '1'='1"), "");
}

TEST(PassedOverText, SuccessIsPlainWithoutAssetsAndNamesEachAssetWithIt) {
  const long english = nq::HostLanguageFromIso("EN");
  EXPECT_EQ(KXRunSucceededText(english, 7, {}), "The depreciation run 7 has finished successfully");
  EXPECT_EQ(KXRunSucceededText(english, 7, {{"A1", 100, "LIN30"}, {"A2", 300, ""}}),
            "The depreciation run 7 has finished with warnings: it passed over 2 assets that it "
            "cannot depreciate:\n"
            "Asset A1, depreciation area 100: depreciation type LIN30 does not exist; the asset "
            "has no depreciation plan\n"
            "Asset A2, depreciation area 300: no depreciation start date; the asset has no "
            "depreciation plan");
  // A long list shows its head and says how many more the log names.
  std::vector<KXPassedOverAsset> many(kKXPassedOverShown + 3, {"A", 100, ""});
  const std::string text = KXRunSucceededText(english, 7, many);
  EXPECT_NE(text.find("passed over 23 assets"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(kKXPassedOverShown) + 1);
  EXPECT_TRUE(text.ends_with("\n... and 3 more assets, each named in the log")) << text;
}

}  // namespace
