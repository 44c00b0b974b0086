/*
 * Looks up VAT groups in OVTG and their dated rates in VTG1; the object keeps the code and
 * exemption flag of the last group found.
 */
#include "host/data/vat_groups.h"

#include "host/data/company.h"
#include "host/data/sqlite_statement.h"

namespace QELtvbsCOM {

bool IVatGroups::GetByKey(const std::string& code) {
  host::data::Statement read(*company_, "SELECT Code, Exempt FROM OVTG WHERE Code = ?");
  read.Bind(1, code);
  if (!read.Step()) {
    company_->SetLastError(herrNotFound, "VAT group '" + code + "' not found");
    return false;
  }
  // Reached only when a row was found, so a failed lookup keeps the earlier group.
  code_ = read.ColumnText(0);
  exempt_ = read.ColumnText(1) == "Y" ? tYES : tNO;
  return true;
}

std::optional<double> VatGroupRateOn(ICompany& company, const std::string& code, double date) {
  // With 19 from January and 16 from July, an August date gives 16. A null EquVatPr counts as 0,
  // as it would otherwise make the sum null.
  host::data::Statement read(company,
                             "SELECT Rate + COALESCE(EquVatPr, 0) FROM VTG1 WHERE Code = ?"
                             " AND EffecDate <= ? ORDER BY EffecDate DESC LIMIT 1");
  read.Bind(1, code).BindDate(2, date);
  if (!read.Step()) return std::nullopt;
  return read.ColumnDouble(0);
}

void RegisterVatGroupObjects() {
  RegisterBusinessObjectFactory(oVatGroups, [](const std::shared_ptr<ICompany>& company) {
    return std::make_shared<IVatGroups>(company);
  });
}

}  // namespace QELtvbsCOM
