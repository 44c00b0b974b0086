// The conversion of a release-6.5 database: area classification with a new derived area, the
// asset classes' parameters and every asset's posting-area rows copied under it.
#include "addon/upgrade/upgrade_from_65.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "addon/assets/asset_parameters.h"
#include "addon/shell/company_settings.h"
#include "depreciation_fixture.h"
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

  // The rows of the six text tables: table, id, language, country and text, sorted. The derived
  // area's text (300) is left out: the area step writes it after the text step.
  static std::string TextRows(QELtvbsCOM::ICompany& company) {
    std::string rows;
    for (const KXLanguageTextTable& texts : kLanguageTextTables) {
      host::data::Statement read(
          company,
          std::string("SELECT ") + texts.idField +
              " || '|' || U_Lang || '|' || ifnull(U_Country, '-') || '|' || U_Desc FROM \"" +
              texts.table + "\"" +
              (std::string(texts.table) == "@KX_CDPA1" ? " WHERE U_DprArID <> 300" : "") +
              " ORDER BY 1");
      while (read.Step()) rows += std::string(texts.table) + "|" + read.ColumnText(0) + "\n";
    }
    return rows;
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
