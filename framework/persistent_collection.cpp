/*
 * Builds and runs the SQLite statements for one table and its joined tables, and moves the results
 * between rows and value containers. ConnectTable comes first: it sets the company, the stored
 * table name and the statement cache that the other methods use. Navigation goes through
 * EnsureRows, which holds one row set in rows_ with a cursor in position_, while Find, Seek and
 * Exists run a SELECT of their own and leave both alone. Inserts turn containers into TyInsertRow
 * values, choose a cached INSERT shape by column list, and run under a write level where Codes or
 * several statements call for it. Failures in definitions, keys or transactions surface as
 * CNQPersistenceException.
 */
#include "framework/persistent_collection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <optional>

#include "framework/code_marks.h"
#include "framework/persistence_sql.h"
#include "framework/row_pages.h"
#include "framework/transaction.h"
#include "host/data/company.h"
#include "host/data/sql_quote.h"
#include "host/data/transactions.h"
#include "platform/com_error.h"

namespace Persistence {
namespace {

using detail::SqlText;
using detail::TyRowSet;

std::string Quote(const std::string& name) { return host::data::QuoteSqlIdentifier(name); }

bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' '; });
}

// A field map entry that names a column of the table itself (not "<alias>.<field>").
bool IsOwnColumn(const std::string& name) { return name.find('.') == std::string::npos; }

// Turns the null that ComparisonOperator gives for an unknown operation into an exception, so
// AppendJoins never streams a null pointer into the SQL text.
const char* FieldOperator(int operation) {
  const char* op = detail::ComparisonOperator(operation);
  if (op == nullptr) {
    throw CNQPersistenceException(NQ_E_INVALIDDEFINITION,
                                  "Unknown link operation " + std::to_string(operation));
  }
  return op;
}

// Keeps _com_error from leaving the write methods when a level fails to start or commit. The
// description is preferred; the generic message stands in when it is empty.
[[noreturn]] void ThrowTransactionFailure(const _com_error& error) {
  throw CNQPersistenceException(
      NQ_E_PERSISTENCE, error.Description().empty() ? error.ErrorMessage() : error.Description());
}

// The level is handed back through the optional: it holds a value only when the scope was really
// opened, because a constructor that throws inside emplace leaves it empty. InsertRows relies on
// this when it tests the optional.
void StartWriteLevel(QELtvbsCOM::ICompany& company, std::optional<host::data::WriteScope>& level) {
  try {
    level.emplace(company);
  } catch (const _com_error& error) {
    ThrowTransactionFailure(error);
  }
}

void CommitWriteLevel(host::data::WriteScope& level) {
  try {
    level.Commit();
  } catch (const _com_error& error) {
    ThrowTransactionFailure(error);
  }
}

}  // namespace

// ---- load parameter ----

void TyLoadParameter_WithPrefetchKeys::SetConditions(const CConditions* conditions) {
  // The conditions are copied, so the caller's object need not outlive the parameter; null clears
  // those set before.
  conditions_ = conditions ? conditions->Items() : std::vector<CCondition>();
}

void TyLoadParameter_WithPrefetchKeys::SetPrefetchKeys(int mode, const TyFieldValues* keys,
                                                       int block_size) {
  prefetch_mode_ = mode;
  // Null means no prefetch keys and replaces any earlier set.
  prefetch_keys_ = keys ? *keys : TyFieldValues();
  prefetch_block_size_ = block_size;
}

// ---- definition ----

CNQPersistentCollection::CNQPersistentCollection() = default;
CNQPersistentCollection::~CNQPersistentCollection() = default;

void CNQPersistentCollection::ConnectTable(const ICompanyPtr& company, const std::string& table,
                                           bool user_table) {
  if (!company) {
    throw CNQPersistenceException(NQ_E_INVALIDDEFINITION, "Connect without a company");
  }
  // The company has to be stored before the next line, since StoredTableName resolves through
  // company_ and returns the name unchanged without one. The statement cache in turn needs the
  // resolved name.
  company_ = company;
  table_ = StoredTableName(table);
  statements_ = detail::TableStatements(*company_, table_);
  // The remembered column list and the rows belong to the table connected before. Dropping rows_
  // makes the next EnsureRows count as a first read.
  last_columns_.reset();
  user_table_ = user_table;
  rows_.reset();
  position_ = 0;
}

std::string CNQPersistentCollection::StoredTableName(const std::string& table) const {
  if (!company_) return table;
  try {
    return company_->ResolveTableName(table);
  } catch (const _com_error&) {
    return table;  // the statement that uses it reports the fault
  }
}

void CNQPersistentCollection::AddLinkTableCriteria(const CNQLinkTableCriteria& criteria) {
  links_.push_back(criteria);
  // The joined table's name is resolved once, at this call. Without a company at that moment it
  // stays as given, so connect the collection before adding links.
  links_.back().SetTable(StoredTableName(criteria.GetTable()));
}

void CNQPersistentCollection::SetSortFields(const std::string& field, etSORT_ORDER order) {
  sort_fields_.push_back(TySortField{field, order});
}

std::unique_ptr<CConditions> CNQPersistentCollection::GetConditionsFromKeyFields(
    const TyFieldValues& fields) const {
  return GetConditionsFromKeyFields(FieldConditions(fields));
}

std::unique_ptr<CConditions> CNQPersistentCollection::GetConditionsFromKeyFields(
    const TyFieldConditions& fields) const {
  auto conditions = CConditions::CreateNewInstance();
  for (const TyFieldCondition& field : fields) {
    // Add returns a reference to the new entry, which is filled in place; the conditions keep the
    // order of the fields.
    CCondition& condition = conditions->Add();
    condition.PutAlias(field.field);
    condition.PutOperation(field.operation);
    condition.PutCondVal(field.value);
  }
  return conditions;
}

void CNQPersistentCollection::RequireConnected() const {
  if (!company_) {
    throw CNQPersistenceException(NQ_E_INVALIDDEFINITION,
                                  "The collection is not connected to a table");
  }
}

detail::StatementCache& CNQPersistentCollection::Statements() {
  // Checked on each access, so a call on an unconnected collection ends in an exception and not in
  // a null dereference of statements_.
  RequireConnected();
  return *statements_;
}

// ---- SELECT ----

