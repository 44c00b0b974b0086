// Computing and storing the plan of the company year for generated assets: half of them in a
// German company, half in a French one, over every class of the two default sets. Reports
// assets per second and, at each size, the cost per asset over the cost per asset of the
// first (smallest) size run in the same program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "benchmarks/support/company_generator.h"
#include "benchmarks/support/min_floor.h"
#include "benchmarks/support/own_floor.h"
#include "benchmarks/support/rows_checksum.h"
#include "benchmarks/support/scaling_report.h"
#include "host/data/sqlite_statement.h"

namespace {

// Seconds per asset of the first size run, for the flatness ratio.
double first_seconds_per_asset = 0;

// The tables whose rows the plan's store writes, for the checksum of its result.
const std::vector<std::string> kPlanTables = {"@KX_ODPVN", "@KX_ODPV", "@KX_OAMD3"};

// What decides the stored plans: each asset with its parameters and values of the year, the
// depreciation types and the year's line items.
std::vector<std::string> PlanReads(int year) {
  const std::string fisYear = "'" + std::to_string(year) + "'";
  return {
      "SELECT a.U_AsstNum, a.U_ItemCode, a.U_CapDate, a.U_AcqDate, a.U_DxDate, p.*, v.* FROM "
      "\"@KX_OAMD\" a JOIN \"@KX_OAMD2\" p ON p.U_AsstNum = a.U_AsstNum JOIN \"@KX_OAMD3\" v "
      "ON v.U_AsstNum = p.U_AsstNum AND v.U_FisYear = p.U_FisYear AND v.U_DprArID = "
      "p.U_DprArID WHERE p.U_FisYear = " +
          fisYear,
      "SELECT * FROM \"@KX_CDPT\"", "SELECT * FROM \"@KX_ODOC3\" WHERE U_FisYear = " + fisYear};
}

long long Count(QELtvbsCOM::ICompany& company, const char* sql) {
  host::data::Statement count(company, sql);
  return count.Step() ? count.ColumnInt64(0) : 0;
}

void BM_StorePlans(benchmark::State& state) {
  const int assets = static_cast<int>(state.range(0));
  double seconds = 0;
  double jobCpu = 0;
  double floorCpu = 0;
  double leastCpu = 0;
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
      bench::MinFloor least(*generated);
      const auto storeSeconds = floor.Job([&](bench::GeneratedCompany& company) {
        return bench::StorePlans(company, error) == S_OK;
      });
      stored = storeSeconds.has_value();
      if (!stored && error.empty()) error = "the plans were not stored";
      if (!stored) break;
      seconds += *storeSeconds;
      floor.Replay();
      leastCpu += least.Writer(PlanReads(generated->Options().year));
      bench::RowsChecksum job;
      job.AddTables(*generated->Company(), kPlanTables);
      stored = bench::MinFloor::Agree(state, job.Value(),
                                      {{"its own floor", floor.Checksum(kPlanTables)},
                                       {"the least-work floor", least.Checksum(kPlanTables)}});
      if (!stored) break;
      jobCpu += floor.JobCpuSeconds();
      floorCpu += floor.FloorCpuSeconds();
      peakRss = std::max(peakRss, floor.PeakRssMb());
    }
    if (!stored) {
      if (!error.empty()) state.SkipWithError(error.c_str());
      break;
    }
    for (const auto* company : {german.get(), french.get()}) {
      periodRows += Count(*company->Company(), "SELECT COUNT(*) FROM \"@KX_ODPV\"");
      depreciatingSlices +=
          Count(*company->Company(), "SELECT COUNT(*) FROM \"@KX_ODPVN\" WHERE U_OrDpPlan <> 0");
      checksum.AddTables(*company->Company(), kPlanTables);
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
  bench::ReportMinFloor(state, jobCpu, leastCpu);
  checksum.Report(state);
}
BENCHMARK(BM_StorePlans)
    ->Apply(bench::AssetSizes)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
