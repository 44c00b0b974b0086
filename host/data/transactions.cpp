#include "host/data/transactions.h"

#include <sqlite3.h>

#include "host/data/company.h"
#include "host/data/sqlite_statement.h"

namespace host::data {

TransactionStack::TransactionStack(QELtvbsCOM::ICompany& company) : company_(company) {}
TransactionStack::~TransactionStack() = default;

// The levels open and close once per write: their statements are kept, one per text.
void TransactionStack::Exec(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it == statements_.end()) {
    it = statements_.emplace(sql, std::make_unique<Statement>(company_, sql)).first;
  }
  Statement& statement = *it->second;
  statement.Reset();
  statement.Run();
  statement.Reset();
}

void TransactionStack::AddObserver(const std::shared_ptr<TransactionObserver>& observer) {
  observers_.push_back(observer);
}

template <typename Call>
void TransactionStack::Notify(Call call) {
  std::erase_if(observers_, [](const auto& observer) { return observer.expired(); });
  // A copy: an observer may add another while it is told.
  const std::vector<std::weak_ptr<TransactionObserver>> observers = observers_;
  for (const auto& weak : observers) {
    if (const std::shared_ptr<TransactionObserver> observer = weak.lock()) call(*observer);
  }
}

void TransactionStack::Start() {
  if (lost_) {
    company_.Fail(QELtvbsCOM::herrTransaction,
                  "The transaction was ended by the database after an error; roll it back first");
  }
  if (depth_ == 0 && InReadTransaction(company_)) {
    company_.Fail(QELtvbsCOM::herrTransaction,
                  "A write cannot start inside a read transaction; end the read first");
  }
  if (depth_ == 0) {
    Exec("BEGIN IMMEDIATE");
    ++begun_;
  } else {
    Exec("SAVEPOINT lvl" + std::to_string(depth_ + 1));
  }
  ++depth_;
}

void TransactionStack::Commit() {
  if (depth_ == 0) {
    company_.Fail(QELtvbsCOM::herrTransaction, "No transaction to commit");
  }
  if (lost_) {
    company_.Fail(
        QELtvbsCOM::herrTransaction,
        "The transaction was ended by the database after an error; it cannot be committed");
  }
  if (depth_ == 1) {
    Notify([](TransactionObserver& observer) { observer.BeforeCommit(); });
    Exec("COMMIT");
  } else {
    Exec("RELEASE lvl" + std::to_string(depth_));
  }
  const int ended = depth_--;
  Notify([ended](TransactionObserver& observer) { observer.Released(ended); });
}

void TransactionStack::RollBack() {
  if (depth_ == 0) {
    company_.Fail(QELtvbsCOM::herrTransaction, "No transaction to roll back");
  }
  // Counted before the statement runs: a failed ROLLBACK may still have undone work.
  ++rollbacks_;
  // Cached column types may come from DDL that is undone now.
  company_.InvalidateSchema();
  const int ended = depth_;
  if (lost_) {
    // SQLite already rolled everything back; unwind our levels one by one.
    if (--depth_ == 0) lost_ = false;
  } else if (depth_ == 1) {
    Exec("ROLLBACK");
    --depth_;
  } else {
    const std::string name = "lvl" + std::to_string(depth_);
    Exec("ROLLBACK TO " + name);
    Exec("RELEASE " + name);
    --depth_;
  }
  Notify([ended](TransactionObserver& observer) { observer.RolledBack(ended); });
}

void TransactionStack::NoteStatementFailure() {
  if (depth_ > 0 && !lost_ && sqlite3_get_autocommit(company_.Connection()) != 0) {
    lost_ = true;
    ++rollbacks_;
  }
}

WriteScope::WriteScope(QELtvbsCOM::ICompany& company) : company_(company) {
  company_.StartTransaction();
}

WriteScope::~WriteScope() {
  if (!open_) return;
  try {
    company_.EndTransaction(QELtvbsCOM::TransactionEnd::RollBack);
  } catch (const _com_error&) {
    // The rollback failed: the outer level still decides; nothing more can be done here.
  }
}

bool InReadTransaction(QELtvbsCOM::ICompany& company) {
  return !company.InTransaction() && sqlite3_get_autocommit(company.Connection()) == 0;
}

ReadTransaction::ReadTransaction(QELtvbsCOM::ICompany& company, bool snapshotNow)
    : company_(company) {
  if (company_.InTransaction() || InReadTransaction(company_)) return;
  Statement(company_, "BEGIN").Run();
  open_ = true;
  company_.BeginReadSnapshot();
  if (!snapshotNow) return;
  try {
    // The snapshot is taken at the first read of the file.
    Statement(company_, "SELECT 1 FROM sqlite_master LIMIT 1").Run();
  } catch (...) {
    End();
    throw;
  }
}

ReadTransaction::~ReadTransaction() { End(); }

void ReadTransaction::End() {
  if (!open_) return;
  open_ = false;
  company_.EndReadSnapshot();
  // Nothing was written: a commit only lets go of the snapshot; SQLite may have ended it.
  if (sqlite3_get_autocommit(company_.Connection()) == 0) {
    sqlite3_exec(company_.Connection(), "COMMIT", nullptr, nullptr, nullptr);
  }
}

void WriteScope::Commit() {
  company_.EndTransaction(QELtvbsCOM::TransactionEnd::Commit);
  open_ = false;
}

}  // namespace host::data
