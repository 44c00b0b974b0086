// The split of a slice's planned depreciation into the posting periods it covers, used by the
// stored plan, the values by period and the depreciation run, so that all three give each
// period the same amount to the cent.
//
// By months the plan is spread by the units of the year's share (depr_year_share.h): in a
// calendar whose periods are whole months each period takes the share of the slice's months
// that fall into it (a quarter touched from its second month on takes two of them); in any
// other calendar the parts are the periods that end in the slice, whole, an equal share each
// (a period the slice ends inside of belongs to the next slice; a slice in which no period ends
// keeps its own days in the period that holds it). By days each period takes the share of the
// slice's days that fall into it (from the slice's first day in its first period, up to its
// last day in its last). Each share is rounded once to 2 decimals (the plan is multiplied
// before it is divided) and the last period takes the remainder, so the shares add up to the
// plan. The special amount falls wholly into the first period. A slice without days or
// without periods has nothing to split.
#pragma once

#include <vector>

#include "addon/depreciation/depr_value_set.h"
#include "addon/hostdata/host_posting_periods.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "framework/log.h"
#include "platform/hresult.h"

namespace HmxUtilities {
class CboFisYear;
}

class CKXDeprPeriodSplit {
 public:
  // byMonths: the asset mode's calculation by months ("MB"); otherwise by days.
  CKXDeprPeriodSplit(const HmxUtilities::CboFisYear& year, const DeprValueSetItem& slice,
                     bool byMonths);
  CKXDeprPeriodSplit(const CKXDeprPeriodSplit&) = delete;
  CKXDeprPeriodSplit& operator=(const CKXDeprPeriodSplit&) = delete;

  // The number of the posting period that holds the slice's first day; -1 when none does.
  long GetFirstPeriodNum() const { return first_; }
  // False, with the warning, for a slice without days or periods: there is nothing to split.
  bool HasParts(const CLogScope& scope) const;
  // Moves to the next part: false after the last one, and false with the error when the year
  // has no period of the next number (Failed then holds).
  bool Next(const CLogScope& scope);
  bool Failed() const { return failed_; }

  // The current part (an empty period before the first).
  const HmxUtilities::CboOFPR& GetPeriod() const;
  bool IsFirst() const { return index_ == 0; }
  // The slice's days within the period.
  const CNQDateTime& GetFrom() const { return from_; }
  const CNQDateTime& GetTo() const { return to_; }
  long GetDays() const { return days_; }
  const CNQCurrency& GetOrdinary() const { return ordinary_; }
  // The slice's special amount under its key in the first part, 0 in the others.
  CNQCurrency GetSpecial() const;

  // Adds the slice's period rows to `rows`, merged with a row of the same asset, period and
  // area already there: each row a copy of the slice over its whole period with the part's
  // days and amount, the special amount in the first row only. E_FAIL (logged) when a period
  // is missing or a row cannot be added; S_OK for a slice with nothing to split.
  // The slice's plan of the parts that end by `keyDate`, each as the split gives it.
  static CNQCurrency PlanEndingBy(const HmxUtilities::CboFisYear& year,
                                  const DeprValueSetItem& slice, bool byMonths,
                                  const CNQDateTime& keyDate, const CLogScope& scope);
  static HRESULT AddPeriodRows(const HmxUtilities::CboFisYear& year, const DeprValueSetItem& slice,
                               bool byMonths, CKXDeprValueSet& rows, const CLogScope& scope);

 private:
  // The units part `index` (in `period`) weighs: its months in a calendar of month periods,
  // else 1.
  long UnitsOfPart(long index, const HmxUtilities::CboOFPR& period) const;

  const HmxUtilities::CboFisYear& year_;
  const DeprValueSetItem& slice_;
  const bool by_months_;
  // By months in a calendar whose periods are not months: the periods that end in the slice.
  const long ending_in_;
  // By months in a calendar whose periods are not months, with a period that ends in the slice:
  // the parts are those periods, whole.
  const bool whole_periods_;
  const long count_;
  const long first_;
  const long slice_days_;
  // By months in a calendar of month periods: parts weigh their months (units_), in
  // total_units_.
  const bool month_periods_;
  std::vector<long> units_;
  long total_units_ = 0;
  long index_ = -1;
  bool failed_ = false;
  // The year's period of the current part.
  const HmxUtilities::CboOFPR* period_ = nullptr;
  CNQDateTime from_;
  CNQDateTime to_;
  long days_ = 0;
  CNQCurrency ordinary_;
  // The shares of the parts before the current one.
  CNQCurrency earlier_;
};