std::string CNQPersistentCollection::Qualifier() const {
  // Once FROM gives the table an alias, SQL no longer accepts the table's own name as a qualifier,
  // so the correlation name takes precedence.
  return Quote(correlation_.empty() ? table_ : correlation_);
}

void CNQPersistentCollection::AppendSelectList(SqlText& out, const std::string& qualifier) const {
  // An empty choice selects all columns of the main table, also when keys_only_ is set but no key
  // fields are defined.
  const TyFieldNames& chosen = keys_only_ ? definition_.GetKeyFields() : definition_.GetFields();
  if (chosen.empty()) {
    out << qualifier << ".*";
  } else {
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      out << (i ? ", " : "");
      detail::AppendQualifiedField(out.sql, qualifier, chosen[i]);
      // The alias fixes the result column's name to the plain field name, which is the name that
      // the row lookups search for.
      out << " AS ";
      host::data::AppendSqlIdentifier(out.sql, chosen[i]);
    }
  }
  for (const CNQLinkTableCriteria& link : links_) {
    for (const std::string& field : link.GetFields()) {
      // A linked field comes back under a dotted name: alias T1 and field Name give the column
      // "T1.Name". The dot is what IsOwnColumn looks for, so that such values stay out of INSERT
      // and UPDATE when a container that was read is written back.
      const std::string name = link.GetAlias() + "." + field;
      out << ", " << Quote(link.GetAlias()) << "." << Quote(field) << " AS " << Quote(name);
    }
  }
}

void CNQPersistentCollection::AppendFrom(SqlText& out) const {
  out << " FROM ";
  host::data::AppendSqlIdentifier(out.sql, table_);
  if (correlation_.empty()) return;
  out << " AS ";
  host::data::AppendSqlIdentifier(out.sql, correlation_);
}

void CNQPersistentCollection::AppendJoins(SqlText& out, const std::string& qualifier) const {
  for (const CNQLinkTableCriteria& link : links_) {
    // Checked before any text of the link is written; past this point a mode that is not a left
    // join is an inner one.
    if (link.GetJoinMode() != nqJoinLeft && link.GetJoinMode() != nqJoinInner) {
      throw CNQPersistenceException(NQ_E_INVALIDDEFINITION,
                                    "Unknown join mode " + std::to_string(link.GetJoinMode()));
    }
    const std::string alias = Quote(link.GetAlias());
    out << (link.GetJoinMode() == nqJoinLeft ? " LEFT JOIN " : " JOIN ") << Quote(link.GetTable())
        << " AS " << alias << " ON ";
    // JOIN needs an expression after ON. A constant true one pairs each main row with every row of
    // the linked table.
    if (link.GetLinkFields().empty()) out << "1";
    bool first = true;
    for (const CNQLinkTableCriteria::LinkField& field : link.GetLinkFields()) {
      if (!first) out << " AND ";
      first = false;
      const std::string linked = alias + "." + Quote(field.linked_field);
      // Without a main field the linked column is compared with the link's own value. Its binds
      // land ahead of those of WHERE, matching the order of the placeholders in the text; SELECT
      // builders must therefore append joins before conditions.
      if (field.main_field.empty()) {
        detail::AppendComparison(out, linked, field.operation, field.value);
      } else {
        // The main field stands on the left of the operator: a "greater than" link reads main >
        // linked.
        out << detail::QualifiedField(qualifier, field.main_field) << FieldOperator(field.operation)
            << linked;
      }
    }
  }
}

bool CNQPersistentCollection::AppendWhere(SqlText& out, const std::string& qualifier,
                                          const TyFieldValues* fields) const {
  // Up to three groups are joined with AND: the definition's conditions, its prefetch keys and the
  // fields of this call. The result tells whether WHERE has been written, so that SeekSelect can
  // continue with the right keyword.
  bool first = true;
  const auto next_part = [&] {
    out << (first ? " WHERE " : " AND ");
    first = false;
  };
  if (!definition_.GetConditions().empty()) {
    next_part();
    detail::AppendConditions(out, definition_.GetConditions(), qualifier);
  }
  if (!definition_.GetPrefetchKeys().empty()) {
    next_part();
    detail::AppendFieldComparisons(out, definition_.GetPrefetchKeys(), qualifier);
  }
  if (fields && !fields->empty()) {
    next_part();
    detail::AppendFieldComparisons(out, *fields, qualifier);
  }
  return !first;
}

template <class Visit>
void CNQPersistentCollection::ForEachOrderField(Visit visit) const {
  // The one source of the order, shared by ORDER BY and the seek comparison, which must agree or a
  // seek would skip or repeat rows. Sort fields come first, then the key fields ascending as
  // tie-breakers, then Code for a user table whose keys lack it. A user table sorted by Name
  // descending without key fields gives Name DESC, Code ASC.
  for (const TySortField& sort : sort_fields_) visit(sort.field, sort.order == nqSortDescending);
  bool has_code = false;
  for (const std::string& key : definition_.GetKeyFields()) {
    visit(key, false);
    has_code = has_code || key == "Code";
  }
  if (user_table_ && !has_code) visit(std::string_view("Code"), false);
}

std::vector<CNQPersistentCollection::OrderTerm> CNQPersistentCollection::OrderTerms(
    const std::string& qualifier) const {
  std::vector<OrderTerm> terms;
  ForEachOrderField([&](std::string_view field, bool descending) {
    std::string column;
    detail::AppendQualifiedField(column, qualifier, field);
    terms.push_back({std::move(column), std::string(field), descending});
  });
  return terms;
}

void CNQPersistentCollection::AppendOrderBy(SqlText& out, const std::string& qualifier,
                                            bool reversed) const {
  // The terms written in place: the order ends every SELECT of the collection.
  bool first = true;
  ForEachOrderField([&](std::string_view field, bool descending) {
    out << (first ? " ORDER BY " : ", ");
    first = false;
    detail::AppendQualifiedField(out.sql, qualifier, field);
    // Reversing flips each term and not just the first: Name DESC, Code ASC becomes Name ASC, Code
    // DESC, the exact mirror of the forward order.
    out << (descending != reversed ? " DESC" : " ASC");
  });
}

