// Names in the run's statements, in the company's dialect.
#pragma once

#include <string>

#include "addon/base/sql_names.h"

// Whether a period row holds an amount a run posted or marked as taken over (a NULL holds none),
// its columns named by `column`.
template <typename ColumnOf>
std::string KXRunAmountsHeld(const ColumnOf& column) {
  return column("U_OrDpAct") + " <> 0 OR " + column("U_SpDpAct") + " <> 0 OR " +
         column("U_OrDpArd") + " <> 0 OR " + column("U_SpDpArd") + " <> 0";
}

