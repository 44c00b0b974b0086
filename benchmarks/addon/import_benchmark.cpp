// The master-data import of generated lines into a German company of 2025 in transfer mode
// (class Z-0006, area 100 under LINP with the derived area 300), and the undo of each run
// beside it. Reports lines per second and, at each size, the cost per line over that of the
// first (smallest) size run, the import's ratio to the floor of its own statements, its peak
// memory and a checksum of the rows it wrote.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "addon/import/master_data_transfer.h"
#include "benchmarks/support/company_generator.h"
#include "benchmarks/support/own_floor.h"
#include "benchmarks/support/rows_checksum.h"
#include "benchmarks/support/scaling_report.h"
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

void BM_Import(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  platform::SetSleepEnabled(false);
  double importSeconds = 0;
  double undoSeconds = 0;
  std::unique_ptr<bench::OwnFloor> floor;
  bench::RowsChecksum checksum;
  for (auto _ : state) {
    state.PauseTiming();
    auto generated =
        bench::GenerateCompany({.country = "DE", .year = 2025, .assets = 0, .name = "import"});
    generated->Company()->Execute("UPDATE \"@KX_SMOD\" SET U_SysMode = 2");
    // The class's range (100001-199999) holds fewer numbers than the largest run needs
    // (1,000,000 lines).
    generated->Company()->Execute(
        "UPDATE \"@KX_CNUM\" SET U_Last = 1999999 WHERE U_Key = 1 AND U_ID = 10");
    Persistence::CDBRecordCache::ClearAllCaches();
    const std::string file = WriteFile(lines);
    KXImportJobChoice choice;
    choice.file = file;
    choice.transferDate = CNQDateTime(2025, 1, 1);
    choice.fisYear = "2025";
    floor = std::make_unique<bench::OwnFloor>(*generated);
    const auto seconds = floor->Job([&](bench::GeneratedCompany& company) {
      CKXMasterDataTransfer engine(company.Company(), nullptr, choice);
      const HRESULT result = KXRunImportInTransaction(engine, company.Company());
      return result == S_OK && engine.getSavedCount() == lines;
    });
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
    Persistence::CDBRecordCache::ClearAllCaches();
    KXImportJobChoice undo;
    undo.import = false;
    undo.undoImportId = 1;
    const auto start = std::chrono::steady_clock::now();
    HRESULT undone = E_FAIL;
    {
      CKXMasterDataTransfer engine(generated->Company(), nullptr, undo);
      undone = engine.startUndo();
    }
    undoSeconds = bench::SecondsSince(start);
    if (undone != S_OK) {
      state.SkipWithError("the undo failed");
      break;
    }
    generated.reset();
    state.SetIterationTime(importSeconds);
    state.ResumeTiming();
  }
  if (!floor || importSeconds <= 0) return;
  bench::ReportUnitScaling(state, "lines", lines, importSeconds, first_seconds_per_line);
  state.counters["undo_seconds"] = benchmark::Counter(undoSeconds);
  state.counters["undo_lines_per_second"] = benchmark::Counter(lines / undoSeconds);
  floor->Report(state);
  checksum.Report(state);
}
BENCHMARK(BM_Import)
    ->Apply(bench::AssetSizes)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
