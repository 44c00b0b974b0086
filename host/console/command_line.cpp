/*
 * Splits text lines into commands. ScriptReader::Next pulls lines through ReadLine, which counts
 * them, and gives each to ParseCommand, which takes the first token from Tokenize as the name and
 * the others as arguments. A ParseError passes up through all of them uncaught; the line is
 * counted by then, so the reader's line number names the bad one.
 */
#include "host/console/command_line.h"

#include <cctype>
#include <utility>

namespace host::console {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char Unescape(char c) {
  switch (c) {
    case 'n':
      return '\n';
    case 't':
      return '\t';
    default:
      return c;
  }
}

// Appends the double-quoted part starting after the quote at `at`; returns the index after the
// closing quote.
std::size_t ReadDoubleQuoted(std::string_view line, std::size_t at, std::string& token) {
  // Kept for the error: `at` runs to the end of the line, but the column reported is that of the
  // opening quote, counted from 1.
  const std::size_t open = at;
  for (++at; at < line.size(); ++at) {
    const char c = line[at];
    if (c == '"') return at + 1;
    // A backslash before any other character stays as written: "C:\dir" keeps its backslash, while
    // "C:\new" gets a line break.
    if (c == '\\' && at + 1 < line.size()) {
      const char next = line[at + 1];
      if (next == '"' || next == '\\' || next == 'n' || next == 't') {
        token += Unescape(next);
        ++at;
        continue;
      }
    }
    token += c;
  }
  throw ParseError("unterminated quote", open + 1);
}

std::size_t ReadSingleQuoted(std::string_view line, std::size_t at, std::string& token) {
  const std::size_t close = line.find('\'', at + 1);
  if (close == std::string_view::npos) throw ParseError("unterminated quote", at + 1);
  token.append(line.substr(at + 1, close - at - 1));
  return close + 1;
}

}  // namespace

std::vector<std::string> Tokenize(std::string_view line) {
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (true) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    // Tested only where a token starts, so a#b stays one argument.
    if (at >= line.size() || line[at] == '#') break;
    std::string token;
    // Ends only at a blank outside quotes: ab"c d"e gives the single token abc de, and "" gives an
    // empty token that is still pushed.
    while (at < line.size() && !IsBlank(line[at])) {
      const char c = line[at];
      if (c == '"') {
        at = ReadDoubleQuoted(line, at, token);
      } else if (c == '\'') {
        at = ReadSingleQuoted(line, at, token);
      } else {
        token += c;
        ++at;
      }
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

std::string Command::Where() const { return source + ":" + std::to_string(line); }

std::optional<Command> ParseCommand(std::string_view line, std::string source, int line_number) {
  std::vector<std::string> tokens = Tokenize(line);
  if (tokens.empty()) return std::nullopt;
  Command command;
  command.source = std::move(source);
  command.line = line_number;
  command.text = std::string(line);
  command.name = std::move(tokens.front());
  // The cast matters: tolower is undefined for negative char values.
  for (char& c : command.name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  command.args.assign(std::make_move_iterator(tokens.begin() + 1),
                      std::make_move_iterator(tokens.end()));
  return command;
}

ScriptReader::ScriptReader(std::istream& input, std::string source)
    : input_(input), source_(std::move(source)) {}

std::optional<std::string> ScriptReader::ReadLine() {
  std::string text;
  if (!std::getline(input_, text)) return std::nullopt;
  ++line_;
  if (line_ == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // byte-order mark
  // getline drops only the line feed, so a line ending in CR LF still carries its CR here.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

std::optional<Command> ScriptReader::Next() {
  while (auto text = ReadLine()) {
    if (auto command = ParseCommand(*text, source_, line_)) return command;
  }
  return std::nullopt;
}

}  // namespace host::console
