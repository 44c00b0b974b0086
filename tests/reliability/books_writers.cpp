#include "reliability/books_writers.h"

#include <chrono>
#include <iostream>
#include <vector>

#include "common/child_processes.h"
#include "framework/persistent_collection_cache.h"
#include "reliability/books_company.h"

namespace books {

namespace {

// A writer's steps; 0 when each was done or refused with a reason, 5 when one was not. Verbose:
// every step's outcome, with the time it ended, to set the two writers' steps side by side.
int Write(const std::string& work, const std::vector<Step>& steps, int writer, bool verbose) {
  Persistence::CDBRecordCache::ClearAllCaches();
  Driver driver(OpenCompany(work), true);
  int status = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::string outcome = driver.Do(steps[i]);
    if (verbose) {
      const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now().time_since_epoch());
      std::cout << now.count() << " writer " << writer << " step " << i + 1 << ": "
                << Describe(steps[i]) << " -> " << outcome << std::endl;
    }
    if (outcome.rfind("fault:", 0) == 0 || outcome == "refused:") {
      std::cout << "writer " << writer << " step " << i + 1 << ": " << Describe(steps[i]) << " -> "
                << (outcome == "refused:" ? "refused without a reason" : outcome) << std::endl;
      status = 5;
    }
  }
  return status;
}

}  // namespace

std::optional<Failure> RunTwoWriters(const std::string& templatePath, const std::string& work,
                                     std::uint64_t seed, int steps, const Limits& first,
                                     const Limits& second, bool verbose) {
  CopyCompany(templatePath, work);
  const std::vector<std::vector<Step>> sequences = {MakeSteps(2 * seed, steps, first),
                                                    MakeSteps(2 * seed + 1, steps, second)};
  std::cout.flush();
  const std::vector<int> codes = test_support::RunInChildProcesses(
      2, [&](int writer) { return Write(work, sequences[writer], writer + 1, verbose); });
  std::vector<Violation> violations;
  for (std::size_t writer = 0; writer < codes.size(); ++writer) {
    if (codes[writer] != 0) {
      violations.push_back(
          {"writer", std::to_string(writer + 1) + " ended with " + std::to_string(codes[writer])});
    }
  }
  Persistence::CDBRecordCache::ClearAllCaches();
  const auto company = OpenCompany(work);
  for (Violation& violation : CheckBooks(company)) violations.push_back(std::move(violation));
  Persistence::CDBRecordCache::ClearAllCaches();
  if (violations.empty()) return std::nullopt;
  return Failure{0, "two writers", std::move(violations)};
}

}  // namespace books
