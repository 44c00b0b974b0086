/*
 * Computes an asset's depreciation for an area over the loaded fiscal years and refreshes its
 * salvage value and stored plan. CalcDeprByArea loads periods and line items, then CalcYears
 * builds a value set per year and carries its last slice into the next year's parameters and
 * values. The data comes from the asset object or, while rows_ is set, from rows handed in, and
 * the row helpers hide which. UpdateDeprOf updates the salvage value, computes and saves the
 * areas, then may roll into following years. The asset object's current fiscal year is shared
 * state that many methods move.
 */
#include "addon/depreciation/depr_calculator.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "addon/assets/asset_documents.h"
#include "addon/assets/asset_line_item_rows.h"
#include "addon/assets/asset_parameters.h"
#include "addon/assets/asset_year_values.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "addon/config/asset_mode.h"
#include "addon/config/depr_type_cache.h"
#include "addon/config/depreciation_areas.h"
#include "addon/depreciation/asset_rows.h"
#include "addon/depreciation/asset_values.h"
#include "addon/depreciation/depr_errors.h"
#include "addon/depreciation/depr_methods.h"
#include "addon/depreciation/depr_plan_store.h"
#include "addon/depreciation/depr_slices.h"
#include "addon/depreciation/depr_year_calculation.h"
#include "addon/depreciation/depreciation_messages.h"
#include "addon/depreciation/period_closing.h"
#include "addon/depreciation/planned_depreciation.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/hostdata/fiscal_year_cache.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "framework/languages.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "host/data/company.h"
#include "host/ui/application.h"
#include "platform/com_error.h"

using HmxUtilities::CboFisYear;
using HmxUtilities::CboFisYears;

namespace {

// The first row of the year and area, as the asset object's year rows find it.
template <class Rows>
auto* RowOfYear(Rows& rows, const std::string& fisYear, long area) {
  // The search goes in stored order, so the earlier of two rows with the same year and area wins.
  const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& row) {
    return row.GetDprArID() == area && row.GetFisYear() == fisYear;
  });
  // The pointer leads into the rows themselves and holds only until the vector grows or is
  // replaced.
  return found == rows.end() ? nullptr : &*found;
}

// In the rows worked a year is not looked at again once it is carried into the next: its row
// `found` (of `rows`) becomes the next year's where that year has none of its own. Null where a
// row is to be carried as a copy (the asset object's, a year without a row, a next year with one).
template <class Row>
Row* CarriedInPlace(KXAssetRows* asset, std::vector<Row> KXAssetRows::*rows, const Row* found,
                    const std::string& next, long area) {
  // `found` must point into the very vector that `rows` names, because its position is computed
  // from the vector's start below.
  if (asset == nullptr || found == nullptr) return nullptr;
  std::vector<Row>& held = asset->*rows;
  if (RowOfYear(held, next, area) != nullptr) return nullptr;
  // The offset turns the const pointer into a writable one to the same row. The caller then gives
  // that row the next year, after which a lookup of the old year no longer finds it.
  return &held[static_cast<std::size_t>(found - held.data())];
}

// The value held, or null.
template <class T>
T* OrNull(std::optional<T>& value) {
  return value ? &*value : nullptr;
}

// The parameters the year's last slice leaves to the next year, `row` the year's as read. The
// type the next year is computed by is the row's, as the year change carries it, or the type a
// change in the year set; not the type a declining method found the larger in this year (the
// next year weighs them again, its special depreciation beside them).
void CarryParams(const DeprValueSetItem& l, const std::string& next,
                 CKXFixedAssetsCntrParamsEx& row) {
  // This has to come before SetDprTypID below, since it compares the row's old type with the
  // slice's. If the type changed from A to B in the year, DprTypCa becomes B; if it stayed A and
  // DprTypCa is filled, that value is kept.
  if (row.GetDprTypID() != l.DprTypID || row.GetDprTypCa().empty()) row.SetDprTypCa(l.DprTypID);
  row.SetFisYear(next);
  row.SetDprDate(l.Start);
  row.SetDprTypID(l.DprTypID);
  row.SetUseLife(l.TUL);
  row.SetRemLife(l.RL);
  row.SetUseLifeC(l.UseLifeC);
}

// The year values the year's last slice leaves to the next year.
void CarryYearValues(const DeprValueSetItem& l, const std::string& next,
                     CKXFixedAssetsCntrValuesEx& row) {
  row.SetFisYear(next);
  row.SetAPC(l.APCTotal);
  // The ordinary depreciation planned for this year becomes part of the next year's accumulated
  // amount. With DprAcc 400, DprPlan 100 and the other terms 0, the next year opens with 500.
  // Unplanned depreciation is summed apart from it in the line below.
  row.SetOrDpAcc(l.DprAcc + l.DprAccRetm + l.DprAccTrns + l.DprManOrd + l.DprPlan + l.DprPlanPrv);
  row.SetUnDpAcc(l.DprUnpRetm + l.DprUnpTrns + l.DprManUnp);
  row.SetSpDpKey(l.SpDpKey);
  // Each key of the accumulated special depreciation with its sum over the records and what
  // retirements and transfers moved of it (rows stored without a key under the slice's key).
  CKXSpecialDepreciation carried = CKXSpecialDepreciation::OfRecord(l.SpecAccumulated);
  for (const CKXSpecDeprValue* record :
       {&l.SpecPreviousAuto, &l.SpecCurrentAuto, &l.SpecCurrentManual}) {
    const CKXSpecialDepreciation ofRecord = CKXSpecialDepreciation::OfRecord(*record);
    for (const CKXSpecialDepreciation::Entry& entry : ofRecord.Entries()) {
      // An entry with an empty key in these three records is skipped and adds nothing to the
      // carried sums.
      if (!entry.key.empty()) carried.Add(entry.key, entry.amount);
    }
  }
  // The moved amounts come after the records, and those without a key are first filed under the
  // slice's key, so that they meet the other amounts of that key before the sums are written to
  // the row.
  carried.Add(l.SpcMoved.WithUnkeyedUnder(l.SpDpKey));
  carried.ToYearValues(row);
}

// The type of an asset whose type cannot be found: cleared.
const CKXDeprTypesCntr& NoDeprType() {
  // Built once on first use and returned by reference, so a caller may keep the reference while it
  // works the items.
  static const CKXDeprTypesCntr none = [] {
    CKXDeprTypesCntr type;
    type.Clear();
    return type;
  }();
  return none;
}

// The period rules of `rules` overwrite those of `type`.
void TakePeriodRules(CKXDeprTypesCntr& type, const CKXDeprTypesCntr& rules) {
  // Only the fields listed here come from `rules`; whatever else the type holds stays its own. A
  // further period rule has to be added here, or merged types would keep the value of `type` for
  // it.
  type.SetRounding(rules.GetRounding());
  type.SetDeprTo(rules.GetDeprTo());
  type.SetPerAcq1(rules.GetPerAcq1());
  type.SetPerAcq2(rules.GetPerAcq2());
  type.SetPerRet(rules.GetPerRet());
  type.SetAcqPRTyp(rules.GetAcqPRTyp());
  type.SetSubPRTyp(rules.GetSubPRTyp());
  type.SetRtPRTyp(rules.GetRtPRTyp());
  type.SetDprRtMon(rules.GetDprRtMon());
  type.SetPerDpRev(rules.GetPerDpRev());
}

std::unique_ptr<CboFisYears> MakeFiscalYears(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                             const CLogScope& scope) {
  // Whatever the constructor throws is logged and leaves as _com_error(E_OUTOFMEMORY), so callers
  // have one kind of error to expect.
  try {
    return std::make_unique<CboFisYears>(company);
  } catch (...) {
    scope.LogError("Out of memory: CboFisYears");
    throw _com_error(E_OUTOFMEMORY);
  }
}

