/*
 * Runs SQL on a company's connection through prepared statements lent by a pool that is keyed by
 * their text. A Statement takes the entry of its text, prepares it if the entry holds no handle
 * yet, and is then bound, stepped and read; its destructor gives the entry back. Clearing the pool
 * raises its generation number, so a statement lent before that is finalized on its return instead
 * of kept. SQLite's errors end in Statement::Fail, which reports them through the company.
 */
#include "host/data/sqlite_statement.h"

#include <sqlite3.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/data/company.h"
#include "host/data/representation.h"

namespace host::data {

namespace {

// Whether text after the first statement holds more than blanks and comments.
bool HoldsAStatement(sqlite3* db, const char* text, int size) {
  sqlite3_stmt* next = nullptr;
  const int rc = sqlite3_prepare_v2(db, text, size, &next, nullptr);
  // Blanks and comments alone prepare without error and yield no statement. Text that fails to
  // prepare is something else, so it counts as a statement too.
  const bool found = rc != SQLITE_OK || next != nullptr;
  sqlite3_finalize(next);
  return found;
}

}  // namespace

PreparedStatementPool::~PreparedStatementPool() { Close(); }

// The whole map node is taken out, so the key travels with the handle and a hit copies no text.
// While it is lent, a second request for the same text finds nothing idle and gets an entry of its
// own. A null handle tells the caller to prepare.
PreparedStatementPool::Entry PreparedStatementPool::Take(std::string_view text) {
  const auto found = idle_.find(text);
  if (found != idle_.end()) return idle_.extract(found);
  return fresh_.extract(fresh_.emplace(std::string(text), nullptr).first);
}

void PreparedStatementPool::Give(Entry&& entry, std::uint64_t generation) {
  sqlite3_stmt* statement = entry.mapped();
  if (statement == nullptr) return;
  if (closed_ || generation != generation_) {
    sqlite3_finalize(statement);
    return;
  }
  // The reset ends a read that was left midway, which would otherwise keep its transaction open
  // while the statement lies idle. Bindings survive a reset, so they are cleared separately; this
  // also drops pointers to texts bound without a copy.
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  // The entry that goes is the first in the map's own order, regardless of how recently it was
  // used.
  if (idle_.size() >= kCapacity) {
    sqlite3_finalize(idle_.begin()->second);
    idle_.erase(idle_.begin());
  }
  // A statement of a text already idle there is finalized with the entry.
  const auto inserted = idle_.insert(std::move(entry));
  // This happens when two Statements of one text were alive together. The node holds a bare
  // pointer, so destroying it would not finalize the handle.
  if (!inserted.inserted) sqlite3_finalize(inserted.node.mapped());
}

void PreparedStatementPool::Clear() {
  for (auto& [text, statement] : idle_) sqlite3_finalize(statement);
  idle_.clear();
  // Statements out on loan are not in idle_; the new number makes Give finalize them when they
  // return.
  ++generation_;
}

void PreparedStatementPool::Close() {
  Clear();
  closed_ = true;
}

Statement::Statement(QELtvbsCOM::ICompany& company, std::string_view sql)
    : company_(&company), pool_(company.StatementPool()) {
  generation_ = pool_->Generation();
  entry_ = pool_->Take(sql);
  stmt_ = entry_.mapped();
  if (stmt_ == nullptr) {
    Prepare(company);
    // The entry must hold the handle too: Give reads it from there and drops an entry without one.
    entry_.mapped() = stmt_;
  }
}

void Statement::Prepare(QELtvbsCOM::ICompany& company) {
  const std::string& sql = entry_.key();
  // SQLite would silently run only what stands before a NUL or after the first statement.
  if (sql.find('\0') != std::string::npos) {
    company.Fail(QELtvbsCOM::herrSqlFailed, "NUL character in statement: \"" + sql + "\"");
  }
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(company.Connection(), sql.c_str(), static_cast<int>(sql.size()),
                                    &stmt_, &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    Fail(rc);
  }
  // Success without a handle means the text held only blanks or comments.
  if (stmt_ == nullptr) {
    company.Fail(QELtvbsCOM::herrSqlFailed, "Empty SQL statement: \"" + sql + "\"");
  }
  // tail points just past the first statement. For "SELECT 1; " one blank is left over, which
  // HoldsAStatement lets pass.
  const int rest = static_cast<int>(sql.c_str() + sql.size() - tail);
  if (rest > 0 && HoldsAStatement(company.Connection(), tail, rest)) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    company.Fail(QELtvbsCOM::herrSqlFailed, "More than one statement in: \"" + sql + "\"");
  }
}

