// The depreciation run form: its checks refuse a bad choice in their order and start no run,
// and its buttons and the host's remove menu follow the selected run and its postings.
#include "addon/run/forms/depr_run_form.h"

#include <gtest/gtest.h>

#include <utility>

#include "addon/run/depr_run_tables.h"
#include "addon/run/forms/run_forms_fixture.h"
#include "host/ui/item.h"
#include "host/ui/matrix.h"

namespace {

using run_forms_test::RunFormsTest;

// Ids of the form's user data sources; Put and Source turn them into text for the lookup.
enum : long { kEtPostDate = 2102, kCbArea = 2105, kCbToPeriod = 2107, kCbToFisYear = 2108 };

class DeprRunFormTest : public RunFormsTest {
 protected:
  // A run of area 100 in the header table.
  void AddRun(int runId, int numDocs) {
    CKXDepreciationRuns runs(company_);
    CKXDeprRunHeaderCntr run;
    run.SetRunID(runId);
    run.SetDprArID(100);
    run.SetStatus(1);
    run.SetNumDocs(numDocs);
    run.SetKeyDate(CNQDateTime(2024, 3, 31));
    run.SetPostDate(CNQDateTime(2024, 3, 31));
    run.SetFisYear("2024");
    run.SetPeriod(3);
    run.SetRemark("Run " + std::to_string(runId));
    // A failed ASSERT leaves only this helper: the test goes on without the run, and its later row
    // checks fail in consequence.
    ASSERT_EQ(runs.SetData(run), S_OK);
    ASSERT_EQ(runs.Add(), S_OK) << Log();
  }

  bool Enabled(const CFrmDeprRun& form, long item) const {
    return form.GetForm()->Items().Item(std::to_string(item))->Enabled();
  }
};

TEST_F(DeprRunFormTest, ChecksRefuseABadChoiceInTheirOrderAndStartNoRun) {
  struct Case {
    const char* what;
    std::vector<std::pair<long, std::string>> change;  // data sources changed
    std::vector<int> answers;
    const char* status;  // the status bar's last text ("" for none)
    std::vector<std::string> boxes;
  };
  // The last question, put once the choice has passed the checks. The date in brackets is not the
  // posting date: the case posted on 15.04.2024 expects the same 31.03.2024, the end of period 3.
  const std::string finalQuestion =
      "Start depreciation run in depreciation area 'Book depreciation' until period 3/2024 "
      "(31.03.2024)?";
  // The first two rows carry two faults each and so pin the order: area before posting date,
  // period before posting date. The others change at most one value of a valid choice. Those with
  // an empty status get past the refusals and end at a question that is declined.
  const Case cases[] = {
      {"no area, no date: the area first",
       {{kCbArea, ""}, {kEtPostDate, ""}},
       {},
       "23001: Specify the depreciation area",
       {}},
      {"no period",
       {{kCbToPeriod, ""}, {kEtPostDate, ""}},
       {},
       "23002: Specify the depreciation period (Depreciation To)",
       {}},
      {"no fiscal year",
       {{kCbToFisYear, ""}},
       {},
       "23002: Specify the depreciation period (Depreciation To)",
       {}},
      {"no posting date", {{kEtPostDate, ""}}, {}, "23003: Specify the posting date", {}},
      {"a date in no fiscal year",
       {{kEtPostDate, "20310115"}},
       {},
       "23307: The date 15.01.2031 is not within a fiscal year; it is not possible to use this "
       "date as posting date",
       {}},
      {"a date in the next year",
       {{kEtPostDate, "20250115"}},
       {},
       "23303: The posting date is in a different fiscal year than the Depr To period",
       {}},
      {"an earlier period",
       {{kEtPostDate, "20240215"}},
       {},
       "23304: The posting period is before the Depr To period",
       {}},
      {"a later period not confirmed",
       {{kEtPostDate, "20240415"}},
       {2},
       "",
       {"The posting date 15.04.2024 is in a later period than the Depr To period. Do you want "
        "to start the depreciation run anyway?"}},
      {"a later period confirmed, the start not",
       {{kEtPostDate, "20240415"}},
       {1, 2},
       "",
       {"The posting date 15.04.2024 is in a later period than the Depr To period. Do you want "
        "to start the depreciation run anyway?",
        finalQuestion}},
      {"the start not confirmed", {}, {2}, "", {finalQuestion}},
  };
  // Each case gets a fresh form. It opens with the proposal for April 2024, so a valid choice,
  // period 3/2024 posted on 31 March, is put first and the case's changes over it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto form = Open<CFrmDeprRun>();
    Put(*form, kCbToFisYear, "2024");
    Put(*form, kCbToPeriod, "3");
    Put(*form, kEtPostDate, "20240331");
    for (const auto& [source, value] : c.change) Put(*form, source, value);
    // Cleared only after the form is open and filled, so that status and boxes come from
    // FormValidate alone. Answers are taken from the front: {1, 2} confirms the later period and
    // declines the start.
    application_->SetStatusBarText("", QELtvuiCOM::smt_None);
    boxes_.clear();
    answers_.assign(c.answers.begin(), c.answers.end());
    // A refusal and a declined question leave the same state: a negative result, no job block and
    // the form still in update mode.
    EXPECT_LT(form->FormValidate(), 0);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(boxes_, c.boxes);
    EXPECT_EQ(form->GetJob().GetBlock(), nullptr);
    EXPECT_EQ(form->GetForm()->Mode(), QELtvuiCOM::fm_UPDATE_MODE);
    form->GetForm()->Close();
  }
  // A job started wrongly would still be waiting in the queue, so it must get its chance to run
  // before an empty run table proves anything.
  RunPostedMessages();
  EXPECT_EQ(Text("SELECT COUNT(*) FROM \"@KX_ODRN\""), "0");
}

