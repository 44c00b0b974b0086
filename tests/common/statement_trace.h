// The SQL texts of the statements run on a connection while the object lives, one per run in
// the order they ran, for tests of what a job reads and writes.
#pragma once

#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

namespace test_support {

class StatementTrace {
 public:
  explicit StatementTrace(sqlite3* db) : db_(db) {
    sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, OnTrace, this);
  }
  ~StatementTrace() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
  StatementTrace(const StatementTrace&) = delete;
  StatementTrace& operator=(const StatementTrace&) = delete;

  const std::vector<std::string>& Texts() const { return texts_; }
  // The runs whose text begins with `prefix`.
  long Starting(const std::string& prefix) const {
    long count = 0;
    for (const std::string& text : texts_) count += text.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
  }

 private:
  static int OnTrace(unsigned, void* context, void* statement, void* detail) {
    // A trigger's start is reported again with its name as a comment: not another run.
    const char* text = static_cast<const char*>(detail);
    if (text != nullptr && std::strncmp(text, "--", 2) == 0) return 0;
    if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement)))
      static_cast<StatementTrace*>(context)->texts_.emplace_back(sql);
    return 0;
  }

  sqlite3* db_;
  std::vector<std::string> texts_;
};

}  // namespace test_support
