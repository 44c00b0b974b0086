/*
 * Turns an asset's year-start values, line items and depreciation plan into the inputs of the
 * value matrix for one fiscal year, area and date range. Selecting a year loads its items and
 * plan; each computation then sorts the amounts into deltas before and inside the range, which the
 * extended calculator copies into the matrix to derive the totals. The passes over the items must
 * run before the plan, because they find out whether items after the key date were left out. The
 * selected year, area and key dates decide whether work is repeated, so replacing a data source
 * clears them.
 */
#include "addon/depreciation/asset_values.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "addon/assets/asset_documents.h"
#include "addon/assets/asset_line_item_rows.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/base/allocation.h"
#include "addon/base/common.h"
#include "addon/config/asset_mode.h"
#include "addon/config/asset_trans_types.h"
#include "addon/depreciation/depr_errors.h"
#include "addon/depreciation/depr_period_split.h"
#include "addon/depreciation/depr_value_set.h"
#include "addon/depreciation/depr_year_share.h"
#include "addon/depreciation/planned_depreciation.h"
#include "addon/depreciation/posted_depreciation.h"
#include "addon/depreciation/stored_slice.h"
#include "addon/hostdata/fiscal_year_cache.h"
#include "addon/hostdata/host_fiscal_years.h"

using HmxUtilities::CboFisYear;
using HmxUtilities::CboOFPR;

