/*
 * Turns SQL text with server forms such as TOP, CONVERT dates and + between texts into statements
 * SQLite can run, and caches the results. The text is cut into tokens, checked to be one statement
 * or a row-count bracket, edited in place by a fixed sequence of passes and rendered back to text.
 * Literals keep the index they got while being read, which shows afterwards which of them came
 * through unchanged and may become parameters; the others are pinned. RewriteCache finds a result
 * again by text, or by shape and pinned values. Forms that a pass recognises but cannot translate
 * throw SqlRewriteError.
 */
#include "host/data/sql_dialect.h"

#include <cctype>
#include <cstdio>
#include <optional>

#include "host/data/exact_aggregates.h"
#include "host/data/sql_quote.h"
#include "platform/ole_date.h"

namespace host::data {
namespace {

// A Word is written bare and may be a keyword; a Name came in brackets, double quotes or with a
// leading @ and is never taken for a keyword. So [Order] stays a column while ORDER starts a
// clause.
enum class Kind { Word, Name, String, Number, Op, Semicolon };

// A significant token with the blanks and comments before it.
struct Token {
  Kind kind = Kind::Op;
  std::string prefix;
  std::string text;            // as written (Word, Number, Op)
  std::string value;           // Word: upper case; Name: the name; String: the content
  bool alias = false;          // String used as an alias after AS
  bool from_function = false;  // String made from a date function
  bool time_of_day = false;    // the date carried a time other than midnight
  bool assigned = false;       // a date stored into a date column (no comparison)
  // Stays -1 for tokens the passes create, so that these are never turned into parameters.
  int literal = -1;            // String, Number: index among the literals of the text
  bool pinned = false;         // the rewrite depended on the literal's value
};

struct ParsedStatement {
  std::vector<Token> tokens;
  std::string tail;
};

// ---- tokenizer ---------------------------------------------------------------------------

bool IsWordStart(char c) {
  // The cast matters: std::isalpha is undefined for a negative char, which bytes above 127 can be.
  // The # is accepted so that a name such as #tmp stays one word.
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '#';
}
bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '#' || c == '$';
}
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Holds only a reference to the text, which must outlive it. Positions and literal numbers run on
// across the semicolons, so a literal's index is unique within the whole text and not just within
// its statement.
class Tokenizer {
 public:
  explicit Tokenizer(const std::string& text) : s_(text) {}

  // Each semicolon closes a statement and opens the next, so "SELECT 1;" gives two, the second
  // without tokens. Callers have to skip the empty ones.
  std::vector<ParsedStatement> Run() {
    std::vector<ParsedStatement> statements(1);
    std::string prefix;
    while (pos_ < s_.size()) {
      if (ReadBlankOrComment(prefix)) continue;
      Token token = ReadToken();
      token.prefix = std::move(prefix);
      // A moved-from string has no specified content, so it is cleared before the next blanks are
      // collected.
      prefix.clear();
      if (token.kind == Kind::Semicolon) {
        statements.back().tail = token.prefix;
        statements.emplace_back();
        continue;
      }
      statements.back().tokens.push_back(std::move(token));
    }
    statements.back().tail = prefix;
    return statements;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    // Positions are reported from 1. For an unterminated literal the position is the end of the
    // text, because ReadQuoted has already read that far.
    throw SqlRewriteError(what + " at position " + std::to_string(pos_ + 1));
  }

  bool ReadBlankOrComment(std::string& prefix) {
    const char c = s_[pos_];
    if (std::isspace(static_cast<unsigned char>(c))) {
      prefix += c;
      ++pos_;
      return true;
    }
    if (s_.compare(pos_, 2, "--") == 0) {
      // The comment ends before its line break, which is then read as an ordinary blank into the
      // same prefix. The break must survive in the output, or the comment would swallow the token
      // after it.
      const std::size_t end = s_.find('\n', pos_);
      const std::size_t stop = end == std::string::npos ? s_.size() : end;
      prefix += s_.substr(pos_, stop - pos_);
      pos_ = stop;
      return true;
    }
    if (s_.compare(pos_, 2, "/*") == 0) {
      const std::size_t end = s_.find("*/", pos_ + 2);
      if (end == std::string::npos) Fail("Unterminated comment");
      prefix += s_.substr(pos_, end + 2 - pos_);
      pos_ = end + 2;
      return true;
    }
    return false;
  }

  // Reads up to the closing character; a doubled closing character stands for itself.
  std::string ReadQuoted(char close, const char* what) {
    std::string content;
    ++pos_;
    while (true) {
      if (pos_ >= s_.size()) Fail(std::string("Unterminated ") + what);
      const char c = s_[pos_++];
      if (c == close) {
        // 'O''Brien' is read as O'Brien and [a]]b] as a]b. The value holds the bare content;
        // Render and QuoteNames put the quoting back.
        if (pos_ < s_.size() && s_[pos_] == close) {
          content += close;
          ++pos_;
          continue;
        }
        return content;
      }
      content += c;
    }
  }

  Token ReadToken() {
    Token token;
    const char c = s_[pos_];
    const char next = pos_ + 1 < s_.size() ? s_[pos_ + 1] : '\0';
    if (c == '\'') {
      token.kind = Kind::String;
      token.value = ReadQuoted('\'', "text literal");
    } else if ((c == 'N' || c == 'n') && next == '\'') {
      // Steps over the N so that ReadQuoted starts on the quote. This case has to come before the
      // word test, which would otherwise split N'abc' into a word and a literal.
      ++pos_;
      token.kind = Kind::String;
      token.value = ReadQuoted('\'', "text literal");
    } else if (c == '[') {
      token.kind = Kind::Name;
      token.value = ReadQuoted(']', "bracketed name");
    } else if (c == '"') {
      token.kind = Kind::Name;
      token.value = ReadQuoted('"', "quoted name");
    } else if (c == '@') {
      if (!IsWordChar(next)) Fail("Bind parameters are not accepted");
      // The @ stays part of the name, because QuoteNames recognises the names it must resolve by
      // it.
      const std::size_t start = pos_++;
      while (pos_ < s_.size() && IsWordChar(s_[pos_])) ++pos_;
      token.kind = Kind::Name;
      token.value = s_.substr(start, pos_ - start);
    } else if (IsWordStart(c)) {
      const std::size_t start = pos_;
      while (pos_ < s_.size() && IsWordChar(s_[pos_])) ++pos_;
      token.kind = Kind::Word;
      token.text = s_.substr(start, pos_ - start);
      for (char ch : token.text)
        token.value += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    } else if (IsDigit(c) || (c == '.' && IsDigit(next))) {
      // The look at the next character separates .5, which is a number, from the dot in T0.Code,
      // which is an operator. A minus sign is not part of the number: -5 is an operator and a
      // number.
      ReadNumber(token);
    } else if (c == ';') {
      ++pos_;
      token.kind = Kind::Semicolon;
    } else {
      ReadOperator(token);
    }
    // Numbers are given in reading order, so literal n is element n of the list LiteralsOf
    // collects. CanBeParameter and the cache keys rely on that match.
    if (token.kind == Kind::String || token.kind == Kind::Number) token.literal = literals_++;
    return token;
  }

  void ReadNumber(Token& token) {
    const std::size_t start = pos_;
    pos_ = SqlNumberEnd(s_, pos_);
    token.kind = Kind::Number;
    token.text = s_.substr(start, pos_ - start);
    token.value = token.text;
  }

  void ReadOperator(Token& token) {
    static const char* const kTwo[] = {"<=", ">=", "<>", "!=", "||", "==", "<<", ">>"};
    token.kind = Kind::Op;
    // Pairs are tried first; otherwise <= would be split into < and =, and the comparison passes
    // would no longer find one operator between column and literal.
    for (const char* op : kTwo) {
      if (s_.compare(pos_, 2, op) == 0) {
        token.text = op;
        pos_ += 2;
        token.value = token.text;
        return;
      }
    }
    const char c = s_[pos_];
    if (std::string_view("=<>+-*/%(),.~&|").find(c) == std::string_view::npos) {
      // Markers for bound values are refused with a message of their own. Render numbers its own
      // ?n from 1, and markers already in the text would collide with them.
      if (c == '?' || c == ':' || c == '$') Fail("Bind parameters are not accepted");
      Fail(std::string("Unexpected character '") + c + "'");
    }
    token.text = std::string(1, c);
    token.value = token.text;
    ++pos_;
  }

