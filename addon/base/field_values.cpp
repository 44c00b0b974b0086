/*
 * Converts between variants and text, amounts and dates by the variant's type; a type that a text,
 * amount or date reader does not handle gives an empty value, not an error.
 */
#include "addon/base/field_values.h"

// A number gives the empty text, not its digits, so an absent field's integer 0 never shows as
// "0".
std::string KXTextOf(const _variant_t& value) {
  return value.vt() == VT_BSTR ? value.ToString() : std::string();
}

CNQCurrency KXCurrencyOf(const _variant_t& value) {
  switch (value.vt()) {
    case VT_R8:
    case VT_I4:
      return CNQCurrency(value.ToDouble());
    case VT_BSTR: {
      CNQCurrency amount;
      return CNQCurrency::TryParse(value.ToString(), amount) ? amount : CNQCurrency();
    }
    default:
      return CNQCurrency();
  }
}

CNQDateTime KXDateOf(const _variant_t& value) {
  if (value.vt() == VT_DATE || value.vt() == VT_R8) return CNQDateTime(value.ToDate());
  if (value.vt() == VT_BSTR) return CNQDateTime(value.ToString());
  return CNQDateTime();
}

CNQDateTime KXStampOf(const _variant_t& date, const _variant_t& time) {
  CNQDateTime when = KXDateOf(date);
  if (!when.IsNull()) when.SetTime(time.ToLong());
  return when;
}

_variant_t KXDateValue(const CNQDateTime& date) {
  // An invalid date is stored as 0 too, like a null one.
  return _variant_t::FromDate(date.IsNull() || !date.IsValid() ? 0.0 : date.GetOleDate());
}

_variant_t KXAmountValue(const CNQCurrency& amount) { return _variant_t(amount.ToDouble()); }

std::string_view KXStoredText(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  // "AB  " has its last non-blank at index 1 and gives "AB". The result points into the caller's
  // text, which must outlive it.
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

bool KXSameStoredText(std::string_view a, std::string_view b) {
  return KXStoredText(a) == KXStoredText(b);
}