TEST_F(DeprRunFormTest, ProposalIsTodaysPeriodOfTheLedgerArea) {
  // The fixture's clock stands at 10 April 2024, which gives period 4 and the posting date.
  auto form = Open<CFrmDeprRun>();
  EXPECT_EQ(Source(*form, kCbArea), "100");
  EXPECT_EQ(Source(*form, kCbToFisYear), "2024");
  EXPECT_EQ(Source(*form, kCbToPeriod), "4");
  EXPECT_EQ(Source(*form, kEtPostDate), "10.04.2024");
  EXPECT_EQ(Source(*form, 2104), "4 / 2024");
  EXPECT_EQ(Source(*form, 2111), "Depreciation run %N");
  EXPECT_EQ(form->GetForm()->Mode(), QELtvuiCOM::fm_UPDATE_MODE);
}

TEST_F(DeprRunFormTest, ButtonsAndRemoveMenuFollowTheSelectedRunAndItsPostings) {
  AddRun(1, 1);  // posted: the list's second row
  AddRun(2, 0);  // no postings: the first row
  auto form = Open<CFrmDeprRun>();
  auto matrix = form->GetForm()->Items().Item("2113")->AsMatrix();
  ASSERT_EQ(matrix->RowCount(), 2);
  struct Case {
    int row;  // 0: none selected
    bool display, remove;
  };
  for (const Case& c : {Case{0, false, false}, Case{1, true, true}, Case{2, true, false}}) {
    SCOPED_TRACE(c.row);
    // Sets each row on every pass, which also clears the selection of the case before; row 0
    // matches none.
    for (int row = 1; row <= matrix->RowCount(); ++row) matrix->SelectRow(row, row == c.row);
    form->UpdateRunButtons();
    EXPECT_EQ(Enabled(*form, 2129), c.display);
    EXPECT_EQ(Enabled(*form, 2130), c.remove);
    EXPECT_EQ(form->GetForm()->IsMenuEnabled("1283"), c.remove);
    EXPECT_FALSE(form->GetForm()->IsMenuEnabled("1284"));
  }
}

TEST_F(DeprRunFormTest, ARunWithPostingsIsNotRemovedARunWithoutIsRemovedWholly) {
  AddRun(1, 1);
  AddRun(2, 0);
  auto form = Open<CFrmDeprRun>();
  auto matrix = form->GetForm()->Items().Item("2113")->AsMatrix();
  // Three results to tell apart: 1 when no run is chosen, negative when the removal fails, 0 when
  // the run is gone.
  EXPECT_EQ(form->RemoveDepreciationRun(), 1);  // no row selected

  matrix->SelectRow(2);
  answers_ = {1};
  // Run 1 has a document count of 1, so the form asks about a reversal. The answer 1 agrees, yet
  // the reversal fails and the run stays, as the last query shows.
  EXPECT_LT(form->RemoveDepreciationRun(), 0);
  EXPECT_EQ(boxes_, std::vector<std::string>{"Do you want to reverse the depreciation run 1?"});
  EXPECT_EQ(Status(),
            "23308: The depreciation run 1 could not be cancelled; error: Unknown error (-1)");

  matrix->SelectRow(1);
  EXPECT_EQ(form->RemoveDepreciationRun(), 0);
  EXPECT_EQ(Text("SELECT group_concat(U_RunID) FROM \"@KX_ODRN\""), "1");
}

}  // namespace