// The job's types when it shares them, else a cache of the calculator's own.
std::shared_ptr<CKXDeprTypeCache> TypesOf(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                          const KXDeprCalculatorSettings& settings,
                                          const CLogScope& scope) {
  // A shared cache is used as it is, and the language and country of the settings then play no
  // part. They matter only for a cache made here.
  if (settings.Types) return settings.Types;
  try {
    return std::make_shared<CKXDeprTypeCache>(company, settings.Language, settings.Country);
  } catch (...) {
    scope.LogError("Out of memory: CKXDeprTypes");
    throw _com_error(E_OUTOFMEMORY);
  }
}

// The area that posts to the ledger, looked up on the first call.
std::function<long()> LedgerAreaOf(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  // The closure keeps the company alive and remembers the area after the first lookup, a result of
  // 0 included. The memory belongs to the closure: a copy of the std::function made before the
  // first call looks the area up for itself.
  return [company, area = std::optional<long>()]() mutable {
    if (!area) area = KXGetDprAreaIDForGL(GetLogContext(), company);
    return *area;
  };
}

// Keeps the line items of the asset, once read, while it lives: one year of UpdateDepr, whose
// writes (salvage values, the stored plan) leave them as they are.
class KeptItems {
 public:
  // Clearing `read` forces one fresh read inside the object's lifetime. After that, both flags
  // being set lets ReadAssetItems return at once for the remaining areas of the year.
  KeptItems(bool& kept, bool& read) : kept_(kept) {
    kept_ = true;
    read = false;
  }
  // The read flag may stay set. Without the kept flag ReadAssetItems goes to the browser again
  // anyway.
  ~KeptItems() { kept_ = false; }
  KeptItems(const KeptItems&) = delete;
  KeptItems& operator=(const KeptItems&) = delete;

 private:
  bool& kept_;
};

}  // namespace

// The asset object stays the caller's and is held by plain pointer, so it must outlive the
// calculator. Calls move its current fiscal year and may position it on another asset.
CKXDeprCalculator::CKXDeprCalculator(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                     CKXBoFixedAssets& asset,
                                     const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                                     KXDeprCalculatorSettings settings)
    : CNQBusinessObject(company),
      company_(company),
      application_(application),
      settings_(std::move(settings)),
      asset_(&asset) {
  CLogBase<CReturnValue<void>> scope("CKXDeprCalculator::CKXDeprCalculator", GetLogContext(),
                                     false);
  // A lookup given in the settings is kept, which lets several calculators work with one that the
  // caller supplies.
  if (!settings_.GlAreaID) settings_.GlAreaID = LedgerAreaOf(company);
  fis_years_ = MakeFiscalYears(company, scope);
  types_ = TypesOf(company, settings_, scope);
}

// Same setup as above, but with an asset object of its own, which stands on no asset until
// InitMasterData positions it.
CKXDeprCalculator::CKXDeprCalculator(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                     const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                                     KXDeprCalculatorSettings settings)
    : CNQBusinessObject(company),
      company_(company),
      application_(application),
      settings_(std::move(settings)) {
  CLogBase<CReturnValue<void>> scope("CKXDeprCalculator::CKXDeprCalculator", GetLogContext(),
                                     false);
  if (!settings_.GlAreaID) settings_.GlAreaID = LedgerAreaOf(company);
  fis_years_ = MakeFiscalYears(company, scope);
  types_ = TypesOf(company, settings_, scope);
  try {
    own_asset_ = std::make_unique<CKXBoFixedAssets>(company, application);
  } catch (...) {
    scope.LogError("Out of memory: CKXBoFixedAssets");
    throw _com_error(E_OUTOFMEMORY);
  }
  // The rest of the class works through asset_ and does not need to know who owns the object.
  // UpdateDeprOfRead can therefore swap the pointer for one call without touching own_asset_.
  asset_ = own_asset_.get();
}

CKXDeprCalculator::~CKXDeprCalculator() {
  // The pointers asset_ and last_type_ may dangle once their owners are reset here.
  // FreeAssetTransactions can still run last because it touches nothing but the item members.
  virtual_items_.clear();
  own_asset_.reset();
  types_.reset();
  fis_years_.reset();
  FreeAssetTransactions();
}

// Takes ownership of the item, and a null one is refused with E_FAIL. Virtual items are worked in
// each year computed from then on. While one is held, NextYearStored answers false, so the
// simulated result is carried forward instead of the rows already stored for the next year.
HRESULT CKXDeprCalculator::AddVirtualItem(std::unique_ptr<CKXTransactionLineItemCntr> item) {
  if (!item) return E_FAIL;
  virtual_items_.push_back(std::move(item));
  return S_OK;
}

HRESULT CKXDeprCalculator::InitMasterData(const std::string& asstNum) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::InitMasterData", GetLogContext(), false);
  if (asstNum.empty()) {
    scope.LogDbg0("Fixed asset ID not specified");
    return scope.SetReturnValue(E_INVALIDARG);
  }
  // An asset object already standing on the asset is not read again, so rows changed in its memory
  // survive repeated calls, such as one per area.
  if (asset_->GetAsstNum() == asstNum) return scope.SetReturnValue(S_OK);
  return scope.SetReturnValue(asset_->Goto(asstNum));
}

HRESULT CKXDeprCalculator::InitPostingPeriods(const CNQDateTime& from, const CNQDateTime& to) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::InitPostingPeriods", GetLogContext(),
                                     false);
  // The last loaded range is remembered, and a call with the same two dates keeps the periods in
  // place. This matters when the areas of an asset are worked one after the other over the same
  // year.
  if (!loaded_from_.IsNull() && !loaded_to_.IsNull() && loaded_from_ == from && loaded_to_ == to) {
    return scope.SetReturnValue(S_OK);
  }
  loaded_from_ = from;
  loaded_to_ = to;
  HRESULT result = fis_years_->LoadByDate(from, to);
  if (FAILED(result)) {
    scope.LogError("Failed to load fiscal periods (%s / %s). ", from.GetDateAsBSTR_ISO8601(),
                   to.GetDateAsBSTR_ISO8601());
  } else if (fis_years_->GetSize() == 0) {
    // A load that succeeds but brings no period counts as a failure; otherwise CalcYears would
    // loop over nothing and report success with an empty result.
    scope.LogError("No fiscal periods loaded (%s / %s).", from.GetDateAsBSTR_ISO8601(),
                   to.GetDateAsBSTR_ISO8601());
    result = E_FAIL;
  }
  if (FAILED(result)) {
    // Forgetting the range makes the next call load again. Left set, the same dates would be taken
    // for loaded although the periods are not there.
    loaded_from_.Clear();
    loaded_to_.Clear();
    return scope.SetReturnValue(E_FAIL);
  }
  return scope.SetReturnValue(S_OK);
}

// Loads the periods from a year the caller already has. Unlike the overload by dates, it hands
// back the load's own error code and does not check for an empty result.
HRESULT CKXDeprCalculator::InitPostingPeriods(const CboFisYear& fisYear) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::InitPostingPeriods", GetLogContext(),
                                     false);
  if (!loaded_from_.IsNull() && !loaded_to_.IsNull() && loaded_from_ == fisYear.GetStartDate() &&
      loaded_to_ == fisYear.GetEndDate()) {
    return scope.SetReturnValue(S_OK);
  }
  loaded_from_ = fisYear.GetStartDate();
  loaded_to_ = fisYear.GetEndDate();
  const HRESULT result = fis_years_->LoadFromFisYear(fisYear);
  if (FAILED(result)) {
    loaded_from_.Clear();
    loaded_to_.Clear();
  }
  return scope.SetReturnValue(result);
}

HRESULT CKXDeprCalculator::CalcDeprByArea(const std::string& asstNum, long area,
                                          const CboFisYear& fisYear,
                                          CKXDeprValueSetByYear& result) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::CalcDeprByArea", GetLogContext(), false);
  // The year's periods are loaded first. The overload by dates called below then finds its range
  // equal to the remembered one and does not load a second time.
  const HRESULT loaded = InitPostingPeriods(fisYear);
  if (FAILED(loaded)) return scope.SetReturnValue(loaded);
  return scope.SetReturnValue(
      CalcDeprByArea(asstNum, area, fisYear.GetStartDate(), fisYear.GetEndDate(), result));
}

