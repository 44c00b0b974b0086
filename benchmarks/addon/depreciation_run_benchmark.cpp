// One period's depreciation run over generated assets (a German company with the default
// classes, plans in the two active areas 100 and 300), posting area 100 to the G/L, with the
// time SQLite takes to write the same number of rows raw beside it. Reports assets per second
// and, at each size, the cost per asset over that of the first (smallest) size run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "addon/run/depr_run_engine.h"
#include "benchmarks/support/company_generator.h"
#include "benchmarks/support/scaling_report.h"
#include "benchmarks/support/own_floor.h"
#include "benchmarks/support/rows_checksum.h"
#include "framework/persistent_collection_cache.h"

namespace {

double first_seconds_per_asset = 0;

// The rows a run writes or changes: its run rows, asset rows and the period rows it posted.
long long RunRows(QELtvbsCOM::ICompany& company) {
  return bench::CountRows(
      company,
      "SELECT (SELECT COUNT(*) FROM \"@KX_ODRN\") + (SELECT COUNT(*) FROM \"@KX_ODRN2\") "
      "+ (SELECT COUNT(*) FROM \"@KX_ODRN3\") + (SELECT COUNT(*) FROM \"@KX_ODPV\" "
      "WHERE U_OrDpAct <> 0 OR U_OrDpArd <> 0)");
}

CKXDeprRunParams MarchRun() {
  CKXDeprRunParams params;
  params.SetDprArID(bench::GeneratedCompany::kGlArea);
  params.SetPostDate(CNQDateTime(2024, 3, 28));
  params.SetKeyDate(CNQDateTime(2024, 3, 28));
  params.SetFisYear("2024");
  params.SetPeriod(3);
  params.SetToFisYear("2024");
  params.SetToPeriod(3);
  params.SetRemark("Benchmark run %N");
  params.SetPostGL(true);
  return params;
}

void BM_DepreciationRun(benchmark::State& state) {
  const int assets = static_cast<int>(state.range(0));
  double runSeconds = 0;
  double rawSeconds = 0;
  long long rows = 0;
  std::unique_ptr<bench::OwnFloor> floor;
  bench::RowsChecksum checksum;
  for (auto _ : state) {
    state.PauseTiming();
    auto generated = bench::GenerateCompany({.country = "DE", .assets = assets, .name = "run"});
    bench::WritePlans(*generated);
    Persistence::CDBRecordCache::ClearAllCaches();
    QELtvbsCOM::ICompany& company = *generated->Company();
    CKXDeprRunParams params = MarchRun();
    floor = std::make_unique<bench::OwnFloor>(*generated);
    std::string error;
    const auto seconds = floor->Job([&](bench::GeneratedCompany& run) {
      CKXDepreciationRunEngine engine(nullptr, run.Company());
      if (engine.DoRun(params) == S_OK) return true;
      error = engine.GetLastErrorMessage();
      return false;
    });
    if (!seconds) {
      state.SkipWithError(error.c_str());
      break;
    }
    runSeconds = *seconds;
    floor->Replay();
    checksum.AddTables(company, {"@KX_ODRN", "@KX_ODRN2", "@KX_ODRN3", "@KX_ODPV", "@KX_OAMD3"});
    rows = RunRows(company);
    rawSeconds = bench::RawWriteSeconds(company, rows);
    generated.reset();
    state.SetIterationTime(runSeconds);
    state.ResumeTiming();
  }
  if (!floor) return;
  bench::ReportAssetScaling(state, assets, runSeconds, rows, rawSeconds, first_seconds_per_asset,
                            "run_to_raw_ratio");
  floor->Report(state);
  checksum.Report(state);
}
BENCHMARK(BM_DepreciationRun)
    ->Apply(bench::AssetSizes)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
