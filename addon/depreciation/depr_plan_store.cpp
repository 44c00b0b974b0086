#include "addon/depreciation/depr_plan_store.h"

#include <optional>
#include <utility>
#include <vector>

#include "addon/base/common.h"
#include "addon/base/transaction_frame.h"
#include "addon/depreciation/depr_period_split.h"
#include "addon/depreciation/planned_depreciation.h"
#include "addon/depreciation/posted_depreciation.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/host_posting_periods.h"
#include "framework/log.h"

using HmxUtilities::CboFisYear;

namespace {

// The area of every item, or none when they are of several areas or there are none.
std::optional<long> OnlyArea(const CKXDeprValueSet& items) {
  if (items.GetCount() == 0) return std::nullopt;
  const long area = items.GetItem(0).DprArID;
  for (int i = 1; i < items.GetCount(); ++i) {
    if (items.GetItem(i).DprArID != area) return std::nullopt;
  }
  return area;
}

CNQCurrency SpecialOf(const DeprValueSetItem& s) {
  return s.SpDpKey.empty() ? CNQCurrency() : s.SpecCurrentAuto.GetByKey(s.SpDpKey);
}

// The stored plan's writes: a failure or an exception rolls the owner's level back.
const KXTransactionFrame kPlanWrite{.mapError =
                                        KXMapAnyError("Exception caught! Transaction roll-back.")};

}  // namespace

CKXDeprPlanStore::CKXDeprPlanStore(Persistence::CNQBusinessObject& owner, std::string deprCalc,
                                   KXWriteLevel level)
    : owner_(owner), deprCalc_(std::move(deprCalc)), level_(level) {}

HRESULT CKXDeprPlanStore::SaveDeprByArea(const std::string& asstNum, const CboFisYear& year,
                                         long area, const CKXDeprValueSetByYear& result,
                                         bool addRowsOnly) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::SaveDeprByArea", GetLogContext(), false);
  CKXDeprValueSet plan(year, area);
  CKXDeprValueSet periods;
  HRESULT hr = copyPlanDeprValuesByYear(asstNum, year, area, result, plan);
  if (SUCCEEDED(hr)) hr = splitDeprValuesByPeriod(year, plan, periods);
  if (FAILED(hr)) return scope.SetReturnValue(hr);
  // The slices and their periods in one level (the store's or the caller's): both are
  // written, or neither.
  return scope.SetReturnValue(
      Forget(KXInTransaction(owner_, scope, kPlanWrite, level_, [&]() -> HRESULT {
        const HRESULT written = WritePlanRows(asstNum, year, area, plan, scope);
        return FAILED(written) ? written
                               : WritePeriodRows(asstNum, year, periods, addRowsOnly, scope);
      })));
}

HRESULT CKXDeprPlanStore::copyPlanDeprValuesByYear(const std::string& asstNum,
                                                   const CboFisYear& year, long area,
                                                   const CKXDeprValueSetByYear& result,
                                                   CKXDeprValueSet& plan) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::copyPlanDeprValuesByYear", GetLogContext(),
                                     false);
  plan.RemoveAll();
  const CKXDeprValueSet* source = nullptr;
  for (int i = 0; i < result.GetCount() && source == nullptr; ++i) {
    const CKXDeprValueSet* set = result.GetValueSet(i);
    if (set->GetCount() == 0) continue;
    const DeprValueSetItem& first = set->GetItem(0);
    if (first.AsstNum == asstNum && first.FisYear == year.GetCategory() && first.DprArID == area) {
      source = set;
    }
  }
  if (source == nullptr) {
    scope.LogError("Fiscal year %s not in result set!", year.GetCategory());
    return scope.SetReturnValue(E_FAIL);
  }
  for (int i = 0; i < source->GetCount(); ++i) {
    DeprValueSetItem copy;
    copy.Assign(source->GetItem(i));
    copy.Periods = year.CountPeriodsInRange(copy.From, copy.To);
    copy.Days = copy.To.GetDayCountFrom(copy.From);
    copy.YearDays = year.GetNumberOfDays();
    copy.DprPlanAcc = CNQCurrency();
    copy.DprPlanNew = CNQCurrency();
    if (!plan.AddItem(copy, false)) {
      scope.LogError("Adding fiscal period values failed!");
      return scope.SetReturnValue(E_FAIL);
    }
  }
  return scope.SetReturnValue(S_OK);
}

