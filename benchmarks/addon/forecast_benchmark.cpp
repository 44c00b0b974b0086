// A five-year depreciation forecast of every asset of the generated company (stored plans) for
// area 100, from the first day of its year. Reports assets per second and, at each size, the
// cost per asset over that of the first (smallest) size run, the ratio to the floor of the
// forecast's own reads, the peak memory and a checksum of the rows it gave.
#include <benchmark/benchmark.h>

#include <memory>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/reports/depr_forecast.h"
#include "benchmarks/support/company_generator.h"
#include "benchmarks/support/scaling_report.h"
#include "benchmarks/support/own_floor.h"
#include "benchmarks/support/rows_checksum.h"
#include "framework/persistent_collection_cache.h"

namespace {

double first_seconds_per_asset = 0;

void AddRow(bench::RowsChecksum& checksum, const KXDeprForecastRow& row) {
  checksum.Add(std::to_string(row.No));
  for (const std::string& text : {row.AsstNum, row.Desc, row.DeprStart, row.FisYear})
    checksum.Add(text);
  for (const CNQCurrency& value : {row.APC, row.DeprAccum, row.SpecDeprAcc, row.ManualDepr,
                                   row.DeprPlan, row.SpecDeprPlan, row.NBV})
    checksum.Add(value.ToBSTR());
}

void BM_DeprForecast(benchmark::State& state) {
  const int assets = static_cast<int>(state.range(0));
  double seconds = 0;
  long long rows = 0;
  std::unique_ptr<bench::OwnFloor> floor;
  bench::RowsChecksum checksum;
  for (auto _ : state) {
    state.PauseTiming();
    auto generated =
        bench::GenerateCompany({.country = "DE", .assets = assets, .name = "forecast"});
    bench::WritePlans(*generated);
    Persistence::CDBRecordCache::ClearAllCaches();
    const int year = generated->Options().year;
    const KXDeprForecastSelection selection{"", "", bench::GeneratedCompany::kGlArea,
                                            CNQDateTime(year, 1, 1), CNQDateTime(year + 4, 12, 31)};
    floor = std::make_unique<bench::OwnFloor>(*generated);
    const auto forecastSeconds = floor->Job([&](bench::GeneratedCompany& company) {
      rows = 0;
      checksum = bench::RowsChecksum();
      CKXBoFixedAssets asset(company.Company(), nullptr);
      CKXDeprCalculator calculator(company.Company(), asset, nullptr);
      CKXDeprForecast forecast(company.Company(), calculator);
      return SUCCEEDED(forecast.Run(selection, [&](const KXDeprForecastRow& row) {
        ++rows;
        AddRow(checksum, row);
      }));
    });
    if (!forecastSeconds) {
      state.SkipWithError("the forecast failed");
      break;
    }
    seconds = *forecastSeconds;
    floor->Replay();
    generated.reset();
    state.SetIterationTime(seconds);
    state.ResumeTiming();
  }
  if (!floor || seconds <= 0) return;
  bench::ReportUnitScaling(state, "assets", assets, seconds, first_seconds_per_asset);
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows));
  floor->Report(state);
  checksum.Report(state);
}
BENCHMARK(BM_DeprForecast)
    ->Apply(bench::AssetSizes)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
