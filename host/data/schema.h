// The company's tables and the declared types of their columns, read from SQLite and cached
// by the company (ICompany::GetSchema). Names compare without regard to ASCII case.
#pragma once

#include <map>
#include <string>
#include <vector>

struct sqlite3;

namespace QELtvbsCOM {

struct ColumnInfo {
  std::string name;
  std::string declared_type;
  bool is_date = false;
  bool is_text = false;
  bool is_amount = false;
};

struct TableInfo {
  std::string name;
  std::vector<ColumnInfo> columns;
  const ColumnInfo* FindColumn(const std::string& column) const;
};

struct Schema {
  // Key: upper-case table name.
  std::map<std::string, TableInfo> tables;
  // Upper-case column names that are date columns / text columns in some table.
  std::map<std::string, bool> date_columns;
  std::map<std::string, bool> text_columns;
  std::map<std::string, bool> amount_columns;

  static Schema Read(sqlite3* db);
  const TableInfo* FindTable(const std::string& table) const;
  bool IsDateColumn(const std::string& column) const;
  bool IsTextColumn(const std::string& column) const;
  // A name that some table declares as an amount (REAL) column.
  bool IsAmountColumn(const std::string& column) const;
};

// ASCII upper case.
std::string UpperAscii(std::string text);

}  // namespace QELtvbsCOM
