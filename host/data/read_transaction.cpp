#include "host/data/read_transaction.h"

#include <sqlite3.h>

#include "host/data/company.h"
#include "host/data/sqlite_statement.h"

namespace host::data {

ReadTransaction::ReadTransaction(QELtvbsCOM::ICompany& company) : company_(company) {
  if (company.InTransaction() || sqlite3_get_autocommit(company.Connection()) == 0) return;
  commit_ = std::make_unique<Statement>(company, "COMMIT");
  Statement(company, "BEGIN").Run();
}

ReadTransaction::~ReadTransaction() {
  // Nothing was written: ending it either way is the same; SQLite may have ended it already.
  if (commit_ && sqlite3_get_autocommit(company_.Connection()) == 0)
    sqlite3_step(commit_->Handle());
}

}  // namespace host::data
