/*
 * Compares two reports, the asset history sheet and the depreciation forecast, with the ledger
 * register for the first year not yet changed. One ReportCheck object does one pass: Run finds the
 * year, ReadRegister fills register_of_, and CheckHistorySheet and CheckForecast then read that
 * map, so it has to be filled first. The reports run through the add-on's own classes, while the
 * asset list and the stored plan come straight from SQL. Differences gather in violations_, which
 * Run hands to the caller. CountWithoutStart adds to process-wide counters and reports no
 * violation.
 */
#include "reliability/books_reports.h"

#include <algorithm>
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
  // Exact, with no tolerance: a single cent between a report and the register is a violation.
  bool operator==(const Balance& other) const {
    return cost == other.cost && depreciation == other.depreciation;
  }
};

std::string Text(const Balance& balance) {
  return "cost " + balance.cost.ToBSTR() + ", depreciation " + balance.depreciation.ToBSTR();
}

// Good for one Run: the result is moved out of violations_, and register_of_ is filled for the one
// year found.
class ReportCheck {
 public:
  // The initialiser of area_ reads the member company_, not the moved-from parameter. This works
  // because company_ is declared before area_; with the declarations swapped it would be read
  // before it is set.
  explicit ReportCheck(std::shared_ptr<Company> company)
      : company_(std::move(company)),
        area_(CKXDocumentServices::Default()->GetDprAreaIDForGL(company_)) {}

  std::vector<Violation> Run() {
    // The earliest year by start date whose U_YearChng is not 'Y', a null counting as not changed.
    // With 2024 and 2025 both unchanged, 2024 is checked.
    host::data::Statement year(*company_,
                               "SELECT U_FisYear, U_DateFrom, U_DateTo FROM \"@KX_OFPR\" WHERE "
                               "ifnull(U_YearChng, 'N') <> 'Y' ORDER BY U_DateFrom LIMIT 1");
    // With no unchanged year there is nothing to compare, and the result is empty.
    if (!year.Step()) return {};
    fis_year_ = year.ColumnValue(0).ToString();
    from_ = CNQDateTime(year.ColumnValue(1).ToDate());
    to_ = CNQDateTime(year.ColumnValue(2).ToDate());
    // Cached records could predate the steps just driven, so the register and the reports have to
    // read the database afresh.
    Persistence::CDBRecordCache::ClearAllCaches();
    ReadRegister();
    CheckHistorySheet();
    CheckForecast();
    return std::move(violations_);
  }

 private:
  // An asset is listed even when it has no values in the year or no account determination.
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

  // The balance account and the register's values at the year's end as planned of each asset
  // whose class names an account determination in the area.
  void ReadRegister() {
    CKXAccountDetermination determinations(nullptr, company_, false);
    const LedgerRegister register_(company_, fis_year_, to_, PlanCounts::kAsPlanned);
    for (const auto& [asset, itemCode] : Assets()) {
      KXCDTN_Array row;
      // An asset without a determination stays out of register_of_ and so out of each account's
      // balance; CheckForecast still expects it in the forecast of all assets.
      if (determinations.FindByAssetClass(itemCode, static_cast<int>(area_), row) != S_OK) continue;
      const RegisterValues values = register_.Values(asset, area_);
      // The three kinds of depreciation go into one sum, since the reports are compared by cost
      // less book value. Ordinary 300.00, unplanned 50.00 and special 100.00 make 450.00.
      register_of_[asset] = {row.GetAcBalanc(),
                             {values.apc, values.ordinary + values.unplanned + values.special}};
    }
  }

