// Sales tax (the Canadian model): authorities (object type 126) with a rate and an input- and
// an output-tax account, and sales-tax codes (object type 128) made of lines, each naming an
// authority by code and type and carrying its own rate.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/data/business_object.h"

namespace QELtvbsCOM {

class ICompany;

class ISalesTaxAuthorities : public IBusinessObject {
 public:
  explicit ISalesTaxAuthorities(std::shared_ptr<ICompany> company) : company_(std::move(company)) {}
  BoObjectTypes ObjectType() const override { return oSalesTaxAuthorities; }

  // Positions the object on the authority (OSTA Code, Type); false (and the company's last
  // error) when there is none.
  bool GetByKey(const std::string& code, int type);

  const std::string& Code() const { return code_; }
  int Type() const { return type_; }
  double Rate() const { return rate_; }
  // Account of the tax on purchases / on sales.
  const std::string& InputTaxAccount() const { return input_account_; }
  const std::string& OutputTaxAccount() const { return output_account_; }

 private:
  std::shared_ptr<ICompany> company_;
  std::string code_;
  int type_ = 0;
  double rate_ = 0;
  std::string input_account_;
  std::string output_account_;
};

// One line of a sales-tax code.
struct SalesTaxCodeLine {
  std::string Code;     // the code the line belongs to
  int LineNumber = 0;   // STC1.Line_ID
  std::string STACode;  // authority code; may be empty
  int STAType = 0;      // authority type
  double Rate = 0;      // the line's own rate in percent
};

class ISalesTaxCodesLines {
 public:
  int Count() const { return static_cast<int>(lines_.size()); }
  // Makes line n (from 0) current; throws _com_error (E_INVALIDARG) outside 0..Count-1.
  void SetCurrentLine(int index);
  const SalesTaxCodeLine& Current() const;

  // For the owning object.
  void Assign(std::vector<SalesTaxCodeLine> lines) {
    lines_ = std::move(lines);
    current_ = 0;
  }

 private:
  std::vector<SalesTaxCodeLine> lines_;
  int current_ = 0;
};

class ISalesTaxCodes : public IBusinessObject {
 public:
  explicit ISalesTaxCodes(std::shared_ptr<ICompany> company) : company_(std::move(company)) {}
  BoObjectTypes ObjectType() const override { return oSalesTaxCodes; }

  // Positions the object on the code (OSTC.Code) and loads its lines in line order; false
  // (and the company's last error) when there is none.
  bool GetByKey(const std::string& code);

  const std::string& Code() const { return code_; }
  ISalesTaxCodesLines& Lines() { return lines_; }

 private:
  std::shared_ptr<ICompany> company_;
  std::string code_;
  ISalesTaxCodesLines lines_;
};

// One tax component of a sales-tax code for posting: the line's rate and its authority's
// accounts.
struct SalesTaxComponent {
  int line_number = 0;
  double rate = 0;
  std::string input_account;
  std::string output_account;
};

struct SalesTaxCodeInfo {
  bool valid_for_ar = false;
  bool valid_for_ap = false;
  std::vector<SalesTaxComponent> components;  // lines with an authority, in line order
};

// The components of a code; nullopt when there is no such code. A line whose authority does
// not exist is a component without accounts.
std::optional<SalesTaxCodeInfo> ReadSalesTaxCode(ICompany& company, const std::string& code);

void RegisterSalesTaxObjects();

}  // namespace QELtvbsCOM
