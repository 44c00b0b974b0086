/*
 * Creates a company file and fills it with its starting data as one unit. The options are
 * normalised and checked before anything is written, then the file is created and all seeding runs
 * in a single transaction. A failure after creation rolls back, releases the company and deletes
 * the files, so the caller gets either a complete company or an exception.
 */
#include "host/company/company_creator.h"

#include <cctype>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "host/company/chart_of_accounts.h"
#include "host/company/country_profiles.h"
#include "host/company/host_schema.h"
#include "host/company/master_data.h"
#include "platform/com_error.h"

namespace host::company {
namespace {

using QELtvbsCOM::ICompany;
using QELtvbsCOM::ICompanyPtr;

bool IsCountryCode(const std::string& country) {
  // The casts matter: isalpha is undefined for a negative char, which a non-ASCII byte can be.
  return country.size() == 2 && std::isalpha(static_cast<unsigned char>(country[0])) &&
         std::isalpha(static_cast<unsigned char>(country[1]));
}

int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

void CheckOptions(const std::string& path, const CompanyCreationOptions& options) {
  if (!IsCountryCode(options.country)) {
    throw _com_error(E_INVALIDARG,
                     "The country must be a two-letter code: '" + options.country + "'");
  }
  // The neighbouring fiscal years are seeded too, so these bounds keep them within 1900 to 9999. 0
  // passes because it selects the current year.
  if (options.year != 0 && (options.year < 1901 || options.year > 9998)) {
    throw _com_error(E_INVALIDARG, "The year must lie between 1901 and 9998");
  }
  std::error_code error;
  // This must run before creation: the cleanup in CreateCompany deletes whatever is at the path,
  // and throwing here keeps an existing company out of its reach.
  if (std::filesystem::exists(path, error)) {
    throw _com_error(E_FAIL, "The company file exists already: " + path);
  }
}

// Takes the year separately because options.year may still be 0. The tables come first, as the
// seeding steps write into them.
void SeedCompany(ICompany& company, const CompanyCreationOptions& options, int year) {
  const CountryProfile profile = ProfileOfCountry(options.country);
  const AccountRoles roles = RolesOfCountry(options.country);
  CreateHostTables(company);
  SeedChartOfAccounts(company, options.country, options.segmented);
  SeedFiscalYears(company, year);
  SeedCurrencies(company, profile.local_currency, year);
  if (profile.sales_tax) {
    SeedSalesTax(company, roles);
  } else {
    SeedVatGroups(company, profile, roles, year);
  }
  SeedBusinessPartners(company, roles, profile.local_currency);
  SeedCostAccounting(company);
  SeedItems(company, profile);
}

void RemoveCompanyFiles(const std::string& path) {
  std::error_code ignored;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    // Errors are ignored: a side file is often absent, and a throw here would hide the failure
    // that led to the cleanup.
    std::filesystem::remove(path + suffix, ignored);
  }
}

}  // namespace

ICompanyPtr CreateCompany(const std::string& path, const CompanyCreationOptions& requested) {
  CompanyCreationOptions options = requested;
  // Done on the copy and before the checks, since the chart lookup compares with "DE" exactly;
  // "de" is accepted this way.
  for (char& c : options.country)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  CheckOptions(path, options);
  const int year = options.year != 0 ? options.year : CurrentYear();
  const CountryProfile profile = ProfileOfCountry(options.country);

  QELtvbsCOM::CompanySettings settings;
  settings.name = options.name.empty() ? "Demo company " + options.country : options.name;
  settings.country = options.country;
  settings.server_type = options.server_type;
  settings.language = options.language;
  settings.local_currency = profile.local_currency;
  settings.system_currency = kSystemCurrency;
  settings.segmented_accounts = options.segmented;
  settings.formats = DisplayFormatsOfCountry(options.country);

  // Create fails without leaving (or touching) a file; from then on the file is ours.
  ICompanyPtr company = ICompany::Create(path, settings, options.user);
  try {
    company->StartTransaction();
    try {
      SeedCompany(*company, options, year);
    } catch (...) {
      // Undoes the seeding, then rethrows to the outer handler, which removes the files. A failing
      // commit goes straight to that handler.
      company->EndTransaction(QELtvbsCOM::TransactionEnd::RollBack);
      throw;
    }
    company->EndTransaction(QELtvbsCOM::TransactionEnd::Commit);
    company->InvalidateSchema();
    return company;
  } catch (...) {
    // Gives up this reference before the files are deleted, so the company isn't held open from
    // here.
    company.reset();
    RemoveCompanyFiles(path);
    throw;
  }
}

}  // namespace host::company
