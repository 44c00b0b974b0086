// Persistent collections: one table of the company database seen as a list of rows that the
// program converts to and from its value containers.
//
// CNQPersistentCollection is the common base; the program derives from one of its two kinds:
// CNQPersistentCollectionProxy (uncached, rows read by an explicit Load, this file) and
// CNQPersistentCollection_CacheBased (cached, rows read on first use and shared between
// objects of one collection class, persistent_collection_cache.h). Both implement
// MapToContainer (field map of one row -> container) and ContainerToMap (container -> map).
//
// What a collection reads (one SELECT, built from its definition):
//   SELECT <fields> FROM <table> [AS <correlation name>] [LEFT|INNER JOIN <link> ...]
//   WHERE <conditions> AND <prefetch keys> ORDER BY <sort fields>, <key fields>[, Code]
// - fields: every column of the table, or SetFields, or only the key fields (SetKeysOnly);
//   then the SetFields of each link table as "<alias>.<field>".
// - order: rows come in ascending order of the key fields unless sort fields come first;
//   rows of a user table then by Code (creation order). Without key and sort fields a host
//   table's rows come in no defined order.
// - SetMaxRecordCount(n > 0) reads at most n rows.
//
// Rows and navigation: the rows read are a snapshot that navigation walks. First and Last
// re-read it when the database changed since it was read (any write on this connection, a
// commit of another one or a changed table definition) or when Refresh asked for it; Next and
// Previous keep walking the snapshot. Moves fill the container through MapToContainer and return
// S_OK; a move past either end returns S_FALSE (1) and leaves the container as it was. Eof is true
// past the last row, Bof before the first; both are true for an empty collection.
//
// Keyed moves (Seek) also ask the database, one row each, so that paging through a large table
// costs the same on every row: the first or last row in the collection's order, or the one after
// or before a row given by its order values (sort fields, key fields, a user table's Code).
//
// Lookups (Find, Exists) always ask the database: the collection's own SELECT (joins,
// conditions and prefetch keys included) restricted to the given field values, first row in
// the collection's order. The field map may hold key or non-key fields.
//
// Writes go straight to the table, inside whatever transaction is open on the company:
// - Add inserts the container's map (fields "<alias>.<field>" of joined tables are skipped).
//   A user table's row gets a Code when the map has none, an empty one or blanks: the next
//   number from the table's high-water mark (a deleted row's Code never comes again), 8 digits
//   zero-padded ("00000000" first), so Codes sort as text in creation order; it is drawn under
//   the write lock (in a level of its own outside a
//   transaction), so two processes never draw the same. Name is the Code unless given. A
//   unique key that exists throws CNQPersistenceException NQ_E_DUPLICATEKEY and stores nothing.
// - AddRows inserts several containers as Add does, in a level of its own (all or none): when
//   every row needs a Code, the Codes are drawn as one block with one write of the mark, and the
//   rows go in up to 64 at a time (at most 900 values) through one INSERT per column set.
// - Update(key, container) writes every field of the map (not a blank Code or Name) into the
//   row of the key; Remove(key) deletes it. Both act on exactly one row: a key that matches
//   no row throws NQ_E_RECORDNOTFOUND, one that matches several NQ_E_AMBIGUOUSKEY, and
//   nothing is changed (the write runs in a level of its own that is rolled back).
// - RemoveRange(fields) deletes every row matching the comparisons (none is no error); the
//   many-row operation.
// Writes do not touch the snapshot; First/Last or Refresh read the new state. Every failure
// throws CNQPersistenceException (persistence_exception.h), never a _com_error.
//
// Field lookup (GetValue): the exact name, else the name in upper case, else VT_I4 0.
//
// Statements are prepared once per collection object and SQL text, and run again with new
// bound values; names are quoted identifiers qualified by their table (a field the table lacks
// fails the statement) and values are never spliced into SQL text.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/conditions.h"
#include "framework/persistence_exception.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"
#include "platform/variant.h"

