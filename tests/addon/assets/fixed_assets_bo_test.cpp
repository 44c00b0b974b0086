/*
 * Runs the fixed asset object against a test company, from creating an asset out of its class to
 * changing, documenting, copying and deleting it. The fixture's helpers build a class, an asset of
 * that class and an acquisition, each with its own short-lived object, so that a test reads back
 * what was stored. Most edits follow one path: Goto selects the asset, SetFisYear the year, a get
 * call fills a row, an upd call puts the changed row back in memory, and a write such as Update
 * stores it. Failing writes are judged by comparing snapshots of the tables and by checking that
 * no transaction stays open.
 */
#include "addon/assets/fixed_assets_bo.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "addon/assets/transaction_line_items.h"
#include "addon/config/asset_classes.h"
#include "addon/config/config_company_fixture.h"
#include "addon/config/depr_types.h"
#include "addon/hostdata/host_fiscal_years.h"

namespace {

const CKXLanguage kGerman("DE");
const CKXCountry kGermany("DE");

class FixedAssetsBoTest : public config_test::ConfigCompanyTest {
 protected:
  long long Count(const std::string& sql) { return std::stoll(Text(sql)); }

  // A class drawing numbers from range (1, 10): areas 100 and 300 active (60 and 48 months),
  // 200 not.
  void AddClass(const std::string& code, int assetType = 1) {
    // Area 200 is stored but inactive and area 300 has a shorter life, so tests can see that
    // inactive areas are left out and that each area keeps its own life. An ASSERT in a helper
    // leaves only the helper, and the test goes on after it.
    CKXAssetClasses classes(company_, kGerman, kGermany);
    CKXAssetClassesCntr assetClass;
    assetClass.SetItemCode(code);
    assetClass.SetItemName("Machines");
    assetClass.SetItmsGrpCod(101);
    assetClass.SetVatGroupPu("V2");
    assetClass.SetVatGourpSa("A2");
    assetClass.SetNumID(10);
    assetClass.SetTypID(assetType);
    classes.SetData(assetClass);
    for (int area : {100, 200, 300}) {
      CKXAssetClassesCntrEvalParams row;
      row.SetItemCode(code);
      row.SetDprArID(area);
      row.SetActive(area != 200);
      row.SetAcctDetn(1004);
      row.SetDprTypID("LIN");
      row.SetUseLife(area == 300 ? 48 : 60);
      classes.SetEvalParams(row);
    }
    ASSERT_EQ(classes.Add(), S_OK) << Log();
  }

  // A new asset of the class with the rows of fiscal year 2024; its number.
  std::string NewAsset(const std::string& desc = "Lathe") {
    // The function returns a string, and gtest allows ASSERT only in functions returning void,
    // hence EXPECT here. After a failure the returned number may be unusable.
    CKXAssetClasses classes(company_, kGerman, kGermany);
    CKXBoFixedAssets assets(company_, nullptr);
    CKXFixedAssetsCntr row;
    row.SetItemCode("AC1");
    row.SetDesc(desc);
    assets.SetData(row);
    // This takes the areas of the class into the object as rows of 2024. It comes before Add,
    // which draws the number and stores the master row together with those rows.
    EXPECT_EQ(assets.ChangeAssetClass("AC1", "2024", classes), S_OK) << Log();
    EXPECT_EQ(assets.Add(classes, true), S_OK) << Log();
    return assets.GetAsstNum();
  }

  // Gives the asset an acquisition and a start date in area 100 (postings).
  void Acquire(const std::string& number) {
    CKXBoFixedAssets assets(company_, nullptr);
    ASSERT_EQ(assets.Goto(number), S_OK);
    CKXFixedAssetsCntr row;
    // SetData takes a whole row, so the stored row is read first and only the date is changed in
    // it.
    assets.GetData(row);
    row.SetAcqDate(CNQDateTime(2024, 1, 15));
    assets.SetData(row);
    // getParams by area looks in the object's current fiscal year, so the year has to be set
    // before it.
    assets.SetFisYear("2024");
    CKXFixedAssetsCntrParamsEx params;
    ASSERT_TRUE(assets.getParams(100, params));
    params.SetDprDate(CNQDateTime(2024, 1, 1));
    ASSERT_EQ(assets.updParamsItem(params), S_OK);
    ASSERT_EQ(assets.Update(), S_OK) << Log();
  }

  std::string Range(int type, int id) {
    // The number ranges are kept by key and ID: key 1 with ID 10 serves the assets of the test
    // class, key 2 with ID 1 the change documents. The answer has the form "next number/read-only
    // flag".
    return Text("SELECT U_Next || '/' || U_ReadOnly FROM \"@KX_CNUM\" WHERE U_Key = " +
                std::to_string(type) + " AND U_ID = " + std::to_string(id));
  }