HRESULT CKXDeprCalculator::CalcDeprByArea(const std::string& asstNum, long area,
                                          const CNQDateTime& from, const CNQDateTime& to,
                                          CKXDeprValueSetByYear& result) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::CalcDeprByArea", GetLogContext(), false);
  // The asset comes before its line items, because InitAssetTransactions takes the asset number
  // from the asset object. A failed step skips the later ones and its code is returned.
  HRESULT hr = InitMasterData(asstNum);
  if (SUCCEEDED(hr)) hr = InitPostingPeriods(from, to);
  if (SUCCEEDED(hr)) {
    // The dates are formatted only for a log that takes them.
    if (CNQLogFile::IsEnabled(NQLogLevel::kDebug0)) {
      for (int i = 0; i < fis_years_->GetSize(); ++i) {
        const CboFisYear* year = fis_years_->GetAt(i);
        scope.LogDbg0("Fiscal Year: %s (%s - %s)", year->GetCategory(),
                      year->GetStartDate().GetDateAsBSTR_ISO8601(),
                      year->GetEndDate().GetDateAsBSTR_ISO8601());
      }
    }
    hr = InitAssetTransactions();
  }
  if (SUCCEEDED(hr)) hr = CalcYears(scope, area, result);
  return scope.SetReturnValue(hr);
}

// Computes from rows handed in, without reading the asset object's parameters, values or items.
// The rows are taken by value because the computation carries results forward inside them; a
// caller who still needs them passes a copy.
HRESULT CKXDeprCalculator::CalcDeprByArea(KXAssetRows asset, long area, const CNQDateTime& from,
                                          const CNQDateTime& to, CKXDeprValueSetByYear& result) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::CalcDeprByArea", GetLogContext(), false);
  if (asset.AsstNum.empty()) {
    scope.LogDbg0("Fixed asset ID not specified");
    return scope.SetReturnValue(E_INVALIDARG);
  }
  HRESULT hr = InitPostingPeriods(from, to);
  if (FAILED(hr)) return scope.SetReturnValue(hr);
  // Each year carries its rows into the next in place: a row is added only for a year that has
  // none (and no pointer into the rows is held across that), so the rows are not moved before.
  // The items are the rows': the next call on the asset object reads its own again.
  FreeAssetTransactions();
  // The items move to the members that CalcYear reads for both sources, so item handling is the
  // same whether they were handed in or read.
  posted_rows_ = std::move(asset.Posted);
  transfer_rows_ = std::move(asset.Received);
  // The rows are the asset while the years are computed, whatever leaves the computation.
  struct Worked {
    CKXDeprCalculator& calculator;
    ~Worked() {
      // rows_ points at this call's own parameter and would dangle after the return. The items are
      // dropped as well, or a later call could take them for those of the asset object.
      calculator.rows_ = nullptr;
      calculator.FreeAssetTransactions();
    }
  } worked{*this};
  rows_ = &asset;
  return scope.SetReturnValue(CalcYears(scope, area, result));
}

HRESULT CKXDeprCalculator::CalcYears(const CLogScope& scope, long area,
                                     CKXDeprValueSetByYear& result) {
  // The asset's slices and methods serve each of its years.
  DeprCalc();
  auto secondType = [this](const std::string& id) { return GetSecondDeprType(id); };
  KXDeprSliceContext sliceContext;
  sliceContext.AsstNum = AssetNumber();
  sliceContext.Desc = rows_ ? rows_->Desc : asset_->GetDesc();
  sliceContext.CapDate = rows_ ? rows_->CapDate : asset_->GetCapDate();
  // Read directly from the member, which the DeprCalc() call at the top has filled. Without that
  // call it could still be empty here, and the MonthBased test below would be false.
  sliceContext.DeprCalc = deprCalc_;
  sliceContext.SecondType = secondType;
  sliceContext.LogContext = GetLogContext();
  const CKXDeprSlices slices(std::move(sliceContext));
  KXDeprMethodContext methodContext;
  methodContext.AsstNum = AssetNumber();
  methodContext.MonthBased = deprCalc_ == "MB";
  methodContext.SecondType = secondType;
  methodContext.LogContext = GetLogContext();
  // Not const, unlike the slices: CalcYear sets the salvage value in its context before each
  // year's computation.
  CKXDeprMethods methods(std::move(methodContext));
  KXDeprYearContext yearContext;
  yearContext.DeprType = [this](const std::string& id, const std::string& rules) {
    return GetDeprType(id, rules);
  };
  yearContext.InvalidType = [this](const std::string& id, const CNQDateTime& from,
                                   const CNQDateTime& to) { ReportInvalidType(id, from, to); };
  CKXDeprYearCalculation calculation(methods, slices, std::move(yearContext));

  result.Reserve(fis_years_->GetSize());
  HRESULT hr = S_OK;
  // For the years 2023 and 2024, the first round computes 2023 and carries its last slice into the
  // rows of 2024, and the second computes 2024 from those rows. The last loaded year has no
  // successor and is carried nowhere.
  for (int i = 0; SUCCEEDED(hr) && i < fis_years_->GetSize(); ++i) {
    const CboFisYear& year = *fis_years_->GetAt(i);
    const CboFisYear* next = i + 1 < fis_years_->GetSize() ? fis_years_->GetAt(i + 1) : nullptr;
    CKXDeprValueSet* set = result.addItem(year, area);
    if (set == nullptr) {
      scope.LogError("Creation of new value set failed!");
      hr = E_FAIL;
      // Leaving the loop here is needed, as the code below works through `set`, down to the log
      // call.
      break;
    }
    hr = CalcYear(area, year, slices, methods, calculation, *set);
    // Rows already stored for the next year are left alone when NextYearStored finds them, so the
    // next year starts from the stored state and not from this year's result.
    if (SUCCEEDED(hr) && next != nullptr &&
        !NextYearStored(area, year.GetCategory(), next->GetCategory())) {
      hr = UpdateAssetEvalParams(area, year.GetCategory(), next->GetCategory(), *set);
      if (SUCCEEDED(hr)) {
        hr = UpdateAssetYearValues(area, year.GetCategory(), next->GetCategory(), *set);
      }
    }
    set->Log();
  }
  return hr;
}

// Fills `items` with pointers into `rows`, so the rows must stay unchanged while the list is in
// use. The vector is the caller's and is reused for each year to save allocations.
void CKXDeprCalculator::ItemsOf(const std::vector<CKXTransactionLineItemCntr>& rows,
                                std::vector<const CKXTransactionLineItemCntr*>& items) const {
  items.clear();
  for (const CKXTransactionLineItemCntr& row : rows) {
    // The time of day is dropped before comparing: with a cut-off of 30 June, an item posted that
    // afternoon still counts and one of 1 July does not. Virtual items do not pass through here
    // and are not cut off.
    if (items_up_to_ && row.GetPostDate().DateOnly() > *items_up_to_) continue;
    items.push_back(&row);
  }
}

