// Asset classes, their collections, depreciation areas, account determinations and the
// asset-transaction check, against a German company made by the company tool with the
// add-on's base and German database documents installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "addon/base/transaction_frame.h"
#include "addon/config/account_determination.h"
#include "addon/config/asset_class_collections.h"
#include "addon/config/asset_classes.h"
#include "addon/config/asset_transaction_check.h"
#include "addon/config/depreciation_areas.h"
#include "framework/db_def.h"
#include "framework/languages.h"
#include "framework/log.h"
#include "framework/persistence_exception.h"
#include "framework/persistent_collection_cache.h"
#include "framework/version.h"
#include "host/company/company_creator.h"
#include "host/data/company.h"
#include "host/data/items.h"
#include "host/data/recordset.h"
#include "host/data/sqlite_statement.h"
#include "platform/com_error.h"
#include "platform/resources.h"

namespace {

using QELtvbsCOM::ICompanyPtr;

// Reads the whole file in binary mode, so its bytes come back unchanged. A file that cannot be
// opened gives an empty string rather than an exception, so a missing log shows up as a failed
// search in a test and not as a crash.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The process id in the name keeps test processes that run at the same time from using each
// other's files: stem "kx_classes_template" in process 4711 gives "kx_classes_template_4711.db" in
// the system's temporary directory.
std::string TempPath(const std::string& stem, const std::string& extension) {
  return (std::filesystem::temp_directory_path() /
          (stem + "_" + std::to_string(::getpid()) + extension))
      .string();
}

// SQLite may keep a write-ahead log and its shared-memory index beside the database under these
// two suffixes. They have to go with the main file, or a new database of the same name could meet
// an old log. Removing a file that does not exist is no error here.
void RemoveDatabase(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

// A German company of the company tool with the add-on's tables and German data.
ICompanyPtr MakeGermanCompany(const std::string& path, bool segmented) {
  RemoveDatabase(path);
  host::company::CompanyCreationOptions options;
  options.country = "DE";
  options.year = 2024;
  options.segmented = segmented;
  ICompanyPtr company = host::company::CreateCompany(path, options);
  // The definition asks this callback for a document by its resource id. The text is handed over
  // as a string of its own, and an id without a resource gives nullopt instead of an empty
  // document.
  CNQDbDef definition(
      nullptr, company,
      [](long id) -> std::optional<std::string> {
        const auto resource = platform::FindResource(id, platform::ResourceKind::kHtml);
        return resource ? std::optional<std::string>(std::string(*resource)) : std::nullopt;
      },
      "KX", 3);
  // Every result other than S_OK, a positive one included, ends the set-up with an exception.
  // Otherwise the tests would run against a company with only part of the tables or data and fail
  // in places that say nothing about the cause.
  for (long document : {19501L, 19502L}) {
    if (definition.Create(document, false, CNQVersion()) != S_OK)
      throw _com_error(E_FAIL, "document not installed");
  }
  return company;
}

// The German company of the tests, made once and copied for each test.
std::string MakeTemplateCompany() {
  const std::string path = TempPath("kx_classes_template", ".db");
  // The returned pointer is dropped at once, so this function does not hold the company open while
  // the side files are deleted. SetUp copies the main file alone, so the data must have reached it
  // by then; SQLite moves the log into the main file when the last connection closes.
  MakeGermanCompany(path, false).reset();
  for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(path + suffix);
  return path;
}

// The same two letters in two types: the first chooses the language of texts, the second the
// country whose settings apply. Tests vary them separately, for example an English user in Germany
// or a German user with a Canadian company.
const CKXLanguage kGerman("DE");
const CKXCountry kGermany("DE");

// Gives each test its own copy of the template database, an open company on it and an empty set of
// record caches, with a log file the test can search. The two parameterised fixtures further down
// inherit all this; each suite builds and removes a template of its own, one after the other, in
// the shared static path.
class ConfigClassesAreasTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { template_ = MakeTemplateCompany(); }
  static void TearDownTestSuite() { RemoveDatabase(template_); }

  void SetUp() override {
    // A parameterised test's name holds a slash.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // With the slash left in,
    // "TheSaveChecksThePostingsInItsTransaction/line_item_in_the_other_area" would be taken as a
    // file inside a directory that does not exist, and the copy below would fail.
    std::replace(name.begin(), name.end(), '/', '_');
    path_ = TempPath("kx_classes_" + name, ".db");
    log_ = TempPath("kx_classes_" + name, ".log");
    // copy_file throws when its target exists, so what an aborted run of the same name left behind
    // has to go first.
    RemoveDatabase(path_);
    std::filesystem::copy_file(template_, path_);
    company_ = QELtvbsCOM::ICompany::Open(path_, "manager");
    // The caches are cleared through a static call and belong to no company object, so rows read
    // in an earlier test could otherwise answer for this test's database.
    Persistence::CDBRecordCache::ClearAllCaches();
    // A fatal failure here skips the test's body, but TearDown still runs and removes the files
    // made so far.
    ASSERT_EQ(CNQLogFile::Open(log_, NQLogLevel::kInfo), S_OK);
  }

  // The order matters: the log is closed before it is deleted, and the caches and the company are
  // let go before the database files are removed.
  void TearDown() override {
    CNQLogFile::Close();
    Persistence::CDBRecordCache::ClearAllCaches();
    company_.reset();
    RemoveDatabase(path_);
    std::filesystem::remove(log_);
  }

  std::string Log() const { return ReadFile(log_); }

  std::string Text(const std::string& sql) {
    host::data::Statement statement(*company_, sql);
    return statement.Step() ? statement.ColumnValue(0).ToString() : "<none>";
  }

  // Writes past the add-on's classes, so they learn nothing of the change. A test that changes a
  // row it has already read through them clears the record caches itself before reading again.
  void Execute(const std::string& sql) { host::data::Statement(*company_, sql).Run(); }

  // A class in group 101 with the DE tax groups and rows of areas 100 and 200.
  void AddClass(const std::string& code, const std::string& name, int acctDetn = 1004,
                const CKXCountry& country = kGermany) {
    CKXAssetClasses classes(company_, kGerman, country);
    CKXAssetClassesCntr assetClass;
    assetClass.SetItemCode(code);
    assetClass.SetItemName(name);
    assetClass.SetItmsGrpCod(101);
    assetClass.SetVatGroupPu("V2");
    assetClass.SetVatGourpSa("A2");
    assetClass.SetNumID(1);
    assetClass.SetLVA(CNQCurrency(800));
    classes.SetData(assetClass);
    // Area 100 is active and area 200 is not, so with the default determination StoredAreaRows
    // gives "100:Y:1004 200:N:1004". Many expectations below start from exactly this state.
    for (int area : {100, 200}) {
      CKXAssetClassesCntrEvalParams row;
      row.SetItemCode(code);
      row.SetDprArID(area);
      row.SetActive(area == 100);
      row.SetAcctDetn(acctDetn);
      row.SetDprTypID("LIN");
      row.SetUseLife(60);
      classes.SetEvalParams(row);
    }
    CKXAssetClassesCntrUserFields label;
    label.SetItemCode(code);
    label.SetFieldID("User01");
    label.SetLang("DE");
    label.SetDesc("Standort");
    classes.SetUserField(label);
    // A fatal assertion in a helper leaves only the helper; the calling test goes on and fails
    // later at its own checks. The log printed here holds the actual reason.
    ASSERT_EQ(classes.Add(), S_OK) << Log();
  }

  // The number serves as code, name and asset number at once, which is enough to tie an asset to
  // its class. The values are joined into the SQL text as they are, so they must not contain an
  // apostrophe.
  void AddAsset(const std::string& number, const std::string& assetClass) {
    Execute("INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_ItemCode) VALUES ('" + number +
            "', '" + number + "', '" + number + "', '" + assetClass + "')");
  }

  void AddLineItem(const std::string& document, int area, const std::string& asset) {
    // The key is made of document and area, so document "D1" in area 200 is stored as "D1-200".
    // Two items for the same asset and area therefore need different document names.
    const std::string code = document + "-" + std::to_string(area);
    Execute(
        "INSERT INTO \"@KX_ODOC3\" (Code, Name, U_DocNum, U_PosNum, U_DprArID, U_Account) "
        "VALUES ('" +
        code + "', '" + code + "', '" + document + "', 1, " + std::to_string(area) + ", '" + asset +
        "')");
  }

  // The stored area rows of a class as "area:active:determination" in key order.
  std::string StoredAreaRows(const std::string& code) {
    // The inner query sorts before group_concat joins the rows, so the text can be compared as a
    // whole. The flag appears as stored, Y or N, and a class without area rows gives an empty
    // string.
    return Text(
        "SELECT group_concat(U_DprArID || ':' || U_Active || ':' || U_AcctDetn, ' ') FROM "
        "(SELECT * FROM \"@KX_CCLSDPA\" WHERE U_ItemCode = '" +
        code + "' ORDER BY U_DprArID)");
  }

  static inline std::string template_;
  std::string path_;
  std::string log_;
  ICompanyPtr company_;
};

// --- depreciation areas ----------------------------------------------------------------------

TEST_F(ConfigClassesAreasTest, DefaultAreasFindMainPostingAndDerivedArea) {
  CKXDeprAreas areas(company_, kGerman, kGermany, false);
  // A new object already carries this error before anything has failed, so callers have to go by
  // the result of a call and not by the error number alone.
  EXPECT_EQ(areas.GetLastErrorNumber(), 20001);
  EXPECT_EQ(areas.GetLastErrorMessage(), "Unknown error");
  ASSERT_EQ(areas.GotoMainArea(), S_OK);
  EXPECT_EQ(areas.GetDprArID(), 100);
  EXPECT_TRUE(areas.IsPostGL());
  EXPECT_EQ(areas.GetDrvdArea(), 300);
  std::string name;
  areas.GetDisplayName(name);
  EXPECT_EQ(name, "Handelsrecht");

  // The search returns both halves of the pair: the area that posts to the ledger and the area
  // derived from it, here 100 and 300.
  int posting = 0;
  int derived = 0;
  EXPECT_TRUE(areas.FindPostingAreaWithDerived(posting, derived));
  EXPECT_EQ(posting, 100);
  EXPECT_EQ(derived, 300);
  int area = -1;
  EXPECT_TRUE(areas.FindAreaByDerivedArea(300, area));
  EXPECT_EQ(area, 100);
  // Set to a value no area has, to show that a search without a match leaves the caller's variable
  // alone instead of writing 0 into it.
  area = -1;
  EXPECT_FALSE(areas.FindAreaByDerivedArea(999, area));
  EXPECT_EQ(area, -1);

  // The last argument limits the object to derived areas. Area 300 is the only one, so the step
  // after First finds nothing more.
  CKXDeprAreas derivedOnly(company_, kGerman, kGermany, true);
  ASSERT_EQ(derivedOnly.First(), S_OK);
  EXPECT_EQ(derivedOnly.GetDprArID(), 300);
  EXPECT_NE(derivedOnly.Next(), S_OK);

  // A user language without texts for the country reads the areas' default names.
  CKXDeprAreas english(company_, CKXLanguage("EN"), kGermany, false);
  ASSERT_EQ(english.Goto(200), S_OK);
  english.GetDisplayName(name);
  EXPECT_EQ(name, "Cost-accounting");
  // The empty language shows that no translated text was found for this user and that the name
  // above came from the area record itself.
  EXPECT_EQ(english.getCntr()->GetLang(), "");
}

TEST_F(ConfigClassesAreasTest, SecondPostingBookOrDerivedAreaIsRefused) {
  struct Case {
    int area_type;
    bool post_gl;
    long error;
    const char* message;
  };
  // Each row would add area 400 beside the installed ones. The first collides with area 100
  // because it posts to the ledger, the second through its type alone although it does not post,
  // and the third because area 300 is already the derived one. The message names the area that is
  // in the way.
  const Case cases[] = {
      {2, true, 20234,
       "There is already another depreciation area 100 to be posted into the general ledger"},
      {1, false, 20234,
       "There is already another depreciation area 100 to be posted into the general ledger"},
      {3, false, 20237,
       "There is already another depreciation area 300 to be defined as a derived depreciation "
       "area"},
  };
  for (const Case& c : cases) {
    // A new object for each case, so an error number left by the case before cannot satisfy the
    // checks.
    CKXDeprAreas areas(company_, kGerman, kGermany, false);
    CKXDeprAreasCntr area;
    area.SetDprArID(400);
    area.SetDefName("Tax");
    area.SetAreaType(c.area_type);
    area.SetPostGL(c.post_gl);
    areas.SetData(area);
    EXPECT_EQ(areas.Add(), E_FAIL) << c.area_type;
    EXPECT_EQ(areas.GetLastErrorNumber(), c.error);
    EXPECT_EQ(areas.GetLastErrorMessage(), c.message);
    EXPECT_FALSE(areas.Exists(400));
    // The refusal must leave no transaction open on the company, or the next case would run inside
    // it and its result would depend on this one.
    EXPECT_FALSE(company_->InTransaction());
  }
  // A German user reads the refusal in German.
  nq::SetUserLanguage(nq::kLanguageGerman);
  {
    // The object is built with the same language as in the loop above, yet the message changes.
    // The text of a refusal follows the user language set for the process, while the object's
    // language selects the names of the areas.
    CKXDeprAreas areas(company_, kGerman, kGermany, false);
    CKXDeprAreasCntr area;
    area.SetDprArID(400);
    area.SetDefName("Tax");
    area.SetAreaType(3);
    areas.SetData(area);
    EXPECT_EQ(areas.Add(), E_FAIL);
    EXPECT_EQ(areas.GetLastErrorMessage(),
              "Es gibt bereits einen anderen Abschreibungsbereich 300, der als abgeleiteter "
              "Abschreibungsbereich definiert ist");
  }
  // The user language outlives the test and SetUp does not reset it. The checks in the block above
  // are the kind that continue after a failure, so a wrong message there does not skip this line
  // and leave German set for later tests.
  nq::SetUserLanguage(nq::kLanguageEnglish);
  // Area 100 itself passes its own checks.
  CKXDeprAreas areas(company_, kGerman, kGermany, false);
  ASSERT_EQ(areas.Goto(100), S_OK);
  CKXDeprAreasCntr main;
  // The stored record is copied out, changed and handed back, so fields not set here keep their
  // values. The area is both the posting area and the book area, but the checks for a second one
  // must not count the record being saved.
  areas.GetData(main);
  main.SetDefName("Book");
  main.SetLang("DE");
  main.SetCountry("DE");
  main.SetDesc("Handelsbilanz");
  areas.SetData(main);
  EXPECT_EQ(areas.Update(), S_OK) << Log();
  // One update writes two tables: the default name goes to the area's own row, the description to
  // the row for its language and country.
  EXPECT_EQ(Text("SELECT U_DefName FROM \"@KX_CDPA\" WHERE U_DprArID = 100"), "Book");
  EXPECT_EQ(Text("SELECT U_Desc FROM \"@KX_CDPA1\" WHERE U_DprArID = 100 AND U_Lang = 'DE'"),
            "Handelsbilanz");
}

TEST_F(ConfigClassesAreasTest, AddingAndDeletingAnAreaKeepsEveryClassInStep) {
  AddClass("AC1", "Maschinen");
  AddClass("AC2", "Fahrzeuge");
  CKXDeprAreas areas(company_, kGerman, kGermany, false);
  CKXDeprAreasCntr area;
  area.SetDprArID(400);
  area.SetDefName("Tax");
  area.SetLang("DE");
  area.SetCountry("DE");
  area.SetDesc("Steuer");
  areas.SetData(area);
  ASSERT_EQ(areas.Add(), S_OK) << Log();
  EXPECT_EQ(areas.GetDprArID(), 400);
  // The new area gets a row in each class, switched off and without a determination, so nothing
  // starts to depreciate before someone sets it up. The rows of areas 100 and 200 stay as they
  // were.
  EXPECT_EQ(StoredAreaRows("AC1"), "100:Y:1004 200:N:1004 400:N:0");
  EXPECT_EQ(StoredAreaRows("AC2"), "100:Y:1004 200:N:1004 400:N:0");
  EXPECT_EQ(Text("SELECT U_DprTypID || '/' || U_UseLife FROM \"@KX_CCLSDPA\" WHERE U_DprArID = "
                 "400 AND U_ItemCode = 'AC1'"),
            "/0");
  // The answer is for the area the object stands on. After Add that is 400, whose class rows are
  // all inactive; after moving to 100 the active rows of both classes count.
  EXPECT_FALSE(areas.hasActiveAssigntmentClasses());
  ASSERT_EQ(areas.Goto(100), S_OK);
  EXPECT_TRUE(areas.hasActiveAssigntmentClasses());

  ASSERT_EQ(areas.Goto(400), S_OK);
  ASSERT_EQ(areas.Delete(), S_OK) << Log();
  EXPECT_FALSE(areas.Exists(400));
  // Deleting the area takes away the row it added to the class, and the check below shows that its
  // translated texts go too. The classes are left as they were before the area existed.
  EXPECT_EQ(StoredAreaRows("AC1"), "100:Y:1004 200:N:1004");
  EXPECT_EQ(Text("SELECT count(*) FROM \"@KX_CDPA1\" WHERE U_DprArID = 400"), "0");
}

TEST_F(ConfigClassesAreasTest, StoredCodesOutsideTheirRangeReadAsZero) {
  EXPECT_EQ(AreaTypeFromInt(7), 0);
  EXPECT_EQ(RetMethFromInt(3), 0);
  // The third conversion accepts 3 while the retirement one above turns it into 0, so the
  // permitted range differs from field to field.
  EXPECT_EQ(PostModeFromInt(3), 3);
  EXPECT_EQ(AssetTypeFromInt(7), 0);
  Execute("UPDATE \"@KX_CDPA\" SET U_AreaType = 7, U_RetMeth = 3 WHERE U_DprArID = 200");
  // Removing the translated texts and then the default name takes away both sources of a display
  // name. What remains is the area's number, so the name of area 200 reads "200" and is never
  // blank.
  Execute("DELETE FROM \"@KX_CDPA1\" WHERE U_DprArID = 200");
  Execute("UPDATE \"@KX_CDPA\" SET U_DefName = '' WHERE U_DprArID = 200");
  CKXDeprAreas areas(company_, kGerman, kGermany, false);
  ASSERT_EQ(areas.Goto(200), S_OK);
  EXPECT_EQ(areas.getCntr()->GetAreaType(), 0);
  EXPECT_EQ(areas.getCntr()->GetRetMeth(), 0);
  std::string name;
  areas.GetDisplayName(name);
  EXPECT_EQ(name, "200");
  EXPECT_EQ(areas.Goto(999), E_FAIL);
  EXPECT_EQ(areas.GetDprArID(), 0);
  // A failed Goto puts a cleared record in place of the old one. Area 200 read as type 0 just
  // before, so the 2 here is the default of a new record and not something left over.
  EXPECT_EQ(areas.getCntr()->GetAreaType(), 2);
  EXPECT_TRUE(areas.getCntr()->GetDirectDp());
}

// --- asset classes ---------------------------------------------------------------------------

TEST_F(ConfigClassesAreasTest, ClassIsStoredAsHostItemWithItsRowsAndReadBack) {
  // Longer than the short name can hold: the full name comes back with all 100 characters, the
  // short name with the first 40.
  const std::string longName(100, 'M');
  AddClass("AC1", longName);
  EXPECT_EQ(Text("SELECT U_KX_IsFA || '/' || U_KX_TypID || '/' || U_KX_NumID || '/' || "
                 "VatGroupPu FROM OITM WHERE ItemCode = 'AC1'"),
            "Y/1/1/V2");
  CKXAssetClasses classes(company_, kGerman, kGermany);
  ASSERT_EQ(classes.Goto("AC1"), S_OK);
  EXPECT_EQ(classes.GetItemName(), longName);
  EXPECT_EQ(classes.GetShortName(), std::string(40, 'M'));
  EXPECT_EQ(classes.GetLVA(), CNQCurrency(800));
  EXPECT_EQ(classes.GetEvalParamsCount(), 2);
  CKXAssetClassesCntrEvalParams row;
  // Valid positions run from 0 to count minus 1, here 0 and 1. One below and one above are
  // refused, and the row passed in still has area 0, so nothing was written to it.
  EXPECT_FALSE(classes.GetEvalParamsAt(-1, row));
  EXPECT_FALSE(classes.GetEvalParamsAt(2, row));
  EXPECT_EQ(row.GetDprArID(), 0);
  ASSERT_TRUE(classes.GetEvalParamsAt(1, row));
  EXPECT_EQ(row.GetDprArID(), 200);
  // A marker in the caller's row: the class has no row for area 300, and a search by area that
  // finds nothing must leave the row as it was.
  row.SetDprTypID("keep");
  EXPECT_FALSE(classes.GetEvalParams(300, row));
  EXPECT_EQ(row.GetDprTypID(), "keep");
  ASSERT_EQ(classes.GetUserFieldsCount(), 1);
  CKXAssetClassesCntrUserFields label;
  ASSERT_TRUE(classes.GetUserFieldAt(0, label));
  EXPECT_EQ(label.GetDesc(), "Standort");

  // An item that is no asset class is not found.
  EXPECT_EQ(classes.Goto("I0001"), E_FAIL);
  EXPECT_EQ(classes.GetItemCode(), "");
  EXPECT_TRUE(classes.getCntr() != nullptr);
  // After the failed Goto the object holds a usable empty record, not a null one. It already
  // carries the asset class flag and type 1, as a class about to be entered needs them.
  CKXAssetClassesCntr cleared;
  classes.GetData(cleared);
  EXPECT_TRUE(cleared.GetIsFA());
  EXPECT_EQ(cleared.GetTypID(), 1);

  // Update: a changed row and a new one are stored; labels of other languages stay.
  Execute(
      "INSERT INTO \"@KX_CUDF1\" (Code, Name, U_ItemCode, U_FieldID, U_Lang, U_Desc) VALUES "
      "('L1', 'L1', 'AC1', 'User01', 'EN', 'Location')");
  ASSERT_EQ(classes.Goto("AC1"), S_OK);
  ASSERT_TRUE(classes.GetEvalParams(200, row));
  row.SetActive(true);
  classes.SetEvalParams(row);
  // The label still holds the code, field and language read from the database above, so only its
  // text changes and the update hits the German row.
  label.SetDesc("Ort");
  classes.SetUserField(label);
  ASSERT_EQ(classes.Update(), S_OK) << Log();
  // Only the flag of area 200 changed. The row of area 100 was not touched in the object and must
  // come through the update unchanged.
  EXPECT_EQ(StoredAreaRows("AC1"), "100:Y:1004 200:Y:1004");
  EXPECT_EQ(Text("SELECT group_concat(U_Lang || '=' || U_Desc, ' ') FROM \"@KX_CUDF1\" WHERE "
                 "U_ItemCode = 'AC1'"),
            "DE=Ort EN=Location");
}

TEST_F(ConfigClassesAreasTest, ClassWithAssetsCannotBeDeletedAndDeleteRemovesEverything) {
  AddClass("AC1", "Maschinen");
  AddClass("AC2", "Fahrzeuge");
  AddAsset("100001", "AC1");
  CKXAssetClasses classes(company_, kGerman, kGermany);
  ASSERT_EQ(classes.Goto("AC1"), S_OK);
  // The question is put to the record the object stands on: the one asset belongs to AC1, so the
  // answer turns to false after moving to AC2.
  EXPECT_TRUE(classes.hasAssignmentAssets());
  ASSERT_EQ(classes.Goto("AC2"), S_OK);
  EXPECT_FALSE(classes.hasAssignmentAssets());
  EXPECT_FALSE(classes.checkItemSubCount());  // the company has one warehouse
  // A second warehouse row for the item makes the answer true; a single one, which an item of a
  // company with one warehouse has, does not count.
  Execute("INSERT INTO OITW (ItemCode, WhsCode) VALUES ('AC2', '02')");
  EXPECT_TRUE(classes.checkItemSubCount());
  Execute(
      "INSERT INTO \"@KX_CUDF1\" (Code, Name, U_ItemCode, U_FieldID, U_Lang, U_Desc) VALUES "
      "('L1', 'L1', 'AC2', 'User01', 'EN', 'Location')");
  // Deletes the class the object stands on, AC2. Unlike an update, which leaves labels of other
  // languages in place, it also removes the English label inserted just above, along with the area
  // rows and the host's item.
  ASSERT_EQ(classes.Delete(), S_OK) << Log();
  EXPECT_FALSE(classes.Exists("AC2"));
  EXPECT_EQ(Text("SELECT count(*) FROM OITM WHERE ItemCode = 'AC2'"), "0");
  EXPECT_EQ(Text("SELECT count(*) FROM \"@KX_CCLSDPA\" WHERE U_ItemCode = 'AC2'"), "0");
  EXPECT_EQ(Text("SELECT count(*) FROM \"@KX_CUDF1\" WHERE U_ItemCode = 'AC2'"), "0");
  EXPECT_TRUE(classes.Exists("AC1"));
}

TEST_F(ConfigClassesAreasTest, FailedHostItemWriteRollsBackEveryRow) {
  AddClass("AC1", "Maschinen");
  CKXAssetClasses classes(company_, kGerman, kGermany);
  // A class whose item group does not exist: the host refuses the item, no row stays.
  CKXAssetClassesCntr refused;
  refused.SetItemCode("AC2");
  refused.SetItemName("Ohne Gruppe");
  // No such item group exists, so the host refuses the item itself. The area row set below is
  // valid, which makes it a good witness: if it were found afterwards, the rollback would have
  // missed it.
  refused.SetItmsGrpCod(999);
  classes.SetData(refused);
  CKXAssetClassesCntrEvalParams row;
  row.SetItemCode("AC2");
  row.SetDprArID(100);
  classes.SetEvalParams(row);
  EXPECT_EQ(classes.Add(), E_FAIL);
  EXPECT_NE(Log().find("Add failed."), std::string::npos);
  EXPECT_NE(Log().find("RQ-API: ErrNo="), std::string::npos);
  // The host's own reason reaches the caller through the object's last error, not only through the
  // log.
  EXPECT_EQ(classes.GetLastErrorMessage(), "Item group 999 does not exist");
  EXPECT_EQ(StoredAreaRows("AC2"), "");
  EXPECT_FALSE(company_->InTransaction());
  // A code that exists, or one longer than the tables hold, is refused before any write and
  // the last error says why.
  struct Case {
    const char* code;
    const char* reason;
  };
  // The first code belongs to the class made above. The second has 22 characters where 20 fit, and
  // it has to be refused as a whole because a shortened code could name another class.
  for (const Case& c : {Case{"AC1", "Asset class 'AC1' exists already"},
                        Case{"AC3-SHELVES-AND-BOARDS",
                             "The code 'AC3-SHELVES-AND-BOARDS' is longer than 20 characters"}}) {
    CKXAssetClassesCntr duplicate;
    duplicate.SetItemCode(c.code);
    duplicate.SetItemName("Doppelt");
    duplicate.SetItmsGrpCod(101);
    classes.SetData(duplicate);
    EXPECT_EQ(classes.Add(), E_FAIL) << c.code;
    EXPECT_EQ(classes.GetLastErrorMessage(), c.reason);
  }
  EXPECT_EQ(StoredAreaRows("AC1"), "100:Y:1004 200:N:1004");
  // The pattern would also find the long code if it had been cut to fit, so this rules out a
  // silent truncation as well as a full write.
  EXPECT_EQ(Text("SELECT count(*) FROM OITM WHERE ItemCode LIKE 'AC3%'"), "0");
  CKXAssetClassesCntr duplicate;
  // Starts from an empty record with only code and name. With the item row deleted beneath it,
  // Update has nothing to change and must fail and log the code instead of creating the item
  // again.
  duplicate.SetItemCode("AC1");
  // Updating a class whose item is gone.
  Execute("DELETE FROM OITM WHERE ItemCode = 'AC1'");
  duplicate.SetItemName("Weg");
  classes.SetData(duplicate);
  EXPECT_EQ(classes.Update(), E_FAIL);
  EXPECT_NE(Log().find("Asset class AC1 not found!"), std::string::npos);
}

TEST_F(ConfigClassesAreasTest, CanadianClassWritesNoTaxGroups) {
  CKXAssetClasses classes(company_, kGerman, CKXCountry("CA"));
  CKXAssetClassesCntr assetClass;
  assetClass.SetItemCode("CA1");
  assetClass.SetItemName("Equipment");
  assetClass.SetItmsGrpCod(101);
  assetClass.SetVatGroupPu("V2");
  assetClass.SetVatGourpSa("A2");
  classes.SetData(assetClass);
  ASSERT_EQ(classes.Add(), S_OK) << Log();
  // The same tax groups are set as for a German class, but for Canada neither reaches the item and
  // the tax type is N. The coalesce calls let NULL and an empty text pass alike.
  EXPECT_EQ(Text("SELECT TaxType || '/' || coalesce(VatGroupPu, '') || '/' || "
                 "coalesce(VatGourpSa, '') FROM OITM WHERE ItemCode = 'CA1'"),
            "N//");
}

TEST_F(ConfigClassesAreasTest, CreateCopyFilesTheRowsUnderTheCopyCode) {
  AddClass("AC1", "Maschinen");
  CKXAssetClasses classes(company_, kGerman, kGermany);
  ASSERT_EQ(classes.Goto("AC1"), S_OK);
  ASSERT_EQ(classes.CreateCopy(true), S_OK);
  EXPECT_EQ(classes.GetItemCode(), "?");
  EXPECT_EQ(classes.GetItemName(), "Maschinen");
  // The copy's rows can be found under the placeholder code while those of the original are still
  // there, so both sets can be asked for by code. The count below is 2 and not 4.
  EXPECT_TRUE(classes.hasEvalParams("?", 100));
  EXPECT_TRUE(classes.hasEvalParams("?", 200));
  EXPECT_TRUE(classes.hasEvalParams("AC1", 100));
  ASSERT_EQ(classes.GetEvalParamsCount(), 2);
  CKXAssetClassesCntrEvalParams row;
  ASSERT_TRUE(classes.GetEvalParams(100, row));
  // The code inside the row has changed with the code it is filed under; everything else, such as
  // the determination, is carried over from the original.
  EXPECT_EQ(row.GetItemCode(), "?");
  EXPECT_EQ(row.GetAcctDetn(), 1004);
  ASSERT_EQ(classes.GetUserFieldsCount(), 1);

  // Without renaming the code stays; the rows are filed under "?" all the same.
  ASSERT_EQ(classes.Goto("AC1"), S_OK);
  ASSERT_EQ(classes.CreateCopy(false), S_OK);
  EXPECT_EQ(classes.GetItemCode(), "AC1");
  EXPECT_TRUE(classes.hasEvalParams("?", 200));
}

TEST_F(ConfigClassesAreasTest, AreaRowsAreAddressedByTheServerTypesTableName) {
  AddClass("AC1", "Maschinen");
  for (int type : {QELtvbsCOM::kServerTypeFetchFirst, QELtvbsCOM::kServerTypeRowCount,
                   QELtvbsCOM::kServerTypeQuoted, QELtvbsCOM::kDefaultServerType}) {
    // Changes only the server type the company reports; the database stays the same SQLite file.
    // So the counts must agree for each type, whichever table name the query uses.
    company_->SetDbServerType(type);
    // The arguments after the company are the largest number of rows, the area, the depreciation
    // type and the determination. Zero or an empty text leaves out that restriction, so this reads
    // both rows of the class.
    CKXAssetClassesPColEvalParams rows(company_, 0, 0, std::string(), 0);
    EXPECT_STREQ(CKXAssetClassesPColEvalParams::TableName(type),
                 type == 2 ? "@KX_CCLSD" : "@KX_CCLSDPA");
    EXPECT_EQ(rows.GetRecordCount(), 2) << type;
    // Area 100 with a type: only the active rows of the area, the type is ignored.
    CKXAssetClassesPColEvalParams active(company_, 0, 100, "OTHER", 0);
    EXPECT_EQ(active.GetRecordCount(), 1) << type;
    // Without an area the depreciation type does filter, and it does not look at the active flag:
    // the inactive row of area 200 counts too.
    CKXAssetClassesPColEvalParams byType(company_, 0, 0, "LIN", 0);
    EXPECT_EQ(byType.GetRecordCount(), 2) << type;
    // Both rows name determination 1004, so the result of 1 comes from the row limit and not from
    // the filter.
    CKXAssetClassesPColEvalParams limited(company_, 1, 0, std::string(), 1004);
    EXPECT_EQ(limited.GetRecordCount(), 1) << type;
    CKXAssetClasses classes(company_, kGerman, kGermany);
    ASSERT_EQ(classes.Goto("AC1"), S_OK) << type;
    EXPECT_EQ(classes.GetEvalParamsCount(), 2) << type;
  }
}

TEST_F(ConfigClassesAreasTest, LowerCaseFlagsReadAsNo) {
  AddClass("AC1", "Maschinen");
  // Only a capital Y counts as yes. The row is still found, but its active flag reads as false;
  // the type 7 stored below lies outside its range and reads as 0.
  Execute("UPDATE \"@KX_CCLSDPA\" SET U_Active = 'y' WHERE U_ItemCode = 'AC1'");
  Execute("UPDATE OITM SET U_KX_TypID = 7 WHERE ItemCode = 'AC1'");
  CKXAssetClasses classes(company_, kGerman, kGermany);
  ASSERT_EQ(classes.Goto("AC1"), S_OK);
  EXPECT_EQ(classes.GetTypID(), 0);
  CKXAssetClassesCntrEvalParams row;
  ASSERT_TRUE(classes.GetEvalParams(100, row));
  EXPECT_FALSE(row.GetActive());
  Execute("UPDATE OITM SET U_KX_IsFA = 'y' WHERE ItemCode = 'AC1'");
  // The item has just been read, so a cached copy with the old flag could answer the next Goto.
  // Clearing the caches makes it read the changed row, which no longer counts as an asset class.
  Persistence::CDBRecordCache::ClearAllCaches();
  EXPECT_EQ(classes.Goto("AC1"), E_FAIL);
}

// --- account determination --------------------------------------------------------------------

TEST_F(ConfigClassesAreasTest, GermanClassFindsItsAccountDeterminationWithAccountNames) {
  AddClass("AC1", "Maschinen", 1004);
  CKXAccountDetermination determinations(nullptr, company_, true);
  KXCDTN_Array row;
  // The search goes from the class and area to the area row's determination number, and from there
  // to the determination itself. AC1 names 1004 in area 100, and the installed data describe that
  // as machines.
  ASSERT_EQ(determinations.FindByAssetClass("AC1", 100, row), S_OK) << Log();
  EXPECT_EQ(row.GetAcctDetn(), "1004");
  EXPECT_EQ(row.GetDesc(), "SKR03 - Maschinen");
  EXPECT_EQ(row.GetAcBalanc(), "0210");
  EXPECT_EQ(row.GetAccountName(kxCdtnAcBalanc),
            Text("SELECT AcctName FROM OACT WHERE AcctCode = '0210'"));
  // Without this check the comparison above would also pass if the name were empty on both sides.
  EXPECT_FALSE(row.GetAccountName(kxCdtnAcBalanc).empty());

  KXCDTN_Array untouched;
  untouched.Set(kxCdtnDesc, "keep");
  // Two kinds of not found: a known class without a row for the area gives S_FALSE and leaves the
  // caller's row alone, whereas an unknown class is an error.
  EXPECT_EQ(determinations.FindByAssetClass("AC1", 300, untouched), S_FALSE);
  EXPECT_EQ(untouched.GetDesc(), "keep");
  EXPECT_EQ(determinations.FindByAssetClass("NOPE", 100, untouched), E_FAIL);

  EXPECT_TRUE(determinations.hasAssignmentAssetClasses(1004));
  EXPECT_FALSE(determinations.hasAssignmentAssetClasses(1005));
  EXPECT_TRUE(determinations.hasAssignmentAssetClasses(0));  // any class row at all

  // Without names the row keeps what the caller had in them.
  CKXAccountDetermination noNames(nullptr, company_, false);
  KXCDTN_Array plain;
  plain.SetAccountName(kxCdtnAcBalanc, "mine");
  ASSERT_EQ(noNames.Find("1005", plain), S_OK);
  EXPECT_EQ(plain.GetAccountName(kxCdtnAcBalanc), "mine");
  // A missing determination is no error for the caller, only S_FALSE, but the log records which
  // number was looked for.
  EXPECT_EQ(noNames.Find("4711", plain), S_FALSE);
  EXPECT_NE(Log().find("Failed to find in @KX_CDTN [U_AcctDetn='4711']"), std::string::npos);
}

TEST_F(ConfigClassesAreasTest, AccountDeterminationsBrowseAndChange) {
  CKXAccountDetermination determinations(nullptr, company_, false);
  KXCDTN_Array row;
  // The number of determinations the German data document installs. The queries of the choose
  // lists further down count on the same 16.
  EXPECT_EQ(determinations.GetRecordCount(), 16);
  ASSERT_EQ(determinations.Next(row), S_OK);  // the first Next starts at the first row
  const std::string first = row.GetAcctDetn();
  ASSERT_EQ(determinations.Next(row), S_OK);
  EXPECT_NE(row.GetAcctDetn(), first);
  ASSERT_EQ(determinations.Last(row), S_OK);
  // Stepping past the end gives S_FALSE and clears the caller's row instead of leaving the last
  // record in it. A cleared record has number 0 and a single blank as its description.
  EXPECT_EQ(determinations.Next(row), S_FALSE);
  EXPECT_EQ(row.GetAcctDetn(), "0");
  EXPECT_EQ(row.GetDesc(), " ");

  KXCDTN_Array added;
  determinations.ClearRecord(added);
  // The record has two identifiers: the code X7 is its key in the table, the number 7 is what
  // classes refer to. Find takes the number, Delete takes the code.
  added.Set(kxCdtnCode, "X7");
  added.Set(kxCdtnName, "X7");
  added.Set(kxCdtnAcctDetn, "7");
  added.Set(kxCdtnDesc, "Neu");
  added.Set(kxCdtnAcBalanc, "0210");
  ASSERT_EQ(determinations.Add(added), S_OK) << Log();
  // Another object finds it; a second add of the same id fails with 1 and stores nothing.
  CKXAccountDetermination other(nullptr, company_, false);
  KXCDTN_Array found;
  ASSERT_EQ(other.Find("7", found), S_OK);
  EXPECT_EQ(found.GetDesc(), "Neu");
  // A new code with the old number, so the table's key does not collide and the refusal can only
  // come from the number being taken.
  added.Set(kxCdtnCode, "X8");
  EXPECT_EQ(determinations.Add(added), S_FALSE);
  EXPECT_NE(Log().find("Failed to insert into @KX_CDTN [Code=X8],Error: "), std::string::npos);
  found.Set(kxCdtnDesc, "Geaendert");
  ASSERT_EQ(other.Update(found), S_OK) << Log();
  EXPECT_EQ(Text("SELECT U_Desc FROM \"@KX_CDTN\" WHERE U_AcctDetn = 7"), "Geaendert");
  ASSERT_EQ(other.Delete("X7"), S_OK);
  // Updating a record that is gone is an error, while deleting it again below gives only S_FALSE.
  // Callers that test for failure alone notice the first but not the second.
  EXPECT_EQ(other.Update(found), Persistence::NQ_E_RECORDNOTFOUND);
  EXPECT_NE(Log().find("Failed to update @KX_CDTN [Code=X7]"), std::string::npos);
  EXPECT_EQ(Text("SELECT count(*) FROM \"@KX_CDTN\" WHERE U_AcctDetn = 7"), "0");
  EXPECT_EQ(other.Delete("X7"), S_FALSE);
  EXPECT_FALSE(company_->InTransaction());
}

TEST_F(ConfigClassesAreasTest, ChooseListQueriesRunInEveryDialect) {
  const std::string titles[] = {"Code", "Name"};
  // Each server type makes the class write its SQL in another form. Running the text against the
  // test database shows that it is valid, which a comparison of strings could not.
  for (int type : {QELtvbsCOM::kServerTypeFetchFirst, QELtvbsCOM::kServerTypeRowCount,
                   QELtvbsCOM::kServerTypeQuoted, QELtvbsCOM::kDefaultServerType}) {
    company_->SetDbServerType(type);
    CKXAccountDetermination determinations(nullptr, company_, false);
    auto recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
    std::string sql;
    ASSERT_EQ(determinations.FindAccount(titles, 2, "021", sql), S_OK);
    // A typed beginning without a wildcard is searched as a prefix, so "021" also finds account
    // 0210.
    EXPECT_NE(sql.find("LIKE '021%'"), std::string::npos) << sql;
    ASSERT_EQ(recordset->DoQuery(sql), S_OK) << sql;
    EXPECT_GE(recordset->RecordCount(), 1) << sql;
    // Typed apostrophes stay inside the pattern.
    ASSERT_EQ(determinations.FindAccount(titles, 2, "0'; DROP TABLE OACT; --", sql), S_OK);
    ASSERT_EQ(recordset->DoQuery(sql), S_OK) << sql;
    EXPECT_EQ(recordset->RecordCount(), 0);

    ASSERT_EQ(determinations.FindAcctDetn(titles, 2, "1004", sql), S_OK);
    // A plain number is compared for equality, so 1004 finds exactly one record and not others
    // that merely begin with it.
    EXPECT_NE(sql.find(" U_AcctDetn = 1004"), std::string::npos) << sql;
    ASSERT_EQ(recordset->DoQuery(sql), S_OK) << sql;
    EXPECT_EQ(recordset->RecordCount(), 1);
    ASSERT_EQ(determinations.FindAcctDetn(titles, 2, "%", sql), S_OK);
    // A lone percent sign matches everything, so the condition is left out altogether and all 16
    // determinations are listed.
    EXPECT_EQ(sql.find("WHERE"), std::string::npos) << sql;
    ASSERT_EQ(recordset->DoQuery(sql), S_OK) << sql;
    EXPECT_EQ(recordset->RecordCount(), 16);
    // The text ends its quotation early and adds a condition that is true for each row. Zero rows
    // show that it was searched for as text; had it become part of the SQL, all 16 would have come
    // back.
    ASSERT_EQ(determinations.FindAcctDetn(titles, 2, "100%' OR '1'='1", sql), S_OK);
    ASSERT_EQ(recordset->DoQuery(sql), S_OK) << sql;
    EXPECT_EQ(recordset->RecordCount(), 0);
    // With a wildcard the number is matched as a pattern, and 8 of the 16 determinations begin
    // with 100.
    ASSERT_EQ(determinations.FindAcctDetn(titles, 2, "100%", sql), S_OK);
    ASSERT_EQ(recordset->DoQuery(sql), S_OK) << sql;
    EXPECT_EQ(recordset->RecordCount(), 8);
  }
  EXPECT_TRUE(std::filesystem::exists(path_));
}

TEST_F(ConfigClassesAreasTest, SegmentedChartSearchesTheFormatCodeWithoutDashes) {
  // The shared template has an unsegmented chart, so this test makes a company of its own. It
  // lives in the inner block so that the company and the recordset are released before the file is
  // removed.
  const std::string path = TempPath("kx_classes_segmented", ".db");
  {
    ICompanyPtr company = MakeGermanCompany(path, true);
    const std::string titles[] = {"Code", "Name"};
    CKXAccountDetermination determinations(nullptr, company, false);
    std::string sql;
    ASSERT_EQ(determinations.FindAccount(titles, 2, "02-1", sql), S_OK);
    // The dash the user types between segments is dropped before the search: "02-1" becomes the
    // prefix 021.
    EXPECT_NE(sql.find("FormatCode LIKE '021%'"), std::string::npos) << sql;
    EXPECT_NE(sql.find("segment_0"), std::string::npos) << sql;
    ASSERT_EQ(determinations.FindAccount(titles, 2, "1%0", sql), S_OK);
    // A text that already holds a wildcard is used as typed, without another percent sign at its
    // end, so "1%0" finds only accounts ending in 0.
    EXPECT_NE(sql.find("LIKE '1%0'"), std::string::npos) << sql;
    auto recordset = company->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
    ASSERT_EQ(recordset->DoQuery(sql), S_OK) << sql;
  }
  RemoveDatabase(path);
}

// --- asset transactions of a class in an area --------------------------------------------------

TEST_F(ConfigClassesAreasTest, ExistTransactionLooksAtAreaAndClassOnly) {
  AddClass("AC1", "Maschinen");
  AddClass("AC2", "Fahrzeuge");
  AddAsset("100001", "AC1");
  AddAsset("200001", "AC2");
  // Both classes have assets but nothing is posted yet: an asset alone is no transaction.
  EXPECT_FALSE(CKXAssetTransaction(company_, "AC1", 100).ExistTransaction());
  AddLineItem("D1", 200, "100001");  // AC1, other area
  AddLineItem("D2", 100, "200001");  // area 100, other class
  EXPECT_FALSE(CKXAssetTransaction(company_, "AC1", 100).ExistTransaction());
  EXPECT_TRUE(CKXAssetTransaction(company_, "AC1", 200).ExistTransaction());
  EXPECT_TRUE(CKXAssetTransaction(company_, "AC2", 100).ExistTransaction());
  AddLineItem("D3", 100, "100001");
  AddLineItem("D4", 100, "100001");
  CKXAssetTransaction check(company_, "AC1", 100);
  EXPECT_TRUE(check.ExistTransaction());
  EXPECT_EQ(check.getPCol()->GetRecordCount(), 1);  // at most one row is read
}

// An asset that holds values no line item of its own shows fixes its class too: the receiving
// asset of a transfer, and one whose year values were imported (a year without values does not).
TEST_F(ConfigClassesAreasTest, ExistTransactionSeesValuesWithoutItemsOfTheAsset) {
  AddClass("AC1", "Maschinen");
  AddClass("AC2", "Fahrzeuge");
  AddAsset("100001", "AC1");
  AddAsset("200001", "AC2");
  AddAsset("200002", "AC2");
  // The year row exists but its value is 0, so it must not count. The same row is given a value
  // further down and then does.
  Execute("INSERT INTO \"@KX_OAMD3\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, U_APC) VALUES "
          "('V1', 'V1', '200002', '2024', 100, 0)");
  EXPECT_FALSE(CKXAssetTransaction(company_, "AC2", 100).ExistTransaction());
  // The posting asset belongs to AC1 and the receiving one to AC2. The answer for AC2 can
  // therefore come only from the column naming the receiving asset.
  Execute("INSERT INTO \"@KX_ODOC3\" (Code, Name, U_DocNum, U_PosNum, U_DprArID, U_Account, "
          "U_TrnfAsst) VALUES ('T1', 'T1', 'T1', 1, 100, '100001', '200001')");
  EXPECT_TRUE(CKXAssetTransaction(company_, "AC2", 100).ExistTransaction());
  EXPECT_FALSE(CKXAssetTransaction(company_, "AC2", 200).ExistTransaction());
  Execute("UPDATE \"@KX_OAMD3\" SET U_APC = 1200 WHERE U_AsstNum = '200002'");
  // With the transfer gone, the imported year value of asset 200002 is the only thing left that
  // can make the answer true.
  Execute("DELETE FROM \"@KX_ODOC3\"");
  EXPECT_TRUE(CKXAssetTransaction(company_, "AC2", 100).ExistTransaction());
}

// Another user posts for an asset of the class after the form checked the determination and
// before the save's transaction: the save reads the postings again in its transaction. A
// changed determination of an area in which an asset holds values is refused, naming the asset;
// a save that keeps the area's determination, or changes that of an area without values, goes
// through.
struct PostedMeanwhile {
  const char* what;
  const char* statement;  // committed by another connection just before the save's transaction
  int area;               // whose determination the save changes to 1003 (0: none)
  const char* refusal;    // empty: saved
};

// GoogleTest finds this function by the argument's type and prints the case's description in its
// messages instead of the bytes of the struct.
void PrintTo(const PostedMeanwhile& c, std::ostream* out) { *out << c.what; }

class ClassSavePostedMeanwhileTest : public ConfigClassesAreasTest,
                                     public ::testing::WithParamInterface<PostedMeanwhile> {};

TEST_P(ClassSavePostedMeanwhileTest, TheSaveChecksThePostingsInItsTransaction) {
  const PostedMeanwhile& c = GetParam();
  AddClass("AC1", "Maschinen");
  AddAsset("100001", "AC1");
  AddAsset("100002", "AC1");
  CKXAssetClasses classes(company_, kGerman, kGermany);
  ASSERT_EQ(classes.Goto("AC1"), S_OK);
  CKXAssetClassesCntrEvalParams row;
  // Area 0 marks the case in which the user changes no determination. The class is then saved as
  // it was read, and a new posting must not stop that.
  if (c.area != 0) {
    ASSERT_TRUE(classes.GetEvalParams(c.area, row));
    // What the form asks when the user picks the new determination.
    ASSERT_FALSE(CKXAssetTransaction(company_, "AC1", c.area).ExistTransaction());
    row.SetAcctDetn(1003);
    classes.SetEvalParams(row);
  }
  // A second connection to the same file plays the other user. Its statement is committed on its
  // own, so the save's transaction sees it like any other finished work.
  auto other = QELtvbsCOM::ICompany::Open(path_, "other");
  // The hook runs after Update has been called and before its transaction starts. This is the gap
  // in which a check made only beforehand would already be out of date.
  KXSetBeforeTransactionStartForTesting(
      [&] { host::data::Statement(*other, c.statement).Run(); });
  const HRESULT saved = classes.Update();
  // The hook refers to local variables of this test and would run again at the next transaction,
  // so it is removed before any check that could leave the test early.
  KXSetBeforeTransactionStartForTesting(nullptr);
  const std::string stored = StoredAreaRows("AC1");
  if (std::string(c.refusal).empty()) {
    EXPECT_EQ(saved, S_OK) << classes.GetLastErrorMessage();
    // Only the determination of the changed area may differ, and the active flags stay. A change
    // in area 200, for example, would give "100:Y:1004 200:N:1003".
    EXPECT_EQ(stored, c.area == 100   ? "100:Y:1003 200:N:1004"
                      : c.area == 200 ? "100:Y:1004 200:N:1003"
                                      : "100:Y:1004 200:N:1004");
  } else {
    EXPECT_EQ(saved, E_FAIL);
    EXPECT_EQ(classes.GetLastErrorNumber(), 20365);
    EXPECT_EQ(classes.GetLastErrorMessage(), c.refusal);
    // A refused save stores nothing of the class: the changed area still has the determination it
    // had before.
    EXPECT_EQ(stored, "100:Y:1004 200:N:1004");
  }
}

// The refusals name the asset that actually holds values, which is not always the first of the
// class. In the transfer case the posting account 900001 is no asset of the class, so only the
// receiving asset 100002 can block the save. The last two cases show what may go through: values
// in an area that is not changed, and a save that changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Postings, ClassSavePostedMeanwhileTest,
    ::testing::Values(
        PostedMeanwhile{"line item in the changed area",
                        "INSERT INTO \"@KX_ODOC3\" (Code, Name, U_DocNum, U_PosNum, U_DprArID, "
                        "U_Account) VALUES ('D1', 'D1', 'D1', 1, 100, '100002')",
                        100,
                        "Account determination of area 100 cannot be changed for existing "
                        "transactions: asset 100002 holds values in the area"},
        PostedMeanwhile{"line item in the changed inactive area",
                        "INSERT INTO \"@KX_ODOC3\" (Code, Name, U_DocNum, U_PosNum, U_DprArID, "
                        "U_Account) VALUES ('D1', 'D1', 'D1', 1, 200, '100001')",
                        200,
                        "Account determination of area 200 cannot be changed for existing "
                        "transactions: asset 100001 holds values in the area"},
        PostedMeanwhile{"values moved to an asset of the class",
                        "INSERT INTO \"@KX_ODOC3\" (Code, Name, U_DocNum, U_PosNum, U_DprArID, "
                        "U_Account, U_TrnfAsst) VALUES ('T1', 'T1', 'T1', 1, 100, '900001', "
                        "'100002')",
                        100,
                        "Account determination of area 100 cannot be changed for existing "
                        "transactions: asset 100002 holds values in the area"},
        PostedMeanwhile{"line item in the other area",
                        "INSERT INTO \"@KX_ODOC3\" (Code, Name, U_DocNum, U_PosNum, U_DprArID, "
                        "U_Account) VALUES ('D1', 'D1', 'D1', 1, 200, '100001')",
                        100, ""},
        PostedMeanwhile{"line item, the determination kept",
                        "INSERT INTO \"@KX_ODOC3\" (Code, Name, U_DocNum, U_PosNum, U_DprArID, "
                        "U_Account) VALUES ('D1', 'D1', 'D1', 1, 100, '100001')",
                        0, ""}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so all other characters are
      // replaced one by one: "line item, the determination kept" becomes
      // "line_item__the_determination_kept".
      std::string name = info.param.what;
      std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
      return name;
    });