namespace {

// A date that is given: neither null nor invalid.
bool IsSet(const CNQDateTime& date) { return !date.IsNull() && date.IsValid(); }

// Both null, or both set and the same day.
bool SameDate(const CNQDateTime& a, const CNQDateTime& b) {
  // Two null dates match, so a repeated call without a key date is recognised as the same
  // selection. A null date against a set one, or an invalid date, does not match and leads to a
  // new computation.
  if (a.IsNull() && b.IsNull()) return true;
  return IsSet(a) && IsSet(b) && a.DateOnly() == b.DateOnly();
}

// An acquisition changes APC and quantity only; it brings no depreciation into the deltas.
void AddAcquisition(KXAssetValueDeltas& deltas, const CKXTransactionLineItemCntr& item) {
  deltas.APCAcquisition += item.GetAPC();
  deltas.QtyAcquisition += item.GetQty();
}

void AddRetirement(KXAssetValueDeltas& deltas, const CKXTransactionLineItemCntr& item) {
  deltas.APCRetirement += item.GetAPC();
  deltas.OrdDeprRetirement += item.GetOrDp();
  deltas.UnpDeprRetirement += item.GetUnDp();
  deltas.QtyRetirement += item.GetQty();
  // The special depreciation the retirement took leaves the asset, each key's share from its
  // pool, apart from the range's own.
  const CKXSpecialDepreciation retired = CKXSpecialDepreciation::OfLineItem(item);
  deltas.SpecDepr.Add(retired);
  // The same amount goes into the pools and into this separate total. doCompute subtracts the
  // total from the pools again to get the range's own special depreciation, so the two must change
  // together.
  deltas.SpecDeprRetirement += retired.Total();
}

// A transfer's amounts; the receiving asset counts them with reversed sign.
void AddTransfer(KXAssetValueDeltas& deltas, const CKXTransactionLineItemCntr& item,
                 bool receiver) {
  // One item serves both sides. With APC -1000 and ordinary depreciation -200 it lowers the giving
  // asset by these amounts and raises the receiver by 1000 and 200.
  const CNQCurrency sign = receiver ? CNQCurrency(-1) : CNQCurrency(1);
  deltas.APCTransfer += item.GetAPC() * sign;
  deltas.OrdDeprTransfer += item.GetOrDp() * sign;
  deltas.UnpDeprTransfer += item.GetUnDp() * sign;
  deltas.QtyTransfer += item.GetQty() * sign;
  // The special depreciation the transfer moved, each key's share to its pool, apart from the
  // range's own.
  const CKXSpecialDepreciation moved = CKXSpecialDepreciation::OfLineItem(item);
  deltas.SpecDepr.Add(moved, sign);
  // The pools and this total need the same sign, or the subtraction in doCompute would leave a
  // remainder in the special depreciation of the range.
  deltas.SpecDeprTransfer += moved.Total() * sign;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CKXFixedAssetValues

CKXFixedAssetValues::CKXFixedAssetValues(const ICompanyPtr& company, const std::string& asset)
    : CKXFixedAssetValues(company, asset, {}) {}

// Given rows take the place of a read: the year values are loaded here only when no rows are
// given. An empty asset number is refused with an exception.
CKXFixedAssetValues::CKXFixedAssetValues(const ICompanyPtr& company, const std::string& asset,
                                         const std::vector<CKXFixedAssetsCntrValuesEx>& storedRows)
    : CNQBusinessObject(company), asset_(asset) {
  CLogBase<CReturnValue<void>> scope("CKXFixedAssetValues::CKXFixedAssetValues", GetLogContext(),
                                     false);
  if (asset.empty()) {
    scope.LogError("No asset number specified!");
    throw std::invalid_argument("No asset number specified!");
  }
  // As a read gives them: the stored fields only.
  for (const CKXFixedAssetsCntrValuesEx& row : storedRows) {
    CKXFixedAssetsCntrValuesEx stored;
    // Assign sees the row as its base class, so what the derived class adds keeps the value of a
    // fresh row.
    stored.Assign(static_cast<const CKXFixedAssetsCntrValues&>(row));
    stored_rows_.push_back(stored);
  }
  if (stored_rows_.empty()) loadYearValues(asset);
}

CKXFixedAssetValues::~CKXFixedAssetValues() = default;

// Searches the given rows by year and area and takes the first match. Without a match it asks the
// loaded year values, so the given rows need not cover each year and area. E_FAIL means that the
// year values could not be loaded.
HRESULT CKXFixedAssetValues::SelectedYearValues(CKXFixedAssetsCntrValuesEx& row) {
  for (const CKXFixedAssetsCntrValuesEx& stored : stored_rows_) {
    if (stored.GetFisYear() != fis_year_ || stored.GetDprArID() != dpr_ar_id_) continue;
    row = stored;
    return S_OK;
  }
  // Loading is put off to this point only when rows were given. With no given rows it has been
  // tried before, and a failed attempt is not repeated here.
  if (year_values_ == nullptr && !stored_rows_.empty()) loadYearValues(asset_);
  return year_values_ == nullptr ? E_FAIL : year_values_->getYearValue(fis_year_, dpr_ar_id_, row);
}

// Clears what one computation sums up, later_items_ included, and leaves the loaded sets alone.
// The passes add to the deltas, so without this the amounts of a previous area would remain in
// them.
void CKXFixedAssetValues::ResetAccumulators() {
  later_items_ = false;
  range_ = KXAssetValueDeltas();
  before_ = KXAssetValueDeltas();
  ord_on_acq_ = CNQCurrency();
  ord_depr_ = CNQCurrency();
  spec_acc_begin_ = CNQCurrency();
}

// Drops what belongs to the selected year, including the posted plan and the fiscal year kept for
// its periods. given_items_ and given_plan_ are not touched, so they outlast a change of year.
void CKXFixedAssetValues::UnloadYearSets() {
  own_items_.reset();
  transfer_items_.reset();
  given_own_.clear();
  given_transfer_.clear();
  given_selected_ = false;
  plan_.reset();
  posted_.reset();
  period_year_.reset();
}

// selectFisYear skips loading when the year is unchanged. Emptying fis_year_ is therefore what
// makes the next computation fetch items and plan afresh.
void CKXFixedAssetValues::clearSelection() {
  fis_year_.clear();
  dpr_ar_id_ = 0;
  key_date_.Clear();
  key_date2_.Clear();
}

HRESULT CKXFixedAssetValues::loadYearValues(const std::string& asset) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetValues::loadYearValues", GetLogContext(), false,
                                     S_OK);
  // Resetting first means that a failed read leaves year_values_ null, which SelectedYearValues
  // answers with E_FAIL. The exception itself is not passed on.
  year_values_.reset();
  try {
    // The values only read the rows.
    year_values_ =
        std::make_unique<CKXFixedAssetYearValues>(GetCompany(), asset, KXYearRowsUse::kReadOnly);
  } catch (...) {
    scope.LogError("Loading of year values failed! Asset=%s.", asset);
    return scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

// Prepares two sets for the year: the items posted on the asset and those it receives by transfer.
// When line items were given, both sets are picked from them and nothing is read.
HRESULT CKXFixedAssetValues::loadTransactions(const std::string& asset,
                                              const std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetValues::loadTransactions", GetLogContext(),
                                     false, S_OK);
  if (given_items_) {
    given_own_ = given_items_->PostedOrReceived(fisYear, false);
    given_transfer_ = given_items_->PostedOrReceived(fisYear, true);
    // ForEachItem goes by this flag and not by the size of the sets, because an asset may well
    // have no items in the year.
    given_selected_ = true;
    return scope.GetReturnValue();
  }
  // A failed read leaves its set null and turns the result into E_FAIL, but the other set is still
  // tried, so that each failure is logged.
  for (bool transfer : {false, true}) {
    std::unique_ptr<CKXTransactionLineItems>& items = transfer ? transfer_items_ : own_items_;
    items.reset();
    try {
      items = std::make_unique<CKXTransactionLineItems>(GetCompany(), asset, fisYear, transfer);
    } catch (...) {
      scope.LogError("Loading of transactions failed! Asset=%s, FisYear=%s.", asset, fisYear);
      scope.SetReturnValue(E_FAIL);
    }
  }
  return scope.GetReturnValue();
}

HRESULT CKXFixedAssetValues::loadPlannedDepr(const std::string& asset, const std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetValues::loadPlannedDepr", GetLogContext(), false,
                                     S_OK);
  plan_.reset();
  posted_.reset();
  // A given plan of the year is not read; the posted plan is read when a part of the year
  // counts it.
  if (given_plan_year_ == fisYear) return scope.GetReturnValue();
  try {
    // If this throws, plan_ stays null and the E_FAIL returned below stops computeAssetValue
    // before calcValues.
    plan_ = std::make_unique<CKXDeprValuesPlan>(GetCompany(), asset, fisYear);
  } catch (...) {
    scope.LogError(
        "Loading of planned depreciaton from from table KX_ODPVN failed! Asset=%s, "
        "FisYear=%s.",
        asset, fisYear);
    scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

HRESULT CKXFixedAssetValues::LoadPostedPlan() {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetValues::loadPlannedDepr", GetLogContext(), false,
                                     S_OK);
  // The posted plan is kept until UnloadYearSets drops it, so several areas or ranges of one year
  // share one read. After a failure posted_ is still null and the next call tries again.
  if (posted_ != nullptr) return scope.GetReturnValue();
  try {
    posted_ = std::make_unique<CKXDeprValuesPosted>(GetCompany(), asset_, fis_year_);
  } catch (...) {
    scope.LogError(
        "Loading of planned depreciaton from from table KX_ODPV failed! Asset=%s, "
        "FisYear=%s.",
        asset_, fis_year_);
    scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

// Switches the loaded data to another year. The plan is loaded only after the line items
// succeeded, and the first failure is returned.
HRESULT CKXFixedAssetValues::selectFisYear(const std::string& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetValues::selectFisYear", GetLogContext(), false,
                                     S_OK);
  if (fisYear == fis_year_) return scope.GetReturnValue();
  // The year is stored before loading, so it stays selected after a failure and a further call
  // with it would return at once. A caller that gets a failure has to call clearSelection, as
  // CKXFixedAssetCalculatorExtended does.
  fis_year_ = fisYear;
  ResetAccumulators();
  UnloadYearSets();
  HRESULT result = loadTransactions(asset_, fisYear);
  if (SUCCEEDED(result)) result = loadPlannedDepr(asset_, fisYear);
  return scope.SetReturnValue(result);
}

HRESULT CKXFixedAssetValues::selectDeprArea(long dprArID) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetValues::selectFisYear", GetLogContext(), false,
                                     S_OK);
  // Nothing is loaded here: the passes pick the area's rows by dpr_ar_id_, so one year's sets
  // serve one area after another.
  dpr_ar_id_ = dprArID;
  return scope.GetReturnValue();
}

