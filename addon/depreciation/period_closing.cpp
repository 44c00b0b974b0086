#include "addon/depreciation/period_closing.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "addon/assets/asset_documents.h"
#include "addon/assets/asset_line_item_rows.h"
#include "addon/assets/asset_pages.h"
#include "addon/assets/asset_parameters.h"
#include "addon/assets/asset_walk.h"
#include "addon/assets/asset_year_values.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "addon/base/messages.h"
#include "addon/base/transaction_frame.h"
#include "addon/depreciation/asset_values.h"
#include "addon/depreciation/depr_plan_store.h"
#include "addon/depreciation/depreciation_messages.h"
#include "addon/depreciation/plan_change_counts.h"
#include "addon/depreciation/special_depreciation.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "host/data/company.h"
#include "host/data/page_cache.h"
#include "host/data/recordset.h"
#include "host/ui/application.h"
#include "platform/com_error.h"

namespace {

std::function<void(int)>& Wait() {
  static std::function<void(int)> wait = [](int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  };
  return wait;
}

// The status of an asset that changes over no more.
constexpr int kInactiveStatus = 4;

// The parameter changes recorded in the new year for one area.
struct KXParamChanges {
  std::string Type;
  long UseLife = 0;
  long RemLifeIncrease = 0;
  CNQDateTime Start;
};

// The areas whose parameters of the new year a transfer the asset received in that year set
// up, as the transfer's posting does for an asset that held nothing before: they are the new
// year's own, as a change document's are, and a repeated change keeps them. None for an asset
// with a data-transfer key date or with a line item up to the old year's end. The asset object
// is left on the new year.
std::set<long> AreasSetUpByTransfer(CKXBoFixedAssets& asset, const CKXAssetLineItemRows& items,
                                    const std::string& newYear, const CNQDateTime& oldYearEnd) {
  CKXFixedAssetsCntr master;
  asset.GetData(master);
  if (!master.GetDxDate().IsNull()) return {};
  std::set<long> areas;
  asset.SetFisYear(newYear);
  for (const CKXTransactionLineItemCntr& item : items.All()) {
    if (item.GetCanceled()) continue;
    if (!(item.GetPostDate().DateOnly() > oldYearEnd)) return {};
    const long trns = item.GetTrnsID();
    const bool transfer = trns == kxTrnsTransfer || trns == kxTrnsPartialTransfer;
    CKXFixedAssetsCntrParamsEx held;
    if (transfer && KXSameStoredText(item.GetTrnfAsst(), asset.GetAsstNum()) &&
        KXSameStoredText(item.GetFisYear(), newYear) && asset.getParams(item.GetDprArID(), held)) {
      areas.insert(item.GetDprArID());
    }
  }
  return areas;
}

}  // namespace

void CKXPeriodClosing::SetWait(std::function<void(int)> wait) { Wait() = std::move(wait); }

CKXPeriodClosing::CKXPeriodClosing(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                   const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                                   long left, long top, KXDeprCalculatorSettings settings)
    : CNQBusinessObject(company),
      application_(application),
      left_(left),
      top_(top),
      settings_(std::move(settings)) {
  CLogBase<CReturnValue<void>> scope("CKXPeriodClosing::CKXPeriodClosing", GetLogContext(), false);
  try {
    years_ = std::make_unique<CKXFiscalYears>(company);
  } catch (...) {
    scope.LogError("Out of memory: CKXFiscalYears");
    throw _com_error(E_OUTOFMEMORY);
  }
  language_ = application_ ? application_->Language() : 3;
}

CKXPeriodClosing::~CKXPeriodClosing() {
  CLogBase<CReturnValue<void>> scope("CKXPeriodClosing::~CKXPeriodClosing", GetLogContext(), false);
  years_.reset();
}

std::string CKXPeriodClosing::Text(long id, const char* fallback, const std::string& a,
                                   const std::string& b, const std::string& c) const {
  CNQBSTR text(language_);
  if (FAILED(text.Format(language_, id, a, b, c))) text.Format(nq::FormatString(fallback), a, b, c);
  return text.str();
}

void CKXPeriodClosing::SetError(long id, const char* fallback, const std::string& a,
                                const std::string& b, const std::string& c) {
  SetLastError(id, Text(id, fallback, a, b, c));
}

