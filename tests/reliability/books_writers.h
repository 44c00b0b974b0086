// Two writers: two drivers on one company at once, each in a process of its own with a
// sequence of its own (runs of different periods and runs beside postings among them).
// Afterwards the books are whole, no number was given twice, and every refused action said why.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "reliability/books_driver.h"

namespace books {

// Runs the sequences of seeds 2*seed and 2*seed+1 side by side on a fresh copy of the
// template at `work`, the first within `first`, the second within `second`; the failure
// (step 0) when a writer failed or the books broke. Verbose: each step's outcome as it ends.
std::optional<Failure> RunTwoWriters(const std::string& templatePath, const std::string& work,
                                     std::uint64_t seed, int steps, const Limits& first,
                                     const Limits& second, bool verbose = false);

}  // namespace books
