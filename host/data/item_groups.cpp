/*
 * Stores a new item group under a number it picks itself. The name check, the choice of number and
 * the insert share one write scope, and a return before Commit leaves the table as it was.
 */
#include "host/data/item_groups.h"

#include "host/data/company.h"
#include "host/data/sqlite_statement.h"
#include "host/data/transactions.h"
#include "platform/com_error.h"

namespace QELtvbsCOM {

int IItemGroups::Add() {
  if (GroupName.empty()) {
    company_->SetLastError(herrRefused, "An item group needs a name");
    return herrRefused;
  }
  try {
    host::data::WriteScope scope(*company_);
    host::data::Statement same(*company_, "SELECT 1 FROM OITB WHERE ItmsGrpNam = ?");
    same.Bind(1, GroupName);
    if (same.Step()) {
      company_->SetLastError(herrDuplicateKey, "Item group '" + GroupName + "' exists already");
      return herrDuplicateKey;
    }
    // An empty table and a highest number of 7 both give 101; a highest of 107 gives 108. COALESCE
    // is needed because SQLite's two-argument MAX is NULL when either argument is.
    host::data::Statement next(*company_,
                               "SELECT MAX(101, COALESCE(MAX(ItmsGrpCod) + 1, 101)) FROM OITB");
    next.Step();
    const int number = next.ColumnInt(0);
    host::data::Statement(*company_, "INSERT INTO OITB (ItmsGrpCod, ItmsGrpNam) VALUES (?, ?)")
        .Bind(1, number)
        .Bind(2, GroupName)
        .Run();
    scope.Commit();
    // Set after Commit, so a failed Add leaves the earlier number and key in place.
    number_ = number;
    company_->SetNewObjectKey(std::to_string(number));
    return 0;
  } catch (const _com_error&) {
    return company_->LastErrorCode() != 0 ? company_->LastErrorCode() : herrSqlFailed;
  }
}

void RegisterItemGroupObjects() {
  RegisterBusinessObjectFactory(oItemGroups, [](const std::shared_ptr<ICompany>& company) {
    return std::make_shared<IItemGroups>(company);
  });
}

}  // namespace QELtvbsCOM
