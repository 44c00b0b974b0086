#include "addon/reports/depr_forecast.h"

#include "addon/assets/asset_pages.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "addon/base/transaction_frame.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/depreciation/depr_value_set.h"
#include "addon/reports/asset_sheet_sql.h"
#include "framework/log.h"
#include "host/data/company.h"
#include "host/data/sort_spill.h"
#include "host/data/transactions.h"
#include "host/data/recordset.h"
#include "platform/com_error.h"

namespace {

std::string StartText(const CNQDateTime& start) {
  return start.IsValid() && !start.IsNull() ? start.GetDateAsBSTR() : "N/A";
}

KXDeprForecastRow RowOf(const DeprValueSetItem& slice, long number, bool first) {
  KXDeprForecastRow row;
  row.No = number;
  if (first) {
    row.AsstNum = slice.AsstNum;
    row.Desc = slice.Desc;
    row.DeprStart = StartText(slice.Start);
  }
  row.FisYear = slice.FisYear;
  row.APC = slice.APCTotal;
  row.DeprAccum = slice.DprAcc + slice.DprAccTrns;
  row.SpecDeprAcc = slice.SpecAccumulated.GetTotal();
  row.ManualDepr = slice.DprManOrd + slice.DprManUnp;
  row.DeprPlan = slice.DprPlan;
  row.SpecDeprPlan = slice.SpecCurrentAuto.GetTotal() + slice.SpecCurrentManual.GetTotal();
  row.NBV = slice.NBVEnd;
  return row;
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

}  // namespace

std::vector<KXDeprForecastRow> KXDeprForecastRows(const CKXDeprValueSetByYear& years) {
  std::vector<KXDeprForecastRow> rows;
  std::string previous;
  for (int year = 0; year < years.GetCount(); ++year) {
    if (years.GetItemCount(year) == 0) continue;
    const DeprValueSetItem& slice = years.GetItem(year, 0);
    rows.push_back(RowOf(slice, static_cast<long>(rows.size()) + 1,
                         rows.empty() || slice.AsstNum != previous));
    previous = slice.AsstNum;
  }
  return rows;
}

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
  // A page of assets as the statement gives them, read together (one statement per kind of
  // row), then asset by asset: a page is held, whatever the register's size.
  CKXAssetPages pages(company_);
  std::vector<std::string> page;
  const auto runPage = [&] {
    pages.SetPage(page);
    for (const std::string& asstNum : page) {
      pages.SetCurrent(asstNum);
      scope.SetReturnValue(RunAsset(asstNum, selection, sink));
    }
    page.clear();
  };
  const auto assets = SelectAssets(selection);
  for (; !assets->EoF(); assets->MoveNext()) {
    page.push_back(KXTextOf(assets->FieldValue(std::string_view("U_AsstNum"))));
    if (page.size() == CKXAssetPages::kPageSize) runPage();
  }
  runPage();
  return scope.GetReturnValue();
}

HRESULT CKXDeprForecast::RunAsset(const std::string& asstNum,
                                  const KXDeprForecastSelection& selection, const RowSink& sink) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprForecast::ShowForecastByAsset", GetLogContext(),
                                     false, S_OK);
  // A host error of the computation or of the sink (which then shows none of the asset's
  // rows) fails this asset alone.
  const HRESULT result = KXGuard(scope, KXMapDataErrors, [&] {
    CKXDeprValueSetByYear years;
    HRESULT computed =
        calculator_.CalcDeprByArea(asstNum, selection.DprArID, selection.From, selection.To, years);
    if (SUCCEEDED(computed)) computed = years.accumulateYearValues();
    if (FAILED(computed)) return computed;
    for (const KXDeprForecastRow& row : KXDeprForecastRows(years)) sink(row);
    return computed;
  });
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
