// The connection's caches of prepared statements, rewritten dialect texts and administration
// data: what they serve always fits the server type, the schema and the data of now.
#include <gtest/gtest.h>

#include <string>

#include "host/data/sqlite_statement.h"
#include "hostdata_fixture.h"

namespace {

using namespace QELtvbsCOM;

class StatementCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.File("c.db");
    company_ = hostdata_test::CreateCompany(path_);
    hostdata_test::AddUserTable(*company_, "KX_CACHE");
    company_->Execute("INSERT INTO \"@KX_CACHE\" (Code, Name) VALUES ('A', 'first')");
  }

  hostdata_test::Rows Query(const std::string& sql) { return hostdata_test::Query(*company_, sql); }

  hostdata_test::TempFolder folder_;
  std::string path_;
  std::shared_ptr<ICompany> company_;
};

// On server type 2 a user-table name longer than 8 characters finds its truncated table; on
// the other types the same text names a table that does not exist.
TEST_F(StatementCacheTest, NeverServesTheRewriteOfAnotherServerType) {
  company_->Execute(
      "CREATE TABLE \"@KX_SHORT\" (Code TEXT, V INTEGER);"
      "INSERT INTO \"@KX_SHORT\" VALUES ('A', 7)");
  const std::string text = "SELECT V FROM [@KX_SHORTNAME]";
  for (int round = 0; round < 2; ++round) {
    company_->SetDbServerType(kServerTypeFetchFirst);
    EXPECT_EQ(Query(text), (hostdata_test::Rows{{"7"}}));
    for (int type : {kDefaultServerType, kServerTypeRowCount, kServerTypeQuoted}) {
      company_->SetDbServerType(type);
      EXPECT_THROW(Query(text), _com_error) << type;
    }
  }
}

// A date text assigned to a column that is no date yet stays a text (and fails: no such
// column); once the column is a date column, the same text stores the date, whichever
// connection added the field. A stale rewrite would be refused by the date storage check.
TEST_F(StatementCacheTest, NeverServesAStatementOfAnOldSchema) {
  const std::string update = "UPDATE [@KX_CACHE] SET U_Due = '2024-03-01' WHERE Code = 'A'";
  const std::string select = "SELECT * FROM [@KX_CACHE]";
  const std::size_t columns_before = Query(select).front().size();
  EXPECT_THROW(Query(update), _com_error);
  EXPECT_NE(company_->LastErrorText().find("U_Due"), std::string::npos);

  auto other = ICompany::Open(path_, "other");
  hostdata_test::AddField(*other, "@KX_CACHE", "Due", UserFieldType::DATE);
  EXPECT_NO_THROW(Query(update)) << company_->LastErrorText();
  host::data::Statement stored(*company_, "SELECT U_Due FROM \"@KX_CACHE\"");
  ASSERT_TRUE(stored.Step());
  EXPECT_EQ(stored.ColumnText(0), "20240301");
  EXPECT_EQ(Query(select).front().size(), columns_before + 1);

  hostdata_test::AddField(*company_, "@KX_CACHE", "Note", UserFieldType::CHAR, 10);
  EXPECT_EQ(Query(select).front().size(), columns_before + 2);
  const std::string insert = "INSERT INTO [@KX_CACHE] VALUES ('B', 'second', '2024-04-01', 'x')";
  EXPECT_NO_THROW(Query(insert)) << company_->LastErrorText();
}

TEST_F(StatementCacheTest, AFailedStatementLeavesTheCacheUsable) {
  const char* insert = "INSERT INTO \"@KX_CACHE\" (Code, Name) VALUES (?1, ?2)";
  {
    host::data::Statement statement(*company_, insert);
    statement.Bind(1, "B").Bind(2, "second").Run();
  }
  {
    host::data::Statement statement(*company_, insert);
    statement.Bind(1, "B").Bind(2, "again");
    EXPECT_THROW(statement.Run(), _com_error);
    EXPECT_EQ(company_->LastErrorCode(), herrDuplicateKey);
    EXPECT_NE(company_->LastErrorText().find(insert), std::string::npos);
  }
  {
    // The statement comes back unbound: Name is NULL, not the value bound before.
    host::data::Statement statement(*company_, insert);
    statement.Bind(1, "C").Run();
  }
  EXPECT_EQ(Query("SELECT Code, Name FROM [@KX_CACHE] ORDER BY Code"),
            (hostdata_test::Rows{{"A", "first"}, {"B", "second"}, {"C", "<null>"}}));
  EXPECT_THROW(host::data::Statement(*company_, "SELEKT 1"), _com_error);
  EXPECT_THROW(Query("SELECT Nope FROM [@KX_CACHE]"), _com_error);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM [@KX_CACHE]"), (hostdata_test::Rows{{"3"}}));
}

TEST_F(StatementCacheTest, StaysBoundedAndHandsOutOneStatementPerUser) {
  for (int i = 0; i < 300; ++i) {
    host::data::Statement statement(*company_, "SELECT " + std::to_string(i));
    ASSERT_TRUE(statement.Step());
  }
  EXPECT_LE(company_->StatementPool()->IdleCount(), host::data::PreparedStatementPool::kCapacity);
  // Two statements of one text at once are two statements.
  host::data::Statement outer(*company_, "SELECT Code FROM \"@KX_CACHE\"");
  ASSERT_TRUE(outer.Step());
  host::data::Statement inner(*company_, "SELECT Code FROM \"@KX_CACHE\"");
  ASSERT_TRUE(inner.Step());
  EXPECT_EQ(outer.ColumnText(0), "A");
  EXPECT_FALSE(outer.Step());
  EXPECT_EQ(inner.ColumnText(0), "A");
}

// The currencies and formats are read once, and again after a write on this connection, a
// commit of another one, or a rollback.
TEST_F(StatementCacheTest, AdministrationDataIsReadAgainWhenItChanged) {
  EXPECT_EQ(company_->LocalCurrency(), "EUR");
  company_->Execute("UPDATE OADM SET LocalCurrency = 'CHF'");
  EXPECT_EQ(company_->LocalCurrency(), "CHF");

  auto other = ICompany::Open(path_, "other");
  EXPECT_EQ(other->SystemCurrency(), "EUR");
  company_->Execute("UPDATE OADM SET SystemCurrency = 'USD', DecSep = '.', ThousSep = ','");
  EXPECT_EQ(other->SystemCurrency(), "USD");
  EXPECT_EQ(other->GetDisplayFormats().decimal_separator, '.');

  company_->StartTransaction();
  company_->Execute("UPDATE OADM SET LocalCurrency = 'GBP'");
  EXPECT_EQ(company_->LocalCurrency(), "GBP");
  company_->EndTransaction(TransactionEnd::RollBack);
  EXPECT_EQ(company_->LocalCurrency(), "CHF");
}

}  // namespace
