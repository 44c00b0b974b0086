#include "addon/reports/depr_forecast.h"

#include <functional>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "addon/base/transaction_frame.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/depreciation/depr_value_set.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/reports/asset_row_pages.h"
#include "addon/reports/asset_sheet_sql.h"
#include "framework/log.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sort_spill.h"
#include "host/data/transactions.h"
#include "platform/com_error.h"

namespace {

std::string StartText(const CNQDateTime& start) {
  return start.IsValid() && !start.IsNull() ? start.GetDateAsBSTR() : "N/A";
}

// The slice's row, filled into `row`: number, name and start in the asset's first row only.
void RowOf(const DeprValueSetItem& slice, long number, bool first, KXDeprForecastRow& row) {
  row.No = number;
  if (first) {
    row.AsstNum = slice.AsstNum;
    row.Desc = slice.Desc;
    row.DeprStart = StartText(slice.Start);
  } else {
    row.AsstNum.clear();
    row.Desc.clear();
    row.DeprStart.clear();
  }
  row.FisYear = slice.FisYear;
  row.APC = slice.APCTotal;
  row.DeprAccum = slice.DprAcc + slice.DprAccTrns;
  // Beside the accumulated depreciation after the year's transfers, the special depreciation
  // after them.
  row.SpecDeprAcc = slice.SpecAccumulated.GetTotal() + slice.SpcMoved.Total();
  row.ManualDepr = slice.DprManOrd + slice.DprManUnp;
  row.DeprPlan = slice.DprPlan;
  row.SpecDeprPlan = slice.SpecCurrentAuto.GetTotal() + slice.SpecCurrentManual.GetTotal();
  row.NBV = slice.NBVEnd;
}

// The forecast's asset for reading only while it runs (nothing of it is written back).
class ReadOnlyAsset {
 public:
  explicit ReadOnlyAsset(CKXBoFixedAssets& asset) : asset_(asset), was_(asset.IsReadOnly()) {
    asset_.SetReadOnly(true);
  }
  ~ReadOnlyAsset() { asset_.SetReadOnly(was_); }
  ReadOnlyAsset(const ReadOnlyAsset&) = delete;
  ReadOnlyAsset& operator=(const ReadOnlyAsset&) = delete;

 private:
  CKXBoFixedAssets& asset_;
  bool was_;
};

// Hands the rows of one asset's value sets, whose years are accumulated (each year's figures in
// its first slice), to `take` one at a time.
template <class Take>
void ForEachRow(const CKXDeprValueSetByYear& years, const Take& take) {
  long count = 0;
  const std::string* previous = nullptr;
  // One row filled again for each year: its texts are not made anew.
  KXDeprForecastRow row;
  for (int year = 0; year < years.GetCount(); ++year) {
    if (years.GetItemCount(year) == 0) continue;
    const DeprValueSetItem& slice = years.GetItem(year, 0);
    ++count;
    RowOf(slice, count, previous == nullptr || slice.AsstNum != *previous, row);
    take(row);
    previous = &slice.AsstNum;
  }
}

}  // namespace

CKXDeprForecast::CKXDeprForecast(std::shared_ptr<QELtvbsCOM::ICompany> company,
                                 CKXDeprCalculator& calculator)
    : company_(std::move(company)), calculator_(calculator) {}

HRESULT CKXDeprForecast::Run(const KXDeprForecastSelection& selection, const RowSink& sink) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprForecast::ShowForecast", GetLogContext(), false,
                                     S_OK);
  failed_.clear();
  const ReadOnlyAsset readOnly(calculator_.GetAsset());
  // The assets of an account come DISTINCT, which sorts them: beyond the page cache on a file.
  const host::data::SortSpillScope spill(*company_);
  // The forecast only reads: one snapshot for all its statements.
  const host::data::ReadTransaction read(*company_);
  if (!selection.AsstNum.empty())
    return scope.SetReturnValue(RunAsset(selection.AsstNum, selection, sink));
  // A page of assets as the statement gives them, read together into plain rows (one statement
  // per kind of row, of the forecast's years and area), then asset by asset: a page is held,
  // whatever the register's size.
  std::unique_ptr<CKXAssetRowPages> pages = RowPages(selection);
  // Every asset comes in the order of numbers: a page holds all numbers of its range.
  const bool consecutive = selection.Account.empty();
  std::vector<std::string> page;
  const auto runPage = [&] {
    const bool read = pages && ReadPage(scope, *pages, page, consecutive);
    for (const std::string& asstNum : page) {
      KXAssetRows rows;
      // An asset the page does not hold is read as an object (which finds it, or fails).
      if (read && pages->Take(asstNum, rows))
        scope.SetReturnValue(RunRows(std::move(rows), selection, sink));
      else
        scope.SetReturnValue(RunAsset(asstNum, selection, sink));
    }
    page.clear();
  };
  const auto assets = SelectAssets(selection);
  for (; !assets->EoF(); assets->MoveNext()) {
    page.push_back(KXTextOf(assets->FieldValue(std::string_view("U_AsstNum"))));
    if (page.size() == CKXAssetRowPages::kPageSize) runPage();
  }
  runPage();
  return scope.GetReturnValue();
}