  const std::string& s_;
  std::size_t pos_ = 0;
  int literals_ = 0;
};

// ---- helpers -----------------------------------------------------------------------------

bool IsWord(const Token& t, const char* word) { return t.kind == Kind::Word && t.value == word; }
bool IsOp(const Token& t, const char* op) { return t.kind == Kind::Op && t.text == op; }
bool IsComparison(const Token& t) {
  if (t.kind != Kind::Op) return false;
  return t.text == "=" || t.text == "==" || t.text == "<>" || t.text == "!=" || t.text == "<" ||
         t.text == "<=" || t.text == ">" || t.text == ">=";
}

// The text is copied into value unchanged, so it must be passed in upper case for IsWord to
// recognise the token in later passes.
Token MakeWord(const std::string& text) {
  Token t;
  t.kind = Kind::Word;
  t.prefix = " ";
  t.text = text;
  t.value = text;
  return t;
}

Token MakeNumber(long long n) {
  Token t;
  t.kind = Kind::Number;
  t.prefix = " ";
  t.text = std::to_string(n);
  t.value = t.text;
  return t;
}

// Removes tokens [first, last) and keeps the blanks before them.
void Erase(std::vector<Token>& tokens, std::size_t first, std::size_t last) {
  // Copied before the erase, which destroys the token it comes from. In "SELECT TOP 5 Code" the
  // blank before TOP takes the place of the blank before Code, which gives "SELECT Code".
  std::string prefix = tokens[first].prefix;
  tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(first),
               tokens.begin() + static_cast<std::ptrdiff_t>(last));
  // When the removed tokens were the last ones, there is no token left to carry the blanks and
  // they are dropped.
  if (first >= tokens.size()) return;
  std::string& next = tokens[first].prefix;
  const bool blank = next.find_first_not_of(" \t\r\n") == std::string::npos;
  // One run of blanks is enough; comments before the removed words stay.
  next = blank && !prefix.empty() ? prefix : prefix + next;
}

// The column a name token stands for: its name, or its text for a bare word.
std::optional<std::string> ColumnName(const Token& t) {
  if (t.kind == Kind::Name) return t.value;
  if (t.kind == Kind::Word) return t.text;
  return std::nullopt;
}

// Tests the shape only: 20240231 passes, although ParseDateText would refuse it as a day that does
// not exist.
bool IsEightDigitDate(const std::string& v) {
  if (v.size() != 8) return false;
  for (char c : v) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// The day after this one would be written 100000101, nine digits that sort as text below 20240101.
// KeepTimeOfDay therefore treats it apart from NextDay.
constexpr const char* kLastStoredDay = "99991231";

// A text shaped like a date ('yyyy-...' or 'yyyymmdd ...') that is meant as one.
bool LooksLikeDate(const std::string& v) {
  // The search result 4 says that the first four characters are digits and the hyphen is the first
  // that is not. A text such as 1234-AB passes as well, so against a date column it is reported as
  // a bad date.
  if (v.size() > 4 && v[4] == '-' && std::isdigit(static_cast<unsigned char>(v[0])) &&
      v.find_first_not_of("0123456789") == 4)
    return true;
  return v.size() > 8 && v[8] == ' ' && v.find_first_not_of("0123456789") == 8;
}

struct ParsedDate {
  std::string yyyymmdd;
  bool time_of_day = false;
};

// The zero padding makes text order equal to date order: 20240105 sorts before 20240110, which is
// what lets plain text comparisons work on stored dates.
std::string StorageText(const platform::DateParts& date) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", date.year, date.month, date.day);
  return buffer;
}

// The stored date of the day after a 'YYYYMMDD' text.
std::string NextDay(const std::string& yyyymmdd) {
  // Expects eight digits. Counting in day numbers takes care of month ends and leap years:
  // 20240228 gives 20240229, and 20231231 gives 20240101.
  const int year = std::stoi(yyyymmdd.substr(0, 4));
  const int month = std::stoi(yyyymmdd.substr(4, 2));
  const int day = std::stoi(yyyymmdd.substr(6, 2));
  return StorageText(platform::CivilFromDays(platform::DaysFromCivil(year, month, day) + 1));
}

