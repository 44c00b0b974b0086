#include "reliability/books_reports.h"

#include <map>
#include <string>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/config/account_determination.h"
#include "addon/config/depreciation_areas.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/documents/document_services.h"
#include "addon/reports/asset_sheet_criteria.h"
#include "addon/reports/asset_sheet_query.h"
#include "addon/reports/depr_forecast.h"
#include "addon/reports/history_sheet_tree.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/sqlite_statement.h"
#include "host/ui/application.h"
#include "reliability/ledger_register.h"

namespace books {

namespace {

using Company = QELtvbsCOM::ICompany;

// Cost and accumulated depreciation of one balance account.
struct Balance {
  CNQCurrency cost;
  CNQCurrency depreciation;
  bool operator==(const Balance& other) const {
    return cost == other.cost && depreciation == other.depreciation;
  }
};

std::string Text(const Balance& balance) {
  return "cost " + balance.cost.ToBSTR() + ", depreciation " + balance.depreciation.ToBSTR();
}

class ReportCheck {
 public:
  explicit ReportCheck(std::shared_ptr<Company> company)
      : company_(std::move(company)),
        area_(CKXDocumentServices::Default()->GetDprAreaIDForGL(company_)) {}

  std::vector<Violation> Run() {
    host::data::Statement year(*company_,
                               "SELECT U_FisYear, U_DateFrom, U_DateTo FROM \"@KX_OFPR\" WHERE "
                               "ifnull(U_YearChng, 'N') <> 'Y' ORDER BY U_DateFrom LIMIT 1");
    if (!year.Step()) return {};
    fis_year_ = year.ColumnValue(0).ToString();
    from_ = CNQDateTime(year.ColumnValue(1).ToDate());
    to_ = CNQDateTime(year.ColumnValue(2).ToDate());
    Persistence::CDBRecordCache::ClearAllCaches();
    CheckHistorySheet();
    CheckForecast();
    return std::move(violations_);
  }

 private:
  std::vector<std::pair<std::string, std::string>> Assets() const {
    std::vector<std::pair<std::string, std::string>> assets;
    host::data::Statement statement(
        *company_, "SELECT U_AsstNum, U_ItemCode FROM \"@KX_OAMD\" ORDER BY U_AsstNum");
    while (statement.Step()) {
      assets.emplace_back(statement.ColumnValue(0).ToString(),
                          statement.ColumnValue(1).ToString());
    }
    return assets;
  }

  // The register's values at the year's end as planned, per balance account.
  std::map<std::string, Balance> Register() {
    std::map<std::string, Balance> balances;
    CKXAccountDetermination determinations(nullptr, company_, false);
    const LedgerRegister register_(company_, fis_year_, to_, PlanCounts::kAsPlanned);
    for (const auto& [asset, itemCode] : Assets()) {
      KXCDTN_Array row;
      if (determinations.FindByAssetClass(itemCode, static_cast<int>(area_), row) != S_OK) continue;
      const RegisterValues values = register_.Values(asset, area_);
      Balance& balance = balances[row.GetAcBalanc()];
      balance.cost += values.apc;
      balance.depreciation += values.ordinary + values.unplanned + values.special;
    }
    return balances;
  }

  // The sheet of the whole year by asset, per balance account.
  std::map<std::string, Balance> Sheet() {
    CKXAssetSheetCriteria criteria;
    criteria.SetDprArID(static_cast<int>(area_));
    criteria.SetFisYear(fis_year_);
    criteria.SetDisplayMode(2);
    criteria.SetCompanyName("Books");
    criteria.SetFisYearDateFrom(from_);
    criteria.SetFisYearDateTo(to_);
    criteria.SetDateFrom(from_);
    criteria.SetDateTo(to_);
    CKXAssetSheetQuery query(criteria, company_, QELtvuiCOM::IApplication::Create());
    std::map<std::string, Balance> balances;
    if (query.startQuery() != S_OK) {
      violations_.push_back({"history-sheet", "the sheet of " + fis_year_ + " failed"});
      return balances;
    }
    for (const std::string& asset : query.GetFailedAssets()) {
      violations_.push_back({"history-sheet", "asset " + asset + " not computed"});
    }
    for (const auto& [key, account] : query.GetCompany()->GetAccounts()) {
      Balance& balance = balances[account->GetAcBalanc()];
      balance.cost += account->GetAPCEndOfYear();
      balance.depreciation += account->GetAPCEndOfYear() - account->GetNBVEndOfYear();
    }
    return balances;
  }

