#include "framework/currency.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <ostream>

#include "host/data/company.h"
#include "platform/com_error.h"

namespace {

using Wide = __int128;

constexpr std::int64_t kPow10[] = {1, 10, 100, 1'000, 10'000, 100'000, 1'000'000};

[[noreturn]] void ThrowOverflow(const char* operation) {
  throw _com_error(NQ_E_OVERFLOW, std::string("CNQCurrency: overflow in ") + operation);
}

std::int64_t Narrow(Wide value, const char* operation) {
  if (value > std::numeric_limits<std::int64_t>::max() ||
      value < std::numeric_limits<std::int64_t>::min())
    ThrowOverflow(operation);
  return static_cast<std::int64_t>(value);
}

// numerator / denominator rounded to the nearest integer, halves away from zero.
Wide DivideRounded(Wide numerator, Wide denominator) {
  const Wide quotient = numerator / denominator;
  const Wide remainder = numerator % denominator;
  const Wide rest = remainder < 0 ? -remainder : remainder;
  const Wide divisor = denominator < 0 ? -denominator : denominator;
  if (rest < divisor - rest) return quotient;
  return quotient + (((numerator < 0) != (denominator < 0)) ? -1 : 1);
}

// The same in 64 bits, for the common case where the numerator fits.
std::int64_t DivideRounded64(std::int64_t numerator, std::int64_t denominator) {
  const std::int64_t quotient = numerator / denominator;
  const std::int64_t remainder = numerator % denominator;
  const std::uint64_t rest = remainder < 0 ? 0 - static_cast<std::uint64_t>(remainder)
                                           : static_cast<std::uint64_t>(remainder);
  const std::uint64_t divisor = denominator < 0 ? 0 - static_cast<std::uint64_t>(denominator)
                                                : static_cast<std::uint64_t>(denominator);
  if (rest < divisor - rest) return quotient;
  return quotient + (((numerator < 0) != (denominator < 0)) ? -1 : 1);
}

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Position of the decimal separator of a number text ('.' or ','); npos when there is none.
std::size_t DecimalSeparatorAt(std::string_view text) {
  const auto last_dot = text.rfind('.');
  const auto last_comma = text.rfind(',');
  if (last_dot != std::string_view::npos && last_comma != std::string_view::npos)
    return last_dot > last_comma ? last_dot : last_comma;
  const auto last = last_dot != std::string_view::npos ? last_dot : last_comma;
  if (last == std::string_view::npos) return last;
  return text.find(text[last]) == last ? last : std::string_view::npos;
}

// Whole-number digits, possibly grouped by thousands separators ("1,234,567").
bool ParseWhole(std::string_view text, Wide& whole) {
  whole = 0;
  int group = 0;         // digits since the last separator
  bool grouped = false;  // a separator was seen
  for (char c : text) {
    if (IsDigit(c)) {
      whole = whole * 10 + (c - '0');
      if (whole > std::numeric_limits<std::int64_t>::max()) return false;
      ++group;
    } else if (c == '.' || c == ',') {
      if (group == 0 || group > 3 || (grouped && group != 3)) return false;
      grouped = true;
      group = 0;
    } else {
      return false;
    }
  }
  return !grouped || group == 3;
}

// Fractional digits into millionths, digits after the sixth rounding half away from zero.
bool ParseFraction(std::string_view text, Wide& units) {
  units = 0;
  int count = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    if (count < CNQCurrency::kDecimals)
      units = units * 10 + (c - '0');
    else if (count == CNQCurrency::kDecimals && c >= '5')
      units += 1;
    ++count;
  }
  for (; count < CNQCurrency::kDecimals; ++count) units *= 10;
  return true;
}

// Reads an unsigned number text with separators into millionths.
bool ParseMagnitude(std::string_view text, Wide& units) {
  const std::size_t decimal = DecimalSeparatorAt(text);
  const std::string_view whole_text = text.substr(0, decimal);
  const std::string_view fraction_text =
      decimal == std::string_view::npos ? std::string_view() : text.substr(decimal + 1);
  if (whole_text.empty() && fraction_text.empty()) return false;
  Wide whole = 0;
  Wide fraction = 0;
  if (!ParseWhole(whole_text, whole) || !ParseFraction(fraction_text, fraction)) return false;
  units = whole * CNQCurrency::kScale + fraction;
  return true;
}

// "123456789" -> "123,456,789" with the given separator.
std::string GroupThousands(const std::string& digits, const std::string& separator) {
  if (separator.empty()) return digits;
  std::string grouped;
  const std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  grouped.append(digits, 0, first);
  for (std::size_t i = first; i < digits.size(); i += 3) {
    grouped += separator;
    grouped.append(digits, i, 3);
  }
  return grouped;
}

std::uint64_t Magnitude(std::int64_t units) {
  return units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
}

}  // namespace

CNQCurrency::CNQCurrency(double value) {
  if (std::isnan(value)) throw _com_error(NQ_E_TYPEMISMATCH, "CNQCurrency: NaN is no amount");
  const double scaled = value * kScale;
  // 2^63 is exactly representable; everything at or beyond it does not fit.
  if (!(scaled < 9223372036854775808.0 && scaled > -9223372036854775808.0))
    ThrowOverflow("conversion from double");
  // Near a half the binary product may fall on the wrong side ("0.0000005" * 10^6 is a hair
  // below 0.5): round the shortest decimal text of the double instead.
  const double fraction = std::fabs(scaled - std::trunc(scaled));
  if (std::fabs(fraction - 0.5) < 1e-6) {
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (result.ec == std::errc() && TryParse(std::string_view(text, result.ptr - text), *this))
      return;
  }
  units_ = static_cast<std::int64_t>(std::round(scaled));
}

