/*
 * Builds the SQL of the persistence layer, runs it through statements kept per table, and hands
 * out the next Code of user tables. Conditions and field lists become text with bound values in an
 * SqlText; StatementCache looks that text up, binds, steps and reads rows, and turns the host's
 * errors into CNQPersistenceException. The caches hang on the company object, so callers on one
 * connection share them. New Codes come from the highest Code and a high-water mark; inside a
 * transaction the last result is remembered to save reads, which depends on the caller reporting
 * its inserts.
 */
#include "framework/persistence_sql.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

#include "framework/code_marks.h"
#include "framework/persistence_exception.h"
#include "host/data/company.h"
#include "host/data/representation.h"
#include "host/data/schema.h"
#include "host/data/sql_quote.h"
#include "host/data/sqlite_statement.h"
#include "platform/com_error.h"

namespace Persistence::detail {
namespace {

// The empty text, the null date and empty variants compare like NULL.
bool IsEmptyValue(const _variant_t& value) {
  // A numeric zero is a real value and not empty; only a date of 0 counts as the null date.
  switch (value.vt()) {
    case VT_EMPTY:
    case VT_NULL:
      return true;
    case VT_BSTR:
      return value.ToString().empty();
    case VT_DATE:
      return value.ToDate() == 0;
    default:
      return false;
  }
}

// Makes wildcards in the value literal, for the ESCAPE clause AppendLike writes: "50%_a" becomes
// "50\%\_a". The backslash is escaped too, or it would swallow the character after it.
std::string EscapeLike(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\' || c == '%' || c == '_') out += '\\';
    out += c;
  }
  return out;
}

void AppendLike(SqlText& out, std::string_view column_sql, int operation,
                const _variant_t& value) {
  const bool negated = operation == nqCondNotContain;
  // The wildcards are joined on in SQL around the bound value: "starts with" gives ? || '%', "ends
  // with" gives '%' || ?, and both contain forms get the two.
  const std::string pattern_start = (operation == nqCondStartsWith) ? "" : "'%' || ";
  const std::string pattern_end = (operation == nqCondEndsWith) ? "" : " || '%'";
  out << "(" << column_sql << (negated ? " NOT LIKE " : " LIKE ") << pattern_start;
  out.Bind(_variant_t(EscapeLike(value.ToString())));
  out << pattern_end << " ESCAPE '\\')";
}

// Translates a failure of the host's statement layer into the persistence exception.
[[noreturn]] void Rethrow(QELtvbsCOM::ICompany& company, const _com_error& error) {
  // The company's last error is read first, before another call on it could replace it.
  const HRESULT code = company.LastErrorCode() == QELtvbsCOM::herrDuplicateKey ? NQ_E_DUPLICATEKEY
                                                                               : NQ_E_PERSISTENCE;
  std::string text = error.Description();
  if (text.empty()) text = error.ErrorMessage();
  throw CNQPersistenceException(code, text);
}

// Resets a statement when a run ends, whatever way it ends.
class ResetOnExit {
 public:
  // Create it after the statement is prepared and before the first step. A statement left in the
  // middle of its rows would keep its read on the database open, also when a step throws.
  explicit ResetOnExit(host::data::Statement& statement) : statement_(statement) {}
  ~ResetOnExit() { statement_.Reset(); }
  ResetOnExit(const ResetOnExit&) = delete;
  ResetOnExit& operator=(const ResetOnExit&) = delete;

 private:
  host::data::Statement& statement_;
};

// Reads the rows of one run of a statement, by the date rule of each of its columns.
class RowReader {
 public:
  // Holds references only, so the statement and its date flags must outlive the reader.
  RowReader(const host::data::Statement& statement, const std::vector<char>& dates)
      : statement_(statement), dates_(dates) {}

  void Read(std::vector<_variant_t>& values) const {
    // The vector is fitted to the column count and its elements are overwritten, so a caller can
    // reuse one vector for several rows.
    values.resize(dates_.size());
    for (std::size_t i = 0; i < dates_.size(); ++i) {
      values[i] =
          host::data::ReadColumnValue(statement_.Handle(), static_cast<int>(i), dates_[i] != 0);
    }
  }

