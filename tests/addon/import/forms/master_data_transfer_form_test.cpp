// The import form: its checks before an import refuse in order and start nothing; a job's
// result message and the refreshed log; the undo's refusals; the results form of a run.
#include "addon/import/forms/master_data_transfer_form.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "addon/forms/message_loop.h"
#include "addon/import/forms/md_transfer_results_form.h"
#include "addon/import/import_fixture.h"
#include "addon/shell/fixed_assets.h"
#include "framework/date_time.h"
#include "framework/event_sink.h"
#include "host/ui/application.h"
#include "host/ui/data_sources.h"
#include "host/ui/form.h"
#include "host/ui/matrix.h"
#include "host/ui/user_input.h"

namespace {

using import_test::Line;
using import_test::ScratchFile;

// Drives the form as a user would: fields are filled through their data sources, buttons are
// clicked through input_, and sink_ receives the events. A click only posts the import job, so a
// test calls RunPostedMessages before it looks at the outcome.
class ImportFormTest : public import_test::ImportCompanyTest {
 protected:
  void SetUp() override {
    ImportCompanyTest::SetUp();
    sink_.SetApplication(application_);
    sink_.SetCompany(company_);
    application_->SetEventListener(&sink_);
    input_ = std::make_unique<QELtvuiCOM::UserInput>(*application_);
  }
  void TearDown() override {
    // The listener is a plain pointer to sink_, which is destroyed before the base class's
    // application_, so it is detached first.
    application_->SetEventListener(nullptr);
    ImportCompanyTest::TearDown();
  }

  std::shared_ptr<CFrmMasterDataTransfer> Open() {
    auto form = std::make_shared<CFrmMasterDataTransfer>(&addOn_);
    // ASSERT_EQ cannot be used in a function that returns a value, so a failed creation is
    // recorded and the form is returned all the same.
    EXPECT_EQ(form->CreateForm(application_, company_), 0) << Log();
    return form;
  }

  void Put(const CFrmMasterDataTransfer& form, const std::string& source,
           const std::string& value) {
    form.GetForm()->DataSources().UserDataSources().Item(source)->SetValue(value);
  }

  std::string LastStatus() const { return application_->GetStatusBar().Last().text; }
  int LogRows(const CFrmMasterDataTransfer& form) const {
    return form.GetForm()->Items().Item("2514")->AsMatrix()->RowCount();
  }

  CKXFixedAssets addOn_{"", "KX"};
  CNQEventSink sink_{0};
  std::unique_ptr<QELtvuiCOM::UserInput> input_;
};

TEST_F(ImportFormTest, ChecksRefuseInOrderAndStartNothing) {
  ScratchFile file(import_test::Header() + "\n" + Line() + "\n");
  const std::string folder = std::filesystem::temp_directory_path().string();
  struct Case {
    const char* name;
    std::string file;
    std::string year;
    int mode;
    std::string status;  // the status bar's last text ("" : none)
    std::vector<std::string> boxes;
  };
  // Several cases break more than one rule, and the expected text shows which check comes first.
  // With neither file nor year the file is named; a missing file is reported before an empty year;
  // an empty year is reported before the wrong mode.
  const std::vector<Case> cases = {
      {"no file", "", "2025", 2, "20400: File name is empty", {}},
      {"no file and no year", "", "", 1, "20400: File name is empty", {}},
      {"missing file", folder + "/kx_no_such_import.txt", "", 2, "20401: File not found", {}},
      {"a folder", folder, "2025", 2, "20403: The import file is a folder: " + folder, {}},
      {"no year", file.Path(), "", 1, "20402: Fiscal year is empty", {}},
      {"not in transfer mode",
       file.Path(),
       "2025",
       1,
       "",
       {"The fixed asset mode is not 'Transfer'"}},
      {"a year that is not there", file.Path(), "2031", 2, "20402: Fiscal year is empty", {}},
  };
  // One form serves all cases, so the status bar and the boxes are cleared and all three inputs
  // are set anew each time.
  auto form = Open();
  for (const Case& c : cases) {
    application_->GetStatusBar().Clear();
    boxes_.clear();
    Exec("UPDATE \"@KX_SMOD\" SET U_SysMode = " + std::to_string(c.mode));
    Put(*form, "2502", c.file);
    Put(*form, "2506", c.year);
    input_->Click("", "2504");
    RunPostedMessages();
    // The refusal for the mode shows a message box only, so the status history stays empty and ""
    // is expected.
    EXPECT_EQ(application_->GetStatusBar().History().empty() ? "" : LastStatus(), c.status)
        << c.name;
    EXPECT_EQ(boxes_, c.boxes) << c.name;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD\""), 0) << c.name;
    EXPECT_EQ(form->GetForm()->DataSources().UserDataSources().Item("2502")->Value(), c.file)
        << c.name << ": the user's choice stays";
  }
  // Refused attempts leave no row in the import log either, unlike a file that was read and then
  // refused.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_CMDIM\""), 0);
}

