// The reports held against the books: the history sheet of the year the books are in, from its
// start to its end, per balance account against the register (cost and accumulated
// depreciation as planned) and the ledger (cost); the depreciation forecast of that year of all
// assets (each asset of the register once, its year planned as stored) and of each balance
// account (its assets with the same rows, their cost and book value the register's).
#pragma once

#include <memory>
#include <vector>

#include "host/data/company.h"
#include "reliability/books_check.h"

namespace books {

// What the forecasts of all assets met before another asset: assets without a depreciation
// start, never bought, with every acquisition cancelled, or gone in an earlier year.
struct ReportCounts {
  int neverBought = 0;
  int cancelled = 0;
  int goneEarlier = 0;
  static ReportCounts& Get();
};

// Every difference between the reports and the books, as violations "history-sheet" and
// "forecast"; empty when they agree.
std::vector<Violation> CheckReports(const std::shared_ptr<QELtvbsCOM::ICompany>& company);

}  // namespace books
