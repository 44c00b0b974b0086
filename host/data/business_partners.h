// Business partners (object type 2): look a partner up by its code and read code and name.
// Partners are created with the company; the objects here only read them.
#pragma once

#include <memory>
#include <string>

#include "host/data/business_object.h"

namespace QELtvbsCOM {

class ICompany;

class IBusinessPartners : public IBusinessObject {
 public:
  explicit IBusinessPartners(std::shared_ptr<ICompany> company) : company_(std::move(company)) {}
  BoObjectTypes ObjectType() const override { return oBusinessPartners; }

  // Positions the object on the partner (OCRD.CardCode); false (and the company's last error)
  // when there is none; the properties then keep their previous values.
  bool GetByKey(const std::string& card_code);

  const std::string& CardCode() const { return card_code_; }
  const std::string& CardName() const { return card_name_; }
  // "C" a customer, "S" a vendor (supplier), "L" a lead.
  const std::string& CardType() const { return card_type_; }

 private:
  std::shared_ptr<ICompany> company_;
  std::string card_code_;
  std::string card_name_;
  std::string card_type_;
};

// The interface name the callers use for one business partner.
using IBusinessPartner = IBusinessPartners;

void RegisterBusinessPartnerObjects();

}  // namespace QELtvbsCOM
