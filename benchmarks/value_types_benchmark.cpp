// Throughput of the value types in the loops of the depreciation engine.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/currency.h"
#include "framework/date_time.h"

namespace {

// A depreciation-like chain per step: amount x rate / 12 x months / life, rounded, summed.
void BM_CurrencyChain(benchmark::State& state) {
  const CNQCurrency base("125000.37");
  const CNQCurrency rate("0.1667");
  CNQCurrency sum;
  int months = 1;
  for (auto _ : state) {
    CNQCurrency share = base * rate / 12 * months / 60;
    sum += share.Round(2);
    months = months % 12 + 1;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurrencyChain);

void BM_CurrencyAdd(benchmark::State& state) {
  const CNQCurrency cent("0.01");
  CNQCurrency sum;
  for (auto _ : state) {
    sum += cent;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurrencyAdd);

void BM_CurrencyFromDouble(benchmark::State& state) {
  double value = 1234.56;
  for (auto _ : state) {
    CNQCurrency amount(value);
    benchmark::DoNotOptimize(amount);
    value += 0.01;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CurrencyFromDouble);

// Month stepping as the period generation does it, with the month span of each step.
void BM_DateMonthArithmetic(benchmark::State& state) {
  const CNQDateTime start(2020, 1, 31);
  int months = 0;
  for (auto _ : state) {
    CNQDateTime date = start;
    date.AddMonths(months).AddDays(-1);
    benchmark::DoNotOptimize(date.GetDateSpanInMonths(start));
    months = (months + 1) % 240;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DateMonthArithmetic);

void BM_DateCompareAndText(benchmark::State& state) {
  std::vector<CNQDateTime> dates;
  for (int i = 0; i < 365; ++i) dates.push_back(CNQDateTime(2024, 1, 1).AddDays(i));
  std::size_t i = 0;
  for (auto _ : state) {
    const CNQDateTime& date = dates[i];
    benchmark::DoNotOptimize(date < dates[(i + 7) % dates.size()]);
    benchmark::DoNotOptimize(date.GetDateAsBSTR());
    i = (i + 1) % dates.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DateCompareAndText);

}  // namespace