HRESULT CKXDeprForecast::RunAsset(const std::string& asstNum,
                                  const KXDeprForecastSelection& selection, const RowSink& sink) {
  const auto compute = [&](CKXDeprValueSetByYear& years) {
    return calculator_.CalcDeprByArea(asstNum, selection.DprArID, selection.From, selection.To,
                                      years);
  };
  return RunComputed(asstNum, sink, std::ref(compute));
}

HRESULT CKXDeprForecast::RunRows(KXAssetRows rows, const KXDeprForecastSelection& selection,
                                 const RowSink& sink) {
  const std::string asstNum = rows.AsstNum;
  const auto compute = [&](CKXDeprValueSetByYear& years) {
    return calculator_.CalcDeprByArea(std::move(rows), selection.DprArID, selection.From,
                                      selection.To, years);
  };
  // By reference: nothing is allocated for the asset's computation.
  return RunComputed(asstNum, sink, std::ref(compute));
}

std::unique_ptr<CKXAssetRowPages> CKXDeprForecast::RowPages(
    const KXDeprForecastSelection& selection) {
  // Without the forecast's fiscal years each asset fails as an object.
  if (FAILED(calculator_.InitPostingPeriods(selection.From, selection.To))) return nullptr;
  std::vector<std::string> years;
  const HmxUtilities::CboFisYears& loaded = calculator_.GetFiscalYears();
  for (int i = 0; i < loaded.GetSize(); ++i) years.push_back(loaded.GetAt(i)->GetCategory());
  std::vector<long> areas = {selection.DprArID};
  const long ledgerArea = calculator_.LedgerAreaID();
  if (ledgerArea != 0 && ledgerArea != selection.DprArID) areas.push_back(ledgerArea);
  auto pages = std::make_unique<CKXAssetRowPages>(company_, std::move(years), std::move(areas));
  // The calculator takes the items of the area it computes only.
  pages->ReadItemsOfTheAreasOnly();
  return pages;
}

bool CKXDeprForecast::ReadPage(const CLogScope& scope, CKXAssetRowPages& pages,
                               const std::vector<std::string>& page, bool consecutive) {
  // A page that cannot be read leaves its assets to be read one by one, each failing alone.
  return SUCCEEDED(KXGuard(scope, KXMapDataErrors, [&] {
    if (consecutive)
      pages.ReadConsecutive(page);
    else
      pages.Read(page);
    return S_OK;
  }));
}

HRESULT CKXDeprForecast::RunComputed(
    const std::string& asstNum, const RowSink& sink,
    const std::function<HRESULT(CKXDeprValueSetByYear&)>& compute) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprForecast::ShowForecastByAsset", GetLogContext(),
                                     false, S_OK);
  // A host error of the computation or of the sink (which then shows none of the asset's
  // rows) fails this asset alone.
  const auto run = [&] {
    // The sets and slices of the asset before serve this one.
    years_.Recycle();
    HRESULT computed = compute(years_);
    if (SUCCEEDED(computed)) computed = years_.accumulateYearValues();
    if (FAILED(computed)) return computed;
    ForEachRow(years_, [&](const KXDeprForecastRow& row) { sink(row); });
    return computed;
  };
  // By reference: nothing is allocated for the asset's run.
  const HRESULT result = KXGuard(scope, KXMapDataErrors, std::ref(run));
  if (FAILED(result)) {
    failed_.push_back(asstNum);
    scope.LogWarning("The forecast of asset '%s' could not be computed.", asstNum);
  }
  return scope.SetReturnValue(result);
}

std::shared_ptr<QELtvbsCOM::IRecordset> CKXDeprForecast::SelectAssets(
    const KXDeprForecastSelection& selection) const {
  auto recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) throw _com_error(E_FAIL, "GetBusinessObject(oRecordset) failed");
  const HRESULT queried = recordset->DoQueryForward(
      DeprForecastAssetsSQL(company_->DbServerType(), selection.Account, selection.DprArID));
  if (FAILED(queried)) throw _com_error(queried, "DoQuery failed");
  return recordset;
}
