// The whole asset history sheet of the generated company's year for area 100 (query and every
// asset's values, handed on as they are computed). Reports assets per second and, at each size, the
// cost per asset over that of the first (smallest) size run, the ratio to the floor of the sheet's
// own reads, the peak memory and a checksum of every asset's values.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "addon/reports/asset_sheet_query.h"
#include "benchmarks/support/company_generator.h"
#include "benchmarks/support/min_floor.h"
#include "benchmarks/support/own_floor.h"
#include "benchmarks/support/rows_checksum.h"
#include "benchmarks/support/scaling_report.h"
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

// The sheet's rows in one set-based SELECT over the same tables: per asset of the area in the
// year its account determination, class, year values, planned depreciation of the year and the
// values its line items of the year moved, ordered as the sheet lists them.
std::string SheetSelect(int year) {
  const std::string fisYear = "'" + std::to_string(year) + "'";
  return "SELECT a.U_AsstNum, c.U_AcctDetn, a.U_ItemCode, a.U_Desc, a.U_CapDate, v.U_APC, "
         "v.U_APCHist, v.U_OrDpAcc, v.U_UnDpAcc, v.U_SpDpAcc1, v.U_SalvageV, (SELECT "
         "SUM(p.U_OrDpPlan) FROM \"@KX_ODPV\" p WHERE p.U_AsstNum = a.U_AsstNum AND p.U_FisYear = "
         "v.U_FisYear AND p.U_DprArID = v.U_DprArID), (SELECT SUM(l.U_APC) FROM \"@KX_ODOC3\" l "
         "WHERE l.U_Account = a.U_AsstNum AND l.U_FisYear = v.U_FisYear AND l.U_DprArID = "
         "v.U_DprArID AND l.U_Canceled <> 'Y') FROM \"@KX_OAMD\" a JOIN \"@KX_OAMD3\" v ON "
         "v.U_AsstNum = a.U_AsstNum AND v.U_FisYear = " +
         fisYear +
         " AND v.U_DprArID = 100 JOIN \"@KX_CCLSDPA\" c ON c.U_ItemCode = a.U_ItemCode "
         "AND c.U_DprArID = v.U_DprArID ORDER BY c.U_AcctDetn, a.U_ItemCode, a.U_AsstNum";
}

// Counts the assets of the sheet as it is handed on and adds their values to the checksum,
// their numbers to the set of assets listed.
class ListedAssets : public IKXHistorySheetSink {
 public:
  ListedAssets(bench::RowsChecksum& checksum, bench::SetChecksum& assets)
      : checksum_(checksum), assets_(assets) {}
  void OnAsset(const CKXHistorySheetAsset& asset) override {
    ++count_;
    checksum_.Add(asset.GetAsstNum());
    assets_.Add(asset.GetAsstNum());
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
  bench::SetChecksum& assets_;
  std::size_t count_ = 0;
};

void BM_HistorySheet(benchmark::State& state) {
  const int assets = static_cast<int>(state.range(0));
  const auto application = QELtvuiCOM::IApplication::Create();
  double seconds = 0;
  std::size_t listed = 0;
  std::unique_ptr<bench::OwnFloor> floor;
  std::unique_ptr<bench::MinFloor> least;
  bench::RowsChecksum checksum;
  for (auto _ : state) {
    state.PauseTiming();
    auto generated = bench::GenerateCompany({.country = "DE", .assets = assets, .name = "sheet"});
    bench::WritePlans(*generated);
    Persistence::CDBRecordCache::ClearAllCaches();
    const CKXAssetSheetCriteria criteria = WholeYear(generated->Options().year);
    floor = std::make_unique<bench::OwnFloor>(*generated);
    least = std::make_unique<bench::MinFloor>(*generated);
    bench::SetChecksum assets;
    const auto sheetSeconds = floor->Job([&](bench::GeneratedCompany& company) {
      checksum = bench::RowsChecksum();
      assets = bench::SetChecksum();
      CKXAssetSheetQuery query(criteria, company.Company(), application);
      ListedAssets sink(checksum, assets);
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
    bench::SetChecksum selected;
    least->Reader({SheetSelect(generated->Options().year)}, [&](sqlite3_stmt* row) {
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
  state.counters["assets_listed"] = benchmark::Counter(static_cast<double>(listed));
  floor->Report(state);
  least->Report(state, floor->JobCpuSeconds());
  checksum.Report(state);
}
BENCHMARK(BM_HistorySheet)
    ->Apply(bench::AssetSizes)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
