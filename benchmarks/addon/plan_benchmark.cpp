// Computing and storing the plan of the company year for generated assets: half of them in a
// German company, half in a French one, over every class of the two default sets. Reports
// assets per second and, at each size, the cost per asset over the cost per asset of the
// first (smallest) size run in the same program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "benchmarks/support/company_generator.h"
#include "benchmarks/support/own_floor.h"
#include "benchmarks/support/rows_checksum.h"
#include "benchmarks/support/scaling_report.h"
#include "host/data/sqlite_statement.h"

namespace {

// Seconds per asset of the first size run, for the flatness ratio.
double first_seconds_per_asset = 0;

long long Count(QELtvbsCOM::ICompany& company, const char* sql) {
  host::data::Statement count(company, sql);
  return count.Step() ? count.ColumnInt64(0) : 0;
}

void BM_StorePlans(benchmark::State& state) {
  const int assets = static_cast<int>(state.range(0));
  double seconds = 0;
  double jobCpu = 0;
  double floorCpu = 0;
  double peakRss = 0;
  long long periodRows = 0;
  long long depreciatingSlices = 0;
  bench::RowsChecksum checksum;
  for (auto _ : state) {
    state.PauseTiming();
    auto german =
        bench::GenerateCompany({.country = "DE", .assets = assets - assets / 2, .name = "plan"});
    auto french = bench::GenerateCompany({.country = "FR", .assets = assets / 2, .name = "plan"});
    std::string error;
    bool stored = true;
    for (auto* generated : {german.get(), french.get()}) {
      bench::OwnFloor floor(*generated);
      const auto storeSeconds = floor.Job([&](bench::GeneratedCompany& company) {
        return bench::StorePlans(company, error) == S_OK;
      });
      stored = storeSeconds.has_value();
      if (!stored) break;
      seconds += *storeSeconds;
      floor.Replay();
      jobCpu += floor.JobCpuSeconds();
      floorCpu += floor.FloorCpuSeconds();
      peakRss = std::max(peakRss, floor.PeakRssMb());
    }
    if (!stored) {
      state.SkipWithError(error.c_str());
      break;
    }
    for (const auto* company : {german.get(), french.get()}) {
      periodRows += Count(*company->Company(), "SELECT COUNT(*) FROM \"@KX_ODPV\"");
      depreciatingSlices +=
          Count(*company->Company(), "SELECT COUNT(*) FROM \"@KX_ODPVN\" WHERE U_OrDpPlan <> 0");
      checksum.AddTables(*company->Company(), {"@KX_ODPVN", "@KX_ODPV", "@KX_OAMD3"});
    }
    german.reset();
    french.reset();
    state.SetIterationTime(seconds);
    state.ResumeTiming();
  }
  if (seconds <= 0) return;
  const double perAsset = seconds / assets;
  if (first_seconds_per_asset == 0) first_seconds_per_asset = perAsset;
  state.counters["assets_per_second"] = benchmark::Counter(assets / seconds);
  state.counters["seconds_per_1000_assets"] = benchmark::Counter(perAsset * 1000);
  state.counters["cost_ratio_to_first"] = benchmark::Counter(perAsset / first_seconds_per_asset);
  state.counters["period_rows"] = benchmark::Counter(static_cast<double>(periodRows));
  state.counters["depreciating_slices"] =
      benchmark::Counter(static_cast<double>(depreciatingSlices));
  bench::ReportFloor(state, jobCpu, floorCpu, peakRss);
  checksum.Report(state);
}
BENCHMARK(BM_StorePlans)
    ->Apply(bench::AssetSizes)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
