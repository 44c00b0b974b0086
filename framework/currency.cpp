/*
 * Does exact decimal arithmetic on amounts and turns them into text and back. An amount is one
 * whole number of millionths, and results computed here pass a range check before they are stored.
 * Invariant and typed texts go through one parser that differs only in the separators it is given.
 * Proportional calculations come down to one multiply-and-divide step that rounds once, and
 * splitting an amount builds on it.
 */
#include "framework/currency.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "host/data/company.h"
#include "platform/com_error.h"
#include "platform/decimal.h"

namespace {

using Units = CNQCurrency::Units;
namespace decimal = platform::decimal;

[[noreturn]] void ThrowOverflow(const char* operation) {
  throw _com_error(NQ_E_OVERFLOW, std::string("CNQCurrency: overflow in ") + operation);
}

bool InRange(Units units) {
  return units <= CNQCurrency::kMaxUnits && units >= -CNQCurrency::kMaxUnits;
}

Units Checked(Units units, const char* operation) {
  if (!InRange(units)) ThrowOverflow(operation);
  return units;
}

// a x b / c rounded once at the millionth, within the range.
Units MulDivUnits(Units a, Units b, Units c, const char* operation) {
  if (c == 0) throw _com_error(NQ_E_DIVBYZERO, "CNQCurrency: division by zero");
  Units result = 0;
  // Two limits apply: a false return is treated as overflow of the calculation itself, and Checked
  // then refuses a result outside the amount range.
  if (!decimal::MulDivRounded(a, b, c, result)) ThrowOverflow(operation);
  return Checked(result, operation);
}

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whole-number digits; with a grouping character, groups of three after a first group of
// one to three digits ("1,234,567").
bool ParseWhole(std::string_view text, char grouping, Units& whole, std::string& error) {
  whole = 0;
  int group = 0;         // digits since the last separator
  bool grouped = false;  // a separator was seen
  for (char c : text) {
    if (IsDigit(c)) {
      whole = whole * 10 + (c - '0');
      // The limit is 10^24 - 1 whole units. Testing after each digit keeps the next multiplication
      // by ten far below the 128-bit limit, however long the text is.
      if (whole > CNQCurrency::kMaxUnits / CNQCurrency::kScale) {
        error = "the amount is too large";
        return false;
      }
      ++group;
    } else if (grouping != '\0' && c == grouping) {
      // Judges the group that this separator closes: "1234,567" fails with 4 digits in the first
      // group, "1,23,456" at its second comma with 2 digits in a later one.
      if (group == 0 || group > 3 || (grouped && group != 3)) {
        error = std::string("'") + grouping + "' groups digits in threes only";
        return false;
      }
      grouped = true;
      group = 0;
    } else {
      error = std::string("'") + c + "' is no digit here";
      return false;
    }
  }
  // The last group has no separator after it and is checked here, so "1,23" fails; a text without
  // separators is not held to threes.
  if (grouped && group != 3) {
    error = std::string("'") + grouping + "' groups digits in threes only";
    return false;
  }
  return true;
}

// Fractional digits into millionths, digits after the sixth rounding half away from zero.
bool ParseFraction(std::string_view text, Units& units, std::string& error) {
  units = 0;
  int count = 0;
  for (char c : text) {
    if (!IsDigit(c)) {
      error = std::string("'") + c + "' is no digit of the decimals";
      return false;
    }
    // The seventh digit alone decides the rounding; later ones are only checked to be digits.
    // "1234565" gives 123456 + 1 = 123457, and "9999995" gives 1000000, a full unit that
    // ParseAmount carries over by adding.
    if (count < CNQCurrency::kDecimals)
      units = units * 10 + (c - '0');
    else if (count == CNQCurrency::kDecimals && c >= '5')
      units += 1;
    ++count;
  }
  // Pads a short fraction: "5" becomes 500000 millionths.
  for (; count < CNQCurrency::kDecimals; ++count) units *= 10;
  return true;
}

// Reads a signed number text with one decimal separator and an optional grouping character.
bool ParseAmount(std::string_view text, char decimal_point, char grouping, Units& units,
                 std::string& error) {
  text = Trim(text);
  if (text.empty()) {
    units = 0;
    return true;
  }
  bool negative = false;
  if (text.front() == '-' || text.front() == '+') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::size_t point = text.find(decimal_point);
  const std::string_view whole_text = text.substr(0, point);
  const std::string_view fraction_text =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // One side may be missing, so ".5" and "5." are amounts, but a lone sign or point is not.
  if (whole_text.empty() && fraction_text.empty()) {
    error = "there are no digits";
    return false;
  }
  Units whole = 0;
  Units fraction = 0;
  if (!ParseWhole(whole_text, grouping, whole, error) ||
      !ParseFraction(fraction_text, fraction, error))
    return false;
  units = whole * CNQCurrency::kScale + fraction;
  // The sign is applied after rounding, which makes halves of negative amounts go away from zero
  // as well.
  if (negative) units = -units;
  return true;
}

}  // namespace

