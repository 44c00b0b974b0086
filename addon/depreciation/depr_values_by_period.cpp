/*
 * Builds one asset's depreciation figures per posting period for a chosen fiscal year and area.
 * Selecting a year loads its line items, plan and period rows; they cover the areas together, so
 * the later steps filter by area and a change of area loads nothing. Both computations start in
 * Prepare, which empties the entries, selects the year before the area and splits the plan into
 * period_plan_. The calcValuesDelta steps then add amounts to entries that EntryOf finds or makes,
 * so they need empty entries first. The two retirement queries run one of these computations and
 * read the entries up to a date.
 */
#include "addon/depreciation/depr_values_by_period.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "addon/assets/asset_documents.h"
#include "addon/base/common.h"
#include "addon/config/asset_mode.h"
#include "addon/config/asset_trans_types.h"
#include "addon/depreciation/depr_errors.h"
#include "addon/depreciation/depr_period_split.h"
#include "addon/depreciation/depr_plan_store.h"
#include "addon/depreciation/planned_depreciation.h"
#include "addon/depreciation/posted_depreciation.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "framework/log.h"

using HmxUtilities::CboFisYear;
using HmxUtilities::CboOFPR;

namespace {

// True when the current posted row is of the area, the asset and the fiscal year.
bool IsRowOf(const CKXDeprValuesPosted& posted, long dprArID, const std::string& asset,
             const std::string& fisYear) {
  return posted.GetDprArID() == dprArID && posted.GetAsstNum() == asset &&
         posted.GetFisYear() == fisYear;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CKXDeprValuesPeriod

CKXDeprValuesPeriod::CKXDeprValuesPeriod(std::string asset, std::string fisYear, long dprArID,
                                         long period)
    : asset_(std::move(asset)),
      fis_year_(std::move(fisYear)),
      dpr_ar_id_(dprArID),
      period_(period) {}

// Asset, year, area and period number stay as they were, so after a failed GetPeriodValues the
// target still carries its earlier identity, with zero amounts and no ranges.
void CKXDeprValuesPeriod::Reset() {
  ord_plan_ = spec_plan_ = ord_posted_ = spec_posted_ = manual_ = CNQCurrency();
  ranges_.RemoveAll();
}

// ---------------------------------------------------------------------------------------------
// CKXFixedAssetDeprValuesBP

CKXFixedAssetDeprValuesBP::CKXFixedAssetDeprValuesBP(const ICompanyPtr& company,
                                                     const std::string& asset)
    : CNQBusinessObject(company), asset_(asset) {
  // The line item, plan and period row sets are loaded by asset number and rows are matched on it,
  // so an empty number is refused here, before an object exists.
  if (asset.empty()) {
    CLogBase<CReturnValue<void>> scope("CKXFixedAssetDeprValuesBP::CKXFixedAssetDeprValuesBP",
                                       GetLogContext(), false);
    scope.LogError("No asset number specified!");
    throw std::invalid_argument("No asset number specified!");
  }
}

// Defined here because the header only forward-declares the plan and posted row classes, and
// deleting them through unique_ptr needs their full definitions.
CKXFixedAssetDeprValuesBP::~CKXFixedAssetDeprValuesBP() = default;

// The position is an index into the entries, not a period number. Their order depends on the last
// computation: calendar order first after computeAssetValue, order of first appearance in the rows
// after computeAssetDeprPlanValue.
bool CKXFixedAssetDeprValuesBP::GetPeriodValues(int position, CKXDeprValuesPeriod& target) const {
  if (position < 0 || position >= GetPeriodCount()) {
    target.Reset();
    return false;
  }
  target = *periods_[static_cast<std::size_t>(position)];
  return true;
}

// A new entry takes the currently selected year and area, so both must be set before the first
// call. Entries are held by pointer, so a returned reference survives later additions and ends
// when periods_ is cleared.
CKXDeprValuesPeriod& CKXFixedAssetDeprValuesBP::EntryOf(long period) {
  for (auto& entry : periods_) {
    if (entry->GetPeriod() == period) return *entry;
  }
  periods_.push_back(std::make_unique<CKXDeprValuesPeriod>(asset_, fis_year_, dpr_ar_id_, period));
  return *periods_.back();
}

HRESULT CKXFixedAssetDeprValuesBP::selectFisYear(const std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetDeprValuesBP::selectFisYear", GetLogContext(),
                                     false, S_OK);
  // Asking for the year already selected keeps the loaded sets, so computing several areas of one
  // year in turn reads the data once.
  if (fisYear == fis_year_) return scope.GetReturnValue();
  // The loaders read fis_year_, so it must change before loadAll. A failed load therefore leaves
  // the new code in place, which is why Prepare clears it.
  fis_year_ = fisYear;
  return scope.SetReturnValue(loadAll());
}

HRESULT CKXFixedAssetDeprValuesBP::selectDeprArea(long dprArID) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetDeprValuesBP::selectDeprArea", GetLogContext(),
                                     false, S_OK);
  // No load is needed: the sets are read by asset and year alone, and the area is compared row by
  // row when amounts are added.
  dpr_ar_id_ = dprArID;
  return scope.GetReturnValue();
}

