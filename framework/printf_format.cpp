/*
 * Expands a printf-style format into a std::string from typed arguments, leaving the digits to
 * snprintf. Run copies literal text up to each percent sign, where RenderConversion parses a Spec,
 * takes an argument and hands both to Render. Render chooses a text, integer, float or character
 * path by the argument's kind as well as the conversion letter. Two cursors carry the state: pos_
 * moves forward through the format, and next_ counts used arguments but is put back when a
 * conversion is copied as written. Numeric paths build a new specifier in SpecText, so snprintf is
 * told the type it really gets.
 */
#include "framework/printf_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

namespace nq {
namespace {

// Bounds width and precision, so a huge number in the format or in a '*' argument cannot demand a
// matching amount of padding.
constexpr int kMaxWidth = 4096;

// Decides how many bits the integer helpers keep. kNone and kLong give the same result in each of
// them; kLongLong differs from these in UnsignedBits alone.
enum class Length { kNone, kChar, kShort, kLong, kLongLong };

struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  // Absent must differ from zero: a precision of 0 makes "%.0s" print nothing, while -1 prints the
  // whole text.
  int width = -1;      // -1: none
  int precision = -1;  // -1: none
  Length length = Length::kNone;
  char conversion = 0;
};

bool IsFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool IsIntegerConversion(char c) {
  return c == 'd' || c == 'i' || c == 'u' || c == 'o' || c == 'x' || c == 'X';
}
bool IsFloatConversion(char c) {
  return c == 'f' || c == 'F' || c == 'e' || c == 'E' || c == 'g' || c == 'G' || c == 'a' ||
         c == 'A';
}

// Walks the format; hands out arguments in order.
class Renderer {
 public:
  // Neither the format nor the arguments are copied, so both must outlive the Renderer.
  Renderer(std::string_view format, FormatArgs args) : format_(format), args_(args) {}

  std::string Run() {
    out_.reserve(format_.size() + 16 * args_.size());
    while (pos_ < format_.size()) {
      const std::size_t percent = format_.find('%', pos_);
      if (percent == std::string_view::npos) {
        out_.append(format_.substr(pos_));
        break;
      }
      out_.append(format_.substr(pos_, percent - pos_));
      pos_ = percent;
      // Moves pos_ past the percent sign at least, so the loop always ends.
      RenderConversion();
    }
    // A returned member is not moved by itself, hence std::move; out_ is given away, so a Renderer
    // runs once.
    return std::move(out_);
  }

 private:
  void RenderConversion();
  bool ParseSpec(Spec& spec);
  std::optional<long long> ParseNumberOrStar();
  void ParseLength(Spec& spec);
  void Render(const Spec& spec, const FormatArg& arg);
  void RenderText(const Spec& spec, std::string_view text);
  void RenderInteger(const Spec& spec, const FormatArg& arg);
  void RenderFloat(const Spec& spec, double value);
  void RenderChar(const Spec& spec, const FormatArg& arg);
  void AppendPrintf(const std::string& spec_text, long long value);
  void AppendPrintf(const std::string& spec_text, unsigned long long value);
  void AppendPrintf(const std::string& spec_text, double value);
  std::string SpecText(const Spec& spec, const char* length) const;

  const FormatArg* NextArg() { return next_ < args_.size() ? &args_[next_++] : nullptr; }