  // Every stored row of the asset tables, for comparing before and after a failed write.
  std::string Snapshot() {
    // The number ranges are part of the snapshot, so a number drawn by a write that was then
    // undone would show as a difference. Rows come in the order the database returns them, so
    // compare only snapshots taken within one test.
    std::string all;
    for (const char* table :
         {"@KX_OAMD", "@KX_OAMD2", "@KX_OAMD3", "@KX_ODOC", "@KX_ODOC2", "@KX_ODOC3", "@KX_CNUM"}) {
      host::data::Statement rows(*company_, std::string("SELECT * FROM \"") + table + "\"");
      while (rows.Step()) {
        for (int column = 0; column < rows.ColumnCount(); ++column) {
          all += rows.ColumnText(column) + ";";
        }
        all += "\n";
      }
    }
    return all;
  }
};

TEST_F(FixedAssetsBoTest, NewAssetTakesItsNumberAndTheActiveAreasOfItsClass) {
  AddClass("AC1");
  EXPECT_EQ(NewAsset(), "100001");
  EXPECT_EQ(Range(1, 10), "100002/Y");
  // Area 200 is missing because it is inactive. In a new asset the remaining life equals the
  // useful life, there is no start date, and DprTypCa equals the type of the class.
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(U_DprArID || ':' || U_UseLife || '/' || U_RemLife || '/' || "
                 "IFNULL(U_DprDate, 'none') || '/' || U_DprTypCa, ' ') FROM \"@KX_OAMD2\" WHERE "
                 "U_AsstNum = '100001' AND U_FisYear = '2024'"),
            "100:60/60/none/LIN 300:48/48/none/LIN");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD3\" WHERE U_AsstNum = '100001' AND U_APC = 0"),
            2);
  EXPECT_FALSE(company_->InTransaction());

  // With an acquisition date the asset stays.
  Acquire("100001");
  CKXBoFixedAssets assets(company_, nullptr);
  ASSERT_EQ(assets.Goto("100001"), S_OK);
  EXPECT_TRUE(assets.hasPostings());
  // The refusal must come before any row is removed: both parameter rows are still there, and no
  // transaction is left open.
  EXPECT_EQ(assets.Delete(), E_FAIL);
  EXPECT_NE(Log().find("There are transactions of fixed asset 100001. No delete possible!"),
            std::string::npos);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD2\" WHERE U_AsstNum = '100001'"), 2);
  EXPECT_FALSE(company_->InTransaction());

  // Without one it goes with its rows.
  const std::string second = NewAsset("Drill");
  EXPECT_EQ(second, "100002");
  ASSERT_EQ(assets.Goto(second), S_OK);
  ASSERT_EQ(assets.Delete(), S_OK) << Log();
  // After a successful delete the object no longer stands on an asset.
  EXPECT_EQ(assets.GetAsstNum(), "");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD\" WHERE U_AsstNum = '100002'"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD3\" WHERE U_AsstNum = '100002'"), 0);
}

// When only the useful life changes, the remaining life moves by the same difference and is kept
// between 1 and the new life. 60 to 72 turns 50 into 62, and 60 to 40 turns 50 into 30. 70 + 5 =
// 75 is cut to the new life 65, and 10 - 48 is raised to 1.
TEST_F(FixedAssetsBoTest, ChangedUsefulLifeRecomputesTheRemainingLife) {
  struct Case {
    long life;
    long remaining;
    long newLife;
    long expected;
  } cases[] = {{60, 50, 72, 62}, {60, 50, 40, 30}, {60, 70, 65, 65}, {60, 10, 12, 1}};
  for (const Case& c : cases) {
    CKXBoFixedAssets assets(company_, nullptr);
    assets.SetFisYear("2024");
    CKXFixedAssetsCntrParamsEx row;
    row.SetFisYear("2024");
    row.SetDprArID(100);
    row.SetUseLife(c.life);
    row.SetRemLife(c.remaining);
    row.SetDprTypID("LIN");
    ASSERT_EQ(assets.addParamsItem(row), S_OK);
    EXPECT_FALSE(row.GetUseLifeChanged());
    // The remaining life is left as it was. That is how updParamsItem can tell this case from one
    // where both lives are given.
    row.SetUseLife(c.newLife);
    ASSERT_EQ(assets.updParamsItem(row), S_OK);
    CKXFixedAssetsCntrParamsEx merged;
    ASSERT_TRUE(assets.getParams(100, merged));
    EXPECT_EQ(merged.GetRemLife(), c.expected) << c.life << " -> " << c.newLife;
    EXPECT_TRUE(merged.GetUseLifeChanged());
    // The row keeps the lives from before the change. They are what a change document can show as
    // the old state.
    EXPECT_EQ(merged.GetPrevUseLife(), c.life);
    EXPECT_EQ(merged.GetPrevRemLife(), c.remaining);
  }
  // Both lives given: the remaining life is taken and is the recorded previous one; a start
  // date on a row without one is no change.
  CKXBoFixedAssets assets(company_, nullptr);
  assets.SetFisYear("2024");
  CKXFixedAssetsCntrParamsEx row;
  row.SetFisYear("2024");
  row.SetDprArID(100);
  row.SetUseLife(60);
  row.SetRemLife(50);
  assets.addParamsItem(row);
  row.SetUseLife(72);
  row.SetRemLife(20);
  row.SetDprDate(CNQDateTime(2024, 2, 1));
  assets.updParamsItem(row);
  CKXFixedAssetsCntrParamsEx merged;
  ASSERT_TRUE(assets.getParams(100, merged));
  // The recomputed value would have been 62, but a remaining life that was changed too wins.
  EXPECT_EQ(merged.GetRemLife(), 20);
  EXPECT_EQ(merged.GetPrevRemLife(), 20);
  EXPECT_EQ(merged.GetDprDate(), CNQDateTime(2024, 2, 1));
  EXPECT_FALSE(merged.GetDprDateChanged());
  // A row of an area not cached is stored as given.
  row.SetDprArID(300);
  // There is no earlier row of area 300 to compare with, so no change of life is recorded,
  // although 72 differs from the 60 of area 100.
  assets.updParamsItem(row);
  ASSERT_TRUE(assets.getParams(300, merged));
  EXPECT_FALSE(merged.GetUseLifeChanged());
}