namespace Persistence {

namespace detail {
struct TyRowSet;
struct TyInsertShape;
class TyRowFields;
struct SqlText;
class StatementCache;
// The state of the database a connection sees: rows changed on it, commits of other
// connections (data_version), changes of table definitions (schema_version) and the
// company's rollbacks (ICompany::RollbackCount: every rollback on the connection, the
// framework's and any other).
struct TyDataStamp {
  std::int64_t changes = 0;
  std::int64_t data_version = 0;
  std::int64_t schema_version = 0;
  std::uint64_t rollbacks = 0;
  friend bool operator==(const TyDataStamp&, const TyDataStamp&) = default;
};
}  // namespace detail

// Key fields, fields, conditions and prefetch keys of a collection: what its SELECT reads.
// The cached kind hands it out (GetLoadParameter); the uncached kind fills it from Load.
//
// Prefetch keys (mode, field map, block size): a field map given with any mode restricts the
// rows to those whose fields equal the map's values (mode 3 in the program: the rows of one
// asset). Modes 0 and 2 without a map read every row the conditions allow. The block size is
// a hint for a server that fetches in blocks; here the rows are read at once and it is kept
// only for GetPrefetchBlockSize.
class TyLoadParameter_WithPrefetchKeys {
 public:
  void SetKeyFields(const TyFieldNames& fields) { key_fields_ = fields; }
  void SetFields(const TyFieldNames& fields) { fields_ = fields; }
  // Copies the conditions; null removes them.
  void SetConditions(const CConditions* conditions);
  void SetPrefetchKeys(int mode, const TyFieldValues* keys, int block_size);

  const TyFieldNames& GetKeyFields() const { return key_fields_; }
  const TyFieldNames& GetFields() const { return fields_; }
  const std::vector<CCondition>& GetConditions() const { return conditions_; }
  int GetPrefetchMode() const { return prefetch_mode_; }
  const TyFieldValues& GetPrefetchKeys() const { return prefetch_keys_; }
  int GetPrefetchBlockSize() const { return prefetch_block_size_; }

 private:
  TyFieldNames key_fields_;
  TyFieldNames fields_;
  std::vector<CCondition> conditions_;
  int prefetch_mode_ = 0;
  TyFieldValues prefetch_keys_;
  int prefetch_block_size_ = 0;
};

class CNQPersistentCollection {
 public:
  using ICompanyPtr = std::shared_ptr<QELtvbsCOM::ICompany>;

  virtual ~CNQPersistentCollection();
  CNQPersistentCollection(const CNQPersistentCollection&) = delete;
  CNQPersistentCollection& operator=(const CNQPersistentCollection&) = delete;

  // Navigation over the snapshot (see the file comment).
  virtual HRESULT First(CNQValueContainer& container);
  virtual HRESULT Last(CNQValueContainer& container);
  virtual HRESULT Next(CNQValueContainer& container);
  virtual HRESULT Previous(CNQValueContainer& container);
  virtual bool Eof();
  virtual bool Bof();
  // Inserts the container as a new row; S_OK or throws.
  virtual HRESULT Add(const CNQValueContainer& container);
  // Inserts `count` containers (row(0) ... row(count - 1)) as new rows, all or none: the first
  // that fails rolls the others back and throws as Add does. One prepared INSERT per column
  // set; the Codes of a user table's rows are drawn together (see the file comment).
  using TyRowSource = std::function<const CNQValueContainer&(std::size_t)>;
  HRESULT AddRows(std::size_t count, const TyRowSource& row);
  // The rows are read again at the next move or count; the container is left as it is.
  virtual HRESULT Refresh(CNQValueContainer& container);
  virtual long GetRecordCount();
  // Whether GetRecordCount would give 0: the snapshot's count while one is held and not asked
  // to be read again, else one read of at most one row (the snapshot is left unread).
  bool IsEmpty();

  virtual void MapToContainer(const TyFieldValues& values, CNQValueContainer& container) = 0;
  virtual void ContainerToMap(const CNQValueContainer& container, TyFieldValues& values) = 0;

  // One row a move or lookup hands to its container: the row's values by column position and,
  // made when asked for, its field map.
  class TyReadRow {
   public:
    TyReadRow(const detail::TyRowSet& rows, std::size_t row, detail::TyRowFields& fieldMap)
        : rows_(rows), row_(row), field_map_(fieldMap) {}
    // The field map MapToContainer gets.
    const TyFieldValues& Fields() const;
    // Per field of a fixed list, the position of the value ValueOf finds for it in the field
    // map (kAbsent where it finds none); null for a row that falls short of its columns, which
    // is read through its field map. `list` names the list (a static list's address), whose
    // field `i` is name(i); the positions are found once per list and column list.
    static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
    const std::vector<std::size_t>* Places(
        const void* list, std::size_t count,
        const std::function<std::string_view(std::size_t)>& name) const;
    // The value at a position of Places (VT_I4 0 at kAbsent).
    const _variant_t& At(std::size_t place) const;

