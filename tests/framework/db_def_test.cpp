/*
 * Installs definition documents through CNQDbDef into a real company file and reads the outcome
 * back with SQL. The fixture creates a company for each test, sets the file version that CNQDbDef
 * holds for the whole class, and undoes both afterwards. Documents are fetched by numeric id, from
 * the add-on's resource folder or from the short texts written here. After one or more Create
 * calls the tests compare tables, fields and rows, and CheckVersion shows how the install record
 * stands. Documents without field definitions need an earlier one that created their tables.
 */
#include "framework/db_def.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "framework/resource_loader.h"
#include "host/company/company_creator.h"
#include "host/data/company.h"
#include "host/data/sqlite_statement.h"
#include "persistence_test_family.h"

namespace {

using test_family::RemoveCompanyFiles;
using test_family::TestCompanyPath;

// Ends in a slash because callers append a relative file name directly.
std::string AddonResourceFolder() {
  return (test_support::SourceFolder() / "addon" / "resources").string() + "/";
}

// Binary mode keeps the bytes as stored, so line ends and encoding reach the parser unchanged. A
// file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The add-on's documents by id, found through its resource manifest.
NQDbDefResourceSource AddonDocuments() {
  std::map<long, std::string> paths;
  std::istringstream manifest(ReadFile(AddonResourceFolder() + "resources.rc"));
  for (std::string line; std::getline(manifest, line);) {
    std::istringstream fields(line);
    long id = 0;
    std::string kind;
    std::string path;
    // A line counts only if it reads as id, kind and path, such as "7 HTML db/a.xml". The empty
    // test comes first so that line[0] is read from a line that has a character. If an id occurs
    // twice, the later line wins.
    if (line.empty() || line[0] == '#' || !(fields >> id >> kind >> path) || kind != "HTML")
      continue;
    paths[id] = AddonResourceFolder() + path;
  }
  // The map is captured by value because the callback outlives this function. Files are read at
  // the time of the request, and an id that the manifest lacks gives nullopt.
  return [paths](long id) -> std::optional<std::string> {
    const auto it = paths.find(id);
    if (it == paths.end()) return std::nullopt;
    return ReadFile(it->second);
  };
}

class DbDefTest : public ::testing::Test {
 protected:
  // The company file is named after the running test, so tests of this fixture do not share a
  // file.
  void SetUp() override {
    path_ = TestCompanyPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
    host::company::CompanyCreationOptions options;
    options.country = "DE";
    options.language = 9;
    company_ = host::company::CreateCompany(path_, options);
    // The file version is static state of CNQDbDef, so it has to be set before each test and put
    // back in TearDown, or it would carry over into other tests of the same process.
    CNQDbDef::SetFileVersion(CNQVersion("8.00.01.00"));
  }
  void TearDown() override {
    CNQDbDef::SetFileVersion(CNQVersion("0.00.00.00.00"));
    // The company reference is dropped before the files under it are deleted.
    company_.reset();
    RemoveCompanyFiles(path_);
  }

  // Starts from -1 so that the comparison has a defined value even if CheckVersion fails without
  // writing a result.
  long Check(CNQDbDef& definition) {
    long result = -1;
    EXPECT_EQ(definition.CheckVersion(result), S_OK);
    return result;
  }
  std::string Scalar(const std::string& sql) {
    host::data::Statement statement(*company_, sql);
    return statement.Step() ? statement.ColumnValue(0).ToString() : "<none>";
  }
  // The name goes in double quotes because user tables start with '@', which SQLite does not
  // accept in a bare name.
  long Count(const std::string& table) {
    return std::stol(Scalar("SELECT count(*) FROM \"" + table + "\""));
  }
  // Rows of every add-on table, added up.
  long AllAddonRows() {
    host::data::Statement tables(
        *company_, "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE '@KX%'");
    long total = 0;
    while (tables.Step()) total += Count(tables.ColumnText(0));
    return total;
  }