TEST_F(FixedAssetsBoTest, ParameterChangesOfAnAssetWithPostingsWriteChangeDocuments) {
  AddClass("AC1");
  const std::string number = NewAsset();
  Acquire(number);
  CKXBoFixedAssets assets(company_, nullptr);
  ASSERT_EQ(assets.Goto(number), S_OK);
  assets.SetFisYear("2024");
  CKXFixedAssetsCntrParamsEx row;
  ASSERT_TRUE(assets.getParams(100, row));
  // Three changes in one row, each of which gets a document of its own.
  row.SetDprDate(CNQDateTime(2024, 2, 1));
  row.SetDprTypID("DEG");
  row.SetUseLife(72);
  ASSERT_EQ(assets.updParamsItem(row), S_OK);
  ASSERT_EQ(assets.Create5xxTransaction(CNQDateTime(2024, 3, 31), "2024", 3), S_OK) << Log();
  EXPECT_FALSE(company_->InTransaction());

  // The documents come in a fixed order: start date (530), depreciation type (510), useful life
  // (520). The last one shows the remaining life in brackets; it grew from 60 to 72 along with the
  // useful life. The expected dates are formatted through the company, so the test does not depend
  // on a date format.
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(h.U_DocNum || ':' || h.U_TrnsID || ':' || l.U_TrnsID || ':' "
                 "|| l.U_Remark, ' | ') FROM \"@KX_ODOC\" h JOIN \"@KX_ODOC2\" l ON l.U_DocNum = "
                 "h.U_DocNum ORDER BY h.U_DocNum"),
            "100000001:CHOP:530:" + CNQDateTime(2024, 1, 1).StringFromDate(company_) + " -> " +
                CNQDateTime(2024, 2, 1).StringFromDate(company_) +
                " | 100000002:CHOP:510:LIN -> DEG | 100000003:CHOP:520:60 (60) -> 72 (72)");
  // Three documents drew three numbers, so the range now stands at the fourth.
  EXPECT_EQ(Range(2, 1), "100000004/Y");
  // The document line and the stored parameters differ in the remaining life: the document holds
  // the difference, 72 - 60 = 12, while the parameter row below holds the new value, 72.
  EXPECT_EQ(Text("SELECT U_UseLife || '/' || U_RemLife || '/' || U_DprArID || '/' || U_Account "
                 "FROM \"@KX_ODOC3\" WHERE U_TrnsID = '520'"),
            "72/12/100/" + number);
  // Create5xxTransaction also stored the changed parameters, without a call of Update. DprTypCa
  // followed the new type.
  EXPECT_EQ(Text("SELECT U_UseLife || '/' || U_RemLife || '/' || U_DprTypID || '/' || U_DprTypCa "
                 "FROM \"@KX_OAMD2\" WHERE U_AsstNum = '" +
                 number + "' AND U_DprArID = 100"),
            "72/72/DEG/DEG");
}

TEST_F(FixedAssetsBoTest, WithoutPostingsOnlySalvageChangesAreDocumented) {
  AddClass("AC1");
  const std::string number = NewAsset();
  CKXBoFixedAssets assets(company_, nullptr);
  ASSERT_EQ(assets.Goto(number), S_OK);
  assets.SetFisYear("2024");
  CKXFixedAssetsCntrParamsEx row;
  ASSERT_TRUE(assets.getParams(300, row));
  // The shorter life is stored, as the last check shows, but gets no document because the asset
  // has no acquisition date.
  row.SetUseLife(36);
  assets.updParamsItem(row);
  CKXFixedAssetsCntrValuesEx values;
  ASSERT_TRUE(assets.getYearValue(300, values));
  values.SetSalvageV(CNQCurrency("1.50"));
  assets.updValuesItem(values);
  ASSERT_EQ(assets.Create5xxTransaction(CNQDateTime(2024, 3, 31), "2024", 3), S_OK) << Log();
  // Only the salvage change appears, with both amounts written with six decimals.
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(U_TrnsID || ':' || U_Remark) FROM \"@KX_ODOC2\""),
            "540:0.000000 -> 1.500000");
  EXPECT_EQ(Text("SELECT U_SalvageV FROM \"@KX_ODOC3\""), "1.5");
  EXPECT_EQ(Text("SELECT U_UseLife FROM \"@KX_OAMD2\" WHERE U_DprArID = 300"), "36");
}

TEST_F(FixedAssetsBoTest, AFailedSaveLeavesNothingBehind) {
  AddClass("AC1");
  const std::string number = NewAsset();
  Acquire(number);
  CKXAssetClasses classes(company_, kGerman, kGermany);

  // Add: no such class (before a number is drawn), then an exhausted range.
  {
    const std::string before = Snapshot();
    CKXBoFixedAssets assets(company_, nullptr);
    CKXFixedAssetsCntr row;
    row.SetItemCode("NONE");
    assets.SetData(row);
    EXPECT_LT(assets.Add(classes, false), 0);
    // With the next number equal to the last one, the range gives out no more numbers. A new
    // snapshot is needed because this statement itself changes the range table.
    Exec("UPDATE \"@KX_CNUM\" SET U_Next = U_Last WHERE U_Key = 1 AND U_ID = 10");
    const std::string exhausted = Snapshot();
    // The same object is used again: the change of class replaces the unknown class NONE, so the
    // next failure can only come from the range.
    ASSERT_EQ(assets.ChangeAssetClass("AC1", "2024", classes), S_OK);
    EXPECT_EQ(assets.Add(classes, false), E_FAIL);
    EXPECT_EQ(Snapshot(), exhausted);
    EXPECT_NE(before, exhausted);
    EXPECT_FALSE(company_->InTransaction());
  }
  // Update: the parameters of the current year cannot be written.
  {
    const std::string before = Snapshot();
    CKXBoFixedAssets assets(company_, nullptr);
    ASSERT_EQ(assets.Goto(number), S_OK);
    CKXFixedAssetsCntr row;
    assets.GetData(row);
    row.SetDesc("changed");
    assets.SetData(row);
    // This loads the parameters under the year that has rows. Moving the object to 2031 afterwards
    // leaves Update with loaded parameters but none for its year, so it fails, and the changed
    // description must not be stored either.
    assets.getParamsCount();
    assets.SetFisYear("2031");
    EXPECT_EQ(assets.Update(), E_FAIL);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(company_->InTransaction());
  }
  // Change documents: the document range is exhausted after the first of three.
  {
    // One number is left. The change of type uses it, and the change of useful life then finds
    // none, so the first document has to be undone together with its number.
    Exec("UPDATE \"@KX_CNUM\" SET U_Next = U_Last - 1 WHERE U_Key = 2 AND U_ID = 1");
    const std::string before = Snapshot();
    CKXBoFixedAssets assets(company_, nullptr);
    ASSERT_EQ(assets.Goto(number), S_OK);
    assets.SetFisYear("2024");
    CKXFixedAssetsCntrParamsEx row;
    ASSERT_TRUE(assets.getParams(100, row));
    row.SetDprTypID("DEG");
    row.SetUseLife(72);
    assets.updParamsItem(row);
    EXPECT_EQ(assets.Create5xxTransaction(CNQDateTime(2024, 3, 31), "2024", 3), E_FAIL);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(company_->InTransaction());
  }
}

