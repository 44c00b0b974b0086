#include "host/data/sql_literals.h"

#include <array>
#include <charconv>
#include <cstdint>

#include "host/data/sql_quote.h"
#include "host/data/sqlite_statement.h"

namespace host::data {
namespace {

// ASCII classes as the C locale has them, from a table: every text is scanned per call.
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsWordStart(char c) { return IsLetter(c) || c == '_' || c == '#'; }

enum CharClass : unsigned char { kWordChar = 1, kPlain = 2 };

constexpr std::array<unsigned char, 256> MakeCharClasses() {
  std::array<unsigned char, 256> classes{};
  for (int i = 0; i < 256; ++i) {
    const char c = static_cast<char>(i);
    const bool word = IsLetter(c) || IsDigit(c) || c == '_' || c == '#' || c == '$';
    // Characters that start nothing the scanner reads (spaces, commas, brackets of calls, ...).
    const bool plain =
        !word && c != '-' && c != '/' && c != '\'' && c != '[' && c != '"' && c != '@' && c != '.';
    classes[static_cast<std::size_t>(i)] =
        static_cast<unsigned char>((word ? kWordChar : 0) | (plain ? kPlain : 0));
  }
  return classes;
}
constexpr std::array<unsigned char, 256> kCharClasses = MakeCharClasses();

bool IsWordChar(char c) { return (kCharClasses[static_cast<unsigned char>(c)] & kWordChar) != 0; }
bool IsPlain(char c) { return (kCharClasses[static_cast<unsigned char>(c)] & kPlain) != 0; }
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// Reads the text from just after the opening character to the closing one (a doubled closing
// character stands for itself); false when it is unterminated.
bool ReadQuoted(std::string_view s, std::size_t& pos, char close, std::string* content) {
  ++pos;
  for (;;) {
    const std::size_t end = s.find(close, pos);
    if (end == std::string_view::npos) return false;
    // The run up to a doubled closing character keeps one of the two.
    const bool doubled = end + 1 < s.size() && s[end + 1] == close;
    if (content) content->append(s.substr(pos, end - pos + (doubled ? 1 : 0)));
    pos = end + (doubled ? 2 : 1);
    if (!doubled) return true;
  }
}

}  // namespace

std::size_t SqlNumberEnd(std::string_view s, std::size_t pos) {
  while (pos < s.size() && (IsDigit(s[pos]) || s[pos] == '.')) ++pos;
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
    std::size_t p = pos + 1;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
    if (p < s.size() && IsDigit(s[p])) {
      pos = p;
      while (pos < s.size() && IsDigit(s[pos])) ++pos;
    }
  }
  return pos;
}

namespace {

// Text outside literals goes to the shape as it stands, in runs copied when a literal starts.
class ShapeScanner {
 public:
  ShapeScanner(std::string_view text, SqlShape& out) : s_(text), out_(out) {}

  bool Run() {
    out_.shape.clear();
    const bool read = Scan();
    out_.literals.resize(literals_);
    return read;
  }

 private:
  bool Scan() {
    if (s_.find('\0') != std::string_view::npos) return false;
    while (pos_ < s_.size()) {
      if (!Step()) return false;
    }
    Flush(pos_);
    return true;
  }

  // The next literal: the strings of the last scan's literals are reused (a text is scanned
  // per call, mostly of the same shape as the one before).
  SqlLiteral& NextLiteral(bool is_text) {
    if (literals_ == out_.literals.size()) out_.literals.emplace_back();
    SqlLiteral& literal = out_.literals[literals_++];
    literal.is_text = is_text;
    literal.value.clear();
    return literal;
  }

  char At(std::size_t pos) const { return pos < s_.size() ? s_[pos] : '\0'; }
  void Flush(std::size_t end) {
    out_.shape.append(s_.substr(run_, end - run_));
    run_ = end;
  }

