// Reading and writing the values of a field map as the add-on's collections do.
#pragma once

#include <string>
#include <string_view>

#include "framework/currency.h"
#include "framework/date_time.h"
#include "platform/variant.h"

// A text field: its text; null or absent (the integer 0 of GetValue) is the empty text.
std::string KXTextOf(const _variant_t& value);
// An amount field: its value; null or absent is 0.
CNQCurrency KXCurrencyOf(const _variant_t& value);
// A date field: its date; null or absent is the null date.
CNQDateTime KXDateOf(const _variant_t& value);

// A text as the database compares stored texts: without its trailing blanks.
std::string_view KXStoredText(std::string_view text);
// Texts as the database compares them: trailing blanks do not count.
bool KXSameStoredText(std::string_view a, std::string_view b);

// A date with its time of day from a date field and a time field (the time an integer the
// date's SetTime takes); a null date stays null.
CNQDateTime KXStampOf(const _variant_t& date, const _variant_t& time);

// A date to store: a null date is the date value 0.
_variant_t KXDateValue(const CNQDateTime& date);
_variant_t KXAmountValue(const CNQCurrency& amount);