HRESULT CKXFixedAssetDeprValuesBP::loadAll() {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetDeprValuesBP::loadAll", GetLogContext(), false,
                                     S_OK);
  // Stops at the first failure; the sets not reached keep what they held before, possibly another
  // year's data, so the result must be checked before they are used.
  HRESULT result = loadTransactions();
  if (SUCCEEDED(result)) result = loadPlannedDepr();
  if (SUCCEEDED(result)) result = loadPostedPlannedDepr();
  return scope.SetReturnValue(result);
}

HRESULT CKXFixedAssetDeprValuesBP::loadTransactions() {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetDeprValuesBP::loadTransactions", GetLogContext(),
                                     false, S_OK);
  // The asset's own items are loaded first, then the transfer items. A failure of one does not
  // stop the other, but E_FAIL stays the result.
  for (bool transfer : {false, true}) {
    std::unique_ptr<CKXTransactionLineItems>& items = transfer ? transfer_items_ : own_items_;
    // Emptied before the load, so a constructor that throws leaves a null pointer rather than the
    // previous year's items.
    items.reset();
    try {
      items = std::make_unique<CKXTransactionLineItems>(GetCompany(), asset_, fis_year_, transfer);
    } catch (...) {
      scope.LogError("Loading of transactions failed! Asset=%s, FisYear=%s.", asset_, fis_year_);
      scope.SetReturnValue(E_FAIL);
    }
  }
  return scope.GetReturnValue();
}

HRESULT CKXFixedAssetDeprValuesBP::loadPlannedDepr() {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetDeprValuesBP::loadPlannedDepr", GetLogContext(),
                                     false, S_OK);
  // Left null when the load fails, which GetPlannedDeprValues reports as an error.
  plan_.reset();
  try {
    plan_ = std::make_unique<CKXDeprValuesPlan>(GetCompany(), asset_, fis_year_);
  } catch (...) {
    scope.LogError(
        "Loading of planned depreciaton from from table KX_ODPVN failed! Asset=%s, FisYear=%s.",
        asset_, fis_year_);
    scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

HRESULT CKXFixedAssetDeprValuesBP::loadPostedPlannedDepr() {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetDeprValuesBP::loadPostedPlannedDepr",
                                     GetLogContext(), false, S_OK);
  posted_.reset();
  try {
    posted_ = std::make_unique<CKXDeprValuesPosted>(GetCompany(), asset_, fis_year_);
  } catch (...) {
    scope.LogError(
        "Loading of planned depreciaton from table KX_ODPV failed! Asset=%s, FisYear=%s.", asset_,
        fis_year_);
    scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

// Order matters: old entries go first, then the year's sets are loaded, and only then is the plan
// read from them and split. On a failed load the area keeps its former value.
HRESULT CKXFixedAssetDeprValuesBP::Prepare(const std::string& fisYear, long dprArID) {
  periods_.clear();
  period_plan_.RemoveAll();
  HRESULT result = selectFisYear(fisYear);
  if (FAILED(result)) {
    // The sets of the year are incomplete: load them again on the next call.
    fis_year_.clear();
    return result;
  }
  selectDeprArea(dprArID);
  return GetAndSplitPlannedDeprValues(CboFisYear(fisYear, GetCompany()));
}

HRESULT CKXFixedAssetDeprValuesBP::computeAssetValue(const std::string& fisYear, long dprArID) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetDeprValuesBP::computeAssetValue",
                                     GetLogContext(), false, S_OK);
  return scope.SetReturnValue(KXGuardedStep(scope, [&]() -> HRESULT {
    // Only failure codes stop the computation; a success code other than S_OK still goes on to the
    // next step.
    const HRESULT result = Prepare(fisYear, dprArID);
    return FAILED(result) ? result : calcValues(CboFisYear(fisYear, GetCompany()));
  }));
}

