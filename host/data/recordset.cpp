#include "host/data/recordset.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <stdexcept>

#include "host/data/company.h"
#include "host/data/transactions.h"
#include "host/data/representation.h"
#include "host/data/schema.h"
#include "host/data/sql_dialect.h"
#include "host/data/sqlite_statement.h"
#include "host/data/transactions.h"

namespace QELtvbsCOM {
namespace {

// What the rewriter needs for exact aggregates over amounts and for dates stored by INSERT.
void AddAmountAndColumnLookups(const Schema& schema, host::data::SqlDialectContext& context) {
  context.is_amount_column = [&schema](const std::string& name) {
    return schema.IsAmountColumn(name);
  };
  context.table_columns = [&schema](const std::string& table) {
    std::vector<std::string> names;
    if (const TableInfo* info = schema.FindTable(table)) {
      for (const ColumnInfo& column : info->columns) names.push_back(column.name);
    }
    return names;
  };
}

// Runs a rewriter (RewriteSqlForSqlite, RewriteSqlWithParameters) under the company's schema.
template <class Rewriter>
auto RewriteForSchema(ICompany& company, const Schema& schema, const std::string& sql,
                      Rewriter&& rewriter) {
  host::data::SqlDialectContext context;
  context.is_date_column = [&schema](const std::string& name) { return schema.IsDateColumn(name); };
  context.is_text_column = [&schema](const std::string& name) { return schema.IsTextColumn(name); };
  context.resolve_table = [&company](const std::string& name) {
    return company.ResolveTableName(name);
  };
  AddAmountAndColumnLookups(schema, context);
  try {
    return rewriter(sql, context);
  } catch (const host::data::SqlRewriteError& error) {
    company.Fail(herrSqlNotRewritable,
                 std::string(error.what()) + " in statement: \"" + sql + "\"");
  }
}

// The description of a failed statement with the statement quoted as it ran, values written
// in.
std::string QuoteWithValues(std::string description,
                            const host::data::ParameterizedStatement& statement,
                            const std::vector<host::data::SqlLiteral>& literals) {
  const std::string quoted = "\"" + statement.sql + "\"";
  const std::size_t at = description.find(quoted);
  if (at == std::string::npos) return description;
  return description.replace(at, quoted.size(),
                             "\"" + host::data::RenderWithLiterals(statement, literals) + "\"");
}

char UpperAsciiChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Outside a transaction, one read transaction around a single SELECT and the check of the
// schema version before it (which would otherwise take a read transaction of its own).
class ReadSnapshot {
 public:
  ReadSnapshot(ICompany& company, const std::string& shape) {
    if (IsOneSelect(shape)) read_.emplace(company, false);
  }
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  static bool IsOneSelect(const std::string& shape) {
    const std::size_t start = shape.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || shape.find(';') != std::string::npos) return false;
    if (shape.size() - start < 7) return false;
    for (std::size_t i = 0; i < 6; ++i) {
      if (UpperAsciiChar(shape[start + i]) != "SELECT"[i]) return false;
    }
    return std::isspace(static_cast<unsigned char>(shape[start + 6])) != 0;
  }

  std::optional<host::data::ReadTransaction> read_;
};

}  // namespace

std::string IRecordField::Name() const { return recordset_.ColumnName(index_); }

_variant_t IRecordField::Value() const { return recordset_.CurrentValue(index_); }

int IFieldCollection::Count() const { return recordset_.ColumnCount(); }

IRecordField IFieldCollection::Item(int index) const {
  if (index < 0 || index >= recordset_.ColumnCount()) {
    recordset_.Company().Fail(herrNoData, "No field " + std::to_string(index) + " in the recordset",
                              E_INVALIDARG);
  }
  return IRecordField(recordset_, index);
}

IRecordField IFieldCollection::Item(std::string_view name) const {
  const int index = recordset_.ColumnIndex(name);
  if (index < 0) {
    recordset_.Company().Fail(herrNoData, "No field \"" + std::string(name) + "\" in the recordset",
                              E_INVALIDARG);
  }
  return IRecordField(recordset_, index);
}

std::size_t IRecordset::NameHash::operator()(std::string_view name) const noexcept {
  std::size_t hash = 14695981039346656037ull;
  for (char c : name)
    hash = (hash ^ static_cast<unsigned char>(UpperAsciiChar(c))) * 1099511628211ull;
  return hash;
}

