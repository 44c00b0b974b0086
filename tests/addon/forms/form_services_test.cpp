#include "addon/forms/form_services.h"

#include <gtest/gtest.h>

#include <string>

#include "addon/base/scratch_log.h"
#include "framework/log.h"
#include "host/data/company.h"
#include "host/ui/application.h"
#include "host/ui/status_bar.h"
#include "platform/com_error.h"

namespace {

// A form whose data cannot be shown tells the user why on the status bar, not only the log.
TEST(FormServicesTest, AFailedDisplayIsShownWithItsReason) {
  base_test::ScratchLog log;
  CLogBase<CReturnValue<void>> scope("FormServicesTest", 0, false);
  const auto application = QELtvuiCOM::IApplication::Create();
  const long code = KXStandaloneFormServices().ShowFailure(
      application, scope, _com_error(E_INVALIDARG, "Invalid value '10.04.2025' for 2102"));
  EXPECT_EQ(code, E_INVALIDARG);
  EXPECT_EQ(application->GetStatusBar().Last().text,
            "21690: The form could not be shown completely: Invalid value '10.04.2025' for 2102");
  EXPECT_NE(log.Text().find("Exception caught! Invalid value '10.04.2025' for 2102"),
            std::string::npos)
      << log.Text();
  // Without an application only the log has it.
  EXPECT_EQ(KXStandaloneFormServices().ShowFailure(nullptr, scope, _com_error(E_FAIL)), E_FAIL);
}

// A refused write names the company's refusal the user can act on in place of the database's
// text, beside the form's own failure text; any other failure keeps the form's text and reason.
TEST(FormServicesTest, AFailedWriteNamesTheCompanysRefusal) {
  base_test::ScratchLog log;
  const auto company = QELtvbsCOM::ICompany::Create(log.Folder().File("services.db"),
                                                    QELtvbsCOM::CompanySettings{}, "manager");
  const auto application = QELtvuiCOM::IApplication::Create();
  IKXFormServices& services = KXStandaloneFormServices();
  const std::string readOnly =
      "25193: The company database is read-only: it can be read, but nothing can be saved in it; "
      "nothing was saved";
  const std::string busy =
      "25192: The company database is busy with another user's work; nothing was saved. Try "
      "again when it has finished";
  struct Case {
    int error;
    const char* formText;  // without an id
    const char* reason;
    std::string shown;
  };
  const Case cases[] = {
      {QELtvbsCOM::herrReadOnly, "", "attempt to write a readonly database", readOnly},
      {QELtvbsCOM::herrBusy, "", "database is locked", busy},
      {QELtvbsCOM::herrReadOnly, "Record 7 was not inserted", "",
       "Record 7 was not inserted: " + readOnly},
      {QELtvbsCOM::herrSqlFailed, "Record 7 was not inserted", "", "Record 7 was not inserted"},
      {QELtvbsCOM::herrSqlFailed, "", "no such table", "no such table"},
  };
  for (const Case& c : cases) {
    company->SetLastError(c.error, c.reason);
    services.StatusBarWriteFailure(application, company, c.formText, c.reason);
    EXPECT_EQ(application->GetStatusBar().Last().text, c.shown) << c.formText << c.reason;
    EXPECT_EQ(application->GetStatusBar().Last().type, QELtvuiCOM::smt_Error);
  }
  // With the form's failure text of an id, formatted.
  company->SetLastError(QELtvbsCOM::herrReadOnly, "attempt to write a readonly database");
  services.StatusBarWriteError(application, company, 322, 11);
  EXPECT_EQ(application->GetStatusBar().Last().text,
            "322: Failed to update number range 11: " + readOnly);
  services.StatusBarWriteErrorWithReason(application, nullptr, 20303, "'ST10' exists already");
  EXPECT_EQ(application->GetStatusBar().Last().text,
            "20303: Failed to add a depreciation type: 'ST10' exists already");
}

// A taken entry empties the refusal the bar still shows; a success or a warning stays.
TEST(FormServicesTest, ATakenEntryForgetsTheShownError) {
  const auto application = QELtvuiCOM::IApplication::Create();
  IKXFormServices& services = KXStandaloneFormServices();
  services.StatusBarError(application, 21660, "Net Price");
  services.ForgetShownError(application);
  EXPECT_EQ(application->GetStatusBar().Last().text, "");
  EXPECT_EQ(application->GetStatusBar().Last().type, QELtvuiCOM::smt_None);
  services.StatusBarSuccess(application, 21661, "100001");
  services.ForgetShownError(application);
  EXPECT_EQ(application->GetStatusBar().Last().text, "21661: Asset 100001 was saved");
  services.ForgetShownError(nullptr);
}

}  // namespace