// Skips calcValues, so no entry is made in advance for the calendar's periods: an entry exists
// only where a period row of this asset, year and area does. Line items add nothing to these
// entries.
HRESULT CKXFixedAssetDeprValuesBP::computeAssetDeprPlanValue(const std::string& fisYear,
                                                             long dprArID) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetDeprValuesBP::computeAssetDeprPlanValue",
                                     GetLogContext(), false, S_OK);
  return scope.SetReturnValue(KXGuardedStep(scope, [&]() -> HRESULT {
    const HRESULT result = Prepare(fisYear, dprArID);
    return FAILED(result) ? result : calcValuesDeltaByPlan(true);
  }));
}

HRESULT CKXFixedAssetDeprValuesBP::refresh() { return computeAssetValue(fis_year_, dpr_ar_id_); }

HRESULT CKXFixedAssetDeprValuesBP::GetPlannedDeprValues(const CboFisYear& fisYear,
                                                        CKXDeprValueSet& slices) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetDeprValuesBP::GetPlannedDeprValues",
                                     GetLogContext(), false, S_OK);
  // Emptied before the check for a plan, so a caller never sees old slices after a failure.
  slices.RemoveAll();
  if (plan_ == nullptr) {
    scope.LogError("Needs first to be created: CKXDeprValuesPlan (%s, %s)", asset_, fis_year_);
    return scope.SetReturnValue(E_FAIL);
  }
  CKXDeprPlanStore::ReadSlices(*plan_, fisYear, slices);
  return scope.GetReturnValue();
}

HRESULT CKXFixedAssetDeprValuesBP::GetAndSplitPlannedDeprValues(const CboFisYear& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetDeprValuesBP::GetAndSplitPlannedDeprValues",
                                     GetLogContext(), false, S_OK);
  // Filled anew from plan_ on each call; the slices are not filtered by area here.
  period_plan_.RemoveAll();
  CKXDeprValueSet slices;
  HRESULT result = GetPlannedDeprValues(fisYear, slices);
  if (FAILED(result)) return scope.SetReturnValue(result);
  // Read once before the loop, so that the slices of one run are split by the same mode.
  const bool byMonths = CKXAssetMode(GetCompany()).GetDeprCalc() == "MB";
  for (int i = 0; i < slices.GetCount(); ++i) {
    // A slice that fails is reported; the others are still split.
    const HRESULT split = CKXDeprPeriodSplit::AddPeriodRows(fisYear, slices.GetItem(i), byMonths,
                                                            period_plan_, scope);
    // The last failure becomes the result, while period_plan_ keeps the rows of the slices that
    // worked. Prepare passes the failure on, so neither computation adds amounts afterwards.
    if (FAILED(split)) result = split;
  }
  return scope.SetReturnValue(result);
}

