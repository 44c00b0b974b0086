// The conversion of stored depreciation: periods up to the last posted one marked as taken
// over, the plan split again, the restart marker kept on failure and removed on success, and
// its statements in every server type's form.
#include "addon/upgrade/upgrade_depr_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "addon/assets/asset_parameters.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/field_values.h"
#include "addon/config/depr_types.h"
#include "addon/depreciation/depreciation_fixture.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/upgrade/upgrade_sql.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/recordset.h"
#include "host/ui/application.h"

namespace {

using depreciation_test::Day;

class UpgradeDeprRunTest : public depreciation_test::DepreciationCompanyTest {
 protected:
  void SetUp() override {
    DepreciationCompanyTest::SetUp();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) c = c == '/' ? '_' : c;  // parameterised tests: "Name/1"
    marker_ = std::filesystem::temp_directory_path() /
              ("kx_marker_" + std::to_string(::getpid()) + "_" + name + ".txt");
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
  void StoreAssetWithPlan(long postedUpTo) { StoreAssetsWithPlan({"A9"}, postedUpTo); }

  // The assets as A9 above.
  void StoreAssetsWithPlan(const std::vector<std::string>& assets, long postedUpTo) {
    AddStraightLineType();
    CKXDeprCalculator calculator(company_, nullptr);
    for (const std::string& asset : assets) {
      AddStraightLineAsset(asset, "D" + asset, true);
      ASSERT_EQ(
          calculator.UpdateDepr(asset, HmxUtilities::CboFisYear("2024", company_), false, false),
          S_OK)
          << Log();
    }
    Exec(
        "UPDATE \"@KX_ODPV\" SET U_OrDpArd = 0, U_SpDpArd = 0, U_OrDpAct = CASE WHEN U_Period <= " +
        std::to_string(postedUpTo) + " THEN U_OrDpPlan ELSE 0 END");
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  // The periods of the asset whose taken-over amount is its plan, as "1,2,3".
  std::string TakenOver(const std::string& asset = "A9") {
    return Scalar(
        "SELECT group_concat(U_Period, ',') FROM (SELECT U_Period FROM \"@KX_ODPV\" WHERE "
        "U_AsstNum = '" +
        asset +
        "' AND U_OrDpArd = U_OrDpPlan AND U_OrDpPlan > 0 ORDER BY CAST(U_Period AS INTEGER))");
  }

  // The assets with periods taken over, as "A B".
  std::string AssetsTakenOver() {
    return Scalar(
        "SELECT group_concat(U_AsstNum, ' ') FROM (SELECT DISTINCT U_AsstNum FROM \"@KX_ODPV\" "
        "WHERE U_OrDpArd = U_OrDpPlan AND U_OrDpPlan > 0 ORDER BY U_AsstNum)");
  }

  // What the chain's rows F and G do before the step: nothing taken over.
  void ResetTakenOver() {
    Exec("UPDATE \"@KX_ODPV\" SET U_OrDpArd = 0, U_SpDpArd = 0");
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  HRESULT Upgrade(CKXUpgradeDeprRun::Start start = CKXUpgradeDeprRun::Start::kMarkedAsset) {
    CKXUpgradeDeprRun conversion(nullptr, company_, {}, marker_, start);
    return conversion.upgrade();
  }

  void WriteMarker(const std::string& text) {
    std::ofstream marker(marker_, std::ios::binary | std::ios::trunc);
    marker << text;
  }

  std::string CompanyDatabase() { return std::filesystem::weakly_canonical(path_).string(); }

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
  EXPECT_EQ(Upgrade(), E_FAIL);  // the failing asset's code
  EXPECT_EQ(Marker(), "A1\n" + CompanyDatabase() + "\n");
  EXPECT_EQ(TakenOver(), "");
  EXPECT_NE(Log().find("Fail to update plan depreciation value for asset A1, year 2024"),
            std::string::npos);

  CKXUpgradeDeprRun(nullptr, company_, {}, marker_).writeProcessingAssetNum("A5");
  ASSERT_EQ(Upgrade(), S_OK) << Log();
  EXPECT_EQ(TakenOver(), "1,2,3");
  EXPECT_FALSE(std::filesystem::exists(marker_));
}

// Where a run after a failed one starts, and the assets it takes over.
struct ResumeCase {
  CKXUpgradeDeprRun::Start start;
  const char* takenOver;
};

class UpgradeDeprRunResumeTest : public UpgradeDeprRunTest,
                                 public ::testing::WithParamInterface<ResumeCase> {};

// Asset B fails (its master record is gone) after A was done; the marker names B and the
// company. Resuming at the marker leaves A alone; starting from the first asset (after the
// chain reset what was taken over) takes A's periods over again.
TEST_P(UpgradeDeprRunResumeTest, TheNextRunStartsAtTheMarkerUnlessToldToStartAtTheFirstAsset) {
  StoreAssetsWithPlan({"A", "B", "C"}, 5);
  Exec("UPDATE \"@KX_OAMD\" SET Code = 'Bx', U_AsstNum = 'Bx' WHERE U_AsstNum = 'B'");
  Persistence::CDBRecordCache::ClearAllCaches();
  EXPECT_NE(Upgrade(GetParam().start), S_OK);
  EXPECT_EQ(Marker(), "B\n" + CompanyDatabase() + "\n");
  EXPECT_EQ(AssetsTakenOver(), "A");

  Exec("UPDATE \"@KX_OAMD\" SET Code = 'B', U_AsstNum = 'B' WHERE U_AsstNum = 'Bx'");
  ResetTakenOver();
  ASSERT_EQ(Upgrade(GetParam().start), S_OK) << Log();
  EXPECT_EQ(AssetsTakenOver(), GetParam().takenOver);
  EXPECT_EQ(TakenOver("A"), GetParam().start == CKXUpgradeDeprRun::Start::kFirstAsset
                                ? "1,2,3,4,5"
                                : "");
  EXPECT_EQ(TakenOver("C"), "1,2,3,4,5");
  EXPECT_FALSE(std::filesystem::exists(marker_));
}

INSTANTIATE_TEST_SUITE_P(Starts, UpgradeDeprRunResumeTest,
                         ::testing::Values(ResumeCase{CKXUpgradeDeprRun::Start::kMarkedAsset,
                                                      "B C"},
                                           ResumeCase{CKXUpgradeDeprRun::Start::kFirstAsset,
                                                      "A B C"}),
                         [](const ::testing::TestParamInfo<ResumeCase>& info) {
                           return info.param.start == CKXUpgradeDeprRun::Start::kFirstAsset
                                      ? std::string("FirstAsset")
                                      : std::string("MarkedAsset");
                         });

// The marker's asset number is compared as plain text; a marker of another company database
// counts as none, one without a database name counts.
TEST_F(UpgradeDeprRunTest, OnlyAMarkerOfThisCompanyOrOfNoNamedOneIsResumed) {
  StoreAssetsWithPlan({"A", "B", "C"}, 5);
  struct Case {
    std::string marker;
    const char* takenOver;
  };
  for (const Case& run : {Case{"", "A B C"}, Case{"B\n", "B C"},
                          Case{"B\r\n" + CompanyDatabase() + "\r\n", "B C"},
                          Case{"B\n/elsewhere/other.db\n", "A B C"},
                          Case{"A' OR '1'='1\n", "B C"}}) {
    SCOPED_TRACE(run.marker);
    ResetTakenOver();
    WriteMarker(run.marker);
    ASSERT_EQ(Upgrade(), S_OK) << Log();
    EXPECT_EQ(AssetsTakenOver(), run.takenOver);
  }
}

// The asset's plan is split again in every following year whose predecessor's year change is
// done; when the last year's change is done too, the asset fails after the warning and the
// marker keeps it.
TEST_F(UpgradeDeprRunTest, AnAssetRollsIntoEachFollowingYearWhoseChangeIsDone) {
  StoreAssetWithPlan(5);
  // What the year change to 2025 carried forward.
  StoreParams("A9", "2025", 1, 60, 48, "SLX");
  StoreYearValues("A9", "2025", 1, "12000", "2400", "0", "0");
  CKXDeprCalculator calculator(company_, nullptr);
  ASSERT_EQ(calculator.UpdateDepr("A9", HmxUtilities::CboFisYear("2025", company_), false, false),
            S_OK)
      << Log();
  Exec("DELETE FROM \"@KX_ODPV\" WHERE U_FisYear = '2025'");
  Exec("UPDATE \"@KX_OFPR\" SET U_YearChng = 'Y' WHERE U_FisYear = '2024'");
  Persistence::CDBRecordCache::ClearAllCaches();
  ASSERT_EQ(Upgrade(), S_OK) << Log();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODPV\" WHERE U_AsstNum = 'A9' AND U_FisYear = "
                  "'2025' AND U_OrDpPlan = 200"),
            12);
  EXPECT_EQ(TakenOver(), "1,2,3,4,5");
  EXPECT_EQ(Log().find("No following year"), std::string::npos);

