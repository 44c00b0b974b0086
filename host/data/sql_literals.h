// The literals of a dialect text, for running texts that differ only in their values as one
// prepared statement: the shape of a text is the text with the content of every text literal
// and every number replaced by a mark (texts of one shape read as the same tokens), and a
// rewritten statement keeps the literals that only pass through as parameters ?1..?n.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host::data {

class Statement;

// A text literal (its content, quotes undoubled) or a number (as written).
struct SqlLiteral {
  bool is_text = false;
  std::string value;
  bool operator==(const SqlLiteral&) const = default;
};

struct SqlShape {
  std::string shape;
  std::vector<SqlLiteral> literals;  // in the order of the text
};

// Reads the shape and the literals of a dialect text (the rewriter's reading of quotes,
// N'..' texts, bracketed and quoted names and comments). False when the text should be run
// as it stands: a NUL character, an unterminated literal, name or comment.
bool ScanSqlShape(std::string_view text, SqlShape& out);

// A rewritten SQLite statement; parameter i + 1 stands where slots[i] is, for the literal of
// the text with the index slots[i].literal.
struct ParameterizedStatement {
  struct Slot {
    std::size_t offset = 0;  // of "?n" in sql
    std::size_t length = 0;
    std::size_t literal = 0;
  };
  std::string sql;
  std::vector<Slot> slots;
};

// Binds the literals to the statement's parameters: texts as text, whole numbers as integers,
// other numbers as reals. The statement refers to the literals' texts: they must stay as they
// are until it is reset or destroyed.
void BindLiterals(Statement& statement, const ParameterizedStatement& parameterized,
                  const std::vector<SqlLiteral>& literals);
// The statement with the literals written in place of the parameters (for messages).
std::string RenderWithLiterals(const ParameterizedStatement& parameterized,
                               const std::vector<SqlLiteral>& literals);
// The end of the number that starts at `pos`: digits and points, then an exponent when digits
// follow (the rewriter's tokenizer reads numbers so too).
std::size_t SqlNumberEnd(std::string_view text, std::size_t pos);
// Whether a number as written binds to exactly the value SQLite reads from it: digits (at most
// 18), or a decimal number with at most 15 digits and a small exponent.
bool IsBindableNumber(std::string_view text);

}  // namespace host::data