TEST_F(FixedAssetsBoTest, NavigationWrapsAndGotoFindsLaterAssets) {
  AddClass("AC1");
  for (const char* desc : {"a", "b", "c"}) NewAsset(desc);
  CKXBoFixedAssets assets(company_, nullptr);
  EXPECT_EQ(assets.GetRecordCount(), 3);
  std::vector<std::string> seen;
  // Next past the last asset sets IsEof and at the same time moves the object to the first asset.
  // The loop therefore has to test IsEof before it uses the current asset, or it would never end.
  for (assets.First(); !assets.IsEof(); assets.Next()) seen.push_back(assets.GetAsstNum());
  EXPECT_EQ(seen, (std::vector<std::string>{"100001", "100002", "100003"}));
  EXPECT_EQ(assets.GetAsstNum(), "100001");  // wrapped

  CKXBoFixedAssets other(company_, nullptr);
  // On an object that has not moved yet, Next goes to the first asset. Previous from there wraps
  // to the last.
  EXPECT_EQ(other.Next(), S_OK);
  EXPECT_EQ(other.GetAsstNum(), "100001");
  EXPECT_EQ(other.Previous(), S_OK);
  EXPECT_EQ(other.GetAsstNum(), "100003");
  ASSERT_EQ(other.Last(), S_OK);
  // Last sets IsEof at once, whereas reaching the same asset by Next does not: the loop above
  // still visited 100003.
  EXPECT_TRUE(other.IsEof());

  // The asset is created after the first object has already counted and walked the register, and
  // Goto must find it all the same.
  const std::string later = NewAsset("d");
  EXPECT_EQ(assets.Goto(later), S_OK);
  EXPECT_EQ(assets.GetDesc(), "d");
  EXPECT_EQ(assets.Goto("nothing"), E_FAIL);
  // A failed Goto empties the object instead of leaving it on the previous asset, so its result
  // has to be checked before the object is used.
  EXPECT_EQ(assets.GetAsstNum(), "");
  EXPECT_FALSE(assets.IsEof());
}

TEST_F(FixedAssetsBoTest, MissingYearIsCreatedOnlyWithoutPostings) {
  AddClass("AC1");
  const std::string plain = NewAsset();
  const std::string posted = NewAsset();
  Acquire(posted);
  CKXBoFixedAssets assets(company_, nullptr);
  ASSERT_EQ(assets.Goto(posted), S_OK);
  // No year was set, yet the parameters are counted and the object then stands on 2024, the year
  // it has rows for.
  EXPECT_EQ(assets.getParamsCount(), 2);
  EXPECT_EQ(assets.GetFisYear(), "2024");
  // S_FALSE says that the year is missing and was not created. It is a success code, so a test
  // with FAILED would not notice it.
  EXPECT_EQ(assets.CheckFiscalYearData("2025"), S_FALSE);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD2\" WHERE U_FisYear = '2025'"), 0);
  ASSERT_EQ(assets.Goto(plain), S_OK);
  assets.SetFisYear("2024");
  // Both parameters and values of the new year are stored directly, two areas each, without a call
  // of Update.
  EXPECT_EQ(assets.CheckFiscalYearData("2025"), S_OK);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD2\" WHERE U_FisYear = '2025'"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD3\" WHERE U_FisYear = '2025'"), 2);
}

TEST_F(FixedAssetsBoTest, CopyKeepsDescriptionsAndPreparesTheCurrentYear) {
  AddClass("AC1");
  const std::string number = NewAsset("Press");
  Acquire(number);
  CKXAssetClasses classes(company_, kGerman, kGermany);
  CKXBoFixedAssets assets(company_, nullptr);
  ASSERT_EQ(assets.Goto(number), S_OK);
  CKXFixedAssetsCntr row;
  assets.GetData(row);
  row.SetUser01("hall 2");
  row.SetSerNum("SN1");
  assets.SetData(row);
  assets.SetFisYear("2024");
  // The copy is made from what the object holds: "hall 2" was never saved, yet it is in the copy.
  // What belongs to the single item, its number, serial number and acquisition date, is emptied.
  ASSERT_EQ(assets.CreateCopy(), S_OK);
  assets.GetData(row);
  EXPECT_EQ(row.GetAsstNum(), "");
  EXPECT_EQ(row.GetDesc(), "Press");
  EXPECT_EQ(row.GetUser01(), "hall 2");
  EXPECT_EQ(row.GetSerNum(), "");
  EXPECT_TRUE(row.GetAcqDate().IsNull());
  ASSERT_EQ(assets.Add(classes, true), S_OK) << Log();
  // The source has a start date in area 100, but the copy has none. Both areas start with their
  // full life.
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(IFNULL(U_DprDate, 'none') || '/' || U_RemLife) FROM "
                 "\"@KX_OAMD2\" WHERE U_AsstNum = '" +
                 assets.GetAsstNum() + "'"),
            "none/60,none/48");
}

