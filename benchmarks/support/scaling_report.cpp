/*
 * Measures and reports how a job's cost per unit changes as its size grows. The caller times the
 * job, takes the raw write time for as many rows, and passes both to ReportAssetScaling, which
 * leaves the per-unit counters to ReportUnitScaling. The baseline lives in a variable of the
 * caller, which must outlast the runs being compared.
 */
#include "benchmarks/support/scaling_report.h"

#include <cstdint>
#include <cstdlib>

#include "host/data/sqlite_statement.h"

namespace bench {

double SecondsSince(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

long long CountRows(QELtvbsCOM::ICompany& company, const std::string& sql) {
  host::data::Statement count(company, sql);
  return count.Step() ? count.ColumnInt64(0) : 0;
}

void AssetSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(10000)->Arg(100000);
  if (std::getenv("KX_BENCH_MILLION") != nullptr) benchmark->Arg(1000000);
}

double RawWriteSeconds(QELtvbsCOM::ICompany& company, long long rows) {
  // Created before the clock starts, so its cost is not measured. The table stays, so a second
  // call on the same company would meet an existing name.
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
  return SecondsSince(start);
}

void ReportUnitScaling(benchmark::State& state, const std::string& unit, double count,
                       double seconds, double& firstSecondsPerUnit) {
  const double perUnit = seconds / count;
  // Zero means no size has reported yet. If 10,000 assets take 2 s (0.0002 s each) and 100,000
  // then take 30 s (0.0003 s each), the ratios are 1 and 1.5.
  if (firstSecondsPerUnit == 0) firstSecondsPerUnit = perUnit;
  state.counters[unit + "_per_second"] = benchmark::Counter(count / seconds);
  state.counters["seconds_per_1000_" + unit] = benchmark::Counter(perUnit * 1000);
  state.counters["cost_ratio_to_first"] = benchmark::Counter(perUnit / firstSecondsPerUnit);
}

void ReportAssetScaling(benchmark::State& state, int assets, double seconds, long long rows,
                        double rawSeconds, double& firstSecondsPerAsset, const char* ratioName) {
  // Returning here also keeps a zero time from becoming the baseline.
  if (seconds <= 0) return;
  ReportUnitScaling(state, "assets", assets, seconds, firstSecondsPerAsset);
  state.counters["rows_written"] = benchmark::Counter(static_cast<double>(rows));
  state.counters["raw_sqlite_seconds"] = benchmark::Counter(rawSeconds);
  state.counters[ratioName] = benchmark::Counter(seconds / rawSeconds);
}

}  // namespace bench
