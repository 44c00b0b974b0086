// A five-year depreciation forecast of every asset of the generated company (stored plans) for
// area 100, from the first day of its year. Reports assets per second and, at each size, the
// cost per asset over that of the first (smallest) size run, the ratio to the floor of the
// forecast's own reads, the peak memory and a checksum of the rows it gave.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/reports/depr_forecast.h"
#include "benchmarks/support/company_generator.h"
#include "benchmarks/support/min_floor.h"
#include "benchmarks/support/own_floor.h"
#include "benchmarks/support/rows_checksum.h"
#include "benchmarks/support/scaling_report.h"
#include "framework/persistent_collection_cache.h"

namespace {

double first_seconds_per_asset = 0;

// The forecast's rows in one set-based SELECT over the same tables: per asset of the area its
// parameters and values of the year, the year's line items (of which the acquisitions of the
// year give the cost of an asset acquired in it, and the manual depreciation its own column) and
// its stored plan, in the order of asset numbers.
std::string ForecastSelect(int year) {
  const std::string fisYear = "'" + std::to_string(year) + "'";
  const auto plan = [](const std::string& column) {
    return "(SELECT SUM(n." + column +
           ") FROM \"@KX_ODPVN\" n WHERE n.U_AsstNum = a.U_AsstNum AND n.U_FisYear = "
           "p.U_FisYear AND n.U_DprArID = p.U_DprArID)";
  };
  return "SELECT a.U_AsstNum, a.U_Desc, p.U_DprDate, p.U_UseLife, p.U_RemLife, p.U_DprTypID, "
         "v.U_APC, v.U_OrDpAcc, v.U_UnDpAcc, v.U_SpDpAcc1, v.U_SalvageV, SUM(d.U_APC), "
         "SUM(d.U_OrDp + d.U_UnDp), " +
         plan("U_OrDpPlan") + ", " + plan("U_SpDpPlan") +
         " FROM \"@KX_OAMD\" a JOIN \"@KX_OAMD2\" p ON p.U_AsstNum = a.U_AsstNum AND "
         "p.U_FisYear = " +
         fisYear +
         " AND p.U_DprArID = 100 JOIN \"@KX_OAMD3\" v ON v.U_AsstNum = p.U_AsstNum AND "
         "v.U_FisYear = p.U_FisYear AND v.U_DprArID = p.U_DprArID LEFT JOIN \"@KX_ODOC3\" d ON "
         "d.U_Account = a.U_AsstNum AND d.U_FisYear = p.U_FisYear AND d.U_DprArID = p.U_DprArID "
         "GROUP BY a.U_AsstNum ORDER BY a.U_AsstNum";
}

void AddRow(bench::RowsChecksum& checksum, const KXDeprForecastRow& row) {
  checksum.Add(std::to_string(row.No));
  for (const std::string& text : {row.AsstNum, row.Desc, row.DeprStart, row.FisYear})
    checksum.Add(text);
  for (const CNQCurrency& value : {row.APC, row.DeprAccum, row.SpecDeprAcc, row.ManualDepr,
                                   row.DeprPlan, row.SpecDeprPlan, row.NBV})
    checksum.Add(value.ToBSTR());
}

void BM_DeprForecast(benchmark::State& state) {
  const int assets = static_cast<int>(state.range(0));
  double seconds = 0;
  long long rows = 0;
  std::unique_ptr<bench::OwnFloor> floor;
  std::unique_ptr<bench::MinFloor> least;
  bench::RowsChecksum checksum;
  for (auto _ : state) {
    state.PauseTiming();
    auto generated =
        bench::GenerateCompany({.country = "DE", .assets = assets, .name = "forecast"});
    bench::WritePlans(*generated);
    Persistence::CDBRecordCache::ClearAllCaches();
    const int year = generated->Options().year;
    const KXDeprForecastSelection selection{"", "", bench::GeneratedCompany::kGlArea,
                                            CNQDateTime(year, 1, 1), CNQDateTime(year + 4, 12, 31)};
    floor = std::make_unique<bench::OwnFloor>(*generated);
    least = std::make_unique<bench::MinFloor>(*generated);
    // The assets of the forecast's first year, which the least-work floor lists as well.
    const std::string firstYear = std::to_string(year);
    bench::SetChecksum assets;
    const auto forecastSeconds = floor->Job([&](bench::GeneratedCompany& company) {
      rows = 0;
      checksum = bench::RowsChecksum();
      assets = bench::SetChecksum();
      CKXBoFixedAssets asset(company.Company(), nullptr);
      CKXDeprCalculator calculator(company.Company(), asset, nullptr);
      CKXDeprForecast forecast(company.Company(), calculator);
      return SUCCEEDED(forecast.Run(selection, [&](const KXDeprForecastRow& row) {
        ++rows;
        AddRow(checksum, row);
        if (row.FisYear == firstYear) assets.Add(row.AsstNum);
      }));
    });
    if (!forecastSeconds) {
      state.SkipWithError("the forecast failed");
      break;
    }
    seconds = *forecastSeconds;
    floor->Replay();
    bench::SetChecksum selected;
    least->Reader({ForecastSelect(year)}, [&](sqlite3_stmt* row) {
      selected.Add(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)));
    });
    if (!bench::MinFloor::Agree(state, assets.Value(),
                                {{"the least-work floor's assets", selected.Value()}}))
      break;
    generated.reset();
    state.SetIterationTime(seconds);
    state.ResumeTiming();
  }
  if (!floor || seconds <= 0) return;
  bench::ReportUnitScaling(state, "assets", assets, seconds, first_seconds_per_asset);
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows));
  floor->Report(state);
  least->Report(state, floor->JobCpuSeconds());
  checksum.Report(state);
}
BENCHMARK(BM_DeprForecast)
    ->Apply(bench::AssetSizes)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
