/*
 * Fills a partner object from its OCRD row and registers the factory that creates such objects for
 * a company.
 */
#include "host/data/business_partners.h"

#include "host/data/company.h"
#include "host/data/sqlite_statement.h"

namespace QELtvbsCOM {

bool IBusinessPartners::GetByKey(const std::string& card_code) {
  host::data::Statement read(*company_,
                             "SELECT CardCode, CardName, CardType FROM OCRD WHERE CardCode = ?");
  read.Bind(1, card_code);
  if (!read.Step()) {
    // SetLastError only records the error, where Fail would also throw, so an unknown code is an
    // ordinary result.
    company_->SetLastError(herrNotFound, "Business partner '" + card_code + "' not found");
    return false;
  }
  card_code_ = read.ColumnText(0);
  card_name_ = read.ColumnText(1);
  card_type_ = read.ColumnText(2);
  return true;
}

void RegisterBusinessPartnerObjects() {
  // Each object shares ownership of the company, which keeps the connection open while the object
  // lives.
  RegisterBusinessObjectFactory(oBusinessPartners, [](const std::shared_ptr<ICompany>& company) {
    return std::make_shared<IBusinessPartners>(company);
  });
}

}  // namespace QELtvbsCOM
