#include "addon/depreciation/depr_year_share.h"

#include "addon/hostdata/host_fiscal_years.h"

using HmxUtilities::CboFisYear;
using HmxUtilities::CboOFPR;

bool KXPeriodsAreMonths(const CboFisYear& year) {
  CboOFPR period;
  for (int i = 0; year.GetPeriodAt(i, period); ++i) {
    CNQDateTime after = period.GetTRefDate().DateOnly();
    after.AddDays(1);
    if (period.GetFRefDate().GetDay() != 1 || after.GetDay() != 1) return false;
  }
  return true;
}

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
