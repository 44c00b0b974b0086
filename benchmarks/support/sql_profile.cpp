/*
 * Collects run counts and times per SQL text in a map and prints them when the object is
 * destroyed. Times arrive through SQLite's profile trace or from the owner's calls; both end in
 * Add, which drops them while counting is off.
 */
#include "benchmarks/support/sql_profile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

SqlProfile::SqlProfile(QELtvbsCOM::ICompany& company, int shown, bool traced)
    : company_(company),
      shown_(shown),
      active_(std::getenv("KX_BENCH_SQL_PROFILE") != nullptr),
      traced_(traced) {
  if (active_) {
    // atoi gives 0 for text that is no number, so a value such as "on" activates the profile and
    // keeps the caller's limit.
    const int wanted = std::atoi(std::getenv("KX_BENCH_SQL_PROFILE"));
    if (wanted > 0) shown_ = wanted;
  }
  if (!active_ || !traced_) return;
  sqlite3_trace_v2(
      company_.Connection(), SQLITE_TRACE_PROFILE,
      [](unsigned type, void* context, void* statement, void* elapsed) {
        return OnTrace(type, context, statement, elapsed);
      },
      this);
}

SqlProfile::~SqlProfile() {
  if (!active_) return;
  // SQLite holds a raw pointer to this object as the callback's context, so the trace must end
  // before the object does.
  if (traced_) sqlite3_trace_v2(company_.Connection(), 0, nullptr, nullptr);
  std::vector<std::pair<std::string, Entry>> sorted(entries_.begin(), entries_.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return a.second.nanoseconds > b.second.nanoseconds;
  });
  long long total = 0;
  for (const auto& [sql, entry] : sorted) total += entry.nanoseconds;
  std::fprintf(stderr, "SQL total %.3f s in %zu texts\n", total / 1e9, sorted.size());
  for (int i = 0; i < shown_ && i < static_cast<int>(sorted.size()); ++i) {
    const auto& [sql, entry] = sorted[i];
    std::fprintf(stderr, "%9.3f s %9lld runs  %.300s\n", entry.nanoseconds / 1e9, entry.runs,
                 sql.c_str());
  }
}

void SqlProfile::Add(const char* sql, long long nanoseconds) {
  if (!counting_) return;
  // sqlite3_sql returns the text with its placeholders, so runs with different bound values share
  // one entry.
  Entry& entry = entries_[sql != nullptr ? sql : "?"];
  entry.nanoseconds += nanoseconds;
  ++entry.runs;
}

int SqlProfile::OnTrace(unsigned type, void* context, void* statement, void* elapsed) {
  if (type != SQLITE_TRACE_PROFILE) return 0;
  static_cast<SqlProfile*>(context)->Add(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)),
                                         *static_cast<sqlite3_int64*>(elapsed));
  return 0;
}

}  // namespace bench
