// The reports held against the books: the history sheet of the year the books are in, from its
// start to its end, per balance account against the register (cost and accumulated
// depreciation as planned) and the ledger (cost); and each asset's depreciation forecast for
// that year against its stored plan.
#pragma once

#include <memory>
#include <vector>

#include "host/data/company.h"
#include "reliability/books_check.h"

namespace books {

// Every difference between the reports and the books, as violations "history-sheet" and
// "forecast"; empty when they agree.
std::vector<Violation> CheckReports(const std::shared_ptr<QELtvbsCOM::ICompany>& company);

}  // namespace books