Statement::~Statement() {
  // A moved-from Statement has an empty entry_, so only the new owner gives the handle back.
  if (entry_) pool_->Give(std::move(entry_), generation_);
}

Statement::Statement(Statement&& other) noexcept
    : company_(other.company_),
      stmt_(other.stmt_),
      entry_(std::move(other.entry_)),
      pool_(std::move(other.pool_)),
      generation_(other.generation_) {
  other.stmt_ = nullptr;
}

bool Statement::IsCurrent() const { return pool_->Generation() == generation_; }

void Statement::Fail(int rc) const {
  std::string message = sqlite3_errmsg(company_->Connection());
  // sqlite3_errmsg describes the connection's latest recorded error, which after a misuse may
  // belong to another call; the code's general text is used then.
  if (message.empty() || rc == SQLITE_MISUSE) message = sqlite3_errstr(rc);
  company_->FailSql(rc, message, Sql());
}

void Statement::CheckBind(int rc, int index) {
  if (rc == SQLITE_OK) return;
  // The index is below 1 or above the statement's highest parameter: a mistake of the caller, so
  // it is reported as an invalid argument and not as an SQL failure.
  if (rc == SQLITE_RANGE) {
    company_->Fail(QELtvbsCOM::herrInvalidArgument,
                   "No parameter " + std::to_string(index) + " in statement: \"" + Sql() + "\"",
                   E_INVALIDARG);
  }
  Fail(rc);
}

// After a step, Reset has to come before any new bind; SQLite answers SQLITE_MISUSE otherwise.
Statement& Statement::Bind(int index, std::int64_t value) {
  CheckBind(sqlite3_bind_int64(stmt_, index, value), index);
  return *this;
}

Statement& Statement::Bind(int index, double value) {
  CheckBind(sqlite3_bind_double(stmt_, index, value), index);
  return *this;
}

namespace {

// A text whose storage has a NUL right after it (a std::string's, a C string) is left to SQLite
// to count: then it knows the value terminated, and functions on it (length() in a column's
// CHECK) need no terminated copy. A text that holds a NUL itself is bound with its length.
int BindTerminatedText(sqlite3_stmt* statement, int index, std::string_view text,
                       sqlite3_destructor_type how) {
  // With -1 SQLite counts up to the first NUL, so a three-byte text with a NUL in the middle would
  // be stored as one byte.
  const bool inner_nul = std::memchr(text.data(), 0, text.size()) != nullptr;
  return sqlite3_bind_text(statement, index, text.data(),
                           inner_nul ? static_cast<int>(text.size()) : -1, how);
}

}  // namespace

Statement& Statement::Bind(int index, const std::string& text) {
  CheckBind(BindTerminatedText(stmt_, index, text, SQLITE_TRANSIENT), index);
  return *this;
}

// A view may end inside a longer buffer with no NUL after it, so its length is always passed.
Statement& Statement::Bind(int index, std::string_view text) {
  CheckBind(
      sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT),
      index);
  return *this;
}

// SQLite keeps only the pointer, so the text must stay unchanged until the parameter is bound anew
// or cleared, or the Statement is destroyed.
Statement& Statement::BindKeptText(int index, std::string_view text) {
  CheckBind(
      sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC),
      index);
  return *this;
}

Statement& Statement::BindNull(int index) {
  CheckBind(sqlite3_bind_null(stmt_, index), index);
  return *this;
}

Statement& Statement::BindTextOrNull(int index, std::string_view text) {
  return text.empty() ? BindNull(index) : Bind(index, text);
}

namespace {

// The stored text of a date. The dates of a write repeat from row to row (the periods of a
// plan), so the texts made last are kept, a few per thread, by the date's bits.
const std::string& StoredDateText(double ole_date) {
  struct Made {
    std::uint64_t bits = 0;
    bool set = false;
    std::string text;
  };
  thread_local std::array<Made, 64> made;
  const auto bits = std::bit_cast<std::uint64_t>(ole_date);
  // The shift leaves the top six bits of the product, 0 to 63, one value per slot. Whole days have
  // only zeros in the low bits of their double, so those bits alone would put them all in one
  // slot. Dates that share a slot overwrite each other's text.
  Made& slot = made[(bits * 0x9E3779B97F4A7C15ULL) >> 58];
  // The set flag tells an unused slot from the date 0.0, whose bits are zero as well.
  if (!slot.set || slot.bits != bits) {
    slot.text = DateToStorage(ole_date);
    slot.bits = bits;
    slot.set = true;
  }
  return slot.text;
}

}  // namespace

