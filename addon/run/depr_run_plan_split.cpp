// The plan split by period of a summarised run, one asset at a time: each plan slice of the
// posting year is split over the posting periods it covers, and for the G/L area every period
// that a slice boundary divides gets its sub-ranges (with their share of the planned amounts)
// in the engine's amounts by key. Nothing is written to the database.

#include "addon/base/common.h"
#include "addon/config/asset_mode.h"
#include "addon/depreciation/depr_period_split.h"
#include "addon/depreciation/depr_plan_store.h"
#include "addon/depreciation/depr_value_set.h"
#include "addon/depreciation/stored_slice.h"
#include "addon/hostdata/fiscal_year_cache.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/run/depr_run_engine.h"
#include "framework/log.h"

using HmxUtilities::CboFisYear;
using HmxUtilities::CboOFPR;

namespace {

bool SameDay(const CNQDateTime& a, const CNQDateTime& b) { return a.DateOnly() == b.DateOnly(); }

// The ranges of one divided period while its parts are gathered. It stays open from slice to
// slice of one asset, so the last part of one slice and the first of the next meet in it.
class DividedPeriod {
 public:
  explicit DividedPeriod(DeprAmountsByKey& target) : target_(target) { Close(); }

  // Records the part of a slice in period P; a part covering all of P is not recorded.
  void Take(const std::string& asset, long area, const CboOFPR& period,
            const CKXDeprValueInTimeRange& part) {
    const bool startsWithPeriod = SameDay(part.GetDateFrom(), period.GetFRefDate());
    const bool endsWithPeriod = SameDay(part.GetDateTo(), period.GetTRefDate());
    if (startsWithPeriod && endsWithPeriod) return;
    if (startsWithPeriod) {
      Close();
      key_ = CKXDeprKeyByPeriod(asset, area, period.GetSubNum());
      ranges_.Add(part);
      return;
    }
    if (key_.GetKey().empty()) return;  // no period open: the part is dropped
    ranges_.Add(part);
    if (endsWithPeriod) {
      target_.Add(key_, ranges_);
      Close();
    }
  }

  void Close() {
    key_.Reset();
    ranges_.RemoveAll();
  }

 private:
  DeprAmountsByKey& target_;
  CKXDeprKeyByPeriod key_;
  DeprValueArray ranges_;
};

}  // namespace

HRESULT CKXDepreciationRunEngine::PreparePlanSplit(const CKXDeprRunParams& params,
                                                   PlanSplitSettings& settings) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::PreparePlanSplit", GetLogContext(),
                                     false, S_OK);
  settings.keyYear = GetFiscalYearForDate(GetCompany(), params.GetKeyDate());
  if (!settings.keyYear) {
    scope.LogError("Out of memory: CboFisYear");
    SetLastError(E_FAIL,
                 "No fiscal year holds the key date " + params.GetKeyDate().GetDateAsBSTR());
    return scope.SetReturnValue(E_FAIL);
  }
  // A missing plan year fails the split of the first asset (LoadPlannedDeprValues).
  settings.planYear = GetFiscalYearByCategory(GetCompany(), params.GetFisYear());
  settings.byMonths = CKXAssetMode(GetCompany()).GetDeprCalc() == "MB";
  return scope.GetReturnValue();
}

HRESULT CKXDepreciationRunEngine::UpdatePlannedDeprValues(const CKXDeprRunParams& params,
                                                          const std::string& asset) {
  PlanSplitSettings settings;
  const HRESULT prepared = PreparePlanSplit(params, settings);
  return FAILED(prepared) ? prepared : SplitAssetPlan(params, settings, asset);
}

HRESULT CKXDepreciationRunEngine::SplitAssetPlan(const CKXDeprRunParams& params,
                                                 const PlanSplitSettings& settings,
                                                 const std::string& asset,
                                                 const std::vector<KXStoredSlice>* read) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::UpdatePlannedDeprValues",
                                     GetLogContext(), false, S_OK);
  amounts_by_key_.RemoveAll();
  CKXDeprValueSet slices;
  HRESULT result = E_FAIL;
  if (!settings.planYear) {
    scope.LogError("Out of memory: CKXDeprValuesPlan (%s, %s)", asset, params.GetFisYear());
  } else if (read) {
    for (const KXStoredSlice& slice : *read) KXAddStoredSlice(slice, *settings.planYear, slices);
    result = S_OK;
  } else {
    result = LoadPlannedDeprValues(asset, *settings.planYear, slices);
  }
  if (SUCCEEDED(result)) {
    result = SplitPlannedDeprValues(params, *settings.keyYear, slices, settings.byMonths);
  }
  if (FAILED(result) && GetLastErrorNumber() == 0) {
    SetLastError(E_FAIL,
                 "The planned depreciation of asset " + asset + " cannot be split by period");
  }
  return scope.SetReturnValue(result);
}

HRESULT CKXDepreciationRunEngine::LoadPlannedDeprValues(const std::string& asset,
                                                        const CboFisYear& fisYear,
                                                        CKXDeprValueSet& slices) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::LoadPlannedDeprValues",
                                     GetLogContext(), false, S_OK);
  slices.RemoveAll();
  CKXDeprPlanStore store(*this, std::string());
  return scope.SetReturnValue(store.GetPlannedDeprValues(asset, fisYear, slices));
}

HRESULT CKXDepreciationRunEngine::SplitPlannedDeprValues(const CKXDeprRunParams& params,
                                                         const CboFisYear& year,
                                                         const CKXDeprValueSet& slices,
                                                         bool byMonths) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::SplitPlannedDeprValues",
                                     GetLogContext(), false, S_OK);
  const bool record = Summarises(params);
  DividedPeriod divided(amounts_by_key_);
  HRESULT result = S_OK;
  for (int i = 0; i < slices.GetCount(); ++i) {
    const DeprValueSetItem& s = slices.GetItem(i);
    const long n = s.Periods;
    if (n < 0) {
      scope.LogError("The period number count is less than zero");
      return scope.SetReturnValue(E_FAIL);
    }
    CKXDeprPeriodSplit split(year, s, byMonths);
    if (split.GetFirstPeriodNum() < 0) {
      scope.LogError("The period is not found.");
      return scope.SetReturnValue(E_FAIL);
    }
    if (!split.HasParts(scope)) continue;
    const bool recorded = record && s.DprArID == gl_area_;
    while (split.Next(scope)) {
      if (!recorded) continue;
      CKXDeprValueInTimeRange part;
      part.SetDateFrom(split.GetFrom());
      part.SetDateTo(split.GetTo());
      part.SetAmount(split.GetOrdinary());
      part.SetAmount2(split.GetSpecial());
      divided.Take(s.AsstNum, s.DprArID, split.GetPeriod(), part);
    }
    if (split.Failed()) result = E_FAIL;
  }
  return scope.SetReturnValue(result);
}