// Does not check its input; callers first confirm with DigitsAt that the characters exist and are
// digits.
int Number(const std::string& text, std::size_t pos, std::size_t len) {
  int value = 0;
  for (std::size_t i = pos; i < pos + len; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

bool DigitsAt(const std::string& text, std::size_t pos, std::size_t len) {
  if (pos + len > text.size()) return false;
  for (std::size_t i = pos; i < pos + len; ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return true;
}

// The time after a date: "HH:MM[:SS[.f]]" or "HH.MM.SS[.f]"; true when it is no midnight.
std::optional<bool> ParseTime(const std::string& t) {
  // A date without a time counts as midnight. The result has three meanings: false for midnight,
  // true for a later time, nullopt for a text that is no time.
  if (t.empty()) return false;
  if (!DigitsAt(t, 0, 2) || t.size() < 5 || (t[2] != ':' && t[2] != '.') || !DigitsAt(t, 3, 2)) {
    return std::nullopt;
  }
  bool nonzero = Number(t, 0, 2) != 0 || Number(t, 3, 2) != 0;
  // Seconds and fractions only have to be digits, colons or dots, and one digit other than 0 is
  // enough. 00:00:00.000 stays midnight, 00:00:00.500 does not.
  for (std::size_t i = 5; i < t.size(); ++i) {
    const char c = t[i];
    if (IsDigit(c)) {
      nonzero = nonzero || c != '0';
    } else if (c != ':' && c != '.') {
      return std::nullopt;
    }
  }
  return nonzero;
}

// 'YYYY-MM-DD', optionally followed by ' ', 'T' or '-' and a time; or 'YYYYMMDD' when
// `allow_compact`.
std::optional<ParsedDate> ParseDateText(const std::string& text, bool allow_compact) {
  // Trailing blanks are cut first, so a padded '2024-01-31  ' is read like the bare date and the
  // size tests below see real characters only.
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  int year = 0, month = 0, day = 0;
  std::string rest;
  if (allow_compact && DigitsAt(trimmed, 0, 8) && (trimmed.size() == 8 || trimmed[8] == ' ')) {
    year = Number(trimmed, 0, 4);
    month = Number(trimmed, 4, 2);
    day = Number(trimmed, 6, 2);
    rest = trimmed.size() > 9 ? trimmed.substr(9) : "";
  } else if (DigitsAt(trimmed, 0, 4) && trimmed.size() >= 10 && trimmed[4] == '-' &&
             DigitsAt(trimmed, 5, 2) && trimmed[7] == '-' && DigitsAt(trimmed, 8, 2)) {
    year = Number(trimmed, 0, 4);
    month = Number(trimmed, 5, 2);
    day = Number(trimmed, 8, 2);
    if (trimmed.size() > 10) {
      const char sep = trimmed[10];
      if (sep != ' ' && sep != 'T' && sep != '-') return std::nullopt;
      // For 2024-01-31T10:30 the separator at index 10 is skipped and 10:30 goes to ParseTime, so
      // the result is 20240131 with time_of_day set.
      rest = trimmed.substr(11);
    }
  } else {
    return std::nullopt;
  }
  // Shape alone is not enough: 2024-02-30 has the right form but is refused here.
  if (!platform::IsValidDate(year, month, day)) return std::nullopt;
  const std::optional<bool> time = ParseTime(rest);
  if (!time) return std::nullopt;
  platform::DateParts date;
  date.year = year;
  date.month = month;
  date.day = day;
  return ParsedDate{StorageText(date), *time};
}

// ---- the rewriting passes ----------------------------------------------------------------

class StatementRewriter {
 public:
  StatementRewriter(ParsedStatement& statement, const SqlDialectContext& context)
      : t_(statement.tokens), context_(context) {}

  // The order matters. Names are resolved before a pass looks up columns by them. Date functions
  // shrink to one literal before the date passes, which look at single tokens. Assignments come
  // before comparisons, because SET DocDate = '...' looks like a comparison. TOP and FETCH become
  // LIMIT before OrderGroups, which has to put its ORDER BY in front of it, and the row count
  // comes last so that it sees a limit already there.
  void Run(long long rowcount) {
    QuoteNames();
    RewriteDateFunctions();
    MarkAliases();
    RewriteDateAssignments();
    RewriteDateComparisons();
    RewriteAmountAggregates();
    RewriteConcatenation();
    RewriteTop();
    RewriteFetchFirst();
    OrderGroups();
    ApplyRowCount(rowcount);
  }

 private:
  // Goes by the column name alone, so a table prefix plays no part. Without a callback in the
  // context the answer is false and the date passes leave the token as it is.
  bool IsDateColumn(const Token& t) const {
    const auto name = ColumnName(t);
    return name && context_.is_date_column && context_.is_date_column(*name);
  }
  bool IsTextColumn(const Token& t) const {
    const auto name = ColumnName(t);
    return name && context_.is_text_column && context_.is_text_column(*name);
  }

  void QuoteNames() {
    for (Token& t : t_) {
      if (t.kind != Kind::Name) continue;
      std::string name = t.value;
      // Only names with a leading @ are resolved, bracketed or quoted ones included. Other names
      // keep their value and just get SQLite quoting in text, which is what Render writes.
      if (!name.empty() && name[0] == '@' && context_.resolve_table)
        name = context_.resolve_table(name);
      t.value = name;
      t.text = QuoteSqlIdentifier(name);
    }
  }

  // Index of the ')' that closes the '(' at `open`.
  std::size_t Closing(std::size_t open) const {
    int depth = 0;
    for (std::size_t i = open; i < t_.size(); ++i) {
      if (IsOp(t_[i], "(")) ++depth;
      if (IsOp(t_[i], ")") && --depth == 0) return i;
    }
    throw SqlRewriteError("Unbalanced parenthesis");
  }

  void RewriteDateFunctions() {
    for (std::size_t i = 0; i + 1 < t_.size(); ++i) {
      const Token& word = t_[i];
      if (word.kind != Kind::Word || !IsOp(t_[i + 1], "(")) continue;
      if (word.value != "CONVERT" && word.value != "TIMESTAMP_ISO" && word.value != "TIMESTAMP") {
        continue;
      }
      const std::size_t close = Closing(i + 1);
      // A copy, because the literal read from it must not depend on tokens that are erased further
      // down.
      std::vector<Token> args(t_.begin() + static_cast<std::ptrdiff_t>(i + 2),
                              t_.begin() + static_cast<std::ptrdiff_t>(close));
      const Token& literal = DateArgument(word.value, args);
      const auto date = ParseDateText(literal.value, true);
      if (!date) throw SqlRewriteError("'" + literal.value + "' is no date in " + word.text);
      // The new token has no literal index, so the literal inside the function does not occur in
      // the result and RewriteSqlWithParameters pins it. CONVERT(datetime, '20240131', 112)
      // becomes the single text '20240131'.
      Token result;
      result.kind = Kind::String;
      result.prefix = word.prefix;
      result.value = date->yyyymmdd;
      result.from_function = true;
      result.time_of_day = date->time_of_day;
      t_.erase(t_.begin() + static_cast<std::ptrdiff_t>(i + 1),
               t_.begin() + static_cast<std::ptrdiff_t>(close + 1));
      t_[i] = std::move(result);
    }
  }

  // The text argument of a date function; any other form cannot be rewritten.
  static const Token& DateArgument(const std::string& function, const std::vector<Token>& args) {
    if (function == "CONVERT") {
      // The commas are tokens too, which makes five: type, comma, text, comma, style. An
      // expression in place of the text changes the count or the kind and is refused.
      const bool ok = args.size() == 5 &&
                      (IsWord(args[0], "DATETIME") || IsWord(args[0], "DATE")) &&
                      IsOp(args[1], ",") && args[2].kind == Kind::String && IsOp(args[3], ",") &&
                      args[4].kind == Kind::Number && args[4].value == "112";
      if (!ok) throw SqlRewriteError("Only CONVERT(datetime, '<yyyymmdd>', 112) can be rewritten");
      return args[2];
    }
    if (args.size() != 1 || args[0].kind != Kind::String) {
      throw SqlRewriteError("Only " + function + "('<date>') can be rewritten");
    }
    return args[0];
  }

  void MarkAliases() {
    for (std::size_t i = 1; i < t_.size(); ++i) {
      if (t_[i].kind == Kind::String && IsWord(t_[i - 1], "AS")) {
        // In SELECT Code AS 'Item' the text names a column. Render writes it as an identifier, and
        // it is pinned because a parameter cannot stand for a name.
        t_[i].alias = true;
        t_[i].pinned = true;
      }
    }
  }

  // How a literal meets a date column: after/before a comparison operator, as a BETWEEN
  // bound, or in an IN list.
  enum class Form { Operator, LowerBound, UpperBound, InList };
  // The index of the comparison operator (or BETWEEN), whether the literal stands left of it,
  // and the form.
  struct Comparison {
    std::size_t op = 0;
    bool literal_left = false;
    Form form = Form::Operator;
  };

  // Whether the word at `at` (BETWEEN or IN, optionally after NOT) follows a date column.
  bool FollowsDateColumn(std::size_t at) const {
    // For "DocDate NOT IN" the step back over NOT puts the column directly before the position
    // again.
    if (at >= 1 && IsWord(t_[at - 1], "NOT")) --at;
    return at >= 1 && IsDateColumn(t_[at - 1]);
  }

  // The literal at i inside "col [NOT] IN ('..', '..')". Literals are asked in their order: the
  // answer for one holds for the next of its list, so that a long list is walked once.
  bool InDateList(std::size_t i) const {
    // The remembered answer is tied to token positions. It holds because RewriteDateComparisons
    // changes tokens but neither inserts nor removes any while it walks.
    if (i >= 2 && last_list_literal_ == i - 2 && IsOp(t_[i - 1], ",")) {
      last_list_literal_ = i;
      return last_in_date_list_;
    }
    // Walks back two tokens at a time, literal and comma, to the first literal of the list. For
    // the third literal of DocDate IN ('a','b','c') k ends on 'a', with the parenthesis at k - 1
    // and IN at k - 2.
    std::size_t k = i;
    while (k >= 2 && IsOp(t_[k - 1], ",") && t_[k - 2].kind == Kind::String) k -= 2;
    last_list_literal_ = i;
    last_in_date_list_ =
        k >= 2 && IsOp(t_[k - 1], "(") && IsWord(t_[k - 2], "IN") && FollowsDateColumn(k - 2);
    return last_in_date_list_;
  }

  std::optional<Comparison> FindDateComparison(std::size_t i) const {
    // In T0.DocDate >= '...' the token two before the literal is DocDate, the last part of the
    // qualified name, so the prefix needs no handling on this side.
    if (i >= 2 && IsComparison(t_[i - 1]) && IsDateColumn(t_[i - 2])) {
      return Comparison{i - 1, false, Form::Operator};
    }
    if (i >= 2 && IsWord(t_[i - 1], "BETWEEN") && FollowsDateColumn(i - 1)) {
      return Comparison{i - 1, false, Form::LowerBound};
    }
    // The upper bound is found by its distance: AND, the lower literal and BETWEEN stand at i - 1,
    // i - 2 and i - 3. The AND of an ordinary condition has no BETWEEN there and does not match.
    if (i >= 4 && IsWord(t_[i - 1], "AND") && t_[i - 2].kind == Kind::String &&
        IsWord(t_[i - 3], "BETWEEN") && FollowsDateColumn(i - 3)) {
      return Comparison{i - 3, false, Form::UpperBound};
    }
    // The op index only fills the field here; KeepTimeOfDay returns for a list before it reads an
    // operator.
    if (InDateList(i)) return Comparison{i, false, Form::InList};
    if (i + 2 < t_.size() && IsComparison(t_[i + 1])) {
      // With the literal on the left the column follows the operator, so T0.DocDate has to be
      // walked to its last part before the name is tested.
      std::size_t k = i + 2;
      while (k + 2 < t_.size() && IsOp(t_[k + 1], ".")) k += 2;
      if (IsDateColumn(t_[k])) return Comparison{i + 1, true, Form::Operator};
    }
    return std::nullopt;
  }

  // Gives the operator for swapped sides: '20240131' < DocDate says the same as DocDate >
  // '20240131'. Equality and inequality read the same both ways.
  static std::string Mirror(const std::string& op) {
    if (op == "<") return ">";
    if (op == "<=") return ">=";
    if (op == ">") return "<";
    if (op == ">=") return "<=";
    return op;
  }

  void RewriteDateComparisons() {
    for (std::size_t i = 0; i < t_.size(); ++i) {
      Token& literal = t_[i];
      if (literal.kind != Kind::String || literal.alias) continue;
      const auto comparison = FindDateComparison(i);
      if (!comparison) continue;
      // Pinned even if nothing changes below. Whether the value is a date and carries a time
      // decides the rewrite, so the result for one value must not be reused for another.
      literal.pinned = true;
      // Already converted by the assignment pass. Its = stores a value and must not be treated as
      // a comparison.
      if (literal.assigned) continue;
      if (!literal.from_function) {
        if (IsEightDigitDate(literal.value)) continue;
        const auto date = ParseDateText(literal.value, true);
        if (!date) {
          // A text shaped like a date but not valid, such as 2024-02-30, is an error. Other texts,
          // such as abc, are left to compare as they are.
          if (LooksLikeDate(literal.value))
            throw SqlRewriteError("'" + literal.value + "' is no date");
          continue;
        }
        literal.value = date->yyyymmdd;
        literal.time_of_day = date->time_of_day;
      }
      if (literal.time_of_day) KeepTimeOfDay(literal, *comparison);
    }
  }

  // A stored date has no time: col < day+time means col <= day, col >= day+time means
  // col > day, and col = day+time holds for no date. Of BETWEEN bounds, the lower one moves
  // to the next day and the upper one stays; in an IN list the value matches no date.
  void KeepTimeOfDay(Token& literal, const Comparison& comparison) {
    switch (comparison.form) {
      case Form::LowerBound:
        // After the last day there is no stored date: a text above every 'YYYYMMDD'.
        literal.value =
            literal.value == kLastStoredDay ? literal.value + " time" : NextDay(literal.value);
        return;
      case Form::UpperBound:
        return;
      case Form::InList:
        // The suffix gives 20240131 time, which is equal to no eight-digit text, so this entry of
        // the list matches nothing.
        literal.value += " time";
        return;
      case Form::Operator:
        break;
    }
    Token& op = t_[comparison.op];
    // The rule is applied as if the column stood on the left, then turned back. For '2024-01-31
    // 10:00' > DocDate the operator > mirrors to <, becomes <= and mirrors back, which gives
    // '20240131' >= DocDate.
    const std::string as_column_op = comparison.literal_left ? Mirror(op.text) : op.text;
    std::string replaced = as_column_op;
    if (as_column_op == "<") replaced = "<=";
    if (as_column_op == ">=") replaced = ">";
    if (as_column_op == "=" || as_column_op == "==" || as_column_op == "<>" ||
        as_column_op == "!=") {
      literal.value += " time";  // matches no stored date
      return;
    }
    // Only text is updated; value keeps the old operator. IsOp, IsComparison and Render read text,
    // so later code should not use value for operators.
    op.text = comparison.literal_left ? Mirror(replaced) : replaced;
  }

  // ---- dates assigned to date columns (SET, VALUES) ----

  // A literal stored into a date column becomes the stored date; '' the null date.
  void ConvertAssignedDate(Token& value, const std::string& column) {
    // The value may turn into NULL, a date or an error, so a result made for one value does not
    // fit another.
    value.pinned = true;
    if (value.kind == Kind::String && !value.from_function &&
        value.value.find_first_not_of(' ') == std::string::npos) {
      // The token becomes a word but keeps its literal index. Being pinned, it is still written as
      // NULL and not as a parameter.
      value.kind = Kind::Word;
      value.text = value.value = "NULL";
      return;
    }
    std::optional<ParsedDate> date;
    // A date function has already been reduced to a checked YYYYMMDD text, so it is taken over
    // without parsing it again.
    if (value.kind == Kind::String && value.from_function) {
      date = ParsedDate{value.value, false};
    } else if (value.kind == Kind::String) {
      date = ParseDateText(value.value, true);
    } else if (IsEightDigitDate(value.text)) {
      date = ParseDateText(value.text, true);
    }
    if (!date) {
      throw SqlRewriteError("'" + (value.kind == Kind::String ? value.value : value.text) +
                            "' is no date for the date column " + column);
    }
    value.kind = Kind::String;
    value.value = date->yyyymmdd;
    value.time_of_day = false;
    value.assigned = true;
  }

  // The value [first, last) of a date column: converted when it is a single literal.
  void ConvertAssignedValue(std::size_t first, std::size_t last, const std::string& column) {
    // More than one token means an expression, for instance a function call or a signed number; it
    // is left as written.
    if (last != first + 1) return;
    Token& value = t_[first];
    if (value.kind == Kind::String || value.kind == Kind::Number)
      ConvertAssignedDate(value, column);
  }

  // End of the expression starting at `from`: the next top-level ',' or `)`, a clause word, or
  // the end.
  std::size_t ExpressionEnd(std::size_t from) const {
    int depth = 0;
    for (std::size_t k = from; k < t_.size(); ++k) {
      if (IsOp(t_[k], "(")) ++depth;
      // The closing parenthesis of the surrounding list ends the expression, because depth is then
      // still 0. Otherwise it closes an inner one and depth drops by one, so the commas in F(1, 2)
      // do not split the value.
      if (IsOp(t_[k], ")") && depth-- == 0) return k;
      if (depth != 0) continue;
      if (IsOp(t_[k], ",") || IsWord(t_[k], "WHERE") || IsWord(t_[k], "FROM") ||
          IsWord(t_[k], "RETURNING") || IsWord(t_[k], "ORDER") || IsWord(t_[k], "LIMIT"))
        return k;
    }
    return t_.size();
  }

  void RewriteDateAssignments() {
    // The check for a missing callback also covers RewriteDatesInValues, which calls
    // is_date_column directly.
    if (t_.empty() || !context_.is_date_column) return;
    if (IsWord(t_[0], "UPDATE")) RewriteDatesInSet();
    if (IsWord(t_[0], "INSERT") || IsWord(t_[0], "REPLACE")) RewriteDatesInValues();
  }

  void RewriteDatesInSet() {
    // Without a SET the search returns the end, the start lies past it and the loop does not run.
    // Otherwise k is on the first column name.
    std::size_t k = FindTopLevel(1, {"SET"}) + 1;
    while (k + 1 < t_.size()) {
      while (k + 2 < t_.size() && IsOp(t_[k + 1], ".")) k += 2;  // alias.column
      if (!IsOp(t_[k + 1], "=")) return;                         // (a, b) = ... and the like
      const std::size_t end = ExpressionEnd(k + 2);
      if (IsDateColumn(t_[k])) ConvertAssignedValue(k + 2, end, *ColumnName(t_[k]));
      // A comma leads to the next assignment; WHERE, RETURNING or the end of the tokens finishes
      // the list. In SET A = 1, DocDate = '2024-01-31' WHERE ... the loop runs twice.
      if (end >= t_.size() || !IsOp(t_[end], ",")) return;
      k = end + 1;
    }
  }

  // The columns an INSERT names, from its column list or the table's columns; `values` is set
  // to the VALUES word (or the end).
  std::vector<std::string> InsertColumns(std::size_t& values) const {
    std::vector<std::string> columns;
    values = FindTopLevel(0, {"VALUES", "SELECT", "DEFAULT"});
    const std::size_t into = FindTopLevel(0, {"INTO"});
    std::size_t k = into + 1;
    // When INTO is missing its index is the token count, so this returns an empty list and the
    // VALUES pass does nothing.
    if (k >= values) return columns;
    while (k + 2 < values && IsOp(t_[k + 1], ".")) k += 2;  // schema.table
    const auto table = ColumnName(t_[k]);
    if (!table) return columns;
    if (k + 1 < values && IsOp(t_[k + 1], "(")) {
      const std::size_t close = Closing(k + 1);
      // Commas give no column name, so the list holds just the names. Their positions match the
      // positions of the values in each row.
      for (std::size_t c = k + 2; c < close; ++c) {
        if (const auto name = ColumnName(t_[c])) columns.push_back(*name);
      }
    } else if (context_.table_columns) {
      columns = context_.table_columns(*table);
    }
    return columns;
  }

  void RewriteDatesInValues() {
    std::size_t values = 0;
    const std::vector<std::string> columns = InsertColumns(values);
    if (values >= t_.size() || !IsWord(t_[values], "VALUES") || columns.empty()) return;
    std::size_t k = values + 1;
    while (k < t_.size() && IsOp(t_[k], "(")) {
      const std::size_t close = Closing(k);
      std::size_t first = k + 1;
      // The counter advances for expressions too, which keeps values and columns aligned.
      // ExpressionEnd returns close for the last value, so first becomes close + 1 and ends the
      // loop.
      for (std::size_t column = 0; first <= close; ++column) {
        const std::size_t end = ExpressionEnd(first);
        const bool literal =
            end == first + 1 && (t_[first].kind == Kind::String || t_[first].kind == Kind::Number);
        if (literal && column < columns.size() && context_.is_date_column(columns[column]))
          ConvertAssignedValue(first, end, columns[column]);
        first = end + 1;
      }
      k = close + 1;
      // Steps over the comma between rows, so INSERT ... VALUES (...), (...) has the dates of each
      // row converted.
      if (k < t_.size() && IsOp(t_[k], ",")) ++k;
    }
  }

  // ---- exact aggregates over amounts ----

  bool IsAmountColumn(const Token& t) const {
    const auto name = ColumnName(t);
    return name && context_.is_amount_column && context_.is_amount_column(*name);
  }

  bool NamesAmountColumn(std::size_t first, std::size_t last) const {
    for (std::size_t k = first; k < last; ++k) {
      // A name directly before a parenthesis is a function call. Without this test a function
      // sharing its name with an amount column would count as one.
      const bool function = k + 1 < last && IsOp(t_[k + 1], "(");
      if (!function && IsAmountColumn(t_[k])) return true;
    }
    return false;
  }

  void RewriteAmountAggregates() {
    for (std::size_t i = 0; i + 1 < t_.size(); ++i) {
      Token& word = t_[i];
      if (word.kind != Kind::Word || !IsOp(t_[i + 1], "(")) continue;
      // After a dot the word is the second part of a qualified name and not a bare function call.
      if (i > 0 && IsOp(t_[i - 1], ".")) continue;
      const char* exact = word.value == "SUM"     ? kExactSum
                          : word.value == "TOTAL" ? kExactTotal
                          : word.value == "AVG"   ? kExactAvg
                                                  : nullptr;
      // Aggregates whose argument names no amount column keep SQLite's own function. Only the name
      // is replaced; the argument tokens stay in place.
      if (exact == nullptr || !NamesAmountColumn(i + 2, Closing(i + 1))) continue;
      word.text = word.value = exact;
    }
  }

  // Tells a joining + from a sign. After an operand such as Code, 'a' or a closing parenthesis it
  // joins; after a keyword such as SELECT or THEN it belongs to the number that follows.
  bool EndsOperand(const Token& t) const {
    if (t.kind == Kind::String || t.kind == Kind::Number || t.kind == Kind::Name) return true;
    if (IsOp(t, ")")) return true;
    if (t.kind != Kind::Word) return false;
    static const char* const kKeywords[] = {
        "SELECT",  "WHERE",  "AND",    "OR",       "NOT",    "ON",  "SET", "BY",
        "WHEN",    "THEN",   "ELSE",   "CASE",     "AS",     "IN",  "IS",  "LIKE",
        "BETWEEN", "HAVING", "VALUES", "DISTINCT", "RETURN", "TOP", "ALL"};
    for (const char* k : kKeywords) {
      if (t.value == k) return false;
    }
    return true;
  }

  // Looks only at the neighbours of each plus sign. A text literal on either side is enough; two
  // columns must both be text columns. In CardCode + ' ' + CardName both signs touch the literal
  // and become ||, while a plus between two numeric columns remains an addition.
  void RewriteConcatenation() {
    for (std::size_t i = 1; i + 1 < t_.size(); ++i) {
      if (!IsOp(t_[i], "+") || !EndsOperand(t_[i - 1])) continue;
      const Token& before = t_[i - 1];
      // Moves from the table prefix to the column, so that for T1.CardName the name CardName is
      // tested and not T1.
      std::size_t k = i + 1;
      while (k + 2 < t_.size() && IsOp(t_[k + 1], ".")) k += 2;
      const Token& after = t_[i + 1].kind == Kind::String ? t_[i + 1] : t_[k];
      const bool text = before.kind == Kind::String || t_[i + 1].kind == Kind::String ||
                        (IsTextColumn(before) && IsTextColumn(after));
      if (text) t_[i].text = "||";
    }
  }

  // End of the SELECT that starts at `select`: the ')' closing its parentheses or the end.
  std::size_t SelectEnd(std::size_t select) const {
    int depth = 0;
    for (std::size_t k = select + 1; k < t_.size(); ++k) {
      if (IsOp(t_[k], "(")) ++depth;
      if (IsOp(t_[k], ")")) {
        if (depth == 0) return k;
        --depth;
      }
      if (depth == 0 &&
          (IsWord(t_[k], "UNION") || IsWord(t_[k], "EXCEPT") || IsWord(t_[k], "INTERSECT"))) {
        // SQLite applies a LIMIT at the end of a compound to the combined rows, not to the one
        // SELECT that had the TOP, so the rows would differ.
        throw SqlRewriteError("A row limit in a compound SELECT cannot be rewritten");
      }
    }
    return t_.size();
  }

  bool HasLimit(std::size_t select, std::size_t end) const {
    int depth = 0;
    // Counts parentheses so that the LIMIT of a subquery is not mistaken for one of this SELECT.
    for (std::size_t k = select + 1; k < end; ++k) {
      if (IsOp(t_[k], "(")) ++depth;
      if (IsOp(t_[k], ")")) --depth;
      if (depth == 0 && IsWord(t_[k], "LIMIT")) return true;
    }
    return false;
  }

  void InsertLimit(std::size_t at, long long n) {
    // Both new tokens are without a literal index, so a row limit is written as a plain number.
    // The insertion shifts later indexes by two and invalidates references into the tokens.
    t_.insert(t_.begin() + static_cast<std::ptrdiff_t>(at), {MakeWord("LIMIT"), MakeNumber(n)});
  }

  static long long RowNumber(const Token& t) {
    // At most nine digits are accepted, so the conversion cannot overflow; 1.5 fails because of
    // its dot.
    if (t.kind != Kind::Number || t.value.find_first_not_of("0123456789") != std::string::npos ||
        t.value.size() > 9) {
      throw SqlRewriteError("A row limit must be a whole number");
    }
    return std::stoll(t.value);
  }

  // Handles nested SELECTs as well, since the loop visits each SELECT word. SELECT DISTINCT TOP 5
  // Code FROM OITM ORDER BY Code becomes SELECT DISTINCT Code FROM OITM ORDER BY Code LIMIT 5, and
  // a subquery gets its LIMIT just before its closing parenthesis.
  void RewriteTop() {
    for (std::size_t i = 0; i < t_.size(); ++i) {
      if (!IsWord(t_[i], "SELECT")) continue;
      std::size_t j = i + 1;
      if (j < t_.size() && (IsWord(t_[j], "DISTINCT") || IsWord(t_[j], "ALL"))) ++j;
      if (j >= t_.size() || !IsWord(t_[j], "TOP")) continue;
      std::size_t last = j + 1;  // one past the TOP clause
      long long n = 0;
      if (last < t_.size() && IsOp(t_[last], "(")) {
        if (last + 2 >= t_.size() || !IsOp(t_[last + 2], ")")) {
          throw SqlRewriteError("Only TOP n or TOP (n) can be rewritten");
        }
        n = RowNumber(t_[last + 1]);
        last += 3;
      } else if (last < t_.size()) {
        n = RowNumber(t_[last]);
        last += 1;
      } else {
        throw SqlRewriteError("TOP without a row count");
      }
      if (last < t_.size() && (IsWord(t_[last], "PERCENT") || IsWord(t_[last], "WITH"))) {
        throw SqlRewriteError("TOP ... PERCENT / WITH TIES cannot be rewritten");
      }
      // Erased first, because SelectEnd returns an index that the removal would shift. The count
      // leaves the token list with its literal index and is therefore pinned: TOP 5 and TOP 10
      // never share a result.
      Erase(t_, j, last);
      const std::size_t end = SelectEnd(i);
      if (HasLimit(i, end)) throw SqlRewriteError("TOP together with another row limit");
      InsertLimit(end, n);
    }
  }

  void RewriteFetchFirst() {
    for (std::size_t i = 0; i < t_.size(); ++i) {
      if (!IsWord(t_[i], "FETCH")) continue;
      std::size_t k = i + 1;
      if (k >= t_.size() || !(IsWord(t_[k], "FIRST") || IsWord(t_[k], "NEXT"))) {
        throw SqlRewriteError("Only FETCH FIRST n ROWS ONLY can be rewritten");
      }
      ++k;
      // The number may be left out: FETCH FIRST ROW ONLY means one row.
      long long n = 1;
      if (k < t_.size() && t_[k].kind == Kind::Number) n = RowNumber(t_[k++]);
      if (k >= t_.size() || !(IsWord(t_[k], "ROW") || IsWord(t_[k], "ROWS"))) {
        throw SqlRewriteError("Only FETCH FIRST n ROWS ONLY can be rewritten");
      }
      ++k;
      if (k >= t_.size() || !IsWord(t_[k], "ONLY")) {
        throw SqlRewriteError("Only FETCH FIRST n ROWS ONLY can be rewritten");
      }
      // Saved because Erase drops the blanks when FETCH ends the statement. Putting them on LIMIT
      // also keeps a comment that stood before FETCH.
      const std::string prefix = t_[i].prefix;
      Erase(t_, i, k + 1);
      InsertLimit(i, n);
      t_[i].prefix = prefix;
    }
  }

  // Position of a top-level word after `from`, or the end.
  std::size_t FindTopLevel(std::size_t from, std::initializer_list<const char*> words) const {
    // Depth counts from the starting token, which is itself tested. Words inside parentheses
    // opened after it are passed over, so a GROUP in a subquery is not found from the outer
    // SELECT.
    int depth = 0;
    for (std::size_t k = from; k < t_.size(); ++k) {
      if (IsOp(t_[k], "(")) ++depth;
      if (IsOp(t_[k], ")")) --depth;
      if (depth != 0) continue;
      for (const char* w : words) {
        if (IsWord(t_[k], w)) return k;
      }
    }
    return t_.size();
  }

  // SQL promises no row order without ORDER BY, so a grouped SELECT that has none gets its group
  // list as the order. ... GROUP BY CardCode HAVING COUNT(*) > 1 LIMIT 5 receives ORDER BY
  // CardCode between HAVING and LIMIT. Statements with their own order and compound SELECTs are
  // left alone.
  void OrderGroups() {
    if (t_.empty() || !IsWord(t_[0], "SELECT")) return;
    const std::size_t group = FindTopLevel(0, {"GROUP"});
    if (group + 1 >= t_.size() || !IsWord(t_[group + 1], "BY")) return;
    if (FindTopLevel(0, {"ORDER", "UNION", "EXCEPT", "INTERSECT"}) != t_.size()) return;
    const std::size_t list_end = FindTopLevel(group + 2, {"HAVING", "LIMIT", "WINDOW"});
    std::vector<Token> order{MakeWord("ORDER"), MakeWord("BY")};
    // The copies keep their literal indexes. A literal in the group list then occurs twice in the
    // result, which makes RewriteSqlWithParameters pin it.
    order.insert(order.end(), t_.begin() + static_cast<std::ptrdiff_t>(group + 2),
                 t_.begin() + static_cast<std::ptrdiff_t>(list_end));
    if (order.size() == 2) return;
    order[2].prefix = " ";
    // ORDER BY has to stand before LIMIT; without a LIMIT this is the end of the statement.
    const std::size_t at = FindTopLevel(group, {"LIMIT"});
    t_.insert(t_.begin() + static_cast<std::ptrdiff_t>(at), order.begin(), order.end());
  }

  void ApplyRowCount(long long rowcount) {
    // A count of 0 means no limit, which is also the state when the text has no SET ROWCOUNT.
    if (rowcount <= 0 || t_.empty()) return;
    if (IsWord(t_[0], "SELECT")) {
      if (!HasLimit(0, t_.size())) InsertLimit(t_.size(), rowcount);
      return;
    }
    throw SqlRewriteError("SET ROWCOUNT cannot be applied to this statement");
  }

  // A reference to the statement's own tokens: the passes edit them in place, and the caller
  // renders the same statement afterwards.
  std::vector<Token>& t_;
  const SqlDialectContext& context_;
  // The literal InDateList answered last and its answer.
  mutable std::size_t last_list_literal_ = static_cast<std::size_t>(-1);
  mutable bool last_in_date_list_ = false;
};

// The statement's text; a literal whose index is set in `parameters` becomes the next ?n.
ParameterizedStatement Render(const ParsedStatement& statement,
                              const std::vector<bool>& parameters) {
  ParameterizedStatement result;
  std::string& out = result.sql;
  for (const Token& t : statement.tokens) {
    out += t.prefix;
    const auto literal = static_cast<std::size_t>(t.literal);
    if (t.literal >= 0 && literal < parameters.size() && parameters[literal]) {
      const std::string name = "?" + std::to_string(result.slots.size() + 1);
      // The offset is taken before the name is added, so it points at the question mark. The third
      // field ties the slot to the text's literal whose value belongs there.
      result.slots.push_back({out.size(), name.size(), literal});
      out += name;
    } else if (t.kind == Kind::String) {
      out += t.alias ? QuoteSqlIdentifier(t.value) : QuoteSqlText(t.value);
    } else {
      out += t.text;
    }
  }
  const std::size_t first = out.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  // The end is trimmed before the start, because first is an index into the untrimmed text.
  out.erase(out.find_last_not_of(" \t\r\n") + 1);
  out.erase(0, first);
  // Offsets were counted with the leading blanks. With two blanks cut, a slot at 30 moves to 28.
  for (ParameterizedStatement::Slot& slot : result.slots) slot.offset -= first;
  return result;
}

// With an empty parameter list the literals are all written into the text.
std::string Render(const ParsedStatement& statement) { return Render(statement, {}).sql; }

// ---- literals as parameters ----------------------------------------------------------------

bool IsDataStatement(const std::vector<Token>& t) {
  static const char* const kWords[] = {"SELECT", "INSERT", "UPDATE", "DELETE", "REPLACE", "WITH"};
  if (t.empty()) return false;
  for (const char* word : kWords) {
    if (IsWord(t[0], word)) return true;
  }
  return false;
}

// Clauses whose literals stay literals: result columns (a literal names its column), FROM,
// ORDER BY and GROUP BY (a number is a column's position), row limits, RETURNING, windows.
bool StartsFixedClause(const Token& t) {
  static const char* const kWords[] = {"SELECT", "FROM",      "ORDER",  "GROUP",     "LIMIT",
                                       "OFFSET", "RETURNING", "WINDOW", "PARTITION", "INTO"};
  for (const char* word : kWords) {
    if (IsWord(t, word)) return true;
  }
  return false;
}

bool StartsValueClause(const Token& t) {
  static const char* const kWords[] = {"WHERE", "HAVING", "ON", "SET", "VALUES"};
  for (const char* word : kWords) {
    if (IsWord(t, word)) return true;
  }
  return false;
}

// Per token: whether a literal there means the same as a parameter of its value. Parentheses
// inside a fixed clause stay fixed.
std::vector<bool> ParameterPlaces(const std::vector<Token>& t) {
  // A frame stands for one level of parentheses. In SELECT 'a' FROM T WHERE B = 5 the SELECT makes
  // the frame fixed, so 'a' stays, and WHERE releases it, so 5 may be a parameter. A subquery in
  // FROM starts with inside_fixed set, and there even a literal after WHERE stays fixed.
  std::vector<bool> places(t.size(), false);
  if (!IsDataStatement(t)) return places;
  struct Frame {
    bool fixed = false;
    bool inside_fixed = false;
  };
  std::vector<Frame> frames(1);
  for (std::size_t i = 0; i < t.size(); ++i) {
    // A copy, because push_back may move the frames while the values are still being read.
    const Frame frame = frames.back();
    if (IsOp(t[i], "(")) {
      frames.push_back({frame.fixed, frame.fixed || frame.inside_fixed});
    } else if (IsOp(t[i], ")")) {
      // The base frame is never removed, so frames.back() stays valid even with a surplus closing
      // parenthesis.
      if (frames.size() > 1) frames.pop_back();
    } else if (StartsFixedClause(t[i])) {
      frames.back().fixed = true;
    } else if (StartsValueClause(t[i])) {
      frames.back().fixed = false;
    } else if (t[i].literal >= 0) {
      places[i] = !frame.fixed && !frame.inside_fixed;
    }
  }
  return places;
}

// A literal written against a word or another literal (X'0A', 1e) stays as it is.
bool Glued(const std::vector<Token>& t, std::size_t i) {
  const bool before = t[i].prefix.empty() && i > 0 && t[i - 1].kind != Kind::Op;
  const bool after = i + 1 < t.size() && t[i + 1].prefix.empty() && t[i + 1].kind != Kind::Op;
  return before || after;
}

// Whether the literal stands unchanged where a parameter may stand, and its value never
// decided the rewrite.
bool CanBeParameter(const std::vector<Token>& t, std::size_t i, const std::vector<bool>& places,
                    const SqlLiteral& original) {
  const Token& token = t[i];
  // Even a literal with an unchanged value is refused when pinned, since another value in its
  // place could have led to a different rewrite.
  if (!places[i] || token.pinned || Glued(t, i)) return false;
  if (token.kind == Kind::String) return original.is_text && token.value == original.value;
  return token.kind == Kind::Number && !original.is_text && token.text == original.value &&
         IsBindableNumber(token.text);
}

std::vector<SqlLiteral> LiteralsOf(const std::vector<ParsedStatement>& statements) {
  std::vector<SqlLiteral> literals;
  // Has to run before the passes, which erase, convert and copy literals. The number of a SET
  // ROWCOUNT is included; it never reaches a rewritten statement and so ends up pinned.
  for (const ParsedStatement& statement : statements) {
    for (const Token& t : statement.tokens) {
      if (t.literal < 0) continue;
      const bool text = t.kind == Kind::String;
      literals.push_back({text, text ? t.value : t.text});
    }
  }
  return literals;
}

// SET ROWCOUNT n: the row count, or nullopt for any other statement.
std::optional<long long> RowCountDirective(const ParsedStatement& statement) {
  const auto& t = statement.tokens;
  // A statement that is no SET ROWCOUNT gives nullopt, while one that starts like it but is
  // malformed throws. The caller can therefore treat nullopt as an ordinary statement.
  if (t.size() < 2 || !IsWord(t[0], "SET") || !IsWord(t[1], "ROWCOUNT")) return std::nullopt;
  if (t.size() != 3 || t[2].kind != Kind::Number) {
    throw SqlRewriteError("Only SET ROWCOUNT n can be rewritten");
  }
  const std::string& n = t[2].value;
  if (n.find_first_not_of("0123456789") != std::string::npos || n.size() > 9) {
    throw SqlRewriteError("SET ROWCOUNT needs a whole number");
  }
  return std::stoll(n);
}

// BEGIN, COMMIT, ROLLBACK, SAVEPOINT ... would end or nest the company's transactions behind
// its back.
void RefuseTransactionControl(const ParsedStatement& statement) {
  static const char* const kWords[] = {"BEGIN",    "COMMIT",    "END",
                                       "ROLLBACK", "SAVEPOINT", "RELEASE"};
  // Needs at least one token, so empty statements must be skipped before the call. Only the first
  // word is tested, which leaves the END of a CASE expression alone.
  const Token& first = statement.tokens.front();
  for (const char* word : kWords) {
    if (IsWord(first, word)) {
      throw SqlRewriteError(first.text + " is not accepted: transactions belong to the company");
    }
  }
}

// One text holds one statement; the only several the host runs together are the row-count
// bracket SET ROWCOUNT n; SELECT ...; SET ROWCOUNT 0. Anything else (a "; DELETE ..." after a
// typed value) is refused before any of it is rewritten.
void RequireOneStatementOrRowCountBracket(const std::vector<ParsedStatement>& statements) {
  std::vector<const ParsedStatement*> present;
  for (const ParsedStatement& statement : statements) {
    // Statements without tokens do not count, so a closing semicolon or a comment after it does
    // not make a second statement.
    if (!statement.tokens.empty()) present.push_back(&statement);
  }
  if (present.size() <= 1) return;
  const auto is_directive = [](const ParsedStatement* statement) {
    const auto& t = statement->tokens;
    return t.size() >= 2 && IsWord(t[0], "SET") && IsWord(t[1], "ROWCOUNT");
  };
  // Two statements are enough: the closing SET ROWCOUNT 0 may be left out. The size tests keep
  // present[2] from being read when there is no third statement.
  const bool bracket = present.size() <= 3 && is_directive(present[0]) &&
                       !is_directive(present[1]) && IsWord(present[1]->tokens[0], "SELECT") &&
                       (present.size() == 2 || is_directive(present[2]));
  if (!bracket) {
    throw SqlRewriteError(
        "Several statements in one text are refused (only SET ROWCOUNT n; SELECT ...; "
        "SET ROWCOUNT 0 is accepted)");
  }
  if (present.size() == 3 && RowCountDirective(*present[2]).value_or(-1) != 0) {
    throw SqlRewriteError("The row-count bracket must end with SET ROWCOUNT 0");
  }
}

// The rewritten statements of the text, in order; `literals` gets the text's literals.
std::vector<ParsedStatement> RewriteStatements(const std::string& text,
                                               const SqlDialectContext& context,
                                               std::vector<SqlLiteral>* literals) {
  std::vector<ParsedStatement> statements = Tokenizer(text).Run();
  // Taken before the rewrite, so the list holds the values as typed and can be compared with what
  // the passes left.
  if (literals) *literals = LiteralsOf(statements);
  RequireOneStatementOrRowCountBracket(statements);
  std::vector<ParsedStatement> result;
  long long rowcount = 0;
  for (ParsedStatement& statement : statements) {
    if (statement.tokens.empty()) continue;
    RefuseTransactionControl(statement);
    if (const auto directive = RowCountDirective(statement)) {
      // A directive adds no statement to the result; its number is carried to the next one. SET
      // ROWCOUNT 10; SELECT Code FROM OITM; SET ROWCOUNT 0 gives the single statement SELECT Code
      // FROM OITM LIMIT 10.
      rowcount = *directive;
      continue;
    }
    StatementRewriter(statement, context).Run(rowcount);
    result.push_back(std::move(statement));
  }
  return result;
}

}  // namespace

std::vector<std::string> RewriteSqlForSqlite(const std::string& text,
                                             const SqlDialectContext& context) {
  std::vector<std::string> result;
  for (const ParsedStatement& statement : RewriteStatements(text, context, nullptr))
    result.push_back(Render(statement));
  return result;
}

// A literal becomes a parameter when it appears once in the result, unchanged, where a
// parameter means the same; every other literal is pinned.
ParameterizedRewrite RewriteSqlWithParameters(const std::string& text,
                                              const SqlDialectContext& context) {
  ParameterizedRewrite result;
  const std::vector<ParsedStatement> statements =
      RewriteStatements(text, context, &result.literals);
  const std::size_t count = result.literals.size();
  std::vector<int> uses(count, 0);
  std::vector<bool> parameters(count, false);
  for (const ParsedStatement& statement : statements) {
    const std::vector<Token>& t = statement.tokens;
    const std::vector<bool> places = ParameterPlaces(t);
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i].literal < 0) continue;
      const auto literal = static_cast<std::size_t>(t[i].literal);
      ++uses[literal];
      parameters[literal] = CanBeParameter(t, i, places, result.literals[literal]);
    }
  }
  for (std::size_t literal = 0; literal < count; ++literal) {
    // Zero uses means a pass consumed the literal, as with TOP 5; two mean that it was copied, as
    // into an added ORDER BY. In both cases the text depends on the value itself.
    if (uses[literal] != 1) parameters[literal] = false;
    // The loop runs upwards, so pinned is in ascending order. The cache depends on this when it
    // checks only the last index against the number of literals.
    if (!parameters[literal]) result.pinned.push_back(literal);
  }
  for (const ParsedStatement& statement : statements)
    result.statements.push_back(Render(statement, parameters));
  return result;
}