   private:
    const detail::TyRowSet& rows_;
    std::size_t row_;
    detail::TyRowFields& field_map_;
  };
  // Fills the container from a row read: MapToContainer with the row's field map, unless the
  // collection reads the row by position.
  virtual void RowToContainer(const TyReadRow& row, CNQValueContainer& container);

  // A row to insert: the columns of the table it names, and their values in that order. A
  // collection that writes every row with the same columns may hand out one shared list.
  struct TyInsertRow {
    // Room a row's values leave for the Code and Name a user table's row may get appended.
    static constexpr std::size_t kAppended = 2;
    std::shared_ptr<const TyFieldNames> columns;
    std::vector<_variant_t> values;
  };
  // What Add and AddRows insert: by default the own columns of ContainerToMap's map; a
  // collection may override it to fill the row without a field map.
  virtual void ContainerToInsertRow(const CNQValueContainer& container, TyInsertRow& row);

  // The definition.
  void SetCorrelationName(const std::string& name) { correlation_ = name; }
  void SetKeysOnly(bool keys_only) { keys_only_ = keys_only; }
  // Appends one sort field (called once per field, in order).
  void SetSortFields(const std::string& field, etSORT_ORDER order = nqSortAscending);
  void SetSortFields(const std::vector<TySortField>& fields) { sort_fields_ = fields; }
  void SetMaxRecordCount(long count) { max_records_ = count; }
  void AddLinkTableCriteria(const CNQLinkTableCriteria& criteria);
  // One equality per field of the map, or one condition per entry of the list in its order.
  std::unique_ptr<CConditions> GetConditionsFromKeyFields(const TyFieldValues& fields) const;
  std::unique_ptr<CConditions> GetConditionsFromKeyFields(const TyFieldConditions& fields) const;

  // Lookups and writes (see the file comment).
  bool Find(const TyFieldValues& fields, CNQValueContainer& container);
  // A keyed move: the first or last row in the collection's order, or the row after (kNext) or
  // before (kPrevious) the row whose order values `from` holds, read with one SELECT of at most
  // one row (the snapshot is neither read nor moved). The order values are the sort fields, the
  // key fields and a user table's Code; the comparison ends before the first of them `from`
  // lacks (without any, kNext is kFirst and kPrevious kLast). S_OK with the container filled,
  // or S_FALSE without such a row (the container as it was).
  enum class SeekMove { kFirst, kLast, kNext, kPrevious };
  HRESULT Seek(SeekMove move, const TyFieldValues& from, CNQValueContainer& container);
  bool Exists(const TyFieldValues& fields);
  HRESULT Update(const TyFieldValues& key, const CNQValueContainer& container);
  HRESULT Remove(const TyFieldValues& key);
  // Number of rows removed: every row equal to the map, or matching every entry of the list.
  long RemoveRange(const TyFieldValues& fields);
  long RemoveRange(const TyFieldConditions& conditions);

  virtual _variant_t GetValue(const TyFieldValues& values, const std::string& name) const;
  // GetValue's value without a copy: the map's own entry, or a VT_I4 0 that lives on.
  static const _variant_t& ValueOf(const TyFieldValues& values, std::string_view name);

  const ICompanyPtr& GetCompany() const { return company_; }
  const std::string& GetTableName() const { return table_; }
  bool IsUserTable() const { return user_table_; }

 protected:
  using TyDataStamp = detail::TyDataStamp;

  CNQPersistentCollection();

  void ConnectTable(const ICompanyPtr& company, const std::string& table, bool user_table);
  // For a collection that fills its rows in ContainerToInsertRow: the field map of that row.
  void InsertRowToMap(const CNQValueContainer& container, TyFieldValues& values);
  TyLoadParameter_WithPrefetchKeys& Definition() { return definition_; }
  const TyLoadParameter_WithPrefetchKeys& Definition() const { return definition_; }
  // The SELECT of all rows, as the collection reads them.
  detail::SqlText LoadQuery() const;
  // Reads the rows now (the cached kind takes them from the record cache when it can); the
  // stamp is the state of the database they are read at.
  virtual std::shared_ptr<const detail::TyRowSet> ReadRows(const TyDataStamp& stamp);
  detail::StatementCache& Statements();
  // Reads the rows at once and moves to the first one.
  void LoadNow();
  // Changes of the database seen by this connection: own writes and others' commits.
  TyDataStamp DataStamp();
  void SetMaxRowAge(std::chrono::steady_clock::duration age) { max_row_age_ = age; }

 private:
  enum class Purpose { kRows, kFind, kExists };