bool IRecordset::NameEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAsciiChar(a[i]) != UpperAsciiChar(b[i])) return false;
  }
  return true;
}

IRecordset::IRecordset(std::shared_ptr<ICompany> company) : company_(std::move(company)) {}

IRecordset::~IRecordset() = default;

void IRecordset::Clear() {
  forward_.reset();
  forward_only_ = false;
  moved_ = false;
  has_columns_ = false;
  cells_.clear();
  texts_.clear();
  row_count_ = 0;
  position_ = 0;
  changed_rows_ = 0;
  rewritten_.clear();
  parameterized_.reset();
}

bool IRecordset::HasColumnsOf(const host::data::Statement& statement) const {
  const int count = statement.ColumnCount();
  if (columns_.size() != static_cast<std::size_t>(count)) return false;
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(statement.Handle(), i);
    if (columns_[static_cast<std::size_t>(i)] != (name ? name : "")) return false;
  }
  return true;
}

void IRecordset::SetColumns(const host::data::Statement& statement) {
  has_columns_ = true;
  if (HasColumnsOf(statement)) return;
  const int count = statement.ColumnCount();
  columns_.clear();
  column_index_.clear();
  for (int i = 0; i < count; ++i) columns_.push_back(statement.ColumnName(i));
  if (columns_.size() <= kColumnsComparedByName) return;
  for (int i = 0; i < count; ++i) {
    column_index_.emplace(columns_[static_cast<std::size_t>(i)], i);  // the first name wins
  }
}

IRecordset::Cell IRecordset::ReadCell(const host::data::Statement& statement, int column,
                                      bool is_date, std::string& texts) {
  Cell cell;
  // One call into the connection per value; the value's own accessors need none.
  sqlite3_value* value = sqlite3_column_value(statement.Handle(), column);
  const int type = sqlite3_value_type(value);
  if (type == SQLITE_NULL) return cell;
  if (is_date && type == SQLITE_TEXT) {
    cell = ReadText(value, texts);
    cell.kind = Cell::Kind::DateText;
    return cell;
  }
  if (is_date) {
    const _variant_t date = statement.ColumnValue(column);
    if (date.vt() == VT_DATE) {
      cell.kind = Cell::Kind::Date;
      cell.real = date.ToDate();
    }
    return cell;
  }
  if (type == SQLITE_INTEGER) {
    const std::int64_t integer = sqlite3_value_int64(value);
    if (integer >= std::numeric_limits<std::int32_t>::min() &&
        integer <= std::numeric_limits<std::int32_t>::max()) {
      cell.kind = Cell::Kind::Integer;
      cell.integer = static_cast<std::int32_t>(integer);
    } else {
      cell.kind = Cell::Kind::Real;
      cell.real = static_cast<double>(integer);
    }
  } else if (type == SQLITE_FLOAT) {
    cell.kind = Cell::Kind::Real;
    cell.real = sqlite3_value_double(value);
  } else {
    cell = ReadText(value, texts);
  }
  return cell;
}

IRecordset::Cell IRecordset::ReadText(sqlite3_value* value, std::string& texts) {
  Cell cell;
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  cell.kind = Cell::Kind::Text;
  cell.size = static_cast<std::uint32_t>(sqlite3_value_bytes(value));
  cell.offset = texts.size();
  if (text != nullptr) texts.append(text, cell.size);
  return cell;
}

bool IRecordset::StartRows(host::data::Statement& statement) {
  const int count = statement.ColumnCount();
  // Rows of an earlier statement of the same text give way to these.
  cells_.clear();
  texts_.clear();
  row_count_ = 0;
  position_ = 0;
  const bool more = statement.Step();
  // The columns after the first step: a statement prepared before a table changed is prepared
  // again there, with the table's columns of now.
  SetColumns(statement);
  is_date_.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* declared = sqlite3_column_decltype(statement.Handle(), i);
    is_date_[static_cast<std::size_t>(i)] =
        declared != nullptr && host::data::IsDateColumnType(declared);
  }
  return more;
}

void IRecordset::ReadRows(host::data::Statement& statement) {
  const int count = statement.ColumnCount();
  if (count == 0) {
    statement.Run();
    changed_rows_ = statement.Changes();
    return;
  }
  for (bool more = StartRows(statement); more; more = statement.Step()) {
    for (int i = 0; i < count; ++i) {
      cells_.push_back(
          ReadCell(statement, i, is_date_[static_cast<std::size_t>(i)] != 0, texts_));
    }
    ++row_count_;
  }
}