// A determination that a class names keeps the accounts carrying an asset's balance while an
// asset of the class holds values in an area posting to the ledger, also when another user
// posts just before the save's transaction: the save reads the stored row and the postings in
// its transaction. Expense and revenue accounts change, and so do the balance accounts while
// the asset holds values only in an area that does not post.
struct DeterminationChange {
  const char* what;
  KXCDTN_Field account;
  const char* to;
  int area;             // of the line item another user posts meanwhile
  const char* refusal;  // empty: saved
};

void PrintTo(const DeterminationChange& c, std::ostream* out) { *out << c.what; }

// Runs the check from the determination's side: here an account inside a determination changes,
// where the fixture above changes which determination a class uses.
class DeterminationBalanceAccountTest : public ConfigClassesAreasTest,
                                        public ::testing::WithParamInterface<DeterminationChange> {
};

TEST_P(DeterminationBalanceAccountTest, TheSaveChecksTheAssetsInItsTransaction) {
  const DeterminationChange& c = GetParam();
  AddClass("AC1", "Maschinen");
  AddAsset("100001", "AC1");
  CKXAccountDetermination determinations(nullptr, company_, false);
  KXCDTN_Array row;
  ASSERT_EQ(determinations.Find("1004", row), S_OK);
  // Kept to compare after a refusal, so the test does not depend on which account the installed
  // data hold in this field.
  const std::string before = row.Get(c.account);
  row.Set(c.account, c.to);
  auto other = QELtvbsCOM::ICompany::Open(path_, "other");
  // The item is posted by a second connection just before the save's transaction starts. When the
  // row was read above, the asset still held no values, so a refusal shows that the save looked
  // again.
  KXSetBeforeTransactionStartForTesting([&] {
    host::data::Statement(*other,
                          "INSERT INTO \"@KX_ODOC3\" (Code, Name, U_DocNum, U_PosNum, U_DprArID, "
                          "U_Account) VALUES ('D1', 'D1', 'D1', 1, " +
                              std::to_string(c.area) + ", '100001')")
        .Run();
  });
  const HRESULT saved = determinations.Update(row);
  KXSetBeforeTransactionStartForTesting(nullptr);
  KXCDTN_Array stored;
  // A separate object reads the record back, so the comparison is with the database and not with
  // the row the save was given.
  ASSERT_EQ(CKXAccountDetermination(nullptr, company_, false).Find("1004", stored), S_OK);
  if (std::string(c.refusal).empty()) {
    EXPECT_EQ(saved, S_OK) << Log();
    EXPECT_EQ(determinations.Refusal(), "");
    EXPECT_EQ(stored.Get(c.account), c.to);
  } else {
    EXPECT_EQ(saved, E_FAIL);
    // Here the reason is read from Refusal and not from an error number; after a save that went
    // through it is empty.
    EXPECT_EQ(determinations.Refusal(), c.refusal);
    EXPECT_EQ(stored.Get(c.account), before);
  }
  EXPECT_FALSE(company_->InTransaction());
}

