// Nested transactions on one company, and two processes serialising on one counter.
#include "host/data/transactions.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

#include "common/child_processes.h"
#include "host/company/company_tool.h"
#include "host/data/sort_spill.h"
#include "host/data/sqlite_statement.h"
#include "hostdata_fixture.h"

namespace {

using hostdata_test::Rows;
using namespace QELtvbsCOM;

class TransactionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    company_ = hostdata_test::CreateCompany(folder_.File("c.db"));
    hostdata_test::AddUserTable(*company_, "KX_ODOC");
    hostdata_test::AddField(*company_, "@KX_ODOC", "DocNum", UserFieldType::INT);
  }

  void Insert(const std::string& code) {
    hostdata_test::Query(*company_, "INSERT INTO [@KX_ODOC] (Code, Name, U_DocNum) VALUES (N'" +
                                        code + "', N'" + code + "', 1)");
  }
  Rows Codes() {
    return hostdata_test::Query(*company_, "SELECT Code FROM [@KX_ODOC] ORDER BY Code");
  }

  hostdata_test::TempFolder folder_;
  std::shared_ptr<ICompany> company_;
};

TEST_F(TransactionsTest, InnerRollbackKeepsTheOuterWork) {
  company_->StartTransaction();
  Insert("outer");
  company_->StartTransaction();
  EXPECT_EQ(company_->TransactionDepth(), 2);
  Insert("inner");
  EXPECT_EQ(company_->RollbackCount(), 0u);
  company_->EndTransaction(TransactionEnd::RollBack);
  EXPECT_EQ(company_->RollbackCount(), 1u);
  EXPECT_TRUE(company_->InTransaction());
  company_->StartTransaction();
  Insert("second");
  company_->EndTransaction(TransactionEnd::Commit);
  company_->EndTransaction(TransactionEnd::Commit);
  EXPECT_FALSE(company_->InTransaction());
  EXPECT_EQ(Codes(), (Rows{{"outer"}, {"second"}}));
}

TEST_F(TransactionsTest, OuterRollbackUndoesCommittedInnerWorkAndDefinitions) {
  company_->StartTransaction();
  Insert("outer");
  company_->StartTransaction();
  Insert("inner");
  hostdata_test::AddUserTable(*company_, "KX_TEMP");
  hostdata_test::AddField(*company_, "@KX_ODOC", "Extra", UserFieldType::CHAR, 5);
  company_->EndTransaction(TransactionEnd::Commit);
  company_->EndTransaction(TransactionEnd::RollBack);
  EXPECT_FALSE(company_->InTransaction());
  EXPECT_TRUE(Codes().empty());
  auto table = company_->GetBusinessObjectAs<IUserTableDefinition>(oUserTables);
  EXPECT_FALSE(table->GetByKey("KX_TEMP"));
  auto field = company_->GetBusinessObjectAs<IUserFieldDefinition>(oUserFields);
  EXPECT_FALSE(field->GetByKey("@KX_ODOC", "Extra"));
  EXPECT_THROW(hostdata_test::Query(*company_, "SELECT U_Extra FROM [@KX_ODOC]"), _com_error);
}

TEST_F(TransactionsTest, EndWithoutStartIsAnError) {
  EXPECT_THROW(company_->EndTransaction(TransactionEnd::Commit), _com_error);
  EXPECT_EQ(company_->LastErrorCode(), herrTransaction);
  EXPECT_THROW(company_->EndTransaction(TransactionEnd::RollBack), _com_error);
}

TEST_F(TransactionsTest, WriteScopeRollsBackUnlessCommitted) {
  company_->StartTransaction();
  Insert("kept");
  {
    host::data::WriteScope scope(*company_);
    Insert("dropped");
  }
  {
    host::data::WriteScope scope(*company_);
    Insert("committed");
    scope.Commit();
  }
  EXPECT_EQ(company_->TransactionDepth(), 1);
  company_->EndTransaction(TransactionEnd::Commit);
  EXPECT_EQ(Codes(), (Rows{{"committed"}, {"kept"}}));
}