void CKXPeriodClosing::ShowProgress(long textId, const char* fallback, const std::string& argument,
                                    int percent) {
  if (progress_.Show) progress_.Show(Text(textId, fallback, argument), percent);
}

long CKXPeriodClosing::RemainingLifeAfterYear(const CNQDateTime& start, long remaining,
                                              const CNQDateTime& yearFrom,
                                              const CNQDateTime& yearTo) {
  long used = 0;
  if (start.IsNull() || start > yearTo) {
    used = 0;
  } else if (start < yearFrom) {
    used = yearTo.GetDateSpanInMonths(yearFrom) + 1;
  } else {
    used = yearTo.GetDateSpanInMonths(start) + 1;
  }
  return remaining - used < 0 ? 0 : remaining - used;
}

HRESULT CKXPeriodClosing::doYearChangeOfParams(CKXBoFixedAssets& asset, const std::string& oldYear,
                                               const std::string& newYear,
                                               const CKXAssetLineItemRows& items) {
  CLogBase<CReturnValue<long>> scope("CKXPeriodClosing::doYearChangeOfParams", GetLogContext(),
                                     false);
  const std::string remembered = asset.GetFisYear();
  HRESULT hr = years_->Goto(oldYear);
  if (FAILED(hr)) return scope.SetReturnValue(hr);
  const CNQDateTime yearFrom = years_->GetDateFrom();
  const CNQDateTime yearTo = years_->GetDateTo();
  std::map<long, KXParamChanges> changes;
  for (const CKXTransactionLineItemCntr& item : items.OfYear(newYear)) {
    KXParamChanges& change = changes[item.GetDprArID()];
    if (item.GetTrnsID() == kxChangeDeprType) change.Type = item.GetDprTypID();
    if (item.GetTrnsID() == kxChangeUseLife) {
      change.UseLife = item.GetUseLife();
      change.RemLifeIncrease += item.GetRemLife();
    }
    if (item.GetTrnsID() == kxChangeDprDate) change.Start = item.GetDprDate();
  }
  const std::set<long> setUp = AreasSetUpByTransfer(asset, items, newYear, yearTo);
  asset.SetFisYear(oldYear);
  const long count = asset.getParamsCount();
  if (count == 0) {
    scope.LogError("No parameters for asset %s in year %s!\n", asset.GetAsstNum(), oldYear);
    SetError(kxmsg::kAssetHasNoYearParameters,
             "Asset %s has no evaluation parameters in year %s; conduct a fiscal year change "
             "into year %s first",
             asset.GetAsstNum(), oldYear, oldYear);
    asset.SetFisYear(remembered);
    return scope.SetReturnValue(E_FAIL);
  }
  std::vector<CKXFixedAssetsCntrParamsEx> rows;
  for (long i = 0; i < count; ++i) {
    CKXFixedAssetsCntrParamsEx row;
    if (!asset.getParamsByIndex(i, row)) {
      scope.LogError("Invalid params %d for asset %s in year %s!\n", i, asset.GetAsstNum(),
                     oldYear);
      SetError(kxmsg::kUnknownError, "Unknown error");
      hr = E_FAIL;
      break;
    }
    if (setUp.count(row.GetDprArID()) > 0) continue;
    row.SetFisYear(newYear);
    const KXParamChanges& change = changes[row.GetDprArID()];
    if (!change.Type.empty()) {
      row.SetDprTypID(change.Type);
      row.SetDprTypCa(change.Type);
    }
    if (!change.Start.IsNull()) row.SetDprDate(change.Start);
    if (change.UseLife > 0) {
      row.SetUseLife(change.UseLife);
      row.SetRemLife(row.GetRemLife() + change.RemLifeIncrease);
    }
    row.SetRemLife(RemainingLifeAfterYear(row.GetDprDate(), row.GetRemLife(), yearFrom, yearTo));
    rows.push_back(row);
  }
  for (const CKXFixedAssetsCntrParamsEx& row : rows) {
    if (SUCCEEDED(hr)) hr = asset.updParamsItem(row);
  }
  asset.SetFisYear(remembered);
  return scope.SetReturnValue(hr);
}

