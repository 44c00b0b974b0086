// The collection step of the depreciation run: the planned depreciation not yet posted per
// asset, the asset's period row updated, and the periods marked as posted.
#include <string>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/config/field_values.h"
#include "addon/depreciation/posted_depreciation.h"
#include "addon/run/depr_run_engine.h"
#include "addon/shell/fixed_assets.h"
#include "framework/languages.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"
#include "platform/com_error.h"

namespace {

constexpr long kMsgNoPeriodValues = 23301;
constexpr long kStrComputeAsset = 2143;
constexpr std::size_t kPendingBatch = 100;

}  // namespace

std::string KXSumsStatement(int serverType, const std::string& year, int area, int period) {
  const std::string literal = host::data::QuoteSqlText(year);
  const std::string tail =
      " AND U_DprArID = " + std::to_string(area) + " AND U_Period <= " + std::to_string(period);
  switch (serverType) {
    case 3:
      return "SELECT U_AsstNum, SUM(U_OrDpPlan) AS SumOrdPlan, SUM(U_OrDpAct) AS SumOrdAct, "
             "SUM(U_SpDpPlan) AS SumSpPlan, SUM(U_SpDpAct) AS SumSpAct FROM [@KX_ODPV] WHERE  "
             "U_FisYear = " +
             literal + tail + " GROUP BY U_AsstNum ORDER BY U_AsstNum ASC ";
    case 5:
      return "SELECT \"U_AsstNum\", SUM(\"U_OrDpPlan\") AS SumOrdPlan, SUM(\"U_OrDpAct\") AS "
             "SumOrdAct, SUM(\"U_SpDpPlan\") AS SumSpPlan, SUM(\"U_SpDpAct\") AS SumSpAct FROM "
             "@KX_ODPV WHERE  \"U_FisYear\" = " +
             literal + " AND \"U_DprArID\" = " + std::to_string(area) +
             " AND \"U_Period\" <= " + std::to_string(period) +
             " GROUP BY \"U_AsstNum\" ORDER BY \"U_AsstNum\" ASC ";
    case 2:
      return "SELECT U_AsstNum, SUM(U_OrDpPlan) AS SumOrdPlan, SUM(U_OrDpAct) AS SumOrdAct, "
             "SUM(U_SpDpPlan) AS SumSpPlan, SUM(U_SpDpAct) AS SumSpAct FROM @KX_ODPV WHERE  "
             "U_FisYear = " +
             literal + tail + " GROUP BY U_AsstNum ORDER BY U_AsstNum ASC ";
    default:
      return "SELECT U_AsstNum, SUM(U_OrDpPlan) AS SumOrdPlan, SUM(U_OrDpAct) AS SumOrdAct, "
             "SUM(U_SpDpPlan) AS SumSpPlan, SUM(U_SpDpAct) AS SumSpAct FROM [@KX_ODPV] WHERE  "
             "U_FisYear = N" +
             literal + tail +
             " GROUP BY U_AsstNum HAVING (SUM(U_OrDpPlan) != SUM(U_OrDpAct)) OR "
             "(SUM(U_SpDpPlan) !=  SUM(U_SpDpAct)) ORDER BY U_AsstNum ASC ";
  }
}

// The mark statement of the year and area up to the period, in the company's dialect.
std::string KXMarkPostedStatement(int serverType, const std::string& year, int area, int period) {
  const std::string literal = host::data::QuoteSqlText(year);
  const std::string bounds =
      std::to_string(area) + " and U_Period <= " + std::to_string(period) + " ";
  switch (serverType) {
    case 3:
      return "UPDATE [@KX_ODPV] SET U_OrDpArd = U_OrDpPlan, U_SpDpArd = U_SpDpPlan WHERE "
             "U_FisYear = " +
             literal + " and U_DprArID = " + bounds;
    case 5:
      return "UPDATE @KX_ODPV SET \"U_OrDpArd\" = \"U_OrDpPlan\", \"U_SpDpArd\" = "
             "\"U_SpDpPlan\" WHERE \"U_FisYear\" = " +
             literal + " and \"U_DprArID\" = " + std::to_string(area) +
             " and \"U_Period\" <= " + std::to_string(period) + " ";
    case 2:
      return "UPDATE @KX_ODPV SET U_OrDpArd = U_OrDpPlan, U_SpDpArd = U_SpDpPlan WHERE "
             "U_FisYear = " +
             literal + " and U_DprArID = " + bounds;
    default:
      return "UPDATE [@KX_ODPV] SET U_OrDpArd = U_OrDpPlan, U_SpDpArd = U_SpDpPlan WHERE "
             "U_FisYear = N" +
             literal + " and U_DprArID = " + bounds;
  }
}

HRESULT CKXDepreciationRunEngine::IsDeprAreaActive(int area) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::IsDeprAreaActive", GetLogContext(),
                                     false, S_OK);
  if (asset_classes_->First() != S_OK) {
    scope.LogError("Asset Class does not exist.");
    SetLastError(E_FAIL, "Asset Class does not exist.");
    return scope.SetReturnValue(E_FAIL);
  }
  for (; !asset_classes_->EoF(); asset_classes_->Next()) {
    CKXAssetClassesCntrEvalParams params;
    const std::string code = asset_classes_->GetItemCode();
    if (!asset_classes_->GetEvalParams(area, params)) {
      scope.LogError("Depr. area %d has not been assigned to asset class %s ", area, code);
      return scope.SetReturnValue(E_FAIL);
    }
    if (!params.GetActive()) {
      scope.LogError("Depr. area %d has not been active for asset class %s ", area, code);
      return scope.SetReturnValue(E_FAIL);
    }
  }
  return scope.SetReturnValue(S_OK);
}

