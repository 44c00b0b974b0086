#include "addon/depreciation/depr_year_share.h"

#include "addon/hostdata/host_fiscal_years.h"

using HmxUtilities::CboFisYear;

bool KXPeriodsAreMonths(const CboFisYear& year) { return year.PeriodsAreMonths(); }

long KXMonthsOfStretch(const CNQDateTime& from, const CNQDateTime& to) {
  return to.DateOnly().GetDateSpanInMonths(from.DateOnly()) + 1;
}

long KXShareUnits(const CboFisYear& year, const CNQDateTime& from, const CNQDateTime& to) {
  if (KXPeriodsAreMonths(year)) return KXMonthsOfStretch(from, to);
  return year.CountPeriodsInRange(from.DateOnly(), to.DateOnly());
}

long KXShareUnitsOfFullYear(const CboFisYear& year) {
  return KXPeriodsAreMonths(year) ? 12 : year.GetPeriodsOfFullYear();
}