  std::vector<_variant_t> Read() const {
    std::vector<_variant_t> values;
    Read(values);
    return values;
  }

 private:
  const host::data::Statement& statement_;
  const std::vector<char>& dates_;
};

}  // namespace

// Null means the operation is no plain comparison; AppendComparison deals with the NULL tests and
// the LIKE forms before asking, so there null is an unknown operation.
const char* ComparisonOperator(int operation) {
  switch (operation) {
    case nqCondNone:
    case nqCondEqual:
      return " = ";
    case nqCondGreater:
      return " > ";
    case nqCondLess:
      return " < ";
    case nqCondGreaterEqual:
      return " >= ";
    case nqCondLessEqual:
      return " <= ";
    case nqCondNotEqual:
      return " <> ";
    default:
      return nullptr;
  }
}

const std::vector<std::string>& TyColumnNames::Names() const {
  // A shared empty list, so an object without names can still return a reference.
  static const std::vector<std::string> none;
  return names_ ? *names_ : none;
}

TyFieldValues TyRowSet::RowToMap(std::size_t row) const {
  TyFieldValues values;
  const std::vector<_variant_t>& source = rows.at(row);
  for (std::size_t i = 0; i < columns.size() && i < source.size(); ++i) {
    // emplace keeps the first entry, so of two columns with the same name the left one counts.
    // Fields beyond a short row are left out.
    values.emplace(columns[i], source[i]);
  }
  return values;
}

// Returns one map that is reused from row to row: while the column list stays the same, only the
// values are written, with no lookups by name. The reference shows the next row after the next
// call, so a caller that needs to keep a row must copy it.
const TyFieldValues& TyRowFields::Of(const TyRowSet& rows, std::size_t row) {
  const std::vector<_variant_t>& source = rows.rows.at(row);
  if (source.size() < rows.columns.size()) {
    // A short row: the map without the missing fields, made afresh.
    columns_ = TyColumnNames();
    // The slots point into the map that is replaced next, so they must go; with the column list
    // reset too, a later full row builds them again.
    slots_.clear();
    values_ = rows.RowToMap(row);
    return values_;
  }
  if (!columns_.SameList(rows.columns)) {
    // Equal names of another list: the entries stand, the list is taken for the next rows.
    if (columns_ == rows.columns)
      columns_ = rows.columns;
    else
      Rebuild(rows.columns);
  }
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    // A null slot belongs to a repeated column name, whose first column has already supplied the
    // value, as in RowToMap.
    if (slots_[i] != nullptr) *slots_[i] = source[i];
  }
  return values_;
}

// Gives each distinct column name an entry and keeps a pointer to its value. For the columns Code,
// Name, Code the slots are Code, Name and null. The pointers require a map that leaves its entries
// in place while others are added.
void TyRowFields::Rebuild(const TyColumnNames& columns) {
  values_.clear();
  columns_ = columns;
  slots_.assign(columns.size(), nullptr);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const auto [entry, added] = values_.try_emplace(columns[i]);
    if (added) slots_[i] = &entry->second;
  }
}

namespace {

void AppendQuotedField(std::string& out, std::string_view name) {
  // Only the first dot separates: "T0.Code" is quoted as two identifiers, while in "A.B.C" the
  // second identifier is "B.C".
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) {
    host::data::AppendSqlIdentifier(out, name);
    return;
  }
  host::data::AppendSqlIdentifier(out, name.substr(0, dot));
  out += '.';
  host::data::AppendSqlIdentifier(out, name.substr(dot + 1));
}

// "<column> <operation> ?" of a field of the qualifier's table; `column` is room for the
// column's text, reused from comparison to comparison.
void AppendFieldComparison(SqlText& out, std::string& column, const std::string& qualifier,
                           std::string_view field, int operation, const _variant_t& value) {
  column.clear();
  AppendQualifiedField(column, qualifier, field);
  AppendComparison(out, column, operation, value);
}

}  // namespace

std::string QuoteField(std::string_view name) {
  std::string out;
  AppendQuotedField(out, name);
  return out;
}