  Exec("UPDATE \"@KX_OFPR\" SET U_YearChng = 'Y'");
  Persistence::CDBRecordCache::ClearAllCaches();
  EXPECT_NE(Upgrade(), S_OK);
  EXPECT_NE(Log().find("No following year of year 2025!"), std::string::npos);
  EXPECT_EQ(Marker(), "A9\n" + CompanyDatabase() + "\n");
}

// The bar: 5 after the set-up, 5 + 90 * n / total while asset n is processed, then 100.
TEST_F(UpgradeDeprRunTest, TheProgressBarMovesFromFiveByAssetsToAHundred) {
  std::vector<std::string> assets;
  for (int n = 1; n <= 200; ++n) assets.push_back(std::to_string(1000 + n));
  StoreAssetsWithPlan(assets, 0);
  auto application = QELtvuiCOM::IApplication::Create();
  std::vector<int> shown;
  std::shared_ptr<QELtvuiCOM::IProgressBar> bar;
  application->SetObserver([&](const QELtvuiCOM::UiChange& change) {
    if (change.kind != QELtvuiCOM::UiChangeKind::ProgressBar) return;
    if (!bar) bar = application->ActiveProgressBar();
    if (bar && (shown.empty() || shown.back() != bar->Value())) shown.push_back(bar->Value());
  });
  CKXUpgradeDeprRun conversion(application, company_, {}, marker_);
  ASSERT_EQ(conversion.upgrade(), S_OK) << Log();
  std::vector<int> expected = {0, 5};
  for (int n = 1; n <= 200; ++n)
    if (expected.back() != 5 + 90 * n / 200) expected.push_back(5 + 90 * n / 200);
  expected.push_back(100);
  EXPECT_EQ(shown, expected);
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->Text(), "Processing asset 1200 ...");
  EXPECT_TRUE(bar->Stopped());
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
  for (const std::string& sql :
       {AssetsWithPlanQuery(type, "A'1"), NewestPeriodEndQuery(type),
        LastPostedPeriodQuery(type, "A'1", "2024", 1),
        MarkTakenOverStatement(type, "A'1", "2024", 1, 5),
        FillCountryStatement(type, "@KX_CDPT1", "DE"),
        RemoveCountrylessDuplicatesStatement(type, "@KX_CDPT1", "U_DprTypID", "D'E")})
    EXPECT_EQ(recordset->DoQuery(sql), S_OK) << sql << "\n" << Log();
}

// The asset list comes in asset-number order from the start number on, once per asset.
TEST_P(UpgradeStatements, AssetsComeInNumberOrder) {
  int code = 0;
  for (const char* asset : {"C", "A", "B", "A"}) {
    const std::string key = "P" + std::to_string(++code);
    Exec("INSERT INTO \"@KX_ODPVN\" (Code, Name, U_AsstNum, U_DprArID, U_FisYear) VALUES ('" +
         key + "', '" + key + "', '" + asset + "', 1, '2024')");
  }
  company_->SetDbServerType(GetParam());
  auto recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  for (const auto& [start, expected] :
       {std::pair<const char*, const char*>{"", "A B C "}, {"B", "B C "}}) {
    ASSERT_EQ(recordset->DoQuery(AssetsWithPlanQuery(GetParam(), start)), S_OK) << Log();
    std::string assets;
    for (; !recordset->EoF(); recordset->MoveNext())
      assets += KXTextOf(recordset->Fields().Item(0).Value()) + " ";
    EXPECT_EQ(assets, expected) << start;
  }
}

INSTANTIATE_TEST_SUITE_P(ServerTypes, UpgradeStatements,
                         ::testing::Values(2, 3, 5, QELtvbsCOM::kDefaultServerType));

}  // namespace
