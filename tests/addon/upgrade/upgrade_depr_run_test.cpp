// The conversion of stored depreciation: periods up to the last posted one marked as taken
// over, the plan split again, the restart marker kept on failure and removed on success, and
// its statements in every server type's form.
#include "addon/upgrade/upgrade_depr_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "addon/assets/asset_parameters.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/config/depr_types.h"
#include "addon/depreciation/depreciation_fixture.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/upgrade/upgrade_sql.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/recordset.h"

namespace {

using depreciation_test::Day;

class UpgradeDeprRunTest : public depreciation_test::DepreciationCompanyTest {
 protected:
  void SetUp() override {
    DepreciationCompanyTest::SetUp();
    marker_ = std::filesystem::temp_directory_path() /
              ("kx_marker_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    std::filesystem::remove(marker_);
    CKXFiscalYears years(company_);
    ASSERT_EQ(years.SyncWithHMX(), S_OK) << Log();
  }
  void TearDown() override {
    std::filesystem::remove(marker_);
    DepreciationCompanyTest::TearDown();
  }

  // Asset A9: straight line over 60 months from 12000 acquired in January 2024, its plan and
  // twelve period rows stored; periods 1 to `postedUpTo` posted by runs (nothing taken over).
  void StoreAssetWithPlan(long postedUpTo) {
    AddStraightLineAssetA9(true);
    CKXDeprCalculator calculator(company_, nullptr);
    ASSERT_EQ(calculator.UpdateDepr("A9", HmxUtilities::CboFisYear("2024", company_), false, false),
              S_OK)
        << Log();
    Exec(
        "UPDATE \"@KX_ODPV\" SET U_OrDpArd = 0, U_SpDpArd = 0, U_OrDpAct = CASE WHEN U_Period <= " +
        std::to_string(postedUpTo) + " THEN U_OrDpPlan ELSE 0 END");
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  // "period:taken over" for each period row of A9 whose taken-over amount is its plan.
  std::string TakenOver() {
    return Scalar(
        "SELECT group_concat(U_Period, ',') FROM (SELECT U_Period FROM \"@KX_ODPV\" WHERE "
        "U_AsstNum = 'A9' AND U_OrDpArd = U_OrDpPlan AND U_OrDpPlan > 0 ORDER BY "
        "CAST(U_Period AS INTEGER))");
  }

  HRESULT Upgrade() {
    CKXUpgradeDeprRun conversion(nullptr, company_, {}, marker_);
    return conversion.upgrade();
  }

  std::string Marker() {
    std::ifstream in(marker_, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text;
  }

  std::filesystem::path marker_;
};

TEST_F(UpgradeDeprRunTest, PeriodsUpToTheLastPostedOneAreTakenOverAndTheMarkerGoes) {
  StoreAssetWithPlan(5);
  {
    std::ofstream marker(marker_);  // an empty marker starts at the lowest asset
  }
  ASSERT_EQ(Upgrade(), S_OK) << Log();
  EXPECT_EQ(TakenOver(), "1,2,3,4,5");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODPV\" WHERE U_AsstNum = 'A9'"), 12);
  EXPECT_FALSE(std::filesystem::exists(marker_));
}

TEST_F(UpgradeDeprRunTest, NothingPostedMarksNothing) {
  StoreAssetWithPlan(0);
  ASSERT_EQ(Upgrade(), S_OK) << Log();
  EXPECT_EQ(TakenOver(), "");
}

// A failing asset stops the run and stays in the marker; the next run starts at the marker,
// so the assets below it are not visited again.
TEST_F(UpgradeDeprRunTest, AFailedRunResumesAtTheMarkedAsset) {
  StoreAssetWithPlan(3);
  Exec(
      "INSERT INTO \"@KX_ODPVN\" (Code, Name, U_AsstNum, U_DprArID, U_FisYear) VALUES "
      "('X1', 'X1', 'A1', 1, '2024')");
  EXPECT_NE(Upgrade(), S_OK);
  EXPECT_EQ(Marker(), "A1\n");
  EXPECT_EQ(TakenOver(), "");
  EXPECT_NE(Log().find("Fail to update plan depreciation value for asset A1, year 2024"),
            std::string::npos);

  CKXUpgradeDeprRun(nullptr, company_, {}, marker_).writeProcessingAssetNum("A5");
  ASSERT_EQ(Upgrade(), S_OK) << Log();
  EXPECT_EQ(TakenOver(), "1,2,3");
  EXPECT_FALSE(std::filesystem::exists(marker_));
}

TEST_F(UpgradeDeprRunTest, WithoutPlannedDepreciationNothingIsDoneAndTheMarkerGoes) {
  CKXUpgradeDeprRun(nullptr, company_, {}, marker_).writeProcessingAssetNum("ZZ");
  ASSERT_EQ(Upgrade(), S_OK) << Log();
  EXPECT_FALSE(std::filesystem::exists(marker_));
}

class UpgradeStatements : public depreciation_test::DepreciationCompanyTest,
                          public ::testing::WithParamInterface<int> {};

// Each statement of the conversions runs in its server type's form; a quote in a value stays
// inside its literal.
TEST_P(UpgradeStatements, RunInEveryServerTypesForm) {
  company_->SetDbServerType(GetParam());
  auto recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  const int type = GetParam();
  for (const std::string& sql : {AssetsWithPlanQuery(type, "A'1"), NewestPeriodEndQuery(type),
                                 LastPostedPeriodQuery(type, "A'1", "2024", 1),
                                 MarkTakenOverStatement(type, "A'1", "2024", 1, 5),
                                 FillCountryStatement(type, "@KX_CDPT1", "DE")})
    EXPECT_EQ(recordset->DoQuery(sql), S_OK) << sql << "\n" << Log();
}

INSTANTIATE_TEST_SUITE_P(ServerTypes, UpgradeStatements,
                         ::testing::Values(2, 3, 5, QELtvbsCOM::kDefaultServerType));

}  // namespace
