#include "addon/depreciation/run_coverage.h"

#include <algorithm>
#include <map>

#include "addon/base/field_values.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sort_spill.h"
#include "host/data/sql_quote.h"
#include "platform/com_error.h"

using QELtvbsCOM::kServerTypeFetchFirst;
using QELtvbsCOM::kServerTypeQuoted;
using QELtvbsCOM::kServerTypeRowCount;

std::string KXRunsPostedOnAssetStatement(int serverType, const std::string& asstNum) {
  const std::string literal = host::data::QuoteSqlText(asstNum);
  switch (serverType) {
    case kServerTypeQuoted:
      return "SELECT A.\"U_RunID\", A.\"U_KeyDate\" FROM @KX_ODRN A WHERE (A.\"U_Canceled\" IS "
             "NULL OR A.\"U_Canceled\" <> 'Y') AND A.\"U_RunID\" IN (SELECT B.\"U_RunID\" FROM "
             "@KX_ODRN3 B WHERE B.\"U_AsstNum\" = " +
             literal +
             " AND (B.\"U_Debit\" <> 0 OR B.\"U_Credit\" <> 0 OR B.\"U_DebiSpDp\" <> 0 OR "
             "B.\"U_CredSpDp\" <> 0))";
    case kServerTypeFetchFirst:
    case kServerTypeRowCount: {
      const std::string runs = serverType == kServerTypeRowCount ? "[@KX_ODRN]" : "@KX_ODRN";
      const std::string rows = serverType == kServerTypeRowCount ? "[@KX_ODRN3]" : "@KX_ODRN3";
      return "SELECT A.U_RunID, A.U_KeyDate FROM " + runs +
             " A WHERE (A.U_Canceled IS NULL OR A.U_Canceled <> 'Y') AND A.U_RunID IN (SELECT "
             "B.U_RunID FROM " +
             rows + " B WHERE B.U_AsstNum = " + literal +
             " AND (B.U_Debit <> 0 OR B.U_Credit <> 0 OR B.U_DebiSpDp <> 0 OR B.U_CredSpDp <> "
             "0))";
    }
    default:
      return "SELECT A.U_RunID, A.U_KeyDate FROM [@KX_ODRN] A WHERE (A.U_Canceled IS NULL OR "
             "A.U_Canceled <> N'Y') AND A.U_RunID IN (SELECT B.U_RunID FROM [@KX_ODRN3] B WHERE "
             "B.U_AsstNum = N" +
             literal +
             " AND (B.U_Debit <> 0 OR B.U_Credit <> 0 OR B.U_DebiSpDp <> 0 OR B.U_CredSpDp <> "
             "0))";
  }
}

std::string KXUnpostedPeriodsStatement(int serverType, const std::string& fisYear) {
  const std::string literal = host::data::QuoteSqlText(fisYear);
  switch (serverType) {
    case kServerTypeQuoted:
      return "SELECT \"U_DprArID\", \"U_Period\" FROM @KX_ODPV WHERE \"U_FisYear\" = " + literal +
             " AND (\"U_OrDpPlan\" <> \"U_OrDpArd\" OR \"U_SpDpPlan\" <> \"U_SpDpArd\") AND "
             "\"U_DprArID\" IN (SELECT \"U_DprArID\" FROM @KX_CDPA WHERE \"U_PostGL\" = 'Y') "
             "GROUP BY \"U_DprArID\", \"U_Period\"";
    case kServerTypeFetchFirst:
    case kServerTypeRowCount: {
      const std::string periods = serverType == kServerTypeRowCount ? "[@KX_ODPV]" : "@KX_ODPV";
      const std::string areas = serverType == kServerTypeRowCount ? "[@KX_CDPA]" : "@KX_CDPA";
      return "SELECT U_DprArID, U_Period FROM " + periods + " WHERE U_FisYear = " + literal +
             " AND (U_OrDpPlan <> U_OrDpArd OR U_SpDpPlan <> U_SpDpArd) AND U_DprArID IN "
             "(SELECT U_DprArID FROM " +
             areas + " WHERE U_PostGL = 'Y') GROUP BY U_DprArID, U_Period";
    }
    default:
      return "SELECT U_DprArID, U_Period FROM [@KX_ODPV] WHERE U_FisYear = N" + literal +
             " AND (U_OrDpPlan <> U_OrDpArd OR U_SpDpPlan <> U_SpDpArd) AND U_DprArID IN "
             "(SELECT U_DprArID FROM [@KX_CDPA] WHERE U_PostGL = N'Y') GROUP BY U_DprArID, "
             "U_Period";
  }
}

namespace {

std::shared_ptr<QELtvbsCOM::IRecordset> Query(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                              const std::string& sql) {
  auto recordset = company->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) throw _com_error(E_FAIL, "No recordset");
  recordset->DoQuery(sql);
  return recordset;
}

}  // namespace

std::optional<KXPostingRun> KXRunPostedOnAssetFrom(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asstNum,
    const CNQDateTime& date) {
  const auto rows =
      Query(company, KXRunsPostedOnAssetStatement(company->DbServerType(), asstNum));
  std::optional<KXPostingRun> latest;
  for (; !rows->EoF(); rows->MoveNext()) {
    const KXPostingRun run{rows->FieldValue(0).ToLong(), KXDateOf(rows->FieldValue(1))};
    if (run.keyDate < date) continue;
    if (!latest || latest->keyDate < run.keyDate ||
        (latest->keyDate == run.keyDate && latest->runId < run.runId)) {
      latest = run;
    }
  }
  return latest;
}

std::vector<KXUnpostedArea> KXUnpostedPeriods(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                              const std::string& fisYear) {
  // The grouping sorts every period row of the year: beyond the sorter's memory it goes to a
  // file, so that the memory the check takes does not grow with the register.
  const host::data::SortSpillScope spill(*company);
  const auto rows = Query(company, KXUnpostedPeriodsStatement(company->DbServerType(), fisYear));
  std::map<long, std::vector<long>> byArea;
  for (; !rows->EoF(); rows->MoveNext()) {
    byArea[rows->FieldValue(0).ToLong()].push_back(rows->FieldValue(1).ToLong());
  }
  std::vector<KXUnpostedArea> areas;
  for (auto& [area, periods] : byArea) {
    std::sort(periods.begin(), periods.end());
    periods.erase(std::unique(periods.begin(), periods.end()), periods.end());
    areas.push_back({area, std::move(periods)});
  }
  return areas;
}

std::string KXPeriodListText(const std::vector<long>& periods) {
  std::string text;
  for (std::size_t i = 0; i < periods.size();) {
    std::size_t end = i;
    while (end + 1 < periods.size() && periods[end + 1] == periods[end] + 1) ++end;
    if (!text.empty()) text += ", ";
    if (end - i >= 2) {
      text += std::to_string(periods[i]) + "-" + std::to_string(periods[end]);
      i = end + 1;
    } else {
      text += std::to_string(periods[i]);
      ++i;
    }
  }
  return text;
}