  void RequireConnected() const;
  // The stored name of a table (a user table's name is cut to 8 characters on server type 2).
  std::string StoredTableName(const std::string& table) const;
  std::string Qualifier() const;
  detail::SqlText Select(Purpose purpose, const TyFieldValues* fields) const;
  void AppendSelectList(detail::SqlText& out, const std::string& qualifier) const;
  // " FROM <table> [AS <correlation name>]".
  void AppendFrom(detail::SqlText& out) const;
  void AppendJoins(detail::SqlText& out, const std::string& qualifier) const;
  // False when it wrote no WHERE.
  bool AppendWhere(detail::SqlText& out, const std::string& qualifier,
                   const TyFieldValues* fields) const;
  // One term of the collection's order: the column as SQL, its field name, its direction.
  struct OrderTerm {
    std::string column;
    std::string field;
    bool descending = false;
  };
  std::vector<OrderTerm> OrderTerms(const std::string& qualifier) const;
  // Calls visit(field, descending) for each term of the order, in turn.
  template <class Visit>
  void ForEachOrderField(Visit visit) const;
  // The order, or its reverse.
  void AppendOrderBy(detail::SqlText& out, const std::string& qualifier,
                     bool reversed = false) const;
  // "(row after or before `from` in the order)" for a keyed move; false when `from` holds none
  // of the order values.
  bool AppendSeekComparison(detail::SqlText& out, const std::vector<OrderTerm>& terms,
                            const TyFieldValues& from, bool forward) const;
  detail::SqlText SeekSelect(SeekMove move, const TyFieldValues& from) const;

  // The rows whose first is a one-row lookup's row: a page's rows of the key when a page
  // answers it (framework/row_pages.h), else found_ with the row read; null when there is none.
  std::shared_ptr<const detail::TyRowSet> FirstRow(const detail::SqlText& query);
  void EnsureRows(bool revalidate);
  std::size_t RowCount() const;
  void FillAt(long position, CNQValueContainer& container);

  using TyInsertShape = detail::TyInsertShape;
  TyInsertShape& InsertShape(const std::shared_ptr<const TyFieldNames>& columns);
  static const std::string& InsertText(TyInsertShape& shape, std::size_t count);
  bool NeedsCode(const TyInsertRow& row);
  // The row's values as the shape's INSERT binds them, with the Code (and Name) it gets.
  void CompleteRow(const TyInsertShape& shape, const std::string& code, TyInsertRow& row) const;
  void InsertRows(std::vector<TyInsertRow>& rows);
  bool InOneStatement(const std::vector<TyInsertRow>& rows);
  static std::size_t GroupSize(const TyInsertShape& shape);
  void InsertDrawingCode(TyInsertRow& row);
  std::size_t InsertGroup(std::vector<TyInsertRow>& rows, std::size_t first,
                          const std::vector<std::string>& codes);
  void ExecuteOnOneRow(const detail::SqlText& statement, const std::string& what);

  ICompanyPtr company_;
  std::shared_ptr<detail::StatementCache> statements_;
  // The columns of the last INSERT: rows of one collection mostly share them.
  std::shared_ptr<const TyFieldNames> last_columns_;
  std::string table_;
  bool user_table_ = true;
  std::string correlation_;
  bool keys_only_ = false;
  std::vector<TySortField> sort_fields_;
  long max_records_ = 0;
  std::vector<CNQLinkTableCriteria> links_;
  TyLoadParameter_WithPrefetchKeys definition_;

  std::shared_ptr<const detail::TyRowSet> rows_;
  // Find's row, kept so that repeated lookups reuse its storage.
  std::shared_ptr<detail::TyRowSet> found_;
  bool stale_ = false;
  TyDataStamp rows_stamp_{};
  std::chrono::steady_clock::time_point rows_time_{};
  std::chrono::steady_clock::duration max_row_age_{};
  long position_ = 0;
};

// The uncached kind: Connect, the definition, then Load with the key fields and conditions.
class CNQPersistentCollectionProxy : public CNQPersistentCollection {
 public:
  // user_table: true for an add-on table ("@KX_..."): Add gives its rows a Code and Name, and
  // rows of equal key come in Code order; false for a host table ("OACT").
  void Connect(const ICompanyPtr& company, const std::string& table, bool user_table) {
    ConnectTable(company, table, user_table);
  }
  void SetFields(const TyFieldNames& fields) { Definition().SetFields(fields); }
  // Reads the rows: the key fields give the order and the key; conditions may be null.
  HRESULT Load(const TyFieldNames& key_fields, const CConditions* conditions);

 protected:
  CNQPersistentCollectionProxy() = default;
};

}  // namespace Persistence
