// The fiscal-year change of every generated asset (a German company with the default classes
// and stored plans) into the next year, as the fiscal-year change job runs it, with the time
// SQLite takes to write the same number of rows raw beside it. Reports assets per second and,
// at each size, the cost per asset over that of the first (smallest) size run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "addon/depreciation/period_closing.h"
#include "addon/run/forms/year_change_job.h"
#include "benchmarks/support/company_generator.h"
#include "benchmarks/support/scaling_report.h"
#include "benchmarks/support/own_floor.h"
#include "benchmarks/support/rows_checksum.h"
#include "framework/persistent_collection_cache.h"
#include "host/ui/application.h"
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
  const auto application = QELtvuiCOM::IApplication::Create();
  application->SetMessageBoxHandler([](const QELtvuiCOM::MessageBoxRequest&) { return 1; });
  double changeSeconds = 0;
  double rawSeconds = 0;
  long long rows = 0;
  std::unique_ptr<bench::OwnFloor> floor;
  bench::RowsChecksum checksum;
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
    floor = std::make_unique<bench::OwnFloor>(*generated);
    const auto seconds = floor->Job([&](bench::GeneratedCompany& changed) {
      auto block = std::make_shared<CKXThreadYearChangeParams>();
      block->company = changed.Company();
      // The generated plans are not posted: the job's question whether to change the year
      // all the same is answered Yes, as its closing box is.
      block->application = application;
      block->fromYear = std::to_string(changed.Options().year);
      ThreadExecuteYearChange(block);
      return block->done && block->result == S_OK;
    });
    if (!seconds) {
      state.SkipWithError("the year change failed");
      break;
    }
    changeSeconds = *seconds;
    floor->Replay();
    const std::string newYear = std::to_string(generated->Options().year + 1);
    checksum.AddTables(company, {"@KX_OAMD2", "@KX_OAMD3", "@KX_ODPVN", "@KX_ODPV"},
                       "U_FisYear = '" + newYear + "'");
    rows = NewYearRows(company, newYear);
    rawSeconds = bench::RawWriteSeconds(company, rows);
    generated.reset();
    state.SetIterationTime(changeSeconds);
    state.ResumeTiming();
  }
  if (!floor) return;
  bench::ReportAssetScaling(state, assets, changeSeconds, rows, rawSeconds, first_seconds_per_asset,
                            "change_to_raw_ratio");
  floor->Report(state);
  checksum.Report(state);
}
BENCHMARK(BM_YearChange)
    ->Apply(bench::AssetSizes)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