bool CNQPersistentCollection::AppendSeekComparison(SqlText& out,
                                                   const std::vector<OrderTerm>& terms,
                                                   const TyFieldValues& from,
                                                   bool forward) const {
  // Only the leading terms that have a value in `from` take part; the first one missing ends the
  // list, because later columns say nothing about position without it. Given terms Name and Code
  // but only a Name, the comparison is strict on Name alone, so further rows with that same Name
  // are passed over.
  std::vector<std::pair<const OrderTerm*, const _variant_t*>> given;
  for (const OrderTerm& term : terms) {
    const auto value = from.find(term.field);
    if (value == from.end()) break;
    given.emplace_back(&term, &value->second);
  }
  // Nothing is written when the first order term has no value. SeekSelect then leaves the
  // comparison out, and kNext acts like kFirst, kPrevious like reading from the end.
  if (given.empty()) return false;
  // Forward in an ascending term means larger, in a descending one smaller; moving backward swaps
  // the two.
  const auto after = [&](const OrderTerm& term) { return term.descending != forward ? " > " : " < "; };
  bool uniform = true;
  for (const auto& [term, value] : given) uniform = uniform && term->descending == given[0].first->descending;
  // The outer parentheses keep the OR of the mixed form together when it follows other conditions
  // with AND.
  out << "(";
  if (uniform) {
    // A row value, which an index over the order's columns serves.
    out << "(";
    for (std::size_t i = 0; i < given.size(); ++i) out << (i ? ", " : "") << given[i].first->column;
    out << ")" << after(*given[0].first) << "(";
    for (std::size_t i = 0; i < given.size(); ++i) {
      if (i) out << ", ";
      out.Bind(*given[i].second);
    }
    out << "))";
    return true;
  }
  // Mixed directions: equal in the terms before one, past the row in that one.
  for (std::size_t i = 0; i < given.size(); ++i) {
    out << (i ? " OR (" : "(");
    for (std::size_t j = 0; j < i; ++j) {
      out << given[j].first->column << " = ";
      out.Bind(*given[j].second);
      out << " AND ";
    }
    out << given[i].first->column << after(*given[i].first);
    out.Bind(*given[i].second);
    out << ")";
  }
  out << ")";
  return true;
}

SqlText CNQPersistentCollection::SeekSelect(SeekMove move, const TyFieldValues& from) const {
  RequireConnected();
  const std::string qualifier = Qualifier();
  const bool forward = move == SeekMove::kFirst || move == SeekMove::kNext;
  SqlText out;
  out << "SELECT ";
  AppendSelectList(out, qualifier);
  AppendFrom(out);
  AppendJoins(out, qualifier);
  const bool where = AppendWhere(out, qualifier, nullptr);
  if (move == SeekMove::kNext || move == SeekMove::kPrevious) {
    // Built apart, since its leading keyword may be written only if a comparison comes out of it.
    // Its binds are then appended behind those of the joins and conditions, in step with the
    // placeholders.
    SqlText comparison;
    if (AppendSeekComparison(comparison, OrderTerms(qualifier), from, forward)) {
      out << (where ? " AND " : " WHERE ") << comparison.sql;
      out.binds.insert(out.binds.end(), comparison.binds.begin(), comparison.binds.end());
    }
  }
  // Last and previous rows are found by turning the order round: the row just before a position is
  // the first one in reversed order, which LIMIT 1 then picks.
  AppendOrderBy(out, qualifier, !forward);
  out << " LIMIT 1";
  return out;
}

SqlText CNQPersistentCollection::Select(Purpose purpose, const TyFieldValues* fields) const {
  RequireConnected();
  const std::string qualifier = Qualifier();
  SqlText out;
  // A select list of a few dozen qualified columns: grown once, not doubled step by step.
  out.sql.reserve(1024);
  out << "SELECT ";
  // A check for existence needs neither columns nor an order. A find keeps the order, so that
  // among several matches the first in the collection's order is returned.
  if (purpose == Purpose::kExists) {
    out << "1";
  } else {
    AppendSelectList(out, qualifier);
  }
  AppendFrom(out);
  AppendJoins(out, qualifier);
  AppendWhere(out, qualifier, fields);
  if (purpose != Purpose::kExists) AppendOrderBy(out, qualifier);
  // Only a full read follows max_records_, and a value of zero or below means no limit; the other
  // purposes stop at one row.
  if (purpose != Purpose::kRows) {
    out << " LIMIT 1";
  } else if (max_records_ > 0) {
    out << " LIMIT " << std::to_string(max_records_);
  }
  return out;
}

SqlText CNQPersistentCollection::LoadQuery() const { return Select(Purpose::kRows, nullptr); }

// ---- rows and navigation ----

CNQPersistentCollection::TyDataStamp CNQPersistentCollection::DataStamp() {
  // Two equal stamps mean the held rows may still be used. SQLite's total counts rows changed
  // through this connection and does not go down on a rollback, so it cannot show by itself that
  // data read inside a transaction has been undone; hence the rollback count beside it.
  return {sqlite3_total_changes64(company_->Connection()), company_->DataVersion(),
          company_->SchemaVersion(), company_->RollbackCount()};
}

std::shared_ptr<const TyRowSet> CNQPersistentCollection::ReadRows(const TyDataStamp& /*stamp*/) {
  const SqlText query = LoadQuery();
  // Rows that CNQRowPages can supply for this query take the place of running it.
  if (auto rows = CNQRowPages::Supplied(*company_, Statements(), query)) return rows;
  return std::make_shared<const TyRowSet>(Statements().Query(query));
}