const std::vector<std::string>* RewriteCache::Find(int server_type, std::string_view text) const {
  const auto texts = by_server_type_.find(server_type);
  if (texts == by_server_type_.end()) return nullptr;
  const auto found = texts->second.find(text);
  return found == texts->second.end() ? nullptr : &found->second;
}

const std::vector<std::string>& RewriteCache::Store(int server_type, const std::string& text,
                                                    std::vector<std::string> statements) {
  // Must come before the insertion: MakeRoom may empty the whole cache, which would also remove
  // the entry whose reference is returned.
  MakeRoom();
  auto [entry, added] = by_server_type_[server_type].insert_or_assign(text, std::move(statements));
  // Replacing the statements of a known text adds no entry, so the size stays the same.
  if (added) ++size_;
  return entry->second;
}

// Each pinned value with its kind and length, so two lists never give one key.
const std::string& RewriteCache::PinnedKey(const std::vector<std::size_t>& pinned,
                                           const std::vector<SqlLiteral>& literals) {
  // Builds the key in a member, so the returned reference holds only until the next call. The text
  // AB followed by the number 5 gives t2:ABn1:5.
  key_.clear();
  for (std::size_t index : pinned) {
    const SqlLiteral& literal = literals[index];
    key_ += literal.is_text ? 't' : 'n';
    key_ += std::to_string(literal.value.size());
    key_ += ':';
    key_ += literal.value;
  }
  return key_;
}

