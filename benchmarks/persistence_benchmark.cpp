// Persistence: adding rows through a business object inside one transaction, and walking them
// through a cached collection.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "framework/persistent_collection_cache.h"
#include "framework/transaction.h"
#include "tests/framework/persistence_test_family.h"

namespace {

using namespace test_family;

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
    items.Cntr().Date = CNQDateTime(2024, 1 + id % 12, 1 + id % 28);
    if (items.Add() != S_OK) return false;
  }
  return transaction->Commit() == S_OK;
}

void BM_AddRowsThroughBusinessObject(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto bench = std::make_unique<BenchCompany>("bench_add");
    state.ResumeTiming();
    if (!AddItems(bench->company, count)) state.SkipWithError("Add failed");
    state.PauseTiming();
    bench.reset();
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
    CDBRecordCache::ClearAllCaches(true, false);
    CTstItems items(bench.company, 1);
    long walked = 0;
    for (HRESULT hr = items.First(); hr == S_OK; hr = items.Next()) ++walked;
    if (walked != count) state.SkipWithError("walk incomplete");
    benchmark::DoNotOptimize(walked);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_WalkCachedCollection)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
