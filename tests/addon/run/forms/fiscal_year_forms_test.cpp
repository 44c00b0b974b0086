// The fiscal-year forms: one OK press of the change form starts one change and none while its
// change is under way; a change form closed before its job runs is not called back; the
// administration form takes a special period only for a changed-over year and writes it at OK.
#include <gtest/gtest.h>

#include "addon/base/stored_row.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/run/forms/fiscal_year_admin_form.h"
#include "addon/run/forms/fiscal_year_change_form.h"
#include "addon/run/forms/run_forms_fixture.h"
#include "framework/persistent_collection_cache.h"
#include "host/ui/item.h"
#include "host/ui/matrix.h"

namespace {

using run_forms_test::RunFormsTest;

constexpr const char* kQuestion = "Start of fiscal year change for the fiscal year '2024'?";
constexpr const char* kDone = "Fiscal year change is complete. 0 fixed assets have been updated";

class FiscalYearFormsTest : public RunFormsTest {
 protected:
  void SetUp() override {
    RunFormsTest::SetUp();
    CKXFiscalYears years(company_);
    ASSERT_EQ(years.SyncWithHMX(), S_OK) << Log();  // 2023 (closed), 2024, 2025
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  void PressOk(const CNQAddOnForm& form) { form.GetForm()->Items().Item("1")->Click(); }

  // The years' "<year>:<changed>:<period>" in their order.
  std::string Years() {
    return Text(
        "SELECT group_concat(U_FisYear || ':' || U_YearChng || ':' || U_PostPrd, ' ') FROM "
        "\"@KX_OFPR\"");
  }
};

TEST_F(FiscalYearFormsTest, OnePressInUpdateModeStartsOneChangeAndNoneWhileItRuns) {
  auto form = Open<CFrmFiscalYearChange>();
  ASSERT_EQ(form->GetFromYear(), "2024");
  EXPECT_EQ(form->GetToYear(), "2025");
  EXPECT_EQ(form->GetForm()->Mode(), QELtvuiCOM::fm_UPDATE_MODE);

  PressOk(*form);  // before and after event of the one press
  ASSERT_NE(form->GetJob().GetBlock(), nullptr);
  EXPECT_FALSE(form->GetJob().GetBlock()->done);
  EXPECT_EQ(boxes_, std::vector<std::string>{kQuestion});
  // The host's OK mode: a further OK closes the form.
  EXPECT_EQ(form->GetForm()->Mode(), QELtvuiCOM::fm_OK_MODE);

  // Back in update mode while the job waits: the press is refused by the form's running job.
  form->GetForm()->SetMode(QELtvuiCOM::fm_UPDATE_MODE);
  PressOk(*form);
  EXPECT_NE(Log().find("Thread is still running."), std::string::npos);

  RunPostedMessages();
  EXPECT_EQ(boxes_, (std::vector<std::string>{kQuestion, kQuestion, kDone}));
  EXPECT_TRUE(form->GetJob().GetBlock()->done);
  EXPECT_EQ(Years(), "2023:N:0 2024:Y:0 2025:N:0");
  EXPECT_FALSE(addOn_.IsHeavyJob());
}

TEST_F(FiscalYearFormsTest, ARefusedOrCancelledStartKeepsTheFormInUpdateMode) {
  struct Case {
    const char* what;
    std::string fromYear;
    int answer;
    const char* status;
  };
  const Case cases[] = {
      {"the last year", "2025", 1,
       "23701: There is no subsequent fiscal year for fiscal year '2025'"},
      {"no year", "", 1, "23701: There is no subsequent fiscal year for fiscal year ''"},
      {"the question cancelled", "2024", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto form = Open<CFrmFiscalYearChange>();
    Put(*form, 1301, c.fromYear);
    application_->SetStatusBarText("", QELtvuiCOM::smt_None);
    answers_ = {c.answer};
    PressOk(*form);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(form->GetJob().GetBlock(), nullptr);
    EXPECT_TRUE(form->IsFormOpen());
    EXPECT_EQ(form->GetForm()->Mode(), QELtvuiCOM::fm_UPDATE_MODE);
    form->GetForm()->Close();
  }
  RunPostedMessages();
  EXPECT_EQ(Years(), "2023:N:0 2024:N:0 2025:N:0");
}

TEST_F(FiscalYearFormsTest, AFormClosedBeforeItsJobRunsIsNotCalledBack) {
  std::weak_ptr<CFrmFiscalYearChange> closed;
  {
    auto form = Open<CFrmFiscalYearChange>();
    PressOk(*form);
    ASSERT_NE(form->GetJob().GetBlock(), nullptr);
    form->GetForm()->Close();
    closed = form;
  }
  ASSERT_TRUE(closed.expired());
  RunPostedMessages();
  EXPECT_EQ(boxes_, (std::vector<std::string>{kQuestion, kDone}));
  EXPECT_EQ(Years(), "2023:N:0 2024:Y:0 2025:N:0");
  EXPECT_FALSE(addOn_.IsHeavyJob());
}

TEST_F(FiscalYearFormsTest, SpecialPeriodIsTakenOnlyForAChangedYearAndWrittenAtOk) {
  Exec("UPDATE \"@KX_OFPR\" SET U_YearChng = 'Y', U_ChangeTo = '2024' WHERE U_FisYear = '2023'");
  Persistence::CDBRecordCache::ClearAllCaches();
  auto form = Open<CFrmFiscalYearAdmin>();
  auto matrix = form->GetForm()->Items().Item("1202")->AsMatrix();
  ASSERT_EQ(matrix->RowCount(), 3);
  auto period = matrix->Columns().Item("1209");
  struct Case {
    int row;
    const char* year;
    const char* status;
    long kept;  // the row's special period afterwards
  };
  const Case cases[] = {
      {2, "2024", "23702: Make a fiscal year change before assigning a special period", 0},
      {1, "2023", "", 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    application_->SetStatusBarText("", QELtvuiCOM::smt_None);
    period->SetCellValue(c.row, "13");
    EXPECT_EQ(form->ValidateFisYearPeriod(c.row), 0);
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(form->FindRow(c.year)->GetPostPrd(), c.kept);
  }
  EXPECT_EQ(Years(), "2023:Y:0 2024:N:0 2025:N:0");  // nothing written before OK
  EXPECT_EQ(form->UpdateData(), 0);
  EXPECT_EQ(Years(), "2023:Y:13 2024:N:0 2025:N:0");
}

TEST_F(FiscalYearFormsTest, AYearChangedSinceTheFormReadItRefusesTheSaveWholeAndKeepsTheEntries) {
  Exec("UPDATE \"@KX_OFPR\" SET U_YearChng = 'Y', U_ChangeTo = U_FisYear + 1 WHERE U_FisYear IN "
       "('2023', '2024')");
  Persistence::CDBRecordCache::ClearAllCaches();
  auto form = Open<CFrmFiscalYearAdmin>();
  auto period = form->GetForm()->Items().Item("1202")->AsMatrix()->Columns().Item("1209");
  for (const auto& [row, value] : {std::pair{1, "13"}, std::pair{2, "12"}}) {
    period->SetCellValue(row, value);
    ASSERT_EQ(form->ValidateFisYearPeriod(row), 0);
  }
  // Meanwhile a year change closes 2024: the form's row of 2024 would open it again.
  Exec("UPDATE \"@KX_OFPR\" SET U_Open = 'N' WHERE U_FisYear = '2024'");
  const auto state = [&] {
    return Text("SELECT group_concat(U_FisYear || ':' || U_Open || ':' || U_YearChng || ':' || "
                "U_PostPrd, ' ') FROM \"@KX_OFPR\"");
  };
  const std::string stored = state();
  EXPECT_EQ(form->UpdateData(), KX_E_CHANGED_MEANWHILE);
  EXPECT_EQ(Status().rfind("25196: Another user or another operation modified data", 0), 0u)
      << Status();
  // Nothing written, 2023 neither; the entries stay for the user.
  EXPECT_EQ(state(), stored);
  EXPECT_EQ(form->FindRow("2023")->GetPostPrd(), 13);
  EXPECT_EQ(form->FindRow("2024")->GetPostPrd(), 12);
}

}  // namespace
