// The whole asset history sheet of the generated company's year for area 100 (query and every
// asset's values, handed on as they are computed). Reports assets per second and, at each size, the cost per asset over
// that of the first (smallest) size run, the ratio to the floor of the sheet's own reads, the
// peak memory and a checksum of every asset's values.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "addon/reports/asset_sheet_query.h"
#include "benchmarks/support/company_generator.h"
#include "benchmarks/support/scaling_report.h"
#include "benchmarks/support/own_floor.h"
#include "benchmarks/support/rows_checksum.h"
#include "framework/persistent_collection_cache.h"
#include "host/ui/application.h"

namespace {

double first_seconds_per_asset = 0;

CKXAssetSheetCriteria WholeYear(int year) {
  CKXAssetSheetCriteria criteria;
  criteria.SetDprArID(static_cast<int>(bench::GeneratedCompany::kGlArea));
  criteria.SetFisYear(std::to_string(year));
  criteria.SetDisplayMode(2);
  criteria.SetFisYearDateFrom(CNQDateTime(year, 1, 1));
  criteria.SetFisYearDateTo(CNQDateTime(year, 12, 31));
  criteria.SetDateFrom(CNQDateTime(year, 1, 1));
  criteria.SetDateTo(CNQDateTime(year, 12, 31));
  return criteria;
}

// Counts the assets of the sheet as it is handed on and adds their values to the checksum.
class ListedAssets : public IKXHistorySheetSink {
 public:
  explicit ListedAssets(bench::RowsChecksum& checksum) : checksum_(checksum) {}
  void OnAsset(const CKXHistorySheetAsset& asset) override {
    ++count_;
    checksum_.Add(asset.GetAsstNum());
    for (const CNQCurrency& value :
         {asset.GetAPCBeginOfYear(), asset.GetAPCOnAcquisition(), asset.GetAPCOnRetirement(),
          asset.GetAPCOnTransfer(), asset.GetAPCOnWriteUp(), asset.GetAPCEndOfYear(),
          asset.GetDeprAccBeginOfYear(), asset.GetDeprOfYear(), asset.GetNBVBeginOfYear(),
          asset.GetNBVEndOfYear(), asset.GetAPCHist()})
      checksum_.Add(value.ToBSTR());
  }
  void OnClass(const CKXHistorySheetClass&) override {}
  void OnAccount(const CKXHistorySheetAccount&) override {}
  void OnCompany(const CKXHistorySheetCompany&) override {}
  std::size_t Count() const { return count_; }

 private:
  bench::RowsChecksum& checksum_;
  std::size_t count_ = 0;
};

void BM_HistorySheet(benchmark::State& state) {
  const int assets = static_cast<int>(state.range(0));
  const auto application = QELtvuiCOM::IApplication::Create();
  double seconds = 0;
  std::size_t listed = 0;
  std::unique_ptr<bench::OwnFloor> floor;
  bench::RowsChecksum checksum;
  for (auto _ : state) {
    state.PauseTiming();
    auto generated = bench::GenerateCompany({.country = "DE", .assets = assets, .name = "sheet"});
    bench::WritePlans(*generated);
    Persistence::CDBRecordCache::ClearAllCaches();
    const CKXAssetSheetCriteria criteria = WholeYear(generated->Options().year);
    floor = std::make_unique<bench::OwnFloor>(*generated);
    const auto sheetSeconds = floor->Job([&](bench::GeneratedCompany& company) {
      checksum = bench::RowsChecksum();
      CKXAssetSheetQuery query(criteria, company.Company(), application);
      ListedAssets sink(checksum);
      const HRESULT result = query.startQuery(sink);
      listed = sink.Count();
      return result == S_OK;
    });
    if (!sheetSeconds) {
      state.SkipWithError("the sheet's query failed");
      break;
    }
    seconds = *sheetSeconds;
    floor->Replay();
    generated.reset();
    state.SetIterationTime(seconds);
    state.ResumeTiming();
  }
  if (!floor || seconds <= 0) return;
  bench::ReportUnitScaling(state, "assets", assets, seconds, first_seconds_per_asset);
  state.counters["assets_listed"] = benchmark::Counter(static_cast<double>(listed));
  floor->Report(state);
  checksum.Report(state);
}
BENCHMARK(BM_HistorySheet)
    ->Apply(bench::AssetSizes)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