// The leading :: picks the function at the top of the file; without it this one would call itself
// without end.
void CNQCurrency::ThrowOverflow(const char* operation) { ::ThrowOverflow(operation); }

CNQCurrency& CNQCurrency::MulDivWide(Units multiplier, Units divisor, const char* operation) {
  units_ = MulDivUnits(units_, multiplier, divisor, operation);
  return *this;
}

CNQCurrency::CNQCurrency(double value) {
  // NaN is tested first so that it reports a type mismatch, not an overflow.
  if (std::isnan(value)) throw _com_error(NQ_E_TYPEMISMATCH, "CNQCurrency: NaN is no amount");
  Units units = 0;
  if (!decimal::MillionthsFromDouble(value, units) || !InRange(units))
    ThrowOverflow("conversion from double");
  units_ = units;
}

CNQCurrency CNQCurrency::FromUnits(Units units) {
  CNQCurrency c;
  c.units_ = Checked(units, "conversion from millionths");
  return c;
}

CNQCurrency::CNQCurrency(std::string_view text) {
  if (!TryParse(text, *this))
    throw _com_error(NQ_E_TYPEMISMATCH,
                     "CNQCurrency: not an amount: \"" + std::string(text) + "\"");
}

bool CNQCurrency::TryParse(std::string_view text, CNQCurrency& value) {
  Units units = 0;
  std::string error;
  // The range test is still needed after parsing: 24 nines before the point and ".9999995" after
  // it round up to 10^30 millionths, one more than kMaxUnits.
  if (!ParseAmount(text, '.', '\0', units, error) || !InRange(units)) return false;
  value.units_ = units;
  return true;
}

bool CNQCurrency::TryParse(std::string_view text, const CNQMoneyFormat& format, CNQCurrency& value,
                           std::string* error) {
  const char point = format.decimal_separator;
  // This default stays when the format's thousands separator is empty, longer than one character
  // or equal to the decimal point.
  char grouping = point == ',' ? '.' : ',';
  if (format.thousands_separator.size() == 1 && format.thousands_separator[0] != point)
    grouping = format.thousands_separator[0];
  Units units = 0;
  std::string reason;
  if (!ParseAmount(text, point, grouping, units, reason) || !InRange(units)) {
    // An empty reason means that the text parsed but InRange refused it.
    if (error != nullptr) *error = reason.empty() ? "the amount is too large" : reason;
    return false;
  }
  value.units_ = units;
  return true;
}

CNQCurrency CNQCurrency::FromDisplayText(std::string_view text, const CNQMoneyFormat& format) {
  CNQCurrency value;
  std::string error;
  if (!TryParse(text, format, value, &error)) {
    throw _com_error(NQ_E_TYPEMISMATCH,
                     "\"" + std::string(Trim(text)) + "\" is no amount: " + error);
  }
  return value;
}