void AppendQualifiedField(std::string& out, std::string_view qualifier, std::string_view field) {
  // A field that names its own table keeps it; the qualifier is only for bare field names.
  if (field.find('.') != std::string_view::npos || qualifier.empty()) {
    AppendQuotedField(out, field);
    return;
  }
  // The qualifier goes in unquoted, so the caller must pass it ready for SQL.
  out += qualifier;
  out += '.';
  host::data::AppendSqlIdentifier(out, field);
}

std::string QualifiedField(const std::string& qualifier, const std::string& field) {
  std::string out;
  AppendQualifiedField(out, qualifier, field);
  return out;
}

// Appends one comparison. The NULL tests come first because they bind nothing and ignore the
// value; then the LIKE forms, then the plain operators. The number of question marks written must
// equal the number of values bound, since they are matched by position.
void AppendComparison(SqlText& out, std::string_view column_sql, int operation,
                      const _variant_t& value) {
  if (operation == nqCondIsNull) {
    out << column_sql << " IS NULL";
    return;
  }
  if (operation == nqCondNotNull) {
    out << column_sql << " IS NOT NULL";
    return;
  }
  // Each operation numbered from nqCondContain to nqCondEndsWith goes to AppendLike, so a new
  // operation placed between them would be treated as a LIKE form.
  if (operation >= nqCondContain && operation <= nqCondEndsWith) {
    AppendLike(out, column_sql, operation, value);
    return;
  }
  const char* op = ComparisonOperator(operation);
  if (op == nullptr) {
    throw CNQPersistenceException(
        NQ_E_INVALIDDEFINITION,
        "Unknown condition operation " + std::to_string(operation) + " for " +
            std::string(column_sql));
  }
  const bool equal = operation == nqCondNone || operation == nqCondEqual;
  // In SQL a comparison with NULL is never true, so equality with an empty value is spelled out to
  // find NULL and '' alike. Greater and less with an empty value go on to the plain form.
  if (IsEmptyValue(value) && (equal || operation == nqCondNotEqual)) {
    if (equal) {
      out << "(" << column_sql << " IS NULL OR " << column_sql << " = '')";
    } else {
      out << "(" << column_sql << " IS NOT NULL AND " << column_sql << " <> '')";
    }
    return;
  }
  out << column_sql << op;
  out.Bind(value);
}

// Appends nothing for an empty list, so the caller must not have written a WHERE that depends on
// it. The outer brackets let the result be joined to other terms without an OR inside reaching
// past them. When it throws, the text built so far is incomplete and must not be run.
void AppendConditions(SqlText& out, const std::vector<CCondition>& conditions,
                      const std::string& qualifier) {
  if (conditions.empty()) return;
  int depth = 0;
  std::string column;
  out << "(";
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    const CCondition& condition = conditions[i];
    if (condition.GetAlias().empty()) {
      throw CNQPersistenceException(NQ_E_INVALIDDEFINITION, "A condition has no field");
    }
    // The relationship ties a condition to the one before it; that of the first condition is
    // ignored.
    if (i > 0) out << (condition.GetRelationship() == nqRelOr ? " OR " : " AND ");
    for (int b = 0; b < condition.GetBracketOpenNum(); ++b) out << "(";
    depth += condition.GetBracketOpenNum();
    AppendFieldComparison(out, column, qualifier, condition.GetAlias(), condition.GetOperation(),
                          condition.GetComparedValue());
    for (int b = 0; b < condition.GetBracketCloseNum(); ++b) out << ")";
    depth -= condition.GetBracketCloseNum();
    // Stops at the first bracket closed too many. Otherwise one condition closing a bracket and a
    // later one opening one would add up to 0 and pass the check below.
    if (depth < 0) break;
  }
  if (depth != 0) {
    throw CNQPersistenceException(NQ_E_INVALIDDEFINITION,
                                  "The brackets of the conditions do not match");
  }
  out << ")";
}

// Joins the fields by AND as equalities, where an empty value also finds NULL. An empty map adds
// no text, and no brackets are written around the result.
void AppendFieldComparisons(SqlText& out, const TyFieldValues& fields,
                            const std::string& qualifier) {
  std::string column;
  bool first = true;
  for (const auto& [field, value] : fields) {
    if (!first) out << " AND ";
    first = false;
    AppendFieldComparison(out, column, qualifier, field, nqCondEqual, value);
  }
}

