// The statements of the shell and the database check in the form of each database server type
// (2 and 5 name tables bare, 5 quotes columns; every other type brackets table names).
#pragma once

#include <string>
#include <utility>

// The default values of the 6.8 SP1 fields: the statement for @KX_CDPT, then for @KX_ODPV.
std::pair<std::string, std::string> DefaultValue68SP1Statements(int serverType);
// The default of the items' low-value-asset lower limit (release 2007).
std::string LvaFromDefaultStatement(int serverType);
// The default of the assets' deactivation flag (release 2007 FP1).
std::string ToBeDeactDefaultStatement(int serverType);
// The first asset document, to tell whether any exists.
std::string FirstDocumentQuery(int serverType);
// Empties one of the add-on's tables (named without "@").
std::string DeleteAllRowsStatement(int serverType, std::string table);
