// Tax codes of one direction ("I" input tax on purchases, any other text output tax on sales)
// with their tax lines, and the tax lines of an amount.
//
// Country "CA" (exactly) uses the host's sales-tax codes (OSTC), whose lines name authorities
// that supply the tax account; every other country uses VAT groups (OVTG), one line per code,
// with the rate in force on the posting date (VTG1).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addon/base/field_list.h"
#include "framework/business_object.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "framework/log.h"
#include "framework/persistent_collection.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

namespace HmxUtilities {

// One tax code.
class CHMXboTaxCodesCntr : public Persistence::CNQValueContainer {
 public:
  void Assign(const CHMXboTaxCodesCntr& other) { *this = other; }
  void Clear() { *this = CHMXboTaxCodesCntr(); }

  std::string GetCode() const { return code_; }
  void SetCode(const std::string& value) { code_ = value; }
  std::string GetName() const { return name_; }
  void SetName(const std::string& value) { name_ = value; }
  // Empty for "CA".
  std::string GetAccount() const { return account_; }
  void SetAccount(const std::string& value) { account_ = value; }
  CNQCurrency GetRate() const { return rate_; }
  void SetRate(const CNQCurrency& value) { rate_ = value; }

 private:
  std::string code_;
  std::string name_;
  std::string account_;
  CNQCurrency rate_;
};

// The codes valid for the direction, in code order.
class CHMXboTaxCodesPCol : public TKXFieldListPCol<CHMXboTaxCodesCntr> {
 public:
  CHMXboTaxCodesPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                     const std::string& direction, const std::string& country);
  ~CHMXboTaxCodesPCol() override;

  // Code, name and rate; the account except for sales-tax codes, whose account reads empty.
  KXFieldList<CHMXboTaxCodesCntr> Fields() const override;
  void AfterRead(CHMXboTaxCodesCntr& taxCode,
                 const Persistence::TyFieldValues& values) const override;

  using CNQPersistentCollection::Find;
  // Clears the container and fills it with the code; false when there is none.
  bool Find(const std::string& code, CHMXboTaxCodesCntr& taxCode);

 private:
  bool sales_tax_;  // country "CA"
};

// One tax line of a code.
class CHMXboSalesTaxCodesLineCntr {
 public:
  virtual ~CHMXboSalesTaxCodesLineCntr() = default;

  std::string GetCode() const { return Code; }
  long GetLineNum() const { return LineNum; }
  std::string GetSTACode() const { return STACode; }
  long GetSTAType() const { return STAType; }
  std::string GetTaxAccount() const { return TaxAccount; }
  CNQCurrency GetAuthorityRate() const { return AuthorityRate; }
  // The rate the tax is computed with, in percent.
  CNQCurrency GetRate() const { return Rate; }

  std::string Code;
  long LineNum = 0;
  std::string STACode;
  long STAType = 0;
  std::string TaxAccount;
  CNQCurrency AuthorityRate;
  CNQCurrency Rate;
};

// A tax line with the net amount it was computed from and its tax.
class CHMXboTaxSalesTaxLineValue : public CHMXboSalesTaxCodesLineCntr {
 public:
  CHMXboTaxSalesTaxLineValue() = default;
  explicit CHMXboTaxSalesTaxLineValue(const CHMXboSalesTaxCodesLineCntr& line)
      : CHMXboSalesTaxCodesLineCntr(line) {}

  CNQCurrency GetBaseAmount() const { return BaseAmount; }
  CNQCurrency GetTaxAmount() const { return TaxAmount; }

  CNQCurrency BaseAmount;
  CNQCurrency TaxAmount;
};

// The lines of one code as (LineNum, line) in line order.
using TKXMapSalesTaxCodeLines = std::vector<std::pair<long, CHMXboSalesTaxCodesLineCntr>>;
// The computed lines of an amount as (LineNum, value) in line order.
using TKXMapSalesTaxLineValues = std::vector<std::pair<long, CHMXboTaxSalesTaxLineValue>>;

class CHMXboTaxCodes : public Persistence::CNQBusinessObjectBrowser {
 public:
  // Loads the codes and all their lines; throws _com_error (E_OUTOFMEMORY without the host's
  // tax objects, E_FAIL when the lines cannot be loaded).
  CHMXboTaxCodes(const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& direction,
                 const std::string& country);
  ~CHMXboTaxCodes() override;

  void GetData(CHMXboTaxCodesCntr& taxCode) const;
  CHMXboTaxCodesCntr* getCntr() const;
  std::string GetCode() const { return getCntr()->GetCode(); }
  std::string GetName() const { return getCntr()->GetName(); }

  // The lines of the code (exact text), or null.
  const TKXMapSalesTaxCodeLines* FindLines(const std::string& code) const;
  HRESULT LoadSalesTaxLines();
  HRESULT LoadTaxLinesFromVTGroup();
  HRESULT LoadTaxLinesSalesTax();

  // One value per line of the code with its tax on `net` at `date`. An empty code changes
  // nothing; a code without lines gives an empty list. On a failure the list keeps the values
  // computed before it.
  HRESULT CalculateSalTaxLineValues(const std::string& code, const CNQCurrency& net,
                                    TKXMapSalesTaxLineValues& values, const CNQDateTime& date);
  // net x (rate + surcharge in force at the date) / 100, to cents; 0 for an exempt group.
  // E_FAIL (tax not set) when the group has no rate on or before the date.
  HRESULT CalculateTaxFromNet(const CNQCurrency& net, const std::string& code, CNQCurrency& tax,
                              const CNQDateTime& date);
  // net x rate / 100, to cents.
  HRESULT CalculateTaxFromNetForCA(const CNQCurrency& net, const CNQCurrency& rate,
                                   CNQCurrency& tax);

  // The rate query of a server type.
  static std::string RateQuery(int serverType, const std::string& code, const CNQDateTime& date);

  const std::string Direction;
  const std::string Country;

 private:
  // Empties the code map, then calls `fill` for each code row (current container) until it
  // fails; moves back to the first row.
  HRESULT LoadLines(const std::function<HRESULT(TKXMapSalesTaxCodeLines&)>& fill);
  HRESULT FillSalesTaxLines(const CLogScope& scope, TKXMapSalesTaxCodeLines& lines);
  HRESULT ComputeTax(const CLogScope& scope, const std::function<CNQCurrency()>& compute,
                     CNQCurrency& tax);

  std::shared_ptr<QELtvbsCOM::ISalesTaxCodes> sales_tax_codes_;
  std::shared_ptr<QELtvbsCOM::ISalesTaxAuthorities> sales_tax_authorities_;
  std::vector<std::pair<std::string, std::unique_ptr<TKXMapSalesTaxCodeLines>>> code_map_;
};

}  // namespace HmxUtilities
