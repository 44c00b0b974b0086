/*
 * Turns computed depreciation plans into stored rows and reads stored plans back. SaveDeprByAreas
 * drives the main path: copyPlanDeprValuesByYear picks an area's slices out of the result,
 * splitDeprValuesByPeriod cuts them into posting periods, and WriteAreas writes the slices and
 * then the periods in one transaction. WritePlanRows and WritePeriodRows do the comparing with the
 * stored rows and are shared with the functions that save slices or periods alone. UpdatePlanDepr
 * goes the other way round: it reads the stored slices, splits them again and saves just the
 * periods. The write level, the nothing_stored_ flag and the lent value sets are fixed on the
 * store before a save and steer how it runs.
 */
#include "addon/depreciation/depr_plan_store.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "addon/base/common.h"
#include "addon/base/transaction_frame.h"
#include "addon/depreciation/depr_period_split.h"
#include "addon/depreciation/planned_depreciation.h"
#include "addon/depreciation/posted_depreciation.h"
#include "addon/depreciation/stored_slice.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/host_posting_periods.h"
#include "framework/log.h"

using HmxUtilities::CboFisYear;

namespace {

// The area of every item of the sets, or none when they are of several areas or there are none.
std::optional<long> OnlyArea(const std::vector<const CKXDeprValueSet*>& sets) {
  // An unset area means that no item has been seen yet, so empty sets are passed over and the
  // first item fixes the area. Items of areas 1, 1 and 2 give none at the third; WritePeriodRows
  // then opens the rows of the whole year instead of one area.
  std::optional<long> area;
  for (const CKXDeprValueSet* items : sets) {
    for (int i = 0; i < items->GetCount(); ++i) {
      if (area && items->GetItem(i).DprArID != *area) return std::nullopt;
      area = items->GetItem(i).DprArID;
    }
  }
  return area;
}

// An item without a special key gets a default amount instead of a lookup. Writing and comparing
// both go through here, so a row filled from an item compares equal to that item later.
CNQCurrency SpecialOf(const DeprValueSetItem& s) {
  return s.SpDpKey.empty() ? CNQCurrency() : s.SpecCurrentAuto.GetByKey(s.SpDpKey);
}

// The stored plan's writes: a failure or an exception rolls the owner's level back.
const KXTransactionFrame kPlanWrite{.mapError =
                                        KXMapAnyError("Exception caught! Transaction roll-back.")};

}  // namespace

// The business object is held by reference and must outlive the store. The level decides whether
// KXInTransaction works in a transaction of its own or in the one the caller holds open.
CKXDeprPlanStore::CKXDeprPlanStore(Persistence::CNQBusinessObject& owner, std::string deprCalc,
                                   KXWriteLevel level)
    : owner_(owner), deprCalc_(std::move(deprCalc)), level_(level) {}

HRESULT CKXDeprPlanStore::SaveDeprByArea(const std::string& asstNum, const CboFisYear& year,
                                         long area, const CKXDeprValueSetByYear& result,
                                         bool addRowsOnly) {
  // One area takes the same path as several. With a single plan the second attempt by area does
  // not apply, so a failed write is returned as it is.
  return SaveDeprByAreas(asstNum, year, {{area, &result}}, addRowsOnly);
}