HRESULT CKXDeprCalculator::CalcYear(long area, const CboFisYear& year, const CKXDeprSlices& slices,
                                    CKXDeprMethods& methods, CKXDeprYearCalculation& calculation,
                                    CKXDeprValueSet& set) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::CalcYear", GetLogContext(), false);
  const std::string& code = year.GetCategory();
  // The rows worked are read in place, the asset object's into `read`; without a row of its own
  // the year starts from empty parameters (or what the asset object left in them) and zero
  // values.
  std::optional<CKXFixedAssetsCntrParamsEx> read;
  std::optional<CKXFixedAssetsCntrValuesEx> readValues;
  if (!rows_) {
    read.emplace();
    readValues.emplace();
  }
  const CKXFixedAssetsCntrParamsEx* params = ParamsOfYear(area, code, OrNull(read));
  static const CKXFixedAssetsCntrParamsEx kNoParams;
  // Missing parameters do not fail the year here; ParamsOfYear has logged them. The pointer is set
  // in either case, so the slices can be initialised without a null check.
  if (params == nullptr) params = read ? &*read : &kNoParams;
  const CKXFixedAssetsCntrValuesEx* values = YearValuesOf(area, code, OrNull(readValues));
  static const CKXFixedAssetsCntrValuesEx kNoValues;
  // Zero values stand in for a missing row. SalvageFloor below dereferences this pointer, so it
  // must not stay null.
  if (values == nullptr) values = &kNoValues;

  const auto step = [&]() -> HRESULT {
    long result = slices.DeprValuesInit(set, params, values);
    const bool hasPostings = rows_ ? rows_->HasPostings() : asset_->hasPostings();
    // Items are worked only on slices that were initialised with S_OK. An asset without postings
    // goes straight to the computation, and its virtual items are not worked either.
    if (hasPostings && result == S_OK) {
      // The items read the type only, and ask for no other while they are worked.
      const CKXDeprTypesCntr* found =
          GetDeprType(set.GetItem(set.GetFirstIndex()).DprTypID, std::string());
      const CKXDeprTypesCntr& type = found ? *found : NoDeprType();
      // The lists are rebuilt for each year from the full rows of the asset. The year is handed to
      // ProcessItems separately; ItemsOf filters by the cut-off date alone.
      ItemsOf(posted_rows_, posted_items_);
      ItemsOf(transfer_rows_, transfer_items_);
      virtual_list_.clear();
      for (const auto& item : virtual_items_) virtual_list_.push_back(item.get());
      CKXDeprSlices::TakeSourceYears(transfer_items_, area, set);
      slices.ProcessItems(CKXDeprSlices::Pass::kPosted, posted_items_, type, year, area, set);
      slices.ProcessItems(CKXDeprSlices::Pass::kTransfers, transfer_items_, type, year, area, set);
      slices.ProcessItems(CKXDeprSlices::Pass::kVirtual, virtual_list_, type, year, area, set);
    }
    // Compared with S_OK and not with SUCCEEDED: another success code also ends the year here,
    // before any depreciation is computed.
    if (result != S_OK) return result;
    // The methods object is shared by the years, so the value is set anew each time. Otherwise
    // this year would be computed down to the previous year's salvage value.
    methods.GetContext().SalvageValue = SalvageFloor(area, code, *values);
    return calculation.calcDepreciation(set);
  };
  // By reference: the step is not copied (nor allocated) for each year.
  return scope.SetReturnValue(KXGuardedStep(scope, std::ref(step)));
}

// The salvage value the area is depreciated down to. The ledger area's row decides and the area's
// own row is the fallback. If ledger area 1 holds 500 and area 2 holds 300, area 2 is computed
// with 500; its 300 counts only when area 1 has no row in that year. A ledger row holding 0 also
// counts as found.
CNQCurrency CKXDeprCalculator::SalvageFloor(long area, const std::string& fisYear,
                                            const CKXFixedAssetsCntrValuesEx& ofArea) {
  const long glArea = LedgerAreaID();
  // Without a ledger area the floor is 0, even if the area's own row holds a salvage value.
  if (glArea == 0) return {};
  // A forecast's year beyond the register holds the values carried into it, of its area only.
  if (rows_) {
    // The caller already has this row, which saves a search.
    if (glArea == area) return ofArea.GetSalvageV();
    const CKXFixedAssetsCntrValuesEx* row = RowOfYear(rows_->Values, fisYear, glArea);
    if (!row) row = RowOfYear(rows_->Values, fisYear, area);
    return row ? row->GetSalvageV() : CNQCurrency();
  }
  CKXFixedAssetsCntrValuesEx row;
  if (!FindYearValues(glArea, fisYear, row)) FindYearValues(area, fisYear, row);
  return row.GetSalvageV();
}

// Leaves the message as the object's last error and returns nothing, so the caller decides whether
// the year fails.
void CKXDeprCalculator::ReportInvalidType(const std::string& typeId, const CNQDateTime& from,
                                          const CNQDateTime& to) {
  std::string fromText = from.GetDateAsBSTR_ISO8601();
  std::string toText = to.GetDateAsBSTR_ISO8601();
  try {
    const CNQDateFormat format = CNQDateFormat::OfCompany(*company_);
    fromText = from.StringFromDate(format);
    toText = to.StringFromDate(format);
  } catch (...) {
    // The ISO dates stand in when the company's format cannot be read.
  }
  CNQBSTR text(settings_.MessageLanguage);
  // When the message cannot be formatted in the message language, the fixed English text below
  // takes its place with the same four values. The error code is the same in both cases.
  if (FAILED(text.Format(settings_.MessageLanguage, kxmsg::kDeprTypeNotValidForPeriod,
                         AssetNumber(), typeId, fromText, toText))) {
    text.Format("Fixed Asset %s; The depreciation type %s is not valid for period %s to %s",
                AssetNumber(), typeId, fromText, toText);
  }
  SetLastError(kxmsg::kDeprTypeNotValidForPeriod, text.str());
}

const CKXDeprTypesCntr* CKXDeprCalculator::CachedType(const std::string& id) {
  // An asset's slices ask for the same type again and again.
  if (last_type_ != nullptr && last_type_id_ == id) return last_type_;
  const CKXDeprTypesCntr* type = types_->Find(id);
  if (type != nullptr) {
    last_type_id_ = id;
    last_type_ = type;
  }
  return type;
}

// Returns the type as cached, or a copy whose period rules come from `rulesId`. For types A and B,
// the pair (A, B) gives A with B's period rules. Null when either type cannot be found, so a
// missing rules type is not silently replaced by the type's own rules. An empty or equal `rulesId`
// means no merge.
const CKXDeprTypesCntr* CKXDeprCalculator::GetDeprType(const std::string& id,
                                                       const std::string& rulesId) {
  const CKXDeprTypesCntr* type = CachedType(id);
  if (type == nullptr) return nullptr;
  if (rulesId.empty() || rulesId == id) return type;
  const CKXDeprTypesCntr* rules = CachedType(rulesId);
  if (rules == nullptr) return nullptr;
  // The cache keeps each type where it first put it, so a merge once made stays true.
  auto [merged, added] = merged_types_.try_emplace(std::make_pair(id, rulesId));
  // A pair asked for before is returned as it was first merged; only a newly added entry, still
  // empty, is filled.
  if (added) {
    merged->second = *type;
    TakePeriodRules(merged->second, *rules);
  }
  return &merged->second;
}

const CKXDeprTypesCntr* CKXDeprCalculator::GetSecondDeprType(const std::string& id) {
  // An empty id means that there is no second type, which is not worth a question to the cache.
  if (id.empty()) return nullptr;
  return CachedType(id);
}

// `row` doubles as the buffer the asset object reads into. The result therefore either is `row`
// itself, which needs no copy, or points into the rows worked and is copied. E_FAIL when the year
// and area have no parameters.
HRESULT CKXDeprCalculator::GetAssetEvalParamsByYear(long area, const std::string& fisYear,
                                                    CKXFixedAssetsCntrParamsEx& row) {
  const CKXFixedAssetsCntrParamsEx* found = ParamsOfYear(area, fisYear, &row);
  if (found != nullptr && found != &row) row.Assign(*found);
  return found != nullptr ? S_OK : E_FAIL;
}

// Answers S_OK also when there is no row, so the return value does not tell whether `row` was
// filled. A caller who needs to know has to use YearValuesOf or FindYearValues.
HRESULT CKXDeprCalculator::GetAssetYearValuesByYear(long area, const std::string& fisYear,
                                                    CKXFixedAssetsCntrValuesEx& row) {
  // The read goes into a separate object so that an unsuccessful one cannot disturb what the
  // caller holds in `row`.
  CKXFixedAssetsCntrValuesEx read;
  // Set only when a row is found.
  if (const CKXFixedAssetsCntrValuesEx* found = YearValuesOf(area, fisYear, &read))
    row.Assign(*found);
  return S_OK;
}

