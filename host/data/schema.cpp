/*
 * Builds a catalogue of the database's tables and views with their columns, plus three column-name
 * maps that answer type questions when the table is not known. Schema::Read lists the names, asks
 * SQLite for the declared column types of each and merges them into the maps. Lookups upper-case
 * the name first, because the keys are stored in upper case. A query that cannot be prepared
 * yields an empty list, not an error.
 */
#include "host/data/schema.h"

#include <sqlite3.h>

#include <cctype>

#include "host/data/representation.h"

namespace QELtvbsCOM {
namespace {

std::string Text(sqlite3_stmt* stmt, int column) {
  // SQLite returns a null pointer for a NULL value, and building a std::string from that would be
  // undefined.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return text ? text : "";
}

std::vector<std::string> TableNames(sqlite3* db) {
  std::vector<std::string> names;
  sqlite3_stmt* stmt = nullptr;
  // In LIKE an underscore matches one arbitrary character, so it is escaped; otherwise a table
  // called sqliteXdata would be skipped along with sqlite_sequence.
  if (sqlite3_prepare_v2(db,
                         "SELECT name FROM sqlite_master WHERE type IN ('table','view')"
                         " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                         -1, &stmt, nullptr) != SQLITE_OK) {
    return names;
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) names.push_back(Text(stmt, 0));
  sqlite3_finalize(stmt);
  return names;
}

std::vector<ColumnInfo> Columns(sqlite3* db, const std::string& table) {
  std::vector<ColumnInfo> columns;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info(?1)", -1, &stmt, nullptr) !=
      SQLITE_OK) {
    return columns;
  }
  sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    ColumnInfo column;
    column.name = Text(stmt, 0);
    column.declared_type = Text(stmt, 1);
    column.is_date = host::data::IsDateColumnType(column.declared_type);
    column.is_text = host::data::IsTextColumnType(column.declared_type);
    column.is_amount = host::data::IsAmountColumnType(column.declared_type);
    columns.push_back(std::move(column));
  }
  sqlite3_finalize(stmt);
  return columns;
}

bool IsIn(const std::map<std::string, bool>& map, const std::string& column) {
  const auto it = map.find(UpperAscii(column));
  return it != map.end() && it->second;
}

}  // namespace

std::string UpperAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

const ColumnInfo* TableInfo::FindColumn(const std::string& column) const {
  const std::string wanted = UpperAscii(column);
  for (const ColumnInfo& info : columns) {
    if (UpperAscii(info.name) == wanted) return &info;
  }
  return nullptr;
}

Schema Schema::Read(sqlite3* db) {
  Schema schema;
  for (const std::string& name : TableNames(db)) {
    TableInfo table;
    table.name = name;
    table.columns = Columns(db, name);
    for (const ColumnInfo& column : table.columns) {
      const std::string key = UpperAscii(column.name);
      // A name counts as a date column when any table declares it so; as a text column only
      // when every table that has it declares text.
      if (column.is_date) schema.date_columns[key] = true;
      if (column.is_amount) schema.amount_columns[key] = true;
      const auto text = schema.text_columns.find(key);
      // The first table with the name sets the answer and later ones can only lower it. A column
      // declared as text, then as a number, then as text again goes true, false, false.
      if (text == schema.text_columns.end()) {
        schema.text_columns[key] = column.is_text;
      } else if (!column.is_text) {
        text->second = false;
      }
    }
    schema.tables[UpperAscii(name)] = std::move(table);
  }
  return schema;
}

const TableInfo* Schema::FindTable(const std::string& table) const {
  const auto it = tables.find(UpperAscii(table));
  return it == tables.end() ? nullptr : &it->second;
}

bool Schema::IsDateColumn(const std::string& column) const { return IsIn(date_columns, column); }
bool Schema::IsTextColumn(const std::string& column) const { return IsIn(text_columns, column); }
bool Schema::IsAmountColumn(const std::string& column) const {
  return IsIn(amount_columns, column);
}

}  // namespace QELtvbsCOM