  std::string path_;
  QELtvbsCOM::ICompanyPtr company_;
};

const CNQVersion kZero("0.00.00.00.00");

TEST_F(DbDefTest, BaseAndGermanDocumentsInstallOnceWithTheirRows) {
  CNQDbDef definition(nullptr, company_, AddonDocuments(), "KX", 3);
  EXPECT_EQ(Check(definition), nqDbNoTables);

  ASSERT_EQ(definition.Create(19501, false, kZero), S_OK);
  ASSERT_EQ(definition.Create(19502, false, kZero), S_OK);

  // These are totals after both documents. The 16 rows of @KX_CDTN come from the German document
  // alone, since the base only defines that table; the other counts here are the base's own rows.
  const std::map<std::string, long> expected = {
      {"@KX_STYP", 2}, {"@KX_SMOD", 1}, {"@KX_SSTA", 4}, {"@KX_STRN", 21},
      {"@KX_SDPM", 7}, {"@KX_CNUM", 6}, {"@KX_CDPA", 3}, {"@KX_CDTN", 16},
  };
  for (const auto& [table, rows] : expected) EXPECT_EQ(Count(table), rows) << table;
  // The base supplies 33 rows here and the German document adds its translations to the same
  // table.
  EXPECT_GE(Count("@KX_CDPT1"), 33);
  // Code is not in the document: the installer numbers the rows itself, eight digits from
  // 00000000. Fields named in the document get the column prefix U_.
  EXPECT_EQ(Scalar("SELECT Code || '/' || U_SysInit || '/' || U_DeprCalc FROM \"@KX_SMOD\""),
            "00000000/0/MB");
  // The account number must come back as 0065, which holds only if it is stored as text; as a
  // number it would lose its leading zeros.
  EXPECT_EQ(
      Scalar("SELECT U_AcBalanc || '/' || U_Desc FROM \"@KX_CDTN\" WHERE U_AcctDetn = '1002'"),
      "0065/SKR03 - Grundstücke");
  // Fields added to one of the host's own tables land in that table, under U_ plus the name from
  // the document.
  EXPECT_EQ(Scalar("SELECT count(*) FROM pragma_table_info('OITM') WHERE name LIKE 'U_KX_%'"), "5");

  // A second install of the same documents adds nothing.
  const long rows = AllAddonRows();
  ASSERT_EQ(definition.Create(19501, false, kZero), S_OK);
  ASSERT_EQ(definition.Create(19502, false, kZero), S_OK);
  EXPECT_EQ(AllAddonRows(), rows);
  // @KX_SMOD has no key that could reveal a repeated row. It stays at one row only because a
  // keyless table is filled just while it is empty.
  EXPECT_EQ(Count("@KX_SMOD"), 1);
}

// The release delta 19530 repeats fields and keys the base defines: on a company made from the
// base it finds them all as they are and changes no table (an upgrade that runs it must not
// rebuild a table of the company's documents), and installing it again changes nothing either.
TEST_F(DbDefTest, TheReleaseDeltaChangesNothingOfACompanyMadeFromTheBase) {
  CNQDbDef definition(nullptr, company_, AddonDocuments(), "KX", 3);
  ASSERT_EQ(definition.Create(19501, false, kZero), S_OK);
  // Each table's and index's statement and each field's and key's record, by name.
  auto definitions = [&] {
    std::map<std::string, std::string> found;
    // Each ifnull is needed because joining NULL with || makes the whole text NULL, so a field
    // without size or default would lose its record. The separators '.' and '#' keep a field and a
    // key of the same name apart in the map.
    host::data::Statement read(
        *company_,
        "SELECT name, sql FROM sqlite_master WHERE name LIKE '@KX%' UNION ALL "
        "SELECT TableName || '.' || FieldName, FieldType || '/' || ifnull(Size, '') || '/' || "
        "ifnull(DefaultValue, '') || '/' || Mandatory FROM UFLD UNION ALL "
        "SELECT TableName || '#' || KeyName, IsUnique || '/' || Elements FROM UKEY");
    while (read.Step()) found[read.ColumnText(0)] = read.ColumnText(1);
    return found;
  };
  const std::map<std::string, std::string> base = definitions();
  // Both rounds compare with the snapshot taken before the first one, so a change made in round
  // one still shows in round two.
  for (int install = 1; install <= 2; ++install) {
    ASSERT_EQ(definition.Create(19530, false, kZero), S_OK);
    const std::map<std::string, std::string> after = definitions();
    // Differences are collected, not asserted one by one, so a failure prints the complete list.
    std::vector<std::string> changed;
    for (const auto& [name, text] : after) {
      const auto it = base.find(name);
      if (it == base.end() || it->second != text) changed.push_back(name + ": " + text);
    }
    // The loop above finds new and altered definitions; this one finds those that disappeared.
    for (const auto& [name, text] : base)
      if (!after.contains(name)) changed.push_back(name + ": gone");
    EXPECT_EQ(changed, std::vector<std::string>{}) << "install " << install;
  }
}

TEST_F(DbDefTest, ServerTypeTwoKeepsEightCharactersOfATableName) {
  company_->SetDbServerType(QELtvbsCOM::kServerTypeFetchFirst);
  CNQDbDef definition(nullptr, company_, AddonDocuments(), "KX", 3);
  ASSERT_EQ(definition.Create(19501, false, kZero), S_OK);
  // The second install has to find the tables again under their shortened names; otherwise it
  // would try to create them once more.
  ASSERT_EQ(definition.Create(19501, false, kZero), S_OK);
  // KX_CCLSDPA is cut to its first eight characters, KX_CCLSD, and the '@' is not counted. KX_CNUM
  // below has seven characters and keeps its name.
  EXPECT_EQ(Scalar("SELECT count(*) FROM pragma_table_info('@KX_CCLSD') WHERE name = 'U_DprArID'"),
            "1");
  EXPECT_EQ(Count("@KX_CNUM"), 6);
}

TEST_F(DbDefTest, CheckVersionFollowsTheRecord) {
  CNQDbDef definition(nullptr, company_, AddonDocuments(), "KX", 3);
  ASSERT_EQ(definition.Create(19501, false, kZero), S_OK);
  // A new install records the file version, not completed until the caller says so.
  EXPECT_EQ(Check(definition), nqDbIncomplete);

  // One change of the install record and what must be readable after it. The steps run on one
  // company, each from the state its predecessor left, so they cannot be reordered freely.
  struct Step {
    const char* what;
    std::function<HRESULT()> action;
    long result;
    const char* db_version;
  };
  const std::vector<Step> steps = {
      {"installed", [&] { return definition.SetInstalled(kZero); }, nqDbCurrent, "8.00.01.00"},
      {"init failed", [&] { return definition.SetInitFailed(kZero); }, nqDbIncomplete,
       "8.00.01.00"},
      {"older", [&] { return definition.SetInstalled(CNQVersion("6.80.01.00")); }, nqDbOlder,
       "6.80.01.00"},
      {"newer", [&] { return definition.SetInstalled(CNQVersion("9.00.00.00")); }, nqDbNewer,
       "9.00.00.00"},
      {"country data keep the record", [&] { return definition.Create(19502, false, kZero); },
       nqDbNewer, "9.00.00.00"},
      {"failed again", [&] { return definition.SetInitFailed(kZero); }, nqDbIncomplete,
       "9.00.00.00"},
      {"a restart leaves the record", [&] { return definition.Create(19501, true, kZero); },
       nqDbIncomplete, "9.00.00.00"},
      {"completed at its end", [&] { return definition.SetInstalled(kZero); }, nqDbCurrent,
       "8.00.01.00"},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(step.action(), S_OK) << step.what;
    EXPECT_EQ(Check(definition), step.result) << step.what;
    CNQVersion version;
    EXPECT_EQ(definition.GetDBVersion(version), S_OK);
    EXPECT_EQ(version.ToBSTR(), step.db_version) << step.what;
  }
  // Recording older and newer versions in the company must leave the file version alone.
  CNQVersion file;
  EXPECT_EQ(definition.GetFileVersion(file), S_OK);
  EXPECT_EQ(file.ToBSTR(), "8.00.01.00");
}

// Rows chosen for their edge cases: a doubled quote, a text that looks like SQL, and a third row
// repeating ID 1. TST_SINGLE has no key, and OJDT is a host table that only gains a field.
const char* const kTestDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- test tables -->
<database>
  <usertables>
    <usertable TableName="TST_KEYED" TableDescription="Keyed">
      <userfields>
        <userfield Name="ID" Description="Id" Type="ID"/>
        <userfield Name="Name" Description="A field called Name" Type="CHAR" Size="40"/>
        <userfield Name="Country" Description="Country" Type="CHAR" Size="2" DefaultValue=" "/>
        <userfield Name="Rate" Description="Rate" Type="PERC" DefaultValue="0"/>
      </userfields>
      <userkeys>
        <userkey Name="TST_KEYED_PK" Unique="1"><element Name="ID"/></userkey>
      </userkeys>
      <data>
        <row ID="1" Name="'it''s'" Rate="12.5"/>
        <row ID="2" Name="'x''); DROP TABLE OITM; --'"/>
        <row ID="1" Name="'repeated key'"/>
      </data>
    </usertable>
    <usertable TableName="TST_SINGLE" TableDescription="One row, no key">
      <userfields>
        <userfield Name="Mode" Description="Mode" Type="INT" DefaultValue="1" Mandatory="1"/>
      </userfields>
      <data><row Mode="2"/></data>
    </usertable>
  </usertables>
  <tables>
    <table TableName="OJDT" TableDescription="Journal entry">
      <userfields><userfield Name="TST_Ref" Description="KX: Ref" Type="CHAR" Size="10"/></userfields>
    </table>
  </tables>
</database>)";

