/*
 * Builds the SQL texts for undoing one import run; running them and splitting the run into ranges
 * is left to the caller. Table, Column and Text fit names and values to the server type, and the
 * public methods compose their statements from these. A range leaves out its lower bound and
 * DeleteAssets takes in its upper one, so the last number of one range can be the `after` of the
 * next without overlap.
 */
#include "addon/import/import_undo_sql.h"

#include "host/data/company.h"
#include "host/data/sql_quote.h"

namespace {

// The asset tables an undo clears below the master rows.
constexpr const char* kAssetDetailTables[] = {"@KX_ODPV", "@KX_ODPVN", "@KX_OAMD3", "@KX_OAMD2"};

}  // namespace

KXImportUndoStatements::KXImportUndoStatements(int serverType, int impId)
    : server_type_(serverType), imp_id_(impId) {}

// In Transact-SQL a bare leading @ marks a variable, so the brackets are what make @KX_OAMD a
// table name; two server types take the name as it is.
std::string KXImportUndoStatements::Table(const char* name) const {
  if (server_type_ == QELtvbsCOM::kServerTypeFetchFirst ||
      server_type_ == QELtvbsCOM::kServerTypeQuoted)
    return name;
  return std::string("[") + name + "]";
}

std::string KXImportUndoStatements::Column(const char* name) const {
  if (server_type_ == QELtvbsCOM::kServerTypeQuoted) return std::string("\"") + name + "\"";
  return name;
}

std::string KXImportUndoStatements::Text(const std::string& value) const {
  const std::string literal = host::data::QuoteSqlText(value);
  // The N marks a Unicode literal and has to stand before the finished quoted text.
  return server_type_ == QELtvbsCOM::kDefaultServerType ? "N" + literal : literal;
}

std::string KXImportUndoStatements::DetailCount() const {
  return "SELECT COUNT(*) FROM " + Table("@KX_MDIM2") + " WHERE " + Column("U_ImpID") + " = " +
         std::to_string(imp_id_);
}

std::string KXImportUndoStatements::RunAssetsIn(const std::string& after,
                                                const std::string& last) const {
  const std::string asset = Column("U_AsstNum");
  return "SELECT " + asset + " FROM " + Table("@KX_MDIM2") + " WHERE " + Column("U_ImpID") + " = " +
         std::to_string(imp_id_) + " AND " + asset + " > " + Text(after) + " AND " + asset +
         " <= " + Text(last);
}

std::string KXImportUndoStatements::StoredRunAssetsIn(const std::string& after,
                                                      const std::string& last) const {
  const std::string asset = Column("U_AsstNum");
  return "SELECT " + asset + " FROM " + Table("@KX_OAMD") + " WHERE " + asset + " IN (" +
         RunAssetsIn(after, last) + ")";
}

std::string KXImportUndoStatements::PostingCandidatesAfter(const std::string& after) const {
  const std::string asset = Column("U_AsstNum");
  const std::string run = Column("U_RunID");
  const std::string determination = Column("U_AcctDetn");
  // NULL <> 'Y' is not true in SQL, so a line item with NULL in U_Canceled needs the IS NULL test
  // to count as uncancelled. A depreciation row counts when run and determination together lead to
  // a @KX_ODRN2 row with a document number.
  return "SELECT D." + asset + " FROM " + Table("@KX_MDIM2") + " D WHERE D." + Column("U_ImpID") +
         " = " + std::to_string(imp_id_) + " AND D." + asset + " > " + Text(after) + " AND D." +
         asset + " IN (SELECT " + asset + " FROM " + Table("@KX_OAMD") + ") AND (D." + asset +
         " IN (SELECT L." + Column("U_Account") + " FROM " + Table("@KX_ODOC3") + " L WHERE L." +
         Column("U_Canceled") + " IS NULL OR L." + Column("U_Canceled") + " <> 'Y') OR D." + asset +
         " IN (SELECT R." + asset + " FROM " + Table("@KX_ODRN3") + " R INNER JOIN " +
         Table("@KX_ODRN2") + " H ON R." + run + " = H." + run + " AND R." + determination +
         " = H." + determination + " WHERE H." + Column("U_GLDocNum") + " <> '')) ORDER BY D." +
         asset;
}

// Both bounds are left out here, while DeleteAssets removes `last` too: between A100 and A200 this
// lists neither, but the deletes take A200.
std::string KXImportUndoStatements::AssetsAfter(const std::string& after,
                                                const std::string& before) const {
  const std::string asset = Column("U_AsstNum");
  return "SELECT " + asset + " FROM " + Table("@KX_MDIM2") + " WHERE " + Column("U_ImpID") + " = " +
         std::to_string(imp_id_) + " AND " + asset + " > " + Text(after) +
         (before.empty() ? "" : " AND " + asset + " < " + Text(before)) + " ORDER BY " + asset;
}

std::vector<std::string> KXImportUndoStatements::DeleteAssets(const std::string& after,
                                                              const std::string& last) const {
  std::vector<std::string> deletes;
  // These deletes find their assets through @KX_OAMD, so they must run while the master rows still
  // exist; with those gone the subquery would be empty and the detail rows would stay.
  for (const char* table : kAssetDetailTables)
    deletes.push_back("DELETE FROM " + Table(table) + " WHERE " + Column("U_AsstNum") + " IN (" +
                      StoredRunAssetsIn(after, last) + ")");
  deletes.push_back("DELETE FROM " + Table("@KX_OAMD") + " WHERE " + Column("U_AsstNum") + " IN (" +
                    RunAssetsIn(after, last) + ")");
  return deletes;
}