TEST_F(FixedAssetsBoTest, LedgerPostingsAreFoundInEveryDialect) {
  AddClass("AC1");
  const std::string number = NewAsset();
  // The document exists and its line names the asset, but the header has no ledger number. That
  // must not count as a ledger posting until the number is set further down.
  Exec("INSERT INTO \"@KX_ODOC\" (Code, Name, U_DocNum, U_GLDocNum) VALUES ('1', '1', 'D1', '')");
  Exec(
      "INSERT INTO \"@KX_ODOC2\" (Code, Name, U_DocNum, U_PosNum, U_Account) VALUES ('1', '1', "
      "'D1', 1, '" +
      number + "')");
  for (int serverType : {2, 5, 3, 1}) {
    company_->SetDbServerType(serverType);
    // A new object for each server type, so that the answer is read under that dialect and cannot
    // be left over from the one before.
    CKXBoFixedAssets assets(company_, nullptr);
    ASSERT_EQ(assets.Goto(number), S_OK);
    EXPECT_FALSE(assets.hasGLEntries()) << serverType;
  }
  Exec("UPDATE \"@KX_ODOC\" SET U_GLDocNum = '17'");
  for (int serverType : {2, 5, 3, 1}) {
    company_->SetDbServerType(serverType);
    CKXBoFixedAssets assets(company_, nullptr);
    ASSERT_EQ(assets.Goto(number), S_OK);
    EXPECT_TRUE(assets.hasGLEntries()) << serverType;
  }
  // hasGLEntries also answers true when its statement fails, so the result alone would hide a
  // statement that a dialect rejects. The log is what proves that the statements ran.
  EXPECT_EQ(Log().find("Failed to execute DoQuery"), std::string::npos) << Log();
  // A number with an apostrophe stays a value.
  Exec("UPDATE \"@KX_OAMD\" SET U_AsstNum = 'O''1'");
  CKXBoFixedAssets assets(company_, nullptr);
  ASSERT_EQ(assets.Goto("O'1"), S_OK);
  // The document line still names the old number, so nothing is found for the new one. Had the
  // apostrophe broken the statement, the answer would have been true.
  EXPECT_FALSE(assets.hasGLEntries());
  EXPECT_EQ(Log().find("Failed to execute DoQuery"), std::string::npos) << Log();
  // Stored depreciation is removed with an imported asset in every dialect.
  for (int serverType : {2, 5, 3, 1}) {
    company_->SetDbServerType(serverType);
    // Each round needs an asset of its own because the round ends by deleting it. This also
    // creates an asset under each server type.
    const std::string imported = NewAsset();
    Exec("INSERT INTO \"@KX_ODPVN\" (Code, Name, U_AsstNum) VALUES ('" + imported + "', 'x', '" +
         imported + "')");
    CKXBoFixedAssets importedAssets(company_, nullptr);
    ASSERT_EQ(importedAssets.Goto(imported), S_OK);
    ASSERT_EQ(importedAssets.DeleteAssetsFromImport(), S_OK) << Log();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODPVN\" WHERE U_AsstNum = '" + imported + "'"), 0);
  }
}

TEST_F(FixedAssetsBoTest, SlicesComeFromAssignmentsAndAccountDefaults) {
  AddClass("AC1");
  const std::string number = NewAsset();
  CKXFixedAssetProject projects(company_, number);
  projects.SetAsstNum(number);
  projects.SetPosNum(1);
  projects.SetPrjCode("P002");
  projects.SetFrmDate(CNQDateTime(2024, 3, 10));
  projects.SetToDate(CNQDateTime(2024, 3, 20));
  ASSERT_EQ(projects.Add(true), S_OK) << Log();
  // An account with neither a default project nor a default rule. It is used for the second side,
  // whose codes can then come only from the asset's assignments.
  const std::string plain = Text(
      "SELECT AcctCode FROM OACT WHERE IFNULL(Project, '') = '' AND "
      "IFNULL(OverCode, '') = '' ORDER BY AcctCode LIMIT 1");

  CKXBoFixedAssets assets(company_, nullptr);
  ASSERT_EQ(assets.Goto(number), S_OK);
  CostAccountingPairArray list;
  // The range starts with the defaults of the two accounts, P001/ADMIN for 6220 and nothing for
  // the other. The assignment then cuts out 10 to 20 March and sets P002 on both sides. It names
  // no rule, so ADMIN stays on the first side and the second stays without one.
  ASSERT_EQ(assets.GetProjectAndDistrRuleListByTimeRange(
                CNQDateTime(2024, 3, 1), CNQDateTime(2024, 3, 31), list, "6220", plain, true, true),
            S_OK);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list[0].ToDate, CNQDateTime(2024, 3, 9));
  EXPECT_EQ(
      list[0].PrjCode + "/" + list[0].OCRCode + "|" + list[0].PrjCode2 + "/" + list[0].OCRCode2,
      "P001/ADMIN|/");
  EXPECT_EQ(list[1].PrjCode + "/" + list[1].OCRCode + "|" + list[1].PrjCode2, "P002/ADMIN|P002");
  EXPECT_EQ(list[2].FrmDate, CNQDateTime(2024, 3, 21));
  CostAccountingPairArray split;
  // The slices have 9, 11 and 11 days. 100.00 x 9 / 31 is 29.03 and 100.00 x 11 / 31 is 35.48. The
  // last slice has as many days as the second but takes the rest, 35.49.
  split.SplitAndAppend(CNQCurrency("100.00"), CNQCurrency(), list);
  EXPECT_EQ(split[0].Amount, CNQCurrency("29.03"));
  EXPECT_EQ(split[1].Amount, CNQCurrency("35.48"));
  EXPECT_EQ(split[2].Amount, CNQCurrency("35.49"));

  // The account's default rule is read in every dialect.
  for (int serverType : {2, 5, 3, 1}) {
    company_->SetDbServerType(serverType);
    std::string project;
    std::string rule;
    ASSERT_EQ(
        assets.GetProjectAndDistrRuleListByDay(CNQDateTime(2024, 3, 25), "6220", project, rule),
        S_OK);
    EXPECT_EQ(project + "/" + rule, "P001/ADMIN") << serverType;
    // 15 March lies inside the assignment, so its project replaces the account's default, while
    // the rule still comes from the account.
    ASSERT_EQ(
        assets.GetProjectAndDistrRuleListByDay(CNQDateTime(2024, 3, 15), "6220", project, rule),
        S_OK);
    EXPECT_EQ(project + "/" + rule, "P002/ADMIN") << serverType;
  }
}