void CNQPersistentCollection::EnsureRows(bool revalidate) {
  if (!company_) {
    // An unconnected collection gets an empty row set, so counting and moving work and report no
    // rows instead of failing.
    if (!rows_) rows_ = std::make_shared<const TyRowSet>();
    return;
  }
  // Missing or stale rows are read again in any case. The stamp and the age limit matter only when
  // the caller asks for revalidation, as First and Last do; Next and Previous stay on the rows
  // held, so a walk does not shift under its reader when data changes meanwhile.
  bool reload = !rows_ || stale_;
  // The clock is read for an age limit or a read only (most calls are moves over rows held).
  std::optional<std::chrono::steady_clock::time_point> now;
  const auto clock = [&] {
    if (!now) now = std::chrono::steady_clock::now();
    return *now;
  };
  std::optional<TyDataStamp> checked;
  if (!reload && revalidate) {
    checked = DataStamp();
    reload = *checked != rows_stamp_ ||
             (max_row_age_.count() > 0 && clock() - rows_time_ > max_row_age_);
  }
  if (!reload) return;
  const bool first_read = !rows_;
  // The stamp and the time are taken before the read. A change that arrives during it then differs
  // from the stored stamp and causes another read at the next check, where a stamp taken
  // afterwards would hide it.
  const TyDataStamp stamp = checked ? *checked : DataStamp();
  const auto read_at = clock();
  // If the read throws, the old rows, their stamp and the stale mark are still in place, and the
  // next call tries again.
  rows_ = ReadRows(stamp);
  rows_stamp_ = stamp;
  rows_time_ = read_at;
  stale_ = false;
  if (first_read) position_ = 0;
  // A reload keeps the cursor's index but not beyond the end: position 7 with 5 rows left becomes
  // 5, which Eof reports. The -1 before the first row is kept.
  position_ = std::min<long>(position_, static_cast<long>(RowCount()));
}

void CNQPersistentCollection::LoadNow() {
  stale_ = true;
  EnsureRows(false);
  // Row 0 counts as the current row after a load, so a Next that follows directly delivers row 1;
  // use First to get row 0.
  position_ = 0;
}

std::size_t CNQPersistentCollection::RowCount() const { return rows_ ? rows_->rows.size() : 0; }

void CNQPersistentCollection::FillAt(long position, CNQValueContainer& container) {
  // Needs loaded rows and 0 <= position < RowCount(). The cursor moves before the container is
  // filled, so it stays on the new row even if the conversion throws.
  position_ = position;
  RowToContainer(TyReadRow(*rows_, static_cast<std::size_t>(position), Statements().FieldMap()),
                 container);
}

HRESULT CNQPersistentCollection::First(CNQValueContainer& container) {
  // Going to the first row is a fresh start, so the held rows are checked against the data. With
  // no rows the container is left untouched and S_FALSE returned.
  EnsureRows(true);
  if (RowCount() == 0) {
    position_ = 0;
    return S_FALSE;
  }
  FillAt(0, container);
  return S_OK;
}

HRESULT CNQPersistentCollection::Last(CNQValueContainer& container) {
  EnsureRows(true);
  const long count = static_cast<long>(RowCount());
  if (count == 0) {
    position_ = 0;
    return S_FALSE;
  }
  FillAt(count - 1, container);
  return S_OK;
}

HRESULT CNQPersistentCollection::Next(CNQValueContainer& container) {
  EnsureRows(false);
  const long count = static_cast<long>(RowCount());
  // Past the last row the cursor rests at the row count, however often Next is called. With 3
  // rows, Next on position 2 sets 3 and Eof turns true; from -1 it goes to row 0.
  if (position_ + 1 >= count) {
    position_ = count;
    return S_FALSE;
  }
  FillAt(position_ + 1, container);
  return S_OK;
}

HRESULT CNQPersistentCollection::Previous(CNQValueContainer& container) {
  EnsureRows(false);
  const long count = static_cast<long>(RowCount());
  // The mirror of Next: from the end position 3 of 3 rows the target is min(3, 3) - 1 = 2, the
  // last row. On row 0 the target is -1, which is stored as the position before the first row.
  const long target = std::min(position_, count) - 1;
  if (target < 0) {
    position_ = -1;
    return S_FALSE;
  }
  FillAt(target, container);
  return S_OK;
}

bool CNQPersistentCollection::Eof() {
  EnsureRows(false);
  // An empty collection is at its end and at its beginning at once, whatever the position.
  return RowCount() == 0 || position_ >= static_cast<long>(RowCount());
}

bool CNQPersistentCollection::Bof() {
  EnsureRows(false);
  return RowCount() == 0 || position_ < 0;
}

long CNQPersistentCollection::GetRecordCount() {
  EnsureRows(false);
  return static_cast<long>(RowCount());
}

bool CNQPersistentCollection::IsEmpty() {
  // Rows already held answer by their count, without a check against the data. Otherwise a
  // single-row SELECT with the definition's conditions is run, which spares reading the full set.
  if (!company_ || (rows_ && !stale_)) return GetRecordCount() == 0;
  return !Exists(TyFieldValues{});
}

HRESULT CNQPersistentCollection::Refresh(CNQValueContainer& /*container*/) {
  // Only marks the rows; the next call that needs them reads. The position survives, capped by
  // EnsureRows, and the container is not filled here.
  stale_ = true;
  return S_OK;
}

// ---- lookups ----

std::shared_ptr<const TyRowSet> CNQPersistentCollection::FirstRow(const SqlText& query) {
  // Uses company_ unchecked: callers build the query first with Select or SeekSelect, and those
  // throw when there is no connection.
  if (auto supplied = CNQRowPages::Supplied(*company_, Statements(), query))
    return supplied->rows.empty() ? nullptr : supplied;
  // One row set is reused for the lookups of this collection. The next lookup overwrites it, so a
  // result must be copied into its container before another one starts.
  if (!found_) found_ = std::make_shared<TyRowSet>();
  return Statements().QueryFirst(query, *found_) ? found_ : nullptr;
}

bool CNQPersistentCollection::Find(const TyFieldValues& fields, CNQValueContainer& container) {
  // The fields narrow the definition's conditions and do not replace them. On a miss the container
  // keeps its contents.
  const auto found = FirstRow(Select(Purpose::kFind, &fields));
  if (!found) return false;
  RowToContainer(TyReadRow(*found, 0, Statements().FieldMap()), container);
  return true;
}

HRESULT CNQPersistentCollection::Seek(SeekMove move, const TyFieldValues& from,
                                      CNQValueContainer& container) {
  // The starting point comes from the caller's values and not from position_, so a seek needs no
  // loaded rows.
  const auto found = FirstRow(SeekSelect(move, from));
  if (!found) return S_FALSE;
  RowToContainer(TyReadRow(*found, 0, Statements().FieldMap()), container);
  return S_OK;
}