std::vector<CKXDeprValuesCntr> CKXDeprPlanStore::PlanRows(const CKXDeprValueSet& plan) {
  std::vector<CKXDeprValuesCntr> rows;
  rows.reserve(plan.GetCount());
  for (int i = 0; i < plan.GetCount(); ++i) {
    const DeprValueSetItem& s = plan.GetItem(i);
    CKXDeprValuesCntr& row = rows.emplace_back();
    row.SetAsstNum(s.AsstNum);
    row.SetDprArID(s.DprArID);
    row.SetRefFrom(s.From);
    row.SetRefTo(s.To);
    row.SetFisYear(s.FisYear);
    row.SetOrDpPlan(s.DprPlan);
    if (!s.SpDpKey.empty()) row.SetSpDpKey(s.SpDpKey);
    row.SetSpDpPlan(SpecialOf(s));
  }
  return rows;
}

HRESULT CKXDeprPlanStore::savePlanDeprValuesByYear(const std::string& asstNum,
                                                   const CboFisYear& year, long area,
                                                   const CKXDeprValueSet& plan) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::savePlanDeprValuesByYear", GetLogContext(),
                                     false);
  return scope.SetReturnValue(KXInTransaction(owner_, scope, kPlanWrite, level_, [&] {
    return WritePlanRows(asstNum, year, area, plan, scope);
  }));
}

HRESULT CKXDeprPlanStore::WritePlanRows(const std::string& asstNum, const CboFisYear& year,
                                        long area, const CKXDeprValueSet& plan,
                                        const CLogScope& scope) {
  CKXDeprValuesPlan rows(owner_.GetCompany(), asstNum, year.GetCategory());
  HRESULT hr = nothing_stored_ ? S_OK : rows.Remove(asstNum, year.GetCategory(), area, false);
  if (FAILED(hr)) return hr;
  hr = rows.AddRows(PlanRows(plan));
  if (FAILED(hr)) {
    scope.LogError("Error while saving values! (%s, %s, area %d)", asstNum, year.GetCategory(),
                   area);
  }
  return hr;
}

HRESULT CKXDeprPlanStore::splitDeprValuesByPeriod(const CboFisYear& year,
                                                  const CKXDeprValueSet& plan,
                                                  CKXDeprValueSet& periods) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::splitDeprValuesByPeriod", GetLogContext(),
                                     false);
  periods.RemoveAll();
  HRESULT result = S_OK;
  for (int i = 0; i < plan.GetCount(); ++i) {
    const HRESULT hr =
        CKXDeprPeriodSplit::AddPeriodRows(year, plan.GetItem(i), deprCalc_ == "MB", periods, scope);
    if (FAILED(hr)) result = hr;
  }
  return scope.SetReturnValue(result);
}

HRESULT CKXDeprPlanStore::saveDeprValuesByPeriod(const std::string& asstNum, const CboFisYear& year,
                                                 const CKXDeprValueSet& periods, bool addRowsOnly) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::saveDeprValuesByPeriod", GetLogContext(),
                                     false);
  return scope.SetReturnValue(Forget(KXInTransaction(owner_, scope, kPlanWrite, level_, [&] {
    return WritePeriodRows(asstNum, year, periods, addRowsOnly, scope);
  })));
}