HRESULT CKXPeriodClosing::computeYearEndValues(CKXFixedAssetCalculatorExtended& values,
                                               const std::string& oldYear,
                                               CKXFixedAssetsCntrValuesEx& row) {
  CLogBase<CReturnValue<long>> scope("CKXPeriodClosing::computeYearEndValues", GetLogContext(),
                                     false);
  const CNQDateTime none;
  const HRESULT hr = values.computeAssetValue(oldYear, row.GetDprArID(), none, none, none, none);
  if (FAILED(hr)) return scope.SetReturnValue(hr);
  row.SetAPC(values.GetAPCEndOfYear());
  row.SetQty(values.GetQtyEndOfYear());
  if (values.GetAccumulatedDepr().IsZero()) {
    row.SetOrDpAcc(CNQCurrency());
    row.SetUnDpAcc(CNQCurrency());
    row.SetSpDpKey1("");
    row.SetSpDpKey2("");
    row.SetSpDpKey3("");
    row.SetSpDpAcc1(CNQCurrency());
    row.SetSpDpAcc2(CNQCurrency());
    row.SetSpDpAcc3(CNQCurrency());
    return scope.SetReturnValue(hr);
  }
  // Each kind keeps its own retirement share, as the ledger's accounts do.
  row.SetOrDpAcc(values.GetOrdDeprAccBegin() + values.GetOrdDeprOfYear() +
                 values.GetOrdDeprOnRetirement() + values.GetTransferOrDp());
  row.SetUnDpAcc(values.GetUnpDeprAccBegin() + values.GetUnpDeprOfYear() +
                 values.GetUnpDeprOnRetirement() + values.GetTransferUnDp());
  // Each key of the year's special depreciation (planned, manual, moved) adds to its own pool;
  // a new key takes the first free slot.
  // An amount without a key (a row stored before keys were kept apart) counts under the
  // automatic pool.
  CKXSpecialDepreciation accumulated = CKXSpecialDepreciation::OfYearValues(row);
  accumulated.Add(values.GetSpecialDeprByKey());
  accumulated.WithUnkeyedUnder(values.GetSpecialDeprKey()).ToYearValues(row);
  return scope.SetReturnValue(hr);
}

HRESULT CKXPeriodClosing::doYearChangeOfValues(
    CKXBoFixedAssets& asset, const std::string& oldYear, const std::string& newYear,
    const std::shared_ptr<const CKXAssetLineItemRows>& items, bool rowsAsStored) {
  CLogBase<CReturnValue<long>> scope("CKXPeriodClosing::doYearChangeOfValues", GetLogContext(),
                                     false);
  const std::string remembered = asset.GetFisYear();
  HRESULT hr = years_->Goto(oldYear);
  if (FAILED(hr)) return scope.SetReturnValue(hr);
  asset.SetFisYear(oldYear);
  const long count = asset.getYearValuesCount();
  if (count == 0) {
    scope.LogError("No year values for asset %s in year %s!\n", asset.GetAsstNum(), oldYear);
    SetError(kxmsg::kAssetHasNoYearBeginValues,
             "Asset %s has no begin values in year %s; conduct a fiscal year change into the "
             "year %s first",
             asset.GetAsstNum(), oldYear, oldYear);
    asset.SetFisYear(remembered);
    return scope.SetReturnValue(E_FAIL);
  }
  std::vector<CKXFixedAssetsCntrValuesEx> oldRows;
  for (long i = 0; i < count; ++i) {
    CKXFixedAssetsCntrValuesEx row;
    if (!asset.getYearValueByIndex(i, row)) {
      scope.LogError("No year values for asset %s in year %s!\n", asset.GetAsstNum(), oldYear);
      SetError(kxmsg::kUnknownError, "Unknown error");
      asset.SetFisYear(remembered);
      return scope.SetReturnValue(E_FAIL);
    }
    oldRows.push_back(row);
  }
  // One calculator for the asset: its plan of the old year is read once for every area, its
  // line items taken from those given, its year values too when they are as stored.
  std::unique_ptr<CKXFixedAssetCalculatorExtended> values;
  try {
    values = std::make_unique<CKXFixedAssetCalculatorExtended>(
        GetCompany(), asset.GetAsstNum(),
        rowsAsStored ? oldRows : std::vector<CKXFixedAssetsCntrValuesEx>());
    values->UseLineItems(items);
  } catch (...) {
    scope.LogError("Out of memory: CKXFixedAssetCalculatorExtended");
    asset.SetFisYear(remembered);
    return scope.SetReturnValue(E_OUTOFMEMORY);
  }
  std::vector<CKXFixedAssetsCntrValuesEx> rows;
  for (CKXFixedAssetsCntrValuesEx row : oldRows) {
    row.SetFisYear(newYear);
    hr = computeYearEndValues(*values, oldYear, row);
    if (FAILED(hr)) break;
    rows.push_back(row);
  }
  for (const CKXFixedAssetsCntrValuesEx& row : rows) {
    if (SUCCEEDED(hr)) hr = asset.updValuesItem(row);
  }
  asset.SetFisYear(remembered);
  return scope.SetReturnValue(hr);
}

