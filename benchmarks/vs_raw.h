// Times a path and its reference (raw SQLite or the prepared Statement) side by side in one
// benchmark, and reports the path's time over the reference's as the counter "vs_raw".
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

class VsRaw {
 public:
  explicit VsRaw(benchmark::State& state) : state_(state) {}
  VsRaw(const VsRaw&) = delete;
  VsRaw& operator=(const VsRaw&) = delete;
  ~VsRaw() {
    if (raw_ > 0) state_.counters["vs_raw"] = path_ / raw_;
  }

  // The path under test: its time is the benchmark's time.
  void Path(const std::function<void()>& work) { path_ += Seconds(work); }
  // The reference: timed on its own, outside the benchmark's time.
  void Raw(const std::function<void()>& work) {
    state_.PauseTiming();
    raw_ += Seconds(work);
    state_.ResumeTiming();
  }

 private:
  static double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  benchmark::State& state_;
  double path_ = 0;
  double raw_ = 0;
};
