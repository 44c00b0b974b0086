/*
 * Forecasts the years after the current one and holds the result against what a copy of the
 * company stores once it is really changed into them. ForecastPlanCheck::Run finds the years,
 * fills forecast_ from the original company, area by area, and then copies the database. On the
 * copy a Driver changes one year after the other, and after a change Compare and ComparePosted
 * read the stored rows and look them up in forecast_ by asset, area and year. Differences gather
 * as violations, while the counts are kept for the whole process. A process-wide switch, off at
 * first, tells callers after which steps to compare.
 */
#include "reliability/books_forecast_plan.h"

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/documents/document_services.h"
#include "addon/reports/depr_forecast.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/sqlite_statement.h"
#include "reliability/books_company.h"

namespace books {

namespace {

using Company = QELtvbsCOM::ICompany;

// An asset's row of a year in an area.
using Key = std::tuple<std::string, long, std::string>;

std::string Text(const Key& key) {
  return "asset " + std::get<0>(key) + " area " + std::to_string(std::get<1>(key)) + " " +
         std::get<2>(key);
}

// What the company stores of an asset's year in an area once the year is changed into.
struct Stored {
  // The first three amounts come from the asset's row of the year in @KX_OAMD3, the other four are
  // sums over its rows of the year in @KX_ODPV.
  CNQCurrency apc;
  CNQCurrency accumulated;
  CNQCurrency specialAccumulated;
  CNQCurrency plan;
  CNQCurrency specialPlan;
  CNQCurrency posted;
  CNQCurrency specialPosted;
};

std::vector<std::string> Column(Company& company, const std::string& sql,
                                const std::vector<std::string>& values = {}) {
  host::data::Statement statement(company, sql);
  for (std::size_t i = 0; i < values.size(); ++i)
    statement.Bind(static_cast<int>(i) + 1, values[i]);
  std::vector<std::string> column;
  while (statement.Step()) column.push_back(statement.ColumnValue(0).ToString());
  return column;
}

// A year of the host: its category and its first and last day.
struct Year {
  std::string name;
  CNQDateTime from;
  CNQDateTime to;
};

class ForecastPlanCheck {
 public:
  ForecastPlanCheck(std::shared_ptr<Company> company, std::string copyPath)
      : company_(std::move(company)), copy_path_(std::move(copyPath)) {}

  std::vector<Violation> Run() {
    Persistence::CDBRecordCache::ClearAllCaches();
    // Without a later host year there is nothing to compare, which is no violation; ReadYears
    // notes the year in leftOut instead.
    if (!ReadYears()) return {};
    for (const std::string& area : Column(*company_, "SELECT U_DprArID FROM \"@KX_CDPA\" ORDER BY 1"))
      Forecast(std::stol(area));
    MakeCopy();
    {
      const std::shared_ptr<Company> copy = OpenCompany(copy_path_);
      Driver driver(copy);
      const long ledger = CKXDocumentServices::Default()->GetDprAreaIDForGL(copy);
      for (std::size_t i = 0; i < later_.size(); ++i) {
        // The year before run to its end, then changed into this one, the user saying Yes.
        const std::string outcome = driver.Do({Action::kYearChange, {0, 0, 1, 0}});
        // The change must have happened and have led into the expected year, as in "changed ...
        // into 2025". Otherwise the copy is not in the year the next comparisons assume, so the
        // loop ends here.
        if (outcome.rfind("changed ", 0) != 0 ||
            outcome.find(" into " + later_[i].name) == std::string::npos) {
          Add("year change into " + later_[i].name + " on the copy: " + outcome);
          break;
        }
        Persistence::CDBRecordCache::ClearAllCaches();
        Compare(*copy, later_[i].name);
        // The runs of a year are complete when the next change has run it to its end. With books
        // in 2024, 2025 is held against its plan after the first change and against its runs after
        // the second; 2026 is held against its plan alone.
        if (i > 0) ComparePosted(*copy, later_[i - 1].name, ledger);
        ++ForecastPlanCounts::Get().compared;
      }
    }
    Persistence::CDBRecordCache::ClearAllCaches();
    return std::move(violations_);
  }

 private:
  void Add(const std::string& text) { violations_.push_back({"forecast-plan", text}); }