HRESULT CKXFixedAssetValues::selectKeyDate(const CNQDateTime& keyDate,
                                           const CNQDateTime& keyDate2) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetValues::selectKeyDate", GetLogContext(), false,
                                     S_OK);
  key_date_ = keyDate;
  // The first date limits the planned depreciation and the second one cuts off the line items.
  // Without a second date both use the first.
  key_date2_ = IsSet(keyDate2) ? keyDate2 : keyDate;
  return scope.GetReturnValue();
}

HRESULT CKXFixedAssetValues::computeAssetValue(const std::string& fisYear, long dprArID,
                                               const CNQDateTime& keyDate,
                                               const CNQDateTime& keyDate2,
                                               const CNQDateTime& rangeStart,
                                               const CNQDateTime& rangeEnd) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetValues::computeAssetValue", GetLogContext(),
                                     false, S_OK);
  const HRESULT result = KXGuardedStep(scope, [&]() -> HRESULT {
    // Cached while a long job or a report over many assets has the cache on.
    const std::shared_ptr<CboFisYear> year = GetFiscalYearByCategory(GetCompany(), fisYear);
    year_start_ = year ? year->GetStartDate() : CNQDateTime();
    year_end_ = year ? year->GetEndDate() : CNQDateTime();
    // A range with either end missing stands for the whole year; a single given end is not used.
    if (rangeStart.IsNull() || rangeEnd.IsNull()) {
      range_start_ = year_start_;
      range_end_ = year_end_;
    } else {
      range_start_ = rangeStart;
      range_end_ = rangeEnd;
    }
    // The year goes first because changing it loads the sets that calcValues walks through, and
    // calcValues also needs the area and the key dates in place.
    HRESULT step = selectFisYear(fisYear);
    if (FAILED(step)) return step;
    selectDeprArea(dprArID);
    selectKeyDate(keyDate, keyDate2);
    return calcValues();
  });
  return scope.SetReturnValue(result);
}

// Computes the deltas for the current selection. Each pass runs only after the one before it
// returned S_OK, and the plan comes last because it depends on later_items_, which Counts sets
// during the two item passes.
HRESULT CKXFixedAssetValues::calcValues() {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetValues::calcValues", GetLogContext(), false,
                                     S_OK);
  ResetAccumulators();
  year_values_row_.Clear();
  HRESULT result = SelectedYearValues(year_values_row_);
  // S_FALSE is a success code to FAILED, so it needs its own test ahead of that one; otherwise the
  // passes would run without a year row.
  if (result == S_FALSE) {
    scope.LogError("No data available!");
  } else if (FAILED(result)) {
    scope.LogError("Invalid data of asset's year value!");
  } else {
    // The year row holds the accumulated special depreciation in three parts; the matrix takes
    // their sum.
    spec_acc_begin_ = year_values_row_.GetSpDpAcc1() + year_values_row_.GetSpDpAcc2() +
                      year_values_row_.GetSpDpAcc3();
    result = calcValuesDeltaByPostings();
    if (result == S_OK) result = calcValuesDeltaByTransfers();
    if (result == S_OK) {
      // Only days are compared, so a time of day cannot turn a whole year into a part of one. The
      // whole year takes the plan, which can be cut at the key date; a part takes the posted plan,
      // whose rows are placed by their dates.
      const bool wholeYear = range_start_.DateOnly() == year_start_.DateOnly() &&
                             range_end_.DateOnly() == year_end_.DateOnly();
      result = wholeYear ? calcValuesDeltaByPlan()
                         : calcValuesDeltaByPostedPlan(range_start_, range_end_);
    }
  }
  // Manual and planned amounts are joined here for the getter; doCompute takes the two separately
  // from the range deltas.
  ord_depr_ = range_.OrdDeprManual + range_.OrdDeprPlanned;
  return scope.SetReturnValue(result);
}