const std::vector<std::string>& IRecordset::Rewrite(const std::string& sql) {
  const Schema& schema = company_->GetSchema();  // clears the caches when the schema changed
  const int server_type = company_->DbServerType();
  host::data::RewriteCache& cache = company_->Rewrites();
  if (const auto* statements = cache.Find(server_type, sql)) return *statements;
  return cache.Store(server_type, sql,
                     RewriteForSchema(*company_, schema, sql, host::data::RewriteSqlForSqlite));
}

// The statements of a text of the last scanned shape with its literals as parameters, from
// the cache or rewritten now; null when the text cannot run that way.
const IRecordset::SharedStatements* IRecordset::RewriteShape(const std::string& sql) {
  const Schema& schema = company_->GetSchema();  // clears the caches when the schema changed
  const int server_type = company_->DbServerType();
  host::data::RewriteCache& cache = company_->Rewrites();
  if (const auto* statements = cache.FindShape(server_type, shape_)) return statements;
  return cache.StoreShape(
      server_type, shape_,
      RewriteForSchema(*company_, schema, sql, host::data::RewriteSqlWithParameters));
}

HRESULT IRecordset::DoQuery(const std::string& sql) {
  Clear();
  const bool has_text = std::any_of(
      sql.begin(), sql.end(), [](char c) { return !std::isspace(static_cast<unsigned char>(c)); });
  if (!has_text) company_->Fail(herrSqlFailed, "Empty SQL text");
  // Texts that differ only in their values share one rewrite and one prepared statement.
  if (host::data::ScanSqlShape(sql, shape_)) {
    const ReadSnapshot snapshot(*company_, shape_.shape);
    if (const auto* statements = RewriteShape(sql)) {
      // Shared: running the statements may change the schema and so clear the cache.
      parameterized_ = *statements;
      if (RunParameterized(sql)) return S_OK;
      Clear();
    }
  }
  RunTexts(sql);
  return S_OK;
}

HRESULT IRecordset::DoQueryForward(const std::string& sql) {
  Clear();
  // A copy: preparing the statement may change the schema and so clear the cache.
  const std::vector<std::string> statements = Rewrite(sql);
  if (statements.size() != 1) return DoQuery(sql);
  try {
    rewritten_ = statements[0];
    auto statement = std::make_unique<host::data::Statement>(*company_, rewritten_);
    if (statement->ColumnCount() == 0) {
      ReadRows(*statement);
      return S_OK;
    }
    forward_only_ = true;
    if (StartRows(*statement)) {
      row_count_ = 1;
      forward_ = std::move(statement);
    }
  } catch (const _com_error& error) {
    const int code = company_->LastErrorCode();
    Clear();
    if (statements[0] == sql) throw;
    company_->Fail(code, error.Description() + " (text: \"" + sql + "\")", error.Error());
  }
  return S_OK;
}

bool IRecordset::RunParameterized(const std::string& sql) {
  const host::data::ParameterizedStatement* running = nullptr;
  bool started = false;
  try {
    // Several statements of one text succeed or fail together.
    std::unique_ptr<host::data::WriteScope> scope;
    if (parameterized_->size() > 1) scope = std::make_unique<host::data::WriteScope>(*company_);
    for (const host::data::ParameterizedStatement& statement : *parameterized_) {
      running = &statement;
      host::data::Statement& prepared = KeptStatement(statement.sql);
      host::data::BindLiterals(prepared, statement, shape_.literals);
      started = true;
      ReadRows(prepared);
      prepared.Reset();
    }
    if (scope) scope->Commit();
  } catch (const _com_error& error) {
    kept_.reset();
    // Nothing ran: the text as it stands gives the error (or runs).
    if (!started) return false;
    const int code = company_->LastErrorCode();
    std::string description = error.Description();
    if (running != nullptr) description = QuoteWithValues(description, *running, shape_.literals);
    const bool as_written = parameterized_->size() == 1 && RewrittenSql() == sql;
    Clear();
    if (as_written) company_->Fail(code, description, error.Error());
    company_->Fail(code, description + " (text: \"" + sql + "\")", error.Error());
  }
  return true;
}

// The statement kept from the last text when it has the text and the schema is the same, else
// one from the company's pool (the kept one goes back there first).
host::data::Statement& IRecordset::KeptStatement(const std::string& sql) {
  if (!kept_ || kept_->Sql() != sql || !kept_->IsCurrent()) {
    kept_.reset();
    kept_ = std::make_unique<host::data::Statement>(*company_, sql);
  }
  return *kept_;
}