HRESULT CKXPeriodClosing::DoYearChangeSingle(CKXBoFixedAssets& asset, const std::string& oldYear,
                                             std::string newYear) {
  if (newYear.empty()) {
    const HRESULT found = years_->GetNextYear(oldYear, newYear);
    if (FAILED(found)) return found;
  }
  std::shared_ptr<const CKXAssetLineItemRows> items;
  return InChangeFrame(asset, KXWriteLevel::kOwn, [&] {
    KXYearRowsStored stored = KXYearRowsStored::kMaybe;
    const HRESULT carried = CarryIntoNewYear(asset, oldYear, newYear, items, false, stored);
    return carried >= 0 ? WriteNewYear(asset, newYear, stored) : carried;
  });
}

HRESULT CKXPeriodClosing::InChangeFrame(CKXBoFixedAssets& asset, KXWriteLevel level,
                                        const std::function<HRESULT()>& steps) {
  CLogBase<CReturnValue<long>> scope("CKXPeriodClosing::DoYearChangeSingle", GetLogContext(),
                                     false);
  HRESULT hr = S_OK;
  const KXTransactionFrame frame{.mapError = [&](const CLogScope&) -> HRESULT {
    scope.LogError("Exception caught!");
    SetError(kxmsg::kYearChangeFailedForAsset, "Fiscal year change has failed for asset %s",
             asset.GetAsstNum());
    return E_FAIL;
  }};
  const HRESULT written = KXInTransaction(*this, scope, frame, level, [&] {
    hr = steps();
    return hr;
  });
  // A committed change keeps the steps' own result.
  return scope.SetReturnValue(FAILED(written) ? written : hr);
}

HRESULT CKXPeriodClosing::CarryIntoNewYear(CKXBoFixedAssets& asset, const std::string& oldYear,
                                           const std::string& newYear,
                                           std::shared_ptr<const CKXAssetLineItemRows>& items,
                                           bool rowsAsStored, KXYearRowsStored& stored) {
  if (!items)
    items = std::make_shared<const CKXAssetLineItemRows>(GetCompany(), asset.GetAsstNum());
  HRESULT hr = asset.CheckFiscalYearData(oldYear);
  // An asset just read holds its stored rows: without any of the new year, the new year's rows
  // are all added.
  stored = rowsAsStored && hr >= 0 && !asset.HasYearRows(newYear) ? KXYearRowsStored::kNone
                                                                  : KXYearRowsStored::kMaybe;
  if (hr >= 0) hr = doYearChangeOfParams(asset, oldYear, newYear, *items);
  if (hr >= 0) hr = doYearChangeOfValues(asset, oldYear, newYear, items, rowsAsStored);
  return hr;
}

HRESULT CKXPeriodClosing::WriteNewYear(CKXBoFixedAssets& asset, const std::string& newYear,
                                       KXYearRowsStored stored) {
  // The rows are written in the change's level (its own or the caller's): a failure rolls the
  // asset's change back whole.
  HRESULT hr = asset.UpdateParams(newYear, KXWriteLevel::kCallers, stored);
  if (hr >= 0) hr = asset.UpdateValues(newYear, KXWriteLevel::kCallers, stored);
  return hr;
}

bool CKXPeriodClosing::ChangesOver(const KXAssetWalkRow& asset, const CNQDateTime& yearEnd) {
  if (asset.StatusID == kInactiveStatus) return false;
  // The data-transfer key date when set, else the acquisition date.
  const CNQDateTime first = asset.DxDate.IsNull() ? asset.AcqDate : asset.DxDate;
  return !first.IsNull() && !(first > yearEnd);
}