// As above, but in the order of the list and with an operation for each field.
void AppendFieldComparisons(SqlText& out, const TyFieldConditions& fields,
                            const std::string& qualifier) {
  std::string column;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out << " AND ";
    AppendFieldComparison(out, column, qualifier, fields[i].field, fields[i].operation,
                          fields[i].value);
  }
}

namespace {

// Beyond these counts a table's kept statements, shapes or column lists are all dropped (texts
// that differ call after call, such as IN lists of varying length, would otherwise pile up).
constexpr std::size_t kMaxKeptStatements = 64;
constexpr std::size_t kMaxInsertShapes = 16;
constexpr std::size_t kMaxColumnLists = 64;

}  // namespace

StatementCache::StatementCache(QELtvbsCOM::ICompany& company) : company_(company) {}
StatementCache::~StatementCache() = default;

// Finds the statement for exactly this text or prepares it. The reference holds only until a later
// call drops the entry, by the erase or the clear below, so do not keep it across calls for other
// texts.
StatementCache::KeptStatement& StatementCache::Kept(const std::string& sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end() && !it->second.statement->IsCurrent()) {
    statements_.erase(it);
    it = statements_.end();
  }
  if (it == statements_.end()) {
    KeptStatement kept;
    // Prepared before the cache is trimmed, so a text that fails to prepare throws without costing
    // the kept statements.
    kept.statement = std::make_unique<host::data::Statement>(company_, sql);
    if (statements_.size() >= kMaxKeptStatements) statements_.clear();
    it = statements_.emplace(sql, std::move(kept)).first;
  }
  return it->second;
}

StatementCache::KeptStatement& StatementCache::Prepared(const SqlText& text) {
  KeptStatement& kept = Kept(text.sql);
  host::data::Statement& statement = *kept.statement;
  // SQLite refuses to bind to a statement that has been stepped and not reset.
  statement.Reset();
  for (std::size_t i = 0; i < text.binds.size(); ++i) {
    // SQLite numbers its parameters from 1, the list of binds from 0.
    statement.Bind(static_cast<int>(i + 1), text.binds[i]);
  }
  return kept;
}

// Read after the first step: a statement prepared before a table changed is prepared again
// there, with the table's columns of now.
const StatementCache::KeptStatement& StatementCache::Described(KeptStatement& kept) {
  sqlite3_stmt* handle = kept.statement->Handle();
  // The counter rises each time SQLite prepares the statement again by itself. An unchanged count
  // means the names and date flags of the earlier run still hold. The last argument 0 leaves the
  // counter running, as the comparison with the stored count needs.
  const int prepared = sqlite3_stmt_status(handle, SQLITE_STMTSTATUS_REPREPARE, 0);
  if (prepared == kept.prepared) return kept;
  const int count = kept.statement->ColumnCount();
  std::vector<std::string> names(static_cast<std::size_t>(count));
  kept.dates.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(handle, i);
    // SQLite may return a null name when memory runs out.
    names[static_cast<std::size_t>(i)] = name ? name : "";
    kept.dates[static_cast<std::size_t>(i)] = host::data::IsDateResultColumn(handle, i);
  }
  kept.columns = SharedColumns(std::move(names));
  // Stored last, so that an exception on the way makes the next call read the columns again.
  kept.prepared = prepared;
  return kept;
}

// Gives equal name lists the same kept list, so that TyRowFields recognises it between queries and
// need not rebuild its map.
TyColumnNames StatementCache::SharedColumns(std::vector<std::string> names) {
  for (const TyColumnNames& known : column_lists_)
    if (known.Names() == names) return known;
  if (column_lists_.size() >= kMaxColumnLists) column_lists_.clear();
  column_lists_.emplace_back(std::move(names));
  return column_lists_.back();
}

// Looks first for the very same list object, which costs one pointer comparison per shape, and
// only then compares the names. The user_table flag must agree in both passes. Null means the
// caller has to add the shape.
TyInsertShape* StatementCache::FindInsertShape(const std::shared_ptr<const TyFieldNames>& columns,
                                               bool user_table) {
  for (const auto& shape : insert_shapes_) {
    if (shape->columns == columns && shape->user_table == user_table) return shape.get();
  }
  for (const auto& shape : insert_shapes_) {
    if (*shape->columns == *columns && shape->user_table == user_table) return shape.get();
  }
  return nullptr;
}