HRESULT CKXDeprPlanStore::SaveDeprByAreas(const std::string& asstNum, const CboFisYear& year,
                                          const AreaResults& results, bool addRowsOnly) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::SaveDeprByArea", GetLogContext(), false);
  // Each area's plan and its periods; an area that cannot be copied or split stays as stored.
  ValueSets own;
  // Lent sets outlive the call and may still hold an earlier asset's slices; the copy and the
  // split recycle each set before they fill it.
  ValueSets& sets = value_sets_ != nullptr ? *value_sets_ : own;
  std::size_t used = 0;
  // Hands out the next set and adds one when the pool is used up. The sets sit behind unique_ptr,
  // so the references given out earlier, whose addresses plans and periods keep, stay valid when
  // the vector grows.
  const auto nextSet = [&]() -> CKXDeprValueSet& {
    if (used == sets.size()) sets.push_back(std::make_unique<CKXDeprValueSet>());
    return *sets[used++];
  };
  AreaPlans plans;
  PeriodSets periods;
  HRESULT failed = S_OK;
  // Each area takes two sets, one for its slices and one for its periods: three areas use six, and
  // a second call with the same pool starts again at the first.
  for (const auto& [area, result] : results) {
    CKXDeprValueSet& plan = nextSet();
    CKXDeprValueSet& split = nextSet();
    HRESULT hr = copyPlanDeprValuesByYear(asstNum, year, area, *result, plan);
    if (SUCCEEDED(hr)) hr = splitDeprValuesByPeriod(year, plan, split);
    if (FAILED(hr)) {
      // The first failure is remembered and becomes the result of the call, even when the
      // remaining areas are written.
      if (SUCCEEDED(failed)) failed = hr;
      continue;
    }
    // Both lists grow together, so one index means the same area in each; the second attempt below
    // pairs them by it.
    plans.emplace_back(area, &plan);
    periods.push_back(&split);
  }
  // With nothing to write no transaction is opened. The result is the first copy or split failure,
  // or S_OK when no areas were passed in.
  if (plans.empty()) return scope.SetReturnValue(failed);
  HRESULT written = WriteAreas(asstNum, year, plans, periods, addRowsOnly, scope);
  // A second attempt needs the first one rolled back, which holds only in a level of the store's
  // own. In the caller's level the failure goes up, and the caller takes everything back.
  if (FAILED(written) && level_ == KXWriteLevel::kOwn && plans.size() > 1) {
    // The level took every area back: one area that cannot be stored does not keep the others
    // from their plans, so each is written again in a level of its own.
    written = S_OK;
    for (std::size_t i = 0; i < plans.size(); ++i) {
      const HRESULT hr = WriteAreas(asstNum, year, {plans[i]}, {periods[i]}, addRowsOnly, scope);
      if (FAILED(hr) && SUCCEEDED(written)) written = hr;
    }
  }
  // A copy or split failure goes before a write failure. S_OK means that each area was copied,
  // split and written.
  return scope.SetReturnValue(FAILED(failed) ? failed : written);
}

HRESULT CKXDeprPlanStore::WriteAreas(const std::string& asstNum, const CboFisYear& year,
                                     const AreaPlans& plans, const PeriodSets& periods,
                                     bool addRowsOnly, const CLogScope& scope) {
  // The slices and their periods of the areas in one level (the store's or the caller's): all
  // are written, or none.
  return KXInTransaction(owner_, scope, kPlanWrite, level_, [&]() -> HRESULT {
    // The periods are not touched once the slices have failed. The failure returned here is what
    // makes the transaction roll back the slices already changed.
    const HRESULT hr = WritePlanRows(asstNum, year, plans, scope);
    return FAILED(hr) ? hr : WritePeriodRows(asstNum, year, periods, addRowsOnly, scope);
  });
}