// Brings one new key (3) and one known key (2) with another name, plus a second row for the
// keyless table. It defines no fields, so document 1 must be installed first.
const char* const kMoreRows = R"(<?xml version="1.0" encoding="UTF-8"?>
<database><usertables>
  <usertable TableName="TST_KEYED" TableDescription="Keyed">
    <data><row ID="3" Name="'three'"/><row ID="2" Name="'two again'"/></data>
  </usertable>
  <usertable TableName="TST_SINGLE" TableDescription="One row, no key">
    <data><row Mode="5"/></data>
  </usertable>
</usertables></database>)";

// The first table is valid and comes first, so work has already been done when the second table
// names an unknown field. Only a full rollback removes TST_NEW again.
const char* const kBrokenRow = R"(<?xml version="1.0" encoding="UTF-8"?>
<database><usertables>
  <usertable TableName="TST_NEW" TableDescription="Created, then taken back">
    <userfields><userfield Name="A" Description="A" Type="INT"/></userfields>
    <data><row A="1"/></data>
  </usertable>
  <usertable TableName="TST_KEYED" TableDescription="Keyed">
    <data><row ID="9" NoSuchField="1"/></data>
  </usertable>
</usertables></database>)";

// Ids 1 to 3 give the texts above, 4 gives XML that ends before its elements are closed, and any
// other id counts as a missing resource.
NQDbDefResourceSource TestDocuments() {
  return [](long id) -> std::optional<std::string> {
    switch (id) {
      case 1:
        return std::string(kTestDocument);
      case 2:
        return std::string(kMoreRows);
      case 3:
        return std::string(kBrokenRow);
      case 4:
        return std::string("<database><usertables>");
      default:
        return std::nullopt;
    }
  };
}

