// Failing disks: every posting path (documents, cancellation, runs, the year change; transfers
// on the company changed into the next year) done on a prepared company
// while the n-th write, sync or lock fails with an I/O error, for n = 1, 1 + stride, ... until
// the path no longer reaches the n-th call. After each the books are whole, a refusal names
// its reason, and what is reported as done is stored.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "reliability/books_driver.h"

namespace books {

struct FaultReport {
  int injected = 0;                   // faults that failed a call
  std::vector<std::string> failures;  // "<path>, <kind> <n>: <what broke>"
  bool stopped = false;               // the deadline came before the last pass
};

// Locks fail for n = 1, 1 + lockStride, ...; none when `lockStride` is 0. No pass starts after
// the deadline.
FaultReport RunFaultPasses(
    const std::string& templatePath, const std::string& work, int stride, int lockStride,
    const std::function<void(const std::string&)>& progress = nullptr,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

}  // namespace books
