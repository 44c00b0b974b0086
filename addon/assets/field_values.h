// Conversions between the field maps of the asset tables and the members of their rows.
#pragma once

#include <string>

#include "framework/currency.h"
#include "framework/date_time.h"
#include "platform/variant.h"

// A text field: its text; null or absent is the empty text.
std::string KXTextOf(const _variant_t& value);
// A date field: the date; null or absent is the null date.
CNQDateTime KXDateOf(const _variant_t& value);
// An amount field, stored as a double.
CNQCurrency KXAmountOf(const _variant_t& value);
// A date to store: a null date is the date value 0.
_variant_t KXDateValue(const CNQDateTime& date);
_variant_t KXAmountValue(const CNQCurrency& amount);

// Asset transaction types as @KX_ODOC2 and @KX_ODOC3 store them: the number's decimal text
// ("000" when it cannot be written); a text that is no number reads as 0.
std::string TrnsIDToString(long trnsId);
long TrnsIDFromString(const std::string& text);
// Asset statuses 1 to 4 are kept, any other reads as 0.
long AssetStatusFromInt(long status);
