/*
 * Turns field values into equality conditions, converts a condition's value to the type it is
 * compared as, and collects the fields that link two tables.
 */
#include "framework/conditions.h"

#include "framework/persistence_exception.h"

namespace Persistence {

// The alias picks the conversion: the text "12" under "VT_I4" is compared as the number 12. An
// alias not listed here leaves the value as it is.
_variant_t CCondition::GetComparedValue() const {
  if (compared_alias_ == "VT_BSTR") return _variant_t(value_.ToString());
  if (compared_alias_ == "VT_I4") return _variant_t(value_.ToLong());
  if (compared_alias_ == "VT_R8") return _variant_t(value_.ToDouble());
  if (compared_alias_ == "VT_DATE") return _variant_t::FromDate(value_.ToDate());
  return value_;
}

TyFieldConditions FieldConditions(const TyFieldValues& fields) {
  TyFieldConditions conditions;
  conditions.reserve(fields.size());
  for (const auto& [name, value] : fields) conditions.push_back({name, nqCondEqual, value});
  return conditions;
}

CCondition& CConditions::Add() {
  items_.emplace_back();
  return items_.back();
}

// Throws on an empty list, where back() would be undefined.
CCondition& CConditions::Current() {
  if (items_.empty()) {
    throw CNQPersistenceException(NQ_E_INVALIDDEFINITION,
                                  "CConditions: a condition value was set before Add");
  }
  return items_.back();
}

void CNQLinkTableCriteria::AddLinkField(const std::string& main_field,
                                        const std::string& linked_field, int operation) {
  links_.push_back(LinkField{main_field, linked_field, _variant_t(), operation});
}

void CNQLinkTableCriteria::AddLinkFieldValue(const std::string& linked_field,
                                             const _variant_t& value, int operation) {
  // The empty main field goes with a fixed value; AddLinkField does the reverse and leaves the
  // value empty.
  links_.push_back(LinkField{std::string(), linked_field, value, operation});
}

}  // namespace Persistence
