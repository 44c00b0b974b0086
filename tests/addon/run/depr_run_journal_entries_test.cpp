/*
 * Tests how PostGLDocuments turns a run's collected rows into stored journal entries. Each test
 * fills values_ through AddRow, posts it with the header data in params_, then reads the result
 * back from three places: the entry number written into each row, the OJDT and JDT1 tables, and
 * the error number and text kept by the posting object. Rows are grouped by account determination,
 * so the determination number passed to AddRow decides which rows share an entry.
 */
#include "addon/run/depr_run_journal_entries.h"

#include <gtest/gtest.h>

#include "addon/run/depr_run_fixture.h"
#include "host/data/journal_entry.h"

namespace {

using QELtvbsCOM::FailNthJournalEntryAddForTesting;

class DeprRunJournalEntriesTest : public run_test::RunCompanyTest {
 protected:
  void SetUp() override {
    RunCompanyTest::SetUp();
    params_.SetRunID(42);
    params_.SetDprArID(1);
    params_.SetPostDate(CNQDateTime(2024, 3, 31));
    params_.SetRemark("Depreciation run 42");
    values_ = std::make_unique<CKXDeprRunValues>(nullptr, company_, true, false);
  }

  void TearDown() override {
    // The injected failure is set through a free function and not on the fixture, so it is reset
    // here to keep it from reaching the next test.
    FailNthJournalEntryAddForTesting(0);
    // Released before the base fixture tears down, because it was built on company_.
    values_.reset();
    RunCompanyTest::TearDown();
  }

  // A row to post of a determination with the fixture's indirect accounts.
  CKXDeprRunPostingDetailCntr& AddRow(int acctDetn, const char* ordinary, const char* special) {
    // A reference to the stored row, so a test can still change accounts or project after adding
    // it.
    CKXDeprRunPostingDetailCntr& row = values_->GetItem(values_->AddNewItem());
    row.SetRunID(42);
    row.SetDprArID(1);
    row.SetAcctDetn(acctDetn);
    row.SetAsstNum("*");
    row.SetAcOrdDp("4830");
    row.SetAcBalanc("2183");
    row.SetAcSpeDp("4840");
    row.SetAcSpeBal("2185");
    // Debit and credit get the same amount, so every row balances by itself, as does its special
    // pair below.
    row.SetDebit(CNQCurrency(ordinary));
    row.SetCredit(CNQCurrency(ordinary));
    row.SetDebiSpDp(CNQCurrency(special));
    row.SetCredSpDp(CNQCurrency(special));
    return row;
  }

  // The stored lines of an entry as "account:debit:credit:project" in line order.
  std::string Lines(const std::string& number) {
    // The inner ORDER BY fixes the line order. Without ifnull, a line with a null Project would
    // turn null as a whole and group_concat would skip it.
    return Text(
        "SELECT group_concat(Account || ':' || printf('%g', Debit) || ':' || printf('%g', Credit) "
        "|| ':' || "
        "ifnull(Project, ''), ' ') FROM (SELECT * FROM JDT1 WHERE TransId = " +
        number + " ORDER BY Line_ID)");
  }

