#include "framework/transaction.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/business_object.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"
#include "host/data/sqlite_statement.h"
#include "persistence_test_family.h"

namespace {

using namespace test_family;

class TransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = TestCompanyPath(::testing::UnitTest::GetInstance()->current_test_info()->name());
    company_ = CreateTestCompany(path_);
    CreateItemTable(company_);
    company_->Execute("CREATE TABLE HOSTLOG (Line TEXT)");
  }
  void TearDown() override {
    company_.reset();
    RemoveCompanyFiles(path_);
  }

  HRESULT AddItem(int id) {
    CTstItems items(company_, 1);
    items.Cntr().ID = id;
    return items.Add();
  }
  // A write of the host outside the framework's collections: SQL through a host recordset.
  void HostWrite(const std::string& line) {
    auto recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
    recordset->DoQuery("INSERT INTO HOSTLOG VALUES (" + host::data::QuoteSqlText(line) + ")");
  }
  std::string Stored() {
    host::data::Statement read(
        *company_,
        "SELECT (SELECT ifnull(group_concat(U_ID), '') FROM (SELECT U_ID FROM "
        "\"@TST_ITEM\" ORDER BY U_ID)) || '|' || (SELECT ifnull(group_concat(Line), '') "
        "FROM HOSTLOG)");
    read.Step();
    return read.ColumnText(0);
  }

  std::string path_;
  ICompanyPtr company_;
};

TEST_F(TransactionTest, InnerRollbackUndoesOnlyItsOwnWorkAndTheOuterCommitsAroundIt) {
  auto outer = CNQTransactionManager::Start(company_);
  ASSERT_EQ(AddItem(1), S_OK);
  HostWrite("before");
  {
    // A failed line: its own level is rolled back, the job goes on.
    auto inner = CNQTransactionManager::Start(company_);
    EXPECT_EQ(inner->GetLevel(), 2);
    ASSERT_EQ(AddItem(2), S_OK);
    HostWrite("failed line");
    EXPECT_EQ(inner->Rollback(), S_OK);
  }
  EXPECT_EQ(AddItem(3), S_OK);
  // A failing write inside the outer level leaves the earlier work alone.
  EXPECT_EQ(AddItem(1), NQ_E_DUPLICATEKEY);
  EXPECT_TRUE(company_->InTransaction());
  EXPECT_EQ(outer->Commit(), S_OK);
  EXPECT_FALSE(company_->InTransaction());
  EXPECT_EQ(Stored(), "1,3|before");
}

TEST_F(TransactionTest, OuterRollbackUndoesEverythingItsInnerLevelsCommitted) {
  CTstItems outer_object(company_, 1);
  ASSERT_EQ(outer_object.TransactionStart(), S_OK);
  ASSERT_EQ(AddItem(1), S_OK);  // the item's own start and commit nest inside
  HostWrite("journal entry");
  {
    auto inner = CNQTransactionManager::Start(company_);
    ASSERT_EQ(AddItem(2), S_OK);
    EXPECT_EQ(inner->Commit(), S_OK);
  }
  EXPECT_EQ(company_->TransactionDepth(), 1);
  EXPECT_EQ(outer_object.TransactionRollBack(), S_OK);
  EXPECT_EQ(Stored(), "|");
}

TEST_F(TransactionTest, AnObjectMayHoldSeveralLevelsAndRollsThemBackWhenDestroyed) {
  {
    CTstItems items(company_, 1);
    ASSERT_EQ(items.TransactionStart(), S_OK);
    ASSERT_EQ(items.TransactionStart(), S_OK);
    EXPECT_EQ(company_->TransactionDepth(), 2);
    items.Cntr().ID = 5;
    ASSERT_EQ(items.Add(), S_OK);  // a third level inside its own two
    EXPECT_EQ(items.TransactionCommit(), S_OK);
    EXPECT_TRUE(items.IsInTransaction());
  }
  EXPECT_FALSE(company_->InTransaction());
  EXPECT_EQ(Stored(), "|");
}

TEST_F(TransactionTest, EndWithoutALevel) {
  CTstItems items(company_, 1);
  EXPECT_EQ(items.TransactionCommit(), NQ_E_NO_TRANSACTION);
  EXPECT_EQ(items.TransactionRollBack(), S_FALSE);
}

TEST_F(TransactionTest, OuterCommitRollsBackInnerLevelsNobodyEnded) {
  auto outer = CNQTransactionManager::Start(company_);
  HostWrite("outer");
  auto forgotten = CNQTransactionManager::Start(company_);
  HostWrite("never committed");
  EXPECT_EQ(outer->Commit(), S_OK);
  EXPECT_FALSE(forgotten->IsOpen());
  EXPECT_EQ(forgotten->Commit(), NQ_E_TRANSACTION_ENDED);
  EXPECT_EQ(forgotten->Rollback(), S_FALSE);
  EXPECT_FALSE(company_->InTransaction());
  EXPECT_EQ(Stored(), "|outer");
}

TEST_F(TransactionTest, ALevelEndedBehindItsBackCannotBeCommitted) {
  auto transaction = CNQTransactionManager::Start(company_);
  HostWrite("lost");
  company_->EndTransaction(QELtvbsCOM::TransactionEnd::RollBack);  // ended behind its back
  EXPECT_EQ(transaction->Commit(), NQ_E_TRANSACTION_ENDED);
  EXPECT_FALSE(company_->InTransaction());
  // The next level starts cleanly.
  auto next = CNQTransactionManager::Start(company_);
  EXPECT_EQ(next->GetLevel(), 1);
  HostWrite("kept");
  EXPECT_EQ(next->Commit(), S_OK);
  EXPECT_EQ(Stored(), "|kept");
}

// A level ended behind its back, and a new one started at its depth: the old object does not
// take the new level for its own (it would commit the new owner's work and report its own,
// undone work as committed).
TEST_F(TransactionTest, ALevelEndedBehindItsBackIsNotTakenForTheNextOneAtItsDepth) {
  auto lost = CNQTransactionManager::Start(company_);
  HostWrite("lost");
  company_->EndTransaction(QELtvbsCOM::TransactionEnd::RollBack);
  auto next = CNQTransactionManager::Start(company_);
  HostWrite("next");
  EXPECT_FALSE(lost->IsOpen());
  EXPECT_EQ(lost->Commit(), NQ_E_TRANSACTION_ENDED);
  EXPECT_EQ(lost->Rollback(), S_FALSE);
  EXPECT_TRUE(next->IsOpen());
  EXPECT_TRUE(company_->InTransaction());
  EXPECT_EQ(next->Commit(), S_OK);
  EXPECT_EQ(Stored(), "|next");
}

TEST_F(TransactionTest, StartWithoutCompanyThrows) {
  EXPECT_THROW(CNQTransactionManager::Start(nullptr), _com_error);
}

}  // namespace
