// The row types of the persistence layer: value containers and field maps.
//
// A value container holds one row of one table as typed members; the program derives one
// class per table from CNQValueContainer. A field map (TyFieldValues) holds the values of one
// row keyed by field name as variants; collections convert between the two in their
// MapToContainer and ContainerToMap.
//
// Field names are the column names as the table declares them ("U_Key", "Code"); fields of a
// joined table are named "<alias>.<field>" ("T.U_Desc"). The map is ordered by name, exactly
// (case-sensitive); GetValue of the collections retries the upper-case form of a name.
//
// Variants as the layer reads them: NULL -> VT_NULL, a date column -> VT_DATE, integers ->
// VT_I4, amounts -> VT_R8, texts and flags -> VT_BSTR. Written: VT_DATE 0 (the null date) and
// VT_EMPTY/VT_NULL are stored as NULL; every other kind as its value.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/variant.h"

namespace Persistence {

// Looked up by any text (a field list's column names need no string made).
using TyFieldValues = std::map<std::string, _variant_t, std::less<>>;
using TyFieldNames = std::vector<std::string>;
// One comparison "field <operation> value" (operations of conditions.h; 1 is equal). A list
// of them keeps the caller's order, for GetConditionsFromKeyFields and RemoveRange.
struct TyFieldCondition {
  std::string field;
  int operation = 1;
  _variant_t value;
};
using TyFieldConditions = std::vector<TyFieldCondition>;
// The equalities of a field map, in the map's order.
TyFieldConditions FieldConditions(const TyFieldValues& fields);

class CNQValueContainer {
 public:
  CNQValueContainer() = default;
  CNQValueContainer(const CNQValueContainer&) = default;
  CNQValueContainer& operator=(const CNQValueContainer&) = default;
  virtual ~CNQValueContainer() = default;
};

}  // namespace Persistence
