// What the add-on knows about the company it is attached to (language, country, today's host
// fiscal year and period, the add-on's fiscal years, statuses and transaction types) and the
// supported countries. The process-wide lookup of the host fiscal year of a date is in
// addon/hostdata/fiscal_year_cache.h.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "addon/hostdata/fiscal_year_cache.h"
#include "framework/date_time.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"

namespace HmxUtilities {
class CboFisYear;
}
class CKXFiscalYears;
class CKXAssetStatus;
class CKXAssetTransTypes;

// The countries the add-on supports, compared whole and case-sensitive.
inline constexpr std::array<const char*, 21> kSupportedCountries = {
    "DE", "CH", "AT", "FR", "CA", "BE", "NL", "GB", "ES", "PT", "SE",
    "FI", "CN", "KR", "SG", "DK", "AU", "NZ", "HU", "ZA", "NO"};

bool IsSupportedCountry(const std::string& country);

class CKXCompanySettings {
 public:
  // Builds every field; with `syncFiscalYears` the add-on's fiscal years get the host years
  // they lack. Throws _com_error on failure (E_FAIL when the synchronisation fails, described
  // by message 25192 when another user's work kept the company database busy). An
  // unsupported country does not stop it; with `reportCountry` it is reported to the user
  // (message 20103): once per start of the add-on, by the settings the add-on makes as it
  // attaches, not by those a form makes for itself.
  CKXCompanySettings(std::shared_ptr<QELtvuiCOM::IApplication> application,
                     std::shared_ptr<QELtvbsCOM::ICompany> company, bool syncFiscalYears,
                     bool reportCountry);
  virtual ~CKXCompanySettings();
  CKXCompanySettings(const CKXCompanySettings&) = delete;
  CKXCompanySettings& operator=(const CKXCompanySettings&) = delete;

  // 0 when the country is supported, else 1 (and, unless quiet, message 20103).
  long CheckLocale(bool quiet);
  // Today's host fiscal year, its category and period number, the add-on's fiscal years.
  void LoadFiscalPeriod();

  const std::string& GetISOLanguage() const { return language_; }
  const std::string& GetCountryCode() const { return country_; }
  // Today's fiscal year (its category) and period number (-1 when none).
  const std::string& GetCurrentFisYear() const { return current_category_; }
  long GetCurrentPeriod() const { return current_period_; }
  const std::shared_ptr<HmxUtilities::CboFisYear>& GetCurrentFiscalYearObject() const {
    return current_year_;
  }
  CKXFiscalYears* GetFiscalYears() const { return fiscal_years_.get(); }
  CKXAssetStatus* GetStatus() const { return status_.get(); }
  CKXAssetTransTypes* GetTrnsTypes() const { return trans_types_.get(); }
  const std::shared_ptr<QELtvbsCOM::ICompany>& GetCompany() const { return company_; }

 private:
  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::string language_;
  std::string country_;
  std::shared_ptr<HmxUtilities::CboFisYear> current_year_;
  std::string current_category_;
  long current_period_ = -1;
  std::unique_ptr<CKXFiscalYears> fiscal_years_;
  std::unique_ptr<CKXAssetStatus> status_;
  std::unique_ptr<CKXAssetTransTypes> trans_types_;
};
