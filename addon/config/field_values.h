// Reading the values of a field map as the add-on's collections read them.
#pragma once

#include <string>

#include "platform/variant.h"

class CNQCurrency;
class CNQDateTime;

// A text field: its text; null or absent (the integer 0 of GetValue) is the empty text.
std::string KXTextOf(const _variant_t& value);
// An amount field: its value; null or absent is 0.
CNQCurrency KXCurrencyOf(const _variant_t& value);
// A date field: its date; null or absent is the null date.
CNQDateTime KXDateOf(const _variant_t& value);
