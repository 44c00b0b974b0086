/*
 * Converts a tagged value to an integer, double, text or date by switching on the tag and reading
 * the matching alternative. Tag and stored alternative must agree, since std::get throws on a
 * mismatch; VT_R8 and VT_DATE both store a double. Conversions that do not apply give 0 or empty
 * text instead of an error.
 */
#include "platform/variant.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/ole_date.h"

std::int32_t TextToLong(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t");
  std::size_t end = text.find_last_not_of(" \t");
  if (begin == std::string::npos) return 0;
  const char* first = text.data() + begin;
  const char* last = text.data() + end + 1;
  // std::from_chars takes '-' but not '+', so the plus is skipped here; without the next check
  // "+-5" would read as -5.
  if (*first == '+') {
    ++first;
    if (first != last && *first == '-') return 0;  // one sign only
  }
  std::int32_t value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value);
  // The whole text must be used: "12a", "12.5" and values beyond 32 bits all give 0.
  if (ec != std::errc() || ptr != last) return 0;
  return value;
}

_variant_t _variant_t::Null() {
  _variant_t v;
  v.vt_ = VT_NULL;
  return v;
}

_variant_t _variant_t::FromDate(double ole_date) {
  _variant_t v(ole_date);
  // The constructor tags a double as VT_R8, so the tag is changed afterwards.
  v.vt_ = VT_DATE;
  return v;
}

std::int32_t _variant_t::ToLong() const {
  switch (vt_) {
    case VT_I4:
      return std::get<std::int32_t>(value_);
    case VT_R8:
    case VT_DATE: {
      double d = std::get<double>(value_);
      if (!std::isfinite(d) || d > std::numeric_limits<std::int32_t>::max() ||
          d < std::numeric_limits<std::int32_t>::min())
        return 0;
      // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
      return static_cast<std::int32_t>(std::llround(d));
    }
    case VT_BSTR:
      return TextToLong(std::get<std::string>(value_));
    default:
      return 0;
  }
}

double _variant_t::ToDouble() const {
  switch (vt_) {
    case VT_I4:
      return std::get<std::int32_t>(value_);
    case VT_R8:
    case VT_DATE:
      return std::get<double>(value_);
    case VT_BSTR: {
      const std::string& s = std::get<std::string>(value_);
      char* end = nullptr;
      double d = std::strtod(s.c_str(), &end);
      // A leading number is enough here: "12abc" gives 12, while ToLong gives 0 for it.
      return end == s.c_str() ? 0.0 : d;
    }
    default:
      return 0.0;
  }
}

std::string _variant_t::ToString() const {
  switch (vt_) {
    case VT_I4:
      return std::to_string(std::get<std::int32_t>(value_));
    case VT_R8: {
      char buffer[32];
      auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(value_));
      return ec == std::errc() ? std::string(buffer, ptr) : std::string();
    }
    case VT_DATE:
      return platform::OleDateToIsoText(std::get<double>(value_));
    case VT_BSTR:
      return std::get<std::string>(value_);
    default:
      return {};
  }
}

double _variant_t::ToDate() const {
  switch (vt_) {
    case VT_DATE:
    case VT_R8:
      return std::get<double>(value_);
    case VT_BSTR:
      return platform::OleDateFromText(std::get<std::string>(value_));
    // Integers are not taken as day counts; they give 0.
    default:
      return 0.0;
  }
}
