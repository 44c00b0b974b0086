// The conversion of a release-6.5 database: area classification with a new derived area, the
// asset classes' parameters and every asset's posting-area rows copied under it.
#include "addon/upgrade/upgrade_from_65.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "addon/assets/asset_parameters.h"
#include "addon/config/text_rows.h"
#include "addon/depreciation/depreciation_fixture.h"
#include "framework/db_def.h"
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
    for (int area : classAreas) StoreClassRow(area);
    Exec(
        "INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_ItemCode, U_StatusID) VALUES ('A1', "
        "'A1', 'A1', 'C1', 3)");
    StoreParams("A1", "2024", 100, 60, 60, "LINP");
    StoreYearValues("A1", "2024", 100, "1200", "0", "0", "0");
    StoreItem({.doc = "D1", .area = 100, .type = 110, .date = Day(2024, 1, 10), .apc = "1200"});
    StoreItem({.doc = "D2", .area = 200, .type = 110, .date = Day(2024, 1, 10), .apc = "1200"});
    StorePlan("A1", 100, Day(2024, 1, 1), Day(2024, 12, 31), "240");
    for (long period = 1; period <= 3; ++period) StorePeriod("A1", 100, period, "20");
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  void StoreClassRow(int area) {
    const std::string key = "C1-" + std::to_string(area);
    Exec(
        "INSERT INTO \"@KX_CCLSDPA\" (Code, Name, U_ItemCode, U_DprArID, U_Active, U_AcctDetn, "
        "U_DprTypID, U_UseLife) VALUES ('" +
        key + "', '" + key + "', 'C1', " + std::to_string(area) + ", 'Y', 1001, 'LINP', " +
        std::to_string(area == 100 ? 60 : 36) + ")");
  }

  // The text rows of a 6.5 database (no country), and those the delta of release 6.7 brings
  // (methods 6 and 7, transaction type 430), as the upgrade chain installs it before each run.
  void StoreRelease65Texts() {
    for (const KXLanguageTextTable& texts : kLanguageTextTables)
      Exec(std::string("UPDATE \"") + texts.table + "\" SET U_Country = NULL");
    // The pools' texts came with the delta, with a language field of 6.7's size.
    Exec(
        "DROP TABLE \"@KX_CPOL1\"; DELETE FROM UTBL WHERE TableName = 'KX_CPOL1';"
        "DELETE FROM UFLD WHERE TableName = '@KX_CPOL1'; DELETE FROM UKEY WHERE TableName = "
        "'@KX_CPOL1'");
    ASSERT_EQ(InstallDelta67(company_), S_OK) << Log();
  }

  static HRESULT InstallDelta67(const QELtvbsCOM::ICompanyPtr& company) {
    const std::string xml = config_test::ReadFile(test_support::SourceFolder() / "addon" /
                                                  "resources" / "db" / "19500_delta_67.xml");
    CNQDbDef definition(
        nullptr, company,
        [&](long id) { return id == 19500 ? std::optional<std::string>(xml) : std::nullopt; }, "KX",
        3);
    return definition.Create(19500, false, CNQVersion());
  }

  // The rows of the six text tables: table, id, language, country and text, sorted.
  static std::string TextRows(QELtvbsCOM::ICompany& company) {
    std::string rows;
    for (const KXLanguageTextTable& texts : kLanguageTextTables) {
      host::data::Statement read(
          company,
          std::string("SELECT ") + texts.idField +
              " || '|' || U_Lang || '|' || ifnull(U_Country, '-') || '|' || U_Desc FROM \"" +
              texts.table + "\" ORDER BY 1");
      while (read.Step()) rows += std::string(texts.table) + "|" + read.ColumnText(0) + "\n";
    }
    return rows;
  }

  // A German 6.5 database: areas 100 (posting) and 200 without types, their texts without a
  // country, no derived area; classes C1 to C3 with rows of both areas; assets A1 to A3 (of
  // C1 to C3) with rows of both areas in 2024 and 2025: parameters (A3's of area 100 in 2024
  // only), year values, an acquisition (A1 with a second one cancelled), a plan row and twelve
  // period rows with periods 1 to 3 posted.
  void StoreGermanRelease65() {
    Exec(
        "DELETE FROM \"@KX_CDPA\" WHERE U_DprArID = 300; DELETE FROM \"@KX_CDPA1\" WHERE "
        "U_DprArID = 300; UPDATE \"@KX_CDPA\" SET U_AreaType = 0, U_DrvdArea = 0; UPDATE "
        "\"@KX_CDPA1\" SET U_Country = NULL");
    for (int n = 1; n <= 3; ++n) {
      const std::string item = "C" + std::to_string(n);
      const std::string asset = "A" + std::to_string(n);
      Exec("INSERT INTO OITM (ItemCode, ItemName, U_KX_IsFA) VALUES ('" + item + "', '" + item +
           "', 'Y')");
      Exec("INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_ItemCode, U_StatusID) VALUES ('" +
           asset + "', '" + asset + "', '" + asset + "', '" + item + "', 3)");
      for (int area : {100, 200}) {
        const std::string areaText = std::to_string(area);
        Insert("@KX_CCLSDPA", "U_ItemCode, U_DprArID, U_Active, U_AcctDetn, U_DprTypID, U_UseLife",
               "'" + item + "', " + areaText + ", 'Y', 1001, 'LINP', " +
                   std::to_string(area == 100 ? 60 : 36));
        for (const char* year : {"2024", "2025"}) {
          const std::string key = "'" + asset + "', '" + year + "', " + areaText;
          if (!(n == 3 && area == 100 && std::string(year) == "2025"))
            Insert("@KX_OAMD2", "U_AsstNum, U_FisYear, U_DprArID, U_DprDate, U_UseLife, "
                   "U_RemLife, U_DprTypID",
                   key + ", '20240101', 60, 60, 'LINP'");
          Insert("@KX_OAMD3", "U_AsstNum, U_FisYear, U_DprArID, U_APC, U_Qty", key + ", 1200, 1");
          Insert("@KX_ODPVN", "U_AsstNum, U_FisYear, U_DprArID, U_RefFrom, U_RefTo, U_OrDpPlan",
                 key + ", '" + year + "0101', '" + year + "1231', 240");
          for (int period = 1; period <= 12; ++period)
            Insert("@KX_ODPV", "U_AsstNum, U_FisYear, U_DprArID, U_Period, U_OrDpPlan, U_OrDpAct",
                   key + ", " + std::to_string(period) + ", 20, " +
                       (std::string(year) == "2024" && period <= 3 ? "20" : "0"));
        }
        StoreItem({.doc = "D" + asset, .area = area, .asset = asset, .date = Day(2024, 1, 10),
                   .period = 1, .apc = "1200"});
        if (n == 1)
          StoreItem({.doc = "X" + asset, .area = area, .asset = asset, .date = Day(2024, 2, 10),
                     .period = 2, .apc = "500", .canceled = true});
      }
    }
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  // A row with a fresh key.
  void Insert(const std::string& table, const std::string& columns, const std::string& values) {
    const std::string key = "'" + std::to_string(90000000 + ++inserted_) + "'";
    Exec("INSERT INTO \"" + table + "\" (Code, Name, " + columns + ") VALUES (" + key + ", " +
         key + ", " + values + ")");
  }
  int inserted_ = 0;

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
  CKXUpgradeFrom65 swiss(nullptr, company_, "FR", "CH");
  ASSERT_EQ(swiss.upgrade(), S_OK) << Log();
  EXPECT_EQ(swiss.GetLanguage(), "DE");
}