// Adds up by key the values at the start of the year, the changes before the range and those
// inside it. Retirements and transfers are included, since their shares were put into the same
// pools.
CKXSpecialDepreciation CKXFixedAssetValues::GetSpecialDeprAtKeyDate() const {
  CKXSpecialDepreciation at = CKXSpecialDepreciation::OfYearValues(year_values_row_);
  at.Add(before_.SpecDepr);
  at.Add(range_.SpecDepr);
  return at;
}

// Decides whether an item of either set takes part. Cancelled items and other areas are ruled out
// before the date is tested, so that only an item which would otherwise count can set
// later_items_. An item dated on the second key date itself still counts.
bool CKXFixedAssetValues::Counts(const CKXTransactionLineItemCntr& item) {
  if (item.GetCanceled() || item.GetDprArID() != dpr_ar_id_) return false;
  // Documents need not come in date order: a later item may still be dated before the cut.
  if (IsSet(key_date2_) && item.GetPostDate().DateOnly() > key_date2_.DateOnly()) {
    later_items_ = true;
    return false;
  }
  return true;
}

// A different source can change the result for the same year, area and dates, so the selection is
// cleared and the next call computes again.
void CKXFixedAssetValues::SetPlanUpTo(KXPlanUpTo source) {
  plan_up_to_ = std::move(source);
  clearSelection();
}

void CKXFixedAssetValues::UseLineItems(std::shared_ptr<const CKXAssetLineItemRows> items) {
  given_items_ = std::move(items);
  // The given items are picked up in loadTransactions, which selectFisYear reaches only when the
  // year differs from the selected one. Clearing the year ensures that.
  clearSelection();
}

// Holds the plan of one year: a further call replaces it, and loadPlannedDepr still reads the
// stored plan for other years.
void CKXFixedAssetValues::UsePlan(const std::string& fisYear,
                                  std::vector<CKXDeprValuesCntr> rows) {
  given_plan_year_ = fisYear;
  given_plan_ = std::move(rows);
  clearSelection();
}

// Walks either the given or the loaded items, so that the passes need not know the source. A set
// that was not loaded is treated as having no items.
void CKXFixedAssetValues::ForEachItem(
    bool transfer, const std::function<void(const CKXTransactionLineItemCntr&)>& visit) {
  if (given_selected_) {
    for (const CKXTransactionLineItemCntr& item : transfer ? given_transfer_ : given_own_)
      visit(item);
    return;
  }
  CKXTransactionLineItems* items = transfer ? transfer_items_.get() : own_items_.get();
  if (items == nullptr) return;
  // One container is refilled for each row, so visit must not keep a reference to its argument.
  CKXTransactionLineItemCntr item;
  for (items->First(); !items->EoF(); items->Next()) {
    items->GetData(item);
    visit(item);
  }
}

// Picks the deltas for a posting day, both ends of the range included. For a range from 1 April to
// 30 June, 31 March goes to before_, 1 April and 30 June go to range_, and 1 July gives null,
// which callers have to check.
KXAssetValueDeltas* CKXFixedAssetValues::DeltasFor(const CNQDateTime& postDate) {
  const CNQDateTime day = postDate.DateOnly();
  if (day < range_start_.DateOnly()) return &before_;
  if (day <= range_end_.DateOnly()) return &range_;
  return nullptr;
}

HRESULT CKXFixedAssetValues::calcValuesDeltaByPostings() {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetValues::calcValuesDeltaByPostings",
                                     GetLogContext(), false, S_OK);
  ForEachItem(false, [&](const CKXTransactionLineItemCntr& item) {
    if (!Counts(item)) return;
    const std::optional<KXTransactionType> type = KXTransactionTypeOf(item.GetTrnsID(), scope);
    // An item without a recognised type is skipped, and the remaining items are still visited.
    if (!type) return;
    KXAssetValueDeltas* deltas = DeltasFor(item.GetPostDate());
    switch (KXValueEffectOf(*type)) {
      case KXValueEffect::kAcquisition:
        if (deltas != nullptr) AddAcquisition(*deltas, item);
        break;
      case KXValueEffect::kRetirement:
        if (deltas != nullptr) AddRetirement(*deltas, item);
        break;
      case KXValueEffect::kTransfer:
        if (deltas != nullptr) AddTransfer(*deltas, item, false);
        break;
      case KXValueEffect::kManualOrdinary:
        if (deltas != nullptr) deltas->OrdDeprManual += item.GetOrDp();
        break;
      case KXValueEffect::kManualUnplanned:
        if (deltas != nullptr) deltas->UnpDeprManual += item.GetUnDp();
        break;
      case KXValueEffect::kManualSpecial:
        // Manual special depreciation has no total of its own; it goes to the pool of its key,
        // where the planned amounts are added as well.
        if (deltas != nullptr) deltas->SpecDepr.Add(item.GetSpDpKey(), item.GetSpDp());
        break;
      // These kinds change no delta and are only logged, so the write-up amounts of the matrix
      // stay zero.
      case KXValueEffect::kWriteUpAPC:
      case KXValueEffect::kParameterChange:
      case KXValueEffect::kNone:
        scope.LogDbg0("Uncovered transaction type: %s", TrnsIDToString(*type));
        break;
    }
  });
  return scope.GetReturnValue();
}