bool CNQPersistentCollection::Exists(const TyFieldValues& fields) {
  // SELECT 1 yields a value for a matching row and never NULL, so an empty result can only mean
  // that no row matched.
  return !Statements().QueryValue(Select(Purpose::kExists, &fields)).IsEmpty();
}

// ---- rows handed to containers ----

namespace {

// The positions of a field list in the rows of one column list.
struct FieldPlaces {
  // The address of the caller's field list, used for comparison only. Entries outlive the call, so
  // a list passed to Places has to stay alive and unchanged.
  const void* list = nullptr;
  std::size_t count = 0;          // the list's fields: a shorter list may start at the same place
  detail::TyColumnNames columns;  // held: the list's identity stays its own
  std::vector<std::size_t> places;
};

// Beyond this count of field and column lists the positions are all found anew.
constexpr std::size_t kMaxFieldPlaces = 64;

// The first column of the name, kAbsent without one.
std::size_t ColumnOf(const detail::TyColumnNames& columns, std::string_view name) {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == name) return i;
  return CNQPersistentCollection::TyReadRow::kAbsent;
}

}  // namespace

const TyFieldValues& CNQPersistentCollection::TyReadRow::Fields() const {
  return field_map_.Of(rows_, row_);
}

const std::vector<std::size_t>* CNQPersistentCollection::TyReadRow::Places(
    const void* list, std::size_t count,
    const std::function<std::string_view(std::size_t)>& name) const {
  const detail::TyColumnNames& columns = rows_.columns;
  // A row with fewer values than columns gets null, because a position could then lie behind its
  // last value and At does not check.
  if (rows_.rows.at(row_).size() < columns.size()) return nullptr;
  // A deque: the positions handed out stay where they are while others are added.
  thread_local std::deque<FieldPlaces> known;
  // The cache belongs to the thread and needs no lock. An entry fits only for the same list
  // address, length and column list.
  for (const FieldPlaces& entry : known) {
    if (entry.list == list && entry.count == count && entry.columns.SameList(columns)) {
      return &entry.places;
    }
  }
  // Clearing also ends the positions handed out earlier on this thread, so callers should not keep
  // the pointer across later calls.
  if (known.size() >= kMaxFieldPlaces) known.clear();
  // As ValueOf finds a field in the map: the exact name, else the name in upper case; the
  // map holds the first column of a name.
  FieldPlaces entry{list, count, columns, {}};
  entry.places.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view field = name(i);
    std::size_t place = ColumnOf(columns, field);
    // A field "ItemCode" is looked for as written, then as "ITEMCODE"; if both fail, kAbsent is
    // stored, which keeps the places aligned with the field list.
    if (place == kAbsent) {
      std::string upper(field);
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      place = ColumnOf(columns, upper);
    }
    entry.places.push_back(place);
  }
  known.push_back(std::move(entry));
  return &known.back().places;
}

const _variant_t& CNQPersistentCollection::TyReadRow::At(std::size_t place) const {
  // A field without a column reads as integer 0, the same answer ValueOf gives, so both ways of
  // reading a row agree. Other places must come from Places for this row set.
  static const _variant_t kAbsentValue(std::int32_t{0});
  return place == kAbsent ? kAbsentValue : rows_.rows[row_][place];
}

void CNQPersistentCollection::RowToContainer(const TyReadRow& row, CNQValueContainer& container) {
  MapToContainer(row.Fields(), container);
}

_variant_t CNQPersistentCollection::GetValue(const TyFieldValues& values,
                                             const std::string& name) const {
  return ValueOf(values, name);
}

const _variant_t& CNQPersistentCollection::ValueOf(const TyFieldValues& values,
                                                   std::string_view name) {
  // The result is a reference, either into the map or to this constant, so it holds only as long
  // as the map's entry does.
  static const _variant_t kAbsent(std::int32_t{0});
  auto it = values.find(name);
  if (it != values.end()) return it->second;
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  it = values.find(upper);
  return it != values.end() ? it->second : kAbsent;
}

// ---- writes ----

void CNQPersistentCollection::ContainerToInsertRow(const CNQValueContainer& container,
                                                   TyInsertRow& row) {
  TyFieldValues values;
  ContainerToMap(container, values);
  row.values.clear();
  // Leaves room for the Code and Name that CompleteRow may append, so that adding them does not
  // move the values.
  row.values.reserve(values.size() + TyInsertRow::kAppended);
  // Rows with the columns of the last INSERT share its list.
  const TyFieldNames* last = last_columns_.get();
  bool same = last != nullptr;
  for (auto& [name, value] : values) {
    if (!IsOwnColumn(name)) continue;
    // The columns are compared with the last list while the values are moved out, in one pass. The
    // size test guards the index when this row has more columns than the last one.
    same = same && row.values.size() < last->size() && (*last)[row.values.size()] == name;
    row.values.push_back(std::move(value));
  }
  // Needed for rows that are only a beginning of the last list: after Code, Name, U_Qty, a row
  // with Code and Name matches at both places but has 2 values, not 3, and gets a list of its own.
  if (same && row.values.size() == last->size()) {
    row.columns = last_columns_;
    return;
  }
  auto columns = std::make_shared<TyFieldNames>();
  // The values were moved away above, but the names are still in the map and in the same order, so
  // columns and values keep matching by index.
  for (const auto& [name, value] : values) {
    if (IsOwnColumn(name)) columns->push_back(name);
  }
  row.columns = std::move(columns);
}

void CNQPersistentCollection::InsertRowToMap(const CNQValueContainer& container,
                                             TyFieldValues& values) {
  TyInsertRow row;
  ContainerToInsertRow(container, row);
  for (std::size_t i = 0; i < row.values.size(); ++i) {
    values[(*row.columns)[i]] = std::move(row.values[i]);
  }
}

