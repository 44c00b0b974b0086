// The progress form of the long jobs: the bar of 15 cells only grows during a job, the form
// opens where its owner places it, clicks on it do nothing; and the hub refuses menu clicks
// while a long job runs.
#include "addon/forms/progress_form.h"

#include <gtest/gtest.h>

#include "addon/hostdata/hostdata_fixture.h"
#include "addon/shell/dispatch.h"
#include "addon/shell/fixed_assets.h"
#include "framework/event_sink.h"
#include "host/ui/application.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item.h"

namespace {

// Each test gets its own company, application and event sink, wired together before a form opens.
class ProgressFormTest : public ::testing::Test {
 protected:
  ProgressFormTest() : fixture_(1), sink_(0) {
    application_->SetLanguage(3);
    sink_.SetApplication(application_);
    sink_.SetCompany(fixture_.Company());
    application_->SetEventListener(&sink_);
  }
  // sink_ is declared last and so destroyed first; detaching it here keeps application_ from
  // holding a pointer to a dead listener.
  ~ProgressFormTest() override { application_->SetEventListener(nullptr); }

  std::shared_ptr<CFrmProgress> Open(long left = 0, long top = 0) {
    auto form = std::make_shared<CFrmProgress>(&addOn_);
    // 0, 0 means no placement, so the form keeps its default position; a given one is set before
    // CreateForm.
    if (left || top) form->SetPosition(left, top);
    EXPECT_EQ(form->CreateForm(application_, fixture_.Company()), 0) << fixture_.Log();
    return form;
  }

  int VisibleCells(const CFrmProgress& form) const {
    int visible = 0;
    // Cells count from 1, so with 15 of them the item ids run from 411 to 425.
    for (int cell = 1; cell <= CFrmProgress::kCells; ++cell)
      if (form.GetForm()->Items().Item(std::to_string(410 + cell))->Visible()) ++visible;
    return visible;
  }

  hostdata_test::CompanyFixture fixture_;
  CKXFixedAssets addOn_{"", "KX"};
  std::shared_ptr<QELtvuiCOM::IApplication> application_ = QELtvuiCOM::IApplication::Create();
  CNQEventSink sink_;
};

TEST_F(ProgressFormTest, BarGrowsWithThePercentageAndEmptiesOnlyAtZero) {
  auto form = Open();
  EXPECT_EQ(form->GetForm()->Left(), 240);
  EXPECT_EQ(form->GetForm()->Top(), 100);
  EXPECT_EQ(VisibleCells(*form), 0);
  struct Step {
    long percentage;
    int cells;
  };
  // The steps share one form, so their order matters: 50 gives 50 * 15 / 100 = 7.5, cut to 7; 20
  // would give 3, but the bar stays at the 12 cells of 80; -5 empties it like zero, and 250 stops
  // at 15.
  for (const Step& step : {Step{50, 7}, Step{100, 15}, Step{0, 0}, Step{80, 12}, Step{20, 12},
                           Step{-5, 0}, Step{250, 15}}) {
    EXPECT_EQ(form->SetMessage("Asset 4711", step.percentage), 0);
    EXPECT_EQ(VisibleCells(*form), step.cells) << step.percentage;
  }
  EXPECT_EQ(form->GetForm()->Items().Item("401")->Caption(), "Asset 4711");
  EXPECT_EQ(form->CloseForm(), 0);
  // After closing, the form may be gone or merely not open; both pass.
  EXPECT_FALSE(form->GetForm() && form->GetForm()->IsOpen());
}

TEST_F(ProgressFormTest, OpensWhereItsOwnerPlacesIt) {
  auto form = Open(130, 80);
  EXPECT_EQ(form->GetForm()->Left(), 130);
  EXPECT_EQ(form->GetForm()->Top(), 80);
  form->CloseForm();
}

TEST_F(ProgressFormTest, MenuClicksAreRefusedWhileALongJobRuns) {
  CKXDispatch hub(&addOn_);
  addOn_.SetHeavyJob(true);
  bool bubble = true;
  // The refused click also returns 0, so the log line is what proves the refusal.
  EXPECT_EQ(hub.OnMenuEvent(QELtvuiCOM::IMenuEvent("KX_118", false, false), &bubble), 0);
  EXPECT_NE(fixture_.Log().find("We are in heavy job, can't accept more menu event right now"),
            std::string::npos);
  EXPECT_TRUE(addOn_.IsHeavyJob());
  addOn_.SetHeavyJob(false);
}

}  // namespace
