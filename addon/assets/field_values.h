// Writing the members of the asset tables' rows into field maps (reading: config/field_values.h).
#pragma once

#include "addon/config/field_values.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "platform/variant.h"

// A date to store: a null date is the date value 0.
_variant_t KXDateValue(const CNQDateTime& date);
_variant_t KXAmountValue(const CNQCurrency& amount);
