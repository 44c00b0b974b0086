#include "host/data/change_counts.h"

#include <map>
#include <set>

#include "host/data/company.h"
#include "host/data/sql_quote.h"
#include "host/data/sqlite_statement.h"
#include "host/data/transactions.h"

namespace host::data {
namespace {

constexpr const char* kCountTable = "OCHG";

// The triggers of a counted table; the update trigger is made last, so that it marks a table
// whose triggers are all there.
std::string TriggerName(const std::string& table, char kind) {
  return std::string(kCountTable) + "_" + table + "_" + kind;
}

// The statement that raises the table's count, as a trigger's body.
std::string RaiseCount(const std::string& table) {
  return std::string(" BEGIN UPDATE ") + kCountTable + " SET Changes = Changes + 1 WHERE " +
         "TableName = " + QuoteSqlText(table) + "; END";
}

std::string UpdateTrigger(const std::string& table, const ChangeCounting& counting) {
  std::string sql = "CREATE TRIGGER IF NOT EXISTS " + QuoteSqlIdentifier(TriggerName(table, 'u')) +
                    " AFTER UPDATE";
  std::string changed;
  for (std::size_t i = 0; i < counting.columns.size(); ++i) {
    const std::string column = QuoteSqlIdentifier(counting.columns[i]);
    sql += (i == 0 ? " OF " : ", ") + column;
    changed += (i == 0 ? " WHEN OLD." : " OR OLD.") + column + " IS NOT NEW." + column;
  }
  sql += " ON " + QuoteSqlIdentifier(table);
  if (counting.changedValuesOnly) sql += changed;
  return sql + RaiseCount(table);
}

// Counted: the update trigger is there and so is the count's row (a row deleted by hand or in
// a damaged file would leave the triggers raising nothing).
bool IsCounted(QELtvbsCOM::ICompany& company, const std::string& table) {
  return RowExists(company, "SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = ?1",
                   TriggerName(table, 'u')) &&
         RowExists(company, std::string("SELECT 1 FROM ") + kCountTable + " WHERE TableName = ?1",
                   table);
}

// What a transaction leaves to just before its commit: the insert and delete triggers it left
// out, made again, and the counts of the tables whose writes the triggers do not count, raised
// once.
class CountsAtCommit : public TransactionObserver {
 public:
  explicit CountsAtCommit(QELtvbsCOM::ICompany& company) : company_(company) {}

  // Drops the trigger when it is there, keeping its text.
  void Hold(const std::string& name) {
    Statement text(company_, "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?1");
    text.Bind(1, name);
    if (!text.Step()) return;
    held_.emplace(name, text.ColumnText(0));
    text.Reset();
    company_.ChangeTriggers("DROP TRIGGER " + QuoteSqlIdentifier(name));
  }

  void Raise(const std::string& table) { raised_.insert(table); }

  // A savepoint rolled back may have made a held trigger again: each is made only when missing.
  void BeforeCommit() override {
    const std::string made = "CREATE TRIGGER ";
    for (const auto& [name, sql] : held_) {
      company_.ChangeTriggers(sql.starts_with(made)
                                  ? made + "IF NOT EXISTS " + sql.substr(made.size())
                                  : sql);
    }
    for (const std::string& table : raised_) RaiseTableChangeCount(company_, table);
  }
  void Released(int depth) override {
    if (depth == 1) Clear();
  }
  void RolledBack(int depth) override {
    if (depth == 1) Clear();
  }

 private:
  void Clear() {
    held_.clear();
    raised_.clear();
  }

  QELtvbsCOM::ICompany& company_;
  std::map<std::string, std::string> held_;  // name -> text as stored
  std::set<std::string> raised_;
};

}  // namespace

void CountTableChanges(QELtvbsCOM::ICompany& company, const std::string& name,
                       const ChangeCounting& counting) {
  const std::string table = company.ResolveTableName(name);
  if (company.TableExists(kCountTable) && IsCounted(company, table)) return;
  const std::string quoted = QuoteSqlIdentifier(table);
  company.Execute(std::string("CREATE TABLE IF NOT EXISTS ") + kCountTable +
                  " (TableName TEXT PRIMARY KEY, Changes INTEGER NOT NULL)");
  // Counting that starts anew (a table made again lost its triggers) raises the count too.
  company.Execute("INSERT INTO " + std::string(kCountTable) + " (TableName, Changes) VALUES (" +
                  QuoteSqlText(table) + ", 1) ON CONFLICT (TableName) DO UPDATE SET Changes = " +
                  "Changes + 1");
  for (const char kind : {'i', 'd'}) {
    company.ChangeTriggers("CREATE TRIGGER IF NOT EXISTS " +
                           QuoteSqlIdentifier(TriggerName(table, kind)) +
                    (kind == 'i' ? " AFTER INSERT ON " : " AFTER DELETE ON ") + quoted +
                    RaiseCount(table));
  }
  company.ChangeTriggers(UpdateTrigger(table, counting));
}

void RaiseTableChangeCount(QELtvbsCOM::ICompany& company, const std::string& name) {
  if (!company.TableExists(kCountTable)) return;
  Statement raise(company, std::string("UPDATE ") + kCountTable +
                               " SET Changes = Changes + 1 WHERE TableName = ?1");
  raise.Bind(1, company.ResolveTableName(name));
  raise.Run();
}

void NoteUncountedWrite(QELtvbsCOM::ICompany& company, const std::string& table) {
  if (!company.InTransaction()) return RaiseTableChangeCount(company, table);
  company.KeptObserver<CountsAtCommit>().Raise(table);
}

void CountChangesOnceInTransaction(QELtvbsCOM::ICompany& company,
                                   const std::vector<std::string>& names) {
  if (!company.InTransaction()) {
    company.Fail(QELtvbsCOM::herrTransaction, "Rows counted once need an open transaction");
  }
  if (!company.TableExists(kCountTable)) return;
  CountsAtCommit& held = company.KeptObserver<CountsAtCommit>();
  for (const std::string& name : names) {
    const std::string table = company.ResolveTableName(name);
    if (!IsCounted(company, table)) continue;
    RaiseTableChangeCount(company, table);
    for (const char kind : {'i', 'd'}) held.Hold(TriggerName(table, kind));
  }
}

std::optional<std::uint64_t> TableChangeCount(QELtvbsCOM::ICompany& company,
                                              const std::string& name) {
  if (!company.TableExists(kCountTable)) return std::nullopt;
  const std::string table = company.ResolveTableName(name);
  if (!IsCounted(company, table)) return std::nullopt;
  Statement count(company, std::string("SELECT Changes FROM ") + kCountTable +
                               " WHERE TableName = ?1");
  count.Bind(1, table);
  if (!count.Step()) return std::nullopt;
  return static_cast<std::uint64_t>(count.ColumnInt64(0));
}

}  // namespace host::data
