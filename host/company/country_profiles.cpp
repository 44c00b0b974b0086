/*
 * Answers from fixed tables what a new company takes from its country code. Tax rows, display
 * formats and currency values sit in three separate tables joined by code alone, so a country can
 * have a format without a tax row, as US and IT do. Lookups compare codes exactly and do not fail:
 * a code without a row gets a generic profile or the default formats.
 */
#include "host/company/country_profiles.h"

#include <algorithm>

namespace host::company {
namespace {

struct CountryRow {
  const char* country;
  const char* currency;
  const char* purchase_group;
  const char* sales_group;
  double vat_rate;
};

// Tax groups as the default asset classes of each country name them.
constexpr CountryRow kCountries[] = {
    {"DE", "EUR", "V2", "A2", 19}, {"CH", "CHF", "V2", "A2", 8.1}, {"AT", "EUR", "V2", "A2", 20},
    {"FR", "EUR", "I4", "C4", 20}, {"CA", "CAD", "", "", 0},       {"BE", "EUR", "21I", "21V", 21},
    {"NL", "EUR", "V2", "A2", 21}, {"GB", "GBP", "I1", "O1", 20},  {"ES", "EUR", "S3", "R3", 21},
    {"PT", "EUR", "D6", "L5", 23}, {"SE", "SEK", "I2", "U2", 25},  {"FI", "EUR", "S2", "V2", 24},
    {"CN", "CNY", "J1", "X1", 13}, {"KR", "KRW", "V2", "A8", 10},  {"SG", "SGD", "SI", "SO", 9},
    {"DK", "DKK", "K1", "S1", 25}, {"AU", "AUD", "C1", "S1", 10},  {"NZ", "NZD", "C1", "S1", 15},
    {"HU", "HUF", "BM", "KM", 27}, {"ZA", "ZAR", "I1", "O1", 15},  {"NO", "NOK", "I1", "U1", 25},
};

// MakeProfile takes the country from its caller, so the code in this row is not used.
constexpr CountryRow kGeneric = {"", "EUR", "V2", "A2", 20};

using DateOrder = QELtvbsCOM::DisplayFormats::DateOrder;
constexpr DateOrder DMY = DateOrder::DayMonthYear;
constexpr DateOrder MDY = DateOrder::MonthDayYear;
constexpr DateOrder YMD = DateOrder::YearMonthDay;

struct FormatRow {
  const char* country;
  DateOrder date_order;
  char date_separator;
  char decimal_separator;
  const char* thousands_separator;
};

constexpr FormatRow kFormats[] = {
    {"DE", DMY, '.', ',', "."}, {"AT", DMY, '.', ',', "."}, {"CH", DMY, '.', '.', ""},
    {"FI", DMY, '.', ',', ""},  {"NO", DMY, '.', ',', ""},  {"FR", DMY, '/', ',', ""},
    {"PT", DMY, '/', ',', ""},  {"BE", DMY, '/', ',', "."}, {"ES", DMY, '/', ',', "."},
    {"IT", DMY, '/', ',', "."}, {"NL", DMY, '-', ',', "."}, {"DK", DMY, '-', ',', "."},
    {"GB", DMY, '/', '.', ","}, {"AU", DMY, '/', '.', ","}, {"NZ", DMY, '/', '.', ","},
    {"SG", DMY, '/', '.', ","}, {"US", MDY, '/', '.', ","}, {"CA", YMD, '-', '.', ","},
    {"CN", YMD, '-', '.', ","}, {"SE", YMD, '-', ',', ""},  {"KR", YMD, '.', '.', ","},
    {"HU", YMD, '.', ',', ""},  {"ZA", YMD, '/', '.', ","},
};

CountryProfile MakeProfile(const std::string& country, const CountryRow& row) {
  CountryProfile profile;
  profile.country = country;
  profile.local_currency = row.currency;
  profile.sales_tax = country == "CA";
  profile.purchase_vat_group = row.purchase_group;
  profile.sales_vat_group = row.sales_group;
  profile.vat_rate = row.vat_rate;
  // The older rate lies two points lower, so that a group's dated rates differ: 19 gives 17. Rates
  // of 2 or less stay as they are, which keeps the older rate from reaching zero or below and
  // leaves 0 at 0.
  profile.old_vat_rate = row.vat_rate > 2 ? row.vat_rate - 2 : row.vat_rate;
  return profile;
}

}  // namespace

const std::vector<std::string>& SupportedCountries() {
  // Built from kCountries on the first call, so the list and the profiles cannot drift apart;
  // callers share this one object by reference.
  static const std::vector<std::string> countries = [] {
    std::vector<std::string> list;
    for (const CountryRow& row : kCountries) list.emplace_back(row.country);
    return list;
  }();
  return countries;
}

bool IsSupportedCountry(const std::string& country) {
  const auto& list = SupportedCountries();
  return std::find(list.begin(), list.end(), country) != list.end();
}

// US, for example, has no row, so it gets EUR, groups V2 and A2, 20 % and an older rate of 18,
// under its own code.
CountryProfile ProfileOfCountry(const std::string& country) {
  for (const CountryRow& row : kCountries) {
    if (country == row.country) return MakeProfile(country, row);
  }
  return MakeProfile(country, kGeneric);
}

QELtvbsCOM::DisplayFormats DisplayFormatsOfCountry(const std::string& country) {
  QELtvbsCOM::DisplayFormats formats;  // the defaults: 31.12.2024, 1.234,56
  for (const FormatRow& row : kFormats) {
    // The loop runs through the whole table, so with two rows for one country the later one would
    // win.
    if (country != row.country) continue;
    formats.date_order = row.date_order;
    formats.date_separator = row.date_separator;
    formats.decimal_separator = row.decimal_separator;
    formats.thousands_separator = row.thousands_separator;
  }
  return formats;
}

// Needs an entry for the currency of every row in kCountries: SeedCurrencies looks up the local
// currency here and would otherwise count its unit as worth 1 US dollar. Rates come from the ratio
// of two values, so CHF in a EUR company starts at 1.12 / 1.1.
const std::vector<CurrencySeed>& KnownCurrencies() {
  static const std::vector<CurrencySeed> currencies = {
      {"USD", "US Dollar", 1.0},          {"EUR", "Euro", 1.1},
      {"CHF", "Swiss Franc", 1.12},       {"CAD", "Canadian Dollar", 0.74},
      {"GBP", "Pound Sterling", 1.27},    {"SEK", "Swedish Krona", 0.095},
      {"CNY", "Yuan Renminbi", 0.14},     {"KRW", "Korean Won", 0.00075},
      {"SGD", "Singapore Dollar", 0.74},  {"DKK", "Danish Krone", 0.147},
      {"AUD", "Australian Dollar", 0.66}, {"NZD", "New Zealand Dollar", 0.61},
      {"HUF", "Forint", 0.0028},          {"ZAR", "Rand", 0.054},
      {"NOK", "Norwegian Krone", 0.094},
  };
  return currencies;
}

}  // namespace host::company
