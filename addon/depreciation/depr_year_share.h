// The share of a fiscal year that a stretch of it takes when depreciation is calculated by
// months, one rule for every calendar:
// - where each posting period is a whole number of calendar months (monthly, quarterly), the
//   share counts months: the stretch's completed months plus the month it ends in, over the 12
//   months of a full year;
// - where the periods are not months (thirteen four-week periods, weeks), it counts posting
//   periods: those the stretch touches, counted from the calendar, over the periods of a full
//   year.
// The slices of the calculation take their share by this rule, and the split of a slice's plan
// into the posting periods it touches spreads it by the same units (each period by the part of
// the slice that lies in it).
#pragma once

#include "framework/date_time.h"

namespace HmxUtilities {
class CboFisYear;
}

// Every period of the year begins on the first day of a month and ends on the last day of one;
// true for a year without periods.
bool KXPeriodsAreMonths(const HmxUtilities::CboFisYear& year);
// The units the stretch from `from` to `to` (days of the year) takes: its months, or the
// periods that end within it.
long KXShareUnits(const HmxUtilities::CboFisYear& year, const CNQDateTime& from,
                  const CNQDateTime& to);
// The units of a full year of the calendar: 12 months, or the periods of a full year.
long KXShareUnitsOfFullYear(const HmxUtilities::CboFisYear& year);
// Completed months from `from` to `to` plus the month `to` lies in.
long KXMonthsOfStretch(const CNQDateTime& from, const CNQDateTime& to);
