// Exchange rates of the company (table ORTT): one rate per currency and day, quoted as
// local-currency units for one unit of the currency. A day without a row has no rate (the
// host does not carry rates forward).
#pragma once

#include <string>

namespace QELtvbsCOM {

class ICompany;

// The rate of the currency on the day of the OLE date: 1 for the local currency, 0 when the
// company has no rate for that day.
double ExchangeRateOn(ICompany& company, const std::string& currency, double date);

}  // namespace QELtvbsCOM
