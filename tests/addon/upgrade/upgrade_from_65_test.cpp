// The conversion of a release-6.5 database: area classification with a new derived area, the
// asset classes' parameters and every asset's posting-area rows copied under it.
#include "addon/upgrade/upgrade_from_65.h"

#include <gtest/gtest.h>

#include <string>

#include "addon/assets/asset_parameters.h"
#include "addon/depreciation/depreciation_fixture.h"
#include "framework/persistent_collection_cache.h"

namespace {

using depreciation_test::Day;

class UpgradeFrom65Test : public depreciation_test::DepreciationCompanyTest {
 protected:
  // A 6.5 database: areas 100 (posting) and 200 without types, no derived area; class C1 with
  // the rows of the given areas; asset A1 with posting-area rows of 2024 and one line item of
  // area 200.
  void StoreRelease65(std::initializer_list<int> classAreas) {
    Exec(
        "DELETE FROM \"@KX_CDPA\" WHERE U_DprArID = 300; DELETE FROM \"@KX_CDPA1\" WHERE "
        "U_DprArID = 300; UPDATE \"@KX_CDPA\" SET U_AreaType = 0, U_DrvdArea = 0;"
        "INSERT INTO OITM (ItemCode, ItemName, U_KX_IsFA) VALUES ('C1', 'C1', 'Y')");
    for (int area : classAreas) {
      const std::string key = "C1-" + std::to_string(area);
      Exec(
          "INSERT INTO \"@KX_CCLSDPA\" (Code, Name, U_ItemCode, U_DprArID, U_Active, U_AcctDetn, "
          "U_DprTypID, U_UseLife) VALUES ('" +
          key + "', '" + key + "', 'C1', " + std::to_string(area) + ", 'Y', 1001, 'LINP', " +
          std::to_string(area == 100 ? 60 : 36) + ")");
    }
    Exec(
        "INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_ItemCode, U_StatusID) VALUES ('A1', "
        "'A1', 'A1', 'C1', 3)");
    CKXFixedAssetsPColParams params(company_, "A1");
    CKXFixedAssetsCntrParams row;
    row.SetAsstNum("A1");
    row.SetFisYear("2024");
    row.SetDprArID(100);
    row.SetDprDate(Day(2024, 1, 1));
    row.SetUseLife(60);
    row.SetRemLife(60);
    row.SetDprTypID("LINP");
    params.Add(row);
    StoreYearValues("A1", "2024", 100, "1200", "0", "0", "0");
    StoreItem({.doc = "D1", .area = 100, .type = 110, .date = Day(2024, 1, 10), .apc = "1200"});
    StoreItem({.doc = "D2", .area = 200, .type = 110, .date = Day(2024, 1, 10), .apc = "1200"});
    StorePlan("A1", 100, Day(2024, 1, 1), Day(2024, 12, 31), "240");
    for (long period = 1; period <= 3; ++period) StorePeriod("A1", 100, period, "20");
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  long long AreaRows(const std::string& table, int area) {
    return Count("SELECT COUNT(*) FROM \"" + table +
                 "\" WHERE U_DprArID = " + std::to_string(area));
  }
};

TEST_F(UpgradeFrom65Test, AddsTheDerivedAreaAndCopiesThePostingAreasRows) {
  StoreRelease65({100, 200});
  CKXUpgradeFrom65 conversion(nullptr, company_, "EN", "AT");
  ASSERT_EQ(conversion.upgrade(), S_OK) << Log();
  EXPECT_EQ(conversion.GetLanguage(), "DE");  // every country but CN, KR and SG converts in DE
  EXPECT_EQ(conversion.GetPostingArea(), 100);
  EXPECT_EQ(conversion.GetDerivedArea(), 300);
  EXPECT_EQ(Scalar("SELECT group_concat(U_DprArID || ':' || U_AreaType || ':' || U_DrvdArea, ' ') "
                   "FROM (SELECT * FROM \"@KX_CDPA\" ORDER BY U_DprArID)"),
            "100:1:300 200:2:0 300:3:0");
  EXPECT_EQ(Scalar("SELECT U_UseLife FROM \"@KX_CCLSDPA\" WHERE U_ItemCode = 'C1' AND U_DprArID "
                   "= 300"),
            "60");
  struct Copied {
    const char* table;
    long long rows;
  };
  for (const Copied& copied :
       {Copied{"@KX_OAMD2", 1}, Copied{"@KX_OAMD3", 1}, Copied{"@KX_ODOC3", 1},
        Copied{"@KX_ODPVN", 1}, Copied{"@KX_ODPV", 3}}) {
    EXPECT_EQ(AreaRows(copied.table, 300), copied.rows) << copied.table;
    EXPECT_EQ(AreaRows(copied.table, 100), copied.rows) << copied.table;  // still there
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODPV\" WHERE U_DprArID = 300 AND U_OrDpPlan = 20"),
            3);
}

// A class without a row of the derived area stops the conversion before the assets.
TEST_F(UpgradeFrom65Test, AClassWithoutTheAreasRowStopsTheConversion) {
  StoreRelease65({200});
  CKXUpgradeFrom65 conversion(nullptr, company_, "DE", "DE");
  EXPECT_EQ(conversion.upgrade(), E_FAIL);
  EXPECT_EQ(AreaRows("@KX_CDPA", 300), 1);  // the area step stays stored
  EXPECT_EQ(AreaRows("@KX_OAMD2", 300), 0);
}

// Without an area that posts to the ledger there is nothing to derive from: the conversion is
// refused before any area is written.
TEST_F(UpgradeFrom65Test, WithoutAPostingAreaNothingIsDerived) {
  StoreRelease65({100, 200});
  Exec("UPDATE \"@KX_CDPA\" SET U_PostGL = 'N'");
  Persistence::CDBRecordCache::ClearAllCaches();
  CKXUpgradeFrom65 conversion(nullptr, company_, "DE", "DE");
  EXPECT_EQ(conversion.upgrade(), E_FAIL);
  EXPECT_EQ(AreaRows("@KX_CDPA", 300), 0);
  EXPECT_NE(Log().find("No depreciation area posts to the general ledger"), std::string::npos);
}

}  // namespace
