// Random form sequences: a user's year on the console program, through the forms (the asset
// form, the acquisition and retirement forms, the depreciation run as its form starts it, the
// fiscal-year change and administration forms) with random classes, amounts, quantities and
// dates, on a German company that the program sets up itself at its first start; the books'
// checker and the reports' check on the company afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "reliability/books_driver.h"

namespace books {

// The programs a form sequence runs.
struct FormPrograms {
  std::string program;      // the add-on's console program (fixed-assets)
  std::string companyTool;  // the company tool (host-company)
};

// The console script of a seed's sequence.
std::string FormScript(std::uint64_t seed);

// Runs the seed's script on a new company in `work`; the failure (a script that failed, or the
// books or reports broken afterwards) with the program's output in its outcome.
std::optional<Failure> RunFormSequence(const FormPrograms& programs, std::uint64_t seed,
                                       const std::string& work);

}  // namespace books
