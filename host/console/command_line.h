// The console's command lines: tokenizing with quoted arguments, comments, and reading a
// script line by line.
//
// A line is a command name and its arguments, separated by blanks. "..." quotes an argument
// (escapes \" \\ \n \t inside); '...' quotes it literally. Quoted and plain parts next to each
// other join into one argument; "" is an empty argument. A '#' that starts an unquoted
// argument starts a comment up to the end of the line. Blank lines and comment lines are
// skipped. The command name is matched without regard to case.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host::console {

class ParseError : public std::runtime_error {
 public:
  ParseError(const std::string& message, std::size_t column)
      : std::runtime_error(message), column_(column) {}
  // 1-based column of the fault in the line.
  std::size_t column() const { return column_; }

 private:
  std::size_t column_;
};

// Throws ParseError for an unterminated quote.
std::vector<std::string> Tokenize(std::string_view line);

struct Command {
  std::string source;  // script file name, or "<stdin>"
  int line = 0;        // 1-based
  std::string name;    // lower case
  std::vector<std::string> args;
  std::string text;  // the line as written

  // "source:line", the prefix of every failure message.
  std::string Where() const;
  std::size_t arg_count() const { return args.size(); }
};

// The command of one line; nothing for a blank or comment line. Throws ParseError.
std::optional<Command> ParseCommand(std::string_view line, std::string source, int line_number);

// Reads commands from a stream, one per line, skipping blank and comment lines.
class ScriptReader {
 public:
  ScriptReader(std::istream& input, std::string source);

  // The next command, or nothing at the end of the input. Throws ParseError for a bad line;
  // the line counter then stands on that line and the next call reads on after it.
  std::optional<Command> Next();
  // Reads one raw line (for answers typed by a person); nothing at the end of the input.
  std::optional<std::string> ReadLine();

  const std::string& source() const { return source_; }
  int line() const { return line_; }

 private:
  std::istream& input_;
  std::string source_;
  int line_ = 0;
};

}  // namespace host::console