HRESULT CKXFixedAssetDeprValuesBP::calcValues(const CboFisYear& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetDeprValuesBP::calcValues", GetLogContext(),
                                     false, S_OK);
  periods_.clear();
  CboOFPR period;
  // Making the entries in calendar order first fixes their positions: position 0 is the year's
  // first period, even without any amounts. GetPostedDeprValues relies on this. A row whose period
  // is not in the calendar gets an entry after them.
  for (int i = 0; fisYear.GetPeriodAt(i, period); ++i) EntryOf(period.GetSubNum());
  HRESULT result = calcValuesDeltaByPostings();
  // The steps add to the entries, so each may run only once per clearing; a second run would
  // double its amounts. Any result other than S_OK ends the chain.
  if (result == S_OK) result = calcValuesDeltaByTransfers();
  if (result == S_OK) result = calcValuesDeltaByPlan(false);
  if (result == S_OK) result = calcValuesDeltaByPostedPlan();
  return scope.SetReturnValue(result);
}

HRESULT CKXFixedAssetDeprValuesBP::calcValuesDeltaByPostings() {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetDeprValuesBP::calcValuesDeltaByPostings",
                                     GetLogContext(), false, S_OK);
  if (own_items_ == nullptr) return scope.GetReturnValue();
  CKXTransactionLineItemCntr item;
  for (own_items_->First(); !own_items_->EoF(); own_items_->Next()) {
    own_items_->GetData(item);
    // Cancelled items and items of other areas must not count, since the set holds the whole year
    // of the asset.
    if (item.GetCanceled() || item.GetDprArID() != dpr_ar_id_) continue;
    const std::optional<KXTransactionType> type = KXTransactionTypeOf(item.GetTrnsID(), scope);
    if (!type) continue;
    switch (KXValueEffectOf(*type)) {
      case KXValueEffect::kAcquisition:
        break;
      case KXValueEffect::kRetirement:
      case KXValueEffect::kTransfer:
        // Only makes sure that the period has an entry; the item's amounts are not added.
        EntryOf(item.GetPostPrd());
        break;
      case KXValueEffect::kManualOrdinary:
        // The three manual kinds go into one sum per period: ordinary 100, unplanned 50 and
        // special 20 in the same period give 170.
        EntryOf(item.GetPostPrd()).AddSpecAmount(item.GetOrDp());
        break;
      case KXValueEffect::kManualUnplanned:
        EntryOf(item.GetPostPrd()).AddSpecAmount(item.GetUnDp());
        break;
      case KXValueEffect::kManualSpecial:
        EntryOf(item.GetPostPrd()).AddSpecAmount(item.GetSpDp());
        break;
      case KXValueEffect::kWriteUpAPC:
      case KXValueEffect::kParameterChange:
      case KXValueEffect::kNone:
        scope.LogDbg0("Uncovered transaction type: %s", TrnsIDToString(*type));
        break;
    }
  }
  return scope.GetReturnValue();
}

HRESULT CKXFixedAssetDeprValuesBP::calcValuesDeltaByTransfers() {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetDeprValuesBP::calcValuesDeltaByTransfers",
                                     GetLogContext(), false, S_OK);
  if (transfer_items_ == nullptr) return scope.GetReturnValue();
  CKXTransactionLineItemCntr item;
  for (transfer_items_->First(); !transfer_items_->EoF(); transfer_items_->Next()) {
    transfer_items_->GetData(item);
    if (item.GetCanceled() || item.GetDprArID() != dpr_ar_id_ || item.GetTrnfAsst().empty()) {
      continue;
    }
    // As with the asset's own transfers, this only ensures an entry for the posting period and
    // changes no amount.
    if (KXItemMovesValuesToReceiver(item.GetTrnsID(), scope)) EntryOf(item.GetPostPrd());
  }
  return scope.GetReturnValue();
}

