// The host's currencies (OCRN, read only) and the company's local and system currency.
#pragma once

#include <memory>
#include <string>

#include "addon/base/field_list.h"
#include "framework/business_object.h"
#include "framework/persistent_collection.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"

namespace HmxUtilities {

class CHMXboCurrencyCntr : public Persistence::CNQValueContainer {
 public:
  void Assign(const CHMXboCurrencyCntr& other) { *this = other; }
  void Clear() { *this = CHMXboCurrencyCntr(); }

  std::string GetCurrCode() const { return curr_code_; }
  void SetCurrCode(const std::string& value) { curr_code_ = value; }
  std::string GetCurrName() const { return curr_name_; }
  void SetCurrName(const std::string& value) { curr_name_ = value; }

 private:
  std::string curr_code_;
  std::string curr_name_;
};

// All currencies in CurrCode order.
class CHMXboCurrencyPCol : public TKXFieldListPCol<CHMXboCurrencyCntr> {
 public:
  explicit CHMXboCurrencyPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  ~CHMXboCurrencyPCol() override;

  KXFieldList<CHMXboCurrencyCntr> Fields() const override;
};

class CHMXboCurrency : public Persistence::CNQBusinessObjectBrowser {
 public:
  // Reads the local and the system currency; a host error is logged and thrown again.
  explicit CHMXboCurrency(const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  ~CHMXboCurrency() override;

  void GetData(CHMXboCurrencyCntr& currency) const;
  CHMXboCurrencyCntr* getCntr() const;
  std::string GetCurrCode() const { return getCntr()->GetCurrCode(); }
  std::string GetCurrName() const { return getCntr()->GetCurrName(); }

  std::string GetLocalCurrency() const { return local_currency_; }
  std::string GetSystemCurrency() const { return system_currency_; }

 private:
  std::string local_currency_;
  std::string system_currency_;
};

}  // namespace HmxUtilities
