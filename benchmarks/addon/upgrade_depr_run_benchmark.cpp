// The upgrade of stored depreciation over generated assets (a German company with the default
// classes and their stored plans, periods 1 to 3 of the company year posted and nothing taken
// over, as the chain leaves a 6.70 company before the step): the whole step from the first
// asset. Reports assets per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "addon/upgrade/upgrade_depr_run.h"
#include "benchmarks/support/company_generator.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/sqlite_statement.h"

namespace {

long long Count(QELtvbsCOM::ICompany& company, const char* sql) {
  host::data::Statement count(company, sql);
  return count.Step() ? count.ColumnInt64(0) : 0;
}

void BM_UpgradeDeprRun(benchmark::State& state) {
  const int assets = static_cast<int>(state.range(0));
  const std::filesystem::path marker =
      std::filesystem::temp_directory_path() / "upgrade_depr_run_benchmark_marker.txt";
  double seconds = 0;
  long long takenOver = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto generated = bench::GenerateCompany({.country = "DE", .assets = assets, .name = "upgrade"});
    std::string error;
    if (bench::StorePlans(*generated, error) != S_OK) {
      state.SkipWithError(error.c_str());
      break;
    }
    generated->Company()->Execute(
        "UPDATE \"@KX_ODPV\" SET U_OrDpArd = 0, U_SpDpArd = 0, U_OrDpAct = CASE WHEN U_Period "
        "<= 3 THEN U_OrDpPlan ELSE 0 END");
    Persistence::CDBRecordCache::ClearAllCaches();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    CKXUpgradeDeprRun upgrade(nullptr, generated->Company(), {}, marker,
                              CKXUpgradeDeprRun::Start::kFirstAsset);
    const HRESULT result = upgrade.upgrade();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    if (result != S_OK) {
      state.SkipWithError("the upgrade failed");
      break;
    }
    takenOver = Count(*generated->Company(),
                      "SELECT COUNT(*) FROM \"@KX_ODPV\" WHERE U_OrDpArd <> 0 AND "
                      "U_OrDpArd = U_OrDpPlan");
    generated.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove(marker);
  if (seconds <= 0) return;
  state.counters["assets_per_second"] = benchmark::Counter(assets / seconds);
  state.counters["periods_taken_over"] = benchmark::Counter(static_cast<double>(takenOver));
}
BENCHMARK(BM_UpgradeDeprRun)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
