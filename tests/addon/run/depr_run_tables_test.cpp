/*
 * These tests exercise the depreciation run tables through a real company database, then the plain
 * parameter and row objects on their own. Data goes in by filling a container, handing it over
 * with SetData and calling Add, and comes back through a positioning call followed by GetData.
 * Direct SQL on the tables checks what was really stored. The header object moves among all runs,
 * while the line item and posting objects are tied to the run given at construction.
 */
#include "addon/run/depr_run_tables.h"

#include <gtest/gtest.h>

#include "addon/config/config_company_fixture.h"
#include "host/data/journal_entry.h"

namespace {

using config_test::ConfigCompanyTest;

class DeprRunTablesTest : public ConfigCompanyTest {
 protected:
  // Stores one header through its own short-lived table object, so tests read it back with a
  // separate one. The ASSERT inside ends only this helper: after a failed Add the calling test
  // still carries on.
  void AddRun(int runId, int numDocs, bool canceled = false) {
    CKXDepreciationRuns runs(company_);
    CKXDeprRunHeaderCntr header;
    header.SetRunID(runId);
    header.SetDprArID(1);
    header.SetStatus(kxRunSuccessful);
    header.SetCanceled(canceled);
    header.SetPostDate(CNQDateTime(2024, 3, 31));
    header.SetKeyDate(CNQDateTime(2024, 3, 31));
    header.SetFisYear("2024");
    header.SetPeriod(3);
    header.SetRemark("Run " + std::to_string(runId));
    header.SetNumDocs(numDocs);
    header.SetSumDepr(CNQCurrency("123.45"));
    // The release time 13:07 reads back from GetTimeAsInt as 1307, that is 13 * 100 + 7.
    header.SetRelease(CNQDateTime(2024, 4, 1, 13, 7), "manager");
    runs.SetData(header);
    ASSERT_EQ(runs.Add(), S_OK);
  }

