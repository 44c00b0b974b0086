// User tables, user fields of every type, and keys.
#include <gtest/gtest.h>

#include "host/data/sqlite_statement.h"
#include "hostdata_fixture.h"
#include "platform/ole_date.h"

namespace {

using hostdata_test::Rows;
using namespace QELtvbsCOM;

// Fixture that gives a test its own company database in a temporary folder, with the user table
// KX_TEST already created. Tests that need a return code go through Field and call Add, Remove or
// GetByKey themselves; the hostdata_test helpers cover plain setup.
class UserTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    company_ = hostdata_test::CreateCompany(folder_.File("c.db"));
    hostdata_test::AddUserTable(*company_, "KX_TEST");
  }

  // Fills in a definition but doesn't add it, so the caller can set further properties first and
  // check the code that Add or Remove returns.
  std::shared_ptr<IUserFieldDefinition> Field(const std::string& table, const std::string& name,
                                              UserFieldType type, int size = 0) {
    auto field = company_->GetBusinessObjectAs<IUserFieldDefinition>(oUserFields);
    field->TableName = table;
    field->Name = name;
    field->Type = type;
    field->Size = size;
    return field;
  }

  // Members are destroyed in reverse order, so company_ lets go of the database before the folder
  // holding its file goes. Keep folder_ declared first.
  hostdata_test::TempFolder folder_;
  std::shared_ptr<ICompany> company_;
};

TEST_F(UserTablesTest, TableHasCodeAndNameAndIsCreatedOnce) {
  EXPECT_EQ(hostdata_test::Query(*company_, "SELECT * FROM [@KX_TEST]").size(), 0u);
  hostdata_test::Query(*company_,
                       "INSERT INTO [@KX_TEST] (Code, Name) VALUES ('00000000', 'base')");
  // The same table is reached with and without square brackets around its name.
  EXPECT_EQ(hostdata_test::Query(*company_, "SELECT Code, Name FROM @KX_TEST"),
            (Rows{{"00000000", "base"}}));

  auto table = company_->GetBusinessObjectAs<IUserTableDefinition>(oUserTables);
  // The key is given with the leading @, yet TableName comes back without it.
  ASSERT_TRUE(table->GetByKey("@KX_TEST"));
  EXPECT_EQ(table->TableName, "KX_TEST");
  table->TableName = "KX_TEST";
  // Add reports failure through its return value, not by throwing, and the company keeps the same
  // code as its last error.
  EXPECT_EQ(table->Add(), herrAlreadyExists);
  EXPECT_EQ(company_->LastErrorCode(), herrAlreadyExists);
  // An empty name, one with a space, one with a quote and one of 22 characters are all refused as
  // invalid arguments.
  for (const char* bad : {"", "KX TEST", "KX_\"X", "KX_TOOLONGNAME_0123456"}) {
    table->TableName = bad;
    EXPECT_EQ(table->Add(), herrInvalidArgument) << bad;
  }
  // None of the failed calls above may leave a transaction open.
  EXPECT_FALSE(company_->InTransaction());
}

