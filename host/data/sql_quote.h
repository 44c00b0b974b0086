// The one quoting helper for text in SQL: every value typed by a user or read from a file
// that goes into an SQL text passes through here (our own statements bind parameters instead).
#pragma once

#include <string>
#include <string_view>

namespace host::data {

// A complete text literal: 'O''Brien' for O'Brien. NUL characters end the text.
std::string QuoteSqlText(std::string_view text);
// The inside of a literal without the surrounding apostrophes (doubles each apostrophe), for
// callers that put the text into a format with its own quotes ("... = N'%s'", "LIKE '%s%%'").
std::string EscapeSqlText(std::string_view text);
// A quoted identifier for SQLite: "name" with inner double quotes doubled.
std::string QuoteSqlIdentifier(std::string_view name);
// The same quoted identifier appended to `out` (for a text built piece by piece).
void AppendSqlIdentifier(std::string& out, std::string_view name);
// A column alias (a caption such as "Document No.") in the form of a database server type:
// "name" on types 2 and 5, [name] on the bracket dialects, the closing quote doubled inside.
std::string QuoteSqlAlias(std::string_view name, int serverType);
// A text literal in the form of a database server type: national (N'...') on the types that
// take text values as national ones, all but 2, 3 and 5.
std::string QuoteSqlTextFor(std::string_view text, int serverType);

}  // namespace host::data
