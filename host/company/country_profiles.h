// What a new company takes from its country: local currency, tax model and the tax groups the
// country's default asset classes name, with their rates; and how it shows dates and numbers.
#pragma once

#include <string>
#include <vector>

#include "host/data/company.h"

namespace host::company {

// A currency the host knows, with its value in US dollars (the base of the seeded rates).
struct CurrencySeed {
  const char* code;
  const char* name;
  double usd_value;
};

struct CountryProfile {
  std::string country;
  std::string local_currency;
  // True for "CA": sales-tax codes and authorities instead of VAT groups.
  bool sales_tax = false;
  // VAT groups the country's default asset classes use (purchase: category "I", sales: "O").
  std::string purchase_vat_group;
  std::string sales_vat_group;
  // Standard rate in force from 1 July of the company's year; the older rate runs from
  // 1 January of the year before.
  double vat_rate = 0;
  double old_vat_rate = 0;
};

// The 21 countries whose currency and tax groups the host knows.
const std::vector<std::string>& SupportedCountries();
bool IsSupportedCountry(const std::string& country);
// The profile of a country; any other two-letter code gets the generic profile (EUR, the
// generic default tax groups V2/A2, 20 %).
CountryProfile ProfileOfCountry(const std::string& country);

// How a new company of the country shows dates and numbers (stored in OADM). Amounts have 2
// decimals, percentages 4, in every country. Thousands are grouped by '.' or ',' only, so that
// a shown amount reads back as the same amount; countries that group by blanks or
// apostrophes do not group. 31 December 2024 and 1234.56 appear as:
//   DE, AT          31.12.2024   1.234,56     CH              31.12.2024   1234.56
//   FI, NO          31.12.2024   1234,56      FR, PT          31/12/2024   1234,56
//   BE, ES, IT      31/12/2024   1.234,56     NL, DK          31-12-2024   1.234,56
//   GB, AU, NZ, SG  31/12/2024   1,234.56     US              12/31/2024   1,234.56
//   CA, CN          2024-12-31   1,234.56     SE              2024-12-31   1234,56
//   KR              2024.12.31   1,234.56     HU              2024.12.31   1234,56
//   ZA              2024/12/31   1,234.56
// Any other country: 31.12.2024 and 1.234,56 (also what a company file older than these
// settings shows).
QELtvbsCOM::DisplayFormats DisplayFormatsOfCountry(const std::string& country);

// Every currency a company is created with (local and system currency among them).
const std::vector<CurrencySeed>& KnownCurrencies();
// System currency of every new company.
inline constexpr const char* kSystemCurrency = "USD";

}  // namespace host::company
