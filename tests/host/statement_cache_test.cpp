// The connection's caches of prepared statements, rewritten dialect texts and administration
// data: what they serve always fits the server type, the schema and the data of now.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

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

  // The stored row of a Code: each value's type and its exact value (reals in hex).
  std::vector<std::string> StoredRow(const std::string& code) {
    host::data::Statement read(*company_, "SELECT * FROM \"@KX_CACHE\" WHERE Code = ?1");
    read.Bind(1, code);
    std::vector<std::string> row;
    if (!read.Step()) return row;
    for (int i = 0; i < read.ColumnCount(); ++i) {
      const int type = sqlite3_column_type(read.Handle(), i);
      char real[64];
      std::snprintf(real, sizeof real, "%a", read.ColumnDouble(i));
      row.push_back(std::to_string(type) + ":" +
                    (type == SQLITE_FLOAT ? std::string(real) : read.ColumnText(i)));
    }
    return row;
  }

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
  // The second text has the shape of the third: one rewrite serves both.
  for (const char* text : {"SELECT V FROM [@KX_SHORTNAME]",
                           "SELECT V FROM [@KX_SHORTNAME] WHERE Code = N'A' AND V > 6",
                           "SELECT V FROM [@KX_SHORTNAME] WHERE Code = N'A' AND V > 5"}) {
    for (int round = 0; round < 2; ++round) {
      company_->SetDbServerType(kServerTypeFetchFirst);
      EXPECT_EQ(Query(text), (hostdata_test::Rows{{"7"}})) << text;
      for (int type : {kDefaultServerType, kServerTypeRowCount, kServerTypeQuoted}) {
        company_->SetDbServerType(type);
        EXPECT_THROW(Query(text), _com_error) << type << " " << text;
      }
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
  {
    host::data::Statement stored(*company_, "SELECT U_Due FROM \"@KX_CACHE\"");
    ASSERT_TRUE(stored.Step());
    EXPECT_EQ(stored.ColumnText(0), "20240301");
  }
  // Another date in a text of the same shape is stored as its own date.
  EXPECT_NO_THROW(Query("UPDATE [@KX_CACHE] SET U_Due = '2024-05-06' WHERE Code = 'A'"));
  {
    host::data::Statement stored(*company_, "SELECT U_Due FROM \"@KX_CACHE\"");
    ASSERT_TRUE(stored.Step());
    EXPECT_EQ(stored.ColumnText(0), "20240506");
  }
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

// Texts that differ only in their values run as one statement with the values bound: each
// row is stored exactly as the text with its values written in stores it.
TEST_F(StatementCacheTest, TextsOfOneShapeStoreTheirOwnValuesExactly) {
  hostdata_test::AddField(*company_, "@KX_CACHE", "Num", UserFieldType::INT);
  hostdata_test::AddField(*company_, "@KX_CACHE", "Amt", UserFieldType::CURR);
  hostdata_test::AddField(*company_, "@KX_CACHE", "Due", UserFieldType::DATE);
  struct Row {
    const char* code;
    const char* name;
    const char* num;
    const char* amount;
    const char* due;
  };
  const Row rows[] = {{"B", "O''Brien", "3", "0.1", "20240102"},
                      {"C", "", "-7", "19.99", "20241231"},
                      {"D", "x;y -- z", "0", "1234567.125", "20000229"},
                      {"E", "e", "1", "123456789012.345", "20240103"},
                      {"F", "f", "2", "0.30000000000000004", "20240104"},
                      {"G", "g", "4", ".5", "20240105"}};
  auto recordset = company_->GetBusinessObjectAs<IRecordset>(oRecordset);
  for (const Row& row : rows) {
    const std::string text =
        std::string("INSERT INTO [@KX_CACHE] (Code, Name, U_Num, U_Amt, U_Due) VALUES (N'") +
        row.code + "', N'" + row.name + "', " + row.num + ", " + row.amount +
        ", CONVERT(datetime,'" + row.due + "',112))";
    recordset->DoQuery(text);
    const std::vector<std::string> stored = StoredRow(row.code);
    ASSERT_FALSE(stored.empty()) << text;
    // The same row again from the plain SQLite text with the values written in.
    const std::string plain = recordset->RewrittenSql();
    EXPECT_EQ(plain.find('?'), std::string::npos) << plain;
    company_->Execute("DELETE FROM \"@KX_CACHE\" WHERE Code = '" + std::string(row.code) + "'");
    company_->Execute(plain);
    EXPECT_EQ(StoredRow(row.code), stored) << text;
    EXPECT_EQ(Query(std::string("SELECT Code FROM [@KX_CACHE] WHERE U_Due = '") + row.due + "'"),
              (hostdata_test::Rows{{row.code}}));
  }
  EXPECT_EQ(Query("SELECT Name, U_Num FROM [@KX_CACHE] WHERE Code = N'B'"),
            (hostdata_test::Rows{{"O'Brien", "3"}}));
  EXPECT_EQ(Query("SELECT Name, U_Num FROM [@KX_CACHE] WHERE Code = N'C'"),
            (hostdata_test::Rows{{"", "-7"}}));
  // A literal among the result columns keeps its value and its name.
  for (const char* value : {"'p'", "'q'"}) {
    recordset->DoQuery(std::string("SELECT ") + value + ", Code FROM [@KX_CACHE] WHERE Code = 'B'");
    EXPECT_EQ(recordset->Fields().Item(0).Name(), value);
    EXPECT_EQ(recordset->FieldValue(0).ToString(), std::string(value).substr(1, 1));
  }
}

TEST_F(StatementCacheTest, AFailedTextOfAShapeQuotesItsValuesAndLeavesTheCacheUsable) {
  const auto insert = [](const char* code, const char* name) {
    return std::string("INSERT INTO [@KX_CACHE] (Code, Name) VALUES (N'") + code + "', N'" + name +
           "')";
  };
  EXPECT_NO_THROW(Query(insert("B", "b")));
  EXPECT_THROW(Query(insert("A", "dup")), _com_error);
  EXPECT_EQ(company_->LastErrorCode(), herrDuplicateKey);
  EXPECT_NE(company_->LastErrorText().find("VALUES ('A', 'dup')"), std::string::npos)
      << company_->LastErrorText();
  EXPECT_NE(company_->LastErrorText().find(insert("A", "dup")), std::string::npos);
  EXPECT_EQ(company_->LastErrorText().find("?1"), std::string::npos);
  EXPECT_NO_THROW(Query(insert("C", "c")));

  EXPECT_THROW(Query("SELECT Code FROM [@KX_CACHE] WHERE Code = 'A' AND"), _com_error);
  EXPECT_NE(company_->LastErrorText().find("Code = 'A' AND"), std::string::npos)
      << company_->LastErrorText();
  EXPECT_EQ(Query("SELECT Code FROM [@KX_CACHE] WHERE Code >= 'B' ORDER BY Code"),
            (hostdata_test::Rows{{"B"}, {"C"}}));
  // Inside a transaction the failure leaves the transaction to its owner.
  company_->StartTransaction();
  EXPECT_THROW(Query(insert("B", "dup")), _com_error);
  EXPECT_NO_THROW(Query(insert("D", "d")));
  company_->EndTransaction(TransactionEnd::RollBack);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM [@KX_CACHE]"), (hostdata_test::Rows{{"3"}}));
}

// Inside one transaction the schema is read once; a column this connection adds in it, by
// any way (the raw text, a statement prepared before the schema was read, a dialect text), is
// known to the next rewrite: its dates are stored as dates.
TEST_F(StatementCacheTest, SeesTheSchemaChangesOfItsOwnTransaction) {
  const auto stored_due = [this] {
    host::data::Statement read(*company_, "SELECT U_Due FROM \"@KX_CACHE\" WHERE Code = 'A'");
    return read.Step() ? read.ColumnText(0) : std::string("no row");
  };
  const std::string select = "SELECT * FROM [@KX_CACHE]";
  const std::size_t columns_before = Query(select).front().size();
  company_->StartTransaction();
  Query(select);
  company_->Execute("ALTER TABLE \"@KX_CACHE\" ADD COLUMN \"U_Due\" DATE");
  EXPECT_NO_THROW(Query("UPDATE [@KX_CACHE] SET U_Due = '2024-03-01' WHERE Code = 'A'"))
      << company_->LastErrorText();
  EXPECT_EQ(stored_due(), "20240301");

  host::data::Statement add(*company_, "ALTER TABLE \"@KX_CACHE\" ADD COLUMN \"U_Next\" DATE");
  Query(select);
  add.Run();
  EXPECT_NO_THROW(Query("UPDATE [@KX_CACHE] SET U_Next = '2024-04-02' WHERE Code = 'A'"))
      << company_->LastErrorText();

  Query("ALTER TABLE [@KX_CACHE] ADD U_Last DATE");
  EXPECT_EQ(Query(select).front().size(), columns_before + 3);
  EXPECT_NO_THROW(Query("UPDATE [@KX_CACHE] SET U_Last = '2024-05-03' WHERE Code = 'A'"))
      << company_->LastErrorText();
  company_->EndTransaction(TransactionEnd::Commit);
  EXPECT_EQ(stored_due(), "20240301");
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

// Texts are bound whole: one that holds a NUL keeps what follows it, however it is bound.
TEST_F(StatementCacheTest, TextsHoldingANulAreBoundWhole) {
  const std::string text("a\0b", 3);
  const _variant_t value(text);
  host::data::Statement length(*company_, "SELECT length(CAST(?1 AS BLOB)), ?1 = ?2");
  for (int way = 0; way < 3; ++way) {
    if (way == 0) length.Bind(1, text);
    if (way == 1) length.Bind(1, value);
    if (way == 2) length.BindKept(1, value);
    length.Bind(2, "a");
    ASSERT_TRUE(length.Step());
    EXPECT_EQ(length.ColumnInt64(0), 3) << way;
    EXPECT_EQ(length.ColumnInt64(1), 0) << way;
    length.Reset();
  }
}

// The rows written per table: inserts and updates by any statement count under any case of the
// table's name, deletes do not, and other tables keep their own count.
TEST_F(StatementCacheTest, CountsTheRowsWrittenPerTable) {
  const std::uint64_t before = company_->TableWriteCount("@KX_CACHE");
  company_->Execute("INSERT INTO \"@KX_CACHE\" (Code, Name) VALUES ('B', 'b'), ('C', 'c')");
  host::data::Statement update(*company_, "UPDATE \"@KX_CACHE\" SET Name = 'x' WHERE Code <> ?1");
  update.Bind(1, "A").Run();
  EXPECT_EQ(company_->TableWriteCount("@KX_CACHE"), before + 4);
  EXPECT_EQ(company_->TableWriteCount("@kx_cache"), before + 4);
  company_->Execute("DELETE FROM \"@KX_CACHE\" WHERE Code = 'B'");
  company_->Execute("DELETE FROM \"@KX_CACHE\"");
  EXPECT_EQ(company_->TableWriteCount("@KX_CACHE"), before + 4);
  EXPECT_EQ(company_->TableWriteCount("@KX_OTHER"), 0u);
}

// The stored texts of bound dates are kept for dates that come again: each date, in whatever
// order and however many share a place among the kept texts, is bound as its own text.
TEST_F(StatementCacheTest, ABoundDateIsAlwaysItsOwnText) {
  host::data::Statement echo(*company_, "SELECT ?1, strftime('%Y%m%d', ?2 + 2415018.5)");
  for (int i = 0; i < 1000; ++i) {
    const double day = 45000 + (i * 37) % 400;  // 400 days, each met more than once
    echo.Reset();
    echo.BindDate(1, day).Bind(2, day);
    ASSERT_TRUE(echo.Step());
    ASSERT_EQ(echo.ColumnText(0), echo.ColumnText(1)) << day;
  }
}

}  // namespace
