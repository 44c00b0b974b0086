// SQL plumbing shared by the persistent collections (not for the program): SQL text with its
// bound values, prepared statements kept for reuse, and the translation of conditions and
// field maps into WHERE clauses. Names are quoted as identifiers; values only ever go in as
// bound parameters.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/conditions.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "platform/variant.h"

namespace host::data {
class Statement;
}

namespace Persistence::detail {

// SQL text with "?" placeholders and the values for them, in order.
struct SqlText {
  std::string sql;
  std::vector<_variant_t> binds;

  SqlText& operator<<(std::string_view text) {
    sql += text;
    return *this;
  }
  SqlText& Bind(const _variant_t& value) {
    sql += '?';
    binds.push_back(value);
    return *this;
  }
};

// The column names of rows read: one list, shared by the row sets that have it, so that rows
// handed on carry no copy of the names and a field map built for a list knows it at once.
// Equal lists compare equal whether shared or not.
class TyColumnNames {
 public:
  TyColumnNames() = default;
  explicit TyColumnNames(std::vector<std::string> names)
      : names_(std::make_shared<const std::vector<std::string>>(std::move(names))) {}

  const std::vector<std::string>& Names() const;
  std::vector<std::string>::const_iterator begin() const { return Names().begin(); }
  std::vector<std::string>::const_iterator end() const { return Names().end(); }
  std::size_t size() const { return names_ ? names_->size() : 0; }
  bool empty() const { return size() == 0; }
  const std::string& operator[](std::size_t column) const { return (*names_)[column]; }
  // True when both hold the one list (not only equal names).
  bool SameList(const TyColumnNames& other) const { return names_ == other.names_; }
  friend bool operator==(const TyColumnNames& a, const TyColumnNames& b) {
    return a.SameList(b) || a.Names() == b.Names();
  }

 private:
  std::shared_ptr<const std::vector<std::string>> names_;
};

// Rows read by a query: the result's column names and one value per column and row.
struct TyRowSet {
  TyColumnNames columns;
  std::vector<std::vector<_variant_t>> rows;

  TyFieldValues RowToMap(std::size_t row) const;
};

// The field map of row after row, as RowToMap gives it, kept for reuse: its entries are made
// once per column list, and each row only overwrites their values.
class TyRowFields {
 public:
  const TyFieldValues& Of(const TyRowSet& rows, std::size_t row);

 private:
  void Rebuild(const TyColumnNames& columns);

  TyColumnNames columns_;
  TyFieldValues values_;
  // Per column its entry; null for a name that came before (the first one counts).
  std::vector<_variant_t*> slots_;
};

// "name" -> "name" quoted; "alias.field" -> "alias"."field".
std::string QuoteField(std::string_view name);
// A column of the qualifier's table, or the dotted name as it stands.
std::string QualifiedField(const std::string& qualifier, const std::string& field);
// QualifiedField's text appended to `out`.
void AppendQualifiedField(std::string& out, std::string_view qualifier, std::string_view field);

// " = ", " > ", ... for a plain comparison operation; null for any other operation.
const char* ComparisonOperator(int operation);
// "<column> <operation> ?" (or IS NULL forms); throws for an unknown operation.
void AppendComparison(SqlText& out, std::string_view column_sql, int operation,
                      const _variant_t& value);
// The conditions as one parenthesised expression; nothing when the list is empty.
void AppendConditions(SqlText& out, const std::vector<CCondition>& conditions,
                      const std::string& qualifier);
// field1 = ? AND field2 = ? ... for a field map; field1 op1 ? AND ... for a list, in its order.
void AppendFieldComparisons(SqlText& out, const TyFieldValues& fields,
                            const std::string& qualifier);
void AppendFieldComparisons(SqlText& out, const TyFieldConditions& fields,
                            const std::string& qualifier);

// How a multi-row INSERT binds a column's values: in every row; in the first row only, when
// every row holds the first row's value (the later rows name its parameter); or never, for an
// appended Name, which names the parameter of its row's Code (it holds the same value).
enum class TyInsertBind : char { kEachRow, kFirstRow, kAsCode };
using TyInsertBinds = std::vector<TyInsertBind>;

// The INSERT of one column list of a table: its text for one row (the texts for several are
// made on demand), the placeholders of one row, and where Code and Name are (or are appended).
struct TyInsertShape {
  // The most texts of several rows with values bound once that a shape keeps (each is a
  // prepared statement of the table's cache).
  static constexpr std::size_t kMaxOnceTexts = 8;