TEST_F(DbDefTest, RowsAreBoundSkippedByUniqueKeyAndKeylessTablesFillOnce) {
  CNQDbDef definition(nullptr, company_, TestDocuments(), "TST", 3);
  ASSERT_EQ(definition.Create(1, false, kZero), S_OK);
  ASSERT_EQ(definition.Create(1, false, kZero), S_OK);
  ASSERT_EQ(definition.Create(2, false, kZero), S_OK);
  // Skipped rows use up no Code: "repeated key" and "two again" are dropped, so ID 3 gets
  // 00000002. Omitted fields take their defaults, a blank for Country and 0 for Rate, and the
  // SQL-like name arrives as plain text.
  EXPECT_EQ(
      Scalar("SELECT group_concat(Code || ':' || U_ID || ':' || U_Name || ':' || U_Country || ':' "
             "|| U_Rate, '|') "
             "FROM (SELECT * FROM \"@TST_KEYED\" ORDER BY Code)"),
      "00000000:1:it's: :12.5|00000001:2:x'); DROP TABLE OITM; --: :0.0|00000002:3:three: :0.0");
  // Mode stays 2: the repeat of document 1 and the row with Mode 5 both meet a table that already
  // has a row.
  EXPECT_EQ(Scalar("SELECT group_concat(Code || ':' || U_Mode) FROM \"@TST_SINGLE\""),
            "00000000:2");
  EXPECT_EQ(Scalar("SELECT count(*) FROM pragma_table_info('OJDT') WHERE name = 'U_TST_Ref'"), "1");
}

