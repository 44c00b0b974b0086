// Rewrites the SQL texts of every host dialect into SQLite, with a tokenizer (never by
// pattern replacement over raw text):
//
// - [name] and "name" become "name"; bare @KX_... names are quoted; user-table names are
//   resolved through the company (a name cut to 8 characters finds its table).
// - N'...' becomes '...'; a text after AS becomes a quoted alias.
// - TOP n / TOP (n) after SELECT [DISTINCT], FETCH FIRST n ROW[S] ONLY, and the type-3 batch
//   form SET ROWCOUNT n; ...; SET ROWCOUNT 0 become LIMIT n of their SELECT. A row count on
//   an UPDATE, DELETE or INSERT cannot be placed and is an error.
// - CONVERT(datetime,'yyyymmdd',112), TIMESTAMP_ISO('...') and TIMESTAMP('...') become the
//   stored date 'YYYYMMDD'; a plain ISO text ('yyyy-mm-dd[ hh:mm:ss]') compared with a date
//   column (=, <>, !=, <, <=, >, >=, [NOT] BETWEEN, [NOT] IN) becomes 'YYYYMMDD' too. A time
//   of day other than midnight keeps its meaning: col < ts becomes col <= day, col >= ts
//   becomes col > day, a lower BETWEEN bound becomes the next day, col = ts and an IN value
//   match no date. The compact form with a time ('yyyymmdd hh:mm:ss') is read the same way; a
//   lower BETWEEN bound on the last day with a time matches no date. A text shaped like a date
//   that is none ('2024-02-30') is refused. Plain 8-digit texts are never touched
//   (Code = '00000000').
// - A date literal assigned to a date column (UPDATE ... SET col = ..., INSERT ... VALUES by
//   the column list, or by the table's columns without one) becomes the stored date
//   'YYYYMMDD', the time of day dropped: the functions above, ISO and compact texts with or
//   without a time, and 8-digit numbers. '' becomes NULL (the null date); any other text or
//   number is refused. Expressions are left to the columns' storage check.
// - SUM, TOTAL and AVG over an expression that names an amount column run as the exact
//   aggregates (exact_aggregates.h).
// - + between texts (next to a text literal, or between two text columns) becomes ||.
// - A top-level SELECT with GROUP BY and no ORDER BY is ordered by its GROUP BY list, so its
//   rows come in ascending group order as on the host.
// - A text holds one statement; several only as SET ROWCOUNT n; SELECT ...; SET ROWCOUNT 0.
//   Any other sequence throws SqlRewriteError before anything runs.
// Anything the tokenizer cannot read (unterminated literal or name, bind parameters, unknown
// characters), a function form it cannot rewrite, or a transaction statement (BEGIN, COMMIT,
// END, ROLLBACK, SAVEPOINT, RELEASE: the company's StartTransaction/EndTransaction keep the
// transactions) throws SqlRewriteError.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/data/sql_literals.h"

namespace host::data {

class SqlRewriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct SqlDialectContext {
  // Whether a column name is a date column / a text column in the company's schema.
  std::function<bool(const std::string&)> is_date_column;
  std::function<bool(const std::string&)> is_text_column;
  // The stored name of a table the text names; identity when empty.
  std::function<std::string(const std::string&)> resolve_table;
  // Whether a column name is an amount column (its aggregates run exact).
  std::function<bool(const std::string&)> is_amount_column;
  // The columns of a stored table in order (INSERT without a column list); empty: unknown.
  std::function<std::vector<std::string>(const std::string&)> table_columns;
};

// The SQLite statements of a text, in order (SET ROWCOUNT directives produce none; empty
// statements are dropped).
std::vector<std::string> RewriteSqlForSqlite(const std::string& text,
                                             const SqlDialectContext& context);

// The rewrite of a text with the literals that only pass through as parameters (see
// sql_literals.h). `pinned` lists the literals the result depends on (dates, row counts,
// aliases, and every literal that is not a parameter), ascending.
struct ParameterizedRewrite {
  std::vector<ParameterizedStatement> statements;
  std::vector<std::size_t> pinned;
  std::vector<SqlLiteral> literals;  // as the rewriter read them
};
ParameterizedRewrite RewriteSqlWithParameters(const std::string& text,
                                              const SqlDialectContext& context);

// Rewritten statements by server type and dialect text, bounded; and parameterized rewrites
// by server type, shape and the values of their pinned literals. What a text rewrites to also
// depends on the schema (date, amount and text columns, table names, INSERT's columns): the
// owner clears the cache whenever the schema changes.
class RewriteCache {
 public:
  static constexpr std::size_t kCapacity = 1024;

  // The statements stored for the text under the server type, or null.
  const std::vector<std::string>* Find(int server_type, std::string_view text) const;
  const std::vector<std::string>& Store(int server_type, const std::string& text,
                                        std::vector<std::string> statements);
  // The statements stored for a text of the shape whose pinned literals have its values, or
  // null. They are shared: a holder keeps them past Clear.
  using SharedStatements = std::shared_ptr<const std::vector<ParameterizedStatement>>;
  const SharedStatements* FindShape(int server_type, const SqlShape& shape);
  // Keeps the rewrite of a text of the shape and gives its statements; null (nothing kept)
  // when the rewriter read the literals otherwise than the shape, or pinned others than
  // earlier texts of the shape.
  const SharedStatements* StoreShape(int server_type, const SqlShape& shape,
                                     ParameterizedRewrite rewrite);
  void Clear();

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>()(text);
    }
  };
  using Texts =
      std::unordered_map<std::string, std::vector<std::string>, TextHash, std::equal_to<>>;
  struct ShapeEntry {
    std::vector<std::size_t> pinned;
    // By the pinned literals' values (PinnedKey).
    std::unordered_map<std::string, SharedStatements, TextHash, std::equal_to<>> variants;
  };
  using Shapes = std::unordered_map<std::string, ShapeEntry, TextHash, std::equal_to<>>;
  // The last shape found or stored, found again without hashing while texts of one shape
  // follow each other.
  struct LastShape {
    int server_type = 0;
    std::string shape;
    std::vector<std::size_t> pinned;
    std::vector<SqlLiteral> pinned_values;
    SharedStatements statements;  // null: none
  };
  const std::string& PinnedKey(const std::vector<std::size_t>& pinned,
                               const std::vector<SqlLiteral>& literals);
  const SharedStatements* Remember(int server_type, const SqlShape& shape,
                                   const std::vector<std::size_t>& pinned,
                                   const SharedStatements& statements);
  bool IsLast(int server_type, const SqlShape& shape) const;
  void MakeRoom();

  std::unordered_map<int, Texts> by_server_type_;
  std::unordered_map<int, Shapes> shapes_by_server_type_;
  std::size_t size_ = 0;
  std::string key_;  // reused by PinnedKey
  LastShape last_;
};

}  // namespace host::data