// Finds the parameters in either source and logs an error when there are none. The result points
// into the rows worked or equals `read`. `read` may be null only while rows_ is set, since the
// asset object's branch writes through it.
const CKXFixedAssetsCntrParamsEx* CKXDeprCalculator::ParamsOfYear(
    long area, const std::string& fisYear, CKXFixedAssetsCntrParamsEx* read) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::GetAssetEvalParamsByYear", GetLogContext(),
                                     false);
  const CKXFixedAssetsCntrParamsEx* found = nullptr;
  if (rows_) {
    found = RowOfYear(std::as_const(rows_->Params), fisYear, area);
  } else {
    // The asset object stays on this year after the call. Code that relies on its current year has
    // to set it again, as CalcAndSaveAreas does after each area.
    asset_->SetFisYear(fisYear);
    if (asset_->getParams(area, *read)) found = read;
  }
  if (found != nullptr) {
    scope.SetReturnValue(S_OK);
    return found;
  }
  scope.LogError("No evaluation parameters! Asset=%s, FisYear=%s, DprArea=%d.", AssetNumber(),
                 fisYear, area);
  scope.SetReturnValue(E_FAIL);
  return nullptr;
}

// The counterpart of ParamsOfYear with the same rule for `read`, but a missing row is not logged
// here.
const CKXFixedAssetsCntrValuesEx* CKXDeprCalculator::YearValuesOf(
    long area, const std::string& fisYear, CKXFixedAssetsCntrValuesEx* read) {
  if (rows_) return RowOfYear(std::as_const(rows_->Values), fisYear, area);
  return FindYearValues(area, fisYear, *read) ? read : nullptr;
}

std::string CKXDeprCalculator::AssetNumber() const {
  return rows_ ? rows_->AsstNum : asset_->GetAsstNum();
}

// Copies the row into `row`, or answers false. Reading from the asset object leaves that object on
// `fisYear`.
bool CKXDeprCalculator::FindYearValues(long area, const std::string& fisYear,
                                       CKXFixedAssetsCntrValuesEx& row) {
  if (!rows_) {
    asset_->SetFisYear(fisYear);
    return asset_->getYearValue(area, row);
  }
  const CKXFixedAssetsCntrValuesEx* found = RowOfYear(rows_->Values, fisYear, area);
  if (found) row.Assign(*found);
  return found != nullptr;
}

// Puts a row into the source in use. Among the rows worked it is merged into an existing row of
// the same year and area, otherwise appended. Appending can move the vector, so pointers from
// ParamsOfYear must not be used after this call.
HRESULT CKXDeprCalculator::KeepParams(CKXFixedAssetsCntrParamsEx row) {
  if (!rows_) return asset_->updParamsItem(row);
  if (auto* held = RowOfYear(rows_->Params, row.GetFisYear(), row.GetDprArID()))
    KXMergeParamsRow(*held, row, rows_->HasPostings());
  else
    rows_->Params.push_back(std::move(row));
  return S_OK;
}

// Works like KeepParams for the year values, with the same effect on pointers into those rows.
HRESULT CKXDeprCalculator::KeepYearValues(CKXFixedAssetsCntrValuesEx row) {
  if (!rows_) return asset_->updValuesItem(row);
  if (auto* held = RowOfYear(rows_->Values, row.GetFisYear(), row.GetDprArID()))
    KXMergeYearValuesRow(*held, row);
  else
    rows_->Values.push_back(std::move(row));
  return S_OK;
}

// Follows the set's own chain from slice to slice, as the last slice in that order need not have
// the highest index. An empty set gives -1, which both callers turn into E_FAIL.
int CKXDeprCalculator::LastSliceIndex(const CKXDeprValueSet& set) {
  int last = -1;
  for (int i = set.GetFirstIndex(); i >= 0; i = set.GetNextIndex(i)) last = i;
  return last;
}

// Prepares the next year's parameters in one of three ways: read from the asset object and handed
// back to it, changed in place among the rows worked, or copied and merged there when the next
// year already has a row.
HRESULT CKXDeprCalculator::UpdateAssetEvalParams(long area, const std::string& fisYear,
                                                 const std::string& next,
                                                 const CKXDeprValueSet& set) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::UpdateAssetEvalParams", GetLogContext(),
                                     false);
  const int last = LastSliceIndex(set);
  if (last < 0) {
    scope.LogError("Result array is empty!");
    return scope.SetReturnValue(E_FAIL);
  }
  // The asset object's row is read into `row`; one of the rows worked is made only where it is
  // not carried in place.
  std::optional<CKXFixedAssetsCntrParamsEx> row;
  if (!rows_) row.emplace();
  const CKXFixedAssetsCntrParamsEx* found = ParamsOfYear(area, fisYear, OrNull(row));
  // In place, the row of 2023 turns into the row of 2024 and the old year is gone from the rows.
  // That is possible because CalcYears goes forward and has finished 2023 by now.
  if (CKXFixedAssetsCntrParamsEx* carried =
          CarriedInPlace(rows_, &KXAssetRows::Params, found, next, area)) {
    CarryParams(set.GetItem(last), next, *carried);
    return scope.SetReturnValue(S_OK);
  }
  if (!row) row.emplace();
  // With the asset object `found` is `row` itself, so the copy is needed just for the rows worked.
  // It must be made before KeepParams, which may move the row `found` points to.
  if (found != nullptr && found != &*row) row->Assign(*found);
  CarryParams(set.GetItem(last), next, *row);
  return scope.SetReturnValue(KeepParams(std::move(*row)));
}

// Carries the year values by the same three ways as the parameters. It can run after them because
// the two kinds of rows lie in separate vectors, so moving one does not affect the other.
HRESULT CKXDeprCalculator::UpdateAssetYearValues(long area, const std::string& fisYear,
                                                 const std::string& next,
                                                 const CKXDeprValueSet& set) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::UpdateAssetYearValues", GetLogContext(),
                                     false);
  const int last = LastSliceIndex(set);
  if (last < 0) {
    scope.LogError("Result array is empty!");
    return scope.SetReturnValue(E_FAIL);
  }
  std::optional<CKXFixedAssetsCntrValuesEx> read;
  if (!rows_) read.emplace();
  const CKXFixedAssetsCntrValuesEx* found = YearValuesOf(area, fisYear, OrNull(read));
  if (CKXFixedAssetsCntrValuesEx* carried =
          CarriedInPlace(rows_, &KXAssetRows::Values, found, next, area)) {
    CarryYearValues(set.GetItem(last), next, *carried);
    return scope.SetReturnValue(S_OK);
  }
  CKXFixedAssetsCntrValuesEx row;
  // Fields that CarryYearValues does not set pass on from this year's row. Without such a row they
  // keep their initial state.
  if (found != nullptr) row.Assign(*found);
  CarryYearValues(set.GetItem(last), next, row);
  return scope.SetReturnValue(KeepYearValues(std::move(row)));
}

// Makes posted_rows_ and transfer_rows_ hold the items of the asset the asset object stands on.
// Items given through UseAssetItems go first if they belong to that asset; otherwise a browser
// reads them.
HRESULT CKXDeprCalculator::InitAssetTransactions() {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::InitAssetTransactions", GetLogContext(),
                                     false);
  const std::string asset = asset_->GetAsstNum();
  // A change of asset drops the browser along with the rows, since the browser was opened for the
  // former asset.
  if (loaded_asset_ != asset) FreeAssetTransactions();
  if (given_items_ && given_items_->GetAsstNum() == asset) {
    loaded_asset_ = asset;
    TakeGivenItems();
    return scope.SetReturnValue(S_OK);
  }
  try {
    if (!asset_items_)
      asset_items_ = std::make_unique<CKXTransactionLineItems>(asset, "", company_);
  } catch (...) {
    scope.LogError("Out of memory: CKXTransactionLineItems");
    return scope.SetReturnValue(E_FAIL);
  }
  // Has to be set before the read, which sorts the items by comparing them with loaded_asset_.
  loaded_asset_ = asset;
  return scope.SetReturnValue(ReadAssetItems(scope));
}

