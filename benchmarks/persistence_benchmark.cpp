// Persistence: adding rows through a business object inside one transaction, beside raw
// SQLite inserting the same rows (counter vs_raw), and walking them through a cached
// collection.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>

#include "benchmarks/vs_raw.h"
#include "framework/persistent_collection_cache.h"
#include "framework/transaction.h"
#include "tests/framework/persistence_test_family.h"

namespace {

using namespace test_family;

// Creates test companies with an item table, fills them and times the filling and the reading
// back. The add benchmark gives the business object and raw SQLite a company each, since both
// write the same rows, while the walk benchmark fills one company and then reads it through a
// collection. The destructor releases the company before it removes the files, so objects that use
// the company must be gone by then.
struct BenchCompany {
  explicit BenchCompany(const std::string& name) : path(TestCompanyPath(name)) {
    company = CreateTestCompany(path);
    CreateItemTable(company);
  }
  ~BenchCompany() {
    company.reset();
    RemoveCompanyFiles(path);
  }
  std::string path;
  ICompanyPtr company;
};

// Adds `count` items, each through the business object's own Add (savepoint, insert, commit,
// read back), all inside one outer transaction.
bool AddItems(const ICompanyPtr& company, int count) {
  auto transaction = CNQTransactionManager::Start(company);
  CTstItems items(company, 1);
  for (int id = 1; id <= count; ++id) {
    items.Cntr().Clear();
    items.Cntr().ID = id;
    items.Cntr().Text = "Item " + std::to_string(id);
    items.Cntr().Amount = CNQCurrency(id) / CNQCurrency(7);
    // The remainders keep the month within 1 to 12 and the day within 1 to 28, so every date is
    // valid: item 28 gets 1 May.
    items.Cntr().Date = CNQDateTime(2024, 1 + id % 12, 1 + id % 28);
    if (items.Add() != S_OK) return false;
  }
  return transaction->Commit() == S_OK;
}

// The same rows with one raw prepared INSERT in one transaction.
void InsertItemsRaw(sqlite3* db, int count) {
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO \"@TST_ITEM\" (Code, Name, U_Key, U_ID, U_Text, U_Date, U_Amount,"
                     " U_Flag) VALUES (?1, ?1, 1, ?2, ?3, ?4, ?5, 'N')",
                     -1, &insert, nullptr);
  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  for (int id = 1; id <= count; ++id) {
    char code[16];
    char date[16];
    // Codes start at 0 while ids start at 1, so item 1 gets 00000000.
    std::snprintf(code, sizeof code, "%08d", id - 1);
    std::snprintf(date, sizeof date, "2024%02d%02d", 1 + id % 12, 1 + id % 28);
    const std::string text = "Item " + std::to_string(id);
    sqlite3_bind_text(insert, 1, code, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 2, id);
    sqlite3_bind_text(insert, 3, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, date, -1, SQLITE_TRANSIENT);
    // The divisor is a double because id / 7 in whole numbers would make the first six amounts 0.
    sqlite3_bind_double(insert, 5, id / 7.0);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(insert);
}

void BM_AddRowsThroughBusinessObject(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  VsRaw ratio(state);
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<BenchCompany>("bench_add");
    auto raw = std::make_unique<BenchCompany>("bench_add_raw");
    state.ResumeTiming();
    ratio.Path([&] {
      // SkipWithError only marks the run as failed; the raw path and the cleanup below still run.
      if (!AddItems(bench->company, count)) state.SkipWithError("Add failed");
    });
    ratio.Raw([&] { InsertItemsRaw(raw->company->Connection(), count); });
    state.PauseTiming();
    // Closing the companies and deleting their files happens while the timer is paused, as does
    // creating them.
    bench.reset();
    raw.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddRowsThroughBusinessObject)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_WalkCachedCollection(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  BenchCompany bench("bench_walk");
  if (!AddItems(bench.company, count)) {
    state.SkipWithError("Add failed");
    return;
  }
  for (auto _ : state) {
    // Clearing is part of the measured time, and it keeps an iteration from starting with the
    // records that the previous one cached.
    CDBRecordCache::ClearAllCaches(true, false);
    CTstItems items(bench.company, 1);
    long walked = 0;
    // The loop ends on any result other than S_OK, so a failure looks like the end of the rows.
    // Comparing the count with the rows added tells the two apart.
    for (HRESULT hr = items.First(); hr == S_OK; hr = items.Next()) ++walked;
    if (walked != count) state.SkipWithError("walk incomplete");
    benchmark::DoNotOptimize(walked);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_WalkCachedCollection)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