TEST_F(UserTablesTest, FieldsOfEveryTypeStoreAndReadTheirValues) {
  // One field type per entry: literal goes into the SQL text as it stands, while read_as and
  // read_text are the variant type and text expected back.
  struct Case {
    const char* name;
    UserFieldType type;
    int size;
    const char* literal;
    VARTYPE read_as;
    const char* read_text;
  };
  // Some values change form on the way: NUMC stores '03' but reads as the integer 3 without its
  // leading zero, TIME is a plain integer such as 1705, and a date written as 20241231 reads as
  // 2024-12-31.
  const Case cases[] = {
      {"Id", UserFieldType::ID, 0, "100", VT_I4, "100"},
      {"Int", UserFieldType::INT, 0, "-7", VT_I4, "-7"},
      {"Char", UserFieldType::CHAR, 10, "N'abc'", VT_BSTR, "abc"},
      {"Numc", UserFieldType::NUMC, 2, "'03'", VT_I4, "3"},
      {"Date", UserFieldType::DATE, 0, "CONVERT(datetime,'20241231',112)", VT_DATE, "2024-12-31"},
      {"Time", UserFieldType::TIME, 0, "1705", VT_I4, "1705"},
      {"Curr", UserFieldType::CURR, 0, "1234.56", VT_R8, "1234.56"},
      {"Perc", UserFieldType::PERC, 0, "12.5", VT_R8, "12.5"},
      {"Float", UserFieldType::FLOAT, 0, "0.125", VT_R8, "0.125"},
      {"Flag", UserFieldType::FLAG, 0, "'Y'", VT_BSTR, "Y"},
  };
  for (const Case& c : cases) {
    auto field = Field("KX_TEST", c.name, c.type, c.size);
    ASSERT_EQ(field->Add(), 0) << c.name << ": " << company_->LastErrorText();
  }
  // Both lists grow in the same order, so column and value stay paired: after two cases they end
  // in U_Id, U_Int and 100, -7.
  std::string columns = "Code, Name", values = "'1', '1'";
  for (const Case& c : cases) {
    columns += std::string(", U_") + c.name;
    values += std::string(", ") + c.literal;
  }
  hostdata_test::Query(*company_,
                       "INSERT INTO [@KX_TEST] (" + columns + ") VALUES (" + values + ")");
  auto recordset = company_->GetBusinessObjectAs<IRecordset>(oRecordset);
  recordset->DoQuery("SELECT * FROM [@KX_TEST]");
  for (const Case& c : cases) {
    // Fields are defined by their bare name but read from the table with the prefix U_.
    const _variant_t value = recordset->FieldValue(std::string("U_") + c.name);
    EXPECT_EQ(value.vt(), c.read_as) << c.name;
    EXPECT_EQ(value.ToString(), c.read_text) << c.name;
  }
  // The definition starts out as CHAR with size 0, so finding NUMC and 2 afterwards proves that
  // GetByKey loaded the stored field.
  auto stored = Field("", "", UserFieldType::CHAR);
  ASSERT_TRUE(stored->GetByKey("@KX_TEST", "U_Numc"));
  EXPECT_EQ(stored->Type, UserFieldType::NUMC);
  EXPECT_EQ(stored->Size, 2);
}

TEST_F(UserTablesTest, DefaultsMandatoryFieldsAndSizesAreEnforced) {
  hostdata_test::AddField(*company_, "@KX_TEST", "IsFA", UserFieldType::FLAG, 0, "N", true);
  hostdata_test::AddField(*company_, "@KX_TEST", "Mode", UserFieldType::CHAR, 2, "MB");
  hostdata_test::AddField(*company_, "@KX_TEST", "From", UserFieldType::DATE, 0, "2024-01-01");
  // Names no user field, so all three values read back below come from the defaults.
  hostdata_test::Query(*company_, "INSERT INTO [@KX_TEST] (Code, Name) VALUES ('1', '1')");
  EXPECT_EQ(hostdata_test::Query(*company_, "SELECT U_IsFA, U_Mode, U_From FROM [@KX_TEST]"),
            (Rows{{"N", "MB", "2024-01-01"}}));
  // Three characters don't fit the size of 2, and the mandatory flag field refuses NULL even
  // though it has a default.
  EXPECT_THROW(hostdata_test::Query(*company_, "UPDATE [@KX_TEST] SET U_Mode = 'ABC'"), _com_error);
  EXPECT_THROW(hostdata_test::Query(*company_, "UPDATE [@KX_TEST] SET U_IsFA = NULL"), _com_error);

  // A mandatory field without a default is refused when it is added, here to a table that already
  // has a row.
  auto mandatory = Field("@KX_TEST", "NoDflt", UserFieldType::INT);
  mandatory->Mandatory = true;
  EXPECT_EQ(mandatory->Add(), herrInvalidArgument);
  auto bad_default = Field("@KX_TEST", "BadDflt", UserFieldType::INT);
  // The default must suit the field's type, and x is not an integer.
  bad_default->DefaultValue = "x";
  EXPECT_EQ(bad_default->Add(), herrInvalidArgument);
  auto no_size = Field("@KX_TEST", "NoSize", UserFieldType::CHAR, 0);
  EXPECT_EQ(no_size->Add(), herrInvalidArgument);
  // Mode was added above, so the name is taken even though type and size are the same.
  auto twice = Field("@KX_TEST", "Mode", UserFieldType::CHAR, 2);
  EXPECT_EQ(twice->Add(), herrAlreadyExists);
  auto nowhere = Field("@KX_NONE", "X", UserFieldType::INT);
  EXPECT_EQ(nowhere->Add(), herrNotFound);
  EXPECT_EQ(company_->LastErrorCode(), herrNotFound);
}

