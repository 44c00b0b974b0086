// The fiscal-year change of every generated asset (a German company with the default classes
// and stored plans) into the next year, as the fiscal-year change job runs it, with the time
// SQLite takes to write the same number of rows raw beside it. Reports assets per second and,
// at each size, the cost per asset over that of the first (smallest) size run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "addon/depreciation/period_closing.h"
#include "addon/shell/year_change_job.h"
#include "benchmarks/support/company_generator.h"
#include "benchmarks/support/sql_profile.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/sqlite_statement.h"
#include "platform/windows.h"

namespace {

double first_seconds_per_asset = 0;

double Seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long long Count(QELtvbsCOM::ICompany& company, const std::string& sql) {
  host::data::Statement count(company, sql);
  return count.Step() ? count.ColumnInt64(0) : 0;
}

// The rows of the new year the change writes: parameters, year values and the plan by slice
// and by period.
long long NewYearRows(QELtvbsCOM::ICompany& company, const std::string& year) {
  long long rows = 0;
  for (const char* table : {"@KX_OAMD2", "@KX_OAMD3", "@KX_ODPVN", "@KX_ODPV"}) {
    rows += Count(company, std::string("SELECT COUNT(*) FROM \"") + table +
                               "\" WHERE U_FisYear = '" + year + "'");
  }
  return rows;
}

// Seconds SQLite takes to insert `rows` rows of about the change's width into a plain table.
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

void BM_YearChange(benchmark::State& state) {
  const int assets = static_cast<int>(state.range(0));
  platform::SetSleepEnabled(false);
  CKXPeriodClosing::SetWait([](int) {});
  double changeSeconds = 0;
  double rawSeconds = 0;
  long long rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto generated = bench::GenerateCompany({.country = "DE", .assets = assets, .name = "change"});
    std::string error;
    if (bench::StorePlans(*generated, error) != S_OK) {
      state.SkipWithError(("the plans were not stored: " + error).c_str());
      break;
    }
    Persistence::CDBRecordCache::ClearAllCaches();
    QELtvbsCOM::ICompany& company = *generated->Company();
    auto block = std::make_shared<CKXThreadYearChangeParams>();
    block->company = generated->Company();
    block->fromYear = std::to_string(generated->Options().year);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    {
      const bench::SqlProfile profile(company);
      ThreadExecuteYearChange(block);
    }
    changeSeconds = Seconds(start);
    state.PauseTiming();
    if (!block->done || block->result != S_OK) {
      state.SkipWithError("the year change failed");
      break;
    }
    rows = NewYearRows(company, std::to_string(generated->Options().year + 1));
    rawSeconds = RawWriteSeconds(company, rows);
    generated.reset();
    state.ResumeTiming();
  }
  if (changeSeconds <= 0) return;
  const double perAsset = changeSeconds / assets;
  if (first_seconds_per_asset == 0) first_seconds_per_asset = perAsset;
  state.counters["assets_per_second"] = benchmark::Counter(assets / changeSeconds);
  state.counters["seconds_per_1000_assets"] = benchmark::Counter(perAsset * 1000);
  state.counters["cost_ratio_to_first"] = benchmark::Counter(perAsset / first_seconds_per_asset);
  state.counters["rows_written"] = benchmark::Counter(static_cast<double>(rows));
  state.counters["raw_sqlite_seconds"] = benchmark::Counter(rawSeconds);
  state.counters["change_to_raw_ratio"] = benchmark::Counter(changeSeconds / rawSeconds);
}
BENCHMARK(BM_YearChange)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