TEST_F(ImportFormTest, JobShowsItsCountsAndRefreshesTheLog) {
  // Cuts off the last ';' and what follows it, which leaves 65 of the 66. The position found in
  // the default line fits here because Z-0001 and Z-0002 have the same length.
  const std::string cut = Line({{0, "Z-0002"}}).substr(0, Line().rfind(';'));
  struct Case {
    std::vector<std::string> lines;
    std::string box;
    int rows;
  };
  const std::vector<Case> cases = {
      // A refused file is recorded in the log too, with the line and its reason.
      {{cut},
       "Import end; the file was refused and no asset was imported: Line 2: The line has 65 ';' "
       "instead of 66: " +
           cut,
       1},
      {{Line(), Line({{0, "Z-0002"}, {17, "-5"}})},
       "Import end; Number of successfully imported assets: 1; Number of processed assets: 2; "
       "Number of refused lines: 1; Display lists each with its reason",
       2},
  };
  // The form stays open through both cases, so the log grows from 1 row to 2 and the order of the
  // cases matters.
  auto form = Open();
  for (const Case& c : cases) {
    std::string text = import_test::Header() + "\n";
    for (const std::string& line : c.lines) text += line + "\n";
    ScratchFile file(text);
    boxes_.clear();
    Put(*form, "2502", file.Path());
    Put(*form, "2506", "2025");
    input_->Click("", "2504");
    RunPostedMessages();  // the job runs after the event
    EXPECT_EQ(boxes_, std::vector<std::string>{c.box}) << Log();
    EXPECT_EQ(LogRows(*form), c.rows);
  }
  // The flag must be free after a refused file as well as after a finished import, or no later job
  // could start.
  EXPECT_FALSE(addOn_.IsHeavyJob());
  // While another long job runs the import is refused with a message.
  ScratchFile another(import_test::Header() + "\n" + Line({{0, "Z-0003"}}) + "\n");
  Put(*form, "2502", another.Path());
  boxes_.clear();
  // The file is valid and Z-0003 is new, so the flag alone is the reason for the refusal.
  addOn_.SetHeavyJob(true);
  input_->Click("", "2504");
  RunPostedMessages();
  EXPECT_TRUE(boxes_.empty());
  // The refusal appears in the status bar, not in a box; only its number is compared.
  EXPECT_EQ(LastStatus().substr(0, 6), "25190:");
  EXPECT_EQ(LogRows(*form), 2);  // as before: nothing new
  addOn_.SetHeavyJob(false);
}

