// The configuration forms under test: a copy of the company with the add-on's tables, the host
// client with an English user of a German company, the add-on object that shows the forms'
// status-bar messages, and the user's input.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "addon/config/config_company_fixture.h"
#include "addon/shell/fixed_assets.h"
#include "framework/addon_form.h"
#include "framework/event_sink.h"
#include "host/ui/application.h"
#include "host/ui/form.h"
#include "host/ui/status_bar.h"
#include "host/ui/user_input.h"

namespace config_form_test {

class ConfigFormTest : public config_test::ConfigCompanyTest {
 protected:
  void SetUp() override {
    config_test::ConfigCompanyTest::SetUp();
    QELtvuiCOM::IUICompany ui;
    ui.CountryCode = "DE";
    application_->SetCompany(ui, false);
    application_->SetLanguage(3);
    sink_.SetApplication(application_);
    sink_.SetCompany(company_);
    application_->SetEventListener(&sink_);
    g_pFixedAssets = &addOn_;
  }
  void TearDown() override {
    g_pFixedAssets = nullptr;
    application_->SetEventListener(nullptr);
    config_test::ConfigCompanyTest::TearDown();
  }

  template <class Form>
  std::shared_ptr<Form> Open() {
    auto form = std::make_shared<Form>(&addOn_);
    EXPECT_EQ(form->CreateForm(application_, company_), 0) << Log();
    return form;
  }

  // Every status-bar text from the first one after `from` entries.
  std::vector<std::string> StatusTexts(std::size_t from = 0) const {
    std::vector<std::string> texts;
    const auto& history = application_->GetStatusBar().History();
    for (std::size_t index = from; index < history.size(); ++index)
      texts.push_back(history[index].text);
    return texts;
  }
  std::string LastStatus() const { return application_->GetStatusBar().Last().text; }
  void ClearStatus() { application_->GetStatusBar().Clear(); }

  CKXFixedAssets addOn_{"", "KX"};
  std::shared_ptr<QELtvuiCOM::IApplication> application_ = QELtvuiCOM::IApplication::Create();
  CNQEventSink sink_{0};
  QELtvuiCOM::UserInput input_{*application_};
};

}  // namespace config_form_test
