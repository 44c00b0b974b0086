// The depreciation forecast: the planned values of fixed assets per fiscal year, from one date
// to another, in one depreciation area, as the depreciation engine computes them. One asset, the
// assets whose class posts to a balance-sheet account in the area, or every asset. Nothing is
// stored; a failed asset is recorded and the forecast goes on with the next.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addon/depreciation/depr_value_set.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

class CKXAssetRowPages;
class CLogScope;
class CKXDeprCalculator;
struct KXAssetRows;

// What to forecast: an asset (it wins over the account), else an account, else every asset.
struct KXDeprForecastSelection {
  std::string AsstNum;
  std::string Account;
  long DprArID = 0;
  CNQDateTime From;
  CNQDateTime To;
};

// One asset in one fiscal year. `No` counts the asset's rows from 1; number, name and start are
// set in its first row only, the start "N/A" for an asset without one.
struct KXDeprForecastRow {
  long No = 0;
  std::string AsstNum;
  std::string Desc;
  std::string DeprStart;
  std::string FisYear;
  CNQCurrency APC;
  CNQCurrency DeprAccum;
  CNQCurrency SpecDeprAcc;
  CNQCurrency ManualDepr;
  CNQCurrency DeprPlan;
  CNQCurrency SpecDeprPlan;
  CNQCurrency NBV;
};

class CKXDeprForecast {
 public:
  using RowSink = std::function<void(const KXDeprForecastRow&)>;

  // The calculator must outlive the forecast.
  CKXDeprForecast(std::shared_ptr<QELtvbsCOM::ICompany> company, CKXDeprCalculator& calculator);

  // Forecasts the selection, handing each asset's rows to `sink` as soon as they are computed
  // (nothing of the selection is held); the result of the last asset computed (0 when none
  // was). Host errors arrive as _com_error.
  HRESULT Run(const KXDeprForecastSelection& selection, const RowSink& sink);
  // One asset's rows; a failed computation gives no rows. A host error of the computation or
  // of the sink fails the asset (logged, counted in GetFailedAssets), not the forecast: a sink
  // that throws drops what it took of the asset's rows.
  HRESULT RunAsset(const std::string& asstNum, const KXDeprForecastSelection& selection,
                   const RowSink& sink);

  // The assets of the last Run whose values could not be computed, in the order met.
  const std::vector<std::string>& GetFailedAssets() const { return failed_; }

 private:
  // An asset of a page, computed from its rows, failing as RunAsset does.
  HRESULT RunRows(KXAssetRows rows, const KXDeprForecastSelection& selection, const RowSink& sink);
  // The asset's rows from the years `compute` gives, handed to the sink; a failure recorded.
  HRESULT RunComputed(const std::string& asstNum, const RowSink& sink,
                      const std::function<HRESULT(CKXDeprValueSetByYear&)>& compute);
  // The pages of the selection's years and area (and the ledger's area); null when the years
  // cannot be loaded.
  std::unique_ptr<CKXAssetRowPages> RowPages(const KXDeprForecastSelection& selection);
  // Reads the page (by its range of numbers when `consecutive`); false (logged) when it cannot
  // be read.
  bool ReadPage(const CLogScope& scope, CKXAssetRowPages& pages,
                const std::vector<std::string>& page, bool consecutive);
  // The assets of the selection, on their first row (read forward only).
  std::shared_ptr<QELtvbsCOM::IRecordset> SelectAssets(
      const KXDeprForecastSelection& selection) const;

  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  CKXDeprCalculator& calculator_;
  std::vector<std::string> failed_;
  // The years of the asset computed last, their sets kept for the next asset's.
  CKXDeprValueSetByYear years_;
};