TEST_F(TransactionsTest, ClosingWithAnOpenTransactionCommitsNothing) {
  const std::string path = folder_.File("c.db");
  company_->StartTransaction();
  Insert("lost");
  company_.reset();
  company_ = ICompany::Open(path, "u");
  EXPECT_TRUE(Codes().empty());
}

TEST_F(TransactionsTest, ATransactionTheDatabaseEndedCanOnlyBeRolledBack) {
  company_->StartTransaction();
  Insert("first");
  company_->StartTransaction();
  // A full disk makes SQLite roll back the whole transaction by itself.
  company_->Execute(
      "PRAGMA max_page_count = " +
      hostdata_test::Query(*company_, "SELECT page_count FROM pragma_page_count")[0][0]);
  const std::string big(3000, 'x');
  const std::uint64_t rollbacks = company_->RollbackCount();
  EXPECT_THROW(for (int i = 0; i < 100; ++i)
                   Insert("big" + std::to_string(i) + big.substr(0, 40) + big),
               _com_error);
  EXPECT_GT(company_->RollbackCount(), rollbacks);  // counted although nobody rolled back
  EXPECT_TRUE(company_->InTransaction());
  EXPECT_THROW(company_->EndTransaction(TransactionEnd::Commit), _com_error);
  EXPECT_EQ(company_->LastErrorCode(), herrTransaction);
  EXPECT_THROW(company_->StartTransaction(), _com_error);
  company_->EndTransaction(TransactionEnd::RollBack);
  company_->EndTransaction(TransactionEnd::RollBack);
  EXPECT_FALSE(company_->InTransaction());
  company_->Execute("PRAGMA max_page_count = 100000");
  EXPECT_TRUE(Codes().empty());
  company_->StartTransaction();
  Insert("after");
  company_->EndTransaction(TransactionEnd::Commit);
  EXPECT_EQ(Codes(), Rows{{"after"}});
}

// Another connection holding the write lock past the busy timeout: the start and a write
// outside a transaction fail as busy, nothing is open; once the lock is free both work.
TEST_F(TransactionsTest, WriteLockHeldElsewhereIsBusy) {
  auto other = ICompany::Open(folder_.File("c.db"), "other");
  other->StartTransaction();
  sqlite3_busy_timeout(company_->Connection(), 20);
  EXPECT_THROW(company_->StartTransaction(), _com_error);
  EXPECT_EQ(company_->LastErrorCode(), herrBusy) << company_->LastErrorText();
  EXPECT_FALSE(company_->InTransaction());
  company_->ClearLastError();
  EXPECT_THROW(Insert("waiting"), _com_error);
  EXPECT_EQ(company_->LastErrorCode(), herrBusy) << company_->LastErrorText();
  EXPECT_EQ(Codes(), Rows{});  // reading is not refused
  other->EndTransaction(TransactionEnd::Commit);
  company_->StartTransaction();
  Insert("after");
  company_->EndTransaction(TransactionEnd::Commit);
  EXPECT_EQ(Codes(), Rows{{"after"}});
}