  // The register per balance account.
  std::map<std::string, Balance> Register() const {
    // operator[] starts an account at an empty balance, so assets that share an account add up.
    std::map<std::string, Balance> balances;
    for (const auto& [asset, books] : register_of_) {
      balances[books.account].cost += books.balance.cost;
      balances[books.account].depreciation += books.balance.depreciation;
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
    // The map returned on failure is empty, so besides this violation CheckHistorySheet reports
    // each account that has a balance in the register.
    if (query.startQuery() != S_OK) {
      violations_.push_back({"history-sheet", "the sheet of " + fis_year_ + " failed"});
      return balances;
    }
    // The query can succeed as a whole and still name single assets it could not compute.
    for (const std::string& asset : query.GetFailedAssets()) {
      violations_.push_back({"history-sheet", "asset " + asset + " not computed"});
    }
    // Entries of the sheet that share a balance account are added up. Accumulated depreciation is
    // taken as cost less book value: 1000.00 less 550.00 gives 450.00.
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
    // Needs both a main area that is found and its flag set; when no main area is found, the
    // ledger is compared as well.
    const bool direct = areas.GotoMainArea() == S_OK && areas.getCntr()->GetDirectDp();
    // Built without kAsPlanned, unlike the register in ReadRegister, and used just for the
    // balances of the ledger.
    const LedgerRegister ledger(company_, fis_year_, to_);
    // Gives the sheet a zero entry for an account only the register has, so that the loop below
    // meets the accounts of both sides. The lookup planned[account] does the same for an account
    // only the sheet has.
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
    // A sum without GROUP BY yields a row even when no plan is stored, so an asset without a plan
    // compares as 0.00.
    host::data::Statement plan(*company_,
                               "SELECT printf('%.2f', ifnull(SUM(U_OrDpPlan), 0)) FROM "
                               "\"@KX_ODPV\" WHERE U_AsstNum = ?1 AND U_DprArID = ?2 AND "
                               "U_FisYear = ?3");
    plan.Bind(1, asset).Bind(2, static_cast<std::int64_t>(area_)).Bind(3, fis_year_);
    return plan.Step() ? CNQCurrency(plan.ColumnValue(0).ToString()) : CNQCurrency();
  }

  // The rows of a forecast of the year by asset, in the order shown.
  struct Forecasted {
    // A list and not a map: an asset shown twice stays visible, and CheckForecast can tell which
    // assets had another one after them.
    std::vector<std::pair<std::string, std::vector<KXDeprForecastRow>>> assets;
    std::vector<std::string> failed;
  };

  // An empty account asks for the forecast of all assets, as CheckForecast does.
  Forecasted Forecast(const std::string& account) {
    CKXBoFixedAssets assets(company_, nullptr);
    CKXDeprCalculator calculator(company_, assets, nullptr);
    CKXDeprForecast forecast(company_, calculator);
    Forecasted shown;
    forecast.Run({"", account, area_, from_, to_}, [&](const KXDeprForecastRow& row) {
      // Rows are numbered from 1 within an asset, so number 1 opens a new list. The next line
      // relies on this, as the first row of the forecast needs a list to go to. It also keeps each
      // list from being empty, which the calls of front() below need.
      if (row.No == 1) shown.assets.push_back({row.AsstNum, {}});
      shown.assets.back().second.push_back(row);
    });
    shown.failed = forecast.GetFailedAssets();
    return shown;
  }

  // The text serves both the comparison in CheckAccountForecasts and its message, so a column left
  // out here would not be compared either.
  static std::string RowsText(const std::vector<KXDeprForecastRow>& rows) {
    std::string text;
    for (const KXDeprForecastRow& row : rows) {
      text += " " + row.FisYear + " " + row.DeprStart + " apc " + row.APC.ToBSTR() + " accum " +
              row.DeprAccum.ToBSTR() + " plan " + row.DeprPlan.ToBSTR() + " nbv " +
              row.NBV.ToBSTR() + ";";
    }
    return text;
  }

  bool HasValuesInYear(const std::string& asset) {
    host::data::Statement values(*company_,
                                 "SELECT 1 FROM \"@KX_OAMD3\" WHERE U_AsstNum = ?1 AND "
                                 "U_DprArID = ?2 AND U_FisYear = ?3");
    values.Bind(1, asset).Bind(2, static_cast<std::int64_t>(area_)).Bind(3, fis_year_);
    return values.Step();
  }

  // What the forecast met before another asset without a depreciation start: an asset never
  // bought, one whose acquisitions were all cancelled, one gone in an earlier year.
  void CountWithoutStart(const std::string& asset) {
    // The cases are tried in order: no line item at all gives 0, none that stands gives 1, none
    // standing in this year or later gives 2. An asset whose one purchase was cancelled gives 1.
    // An asset with a standing item of this year or later gives null and is not counted.
    host::data::Statement kind(
        *company_,
        "SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM \"@KX_ODOC3\" l WHERE l.U_Account = ?1) "
        "THEN 0 WHEN NOT EXISTS (SELECT 1 FROM \"@KX_ODOC3\" l JOIN \"@KX_ODOC\" d ON "
        "d.U_DocNum = l.U_DocNum WHERE l.U_Account = ?1 AND ifnull(d.U_Canceled, 'N') <> 'Y') "
        "THEN 1 WHEN NOT EXISTS (SELECT 1 FROM \"@KX_ODOC3\" l JOIN \"@KX_ODOC\" d ON "
        "d.U_DocNum = l.U_DocNum WHERE l.U_Account = ?1 AND ifnull(d.U_Canceled, 'N') <> 'Y' "
        "AND l.U_FisYear >= ?2) THEN 2 END");
    kind.Bind(1, asset).Bind(2, fis_year_);
    if (!kind.Step() || kind.ColumnValue(0).IsNull()) return;
    ReportCounts& counts = ReportCounts::Get();
    // The order has to match the numbers 0, 1 and 2 of the query.
    int* const kinds[] = {&counts.neverBought, &counts.cancelled, &counts.goneEarlier};
    ++*kinds[kind.ColumnValue(0).ToLong()];
  }

  // The forecast of all assets shows every asset of the register once, none failed, each with
  // values in the year planned as stored; the forecast of each balance account shows the
  // assets of the account with the same rows, and the year's cost and book value of those with
  // a depreciation start are the register's.
  void CheckForecast() {
    // rowsOf holds pointers into this object, so it has to stay alive and unchanged until
    // CheckAccountForecasts returns.
    const Forecasted all = Forecast("");
    for (const std::string& asset : all.failed) {
      violations_.push_back({"forecast", "asset " + asset + " not computed in the forecast of all"});
    }
    std::map<std::string, const std::vector<KXDeprForecastRow>*> rowsOf;
    for (std::size_t i = 0; i < all.assets.size(); ++i) {
      const auto& [asset, rows] = all.assets[i];
      // emplace keeps the first list of a repeated asset, and the comparisons below use that one.
      if (!rowsOf.emplace(asset, &rows).second) {
        violations_.push_back({"forecast", "asset " + asset + " twice in the forecast of all"});
      }
      // The last asset is not counted, because the counters are about assets that have another one
      // after them in the same forecast.
      if (rows.front().DeprStart == "N/A" && i + 1 < all.assets.size()) CountWithoutStart(asset);
    }
    for (const auto& [asset, itemCode] : Assets()) {
      const auto found = rowsOf.find(asset);
      if (found == rowsOf.end()) {
        // A failed asset was reported above, so it is not reported as missing too.
        if (std::find(all.failed.begin(), all.failed.end(), asset) == all.failed.end()) {
          violations_.push_back({"forecast", "asset " + asset + " missing from the forecast of all"});
        }
        continue;
      }
      // Without a values row in the year there is no stored plan worth comparing.
      if (!HasValuesInYear(asset)) continue;
      // The checked year has to come first, as the forecast begins at from_; a first row of
      // another year is a violation by itself.
      const KXDeprForecastRow& first = found->second->front();
      const CNQCurrency stored = StoredPlan(asset);
      if (first.FisYear != fis_year_ || first.DeprPlan != stored) {
        violations_.push_back({"forecast", asset + ": forecast " + first.FisYear + " " +
                                               first.DeprPlan.ToBSTR() + ", plan " +
                                               stored.ToBSTR()});
      }
    }
    CheckAccountForecasts(rowsOf);
  }

  void CheckAccountForecasts(
      const std::map<std::string, const std::vector<KXDeprForecastRow>*>& rowsOf) {
    std::map<std::string, std::vector<std::string>> assetsOf;
    // The map runs in asset order, so each list comes out sorted, as the comparison with the
    // sorted forecast below needs.
    for (const auto& [asset, books] : register_of_) assetsOf[books.account].push_back(asset);
    for (const auto& [account, expected] : assetsOf) {
      const Forecasted shown = Forecast(account);
      for (const std::string& asset : shown.failed) {
        violations_.push_back({"forecast", "asset " + asset + " not computed in the forecast of " +
                                               account});
      }
      std::vector<std::string> assets;
      Balance forecast;
      Balance planned;
      for (const auto& [asset, rows] : shown.assets) {
        assets.push_back(asset);
        const auto all = rowsOf.find(asset);
        // Compared where the forecast of all assets has the asset too; CheckForecast reports the
        // registered ones it lacks.
        if (all != rowsOf.end() && RowsText(rows) != RowsText(*all->second)) {
          violations_.push_back({"forecast", account + ": asset " + asset + " shows" + RowsText(rows) +
                                                 " there, in the forecast of all" +
                                                 RowsText(*all->second)});
        }
        // Without a start the forecast has no values of the asset.
        if (rows.front().FisYear != fis_year_ || rows.front().DeprStart == "N/A") continue;
        forecast.cost += rows.front().APC;
        forecast.depreciation += rows.front().APC - rows.front().NBV;
        // The register is summed over the same assets as the forecast, so an asset skipped above
        // is absent on both sides and makes no difference.
        planned.cost += register_of_[asset].balance.cost;
        planned.depreciation += register_of_[asset].balance.depreciation;
      }
      std::sort(assets.begin(), assets.end());
      // The names are compared, while the message gives the two counts.
      if (assets != expected) {
        violations_.push_back({"forecast", account + ": " + std::to_string(assets.size()) +
                                               " assets forecast, " +
                                               std::to_string(expected.size()) + " registered"});
      }
      if (!(forecast == planned)) {
        violations_.push_back({"forecast", account + ": forecast " + Text(forecast) +
                                               ", register " + Text(planned)});
      }
    }
  }

  std::shared_ptr<Company> company_;
  long area_;
  std::string fis_year_;
  CNQDateTime from_;
  CNQDateTime to_;
  std::vector<Violation> violations_;
  // The register of each asset with an account in the area.
  struct AssetBooks {
    std::string account;
    Balance balance;
  };
  // By asset number; filled by ReadRegister and read by both checks.
  std::map<std::string, AssetBooks> register_of_;
};

}  // namespace

// One instance for the process, made at first use, so the counts add up over all checks.
ReportCounts& ReportCounts::Get() {
  static ReportCounts counts;
  return counts;
}

// Works on a new object each time, so only the counts carry over from one check to the next.
std::vector<Violation> CheckReports(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  return ReportCheck(company).Run();
}

}  // namespace books