HRESULT CKXDeprPlanStore::copyPlanDeprValuesByYear(const std::string& asstNum,
                                                   const CboFisYear& year, long area,
                                                   const CKXDeprValueSetByYear& result,
                                                   CKXDeprValueSet& plan) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::copyPlanDeprValuesByYear", GetLogContext(),
                                     false);
  plan.Recycle();
  const CKXDeprValueSet* source = nullptr;
  for (int i = 0; i < result.GetCount() && source == nullptr; ++i) {
    const CKXDeprValueSet* set = result.GetValueSet(i);
    if (set->GetCount() == 0) continue;
    const DeprValueSetItem& first = set->GetItem(0);
    // Only the first slice of a set is looked at, which relies on a set holding slices of one
    // asset, year and area. Empty sets are skipped above because they have no first slice, and the
    // loop ends at the first match.
    if (first.AsstNum == asstNum && first.FisYear == year.GetCategory() && first.DprArID == area) {
      source = set;
    }
  }
  if (source == nullptr) {
    scope.LogError("Fiscal year %s not in result set!", year.GetCategory());
    return scope.SetReturnValue(E_FAIL);
  }
  for (int i = 0; i < source->GetCount(); ++i) {
    // The slice copied as AddItem copies, then given the figures of the stored plan.
    if (!plan.AddItem(source->GetItem(i), false)) {
      scope.LogError("Adding fiscal period values failed!");
      return scope.SetReturnValue(E_FAIL);
    }
    // The slice just added is the last one. Its periods and days are counted again from its own
    // From and To, while YearDays is the length of the whole year.
    DeprValueSetItem& copy = plan.GetItem(plan.GetCount() - 1);
    copy.Periods = year.CountPeriodsInRange(copy.From, copy.To);
    copy.Days = copy.To.GetDayCountFrom(copy.From);
    copy.YearDays = year.GetNumberOfDays();
    // These two figures are reset in the copy; DprPlan, the figure that PlanRows writes, is kept
    // from the source.
    copy.DprPlanAcc = CNQCurrency();
    copy.DprPlanNew = CNQCurrency();
  }
  return scope.SetReturnValue(S_OK);
}

// Builds one row per slice, in the order of the plan, without touching the database. ReplaceSlices
// decides afterwards which of these rows are updated, added or left.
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
    // The key is set only when there is one; the amount is set either way and is then the default
    // that SpecialOf gives.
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
  // Writes the slices of one area in a transaction without their periods. WriteAreas calls
  // WritePlanRows directly instead, so that slices and periods share one level.
  return scope.SetReturnValue(KXInTransaction(owner_, scope, kPlanWrite, level_, [&] {
    return WritePlanRows(asstNum, year, {{area, &plan}}, scope);
  }));
}

HRESULT CKXDeprPlanStore::WritePlanRows(const std::string& asstNum, const CboFisYear& year,
                                        const AreaPlans& plans, const CLogScope& scope) {
  // The same object reads the stored slices and then carries out the updates, removals and
  // additions.
  CKXDeprValuesPlan rows(owner_.GetCompany(), asstNum, year.GetCategory());
  // The stored slices of every area, read once (one query instead of a removal per area).
  const StoredSlices stored = nothing_stored_ ? StoredSlices() : ReadStoredSlices(rows);
  const auto failedArea = [&](long area, HRESULT hr) {
    scope.LogError("Error while saving values! (%s, %s, area %d)", asstNum, year.GetCategory(),
                   area);
    return hr;
  };
  // The new slices of all areas go in together.
  std::vector<CKXDeprValuesCntr> added;
  for (const auto& [area, plan] : plans) {
    // Updates and removals are carried out here, area by area, while new rows are only collected.
    // A failure can therefore leave earlier areas already changed, which the surrounding
    // transaction has to take back.
    const HRESULT hr = ReplaceSlices(rows, stored, area, PlanRows(*plan), added);
    if (FAILED(hr)) return failedArea(area, hr);
  }
  const HRESULT hr = rows.AddRows(added);
  if (FAILED(hr)) {
    // The rows of all areas went in with one call, so the failure cannot be pinned to one of them
    // and is logged for each.
    for (const auto& entry : plans) failedArea(entry.first, hr);
  }
  return hr;
}