// The log shows each import's own time as hh:mm, read back from the stored entry.
TEST_F(ImportFormTest, LogShowsTheImportTimeAsHoursAndMinutes) {
  // A fixed clock gives a known time: 14:07:09 has to show as 14:07, with the seconds dropped.
  CNQDateTime::SetClock([] { return CNQDateTime(2025, 3, 20, 14, 7, 9); });
  ScratchFile file(import_test::Header() + "\n" + Line() + "\n");
  auto form = Open();
  Put(*form, "2502", file.Path());
  Put(*form, "2506", "2025");
  input_->Click("", "2504");
  RunPostedMessages();
  // The real clock is restored before the assertions, since a failing ASSERT leaves the test at
  // once and would keep the fixed time for later tests.
  CNQDateTime::SetClock({});
  // Closing and opening again makes the log come from the stored row and not from what the first
  // form held.
  form->GetForm()->Close();
  auto reopened = Open();
  auto matrix = reopened->GetForm()->Items().Item("2514")->AsMatrix();
  ASSERT_EQ(matrix->RowCount(), 1) << Log();
  EXPECT_EQ(matrix->CellString("2521", 1), "14:07");
}

TEST_F(ImportFormTest, JobOfAFormClosedMeanwhileRunsWithoutIt) {
  ScratchFile file(import_test::Header() + "\n" + Line() + "\n");
  // A weak pointer watches the form without keeping it alive.
  std::weak_ptr<CFrmMasterDataTransfer> closed;
  {
    auto form = Open();
    closed = form;
    Put(*form, "2502", file.Path());
    Put(*form, "2506", "2025");
    input_->Click("", "2504");
    form->GetForm()->Close();
  }
  // The job is still waiting at this point, so this proves that it does not own the form. It must
  // not use the form when it runs.
  ASSERT_TRUE(closed.expired());
  RunPostedMessages();
  // With no refused line the message ends after the processed count.
  EXPECT_EQ(boxes_, std::vector<std::string>{"Import end; Number of successfully imported "
                                             "assets: 1; Number of processed assets: 1"});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_CMDIM\""), 1);
  EXPECT_FALSE(addOn_.IsHeavyJob());
}

// A write that fails for another reason than a read-only or busy company (here the log's row)
// rolls the import back whole: the end says no asset was imported, with the company's reason.
TEST_F(ImportFormTest, AFailedWriteSaysNothingWasImported) {
  ScratchFile file(import_test::Header() + "\n" + Line() + "\n" + Line({{0, "Z-0002"}}) + "\n");
  // The trigger refuses the log row, so the import fails although both of its lines are valid.
  Exec("CREATE TRIGGER refuse_log BEFORE INSERT ON \"@KX_CMDIM\" BEGIN "
       "SELECT RAISE(ABORT, 'the log takes no row'); END");
  auto form = Open();
  Put(*form, "2502", file.Path());
  Put(*form, "2506", "2025");
  input_->Click("", "2504");
  RunPostedMessages();
  ASSERT_EQ(boxes_.size(), 1u) << Log();
  // rfind with position 0 matches only at the start, so this compares the beginning of the text;
  // the reason is looked for separately below.
  EXPECT_EQ(boxes_[0].rfind("Import end; Number of imported assets: 0; Number of processed "
                            "assets: 2;  Error: ",
                            0),
            0u)
      << boxes_[0];
  EXPECT_NE(boxes_[0].find("the log takes no row"), std::string::npos) << boxes_[0];
  // No asset may remain without its log row: assets and log are written together or not at all.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD\""), 0);
  EXPECT_FALSE(addOn_.IsHeavyJob());
}

