// CNQCurrency: an exact decimal amount for money, quantities, rates and ratios.
//
// Representation: a signed 64-bit count of millionths (six fractional digits), so amounts up
// to about +/-9.2 trillion are held exactly. Products and quotients are computed with 128-bit
// intermediates and rounded once, at the sixth decimal, half away from zero; sums and
// differences are exact. No binary floating point takes part in the arithmetic.
//
// Failures throw _com_error (catchable like every host error):
//   NQ_E_OVERFLOW      a result outside the representable range (also a double out of range),
//   NQ_E_DIVBYZERO     division by zero,
//   NQ_E_TYPEMISMATCH  a text or a double (NaN) that is no amount.
//
// Text forms:
//   ToBSTR             invariant text for logs, SQL and data sources: '-' sign, '.' decimal
//                      point, no grouping, trailing fractional zeros dropped ("1234.5", "0").
//   StringFromMoney    display text after a CNQMoneyFormat (decimals, separators), or after
//                      the company's display settings for a host money precision type
//                      (1 amounts, 4 percentages; CNQMoneyFormat::OfCompany). An unknown
//                      precision type or no company fails with E_INVALIDARG, a failed read
//                      of the settings with the host's error.
// Text input (constructor from text, TryParse): blanks around the text are ignored, an empty
// text is 0, a leading '+' or '-' is allowed. Both '.' and ',' are accepted as separators:
// when both occur, the last one is the decimal separator and the other groups thousands;
// when one of them occurs once it is the decimal separator ("12,5" is 12.5); when it occurs
// more than once it groups thousands ("1.234.567" is 1234567). Digits beyond the sixth
// decimal are rounded half away from zero.
#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "platform/hresult.h"

namespace QELtvbsCOM {
class ICompany;
}

// Result codes of failed value conversions and arithmetic (the system's variant codes).
constexpr HRESULT NQ_E_TYPEMISMATCH = MakeHResult(0x80020005u);
constexpr HRESULT NQ_E_OVERFLOW = MakeHResult(0x8002000Au);
constexpr HRESULT NQ_E_DIVBYZERO = MakeHResult(0x80020012u);

// How StringFromMoney lays out an amount.
struct CNQMoneyFormat {
  int decimals = 2;  // 0..6; the amount is rounded half away from zero
  char decimal_separator = '.';
  std::string thousands_separator;  // empty: no grouping

  // The company's format for a host money precision type (QELtvbsCOM::BoMoneyPrecisionTypes).
  static CNQMoneyFormat OfCompany(const QELtvbsCOM::ICompany& company, int precision_type);
};

class CNQCurrency {
 public:
  static constexpr int kDecimals = 6;
  static constexpr std::int64_t kScale = 1'000'000;

  CNQCurrency() = default;
  CNQCurrency(int value) : units_(static_cast<std::int64_t>(value) * kScale) {}  // NOLINT
  // Whole numbers of the wider integer types (counts and ids held as long); NQ_E_OVERFLOW
  // beyond the range above.
  CNQCurrency(long value);       // NOLINT
  CNQCurrency(long long value);  // NOLINT
  // Rounded to six decimals, half away from zero.
  CNQCurrency(double value);  // NOLINT
  explicit CNQCurrency(std::string_view text);
  explicit CNQCurrency(const char* text) : CNQCurrency(std::string_view(text)) {}
  explicit CNQCurrency(const std::string& text) : CNQCurrency(std::string_view(text)) {}

  // The raw count of millionths, and back (persistence, hashing).
  static CNQCurrency FromUnits(std::int64_t units) {
    CNQCurrency c;
    c.units_ = units;
    return c;
  }
  std::int64_t GetUnits() const { return units_; }

  // Parses text as described above; false (and value untouched) when it is no amount.
  static bool TryParse(std::string_view text, CNQCurrency& value);

  bool IsZero() const { return units_ == 0; }
  double ToDouble() const { return static_cast<double>(units_) / kScale; }
  std::string ToBSTR() const;
  std::string StringFromMoney(const CNQMoneyFormat& format) const;
  std::string StringFromMoney(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                              int precision_type) const;

  // Rounds this amount in place to n decimals (0..6, below 0 counts as 0), halves away from
  // zero, and returns it; Rounded gives a rounded copy and leaves this amount as it is.
  CNQCurrency& Round(int decimals);
  CNQCurrency Rounded(int decimals) const;

  CNQCurrency operator-() const;
  CNQCurrency& operator+=(const CNQCurrency& other);
  CNQCurrency& operator-=(const CNQCurrency& other);
  CNQCurrency& operator*=(const CNQCurrency& other);
  CNQCurrency& operator/=(const CNQCurrency& other);

  friend CNQCurrency operator+(CNQCurrency a, const CNQCurrency& b) { return a += b; }
  friend CNQCurrency operator-(CNQCurrency a, const CNQCurrency& b) { return a -= b; }
  friend CNQCurrency operator*(CNQCurrency a, const CNQCurrency& b) { return a *= b; }
  friend CNQCurrency operator/(CNQCurrency a, const CNQCurrency& b) { return a /= b; }

  friend bool operator==(const CNQCurrency&, const CNQCurrency&) = default;
  friend std::strong_ordering operator<=>(const CNQCurrency&, const CNQCurrency&) = default;

 private:
  std::int64_t units_ = 0;
};

std::ostream& operator<<(std::ostream& out, const CNQCurrency& value);