bool RewriteCache::IsLast(int server_type, const SqlShape& shape) const {
  // Without statements nothing has been remembered yet, or Clear has dropped it.
  if (!last_.statements || server_type != last_.server_type || shape.shape != last_.shape) {
    return false;
  }
  // The indexes ascend, so when the last one is in range the loop below cannot read past the
  // literals.
  if (!last_.pinned.empty() && last_.pinned.back() >= shape.literals.size()) return false;
  for (std::size_t i = 0; i < last_.pinned.size(); ++i) {
    if (!(shape.literals[last_.pinned[i]] == last_.pinned_values[i])) return false;
  }
  return true;
}

const RewriteCache::SharedStatements* RewriteCache::Remember(int server_type, const SqlShape& shape,
                                                             const std::vector<std::size_t>& pinned,
                                                             const SharedStatements& statements) {
  // Keeps the latest hit apart from the maps, so that the same shape with the same pinned values
  // is answered without building a key. The returned pointer leads to last_, which the next call
  // overwrites; a caller that needs the statements longer has to copy the shared pointer.
  last_.server_type = server_type;
  last_.shape = shape.shape;
  last_.pinned = pinned;
  last_.pinned_values.clear();
  for (std::size_t index : pinned) last_.pinned_values.push_back(shape.literals[index]);
  last_.statements = statements;
  return &last_.statements;
}

