// Items (object type 4, the item master): code, names, item group, purchase and sales tax
// groups, tax type, user fields by name, and the item's warehouse lines (one per warehouse of
// the company, made by Add; the line collection whose count callers inspect).
//
// Add refuses (nonzero result, the company's last error, nothing written): an empty or
// existing item code, an item group that does not exist, a purchase or sales tax group that
// is neither a VAT group nor a sales-tax code. ItemsGroupCode 0 takes the company's first item
// group.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/data/business_object.h"
#include "host/data/user_field_values.h"
#include "host/data/yes_no.h"

namespace QELtvbsCOM {

class ICompany;

class IItemWarehouseInfo {
 public:
  int Count() const { return static_cast<int>(warehouses_.size()); }

  void Assign(std::vector<std::string> warehouses) { warehouses_ = std::move(warehouses); }

 private:
  std::vector<std::string> warehouses_;
};

class IItems : public IBusinessObject {
 public:
  explicit IItems(std::shared_ptr<ICompany> company);
  BoObjectTypes ObjectType() const override { return oItems; }

  std::string ItemCode;
  std::string ItemName;
  std::string ForeignName;
  int ItemsGroupCode = 0;
  std::string PurchaseVatGroup;  // OITM.VatGroupPu
  std::string SalesVatGroup;     // OITM.VatGourpSa
  // tYES: the item is taxed; tNO (the value written for Canadian companies instead of the two
  // groups): no tax.
  BoYesNoEnum TaxType = tYES;

  IUserFields& UserFields() { return user_fields_; }
  IItemWarehouseInfo& WhsInfo() { return warehouses_; }

  // Loads the item; false (and the company's last error) when there is none.
  bool GetByKey(const std::string& item_code);
  // 0 on success, else a nonzero host error number with the company's last error.
  int Add();
  // Writes the properties and changed user fields of the item loaded by GetByKey.
  int Update();
  // Removes the item loaded by GetByKey with its warehouse lines.
  int Remove();

 private:
  int Refuse(int code, const std::string& text);
  int CheckReferences();
  void LoadWarehouses();

  std::shared_ptr<ICompany> company_;
  std::string loaded_code_;
  IUserFields user_fields_;
  IItemWarehouseInfo warehouses_;
};

// The interface name the callers use for the item master.
using IItemMaster = IItems;

void RegisterItemObjects();

// Test switch: the n-th Add of an item from now on (1: the next) is refused with herrRefused
// and writes nothing; the Adds before it run as usual. 0 switches it off.
void FailItemAddForTesting(int nth);

}  // namespace QELtvbsCOM
