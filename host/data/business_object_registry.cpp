// The business object registry and the list of object families that register in it.
#include <map>
#include <mutex>

#include "host/data/business_object.h"

namespace QELtvbsCOM {

// One registration function per object family (defined beside the family's objects). Static
// libraries drop object files nobody references, so the families are called here by name.
void RegisterRecordsetObjects();
void RegisterUtilityObjects();
void RegisterUserTableObjects();
void RegisterChartOfAccountsObjects();
void RegisterBusinessPartnerObjects();
void RegisterItemObjects();
void RegisterVatGroupObjects();
void RegisterItemGroupObjects();
void RegisterSalesTaxObjects();
void RegisterJournalEntryObjects();

namespace {

std::map<int, BusinessObjectFactory>& Factories() {
  static std::map<int, BusinessObjectFactory> factories;
  return factories;
}

}  // namespace

void RegisterBusinessObjectFactory(BoObjectTypes type, BusinessObjectFactory factory) {
  Factories()[static_cast<int>(type)] = std::move(factory);
}

BusinessObjectFactory FindBusinessObjectFactory(BoObjectTypes type) {
  const auto it = Factories().find(static_cast<int>(type));
  return it == Factories().end() ? BusinessObjectFactory() : it->second;
}

void RegisterHostBusinessObjects() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterRecordsetObjects();
    RegisterUtilityObjects();
    RegisterUserTableObjects();
    RegisterChartOfAccountsObjects();
    RegisterBusinessPartnerObjects();
    RegisterItemObjects();
    RegisterVatGroupObjects();
    RegisterItemGroupObjects();
    RegisterSalesTaxObjects();
    RegisterJournalEntryObjects();
  });
}

}  // namespace QELtvbsCOM
