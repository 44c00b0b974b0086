/*
 * Reads and writes the "U_" columns of one table row as a set of named values. Item checks a name
 * against the schema and makes the value on first use, Load fills the set from the row, and Save
 * writes back only the values marked as changed. They share one map keyed by upper-case name, so a
 * value set through Item is the one Save finds.
 */
#include "host/data/user_field_values.h"

#include <vector>

#include "host/data/company.h"
#include "host/data/representation.h"
#include "host/data/schema.h"
#include "host/data/sql_quote.h"
#include "host/data/sqlite_statement.h"

namespace QELtvbsCOM {
namespace {

bool IsUserFieldName(const std::string& column) {
  // At least one character must follow the prefix: "U_" alone has size 2 and is refused.
  return column.size() > 2 && (column[0] == 'U' || column[0] == 'u') && column[1] == '_';
}

// The pointers refer into the table's own column list, so the result is usable only while that
// TableInfo stays in place.
std::vector<const ColumnInfo*> UserColumns(const TableInfo& table) {
  std::vector<const ColumnInfo*> columns;
  for (const ColumnInfo& column : table.columns) {
    if (IsUserFieldName(column.name)) columns.push_back(&column);
  }
  return columns;
}

}  // namespace

IUserField& IUserFields::Item(const std::string& name) {
  const std::string key = UpperAscii(name);
  const auto found = fields_.find(key);
  if (found != fields_.end()) return found->second;
  const TableInfo* table = company_.GetSchema().FindTable(table_);
  const ColumnInfo* column = table ? table->FindColumn(name) : nullptr;
  if (column == nullptr || !IsUserFieldName(column->name)) {
    company_.Fail(herrNoData, "Invalid field name '" + name + "' in table " + table_, E_INVALIDARG);
  }
  // The field takes the schema's spelling, the map key stays upper case. A reference into the map
  // survives later inserts but not Clear or Load, which empty it.
  return fields_.emplace(key, IUserField(column->name)).first->second;
}

void IUserFields::Load(const std::string& key_column, const _variant_t& key) {
  fields_.clear();
  const TableInfo* table = company_.GetSchema().FindTable(table_);
  if (table == nullptr) return;
  const std::vector<const ColumnInfo*> columns = UserColumns(*table);
  if (columns.empty()) return;
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    sql += (i ? ", " : "") + host::data::QuoteSqlIdentifier(columns[i]->name);
  }
  sql += " FROM " + host::data::QuoteSqlIdentifier(table_) + " WHERE " +
         host::data::QuoteSqlIdentifier(key_column) + " = ?";
  host::data::Statement read(company_, sql);
  read.Bind(1, key);
  // Without a row the set stays empty, since the old values are already gone.
  if (!read.Step()) return;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    IUserField field(columns[i]->name);
    field.Load(read.ColumnValue(static_cast<int>(i)));
    fields_.emplace(UpperAscii(columns[i]->name), std::move(field));
  }
}

void IUserFields::Save(const std::string& key_column, const _variant_t& key) {
  std::vector<const IUserField*> changed;
  for (const auto& [name, field] : fields_) {
    if (field.Changed()) changed.push_back(&field);
  }
  if (changed.empty()) return;
  const TableInfo* table = company_.GetSchema().FindTable(table_);
  std::string sql = "UPDATE " + host::data::QuoteSqlIdentifier(table_) + " SET ";
  for (std::size_t i = 0; i < changed.size(); ++i) {
    sql += (i ? ", " : "") + host::data::QuoteSqlIdentifier(changed[i]->Name()) + " = ?";
  }
  sql += " WHERE " + host::data::QuoteSqlIdentifier(key_column) + " = ?";
  host::data::Statement write(company_, sql);
  int index = 1;
  for (const IUserField* field : changed) {
    const ColumnInfo* column = table ? table->FindColumn(field->Name()) : nullptr;
    const _variant_t& value = field->Value();
    if (column != nullptr && column->is_date && value.vt() == VT_BSTR) {
      // An empty text is the empty date; any other text must be a date.
      const std::string text = value.ToString();
      const double date = host::data::DateFromStorage(text);
      // Date 0 comes back for a blank text as well as for an unreadable one; only a character
      // other than a space tells them apart.
      if (date == 0 && text.find_first_not_of(' ') != std::string::npos) {
        company_.Fail(herrInvalidArgument,
                      "'" + text + "' is no date for the field " + field->Name(), E_INVALIDARG);
      }
      write.BindDate(index++, date);
    } else {
      write.Bind(index++, value);
    }
  }
  // With two changed fields the loop used parameters 1 and 2, so the key is bound as 3.
  write.Bind(index, key);
  write.Run();
}

}  // namespace QELtvbsCOM
