#include "host/data/recordset.h"

#include <cctype>

#include "host/data/company.h"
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

std::vector<std::string> Rewrite(ICompany& company, const std::string& sql) {
  const Schema& schema = company.GetSchema();
  host::data::SqlDialectContext context;
  context.is_date_column = [&schema](const std::string& name) { return schema.IsDateColumn(name); };
  context.is_text_column = [&schema](const std::string& name) { return schema.IsTextColumn(name); };
  context.resolve_table = [&company](const std::string& name) {
    return company.ResolveTableName(name);
  };
  AddAmountAndColumnLookups(schema, context);
  try {
    return host::data::RewriteSqlForSqlite(sql, context);
  } catch (const host::data::SqlRewriteError& error) {
    company.Fail(herrSqlNotRewritable,
                 std::string(error.what()) + " in statement: \"" + sql + "\"");
  }
}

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

IRecordField IFieldCollection::Item(const std::string& name) const {
  const int index = recordset_.ColumnIndex(name);
  if (index < 0) {
    recordset_.Company().Fail(herrNoData, "No field \"" + name + "\" in the recordset",
                              E_INVALIDARG);
  }
  return IRecordField(recordset_, index);
}

IRecordset::IRecordset(std::shared_ptr<ICompany> company) : company_(std::move(company)) {}

void IRecordset::Clear() {
  columns_.clear();
  rows_.clear();
  position_ = 0;
  changed_rows_ = 0;
  rewritten_.clear();
}

void IRecordset::ReadRows(host::data::Statement& statement) {
  const int count = statement.ColumnCount();
  std::vector<std::string> columns;
  columns.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) columns.push_back(statement.ColumnName(i));
  std::vector<std::vector<_variant_t>> rows;
  while (statement.Step()) {
    std::vector<_variant_t> row;
    row.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) row.push_back(statement.ColumnValue(i));
    rows.push_back(std::move(row));
  }
  if (count > 0) {
    columns_ = std::move(columns);
    rows_ = std::move(rows);
    position_ = 0;
  } else {
    changed_rows_ = statement.Changes();
  }
}

HRESULT IRecordset::DoQuery(const std::string& sql) {
  Clear();
  bool has_text = false;
  for (char c : sql) has_text = has_text || !std::isspace(static_cast<unsigned char>(c));
  if (!has_text) company_->Fail(herrSqlFailed, "Empty SQL text");
  const std::vector<std::string> statements = Rewrite(*company_, sql);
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
  return S_OK;
}

void IRecordset::MoveNext() {
  if (position_ < rows_.size()) ++position_;
}

_variant_t IRecordset::FieldValue(int index) const { return Fields().Item(index).Value(); }

_variant_t IRecordset::FieldValue(const std::string& name) const {
  return Fields().Item(name).Value();
}

void IRecordset::LoadFromStatement(host::data::Statement& statement) {
  Clear();
  rewritten_ = statement.Sql();
  ReadRows(statement);
}

const std::string& IRecordset::ColumnName(int index) const {
  return columns_.at(static_cast<std::size_t>(index));
}

int IRecordset::ColumnIndex(const std::string& name) const {
  const std::string wanted = UpperAscii(name);
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (UpperAscii(columns_[i]) == wanted) return static_cast<int>(i);
  }
  return -1;
}

const _variant_t& IRecordset::CurrentValue(int index) const {
  if (EoF()) {
    company_->Fail(herrNoData, "The recordset is at its end: no current row");
  }
  return rows_[position_].at(static_cast<std::size_t>(index));
}

void RegisterRecordsetObjects() {
  RegisterBusinessObjectFactory(oRecordset, [](const std::shared_ptr<ICompany>& company) {
    return std::make_shared<IRecordset>(company);
  });
}

}  // namespace QELtvbsCOM
