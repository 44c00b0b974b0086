/*
 * Counts a stretch of a fiscal year in months or posting periods; one calendar test picks the unit
 * for both stretch and full year, so the two can be divided.
 */
#include "addon/depreciation/depr_year_share.h"

#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/host_posting_periods.h"

using HmxUtilities::CboFisYear;

bool KXPeriodsAreMonths(const CboFisYear& year) { return year.PeriodsAreMonths(); }

long KXMonthsOfStretch(const CNQDateTime& from, const CNQDateTime& to) {
  // A stretch within one month gives 0 + 1 = 1.
  return to.DateOnly().GetDateSpanInMonths(from.DateOnly()) + 1;
}

long KXShareUnits(const CboFisYear& year, const CNQDateTime& from, const CNQDateTime& to) {
  if (KXPeriodsAreMonths(year)) return KXMonthsOfStretch(from, to);
  const CNQDateTime first = from.DateOnly();
  const CNQDateTime last = to.DateOnly();
  long count = 0;
  HmxUtilities::CboOFPR period;
  for (int i = 0; year.GetPeriodAt(i, period); ++i) {
    const CNQDateTime end = period.GetTRefDate().DateOnly();
    // A period belongs to the stretch holding its last day, so adjoining stretches never count it
    // twice; one ending mid-period leaves it to the next.
    if (first <= end && end <= last) ++count;
  }
  return count;
}

long KXShareUnitsOfFullYear(const CboFisYear& year) {
  return KXPeriodsAreMonths(year) ? 12 : year.GetPeriodsOfFullYear();
}