  bool Step() {
    const char c = s_[pos_];
    const char next = At(pos_ + 1);
    if (c == '-' && next == '-') {
      const std::size_t end = s_.find('\n', pos_);
      pos_ = end == std::string_view::npos ? s_.size() : end;
    } else if (c == '/' && next == '*') {
      const std::size_t end = s_.find("*/", pos_ + 2);
      if (end == std::string_view::npos) return false;
      pos_ = end + 2;
    } else if (c == '\'' || ((c == 'N' || c == 'n') && next == '\'')) {
      return ReadText(c == '\'' ? pos_ : pos_ + 1);
    } else if (c == '[' || c == '"') {
      return ReadQuoted(s_, pos_, c == '[' ? ']' : '"', nullptr);
    } else if (c == '@' || IsWordStart(c)) {
      ++pos_;
      while (pos_ < s_.size() && IsWordChar(s_[pos_])) ++pos_;
    } else if (IsDigit(c) || (c == '.' && IsDigit(next))) {
      ReadNumber();
    } else {
      ++pos_;
      while (pos_ < s_.size() && IsPlain(s_[pos_])) ++pos_;
    }
    return true;
  }

  bool ReadText(std::size_t quote) {
    Flush(quote);
    pos_ = quote;
    if (!ReadQuoted(s_, pos_, '\'', &NextLiteral(true).value)) return false;
    out_.shape += "''";
    run_ = pos_;
    return true;
  }

  void ReadNumber() {
    Flush(pos_);
    const std::size_t end = SqlNumberEnd(s_, pos_);
    NextLiteral(false).value.assign(s_.substr(pos_, end - pos_));
    out_.shape += '0';
    pos_ = run_ = end;
  }

  std::string_view s_;
  SqlShape& out_;
  std::size_t pos_ = 0;
  std::size_t run_ = 0;       // start of the text not yet in the shape
  std::size_t literals_ = 0;  // read so far
};

}  // namespace

bool ScanSqlShape(std::string_view text, SqlShape& out) { return ShapeScanner(text, out).Run(); }

bool IsBindableNumber(std::string_view text) {
  if (AllDigits(text)) return text.size() <= 18;
  std::size_t pos = 0;
  int digits = 0;
  int points = 0;
  for (; pos < text.size() && (IsDigit(text[pos]) || text[pos] == '.'); ++pos) {
    if (text[pos] == '.') {
      ++points;
    } else {
      ++digits;
    }
  }
  if (digits == 0 || digits > 15 || points > 1) return false;
  if (pos == text.size()) return true;
  if (text[pos] != 'e' && text[pos] != 'E') return false;
  ++pos;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  const std::string_view exponent = text.substr(pos);
  return AllDigits(exponent) && exponent.size() <= 2;
}

namespace {

// The double nearest to a number as written. Digits with one point and at most 15 digits in
// all are exact integers over an exact power of ten, whose quotient IEEE rounds correctly;
// other forms go through from_chars (not strtod: the point must not follow the locale).
double DecimalValue(std::string_view text) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::int64_t digits = 0;
  int count = 0;
  int decimals = -1;  // none before a point
  for (char c : text) {
    if (c == '.' && decimals < 0) {
      decimals = 0;
    } else if (IsDigit(c) && count < 15) {
      digits = digits * 10 + (c - '0');
      ++count;
      if (decimals >= 0) ++decimals;
    } else {
      double number = 0;
      std::from_chars(text.data(), text.data() + text.size(), number);
      return number;
    }
  }
  return static_cast<double>(digits) / kPowersOfTen[decimals < 0 ? 0 : decimals];
}

}  // namespace

void BindLiterals(Statement& statement, const ParameterizedStatement& parameterized,
                  const std::vector<SqlLiteral>& literals) {
  int index = 0;
  for (const ParameterizedStatement::Slot& slot : parameterized.slots) {
    const SqlLiteral& literal = literals.at(slot.literal);
    ++index;
    if (literal.is_text) {
      statement.BindKeptText(index, literal.value);
    } else if (AllDigits(literal.value)) {
      std::int64_t number = 0;
      std::from_chars(literal.value.data(), literal.value.data() + literal.value.size(), number);
      statement.Bind(index, number);
    } else {
      statement.Bind(index, DecimalValue(literal.value));
    }
  }
}

std::string RenderWithLiterals(const ParameterizedStatement& parameterized,
                               const std::vector<SqlLiteral>& literals) {
  std::string out;
  std::size_t from = 0;
  for (const ParameterizedStatement::Slot& slot : parameterized.slots) {
    out.append(parameterized.sql, from, slot.offset - from);
    const SqlLiteral& literal = literals.at(slot.literal);
    out += literal.is_text ? QuoteSqlText(literal.value) : literal.value;
    from = slot.offset + slot.length;
  }
  out.append(parameterized.sql, from, std::string::npos);
  return out;
}

}  // namespace host::data
