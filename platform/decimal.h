// Exact decimal arithmetic on counts of millionths (six fractional digits) in 128 bits: the
// one core under the framework's amount type and the host's money paths (journal entries,
// SQL aggregates over amounts).
//
// Rule for every caller: multiply before dividing. A proration is MulDivRounded(amount, part,
// whole), rounded once; never amount * (part / whole), whose ratio is rounded first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::decimal {

using Int128 = __int128;

inline constexpr std::int64_t kScale = 1'000'000;  // millionths per unit

// numerator / denominator rounded to the nearest integer, halves away from zero; the
// denominator is not 0.
Int128 DivideRounded(Int128 numerator, Int128 denominator);

// a * b / c with the full (256-bit) product, rounded once, halves away from zero. False when
// c is 0 or the result does not fit in 128 bits; `result` is then unchanged.
bool MulDivRounded(Int128 a, Int128 b, Int128 c, Int128& result);

// The same for the common case that all three and the product fit in 64 bits; false (and
// nothing computed) otherwise. Inline: amounts of everyday size never leave 64 bits.
inline bool MulDivRounded64(Int128 a, Int128 b, Int128 c, Int128& result) {
  const auto fits = [](Int128 v) { return v >= INT64_MIN && v <= INT64_MAX; };
  if (!fits(a) || !fits(b) || !fits(c) || c == 0 || c == -1) return false;
  std::int64_t product = 0;
  if (__builtin_mul_overflow(static_cast<std::int64_t>(a), static_cast<std::int64_t>(b), &product))
    return false;
  const std::int64_t divisor = static_cast<std::int64_t>(c);
  const std::int64_t quotient = product / divisor;
  const std::int64_t remainder = product % divisor;
  const std::uint64_t rest = remainder < 0 ? 0 - static_cast<std::uint64_t>(remainder)
                                           : static_cast<std::uint64_t>(remainder);
  const std::uint64_t whole =
      divisor < 0 ? 0 - static_cast<std::uint64_t>(divisor) : static_cast<std::uint64_t>(divisor);
  result = quotient;
  if (rest >= whole - rest) result += ((product < 0) != (divisor < 0)) ? -1 : 1;
  return true;
}

// The millionths of a double: the decimal the double was written as (its shortest text that
// reads back as the same double), rounded at the sixth decimal, halves away from zero, so
// 0.285 gives 285000 although the double lies below it. False for NaN, infinities and
// magnitudes of 1e26 and more.
bool MillionthsFromDouble(double value, Int128& millionths);

// The double nearest to a count of millionths.
double MillionthsToDouble(Int128 millionths);

// Invariant text: '-' sign, '.' decimal point, no grouping, no trailing fractional zeros.
std::string MillionthsToText(Int128 millionths);

// The text a person reads: rounded to `decimals` (0..6, halves away from zero), '-' sign, the
// whole digits grouped in threes by `grouping` (empty: none), `point` before the decimals.
std::string MillionthsToDisplayText(Int128 millionths, int decimals, char point,
                                    std::string_view grouping);

// Powers of ten 10^0 .. 10^30.
Int128 PowerOfTen(int exponent);

}  // namespace platform::decimal
