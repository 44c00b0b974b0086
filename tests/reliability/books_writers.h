// Two writers: two drivers on one company at once, each in a process of its own with a
// sequence of its own (runs of different periods and runs beside postings among them).
// Afterwards the books are whole, no number was given twice, and every refused action said why.
// The writers take turns at the starts of their write transactions (writer_turns.h): a run
// records the order in which their transactions ended, and a replay of the two sequences in
// that order does again exactly what the run did.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reliability/books_driver.h"
#include "reliability/writer_turns.h"

namespace books {

// Both writers' steps and the order of their write transactions.
struct TwoWriterSequences {
  std::vector<Step> steps[2];
  std::vector<TransactionTurn> order;  // empty: drawn from the seed
};

struct TwoWriterRun {
  std::vector<TransactionTurn> order;  // as the transactions ended
  int departure = 0;  // a replay: the first transaction that left its order (0: none)
  std::optional<Failure> failure;  // step 0: a writer failed or the books broke
};

// The sequences of seeds 2*seed and 2*seed+1, the first within `first`, the second within
// `second`.
TwoWriterSequences TwoWriterSteps(std::uint64_t seed, int steps, const Limits& first,
                                  const Limits& second);

// Runs the sequences side by side on a fresh copy of the template at `work`, in their order
// when they have one (a replay), else in an order drawn from `seed`. Verbose: each step's
// outcome as it ends (a replay always shows them).
TwoWriterRun RunTwoWriters(const std::string& templatePath, const std::string& work,
                           const TwoWriterSequences& sequences, std::uint64_t seed,
                           bool verbose = false);

// A replay file of two writers: a first line "two writers", each step as "writer <n> step <i>:
// <step>", and the line "transactions: <writer>.<step> ..." of the order.
constexpr char kTwoWritersHeader[] = "two writers";
std::string ReplayText(const TwoWriterSequences& sequences);
// The sequences of such a file's lines; nullopt when they are not one.
std::optional<TwoWriterSequences> ParseTwoWriterReplay(const std::vector<std::string>& lines);

}  // namespace books
