/*
 * Reads sales-tax authorities and sales-tax codes from the company database and registers the
 * factories that create both business objects. Each GetByKey runs a keyed SELECT and copies the
 * row into the object's fields; when there is no row it sets the company's last error and returns
 * false with the earlier fields untouched. A code also loads its lines into a collection that
 * callers walk with SetCurrentLine and Current. ReadSalesTaxCode goes past the objects and joins
 * the lines to the authority accounts in one query.
 */
#include "host/data/sales_tax.h"

#include "host/data/company.h"
#include "host/data/sqlite_statement.h"
#include "platform/com_error.h"

namespace QELtvbsCOM {

bool ISalesTaxAuthorities::GetByKey(const std::string& code, int type) {
  host::data::Statement read(
      *company_,
      "SELECT Code, Type, Rate, PurchAcct, SalesAcct FROM OSTA WHERE Code = ? AND Type = ?");
  read.Bind(1, code).Bind(2, type);
  if (!read.Step()) {
    company_->SetLastError(herrNotFound, "Sales-tax authority '" + code + "' of type " +
                                             std::to_string(type) + " not found");
    return false;
  }
  code_ = read.ColumnText(0);
  type_ = read.ColumnInt(1);
  rate_ = read.ColumnDouble(2);
  input_account_ = read.ColumnText(3);
  output_account_ = read.ColumnText(4);
  return true;
}

void ISalesTaxCodesLines::SetCurrentLine(int index) {
  if (index < 0 || index >= Count()) {
    throw _com_error(E_INVALIDARG, "No sales-tax code line " + std::to_string(index));
  }
  current_ = index;
}

const SalesTaxCodeLine& ISalesTaxCodesLines::Current() const {
  // A new or line-less collection has current_ 0 with nothing behind it, so the empty case must
  // throw before the index is used.
  if (lines_.empty()) throw _com_error(E_INVALIDARG, "The sales-tax code has no lines");
  return lines_[current_];
}

bool ISalesTaxCodes::GetByKey(const std::string& code) {
  host::data::Statement read(*company_, "SELECT Code FROM OSTC WHERE Code = ?");
  read.Bind(1, code);
  if (!read.Step()) {
    company_->SetLastError(herrNotFound, "Sales-tax code '" + code + "' not found");
    return false;
  }
  code_ = read.ColumnText(0);
  host::data::Statement lines(*company_,
                              "SELECT STCCode, Line_ID, STACode, STAType, EfctivRate FROM STC1"
                              " WHERE STCCode = ? ORDER BY Line_ID");
  lines.Bind(1, code_);
  std::vector<SalesTaxCodeLine> loaded;
  while (lines.Step()) {
    loaded.push_back({lines.ColumnText(0), lines.ColumnInt(1), lines.ColumnText(2),
                      lines.ColumnInt(3), lines.ColumnDouble(4)});
  }
  // Assign also puts the current line back to 0, so an index of 4 left from a longer code cannot
  // point past a code with two lines.
  lines_.Assign(std::move(loaded));
  return true;
}

std::optional<SalesTaxCodeInfo> ReadSalesTaxCode(ICompany& company, const std::string& code) {
  host::data::Statement head(company, "SELECT ValidForAR, ValidForAP FROM OSTC WHERE Code = ?");
  head.Bind(1, code);
  if (!head.Step()) return std::nullopt;
  SalesTaxCodeInfo info;
  // Only the exact text Y counts; N or a lower-case y leaves the flag false.
  info.valid_for_ar = head.ColumnText(0) == "Y";
  info.valid_for_ap = head.ColumnText(1) == "Y";
  // The left join keeps a line whose authority is missing; an inner join would drop the line and
  // its rate.
  host::data::Statement lines(company,
                              "SELECT L.Line_ID, L.EfctivRate, A.PurchAcct, A.SalesAcct FROM STC1 L"
                              " LEFT JOIN OSTA A ON A.Code = L.STACode AND A.Type = L.STAType"
                              " WHERE L.STCCode = ? AND COALESCE(L.STACode, '') <> ''"
                              " ORDER BY L.Line_ID");
  lines.Bind(1, code);
  while (lines.Step()) {
    info.components.push_back(
        {lines.ColumnInt(0), lines.ColumnDouble(1), lines.ColumnText(2), lines.ColumnText(3)});
  }
  return info;
}

void RegisterSalesTaxObjects() {
  RegisterBusinessObjectFactory(oSalesTaxAuthorities, [](const std::shared_ptr<ICompany>& company) {
    return std::make_shared<ISalesTaxAuthorities>(company);
  });
  RegisterBusinessObjectFactory(oSalesTaxCodes, [](const std::shared_ptr<ICompany>& company) {
    return std::make_shared<ISalesTaxCodes>(company);
  });
}

}  // namespace QELtvbsCOM