HRESULT CKXDeprCalculator::ReadAssetItems(const CLogScope& scope) {
  // Both flags are needed: rows read earlier are reused only while a KeptItems object lives.
  // Outside it each call reads again and so sees postings made in between.
  if (items_read_ && items_kept_) return S_OK;
  items_read_ = false;
  posted_rows_.clear();
  transfer_rows_.clear();
  try {
    // The browser reads the rows again when the database changed since.
    CKXTransactionLineItems& browser = *asset_items_;
    CKXTransactionLineItemCntr item;
    for (browser.First(); !browser.EoF(); browser.Next()) {
      browser.GetData(item);
      // The two tests are independent of each other. An item posted on this asset that also names
      // it as the receiving one goes into both lists.
      if (KXSameStoredText(item.GetAccount(), loaded_asset_)) posted_rows_.push_back(item);
      if (KXSameStoredText(item.GetTrnfAsst(), loaded_asset_)) transfer_rows_.push_back(item);
    }
  } catch (...) {
    scope.LogError("The line items of asset %s cannot be read.", loaded_asset_);
    // A read that breaks off halfway leaves no partial lists, and items_read_ is still false, so
    // the next call starts over.
    posted_rows_.clear();
    transfer_rows_.clear();
    return E_FAIL;
  }
  items_read_ = true;
  return S_OK;
}

// Passing null ends the use of given items. Clearing the flag makes the next InitAssetTransactions
// fill the rows from the new source instead of keeping those of the old one.
void CKXDeprCalculator::UseAssetItems(std::shared_ptr<const CKXAssetLineItemRows> items) {
  given_items_ = std::move(items);
  items_read_ = false;
}

// Needs given_items_ to be set, which InitAssetTransactions has checked. The rows are copied once
// and then kept until the flag is cleared.
void CKXDeprCalculator::TakeGivenItems() {
  if (items_read_) return;
  posted_rows_ = given_items_->PostedOrReceived("", false);
  transfer_rows_ = given_items_->PostedOrReceived("", true);
  items_read_ = true;
}

// Looks at the rows held in memory, so InitAssetTransactions must have succeeded for the asset
// before.
bool CKXDeprCalculator::HasItemsOfYear(const std::string& fisYear) const {
  auto inYear = [&](const CKXTransactionLineItemCntr& item) {
    return KXSameStoredText(item.GetFisYear(), fisYear);
  };
  return std::any_of(posted_rows_.begin(), posted_rows_.end(), inYear) ||
         std::any_of(transfer_rows_.begin(), transfer_rows_.end(), inYear);
}

// Forgets what was read for the asset. Given items and virtual items are separate and stay.
void CKXDeprCalculator::FreeAssetTransactions() {
  asset_items_.reset();
  posted_rows_.clear();
  transfer_rows_.clear();
  items_read_ = false;
  loaded_asset_.clear();
}

const std::string& CKXDeprCalculator::DeprCalc() {
  // Read from the configuration on first use and then kept for the calculator's later
  // computations.
  if (deprCalc_.empty()) deprCalc_ = CKXAssetMode(company_).GetDeprCalc();
  return deprCalc_;
}

HRESULT CKXDeprCalculator::SaveDeprByArea(const std::string& asstNum, const CboFisYear& fisYear,
                                          long area, const CKXDeprValueSetByYear& result,
                                          bool addRowsOnly) {
  return PlanStore().SaveDeprByArea(asstNum, fisYear, area, result, addRowsOnly);
}

// Builds a new store for each use, with the write level of the settings. PlanRowsByArea and
// GetPlannedDeprValues make theirs without that level.
CKXDeprPlanStore CKXDeprCalculator::PlanStore() {
  return CKXDeprPlanStore(*this, DeprCalc(), settings_.PlanWriteLevel);
}

// Computes one area and returns its plan as rows in place of saving it through SaveDeprByArea.
// `rows` is assigned only on success and keeps its content otherwise.
HRESULT CKXDeprCalculator::PlanRowsByArea(const std::string& asstNum, long area,
                                          const CboFisYear& fisYear,
                                          std::vector<CKXDeprValuesCntr>& rows) {
  CKXDeprValueSetByYear result;
  HRESULT hr = CalcDeprByArea(asstNum, area, fisYear, result);
  if (FAILED(hr)) return hr;
  CKXDeprPlanStore store(*this, DeprCalc());
  CKXDeprValueSet plan(fisYear, area);
  hr = store.copyPlanDeprValuesByYear(asstNum, fisYear, area, result, plan);
  if (SUCCEEDED(hr)) rows = CKXDeprPlanStore::PlanRows(plan);
  return hr;
}

KXPlanUpTo KXPlanOfPostingsUpTo(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                                KXDeprCalculatorSettings settings) {
  // The function owns copies of the company and application pointers and of the settings, so it
  // can outlive this call. Each use makes its own calculator, which confines the cut-off date to
  // that one computation.
  return [company, application, settings](const std::string& asstNum, const std::string& fisYear,
                                          long area, const CNQDateTime& upTo,
                                          std::vector<CKXDeprValuesCntr>& rows) -> HRESULT {
    const std::shared_ptr<CboFisYear> year = GetFiscalYearByCategory(company, fisYear);
    if (!year) return E_FAIL;
    CKXDeprCalculator calculator(company, application, settings);
    calculator.LeaveOutItemsAfter(upTo);
    return calculator.PlanRowsByArea(asstNum, area, *year, rows);
  };
}

HRESULT CKXDeprCalculator::UpdatePlanDepr(const std::string& asstNum, const CboFisYear& fisYear,
                                          bool addRowsOnly) {
  return PlanStore().UpdatePlanDepr(asstNum, fisYear, addRowsOnly);
}

HRESULT CKXDeprCalculator::GetPlannedDeprValues(const std::string& asstNum,
                                                const CboFisYear& fisYear, CKXDeprValueSet& set) {
  return CKXDeprPlanStore(*this, DeprCalc()).GetPlannedDeprValues(asstNum, fisYear, set);
}

// Active assets, and inactive ones retired outside the year.
bool CKXDeprCalculator::NeedsSalvageUpdate(const CboFisYear& year) {
  // For an inactive asset retired in May 2022, the year 2022 gives false and 2023 gives true.
  // Without a retirement date an inactive asset gives false.
  if (asset_->GetStatusID() == 3) return true;
  if (asset_->GetStatusID() != 4) return false;
  const CNQDateTime retired = asset_->GetRetDate();
  return !retired.IsNull() && !year.ContainsDate(retired);
}

HRESULT CKXDeprCalculator::CalcAndSaveAreas(const std::string& asstNum, const CboFisYear& year,
                                            bool addRowsOnly) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::UpdateDepr", GetLogContext(), false);
  HRESULT hr = S_OK;
  // Counts the parameter rows of the asset object's current year, so the caller must have set that
  // year.
  const long count = asset_->getParamsCount();
  // The area numbers are collected before anything is computed, because CalcDeprByArea works on
  // the same asset object and could disturb a loop over its rows.
  std::vector<long> areas;
  for (long i = 0; i < count; ++i) {
    CKXFixedAssetsCntrParamsEx row;
    if (asset_->getParamsByIndex(i, row)) areas.push_back(row.GetDprArID());
  }
  // Every area is worked; the first that fails fails the asset's plan, and a later area's
  // success never hides it. The areas that computed are stored together.
  HRESULT failed = S_OK;
  // Held by pointer, so the addresses put into `results` stay valid when this vector grows.
  std::vector<std::unique_ptr<CKXDeprValueSetByYear>> computed;
  CKXDeprPlanStore::AreaResults results;
  for (long area : areas) {
    auto result = std::make_unique<CKXDeprValueSetByYear>();
    scope.LogInfo("Before CalcDeprByArea");
    hr = CalcDeprByArea(asstNum, area, year, *result);
    // Brings the object back to the year being worked, whether or not the area could be computed.
    asset_->SetFisYear(year.GetCategory());
    if (FAILED(hr)) {
      if (SUCCEEDED(failed)) failed = hr;
      continue;
    }
    results.emplace_back(area, result.get());
    computed.push_back(std::move(result));
  }
  scope.LogInfo("Before SaveDeprByArea");
  CKXDeprPlanStore store = PlanStore();
  store.UseValueSets(plan_sets_);
  // For an asset marked by UpdateDeprOfRead as having no stored plan, the store is told so before
  // it saves.
  if (!new_asset_.empty() && new_asset_ == asstNum) store.NothingStored();
  hr = store.SaveDeprByAreas(asstNum, year, results, addRowsOnly);
  // If area 2 of 1, 2 and 3 fails, the plans of 1 and 3 are saved and the code of area 2 is
  // returned. The result of saving is returned only when no area failed.
  return scope.SetReturnValue(FAILED(failed) ? failed : hr);
}