// Adds what the asset receives from others. The items carry the amounts as posted for the giving
// asset, hence the receiver flag, which reverses the sign.
HRESULT CKXFixedAssetValues::calcValuesDeltaByTransfers() {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetValues::calcValuesDeltaByTransfers",
                                     GetLogContext(), false, S_OK);
  ForEachItem(true, [&](const CKXTransactionLineItemCntr& item) {
    // Counts stands first so that a later item is noted in this pass too, whatever the following
    // tests would say about it.
    if (!Counts(item) || item.GetTrnfAsst().empty()) return;
    if (!KXItemMovesValuesToReceiver(item.GetTrnsID(), scope)) return;
    KXAssetValueDeltas* deltas = DeltasFor(item.GetPostDate());
    if (deltas != nullptr) AddTransfer(*deltas, item, true);
  });
  return scope.GetReturnValue();
}

// Gives the part of a row's ordinary plan that falls up to the first key date: all of it without a
// key date or when the slice ended before, nothing when the slice begins later. In between it
// takes a share by fiscal periods, by months or by days, depending on the basis.
CNQCurrency CKXFixedAssetValues::PlannedUpToKeyDate(const CKXDeprValuesCntr& row,
                                                    const std::string& basis) {
  const CNQCurrency planned = row.GetOrDpPlan();
  const CNQDateTime from = row.GetRefFrom().DateOnly();
  const CNQDateTime to = row.GetRefTo().DateOnly();
  const CNQDateTime key = key_date_.DateOnly();
  if (!IsSet(key_date_) || key > to) return planned;
  if (key < from) return CNQCurrency();
  const bool byMonths = basis == "MB";
  const CboFisYear* year = byMonths ? PeriodYear(row.GetFisYear()) : nullptr;
  // A share by months does not fit a year whose periods are not months. The row is then turned
  // into a slice and split along the periods of the year. If the year is not found, the share by
  // months below applies.
  if (year != nullptr && !KXPeriodsAreMonths(*year)) {
    CLogBase<CReturnValue<void>> scope("CKXFixedAssetValues::PlannedUpToKeyDate", GetLogContext(),
                                       false);
    CKXDeprValueSet slices;
    KXAddStoredSlice({row.GetAsstNum(), row.GetFisYear(), row.GetDprArID(), from, to, {}, {},
                      planned, {}, {}},
                     *year, slices);
    return CKXDeprPeriodSplit::PlanEndingBy(*year, slices.GetItem(0), true, key, scope);
  }
  const long total = byMonths ? KXMonthsOfStretch(from, to) : to.GetDayCountFrom(from);
  const long part = byMonths ? KXMonthsOfStretch(from, key) : key.GetDayCountFrom(from);
  // With 1200 planned, a part of 3 and a total of 12, the result is 1200 * 3 / 12 = 300. A key
  // date on the last day makes part and total equal and yields the whole plan.
  return CNQCurrency::MulDiv(planned, CNQCurrency(part), CNQCurrency(total), 2);
}

void CKXFixedAssetValues::AddPlanRow(const CKXDeprValuesCntr& row, const std::string& basis) {
  // Special depreciation is not divided: it counts in full once the key date reaches the first day
  // of the slice. With 500 special planned from 1 January to 31 December, a key date of 1 January
  // already takes all 500, while the ordinary plan goes by its share.
  if (!IsSet(key_date_) || key_date_.DateOnly() >= row.GetRefFrom().DateOnly()) {
    if (!row.GetSpDpKey().empty() || !row.GetSpDpPlan().IsZero())
      range_.SpecDepr.Add(row.GetSpDpKey(), row.GetSpDpPlan());
  }
  range_.OrdDeprPlanned += PlannedUpToKeyDate(row, basis);
}

