// Shared set-up of the add-on framework tests: one test company per test program (made by
// the company tool in a temporary folder) and the test add-on connected to it with an empty
// script, so that tests drive the host through UserInput themselves.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "host/company/company_creator.h"
#include "host/data/company.h"
#include "host/ui/application.h"
#include "host/ui/form.h"
#include "host/ui/user_input.h"
#include "platform/windows.h"
#include "test_addon.h"

namespace fwtest {

// A temporary folder for the test program, removed when the program ends.
inline const std::filesystem::path& TestFolder() {
  struct Folder {
    Folder()
        : path(std::filesystem::temp_directory_path() /
               ("nq_fwcore_" + std::to_string(::getpid()))) {
      std::filesystem::remove_all(path);
      std::filesystem::create_directories(path);
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
  };
  static const Folder folder;
  return folder.path;
}

// The test company (created on first use).
inline const std::string& CompanyPath() {
  static const std::string path = [] {
    std::string file = (TestFolder() / "company.db").string();
    host::company::CompanyCreationOptions options;
    options.country = "DE";
    options.name = "Test company";
    host::company::CreateCompany(file, options);
    return file;
  }();
  return path;
}

// An empty console script: the host client runs until a test closes it.
inline const std::string& EmptyScript() {
  static const std::string path = [] {
    std::string file = (TestFolder() / "empty.txt").string();
    std::ofstream(file) << "# nothing\n";
    return file;
  }();
  return path;
}

inline std::string Connection(long language = 3) {
  return "Company=" + CompanyPath() + ";User=manager;Language=" + std::to_string(language) +
         ";Script=" + EmptyScript() + ";Log=";
}

// The test add-on, connected.
class AddOnTest : public ::testing::Test {
 protected:
  void SetUp() override { Connect(3); }
  void TearDown() override {
    if (addon_) addon_->Disconnect();
    addon_.reset();
    platform::ResetWindowSystem();
  }

  void Connect(long language) {
    if (addon_) addon_->Disconnect();
    addon_ = std::make_unique<testaddon::CTestAddOn>(Connection(language));
    ASSERT_EQ(addon_->Connect(0), S_OK) << addon_->GetConnectErrorText();
  }

  QELtvuiCOM::IApplication& app() { return *addon_->GetApplication(); }
  QELtvuiCOM::UserInput input() { return QELtvuiCOM::UserInput(app()); }
  testaddon::CTestDispatch& sink() {
    return *static_cast<testaddon::CTestDispatch*>(addon_->GetEventSink()->GetDispatch());
  }
  // Opens a partner form through the add-on's menu and returns its object.
  std::shared_ptr<testaddon::CTestPartnerForm> OpenPartnerForm() {
    EXPECT_TRUE(input().ActivateMenu("TA_5002"));
    auto form = app().ActiveFormOrNull();
    if (!form) return nullptr;
    return std::dynamic_pointer_cast<testaddon::CTestPartnerForm>(
        addon_->GetEventSink()->FindForm(form->UniqueID()));
  }
  std::string Value(const std::string& form_uid, long item) {
    return app()
        .Forms()
        .Item(form_uid)
        ->DataSources()
        .UserDataSources()
        .Item(std::to_string(item))
        ->Value();
  }

  std::unique_ptr<testaddon::CTestAddOn> addon_;
};

}  // namespace fwtest
