// The company's counts of changes of a table: every connection's change of the table's rows
// raises its count with the change's commit, and only a change the count is kept for.
#include "host/data/change_counts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/data/company.h"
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

}  // namespace