TyInsertShape& StatementCache::AddInsertShape(std::unique_ptr<TyInsertShape> shape) {
  // The seventeenth shape drops the sixteen before it, which ends references returned for them
  // earlier.
  if (insert_shapes_.size() >= kMaxInsertShapes) insert_shapes_.clear();
  insert_shapes_.push_back(std::move(shape));
  return *insert_shapes_.back();
}

namespace {

using TableStatementMap = std::map<std::string, std::shared_ptr<StatementCache>>;
// Only the address matters: it is the key of the company's attachment, so the value is never read.
constexpr char kTableStatementsKey = 0;

}  // namespace

// Returns the table's cache, creating the map on the company and the cache in it on first use. The
// table name is the key exactly as written, so two spellings get two caches.
std::shared_ptr<StatementCache> TableStatements(QELtvbsCOM::ICompany& company,
                                                const std::string& table) {
  std::shared_ptr<void>& slot = company.Attachment(&kTableStatementsKey);
  if (!slot) slot = std::make_shared<TableStatementMap>();
  // The slot is untyped; the cast holds because this key is used with this one map type.
  auto& tables = *static_cast<TableStatementMap*>(slot.get());
  std::shared_ptr<StatementCache>& statements = tables[table];
  if (!statements) statements = std::make_shared<StatementCache>(company);
  return statements;
}

TyRowSet StatementCache::Query(const SqlText& text) {
  try {
    KeptStatement& kept = Prepared(text);
    host::data::Statement& statement = *kept.statement;
    ResetOnExit reset(statement);
    TyRowSet rows;
    // The first step comes before the columns are read, since it may prepare the statement again.
    bool more = statement.Step();
    const KeptStatement& described = Described(kept);
    // Set even when no row follows, so an empty result still tells its columns.
    rows.columns = described.columns;
    const RowReader reader(statement, described.dates);
    for (; more; more = statement.Step()) rows.rows.push_back(reader.Read());
    return rows;
  } catch (const _com_error& error) {
    Rethrow(company_, error);
  }
}

// Reads at most one row into a row set the caller can pass again and again. Without a row it
// returns false, and the set has its columns but no rows.
bool StatementCache::QueryFirst(const SqlText& text, TyRowSet& rows) {
  try {
    KeptStatement& kept = Prepared(text);
    host::data::Statement& statement = *kept.statement;
    ResetOnExit reset(statement);
    const bool found = statement.Step();  // before the columns, as in Query
    const KeptStatement& described = Described(kept);
    rows.columns = described.columns;
    if (!found) {
      rows.rows.clear();
      return false;
    }
    // The row of an earlier call is overwritten in place.
    rows.rows.resize(1);
    RowReader(statement, described.dates).Read(rows.rows.front());
    return true;
  } catch (const _com_error& error) {
    Rethrow(company_, error);
  }
}

// Neither resets nor binds; it goes together with Run, which does both.
host::data::Statement& StatementCache::PreparedText(const std::string& sql) {
  try {
    return *Kept(sql).statement;
  } catch (const _com_error& error) {
    Rethrow(company_, error);
  }
}

int StatementCache::Run(host::data::Statement& statement, const std::vector<_variant_t>& values) {
  // Wraps the one list as a span of one pointer; without binds given, each value is bound.
  const std::vector<_variant_t>* const list = &values;
  return Run(statement, std::span(&list, 1));
}

