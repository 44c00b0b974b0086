// One period's depreciation run over generated assets (a German company with the default
// classes, plans in the two active areas 100 and 300), posting area 100 to the G/L, with the
// time SQLite takes to write the same number of rows raw beside it. Reports assets per second
// and, at each size, the cost per asset over that of the first (smallest) size run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "addon/run/depr_run_engine.h"
#include "benchmarks/support/company_generator.h"
#include "benchmarks/support/scaling_report.h"
#include "benchmarks/support/sql_profile.h"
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
  for (auto _ : state) {
    state.PauseTiming();
    auto generated = bench::GenerateCompany({.country = "DE", .assets = assets, .name = "run"});
    bench::WritePlans(*generated);
    Persistence::CDBRecordCache::ClearAllCaches();
    QELtvbsCOM::ICompany& company = *generated->Company();
    CKXDeprRunParams params = MarchRun();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    HRESULT result = E_FAIL;
    std::string error;
    {
      const bench::SqlProfile profile(company);
      CKXDepreciationRunEngine engine(nullptr, generated->Company());
      result = engine.DoRun(params);
      if (result != S_OK) error = engine.GetLastErrorMessage();
    }
    runSeconds = bench::SecondsSince(start);
    state.PauseTiming();
    if (result != S_OK) {
      state.SkipWithError(error.c_str());
      break;
    }
    rows = RunRows(company);
    rawSeconds = bench::RawWriteSeconds(company, rows);
    generated.reset();
    state.ResumeTiming();
  }
  bench::ReportAssetScaling(state, assets, runSeconds, rows, rawSeconds, first_seconds_per_asset,
                            "run_to_raw_ratio");
}
BENCHMARK(BM_DepreciationRun)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
