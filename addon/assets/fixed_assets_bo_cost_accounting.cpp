// The cost-accounting slices of an asset: its project and distribution-rule assignments over
// a date range, with the accounts' own defaults where it has none.
#include <string>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "host/data/accounts.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"

namespace {

// The assignment overlaps from..to (by day).
bool Overlaps(const CNQDateTime& validFrom, const CNQDateTime& validTo, const CNQDateTime& from,
              const CNQDateTime& to) {
  return validFrom.DateOnly() <= to.DateOnly() && validTo.DateOnly() >= from.DateOnly();
}

}  // namespace

std::string CKXBoFixedAssets::AccountDefaultProject(const std::string& account) {
  auto accounts =
      GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IChartOfAccounts>(QELtvbsCOM::oChartOfAccounts);
  if (accounts && accounts->GetByKey(account)) return accounts->ProjectCode();
  return std::string();
}

std::string CKXBoFixedAssets::AccountDefaultRule(const std::string& account) {
  const std::string escaped = host::data::EscapeSqlText(account);
  const std::string sql = GetCompany()->DbServerType() == QELtvbsCOM::kServerTypeQuoted
                              ? "SELECT \"OverCode\" FROM OACT WHERE \"AcctCode\"='" + escaped + "'"
                              : "SELECT OverCode FROM OACT WHERE AcctCode='" + escaped + "'";
  auto recordset =
      GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  recordset->DoQuery(sql);
  if (recordset->EoF() || recordset->RecordCount() != 1) return std::string();
  return KXTextOf(recordset->Fields().Item("OverCode").Value());
}

KXCostAccountingDefaults CKXBoFixedAssets::GetCostAccountingDefaults(
    const std::string& account, const std::string& account2, bool withProjects,
    bool withDistrRules) {
  KXCostAccountingDefaults defaults;
  if (withProjects) {
    defaults.project = AccountDefaultProject(account);
    defaults.project2 = AccountDefaultProject(account2);
  }
  if (withDistrRules) {
    defaults.rule = AccountDefaultRule(account);
    defaults.rule2 = AccountDefaultRule(account2);
  }
  return defaults;
}

HRESULT CKXBoFixedAssets::GetProjectAndDistrRuleListByTimeRange(
    const CNQDateTime& from, const CNQDateTime& to, CostAccountingPairArray& list,
    const std::string& account, const std::string& account2, bool withProjects,
    bool withDistrRules) {
  return GetProjectAndDistrRuleListByTimeRange(
      from, to, list,
      GetCostAccountingDefaults(account, account2, withProjects, withDistrRules), withProjects,
      withDistrRules);
}

HRESULT CKXBoFixedAssets::GetProjectAndDistrRuleListByTimeRange(
    const CNQDateTime& from, const CNQDateTime& to, CostAccountingPairArray& list,
    const KXCostAccountingDefaults& defaults, bool withProjects, bool withDistrRules) {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::GetProjectAndDistrRuleListByTimeRange",
                                     GetLogContext(), false, S_OK);
  const std::string& project = defaults.project;
  const std::string& project2 = defaults.project2;
  const std::string& rule = defaults.rule;
  const std::string& rule2 = defaults.rule2;
  list.RemoveAll();
  list.Add(CostAccountingPair(from, to, project, rule, project2, rule2));
  if (!withProjects && !withDistrRules) return S_OK;
  LoadDetailCostAccountData();
  if (withProjects) {
    for (projects_->First(); !projects_->EoF(); projects_->Next()) {
      const auto& row = static_cast<CKXFixedAssetProjectCntr&>(*projects_->getCntr());
      if (!Overlaps(row.GetFrmDate(), row.GetToDate(), from, to)) continue;
      if (row.GetPrjCode() == project && row.GetPrjCode() == project2) continue;
      InsertIntoPairArray(list, row.GetFrmDate(), row.GetToDate(), row.GetPrjCode(), std::nullopt);
    }
  }
  if (withDistrRules) {
    for (distr_rules_->First(); !distr_rules_->EoF(); distr_rules_->Next()) {
      const auto& row = static_cast<CKXFixedAssetDistrRuleCntr&>(*distr_rules_->getCntr());
      if (!Overlaps(row.GetFrmDate(), row.GetToDate(), from, to)) continue;
      if (row.GetOCRCode() == rule && row.GetOCRCode() == rule2) continue;
      InsertIntoPairArray(list, row.GetFrmDate(), row.GetToDate(), std::nullopt, row.GetOCRCode());
    }
  }
  return S_OK;
}

HRESULT CKXBoFixedAssets::GetProjectAndDistrRuleListByDay(const CNQDateTime& date,
                                                          const std::string& account,
                                                          std::string& project,
                                                          std::string& distrRule) {
  CostAccountingPairArray list;
  const HRESULT result =
      GetProjectAndDistrRuleListByTimeRange(date, date, list, account, account, true, true);
  if (FAILED(result) || list.GetCount() == 0) return FAILED(result) ? result : E_FAIL;
  project = list[0].PrjCode;
  distrRule = list[0].OCRCode;
  return result;
}

void CKXBoFixedAssets::InsertIntoPairArray(CostAccountingPairArray& list, const CNQDateTime& from,
                                           const CNQDateTime& to,
                                           const std::optional<std::string>& project,
                                           const std::optional<std::string>& distrRule) {
  InsertAssignmentIntoPairArray(list, from, to, project, distrRule);
}