// Tells whether the next year can start from its stored rows: no virtual items, `fisYear` marked
// as changed, and both a parameter row and a value row present for the area. If one is missing,
// the computed result is carried instead.
bool CKXDeprCalculator::NextYearStored(long area, const std::string& fisYear,
                                       const std::string& next) {
  if (!virtual_items_.empty()) return false;
  // The changed years are read once and kept, as this question comes up for each pair of years of
  // each area.
  if (!changed_years_) {
    changed_years_.emplace();
    CKXFiscalYears years(company_);
    for (HRESULT moved = years.First(); moved == S_OK; moved = years.Next()) {
      if (years.GetYearChng()) changed_years_->insert(years.GetFisYear());
    }
  }
  if (changed_years_->count(fisYear) == 0) return false;
  if (rows_) {
    return RowOfYear(std::as_const(rows_->Params), next, area) != nullptr &&
           RowOfYear(std::as_const(rows_->Values), next, area) != nullptr;
  }
  CKXFixedAssetsCntrParamsEx params;
  CKXFixedAssetsCntrValuesEx values;
  // Leaves the asset object on the next year. The carry methods that may follow set the year they
  // read themselves.
  asset_->SetFisYear(next);
  return asset_->getParams(area, params) && FindYearValues(area, next, values);
}

// The calculator owns the result, and a later call with `fresh` set may replace it, so pointers to
// it should not be kept. Null when it cannot be created. FiscalYearsFixed overrides `fresh` once
// the years are loaded.
CKXFiscalYears* CKXDeprCalculator::AddonFiscalYears(bool fresh, const CLogScope& scope) {
  if (addon_years_ && (!fresh || settings_.FiscalYearsFixed)) return addon_years_.get();
  try {
    addon_years_ = std::make_unique<CKXFiscalYears>(company_);
  } catch (...) {
    scope.LogError("Out of memory: CKXFiscalYears");
    addon_years_.reset();
  }
  return addon_years_.get();
}

HRESULT CKXDeprCalculator::UpdateDepr(const std::string& asstNum, const CboFisYear& fisYear,
                                      bool rollForward, bool addRowsOnly) {
  return UpdateDeprOf(asstNum, fisYear, rollForward, addRowsOnly, false);
}

// Updates an asset the caller has already read, by lending its object and items to this calculator
// for one call. It works the given year alone, without rolling forward.
HRESULT CKXDeprCalculator::UpdateDeprOfRead(CKXBoFixedAssets& asset,
                                            std::shared_ptr<const CKXAssetLineItemRows> items,
                                            const CboFisYear& fisYear, bool planStored) {
  // The calculator's own asset, items and new asset again whatever leaves the call.
  struct Restored {
    CKXDeprCalculator& calculator;
    CKXBoFixedAssets* asset;
    std::string newAsset;
    ~Restored() {
      calculator.asset_ = asset;
      calculator.UseAssetItems(nullptr);
      calculator.new_asset_ = newAsset;
    }
  } restored{*this, asset_, new_asset_};
  // Copied because it serves as the asset number during the whole update. InitMasterData finds the
  // lent object already standing on it and reads nothing again.
  const std::string number = asset.GetAsstNum();
  asset_ = &asset;
  UseAssetItems(std::move(items));
  if (!planStored) new_asset_ = number;
  return UpdateDeprOf(number, fisYear, false, false, true);
}

HRESULT CKXDeprCalculator::UpdateDeprOf(const std::string& asstNum, const CboFisYear& fisYear,
                                        bool rollForward, bool addRowsOnly, bool paramsAsStored) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::UpdateDepr", GetLogContext(), false);
  // Rolling forward depends on the year change marks, so the years are read anew for it unless the
  // settings declare them fixed.
  CKXFiscalYears* years = AddonFiscalYears(rollForward, scope);
  if (years == nullptr) return scope.SetReturnValue(E_OUTOFMEMORY);
  HRESULT hr = InitMasterData(asstNum);
  if (FAILED(hr)) return scope.SetReturnValue(hr);
  // Parameters not yet in memory are read below, in this call: as stored until a year change.
  bool paramsRead = paramsAsStored || !asset_->ParamsLoaded();
  // The loop moves the asset object from year to year; the caller's year is put back at the end,
  // also after a failure inside the loop.
  const std::string remembered = asset_->GetFisYear();
  std::string current = fisYear.GetCategory();
  std::string next;
  hr = years->Goto(current);
  while (SUCCEEDED(hr)) {
    // The caller's year is used as it is; a following one is read.
    std::unique_ptr<CboFisYear> following;
    const CboFisYear* year = &fisYear;
    if (current != fisYear.GetCategory()) {
      following = std::make_unique<CboFisYear>(company_, years->GetDateFrom());
      year = following.get();
    }
    asset_->SetFisYear(current);
    {
      // The inner block ends the keeping of items before the year change below. The following year
      // therefore reads its items afresh.
      const KeptItems kept(items_kept_, items_read_);
      // The salvage value has to be up to date before the areas are computed, since SalvageFloor
      // reads it from the year values.
      if (asset_->getParamsCount() > 0 && NeedsSalvageUpdate(*year)) {
        const HRESULT salvage = UpdateSalvageValue(asstNum, *year, true, paramsRead);
        if (FAILED(salvage)) {
          scope.LogError("salvage value update of asset %s failed (%s -> %s).", asstNum, current,
                         next);
          hr = salvage;
          break;
        }
      }
      hr = CalcAndSaveAreas(asstNum, *year, addRowsOnly);
    }
    // From the second year on, the parameters in memory have been through a year change, so
    // UpdateSalvageValue has to read the stored ones.
    paramsRead = false;
    // With 2021 and 2022 marked as changed and 2023 not, a call for 2021 that rolls forward works
    // 2021, 2022 and 2023 and stops there. Without `rollForward` it ends after 2021.
    if (!rollForward || !years->GetYearChng()) break;
    if (FAILED(years->GetNextYear(current, next)) || next.empty()) {
      // A missing following year ends the loop with a warning and leaves the result of the
      // finished year as the return value.
      scope.LogWarning("No following year of year %s!", current);
      break;
    }
    // The year change takes the recomputed closing state into the next year, so it must follow the
    // saving of this year and precede the next round.
    const HRESULT changed = settings_.YearChangeSingle
                                ? settings_.YearChangeSingle(*asset_, current, next)
                                : CKXPeriodClosing(company_, application_, 0, 0, settings_)
                                      .DoYearChangeSingle(*asset_, current, next);
    if (FAILED(changed)) {
      // The later year would keep its old plan: the update has failed.
      scope.LogError("Year change of asset %s failed (%s -> %s).", asstNum, current, next);
      hr = changed;
      break;
    }
    // Moves the years to the next one before the loop goes on, because GetDateFrom and GetYearChng
    // answer for the current position.
    hr = years->Goto(next);
    current = next;
    next.clear();
  }
  asset_->SetFisYear(remembered);
  return scope.SetReturnValue(hr);
}

