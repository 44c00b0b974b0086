/*
 * Builds the SQL text behind a document form's choose lists from a search text that may hold
 * wildcards. DocumentChooseListSQL is the entry point: it edits the filter, makes a like condition
 * of it for the company's server type, and passes that condition to the framework's helper for
 * assets or to DocumentListSQL for documents.
 */
#include "addon/documents/document_list_sql.h"

#include "framework/choose_list.h"
#include "host/data/company.h"
#include "host/data/sql_quote.h"

std::string EditChooseListFilter(std::string& filter) {
  for (char& c : filter) {
    // The wildcards are replaced before the ending is tested, so a closing star already counts as
    // the percent sign: "A+1*" becomes "A_1%" and gains nothing, while "A1" becomes "A1%".
    if (c == '+') c = '_';
    if (c == '*') c = '%';
  }
  if (filter.empty() || filter.back() != '%') filter += '%';
  return filter;
}

std::string ChooseListCondition(int serverType, const std::string& column,
                                const std::string& filter) {
  std::string condition;
  if (!column.empty()) {
    condition = serverType == QELtvbsCOM::kServerTypeQuoted ? "\"" + column + "\" " : column + " ";
  }
  return condition + "like " + host::data::QuoteSqlText(filter);
}

std::string DocumentListSQL(int serverType, const std::string (&captions)[3],
                            const std::vector<long>& transTypes, const std::string& condition) {
  // Table names and column names follow separate rules: the tables are bracketed except on these
  // two server types, while the columns are quoted on the quoted type alone.
  const bool bracketed = serverType != QELtvbsCOM::kServerTypeFetchFirst &&
                         serverType != QELtvbsCOM::kServerTypeQuoted;
  const std::string header = bracketed ? "[@KX_ODOC]" : "@KX_ODOC";
  const std::string lines = bracketed ? "[@KX_ODOC2]" : "@KX_ODOC2";
  const auto field = [&](const std::string& name) {
    return serverType == QELtvbsCOM::kServerTypeQuoted ? "\"" + name + "\"" : name;
  };
  std::string sql = "SELECT " + header + "." + field("U_DocNum") + " AS " +
                    host::data::QuoteSqlAlias(captions[0], serverType) + ", " + header + "." +
                    field("U_PostDate") + " AS " +
                    host::data::QuoteSqlAlias(captions[1], serverType) + ", " + header + "." +
                    field("U_PostDesc") + " AS " +
                    host::data::QuoteSqlAlias(captions[2], serverType) + "  FROM " + header + ", " +
                    lines + " WHERE " + header + "." + field("U_DocNum") + " = " + lines + "." +
                    field("U_DocNum") + " AND (";
  for (size_t i = 0; i < transTypes.size(); ++i) {
    sql += i == 0 ? "(" : "OR (";
    // The header table's name is put directly before the condition, so the condition has to begin
    // with a bare column name. Types 7 and 9 give two groups joined by OR, each repeating the
    // condition beside its own type number, which is written as a text literal.
    sql += lines + "." + field("U_TrnsID") + " = '" + std::to_string(transTypes[i]) + "' AND " +
           header + "." + condition + " )";
  }
  return sql + ")";
}

HRESULT DocumentChooseListSQL(const std::shared_ptr<QELtvbsCOM::ICompany>& company, int listKind,
                              const std::string& column, std::string& filter,
                              const std::string (&assetCaptions)[2],
                              const std::string (&listCaptions)[3],
                              const std::vector<long>& transTypes, std::string& sql) {
  // The filter is edited before the kind is looked at, so the caller gets the edited text back for
  // every kind.
  EditChooseListFilter(filter);
  const int serverType = company->DbServerType();
  const std::string condition = ChooseListCondition(serverType, column, filter);
  if (listKind == 1) {
    const CNQChooseListColumns columns{{"U_AsstNum", assetCaptions[0]},
                                       {"U_Desc", assetCaptions[1]}};
    return CNQChooseListHelper::GetSQL(company, columns, "@KX_OAMD", true, condition, sql);
  }
  if (listKind == 4) sql = DocumentListSQL(serverType, listCaptions, transTypes, condition);
  return S_OK;
}