// The shapes are kept with the table's statements.
CNQPersistentCollection::TyInsertShape& CNQPersistentCollection::InsertShape(
    const std::shared_ptr<const TyFieldNames>& columns) {
  detail::StatementCache& statements = Statements();
  // Remembered even when the shape is already known, so that rows prepared later can share this
  // list by pointer.
  last_columns_ = columns;
  if (TyInsertShape* kept = statements.FindInsertShape(columns, user_table_)) return *kept;
  auto shape = std::make_unique<TyInsertShape>();
  shape->columns = columns;
  shape->user_table = user_table_;
  const std::size_t count = columns->size();
  // Gives the index of the column, or the column count when it is missing; the count thus doubles
  // as "not present" below.
  const auto position = [&](const char* name) {
    return static_cast<std::size_t>(std::find(columns->begin(), columns->end(), name) -
                                    columns->begin());
  };
  shape->code = position("Code");
  shape->name = position("Name");
  shape->append_code = user_table_ && shape->code == count;
  shape->append_name = user_table_ && shape->name == count;
  // An appended value lies behind the given ones, Code before Name. With only U_Qty given, Code
  // gets index 1 and Name index 2; with Code and U_Qty given, Name gets index 2.
  if (shape->append_name) shape->name = count + (shape->append_code ? 1 : 0);
  SqlText insert;
  std::string placeholders;
  insert << "INSERT INTO " << Quote(table_) << " (";
  const auto column = [&](const std::string& name) {
    insert << (placeholders.empty() ? "" : ", ") << Quote(name);
    placeholders += placeholders.empty() ? "?" : ", ?";
  };
  for (const std::string& name : *columns) column(name);
  // The same order as in CompleteRow, which appends the values: Code, then Name. Changing one
  // without the other would put values into the wrong columns.
  if (shape->append_code) column("Code");
  if (shape->append_name) column("Name");
  // Reached only for a table that is not a user table, as a user table has at least Code and Name
  // to write.
  if (placeholders.empty()) {
    throw CNQPersistenceException(NQ_E_INVALIDDEFINITION,
                                  "Add to " + table_ + " without any field");
  }
  shape->row = "(" + placeholders + ")";
  // The text must end in exactly shape->row: InsertText appends further copies of it, and OnceText
  // cuts it off by its length.
  insert << ") VALUES " << shape->row;
  shape->sql = std::move(insert.sql);
  return statements.AddInsertShape(std::move(shape));
}

// A user table's row gets a Code when it has none, an empty one or blanks.
bool CNQPersistentCollection::NeedsCode(const TyInsertRow& row) {
  if (!user_table_) return false;
  const TyInsertShape& shape = InsertShape(row.columns);
  // The test for an appended Code has to come first, because the row has no value at that index
  // until CompleteRow adds it.
  return shape.append_code || IsBlank(row.values[shape.code].ToString());
}

void CNQPersistentCollection::CompleteRow(const TyInsertShape& shape, const std::string& code,
                                          TyInsertRow& row) const {
  if (!user_table_) return;
  // Call this once per row, since it appends. An empty code means the row keeps the Code it
  // brought.
  if (shape.append_code) {
    row.values.emplace_back(code);
  } else if (!code.empty()) {
    row.values[shape.code] = _variant_t(code);
  }
  // Comes after the Code is settled, because a missing or blank Name takes the Code's value: a row
  // given the Code "12" and no Name is stored with the Name "12".
  if (shape.append_name) {
    row.values.push_back(row.values[shape.code]);
  } else if (IsBlank(row.values[shape.name].ToString())) {
    row.values[shape.name] = row.values[shape.code];
  }
}

// The INSERT of `count` rows of the shape in one statement.
const std::string& CNQPersistentCollection::InsertText(TyInsertShape& shape, std::size_t count) {
  if (shape.texts.size() < count) shape.texts.resize(count);
  // Slot count - 1 holds the text for count rows, and an empty string marks one not built yet.
  // Three rows give the single-row text followed by two more row groups. The count must be at
  // least 1.
  std::string& text = shape.texts[count - 1];
  if (text.empty()) {
    text = shape.sql;
    for (std::size_t i = 1; i < count; ++i) text += ", " + shape.row;
  }
  return text;
}

// The Codes are read and used under the write lock, which every transaction of the company
// takes at its start: outside a transaction the rows get a level of their own, so two
// processes adding rows at once never draw the same Code. Rows that take several statements
// always get one, so that a failed row takes the others back with it. Inside a transaction,
// rows that go in one statement need none (a statement is whole or nothing by itself): when
// it fails, the Codes it drew are taken back as a level's rollback would. Rows whose Codes are
// known beforehand go in several at a time.
void CNQPersistentCollection::InsertRows(std::vector<TyInsertRow>& rows) {
  std::size_t needed = 0;
  // The rows must not be empty, as InOneStatement looks at the first one; Add and AddRows see to
  // that.
  for (const TyInsertRow& row : rows) needed += NeedsCode(row) ? 1 : 0;
  std::optional<host::data::WriteScope> level;
  if (!company_->InTransaction() && (rows.size() > 1 || needed > 0)) {
    StartWriteLevel(*company_, level);
  }
  // Decided before any Code is drawn, so that a level takes back the Codes drawn in it.
  const bool oneStatement = rows.size() == 1 || InOneStatement(rows);
  // Reached without a level inside a transaction, or for a single row that brings its Code. Only
  // rows that need several statements open one here.
  if (!level && !oneStatement) StartWriteLevel(*company_, level);
  detail::StatementCache& statements = Statements();
  std::optional<detail::CodeMarks::Saved> marks;
  // Saved only when no level covers the Codes about to be drawn; with a level, its rollback does
  // this work.
  if (!level && needed > 0) marks.emplace(detail::CodeMarks::Of(*company_), table_);
  try {
    // Every row needs a Code: one block for all when the table allows it.
    const std::vector<std::string> codes =
        needed > 0 && needed == rows.size()
            ? detail::NextUserTableCodes(statements, table_, needed)
            : std::vector<std::string>();
    if (needed > 0 && codes.empty()) {
      // Each row draws its own Code: several statements.
      if (rows.size() > 1 && !level) StartWriteLevel(*company_, level);
      for (TyInsertRow& row : rows) InsertDrawingCode(row);
    } else {
      for (std::size_t i = 0; i < rows.size();) i = InsertGroup(rows, i, codes);
      if (!codes.empty()) detail::NoteUserTableCodeInserted(statements, table_, codes.back());
    }
  } catch (...) {
    // A level opened in the meantime undoes the Codes itself, so the marks are restored only
    // without one.
    if (marks && !level) marks->Restore();
    throw;
  }
  // Left out on any exception above, so a level that was opened ends uncommitted when the stack
  // unwinds.
  if (level) CommitWriteLevel(*level);
}