// A class without a row of the derived area stops the conversion before the assets.
TEST_F(UpgradeFrom65Test, AClassWithoutTheAreasRowStopsTheConversion) {
  StoreRelease65({200});
  CKXUpgradeFrom65 conversion(nullptr, company_, "DE", "DE");
  EXPECT_EQ(conversion.upgrade(), E_FAIL);
  EXPECT_EQ(AreaRows("@KX_CDPA", 300), 1);  // the area step stays stored
  EXPECT_EQ(AreaRows("@KX_OAMD2", 300), 0);
}

// Without an area that posts to the ledger before the scan ends (none at all, or a derived
// area met first) there is nothing to derive from: the area step fails and stores nothing.
TEST_F(UpgradeFrom65Test, WithoutAPostingAreaTheAreaStepStoresNothing) {
  StoreRelease65({100, 200});
  struct Case {
    const char* setUp;
    const char* areas;
  };
  for (const Case& areas :
       {Case{"UPDATE \"@KX_CDPA\" SET U_PostGL = 'N'", "100:0 200:0"},
        Case{"UPDATE \"@KX_CDPA\" SET U_PostGL = 'Y' WHERE U_DprArID = 100; "
             "INSERT INTO \"@KX_CDPA\" (Code, Name, U_DprArID, U_PostGL, U_AreaType) VALUES "
             "('50', '50', 50, 'N', 0), ('60', '60', 60, 'N', 3)",
             "50:0 60:3 100:0 200:0"}}) {
    SCOPED_TRACE(areas.setUp);
    Exec(areas.setUp);
    Exec("UPDATE \"@KX_CDPA1\" SET U_Country = NULL");
    Persistence::CDBRecordCache::ClearAllCaches();
    CKXUpgradeFrom65 conversion(nullptr, company_, "DE", "DE");
    EXPECT_EQ(conversion.upgradeDeprAreas(), E_FAIL);
    EXPECT_EQ(Scalar("SELECT group_concat(U_DprArID || ':' || U_AreaType, ' ') FROM (SELECT * "
                     "FROM \"@KX_CDPA\" ORDER BY U_DprArID)"),
              areas.areas);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_CDPA1\" WHERE U_Country IS NOT NULL"), 0);
  }
  EXPECT_NE(Log().find("No depreciation area posts to the general ledger"), std::string::npos);
  EXPECT_NE(Log().find("CKXUpgradeFrom65::upgrade"), std::string::npos);  // the step's scope
  EXPECT_EQ(Log().find("CKXUpgradeFrom65::upgradeDeprAreas"), std::string::npos);
}

