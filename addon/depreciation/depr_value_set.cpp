#include "addon/depreciation/depr_value_set.h"

#include <memory>
#include <new>

#include "addon/base/allocation.h"
#include "addon/base/common.h"
#include "addon/depreciation/depr_year_share.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "framework/log.h"

using HmxUtilities::CboFisYear;

namespace {

std::string Iso(const CNQDateTime& date) { return date.GetDateAsBSTR_ISO8601(); }
std::string Amount(const CNQCurrency& amount) { return amount.ToBSTR(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// DeprValueSetItem

void DeprValueSetItem::Clear() {
  static_cast<DeprValueSetFields&>(*this) = DeprValueSetFields();
  SpecAccumulated.Reset();
  SpecPreviousAuto.Reset();
  SpecCurrentAuto.Reset();
  SpecCurrentManual.Reset();
}

void DeprValueSetItem::Assign(const DeprValueSetItem& other) {
  static_cast<DeprValueSetFields&>(*this) = other;
  SpecAccumulated.Assign(other.SpecAccumulated);
  SpecPreviousAuto.Assign(other.SpecPreviousAuto);
  SpecCurrentAuto.Assign(other.SpecCurrentAuto);
  SpecCurrentManual.Assign(other.SpecCurrentManual);
}

void DeprValueSetItem::TakeFiscalYear(const CboFisYear& fisYear) {
  FisYear = fisYear.GetCategory();
  YearFrom = fisYear.GetStartDate().DateOnly();
  YearTo = fisYear.GetEndDate().DateOnly();
  SubType = fisYear.GetSubType();
  YearPeriods = KXShareUnitsOfFullYear(fisYear);
  YearDays = fisYear.GetNumberOfDays();
}

// ---------------------------------------------------------------------------------------------
// CKXDeprValueSet

CKXDeprValueSet::CKXDeprValueSet() {
  CLogBase<CReturnValue<void>> scope("CKXDeprValueSet::CKXDeprValueSet (default)", GetLogContext(),
                                     false);
}

CKXDeprValueSet::CKXDeprValueSet(const CboFisYear& fisYear, long dprArID) {
  CLogBase<CReturnValue<void>> scope("CKXDeprValueSet::CKXDeprValueSet", GetLogContext(), false);
  if (!AddFirstItem(fisYear, dprArID)) scope.LogError("Adding item failed!");
}

CKXDeprValueSet::~CKXDeprValueSet() {
  CLogBase<CReturnValue<void>> scope("CKXDeprValueSet::~CKXDeprValueSet", GetLogContext(), false);
  RemoveAll();
}

int CKXDeprValueSet::GetNextIndex(int i) const {
  // The slice of a set of one (most years) is followed by none.
  if (GetCount() == 1) return -1;
  CNQDateTime next = GetItem(i).To.DateOnly();
  next.AddDays(1);
  return FindByFrom(next);
}

int CKXDeprValueSet::FindByFrom(const CNQDateTime& date) const {
  const CNQDateTime day = date.DateOnly();
  for (int i = 0; i < GetCount(); ++i) {
    if (GetItem(i).From.DateOnly() == day) return i;
  }
  return -1;
}

int CKXDeprValueSet::FindContaining(const CNQDateTime& date) const {
  const CNQDateTime day = date.DateOnly();
  for (int i = 0; i < GetCount(); ++i) {
    const DeprValueSetItem& item = GetItem(i);
    if (item.From.DateOnly() <= day && day <= item.To.DateOnly()) return i;
  }
  return -1;
}

int CKXDeprValueSet::SplitAt(const CNQDateTime& date) {
  const int found = FindByFrom(date);
  if (found >= 0) return found;
  const int containing = FindContaining(date);
  return containing < 0 ? -1 : Split(containing, date);
}

int CKXDeprValueSet::Split(int index, const CNQDateTime& date) {
  const int added = AppendNewItem();
  if (added < 0) return -1;
  DeprValueSetItem& old = GetItem(index);
  DeprValueSetItem& later = GetItem(added);
  later.AsstNum = old.AsstNum;
  later.Desc = old.Desc;
  later.CapDate = old.CapDate;
  later.DprArID = old.DprArID;
  later.FisYear = old.FisYear;
  later.To = old.To;
  later.YearFrom = old.YearFrom;
  later.YearTo = old.YearTo;
  later.SubType = old.SubType;
  later.YearPeriods = old.YearPeriods;
  later.Start = old.Start;
  later.TUL = old.TUL;
  later.UseLifeC = old.UseLifeC;
  later.TUL_Days = old.TUL_Days;
  later.YearDays = old.YearDays;
  later.DprTypID = old.DprTypID;
  later.DprTypCa = old.DprTypCa;
  later.APCAcc = old.APCAcc;
  later.DprAcc = old.DprAcc;
  later.NBVBegin = old.NBVBegin;
  later.DprManOrd = old.DprManOrd;
  later.DprManUnp = old.DprManUnp;
  later.DprManSpcDec = old.DprManSpcDec;
  later.DprManSpc = old.DprManSpc;
  later.SpecAccumulated.Assign(old.SpecAccumulated);
  later.SpecCurrentManual.Assign(old.SpecCurrentManual);
  // A retirement marks the slice that ends the day before it, and one on the year's last day
  // leaves at the end of the slice: the later part ends there.
  std::swap(later.RetmTotal, old.RetmTotal);
  std::swap(later.RetmTotalNBV, old.RetmTotalNBV);
  std::swap(later.RetmPart, old.RetmPart);
  std::swap(later.RetmPartNBV, old.RetmPartNBV);
  std::swap(later.APCEndRetm, old.APCEndRetm);
  std::swap(later.DprEndRetm, old.DprEndRetm);
  std::swap(later.DprUnpEndRetm, old.DprUnpEndRetm);
  std::swap(later.SpcEndRetm, old.SpcEndRetm);

  later.From = date.DateOnly();
  CNQDateTime dayBefore = date.DateOnly();
  dayBefore.AddDays(-1);
  old.To = dayBefore;
  // The earlier part's share of the year by its calendar (months, or the periods that end in
  // it); the later part keeps the rest.
  const long unitsBefore = old.Periods;
  old.Periods =
      calendar_ ? KXShareUnits(*calendar_, old.From, old.To) : KXMonthsOfStretch(old.From, old.To);
  later.Periods = unitsBefore - old.Periods;
  return added;
}

void CKXDeprValueSet::MergeInto(DeprValueSetItem& target, const DeprValueSetItem& item) {
  target.DprPlan += item.DprPlan;
  // Slot 3 first (GetKeyRef(0)), then 1 and 2.
  for (int n = 0; n < 3; ++n) {
    const std::string& autoKey = item.SpecCurrentAuto.GetKey(n);
    if (!autoKey.empty()) {
      if (target.SpDpKey.empty()) target.SpDpKey = autoKey;
      target.SpecCurrentAuto.AddByKey(autoKey, item.SpecCurrentAuto.GetByKey(autoKey));
    }
    const std::string& manualKey = item.SpecCurrentManual.GetKey(n);
    if (!manualKey.empty()) {
      target.SpecCurrentManual.AddByKey(manualKey, item.SpecCurrentManual.GetByKey(manualKey));
    }
  }
}

bool CKXDeprValueSet::AddItem(const DeprValueSetItem& item, bool merge) {
  if (merge) {
    for (const auto& slice : items_) {
      // The numbers first: most rows differ in their period.
      if (slice->Period == item.Period && slice->DprArID == item.DprArID &&
          slice->AsstNum == item.AsstNum) {
        MergeInto(*slice, item);
        return true;
      }
    }
  }
  // A copy as Assign makes it (every field copied, not a cleared slice assigned to), into a
  // spare slice where there is one: the spare amounts of its special-depreciation records are
  // those of a new slice.
  try {
    std::unique_ptr<DeprValueSetItem> copy;
    if (spare_.empty()) {
      copy = std::make_unique<DeprValueSetItem>(item);
    } else {
      copy = std::move(spare_.back());
      spare_.pop_back();
      *copy = item;
    }
    for (CKXSpecDeprValue* record : {&copy->SpecAccumulated, &copy->SpecPreviousAuto,
                                     &copy->SpecCurrentAuto, &copy->SpecCurrentManual}) {
      record->GetAmountRef(0) = CNQCurrency();
    }
    items_.push_back(std::move(copy));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int CKXDeprValueSet::AppendNewItem() {
  try {
    if (spare_.empty()) {
      // Every field has its initial value: the slice needs no zeroing before.
      items_.push_back(std::unique_ptr<DeprValueSetItem>(new DeprValueSetItem));
    } else {
      items_.push_back(std::move(spare_.back()));
      spare_.pop_back();
      // Made anew in its place: every field has its initial value, as in a new slice.
      DeprValueSetItem* item = items_.back().get();
      std::destroy_at(item);
      std::construct_at(item);
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return GetCount() - 1;
}

bool CKXDeprValueSet::AddFirstItem(const CboFisYear& fisYear, long dprArID) {
  const int added = AppendNewItem();
  if (added < 0) return false;
  DeprValueSetItem& item = GetItem(added);
  item.DprArID = dprArID;
  item.TakeFiscalYear(fisYear);
  item.From = item.YearFrom;
  item.To = item.YearTo;
  // Months count without the year; only a calendar of other periods is kept (rare), so that
  // the sets of a plan of many assets copy nothing. The months of the year a set was made of
  // before are not counted again.
  const bool months = KXPeriodsAreMonths(fisYear);
  if (months && year_months_.Months > 0 && year_months_.From == item.From &&
      year_months_.To == item.To) {
    item.Periods = year_months_.Months;
    return true;
  }
  item.Periods = KXShareUnits(fisYear, item.From, item.To);
  if (months) {
    year_months_ = {item.From, item.To, item.Periods};
    return true;
  }
  try {
    calendar_ = std::make_shared<const CboFisYear>(fisYear);
  } catch (const std::bad_alloc&) {
    items_.pop_back();
    return false;
  }
  return true;
}

void CKXDeprValueSet::RemoveAll() { items_.clear(); }

void CKXDeprValueSet::Recycle() {
  for (auto& item : items_) spare_.push_back(std::move(item));
  items_.clear();
}

bool CKXDeprValueSet::Restart(const CboFisYear& fisYear, long dprArID) {
  Recycle();
  calendar_.reset();
  return AddFirstItem(fisYear, dprArID);
}

void CKXDeprValueSet::Log() const {
  CLogBase<CReturnValue<void>> scope("CKXDeprValueSet::Log", GetLogContext(), false);
  // The amounts are formatted only for a log that takes them.
  if (!CNQLogFile::IsEnabled(NQLogLevel::kDebug0)) return;
  for (const auto& slice : items_) {
    const DeprValueSetItem& s = *slice;
    scope.LogDbg0(
        "[%s, %02d/%s, %d]: From=%s To=%s (%02d/%02d), Start=%s, TUL=%d, TUL_Days=%d, RL=%d "
        "(UY=%d),RL_Days=%d, TUL(new)=%d, DprTyp=(%s-%s), APCAcc=%s, DprAcc=%s, APCNew=%s, "
        "APCAccRetm=%s, APCNewRetm=%s, APCTotal=%s, DprAccRetm=%s, DprNewRetm=%s, "
        "DprUnpRetm=%s, DprAccTrns=%s, DprNewTrns=%s, DprUnpTrns=%s, DprPlan=%s (Acc=%s, "
        "New=%s), DprPlanPrv=%s (Acc=%s, New=%s)DprManAcc=%s/%s/%s",
        s.AsstNum, s.Period, s.FisYear, s.DprArID, Iso(s.From), Iso(s.To), s.Periods, s.YearPeriods,
        Iso(s.Start), s.TUL, s.TUL_Days, s.RL, s.UY, s.RL_Days, s.TULNew, s.DprTypID, s.DprTypCa,
        Amount(s.APCAcc), Amount(s.DprAcc), Amount(s.APCNew), Amount(s.APCAccRetm),
        Amount(s.APCNewRetm), Amount(s.APCTotal), Amount(s.DprAccRetm), Amount(s.DprNewRetm),
        Amount(s.DprUnpRetm), Amount(s.DprAccTrns), Amount(s.DprNewTrns), Amount(s.DprUnpTrns),
        Amount(s.DprPlan), Amount(s.DprPlanAcc), Amount(s.DprPlanNew), Amount(s.DprPlanPrv),
        Amount(s.DprPlanPrvAcc), Amount(s.DprPlanPrvNew), Amount(s.DprManOrd), Amount(s.DprManUnp),
        Amount(s.DprManSpcDec));
    s.SpecAccumulated.Log("Accumulated   ");
    s.SpecPreviousAuto.Log("Previous/Auto ");
    s.SpecCurrentAuto.Log("Current/Auto  ");
    s.SpecCurrentManual.Log("Current/Manual");
  }
}

// ---------------------------------------------------------------------------------------------
// CKXDeprValueSetByYear

CKXDeprValueSetByYear::CKXDeprValueSetByYear() {
  CLogBase<CReturnValue<void>> scope("CKXDeprValueSetByYear::CKXDeprValueSetByYear",
                                     GetLogContext(), false);
}

CKXDeprValueSetByYear::~CKXDeprValueSetByYear() {
  CLogBase<CReturnValue<void>> scope("CKXDeprValueSetByYear::~CKXDeprValueSetByYear",
                                     GetLogContext(), false);
  RemoveAll();
}

void CKXDeprValueSetByYear::RemoveAll() { years_.clear(); }

void CKXDeprValueSetByYear::Recycle() {
  // The set of the first year is taken first again: the next asset's years are the same.
  for (auto year = years_.rbegin(); year != years_.rend(); ++year)
    spare_.push_back(std::move(year->second));
  years_.clear();
}

CKXDeprValueSet* CKXDeprValueSetByYear::addItem(const CboFisYear& fisYear, long dprArID) {
  CLogBase<CReturnValue<void>> scope("CKXDeprValueSetByYear::addItem", GetLogContext(), false);
  std::unique_ptr<CKXDeprValueSet> set;
  if (!spare_.empty()) {
    set = std::move(spare_.back());
    spare_.pop_back();
    // A set that cannot take its year's slice stays empty, as a new one would.
    if (!set->Restart(fisYear, dprArID)) scope.LogError("Adding item failed!");
  } else if (FAILED(KXTryAllocate(scope, "CKXDeprValueSet", [&] {
               set = std::make_unique<CKXDeprValueSet>(fisYear, dprArID);
             }))) {
    return nullptr;
  }
  CKXDeprValueSet* result = set.get();
  try {
    years_.emplace_back(fisYear.GetCategory(), std::move(set));
  } catch (const std::bad_alloc&) {
    // The set could not be kept: the caller gets no set it would hold without an owner.
    scope.LogError("Add failed!");
    return nullptr;
  }
  return result;
}

int CKXDeprValueSetByYear::FindYear(const std::string& code) const {
  for (int i = 0; i < GetCount(); ++i) {
    if (years_[static_cast<std::size_t>(i)].first == code) return i;
  }
  return -1;
}

CKXDeprValueSet* CKXDeprValueSetByYear::GetValueSetByYear(const std::string& code) const {
  const int i = FindYear(code);
  return i < 0 ? nullptr : GetValueSet(i);
}

int CKXDeprValueSetByYear::GetItemCountByYear(const std::string& code) const {
  const CKXDeprValueSet* set = GetValueSetByYear(code);
  return set == nullptr ? 0 : set->GetCount();
}

DeprValueSetItem* CKXDeprValueSetByYear::GetItemByYear(const std::string& code, int j) const {
  const CKXDeprValueSet* set = GetValueSetByYear(code);
  return set == nullptr ? nullptr : &set->GetItem(j);
}

void CKXDeprValueSetByYear::AccumulateYear(CKXDeprValueSet& set) {
  // The slice that ends the year, found before slice 0's end date changes.
  int last = set.GetFirstIndex();
  for (int steps = 1; steps < set.GetCount(); ++steps) {
    const int next = set.GetNextIndex(last);
    if (next < 0) break;
    last = next;
  }
  DeprValueSetItem& total = set.GetItem(0);
  for (int j = 1; j < set.GetCount(); ++j) {
    const DeprValueSetItem& slice = set.GetItem(j);
    total.APCNew += slice.APCNew;
    total.DprPlanAcc += slice.DprPlanAcc;
    total.DprPlanNew += slice.DprPlanNew;
    total.DprPlan += slice.DprPlan;
    total.SpecCurrentAuto.AddByKey(slice.SpDpKey, slice.SpecCurrentAuto.GetByKey(slice.SpDpKey));
  }
  const DeprValueSetItem& end = set.GetItem(last);
  total.To = end.To;
  total.APCTotal = end.APCTotal;
  total.NBVEnd = end.NBVEnd;
  total.SpDpKey = end.SpDpKey;
}

long CKXDeprValueSetByYear::accumulateYearValues() {
  CLogBase<CReturnValue<long>> scope("CKXDeprValueSetByYear::accumulateYearValues", GetLogContext(),
                                     false, S_OK);
  for (auto& year : years_) {
    if (year.second->GetCount() > 1) AccumulateYear(*year.second);
  }
  return scope.GetReturnValue();
}