CNQCurrency::CNQCurrency(long value)
    : units_(Narrow(static_cast<Wide>(value) * kScale, "conversion from an integer")) {}

CNQCurrency::CNQCurrency(long long value)
    : units_(Narrow(static_cast<Wide>(value) * kScale, "conversion from an integer")) {}

CNQCurrency::CNQCurrency(std::string_view text) {
  if (!TryParse(text, *this))
    throw _com_error(NQ_E_TYPEMISMATCH,
                     "CNQCurrency: not an amount: \"" + std::string(text) + "\"");
}

bool CNQCurrency::TryParse(std::string_view text, CNQCurrency& value) {
  text = Trim(text);
  if (text.empty()) {
    value = CNQCurrency();
    return true;
  }
  bool negative = false;
  if (text.front() == '-' || text.front() == '+') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  Wide units = 0;
  if (!ParseMagnitude(text, units)) return false;
  if (negative) units = -units;
  if (units > std::numeric_limits<std::int64_t>::max() ||
      units < std::numeric_limits<std::int64_t>::min())
    return false;
  value = FromUnits(static_cast<std::int64_t>(units));
  return true;
}

std::string CNQCurrency::ToBSTR() const {
  const std::uint64_t magnitude = Magnitude(units_);
  std::string text = units_ < 0 ? "-" : "";
  text += std::to_string(magnitude / kScale);
  std::string fraction = std::to_string(magnitude % kScale + kScale).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

std::string CNQCurrency::StringFromMoney(const CNQMoneyFormat& format) const {
  const int decimals =
      format.decimals < 0 ? 0 : (format.decimals > kDecimals ? kDecimals : format.decimals);
  const CNQCurrency rounded = Rounded(decimals);
  const std::uint64_t magnitude = Magnitude(rounded.units_);
  std::string text = rounded.units_ < 0 ? "-" : "";
  text += GroupThousands(std::to_string(magnitude / kScale), format.thousands_separator);
  if (decimals > 0) {
    const std::string fraction = std::to_string(magnitude % kScale + kScale).substr(1);
    text += format.decimal_separator;
    text += fraction.substr(0, static_cast<std::size_t>(decimals));
  }
  return text;
}

CNQMoneyFormat CNQMoneyFormat::OfCompany(const QELtvbsCOM::ICompany& company, int precision_type) {
  const QELtvbsCOM::DisplayFormats formats = company.GetDisplayFormats();
  const int decimals = formats.DecimalsOf(precision_type);
  if (decimals < 0) {
    throw _com_error(E_INVALIDARG,
                     "CNQCurrency: unknown money precision type " + std::to_string(precision_type));
  }
  return CNQMoneyFormat{decimals, formats.decimal_separator, formats.thousands_separator};
}

std::string CNQCurrency::StringFromMoney(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                         int precision_type) const {
  if (!company) throw _com_error(E_INVALIDARG, "CNQCurrency: no company to format the amount for");
  return StringFromMoney(CNQMoneyFormat::OfCompany(*company, precision_type));
}

CNQCurrency& CNQCurrency::Round(int decimals) {
  if (decimals >= kDecimals) return *this;
  if (decimals < 0) decimals = 0;
  const std::int64_t step = kPow10[kDecimals - decimals];
  units_ = Narrow(static_cast<Wide>(DivideRounded64(units_, step)) * step, "Round");
  return *this;
}

CNQCurrency CNQCurrency::Rounded(int decimals) const {
  CNQCurrency copy = *this;
  return copy.Round(decimals);
}

CNQCurrency CNQCurrency::operator-() const {
  if (units_ == std::numeric_limits<std::int64_t>::min()) ThrowOverflow("negation");
  return FromUnits(-units_);
}

// The builtins store the wrapped result even on overflow: compute into a local so that a
// failed operation leaves the amount as it was.
CNQCurrency& CNQCurrency::operator+=(const CNQCurrency& other) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(units_, other.units_, &sum)) ThrowOverflow("addition");
  units_ = sum;
  return *this;
}

CNQCurrency& CNQCurrency::operator-=(const CNQCurrency& other) {
  std::int64_t difference = 0;
  if (__builtin_sub_overflow(units_, other.units_, &difference)) ThrowOverflow("subtraction");
  units_ = difference;
  return *this;
}

CNQCurrency& CNQCurrency::operator*=(const CNQCurrency& other) {
  // A whole-number factor needs no rounding.
  if (other.units_ % kScale == 0) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(units_, other.units_ / kScale, &product))
      ThrowOverflow("multiplication");
    units_ = product;
    return *this;
  }
  std::int64_t product = 0;
  if (!__builtin_mul_overflow(units_, other.units_, &product)) {
    units_ = DivideRounded64(product, kScale);
    return *this;
  }
  units_ =
      Narrow(DivideRounded(static_cast<Wide>(units_) * other.units_, kScale), "multiplication");
  return *this;
}

CNQCurrency& CNQCurrency::operator/=(const CNQCurrency& other) {
  if (other.units_ == 0) throw _com_error(NQ_E_DIVBYZERO, "CNQCurrency: division by zero");
  if (other.units_ % kScale == 0) {
    const std::int64_t divisor = other.units_ / kScale;
    if (divisor == -1) return *this = -*this;
    units_ = DivideRounded64(units_, divisor);
    return *this;
  }
  std::int64_t scaled = 0;
  if (!__builtin_mul_overflow(units_, kScale, &scaled)) {
    units_ = DivideRounded64(scaled, other.units_);
    return *this;
  }
  units_ = Narrow(DivideRounded(static_cast<Wide>(units_) * kScale, other.units_), "division");
  return *this;
}

std::ostream& operator<<(std::ostream& out, const CNQCurrency& value) {
  return out << value.ToBSTR();
}