// Every asset and year gets area-300 copies of the posting area's rows, and only of those;
// the catalogue is classified as a fresh company's and the texts get the company's country.
TEST_F(UpgradeFrom65Test, AGermanCompanysPostingAreaRowsAreCopiedForEachAssetAndYear) {
  StoreGermanRelease65();
  CKXUpgradeFrom65 conversion(nullptr, company_, "EN", "DE");
  ASSERT_EQ(conversion.upgrade(), S_OK) << Log();
  struct Copied {
    const char* table;
    const char* columns;  // the asset, the year and what a copy keeps
    long long rows;       // of each of the areas 100 and 300
    long long additional;
  };
  for (const Copied& copied :
       {Copied{"@KX_OAMD2", "U_AsstNum, U_FisYear, U_DprDate, U_UseLife, U_RemLife, U_DprTypID",
               5, 6},
        Copied{"@KX_OAMD3", "U_AsstNum, U_FisYear, U_APC, U_Qty", 6, 6},
        Copied{"@KX_ODOC3", "U_Account, U_FisYear, U_DocNum, U_PosNum, U_Canceled, U_APC", 4, 4},
        Copied{"@KX_ODPVN", "U_AsstNum, U_FisYear, U_RefFrom, U_RefTo, U_OrDpPlan", 6, 6},
        Copied{"@KX_ODPV", "U_AsstNum, U_FisYear, U_Period, U_OrDpPlan, U_OrDpAct", 72, 72}}) {
    SCOPED_TRACE(copied.table);
    const std::string rows = std::string("SELECT ") + copied.columns + " FROM \"" +
                             copied.table + "\" WHERE U_DprArID = ";
    EXPECT_EQ(AreaRows(copied.table, 100), copied.rows);
    EXPECT_EQ(AreaRows(copied.table, 300), copied.rows);
    EXPECT_EQ(AreaRows(copied.table, 200), copied.additional);  // not copied
    EXPECT_EQ(Count("SELECT COUNT(*) FROM (" + rows + "100 EXCEPT " + rows + "300)"), 0);
  }
  // A conversion started again copies no row twice.
  CKXUpgradeFrom65 again(nullptr, company_, "EN", "DE");
  ASSERT_EQ(again.upgrade(), S_OK) << Log();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_CDPA\""), 3);
  for (const char* table : {"@KX_OAMD2", "@KX_OAMD3", "@KX_ODOC3", "@KX_ODPVN", "@KX_ODPV"})
    EXPECT_EQ(AreaRows(table, 300), AreaRows(table, 100)) << table;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC3\" WHERE U_DprArID = 300 AND U_Canceled = "
                  "'Y'"),
            1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD2\" WHERE U_DprArID = 300 AND U_AsstNum = "
                  "'A3'"),
            1);
  EXPECT_EQ(Scalar("SELECT group_concat(U_DprArID || ':' || U_AreaType || ':' || U_DrvdArea || "
                   "':' || U_PostGL || ':' || U_DefName, ' ') FROM (SELECT * FROM \"@KX_CDPA\" "
                   "ORDER BY U_DprArID)"),
            "100:1:300:Y:Book depreciation 200:2:0:N:Cost-accounting 300:3:0:N:Derived Area");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_CCLSDPA\" A JOIN \"@KX_CCLSDPA\" B ON "
                  "B.U_ItemCode = A.U_ItemCode AND B.U_DprArID = 300 WHERE A.U_DprArID = 100 AND "
                  "B.U_Active = A.U_Active AND B.U_AcctDetn = A.U_AcctDetn AND B.U_DprTypID = "
                  "A.U_DprTypID AND B.U_UseLife = A.U_UseLife"),
            3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_CDPA1\" WHERE U_Country IS NULL OR U_Country = "
                  "''"),
            0);
  EXPECT_EQ(Scalar("SELECT U_Desc FROM \"@KX_CDPA1\" WHERE U_DprArID = 300 AND U_Lang = 'DE' "
                   "AND U_Country = 'DE'"),
            "Derived Area");
}

