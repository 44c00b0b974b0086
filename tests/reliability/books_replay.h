// The replay of a listed sequence (books-drive --replay FILE): each line a step as a failure
// prints it ("12. retirement [1 2 3 4]"); a line "writer 2: <step>" is a step of a second user
// working on the company beside the first, with a clock of its own that starts, as the
// first's, on the company's first day. So a sequence two writers found, a document dated
// before another user's earlier one among it, runs again in one order. A line "writer 2
// meanwhile: <step>" is a step the second user finishes while the first does its next step:
// after the first has read what it shows and checks, just before its write's transaction
// starts (or after its step, when that writes nothing); the second user then works on a
// connection of its own. "writer 2 meanwhile at read <n>: <step>" lands earlier, between two
// reads of the first's step: just before its n-th read of an asset's rows or start of a
// transaction (test_support::TouchesAssetRows), if that comes before its write; "writer 2
// meanwhile at transaction <n>: <step>" lands just before the first's n-th write transaction
// starts (a run's third: its number's draw and the number range inside it come first, then
// it computes what it posts).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reliability/books_driver.h"

namespace books {

struct ReplayStep {
  int writer = 1;  // 1 or 2
  bool meanwhile = false;  // the second writer's step inside the first's next one
  long atRead = 0;  // meanwhile: before the first's n-th read of an asset's rows (0: its write)
  long atTransaction = 0;  // meanwhile: before the first's n-th write transaction (0: the first)
  Step step{};
};

// The step of a replay line; nullopt for a line that holds none (a comment).
std::optional<ReplayStep> ParseReplayStep(const std::string& line);

std::string Describe(const ReplayStep& step);

// Runs the steps on a fresh copy of the template at `work`, checking the books and the reports
// after each, as the driver does; `onStep` (if given) sees each step's index and outcome.
std::optional<Failure> ReplayWriters(
    const std::string& templatePath, const std::string& work, const std::vector<ReplayStep>& steps,
    const std::function<void(std::size_t, const std::string&)>& onStep = nullptr);

}  // namespace books