TEST_F(UserTablesTest, FieldsGoOnHostTablesToo) {
  company_->Execute(
      "CREATE TABLE OITM (ItemCode NVARCHAR(20) COLLATE RTRIM PRIMARY KEY);"
      "INSERT INTO OITM VALUES ('C1');");
  // The item row exists before the field does; reading 1 below shows that the default also reaches
  // rows already in the table.
  hostdata_test::AddField(*company_, "OITM", "KX_TypID", UserFieldType::ID, 0, "1");
  EXPECT_EQ(hostdata_test::Query(*company_, "SELECT U_KX_TypID FROM OITM"), Rows{{"1"}});
  // Table and field name are enough to remove a field; this definition was neither added nor
  // loaded by key.
  auto field = Field("OITM", "KX_TypID", UserFieldType::ID);
  EXPECT_EQ(field->Remove(), 0);
  EXPECT_THROW(hostdata_test::Query(*company_, "SELECT U_KX_TypID FROM OITM"), _com_error);
}

TEST_F(UserTablesTest, UniqueKeysRefuseSecondRows) {
  hostdata_test::AddField(*company_, "@KX_TEST", "Lang", UserFieldType::CHAR, 4);
  hostdata_test::AddField(*company_, "@KX_TEST", "Id", UserFieldType::ID);
  auto key = company_->GetBusinessObjectAs<IUserKeyDefinition>(oUserKeys);
  key->TableName = "KX_TEST";
  key->KeyName = "KX_TEST_PK";
  // Elements take field names without the U_ prefix, and GetByKey returns them in the same form
  // and order.
  key->Elements = {"Id", "Lang"};
  ASSERT_EQ(key->Add(), 0) << company_->LastErrorText();
  EXPECT_EQ(key->Add(), herrAlreadyExists);

  hostdata_test::Query(*company_,
                       "INSERT INTO [@KX_TEST] (Code, Name, U_Id, U_Lang) VALUES ('1','1',1,'EN')");
  // Trailing spaces don't count in the comparison, so 'EN ' equals 'EN' and the pair with Id 1 is
  // a duplicate.
  EXPECT_THROW(
      hostdata_test::Query(
          *company_, "INSERT INTO [@KX_TEST] (Code, Name, U_Id, U_Lang) VALUES ('2','2',1,'EN ')"),
      _com_error);
  EXPECT_EQ(company_->LastErrorCode(), herrDuplicateKey);
  // Shares Id 1 with the first row but differs in language, so the two-field key lets it in. It
  // also gives the key on Id alone, further down, a repeated value.
  hostdata_test::Query(*company_,
                       "INSERT INTO [@KX_TEST] (Code, Name, U_Id, U_Lang) VALUES ('3','3',1,'DE')");

  auto again = company_->GetBusinessObjectAs<IUserKeyDefinition>(oUserKeys);
  ASSERT_TRUE(again->GetByKey("@KX_TEST", "KX_TEST_PK"));
  EXPECT_EQ(again->Elements, (std::vector<std::string>{"Id", "Lang"}));
  // The test never set Unique on the key it added, so a key is unique unless told otherwise.
  EXPECT_TRUE(again->Unique);

  // A unique key over rows that repeat it is refused and leaves nothing behind.
  auto by_id = company_->GetBusinessObjectAs<IUserKeyDefinition>(oUserKeys);
  by_id->TableName = "@KX_TEST";
  by_id->KeyName = "ById";
  by_id->Elements = {"Id"};
  EXPECT_EQ(by_id->Add(), herrDuplicateKey);
  EXPECT_FALSE(by_id->GetByKey("@KX_TEST", "ById"));
  // Without uniqueness the two rows with Id 1 are no obstacle, and the name ById is still free
  // because the failed attempt stored nothing.
  by_id->Unique = false;
  EXPECT_EQ(by_id->Add(), 0) << company_->LastErrorText();
}

