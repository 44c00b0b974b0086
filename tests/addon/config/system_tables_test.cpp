/*
 * Changes configuration rows with plain SQL and checks what the add-on's table objects read back:
 * the single system-mode row, the id conversions, and the lists of statuses, transaction types,
 * asset types and depreciation methods. The mode tests go from the stored row through the object
 * into a container and back with Update. The list tests join a main row to its text by language
 * and country and fall back to the main row's name when no text matches. A lookup that misses
 * leaves a cleared record, not the previous one.
 */
#include <gtest/gtest.h>

#include <string>

#include "addon/config/asset_mode.h"
#include "addon/config/asset_status.h"
#include "addon/config/asset_trans_types.h"
#include "addon/config/asset_type.h"
#include "addon/config/config_company_fixture.h"
#include "addon/config/depr_method.h"

namespace {

using config_test::ConfigCompanyTest;

// Language and country are separate keys that happen to share the code DE, and a text matches only
// when both do.
const CKXLanguage kEnglish("EN");
const CKXLanguage kGerman("DE");
const CKXCountry kGermany("DE");
const CKXCountry kAustria("AT");

// ---- system mode

using AssetModeTest = ConfigCompanyTest;

TEST_F(AssetModeTest, BaseRowReadsProductionMonthlyNotInitialised) {
  CKXAssetMode mode(company_);
  CKXAssetModeCntr row;
  mode.GetData(row);
  EXPECT_EQ(row.GetSysInit(), 0);
  EXPECT_EQ(row.GetSysMode(), 1);
  EXPECT_EQ(row.GetDeprCalc(), "MB");
  EXPECT_EQ(row.GetCode(), "00000000");
  EXPECT_EQ(mode.GetSysMode(), kxSysModeProduction);
  EXPECT_EQ(mode.GetDeprCalc(), "MB");
}

// Reading already replaces unknown values, so an Update without any change writes the replacements
// over what was stored: mode 7 becomes 0 and init flag 5 becomes 2.
TEST_F(AssetModeTest, UnknownStoredValuesReadAsNoneAndUnknownAndAreWrittenSo) {
  Exec("UPDATE \"@KX_SMOD\" SET U_SysMode = 7, U_SysInit = 5");
  CKXAssetMode mode(company_);
  EXPECT_EQ(mode.GetSysMode(), kxSysModeNone);
  CKXAssetModeCntr row;
  mode.GetData(row);
  EXPECT_EQ(row.GetSysInit(), kxSysInitUnknown);
  ASSERT_EQ(mode.Update(), S_OK) << Log();
  EXPECT_EQ(Text("SELECT U_SysMode || '/' || U_SysInit FROM \"@KX_SMOD\""), "0/2");
}

TEST_F(AssetModeTest, UpdateStoresTheContainerInItsRow) {
  CKXAssetMode mode(company_);
  CKXAssetModeCntr row;
  // The container is filled from the row first, so the fields not set below keep their stored
  // values through Update: the init flag stays 0 and U_ThresVal stays 200.
  mode.GetData(row);
  row.SetSysMode(kxSysModeTransfer);
  row.SetDeprCalc("DB");
  ASSERT_EQ(mode.SetData(row), S_OK);
  ASSERT_EQ(mode.Update(), S_OK) << Log();
  EXPECT_EQ(Text("SELECT U_SysMode || '/' || U_SysInit || '/' || U_DeprCalc || '/' || U_ThresVal "
                 "FROM \"@KX_SMOD\" WHERE Code = '00000000'"),
            "2/0/DB/200");
  EXPECT_EQ(CKXAssetMode(company_).GetDeprCalc(), "DB");
}

TEST_F(AssetModeTest, EmptyTableLeavesTheClearedRecord) {
  Exec("DELETE FROM \"@KX_SMOD\"");
  CKXAssetMode mode(company_);
  CKXAssetModeCntr row;
  mode.GetData(row);
  EXPECT_EQ(row.GetSysMode(), 0);
  // A cleared record carries 2 here, not 0, so it differs from a stored row that says not
  // initialised.
  EXPECT_EQ(row.GetSysInit(), 2);
  EXPECT_EQ(mode.GetDeprCalc(), "");
}

// ---- transaction-type conversions

TEST(TransactionTypeIdTest, TextAndNumber) {
  EXPECT_EQ(TrnsIDFromString("110"), 110);
  EXPECT_EQ(TrnsIDFromString(" 540 "), 540);
  EXPECT_EQ(TrnsIDFromString("abc"), 0);
  EXPECT_EQ(TrnsIDFromString(""), 0);
  // A trailing letter spoils the whole text: the result is 0, not the 11 read so far, while blanks
  // around a number do no harm.
  EXPECT_EQ(TrnsIDFromString("11a"), 0);
  EXPECT_EQ(TrnsIDToString(540), "540");
  EXPECT_EQ(TrnsIDToString(-5), "-5");
}

TEST(SystemIdValidatorTest, UnknownIdsReadAsZero) {
  EXPECT_EQ(AssetStatusFromInt(4), 4);
  EXPECT_EQ(AssetStatusFromInt(7), 0);
  EXPECT_EQ(AssetTypeFromInt(3), 3);
  EXPECT_EQ(AssetTypeFromInt(4), 0);
  EXPECT_EQ(DeprMethodFromInt(7), 7);
  EXPECT_EQ(DeprMethodFromInt(8), 0);
  EXPECT_EQ(DeprMethodFromInt(0), 0);
}

// ---- the text join and its fallbacks

class SystemTablesTest : public ConfigCompanyTest {
 protected:
  void SetUp() override {
    ConfigCompanyTest::SetUp();
    Exec(
        "INSERT INTO \"@KX_SSTA1\" (Code, Name, U_StatusID, U_Lang, U_Country, U_Name, U_Desc) "
        "VALUES ('S1', 'S1', 1, 'DE', 'DE', 'Neu', 'Neue Anlage')");
    Exec(
        "INSERT INTO \"@KX_STRN1\" (Code, Name, U_TrnsID, U_Lang, U_Country, U_Desc) "
        "VALUES ('T1', 'T1', '110', 'DE', 'DE', 'Zugang')");
    Exec(
        "INSERT INTO \"@KX_STYP1\" (Code, Name, U_AsstTpID, U_Lang, U_Country, U_Desc) "
        "VALUES ('A1', 'A1', 2, 'DE', 'DE', 'GWG'), ('A3', 'A3', 3, 'DE', 'DE', 'Typ 3')");
    Exec(
        "INSERT INTO \"@KX_SDPM1\" (Code, Name, U_DpMethID, U_Lang, U_Country, U_Desc) "
        "VALUES ('M1', 'M1', 2, 'DE', 'DE', 'Linear')");
  }
};

TEST_F(SystemTablesTest, StatusTextsOfTheLanguageAndCountryElseTheDefaultName) {
  struct Case {
    const CKXLanguage& language;
    const CKXCountry& country;
    const char* name;
    const char* desc;
  };
  const Case cases[] = {{kGerman, kGermany, "Neu", "Neue Anlage"},
                        {kEnglish, kGermany, "New", "New"},
                        {kGerman, kAustria, "New", "New"}};
  for (const Case& c : cases) {
    CKXAssetStatus statuses(company_, c.language, c.country);
    ASSERT_EQ(statuses.First(), S_OK);
    EXPECT_EQ(statuses.GetStatusID(), 1);
    EXPECT_EQ(statuses.GetName(), c.name);
    EXPECT_EQ(statuses.getCntr()->GetDesc(), c.desc);
    EXPECT_EQ(statuses.getCntr()->GetDefName(), "New");
  }
}

TEST_F(SystemTablesTest, AStatusOutsideTheTableReadsAsZero) {
  Exec(
      "INSERT INTO \"@KX_SSTA\" (Code, Name, U_StatusID, U_DefName) VALUES ('S7', 'S7', 7, "
      "'Seven')");
  CKXAssetStatusPCol statuses(company_, kEnglish, kGermany);
  CKXAssetStatusCntr status;
  // Find matches the stored 7 although the id reads back as 0, so the row's name still comes
  // through.
  ASSERT_TRUE(statuses.Find(7, status));
  EXPECT_EQ(status.GetStatusID(), 0);
  EXPECT_EQ(status.GetName(), "Seven");
  // A miss still overwrites the caller's container, and the cleared id 1 is also a real status, so
  // only the return value tells a hit from a miss.
  EXPECT_FALSE(statuses.Find(9, status));
  EXPECT_EQ(status.GetStatusID(), 1);  // cleared
}

TEST_F(SystemTablesTest, TransactionTypesFindTheirTextOrName) {
  CKXAssetTransTypes types(company_, kGerman, kGermany);
  ASSERT_EQ(types.Goto(110), S_OK);
  EXPECT_EQ(types.GetDesc(), "Zugang");
  EXPECT_EQ(types.getCntr()->GetTrnsName(), "Acquisition");
  for (long id : {250, 260, 270}) {
    ASSERT_EQ(types.Goto(id), S_OK);
    EXPECT_EQ(types.GetTrnsID(), id);
  }
  EXPECT_EQ(types.GetDesc(), "Scrapped(deactivate after useful life)");
  // A failed Goto does not stay on 270 but clears the record, hence the id 0.
  EXPECT_EQ(types.Goto(999), E_FAIL);
  EXPECT_EQ(types.GetTrnsID(), 0);

  // A type stored after the object was made is found, the second time after the refresh.
  Exec(
      "INSERT INTO \"@KX_STRN\" (Code, Name, U_TrnsID, U_TrnsName) VALUES ('X9', 'X9', '999', "
      "'Later')");
  ASSERT_EQ(types.Goto(999), S_OK);
  EXPECT_EQ(types.GetDesc(), "Later");

  long count = 0;
  for (HRESULT moved = types.First(); moved == S_OK; moved = types.Next()) ++count;
  // First starts over from wherever Goto stood, and the 22 include the type 999 just added.
  EXPECT_EQ(count, 22);
}

TEST_F(SystemTablesTest, AssetTypesAndMethods) {
  CKXAssetType types(company_, kGerman, kGermany);
  ASSERT_EQ(types.Goto(2), S_OK);
  EXPECT_EQ(types.GetDesc(), "GWG");
  ASSERT_EQ(types.Goto(1), S_OK);
  EXPECT_EQ(types.GetDesc(), "General");
  // Type 3 has texts but no row of its own: it never shows.
  EXPECT_EQ(types.Goto(3), E_FAIL);
  // The cleared asset type has id 1, unlike the 0 of a cleared transaction type.
  EXPECT_EQ(types.GetAsstTpID(), 1);
  EXPECT_EQ(types.GetDesc(), "");

  CKXDeprMethod methods(company_, kGerman, kGermany);
  std::string listed;
  for (HRESULT moved = methods.First(); moved == S_OK; moved = methods.Next()) {
    listed += std::to_string(methods.GetDpMethID()) + "=" + methods.GetDesc() + ";";
  }
  // The walk runs in id order, and only method 2 has a German text from SetUp; the others show
  // their default names.
  EXPECT_EQ(listed,
            "1=No depreciation;2=Linear;3=Declining-balance;4=Multilevel method;"
            "5=Immediate writeoff;6=Special depreciation;7=Manual depreciation;");
}

}  // namespace
