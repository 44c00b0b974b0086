/*
 * Writes text into SQL by doubling the closing quote character inside it and cutting it at the
 * first NUL. Literals go through EscapeSqlText, names and aliases through AppendEnclosed. The
 * server type changes only the outer form: brackets or double quotes around an alias, an N prefix
 * or none on a text.
 */
#include "host/data/sql_quote.h"

#include "host/data/company.h"

namespace host::data {

std::string EscapeSqlText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    if (c == '\0') break;
    if (c == '\'') out += '\'';
    out += c;
  }
  return out;
}

std::string QuoteSqlText(std::string_view text) { return "'" + EscapeSqlText(text) + "'"; }

namespace {

void AppendEnclosed(std::string& out, std::string_view name, char open, char close) {
  out += open;
  // A name without the closing character or a NUL (the usual one) goes in as it stands.
  if (name.find(close) == std::string_view::npos &&
      name.find('\0') == std::string_view::npos) {
    out.append(name);
    out += close;
    return;
  }
  // Only the closing character is doubled, as it alone could end the name early: with brackets,
  // a[b]c becomes [a[b]]c]. With double quotes both ends are the same character, so a"b becomes
  // "a""b".
  for (char c : name) {
    if (c == '\0') break;
    if (c == close) out += close;
    out += c;
  }
  out += close;
}

std::string Enclose(std::string_view name, char open, char close) {
  std::string out;
  AppendEnclosed(out, name, open, close);
  return out;
}

}  // namespace

std::string QuoteSqlIdentifier(std::string_view name) { return Enclose(name, '"', '"'); }

void AppendSqlIdentifier(std::string& out, std::string_view name) {
  AppendEnclosed(out, name, '"', '"');
}

std::string QuoteSqlAlias(std::string_view name, int serverType) {
  if (serverType == QELtvbsCOM::kServerTypeFetchFirst ||
      serverType == QELtvbsCOM::kServerTypeQuoted) {
    return Enclose(name, '"', '"');
  }
  return Enclose(name, '[', ']');
}

std::string QuoteSqlTextFor(std::string_view text, int serverType) {
  const bool national = serverType != QELtvbsCOM::kServerTypeFetchFirst &&
                        serverType != QELtvbsCOM::kServerTypeRowCount &&
                        serverType != QELtvbsCOM::kServerTypeQuoted;
  return (national ? "N" : "") + QuoteSqlText(text);
}

}  // namespace host::data
