/*
 * Finds a rate by exact match on currency and whole day, so any time of day in the date is cut off
 * before the lookup.
 */
#include "host/data/exchange_rates.h"

#include <cmath>

#include "host/data/company.h"
#include "host/data/sqlite_statement.h"

namespace QELtvbsCOM {

double ExchangeRateOn(ICompany& company, const std::string& currency, double date) {
  if (currency == company.LocalCurrency()) return 1.0;
  host::data::Statement read(company, "SELECT Rate FROM ORTT WHERE Currency = ? AND RateDate = ?");
  read.Bind(1, currency).BindDate(2, std::floor(date));
  return read.Step() ? read.ColumnDouble(0) : 0.0;
}

}  // namespace QELtvbsCOM