// A new company's install is completed only when its last document is in place: a process
// stopped between the documents leaves it incomplete.
TEST_F(DbDefTest, ANewInstallIsCompletedOnlyWhenItsLastDocumentIsMarked) {
  CNQDbDef definition(nullptr, company_, TestDocuments(), "TST", 3);
  EXPECT_EQ(Check(definition), nqDbNoTables);
  ASSERT_EQ(definition.Create(1, false, kZero), S_OK);
  EXPECT_EQ(Check(definition), nqDbIncomplete);
  ASSERT_EQ(definition.Create(2, false, kZero), S_OK);
  EXPECT_EQ(Check(definition), nqDbIncomplete);
  // Create alone leaves a new install incomplete however many documents follow; this call is what
  // completes it.
  ASSERT_EQ(definition.SetInstalled(kZero), S_OK);
  EXPECT_EQ(Check(definition), nqDbCurrent);
}

TEST_F(DbDefTest, AFailedDocumentLeavesNothingAndMarksTheInstallIncomplete) {
  CNQDbDef definition(nullptr, company_, TestDocuments(), "TST", 3);
  ASSERT_EQ(definition.Create(1, false, kZero), S_OK);
  const long rows = Count("@TST_KEYED");
  // A row naming no field, malformed XML, a missing resource.
  for (const long id : {3L, 4L, 99L}) {
    EXPECT_EQ(definition.Create(id, false, kZero), NQ_E_DBCREATE_FAILED) << id;
    // SQLite rolls back CREATE TABLE like any other change, so the table that document 3 created
    // before its broken row must be gone.
    EXPECT_EQ(Scalar("SELECT count(*) FROM sqlite_master WHERE name = '@TST_NEW'"), "0") << id;
    EXPECT_EQ(Count("@TST_KEYED"), rows) << id;
    EXPECT_EQ(Check(definition), nqDbIncomplete) << id;
    // A transaction left open would draw the next Create into the failed one.
    EXPECT_FALSE(company_->InTransaction());
  }
  // After the failure a restarted install goes on; its end completes it.
  ASSERT_EQ(definition.Create(2, true, kZero), S_OK);
  EXPECT_EQ(Check(definition), nqDbIncomplete);
  ASSERT_EQ(definition.SetInstalled(kZero), S_OK);
  EXPECT_EQ(Check(definition), nqDbCurrent);
}

// A document that defines existing fields again: a longer CHAR, another default and a new
// mandatory flag apply (rows and keys stay); a DATE default "0" is no default.
const char* const kRedefined = R"(<?xml version="1.0" encoding="UTF-8"?>
<database><usertables>
  <usertable TableName="TST_KEYED" TableDescription="Keyed">
    <userfields>
      <userfield Name="ID" Description="Id" Type="ID"/>
      <userfield Name="Name" Description="A field called Name" Type="CHAR" Size="60"/>
      <userfield Name="Country" Description="Country" Type="CHAR" Size="2" DefaultValue="DE"/>
      <userfield Name="Rate" Description="Rate" Type="PERC" DefaultValue="0" Mandatory="1"/>
      <userfield Name="From" Description="From" Type="DATE" DefaultValue="0"/>
    </userfields>
    <data><row ID="4" Name="'four'"/></data>
  </usertable>
</usertables></database>)";

// Wraps a single field definition for TST_KEYED in a complete document. There is no XML
// declaration, which the parser accepts.
std::string FieldChange(const char* field) {
  return std::string(R"(<database><usertables><usertable TableName="TST_KEYED"><userfields>)") +
         field + "</userfields></usertable></usertables></database>";
}