// A company the user may only read says so: a file marked read-only opens and refuses every
// write as read-only (reading goes on); a file without write permission is refused at the open.
TEST_F(TransactionsTest, ReadOnlyCompanyIsNamedAsSuch) {
  Insert("before");
  company_.reset();
  const std::string path = folder_.File("c.db");
  std::ostringstream out, err;
  ASSERT_EQ(host::company::RunCompanyTool({"read-only", path}, out, err), 0) << err.str();
  company_ = ICompany::Open(path, "manager");
  EXPECT_EQ(Codes(), Rows{{"before"}});
  for (const bool inTransaction : {true, false}) {
    company_->ClearLastError();
    // The start takes the lock; the first write is what the file refuses.
    if (inTransaction) company_->StartTransaction();
    EXPECT_THROW(Insert("refused"), _com_error);
    EXPECT_EQ(company_->LastErrorCode(), herrReadOnly) << company_->LastErrorText();
    if (inTransaction) company_->EndTransaction(TransactionEnd::RollBack);
    EXPECT_FALSE(company_->InTransaction());
  }
  EXPECT_EQ(Codes(), Rows{{"before"}});
  company_.reset();

  namespace fs = std::filesystem;
  const std::string locked = folder_.File("locked.db");
  hostdata_test::CreateCompany(locked).reset();
  fs::permissions(locked, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  try {
    ICompany::Open(locked, "manager");
    ADD_FAILURE() << "a file without write permission opened";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Description(), "Cannot open company \"" + locked +
                                   "\": the file is read-only (it has no write permission), and a "
                                   "company must be written to be used");
  }
}

// A read transaction keeps its snapshot while another connection writes and commits, takes
// no lock from that writer, refuses a write of its own, and sees the commit once it ended.
TEST_F(TransactionsTest, ReadTransactionKeepsItsSnapshotAndBlocksNoWriter) {
  auto other = ICompany::Open(folder_.File("c.db"), "other");
  sqlite3_busy_timeout(other->Connection(), 0);
  Insert("before");
  {
    host::data::ReadTransaction snapshot(*company_);
    EXPECT_TRUE(host::data::InReadTransaction(*company_));
    EXPECT_FALSE(company_->InTransaction());
    other->StartTransaction();
    hostdata_test::Query(*other,
                         "INSERT INTO [@KX_ODOC] (Code, Name, U_DocNum) VALUES "
                         "(N'meanwhile', N'meanwhile', 1)");
    other->EndTransaction(TransactionEnd::Commit);
    EXPECT_EQ(Codes(), Rows{{"before"}});
    EXPECT_THROW(company_->StartTransaction(), _com_error);
    EXPECT_EQ(company_->LastErrorCode(), herrTransaction) << company_->LastErrorText();
    EXPECT_TRUE(host::data::InReadTransaction(*company_));
  }
  EXPECT_FALSE(host::data::InReadTransaction(*company_));
  EXPECT_EQ(Codes(), (Rows{{"before"}, {"meanwhile"}}));
  // Inside a write transaction the scope changes nothing; the write goes on.
  company_->StartTransaction();
  {
    host::data::ReadTransaction inside(*company_);
    EXPECT_FALSE(host::data::InReadTransaction(*company_));
    Insert("inside");
  }
  company_->EndTransaction(TransactionEnd::Commit);
  EXPECT_EQ(Codes().size(), 3u);
}