// Uses the first source that applies: plan_up_to_ when items after the key date were left out,
// then the given plan of this year, then the loaded one. The first goes ahead of the others
// because the amounts should follow from the postings that were counted.
HRESULT CKXFixedAssetValues::calcValuesDeltaByPlan() {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetValues::calcValuesDeltaByPlan", GetLogContext(),
                                     false, S_OK);
  // The basis is read with the first row of the area.
  std::optional<std::string> basis;
  const auto add = [&](const CKXDeprValuesCntr& row) {
    if (row.GetDprArID() != dpr_ar_id_) return;
    // Without a key date PlannedUpToKeyDate returns before it looks at the basis, so the setting
    // is not read and an empty text will do.
    if (!basis) basis = IsSet(key_date_) ? CKXAssetMode(GetCompany()).GetDeprCalc() : "";
    AddPlanRow(row, *basis);
  };
  if (later_items_ && plan_up_to_) {
    std::vector<CKXDeprValuesCntr> rows;
    const HRESULT computed = plan_up_to_(asset_, fis_year_, dpr_ar_id_, key_date2_, rows);
    if (FAILED(computed)) {
      scope.LogError("The plan of the postings up to the key date failed! Asset=%s, FisYear=%s.",
                     asset_, fis_year_);
      return scope.SetReturnValue(computed);
    }
    for (const CKXDeprValuesCntr& row : rows) add(row);
    return scope.GetReturnValue();
  }
  if (given_plan_year_ == fis_year_) {
    for (const CKXDeprValuesCntr& row : given_plan_) add(row);
    return scope.GetReturnValue();
  }
  if (plan_ == nullptr) return scope.GetReturnValue();
  for (plan_->First(); !plan_->EoF(); plan_->Next()) add(plan_->GetCntr());
  return scope.GetReturnValue();
}

// Keeps the fiscal year last asked for and fetches again when another is wanted or none was found.
// The pointer is borrowed from period_year_, so do not hold it across a call for another year.
const CboFisYear* CKXFixedAssetValues::PeriodYear(const std::string& fisYear) {
  if (period_year_ == nullptr || period_year_->GetCategory() != fisYear) {
    period_year_ = GetFiscalYearByCategory(GetCompany(), fisYear);
  }
  return period_year_.get();
}

// Finds the first day of the period that contains dateTo; the date is null when the year or the
// period is not found.
CNQDateTime CKXFixedAssetValues::PeriodStartOf(const std::string& fisYear,
                                               const CNQDateTime& dateTo) {
  const CboFisYear* year = PeriodYear(fisYear);
  if (year == nullptr) return CNQDateTime();
  CboOFPR period;
  return year->GetPeriodByDate(dateTo, period) ? period.GetFRefDate() : CNQDateTime();
}

// Places whole rows and divides none. For a range from 1 April to 30 June, a row for March goes to
// before_ and one for April to range_, while a row from 15 March to 15 April or one for July is
// left out. The key dates play no part here.
HRESULT CKXFixedAssetValues::calcValuesDeltaByPostedPlan(const CNQDateTime& rangeStart,
                                                         const CNQDateTime& rangeEnd) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetValues::calcValuesDeltaByPostedPlan",
                                     GetLogContext(), false, S_OK);
  if (FAILED(LoadPostedPlan())) return scope.SetReturnValue(E_FAIL);
  for (posted_->First(); !posted_->EoF(); posted_->Next()) {
    if (posted_->GetDprArID() != dpr_ar_id_) continue;
    const CNQDateTime dateTo = posted_->GetDateTo().DateOnly();
    // A row may lack its start date; the start of the period in which it ends is then used.
    const CNQDateTime start = IsSet(posted_->GetDateFrom())
                                  ? posted_->GetDateFrom()
                                  : PeriodStartOf(posted_->GetFisYear(), posted_->GetDateTo());
    KXAssetValueDeltas* deltas = nullptr;
    if (start.DateOnly() >= rangeStart.DateOnly() && dateTo <= rangeEnd.DateOnly()) {
      deltas = &range_;
    } else if (dateTo < rangeStart.DateOnly()) {
      deltas = &before_;
    }
    if (deltas == nullptr) continue;
    deltas->OrdDeprPlanned += posted_->GetOrDpPlan();
    if (!posted_->GetSpDpKey().empty() || !posted_->GetSpDpPlan().IsZero())
      deltas->SpecDepr.Add(posted_->GetSpDpKey(), posted_->GetSpDpPlan());
  }
  return scope.GetReturnValue();
}

// Reads the year values again and repeats the current selection. Rows given to the constructor are
// discarded, since SelectedYearValues would otherwise prefer them to the new ones; given line
// items and a given plan stay in use.
HRESULT CKXFixedAssetValues::refresh() {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetValues::refresh", GetLogContext(), false, S_OK);
  ResetAccumulators();
  UnloadYearSets();
  stored_rows_.clear();
  HRESULT result = loadYearValues(asset_);
  // The selection is copied because clearSelection empties it, and it has to be emptied: for an
  // unchanged year selectFisYear would return early and leave the sets just dropped unloaded.
  const std::string fisYear = fis_year_;
  const long dprArID = dpr_ar_id_;
  const CNQDateTime keyDate = key_date_;
  const CNQDateTime keyDate2 = key_date2_;
  clearSelection();
  if (SUCCEEDED(result)) {
    result = computeAssetValue(fisYear, dprArID, keyDate, keyDate2, CNQDateTime(), CNQDateTime());
  }
  return scope.SetReturnValue(result);
}

// ---------------------------------------------------------------------------------------------
// CKXFixedAssetCalculatorExtended

CKXFixedAssetCalculatorExtended::CKXFixedAssetCalculatorExtended(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asset)
    : CKXFixedAssetCalculatorExtended(company, asset, {}) {}