Statement& Statement::BindDate(int index, double ole_date) {
  const std::string& text = StoredDateText(ole_date);
  if (text.empty()) return BindNull(index);
  // This overload has SQLite copy the text, as the slot may be rewritten by the next date on this
  // thread.
  return Bind(index, text);
}

Statement& Statement::Bind(int index, const _variant_t& value) {
  switch (value.vt()) {
    case VT_EMPTY:
    case VT_NULL:
      return BindNull(index);
    case VT_I4:
      return Bind(index, static_cast<std::int64_t>(value.ToLong()));
    case VT_R8:
      return Bind(index, value.ToDouble());
    case VT_DATE:
      return BindDate(index, value.ToDate());
    case VT_BSTR:
      CheckBind(BindTerminatedText(stmt_, index, value.TextView(), SQLITE_TRANSIENT), index);
      return *this;
  }
  // Variant types without a case above are stored as NULL, without an error.
  return BindNull(index);
}

// Only a text can be left uncopied, and value must then outlive its use by the statement; other
// types take the ordinary path.
Statement& Statement::BindKept(int index, const _variant_t& value) {
  if (value.vt() != VT_BSTR) return Bind(index, value);
  CheckBind(BindTerminatedText(stmt_, index, value.TextView(), SQLITE_STATIC), index);
  return *this;
}

int Statement::ParameterIndex(const char* name) const {
  // SQLite matches the name with its prefix character included, as in ":id", and returns 0 when
  // there is none.
  const int index = sqlite3_bind_parameter_index(stmt_, name);
  if (index == 0) {
    company_->Fail(QELtvbsCOM::herrInvalidArgument,
                   std::string("No parameter ") + name + " in statement: \"" + Sql() + "\"",
                   E_INVALIDARG);
  }
  return index;
}

// True means a row is ready for the Column methods, whose values hold until the next step or
// reset. Fail must not return here, since no result follows it.
bool Statement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The error code of a failed step is only final after the reset.
  const int reset_rc = sqlite3_reset(stmt_);
  Fail(reset_rc != SQLITE_OK ? reset_rc : rc);
}

void Statement::Run() {
  while (Step()) {
  }
}

// The result is ignored because sqlite3_reset only repeats the error of the last step, which Step
// has reported already. Bound values stay in place.
void Statement::Reset() { sqlite3_reset(stmt_); }

void Statement::ClearBindings() { sqlite3_clear_bindings(stmt_); }

int Statement::ColumnCount() const { return sqlite3_column_count(stmt_); }

std::string Statement::ColumnName(int column) const {
  const char* name = sqlite3_column_name(stmt_, column);
  return name ? name : "";
}

std::string Statement::ColumnDeclType(int column) const {
  const char* type = sqlite3_column_decltype(stmt_, column);
  // SQLite gives no declared type for an expression, only for a column that comes straight from a
  // table.
  return type ? type : "";
}

bool Statement::IsNull(int column) const {
  // Ask this before reading the column as another type: after a conversion SQLite leaves the
  // reported type undefined.
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

std::int64_t Statement::ColumnInt64(int column) const {
  // NULL reads as 0 here, so only IsNull can tell the two apart.
  return sqlite3_column_int64(stmt_, column);
}

double Statement::ColumnDouble(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::ColumnText(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // The byte count is asked for after the text, since fetching the text may convert the value and
  // change its length. Using the count also keeps NULs inside the text.
  return std::string(text ? text : "",
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

_variant_t Statement::ColumnValue(int column) const { return ReadColumnValue(stmt_, column); }

// The count belongs to the connection: it is that of the last completed INSERT, UPDATE or DELETE,
// even if another Statement ran it.
int Statement::Changes() const { return sqlite3_changes(company_->Connection()); }

bool RowExists(QELtvbsCOM::ICompany& company, std::string_view sql, std::string_view key) {
  Statement read(company, sql);
  read.Bind(1, key);
  // One step settles it; the destructor's return to the pool resets the unfinished read.
  return read.Step();
}

std::int64_t ReadIntPragma(QELtvbsCOM::ICompany& company, std::string_view pragma) {
  Statement statement(company, pragma);
  return statement.Step() ? statement.ColumnInt64(0) : 0;
}

}  // namespace host::data