// Derives the salvage value from the year's items in the ledger area. `salvage` is meaningful only
// if `changed` comes back true. The items are taken in the given order, and the last one that
// counts decides between a value set by hand and the percentage of the type.
HRESULT CKXDeprCalculator::SalvageFromItems(const std::string& asstNum, const CboFisYear& year,
                                            const std::vector<CKXTransactionLineItemCntr>& items,
                                            long glArea, const CKXDeprTypesCntr& type,
                                            CNQCurrency& salvage, bool& changed) {
  CKXFixedAssetCalculatorExtended values(company_, asstNum);
  if (given_items_ && given_items_->GetAsstNum() == asstNum) values.UseLineItems(given_items_);
  const CNQDateTime none;
  const HRESULT hr = values.computeAssetValue(year.GetCategory(), glArea, none, none, none, none);
  CNQCurrency base = values.GetAPCEndOfYear();
  bool manual = false;
  for (const CKXTransactionLineItemCntr& item : items) {
    if (!year.ContainsDate(item.GetPostDate()) || item.GetDprArID() != glArea) continue;
    const std::optional<KXTransactionType> trns = KXTransactionTypeOf(item.GetTrnsID());
    if (!trns) {
      CLogBase<CReturnValue<void>> scope("CKXDeprCalculator::SalvageFromItems", GetLogContext(),
                                         false);
      KXTransactionTypeOf(item.GetTrnsID(), scope);
      continue;
    }
    switch (*trns) {
      case kxTrnsAcquisition:
      case kxTrnsSubsequentAcquisition:
      case kxTrnsCreditMemo:
      case kxTrnsPartialRetirementSale:
      case kxTrnsPartialScrapping:
      case kxTrnsLVASaleWithPartner:
      case kxTrnsLVASaleWithoutPartner:
      case kxTrnsTransfer:
      case kxTrnsPartialTransfer:
      case kxChangeDeprType:
        // A cancelled item also sets `changed`, because its cancellation may require a new value.
        // Only an item that still stands ends an earlier manual value: after a change to 500, a
        // later acquisition brings the percentage back.
        changed = true;
        if (!item.GetCanceled()) manual = false;
        break;
      case kxTrnsRetirementSale:
      case kxTrnsScrapping:
        // Adds the item's APC to the base taken from the year's end. A full retirement or
        // scrapping does not set `changed`, so on its own it leaves the stored salvage value
        // alone.
        if (!item.GetCanceled()) base += item.GetAPC();
        break;
      case kxChangeSalvageValue:
        changed = true;
        if (!item.GetCanceled()) {
          manual = true;
          salvage = item.GetSalvageV();
        }
        break;
      // Leave the salvage value's base as it is.
      case kxTrnsWriteUpAPC:
      case kxTrnsLVAScrapping:
      case kxManualOrdinary:
      case kxManualUnplanned:
      case kxManualSpecial:
      case kxTrnsWriteUpDepreciation:
      case kxChangeUseLife:
      case kxChangeDprDate:
        break;
    }
  }
  // With a base of 12,000 and 5 percent the salvage value is 600. A manual value that still stands
  // is left as the item gave it.
  if (changed && !manual) salvage = base * type.GetSalvPerc() / CNQCurrency(100);
  return hr;
}

// Returns the year's items from the given ones or from a browser. A browser already in `items`
// goes first; one created here is handed back through `items` to the caller.
std::vector<CKXTransactionLineItemCntr> CKXDeprCalculator::ItemsOfYear(
    const std::string& asstNum, const std::string& fisYear,
    std::unique_ptr<CKXTransactionLineItems>& items) {
  if (!items && given_items_ && given_items_->GetAsstNum() == asstNum)
    return given_items_->OfYear(fisYear);
  if (!items) items = std::make_unique<CKXTransactionLineItems>(asstNum, fisYear, company_);
  std::vector<CKXTransactionLineItemCntr> rows;
  CKXTransactionLineItemCntr item;
  for (items->First(); !items->EoF(); items->Next()) {
    items->GetData(item);
    rows.push_back(item);
  }
  return rows;
}

HRESULT CKXDeprCalculator::UpdateSalvageValue(const std::string& asstNum,
                                              const CboFisYear& fisYear) {
  return UpdateSalvageValue(asstNum, fisYear, false, false);
}

HRESULT CKXDeprCalculator::UpdateSalvageValue(const std::string& asstNum, const CboFisYear& fisYear,
                                              bool kept, bool paramsRead) {
  CLogBase<CReturnValue<long>> scope("CKXDeprCalculator::UpdateSalvageValue", GetLogContext(),
                                     false);
  const std::string code = fisYear.GetCategory();
  // The items of the year are posted on the asset or received by it.
  kept = kept && !code.empty() && asset_->GetAsstNum() == asstNum;
  std::unique_ptr<CKXTransactionLineItems> items;
  if (kept) {
    const HRESULT read = InitAssetTransactions();
    if (FAILED(read)) return scope.SetReturnValue(read);
    // A year without items can have no reason for a new salvage value, which spares the remaining
    // reads.
    if (!HasItemsOfYear(code)) return scope.SetReturnValue(S_OK);
  } else {
    items = std::make_unique<CKXTransactionLineItems>(asstNum, code, company_);
    if (items->GetCount() == 0) return scope.SetReturnValue(S_OK);
  }
  const long glArea = LedgerAreaID();
  CKXFixedAssetsCntrParamsEx params;
  // The parameters in memory count only while they are as stored; after a year change in the same
  // update they are read separately.
  if (kept && paramsRead) {
    asset_->SetFisYear(code);
    asset_->getParams(glArea, params);
  } else {
    CKXFixedAssetParams(company_, asstNum).getParams(code, glArea, params);
  }
  CKXDeprTypesCntr type;
  type.Clear();
  if (const CKXDeprTypesCntr* found = CachedType(params.GetDprTypID())) type = *found;
  CNQCurrency salvage;
  HRESULT hr = S_OK;
  // For a type without a salvage percentage the items are not looked at and the salvage value
  // stays 0.
  if (!type.GetSalvPerc().IsZero()) {
    bool changed = false;
    hr = SalvageFromItems(asstNum, fisYear, ItemsOfYear(asstNum, code, items), glArea, type,
                          salvage, changed);
    // No item of the year affects the salvage value, so the stored one remains, including one from
    // an earlier year.
    if (!changed) return scope.SetReturnValue(hr);
  }
  // Rounded before the comparison below. A computed 1234.567 becomes 1234.57 and can then equal
  // the stored amount; unrounded it would differ on each run and be written again.
  salvage.Round(2);
  asset_->SetFisYear(code);
  bool differs = false;
  // The value found for the ledger area goes into the year's rows of the other areas too. Rows
  // that cannot be read or already agree are passed over.
  for (long i = 0; i < asset_->getYearValuesCount(); ++i) {
    CKXFixedAssetsCntrValuesEx row;
    if (!asset_->getYearValueByIndex(i, row) || row.GetSalvageV() == salvage) continue;
    row.SetSalvageV(salvage);
    asset_->updValuesItem(row);
    differs = true;
  }
  // Year values that already hold the salvage value are not written again.
  if (!differs) return scope.SetReturnValue(hr);
  const HRESULT stored = asset_->UpdateValues(code);
  // A failed write takes precedence; otherwise the result of computing the asset's values is
  // returned, even though the rows were stored.
  return scope.SetReturnValue(FAILED(stored) ? stored : hr);
}

KXDeprCalculatorSettings KXCalculatorSettingsFor(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company,
    const std::shared_ptr<QELtvuiCOM::IApplication>& application) {
  // Without an application, as in a run with no user interface, the language is English. The
  // company has no such fallback and must not be null.
  const long language = application ? application->Language() : nq::kLanguageEnglish;
  KXDeprCalculatorSettings settings;
  settings.Language = CKXLanguage(nq::IsoFromHostLanguage(language));
  settings.Country = CKXCountry(company->Country());
  settings.MessageLanguage = language;
  settings.GlAreaID = LedgerAreaOf(company);
  return settings;
}
