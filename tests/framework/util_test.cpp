/*
 * Checks the CNQUtil helpers for status bar messages, the selected form, currency rates and lists
 * of valid values. The fixture's connected add-on supplies application and company for all but the
 * last test, which needs only a list of its own. Besides the normal result, the tests pin down
 * what null, unset or unknown input gives.
 */
#include "framework/util.h"

#include <gtest/gtest.h>

#include "framework/currency.h"
#include "framework/date_time.h"
#include "fwcore_fixture.h"
#include "host/ui/combo_box.h"

namespace {

using fwtest::AddOnTest;
namespace ui = QELtvuiCOM;

TEST_F(AddOnTest, SetStatusBarMessageShowsTextOfAType) {
  const auto& application = addon_->GetApplication();
  EXPECT_EQ(CNQUtil::SetStatusBarMessage(application, 2, "10002: Cannot create menu items"), S_OK);
  EXPECT_EQ(app().GetStatusBar().Last().text, "10002: Cannot create menu items");
  EXPECT_EQ(app().GetStatusBar().Last().type, ui::smt_Error);
  EXPECT_EQ(CNQUtil::SetStatusBarMessage(application, 3, "done"), S_OK);
  EXPECT_EQ(app().GetStatusBar().Last().type, ui::smt_Success);
  EXPECT_EQ(CNQUtil::SetStatusBarMessage(application, 7, "x"), E_INVALIDARG);
  EXPECT_EQ(CNQUtil::SetStatusBarMessage(nullptr, 2, "x"), E_INVALIDARG);
  // Neither rejected call, the unknown type 7 nor the null application, may replace the last good
  // message.
  EXPECT_EQ(app().GetStatusBar().Last().text, "done");
}

TEST_F(AddOnTest, GetSelectedFormGivesTheActiveForm) {
  EXPECT_EQ(CNQUtil::GetSelectedForm(nullptr), nullptr);
  auto form = OpenPartnerForm();
  ASSERT_NE(CNQUtil::GetSelectedForm(addon_->GetApplication()), nullptr);
  EXPECT_EQ(CNQUtil::GetSelectedForm(addon_->GetApplication())->UniqueID(), form->GetFormUID());
}

TEST_F(AddOnTest, GetCurrencyRateIsZeroWhenTheHostHasNone) {
  const auto company = addon_->GetCompany();
  // Starts at -1, a value no check expects, so that the 1.0 below must have been written by the
  // call.
  double rate = -1;
  EXPECT_EQ(CNQUtil::GetCurrencyRate(0, company, CNQDateTime::Today(), "EUR", rate), S_OK);
  EXPECT_EQ(rate, 1.0);
  CNQCurrency exact;
  EXPECT_EQ(CNQUtil::GetCurrencyRate(0, company, CNQDateTime::Today(), "USD", exact), S_OK);
  EXPECT_FALSE(exact.IsZero());
  // A date or currency without a rate is no error: the call succeeds and gives 0, so callers must
  // check the rate as well as the result.
  EXPECT_EQ(CNQUtil::GetCurrencyRate(0, company, CNQDateTime(1990, 6, 1), "USD", rate), S_OK);
  EXPECT_EQ(rate, 0.0);
  EXPECT_EQ(CNQUtil::GetCurrencyRate(0, company, CNQDateTime::Today(), "XXX", rate), S_OK);
  EXPECT_EQ(rate, 0.0);
  rate = -1;
  EXPECT_EQ(CNQUtil::GetCurrencyRate(0, company, CNQDateTime(), "USD", rate), E_INVALIDARG);
  // Reset to -1 beforehand, this shows that an unset date fails and still sets the rate to 0.
  EXPECT_EQ(rate, 0.0);
  EXPECT_EQ(CNQUtil::GetCurrencyRate(0, nullptr, CNQDateTime::Today(), "USD", rate), E_INVALIDARG);
}

TEST(UtilTest, ValidValuesRemoveAllEmptiesTheList) {
  ui::IValidValues values;
  values.Add("1", "one");
  values.Add("2", "two");
  EXPECT_EQ(CNQUtil::ValidValuesRemoveAll(values), S_OK);
  EXPECT_EQ(values.Count(), 0);
  // Emptying a list that is already empty succeeds too.
  EXPECT_EQ(CNQUtil::ValidValuesRemoveAll(values), S_OK);
}

}  // namespace
