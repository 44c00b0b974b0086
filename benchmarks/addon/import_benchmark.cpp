// The master-data import of generated lines into a German company of 2025 in transfer mode
// (class Z-0006, area 100 under LINP with the derived area 300), and the undo of such an import.
// Reports lines per second and, at each size, the cost per line over that of the first
// (smallest) size run; for the import its ratio to the floor of its own statements, its peak
// memory and a checksum of the rows it wrote; for the undo that no row of the imported assets
// is left. KX_BENCH_SQL_PROFILE shows the costliest statements of the import (its recorded run)
// and of the undo.
// The class's numbers begin at 100001, so at 1,000,000 lines the last tenth of the assets get
// seven digits. As text these sort between the six-digit numbers, in every index that begins
// with the asset number: those lines insert into the middle of full index pages instead of at
// their end, and cost more per line, in the raw replay of the import's statements too (at
// 100,000 lines numbered from 10001 the same tenth adds 11-20 % to the import, 15-19 % to the
// replay; at 1,000,000 lines numbered from 1000000 the replay costs 7 % less).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "addon/import/master_data_transfer.h"
#include "benchmarks/support/company_generator.h"
#include "benchmarks/support/own_floor.h"
#include "benchmarks/support/rows_checksum.h"
#include "benchmarks/support/scaling_report.h"
#include "benchmarks/support/sql_profile.h"
#include "framework/persistent_collection_cache.h"
#include "platform/windows.h"

namespace {

double first_seconds_per_line = 0;

// A header and `lines` asset lines, each 48 months from 2023 with 24 left.
std::string WriteFile(int lines) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("kx_import_bench_" + std::to_string(::getpid()) + ".txt"))
                               .string();
  std::ofstream out(path, std::ios::binary);
  out << "Inventory Number";
  for (int i = 1; i < 67; ++i) out << ";Caption " << i;
  out << "\r\n";
  const std::string tail(66 - 20, ';');
  for (int i = 1; i <= lines; ++i) {
    out << "INV-" << i << ";Z-0006;Asset " << i << ";Short;2023-01-01;;;;;;;;4800.00;1;;100;"
        << "2023-01-01;48;24;LINP;2400.00" << tail << "\r\n";
  }
  return path;
}

// A German company of 2025 in transfer mode, without assets; the class's range
// (100001-199999) is widened to hold the largest run (1,000,000 lines).
std::unique_ptr<bench::GeneratedCompany> TransferCompany() {
  auto generated =
      bench::GenerateCompany({.country = "DE", .year = 2025, .assets = 0, .name = "import"});
  generated->Company()->Execute("UPDATE \"@KX_SMOD\" SET U_SysMode = 2");
  generated->Company()->Execute(
      "UPDATE \"@KX_CNUM\" SET U_Last = 1999999 WHERE U_Key = 1 AND U_ID = 10");
  Persistence::CDBRecordCache::ClearAllCaches();
  return generated;
}

// The import of the file's lines into fiscal year 2025 from 1 January.
KXImportJobChoice ImportOf(const std::string& file) {
  KXImportJobChoice choice;
  choice.file = file;
  choice.transferDate = CNQDateTime(2025, 1, 1);
  choice.fisYear = "2025";
  return choice;
}

// Imports the file into the company in one transaction: true when every line was saved.
bool ImportAll(bench::GeneratedCompany& company, const KXImportJobChoice& choice, int lines) {
  CKXMasterDataTransfer engine(company.Company(), nullptr, choice);
  const HRESULT result = KXRunImportInTransaction(engine, company.Company());
  return result == S_OK && engine.getSavedCount() == lines;
}

void BM_Import(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  platform::SetSleepEnabled(false);
  double importSeconds = 0;
  std::unique_ptr<bench::OwnFloor> floor;
  bench::RowsChecksum checksum;
  for (auto _ : state) {
    state.PauseTiming();
    auto generated = TransferCompany();
    const std::string file = WriteFile(lines);
    const KXImportJobChoice choice = ImportOf(file);
    floor = std::make_unique<bench::OwnFloor>(*generated);
    const auto seconds = floor->Job(
        [&](bench::GeneratedCompany& company) { return ImportAll(company, choice, lines); });
    std::remove(file.c_str());
    if (!seconds) {
      state.SkipWithError("the import did not save every line");
      break;
    }
    importSeconds = *seconds;
    floor->Replay();
    checksum.AddTables(*generated->Company(),
                       {"@KX_OAMD", "@KX_OAMD2", "@KX_OAMD3", "@KX_ODPVN", "@KX_ODPV", "@KX_CMDIM",
                        "@KX_MDIM2"});
    generated.reset();
    state.SetIterationTime(importSeconds);
    state.ResumeTiming();
  }
  if (!floor || importSeconds <= 0) return;
  bench::ReportUnitScaling(state, "lines", lines, importSeconds, first_seconds_per_line);
  floor->Report(state);
  checksum.Report(state);
}
BENCHMARK(BM_Import)
    ->Apply(bench::AssetSizes)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

double first_undo_seconds_per_line = 0;

// The rows an import leaves of its assets: master rows, parameters, year values, period rows
// and the import's detail rows.
long long RowsOfImportedAssets(QELtvbsCOM::ICompany& company) {
  long long rows = 0;
  for (const char* table : {"@KX_OAMD", "@KX_OAMD2", "@KX_OAMD3", "@KX_ODPV", "@KX_MDIM2"})
    rows += bench::CountRows(company, std::string("SELECT COUNT(*) FROM \"") + table + "\"");
  return rows;
}

// The undo of an import of the size (the import untimed): afterwards none of the imported
// assets' rows is left. Reports the undo's CPU seconds, the process's peak memory while the
// undo runs and what the undo added to the memory it began with.
void BM_ImportUndo(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  platform::SetSleepEnabled(false);
  double undoSeconds = 0;
  double undoCpuSeconds = 0;
  double startRssMb = 0;
  double peakRssMb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto generated = TransferCompany();
    const std::string file = WriteFile(lines);
    const bool imported = ImportAll(*generated, ImportOf(file), lines);
    std::remove(file.c_str());
    if (!imported) {
      state.SkipWithError("the import did not save every line");
      break;
    }
    Persistence::CDBRecordCache::ClearAllCaches();
    KXImportJobChoice undo;
    undo.import = false;
    undo.undoImportId = 1;
    bench::ResetPeakRss();
    startRssMb = bench::PeakRssMb();
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    HRESULT undone = E_FAIL;
    {
      const bench::SqlProfile profile(*generated->Company(), 15);
      CKXMasterDataTransfer engine(generated->Company(), nullptr, undo);
      undone = engine.startUndo();
    }
    undoSeconds = bench::SecondsSince(start);
    undoCpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    peakRssMb = bench::PeakRssMb();
    if (undone != S_OK) {
      state.SkipWithError("the undo failed");
      break;
    }
    if (RowsOfImportedAssets(*generated->Company()) != 0) {
      state.SkipWithError("the undo left rows of the imported assets");
      break;
    }
    generated.reset();
    state.SetIterationTime(undoSeconds);
    state.ResumeTiming();
  }
  if (undoSeconds <= 0) return;
  bench::ReportUnitScaling(state, "lines", lines, undoSeconds, first_undo_seconds_per_line);
  state.counters["job_cpu_seconds"] = benchmark::Counter(undoCpuSeconds);
  state.counters["peak_rss_mb"] = benchmark::Counter(peakRssMb);
  state.counters["job_rss_growth_mb"] = benchmark::Counter(peakRssMb - startRssMb);
}
BENCHMARK(BM_ImportUndo)
    ->Apply(bench::AssetSizes)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
