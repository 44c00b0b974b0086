// The chart of accounts (object type 1, G/L account): look an account up by its key and read
// its code, name and default project. The accounts are created with the company; the objects
// here only read them.
#pragma once

#include <memory>
#include <string>

#include "host/data/business_object.h"

namespace QELtvbsCOM {

class ICompany;

class IChartOfAccounts : public IBusinessObject {
 public:
  explicit IChartOfAccounts(std::shared_ptr<ICompany> company) : company_(std::move(company)) {}
  BoObjectTypes ObjectType() const override { return oChartOfAccounts; }

  // Positions the object on the account with that key (OACT.AcctCode, trailing blanks
  // ignored); false (and the company's last error) when there is none. The properties then
  // keep their previous values.
  bool GetByKey(const std::string& code);

  const std::string& Code() const { return code_; }
  const std::string& Name() const { return name_; }
  // The account's default project (OACT.Project); empty when it has none.
  const std::string& ProjectCode() const { return project_; }

 private:
  std::shared_ptr<ICompany> company_;
  std::string code_;
  std::string name_;
  std::string project_;
};

// The interface name the callers use for a G/L account.
using IGLAccount = IChartOfAccounts;

void RegisterChartOfAccountsObjects();

}  // namespace QELtvbsCOM