  std::string_view format_;
  FormatArgs args_;
  std::size_t pos_ = 0;
  std::size_t next_ = 0;
  std::string out_;
};

void Renderer::RenderConversion() {
  const std::size_t start = pos_;
  ++pos_;  // '%'
  // The two signs must be adjacent: "%5%" goes through ParseSpec, counts as unsupported and is
  // copied as written.
  if (pos_ < format_.size() && format_[pos_] == '%') {
    out_.push_back('%');
    ++pos_;
    return;
  }
  Spec spec;
  // Saved before ParseSpec because a '*' uses up arguments: in "%*n" the width takes one, and
  // putting next_ back leaves it for the next conversion.
  const std::size_t first_arg = next_;
  const bool parsed = ParseSpec(spec);
  const bool supported =
      parsed && (IsIntegerConversion(spec.conversion) || IsFloatConversion(spec.conversion) ||
                 spec.conversion == 's' || spec.conversion == 'c');
  // Taken after ParseSpec, so arguments for a '*' width and precision come before the value, as in
  // printf.
  const FormatArg* arg = supported ? NextArg() : nullptr;
  if (!arg) {
    // Unknown conversion or no argument left: keep the text as written, use up nothing.
    next_ = first_arg;
    out_.append(format_.substr(start, pos_ - start));
    return;
  }
  Render(spec, *arg);
}

// Leaves pos_ behind the conversion letter. Returns false when the format ends before one, as in
// "50%".
bool Renderer::ParseSpec(Spec& spec) {
  // Flags come before the width, so in "%05d" the 0 is a flag and the width is 5.
  while (pos_ < format_.size() && IsFlag(format_[pos_])) {
    switch (format_[pos_++]) {
      case '-':
        spec.left = true;
        break;
      case '+':
        spec.plus = true;
        break;
      case ' ':
        spec.space = true;
        break;
      case '#':
        spec.alt = true;
        break;
      default:
        spec.zero = true;
        break;
    }
  }
  if (const std::optional<long long> width = ParseNumberOrStar()) {
    if (*width < 0) spec.left = true;  // a negative '*' width means left-justified
    spec.width = static_cast<int>(std::min<long long>(std::llabs(*width), kMaxWidth));
  }
  if (pos_ < format_.size() && format_[pos_] == '.') {
    // Noted before ParseNumberOrStar steps over the star: an empty result alone cannot tell "%.f"
    // (precision 0) from "%.*f" without an integer argument (no precision).
    const bool star = ++pos_ < format_.size() && format_[pos_] == '*';
    const std::optional<long long> precision = ParseNumberOrStar();
    if (precision && *precision >= 0)
      spec.precision = static_cast<int>(std::min<long long>(*precision, kMaxWidth));
    else if (!precision && !star)
      spec.precision = 0;  // "." alone means zero; a negative or missing '*' means none
  }
  ParseLength(spec);
  if (pos_ >= format_.size()) return false;
  char c = format_[pos_++];
  if (c == 'S') c = 's';
  if (c == 'C') c = 'c';
  spec.conversion = c;
  return true;
}

// Digits, '*' (the next argument when it is an integer) or nothing. A '*' without an integer
// argument counts as absent.
std::optional<long long> Renderer::ParseNumberOrStar() {
  if (pos_ < format_.size() && format_[pos_] == '*') {
    ++pos_;
    // The argument is used up whatever its kind, so a text in the star's place is passed over and
    // does not become the value.
    const FormatArg* arg = NextArg();
    if (arg && arg->kind() == FormatArg::Kind::kSigned)
      return std::clamp<std::int64_t>(arg->signed_value(), -kMaxWidth, kMaxWidth);
    // Capped while still unsigned: 2^64-1 converted first would turn into -1 and pass for a
    // left-justified width.
    if (arg && arg->kind() == FormatArg::Kind::kUnsigned)
      return std::min<std::uint64_t>(arg->unsigned_value(), kMaxWidth);
    return std::nullopt;
  }
  std::optional<long long> value;
  while (pos_ < format_.size() && format_[pos_] >= '0' && format_[pos_] <= '9') {
    const int digit = format_[pos_++] - '0';
    // Above 4096 the value stops growing while the digits are still consumed, so a long run cannot
    // overflow: "99999" stays at 9999, which ParseSpec then cuts to 4096.
    value = !value ? digit : (*value > kMaxWidth ? *value : *value * 10 + digit);
  }
  return value;
}

// Longer modifiers are tested before single letters; otherwise "hh" would be read as 'h' and the
// second h taken for the conversion letter.
void Renderer::ParseLength(Spec& spec) {
  auto starts = [&](std::string_view s) { return format_.substr(pos_).starts_with(s); };
  if (starts("hh")) {
    spec.length = Length::kChar, pos_ += 2;
  } else if (starts("ll") || starts("I64")) {
    spec.length = Length::kLongLong, pos_ += starts("ll") ? 2 : 3;
  } else if (starts("I32")) {
    pos_ += 3;
  } else if (pos_ < format_.size()) {
    switch (format_[pos_]) {
      case 'h':
        spec.length = Length::kShort, ++pos_;
        break;
      case 'q':
      case 'j':
        spec.length = Length::kLongLong, ++pos_;
        break;
      case 'l':
        spec.length = Length::kLong, ++pos_;
        break;
      // These are skipped without setting a length, since the argument already carries its full
      // value.
      case 'L':
      case 'z':
      case 't':
      case 'I':
      case 'w':
        ++pos_;
        break;
      default:
        break;
    }
  }
}

// Text arguments leave through one of the first two branches, so everything below them can rely on
// a number.
void Renderer::Render(const Spec& spec, const FormatArg& arg) {
  const char c = spec.conversion;
  if (c == 's') {
    if (arg.kind() == FormatArg::Kind::kText) return RenderText(spec, arg.text());
    Spec plain;  // a number for %s: its plain decimal text, then width and precision
    plain.conversion = arg.kind() == FormatArg::Kind::kFloat ? 'g' : 'd';
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3".
    if (arg.kind() == FormatArg::Kind::kFloat) plain.precision = 15;
    // A separate Renderer collects the digits in its own out_, so RenderText can measure them:
    // "%6s" with 42 gets four blanks before "42".
    Renderer inner("", {});
    inner.Render(plain, arg);
    Spec text = spec;
    return RenderText(text, inner.out_);
  }
  if (arg.kind() == FormatArg::Kind::kText) {
    Spec text;
    text.left = spec.left;
    text.width = spec.width;
    return RenderText(text, arg.text());
  }
  if (c == 'c') return RenderChar(spec, arg);
  if (IsIntegerConversion(c)) return RenderInteger(spec, arg);
  const double value = arg.kind() == FormatArg::Kind::kFloat ? arg.float_value()
                       : arg.kind() == FormatArg::Kind::kSigned
                           ? static_cast<double>(arg.signed_value())
                           : static_cast<double>(arg.unsigned_value());
  RenderFloat(spec, value);
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which is one per character.
std::size_t Utf8Length(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Byte length of the first `chars` characters.
std::size_t Utf8Prefix(std::string_view text, std::size_t chars) {
  // Stops at the first byte of the character after the last wanted one, which keeps continuation
  // bytes with their character: for "éa" and chars 1 the result is 2. A shorter text gives its
  // whole size.
  std::size_t i = 0, seen = 0;
  for (; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == chars) break;
      ++seen;
    }
  }
  return i;
}

// Cuts before measuring: width 5 and precision 2 turn "abcd" into three blanks and "ab". Padding
// is always blanks; the zero flag plays no part here.
void Renderer::RenderText(const Spec& spec, std::string_view text) {
  if (spec.precision >= 0) text = text.substr(0, Utf8Prefix(text, spec.precision));
  const std::size_t length = Utf8Length(text);
  const std::size_t pad =
      spec.width > 0 && static_cast<std::size_t>(spec.width) > length ? spec.width - length : 0;
  if (!spec.left) out_.append(pad, ' ');
  out_.append(text);
  if (spec.left) out_.append(pad, ' ');
}

// Stars are already resolved to numbers here, and the format's own length modifier gives way to
// `length`, which must match the type passed to AppendPrintf.
std::string Renderer::SpecText(const Spec& spec, const char* length) const {
  std::string s = "%";
  if (spec.left) s += '-';
  if (spec.plus) s += '+';
  if (spec.space) s += ' ';
  // C leaves '#' undefined for d, i and u, so it is dropped.
  if (spec.alt && spec.conversion != 'd' && spec.conversion != 'i' && spec.conversion != 'u')
    s += '#';
  if (spec.zero) s += '0';
  if (spec.width >= 0) s += std::to_string(spec.width);
  if (spec.precision >= 0) s += '.' + std::to_string(spec.precision);
  s += length;
  s += spec.conversion;
  return s;
}

template <class T>
void AppendFormatted(std::string& out, const std::string& spec_text, T value) {
  char buffer[128];
  // snprintf returns the full length without the terminator even when it truncates, so 127
  // characters fit the buffer and 128 need the second pass.
  const int needed = std::snprintf(buffer, sizeof buffer, spec_text.c_str(), value);
  if (needed < 0) return;
  if (static_cast<std::size_t>(needed) < sizeof buffer) {
    out.append(buffer, needed);
    return;
  }
  std::string big(static_cast<std::size_t>(needed) + 1, '\0');
  std::snprintf(big.data(), big.size(), spec_text.c_str(), value);
  out.append(big.data(), needed);
}

void Renderer::AppendPrintf(const std::string& s, long long v) { AppendFormatted(out_, s, v); }
void Renderer::AppendPrintf(const std::string& s, unsigned long long v) {
  AppendFormatted(out_, s, v);
}
void Renderer::AppendPrintf(const std::string& s, double v) { AppendFormatted(out_, s, v); }

// The bits of a signed value that an unsigned conversion shows.
unsigned long long UnsignedBits(std::int64_t v, Length length) {
  switch (length) {
    case Length::kChar:
      return static_cast<std::uint8_t>(v);
    case Length::kShort:
      return static_cast<std::uint16_t>(v);
    case Length::kLongLong:
      return static_cast<std::uint64_t>(v);
    default:
      break;
  }
  // In this range the 32-bit pattern is shown: -1 with %x gives ffffffff. One below the range,
  // -2147483649, gives ffffffff7fffffff.
  if (v >= std::numeric_limits<std::int32_t>::min() &&
      v <= std::numeric_limits<std::int32_t>::max())
    return static_cast<std::uint32_t>(v);
  return static_cast<std::uint64_t>(v);
}

// The value is printed as long long, so "h" and "hh" must take effect here: %hhd with 200 gives
// -56.
std::int64_t NarrowSigned(std::int64_t v, Length length) {
  if (length == Length::kChar) return static_cast<std::int8_t>(v);
  if (length == Length::kShort) return static_cast<std::int16_t>(v);
  return v;
}

std::uint64_t NarrowUnsigned(std::uint64_t v, Length length) {
  if (length == Length::kChar) return static_cast<std::uint8_t>(v);
  if (length == Length::kShort) return static_cast<std::uint16_t>(v);
  return v;
}

void Renderer::RenderInteger(const Spec& spec, const FormatArg& arg) {
  const bool is_signed_conversion = spec.conversion == 'd' || spec.conversion == 'i';
  if (arg.kind() == FormatArg::Kind::kFloat) {
    const double d = arg.float_value();
    // Casting NaN or an infinity to an integer is undefined, so these become text first.
    if (!std::isfinite(d)) {
      Spec text;
      text.left = spec.left;
      text.width = spec.width;
      return RenderText(text, std::isnan(d) ? "nan" : (d < 0 ? "-inf" : "inf"));
    }
    // 2^63 is exact as a double but the largest int64 is not, hence the comparison with >=. Values
    // outside the range must be replaced before the cast, which is undefined for them.
    constexpr double kLimit = 9.2233720368547758e18;  // 2^63
    const std::int64_t v = d >= kLimit    ? std::numeric_limits<std::int64_t>::max()
                           : d <= -kLimit ? std::numeric_limits<std::int64_t>::min()
                                          : static_cast<std::int64_t>(d);
    return RenderInteger(spec, FormatArg(v));
  }
  if (arg.kind() == FormatArg::Kind::kUnsigned) {
    const std::uint64_t v = NarrowUnsigned(arg.unsigned_value(), spec.length);
    Spec s = spec;
    // With 'd', a value above 2^63-1 would print as negative.
    if (is_signed_conversion) s.conversion = 'u';
    return AppendPrintf(SpecText(s, "ll"), static_cast<unsigned long long>(v));
  }
  const std::int64_t v = arg.signed_value();
  if (is_signed_conversion)
    return AppendPrintf(SpecText(spec, "ll"), static_cast<long long>(NarrowSigned(v, spec.length)));
  AppendPrintf(SpecText(spec, "ll"), UnsignedBits(v, spec.length));
}

// The value is a double whatever the format said, so no length is passed on; an 'L' would promise
// snprintf a long double.
void Renderer::RenderFloat(const Spec& spec, double value) {
  AppendPrintf(SpecText(spec, ""), value);
}

// The first byte tells the sequence length and each later byte carries six bits: U+20AC becomes E2
// 82 AC. Surrogates and values above 0x10FFFF turn into U+FFFD.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void Renderer::RenderChar(const Spec& spec, const FormatArg& arg) {
  std::uint64_t code = 0;
  switch (arg.kind()) {
    case FormatArg::Kind::kSigned:
      code = arg.signed_value() < 0 ? 0xFFFD : static_cast<std::uint64_t>(arg.signed_value());
      break;
    case FormatArg::Kind::kUnsigned:
      code = arg.unsigned_value();
      break;
    // Render has sent texts elsewhere, so this is kFloat. The cap of 0x110000, one past the last
    // code point, keeps the cast in range and still ends as U+FFFD.
    default:
      code = std::isfinite(arg.float_value()) && arg.float_value() >= 0
                 ? static_cast<std::uint64_t>(std::fmin(arg.float_value(), 0x110000))
                 : 0xFFFD;
  }
  std::string text;
  // Compared in 64 bits before narrowing, or 0x100000041 would pass for 'A'. Code 0 leaves the
  // text empty, so just the padding is written.
  if (code != 0) AppendUtf8(text, code > 0x10FFFF ? 0xFFFD : static_cast<std::uint32_t>(code));
  Spec s;
  s.left = spec.left;
  s.width = spec.width;
  RenderText(s, text);
}

}  // namespace

std::string FormatPrintf(std::string_view format, FormatArgs args) {
  return Renderer(format, args).Run();
}

}  // namespace nq
