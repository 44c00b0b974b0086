#include "addon/assets/field_values.h"

#include <cstdint>
#include <stdexcept>

std::string KXTextOf(const _variant_t& value) {
  return value.vt() == VT_BSTR ? value.ToString() : std::string();
}

CNQDateTime KXDateOf(const _variant_t& value) {
  if (value.vt() != VT_DATE) return CNQDateTime();
  return CNQDateTime(value.ToDate());
}

CNQCurrency KXAmountOf(const _variant_t& value) {
  if (value.IsNull() || value.IsEmpty()) return CNQCurrency();
  return CNQCurrency(value.ToDouble());
}

_variant_t KXDateValue(const CNQDateTime& date) {
  return _variant_t::FromDate(date.IsNull() || !date.IsValid() ? 0.0 : date.GetOleDate());
}

_variant_t KXAmountValue(const CNQCurrency& amount) { return _variant_t(amount.ToDouble()); }

std::string TrnsIDToString(long trnsId) {
  // A 32-bit stored field: anything beyond it does not convert.
  if (trnsId < INT32_MIN || trnsId > INT32_MAX) return "000";
  return std::to_string(trnsId);
}

long TrnsIDFromString(const std::string& text) {
  // Blanks around the number are allowed; anything else makes the text no number.
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return 0;
  const auto last = text.find_last_not_of(' ');
  const std::string digits = text.substr(first, last - first + 1);
  std::size_t used = 0;
  long long value = 0;
  try {
    value = std::stoll(digits, &used, 10);
  } catch (const std::exception&) {
    return 0;
  }
  if (used != digits.size() || value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<long>(value);
}

long AssetStatusFromInt(long status) { return status >= 1 && status <= 4 ? status : 0; }
