// The company's counts of changes of a table: every connection's change of the table's rows
// raises its count with the change's commit, and only a change the count is kept for.
#include "host/data/change_counts.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "host/data/company.h"
#include "host/data/sqlite_statement.h"
#include "hostdata_fixture.h"

namespace {

using namespace QELtvbsCOM;
using host::data::CountTableChanges;
using host::data::TableChangeCount;

class ChangeCountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.File("c.db");
    company_ = hostdata_test::CreateCompany(path_);
    MakeTable();
  }

  void MakeTable() {
    company_->Execute(
        "CREATE TABLE \"@KX_COUNTED\" (Code TEXT PRIMARY KEY, U_A INTEGER, U_B INTEGER);"
        "INSERT INTO \"@KX_COUNTED\" VALUES ('1', 1, 1)");
  }

  hostdata_test::TempFolder folder_;
  std::string path_;
  std::shared_ptr<ICompany> company_;
};

TEST_F(ChangeCountsTest, EveryCommittedChangeOfAnotherConnectionRaisesTheCount) {
  EXPECT_EQ(TableChangeCount(*company_, "@KX_COUNTED"), std::nullopt);
  CountTableChanges(*company_, "@KX_COUNTED", {.columns = {"U_A"}, .changedValuesOnly = true});
  auto other = ICompany::Open(path_, "other");
  struct Case {
    const char* statement;
    bool committed;
    std::uint64_t raisedBy;
  };
  const Case cases[] = {
      {"INSERT INTO \"@KX_COUNTED\" VALUES ('2', 2, 2), ('3', 3, 3)", true, 2},
      {"UPDATE \"@KX_COUNTED\" SET U_A = U_A + 1 WHERE Code <> '3'", true, 2},
      {"UPDATE \"@KX_COUNTED\" SET U_A = 3 WHERE Code = '3'", true, 0},  // value unchanged
      {"UPDATE \"@KX_COUNTED\" SET U_B = 9", true, 0},                   // column not counted
      {"UPDATE \"@KX_COUNTED\" SET U_A = NULL WHERE Code = '1'", true, 1},
      {"DELETE FROM \"@KX_COUNTED\" WHERE Code = '2'", true, 1},
      {"DELETE FROM \"@KX_COUNTED\"", false, 0},  // rolled back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    const std::optional<std::uint64_t> before = TableChangeCount(*company_, "@KX_COUNTED");
    ASSERT_TRUE(before);
    other->StartTransaction();
    other->Execute(c.statement);
    other->EndTransaction(c.committed ? TransactionEnd::Commit : TransactionEnd::RollBack);
    EXPECT_EQ(TableChangeCount(*company_, "@KX_COUNTED"), *before + c.raisedBy);
  }
}

// Named columns without the check of their values: an update that sets one counts, one that
// sets only others counts when its writer raises the count.
TEST_F(ChangeCountsTest, AnUpdateOfColumnsLeftOutCountsWhenItsWriterRaisesTheCount) {
  CountTableChanges(*company_, "@KX_COUNTED", {.columns = {"U_A"}});
  const std::optional<std::uint64_t> before = TableChangeCount(*company_, "@KX_COUNTED");
  ASSERT_TRUE(before);
  company_->Execute("UPDATE \"@KX_COUNTED\" SET U_A = U_A");
  EXPECT_EQ(TableChangeCount(*company_, "@KX_COUNTED"), *before + 1);
  company_->Execute("UPDATE \"@KX_COUNTED\" SET U_B = 5");
  EXPECT_EQ(TableChangeCount(*company_, "@KX_COUNTED"), *before + 1);
  host::data::RaiseTableChangeCount(*company_, "@KX_COUNTED");
  EXPECT_EQ(TableChangeCount(*company_, "@KX_COUNTED"), *before + 2);
}

