#include "addon/forms/form_services.h"

#include <gtest/gtest.h>

#include <string>

#include "addon/base/scratch_log.h"
#include "framework/log.h"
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

}  // namespace
