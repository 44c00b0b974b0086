// The forecast held against the plan it foretells: the forecast of the years after the one the
// books are in (the next two the host has), made on the company; then, on a copy of it, each of
// those years changed into (the year before run to its end first) with no further documents.
// Asset by asset, area by area and column by column to the cent: the year's depreciation and
// special depreciation against the stored plan, the accumulated values and the cost against
// the year's stored values, the book value at the year's end against them, and in the area
// the runs post the year's depreciation against what its runs posted.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/data/company.h"
#include "reliability/books_check.h"
#include "reliability/books_driver.h"

namespace books {

// What the comparisons of a process did: the years compared and those left out, with why.
struct ForecastPlanCounts {
  int compared = 0;
  int rows = 0;
  std::vector<std::string> leftOut;
  static ForecastPlanCounts& Get();
};

// Turns the comparison on for the process (books-drive --forecast-plan), its templates with the
// host's years to 2026; off, the driver's sequences and replays run as before it was made.
void CompareForecastWithPlan(bool on);

// Whether the step is one after which the forecast is held against the plan (when turned on, a
// random one of about eight, by its draws).
bool ComparesForecastAfter(const Step& step);

// Every difference between the forecast and the plan, as violations "forecast-plan"; the copy
// is made at `copyPath` (replacing what is there).
std::vector<Violation> CheckForecastAgainstPlan(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& copyPath);

}  // namespace books
