/*
 * Narrows a text table to the rows of one record by its id field, and builds the keys by which
 * single rows or the whole set are addressed.
 */
#include "addon/config/text_rows.h"

#include "framework/conditions.h"

using Persistence::CConditions;
using Persistence::TyFieldValues;

CKXTextRowsPCol::CKXTextRowsPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                 const std::string& textTable, const std::string& idField,
                                 const _variant_t& id)
    : id_field_(idField), id_(id) {
  Connect(company, textTable, true);
  SetCorrelationName("A");
  SetKeysOnly(false);
  std::unique_ptr<CConditions> conditions =
      GetConditionsFromKeyFields(TyFieldValues{{id_field_, id_}});
  Load({id_field_, "U_Lang", "U_Country"}, conditions.get());
  CConditions::Remove(conditions);
}

CKXTextRowsPCol::~CKXTextRowsPCol() = default;

TyFieldValues CKXTextRowsPCol::KeyOf(const std::string& lang, const std::string& country) const {
  return {{id_field_, id_}, {"U_Lang", _variant_t(lang)}, {"U_Country", _variant_t(country)}};
}

// The range gives the id field alone, without language or country, so it is not limited to one
// text.
void CKXTextRowsPCol::RemoveAllRows() { RemoveRange(TyFieldValues{{id_field_, id_}}); }
