// Another connection's work landing between two statements of a job: an action run once, just
// before the n-th statement from now that a connection runs and the filter counts. Never once
// that connection has begun to write (BEGIN IMMEDIATE): another connection's write would wait
// for its lock.
#pragma once

#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace test_support {

// Whether a statement reads or writes an asset's rows (master, parameters, year values, plan)
// or begins a transaction: where another user's change of an asset can land between the reads
// of a job.
inline bool TouchesAssetRows(const std::string& sql) {
  return sql.rfind("BEGIN", 0) == 0 || sql.find("\"@KX_OAMD") != std::string::npos ||
         sql.find("\"@KX_ODPV") != std::string::npos;
}

class StatementTrigger {
 public:
  StatementTrigger(sqlite3* db, long n, std::function<bool(const std::string&)> counts,
                   std::function<void()> action)
      : db_(db), n_(n), counts_(std::move(counts)), action_(std::move(action)) {
    sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, OnTrace, this);
  }
  ~StatementTrigger() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
  StatementTrigger(const StatementTrigger&) = delete;
  StatementTrigger& operator=(const StatementTrigger&) = delete;

  bool Fired() const { return fired_; }
  // The statement before which the action ran; empty while it has not.
  const std::string& Before() const { return before_; }

 private:
  static int OnTrace(unsigned, void* context, void* statement, void* detail) {
    auto& self = *static_cast<StatementTrigger*>(context);
    // A trigger's start is reported again with its name as a comment: not another run.
    const char* text = static_cast<const char*>(detail);
    if (self.done_ || (text != nullptr && std::strncmp(text, "--", 2) == 0)) return 0;
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    const std::string run = sql ? sql : "";
    if (self.counts_(run) && ++self.seen_ == self.n_) {
      self.done_ = true;
      self.fired_ = true;
      self.before_ = run;
      self.action_();
    }
    if (run.rfind("BEGIN IMMEDIATE", 0) == 0) self.done_ = true;
    return 0;
  }

  sqlite3* db_;
  long n_;
  std::function<bool(const std::string&)> counts_;
  std::function<void()> action_;
  long seen_ = 0;
  bool done_ = false;
  bool fired_ = false;
  std::string before_;
};

}  // namespace test_support
