// One period's depreciation run over generated assets (a German company with the default
// classes, plans in the two active areas 100 and 300), posting area 100 to the G/L, with the
// time SQLite takes to write the same number of rows raw beside it: the plain run, and the run
// summarised by project (up to the same period, its key date the period's end). Reports assets
// per second and, at each size, the cost per asset over that of the first (smallest) size run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "addon/run/depr_run_engine.h"
#include "benchmarks/support/company_generator.h"
#include "benchmarks/support/min_floor.h"
#include "benchmarks/support/own_floor.h"
#include "benchmarks/support/rows_checksum.h"
#include "benchmarks/support/scaling_report.h"
#include "framework/persistent_collection_cache.h"

namespace {

double first_seconds_per_asset = 0;
double first_summarised_seconds_per_asset = 0;

// The rows a run writes or changes: its run rows, asset rows and the period rows it posted.
long long RunRows(QELtvbsCOM::ICompany& company) {
  return bench::CountRows(
      company,
      "SELECT (SELECT COUNT(*) FROM \"@KX_ODRN\") + (SELECT COUNT(*) FROM \"@KX_ODRN2\") "
      "+ (SELECT COUNT(*) FROM \"@KX_ODRN3\") + (SELECT COUNT(*) FROM \"@KX_ODPV\" "
      "WHERE U_OrDpAct <> 0 OR U_OrDpArd <> 0)");
}

// The tables whose rows the run writes, for the checksum of its result.
const std::vector<std::string> kRunTables = {"@KX_ODRN", "@KX_ODRN2", "@KX_ODRN3", "@KX_ODPV",
                                             "@KX_OAMD3"};

// What decides the run's writes: the area's period rows of the year up to the run's period
// with each asset's account determination, and the assets' values of the year.
std::vector<std::string> RunReads() {
  return {
      "SELECT p.U_AsstNum, p.U_Period, p.U_OrDpPlan, p.U_OrDpAct, p.U_SpDpPlan, p.U_SpDpAct, "
      "p.U_OrDpArd, p.U_SpDpArd, p.U_PrftCntr, p.U_Project, c.U_AcctDetn FROM \"@KX_ODPV\" p "
      "JOIN \"@KX_OAMD\" a ON a.U_AsstNum = p.U_AsstNum JOIN \"@KX_CCLSDPA\" c ON c.U_ItemCode "
      "= a.U_ItemCode AND c.U_DprArID = p.U_DprArID WHERE p.U_FisYear = '2024' AND p.U_DprArID "
      "= 100 AND p.U_Period <= 3",
      "SELECT * FROM \"@KX_OAMD3\" WHERE U_FisYear = '2024' AND U_DprArID = 100"};
}

// The summarised run reads besides the plan slices of the year and area (for the periods they
// divide) and the assets' projects.
std::vector<std::string> SummarisedRunReads() {
  std::vector<std::string> reads = RunReads();
  reads.push_back(
      "SELECT U_AsstNum, U_RefFrom, U_RefTo, U_OrDpPlan, U_SpDpPlan FROM \"@KX_ODPVN\" WHERE "
      "U_FisYear = '2024' AND U_DprArID = 100");
  reads.push_back("SELECT U_AsstNum, U_PrjCode, U_FrmDate, U_ToDate FROM \"@KX_OPRJ\"");
  return reads;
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

// The March run summarised by project: it posts the periods that end by its key date.
CKXDeprRunParams SummarisedMarchRun() {
  CKXDeprRunParams params = MarchRun();
  params.SetKeyDate(CNQDateTime(2024, 3, 31));
  params.SetSumByProject(true);
  return params;
}

void MeasureRun(benchmark::State& state, const CKXDeprRunParams& runParams,
                const std::vector<std::string>& reads, double& firstSecondsPerAsset) {
  const int assets = static_cast<int>(state.range(0));
  double runSeconds = 0;
  double rawSeconds = 0;
  long long rows = 0;
  std::unique_ptr<bench::OwnFloor> floor;
  std::unique_ptr<bench::MinFloor> least;
  bench::RowsChecksum checksum;
  for (auto _ : state) {
    state.PauseTiming();
    auto generated = bench::GenerateCompany({.country = "DE", .assets = assets, .name = "run"});
    bench::WritePlans(*generated);
    Persistence::CDBRecordCache::ClearAllCaches();
    QELtvbsCOM::ICompany& company = *generated->Company();
    CKXDeprRunParams params = runParams;
    floor = std::make_unique<bench::OwnFloor>(*generated);
    least = std::make_unique<bench::MinFloor>(*generated);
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
    least->Writer(reads);
    checksum.AddTables(company, kRunTables);
    if (!bench::MinFloor::Agree(state, checksum.Value(),
                                {{"its own floor", floor->Checksum(kRunTables)},
                                 {"the least-work floor", least->Checksum(kRunTables)}}))
      break;
    rows = RunRows(company);
    // The run had its effect: rows per asset and the journal entries of what it posted.
    if (bench::CountRows(company, "SELECT COUNT(*) FROM \"@KX_ODRN3\"") == 0 ||
        bench::CountRows(company, "SELECT COUNT(*) FROM JDT1") == 0) {
      state.SkipWithError("the run posted nothing");
      break;
    }
    rawSeconds = bench::RawWriteSeconds(company, rows);
    generated.reset();
    state.SetIterationTime(runSeconds);
    state.ResumeTiming();
  }
  if (!floor) return;
  bench::ReportAssetScaling(state, assets, runSeconds, rows, rawSeconds, firstSecondsPerAsset,
                            "run_to_raw_ratio");
  floor->Report(state);
  least->Report(state, floor->JobCpuSeconds());
  checksum.Report(state);
}

void BM_DepreciationRun(benchmark::State& state) {
  MeasureRun(state, MarchRun(), RunReads(), first_seconds_per_asset);
}
BENCHMARK(BM_DepreciationRun)
    ->Apply(bench::AssetSizes)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_DepreciationRunSummarised(benchmark::State& state) {
  MeasureRun(state, SummarisedMarchRun(), SummarisedRunReads(),
             first_summarised_seconds_per_asset);
}
BENCHMARK(BM_DepreciationRunSummarised)
    ->Apply(bench::AssetSizes)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