TEST_F(FixedAssetsBoTest, StartDatesFollowPeriodControlAndLowValueAssetsAreRecognised) {
  {
    // The type LIN is stored first because the class below refers to it and the start dates are
    // worked out from its period settings.
    CKXDeprTypes types(company_, kGerman, kGermany);
    CKXDeprTypesCntr type;
    type.Clear();
    type.SetDprTypID("LIN");
    type.SetDefName("Linear");
    type.SetPerAcq1(kxPeriodPR);
    type.SetAcqPRTyp(kxPeriodFCP);
    type.SetPerRet(kxPeriodEL);
    ASSERT_EQ(types.SetData(type), S_OK);
    ASSERT_EQ(types.Add(), S_OK) << Log();
  }
  // The one class in these tests with a type other than 1.
  AddClass("AC1", 2);
  const std::string number = NewAsset();
  CKXBoFixedAssets assets(company_, nullptr);
  ASSERT_EQ(assets.Goto(number), S_OK);
  assets.SetFisYear("2024");
  EXPECT_TRUE(assets.getIsGWG()) << Log();
  // The asset has no rows for 2030, and without them it is not recognised.
  assets.SetFisYear("2030");
  EXPECT_FALSE(assets.getIsGWG());

  const HmxUtilities::CboFisYear year(company_, CNQDateTime(2024, 5, 17));
  assets.SetFisYear(year.GetCategory());
  CKXFixedAssetsCntrParamsEx row;
  ASSERT_TRUE(assets.getParams(300, row)) << year.GetCategory();
  // Area 300 gets a start date beforehand, to show that setDepreciationStartDate fills only areas
  // without one.
  row.SetDprDate(CNQDateTime(2024, 1, 1));
  assets.updParamsItem(row);
  EXPECT_EQ(assets.setDepreciationStartDate(year, CNQDateTime(2024, 5, 17)), S_OK) << Log();
  ASSERT_TRUE(assets.getParams(100, row));
  // The acquisition on 17 May starts on the first day of that month under the type's settings.
  // Filling an empty date is not recorded as a change, so it gives no cause for a change document.
  EXPECT_EQ(row.GetDprDate(), CNQDateTime(2024, 5, 1));
  EXPECT_FALSE(row.GetDprDateChanged());
  ASSERT_TRUE(assets.getParams(300, row));
  EXPECT_EQ(row.GetDprDate(), CNQDateTime(2024, 1, 1));
}

TEST_F(FixedAssetsBoTest, ADeleteThatFailsHalfwayRollsBack) {
  AddClass("AC1");
  const std::string number = NewAsset();
  CKXBoFixedAssets assets(company_, nullptr);
  ASSERT_EQ(assets.Goto(number), S_OK);
  // The details are loaded while the master row still exists, so the object has rows to delete
  // when it fails.
  assets.getParamsCount();
  // Another program removed the master row: the removal fails, the rows of the asset stay.
  Exec("DELETE FROM \"@KX_OAMD\"");
  const std::string before = Snapshot();
  EXPECT_EQ(assets.Delete(), E_FAIL);
  EXPECT_EQ(assets.DeleteAssetsFromImport(), E_FAIL);
  EXPECT_EQ(Snapshot(), before);
  EXPECT_FALSE(company_->InTransaction());
}

TEST_F(FixedAssetsBoTest, AnUnreadableLedgerCountsAsPosted) {
  AddClass("AC1");
  const std::string number = NewAsset();
  // The ledger check reads this table, so dropping it makes the statement fail. The object then
  // answers as if there were postings, because a false would look the same as a clean result.
  Exec("DROP TABLE \"@KX_ODRN2\"");
  CKXBoFixedAssets assets(company_, nullptr);
  ASSERT_EQ(assets.Goto(number), S_OK);
  EXPECT_TRUE(assets.hasGLEntries());
  EXPECT_NE(Log().find("Failed to execute DoQuery SQL: "), std::string::npos);
}

}  // namespace