// The assets of the walk that change over, gathered a page at a time, with the objects that
// read them (one per place, kept from page to page) and the page's reads of their rows.
struct KXChangePage {
  static constexpr std::size_t kSize = 256;

  struct Asset {
    std::string number;
    int percent = 0;
    std::shared_ptr<const CKXAssetLineItemRows> items{};
    KXYearRowsStored stored = KXYearRowsStored::kMaybe;
    // Whether a plan of the new year is stored (read with the page).
    bool planStored = true;
  };

  KXChangePage(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
               const std::shared_ptr<QELtvuiCOM::IApplication>& application)
      : company(company), application(application), reads(company) {}

  CKXBoFixedAssets& ObjectAt(std::size_t place) {
    while (objects.size() <= place)
      objects.push_back(std::make_unique<CKXBoFixedAssets>(company, application));
    return *objects[place];
  }

  std::shared_ptr<QELtvbsCOM::ICompany> company;
  std::shared_ptr<QELtvuiCOM::IApplication> application;
  std::vector<Asset> assets;
  std::vector<std::unique_ptr<CKXBoFixedAssets>> objects;
  CKXAssetPages reads;
};

HRESULT CKXPeriodClosing::ChangePage(KXChangePage& page, CKXDeprCalculator& calculator,
                                     const HmxUtilities::CboFisYear& hostYear,
                                     const std::string& oldYear, const std::string& newYear,
                                     const CLogScope& scope) {
  if (page.assets.empty()) return S_OK;
  std::vector<std::string> numbers;
  for (const KXChangePage::Asset& asset : page.assets) numbers.push_back(asset.number);
  page.reads.SetPage(numbers);
  // Step 1: each asset read and carried into the new year in memory, and whether a plan of the
  // new year is stored for it; its reads are answered from one statement per kind of row for
  // the page. The first that fails ends the step, and
  // fails the change once the assets before it are written.
  std::size_t carried = 0;
  HRESULT failed = S_OK;
  for (; carried < page.assets.size(); ++carried) {
    KXChangePage::Asset& asset = page.assets[carried];
    page.reads.SetCurrent(asset.number);
    ShowProgress(kxmsg::kAssetUpdatingAnnualValues, "Asset %s: update annual values ...",
                 asset.number, asset.percent);
    CKXBoFixedAssets& object = page.ObjectAt(carried);
    const HRESULT read = object.Goto(asset.number);
    const HRESULT changed =
        FAILED(read) ? read : InChangeFrame(object, KXWriteLevel::kCallers, [&] {
          return CarryIntoNewYear(object, oldYear, newYear, asset.items, true, asset.stored);
        });
    if (FAILED(changed)) {
      scope.LogError("Year change of asset %s failed!", asset.number);
      failed = E_FAIL;
      break;
    }
    asset.planStored = CKXDeprPlanStore::PlanStored(GetCompany(), asset.number, newYear);
  }
  // The writes read the database as they did (the page's rows are those before them).
  page.reads.SetCurrent(std::string());
  // Step 2: the new year's rows of the carried assets that held none of it, added together.
  if (AddNewYearRows(page, carried, newYear, scope) != S_OK) return E_FAIL;
  // Step 3: the others' rows written, and each carried asset's new plan, in the walk's order.
  for (std::size_t place = 0; place < carried; ++place) {
    KXChangePage::Asset& asset = page.assets[place];
    CKXBoFixedAssets& object = *page.objects[place];
    if (asset.stored != KXYearRowsStored::kNone &&
        InChangeFrame(object, KXWriteLevel::kCallers,
                      [&] { return WriteNewYear(object, newYear, asset.stored); }) != S_OK) {
      scope.LogError("Year change of asset %s failed!", asset.number);
      return E_FAIL;
    }
    ShowProgress(kxmsg::kAssetUpdatingPlannedDepreciation,
                 "Asset %s: update planned depreciation ...", asset.number, asset.percent);
    const HRESULT planned =
        calculator.UpdateDeprOfRead(object, asset.items, hostYear, asset.planStored);
    if (planned != S_OK) {
      scope.LogError("Update depr of asset %s failed!", asset.number);
      return E_FAIL;
    }
    // Released while its rows are at hand, not when the place is read again a page later.
    object.Clear();
    asset.items.reset();
  }
  page.assets.clear();
  return failed;
}