  CKXDeprRunParams params_;
  std::unique_ptr<CKXDeprRunValues> values_;
};

TEST_F(DeprRunJournalEntriesTest, OneEntryPerDeterminationWithHeaderAndFourLines) {
  AddRow(11, "100", "20");
  AddRow(12, "5", "0");
  // Without amounts this row gets no entry and no number: three rows, two entries.
  AddRow(13, "0", "0");
  CKXDeprRunJournalEntries posting(company_);
  ASSERT_EQ(posting.PostGLDocuments(params_, *values_), S_OK) << posting.GetLastErrorMessage();
  const std::string first = values_->GetItem(0).GetGLDocNum();
  ASSERT_FALSE(first.empty());
  EXPECT_NE(values_->GetItem(1).GetGLDocNum(), first);
  EXPECT_TRUE(values_->GetItem(2).GetGLDocNum().empty());
  EXPECT_EQ(Text("SELECT COUNT(*) FROM OJDT"), "2");
  EXPECT_EQ(Lines(first), "4830:100:0: 2183:0:100: 4840:20:0: 2185:0:20:");
  EXPECT_EQ(Text("SELECT Memo || '|' || Ref1 || '|' || U_KX_TCODE || '|' || U_KX_REF FROM OJDT "
                 "WHERE TransId = " +
                 first),
            "Depreciation run 42|/HMXFA/|RUN|42");
}

TEST_F(DeprRunJournalEntriesTest, CreditLinesMergeDebitLinesKeepTheirProjects) {
  // Direct depreciation: both credits on the balance account, one line of the sum.
  CKXDeprRunPostingDetailCntr& direct = AddRow(11, "100", "20");
  direct.SetAcBalanc("0210");
  direct.SetAcSpeBal("0210");
  // Two project rows of one determination: two expense lines, one credit line.
  AddRow(12, "30", "0").OrdProject = "P001";
  AddRow(12, "70", "0").OrdProject = "P002";
  CKXDeprRunJournalEntries posting(company_);
  ASSERT_EQ(posting.PostGLDocuments(params_, *values_), S_OK) << posting.GetLastErrorMessage();
  // The credit of 120 is 100 + 20, and it stays where the account was first credited, ahead of the
  // special expense.
  EXPECT_EQ(Lines(values_->GetItem(0).GetGLDocNum()), "4830:100:0: 0210:0:120: 4840:20:0:");
  EXPECT_EQ(values_->GetItem(1).GetGLDocNum(), values_->GetItem(2).GetGLDocNum());
  // The credit line grew from 30 to 100 in place, so the second project's expense follows it.
  EXPECT_EQ(Lines(values_->GetItem(1).GetGLDocNum()), "4830:30:0:P001 2183:0:100: 4830:70:0:P002");
}

TEST_F(DeprRunJournalEntriesTest, NegativeAmountsSwapSidesAndNetOnOneLine) {
  AddRow(11, "50", "0");
  // A debit of -80 becomes a credit of 80 on 4840, and its counterpart a debit of 80 on 2183. The
  // other expense account keeps this amount apart from the first row's 50.
  AddRow(11, "-80", "0").SetAcOrdDp("4840");
  CKXDeprRunJournalEntries posting(company_);
  ASSERT_EQ(posting.PostGLDocuments(params_, *values_), S_OK) << posting.GetLastErrorMessage();
  // 2183 took credit 50 and debit 80: netted to debit 30.
  EXPECT_EQ(Lines(values_->GetItem(0).GetGLDocNum()), "4830:50:0: 2183:30:0: 4840:0:80:");
}

TEST_F(DeprRunJournalEntriesTest, MissingAccountRefusesBeforeAnyEntry) {
  struct Case {
    const char* name;
    void (*clear)(CKXDeprRunPostingDetailCntr&);
    long expected;
  };
  const Case cases[] = {
      {"balance", [](CKXDeprRunPostingDetailCntr& r) { r.SetAcBalanc(""); }, 23309},
      {"expense", [](CKXDeprRunPostingDetailCntr& r) { r.SetAcOrdDp(""); }, 23310},
      {"special balance", [](CKXDeprRunPostingDetailCntr& r) { r.SetAcSpeBal(""); }, 23311},
      {"special expense", [](CKXDeprRunPostingDetailCntr& r) { r.SetAcSpeDp(""); }, 23312},
  };
  for (const Case& c : cases) {
    // The cases share values_, so the previous case's rows must go first.
    values_->RemoveAll();
    AddRow(11, "10", "0");
    // The complete row 11 comes first, so an empty OJDT shows that all rows are checked before
    // anything is added. Both amounts are non-zero, giving each of the four accounts something to
    // post.
    c.clear(AddRow(12, "10", "5"));
    CKXDeprRunJournalEntries posting(company_);
    EXPECT_EQ(posting.PostGLDocuments(params_, *values_), E_FAIL) << c.name;
    EXPECT_EQ(posting.GetLastErrorNumber(), c.expected) << c.name;
    EXPECT_NE(posting.GetLastErrorMessage().find("(Account determination 12)"), std::string::npos)
        << c.name << ": " << posting.GetLastErrorMessage();
    EXPECT_EQ(Text("SELECT COUNT(*) FROM OJDT"), "0") << c.name;
  }
}

TEST_F(DeprRunJournalEntriesTest, RejectedSecondEntryStopsWithTheHostError) {
  AddRow(11, "10", "0");
  AddRow(12, "10", "0");
  AddRow(13, "10", "0");
  // Entry 11 is stored, 12 is refused, and 13 must not be tried.
  FailNthJournalEntryAddForTesting(2);
  CKXDeprRunJournalEntries posting(company_);
  EXPECT_EQ(posting.PostGLDocuments(params_, *values_), E_FAIL);
  EXPECT_EQ(posting.GetLastErrorNumber(), QELtvbsCOM::jeErrInjected);
  EXPECT_FALSE(posting.GetLastErrorMessage().empty());
  EXPECT_EQ(Text("SELECT COUNT(*) FROM OJDT"), "1");  // the caller's rollback removes it
  EXPECT_TRUE(values_->GetItem(2).GetGLDocNum().empty());
  EXPECT_NE(Log().find("Posting of Journal Entry failed: ErrNo=-5099"), std::string::npos);
}

}  // namespace
