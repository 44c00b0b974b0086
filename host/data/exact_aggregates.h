// Exact SUM, TOTAL and AVG for amounts, registered on every company connection. The dialect
// rewriter runs SUM, TOTAL and AVG over expressions that name an amount column as these
// (representation.h). Each value counts as the decimal it was written as, rounded at the
// sixth decimal (platform/decimal.h), and the sum is kept in 128-bit millionths, so the
// result is the double nearest to the exact decimal sum: sums of equal decimals compare
// equal, and many cents add up without drift.
//
// Otherwise they behave like SQLite's own: NULLs are skipped; SUM and AVG of no value are
// NULL, TOTAL of no value 0.0; SUM of integers only is an integer; AVG is rounded half away
// from zero at the sixth decimal. They work as window functions too. A value beyond the
// range of amounts fails the statement.
#pragma once

struct sqlite3;

namespace host::data {

inline constexpr const char* kExactSum = "NQ_EXACT_SUM";
inline constexpr const char* kExactTotal = "NQ_EXACT_TOTAL";
inline constexpr const char* kExactAvg = "NQ_EXACT_AVG";

// Registers the three functions on a connection; false when SQLite refuses.
bool RegisterExactAggregates(sqlite3* db);

}  // namespace host::data