HRESULT CKXDeprPlanStore::ReplaceSlices(CKXDeprValuesPlan& rows, const StoredSlices& stored,
                                        long area, const std::vector<CKXDeprValuesCntr>& wanted,
                                        std::vector<CKXDeprValuesCntr>& added) {
  // A stored slice of a wanted first day is kept, the others go; a first day wanted twice is
  // added the second time, where its key fails.
  std::set<SliceKey> kept;
  // With stored slices from 1 Jan and 1 Jul and wanted ones from 1 Jan and 1 Oct, the first is
  // kept and updated if it differs, 1 Oct goes into `added`, and 1 Jul is removed by the loop
  // below.
  for (const CKXDeprValuesCntr& row : wanted) {
    const SliceKey key = KeyOf(row);
    const auto found = stored.find(key);
    // The insert runs only for a key that is stored, so `kept` holds nothing but stored keys, and
    // the removal loop can rely on it.
    if (found == stored.end() || !kept.insert(key).second) {
      added.push_back(row);
    } else if (!SameSlice(found->second, row)) {
      rows.SetData(row);
      const HRESULT hr = rows.Update(false);
      if (FAILED(hr)) return hr;
    }
  }
  // The map is ordered by area and then by day, so an area's slices lie next to each other. The
  // lowest double finds the first of them, and the loop stops at the next area.
  for (auto it = stored.lower_bound({area, std::numeric_limits<double>::lowest()});
       it != stored.end() && it->first.first == area; ++it) {
    if (kept.contains(it->first)) continue;
    const HRESULT hr = rows.RemoveSlice(area, it->second.GetRefFrom());
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CKXDeprPlanStore::splitDeprValuesByPeriod(const CboFisYear& year,
                                                  const CKXDeprValueSet& plan,
                                                  CKXDeprValueSet& periods) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::splitDeprValuesByPeriod", GetLogContext(),
                                     false);
  periods.Recycle();
  HRESULT result = S_OK;
  for (int i = 0; i < plan.GetCount(); ++i) {
    // The periods of all slices are appended to one set. Only "MB" asks for the split by months;
    // any other value, an empty one included, splits by days.
    const HRESULT hr =
        CKXDeprPeriodSplit::AddPeriodRows(year, plan.GetItem(i), deprCalc_ == "MB", periods, scope);
    // A failed slice does not stop the loop, and the last failure is returned. The set may then
    // hold the periods of the other slices, so a caller must check the result before saving it.
    if (FAILED(hr)) result = hr;
  }
  return scope.SetReturnValue(result);
}

HRESULT CKXDeprPlanStore::saveDeprValuesByPeriod(const std::string& asstNum, const CboFisYear& year,
                                                 const CKXDeprValueSet& periods, bool addRowsOnly) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::saveDeprValuesByPeriod", GetLogContext(),
                                     false);
  // The set may hold several areas, as it can when UpdatePlanDepr calls; WritePeriodRows finds out
  // from the items which rows it needs.
  return scope.SetReturnValue(KXInTransaction(owner_, scope, kPlanWrite, level_, [&] {
    return WritePeriodRows(asstNum, year, {&periods}, addRowsOnly, scope);
  }));
}

