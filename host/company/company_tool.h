// The company tool's commands (apps/host-company):
//
//   create FILE --country CC [--server-type N] [--language N] [--year YYYY] [--segmented]
//   sql FILE "STATEMENT" [--server-type N]
//   read-only FILE
//
// "sql" runs the statement through the host recordset's DoQuery, in the dialect of the
// company's server type or of --server-type, and prints the rows tab-separated under a header
// line of the column names (null values as empty text, dates as YYYY-MM-DD). A statement that
// returns no columns prints "rows changed: N". "read-only" marks a company that no connection
// may write to (a superuser's neither), as a company the user has only read rights on.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace host::company {

// Runs one command (arguments without the program name). Returns the exit code: 0 done,
// 1 the command failed, 2 wrong usage; messages go to `err`.
int RunCompanyTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace host::company
