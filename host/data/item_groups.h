// Item groups (object type 52): a group has a host-given number and a name. Add gives a new
// group one more than the highest number, at least 101 (the company's own group "Items" is
// 101; group 100 is left free for whoever sets it by SQL afterwards).
#pragma once

#include <memory>
#include <string>

#include "host/data/business_object.h"

namespace QELtvbsCOM {

class ICompany;

class IItemGroups : public IBusinessObject {
 public:
  explicit IItemGroups(std::shared_ptr<ICompany> company) : company_(std::move(company)) {}
  BoObjectTypes ObjectType() const override { return oItemGroups; }

  std::string GroupName;

  // The group's number (OITB.ItmsGrpCod), given by a successful Add.
  int Number() const { return number_; }

  // 0 on success (the company's new-object key is the number); otherwise a nonzero host
  // error number with the company's last error, nothing written: an empty name, a name that
  // another group has.
  int Add();

 private:
  std::shared_ptr<ICompany> company_;
  int number_ = 0;
};

void RegisterItemGroupObjects();

}  // namespace QELtvbsCOM
