// A prepared SQLite statement on a company connection, for the host objects' and the
// framework's own statements: SQL text that is already SQLite, values bound as parameters.
// The text holds exactly one statement (a second one or a NUL character is an error).
// Every failure sets the company's last error (herrSqlFailed, or herrDuplicateKey for a
// unique-key violation, herrBusy for a database locked past the busy timeout) and throws _com_error whose description quotes the statement.
// A statement comes from the company's pool of prepared statements when one of the same text
// is idle there, and goes back to it (reset, bindings cleared) when it is destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/data/fwd.h"
#include "platform/variant.h"

struct sqlite3;
struct sqlite3_stmt;

namespace host::data {

// Idle prepared statements of one connection by their SQLite text, bounded. Clear (schema
// change) and Close (connection closing) finalize them; a statement taken before either is
// finalized when it comes back instead of being kept.
class PreparedStatementPool {
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
      return std::hash<std::string_view>()(text);
    }
  };
  using Map = std::unordered_map<std::string, sqlite3_stmt*, TextHash, std::equal_to<>>;

 public:
  static constexpr std::size_t kCapacity = 256;
  // A text with its statement (null until prepared), moved between the pool and its user
  // without copying the text.
  using Entry = Map::node_type;

  PreparedStatementPool() = default;
  ~PreparedStatementPool();
  PreparedStatementPool(const PreparedStatementPool&) = delete;
  PreparedStatementPool& operator=(const PreparedStatementPool&) = delete;

  // The idle entry of the text, or a new entry of the text without a statement.
  Entry Take(std::string_view text);
  // Takes an entry back: its statement reset and unbound, or finalized when it is stale or the
  // pool full.
  void Give(Entry&& entry, std::uint64_t generation);
  void Clear();
  void Close();
  std::uint64_t Generation() const { return generation_; }
  std::size_t IdleCount() const { return idle_.size(); }

 private:
  Map idle_;
  Map fresh_;  // makes the entries of texts not idle
  std::uint64_t generation_ = 0;
  bool closed_ = false;
};

class Statement {
 public:
  Statement(QELtvbsCOM::ICompany& company, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;

  // Parameters count from 1, as in SQLite.
  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }
  Statement& Bind(int index, double value);
  Statement& Bind(int index, std::string_view text);
  Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
  Statement& Bind(int index, const std::string& text);
  // A text the caller keeps unchanged until the statement is reset or destroyed: bound
  // without a copy.
  Statement& BindKeptText(int index, std::string_view text);
  // Bind(variant) for a value kept the same way: a text is bound without a copy.
  Statement& BindKept(int index, const _variant_t& value);
  Statement& BindNull(int index);
  // The text, or NULL for an empty text (optional host fields).
  Statement& BindTextOrNull(int index, std::string_view text);
  // A date in storage form ('YYYYMMDD'); the null date 0 binds NULL.
  Statement& BindDate(int index, double ole_date);
  // VT_DATE as BindDate, VT_EMPTY/VT_NULL as NULL, the others by their type.
  Statement& Bind(int index, const _variant_t& value);
  // Index of a named parameter (":name"); throws when the statement has none of that name.
  int ParameterIndex(const char* name) const;

  // Runs to the next row: true when a row is there, false when done.
  bool Step();
  // Runs a statement that returns no rows (or ignores them) to its end.
  void Run();
  // Makes the statement ready to run again; bound values stay unless ClearBindings is called.
  void Reset();
  void ClearBindings();

  int ColumnCount() const;
  std::string ColumnName(int column) const;
  // Declared type of a result column ("" for expressions).
  std::string ColumnDeclType(int column) const;
  bool IsNull(int column) const;
  std::int64_t ColumnInt64(int column) const;
  int ColumnInt(int column) const { return static_cast<int>(ColumnInt64(column)); }
  double ColumnDouble(int column) const;
  std::string ColumnText(int column) const;
  // The column as the host's recordsets give it (see representation.h ReadColumnValue).
  _variant_t ColumnValue(int column) const;

  // Rows changed by the last run of an INSERT, UPDATE or DELETE.
  int Changes() const;
  const std::string& Sql() const { return entry_.key(); }
  // False once the schema changed after the statement was prepared (the pool was cleared).
  bool IsCurrent() const;
  sqlite3_stmt* Handle() const { return stmt_; }

 private:
  [[noreturn]] void Fail(int rc) const;
  void CheckBind(int rc, int index);
  void Prepare(QELtvbsCOM::ICompany& company);

  QELtvbsCOM::ICompany* company_;
  sqlite3_stmt* stmt_ = nullptr;
  PreparedStatementPool::Entry entry_;  // the text, and the statement while it is pooled
  std::shared_ptr<PreparedStatementPool> pool_;
  std::uint64_t generation_ = 0;
};

// Whether a query with one text parameter (?1) finds a row: RowExists(c, "SELECT 1 FROM OPRJ
// WHERE PrjCode = ?", code).
bool RowExists(QELtvbsCOM::ICompany& company, std::string_view sql, std::string_view key);

// The whole number a pragma reads ("PRAGMA cache_size"); 0 when it gives no row.
std::int64_t ReadIntPragma(QELtvbsCOM::ICompany& company, std::string_view pragma);

}  // namespace host::data
