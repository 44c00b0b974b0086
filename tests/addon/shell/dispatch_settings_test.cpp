// The hub's company settings are shared: a holder of the settings of one company keeps them,
// alive and unchanged, when the hub attaches to another company and builds that one's.
#include <gtest/gtest.h>

#include <memory>

#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/hostdata/hostdata_fixture.h"
#include "addon/config/company_settings.h"
#include "addon/shell/dispatch.h"
#include "addon/shell/fixed_assets.h"
#include "host/ui/application.h"

namespace {

TEST(DispatchSettingsTest, SettingsHeldAcrossACompanyChangeStayTheOldCompanys) {
  hostdata_test::CompanyFixture first(1, "DE", 2024);
  hostdata_test::CompanyFixture second(1, "DE", 2024);
  CNQDateTime::SetClock([] { return CNQDateTime(2024, 5, 10); });
  const auto application = QELtvuiCOM::IApplication::Create();
  application->SetLanguage(3);
  CKXFixedAssets addOn("", "KX");
  CKXDispatch hub(&addOn);
  ASSERT_EQ(hub.OnApplicationLoad(application, first.Company()), 0) << second.Log();

  const std::shared_ptr<CKXCompanySettings> held = hub.GetCompanySettings();
  ASSERT_TRUE(held);
  ASSERT_EQ(held->GetCompany(), first.Company());
  ASSERT_EQ(held->GetCurrentFisYear(), "2024");
  ASSERT_EQ(held->GetCurrentPeriod(), 5);

  ASSERT_EQ(hub.OnChangeCompany(second.Company()), 0) << second.Log();
  EXPECT_EQ(held->GetCompany(), first.Company());
  EXPECT_EQ(held->GetCurrentFisYear(), "2024");
  EXPECT_EQ(held->GetCurrentPeriod(), 5);
  ASSERT_NE(held->GetFiscalYears(), nullptr);
  EXPECT_EQ(held->GetFiscalYears()->GetCompany(), first.Company());

  ASSERT_NE(hub.GetCompanySettings(), held);
  EXPECT_EQ(hub.GetCompanySettings()->GetCompany(), second.Company());
  EXPECT_EQ(held.use_count(), 1);
  hub.OnApplicationUnload();
}

}  // namespace
