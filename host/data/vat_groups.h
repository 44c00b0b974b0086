// VAT groups (object type 5): look a group up by its code and read its exemption flag; and the
// rate a group has on a date (VTG1: the newest rate whose effective date is not after the
// date, plus its equalisation surcharge).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/data/business_object.h"
#include "host/data/yes_no.h"

namespace QELtvbsCOM {

class ICompany;

class IVatGroups : public IBusinessObject {
 public:
  explicit IVatGroups(std::shared_ptr<ICompany> company) : company_(std::move(company)) {}
  BoObjectTypes ObjectType() const override { return oVatGroups; }

  // Positions the object on the group (OVTG.Code); false (and the company's last error) when
  // there is none.
  bool GetByKey(const std::string& code);

  const std::string& Code() const { return code_; }
  // tYES when the group is exempt from tax: its tax is 0 whatever its rates say.
  BoYesNoEnum Exempt() const { return exempt_; }

 private:
  std::shared_ptr<ICompany> company_;
  std::string code_;
  BoYesNoEnum exempt_ = tNO;
};

// Rate in percent (rate + surcharge) of a group on a date (OLE date); nullopt when the group
// has no rate in force on that date.
std::optional<double> VatGroupRateOn(ICompany& company, const std::string& code, double date);

void RegisterVatGroupObjects();

}  // namespace QELtvbsCOM
