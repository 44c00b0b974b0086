/*
 * Cuts a slice's planned depreciation into amounts per posting period. Construction fixes the
 * number of parts and, in month calendars, their weights; Next then walks forward once, and the
 * getters describe the part it last reached. Each share is rounded alone while a running sum is
 * kept, from which the last part gets the remainder. The static methods drive this walk, one to
 * total the parts ended by a date, the other to fill rows. Year and slice are held by reference
 * and must outlive the split.
 */
#include "addon/depreciation/depr_period_split.h"

#include <algorithm>

#include "addon/depreciation/depr_year_share.h"
#include "addon/hostdata/host_fiscal_years.h"

using HmxUtilities::CboFisYear;

namespace {

// By months in a calendar whose periods are not months: the periods that end in the slice.
long PeriodsEndingIn(const CboFisYear& year, const DeprValueSetItem& slice, bool byMonths) {
  return byMonths && !KXPeriodsAreMonths(year) ? KXShareUnits(year, slice.From, slice.To) : 0;
}

}  // namespace

// Members initialize in declaration order, so ending_in_ must stay declared before whole_periods_,
// and both before count_, which are computed from one another.
CKXDeprPeriodSplit::CKXDeprPeriodSplit(const CboFisYear& year, const DeprValueSetItem& slice,
                                       bool byMonths)
    : year_(year),
      slice_(slice),
      by_months_(byMonths),
      ending_in_(PeriodsEndingIn(year, slice, byMonths)),
      whole_periods_(ending_in_ > 0),
      count_(whole_periods_ ? ending_in_ : slice.Periods),
      first_(year.GetPeriodNumByDate(slice.From)),
      slice_days_(slice.To.GetDayCountFrom(slice.From)),
      month_periods_(byMonths && ending_in_ == 0 && KXPeriodsAreMonths(year)) {
  if (!month_periods_) return;
  // Each part's units, kept for its share.
  units_.reserve(static_cast<std::size_t>(std::max(count_, 0L)));
  // A gap in the year's periods ends the weighing without a message; Next logs it on reaching that
  // part.
  for (long k = 0; k < count_; ++k) {
    const HmxUtilities::CboOFPR* period = year_.FindPeriodByNum(first_ + k);
    if (period == nullptr) break;
    units_.push_back(UnitsOfPart(k, *period));
    total_units_ += units_.back();
  }
}

const HmxUtilities::CboOFPR& CKXDeprPeriodSplit::GetPeriod() const {
  static const HmxUtilities::CboOFPR kNone;
  return period_ != nullptr ? *period_ : kNone;
}

long CKXDeprPeriodSplit::UnitsOfPart(long index, const HmxUtilities::CboOFPR& period) const {
  if (!month_periods_) return 1;
  // Only the outer parts are clipped to the slice; a slice within one period is clipped at both
  // ends.
  const CNQDateTime from = index == 0 ? slice_.From : period.GetFRefDate();
  const CNQDateTime to = index == count_ - 1 ? slice_.To : period.GetTRefDate();
  return KXMonthsOfStretch(from, to);
}

bool CKXDeprPeriodSplit::HasParts(const CLogScope& scope) const {
  if (slice_days_ > 0 && count_ > 0) return true;
  scope.LogWarning("Total days of plan depreciation is 0, skipping to split into periods.");
  return false;
}

bool CKXDeprPeriodSplit::Next(const CLogScope& scope) {
  if (failed_ || slice_days_ <= 0 || index_ + 1 >= count_) return false;
  ++index_;
  period_ = year_.FindPeriodByNum(first_ + index_);
  if (period_ == nullptr) {
    scope.LogError("Period %d/%s not found!", first_ + index_, year_.GetCategory());
    failed_ = true;
    return false;
  }
  const bool last = index_ == count_ - 1;
  from_ = index_ == 0 && !whole_periods_ ? slice_.From : period_->GetFRefDate();
  to_ = last && !whole_periods_ ? slice_.To : period_->GetTRefDate();
  days_ = to_.GetDayCountFrom(from_);
  // Handled before any division: three equal parts of 100 get 33.33, 33.33 and 33.34, and a single
  // part gets the whole plan.
  if (last) {
    ordinary_ = slice_.DprPlan - earlier_;
    return true;
  }
  if (!by_months_) {
    ordinary_ = CNQCurrency::MulDiv(slice_.DprPlan, days_, slice_days_, 2);
  } else if (month_periods_) {
    const auto part = static_cast<std::size_t>(index_);
    const long units = part < units_.size() ? units_[part] : UnitsOfPart(index_, *period_);
    ordinary_ = CNQCurrency::MulDiv(slice_.DprPlan, units, total_units_, 2);
  } else {
    ordinary_ = CNQCurrency::MulDiv(slice_.DprPlan, 1, count_, 2);
  }
  earlier_ += ordinary_;
  return true;
}

CNQCurrency CKXDeprPeriodSplit::GetSpecial() const {
  return IsFirst() ? slice_.SpecCurrentAuto.GetByKey(slice_.SpDpKey) : CNQCurrency();
}

CNQCurrency CKXDeprPeriodSplit::PlanEndingBy(const CboFisYear& year, const DeprValueSetItem& slice,
                                             bool byMonths, const CNQDateTime& keyDate,
                                             const CLogScope& scope) {
  CKXDeprPeriodSplit split(year, slice, byMonths);
  const CNQDateTime key = keyDate.DateOnly();
  // The sum stops at the first part that ends after the key date: with two of the parts 33.33,
  // 33.33 and 33.34 ended, it is 66.66. A missing period is logged and the sum so far returned.
  CNQCurrency planned;
  while (split.Next(scope) && split.GetTo().DateOnly() <= key) planned += split.GetOrdinary();
  return planned;
}

HRESULT CKXDeprPeriodSplit::AddPeriodRows(const CboFisYear& year, const DeprValueSetItem& slice,
                                          bool byMonths, CKXDeprValueSet& rows,
                                          const CLogScope& scope) {
  CKXDeprPeriodSplit split(year, slice, byMonths);
  if (!split.HasParts(scope)) return S_OK;
  DeprValueSetItem row;
  // One row serves all parts, so whatever the loop does not set, such as the slice's special
  // amount, carries over until it is cleared.
  row.Assign(slice);
  row.Periods = 1;
  row.DprPlanAcc = CNQCurrency();
  row.DprPlanNew = CNQCurrency();
  while (split.Next(scope)) {
    if (!split.IsFirst()) {
      row.SpecCurrentAuto.Reset();
      row.SpDpKey.clear();
    }
    row.Period = split.GetPeriod().GetSubNum();
    row.Days = split.GetDays();
    row.From = split.GetPeriod().GetFRefDate();
    row.To = split.GetPeriod().GetTRefDate();
    row.DprPlan = split.GetOrdinary();
    if (!rows.AddItem(row, true)) {
      scope.LogError("Adding fiscal period values failed!");
      return E_FAIL;
    }
  }
  // Next gives false both at the end and on a missing period; Failed tells them apart. Rows added
  // before a failure are not taken back here.
  return split.Failed() ? E_FAIL : S_OK;
}
