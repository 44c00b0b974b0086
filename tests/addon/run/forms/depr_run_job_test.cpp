// The depreciation run as a deferred job: it runs after the event that posted it, a second
// job while one runs is refused with a message, a closed form is not called back.
#include "addon/run/forms/depr_run_job.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "addon/run/depr_run_fixture.h"
#include "addon/shell/fixed_assets.h"
#include "addon/forms/message_loop.h"
#include "framework/event_sink.h"
#include "host/data/company.h"
#include "host/ui/application.h"
#include "platform/windows.h"

namespace {

// Destroying the window posts the quit message, which is what lets RunMessageLoop return.
LRESULT HiddenWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Takes the form's place as the job's owner and records whether, and with which run number, it was
// called back.
struct Owner : IKXDeprRunJobOwner {
  void OnEndOfDeprRun(const CKXThreadDeprRunParams& block) override {
    ended = true;
    runId = block.params.GetRunID();
  }
  bool ended = false;
  int runId = 0;
};

class DeprRunJobTest : public run_test::RunCompanyTest {
 protected:
  void SetUp() override {
    // The base comes first, since the sink and the frame below are given its company_.
    RunCompanyTest::SetUp();
    platform::ResetWindowSystem();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = HiddenWindowProc;
    windowClass.lpszClassName = "RunJobHidden";
    RegisterClassW(&windowClass);
    window_ = CreateWindowExW(0, "RunJobHidden", "RunJobHidden", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              0, CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    application_->SetLanguage(3);
    sink_.SetApplication(application_);
    sink_.SetCompany(company_);
    application_->SetEventListener(&sink_);
    application_->SetMessageBoxHandler([this](const QELtvuiCOM::MessageBoxRequest& request) {
      boxes_.push_back(request.text);
      return 1;
    });
    AddDetermination(11);
    AddClass("KL-A", 11);
    Exec(
        "INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_ItemCode) VALUES ('A1', 'A1', "
        "'A1', 'KL-A')");
    // The one month a run can work on: asset A1 has 25 planned and 0 actual ordinary depreciation
    // in March 2024, so a successful run has an amount to post.
    Exec(
        "INSERT INTO \"@KX_ODPV\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, U_Period, "
        "U_DateFrom, U_DateTo, U_OrDpPlan, U_OrDpAct, U_SpDpPlan, U_SpDpAct, U_OrDpArd, "
        "U_SpDpArd) VALUES ('1', '1', 'A1', '2024', 1, 3, '20240301', '20240331', 25, 0, 0, 0, "
        "0, 0)");
    frame_.company = company_;
    frame_.application = application_;
    frame_.services = &addOn_;
    frame_.startPause = frame_.endPause = std::chrono::milliseconds(0);
    frame_.form = owner_;
  }

  void TearDown() override {
    // The sink is a member of this fixture, so the application lets go of it before anything is
    // torn down.
    application_->SetEventListener(nullptr);
    platform::ResetWindowSystem();
    RunCompanyTest::TearDown();
  }

  // Matches the row stored in SetUp: area 1, period 3 of 2024, with both dates on the last day of
  // the month.
  static CKXDeprRunParams March() {
    CKXDeprRunParams params;
    params.SetDprArID(1);
    params.SetPostDate(CNQDateTime(2024, 3, 31));
    params.SetKeyDate(CNQDateTime(2024, 3, 31));
    params.SetFisYear("2024");
    params.SetPeriod(3);
    params.SetToFisYear("2024");
    params.SetToPeriod(3);
    params.SetRemark("Depreciation run %N");
    params.SetPostGL(true);
    return params;
  }

  // Runs the posted calls, then ends the loop.
  void RunLoop() {
    // Posted behind the job already waiting, so the job runs first and the window goes after it.
    // The job must therefore be started before this call.
    RunOnMainThread(window_, [this] { DestroyWindow(window_); });
    RunMessageLoop();
  }

  HWND window_ = nullptr;
  CKXFixedAssets addOn_{"", "KX"};
  std::shared_ptr<QELtvuiCOM::IApplication> application_ = QELtvuiCOM::IApplication::Create();
  CNQEventSink sink_{0};
  std::shared_ptr<Owner> owner_ = std::make_shared<Owner>();
  CKXThreadDeprRunParams frame_;
  std::vector<std::string> boxes_;
};

TEST_F(DeprRunJobTest, JobRunsAfterTheEventAndReportsToItsForm) {
  CKXDeprRunJob job;
  // Starting only posts the job: the block exists at once with done still false, and while the job
  // waits a second start and a cleanup are both refused.
  ASSERT_EQ(job.ThreadDeprRunStart(March(), frame_, window_), S_OK);
  EXPECT_FALSE(job.GetBlock()->done);
  EXPECT_EQ(Text("SELECT COUNT(*) FROM \"@KX_ODRN\""), "0");            // nothing ran yet
  EXPECT_EQ(job.ThreadDeprRunStart(March(), frame_, window_), E_FAIL);  // not twice
  EXPECT_EQ(job.ThreadDeprRunCleanup(), E_FAIL);                        // still running

  RunLoop();
  ASSERT_TRUE(job.GetBlock()->done);
  EXPECT_EQ(job.GetBlock()->result, S_OK) << Log();
  EXPECT_TRUE(owner_->ended);
  // The counter under key 3 stands at 100000001 before the first run, so this run gets that
  // number.
  EXPECT_EQ(owner_->runId, 100000001);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "The depreciation run 100000001 has finished successfully");
  EXPECT_EQ(Text("SELECT COUNT(*) FROM OJDT"), "1");
  EXPECT_FALSE(addOn_.IsHeavyJob());
  EXPECT_NE(Log().find("Completion=100"), std::string::npos);
  // Cleanup needs a finished block and drops it, so it fails both while the job waits and when
  // called a second time.
  EXPECT_EQ(job.ThreadDeprRunCleanup(), S_OK);
  EXPECT_EQ(job.GetBlock(), nullptr);
  EXPECT_EQ(job.ThreadDeprRunCleanup(), E_FAIL);
}

TEST_F(DeprRunJobTest, FailedRunShowsTheEnginesError) {
  // A second connection to the same database, used to hold it locked in the last case.
  const auto other = QELtvbsCOM::ICompany::Open(path_, "other");
  struct Case {
    std::function<void()> setup;
    const char* box;
  };
  // The order matters: the account emptied by the first case stays empty, and the lock taken by
  // the second stays until after the loop. The second run meets the lock before it can report the
  // account.
  const Case cases[] = {
      {[this] { Exec("UPDATE \"@KX_CDTN\" SET U_AcOrd = ''"); },
       "The depreciation run failed and has been cancelled; \nError: 23310 "
       "(Expense account for ordinary depreciation is missing (Account determination 11))"},
      // Another user holds the company database past the busy timeout (here: at once).
      {[&] {
         sqlite3_busy_timeout(company_->Connection(), 1);
         other->StartTransaction();
       },
       "The depreciation run failed and has been cancelled; \nError: 25192 (The company "
       "database is busy with another user's work; nothing was saved. Try again when it has "
       "finished)"},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    c.setup();
    CKXDeprRunJob job;
    ASSERT_EQ(job.ThreadDeprRunStart(March(), frame_, window_), S_OK);
    RunLoop();
    EXPECT_EQ(job.GetBlock()->result, E_FAIL);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], c.box);
    EXPECT_FALSE(addOn_.IsHeavyJob());
  }
  // Gives up the lock, held since the second case, before the fixture is torn down.
  other->EndTransaction(QELtvbsCOM::TransactionEnd::RollBack);
}

