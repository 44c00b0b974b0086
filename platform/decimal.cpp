/*
 * Does fixed-point arithmetic on signed 128-bit counts of millionths: rounded division, conversion
 * to and from double, and text output. The divisions try MulDivRounded64 first and fall back to
 * wider steps when it declines. Doubles that scaling cannot round reliably go through their
 * shortest decimal text. Output digits are written backwards into a buffer by DigitsBefore, so
 * each number is built from its last digit to its sign.
 */
#include "platform/decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <system_error>

namespace platform::decimal {
namespace {

using UInt128 = unsigned __int128;

constexpr Int128 kInt128Max = static_cast<Int128>(~UInt128{0} >> 1);

UInt128 Magnitude(Int128 value) {
  // Negated as unsigned, since the lowest Int128, -2^127, has no positive counterpart in the
  // signed type.
  return value < 0 ? UInt128{0} - static_cast<UInt128>(value) : static_cast<UInt128>(value);
}

// The 256-bit product of two 128-bit magnitudes as (high, low).
void Multiply256(UInt128 a, UInt128 b, UInt128& high, UInt128& low) {
  const UInt128 mask = ~std::uint64_t{0};
  const UInt128 a0 = a & mask, a1 = a >> 64, b0 = b & mask, b1 = b >> 64;
  const UInt128 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // Three terms below 2^64 cannot overflow 128 bits; what exceeds the low 64 bits is carried into
  // high.
  const UInt128 middle = (p00 >> 64) + (p01 & mask) + (p10 & mask);
  low = (p00 & mask) | (middle << 64);
  high = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
}

// (high, low) / divisor when the quotient fits in 128 bits (high < divisor): long division.
UInt128 Divide256(UInt128 high, UInt128 low, UInt128 divisor, UInt128& remainder) {
  UInt128 rest = high;
  UInt128 quotient = 0;
  for (int bit = 127; bit >= 0; --bit) {
    // The shift loses a set top bit; the true rest is then above any 128-bit divisor, and the
    // wrapping subtraction still leaves the right value. Because rest starts each round below the
    // divisor, one subtraction per bit is enough.
    const bool carry = (rest >> 127) != 0;
    rest = (rest << 1) | ((low >> bit) & 1);
    if (carry || rest >= divisor) {
      rest -= divisor;
      quotient |= UInt128{1} << bit;
    }
  }
  remainder = rest;
  return quotient;
}

// Millionths of a shortest decimal text "d.ddde[+-]x" (scientific form of std::to_chars).
bool MillionthsFromScientific(const char* first, const char* last, Int128& millionths) {
  bool negative = false;
  if (first < last && *first == '-') {
    negative = true;
    ++first;
  }
  Int128 digits = 0;
  int count = 0;
  const char* p = first;
  for (; p < last && *p != 'e'; ++p) {
    if (*p == '.') continue;
    digits = digits * 10 + (*p - '0');
    ++count;
  }
  int exponent = 0;
  if (p < last) {
    const char* digits_first = p + 1;
    // std::from_chars does not accept a leading plus sign.
    if (digits_first < last && *digits_first == '+') ++digits_first;
    if (std::from_chars(digits_first, last, exponent).ec != std::errc()) return false;
  }
  // value = digits * 10^(exponent - (count - 1)); millionths = value * 10^6.
  const int shift = exponent - (count - 1) + 6;
  // For 1234567.1234567 the text is 1.2345671234567e+06: digits 12345671234567, count 14, exponent
  // 6. The shift is 6 - 13 + 6 = -1, so the digits are divided by 10, giving 1234567123457.
  if (shift >= 0) {
    if (shift > 30) return false;
    millionths = digits * PowerOfTen(shift);
  } else {
    // A shortest double has at most 17 digits, so dividing by more than 10^30 rounds to 0 without
    // needing the table.
    millionths = -shift > 30 ? 0 : DivideRounded(digits, PowerOfTen(-shift));
  }
  if (negative) millionths = -millionths;
  return true;
}

}  // namespace

// The table holds 10^0 to 10^30 and the exponent is not checked, so callers must keep it in that
// range.
Int128 PowerOfTen(int exponent) {
  static constexpr auto kPowers = [] {
    std::array<Int128, 31> powers{};
    Int128 value = 1;
    for (Int128& power : powers) {
      power = value;
      value *= 10;
    }
    return powers;
  }();
  return kPowers[static_cast<std::size_t>(exponent)];
}

Int128 DivideRounded(Int128 numerator, Int128 denominator) {
  Int128 result = 0;
  if (MulDivRounded64(numerator, 1, denominator, result)) return result;
  const Int128 quotient = numerator / denominator;
  const UInt128 rest = Magnitude(numerator % denominator);
  const UInt128 whole = Magnitude(denominator);
  // Compares twice the rest with the divisor without doubling it, which could overflow. An exact
  // half falls through and rounds away from zero.
  if (rest < whole - rest) return quotient;
  // The sign comes from the operands because the quotient may be 0, as for -1 / 2, which must
  // become -1.
  return quotient + (((numerator < 0) != (denominator < 0)) ? -1 : 1);
}

bool MulDivRounded(Int128 a, Int128 b, Int128 c, Int128& result) {
  if (c == 0) return false;
  if (MulDivRounded64(a, b, c, result)) return true;
  const bool negative = ((a < 0) != (b < 0)) != (c < 0);
  const UInt128 divisor = Magnitude(c);
  UInt128 high = 0, low = 0;
  Multiply256(Magnitude(a), Magnitude(b), high, low);
  // The quotient would need more than 128 bits, and Divide256 requires high to be below the
  // divisor.
  if (high >= divisor) return false;
  UInt128 remainder = 0;
  UInt128 quotient = high == 0 ? low / divisor : Divide256(high, low, divisor, remainder);
  if (high == 0) remainder = low % divisor;
  if (remainder >= divisor - remainder) ++quotient;
  // The limit is the same for both signs, so -2^127 is refused too and the negation below cannot
  // overflow.
  if (quotient > static_cast<UInt128>(kInt128Max)) return false;
  result = negative ? -static_cast<Int128>(quotient) : static_cast<Int128>(quotient);
  return true;
}

bool MillionthsFromDouble(double value, Int128& millionths) {
  if (!std::isfinite(value) || std::fabs(value) >= 1e26) return false;
  // Below a million the scaled double is within 1/4000 of the decimal it stands for: round
  // it directly unless it lies near a half.
  if (std::fabs(value) < 1e6) {
    const double scaled = value * static_cast<double>(kScale);
    const double fraction = std::fabs(scaled - std::trunc(scaled));
    // 0.1234565 scales to about 123456.5, where the binary error could tip the rounding either
    // way, so it takes the text path; 0.25 scales to 250000 and is rounded here.
    if (std::fabs(fraction - 0.5) > 0.001) {
      millionths = static_cast<Int128>(std::llround(scaled));
      return true;
    }
  }
  char text[64];
  const auto done = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  if (done.ec != std::errc()) return false;
  return MillionthsFromScientific(text, done.ptr, millionths);
}

double MillionthsToDouble(Int128 millionths) {
  // Both exact below 2^53: one correctly rounded division.
  if (Magnitude(millionths) < (UInt128{1} << 53))
    return static_cast<double>(static_cast<std::int64_t>(millionths)) / static_cast<double>(kScale);
  // Converting a larger amount and then dividing could round twice; its exact text is rounded
  // once, when parsed.
  return std::strtod(MillionthsToText(millionths).c_str(), nullptr);
}

namespace {

// The decimal digits of `value`, written backwards so that they end at `end`; gives their
// first. In 64 bits while the value fits, where a division is cheap.
char* DigitsBefore(char* end, UInt128 value) {
  while (value > ~std::uint64_t{0}) {
    *--end = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  }
  auto small = static_cast<std::uint64_t>(value);
  // Runs at least once, so zero gives the single digit 0.
  do {
    *--end = static_cast<char>('0' + static_cast<int>(small % 10));
    small /= 10;
  } while (small != 0);
  return end;
}

// The six fractional digits of a magnitude of millionths; `magnitude` keeps the whole units.
std::string TakeFraction(UInt128& magnitude) {
  const auto millionths = static_cast<std::uint64_t>(magnitude % kScale);
  magnitude /= kScale;
  std::string fraction(6, '0');
  // The zeros already in place become the leading ones: 50000 millionths give "050000".
  DigitsBefore(fraction.data() + 6, millionths);
  return fraction;
}

std::string WholeDigits(UInt128 whole) {
  std::array<char, 40> digits;
  char* first = DigitsBefore(digits.data() + digits.size(), whole);
  return std::string(first, digits.data() + digits.size());
}

std::string GroupThousands(const std::string& digits, std::string_view separator) {
  if (separator.empty()) return digits;
  std::string grouped;
  // The first group takes the leftover digits so that the rest splits into threes: 1234567 has
  // one, giving 1, 234 and 567.
  const std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  grouped.append(digits, 0, first);
  for (std::size_t i = first; i < digits.size(); i += 3) {
    grouped += separator;
    grouped.append(digits, i, 3);
  }
  return grouped;
}

}  // namespace

std::string MillionthsToText(Int128 millionths) {
  // A sign, 39 digits at most, the point and six fractional digits, written from the end.
  std::array<char, 48> text;
  char* const end = text.data() + text.size();
  const UInt128 magnitude = Magnitude(millionths);
  // Divided in 64 bits while the amount fits, where a division by the scale is cheap.
  const bool narrow = magnitude <= ~std::uint64_t{0};
  const auto scale = static_cast<std::uint64_t>(kScale);
  auto fraction = narrow ? static_cast<std::uint64_t>(magnitude) % scale
                         : static_cast<std::uint64_t>(magnitude % kScale);
  const UInt128 whole = narrow ? static_cast<std::uint64_t>(magnitude) / scale : magnitude / kScale;
  char* first = end;
  if (fraction != 0) {
    int digits = 6;
    // Trailing zeros are dropped here and leading ones restored by the fill below: 50000 becomes 5
    // with digits 2, so the text ends in ".05".
    while (fraction % 10 == 0) {
      fraction /= 10;
      --digits;
    }
    first = end - digits;
    std::fill(first, DigitsBefore(end, fraction), '0');
    *--first = '.';
  }
  first = DigitsBefore(first, whole);
  // Taken from the argument, since a whole part of 0 carries no sign, as in -0.5.
  if (millionths < 0) *--first = '-';
  return std::string(first, end);
}

std::string MillionthsToDisplayText(Int128 millionths, int decimals, char point,
                                    std::string_view grouping) {
  decimals = decimals < 0 ? 0 : (decimals > 6 ? 6 : decimals);
  const Int128 step = PowerOfTen(6 - decimals);
  // The sign is read from this rounded value, so -4000 at two decimals shows as 0.00 without a
  // minus; 1234567 becomes 1230000 and shows as 1.23.
  const Int128 rounded = DivideRounded(millionths, step) * step;
  UInt128 magnitude = Magnitude(rounded);
  // Must run before WholeDigits, because it reduces magnitude to the whole units.
  const std::string fraction = TakeFraction(magnitude);
  std::string text = rounded < 0 ? "-" : "";
  text += GroupThousands(WholeDigits(magnitude), grouping);
  if (decimals > 0) text += point + fraction.substr(0, static_cast<std::size_t>(decimals));
  return text;
}

}  // namespace platform::decimal
