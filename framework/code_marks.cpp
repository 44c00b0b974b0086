/*
 * Keeps the highest code number handed out per table in a database table whose values only rise.
 * Outside a transaction Raise writes at once; inside one the numbers wait in pending_, stacked by
 * transaction depth, and the transaction callbacks merge, drop or write them. BeforeCommit has to
 * run before Released(1), which clears what is pending.
 */
#include "framework/code_marks.h"

#include <algorithm>

#include "host/data/company.h"
#include "host/data/schema.h"
#include "host/data/sqlite_statement.h"

namespace Persistence::detail {

void CreateCodeMarkTable(QELtvbsCOM::ICompany& company) {
  if (company.GetSchema().FindTable(kCodeMarkTableName) != nullptr) return;
  host::data::Statement(company, std::string("CREATE TABLE IF NOT EXISTS ") + kCodeMarkTable +
                                     " (TableName NVARCHAR(128) NOT NULL PRIMARY KEY, "
                                     "LastCode INTEGER NOT NULL)")
      .Run();
}

CodeMarks::CodeMarks(QELtvbsCOM::ICompany& company) : company_(company) {}

CodeMarks& CodeMarks::Of(QELtvbsCOM::ICompany& company) {
  return company.KeptObserver<CodeMarks>();
}

void CodeMarks::Raise(const std::string& table, long long number) {
  const int depth = company_.TransactionDepth();
  if (depth == 0) {
    Write(table, number);
    return;
  }
  std::vector<Raised>& levels = pending_[table];
  if (!levels.empty() && levels.back().depth == depth) {
    levels.back().number = std::max(levels.back().number, number);
  } else {
    // A new level starts from the mark below it, so the last entry is the highest: after 5 at
    // depth 1, raising 3 at depth 2 stores {2, 5}.
    levels.push_back({depth, std::max(number, levels.empty() ? -1 : levels.back().number)});
  }
}

long long CodeMarks::Pending(const std::string& table) const {
  const auto it = pending_.find(table);
  return it == pending_.end() || it->second.empty() ? -1 : it->second.back().number;
}

CodeMarks::Saved::Saved(CodeMarks& marks, std::string table)
    : marks_(marks), table_(std::move(table)) {
  const auto it = marks_.pending_.find(table_);
  if (it == marks_.pending_.end()) return;
  for (const Raised& raised : it->second) levels_.emplace_back(raised.depth, raised.number);
}

void CodeMarks::Saved::Restore() {
  // No saved levels means the table had no pending mark, so its entry is removed.
  if (levels_.empty()) {
    marks_.pending_.erase(table_);
    return;
  }
  std::vector<Raised>& levels = marks_.pending_[table_];
  levels.clear();
  for (const auto& [depth, number] : levels_) levels.push_back({depth, number});
}

void CodeMarks::Write(const std::string& table, long long number) {
  CreateCodeMarkTable(company_);
  host::data::Statement write(
      company_, std::string("INSERT INTO ") + kCodeMarkTable +
                    " (TableName, LastCode) VALUES (?, ?) ON CONFLICT (TableName) DO UPDATE "
                    "SET LastCode = max(LastCode, excluded.LastCode)");
  // The statement's max keeps the larger value: with 9 stored, writing 4 leaves 9.
  write.Bind(1, table).Bind(2, static_cast<std::int64_t>(number)).Run();
}

void CodeMarks::BeforeCommit() {
  for (const auto& [table, levels] : pending_) {
    // The last level already holds the maximum, so one write per table is enough.
    if (!levels.empty()) Write(table, levels.back().number);
  }
}

// A released savepoint's marks belong to the level around it; the outermost level's are
// written.
void CodeMarks::Released(int depth) {
  if (depth == 1) {
    pending_.clear();
    return;
  }
  for (auto& [table, levels] : pending_) {
    if (levels.empty() || levels.back().depth != depth) continue;
    --levels.back().depth;
    // After {1, 5}, {2, 7}, releasing depth 2 first gives {1, 5}, {1, 7}; the two are merged to
    // {1, 7} so that each depth occurs once.
    if (levels.size() > 1 && levels[levels.size() - 2].depth == depth - 1) {
      levels[levels.size() - 2].number = levels.back().number;
      levels.pop_back();
    }
  }
}

void CodeMarks::RolledBack(int depth) {
  for (auto it = pending_.begin(); it != pending_.end();) {
    // Rolling back depth 2 turns {1, 5}, {2, 7} into {1, 5}; depth 1 removes everything.
    std::erase_if(it->second, [depth](const Raised& raised) { return raised.depth >= depth; });
    it = it->second.empty() ? pending_.erase(it) : std::next(it);
  }
}

}  // namespace Persistence::detail