// Binds the rows of one insert in turn and runs it. `binds` says for each column whether its value
// is bound for each row, for the first row only, or not at all. For two rows with three columns of
// these kinds, parameters 1 and 2 come from the first row and 3 from the second. The statement's
// text must number its parameters the same way.
int StatementCache::Run(host::data::Statement& statement,
                        std::span<const std::vector<_variant_t>* const> lists,
                        const TyInsertBinds& binds) {
  try {
    statement.Reset();
    ResetOnExit reset(statement);
    // The values outlive the run; the reset at its end comes before they go.
    int index = 0;
    bool first = true;
    for (const std::vector<_variant_t>* values : lists) {
      for (std::size_t i = 0; i < values->size(); ++i) {
        // The kinds are looked up by column, so a non-empty `binds` needs an entry for each value
        // of a row.
        const TyInsertBind bind = binds.empty() ? TyInsertBind::kEachRow : binds[i];
        if (bind == TyInsertBind::kEachRow || (bind == TyInsertBind::kFirstRow && first)) {
          // The index rises only for values that are bound, which keeps the parameters without
          // gaps.
          statement.BindKept(++index, (*values)[i]);
        }
      }
      first = false;
    }
    statement.Run();
    return statement.Changes();
  } catch (const _com_error& error) {
    Rethrow(company_, error);
  }
}

int StatementCache::Execute(const SqlText& text) {
  try {
    host::data::Statement& statement = *Prepared(text).statement;
    ResetOnExit reset(statement);
    statement.Run();
    return statement.Changes();
  } catch (const _com_error& error) {
    Rethrow(company_, error);
  }
}

// Returns the first column of the first row, or an empty variant when there is no row; CodeTaken
// relies on that to tell whether a row exists.
_variant_t StatementCache::QueryValue(const SqlText& text) {
  try {
    host::data::Statement& statement = *Prepared(text).statement;
    ResetOnExit reset(statement);
    if (!statement.Step() || statement.ColumnCount() == 0) return _variant_t();
    return statement.ColumnValue(0);
  } catch (const _com_error& error) {
    Rethrow(company_, error);
  }
}

std::vector<_variant_t> StatementCache::QueryRow(const SqlText& text) {
  try {
    KeptStatement& kept = Prepared(text);
    host::data::Statement& statement = *kept.statement;
    ResetOnExit reset(statement);
    if (!statement.Step()) return {};
    // Called after the step, so the date flags match the statement as it has just run.
    return RowReader(statement, Described(kept).dates).Read();
  } catch (const _com_error& error) {
    Rethrow(company_, error);
  }
}

