// A company with the add-on's base tables (areas 100, 200 and 300, area 100 posting to the
// ledger; host years 2023 to 2025) for the forms of the depreciation run and the fiscal years:
// an add-on object, an application whose message boxes are recorded and answered from a list,
// no pauses, and the deferred jobs run on request.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "addon/depreciation/period_closing.h"
#include "addon/run/depr_run_fixture.h"
#include "addon/shell/fixed_assets.h"
#include "addon/forms/message_loop.h"
#include "framework/event_sink.h"
#include "framework/languages.h"
#include "host/ui/application.h"
#include "host/ui/form.h"
#include "platform/windows.h"

namespace run_forms_test {

class RunFormsTest : public run_test::RunCompanyTest {
 protected:
  void SetUp() override {
    RunCompanyTest::SetUp();
    platform::ResetWindowSystem();
    platform::SetSleepEnabled(false);
    CKXPeriodClosing::SetWait([](int) {});
    CNQDateTime::SetClock([] { return CNQDateTime(2024, 4, 10); });
    nq::SetUserLanguage(3);
    application_->SetLanguage(3);
    QELtvuiCOM::IUICompany company;
    company.CountryCode = "DE";
    company.UserName = "manager";
    company.Formats = company_->GetDisplayFormats();
    application_->SetCompany(company, false);
    sink_.SetApplication(application_);
    sink_.SetCompany(company_);
    application_->SetEventListener(&sink_);
    application_->SetMessageBoxHandler([this](const QELtvuiCOM::MessageBoxRequest& request) {
      boxes_.push_back(request.text);
      if (answers_.empty()) return request.default_button;
      const int answer = answers_.front();
      answers_.pop_front();
      return answer;
    });
  }

  void TearDown() override {
    application_->SetEventListener(nullptr);
    platform::ResetWindowSystem();
    platform::SetSleepEnabled(true);
    CKXPeriodClosing::SetWait({});
    CNQDateTime::SetClock({});
    RunCompanyTest::TearDown();
  }

  // Opens a form of the add-on as its menu entry does.
  template <class Form>
  std::shared_ptr<Form> Open() {
    auto form = std::make_shared<Form>(&addOn_);
    EXPECT_EQ(form->CreateForm(application_, company_), 0) << Log();
    return form;
  }

  std::string Status() const { return application_->GetStatusBar().Last().text; }
  std::string Source(const CNQAddOnForm& form, long id) const {
    return form.GetForm()->DataSources().UserDataSources().Item(std::to_string(id))->Value();
  }
  void Put(const CNQAddOnForm& form, long id, const std::string& value) const {
    form.GetForm()->DataSources().UserDataSources().Item(std::to_string(id))->SetValue(value);
  }

  CKXFixedAssets addOn_{"", "KX"};
  std::shared_ptr<QELtvuiCOM::IApplication> application_ = QELtvuiCOM::IApplication::Create();
  CNQEventSink sink_{0};
  std::vector<std::string> boxes_;
  std::deque<int> answers_;
};

}  // namespace run_forms_test
