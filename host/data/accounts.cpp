/*
 * Reads a G/L account by its code from the OACT table and registers the factory that creates such
 * objects for a company.
 */
#include "host/data/accounts.h"

#include "host/data/company.h"
#include "host/data/sqlite_statement.h"

namespace QELtvbsCOM {

bool IChartOfAccounts::GetByKey(const std::string& code) {
  host::data::Statement read(*company_,
                             "SELECT AcctCode, AcctName, Project FROM OACT WHERE AcctCode = ?");
  // Bound as a parameter, so a quote in the code cannot alter the SQL.
  read.Bind(1, code);
  if (!read.Step()) {
    company_->SetLastError(herrNotFound, "G/L account '" + code + "' not found");
    return false;
  }
  // Assigned only once a row is found; a failed lookup leaves the previously loaded account in
  // place.
  code_ = read.ColumnText(0);
  name_ = read.ColumnText(1);
  project_ = read.ColumnText(2);
  return true;
}

void RegisterChartOfAccountsObjects() {
  RegisterBusinessObjectFactory(oChartOfAccounts, [](const std::shared_ptr<ICompany>& company) {
    return std::make_shared<IChartOfAccounts>(company);
  });
}

}  // namespace QELtvbsCOM
