// Host business objects: the object type numbers, the common base every object returned by
// ICompany::GetBusinessObject derives from, and the factory registry that maps a type number
// to the code creating its object.
#pragma once

#include <functional>
#include <memory>

namespace QELtvbsCOM {

class ICompany;

enum BoObjectTypes : int {
  oChartOfAccounts = 1,
  oBusinessPartners = 2,
  oItems = 4,
  oVatGroups = 5,
  oJournalEntries = 30,
  oItemGroups = 52,
  oSalesTaxAuthorities = 126,
  oSalesTaxCodes = 128,
  oUserKeys = 151,
  oUserFields = 152,
  oUserTables = 153,
  oRecordset = 300,
  oBridge = 305,
};

class IBusinessObject {
 public:
  virtual ~IBusinessObject() = default;
  virtual BoObjectTypes ObjectType() const = 0;
};

using IBusinessObjectPtr = std::shared_ptr<IBusinessObject>;
using BusinessObjectFactory =
    std::function<IBusinessObjectPtr(const std::shared_ptr<ICompany>& company)>;

// Registers (or replaces) the factory of one object type. Object families register in
// RegisterHostBusinessObjects (business_object_registry.cpp), which the company runs once
// before the first GetBusinessObject.
void RegisterBusinessObjectFactory(BoObjectTypes type, BusinessObjectFactory factory);
// The factory of a type; empty when none is registered.
BusinessObjectFactory FindBusinessObjectFactory(BoObjectTypes type);
// Calls every object family's registration function; runs once per process.
void RegisterHostBusinessObjects();

}  // namespace QELtvbsCOM