HRESULT CKXPeriodClosing::AddNewYearRows(KXChangePage& page, std::size_t carried,
                                         const std::string& newYear, const CLogScope& scope) {
  std::vector<CKXBoFixedAssets*> objects;
  const KXChangePage::Asset* first = nullptr;
  for (std::size_t place = 0; place < carried; ++place) {
    if (page.assets[place].stored != KXYearRowsStored::kNone) continue;
    if (first == nullptr) first = &page.assets[place];
    objects.push_back(page.objects[place].get());
  }
  if (objects.empty()) return S_OK;
  // A failure is the first asset's: the change is rolled back whole.
  const HRESULT added = InChangeFrame(*objects.front(), KXWriteLevel::kCallers, [&] {
    return CKXBoFixedAssets::AddYearRowsOfAll(objects, newYear);
  });
  if (added != S_OK) {
    scope.LogError("Year change of asset %s failed!", first->number);
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CKXPeriodClosing::ChangeAllAssets(const std::string& oldYear, const std::string& newYear,
                                          const CNQDateTime& yearEnd) {
  CLogBase<CReturnValue<long>> scope("CKXPeriodClosing::DoYearChange", GetLogContext(), false);
  // The calculator's own asset object; it works on the page's objects, which outlive it.
  std::unique_ptr<CKXBoFixedAssets> assets;
  std::unique_ptr<KXChangePage> page;
  std::unique_ptr<CKXDeprCalculator> calculator;
  try {
    assets = std::make_unique<CKXBoFixedAssets>(GetCompany(), application_);
    page = std::make_unique<KXChangePage>(GetCompany(), application_);
  } catch (...) {
    scope.LogError("Out of memory: CKXBoFixedAssets.");
    return scope.SetReturnValue(E_OUTOFMEMORY);
  }
  // A failed asset fails the whole change, which is rolled back: the asset's writes need no
  // level of their own.
  KXDeprCalculatorSettings planSettings = settings_;
  planSettings.PlanWriteLevel = KXWriteLevel::kCallers;
  try {
    calculator =
        std::make_unique<CKXDeprCalculator>(GetCompany(), *assets, application_, planSettings);
  } catch (...) {
    scope.LogError("Out of memory: CKXDeprCalculator.");
    return scope.SetReturnValue(E_OUTOFMEMORY);
  }
  years_->Goto(newYear);
  const HmxUtilities::CboFisYear hostYear(GetCompany(), years_->GetDateFrom());
  // The register is read one row at a time and changed a page of assets at a time, never held
  // whole: memory stays flat with its size.
  std::string number;
  HRESULT walked = E_FAIL;
  try {
    walked = KXForEachAssetRow(
        GetCompany(), [&](const KXAssetWalkRow& asset, long index, long count) {
          number = asset.AsstNum;
          if (!ChangesOver(asset, yearEnd)) {
            scope.LogInfo("Skip asset %s.", number);
            return S_OK;
          }
          ++changed_count_;
          const int percent =
              count > 0 ? static_cast<int>(std::min(index, count) * 90 / count) : 0;
          page->assets.push_back({.number = number, .percent = percent});
          if (page->assets.size() < KXChangePage::kSize) return S_OK;
          return ChangePage(*page, *calculator, hostYear, oldYear, newYear, scope);
        });
  } catch (...) {
    // A failed read ends the walk: the register is not done.
    scope.LogError("The year change stopped at asset %s!", number);
    throw;
  }
  if (SUCCEEDED(walked)) walked = ChangePage(*page, *calculator, hostYear, oldYear, newYear, scope);
  // A failed step ends the walk: the register is not done.
  if (FAILED(walked)) scope.LogError("The year change stopped at asset %s!", number);
  return scope.SetReturnValue(walked);
}

HRESULT CKXPeriodClosing::DoYearChange(const std::string& oldYear) {
  CLogBase<CReturnValue<long>> scope("CKXPeriodClosing::DoYearChange", GetLogContext(), false);
  ShowProgress(kxmsg::kYearChangeStarts, "Start of fiscal year change", "", 0);
  Wait()(300);
  std::string newYear;
  GetCompany()->ClearLastError();
  // The change writes a new year's rows of every asset in one transaction.
  const host::data::PageCacheScope pageCache(*GetCompany(), host::data::kWriteJobPageCacheKib);
  const KXTransactionFrame frame{.mapError = [&](const CLogScope&) -> HRESULT {
    scope.LogError("Exception caught!");
    // A failed read or write of the company tells its reason.
    if (!GetCompany()->LastErrorText().empty()) KXNoteCompanyError(*this, E_FAIL);
    if (GetLastErrorNumber() == 0) SetLastError(-1, Text(kxmsg::kUnknownError, "Unknown error"));
    return E_FAIL;
  }};
  // The years are read under the guard too: a failed read is the change's failure.
  HRESULT hr = KXGuard(scope, frame.mapError, [&] {
    HRESULT found = years_->GetNextYear(oldYear, newYear);
    if (SUCCEEDED(found)) found = years_->Goto(oldYear);
    return found;
  });
  if (SUCCEEDED(hr)) {
    hr = KXGuard(scope, frame.mapError, [&] {
      const CNQDateTime yearEnd = years_->GetDateTo();
      return KXInTransaction(*this, scope, frame, [&] {
        // The new year's rows of every asset count as one change of the plan.
        KXCountPlanChangesOnceInTransaction(*GetCompany());
        HRESULT changed = ChangeAllAssets(oldYear, newYear, yearEnd);
        if (FAILED(changed)) return changed;
        ShowProgress(kxmsg::kUpdatingFiscalYear, "Update fiscal year %s ...", oldYear, 95);
        changed = years_->Goto(oldYear);
        if (FAILED(changed)) return changed;
        years_->SetYearChng(true);
        years_->SetChangeTo(newYear);
        return years_->Update(false);
      });
    });
  }
  KXNoteCompanyError(*this, hr);
  if (SUCCEEDED(hr)) {
    ShowProgress(kxmsg::kYearChangeComplete, "Fiscal year change is complete", "", 100);
  } else {
    ShowProgress(kxmsg::kYearChangeFailed, "Fiscal year change has failed", "", 100);
  }
  Wait()(500);
  if (progress_.Close) progress_.Close();
  return scope.SetReturnValue(hr);
}

bool CKXPeriodClosing::CheckYearCanClosed(const std::string& year) {
  CLogBase<CReturnValue<long>> scope("CKXPeriodClosing::CheckYearCanClosed", GetLogContext(),
                                     false);
  std::string previous;
  if (FAILED(years_->GetPreviousYear(year, previous)) || previous.empty()) return true;
  if (FAILED(years_->Goto(previous))) {
    scope.LogError("Cannot find data of year %s!", previous);
    return false;
  }
  if (years_->IsOpen()) {
    scope.LogError("Cannot close year %s! Year %s is still open!", year, previous);
    return false;
  }
  return true;
}

bool CKXPeriodClosing::CheckYearCanOpened(const std::string& year) {
  CLogBase<CReturnValue<long>> scope("CKXPeriodClosing::CheckYearCanOpened", GetLogContext(),
                                     false);
  std::string next;
  if (FAILED(years_->GetNextYear(year, next)) || next.empty()) return true;
  if (FAILED(years_->Goto(next))) {
    scope.LogError("Cannot find data of year %s!", next);
    return false;
  }
  if (!years_->IsOpen()) {
    scope.LogError("Cannot open year %s! Year %s is closed!", year, next);
    return false;
  }
  return true;
}

HRESULT CKXPeriodClosing::DoYearClose(const std::string& year) {
  CLogBase<CReturnValue<long>> scope("CKXPeriodClosing::DoYearClose", GetLogContext(), false);
  if (!CheckYearCanClosed(year)) {
    scope.LogError("Closing year %s failed.\n", year);
    SetError(kxmsg::kCloseEarlierYearsFirst,
             "Fiscal year '%s' cannot be closed; close previous fiscal years first", year);
    return scope.SetReturnValue(E_FAIL);
  }
  HRESULT hr = years_->Goto(year);
  if (SUCCEEDED(hr)) {
    years_->SetOpen(false);
    hr = years_->Update(false);
  }
  if (FAILED(hr)) {
    scope.LogError("Updating year %s failed.\n", year);
    SetError(kxmsg::kFiscalYearNotUpdated, "Fiscal year '%s' could not be updated", year);
  }
  return scope.SetReturnValue(hr);
}