  std::shared_ptr<const TyFieldNames> columns;
  bool user_table = true;
  std::string sql;
  std::string row;
  std::vector<std::string> texts;
  // The texts of several rows by their count and the binds of their columns.
  std::map<std::pair<std::size_t, TyInsertBinds>, std::string> once_texts;
  std::size_t code = 0;
  std::size_t name = 0;
  bool append_code = false;
  bool append_name = false;
};

// Prepared statements of one table, by SQL text, reused with new bindings, with the table's
// INSERT shapes and what NextUserTableCode knows of it. Every collection of the table on a
// company shares them (TableStatements): each call runs its statement to the end and resets
// it, so no statement is ever in use twice.
class StatementCache {
 public:
  explicit StatementCache(QELtvbsCOM::ICompany& company);
  ~StatementCache();
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // All rows of a query.
  TyRowSet Query(const SqlText& text);
  // Like Query, but stops after the first row; false when there is none.
  bool QueryFirst(const SqlText& text, TyRowSet& rows);
  // Runs a statement without rows; the number of rows it changed.
  int Execute(const SqlText& text);
  // The first column of the first row, or an empty variant.
  _variant_t QueryValue(const SqlText& text);
  // The values of the first row; empty when there is none.
  std::vector<_variant_t> QueryRow(const SqlText& text);

  // The prepared statement of a text, for a caller that runs it at once through Run.
  host::data::Statement& PreparedText(const std::string& sql);
  // Runs a statement of PreparedText with the values bound in order; the rows it changed.
  int Run(host::data::Statement& statement, const std::vector<_variant_t>& values);
  // The same with the values of several lists, one after the other (the rows of a multi-row
  // INSERT bound where they are, not gathered into one list first). With `binds` (one per
  // value of a list), a value is bound as its column's bind says; without, every value.
  int Run(host::data::Statement& statement,
          std::span<const std::vector<_variant_t>* const> lists, const TyInsertBinds& binds = {});

  QELtvbsCOM::ICompany& Company() const { return company_; }
  // The field map the table's collections hand their rows to MapToContainer in: built once per
  // column list, not once per collection object (a map is used only for the call it is made
  // for).
  TyRowFields& FieldMap() { return field_map_; }

  // The shape of a column list, null when none is kept; AddInsertShape keeps one.
  TyInsertShape* FindInsertShape(const std::shared_ptr<const TyFieldNames>& columns,
                                 bool user_table);
  TyInsertShape& AddInsertShape(std::unique_ptr<TyInsertShape> shape);

  // What NextUserTableCode knows of a table while one transaction holds the write lock: the
  // number it handed out last (the table's highest Code once inserted), and the connection's
  // count of rows written to the table right after those rows went in.
  struct KnownCode {
    std::uint64_t transaction = 0;
    std::uint64_t rollbacks = 0;
    bool inserted = false;
    std::uint64_t table_writes = 0;
    long long number = -1;
    std::size_t width = 0;
  };
  KnownCode& Known(const std::string& table) { return known_codes_[table]; }

 private:
  // A kept statement and its result columns as last read: their names and which hold dates,
  // with SQLite's count of the statement's re-preparations then.
  struct KeptStatement {
    std::unique_ptr<host::data::Statement> statement;
    int prepared = -1;
    TyColumnNames columns;
    std::vector<char> dates;
  };

  KeptStatement& Prepared(const SqlText& text);
  // The kept statement of the text; a new one when there is none or the connection's
  // statements were cleared since (a schema change).
  KeptStatement& Kept(const std::string& sql);
  // The statement's result columns, read again when SQLite prepared it anew; call after a step.
  const KeptStatement& Described(KeptStatement& kept);
  // The table's list of these names: statements with equal result columns share one.
  TyColumnNames SharedColumns(std::vector<std::string> names);

  QELtvbsCOM::ICompany& company_;
  std::map<std::string, KeptStatement> statements_;
  std::vector<std::unique_ptr<TyInsertShape>> insert_shapes_;
  std::map<std::string, KnownCode> known_codes_;
  std::vector<TyColumnNames> column_lists_;
  TyRowFields field_map_;
};

// The statements of a table (its stored name) on the company, shared by its collections.
std::shared_ptr<StatementCache> TableStatements(QELtvbsCOM::ICompany& company,
                                                const std::string& table);

// The Code for a new row of a user table, 8 digits zero-padded ("00000000" first), so Codes
// sort as text in creation order: the next number after both the highest numeric Code in the
// table and the table's high-water mark, which is kept in the database ("@NQCODEMARK") and
// never goes back, so the Code of a deleted row is never handed out again and two processes
// agree. Call it under the write lock; the mark goes in with the caller's transaction, written
// just before its commit (framework/code_marks.h).
std::string NextUserTableCode(StatementCache& statements, const std::string& table);
// `count` Codes that follow each other, drawn at once with one raise of the mark, when the
// table's Codes leave such a block (every one of them above the highest Code, of one width);
// else none, and the caller draws them one by one. After the rows went in, note the last.
std::vector<std::string> NextUserTableCodes(StatementCache& statements, const std::string& table,
                                            std::size_t count);
// The Code NextUserTableCode would give, without moving the mark; MarkUserTableCode moves the
// mark up to a Code that was used (a lower Code or one that is no number leaves it).
std::string PeekUserTableCode(StatementCache& statements, const std::string& table);
void MarkUserTableCode(StatementCache& statements, const std::string& table,
                       const std::string& code);
// Tells NextUserTableCode that the row with the Code it gave went in: while nothing else
// changes a row in the same transaction, its next Code follows without reading the table.
void NoteUserTableCodeInserted(StatementCache& statements, const std::string& table,
                               const std::string& code);

}  // namespace Persistence::detail