CKXFixedAssetCalculatorExtended::CKXFixedAssetCalculatorExtended(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asset,
    const std::vector<CKXFixedAssetsCntrValuesEx>& storedRows) {
  CLogBase<CReturnValue<void>> scope(
      "CKXFixedAssetCalculatorExtended::CKXFixedAssetCalculatorExtended", GetLogContext(), false);
  // Without the values every computation fails later on.
  KXTryAllocate(scope, "CKXFixedAssetValues", [&] {
    // If the constructor throws, the assignment does not take place and values_ stays null, which
    // is why the methods below test it.
    values_ = std::make_unique<CKXFixedAssetValues>(company, asset, storedRows);
  });
}

CKXFixedAssetCalculatorExtended::~CKXFixedAssetCalculatorExtended() = default;

HRESULT CKXFixedAssetCalculatorExtended::computeAssetValue(const std::string& fisYear, long dprArID,
                                                           const CNQDateTime& keyDate,
                                                           const CNQDateTime& keyDate2,
                                                           const CNQDateTime& rangeStart,
                                                           const CNQDateTime& rangeEnd) {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetCalculatorExtended::computeAssetValue",
                                     GetLogContext(), false, S_OK);
  if (values_ == nullptr) return scope.SetReturnValue(E_FAIL);
  // The missing second date is filled in just as selectKeyDate does it; otherwise a call with one
  // key date would not match the selection it made before.
  const CNQDateTime second = IsSet(keyDate2) ? keyDate2 : keyDate;
  if (fisYear == values_->GetSelectedFisYear() && dprArID == values_->GetSelectedDeprArea() &&
      SameDate(keyDate, values_->GetKeyDate()) && SameDate(second, values_->GetKeyDate2())) {
    return scope.GetReturnValue();
  }
  const HRESULT result =
      values_->computeAssetValue(fisYear, dprArID, keyDate, keyDate2, rangeStart, rangeEnd);
  if (FAILED(result)) {
    // Forget the failed selection, so that the same call computes again.
    values_->clearSelection();
    return scope.SetReturnValue(result);
  }
  return scope.SetReturnValue(doCompute());
}

// This and the next two setters pass a source on and do nothing without values. The matrix keeps
// its totals until the next computeAssetValue or refresh.
void CKXFixedAssetCalculatorExtended::SetPlanUpTo(KXPlanUpTo source) {
  if (values_ != nullptr) values_->SetPlanUpTo(std::move(source));
}

void CKXFixedAssetCalculatorExtended::UseLineItems(
    std::shared_ptr<const CKXAssetLineItemRows> items) {
  if (values_ != nullptr) values_->UseLineItems(std::move(items));
}

void CKXFixedAssetCalculatorExtended::UsePlan(const std::string& fisYear,
                                              std::vector<CKXDeprValuesCntr> rows) {
  if (values_ != nullptr) values_->UsePlan(fisYear, std::move(rows));
}

HRESULT CKXFixedAssetCalculatorExtended::refresh() {
  CLogBase<CReturnValue<long>> scope("CKXFixedAssetCalculatorExtended::refresh", GetLogContext(),
                                     false, S_OK);
  if (values_ == nullptr) return scope.SetReturnValue(E_FAIL);
  const HRESULT reloaded = values_->refresh();
  if (FAILED(reloaded))
    scope.LogError("Refresh of the asset's values failed: %s", xstrerror(reloaded));
  // The matrix is also rebuilt after a failed reload, so that it shows what values_ holds now and
  // not the totals from before.
  return scope.SetReturnValue(doCompute());
}

HRESULT CKXFixedAssetCalculatorExtended::doCompute() {
  // Needed before the setters: those for the accumulated unplanned and special depreciation add to
  // the amount, so a second run would count the beginning values twice.
  Reset();
  if (values_ == nullptr) return S_OK;
  const CKXFixedAssetValues& v = *values_;
  const KXAssetValueDeltas& range = v.GetRangeDeltas();
  const KXAssetValueDeltas& before = v.GetBeforeRangeDeltas();
  SetAPCBeginOfYear(v.GetBeginAPC());
  SetAPCOnAcquisition(range.APCAcquisition);
  SetAPCOnRetirement(range.APCRetirement);
  SetAPCOnTransfer(range.APCTransfer);
  SetPrevAPCOnAcquisition(before.APCAcquisition);
  SetPrevAPCOnRetirement(before.APCRetirement);
  SetPrevAPCOnTransfer(before.APCTransfer);
  SetPrevOrdDeprManual(before.OrdDeprManual);
  SetPrevOrdDeprPlanned(before.OrdDeprPlanned);
  SetPrevOrdDeprOnTransfer(before.OrdDeprTransfer);
  SetPrevOrdDeprOnRetirement(before.OrdDeprRetirement);
  SetPrevUnpDeprOnRetirement(before.UnpDeprRetirement);
  SetPrevUnpDeprOnTransfer(before.UnpDeprTransfer);
  SetPrevUnpDeprManual(before.UnpDeprManual);
  // One total is enough here, because the pools already contain the shares of retirements and
  // transfers. Ordinary and unplanned depreciation are handed over by kind instead.
  SetPrevSpecDepr(before.SpecDepr.Total());
  SetPrevQtyOnAcquisition(before.QtyAcquisition);
  SetPrevQtyOnRetirement(before.QtyRetirement);
  SetPrevQtyOnTransfer(before.QtyTransfer);
  SetQtyBeginOfYear(v.GetBeginQty());
  SetQtyOnAcquisition(range.QtyAcquisition);
  SetQtyOnRetirement(range.QtyRetirement);
  SetQtyOnTransfer(range.QtyTransfer);
  SetOrdDeprAccBegin(v.GetBeginOrDpAcc());
  SetUnpDeprAccBegin(v.GetBeginUnDpAcc());
  SetSpecDeprAccBegin(v.GetBeginSpDpAcc());
  SetOrdDeprOnAcquisition(v.GetOrdDeprOnAcquisition());
  SetOrdDeprOnRetirement(range.OrdDeprRetirement);
  SetUnpDeprOnRetirement(range.UnpDeprRetirement);
  SetSpecDeprOnRetirement(range.SpecDeprRetirement);
  SetOrdDeprOnTransfer(range.OrdDeprTransfer);
  SetUnpDeprOnTransfer(range.UnpDeprTransfer);
  SetSpecDeprOnTransfer(range.SpecDeprTransfer);
  // The order of these two matters: the first call replaces and the second adds. Planned 1000 and
  // manual 50 make 1050, while the other order would lose the 50.
  SetOrdDeprOfYear(range.OrdDeprPlanned);
  AddOrdDeprOfYear(range.OrdDeprManual);
  SetUnpDeprOfYear(range.UnpDeprManual);
  // The pools include what retirements and transfers moved, which the matrix counts separately.
  // With 100 planned and -30 on a retirement the pool total is 70, and 70 - (-30) - 0 gives back
  // the 100 of the range.
  SetSpecDeprOfYear(range.SpecDepr.Total() - range.SpecDeprRetirement - range.SpecDeprTransfer);
  Compute();
  return S_OK;
}