HRESULT CKXFixedAssetDeprValuesBP::calcValuesDeltaByPlan(bool withTimeRanges) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetDeprValuesBP::calcValuesDeltaByPlan",
                                     GetLogContext(), false, S_OK);
  // Planned amounts come from the period rows in posted_, which carry plan and actual side by
  // side, and not from plan_ or period_plan_.
  if (posted_ == nullptr) return scope.GetReturnValue();
  for (posted_->First(); !posted_->EoF(); posted_->Next()) {
    if (!IsRowOf(*posted_, dpr_ar_id_, asset_, fis_year_)) continue;
    CKXDeprValuesPeriod& entry = EntryOf(posted_->GetPeriod());
    // Several rows of one period add up: rows of 60 and 40 give a plan of 100 and, with time
    // ranges, two ranges of 60 and 40.
    entry.AddOrdDeprPlan(posted_->GetOrDpPlan());
    entry.AddSpecDeprPlan(posted_->GetSpDpPlan());
    if (withTimeRanges) {
      CKXDeprValueInTimeRange range;
      range.SetDateFrom(posted_->GetDateFrom());
      range.SetDateTo(posted_->GetDateTo());
      // A range carries the row's ordinary plan only; its special plan is found just in the
      // period's total.
      range.SetAmount(posted_->GetOrDpPlan());
      range.SetCode(posted_->GetSpDpKey());
      entry.AddTimeRange(range);
    }
  }
  return scope.GetReturnValue();
}

HRESULT CKXFixedAssetDeprValuesBP::calcValuesDeltaByPostedPlan() {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetDeprValuesBP::calcValuesDeltaByPostedPlan",
                                     GetLogContext(), false, S_OK);
  if (posted_ == nullptr) return scope.GetReturnValue();
  for (posted_->First(); !posted_->EoF(); posted_->Next()) {
    if (!IsRowOf(*posted_, dpr_ar_id_, asset_, fis_year_)) continue;
    CKXDeprValuesPeriod& entry = EntryOf(posted_->GetPeriod());
    entry.AddOrdDeprPosted(posted_->GetOrDpAct());
    entry.AddSpecDeprPosted(posted_->GetSpDpAct());
  }
  return scope.GetReturnValue();
}

HRESULT CKXFixedAssetDeprValuesBP::GetPostedDeprValues(const CboFisYear& fisYear,
                                                       const CNQDateTime& date, long dprArID,
                                                       CNQCurrency& ordinary,
                                                       CNQCurrency& special) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetDeprValuesBP::GetPostedDeprValues",
                                     GetLogContext(), false, S_OK);
  // Cleared first, so both amounts are zero whenever the call fails.
  ordinary = CNQCurrency();
  special = CNQCurrency();
  if (FAILED(computeAssetValue(fisYear.GetCategory(), dprArID))) {
    scope.LogError("error when get the posted depreciation");
    // S_FALSE passes a SUCCEEDED test, so callers have to compare the result with S_OK to notice a
    // failure.
    return scope.SetReturnValue(S_FALSE);
  }
  const HRESULT result = KXGuardedStep(scope, [&]() -> HRESULT {
    const long m = fisYear.GetPeriodNumByDate(date);
    // m counts the periods up to and including the one that holds the date, so i == m - 1 is the
    // date's own period; the entry count is a second bound.
    for (long i = 0; i < m && i < GetPeriodCount(); ++i) {
      const CKXDeprValuesPeriod& entry = *periods_[static_cast<std::size_t>(i)];
      if (entry.GetOrdDeprPosted() < entry.GetOrdDeprPlan()) {
        CNQCurrency pending = entry.GetOrdDeprPlan() - entry.GetOrdDeprPosted();
        CboOFPR period;
        // The date's own period counts only by days: 310 pending, with 15 days counted to the date
        // in a period of 31, gives 310 * 15 / 31 = 150. If the period is not found, its full
        // amount counts.
        if (i == m - 1 && fisYear.GetPeriodByNum(entry.GetPeriod(), period)) {
          pending =
              CNQCurrency::MulDiv(pending, CNQCurrency(date.GetDayCountFrom(period.GetFRefDate())),
                                  CNQCurrency(period.GetDayCount()));
        }
        ordinary += pending;
      } else {
        // A fully posted period: what was pending before it does not count.
        ordinary = CNQCurrency();
      }
      // Special depreciation is neither cut to days nor restarted, so a period posted above its
      // plan offsets others; a total below zero is raised to zero at the end.
      special += entry.GetSpecDeprPlan() - entry.GetSpecDeprPosted();
    }
    return S_OK;
  });
  // The step itself returns only S_OK, so a failure comes from the guard around it; partial sums
  // are dropped.
  if (FAILED(result)) {
    ordinary = CNQCurrency();
    special = CNQCurrency();
    scope.LogError("error when get the posted depreciation");
    return scope.SetReturnValue(S_FALSE);
  }
  if (ordinary < CNQCurrency()) ordinary = CNQCurrency();
  if (special < CNQCurrency()) special = CNQCurrency();
  return scope.GetReturnValue();
}