const RewriteCache::SharedStatements* RewriteCache::FindShape(int server_type,
                                                              const SqlShape& shape) {
  // Three stages: the last answer, the entry for the shape, then its variant for the pinned
  // values. Unpinned values are not compared, since they are parameters in the stored statements.
  // A null result means that the text still has to be rewritten.
  if (IsLast(server_type, shape)) return &last_.statements;
  const auto shapes = shapes_by_server_type_.find(server_type);
  if (shapes == shapes_by_server_type_.end()) return nullptr;
  const auto entry = shapes->second.find(shape.shape);
  if (entry == shapes->second.end()) return nullptr;
  const std::vector<std::size_t>& pinned = entry->second.pinned;
  if (!pinned.empty() && pinned.back() >= shape.literals.size()) return nullptr;
  const auto variant = entry->second.variants.find(PinnedKey(pinned, shape.literals));
  if (variant == entry->second.variants.end()) return nullptr;
  return Remember(server_type, shape, pinned, variant->second);
}

const RewriteCache::SharedStatements* RewriteCache::StoreShape(int server_type,
                                                               const SqlShape& shape,
                                                               ParameterizedRewrite rewrite) {
  // The shape's literals were not read by the tokenizer of this code. Slots and pinned indexes
  // only fit if both lists agree, so a difference means the result is not stored.
  if (rewrite.literals != shape.literals) return nullptr;
  MakeRoom();
  auto [entry, added] = shapes_by_server_type_[server_type].try_emplace(shape.shape);
  if (added) {
    entry->second.pinned = rewrite.pinned;
  } else if (entry->second.pinned != rewrite.pinned) {
    return nullptr;
  }
  // The literals were found equal above, so the pinned indexes of the rewrite are valid for the
  // shape's list too.
  const std::string& key = PinnedKey(rewrite.pinned, shape.literals);
  auto [variant, new_variant] = entry->second.variants.insert_or_assign(
      key,
      std::make_shared<const std::vector<ParameterizedStatement>>(std::move(rewrite.statements)));
  if (new_variant) ++size_;
  return Remember(server_type, shape, entry->second.pinned, variant->second);
}

void RewriteCache::MakeRoom() {
  // Old entries are not removed one by one: at capacity the whole cache is emptied and fills
  // again. Stored texts and shape variants share the one count.
  if (size_ >= kCapacity) Clear();
}

void RewriteCache::Clear() {
  // The last answer has to go as well, or IsLast would go on serving it from outside the emptied
  // maps.
  last_ = LastShape();
  by_server_type_.clear();
  shapes_by_server_type_.clear();
  size_ = 0;
}

}  // namespace host::data
