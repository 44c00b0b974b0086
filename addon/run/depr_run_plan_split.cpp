// The plan split by period of a summarised run: each plan slice of the posting year is split
// over the posting periods it covers, and for the G/L area every period that a slice boundary
// divides gets its sub-ranges (with their share of the planned amounts) in the engine's
// amounts by key. Nothing is written to the database.
#include <algorithm>

#include "addon/assets/asset_walk.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/config/asset_mode.h"
#include "addon/depreciation/depr_period_split.h"
#include "addon/depreciation/depr_plan_store.h"
#include "addon/depreciation/depr_value_set.h"
#include "addon/hostdata/fiscal_year_cache.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/run/depr_run_engine.h"
#include "framework/languages.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"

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

HRESULT CKXDepreciationRunEngine::UpdatePlannedDeprValues(const CKXDeprRunParams& params,
                                                          CKXBoFixedAssets& assets) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::UpdatePlannedDeprValues",
                                     GetLogContext(), false, S_OK);
  const CKXAssetMode mode(GetCompany());
  const std::shared_ptr<CboFisYear> year = GetFiscalYearForDate(GetCompany(), params.GetKeyDate());
  if (!year) {
    scope.LogError("Out of memory: CboFisYear");
    SetLastError(E_FAIL,
                 "No fiscal year holds the key date " + params.GetKeyDate().GetDateAsBSTR());
    return scope.SetReturnValue(E_FAIL);
  }
  // The register is read one asset at a time, never held whole.
  return scope.SetReturnValue(KXForEachAsset(GetCompany(), assets, [&](long count, long total) {
    const std::string asset = assets.GetAsstNum();
    CNQBSTR progress;
    progress.Format(nq::UserLanguage(), kxmsg::kProcessingAsset, asset);
    ShowProgress(progress.str(), total > 0 ? std::min(count, total) * 45 / total : 45, false);
    CKXDeprValueSet slices;
    HRESULT result = LoadPlannedDeprValues(asset, params.GetFisYear(), slices);
    if (SUCCEEDED(result)) result = SplitPlannedDeprValues(params, *year, slices, assets, mode);
    if (FAILED(result) && GetLastErrorNumber() == 0) {
      SetLastError(E_FAIL,
                   "The planned depreciation of asset " + asset + " cannot be split by period");
    }
    return result;
  }));
}

HRESULT CKXDepreciationRunEngine::LoadPlannedDeprValues(const std::string& asset,
                                                        const std::string& fisYear,
                                                        CKXDeprValueSet& slices) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::LoadPlannedDeprValues",
                                     GetLogContext(), false, S_OK);
  slices.RemoveAll();
  const std::shared_ptr<CboFisYear> year = GetFiscalYearByCategory(GetCompany(), fisYear);
  if (!year) {
    scope.LogError("Out of memory: CKXDeprValuesPlan (%s, %s)", asset, fisYear);
    return scope.SetReturnValue(E_FAIL);
  }
  CKXDeprPlanStore store(*this, std::string());
  return scope.SetReturnValue(store.GetPlannedDeprValues(asset, *year, slices));
}

HRESULT CKXDepreciationRunEngine::SplitPlannedDeprValues(const CKXDeprRunParams& params,
                                                         const CboFisYear& year,
                                                         const CKXDeprValueSet& slices,
                                                         CKXBoFixedAssets& /*assets*/,
                                                         const CKXAssetMode& mode) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::SplitPlannedDeprValues",
                                     GetLogContext(), false, S_OK);
  const bool byMonths = mode.GetDeprCalc() == "MB";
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
