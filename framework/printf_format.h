// printf-style formatting that never reads past its arguments and never misreads their types.
//
// The variadic callers (CNQBSTR::Format, the CLogBase log calls) pack their arguments into
// FormatArg values and call FormatPrintf, which does the work outside any template.
//
// Conversions: %d %i %u %o %x %X %c %s %f %F %e %E %g %G %a %A and %%, with the flags
// "-+ #0", a width and a precision (digits or '*'), and any length modifier (hh h l ll L q j z
// t I I32 I64 w; %S and %C are read as %s and %c). Rules that keep every call safe:
//  - An argument is rendered by what it is, not by what the conversion claims:
//    * a number for %s is written in decimal (integers) or with up to 15 significant digits;
//    * a text for a numeric conversion or %c is written as the text itself (width and '-'
//      apply, precision does not);
//    * a floating-point value for an integer conversion is truncated toward zero (clamped to
//      the 64-bit range; NaN and infinities are written as "nan", "inf", "-inf");
//    * an integer for a floating-point conversion is converted to double.
//  - %u %o %x %X show a negative value in 32 bits when it fits in 32 bits (as the host's
//    32-bit long does: "%08X" of E_FAIL is "80004005"), else in 64 bits; "ll", "j", "q" and
//    "I64" always use 64 bits, "h" 16 bits and "hh" 8 bits. "h" and "hh" also narrow %d.
//  - Texts are UTF-8: width and precision of %s count characters, not bytes, and a precision
//    never splits a character. %c writes a code point as UTF-8 (nothing for 0, U+FFFD for
//    values that are not code points).
//  - A conversion without a matching argument (too few arguments), %n, %p and any unknown
//    conversion (such as "%N") are copied to the result unchanged and consume no argument.
//    Extra arguments are ignored. A '*' without an integer argument counts as absent.
//  - Width and precision are limited to 4096.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace nq {

// Framework text types (CNQBSTR) that hand out their text with str().
template <class T>
concept TextObject = requires(const T& t) {
  { t.str() } -> std::same_as<const std::string&>;
};
template <class T>
concept Enum = std::is_enum_v<T>;

// One argument of a printf-style call. A text argument refers to the caller's text, so a
// FormatArg lives no longer than the call it is made for.
class FormatArg {
 public:
  enum class Kind : unsigned char { kSigned, kUnsigned, kFloat, kText };

  template <std::integral T>
  FormatArg(T value) noexcept {  // implicit on purpose
    if constexpr (std::is_signed_v<T>) {
      kind_ = Kind::kSigned;
      signed_ = value;
    } else {
      kind_ = Kind::kUnsigned;
      unsigned_ = value;
    }
  }
  template <std::floating_point T>
  FormatArg(T value) noexcept : kind_(Kind::kFloat), float_(static_cast<double>(value)) {}
  template <Enum T>
  FormatArg(T value) noexcept : FormatArg(static_cast<std::underlying_type_t<T>>(value)) {}
  FormatArg(const char* text) noexcept  // a null pointer is an empty text
      : kind_(Kind::kText), text_(text ? std::string_view(text) : std::string_view()) {}
  FormatArg(std::string_view text) noexcept : kind_(Kind::kText), text_(text) {}
  FormatArg(const std::string& text) noexcept : kind_(Kind::kText), text_(text) {}
  template <TextObject T>
  FormatArg(const T& text) noexcept : kind_(Kind::kText), text_(text.str()) {}

  Kind kind() const noexcept { return kind_; }
  std::int64_t signed_value() const noexcept { return signed_; }
  std::uint64_t unsigned_value() const noexcept { return unsigned_; }
  double float_value() const noexcept { return float_; }
  std::string_view text() const noexcept { return text_; }

 private:
  Kind kind_;
  std::int64_t signed_ = 0;
  std::uint64_t unsigned_ = 0;
  double float_ = 0.0;
  std::string_view text_;
};

using FormatArgs = std::span<const FormatArg>;

// A format given as a literal, std::string, std::string_view or framework text (CNQBSTR).
class FormatString {
 public:
  FormatString(const char* text) noexcept
      : text_(text ? std::string_view(text) : std::string_view()) {}
  FormatString(std::string_view text) noexcept : text_(text) {}
  FormatString(const std::string& text) noexcept : text_(text) {}
  template <TextObject T>
  FormatString(const T& text) noexcept : text_(text.str()) {}

  std::string_view view() const noexcept { return text_; }

 private:
  std::string_view text_;
};

// Renders the format with the arguments by the rules above.
std::string FormatPrintf(std::string_view format, FormatArgs args);

// Packs a pack of arguments for a single non-template call.
inline FormatArgs PackedArgs(std::initializer_list<FormatArg> args) noexcept {
  return FormatArgs(args.begin(), args.size());
}

}  // namespace nq
