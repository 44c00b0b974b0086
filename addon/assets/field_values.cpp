/*
 * Turns dates and amounts into variants; an invalid date becomes 0, like a null one.
 */
#include "addon/assets/field_values.h"

_variant_t KXDateValue(const CNQDateTime& date) {
  return _variant_t::FromDate(date.IsNull() || !date.IsValid() ? 0.0 : date.GetOleDate());
}

_variant_t KXAmountValue(const CNQCurrency& amount) { return _variant_t(amount.ToDouble()); }
