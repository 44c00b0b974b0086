// The whole asset history sheet of the generated company's year for area 100 (query, tree and
// every asset's values). Reports assets per second and, at each size, the cost per asset over
// that of the first (smallest) size run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "addon/reports/asset_sheet_query.h"
#include "benchmarks/support/company_generator.h"
#include "benchmarks/support/scaling_report.h"
#include "benchmarks/support/sql_profile.h"
#include "framework/persistent_collection_cache.h"
#include "host/ui/application.h"

namespace {

double first_seconds_per_asset = 0;

CKXAssetSheetCriteria WholeYear(int year) {
  CKXAssetSheetCriteria criteria;
  criteria.SetDprArID(static_cast<int>(bench::GeneratedCompany::kGlArea));
  criteria.SetFisYear(std::to_string(year));
  criteria.SetDisplayMode(2);
  criteria.SetFisYearDateFrom(CNQDateTime(year, 1, 1));
  criteria.SetFisYearDateTo(CNQDateTime(year, 12, 31));
  criteria.SetDateFrom(CNQDateTime(year, 1, 1));
  criteria.SetDateTo(CNQDateTime(year, 12, 31));
  return criteria;
}

// Asset nodes of the tree.
std::size_t AssetsListed(const CKXHistorySheetCompany& company) {
  std::size_t assets = 0;
  for (const auto& [code, account] : company.GetAccounts())
    for (const auto& [itemCode, assetClass] : account->GetClasses())
      assets += assetClass->GetAssets().size();
  return assets;
}

void BM_HistorySheet(benchmark::State& state) {
  const int assets = static_cast<int>(state.range(0));
  const auto application = QELtvuiCOM::IApplication::Create();
  double seconds = 0;
  std::size_t listed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto generated = bench::GenerateCompany({.country = "DE", .assets = assets, .name = "sheet"});
    bench::WritePlans(*generated);
    Persistence::CDBRecordCache::ClearAllCaches();
    const CKXAssetSheetCriteria criteria = WholeYear(generated->Options().year);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    HRESULT result = E_FAIL;
    {
      const bench::SqlProfile profile(*generated->Company());
      CKXAssetSheetQuery query(criteria, generated->Company(), application);
      result = query.startQuery();
      listed = AssetsListed(*query.GetCompany());
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    if (result != S_OK) {
      state.SkipWithError("the sheet's query failed");
      break;
    }
    generated.reset();
    state.ResumeTiming();
  }
  if (seconds <= 0) return;
  bench::ReportUnitScaling(state, "assets", assets, seconds, first_seconds_per_asset);
  state.counters["assets_listed"] = benchmark::Counter(static_cast<double>(listed));
}
BENCHMARK(BM_HistorySheet)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
