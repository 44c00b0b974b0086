/*
 * Loads, adds, changes and deletes items, together with their warehouse rows and user fields.
 * GetByKey fills the properties and remembers the code in loaded_code_, which Update and Remove
 * then use as their key; Add works from the properties alone and does not set loaded_code_, so a
 * new item has to be read back before it can be changed. The writes run in a write scope, and a
 * refusal or a database error leaves it before Commit, with the result code returned to the
 * caller.
 */
#include "host/data/items.h"

#include <atomic>

#include "host/data/company.h"
#include "host/data/representation.h"
#include "host/data/sqlite_statement.h"
#include "host/data/transactions.h"
#include "platform/com_error.h"

namespace QELtvbsCOM {
namespace {

using host::data::RowExists;
using host::data::Statement;

// Adds left until the refused one (FailItemAddForTesting); 0 when the switch is off.
std::atomic<int> g_adds_until_failure{0};

// Counts down by one per call and reports the call that took the count from 1 to 0. Set to 3, the
// calls see 3, 2 and 1, and the third is the one refused; after that the count stays 0. A failed
// exchange reloads left, so two threads cannot both take the same count.
bool InjectedFailure() {
  int left = g_adds_until_failure.load();
  while (left > 0 && !g_adds_until_failure.compare_exchange_weak(left, left - 1)) {
  }
  return left == 1;
}

// The fallback keeps the result nonzero when the exception left no error on the company, since 0
// would read as success.
int FailureCode(ICompany& company) {
  return company.LastErrorCode() != 0 ? company.LastErrorCode() : herrSqlFailed;
}

}  // namespace

// The parameter has been moved from by the time user_fields_ is built, so that takes *company_.
// This relies on company_ being declared before user_fields_ in the class.
IItems::IItems(std::shared_ptr<ICompany> company)
    : company_(std::move(company)), user_fields_(*company_, "OITM") {}

int IItems::Refuse(int code, const std::string& text) {
  company_->SetLastError(code, text);
  return code;
}

// A missing item returns before any property is assigned, so the object still holds what it held
// before, including the key for Update and Remove.
bool IItems::GetByKey(const std::string& item_code) {
  Statement read(*company_,
                 "SELECT ItemCode, ItemName, FrgnName, ItmsGrpCod, VatGroupPu, VatGourpSa, TaxType"
                 " FROM OITM WHERE ItemCode = ?");
  read.Bind(1, item_code);
  if (!read.Step()) {
    company_->SetLastError(herrNotFound, "Item '" + item_code + "' not found");
    return false;
  }
  ItemCode = read.ColumnText(0);
  ItemName = read.ColumnText(1);
  ForeignName = read.ColumnText(2);
  ItemsGroupCode = read.ColumnInt(3);
  PurchaseVatGroup = read.ColumnText(4);
  SalesVatGroup = read.ColumnText(5);
  // Any stored value other than "N" reads as taxed.
  TaxType = read.ColumnText(6) == "N" ? tNO : tYES;
  loaded_code_ = ItemCode;
  user_fields_.Load("ItemCode", ItemCode);
  LoadWarehouses();
  return true;
}

// Reads by loaded_code_, so GetByKey has to set that first. The result replaces the earlier list.
void IItems::LoadWarehouses() {
  Statement read(*company_, "SELECT WhsCode FROM OITW WHERE ItemCode = ? ORDER BY WhsCode");
  read.Bind(1, loaded_code_);
  std::vector<std::string> codes;
  while (read.Step()) codes.push_back(read.ColumnText(0));
  warehouses_.Assign(std::move(codes));
}

// Can change ItemsGroupCode, so Add and Update call it before they bind the properties. Empty tax
// groups pass.
int IItems::CheckReferences() {
  if (ItemsGroupCode == 0) {
    Statement first(*company_, "SELECT MIN(ItmsGrpCod) FROM OITB");
    // MIN over an empty table still yields one row, holding NULL, so the NULL test is what detects
    // a company without groups.
    if (!first.Step() || first.IsNull(0))
      return Refuse(herrRefused, "The company has no item group");
    ItemsGroupCode = first.ColumnInt(0);
  } else {
    Statement group(*company_, "SELECT 1 FROM OITB WHERE ItmsGrpCod = ?");
    group.Bind(1, ItemsGroupCode);
    if (!group.Step()) {
      return Refuse(herrRefused,
                    "Item group " + std::to_string(ItemsGroupCode) + " does not exist");
    }
  }
  // A VAT group, or in a sales-tax company a sales-tax code.
  for (const std::string* vat_group : {&PurchaseVatGroup, &SalesVatGroup}) {
    if (!vat_group->empty() &&
        !RowExists(*company_, "SELECT 1 FROM OVTG WHERE Code = ?", *vat_group) &&
        !RowExists(*company_, "SELECT 1 FROM OSTC WHERE Code = ?", *vat_group)) {
      return Refuse(herrRefused, "Tax group '" + *vat_group + "' does not exist");
    }
  }
  return 0;
}

int IItems::Add() {
  try {
    // Comes before the other checks, so an Add that would be refused anyway also uses up one count
    // of the switch.
    if (InjectedFailure()) return Refuse(herrRefused, "The item was refused (test switch)");
    if (ItemCode.empty()) return Refuse(herrRefused, "An item needs an item code");
    host::data::WriteScope scope(*company_);
    if (RowExists(*company_, "SELECT 1 FROM OITM WHERE ItemCode = ?", ItemCode)) {
      return Refuse(herrDuplicateKey, "Item code '" + ItemCode + "' exists already");
    }
    if (const int refused = CheckReferences()) return refused;
    Statement insert(*company_,
                     "INSERT INTO OITM (ItemCode, ItemName, FrgnName, ItmsGrpCod, VatGroupPu,"
                     " VatGourpSa, TaxType, CreateDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    insert.Bind(1, ItemCode).Bind(2, ItemName);
    insert.BindTextOrNull(3, ForeignName);
    insert.Bind(4, ItemsGroupCode);
    insert.BindTextOrNull(5, PurchaseVatGroup);
    insert.BindTextOrNull(6, SalesVatGroup);
    insert.Bind(7, TaxType == tNO ? "N" : "Y").BindDate(8, company_->ServerDateTime());
    insert.Run();
    // Gives the item a row for each warehouse that exists at this moment.
    Statement(*company_, "INSERT INTO OITW (ItemCode, WhsCode) SELECT ?, WhsCode FROM OWHS")
        .Bind(1, ItemCode)
        .Run();
    // Saved before Commit, so the item and its user fields are stored together or not at all.
    user_fields_.Save("ItemCode", ItemCode);
    scope.Commit();
    company_->SetNewObjectKey(ItemCode);
    return 0;
  } catch (const _com_error&) {
    return FailureCode(*company_);
  }
}

int IItems::Update() {
  try {
    if (loaded_code_.empty()) return Refuse(herrInvalidState, "No item loaded to update");
    if (ItemCode != loaded_code_) return Refuse(herrRefused, "The item code cannot change");
    host::data::WriteScope scope(*company_);
    // The item may have been deleted since GetByKey; without this check the UPDATE would match no
    // row and still report success.
    if (!RowExists(*company_, "SELECT 1 FROM OITM WHERE ItemCode = ?", loaded_code_)) {
      return Refuse(herrNotFound, "Item '" + loaded_code_ + "' not found");
    }
    if (const int refused = CheckReferences()) return refused;
    Statement update(*company_,
                     "UPDATE OITM SET ItemName = ?, FrgnName = ?, ItmsGrpCod = ?, VatGroupPu = ?,"
                     " VatGourpSa = ?, TaxType = ?, UpdateDate = ? WHERE ItemCode = ?");
    update.Bind(1, ItemName);
    update.BindTextOrNull(2, ForeignName);
    update.Bind(3, ItemsGroupCode);
    update.BindTextOrNull(4, PurchaseVatGroup);
    update.BindTextOrNull(5, SalesVatGroup);
    update.Bind(6, TaxType == tNO ? "N" : "Y").BindDate(7, company_->ServerDateTime());
    update.Bind(8, loaded_code_).Run();
    user_fields_.Save("ItemCode", loaded_code_);
    scope.Commit();
    return 0;
  } catch (const _com_error&) {
    return FailureCode(*company_);
  }
}

int IItems::Remove() {
  try {
    if (loaded_code_.empty()) return Refuse(herrInvalidState, "No item loaded to remove");
    host::data::WriteScope scope(*company_);
    Statement remove(*company_, "DELETE FROM OITM WHERE ItemCode = ?");
    remove.Bind(1, loaded_code_).Run();
    // The number of deleted rows doubles as the existence check, so no query is needed before the
    // DELETE.
    if (remove.Changes() == 0) return Refuse(herrNotFound, "Item '" + loaded_code_ + "' not found");
    Statement(*company_, "DELETE FROM OITW WHERE ItemCode = ?").Bind(1, loaded_code_).Run();
    scope.Commit();
    // Cleared after Commit: a second Remove or an Update is then refused as having no item loaded,
    // while a failed Remove keeps the item loaded.
    loaded_code_.clear();
    return 0;
  } catch (const _com_error&) {
    return FailureCode(*company_);
  }
}

void FailItemAddForTesting(int nth) { g_adds_until_failure = nth > 0 ? nth : 0; }

void RegisterItemObjects() {
  RegisterBusinessObjectFactory(oItems, [](const std::shared_ptr<ICompany>& company) {
    return std::make_shared<IItems>(company);
  });
}

}  // namespace QELtvbsCOM
