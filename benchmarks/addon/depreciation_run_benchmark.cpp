// One period's depreciation run over generated assets (a German company with the default
// classes, plans in the two active areas 100 and 300), posting area 100 to the G/L, with the
// time SQLite takes to write the same number of rows raw beside it. Reports assets per second
// and, at each size, the cost per asset over that of the first (smallest) size run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "addon/run/depr_run_engine.h"
#include "benchmarks/support/company_generator.h"
#include "benchmarks/support/cost_counters.h"
#include "benchmarks/support/sql_profile.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/sqlite_statement.h"

namespace {

double first_seconds_per_asset = 0;

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long long Count(QELtvbsCOM::ICompany& company, const char* sql) {
  host::data::Statement count(company, sql);
  return count.Step() ? count.ColumnInt64(0) : 0;
}

// The rows a run writes or changes: its run rows, asset rows and the period rows it posted.
long long RunRows(QELtvbsCOM::ICompany& company) {
  return Count(company,
               "SELECT (SELECT COUNT(*) FROM \"@KX_ODRN\") + (SELECT COUNT(*) FROM \"@KX_ODRN2\") "
               "+ (SELECT COUNT(*) FROM \"@KX_ODRN3\") + (SELECT COUNT(*) FROM \"@KX_ODPV\" "
               "WHERE U_OrDpAct <> 0 OR U_OrDpArd <> 0)");
}

// Seconds SQLite takes to insert `rows` rows of about the run's width into a plain table.
double RawWriteSeconds(QELtvbsCOM::ICompany& company, long long rows) {
  company.Execute("CREATE TABLE raw_rows (a TEXT, b INTEGER, c REAL, d REAL, e TEXT)");
  const auto start = std::chrono::steady_clock::now();
  company.StartTransaction();
  host::data::Statement insert(company, "INSERT INTO raw_rows VALUES (?1, ?2, ?3, ?4, ?5)");
  for (long long i = 0; i < rows; ++i) {
    const std::string key = std::to_string(i);
    insert.Bind(1, key)
        .Bind(2, static_cast<std::int64_t>(i))
        .Bind(3, 1.5)
        .Bind(4, 2.5)
        .Bind(5, "x")
        .Run();
    insert.Reset();
  }
  company.EndTransaction(QELtvbsCOM::TransactionEnd::Commit);
  return Seconds(start);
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
    runSeconds = Seconds(start);
    state.PauseTiming();
    if (result != S_OK) {
      state.SkipWithError(error.c_str());
      break;
    }
    rows = RunRows(company);
    rawSeconds = RawWriteSeconds(company, rows);
    generated.reset();
    state.ResumeTiming();
  }
  if (runSeconds <= 0) return;
  bench::ReportCostPerUnit(state, "assets", assets, runSeconds, first_seconds_per_asset);
  state.counters["rows_written"] = benchmark::Counter(static_cast<double>(rows));
  state.counters["raw_sqlite_seconds"] = benchmark::Counter(rawSeconds);
  state.counters["run_to_raw_ratio"] = benchmark::Counter(runSeconds / rawSeconds);
}
BENCHMARK(BM_DepreciationRun)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
