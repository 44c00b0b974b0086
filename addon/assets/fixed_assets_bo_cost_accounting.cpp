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

// An account that GetByKey does not find gives an empty project, the same result as an account
// without one.
std::string CKXBoFixedAssets::AccountDefaultProject(const std::string& account) {
  auto accounts =
      GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IChartOfAccounts>(QELtvbsCOM::oChartOfAccounts);
  if (accounts && accounts->GetByKey(account)) return accounts->ProjectCode();
  return std::string();
}

std::string CKXBoFixedAssets::AccountDefaultRule(const std::string& account) {
  const std::string escaped = host::data::EscapeSqlText(account);
  // The two variants differ only in the double quotes around the column names, which the server
  // type decides.
  const std::string sql = GetCompany()->DbServerType() == QELtvbsCOM::kServerTypeQuoted
                              ? "SELECT \"OverCode\" FROM OACT WHERE \"AcctCode\"='" + escaped + "'"
                              : "SELECT OverCode FROM OACT WHERE AcctCode='" + escaped + "'";
  auto recordset =
      GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  recordset->DoQuery(sql);
  // The rule is taken only when exactly one row matches; no row or several give an empty rule.
  if (recordset->EoF() || recordset->RecordCount() != 1) return std::string();
  return KXTextOf(recordset->Fields().Item("OverCode").Value());
}

// A kind that is not requested stays empty and costs no read; with both requested, four look-ups
// are made.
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

// Copies the asset's assignments into plain lists and leaves the cutting of the date range to
// KXCostAccountingSlices, which receives the account defaults alongside them.
HRESULT CKXBoFixedAssets::GetProjectAndDistrRuleListByTimeRange(
    const CNQDateTime& from, const CNQDateTime& to, CostAccountingPairArray& list,
    const std::string& account, const std::string& account2, bool withProjects,
    bool withDistrRules) {
  CLogBase<CReturnValue<long>> scope("CKXBoFixedAssets::GetProjectAndDistrRuleListByTimeRange",
                                     GetLogContext(), false, S_OK);
  const KXCostAccountingDefaults defaults =
      GetCostAccountingDefaults(account, account2, withProjects, withDistrRules);
  std::vector<KXCostAccountingAssignment> projects;
  std::vector<KXCostAccountingAssignment> rules;
  // One call loads both kinds, so it is needed as soon as either is requested.
  if (withProjects || withDistrRules) LoadDetailCostAccountData();
  if (withProjects) {
    // The loop moves the collection's own cursor, so each pass starts with First.
    for (projects_->First(); !projects_->EoF(); projects_->Next()) {
      const auto& row = static_cast<CKXFixedAssetProjectCntr&>(*projects_->getCntr());
      projects.push_back({row.GetFrmDate(), row.GetToDate(), row.GetPrjCode()});
    }
  }
  if (withDistrRules) {
    for (distr_rules_->First(); !distr_rules_->EoF(); distr_rules_->Next()) {
      const auto& row = static_cast<CKXFixedAssetDistrRuleCntr&>(*distr_rules_->getCntr());
      rules.push_back({row.GetFrmDate(), row.GetToDate(), row.GetOCRCode()});
    }
  }
  // A null pointer means the kind was not requested; an empty list means it was, but the asset has
  // no assignment of that kind.
  KXCostAccountingSlices(from, to, defaults, withProjects ? &projects : nullptr,
                         withDistrRules ? &rules : nullptr, list);
  return S_OK;
}

// Asks for a range that starts and ends on the same day and takes its first slice. The account is
// passed twice because the range query expects two.
HRESULT CKXBoFixedAssets::GetProjectAndDistrRuleListByDay(const CNQDateTime& date,
                                                          const std::string& account,
                                                          std::string& project,
                                                          std::string& distrRule) {
  CostAccountingPairArray list;
  const HRESULT result =
      GetProjectAndDistrRuleListByTimeRange(date, date, list, account, account, true, true);
  // An empty list counts as a failure too, and in both cases project and distrRule keep the values
  // the caller had in them.
  if (FAILED(result) || list.GetCount() == 0) return FAILED(result) ? result : E_FAIL;
  project = list[0].PrjCode;
  distrRule = list[0].OCRCode;
  return result;
}