HRESULT CKXDeprPlanStore::WritePeriodRows(const std::string& asstNum, const CboFisYear& year,
                                          const CKXDeprValueSet& periods, bool addRowsOnly,
                                          const CLogScope& scope) {
  PeriodRows& target = PeriodRowsFor(asstNum, year, periods, addRowsOnly);
  CKXDeprValuesPosted& rows = *target.rows;
  // Rows only added are compared with none.
  StoredPeriods none;
  StoredPeriods& stored = addRowsOnly ? none : target.stored;
  // New rows go in together after the updates; a period met twice changes its pending row.
  std::vector<CKXDeprValuesPostedCntr> added;
  added.reserve(static_cast<std::size_t>(periods.GetCount()));
  std::map<std::pair<long, long>, std::size_t> pending;
  for (int i = 0; i < periods.GetCount(); ++i) {
    const DeprValueSetItem& s = periods.GetItem(i);
    const std::pair<long, long> key{s.DprArID, s.Period};
    if (const auto found = stored.find(key); found != stored.end()) {
      const HRESULT hr = UpdatePeriodRow(rows, s, found->second);
      if (FAILED(hr)) {
        scope.LogError("Error while saving values! (%s, %s\n", asstNum,
                       s.From.GetDateAsBSTR_ISO8601());
        return hr;
      }
    } else if (const auto again = pending.find(key); again != pending.end() && !addRowsOnly) {
      TakePlan(added[again->second], s);
    } else {
      pending.emplace(key, added.size());
      added.push_back(NewPeriodRow(s));
    }
  }
  const HRESULT hr = rows.AddRows(added);
  if (FAILED(hr)) {
    scope.LogError("Error while saving values! (%s, %s)", asstNum, year.GetCategory());
    return hr;
  }
  // The added rows are stored now, for a later write through the same rows.
  if (target.read) {
    for (const CKXDeprValuesPostedCntr& row : added)
      target.stored.emplace(std::make_pair(row.GetDprArID(), row.GetPeriod()), row);
  }
  return hr;
}

CKXDeprPlanStore::PeriodRows& CKXDeprPlanStore::PeriodRowsFor(const std::string& asstNum,
                                                              const CboFisYear& year,
                                                              const CKXDeprValueSet& periods,
                                                              bool addRowsOnly) {
  const bool reuse = share_periods_ && period_rows_ && period_rows_->asset == asstNum &&
                     period_rows_->year == year.GetCategory();
  if (!reuse) {
    // The periods of one area (the plan of one area is stored) need only that area's rows;
    // shared rows are those of every area.
    const std::optional<long> area = share_periods_ ? std::nullopt : OnlyArea(periods);
    auto made = std::make_unique<PeriodRows>();
    made->asset = asstNum;
    made->year = year.GetCategory();
    made->rows = area ? std::make_unique<CKXDeprValuesPosted>(owner_.GetCompany(), asstNum,
                                                              year.GetCategory(), *area)
                      : std::make_unique<CKXDeprValuesPosted>(owner_.GetCompany(), asstNum,
                                                              year.GetCategory());
    period_rows_ = std::move(made);
  }
  // The stored rows, read once (one query instead of one per period).
  if (!addRowsOnly && periods.GetCount() > 0 && !period_rows_->read) {
    if (!nothing_stored_) period_rows_->stored = ReadStoredPeriods(*period_rows_->rows);
    period_rows_->read = true;
  }
  return *period_rows_;
}

HRESULT CKXDeprPlanStore::Forget(HRESULT result) {
  if (FAILED(result)) period_rows_.reset();
  return result;
}

CKXDeprPlanStore::StoredPeriods CKXDeprPlanStore::ReadStoredPeriods(CKXDeprValuesPosted& rows) {
  StoredPeriods stored;
  for (rows.First(); !rows.EoF(); rows.Next()) {
    CKXDeprValuesPostedCntr row;
    rows.GetData(row);
    stored.emplace(std::make_pair(row.GetDprArID(), row.GetPeriod()), row);
  }
  return stored;
}

bool CKXDeprPlanStore::TakePlan(CKXDeprValuesPostedCntr& row, const DeprValueSetItem& s) {
  const bool same = row.GetOrDpPlan() == s.DprPlan && row.GetSpDpKey() == s.SpDpKey &&
                    row.GetSpDpPlan() == SpecialOf(s) && row.GetPrftCntr() == s.PrftCntr &&
                    row.GetProject() == s.Project && row.GetDateFrom() == s.From;
  if (same) return false;
  row.SetOrDpPlan(s.DprPlan);
  row.SetSpDpKey(s.SpDpKey);
  row.SetSpDpPlan(SpecialOf(s));
  row.SetPrftCntr(s.PrftCntr);
  row.SetProject(s.Project);
  row.SetDateFrom(s.From);
  return true;
}

