/*
 * Gathers the company's language, country, fiscal data and code tables in one object when it is
 * constructed. Language and country come first because the status and transaction-type tables load
 * their texts by them; the fiscal period follows, then the optional synchronisation of fiscal
 * years, and last the country check. A failed synchronisation ends construction with an exception,
 * an unsupported country does not.
 */
#include "addon/config/company_settings.h"

#include <utility>

#include "addon/base/messages.h"
#include "addon/base/transaction_frame.h"
#include "addon/config/asset_status.h"
#include "addon/config/asset_trans_types.h"
#include "addon/config/config_messages.h"
#include "addon/config/language_country.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "framework/util.h"
#include "host/data/company.h"
#include "host/ui/application.h"
#include "platform/com_error.h"

using HmxUtilities::CboFisYear;

// "DE" matches, "de" and an empty text do not.
bool IsSupportedCountry(const std::string& country) {
  for (const char* code : kSupportedCountries)
    if (country == code) return true;
  return false;
}

// Both pointers are moved into the members, so the body must use application_ and company_; the
// parameters are empty by then.
CKXCompanySettings::CKXCompanySettings(std::shared_ptr<QELtvuiCOM::IApplication> application,
                                       std::shared_ptr<QELtvbsCOM::ICompany> company,
                                       bool syncFiscalYears, bool reportCountry)
    : application_(std::move(application)), company_(std::move(company)) {
  CLogBase<CReturnValue<void>> scope("CKXCompanySettings::CKXCompanySettings", 0, false);
  language_ = CNQUtil::ISOLangIDFromHMXLanguage(application_->Language());
  country_ = application_->Company().Text();
  status_ =
      std::make_unique<CKXAssetStatus>(company_, CKXLanguage(language_), CKXCountry(country_));
  trans_types_ =
      std::make_unique<CKXAssetTransTypes>(company_, CKXLanguage(language_), CKXCountry(country_));
  // Creates fiscal_years_, which the synchronisation below uses, so it has to run first.
  LoadFiscalPeriod();
  // Drops any error left by the steps above, so that one found after a failed synchronisation
  // belongs to it.
  company_->ClearLastError();
  if (syncFiscalYears && fiscal_years_->SyncWithHMX() != 0) {
    // Another user's work holding the database, or a read-only company, is a reason the user
    // can act on.
    if (const auto refusal = KXReadCompanyRefusal(*company_)) {
      scope.LogError("Sync of fiscal years failed! %s", refusal->text);
      throw _com_error(E_FAIL, refusal->text);
    }
    scope.LogError("Sync of fiscal years failed!");
    throw _com_error(E_FAIL);
  }
  // The result is ignored on purpose of the flow: construction goes on either way, and the flag
  // only decides whether a message appears.
  CheckLocale(!reportCountry);
}

// Defined here because the header only declares the classes held by unique_ptr, and deleting them
// needs their full definitions.
CKXCompanySettings::~CKXCompanySettings() = default;

void CKXCompanySettings::LoadFiscalPeriod() {
  CLogBase<CReturnValue<void>> scope("CKXCompanySettings::LoadFiscalPeriod", 0, true);
  // One date serves both the year and the period lookup, so the two agree even if midnight passes
  // in between.
  const CNQDateTime today(nqDateToday);
  current_year_ = GetFiscalYearForDate(company_, today);
  // Today outside every host year: an empty year without periods.
  if (!current_year_) current_year_ = std::make_shared<CboFisYear>(company_, today);
  current_category_ = current_year_->GetCategory();
  current_period_ = current_year_->GetPeriodNumByDate(today);
  // A repeated call replaces this object, so a pointer taken earlier from GetFiscalYears is no
  // longer valid.
  fiscal_years_ = std::make_unique<CKXFiscalYears>(company_);
}

long CKXCompanySettings::CheckLocale(bool quiet) {
  // The result starts at 1, unsupported, and only a match in the list sets it to 0.
  CLogBase<CReturnValue<long>> scope("CKXCompanySettings::CheckLocale", 0, false, 1);
  if (IsSupportedCountry(country_)) scope.SetReturnValue(0);
  if (!quiet && scope.GetReturnValue() != 0) {
    const long language = application_->Language();
    CNQBSTR text(language);
    // The country code is put into the message text, which is in the application's language like
    // the button.
    text.Format(language, kxmsg::kLocalVersionNotSupported, country_);
    CNQBSTR ok(language);
    ok.LoadStringW(kxmsg::kOk, language);
    application_->MessageBox(text, 1, ok, "", "");
  }
  return scope.GetReturnValue();
}