namespace {
// Getters that return a reference need an object that outlives the call when there are no values;
// these two serve for that.
const CNQCurrency kZero;
const CKXSpecialDepreciation kNoSpecDepr;
}  // namespace

std::string CKXFixedAssetCalculatorExtended::GetAssetNum() const {
  return values_ == nullptr ? std::string() : values_->GetAssetNum();
}
const CNQCurrency& CKXFixedAssetCalculatorExtended::GetBeginOrDpAcc() const {
  return values_ == nullptr ? kZero : values_->GetBeginOrDpAcc();
}
const CNQCurrency& CKXFixedAssetCalculatorExtended::GetBeginUnDpAcc() const {
  return values_ == nullptr ? kZero : values_->GetBeginUnDpAcc();
}
const CNQCurrency& CKXFixedAssetCalculatorExtended::GetBeginSpDpAcc() const {
  return values_ == nullptr ? kZero : values_->GetBeginSpDpAcc();
}
const CNQCurrency& CKXFixedAssetCalculatorExtended::GetRetirementOrDp() const {
  return values_ == nullptr ? kZero : values_->GetRetirementOrDp();
}
const CNQCurrency& CKXFixedAssetCalculatorExtended::GetRetirementUnDp() const {
  return values_ == nullptr ? kZero : values_->GetRetirementUnDp();
}
const CNQCurrency& CKXFixedAssetCalculatorExtended::GetOrdinaryDepr() const {
  return values_ == nullptr ? kZero : values_->GetOrdinaryDepr();
}
const CNQCurrency& CKXFixedAssetCalculatorExtended::GetPlanDeprOfYear() const {
  return values_ == nullptr ? kZero : values_->GetPlanDeprOfYear();
}
const CNQCurrency& CKXFixedAssetCalculatorExtended::GetUnplannedDepr() const {
  return values_ == nullptr ? kZero : values_->GetUnplannedDepr();
}
const CKXSpecialDepreciation& CKXFixedAssetCalculatorExtended::GetSpecialDeprByKey() const {
  return values_ == nullptr ? kNoSpecDepr : values_->GetSpecialDeprByKey();
}
CKXSpecialDepreciation CKXFixedAssetCalculatorExtended::GetSpecialDeprAtKeyDate() const {
  return values_ == nullptr ? CKXSpecialDepreciation() : values_->GetSpecialDeprAtKeyDate();
}
// Prefers the first key among the entries of GetSpecialDeprByKey and falls back to the first key
// of the year row when none of them has one.
std::string CKXFixedAssetCalculatorExtended::GetSpecialDeprKey() const {
  for (const CKXSpecialDepreciation::Entry& entry : GetSpecialDeprByKey().Entries()) {
    if (!entry.key.empty()) return entry.key;
  }
  // The loop above copes with missing values by itself, but the year row is read directly from
  // values_.
  if (values_ == nullptr) return std::string();
  return values_->GetYearValuesRow().GetSpDpKey1();
}

CNQCurrency CKXFixedAssetCalculatorExtended::GetSpecialDepr() const {
  return GetSpecialDeprByKey().Total();
}

const CKXFixedAssetsCntrValuesEx& CKXFixedAssetCalculatorExtended::GetYearValuesRow() const {
  // Being static, the empty row is still valid after the return, so the reference may be used like
  // one from values_.
  static const CKXFixedAssetsCntrValuesEx kNone;
  return values_ ? values_->GetYearValuesRow() : kNone;
}
