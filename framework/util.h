// Small framework services shared by the add-on's forms and objects.
#pragma once

#include <memory>
#include <string>

#include "framework/log.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"

// The framework's shared pointer.
template <class T>
using nq_ptr = std::shared_ptr<T>;

class CNQCurrency;
class CNQDateTime;

class CNQUtil {
 public:
  // ISO language text of a host language number ("EN" for 3, "DE" for 9, "ZHTW" for 35; "EN"
  // for an unknown number). The table is in framework/languages.h.
  static std::string ISOLangIDFromHMXLanguage(long hostLanguage);

  // Shows a text in the host client's status bar; type 2 error, 3 success (0 none, 1
  // warning). E_INVALIDARG for another type or no application; a host error's code.
  static HRESULT SetStatusBarMessage(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                                     long type, const std::string& text);

  // The host's active form, or null when none is open.
  static std::shared_ptr<QELtvuiCOM::IForm> GetSelectedForm(
      const std::shared_ptr<QELtvuiCOM::IApplication>& application);

  // The company's exchange rate of the currency on the date (local-currency units for one
  // unit of the currency; 1 for the local currency). The rate is 0 when the company has none
  // for that day; the result is still S_OK. E_INVALIDARG for no company or an invalid or
  // null date (rate 0); a host error's code (rate 0).
  static HRESULT GetCurrencyRate(NQLogContext context,
                                 const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                 const CNQDateTime& date, const std::string& currency,
                                 double& rate);
  static HRESULT GetCurrencyRate(NQLogContext context,
                                 const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                 const CNQDateTime& date, const std::string& currency,
                                 CNQCurrency& rate);

  // Removes every entry of a combo box's or a matrix column's valid values.
  static HRESULT ValidValuesRemoveAll(QELtvuiCOM::IValidValues& validValues);
};