namespace {

constexpr std::size_t kCodeWidth = 8;
// Eighteen digits fit a 64-bit number with room to spare, so neither the conversion nor adding 1
// can overflow.
constexpr std::size_t kMaxCodeDigits = 18;

bool IsDigits(const std::string& text) {
  // The empty text is not a number. The characters are taken as unsigned because isdigit is
  // undefined for negative values, which bytes of UTF-8 text can be.
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Fills with zeros but never cuts: 42 at width 8 gives "00000042", and 123456789 stays nine digits
// long.
std::string Padded(long long number, std::size_t width) {
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

}  // namespace

namespace {

// The defaults describe an empty table without a mark, whose first Code is "00000000".
struct CodeNumber {
  long long number = 0;
  std::size_t width = kCodeWidth;
};

bool CodeTaken(StatementCache& statements, const std::string& quoted, const std::string& code) {
  SqlText exists;
  exists << "SELECT 1 FROM " << quoted << " WHERE \"Code\" = ";
  exists.Bind(_variant_t(code));
  return !statements.QueryValue(exists).IsEmpty();
}

// The table's highest Code (by the primary key) and its high-water mark (-1 for none), read
// in one statement; a mark raised in the open transaction and not written yet counts.
struct CodeState {
  std::string highest;
  // With -1 for "no mark", the number after the mark is 0, so no special case is needed in
  // FreeCode.
  long long mark = -1;
};

CodeState ReadCodeState(StatementCache& statements, const std::string& quoted,
                        const std::string& table) {
  // The read below names the mark table, so it has to exist first.
  CreateCodeMarkTable(statements.Company());
  SqlText read;
  read << "SELECT (SELECT MAX(\"Code\") FROM " << quoted << "), (SELECT LastCode FROM "
       << kCodeMarkTable << " WHERE TableName = ";
  read.Bind(_variant_t(table));
  read << ")";
  const std::vector<_variant_t> row = statements.QueryRow(read);
  CodeState state;
  if (row.size() != 2) return state;
  if (!row[0].IsEmpty() && !row[0].IsNull()) state.highest = row[0].ToString();
  if (!row[1].IsEmpty() && !row[1].IsNull()) state.mark = static_cast<long long>(row[1].ToDouble());
  // The larger of the stored and the pending mark counts, so Codes given out earlier in the
  // transaction are not given again.
  state.mark = std::max(state.mark, CodeMarks::Of(statements.Company()).Pending(table));
  return state;
}

// Whether no row can hold the Code: the table is empty, or the Code is all digits, as long as
// the highest Code and above it (so it sorts after every Code the table holds).
bool SurelyFree(const std::string& highest, const std::string& code) {
  if (highest.empty()) return true;
  // Among digit texts of equal length, text order is number order: after "00000041", "00000042" is
  // surely free. After "99999999" the Code "100000000" is longer and sorts before it, so the
  // answer is false and the caller has to look.
  return IsDigits(highest) && code.size() == highest.size() && code > highest;
}

// The number after the highest numeric Code the table holds (0 for none), and the width of
// that Code. The highest is found through the primary key; codes that are not numbers (or a
// number already taken) fall back to a scan of the numeric codes.
CodeNumber NumberAfterHighestCode(StatementCache& statements, const std::string& quoted,
                                  const std::string& highest) {
  if (highest.empty()) return {};
  if (IsDigits(highest) && highest.size() <= kMaxCodeDigits) {
    // A short Code is widened to 8: after "41" comes "00000042". Its length differs from the
    // highest, so CodeTaken is asked.
    const CodeNumber next{std::stoll(highest) + 1, std::max(kCodeWidth, highest.size())};
    const std::string code = Padded(next.number, next.width);
    if (SurelyFree(highest, code) || !CodeTaken(statements, quoted, code)) return next;
  }
  SqlText scan;
  // The scan takes only Codes made of digits, and at most 18 of them, so that the cast stays
  // within a 64-bit integer.
  scan << "SELECT MAX(CAST(\"Code\" AS INTEGER)) FROM " << quoted
       << " WHERE \"Code\" <> '' AND \"Code\" NOT GLOB '*[^0-9]*' AND length(\"Code\") <= 18";
  const _variant_t number = statements.QueryValue(scan);
  if (number.IsEmpty() || number.IsNull()) return {};
  return {static_cast<long long>(number.ToDouble()) + 1, kCodeWidth};
}

// The next free Code after both the highest Code and the mark; `state` as read before.
std::string FreeCode(StatementCache& statements, const std::string& table, const CodeState& state) {
  const std::string quoted = host::data::QuoteSqlIdentifier(table);
  CodeNumber next = NumberAfterHighestCode(statements, quoted, state.highest);
  // The mark keeps numbers of deleted rows from coming back: with the highest Code 41 and the mark
  // 57, the next is 58.
  next.number = std::max(next.number, state.mark + 1);
  std::string code = Padded(next.number, next.width);
  if (SurelyFree(state.highest, code)) return code;
  while (CodeTaken(statements, quoted, code)) code = Padded(++next.number, next.width);
  return code;
}

// The number of a Code that moves the mark, or -1 (a Code that is no number).
long long CodeMarkNumber(const std::string& code) {
  return IsDigits(code) && code.size() <= kMaxCodeDigits ? std::stoll(code) : -1;
}

}  // namespace

// Shows the next Code without raising the mark, so it reserves nothing: a second call can give the
// same Code.
std::string PeekUserTableCode(StatementCache& statements, const std::string& table) {
  return FreeCode(statements, table,
                  ReadCodeState(statements, host::data::QuoteSqlIdentifier(table), table));
}

void MarkUserTableCode(StatementCache& statements, const std::string& table,
                       const std::string& code) {
  const long long number = CodeMarkNumber(code);
  // A Code that is no number, or has more than 18 digits, does not take part in the numbering.
  if (number < 0) return;
  const CodeState state = ReadCodeState(statements, host::data::QuoteSqlIdentifier(table), table);
  // The mark only rises; a Code below it leaves it alone.
  if (number > state.mark) CodeMarks::Of(statements.Company()).Raise(table, number);
}

namespace {

// Whether the table is as NextUserTableCode left it: the same write-locking transaction, no
// rollback, and no row of it inserted or updated on the connection since its rows went in (no
// other process can write meanwhile, and deleted rows bring no higher Code).
bool StillKnown(QELtvbsCOM::ICompany& company, const std::string& table,
                const StatementCache::KnownCode& known) {
  return known.inserted && company.InTransaction() &&
         known.transaction == company.TransactionSerial() &&
         known.rollbacks == company.RollbackCount() &&
         known.table_writes == company.TableWriteCount(table);
}

std::vector<std::string> CodesFrom(long long first, std::size_t width, std::size_t count) {
  std::vector<std::string> codes;
  codes.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    codes.push_back(Padded(first + static_cast<long long>(i), width));
  }
  return codes;
}

// Whether `count` numbers from `first` keep the width.
bool BlockFits(long long first, std::size_t width, std::size_t count) {
  // Looks at the last number of the block: from 99999998 at width 8, two numbers fit, but the
  // third would be 100000000 with nine digits. The count must be at least 1.
  return Padded(first + static_cast<long long>(count) - 1, width).size() == width;
}

}  // namespace

// While the Code before is known to be the table's highest, no statement; else one read of
// the highest Code and the mark. The mark is raised in memory (CodeMarks).
std::vector<std::string> NextUserTableCodes(StatementCache& statements, const std::string& table,
                                            std::size_t count) {
  // An empty result has two meanings: nothing was asked for, or, with a count above 1, no block
  // could be given and the caller must ask for the Codes one at a time.
  if (count == 0) return {};
  QELtvbsCOM::ICompany& company = statements.Company();
  StatementCache::KnownCode& known = statements.Known(table);
  if (StillKnown(company, table, known) && BlockFits(known.number + 1, known.width, count)) {
    const long long first = known.number + 1;
    known.number = first + static_cast<long long>(count) - 1;
    // The new Codes are not in the table yet. Until NoteUserTableCodeInserted reports them, the
    // next call reads again and sees the raised mark.
    known.inserted = false;
    CodeMarks::Of(company).Raise(table, known.number);
    return CodesFrom(first, known.width, count);
  }
  // Forgotten before the reads, so that an exception leaves no outdated knowledge behind.
  known = {};
  const CodeState state = ReadCodeState(statements, host::data::QuoteSqlIdentifier(table), table);
  const std::string code = FreeCode(statements, table, state);
  const long long number = CodeMarkNumber(code);
  // If the first Code lies above the highest at the same width, those after it are free as well.
  // With the highest "00000041", the mark 41 and a count of 3, the result is "00000042" to
  // "00000044" and the mark rises to 44.
  const bool block =
      number >= 0 && SurelyFree(state.highest, code) && BlockFits(number, code.size(), count);
  if (!block && count > 1) return {};
  const long long last = block ? number + static_cast<long long>(count) - 1 : number;
  if (last > state.mark) CodeMarks::Of(company).Raise(table, last);
  // Remembered only inside a transaction, as StillKnown accepts it nowhere else; `inserted` starts
  // as false.
  if (block && company.InTransaction()) {
    known = {company.TransactionSerial(), company.RollbackCount(), false, 0, last, code.size()};
  }
  return block ? CodesFrom(number, code.size(), count) : std::vector<std::string>{code};
}

std::string NextUserTableCode(StatementCache& statements, const std::string& table) {
  // For a count of 1 both ways through NextUserTableCodes return exactly one Code, so front() has
  // an element.
  return NextUserTableCodes(statements, table, 1).front();
}

// Call it once, after the rows are in, with the last Code of the block: for 42 to 44 only
// "00000044" matches. Another Code or a second report drops the knowledge, and the next request
// reads the table again.
void NoteUserTableCodeInserted(StatementCache& statements, const std::string& table,
                               const std::string& code) {
  StatementCache::KnownCode& known = statements.Known(table);
  if (known.number < 0 || known.inserted || Padded(known.number, known.width) != code) {
    known = {};
    return;
  }
  known.inserted = true;
  // Taken after the insert, so the caller's own rows are included and a later insert or update
  // shows as a different count.
  known.table_writes = statements.Company().TableWriteCount(table);
}

}  // namespace Persistence::detail