// The text's statements with their values written in.
void IRecordset::RunTexts(const std::string& sql) {
  // A copy: running the statements may change the schema and so clear the cache.
  const std::vector<std::string> statements = Rewrite(sql);
  try {
    // Several statements of one text succeed or fail together.
    std::unique_ptr<host::data::WriteScope> scope;
    if (statements.size() > 1) scope = std::make_unique<host::data::WriteScope>(*company_);
    for (const std::string& statement : statements) {
      if (!rewritten_.empty()) rewritten_ += "; ";
      rewritten_ += statement;
      host::data::Statement prepared(*company_, statement);
      ReadRows(prepared);
    }
    if (scope) scope->Commit();
  } catch (const _com_error& error) {
    const int code = company_->LastErrorCode();
    Clear();
    if (statements.size() == 1 && statements[0] == sql) throw;
    company_->Fail(code, error.Description() + " (text: \"" + sql + "\")", error.Error());
  }
}

const std::string& IRecordset::RewrittenSql() const {
  if (rewritten_.empty() && parameterized_) {
    for (const host::data::ParameterizedStatement& statement : *parameterized_) {
      if (!rewritten_.empty()) rewritten_ += "; ";
      rewritten_ += host::data::RenderWithLiterals(statement, shape_.literals);
    }
  }
  return rewritten_;
}

void IRecordset::MoveFirst() {
  if (moved_) company_->Fail(herrNoData, "A forward-only recordset cannot move back");
  position_ = 0;
}

void IRecordset::MoveNext() {
  if (!forward_only_) {
    if (position_ < row_count_) ++position_;
    return;
  }
  if (!forward_) return;
  moved_ = true;
  if (forward_->Step()) return;
  forward_.reset();
  row_count_ = 0;
}

_variant_t IRecordset::FieldValue(int index) const { return Fields().Item(index).Value(); }

_variant_t IRecordset::FieldValue(std::string_view name) const {
  return Fields().Item(name).Value();
}

void IRecordset::LoadFromStatement(host::data::Statement& statement) {
  Clear();
  rewritten_ = statement.Sql();
  ReadRows(statement);
}

const std::string& IRecordset::ColumnName(int index) const {
  if (!has_columns_) throw std::out_of_range("No columns in the recordset");
  return columns_.at(static_cast<std::size_t>(index));
}

int IRecordset::ColumnIndex(std::string_view name) const {
  if (!has_columns_) return -1;
  if (columns_.size() > kColumnsComparedByName) {
    const auto found = column_index_.find(name);
    return found == column_index_.end() ? -1 : found->second;
  }
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (NameEqual()(columns_[i], name)) return static_cast<int>(i);
  }
  return -1;
}

_variant_t IRecordset::CurrentValue(int index) const {
  if (EoF()) {
    company_->Fail(herrNoData, "The recordset is at its end: no current row");
  }
  if (forward_) {
    // The value straight from the statement's row.
    forward_text_.clear();
    const bool is_date = is_date_.at(static_cast<std::size_t>(index)) != 0;
    return ValueOf(ReadCell(*forward_, index, is_date, forward_text_), forward_text_);
  }
  return ValueOf(cells_.at(position_ * columns_.size() + static_cast<std::size_t>(index)), texts_);
}

_variant_t IRecordset::ValueOf(const Cell& cell, const std::string& texts) {
  switch (cell.kind) {
    case Cell::Kind::Null:
      return _variant_t::Null();
    case Cell::Kind::Integer:
      return _variant_t(cell.integer);
    case Cell::Kind::Real:
      return _variant_t(cell.real);
    case Cell::Kind::Date:
      return _variant_t::FromDate(cell.real);
    case Cell::Kind::DateText: {
      // A stored text that is no date reads as the null date, like an empty host date.
      const double date =
          host::data::DateFromStorage(std::string_view(texts).substr(cell.offset, cell.size));
      return date == 0 ? _variant_t::Null() : _variant_t::FromDate(date);
    }
    case Cell::Kind::Text:
      break;
  }
  return _variant_t(std::string(texts, cell.offset, cell.size));
}

void RegisterRecordsetObjects() {
  RegisterBusinessObjectFactory(oRecordset, [](const std::shared_ptr<ICompany>& company) {
    return std::make_shared<IRecordset>(company);
  });
}

}  // namespace QELtvbsCOM
