// Names in the add-on's own statements, in the company's dialect.
#pragma once

#include <string>

// A column's name, in double quotes for the server type that needs them (5).
inline std::string KXSqlColumnName(int serverType, const char* name) {
  return serverType == 5 ? "\"" + std::string(name) + "\"" : std::string(name);
}

// A user table's name, in brackets for the server types that take them (all but 2 and 5).
inline std::string KXSqlTableName(int serverType, const char* name) {
  return serverType == 2 || serverType == 5 ? std::string(name) : "[" + std::string(name) + "]";
}