CNQCurrency CNQCurrency::FromDisplayText(std::string_view text,
                                         const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                         int precision_type) {
  if (!company) throw _com_error(E_INVALIDARG, "CNQCurrency: no company to read the amount for");
  return FromDisplayText(text, CNQMoneyFormat::OfCompany(*company, precision_type));
}

CNQCurrency CNQCurrency::MulDiv(const CNQCurrency& value, const CNQCurrency& multiplier,
                                const CNQCurrency& divisor, int decimals) {
  decimals = std::clamp(decimals, 0, kDecimals);
  // Scaling the divisor by the step rounds straight to the wanted decimals. 30,000,000 x 10 / 31
  // at two decimals is 3x10^13 x 10^7 / (3.1x10^7 x 10^4) = 967,741,935 steps of 0.01, or
  // 9,677,419.35. Rounding at six decimals first could round twice: 0.0049999996 would become
  // 0.005 and then 0.01 instead of 0.
  const Units step = decimal::PowerOfTen(kDecimals - decimals);
  // value/10^6 x multiplier/10^6 / (divisor/10^6) in steps of 10^-decimals.
  const Units steps = MulDivUnits(value.units_, multiplier.units_, divisor.units_ * step, "MulDiv");
  return FromUnits(steps * step);
}

std::vector<CNQCurrency> CNQCurrency::Allocate(const CNQCurrency& amount,
                                               const std::vector<CNQCurrency>& weights,
                                               int decimals) {
  std::vector<CNQCurrency> parts;
  if (weights.empty()) return parts;
  CNQCurrency total;
  for (const CNQCurrency& weight : weights) total += weight;
  if (total.IsZero())
    throw _com_error(NQ_E_DIVBYZERO, "CNQCurrency: the weights of an allocation sum to 0");
  parts.reserve(weights.size());
  CNQCurrency allocated;
  // Stops before the last weight: 100.00 in three equal parts at two decimals gives 33.33 and
  // 33.33 here, and 33.34 is left for the last part.
  for (std::size_t i = 0; i + 1 < weights.size(); ++i) {
    parts.push_back(MulDiv(amount, weights[i], total, decimals));
    allocated += parts.back();
  }
  // The last part is not rounded itself: if the amount has more decimals than asked for, they end
  // up here.
  parts.push_back(amount - allocated);
  return parts;
}

std::vector<CNQCurrency> CNQCurrency::Allocate(const CNQCurrency& amount, int count, int decimals) {
  if (count <= 0) return {};
  return Allocate(amount, std::vector<CNQCurrency>(static_cast<std::size_t>(count), 1), decimals);
}

double CNQCurrency::ToDouble() const { return decimal::MillionthsToDouble(units_); }

std::string CNQCurrency::ToBSTR() const { return decimal::MillionthsToText(units_); }

std::string CNQCurrency::StringFromMoney(const CNQMoneyFormat& format) const {
  // Rounding and layout must use the same number of decimals, so the setting is brought into 0 to
  // 6 once for both.
  const int decimals =
      format.decimals < 0 ? 0 : (format.decimals > kDecimals ? kDecimals : format.decimals);
  const CNQCurrency rounded = Rounded(decimals);
  return decimal::MillionthsToDisplayText(rounded.units_, decimals, format.decimal_separator,
                                          format.thousands_separator);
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
  const Units step = decimal::PowerOfTen(kDecimals - decimals);
  // 2.345 at two decimals: 2,345,000 / 10,000 = 234.5 goes to 235, and times 10,000 that is 2.35.
  // Checked is needed because rounding away from zero can pass kMaxUnits.
  units_ = Checked(decimal::DivideRounded(units_, step) * step, "Round");
  return *this;
}

CNQCurrency CNQCurrency::Rounded(int decimals) const {
  CNQCurrency copy = *this;
  return copy.Round(decimals);
}

CNQCurrency CNQCurrency::operator-() const { return FromUnits(-units_); }

// Writes the invariant text, so the stream's precision setting has no effect.
std::ostream& operator<<(std::ostream& out, const CNQCurrency& value) {
  return out << value.ToBSTR();
}