// A copy read before another operation wrote the asset (master row, parameters or year values
// of the year) is not written over it: Update writes nothing and says why; read again, it saves.
TEST_F(FixedAssetsBoTest, AStaleCopyIsNotWrittenOverAnotherOperationsChange) {
  AddClass("AC1");
  const std::string number = NewAsset();
  // Each entry changes one kind of row in memory only, and the loop below saves it with Update. An
  // ASSERT inside a lambda ends just that lambda.
  const std::map<std::string, std::function<void(CKXBoFixedAssets&)>> writes = {
      {"master row", [](CKXBoFixedAssets& other) {
         CKXFixedAssetsCntr row;
         other.GetData(row);
         row.SetAcqDate(CNQDateTime(2024, 3, 1));
         other.SetData(row);
       }},
      {"parameters", [](CKXBoFixedAssets& other) {
         CKXFixedAssetsCntrParamsEx params;
         ASSERT_TRUE(other.getParams(100, params));
         params.SetDprDate(CNQDateTime(2024, 3, 1));
         ASSERT_EQ(other.updParamsItem(params), S_OK);
       }},
      {"year values", [](CKXBoFixedAssets& other) {
         CKXFixedAssetsCntrValuesEx values;
         ASSERT_TRUE(other.getYearValue(100, values));
         values.SetSalvageV(CNQCurrency(600));
         ASSERT_EQ(other.updValuesItem(values), S_OK);
       }},
  };
  for (const auto& [what, write] : writes) {
    SCOPED_TRACE(what);
    CKXBoFixedAssets stale(company_, nullptr);
    ASSERT_EQ(stale.Goto(number), S_OK);
    stale.SetFisYear("2024");
    // Both kinds of details are read before the other object writes. If they were first read
    // afterwards, this copy would already hold the new rows and there would be nothing stale to
    // detect.
    CKXFixedAssetsCntrParamsEx params;
    ASSERT_TRUE(stale.getParams(100, params));  // the details are read now
    CKXFixedAssetsCntrValuesEx values;
    ASSERT_TRUE(stale.getYearValue(100, values));

    CKXBoFixedAssets other(company_, nullptr);
    ASSERT_EQ(other.Goto(number), S_OK);
    other.SetFisYear("2024");
    write(other);
    ASSERT_EQ(other.Update(), S_OK) << Log();

    // Taken after the other object's save, so the comparison proves that its change is still there
    // and that nothing of the refused save was stored.
    const std::string before = Snapshot();
    CKXFixedAssetsCntr row;
    stale.GetData(row);
    row.SetDesc("Lathe, blue");
    stale.SetData(row);
    EXPECT_EQ(stale.Update(), KX_E_ASSET_CHANGED_MEANWHILE);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(company_->InTransaction());

    // Goto reads the asset afresh, which is the way out of the refusal. The edit has to be made
    // again on the new data.
    ASSERT_EQ(stale.Goto(number), S_OK);
    stale.GetData(row);
    row.SetDesc("Lathe, blue");
    stale.SetData(row);
    EXPECT_EQ(stale.Update(), S_OK) << Log();
    // Its own write does not make the next save stale.
    stale.SetFisYear("2024");
    ASSERT_TRUE(stale.getYearValue(100, values));
    // UpdateValues stores only the values, and Update then compares everything with the tables
    // again. It succeeds only if the object noted what it had just written.
    values.SetSalvageV(values.GetSalvageV() + CNQCurrency(1));
    ASSERT_EQ(stale.updValuesItem(values), S_OK);
    EXPECT_EQ(stale.UpdateValues("2024"), S_OK);
    EXPECT_EQ(stale.Update(), S_OK) << Log();
  }
  // The description comes from the copy that was refused at first, the date from the other object:
  // neither overwrote the other.
  EXPECT_EQ(Text("SELECT U_Desc || ' ' || U_AcqDate FROM \"@KX_OAMD\" WHERE U_AsstNum = '" +
                 number + "'"),
            "Lathe, blue 20240301");
}

// What the object's own write stores is what it later finds stored, also where the store keeps
// less than the object holds (a date's time of day): the next save is not stale.
TEST_F(FixedAssetsBoTest, AnOwnWriteOfAValueTheStoreShortensDoesNotMakeTheNextSaveStale) {
  AddClass("AC1");
  const std::string number = NewAsset();
  CKXBoFixedAssets asset(company_, nullptr);
  ASSERT_EQ(asset.Goto(number), S_OK);
  asset.SetFisYear("2024");
  CKXFixedAssetsCntrParamsEx params;
  ASSERT_TRUE(asset.getParams(100, params));
  // The store keeps the day but not 10:30. If the object remembered the value with its time, the
  // next Update would see a difference to the table and refuse as if another operation had
  // written.
  params.SetDprDate(CNQDateTime(2024, 3, 1, 10, 30));
  ASSERT_EQ(asset.updParamsItem(params), S_OK);
  ASSERT_EQ(asset.UpdateParams("2024"), S_OK) << Log();
  EXPECT_EQ(asset.Update(), S_OK) << Log();
}

// An asset read for a report reads what a writable copy reads, and none of its writes store
// anything: the master row, the parameters and the year values are each refused.
TEST_F(FixedAssetsBoTest, AReadOnlyCopyReadsAsAWritableOneAndWritesNothing) {
  AddClass("AC1");
  const std::string number = NewAsset();
  CKXBoFixedAssets writable(company_, nullptr);
  ASSERT_EQ(writable.Goto(number), S_OK);
  writable.SetFisYear("2024");
  CKXFixedAssetsCntrParamsEx expectedParams;
  ASSERT_TRUE(writable.getParams(300, expectedParams));
  CKXFixedAssetsCntrValuesEx expectedValues;
  ASSERT_TRUE(writable.getYearValue(300, expectedValues));

  const std::map<std::string, std::function<HRESULT(CKXBoFixedAssets&)>> writes = {
      {"master row", [](CKXBoFixedAssets& asset) { return asset.Update(); }},
      {"parameters", [](CKXBoFixedAssets& asset) { return asset.UpdateParams("2024"); }},
      {"year values", [](CKXBoFixedAssets& asset) { return asset.UpdateValues("2024"); }},
  };
  for (const auto& [what, write] : writes) {
    SCOPED_TRACE(what);
    // Each kind of write gets a new object that holds changes of all three kinds, so a refusal
    // cannot come from having nothing to write.
    CKXBoFixedAssets report(company_, nullptr);
    report.SetReadOnly(true);
    ASSERT_EQ(report.Goto(number), S_OK);
    report.SetFisYear("2024");
    CKXFixedAssetsCntrParamsEx params;
    ASSERT_TRUE(report.getParams(300, params));
    EXPECT_EQ(params.GetUseLife(), expectedParams.GetUseLife());
    EXPECT_EQ(params.GetDprTypID(), expectedParams.GetDprTypID());
    CKXFixedAssetsCntrValuesEx values;
    ASSERT_TRUE(report.getYearValue(300, values));
    EXPECT_EQ(values.GetAPCHist(), expectedValues.GetAPCHist());

    CKXFixedAssetsCntr row;
    report.GetData(row);
    row.SetDesc("Lathe, blue");
    report.SetData(row);
    params.SetUseLife(12);
    // Changes in memory are accepted on a read-only object as well. Only the write is refused, so
    // callers have to check the result of the write.
    ASSERT_EQ(report.updParamsItem(params), S_OK);
    values.SetSalvageV(CNQCurrency(600));
    ASSERT_EQ(report.updValuesItem(values), S_OK);
    const std::string before = Snapshot();
    EXPECT_TRUE(FAILED(write(report)));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_FALSE(company_->InTransaction());
  }
}

