// Names in the run's statements, in the company's dialect.
#pragma once

#include <string>

// A column's name, in double quotes for the server type that needs them (5).
inline std::string KXRunColumnName(int serverType, const char* name) {
  return serverType == 5 ? "\"" + std::string(name) + "\"" : std::string(name);
}

// Whether a period row holds an amount a run posted or marked as taken over (a NULL holds none),
// its columns named by `column`.
template <typename ColumnOf>
std::string KXRunAmountsHeld(const ColumnOf& column) {
  return column("U_OrDpAct") + " <> 0 OR " + column("U_SpDpAct") + " <> 0 OR " +
         column("U_OrDpArd") + " <> 0 OR " + column("U_SpDpArd") + " <> 0";
}

// A user table's name, in brackets for the server types that take them (all but 2 and 5).
inline std::string KXRunTableName(int serverType, const char* name) {
  return serverType == 2 || serverType == 5 ? std::string(name) : "[" + std::string(name) + "]";
}