// The output containers are not emptied here: amounts at the same position are overwritten, while
// line items are appended. Pass empty ones to get this asset's values alone.
HRESULT CKXFixedAssetDeprValuesBP::getDeprInRetrYear(
    const CboFisYear& fisYear, const CNQDateTime& date, long dprArID, KXAmountsByPeriod& ordinary,
    KXAmountsByPeriod& special, KXLineItemList& items410, KXLineItemList& items420,
    DeprAmountsByKey& rangesByKey) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetDeprValuesBP::getDeprInRetrYear",
                                     GetLogContext(), false, S_OK);
  if (FAILED(computeAssetDeprPlanValue(fisYear.GetCategory(), dprArID))) {
    scope.LogError("error when get the posted depreciation");
    return scope.SetReturnValue(S_FALSE);
  }
  const long m = fisYear.GetPeriodNumByDate(date);
  for (long i = 0; i < m && i < GetPeriodCount(); ++i) {
    const CKXDeprValuesPeriod& entry = *periods_[static_cast<std::size_t>(i)];
    ordinary[i] = entry.GetOrdDeprPlan();
    special[i] = entry.GetSpecDeprPlan();
    // A single range would only repeat the period's total, so ranges are passed on only for
    // periods with at least two. Their key counts from 1, the amount maps from 0.
    if (entry.GetTimeRangeCount() > 1) {
      rangesByKey.Add(CKXDeprKeyByPeriod(entry.GetAsstNum(), dprArID, i + 1),
                      entry.GetTimeRanges());
    }
  }
  // These items are not limited by the date: the lists take the manual ordinary and unplanned
  // items of the whole year in this area.
  if (own_items_ != nullptr) {
    CKXTransactionLineItemCntr item;
    for (own_items_->First(); !own_items_->EoF(); own_items_->Next()) {
      own_items_->GetData(item);
      if (item.GetCanceled() || item.GetDprArID() != dprArID) continue;
      const std::optional<KXTransactionType> type = KXTransactionTypeOf(item.GetTrnsID(), scope);
      if (!type) continue;
      switch (KXValueEffectOf(*type)) {
        case KXValueEffect::kManualOrdinary:
          items410.push_back(item);
          break;
        case KXValueEffect::kManualUnplanned:
          items420.push_back(item);
          break;
        // Known kinds that the two lists do not take are passed over silently; only parameter
        // changes and kinds without a value effect are logged.
        case KXValueEffect::kAcquisition:
        case KXValueEffect::kWriteUpAPC:
        case KXValueEffect::kRetirement:
        case KXValueEffect::kTransfer:
        case KXValueEffect::kManualSpecial:
          break;
        case KXValueEffect::kParameterChange:
        case KXValueEffect::kNone:
          scope.LogDbg0("Uncovered transaction type: %s", TrnsIDToString(*type));
          break;
      }
    }
  }
  return scope.GetReturnValue();
}