// The next year's rows of several assets just read, added together: each asset's rows under
// its number, known as stored afterwards (a later write updates them); a row of one of them
// stored meanwhile fails the write, and that table's rows of none are added.
TEST_F(FixedAssetsBoTest, NextYearRowsOfSeveralAssetsAreAddedTogether) {
  AddClass("AC1");
  const std::vector<std::string> numbers = {NewAsset("Lathe"), NewAsset("Press"),
                                            NewAsset("Drill")};
  // The unique_ptrs own the objects, and their addresses stay valid while the vector grows. The
  // second list holds plain pointers, as AddYearRowsOfAll takes them, and must not outlive the
  // first.
  std::vector<std::unique_ptr<CKXBoFixedAssets>> objects;
  std::vector<CKXBoFixedAssets*> assets;
  for (const std::string& number : numbers) {
    objects.push_back(std::make_unique<CKXBoFixedAssets>(company_, nullptr));
    CKXBoFixedAssets& asset = *objects.back();
    ASSERT_EQ(asset.Goto(number), S_OK);
    asset.SetFisYear("2024");
    for (long area : {100L, 300L}) {
      CKXFixedAssetsCntrParamsEx params;
      ASSERT_TRUE(asset.getParams(area, params));
      // The 2024 row is turned into a row of 2025 and put into the object as a new one. The object
      // itself stays on 2024, so the lookup for the next area still finds its source.
      params.SetFisYear("2025");
      params.SetRemLife(params.GetRemLife() - 12);
      ASSERT_EQ(asset.updParamsItem(params), S_OK);
      CKXFixedAssetsCntrValuesEx values;
      ASSERT_TRUE(asset.getYearValue(area, values));
      values.SetFisYear("2025");
      // The amount depends on the area, so a value stored under the wrong area would be noticed:
      // area 300 must hold 300,000.
      values.SetAPC(CNQCurrency(1000 * area));
      ASSERT_EQ(asset.updValuesItem(values), S_OK);
    }
    assets.push_back(&asset);
  }
  const auto stored = [&](const char* table) {
    // The inner select sorts the rows before they are joined, so the text can be compared with a
    // fixed order.
    return Text(std::string("SELECT GROUP_CONCAT(U_AsstNum || ':' || U_DprArID, ' ') FROM (SELECT "
                            "* FROM \"") +
                table + "\" WHERE U_FisYear = '2025' ORDER BY U_AsstNum, U_DprArID)");
  };
  // Another operation's row for the third asset, stored after the objects read their rows. It
  // collides with one of the rows about to be added.
  Exec("INSERT INTO \"@KX_OAMD3\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID) VALUES ('X', "
       "'X', '" + numbers[2] + "', '2025', 300)");
  EXPECT_TRUE(FAILED(CKXBoFixedAssets::AddYearRowsOfAll(assets, "2025")));
  EXPECT_EQ(stored("@KX_OAMD3"), numbers[2] + ":300");
  // The failed call is checked only for the values table, so rows of 2025 are cleared from both
  // tables before the next attempt.
  Exec("DELETE FROM \"@KX_OAMD2\" WHERE U_FisYear = '2025'");
  Exec("DELETE FROM \"@KX_OAMD3\" WHERE U_FisYear = '2025'");

  // The third asset leaves the list but stays owned by the other vector. The first two are used
  // again as they are, so the failed attempt must not have marked their rows as stored, or they
  // would not be inserted now.
  assets.pop_back();
  ASSERT_EQ(CKXBoFixedAssets::AddYearRowsOfAll(assets, "2025"), S_OK) << Log();
  const std::string both = numbers[0] + ":100 " + numbers[0] + ":300 " + numbers[1] + ":100 " +
                           numbers[1] + ":300";
  EXPECT_EQ(stored("@KX_OAMD2"), both);
  EXPECT_EQ(stored("@KX_OAMD3"), both);
  EXPECT_EQ(Text("SELECT CAST(U_APC AS INTEGER) FROM \"@KX_OAMD3\" WHERE U_FisYear = '2025' AND "
                 "U_AsstNum = '" + numbers[1] + "' AND U_DprArID = 300"),
            "300000");
  CKXBoFixedAssets& first = *assets.front();
  first.SetFisYear("2025");
  CKXFixedAssetsCntrValuesEx values;
  ASSERT_TRUE(first.getYearValue(100, values));
  // The joint write has to leave each object knowing its rows as stored. This single write then
  // changes the existing row, and the list of stored rows stays the same.
  values.SetAPC(CNQCurrency(5));
  ASSERT_EQ(first.updValuesItem(values), S_OK);
  EXPECT_EQ(first.UpdateValues("2025"), S_OK) << Log();
  EXPECT_EQ(stored("@KX_OAMD3"), both);
  EXPECT_EQ(Text("SELECT CAST(U_APC AS INTEGER) FROM \"@KX_OAMD3\" WHERE U_FisYear = '2025' AND "
                 "U_AsstNum = '" + numbers[0] + "' AND U_DprArID = 100"),
            "5");
}