// Whether the rows share their columns and are few enough for one INSERT (InsertGroup).
bool CNQPersistentCollection::InOneStatement(const std::vector<TyInsertRow>& rows) {
  const TyInsertShape& shape = InsertShape(rows.front().columns);
  if (rows.size() > GroupSize(shape)) return false;
  return std::all_of(rows.begin(), rows.end(), [&](const TyInsertRow& row) {
    // The pointer test is the quick path. Rows of one batch prepared before any INSERT have equal
    // but separate lists, so the contents must be compared too.
    return row.columns == shape.columns || *row.columns == *shape.columns;
  });
}

// The most rows of the shape that one INSERT binds.
std::size_t CNQPersistentCollection::GroupSize(const TyInsertShape& shape) {
  constexpr std::size_t kMaxRows = 64;
  constexpr std::size_t kMaxValues = 900;
  const std::size_t width =
      shape.columns->size() + (shape.append_code ? 1 : 0) + (shape.append_name ? 1 : 0);
  // Keeps the bound values of a statement limited, as SQLite caps its parameters. A width of 30
  // gives 900 / 30 = 30 rows, a width of 5 gives 180 and is cut to 64, and a width of 1000 gives 0
  // and is raised to 1, without which InsertGroup would not advance.
  return std::clamp<std::size_t>(kMaxValues / std::max<std::size_t>(width, 1), 1, kMaxRows);
}

// One row, its Code (when it needs one) drawn right before it goes in.
void CNQPersistentCollection::InsertDrawingCode(TyInsertRow& row) {
  detail::StatementCache& statements = Statements();
  const std::string code = NeedsCode(row) ? detail::NextUserTableCode(statements, table_) : "";
  TyInsertShape& shape = InsertShape(row.columns);
  CompleteRow(shape, code, row);
  statements.Run(statements.PreparedText(shape.sql), row.values);
  // Noted only after the INSERT went through; a failed one throws before this line.
  if (!code.empty()) detail::NoteUserTableCodeInserted(statements, table_, code);
}

namespace {

using detail::TyInsertBind;
using detail::TyInsertBinds;
using TyValueLists = std::vector<const std::vector<_variant_t>*>;

// Whether two values are stored alike: the same type and value (a zero of either sign as it is).
bool SameValue(const _variant_t& a, const _variant_t& b) {
  // The type is compared first because SQLite stores an integer 1 and a floating 1.0 differently.
  // The sign test is needed since 0.0 == -0.0 holds.
  if (a.vt() != b.vt() || !(a == b)) return false;
  if (a.vt() == VT_R8) return std::signbit(a.ToDouble()) == std::signbit(b.ToDouble());
  if (a.vt() == VT_DATE) return std::signbit(a.ToDate()) == std::signbit(b.ToDate());
  return true;
}

// The binds of several rows of the shape: a column whose value every row repeats is bound once,
// an appended Name not at all. None when every value is bound (nothing repeats).
TyInsertBinds OnceBinds(const detail::TyInsertShape& shape, const TyValueLists& lists) {
  const std::vector<_variant_t>& first = *lists.front();
  TyInsertBinds binds(first.size(), TyInsertBind::kEachRow);
  bool once = false;
  for (std::size_t column = 0; column < first.size(); ++column) {
    // Compares the other rows with the first, so there must be at least two: for a single list the
    // range is empty, and every column would count as repeated. For the rows (1, A, 5), (2, A, 7),
    // (3, A, 5) only the second column is bound once.
    const bool repeated = std::all_of(lists.begin() + 1, lists.end(), [&](const auto* values) {
      return SameValue((*values)[column], first[column]);
    });
    if (repeated) binds[column] = TyInsertBind::kFirstRow;
    once = once || repeated;
  }
  if (shape.append_name) {
    // An appended Name equals its row's Code, so it refers to the Code's parameter. This replaces
    // whatever the comparison above found for the column.
    binds[shape.name] = TyInsertBind::kAsCode;
    once = true;
  }
  return once ? binds : TyInsertBinds();
}

// The INSERT of `count` rows with numbered parameters as `binds` binds them (parameters in the
// order of binding); null when the shape keeps as many such texts as it may.
const std::string* OnceText(detail::TyInsertShape& shape, std::size_t count,
                            const TyInsertBinds& binds) {
  const auto key = std::make_pair(count, binds);
  if (const auto kept = shape.once_texts.find(key); kept != shape.once_texts.end()) {
    return &kept->second;
  }
  // At the limit the caller falls back on InsertText, which binds every value.
  if (shape.once_texts.size() >= detail::TyInsertShape::kMaxOnceTexts) return nullptr;
  // Drops the plain placeholder group at the end, leaving the text up to VALUES.
  std::string text = shape.sql.substr(0, shape.sql.size() - shape.row.size());
  std::vector<std::size_t> firstRow(binds.size());
  std::size_t next = 0;
  // Two rows with columns Code (each row), U_Whs (first row) and Name (as Code) become (?1, ?2,
  // ?1), (?3, ?2, ?3): three values are bound, not six. Numbers rise in the order the values are
  // bound, row by row.
  for (std::size_t row = 0; row < count; ++row) {
    text += row == 0 ? "(" : ", (";
    std::size_t code = 0;
    for (std::size_t column = 0; column < binds.size(); ++column) {
      std::size_t number = 0;
      switch (binds[column]) {
        case TyInsertBind::kEachRow: number = ++next; break;
        case TyInsertBind::kFirstRow:
          number = row == 0 ? (firstRow[column] = ++next) : firstRow[column];
          break;
        case TyInsertBind::kAsCode: number = code; break;
      }
      // An appended Name lies behind Code in every shape, so the number is known by the time the
      // Name needs it.
      if (column == shape.code) code = number;
      text += (column == 0 ? "?" : ", ?") + std::to_string(number);
    }
    text += ")";
  }
  return &shape.once_texts.emplace(key, std::move(text)).first->second;
}

}  // namespace