  void CheckHistorySheet() {
    std::map<std::string, Balance> sheet = Sheet();
    std::map<std::string, Balance> planned = Register();
    CKXDeprAreas areas(company_, CKXLanguage("EN"), CKXCountry(company_->Country()), false);
    const bool direct = areas.GotoMainArea() == S_OK && areas.getCntr()->GetDirectDp();
    const LedgerRegister ledger(company_, fis_year_, to_);
    for (auto& [account, balance] : planned) sheet[account];
    for (const auto& [account, shown] : sheet) {
      const Balance& expected = planned[account];
      if (!(shown == expected)) {
        violations_.push_back({"history-sheet", account + ": sheet " + Text(shown) +
                                                    ", register " + Text(expected)});
      }
      // A directly depreciating area keeps the depreciation on the asset account too.
      if (direct) continue;
      const CNQCurrency posted = ledger.LedgerBalance(account);
      if (posted != shown.cost) {
        violations_.push_back({"history-sheet", account + ": sheet cost " +
                                                    shown.cost.ToBSTR() + ", ledger " +
                                                    posted.ToBSTR()});
      }
    }
  }

  // The stored plan of the asset's year in the area.
  CNQCurrency StoredPlan(const std::string& asset) {
    host::data::Statement plan(*company_,
                               "SELECT printf('%.2f', ifnull(SUM(U_OrDpPlan), 0)) FROM "
                               "\"@KX_ODPV\" WHERE U_AsstNum = ?1 AND U_DprArID = ?2 AND "
                               "U_FisYear = ?3");
    plan.Bind(1, asset).Bind(2, static_cast<std::int64_t>(area_)).Bind(3, fis_year_);
    return plan.Step() ? CNQCurrency(plan.ColumnValue(0).ToString()) : CNQCurrency();
  }

  // The forecast's first year of each asset with values in the year is its stored plan.
  void CheckForecast() {
    CKXBoFixedAssets assets(company_, nullptr);
    CKXDeprCalculator calculator(company_, assets, nullptr);
    CKXDeprForecast forecast(company_, calculator);
    for (const auto& [asset, itemCode] : Assets()) {
      host::data::Statement values(*company_,
                                   "SELECT 1 FROM \"@KX_OAMD3\" WHERE U_AsstNum = ?1 AND "
                                   "U_DprArID = ?2 AND U_FisYear = ?3");
      values.Bind(1, asset).Bind(2, static_cast<std::int64_t>(area_)).Bind(3, fis_year_);
      if (!values.Step()) continue;
      std::vector<KXDeprForecastRow> rows;
      const KXDeprForecastSelection selection{asset, "", area_, from_, to_};
      const HRESULT result =
          forecast.RunAsset(asset, selection, [&](const KXDeprForecastRow& row) {
            rows.push_back(row);
          });
      if (result != S_OK || rows.empty()) {
        violations_.push_back({"forecast", asset + ": no forecast of " + fis_year_});
        continue;
      }
      const CNQCurrency stored = StoredPlan(asset);
      if (rows.front().FisYear != fis_year_ || rows.front().DeprPlan != stored) {
        violations_.push_back({"forecast", asset + ": forecast " + rows.front().FisYear + " " +
                                               rows.front().DeprPlan.ToBSTR() + ", plan " +
                                               stored.ToBSTR()});
      }
    }
  }

  std::shared_ptr<Company> company_;
  long area_;
  std::string fis_year_;
  CNQDateTime from_;
  CNQDateTime to_;
  std::vector<Violation> violations_;
};

}  // namespace

std::vector<Violation> CheckReports(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  return ReportCheck(company).Run();
}

}  // namespace books
