// The counters of a benchmark run at several sizes: the units (assets, lines) per second, the
// seconds per 1000 units and the cost per unit over that of the first (smallest) size run.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

// `first` keeps the first run's seconds per unit between the sizes.
inline void ReportCostPerUnit(benchmark::State& state, const std::string& unit, double units,
                              double seconds, double& first) {
  const double perUnit = seconds / units;
  if (first == 0) first = perUnit;
  state.counters[unit + "_per_second"] = benchmark::Counter(units / seconds);
  state.counters["seconds_per_1000_" + unit] = benchmark::Counter(perUnit * 1000);
  state.counters["cost_ratio_to_first"] = benchmark::Counter(perUnit / first);
}

}  // namespace bench