TEST_F(DbDefTest, FieldsDefinedAgainAreChangedWhereTheHostAllowsIt) {
  // Document 5 holds the permitted changes. The others must each be refused: 6 turns CHAR into
  // INT, 7 shortens Name from 60 to 20, and 8 has a row without the field ID that the unique key
  // needs.
  const std::map<long, std::string> documents = {
      {1, kTestDocument},
      {5, kRedefined},
      {6, FieldChange(R"(<userfield Name="Name" Description="N" Type="INT"/>)")},
      {7, FieldChange(R"(<userfield Name="Name" Description="N" Type="CHAR" Size="20"/>)")},
      {8, R"(<database><usertables><usertable TableName="TST_KEYED">
             <data><row Name="'no id'"/></data></usertable></usertables></database>)"},
  };
  // The callback refers to the map by reference, so the map has to be declared before the
  // definition and outlive it.
  CNQDbDef definition(
      nullptr, company_,
      [&](long id) -> std::optional<std::string> {
        const auto it = documents.find(id);
        if (it == documents.end()) return std::nullopt;
        return it->second;
      },
      "TST", 3);
  ASSERT_EQ(definition.Create(1, false, kZero), S_OK);
  // Leaves a NULL in Rate, so that making the field mandatory in document 5 meets a row that
  // breaks the new rule.
  company_->Execute("UPDATE \"@TST_KEYED\" SET U_Rate = NULL WHERE U_ID = 2");
  ASSERT_EQ(definition.Create(5, false, kZero), S_OK) << company_->LastErrorText();
  // The new default applies to new rows only: rows 1 and 2 keep their blank Country and row 4 gets
  // DE. The NULL rate of row 2 became 0.0, and From is NULL throughout, shown as '-'.
  EXPECT_EQ(Scalar("SELECT group_concat(U_ID || ':' || U_Country || ':' || U_Rate || ':' || "
                   "ifnull(U_From, '-'), '|') FROM (SELECT * FROM \"@TST_KEYED\" ORDER BY U_ID)"),
            "1: :12.5:-|2: :0.0:-|4:DE:0.0:-");
  // Exactly 60 characters fit after the change from 40 to 60, and the next statement shows that 61
  // do not.
  company_->Execute("UPDATE \"@TST_KEYED\" SET U_Name = '" + std::string(60, 'n') +
                    "' WHERE U_ID = 4");
  EXPECT_THROW(company_->Execute("UPDATE \"@TST_KEYED\" SET U_Name = '" + std::string(61, 'n') +
                                 "' WHERE U_ID = 4"),
               _com_error);
  EXPECT_THROW(company_->Execute("UPDATE \"@TST_KEYED\" SET U_ID = 1 WHERE U_ID = 4"),
               _com_error);  // the unique key is still there
  // Installing it again changes nothing.
  const std::string rows = Scalar("SELECT group_concat(Code || U_ID) FROM \"@TST_KEYED\"");
  ASSERT_EQ(definition.Create(5, false, kZero), S_OK);
  EXPECT_EQ(Scalar("SELECT group_concat(Code || U_ID) FROM \"@TST_KEYED\""), rows);
  // A type change, a shorter field and a row without its key are refused; nothing changes.
  for (const long id : {6L, 7L, 8L}) {
    EXPECT_EQ(definition.Create(id, false, kZero), NQ_E_DBCREATE_FAILED) << id;
    EXPECT_EQ(Scalar("SELECT group_concat(Code || U_ID) FROM \"@TST_KEYED\""), rows) << id;
    // The width is still the 60 set by document 5, so neither the INT nor the 20 left a trace in
    // the schema.
    EXPECT_EQ(Scalar("SELECT type FROM pragma_table_info('@TST_KEYED') WHERE name = 'U_Name'"),
              "NVARCHAR(60)")
        << id;
  }
}

// The add-on's loader serves the documents the same way.
class TestLoader : public CNQResourceLoader {
 public:
  // Knows id 1 only. The failure code for other ids must reach the caller of Create as
  // NQ_E_DBCREATE_FAILED.
  HRESULT GetResourceFileContents(NQLogContext, long id, std::string& text) const override {
    if (id != 1) return HRESULT_ERROR_NOT_FOUND;
    text = kTestDocument;
    return S_OK;
  }
};

TEST_F(DbDefTest, DocumentsComeThroughTheResourceLoader) {
  // Declared before the definitions that use it, so it is destroyed after them.
  TestLoader loader;
  CNQDbDef definition(nullptr, company_, DbDefResourcesFrom(loader), "TST", 3);
  EXPECT_EQ(definition.Create(1, false, kZero), S_OK);
  EXPECT_EQ(definition.Create(2, false, kZero), NQ_E_DBCREATE_FAILED);
  EXPECT_EQ(Count("@TST_KEYED"), 2);

  // Handed the loader itself, as the add-on does; installing again adds nothing.
  CNQDbDef fromLoader(nullptr, company_, &loader, "TST", 3, nullptr);
  EXPECT_EQ(fromLoader.Create(1, false, kZero), S_OK);
  EXPECT_EQ(fromLoader.Create(2, false, kZero), NQ_E_DBCREATE_FAILED);
  // Three rows are in the document but one repeats ID 1, hence two; the second install finds both
  // keys present.
  EXPECT_EQ(Count("@TST_KEYED"), 2);
}

}  // namespace