HRESULT CKXDepreciationRunEngine::CollectDeprValues(const CKXDeprRunParams& params,
                                                    CKXBoFixedAssets& assets,
                                                    CKXDeprRunValues& values) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::CollectDeprValues", GetLogContext(),
                                     false, S_OK);
  if (FAILED(IsDeprAreaActive(params.GetDprArID()))) {
    scope.LogError("IsDeprAreaActive() failed. Abort run.");
    // The run's message names the failure, never an earlier error.
    SetLastError(E_FAIL, "IsDeprAreaActive() failed. Abort run.");
    return scope.SetReturnValue(E_FAIL);
  }
  const HRESULT collected = collectDeprValuesWithoutCA(params, assets, values);
  if (collected != S_OK) return scope.SetReturnValue(collected);
  MarkPeriodsPosted(params);
  return scope.SetReturnValue(S_OK);
}

void CKXDepreciationRunEngine::MarkPeriodsPosted(const CKXDeprRunParams& params) {
  auto recordset =
      GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) throw _com_error(E_FAIL, "No recordset");
  recordset->DoQuery(KXMarkPostedStatement(GetCompany()->DbServerType(), params.GetFisYear(),
                                           params.GetDprArID(), params.GetPeriod()));
}

HRESULT CKXDepreciationRunEngine::collectDeprValuesWithoutCA(const CKXDeprRunParams& params,
                                                             CKXBoFixedAssets& assets,
                                                             CKXDeprRunValues& values) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::collectDeprValuesWithoutCA",
                                     GetLogContext(), false, S_OK);
  auto recordset =
      GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) throw _com_error(E_FAIL, "No recordset");
  recordset->DoQuery(KXSumsStatement(GetCompany()->DbServerType(), params.GetFisYear(),
                                     params.GetDprArID(), params.GetPeriod()));
  const int found = recordset->RecordCount();
  std::vector<std::unique_ptr<CKXDeprValuesPosted>> pending;
  HRESULT result = S_OK;
  int count = 0;
  for (; !recordset->EoF(); recordset->MoveNext()) {
    ++count;
    const std::string asset = KXTextOf(recordset->FieldValue(0));
    const KXDeprRunSums sums{
        CNQCurrency(recordset->FieldValue(1).ToDouble()),
        CNQCurrency(recordset->FieldValue(2).ToDouble()),
        CNQCurrency(recordset->FieldValue(3).ToDouble()),
        CNQCurrency(recordset->FieldValue(4).ToDouble()),
    };
    scope.LogDbg0("%d assets processed in collectDeprValuesWithoutCA", count);
    CNQBSTR progress;
    progress.Format(nq::UserLanguage(), kStrComputeAsset, asset);
    ShowProgress(progress.str(), found > 0 ? count * 90 / found : 90, false);
    if (sums.OrdPlan == sums.OrdPosted && sums.SpecPlan == sums.SpecPosted) {
      scope.LogDbg0("No value to be posted for asset %s.", asset);
      continue;
    }
    const HRESULT positioned = assets.Goto(asset);
    if (positioned != S_OK) {
      // One failing asset stops the run with a message naming it.
      scope.LogError("Failed to read values of asset %s.", asset);
      SetLastError(E_FAIL, "Failed to read values of asset " + asset + ".");
      return scope.SetReturnValue(E_FAIL);
    }
    const long index = values.Add(assets, params, sums);
    if (index < 0) {
      scope.LogError("Adding of planned/actual depreciation failed!");
      return scope.SetReturnValue(E_FAIL);
    }
    result = UpdatePeriodRow(params, asset, values.GetItem(index), pending);
    if (FAILED(result)) return scope.SetReturnValue(result);
    if (pending.size() >= kPendingBatch) {
      result = WritePending(pending);
      if (FAILED(result)) return scope.SetReturnValue(result);
    }
  }
  if (!pending.empty()) result = WritePending(pending);
  Persistence::CDBRecordCache::FlushAllCaches();
  return scope.SetReturnValue(result);
}

HRESULT CKXDepreciationRunEngine::UpdatePeriodRow(
    const CKXDeprRunParams& params, const std::string& asset,
    const CKXDeprRunPostingDetailCntr& row,
    std::vector<std::unique_ptr<CKXDeprValuesPosted>>& pending) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::UpdatePeriodRow", GetLogContext(),
                                     false, S_OK);
  auto periods = std::make_unique<CKXDeprValuesPosted>(GetCompany(), asset, params.GetToFisYear(),
                                                       params.GetDprArID());
  if (periods->Goto(params.GetDprArID(), params.GetPeriod()) != S_OK) {
    scope.LogError("No entry for current period! DprArea=%d, Period=%d.", params.GetDprArID(),
                   params.GetToPeriod());
    CNQBSTR text;
    text.Format(nq::UserLanguage(), kMsgNoPeriodValues, asset, params.GetDprArID(),
                params.GetToPeriod());
    SetLastError(kMsgNoPeriodValues, text.str());
    return scope.SetReturnValue(E_FAIL);
  }
  CKXDeprValuesPostedCntr& current = periods->GetCntr();
  current.SetOrDpAct(current.GetOrDpAct() + row.GetCredit());
  current.SetSpDpAct(current.GetSpDpAct() + row.GetCredSpDp());
  current.SetSpDpKey("");
  pending.push_back(std::move(periods));
  return scope.SetReturnValue(S_OK);
}

HRESULT CKXDepreciationRunEngine::WritePending(
    std::vector<std::unique_ptr<CKXDeprValuesPosted>>& pending) {
  HRESULT result = S_OK;
  for (auto& periods : pending) {
    result = periods->Update(false);
    if (FAILED(result)) break;
  }
  pending.clear();
  return result;
}
