/*
 * Thin helpers over the host's UI and data interfaces. The status bar and exchange rate calls turn
 * a thrown _com_error into its HRESULT, and the currency overload goes through the double one, so
 * checking and logging happen in one place.
 */
#include "framework/util.h"

#include "framework/currency.h"
#include "framework/date_time.h"
#include "host/data/company.h"
#include "host/data/exchange_rates.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/form.h"
#include "platform/com_error.h"

HRESULT CNQUtil::SetStatusBarMessage(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                                     long type, const std::string& text) {
  // The range test has to come before the cast below, which would accept any number.
  if (!application || type < QELtvuiCOM::smt_None || type > QELtvuiCOM::smt_Success)
    return E_INVALIDARG;
  try {
    application->SetStatusBarText(text, static_cast<QELtvuiCOM::BoStatusBarMessageType>(type));
    return S_OK;
  } catch (const _com_error& e) {
    return e.Error();
  }
}

std::shared_ptr<QELtvuiCOM::IForm> CNQUtil::GetSelectedForm(
    const std::shared_ptr<QELtvuiCOM::IApplication>& application) {
  return application ? application->ActiveFormOrNull() : nullptr;
}

HRESULT CNQUtil::GetCurrencyRate(NQLogContext context,
                                 const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                 const CNQDateTime& date, const std::string& currency,
                                 double& rate) {
  CLogBase<CReturnValue<long>> scope("CNQUtil::GetCurrencyRate", context, false, S_OK);
  // Cleared first, so a refused argument or a throwing lookup leaves 0 and not the caller's old
  // value.
  rate = 0;
  if (!company || date.IsNull() || !date.IsValid()) {
    scope.LogError("No company or no valid date for the rate of %s", currency);
    return scope.SetReturnValue(E_INVALIDARG);
  }
  try {
    rate = QELtvbsCOM::ExchangeRateOn(*company, currency, date.DateOnly().GetOleDate());
  } catch (const _com_error& e) {
    scope.LogError("Exception caught: %s %s", xstrerror(e.Error()), e.Description());
    return scope.SetReturnValue(e.Error());
  }
  // A missing rate is only logged. The scope still holds its initial S_OK, so callers must test
  // the rate as well as the result.
  if (rate == 0) scope.LogWarning("No rate of %s on %s", currency, date.GetDateAsBSTR_ISO8601());
  return scope.GetReturnValue();
}

HRESULT CNQUtil::GetCurrencyRate(NQLogContext context,
                                 const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                 const CNQDateTime& date, const std::string& currency,
                                 CNQCurrency& rate) {
  double value = 0;
  const HRESULT hr = GetCurrencyRate(context, company, date, currency, value);
  // Converted whatever the result, so a failure gives a zero amount.
  rate = CNQCurrency(value);
  return hr;
}

// Returns S_OK or not at all: an exception from RemoveAll passes through to the caller.
HRESULT CNQUtil::ValidValuesRemoveAll(QELtvuiCOM::IValidValues& validValues) {
  validValues.RemoveAll();
  return S_OK;
}