  // The year the books are in and the host's next two after it; false (counted) when the
  // host has none after it.
  bool ReadYears() {
    // The current year is the earliest one not marked as changed; a null mark counts as not
    // changed.
    host::data::Statement current(
        *company_,
        "SELECT U_FisYear, U_DateTo FROM \"@KX_OFPR\" WHERE ifnull(U_YearChng, 'N') <> 'Y' "
        "ORDER BY U_DateFrom LIMIT 1");
    if (!current.Step()) return false;
    const std::string name = current.ColumnValue(0).ToString();
    const CNQDateTime end(current.ColumnValue(1).ToDate());
    // The host stores periods, so a year is the group of periods of one category, from the
    // earliest first day to the latest last day. Groups that start on or before the current year's
    // end are left out.
    host::data::Statement years(*company_,
                                "SELECT Category, MIN(F_RefDate), MAX(T_RefDate) FROM OFPR "
                                "GROUP BY Category HAVING MIN(F_RefDate) > ?1 ORDER BY 2 LIMIT 2");
    years.BindDate(1, end.GetOleDate());
    while (years.Step()) {
      later_.push_back({years.ColumnValue(0).ToString(), CNQDateTime(years.ColumnValue(1).ToDate()),
                        CNQDateTime(years.ColumnValue(2).ToDate())});
    }
    host::data::Statement start(*company_,
                                "SELECT U_DateFrom FROM \"@KX_OFPR\" WHERE U_FisYear = ?1");
    start.Bind(1, name);
    if (!start.Step()) return false;
    from_ = CNQDateTime(start.ColumnValue(0).ToDate());
    if (later_.empty()) ForecastPlanCounts::Get().leftOut.push_back(name + ": no later host year");
    return !later_.empty();
  }

  // The forecast of every asset in the area, from the first day of the year the books are in
  // to the last of the last year compared.
  void Forecast(long area) {
    CKXBoFixedAssets assets(company_, nullptr);
    CKXDeprCalculator calculator(company_, assets, nullptr);
    CKXDeprForecast forecast(company_, calculator);
    std::string asset;
    forecast.Run({"", "", area, from_, later_.back().to}, [&](const KXDeprForecastRow& row) {
      // The asset's number is taken from the row numbered 1 and kept for the rows after it, so
      // this relies on the rows coming asset by asset.
      if (row.No == 1) asset = row.AsstNum;
      // The forecast starts in the current year, so rows of that year may land here too; the
      // comparisons pass over them by the year in the key.
      forecast_[{asset, area, row.FisYear}] = row;
    });
    // A failed asset is reported by name, as it may have no rows that a comparison could find
    // wrong.
    for (const std::string& failed : forecast.GetFailedAssets())
      Add("asset " + failed + " area " + std::to_string(area) + " not forecast");
  }

  void MakeCopy() const {
    // VACUUM INTO refuses a target that already has content, and a leftover -wal or -shm file of
    // an earlier copy must not be paired with the new database.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(copy_path_ + suffix);
    // Copying through SQLite rather than the file system also takes in committed rows that are
    // still in the write-ahead log.
    host::data::Statement(*company_, "VACUUM INTO ?1").Bind(1, copy_path_).Run();
  }

  // The amounts of each row of the statement of the year (asset, area, then `count` amounts).
  template <class Take>
  static void ForEachRow(Company& copy, const std::string& sql, const std::string& year,
                         int count, const Take& take) {
    host::data::Statement rows(copy, sql);
    rows.Bind(1, year);
    // One vector serves all rows, so `take` has to copy the amounts it wants to keep.
    std::vector<CNQCurrency> amounts(static_cast<std::size_t>(count));
    while (rows.Step()) {
      // The amounts start at column 2, after asset and area, and arrive as text with two decimals.
      // A floating-point sum such as 0.1 + 0.2 thus comes in as "0.30" and compares exactly to the
      // cent.
      for (int i = 0; i < count; ++i)
        amounts[static_cast<std::size_t>(i)] = CNQCurrency(rows.ColumnValue(i + 2).ToString());
      take(Key{rows.ColumnValue(0).ToString(), rows.ColumnInt64(1), year}, amounts);
    }
  }

  // The stored values and plan of every asset and area of the year on the copy.
  static std::map<Key, Stored> StoredOf(Company& copy, const std::string& year) {
    std::map<Key, Stored> stored;
    ForEachRow(copy,
               "SELECT U_AsstNum, U_DprArID, printf('%.2f', ifnull(U_APC, 0)), printf('%.2f', "
               "ifnull(U_OrDpAcc, 0) + ifnull(U_UnDpAcc, 0)), printf('%.2f', ifnull(U_SpDpAcc1, "
               "0) + ifnull(U_SpDpAcc2, 0) + ifnull(U_SpDpAcc3, 0)) FROM \"@KX_OAMD3\" WHERE "
               "U_FisYear = ?1",
               year, 3, [&](const Key& key, const std::vector<CNQCurrency>& amounts) {
                 Stored& row = stored[key];
                 row.apc = amounts[0];
                 row.accumulated = amounts[1];
                 row.specialAccumulated = amounts[2];
               });
    // An asset may have several rows in the year, so plan and posted amounts are summed per asset
    // and area. As stored[key] creates a missing row, an asset found by just one of the two
    // statements keeps zeros for the other's amounts.
    ForEachRow(copy,
               "SELECT U_AsstNum, U_DprArID, printf('%.2f', SUM(ifnull(U_OrDpPlan, 0))), "
               "printf('%.2f', SUM(ifnull(U_SpDpPlan, 0))), printf('%.2f', SUM(ifnull(U_OrDpAct, "
               "0))), printf('%.2f', SUM(ifnull(U_SpDpAct, 0))) FROM \"@KX_ODPV\" WHERE "
               "U_FisYear = ?1 GROUP BY 1, 2",
               year, 4, [&](const Key& key, const std::vector<CNQCurrency>& amounts) {
                 Stored& row = stored[key];
                 row.plan = amounts[0];
                 row.specialPlan = amounts[1];
                 row.posted = amounts[2];
                 row.specialPosted = amounts[3];
               });
    return stored;
  }