  // Debit and credit get the same amount, so the row balances. The run ID is left unset, and
  // callers that store the row set it themselves. The result also initialises a
  // CKXDeprRunPostingAccCntr, so the two types must stay convertible.
  static CKXDeprRunPostingDetailCntr Row(int acctDetn, const std::string& asset,
                                         const char* debit) {
    CKXDeprRunPostingDetailCntr row;
    row.SetAcctDetn(acctDetn);
    row.SetAsstNum(asset);
    row.SetDprArID(1);
    row.SetAcOrdDp("4830");
    row.SetAcBalanc("0210");
    row.SetDebit(CNQCurrency(debit));
    row.SetCredit(CNQCurrency(debit));
    row.SetGLDocNum("17");
    return row;
  }
};

TEST_F(DeprRunTablesTest, HeaderRoundTripsAndShowsDerivedStatus) {
  AddRun(5, 1);
  CKXDepreciationRuns runs(company_);
  ASSERT_EQ(runs.Goto(5), S_OK);
  CKXDeprRunHeaderCntr header;
  runs.GetData(header);
  EXPECT_EQ(header.GetRemark(), "Run 5");
  EXPECT_EQ(header.GetPostDate(), CNQDateTime(2024, 3, 31));
  EXPECT_EQ(header.GetSumDepr(), CNQCurrency("123.45"));
  EXPECT_EQ(header.GetRelease().GetUser(), "manager");
  EXPECT_EQ(header.GetRelease().GetTimeAsInt(), 1307);
  EXPECT_FALSE(header.GetCanceled());
  EXPECT_EQ(header.GetDisplayStatus(), kxRunSuccessful);
  EXPECT_EQ(Text("SELECT U_Canceled FROM \"@KX_ODRN\""), "N");

  // The display status is worked out on each call from the container's current fields, so changing
  // this local copy is enough and nothing is stored. The status set by AddRun stays
  // kxRunSuccessful, yet zero documents or the cancelled flag override it.
  header.SetNumDocs(0);
  EXPECT_EQ(header.GetDisplayStatus(), kxRunNoPostings);
  header.SetCanceled(true);
  header.SetNumDocs(2);
  EXPECT_EQ(header.GetDisplayStatus(), kxRunCancelled);

  // A missing run: E_FAIL and a cleared row.
  EXPECT_EQ(runs.Goto(99), E_FAIL);
  // The container still holds the values of run 5, so the empty fields below prove that GetData
  // overwrites old content after a failed Goto.
  runs.GetData(header);
  EXPECT_EQ(header.GetRunID(), 0);
  EXPECT_TRUE(header.GetRemark().empty());
  EXPECT_TRUE(header.GetSumDepr().IsZero());
}

TEST_F(DeprRunTablesTest, CancelRemovesOnlyTheHeaderOfARunWithoutPostings) {
  AddRun(1, 0);
  AddRun(2, 1);
  {
    // Run 1 gets a posting row although its header counts zero documents, while run 2 counts one
    // document and has no row. The outcomes below therefore follow the header's count and not the
    // rows in the posting table.
    CKXDepreciationRunsPostings postings(company_, 1);
    CKXDeprRunPostingAccCntr row = Row(7, "A1", "10");
    row.SetRunID(1);
    postings.SetData(row);
    ASSERT_EQ(postings.Add(false), S_OK);
  }
  CKXDepreciationRuns runs(company_);
  ASSERT_EQ(runs.Goto(2), S_OK);
  EXPECT_EQ(runs.Cancel(), E_NOTIMPL);
  EXPECT_EQ(runs.GetLastErrorNumber(), -1);
  EXPECT_EQ(runs.GetLastErrorMessage(), "Unknown error");
  EXPECT_EQ(Text("SELECT COUNT(*) FROM \"@KX_ODRN\""), "2");

  ASSERT_EQ(runs.Goto(1), S_OK);
  // Cancelling deletes the current header, which moves the object to another row; code that still
  // needs the cancelled run's data must read it beforehand.
  EXPECT_EQ(runs.Cancel(), S_OK);
  EXPECT_EQ(Text("SELECT COUNT(*) FROM \"@KX_ODRN\""), "1");
  EXPECT_EQ(Text("SELECT COUNT(*) FROM \"@KX_ODRN2\" WHERE U_RunID = 1"), "1");
  CKXDeprRunHeaderCntr header;
  runs.GetData(header);
  EXPECT_EQ(header.GetRunID(), 2);  // on the first remaining run
}

TEST_F(DeprRunTablesTest, RunBoundObjectsSeeOnlyTheirRunAndRepositionOnRequest) {
  for (int run : {1, 2}) {
    CKXDepreciationRunsLineItems items(company_, run);
    // A2 is stored before A1 so that the ascending read further down cannot pass merely by
    // insertion order. The debit, 10 for run 1 and 20 for run 2, tells which run a row belongs to.
    for (const char* asset : {"A2", "A1"}) {
      CKXDeprRunPostingDetailCntr row = Row(7, asset, run == 1 ? "10" : "20");
      row.SetRunID(run);
      items.SetData(row);
      ASSERT_EQ(items.Add(false), S_OK);
      CKXDeprRunPostingDetailCntr current;
      items.GetData(current);
      EXPECT_EQ(current.GetAsstNum(), asset);  // no reposition: the row as set
    }
  }
  EXPECT_EQ(Text("SELECT COUNT(*) FROM \"@KX_ODRN3\""), "4");

  CKXDepreciationRunsLineItems items(company_, 2);
  // A debit of 20 on the first row and S_FALSE after the second show that the two rows of run 1
  // are left out of the scan.
  ASSERT_EQ(items.First(), S_OK);
  CKXDeprRunPostingDetailCntr row;
  items.GetData(row);
  EXPECT_EQ(row.GetAsstNum(), "A1");  // ascending key order
  EXPECT_EQ(row.GetDebit(), CNQCurrency("20"));
  EXPECT_TRUE(row.GetGLDocNum().empty());  // not stored per asset
  ASSERT_EQ(items.Next(), S_OK);
  items.GetData(row);
  EXPECT_EQ(row.GetAsstNum(), "A2");
  EXPECT_EQ(items.Next(), S_FALSE);
  EXPECT_EQ(items.Goto(7, "A1"), S_OK);
  EXPECT_EQ(items.Goto(8, "A1"), E_FAIL);

  CKXDepreciationRunsPostings postings(company_, 2);
  CKXDeprRunPostingAccCntr posting = Row(7, "", "30");
  posting.SetRunID(2);
  postings.SetData(posting);
  // With true, Add positions on the stored row, so GetData shows what the table holds. The
  // document number 17 survives here, unlike in the line items.
  ASSERT_EQ(postings.Add(true), S_OK);
  CKXDeprRunPostingAccCntr stored;
  postings.GetData(stored);
  EXPECT_EQ(stored.GetGLDocNum(), "17");
  EXPECT_EQ(stored.GetCredit(), CNQCurrency("30"));
  // A second row with the same key is refused and leaves the first.
  posting.SetDebit(CNQCurrency("1"));
  postings.SetData(posting);
  // The new row differs from the stored one only in its debit of 1, so the 30 read by SQL shows
  // that the refused Add did not update it.
  EXPECT_LT(postings.Add(false), 0);
  EXPECT_EQ(Text("SELECT U_Debit FROM \"@KX_ODRN2\" WHERE U_RunID = 2"), "30");
}

TEST_F(DeprRunTablesTest, ParamsClearKeepsSummarizeFlagsAndDetailCopyLeavesJournalEntry) {
  CKXDeprRunParams params;
  params.SetRunID(3);
  params.SetToFisYear("2024");
  params.SetToPeriod(3);
  params.SetPostGL(true);
  params.SetSumByProject(true);
  params.SetSumByDistrRule(true);
  // Clear resets the run, period and posting choices but keeps the two summarize flags, so a
  // reused object carries them into its next use.
  params.Clear();
  EXPECT_EQ(params.GetRunID(), 0);
  EXPECT_TRUE(params.GetToFisYear().empty());
  EXPECT_EQ(params.GetToPeriod(), 0);
  EXPECT_FALSE(params.GetPostGL());
  EXPECT_TRUE(params.GetSumByProject());
  EXPECT_TRUE(params.GetSumByDistrRule());

  CKXDeprRunPostingDetailCntr source;
  source.SetAsstNum("A1");
  source.OrdProject = "P1";
  source.CostAccountingSlices.Add(CostAccountingPair());
  source.JournalEntryRef = std::make_shared<QELtvbsCOM::IJournalEntry>(company_);
  CKXDeprRunPostingDetailCntr copy;
  copy.CopyFrom(source);
  EXPECT_EQ(copy.GetAsstNum(), "A1");
  EXPECT_EQ(copy.OrdProject, "P1");
  EXPECT_EQ(copy.CostAccountingSlices.GetCount(), 1);
  // CopyFrom takes over the project and the slices but not the shared journal entry, so a copied
  // row never refers to the entry of its source.
  EXPECT_EQ(copy.JournalEntryRef, nullptr);
  copy.Clear();
  EXPECT_TRUE(copy.GetAsstNum().empty());
  EXPECT_EQ(copy.OrdProject, "P1");  // working members stay
}

}  // namespace
