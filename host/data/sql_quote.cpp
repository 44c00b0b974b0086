#include "host/data/sql_quote.h"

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

std::string QuoteSqlIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '\0') break;
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace host::data