HRESULT CKXDeprPlanStore::WritePeriodRows(const std::string& asstNum, const CboFisYear& year,
                                          const PeriodSets& periods, bool addRowsOnly,
                                          const CLogScope& scope) {
  // The periods of one area need only that area's rows.
  const std::optional<long> area = OnlyArea(periods);
  const auto rows = area ? std::make_unique<CKXDeprValuesPosted>(owner_.GetCompany(), asstNum,
                                                                 year.GetCategory(), *area)
                         : std::make_unique<CKXDeprValuesPosted>(owner_.GetCompany(), asstNum,
                                                                 year.GetCategory());
  // The stored rows, read once (one query instead of one per period); rows only added are
  // compared with none.
  StoredPeriods stored =
      addRowsOnly || nothing_stored_ ? StoredPeriods() : ReadStoredPeriods(*rows);
  // New rows go in together after the updates; a period met twice changes its pending row
  // (looked for from the last: a period met again is that of the slice before).
  std::vector<CKXDeprValuesPostedCntr> added;
  // Each entry pairs area and period with the row's position in `added`. A position, unlike a
  // pointer, would survive a reallocation.
  std::vector<std::pair<std::pair<long, long>, std::size_t>> pending;
  std::size_t count = 0;
  // The number of items is an upper bound, since items of the same period can share a row.
  for (const CKXDeprValueSet* set : periods) count += static_cast<std::size_t>(set->GetCount());
  added.reserve(count);
  pending.reserve(count);
  const auto pendingRow = [&](const std::pair<long, long>& key) {
    const auto again = std::find_if(pending.rbegin(), pending.rend(),
                                    [&](const auto& entry) { return entry.first == key; });
    return again == pending.rend() ? nullptr : &added[again->second];
  };
  for (const CKXDeprValueSet* set : periods) {
    for (int i = 0; i < set->GetCount(); ++i) {
      const DeprValueSetItem& s = set->GetItem(i);
      const std::pair<long, long> key{s.DprArID, s.Period};
      // Each item has three ways to go: update the stored row, change the row waiting to be added,
      // or start a new one. If two slices of area 1 both reach period 6, the figures of the later
      // one replace those of the earlier; they are not summed.
      if (const auto found = stored.find(key); found != stored.end()) {
        // The update also changes the row in the map, so a period met again is compared with what
        // was written last.
        const HRESULT hr = UpdatePeriodRow(*rows, s, found->second);
        if (FAILED(hr)) {
          scope.LogError("Error while saving values! (%s, %s\n", asstNum,
                         s.From.GetDateAsBSTR_ISO8601());
          return hr;
        }
      } else if (CKXDeprValuesPostedCntr* again = addRowsOnly ? nullptr : pendingRow(key)) {
        TakePlan(*again, s);
      } else {
        // The position is taken before the row is appended, so it is the index the new row gets.
        // With addRowsOnly neither lookup can match, and each item becomes a row of its own.
        pending.emplace_back(key, added.size());
        NewPeriodRow(s, added.emplace_back());
      }
    }
  }
  // The call is made even when nothing is new and `added` is empty.
  const HRESULT hr = rows->AddRows(added);
  if (FAILED(hr)) {
    scope.LogError("Error while saving values! (%s, %s)", asstNum, year.GetCategory());
  }
  return hr;
}

CKXDeprPlanStore::StoredPeriods CKXDeprPlanStore::ReadStoredPeriods(CKXDeprValuesPosted& rows) {
  StoredPeriods stored;
  for (rows.First(); !rows.EoF(); rows.Next()) {
    CKXDeprValuesPostedCntr row;
    rows.GetData(row);
    // The map keeps copies, so `rows` can move on and be used for updates while the comparison
    // runs. If a key came twice, the first row would stay.
    stored.emplace(std::make_pair(row.GetDprArID(), row.GetPeriod()), row);
  }
  return stored;
}

CKXDeprPlanStore::StoredSlices CKXDeprPlanStore::ReadStoredSlices(CKXDeprValuesPlan& rows) {
  StoredSlices stored;
  for (rows.First(); !rows.EoF(); rows.Next()) {
    const CKXDeprValuesCntr& row = rows.GetCntr();
    stored.emplace(KeyOf(row), row);
  }
  return stored;
}

CKXDeprPlanStore::SliceKey CKXDeprPlanStore::KeyOf(const CKXDeprValuesCntr& row) {
  // The time of day is cut off, so 1 Jan 00:00 and 1 Jan 08:30 are the same slice. A date without
  // time is a whole number as an OLE date, which makes the double fit for exact comparison.
  return {row.GetDprArID(), row.GetRefFrom().DateOnly().GetOleDate()};
}

bool CKXDeprPlanStore::SameSlice(const CKXDeprValuesCntr& stored, const CKXDeprValuesCntr& row) {
  // Area and first day are not compared, because the stored row was found by them. Last days are
  // compared without their time.
  return stored.GetRefTo().DateOnly() == row.GetRefTo().DateOnly() &&
         stored.GetFisYear() == row.GetFisYear() && stored.GetPrftCntr() == row.GetPrftCntr() &&
         stored.GetProject() == row.GetProject() && stored.GetOrDpPlan() == row.GetOrDpPlan() &&
         stored.GetSpDpKey() == row.GetSpDpKey() && stored.GetSpDpPlan() == row.GetSpDpPlan();
}

