// What the run computed from its snapshot relies on: a fingerprint of the open plan (the period
// rows of the run's area and years, the assets' classes and statuses), read once in the
// snapshot and again inside the write transaction when another user committed meanwhile.
#include <cstdint>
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

}  // namespace

std::string KXOpenPlanStatement(int serverType, const std::string& year, const std::string& toYear,
                                int area) {
  const std::string years =
      host::data::QuoteSqlText(year) + ", " + host::data::QuoteSqlText(toYear);
  const std::string areaText = std::to_string(area);
  if (serverType == 5) {
    return "SELECT \"U_AsstNum\", \"U_FisYear\", \"U_Period\", \"U_DateFrom\", \"U_DateTo\", "
           "\"U_OrDpPlan\", \"U_OrDpAct\", \"U_OrDpArd\", \"U_SpDpPlan\", \"U_SpDpAct\", "
           "\"U_SpDpArd\", \"U_SpDpKey\" FROM @KX_ODPV WHERE \"U_DprArID\" = " +
           areaText + " AND \"U_FisYear\" IN (" + years +
           ") ORDER BY \"U_AsstNum\", \"U_FisYear\", \"U_Period\"";
  }
  const std::string table = serverType == 2 ? "@KX_ODPV" : "[@KX_ODPV]";
  return "SELECT U_AsstNum, U_FisYear, U_Period, U_DateFrom, U_DateTo, U_OrDpPlan, U_OrDpAct, "
         "U_OrDpArd, U_SpDpPlan, U_SpDpAct, U_SpDpArd, U_SpDpKey FROM " +
         table + " WHERE U_DprArID = " + areaText + " AND U_FisYear IN (" + years +
         ") ORDER BY U_AsstNum, U_FisYear, U_Period";
}

std::string KXAssetStatesStatement(int serverType) {
  if (serverType == 5) {
    return "SELECT \"U_AsstNum\", \"U_ItemCode\", \"U_StatusID\" FROM @KX_OAMD ORDER BY "
           "\"U_AsstNum\"";
  }
  const std::string table = serverType == 2 ? "@KX_OAMD" : "[@KX_OAMD]";
  return "SELECT U_AsstNum, U_ItemCode, U_StatusID FROM " + table + " ORDER BY U_AsstNum";
}

std::uint64_t CKXDepreciationRunEngine::OpenPlanFingerprint(const CKXDeprRunParams& params) {
  const int serverType = GetCompany()->DbServerType();
  std::uint64_t hash = kFnvOffset;
  for (const std::string& sql : {KXOpenPlanStatement(serverType, params.GetFisYear(),
                                                     params.GetToFisYear(), params.GetDprArID()),
                                 KXAssetStatesStatement(serverType)}) {
    auto recordset =
        GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
    if (!recordset) throw _com_error(E_FAIL, "No recordset");
    recordset->DoQuery(sql);
    const int columns = recordset->Fields().Count();
    for (; !recordset->EoF(); recordset->MoveNext()) {
      for (int column = 0; column < columns; ++column) {
        HashText(hash, recordset->FieldValue(column).ToString());
      }
    }
    HashText(hash, "end of rows");
  }
  return hash;
}