// The rows from `first` that share its columns, at most as many as one statement binds; the
// index after them. `codes` holds every row's Code, or none when no row needs one.
std::size_t CNQPersistentCollection::InsertGroup(std::vector<TyInsertRow>& rows, std::size_t first,
                                                 const std::vector<std::string>& codes) {
  TyInsertShape& shape = InsertShape(rows[first].columns);
  const std::size_t most = GroupSize(shape);
  // Each row's values are bound where they are.
  TyValueLists lists;
  lists.reserve(std::min(most, rows.size() - first));
  std::size_t end = first;
  // The first row matches by itself and the limit is at least 1, so each call takes one row or
  // more and the loop in InsertRows ends. A row with other columns ends the group, which keeps the
  // rows in their given order.
  while (end < rows.size() && end - first < most &&
         (rows[end].columns == shape.columns || *rows[end].columns == *shape.columns)) {
    // Codes are indexed by the row's place in the whole batch, not in the group. The row is
    // completed before its address is listed, so the binds see the final values.
    CompleteRow(shape, codes.empty() ? std::string() : codes[end], rows[end]);
    lists.push_back(&rows[end].values);
    ++end;
  }
  // A value that every row of the group repeats is bound once.
  const std::size_t count = end - first;
  // A single row has nothing to share and goes straight to the plain text.
  TyInsertBinds binds = count > 1 ? OnceBinds(shape, lists) : TyInsertBinds();
  const std::string* text = binds.empty() ? nullptr : OnceText(shape, count, binds);
  if (text == nullptr) {
    // The plain text has a placeholder for each value, so no bind may be left marked as shared
    // when it runs.
    binds.clear();
    text = &InsertText(shape, count);
  }
  detail::StatementCache& statements = Statements();
  statements.Run(statements.PreparedText(*text), lists, binds);
  return end;
}

HRESULT CNQPersistentCollection::Add(const CNQValueContainer& container) {
  RequireConnected();
  std::vector<TyInsertRow> rows(1);
  ContainerToInsertRow(container, rows.front());
  InsertRows(rows);
  return S_OK;
}

HRESULT CNQPersistentCollection::AddRows(std::size_t count, const TyRowSource& row) {
  RequireConnected();
  if (count == 0) return S_OK;
  std::vector<TyInsertRow> rows(count);
  // All containers are converted before the first INSERT, so an exception from the row source
  // leaves the table unchanged.
  for (std::size_t i = 0; i < count; ++i) ContainerToInsertRow(row(i), rows[i]);
  InsertRows(rows);
  return S_OK;
}

HRESULT CNQPersistentCollection::Update(const TyFieldValues& key,
                                        const CNQValueContainer& container) {
  RequireConnected();
  // The key is the statement's whole WHERE clause; without it there would be nothing to pick the
  // row by.
  if (key.empty()) {
    throw CNQPersistenceException(NQ_E_INVALIDDEFINITION, "Update of " + table_ + " without a key");
  }
  TyFieldValues values;
  ContainerToMap(container, values);
  SqlText update;
  update << "UPDATE " << Quote(table_) << " SET ";
  bool any = false;
  for (const auto& [name, value] : values) {
    if (!IsOwnColumn(name)) continue;
    // A blank Code or Name in the container does not overwrite the stored one of a user table.
    if (user_table_ && (name == "Code" || name == "Name") && IsBlank(value.ToString())) continue;
    update << (any ? ", " : "") << Quote(name) << " = ";
    update.Bind(value);
    any = true;
  }
  // With no column left to set, the row is assigned its own rowid. The statement stays valid, and
  // a key that matches no row or several is still reported.
  if (!any) update << "\"rowid\" = \"rowid\"";
  update << " WHERE ";
  detail::AppendFieldComparisons(update, key, Quote(table_));
  ExecuteOnOneRow(update, "Update of " + table_);
  return S_OK;
}

HRESULT CNQPersistentCollection::Remove(const TyFieldValues& key) {
  RequireConnected();
  if (key.empty()) {
    throw CNQPersistenceException(NQ_E_INVALIDDEFINITION,
                                  "Remove from " + table_ + " without a key");
  }
  SqlText remove;
  remove << "DELETE FROM " << Quote(table_) << " WHERE ";
  detail::AppendFieldComparisons(remove, key, Quote(table_));
  ExecuteOnOneRow(remove, "Remove from " + table_);
  return S_OK;
}

// Update and Remove act on one row: a key that matches none or several changes nothing.
void CNQPersistentCollection::ExecuteOnOneRow(const SqlText& statement, const std::string& what) {
  std::optional<host::data::WriteScope> level;
  // The level is open before the statement runs because the number of matches is known only
  // afterwards; both exceptions below leave it uncommitted, which takes the changes back.
  StartWriteLevel(*company_, level);
  const int changed = Statements().Execute(statement);
  // SQLite counts a matched row as changed even if its values stay the same, so an Update with
  // identical values is not mistaken for a missing row.
  if (changed == 0) {
    throw CNQPersistenceException(NQ_E_RECORDNOTFOUND, what + " failed: no row with the key");
  }
  if (changed > 1) {
    throw CNQPersistenceException(
        NQ_E_AMBIGUOUSKEY,
        what + " failed: the key matches " + std::to_string(changed) + " rows, not one");
  }
  CommitWriteLevel(*level);
}

long CNQPersistentCollection::RemoveRange(const TyFieldValues& fields) {
  return RemoveRange(FieldConditions(fields));
}

long CNQPersistentCollection::RemoveRange(const TyFieldConditions& conditions) {
  RequireConnected();
  // Unlike Remove, this may delete any number of rows and returns 0 when none match. A call
  // without conditions is refused, so it cannot serve to empty the table.
  if (conditions.empty()) {
    throw CNQPersistenceException(NQ_E_INVALIDDEFINITION,
                                  "RemoveRange of " + table_ + " without a field");
  }
  SqlText remove;
  remove << "DELETE FROM " << Quote(table_) << " WHERE ";
  detail::AppendFieldComparisons(remove, conditions, Quote(table_));
  return Statements().Execute(remove);
}

// ---- uncached kind ----

HRESULT CNQPersistentCollectionProxy::Load(const TyFieldNames& key_fields,
                                           const CConditions* conditions) {
  // Key fields and conditions must be set before LoadNow, whose query is built from them; the key
  // fields also decide the order of the rows.
  Definition().SetKeyFields(key_fields);
  Definition().SetConditions(conditions);
  LoadNow();
  return S_OK;
}

}  // namespace Persistence