bool CKXDeprPlanStore::TakePlan(CKXDeprValuesPostedCntr& row, const DeprValueSetItem& s) {
  // The comparison and the setters below cover the same six fields and must stay in step: a field
  // that is only set would not trigger a write by itself, and one that is only compared would
  // cause a rewrite on each run.
  const bool same = row.GetOrDpPlan() == s.DprPlan && row.GetSpDpKey() == s.SpDpKey &&
                    row.GetSpDpPlan() == SpecialOf(s) && row.GetPrftCntr() == s.PrftCntr &&
                    row.GetProject() == s.Project && row.GetDateFrom() == s.From;
  if (same) return false;
  row.SetOrDpPlan(s.DprPlan);
  // The key is set even when it is empty, so a special key that the plan has dropped is cleared
  // from the row.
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

void CKXDeprPlanStore::NewPeriodRow(const DeprValueSetItem& s, CKXDeprValuesPostedCntr& row) {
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
  // These two amounts start at the default and are not touched by TakePlan, so later plan updates
  // leave whatever they hold by then.
  row.SetOrDpArd(CNQCurrency());
  row.SetSpDpArd(CNQCurrency());
}

HRESULT CKXDeprPlanStore::GetPlannedDeprValues(const std::string& asstNum, const CboFisYear& year,
                                               CKXDeprValueSet& set) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::GetPlannedDeprValues", GetLogContext(),
                                     false);
  std::unique_ptr<CKXDeprValuesPlan> rows;
  // Creating the rows may throw; that becomes E_FAIL, and the caller's set is still untouched
  // because ReadSlices clears it only afterwards. ReadSlices runs outside the try, so its
  // exceptions reach the caller.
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
  for (rows.First(); !rows.EoF(); rows.Next()) {
    const CKXDeprValuesCntr& row = rows.GetCntr();
    // The values are given by position, so their order must match the fields of the stored slice.
    KXAddStoredSlice({row.GetAsstNum(), row.GetFisYear(), row.GetDprArID(), row.GetRefFrom(),
                      row.GetRefTo(), row.GetPrftCntr(), row.GetProject(), row.GetOrDpPlan(),
                      row.GetSpDpKey(), row.GetSpDpPlan()},
                     year, set);
  }
  rows.First();
}

bool CKXDeprPlanStore::PlanStored(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                  const std::string& asstNum, const std::string& year) {
  // The collections alone: a read that fails throws.
  CKXDeprValuesCntr slice;
  // The period rows are asked for only when no slice is found. Only S_OK counts as a row; another
  // result that does not throw reads as nothing stored.
  if (CKXDeprValuesPCol(company, asstNum, year).First(slice) == S_OK) return true;
  CKXDeprValuesPostedCntr period;
  return CKXDeprValuesPostedPCol(company, asstNum, year).First(period) == S_OK;
}

HRESULT CKXDeprPlanStore::UpdatePlanDepr(const std::string& asstNum, const CboFisYear& year,
                                         bool addRowsOnly) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::UpdatePlanDepr", GetLogContext(), false);
  CKXDeprValueSet plan;
  CKXDeprValueSet periods;
  // A step runs only if the one before succeeded, so a failed split does not reach the stored
  // periods. Reading and splitting happen before the save opens its level.
  HRESULT hr = GetPlannedDeprValues(asstNum, year, plan);
  if (SUCCEEDED(hr)) hr = splitDeprValuesByPeriod(year, plan, periods);
  if (SUCCEEDED(hr)) hr = saveDeprValuesByPeriod(asstNum, year, periods, addRowsOnly);
  return scope.SetReturnValue(hr);
}