TEST_F(DeprRunJobTest, JobWhileAnotherRunsIsRefusedWithAMessage) {
  CKXDeprRunJob job;
  ASSERT_EQ(job.ThreadDeprRunStart(March(), frame_, window_), S_OK);
  // Set between the start and the loop, so the start is accepted and the refusal comes only when
  // the waiting job gets its turn.
  addOn_.SetHeavyJob(true);  // another long job started meanwhile
  RunLoop();
  EXPECT_TRUE(job.GetBlock()->done);
  // E_ABORT tells a job that never began from a run that failed with E_FAIL. Such a job shows no
  // box, uses up no run number and leaves its message in the status bar.
  EXPECT_EQ(job.GetBlock()->result, E_ABORT);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(owner_->ended);
  EXPECT_EQ(Text("SELECT U_Next FROM \"@KX_CNUM\" WHERE U_Key = 3"), "100000001");
  const QELtvuiCOM::StatusBarEntry last = application_->GetStatusBar().Last();
  EXPECT_EQ(last.text,
            "25190: Another long job is running; start this job again when it has finished");
  EXPECT_TRUE(addOn_.IsHeavyJob());  // the other job's flag stays
  // A refused job counts as done too, so its block can be cleaned up.
  EXPECT_EQ(job.ThreadDeprRunCleanup(), S_OK);
}

TEST_F(DeprRunJobTest, ClosedFormIsNotCalledBack) {
  CKXDeprRunJob job;
  ASSERT_EQ(job.ThreadDeprRunStart(March(), frame_, window_), S_OK);
  // Drops the fixture's reference while the job still waits; the run completes and shows its one
  // box all the same.
  owner_.reset();  // the form closed before the job ran
  RunLoop();
  EXPECT_EQ(job.GetBlock()->result, S_OK);
  EXPECT_EQ(boxes_.size(), 1u);
}

}  // namespace
