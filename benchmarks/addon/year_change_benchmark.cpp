// The fiscal-year change of every generated asset (a German company with the default classes
// and stored plans) into the next year, as the fiscal-year change job runs it, with the time
// SQLite takes to write the same number of rows raw beside it. Reports assets per second and,
// at each size, the cost per asset over that of the first (smallest) size run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "addon/depreciation/period_closing.h"
#include "addon/shell/year_change_job.h"
#include "benchmarks/support/company_generator.h"
#include "benchmarks/support/scaling_report.h"
#include "benchmarks/support/sql_profile.h"
#include "framework/persistent_collection_cache.h"
#include "platform/windows.h"

namespace {

double first_seconds_per_asset = 0;

// The rows of the new year the change writes: parameters, year values and the plan by slice
// and by period.
long long NewYearRows(QELtvbsCOM::ICompany& company, const std::string& year) {
  long long rows = 0;
  for (const char* table : {"@KX_OAMD2", "@KX_OAMD3", "@KX_ODPVN", "@KX_ODPV"}) {
    rows += bench::CountRows(company, std::string("SELECT COUNT(*) FROM \"") + table +
                                          "\" WHERE U_FisYear = '" + year + "'");
  }
  return rows;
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
    changeSeconds = bench::SecondsSince(start);
    state.PauseTiming();
    if (!block->done || block->result != S_OK) {
      state.SkipWithError("the year change failed");
      break;
    }
    rows = NewYearRows(company, std::to_string(generated->Options().year + 1));
    rawSeconds = bench::RawWriteSeconds(company, rows);
    generated.reset();
    state.ResumeTiming();
  }
  bench::ReportAssetScaling(state, assets, changeSeconds, rows, rawSeconds, first_seconds_per_asset,
                            "change_to_raw_ratio");
}
BENCHMARK(BM_YearChange)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