// The derived area is 100 above the highest area before it; an area of type 3 is taken as it
// is.
TEST_F(UpgradeFrom65Test, TheDerivedAreaFollowsTheHighestOrIsTheExistingOne) {
  struct Case {
    const char* setUp;
    long derived;
    const char* areas;
  };
  for (const Case& areas :
       {Case{"DELETE FROM \"@KX_CDPA\" WHERE U_DprArID = 200", 200, "100:1:200 200:3:0"},
        Case{"UPDATE \"@KX_CDPA\" SET U_AreaType = 3 WHERE U_DprArID = 200", 200,
             "100:1:200 200:3:0"}}) {
    SCOPED_TRACE(areas.setUp);
    Exec(
        "DELETE FROM \"@KX_CDPA\" WHERE U_DprArID = 300; DELETE FROM \"@KX_CDPA1\" WHERE "
        "U_DprArID = 300; UPDATE \"@KX_CDPA\" SET U_AreaType = 0, U_DrvdArea = 0");
    Exec(areas.setUp);
    Persistence::CDBRecordCache::ClearAllCaches();
    CKXUpgradeFrom65 conversion(nullptr, company_, "DE", "DE");
    ASSERT_EQ(conversion.upgradeDeprAreas(), S_OK) << Log();
    EXPECT_EQ(conversion.GetDerivedArea(), areas.derived);
    EXPECT_EQ(Scalar("SELECT group_concat(U_DprArID || ':' || U_AreaType || ':' || U_DrvdArea, "
                     "' ') FROM (SELECT * FROM \"@KX_CDPA\" ORDER BY U_DprArID)"),
              areas.areas);
  }
}

// A conversion stopped after its text step (here: by a class without its posting-area row) runs
// again after the chain installed the delta again: the texts end as an uninterrupted
// conversion leaves them, each once and with the company's country.
TEST_F(UpgradeFrom65Test, AResumedConversionLeavesTheTextsOfAnUninterruptedOne) {
  StoreRelease65({100, 200});
  StoreRelease65Texts();
  const std::string copy = path_ + ".uninterrupted.db";
  std::filesystem::remove(copy);
  Exec("VACUUM INTO '" + copy + "'");
  std::string uninterrupted;
  {
    const QELtvbsCOM::ICompanyPtr other = QELtvbsCOM::ICompany::Open(copy, "manager");
    Persistence::CDBRecordCache::ClearAllCaches();
    ASSERT_EQ(CKXUpgradeFrom65(nullptr, other, "DE", "DE").upgrade(), S_OK) << Log();
    uninterrupted = TextRows(*other);
  }
  std::filesystem::remove(copy);

  Exec("DELETE FROM \"@KX_CCLSDPA\" WHERE Code = 'C1-100'");
  Persistence::CDBRecordCache::ClearAllCaches();
  ASSERT_EQ(CKXUpgradeFrom65(nullptr, company_, "DE", "DE").upgrade(), E_FAIL);
  StoreClassRow(100);
  ASSERT_EQ(InstallDelta67(company_), S_OK) << Log();
  Persistence::CDBRecordCache::ClearAllCaches();
  ASSERT_EQ(CKXUpgradeFrom65(nullptr, company_, "DE", "DE").upgrade(), S_OK) << Log();

  EXPECT_EQ(TextRows(*company_), uninterrupted);
  EXPECT_NE(uninterrupted.find("@KX_STRN1|430|EN|DE|Manual special depreciation"),
            std::string::npos);
  EXPECT_EQ(uninterrupted.find("|-|"), std::string::npos);  // no row without a country
  EXPECT_EQ(Log().find("Error while inserting country"), std::string::npos);
}

// A text table that cannot be filled fails the text step; the others are filled all the same.
TEST_F(UpgradeFrom65Test, ATextTableThatCannotBeFilledFailsTheTextStep) {
  StoreRelease65Texts();
  Exec("DROP TABLE \"@KX_SSTA1\"");
  CKXUpgradeFrom65 conversion(nullptr, company_, "DE", "DE");
  EXPECT_EQ(conversion.upgradeDesc(), E_FAIL);
  EXPECT_NE(Log().find("Error while inserting country"), std::string::npos);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_STRN1\" WHERE U_Country = 'DE'"), 2);
}

}  // namespace
