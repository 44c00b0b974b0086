// The host recordset (object type 300): runs SQL in the company's dialect (sql_dialect.h) and
// offers the rows of the last SELECT through a cursor. Values follow representation.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/data/business_object.h"
#include "host/data/sql_literals.h"
#include "platform/hresult.h"
#include "platform/variant.h"

struct sqlite3_value;

namespace host::data {
class Statement;
}

namespace QELtvbsCOM {

class ICompany;
class IRecordset;

// One field of the current row.
class IRecordField {
 public:
  IRecordField(const IRecordset& recordset, int index) : recordset_(recordset), index_(index) {}
  std::string Name() const;
  // The value in the current row; throws _com_error when the cursor is at the end.
  _variant_t Value() const;

 private:
  const IRecordset& recordset_;
  int index_;
};

class IFieldCollection {
 public:
  explicit IFieldCollection(const IRecordset& recordset) : recordset_(recordset) {}
  int Count() const;
  // By position from 0, or by name (ASCII case ignored); throws _com_error (and sets the
  // company's last error) when there is no such field.
  IRecordField Item(int index) const;
  IRecordField Item(std::string_view name) const;

 private:
  const IRecordset& recordset_;
};

class IRecordset : public IBusinessObject {
 public:
  explicit IRecordset(std::shared_ptr<ICompany> company);
  ~IRecordset() override;
  BoObjectTypes ObjectType() const override { return oRecordset; }

  // Runs the text (one statement, or several separated by ";") under the company's server
  // type. Rows of the last SELECT become the result; the cursor is on the first row. Returns
  // S_OK; a failure sets the company's last error and throws _com_error quoting the statement.
  HRESULT DoQuery(const std::string& sql);
  // Runs a text of one statement as DoQuery does, but reads its rows one at a time as the
  // cursor moves on, so that a result of any size holds one row in memory. The cursor goes
  // forward only: MoveFirst on a later row throws _com_error; RecordCount is 1 on a row and 0
  // at the end. The rows come from the database as the cursor reaches them: a caller wanting
  // them of one moment reads them in a transaction. A text of several statements runs as
  // DoQuery runs it.
  HRESULT DoQueryForward(const std::string& sql);
  int RecordCount() const { return static_cast<int>(row_count_); }
  bool EoF() const { return position_ >= row_count_; }
  bool BoF() const { return position_ == 0; }
  void MoveFirst();
  void MoveNext();
  IFieldCollection Fields() const { return IFieldCollection(*this); }
  // Shortcuts for Fields().Item(x).Value().
  _variant_t FieldValue(int index) const;
  _variant_t FieldValue(std::string_view name) const;
  // Rows written by the last UPDATE, INSERT or DELETE of the text.
  int ChangedRows() const { return changed_rows_; }
  // The SQLite text the last DoQuery ran (after rewriting), values written in.
  const std::string& RewrittenSql() const;

  // Fills the recordset from an already-SQLite statement with bound parameters (host objects
  // that answer with a recordset, such as the utility object).
  void LoadFromStatement(host::data::Statement& statement);

  // Used by fields.
  int ColumnCount() const { return has_columns_ ? static_cast<int>(columns_.size()) : 0; }
  const std::string& ColumnName(int index) const;
  int ColumnIndex(std::string_view name) const;  // -1 when none
  _variant_t CurrentValue(int index) const;
  ICompany& Company() const { return *company_; }

 private:
  // One value of a row; a text is a slice of the recordset's text store. A stored date stays
  // text until it is read.
  struct Cell {
    enum class Kind : std::uint8_t { Null, Integer, Real, Date, Text, DateText };
    Kind kind = Kind::Null;
    std::uint32_t size = 0;
    union {
      std::int32_t integer = 0;
      double real;
      std::size_t offset;
    };
  };
  // Column names by their upper-case form, ASCII case ignored in lookups.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const noexcept;
  };
  struct NameEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
  };

  using SharedStatements = std::shared_ptr<const std::vector<host::data::ParameterizedStatement>>;
  // Up to this many columns a name is found by comparing it with each; more use the map.
  static constexpr std::size_t kColumnsComparedByName = 12;

  void Clear();
  void ReadRows(host::data::Statement& statement);
  // Takes the statement's columns after its first step (the step's result).
  bool StartRows(host::data::Statement& statement);
  static _variant_t ValueOf(const Cell& cell, const std::string& texts);
  void SetColumns(const host::data::Statement& statement);
  bool HasColumnsOf(const host::data::Statement& statement) const;
  // A value of the statement's row; its text goes to the end of `texts`.
  static Cell ReadCell(const host::data::Statement& statement, int column, bool is_date,
                       std::string& texts);
  static Cell ReadText(sqlite3_value* value, std::string& texts);
  const std::vector<std::string>& Rewrite(const std::string& sql);
  const SharedStatements* RewriteShape(const std::string& sql);
  void RunTexts(const std::string& sql);
  // False when nothing ran because a statement could not be prepared or bound.
  bool RunParameterized(const std::string& sql);
  host::data::Statement& KeptStatement(const std::string& sql);

  std::shared_ptr<ICompany> company_;
  // The names of the last statement's columns, kept for the next statement with the same ones;
  // they belong to the current result only while has_columns_.
  std::vector<std::string> columns_;
  bool has_columns_ = false;
  // Filled only for more than kColumnsComparedByName columns.
  std::unordered_map<std::string, int, NameHash, NameEqual> column_index_;
  std::vector<char> is_date_;  // per column of the statement being read
  std::vector<Cell> cells_;    // row after row
  std::string texts_;
  std::size_t row_count_ = 0;
  std::size_t position_ = 0;
  int changed_rows_ = 0;
  mutable std::string rewritten_;
  // The last text's literals and the statements that ran with them as parameters.
  host::data::SqlShape shape_;
  SharedStatements parameterized_;
  // The last parameterized statement, reset, for the next text of its shape; its parameters
  // may still point at old literals: every one is bound again before it runs.
  std::unique_ptr<host::data::Statement> kept_;
  // The statement of a forward-only result while it has rows; forward_only_ while the result
  // is one, moved_ once the cursor left its first row.
  std::unique_ptr<host::data::Statement> forward_;
  bool forward_only_ = false;
  bool moved_ = false;
  mutable std::string forward_text_;  // the text of the value read last from forward_
};

using IRecordsetPtr = std::shared_ptr<IRecordset>;

}  // namespace QELtvbsCOM