// Rewrites a stored period row with the plan's figures; a row that already holds them is left.
HRESULT CKXDeprPlanStore::UpdatePeriodRow(CKXDeprValuesPosted& rows, const DeprValueSetItem& s,
                                          CKXDeprValuesPostedCntr& row) {
  if (!TakePlan(row, s)) return S_OK;
  rows.SetData(row);
  return rows.Update(false);
}

CKXDeprValuesPostedCntr CKXDeprPlanStore::NewPeriodRow(const DeprValueSetItem& s) {
  CKXDeprValuesPostedCntr row;
  row.SetAsstNum(s.AsstNum);
  row.SetDprArID(s.DprArID);
  row.SetFisYear(s.FisYear);
  row.SetPeriod(s.Period);
  row.SetDateFrom(s.From);
  row.SetDateTo(s.To);
  row.SetOrDpPlan(s.DprPlan);
  row.SetSpDpKey(s.SpDpKey);
  row.SetSpDpPlan(SpecialOf(s));
  row.SetPrftCntr(s.PrftCntr);
  row.SetProject(s.Project);
  row.SetOrDpArd(CNQCurrency());
  row.SetSpDpArd(CNQCurrency());
  return row;
}

HRESULT CKXDeprPlanStore::GetPlannedDeprValues(const std::string& asstNum, const CboFisYear& year,
                                               CKXDeprValueSet& set) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::GetPlannedDeprValues", GetLogContext(),
                                     false);
  std::unique_ptr<CKXDeprValuesPlan> rows;
  try {
    rows = std::make_unique<CKXDeprValuesPlan>(owner_.GetCompany(), asstNum, year.GetCategory());
  } catch (...) {
    scope.LogError("Needs first to be created: CKXDeprValuesPlan (%s, %s)", asstNum,
                   year.GetCategory());
    return scope.SetReturnValue(E_FAIL);
  }
  ReadSlices(*rows, year, set);
  return scope.SetReturnValue(S_OK);
}

void CKXDeprPlanStore::ReadSlices(CKXDeprValuesPlan& rows, const CboFisYear& year,
                                  CKXDeprValueSet& set) {
  set.RemoveAll();
  DeprValueSetItem s;
  for (rows.First(); !rows.EoF(); rows.Next()) {
    const CKXDeprValuesCntr& row = rows.GetCntr();
    s.Clear();
    s.TakeFiscalYear(year);
    s.AsstNum = row.GetAsstNum();
    s.FisYear = row.GetFisYear();
    s.DprArID = row.GetDprArID();
    s.From = row.GetRefFrom().DateOnly();
    s.To = row.GetRefTo().DateOnly();
    s.PrftCntr = row.GetPrftCntr();
    s.Project = row.GetProject();
    s.Periods = year.CountPeriodsInRange(s.From, s.To);
    s.Days = s.To.GetDayCountFrom(s.From);
    s.DprPlan = row.GetOrDpPlan();
    s.SpDpKey = row.GetSpDpKey();
    s.SpecCurrentAuto.SetByKey(s.SpDpKey, row.GetSpDpPlan());
    set.AddItem(s, false);
  }
  rows.First();
}

HRESULT CKXDeprPlanStore::UpdatePlanDepr(const std::string& asstNum, const CboFisYear& year,
                                         bool addRowsOnly) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::UpdatePlanDepr", GetLogContext(), false);
  CKXDeprValueSet plan;
  CKXDeprValueSet periods;
  HRESULT hr = GetPlannedDeprValues(asstNum, year, plan);
  if (SUCCEEDED(hr)) hr = splitDeprValuesByPeriod(year, plan, periods);
  if (SUCCEEDED(hr)) hr = saveDeprValuesByPeriod(asstNum, year, periods, addRowsOnly);
  return scope.SetReturnValue(hr);
}