TEST_F(ImportFormTest, UndoRefusedOutsideTransferModeAndForPostedAssets) {
  // The import runs through the engine and not through the form, so it adds no box to the lists
  // compared below.
  ASSERT_EQ(Import({Line()}).saved, 1);
  auto form = Open();
  ASSERT_EQ(LogRows(*form), 1);
  input_->SelectRow("", "2514", 1);

  Exec("UPDATE \"@KX_SMOD\" SET U_SysMode = 1");
  input_->Click("", "2524");
  // The question comes first. The fixture's handler answers every box with 1, which counts as yes,
  // and only then are the checks made.
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Do you want to undo assets import 1?",
                                              "The fixed asset mode is not 'Transfer'"}));

  // Transfer mode is set again so that the next refusal can come only from the postings.
  Exec("UPDATE \"@KX_SMOD\" SET U_SysMode = 2");
  // The document counts as posted because U_GLDocNum is filled; its row in @KX_ODOC2 links it to
  // asset 100001 of the import.
  Exec(
      "INSERT INTO \"@KX_ODOC\" (Code, Name, U_DocNum, U_GLDocNum) VALUES ('D1', 'D1', 'D1', "
      "'17')");
  Exec(
      "INSERT INTO \"@KX_ODOC2\" (Code, Name, U_DocNum, U_Account) VALUES ('D1', 'D1', 'D1', "
      "'100001')");
  boxes_.clear();
  input_->Click("", "2524");
  EXPECT_EQ(boxes_,
            (std::vector<std::string>{"Do you want to undo assets import 1?",
                                      "Postings for the assets have already been created during "
                                      "import 1"}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD\""), 1) << "no job started";

  // Depreciation that runs posted names the first posting run (run 5 posted nothing).
  Exec(
      "INSERT INTO \"@KX_ODRN2\" (Code, Name, U_RunID, U_AcctDetn, U_GLDocNum) VALUES "
      "('R5', 'R5', 5, 1, ''), ('R7', 'R7', 7, 1, '18'), ('R9', 'R9', 9, 1, '19')");
  // Run 9 is inserted before run 7, so the message has to pick the lowest posted run and not the
  // first row found.
  Exec(
      "INSERT INTO \"@KX_ODRN3\" (Code, Name, U_RunID, U_AcctDetn, U_AsstNum) VALUES "
      "('R5', 'R5', 5, 1, '100001'), ('R9', 'R9', 9, 1, '100001'), ('R7', 'R7', 7, 1, "
      "'100001')");
  boxes_.clear();
  input_->Click("", "2524");
  // Document D1 is still there, so this text also shows that posted depreciation is reported
  // before posted documents.
  EXPECT_EQ(boxes_, (std::vector<std::string>{
                        "Do you want to undo assets import 1?",
                        "The depreciation run 7 has posted depreciation of asset 100001 of import "
                        "1; the import cannot be undone"}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD\""), 1) << "no job started";
}

TEST_F(ImportFormTest, DisplayOpensTheResultsOfTheSelectedRun) {
  // The third line keeps the default number Z-0001, which the first line has used already, so two
  // of the three are saved.
  ASSERT_EQ(Import({Line(), Line({{0, "Z-0002"}, {2, "Lathe"}}), Line({{1, "NONE"}})}).saved, 2);
  auto form = Open();
  const int forms = application_->Forms().Count();
  input_->Click("", "2523");
  EXPECT_EQ(application_->Forms().Count(), forms) << "nothing selected: nothing opens";
  input_->SelectRow("", "2514", 1);
  input_->Click("", "2523");
  auto results = application_->ActiveForm();
  ASSERT_EQ(results->TypeEx(), "QEL_KX_FMR");
  auto matrix = results->Items().Item("2605")->AsMatrix();
  ASSERT_EQ(matrix->RowCount(), 3);
  EXPECT_EQ(matrix->CellValue("2606", 2), "2");
  EXPECT_EQ(matrix->CellValue("2607", 2), "100002");
  EXPECT_EQ(matrix->CellValue("2608", 2), "Lathe");
  EXPECT_EQ(matrix->CellValue("2609", 2), "Z-0002");
  // The refused line follows the assets with its number and reason.
  EXPECT_EQ(matrix->CellValue("2606", 3), "3");
  // A refused line has no asset, so its asset number is empty and the reason takes the place of
  // the description.
  EXPECT_EQ(matrix->CellValue("2607", 3), "");
  EXPECT_EQ(matrix->CellValue("2608", 3),
            "Line 4: the inventory number Z-0001 is in line 2 of the file already (asset 100001)");
  // One refused line is enough for "Failed", although two assets were saved.
  EXPECT_EQ(results->Items().Item("2604")->DisplayValue(), "Failed");
}

}  // namespace
