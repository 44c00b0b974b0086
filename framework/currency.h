// CNQCurrency: an exact decimal amount for money, quantities, rates and ratios.
//
// Representation: a signed 128-bit count of millionths (six fractional digits); amounts of
// magnitude below 10^24 are held exactly (kMaxUnits), far beyond the largest won or forint
// figures. Sums and differences are exact; products and quotients are computed with the full
// product and rounded once, at the sixth decimal, half away from zero. No binary floating
// point takes part in the arithmetic; a double enters only through the explicit constructor.
//
// Multiply before dividing. Every proration (part of a total, days of a period, shares of a
// quantity) is MulDiv(amount, part, whole, decimals), which rounds once: 30,000,000.00 x 10
// / 31 is 9,677,419.35 at two decimals, while amount * (10 / 31) rounds the ratio to six
// decimals first and gives 9,677,430.00. Splitting an amount into parts is Allocate (the
// rounding remainder on the last part, so the parts always add up to the amount).
//
// Failures throw _com_error (catchable like every host error):
//   NQ_E_OVERFLOW      a result outside the representable range (also a double out of range),
//   NQ_E_DIVBYZERO     division by zero (also a zero total in MulDiv and Allocate),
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
// Text input. Blanks around the text are ignored, an empty text is 0, a leading '+' or '-' is
// allowed, digits beyond the sixth decimal are rounded half away from zero.
//   Invariant texts (constructor from text, TryParse(text)): files, SQL, XML. '.' is the only
//   decimal point; no grouping ("1,234" is no amount).
//   Typed texts (FromDisplayText, TryParse(text, format)): the format's decimal separator is
//   the only decimal point; the other one of '.' and ',' (or the format's thousands
//   separator) only groups the whole digits in threes ("1.234.567,5" in a German company);
//   anything else is refused with a text saying why, never guessed.
#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/data/fwd.h"
#include "platform/decimal.h"
#include "platform/hresult.h"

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
  using Units = __int128;
  // The largest magnitude in millionths: 10^30 - 1 (just below 10^24 units).
  static constexpr Units kMaxUnits =
      static_cast<Units>(1'000'000'000'000'000LL) * 1'000'000'000'000'000LL - 1;

  CNQCurrency() = default;
  CNQCurrency(int value) : units_(static_cast<Units>(value) * kScale) {}  // NOLINT
  // Whole numbers of the wider integer types (counts and ids held as long).
  CNQCurrency(long value) : CNQCurrency(static_cast<long long>(value)) {}       // NOLINT
  CNQCurrency(long long value) : units_(static_cast<Units>(value) * kScale) {}  // NOLINT
  // The decimal the double was written as (its shortest text), rounded to six decimals, half
  // away from zero. Explicit: binary floating point never enters money arithmetic unseen.
  explicit CNQCurrency(double value);
  explicit CNQCurrency(std::string_view text);
  explicit CNQCurrency(const char* text) : CNQCurrency(std::string_view(text)) {}
  explicit CNQCurrency(const std::string& text) : CNQCurrency(std::string_view(text)) {}

  // The raw count of millionths, and back (persistence, hashing); NQ_E_OVERFLOW beyond
  // kMaxUnits.
  static CNQCurrency FromUnits(Units units);
  Units GetUnits() const { return units_; }

  // Parses an invariant text as described above; false (value untouched) when it is no amount.
  static bool TryParse(std::string_view text, CNQCurrency& value);
  // Parses a typed text in a display format; false (value untouched, `error` says why, when
  // given) when it is no amount in that format.
  static bool TryParse(std::string_view text, const CNQMoneyFormat& format, CNQCurrency& value,
                       std::string* error = nullptr);
  // The same, throwing NQ_E_TYPEMISMATCH with the reason; the second form reads the text in
  // the company's format (CNQMoneyFormat::OfCompany).
  static CNQCurrency FromDisplayText(std::string_view text, const CNQMoneyFormat& format);
  static CNQCurrency FromDisplayText(std::string_view text,
                                     const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                     int precision_type);

  // value x multiplier / divisor from the exact product, rounded once to `decimals` (0..6),
  // half away from zero.
  static CNQCurrency MulDiv(const CNQCurrency& value, const CNQCurrency& multiplier,
                            const CNQCurrency& divisor, int decimals = kDecimals);
  // Splits an amount into parts in proportion to the weights, each rounded to `decimals`
  // with MulDiv, and the remainder on the last part: the parts add up to the amount exactly.
  // No weights give no parts; weights summing to 0 fail with NQ_E_DIVBYZERO.
  static std::vector<CNQCurrency> Allocate(const CNQCurrency& amount,
                                           const std::vector<CNQCurrency>& weights, int decimals);
  // Into `count` equal parts (count <= 0 gives none).
  static std::vector<CNQCurrency> Allocate(const CNQCurrency& amount, int count, int decimals);

  bool IsZero() const { return units_ == 0; }
  // The nearest double.
  double ToDouble() const;
  std::string ToBSTR() const;
  std::string StringFromMoney(const CNQMoneyFormat& format) const;
  std::string StringFromMoney(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                              int precision_type) const;

  // Rounds this amount in place to n decimals (0..6, below 0 counts as 0), halves away from
  // zero, and returns it; Rounded gives a rounded copy and leaves this amount as it is.
  CNQCurrency& Round(int decimals);
  CNQCurrency Rounded(int decimals) const;

  CNQCurrency operator-() const;
  // Inline for the everyday sizes; a failed operation leaves the amount as it was.
  CNQCurrency& operator+=(const CNQCurrency& other) {
    return SetChecked(units_ + other.units_, "addition");
  }
  CNQCurrency& operator-=(const CNQCurrency& other) {
    return SetChecked(units_ - other.units_, "subtraction");
  }
  CNQCurrency& operator*=(const CNQCurrency& other) {
    Units result = 0;
    if (platform::decimal::MulDivRounded64(units_, other.units_, kScale, result))
      return SetChecked(result, "multiplication");
    return MulDivWide(other.units_, kScale, "multiplication");
  }
  CNQCurrency& operator/=(const CNQCurrency& other) {
    Units result = 0;
    if (platform::decimal::MulDivRounded64(units_, kScale, other.units_, result))
      return SetChecked(result, "division");
    return MulDivWide(kScale, other.units_, "division");
  }

  friend CNQCurrency operator+(CNQCurrency a, const CNQCurrency& b) { return a += b; }
  friend CNQCurrency operator-(CNQCurrency a, const CNQCurrency& b) { return a -= b; }
  friend CNQCurrency operator*(CNQCurrency a, const CNQCurrency& b) { return a *= b; }
  friend CNQCurrency operator/(CNQCurrency a, const CNQCurrency& b) { return a /= b; }

  friend bool operator==(const CNQCurrency&, const CNQCurrency&) = default;
  friend std::strong_ordering operator<=>(const CNQCurrency&, const CNQCurrency&) = default;

 private:
  // Within the range the sum of two amounts cannot overflow 128 bits.
  CNQCurrency& SetChecked(Units units, const char* operation) {
    if (units > kMaxUnits || units < -kMaxUnits) ThrowOverflow(operation);
    units_ = units;
    return *this;
  }
  // this x multiplier / divisor beyond 64 bits (or divisor 0).
  CNQCurrency& MulDivWide(Units multiplier, Units divisor, const char* operation);
  [[noreturn]] static void ThrowOverflow(const char* operation);

  Units units_ = 0;
};

std::ostream& operator<<(std::ostream& out, const CNQCurrency& value);
