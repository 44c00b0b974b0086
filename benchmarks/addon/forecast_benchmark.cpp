// A five-year depreciation forecast of every asset of the generated company (stored plans) for
// area 100, from the first day of its year. Reports assets per second and, at each size, the
// cost per asset over that of the first (smallest) size run.
#include <benchmark/benchmark.h>

#include <chrono>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/reports/depr_forecast.h"
#include "benchmarks/support/company_generator.h"
#include "benchmarks/support/scaling_report.h"
#include "benchmarks/support/sql_profile.h"
#include "framework/persistent_collection_cache.h"

namespace {

double first_seconds_per_asset = 0;

void BM_DeprForecast(benchmark::State& state) {
  const int assets = static_cast<int>(state.range(0));
  double seconds = 0;
  long long rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto generated =
        bench::GenerateCompany({.country = "DE", .assets = assets, .name = "forecast"});
    bench::WritePlans(*generated);
    Persistence::CDBRecordCache::ClearAllCaches();
    const int year = generated->Options().year;
    const KXDeprForecastSelection selection{"", "", bench::GeneratedCompany::kGlArea,
                                            CNQDateTime(year, 1, 1), CNQDateTime(year + 4, 12, 31)};
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    HRESULT result = E_FAIL;
    rows = 0;
    {
      const bench::SqlProfile profile(*generated->Company());
      CKXBoFixedAssets asset(generated->Company(), nullptr);
      CKXDeprCalculator calculator(generated->Company(), asset, nullptr);
      CKXDeprForecast forecast(generated->Company(), calculator);
      result = forecast.Run(selection, [&](const KXDeprForecastRow&) { ++rows; });
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    if (FAILED(result)) {
      state.SkipWithError("the forecast failed");
      break;
    }
    generated.reset();
    state.ResumeTiming();
  }
  if (seconds <= 0) return;
  bench::ReportUnitScaling(state, "assets", assets, seconds, first_seconds_per_asset);
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows));
}
BENCHMARK(BM_DeprForecast)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
