// The counters of a benchmark over a number of assets: assets per second, seconds per 1000
// assets and the cost per asset over that of the first (smallest) size run.
#pragma once

#include <benchmark/benchmark.h>

namespace bench {

// `firstSecondsPerAsset` keeps the first size's cost across the sizes of one benchmark.
inline void SetPerAssetCounters(benchmark::State& state, int assets, double seconds,
                                double& firstSecondsPerAsset) {
  const double perAsset = seconds / assets;
  if (firstSecondsPerAsset == 0) firstSecondsPerAsset = perAsset;
  state.counters["assets_per_second"] = benchmark::Counter(assets / seconds);
  state.counters["seconds_per_1000_assets"] = benchmark::Counter(perAsset * 1000);
  state.counters["cost_ratio_to_first"] = benchmark::Counter(perAsset / firstSecondsPerAsset);
}

}  // namespace bench
