/*
 * Builds SQL text for the asset form as plain strings; nothing is run here. The flag `projects`
 * picks the table and its code and name columns through TableOf, and Column then writes the names
 * as the server type wants them. The exact query is the list query with a WHERE added, so a change
 * to the list reaches it too. Values and captions pass through the host's quoting functions, while
 * table and field names go in as given.
 */
#include "addon/assets/forms/asset_master_data_sql.h"

#include <algorithm>
#include <cctype>

#include "host/data/company.h"
#include "host/data/sql_quote.h"

namespace {

// `name` goes in unescaped, so it must be a fixed column name and not typed text. PrjCode becomes
// "PrjCode" in double quotes on the quoted type and stays bare on the others.
std::string Column(const char* name, int serverType) {
  return serverType == QELtvbsCOM::kServerTypeQuoted ? std::string("\"") + name + "\"" : name;
}

struct CodeTable {
  const char* table;
  const char* code;
  const char* name;
};

CodeTable TableOf(bool projects) {
  return projects ? CodeTable{"OPRJ", "PrjCode", "PrjName"}
                  : CodeTable{"OOCR", "OcrCode", "OcrName"};
}

// Whether LIKE and "=" could tell the pattern's matches apart: a wildcard, or a letter whose
// case LIKE ignores.
bool NeedsLike(const std::string& pattern) {
  return std::any_of(pattern.begin(), pattern.end(), [](char c) {
    // The cast matters because isalpha is undefined for a negative char, which bytes above 127 can
    // be.
    return c == '%' || c == '_' || std::isalpha(static_cast<unsigned char>(c)) != 0;
  });
}

}  // namespace

std::string AssetFormThresholdQuery(int serverType) {
  if (serverType == QELtvbsCOM::kServerTypeFetchFirst) return "SELECT U_ThresVal FROM @KX_SMOD";
  if (serverType == QELtvbsCOM::kServerTypeQuoted) return "SELECT \"U_ThresVal\" FROM @KX_SMOD";
  return "SELECT U_ThresVal FROM [@KX_SMOD]";
}

std::string AssetFormCodeListQuery(bool projects, int serverType) {
  const CodeTable t = TableOf(projects);
  return "SELECT " + Column(t.code, serverType) + ", " + Column(t.name, serverType) + " FROM " +
         t.table;
}

std::string AssetFormCodeExactQuery(bool projects, int serverType, const std::string& code) {
  const CodeTable t = TableOf(projects);
  return AssetFormCodeListQuery(projects, serverType) + " WHERE " + Column(t.code, serverType) +
         " = " + host::data::QuoteSqlText(code);
}

std::string AssetFormCodeSearchQuery(bool projects, int serverType, const std::string& codeCaption,
                                     const std::string& nameCaption, const std::string& typed) {
  const CodeTable t = TableOf(projects);
  // The percent sign is added before quoting, so typed A1 searches for 'A1%'. Empty text leaves
  // '%' alone and lists every row that has a code.
  return "SELECT " + Column(t.code, serverType) + " AS " +
         host::data::QuoteSqlAlias(codeCaption, serverType) + ", " + Column(t.name, serverType) +
         " AS " + host::data::QuoteSqlAlias(nameCaption, serverType) + " FROM " + t.table +
         " WHERE " + Column(t.code, serverType) + " LIKE " + host::data::QuoteSqlText(typed + "%");
}

std::string AssetFormFindCondition(const char* field, int serverType, const std::string& pattern) {
  return Column(field, serverType) + (NeedsLike(pattern) ? " LIKE " : " = ") +
         host::data::QuoteSqlText(pattern);
}