// Within one snapshot that no other connection can change the versions are read once;
// another connection's commit is seen once the read transaction ended, and a table made in a
// write transaction changes the schema version it gives.
TEST_F(TransactionsTest, VersionsAreReadOncePerSnapshot) {
  int pragmas = 0;
  sqlite3_trace_v2(
      company_->Connection(), SQLITE_TRACE_STMT,
      [](unsigned, void* count, void*, void* sql) {
        if (std::string_view(static_cast<const char*>(sql)).starts_with("PRAGMA"))
          ++*static_cast<int*>(count);
        return 0;
      },
      &pragmas);
  auto other = ICompany::Open(folder_.File("c.db"), "other");
  std::int64_t data = 0;
  {
    host::data::ReadTransaction snapshot(*company_);
    data = company_->DataVersion();
    const std::int64_t schema = company_->SchemaVersion();
    // Reading the tables' columns only reads: it changes nothing of the above.
    company_->InvalidateSchema();
    company_->GetSchema();
    const int read = pragmas;
    hostdata_test::Query(*other,
                         "INSERT INTO [@KX_ODOC] (Code, Name, U_DocNum) VALUES "
                         "(N'meanwhile', N'meanwhile', 1)");
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(company_->DataVersion(), data);
      EXPECT_EQ(company_->SchemaVersion(), schema);
    }
    EXPECT_EQ(pragmas, read);
  }
  EXPECT_NE(company_->DataVersion(), data);

  // A table made before a transaction may be made in the next one: that one reads again.
  company_->StartTransaction();
  company_->EndTransaction(TransactionEnd::Commit);
  company_->StartTransaction();
  company_->InvalidateSchema();
  company_->GetSchema();
  const int written = pragmas;
  const std::int64_t before = company_->SchemaVersion();
  EXPECT_EQ(company_->SchemaVersion(), before);
  EXPECT_EQ(company_->DataVersion(), company_->DataVersion());
  EXPECT_EQ(pragmas, written + 1);  // the data version; the schema version was read already
  // Moving where sorts spill leaves the schema: the version is not read again.
  { const host::data::SortSpillScope spill(*company_); }
  const int spilled = pragmas;
  EXPECT_EQ(company_->SchemaVersion(), before);
  EXPECT_EQ(pragmas, spilled);
  // A trigger made and dropped has run to its end: the version is read once after each.
  company_->ChangeTriggers(
      "CREATE TRIGGER made_inside AFTER INSERT ON [@KX_ODOC] BEGIN SELECT 1; END");
  const std::int64_t triggered = company_->SchemaVersion();
  company_->ChangeTriggers("DROP TRIGGER made_inside");
  const int dropped = pragmas;
  EXPECT_GT(company_->SchemaVersion(), triggered);
  EXPECT_GT(triggered, before);
  EXPECT_EQ(pragmas, dropped);
  company_->Execute("CREATE TABLE made_inside (x INTEGER)");
  EXPECT_GT(company_->SchemaVersion(), triggered + 1);
  company_->EndTransaction(TransactionEnd::Commit);
  sqlite3_trace_v2(company_->Connection(), 0, nullptr, nullptr);
}

// Each child process increments the counter in its own transactions and writes down every
// value it drew; together they must reach 2000 with no value drawn twice.
int IncrementInChild(const std::string& path, const std::string& drawn_file, int times) {
  auto company = ICompany::Open(path, "child");
  auto recordset = company->GetBusinessObjectAs<IRecordset>(oRecordset);
  std::ofstream drawn(drawn_file);
  for (int i = 0; i < times; ++i) {
    company->StartTransaction();
    recordset->DoQuery("SELECT U_DocNum FROM [@KX_ODOC] WHERE Code = N'counter'");
    const int next = recordset->FieldValue(0).ToLong() + 1;
    recordset->DoQuery("UPDATE [@KX_ODOC] SET U_DocNum = " + std::to_string(next) +
                       " WHERE Code = N'counter'");
    company->EndTransaction(TransactionEnd::Commit);
    drawn << next << '\n';
  }
  return 0;
}

TEST_F(TransactionsTest, TwoProcessesIncrementingOneCounterLoseNothing) {
  constexpr int kTimes = 1000;
  Insert("counter");
  hostdata_test::Query(*company_, "UPDATE [@KX_ODOC] SET U_DocNum = 0");
  const std::string path = folder_.File("c.db");
  company_.reset();  // no connection crosses the fork

  const std::vector<int> codes = test_support::RunInChildProcesses(2, [&](int child) {
    return IncrementInChild(path, folder_.File("drawn" + std::to_string(child)), kTimes);
  });
  EXPECT_EQ(codes, (std::vector<int>{0, 0}));

  company_ = ICompany::Open(path, "parent");
  EXPECT_EQ(
      hostdata_test::Query(*company_, "SELECT U_DocNum FROM [@KX_ODOC] WHERE Code = 'counter'"),
      Rows{{"2000"}});
  std::set<int> values;
  for (int child = 0; child < 2; ++child) {
    std::ifstream drawn(folder_.File("drawn" + std::to_string(child)));
    for (int value = 0; drawn >> value;) EXPECT_TRUE(values.insert(value).second) << value;
  }
  EXPECT_EQ(values.size(), 2u * kTimes);
}

}  // namespace