// A table made again has lost its triggers: it gives no count until counting starts again,
// and then a count other than every count read before.
TEST_F(ChangeCountsTest, CountingThatStartsAgainNeverRepeatsACount) {
  CountTableChanges(*company_, "@KX_COUNTED");
  company_->Execute("UPDATE \"@KX_COUNTED\" SET U_B = 2");
  const std::optional<std::uint64_t> before = TableChangeCount(*company_, "@KX_COUNTED");
  ASSERT_TRUE(before);
  company_->Execute("DROP TABLE \"@KX_COUNTED\"");
  MakeTable();
  EXPECT_EQ(TableChangeCount(*company_, "@KX_COUNTED"), std::nullopt);
  CountTableChanges(*company_, "@KX_COUNTED");
  EXPECT_GT(TableChangeCount(*company_, "@KX_COUNTED"), before);
  // Counting that has started is left as it is.
  const std::optional<std::uint64_t> counted = TableChangeCount(*company_, "@KX_COUNTED");
  CountTableChanges(*company_, "@KX_COUNTED");
  EXPECT_EQ(TableChangeCount(*company_, "@KX_COUNTED"), counted);
}

// The trigger texts of a table, by name.
std::map<std::string, std::string> Triggers(ICompany& company) {
  std::map<std::string, std::string> triggers;
  host::data::Statement read(company,
                             "SELECT name, sql FROM sqlite_master WHERE type = 'trigger'");
  while (read.Step()) triggers[read.ColumnText(0)] = read.ColumnText(1);
  return triggers;
}

// A job's many rows raise the count once per transaction; the triggers are the same after its
// commit or rollback, and count every later change again.
TEST_F(ChangeCountsTest, RowsCountedOnceRaiseTheCountOncePerTransaction) {
  CountTableChanges(*company_, "@KX_COUNTED", {.columns = {"U_A"}});
  company_->Execute("CREATE TABLE \"@KX_OTHER\" (Code TEXT PRIMARY KEY)");
  const auto triggers = Triggers(*company_);
  auto other = ICompany::Open(path_, "other");
  const auto count = [&] { return *TableChangeCount(*other, "@KX_COUNTED"); };
  const auto insert = [&](ICompany& company, const std::string& code) {
    company.Execute("INSERT INTO \"@KX_COUNTED\" VALUES ('" + code + "', 0, 0)");
  };
  struct Case {
    const char* name;
    TransactionEnd end;
    bool savepointRolledBack;  // the rows and the counting once in a savepoint rolled back
    std::uint64_t raisedBy;
  };
  const Case cases[] = {
      {"committed", TransactionEnd::Commit, false, 1},
      {"rolled back", TransactionEnd::RollBack, false, 0},
      {"savepoint rolled back", TransactionEnd::Commit, true, 0},
  };
  int code = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint64_t before = count();
    company_->StartTransaction();
    if (c.savepointRolledBack) company_->StartTransaction();
    host::data::CountChangesOnceInTransaction(*company_, {"@KX_COUNTED", "@KX_OTHER"});
    for (int i = 0; i < 3; ++i) insert(*company_, std::to_string(++code));
    company_->Execute("DELETE FROM \"@KX_COUNTED\" WHERE Code = '" + std::to_string(code) + "'");
    company_->Execute("UPDATE \"@KX_COUNTED\" SET U_A = 7");  // updates count as before
    const std::uint64_t updates = c.savepointRolledBack ? 0 : 3;
    if (c.savepointRolledBack) company_->EndTransaction(TransactionEnd::RollBack);
    company_->EndTransaction(c.end);
    EXPECT_EQ(count(), before + (c.end == TransactionEnd::Commit ? c.raisedBy + updates : 0));
    EXPECT_EQ(Triggers(*company_), triggers);
    // Another connection's insert counts again.
    insert(*other, std::to_string(++code));
    EXPECT_EQ(TableChangeCount(*company_, "@KX_COUNTED"), count());
    EXPECT_EQ(count(), before + (c.end == TransactionEnd::Commit ? c.raisedBy + updates : 0) + 1);
  }
  EXPECT_THROW(host::data::CountChangesOnceInTransaction(*company_, {"@KX_COUNTED"}), _com_error);
}

}  // namespace