  // Each column of the forecast's year against what the year change and plan stored (an asset
  // the change did not carry stores nothing: zero).
  void Compare(Company& copy, const std::string& year) {
    const std::map<Key, Stored> stored = StoredOf(copy, year);
    for (const auto& [key, row] : forecast_) {
      if (std::get<2>(key) != year) continue;
      ++ForecastPlanCounts::Get().rows;
      const auto found = stored.find(key);
      const Stored values = found == stored.end() ? Stored{} : found->second;
      // The book value at the year's end takes off the whole year's plan: cost 1200, accumulated
      // 300 and plan 100, with no special depreciation, leave 800.
      const CNQCurrency nbv = values.apc - values.accumulated - values.specialAccumulated -
                              values.plan - values.specialPlan;
      // Pairs of forecast and stored amount. Manual depreciation is held against zero because no
      // documents are posted on the copy after the year change.
      const std::pair<const char*, std::pair<CNQCurrency, CNQCurrency>> columns[] = {
          {"cost", {row.APC, values.apc}},
          {"accumulated depreciation", {row.DeprAccum, values.accumulated}},
          {"accumulated special depreciation", {row.SpecDeprAcc, values.specialAccumulated}},
          {"manual depreciation", {row.ManualDepr, CNQCurrency()}},
          {"depreciation", {row.DeprPlan, values.plan}},
          {"special depreciation", {row.SpecDeprPlan, values.specialPlan}},
          {"book value", {row.NBV, nbv}},
      };
      std::string differences;
      for (const auto& [column, amounts] : columns) {
        if (amounts.first == amounts.second) continue;
        differences += std::string(differences.empty() ? "" : ", ") + column + " forecast " +
                       amounts.first.ToBSTR() + ", plan " + amounts.second.ToBSTR();
      }
      if (!differences.empty()) Add(Text(key) + ": " + differences);
    }
    // The other direction: a stored row the loop above could not meet because the forecast lacks
    // it. Rows with neither cost nor planned depreciation are let pass.
    for (const auto& [key, values] : stored) {
      if (forecast_.count(key) == 0 && !(values.apc.IsZero() && values.plan.IsZero()))
        Add(Text(key) + ": stored, not forecast");
    }
  }

  // The year's depreciation in the area the runs post against what its runs posted.
  void ComparePosted(Company& copy, const std::string& year, long ledger) {
    // Read again rather than kept from Compare, since the runs made before the next year change
    // have filled in the posted amounts meanwhile.
    const std::map<Key, Stored> stored = StoredOf(copy, year);
    for (const auto& [key, row] : forecast_) {
      // The runs post in the ledger's area, so other areas have no posted amounts to hold the
      // forecast against.
      if (std::get<2>(key) != year || std::get<1>(key) != ledger) continue;
      const auto found = stored.find(key);
      const Stored values = found == stored.end() ? Stored{} : found->second;
      if (row.DeprPlan != values.posted || row.SpecDeprPlan != values.specialPosted) {
        Add(Text(key) + ": forecast " + row.DeprPlan.ToBSTR() + " and special " +
            row.SpecDeprPlan.ToBSTR() + ", the runs posted " + values.posted.ToBSTR() +
            " and special " + values.specialPosted.ToBSTR());
      }
    }
  }

  std::shared_ptr<Company> company_;
  std::string copy_path_;
  CNQDateTime from_;
  // One or two years in ascending order once ReadYears has returned true; the last one's end also
  // bounds the forecast.
  std::vector<Year> later_;
  std::map<Key, KXDeprForecastRow> forecast_;
  std::vector<Violation> violations_;
};

}  // namespace

ForecastPlanCounts& ForecastPlanCounts::Get() {
  static ForecastPlanCounts counts;
  return counts;
}

namespace {
bool& Compared() {
  static bool on = false;
  return on;
}
}  // namespace

void CompareForecastWithPlan(bool on) {
  Compared() = on;
  // Two later years are needed for a second year change, without which ComparePosted would not
  // run.
  SetHostYearsAfter(on ? 2 : 1);
}

bool ComparesForecastAfter(const Step& step) {
  // Drawn from the step's own numbers, so a replay compares after the same steps. With draws[0] =
  // 7 and draws[3] = 20, 20 >> 3 is 2, 7 ^ 2 is 5, and the step is chosen.
  return Compared() && (step.draws[0] ^ (step.draws[3] >> 3)) % 8 == 5;
}

std::vector<Violation> CheckForecastAgainstPlan(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                                const std::string& copyPath) {
  return ForecastPlanCheck(company, copyPath).Run();
}

}  // namespace books