// A key that ignores case serves a LIKE search by the pattern's leading characters, which
// still finds its texts in any case.
TEST_F(UserTablesTest, AKeyIgnoringCaseServesALikeSearch) {
  hostdata_test::AddField(*company_, "@KX_TEST", "Num", UserFieldType::CHAR, 12);
  auto key = company_->GetBusinessObjectAs<IUserKeyDefinition>(oUserKeys);
  key->TableName = "KX_TEST";
  key->KeyName = "NumSearch";
  key->Unique = false;
  // SQLite's LIKE ignores the case of ASCII letters by default, so it can use an index for a
  // leading pattern such as ab% just when that index ignores case too.
  key->IgnoreCase = true;
  key->Elements = {"Num"};
  ASSERT_EQ(key->Add(), 0) << company_->LastErrorText();
  hostdata_test::Query(*company_,
                       "INSERT INTO [@KX_TEST] (Code, Name, U_Num) VALUES ('1','1','AB1'), "
                       "('2','2','ab2'), ('3','3','AC3')");
  // Asks SQLite how it would run the search without running it. Column 3, counted from 0, holds
  // the text of a plan step, which names the index in use.
  host::data::Statement plan(*company_,
                             "EXPLAIN QUERY PLAN SELECT U_Num FROM \"@KX_TEST\" WHERE U_Num LIKE "
                             "'ab%'");
  std::string steps;
  while (plan.Step()) steps += plan.ColumnText(3) + "\n";
  EXPECT_NE(steps.find("NumSearch"), std::string::npos) << steps;
  EXPECT_EQ(hostdata_test::Query(*company_,
                                 "SELECT U_Num FROM \"@KX_TEST\" WHERE U_Num LIKE 'ab%' ORDER BY 1"),
            (Rows{{"AB1"}, {"ab2"}}));
}

TEST_F(UserTablesTest, ServerType2KeepsEightCharactersAndStatementsFindTheTable) {
  company_->SetDbServerType(kServerTypeFetchFirst);
  // This server type cuts the ten-character name to its first eight, so the table is stored as
  // KX_CCLSD.
  hostdata_test::AddUserTable(*company_, "KX_CCLSDPA");
  hostdata_test::AddField(*company_, "@KX_CCLSDPA", "ItemCode", UserFieldType::CHAR, 20);
  auto table = company_->GetBusinessObjectAs<IUserTableDefinition>(oUserTables);
  ASSERT_TRUE(table->GetByKey("KX_CCLSDPA"));
  EXPECT_EQ(table->TableName, "KX_CCLSD");
  EXPECT_TRUE(company_->TableExists("@KX_CCLSDPA"));
  // Writes under the short name and reads back under the long one, which must both lead to the
  // same table.
  hostdata_test::Query(*company_,
                       "INSERT INTO @KX_CCLSD (Code, Name, U_ItemCode) VALUES ('1','1','C1')");
  EXPECT_EQ(hostdata_test::Query(*company_, "SELECT U_ItemCode FROM [@KX_CCLSDPA]"), Rows{{"C1"}});
  // From here on the long name no longer maps to the table; Remove still works because the loaded
  // definition carries the stored name KX_CCLSD.
  company_->SetDbServerType(kDefaultServerType);
  EXPECT_EQ(table->Remove(), 0) << company_->LastErrorText();
  EXPECT_FALSE(table->GetByKey("KX_CCLSD"));
  EXPECT_FALSE(company_->TableExists("@KX_CCLSD"));
}

// Only server type 2 maps a name to a table of another length; elsewhere a misspelt name is
// an unknown table, never one whose name it starts with.
TEST_F(UserTablesTest, AMisspeltTableNameFailsAndChangesNothing) {
  hostdata_test::AddUserTable(*company_, "KX_ODPVN");
  hostdata_test::Query(*company_, "INSERT INTO [@KX_ODPVN] (Code, Name) VALUES ('1', '1')");
  for (const int server_type : {kDefaultServerType, 3, 5}) {
    company_->SetDbServerType(server_type);
    // Letter case doesn't matter in a table name, but its length does: the name one character
    // short is unknown.
    EXPECT_TRUE(company_->TableExists("@kx_odpvn")) << server_type;
    EXPECT_FALSE(company_->TableExists("@KX_ODPV")) << server_type;
    // One name is a character too long and the other a character too short. Cut to eight
    // characters, KX_ODPVNX would become the real table, and the DELETE would empty it.
    for (const std::string sql : {"DELETE FROM [@KX_ODPVNX]", "DELETE FROM [@KX_ODPV]"}) {
      EXPECT_THROW(hostdata_test::Query(*company_, sql), _com_error) << server_type << sql;
    }
  }
  company_->SetDbServerType(kDefaultServerType);
  // The row must have survived all six refused deletes, two for each of three server types.
  EXPECT_EQ(hostdata_test::Query(*company_, "SELECT Code FROM [@KX_ODPVN]"), Rows{{"1"}});
}

}  // namespace
