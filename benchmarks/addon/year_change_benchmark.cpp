// The fiscal-year change of every generated asset (a German company with the default classes
// and stored plans) into the next year, as the fiscal-year change job runs it, with the time
// SQLite takes to write the same number of rows raw beside it, and against its own floor and
// the least work (the rows it writes, written again after the reads that decide them). Reports
// assets per second and, at each size, the cost per asset over that of the first (smallest)
// size run: in wall time, in the job's CPU time and in its own floor's, so that a growth that
// the raw replay of the job's statements shows too is told from one of the job's own.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "addon/depreciation/period_closing.h"
#include "addon/run/forms/year_change_job.h"
#include "benchmarks/support/company_generator.h"
#include "benchmarks/support/min_floor.h"
#include "benchmarks/support/own_floor.h"
#include "benchmarks/support/rows_checksum.h"
#include "benchmarks/support/scaling_report.h"
#include "framework/persistent_collection_cache.h"
#include "host/ui/application.h"
#include "platform/windows.h"

namespace {

double first_seconds_per_asset = 0;
double first_job_cpu_per_asset = 0;
double first_floor_cpu_per_asset = 0;

// The tables whose rows of the new year the change writes: parameters, year values and the
// plan by slice and by period.
const std::vector<std::string> kNewYearTables = {"@KX_OAMD2", "@KX_OAMD3", "@KX_ODPVN", "@KX_ODPV"};

// What decides the change's writes: each asset with its parameters and values of the old year,
// the old year's plan by slice (its year-end values), the line items of both years, the
// depreciation types, and the old year's plan by period (whether any of it is unposted).
std::vector<std::string> YearChangeReads(int oldYear) {
  const std::string year = "'" + std::to_string(oldYear) + "'";
  const std::string next = "'" + std::to_string(oldYear + 1) + "'";
  return {
      "SELECT a.*, p.*, v.* FROM \"@KX_OAMD\" a JOIN \"@KX_OAMD2\" p ON p.U_AsstNum = "
      "a.U_AsstNum JOIN \"@KX_OAMD3\" v ON v.U_AsstNum = p.U_AsstNum AND v.U_FisYear = "
      "p.U_FisYear AND v.U_DprArID = p.U_DprArID WHERE p.U_FisYear = " +
          year,
      "SELECT * FROM \"@KX_ODPVN\" WHERE U_FisYear = " + year,
      "SELECT * FROM \"@KX_ODOC3\" WHERE U_FisYear IN (" + year + ", " + next + ")",
      "SELECT * FROM \"@KX_CDPT\"",
      "SELECT U_AsstNum, U_DprArID, U_Period, U_OrDpPlan, U_OrDpAct, U_SpDpPlan, U_SpDpAct FROM "
      "\"@KX_ODPV\" WHERE U_FisYear = " +
          year};
}

// The CPU seconds per asset of `seconds` over those of the first size reported (kept in
// `firstPerAsset`).
double CpuRatioToFirst(double seconds, int assets, double& firstPerAsset) {
  const double perAsset = seconds / assets;
  if (firstPerAsset <= 0) firstPerAsset = perAsset;
  return perAsset / firstPerAsset;
}

// The rows of the new year the change writes.
long long NewYearRows(QELtvbsCOM::ICompany& company, const std::string& year) {
  long long rows = 0;
  for (const std::string& table : kNewYearTables) {
    rows += bench::CountRows(
        company, "SELECT COUNT(*) FROM \"" + table + "\" WHERE U_FisYear = '" + year + "'");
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
  std::unique_ptr<bench::MinFloor> least;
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
    least = std::make_unique<bench::MinFloor>(*generated);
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
    least->Writer(YearChangeReads(generated->Options().year));
    // The job and both floors agree on the tables whole; the reported checksum is of the new
    // year's rows.
    bench::RowsChecksum whole;
    whole.AddTables(company, kNewYearTables);
    if (!bench::MinFloor::Agree(state, whole.Value(),
                                {{"its own floor", floor->Checksum(kNewYearTables)},
                                 {"the least-work floor", least->Checksum(kNewYearTables)}}))
      break;
    const std::string newYear = std::to_string(generated->Options().year + 1);
    checksum.AddTables(company, kNewYearTables, "U_FisYear = '" + newYear + "'");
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
  state.counters["job_cpu_ratio_to_first"] =
      CpuRatioToFirst(floor->JobCpuSeconds(), assets, first_job_cpu_per_asset);
  state.counters["floor_cpu_ratio_to_first"] =
      CpuRatioToFirst(floor->FloorCpuSeconds(), assets, first_floor_cpu_per_asset);
  least->Report(state, floor->JobCpuSeconds());
  checksum.Report(state);
}
BENCHMARK(BM_YearChange)
    ->Apply(bench::AssetSizes)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
