// What the run computed from its snapshot relies on: a fingerprint of the open plan (the period
// rows of the run's area and years, the assets' classes and statuses), read once in the
// snapshot and again inside the write transaction when another user committed meanwhile, a
// page of assets at a time.
#include <cstdint>
#include <optional>
#include <string>

#include "addon/run/depr_run_engine.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"
#include "platform/com_error.h"

namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr std::uint64_t kFnvPrime = 1099511628211ULL;

// Adds a text and its end to the hash (FNV-1a), so that "ab","c" and "a","bc" differ.
void HashText(std::uint64_t& hash, const std::string& text) {
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kFnvPrime;
  }
  hash ^= 0xFF;
  hash *= kFnvPrime;
}

// The assets of one page of the fingerprint.
constexpr int kFingerprintPage = 1000;

// "<column> > '<after>'" and "<column> <= '<to>'" of the asset number, each when given; rows
// without a number belong to the first range.
std::string AssetRange(int serverType, const std::string* after, const std::string* to) {
  const std::string column = serverType == 5 ? "\"U_AsstNum\"" : "U_AsstNum";
  std::string range;
  if (after) range += " AND " + column + " > " + host::data::QuoteSqlText(*after);
  if (to) {
    range += after ? " AND " + column + " <= " + host::data::QuoteSqlText(*to)
                   : " AND (" + column + " IS NULL OR " + column + " <= " +
                         host::data::QuoteSqlText(*to) + ")";
  }
  return range;
}

}  // namespace

std::string KXOpenPlanStatement(int serverType, const std::string& year, const std::string& toYear,
                                int area, const std::string* after, const std::string* to) {
  const std::string years =
      host::data::QuoteSqlText(year) + ", " + host::data::QuoteSqlText(toYear);
  const std::string areaText = std::to_string(area);
  const std::string range = AssetRange(serverType, after, to);
  if (serverType == 5) {
    return "SELECT \"U_AsstNum\", \"U_FisYear\", \"U_Period\", \"U_DateFrom\", \"U_DateTo\", "
           "\"U_OrDpPlan\", \"U_OrDpAct\", \"U_OrDpArd\", \"U_SpDpPlan\", \"U_SpDpAct\", "
           "\"U_SpDpArd\", \"U_SpDpKey\" FROM @KX_ODPV WHERE \"U_DprArID\" = " +
           areaText + " AND \"U_FisYear\" IN (" + years + ")" + range +
           " ORDER BY \"U_AsstNum\", \"U_FisYear\", \"U_Period\"";
  }
  const std::string table = serverType == 2 ? "@KX_ODPV" : "[@KX_ODPV]";
  return "SELECT U_AsstNum, U_FisYear, U_Period, U_DateFrom, U_DateTo, U_OrDpPlan, U_OrDpAct, "
         "U_OrDpArd, U_SpDpPlan, U_SpDpAct, U_SpDpArd, U_SpDpKey FROM " +
         table + " WHERE U_DprArID = " + areaText + " AND U_FisYear IN (" + years + ")" + range +
         " ORDER BY U_AsstNum, U_FisYear, U_Period";
}

std::string KXAssetStatesStatement(int serverType, const std::string* after, int rows) {
  const std::string count = std::to_string(rows);
  const std::string where = after ? " WHERE" + AssetRange(serverType, after, nullptr).substr(4) : "";
  switch (serverType) {
    case 5:
      return "SELECT TOP " + count +
             " \"U_AsstNum\", \"U_ItemCode\", \"U_StatusID\" FROM @KX_OAMD" + where +
             " ORDER BY \"U_AsstNum\"";
    case 3:
      return "SET ROWCOUNT " + count +
             "; SELECT U_AsstNum, U_ItemCode, U_StatusID FROM [@KX_OAMD]" + where +
             " ORDER BY U_AsstNum; SET ROWCOUNT 0";
    case 2:
      return "SELECT U_AsstNum, U_ItemCode, U_StatusID FROM @KX_OAMD" + where +
             " ORDER BY U_AsstNum FETCH FIRST " + count + " ROWS ONLY";
    default:
      return "SELECT TOP " + count + " U_AsstNum, U_ItemCode, U_StatusID FROM [@KX_OAMD]" +
             where + " ORDER BY U_AsstNum";
  }
}

namespace {

// Adds every row of the statement to the hash, then the end of the rows; the first column of
// the last row, or nothing without rows.
std::optional<std::string> HashRows(QELtvbsCOM::ICompany& company, const std::string& sql,
                                    std::uint64_t& hash, int& rows) {
  auto recordset = company.GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) throw _com_error(E_FAIL, "No recordset");
  recordset->DoQuery(sql);
  const int columns = recordset->Fields().Count();
  std::optional<std::string> last;
  rows = 0;
  for (; !recordset->EoF(); recordset->MoveNext(), ++rows) {
    for (int column = 0; column < columns; ++column) {
      std::string text = recordset->FieldValue(column).ToString();
      HashText(hash, text);
      if (column == 0) last = std::move(text);
    }
  }
  HashText(hash, "end of rows");
  return last;
}

}  // namespace

std::uint64_t CKXDepreciationRunEngine::OpenPlanFingerprint(const CKXDeprRunParams& params) {
  // Page by page, a page being the next assets in number order and the area's period rows of
  // their numbers (those after the last asset with the last page), so that the memory does not
  // grow with the register.
  QELtvbsCOM::ICompany& company = *GetCompany();
  const int serverType = company.DbServerType();
  std::uint64_t hash = kFnvOffset;
  std::optional<std::string> after;
  for (;;) {
    int assets = 0;
    std::uint64_t states = kFnvOffset;
    const std::optional<std::string> last = HashRows(
        company, KXAssetStatesStatement(serverType, after ? &*after : nullptr, kFingerprintPage),
        states, assets);
    const bool lastPage = assets < kFingerprintPage || !last;
    int periods = 0;
    HashRows(company,
             KXOpenPlanStatement(serverType, params.GetFisYear(), params.GetToFisYear(),
                                 params.GetDprArID(), after ? &*after : nullptr,
                                 lastPage ? nullptr : &*last),
             hash, periods);
    HashText(hash, std::to_string(states));
    if (lastPage) return hash;
    after = last;
  }
}
