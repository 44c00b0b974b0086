#include "addon/depreciation/depr_period_split.h"

#include <algorithm>
#include <new>
#include <utility>

#include "addon/depreciation/depr_year_share.h"
#include "addon/hostdata/host_fiscal_years.h"

using HmxUtilities::CboFisYear;

namespace {

// By months in a calendar whose periods are not months: the periods that end in the slice.
long PeriodsEndingIn(const CboFisYear& year, const DeprValueSetItem& slice, bool byMonths) {
  return byMonths && !KXPeriodsAreMonths(year) ? KXShareUnits(year, slice.From, slice.To) : 0;
}

}  // namespace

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

HRESULT CKXDeprPeriodSplit::AddPeriodRows(const CboFisYear& year, const DeprValueSetItem& slice,
                                          bool byMonths, CKXDeprValueSet& rows,
                                          const CLogScope& scope) {
  DeprValueSetItem row;
  row.Assign(slice);
  row.Periods = 1;
  row.DprPlanAcc = CNQCurrency();
  row.DprPlanNew = CNQCurrency();
  return ForEachPart(year, slice, byMonths, scope, [&](const CKXDeprPeriodSplit& split) {
    if (!split.IsFirst()) {
      row.SpecCurrentAuto.Reset();
      row.SpDpKey.clear();
    }
    row.Period = split.GetPeriod().GetSubNum();
    row.Days = split.GetDays();
    row.From = split.GetPeriod().GetFRefDate();
    row.To = split.GetPeriod().GetTRefDate();
    row.DprPlan = split.GetOrdinary();
    if (rows.AddItem(row, true)) return S_OK;
    scope.LogError("Adding fiscal period values failed!");
    return E_FAIL;
  });
}

// ---------------------------------------------------------------------------------------------
// CKXStoredPeriodRows

CKXStoredPeriodRows::CKXStoredPeriodRows(const CboFisYear& year, bool byMonths)
    : year_(year), by_months_(byMonths) {
  const auto periods = static_cast<std::size_t>(std::max(year.GetPeriodCount(), 0));
  rows_.reserve(periods);
  plans_.reserve(periods);
}

HRESULT CKXStoredPeriodRows::Add(const DeprValueSetItem& slice, const CLogScope& scope) {
  try {
    return CKXDeprPeriodSplit::ForEachPart(year_, slice, by_months_, scope,
                                           [&](const CKXDeprPeriodSplit& split) {
                                             AddPart(slice, split);
                                             return S_OK;
                                           });
  } catch (const std::bad_alloc&) {
    scope.LogError("Adding fiscal period values failed!");
    return E_FAIL;
  }
}

void CKXStoredPeriodRows::AddPart(const DeprValueSetItem& slice, const CKXDeprPeriodSplit& split) {
  const long period = split.GetPeriod().GetSubNum();
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    const CKXDeprValuesPostedCntr& kept = rows_[row];
    if (kept.GetPeriod() == period && kept.GetDprArID() == slice.DprArID &&
        kept.GetAsstNum() == slice.AsstNum) {
      Merge(row, slice, split);
      return;
    }
  }
  CKXDeprValuesPostedCntr& row = rows_.emplace_back();
  row.SetAsstNum(slice.AsstNum);
  row.SetDprArID(slice.DprArID);
  row.SetFisYear(slice.FisYear);
  row.SetPeriod(period);
  row.SetDateFrom(split.GetPeriod().GetFRefDate());
  row.SetDateTo(split.GetPeriod().GetTRefDate());
  plans_.push_back(split.GetOrdinary());
  row.SetPrftCntr(slice.PrftCntr);
  row.SetProject(slice.Project);
  if (!split.IsFirst()) return;
  // The slice's special amounts go with its first part (without the spare amount, as a copy of
  // the slice in a value set holds them).
  Special special{slice.SpDpKey, slice.SpecCurrentAuto};
  special.amounts.GetAmountRef(0) = CNQCurrency();
  specials_.emplace_back(rows_.size() - 1, std::move(special));
}

void CKXStoredPeriodRows::Merge(std::size_t row, const DeprValueSetItem& slice,
                                const CKXDeprPeriodSplit& split) {
  plans_[row] += split.GetOrdinary();
  if (!split.IsFirst()) return;
  // Slot 3 first (GetKey(0)), then 1 and 2.
  for (int n = 0; n < 3; ++n) {
    const std::string& key = slice.SpecCurrentAuto.GetKey(n);
    if (key.empty()) continue;
    Special& special = SpecialOf(row);
    if (special.key.empty()) special.key = key;
    special.amounts.AddByKey(key, slice.SpecCurrentAuto.GetByKey(key));
  }
}

CKXStoredPeriodRows::Special& CKXStoredPeriodRows::SpecialOf(std::size_t row) {
  for (auto& [place, special] : specials_) {
    if (place == row) return special;
  }
  return specials_.emplace_back(row, Special()).second;
}

std::vector<CKXDeprValuesPostedCntr> CKXStoredPeriodRows::Take() {
  for (std::size_t row = 0; row < rows_.size(); ++row) rows_[row].SetOrDpPlan(plans_[row]);
  plans_.clear();
  for (const auto& [row, special] : specials_) {
    rows_[row].SetSpDpKey(special.key);
    rows_[row].SetSpDpPlan(special.key.empty() ? CNQCurrency()
                                               : special.amounts.GetByKey(special.key));
  }
  specials_.clear();
  return std::exchange(rows_, {});
}