// The first four cases change accounts that carry an asset's balance: its value and the three
// kinds of accumulated depreciation. The next two change an expense and a revenue account, which
// is allowed despite the posting. The last repeats the first with the item in area 200, which does
// not post to the ledger, and is therefore saved.
INSTANTIATE_TEST_SUITE_P(
    Accounts, DeterminationBalanceAccountTest,
    ::testing::Values(
        DeterminationChange{"asset balance account", kxCdtnAcBalanc, "0090", 100,
                            "Account 0210 of account determination 1004 cannot be changed to "
                            "0090: asset 100001 holds values of depreciation area 100 on it"},
        DeterminationChange{"accumulated ordinary depreciation", kxCdtnAcOrdAcc, "0090", 100,
                            "Account 2183 of account determination 1004 cannot be changed to "
                            "0090: asset 100001 holds values of depreciation area 100 on it"},
        DeterminationChange{"accumulated unplanned depreciation", kxCdtnAcUnpAcc, "0090", 100,
                            "Account 2184 of account determination 1004 cannot be changed to "
                            "0090: asset 100001 holds values of depreciation area 100 on it"},
        DeterminationChange{"accumulated special depreciation", kxCdtnAcSpAcc, "0090", 100,
                            "Account 2185 of account determination 1004 cannot be changed to "
                            "0090: asset 100001 holds values of depreciation area 100 on it"},
        DeterminationChange{"ordinary depreciation expense", kxCdtnAcOrd, "4840", 100, ""},
        DeterminationChange{"revenue of a retirement", kxCdtnAcRevRe, "8820", 100, ""},
        DeterminationChange{"balance account, values in an area not posting", kxCdtnAcBalanc,
                            "0090", 200, ""}),
    [](const auto& info) {
      // The descriptions hold blanks and a comma, which a test name may not; each becomes an
      // underscore.
      std::string name = info.param.what;
      std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
      return name;
    });

}  // namespace
