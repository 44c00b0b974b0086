// The host's utility object (object type 305): currency queries and the key of a record found
// by one field value, each answered as a recordset whose field 0 holds the value.
#pragma once

#include <memory>
#include <string>

#include "host/data/business_object.h"
#include "host/data/recordset.h"

namespace QELtvbsCOM {

class IUtilityObject : public IBusinessObject {
 public:
  explicit IUtilityObject(std::shared_ptr<ICompany> company) : company_(std::move(company)) {}
  BoObjectTypes ObjectType() const override { return oBridge; }

  // One row, field 0 = the company's local / system currency code.
  IRecordsetPtr GetLocalCurrency() const;
  IRecordsetPtr GetSystemCurrency() const;
  // The keys of the records of an object type whose field equals the value (condition 0:
  // equal; no other condition is supported). Object type 1 (G/L accounts): table OACT, key
  // AcctCode. A field that is no column of the table is refused with herrInvalidArgument.
  IRecordsetPtr GetObjectKeyBySingleValue(BoObjectTypes object_type, const std::string& field,
                                          const std::string& value, int condition) const;

 private:
  std::shared_ptr<ICompany> company_;
};

}  // namespace QELtvbsCOM
