// A slice's plan split into posting periods gives the same amount to the cent in the stored
// period rows, in the values by period and in the ranges a summarised run records.
#include "addon/depreciation/depr_period_split.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/depreciation/depr_plan_store.h"
#include "addon/depreciation/depr_values_by_period.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/run/depr_run_engine.h"
#include "depr_run_fixture.h"
#include "framework/persistent_collection_cache.h"

namespace {

using HmxUtilities::CboFisYear;
using HmxUtilities::CboOFPR;

constexpr long kGLArea = 100;  // the base data's area that posts to the ledger

using Amounts = std::map<long, CNQCurrency>;

// Computes one slice's split along three routes, StoredPlanSplit, ValuesByPeriod and RunRanges,
// and brings each result into a map from period number to amount so that they compare directly.
// The rows are written with SQL, behind the record cache, so the helpers that change them between
// cases clear it.
class DeprPeriodSplitTest : public run_test::RunCompanyTest {
 protected:
  void SetUp() override {
    // The base SetUp comes first, since the statements and owner_ below need its company.
    RunCompanyTest::SetUp();
    AddFourWeekYear2026();
    Exec("INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum) VALUES ('X1', 'X1', 'X1')");
    owner_ = std::make_unique<Persistence::CNQBusinessObject>(company_);
  }

  // The year 2026 in thirteen periods of four weeks from 1 January to 30 December.
  void AddFourWeekYear2026() {
    Exec(
        "INSERT INTO OACP (PeriodCat, Descr, SubType, PeriodNum, FinancYear) VALUES ('2026', "
        "'2026', 'W', 13, '20260101')");
    CNQDateTime from(2026, 1, 1);
    // Both ends count, so a period is its first day plus 27: 1 to 28 January, then 29 January to
    // 25 February. Thirteen times 28 is 364 days, so 31 December belongs to no period.
    for (int n = 1; n <= 13; ++n) {
      CNQDateTime to = from;
      to.AddDays(27);
      const std::string code = "'2026-" + std::to_string(n) + "'";
      const std::string dates = "'" + from.GetDateAsBSTR() + "', '" + to.GetDateAsBSTR() + "'";
      Exec(
          "INSERT INTO OFPR (AbsEntry, Code, Name, Category, SubNum, F_RefDate, T_RefDate, "
          "F_DueDate, T_DueDate, F_TaxDate, T_TaxDate, PeriodStat) VALUES (" +
          std::to_string(5000 + n) + ", " + code + ", " + code + ", '2026', " + std::to_string(n) +
          ", " + dates + ", " + dates + ", " + dates + ", 'N')");
      from = to;
      from.AddDays(1);
    }
  }

  void StoreSlice(const std::string& year, const CNQDateTime& from, const CNQDateTime& to,
                  const std::string& amount) {
    // The code comes from the first day, so slices stored together must start on different days.
    const std::string code = "'X1-" + from.GetDateAsBSTR() + "'";
    Exec(
        "INSERT INTO \"@KX_ODPVN\" (Code, Name, U_AsstNum, U_DprArID, U_RefFrom, U_RefTo, "
        "U_FisYear, U_OrDpPlan, U_SpDpPlan) VALUES (" +
        code + ", " + code + ", 'X1', " + std::to_string(kGLArea) + ", '" + from.GetDateAsBSTR() +
        "', '" + to.GetDateAsBSTR() + "', '" + year + "', " + amount + ", 0)");
  }

  // The slice, with slices of nothing planned before and after it in the periods it shares
  // with them, so that a summarised run records its parts there.
  void StoreSliceBetweenEmptyOnes(const CboFisYear& year, const CNQDateTime& from,
                                  const CNQDateTime& to, const std::string& amount) {
    // Removes the slices of the case before; otherwise the new ones would be added to them.
    Exec("DELETE FROM \"@KX_ODPVN\"");
    CboOFPR period;
    ASSERT_TRUE(year.GetPeriodByDate(from, period));
    // For 10 January to 20 March 2024 this adds 1 to 9 January, and the check at the other end
    // adds 21 to 31 March. A slice that starts and ends with its periods gets no neighbours.
    if (period.GetFRefDate() < from) {
      // AddDays changes the date in place as well as returning it, hence the copy.
      CNQDateTime before = from;
      StoreSlice(year.GetCategory(), period.GetFRefDate(), before.AddDays(-1), "0");
    }
    StoreSlice(year.GetCategory(), from, to, amount);
    ASSERT_TRUE(year.GetPeriodByDate(to, period));
    if (to < period.GetTRefDate()) {
      CNQDateTime after = to;
      StoreSlice(year.GetCategory(), after.AddDays(1), period.GetTRefDate(), "0");
    }
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  void SetBasis(const std::string& basis) {
    Exec("UPDATE \"@KX_SMOD\" SET U_DeprCalc = '" + basis + "'");
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  static Amounts ByPeriod(const CKXDeprValueSet& rows) {
    Amounts amounts;
    // Several rows can fall in one period, so they add up; the empty neighbours add 0 and bring in
    // no period of their own.
    for (int i = 0; i < rows.GetCount(); ++i)
      amounts[rows.GetItem(i).Period] += rows.GetItem(i).DprPlan;
    return amounts;
  }

  Amounts StoredPlanSplit(const CboFisYear& year, const std::string& basis) {
    // The basis is handed over here, while the other two routes are given none and depend on
    // SetBasis.
    CKXDeprPlanStore store(*owner_, basis);
    CKXDeprValueSet slices;
    CKXDeprValueSet rows;
    EXPECT_EQ(store.GetPlannedDeprValues("X1", year, slices), S_OK);
    EXPECT_EQ(store.splitDeprValuesByPeriod(year, slices, rows), S_OK) << Log();
    return ByPeriod(rows);
  }

  Amounts ValuesByPeriod(const CboFisYear& year) {
    CKXFixedAssetDeprValuesBP values(company_, "X1");
    EXPECT_EQ(values.computeAssetValue(year.GetCategory(), kGLArea), S_OK) << Log();
    return ByPeriod(values.GetPeriodPlan());
  }

  // The amounts of the ranges a summarised run records within the slice, by period.
  Amounts RunRanges(const CboFisYear& year, const CNQDateTime& from, const CNQDateTime& to) {
    CKXDeprRunParams params;
    params.SetDprArID(kGLArea);
    // The year's end as key date puts the whole slice within the run.
    params.SetKeyDate(year.GetEndDate());
    params.SetFisYear(year.GetCategory());
    params.SetSumByProject(true);
    CKXDepreciationRunEngine engine(nullptr, company_);
    CKXBoFixedAssets assets(company_, nullptr);
    EXPECT_EQ(engine.UpdatePlannedDeprValues(params, assets), S_OK) << Log();
    Amounts amounts;
    const DeprAmountsByKey& recorded = engine.GetAmountsByKey();
    for (int i = 0; i < recorded.GetCount(); ++i) {
      const DeprValueArray& ranges = recorded.GetRangesAt(i);
      for (int j = 0; j < ranges.GetSize(); ++j) {
        const CKXDeprValueInTimeRange& range = ranges.GetAt(j);
        // Drops the neighbours' ranges, which share the first or last period with the slice but
        // lie outside its dates.
        if (range.GetDateFrom() >= from && range.GetDateTo() <= to) {
          amounts[recorded.GetKeyAt(i).GetPeriod()] = range.GetAmount();
        }
      }
    }
    return amounts;
  }

  std::unique_ptr<Persistence::CNQBusinessObject> owner_;
};

TEST_F(DeprPeriodSplitTest, StoredPlanValuesByPeriodAndRunAgreeToTheCent) {
  struct Case {
    const char* what;
    const char* basis;
    const char* year;
    CNQDateTime from;
    CNQDateTime to;
    const char* amount;
    // The parts from the slice's first period on.
    std::vector<const char*> parts;
    // The parts that do not cover their whole period: the run records only those.
    std::vector<long> runPeriods;
  };
  // Each part is rounded to the cent and the last takes the rest. By months the periods weigh the
  // same, however little of them the slice covers: 100.00 over three gives 33.33, 33.33 and 33.34.
  // By days the weight is the days covered: 10 February to 10 April 2023 is 19, 31 and 10 of 60
  // days, so 316.67 and 516.67 leave 166.66, where rounding alone would give 166.67.
  const Case cases[] = {
      {"equal periods",
       "MB",
       "2024",
       CNQDateTime(2024, 1, 10),
       CNQDateTime(2024, 3, 20),
       "100.00",
       {"33.33", "33.33", "33.34"},
       {1, 3}},
      {"by days over a leap February",
       "DB",
       "2024",
       CNQDateTime(2024, 2, 10),
       CNQDateTime(2024, 4, 10),
       "1000.00",
       {"327.87", "508.20", "163.93"},
       {2, 4}},
      {"by days over a common February",
       "DB",
       "2023",
       CNQDateTime(2023, 2, 10),
       CNQDateTime(2023, 4, 10),
       "1000.00",
       {"316.67", "516.67", "166.66"},
       {2, 4}},
      {"a slice of one day",
       "DB",
       "2024",
       CNQDateTime(2024, 2, 29),
       CNQDateTime(2024, 2, 29),
       "12.34",
       {"12.34"},
       {2}},
      {"a whole leap year by days",
       "DB",
       "2024",
       CNQDateTime(2024, 1, 1),
       CNQDateTime(2024, 12, 31),
       "1000.00",
       {"84.70", "79.23", "84.70", "81.97", "84.70", "81.97", "84.70", "84.70", "81.97", "84.70",
        "81.97", "84.69"},
       {}},
      {"13 periods by months",
       "MB",
       "2026",
       CNQDateTime(2026, 1, 1),
       CNQDateTime(2026, 12, 30),
       "3000.00",
       {"230.77", "230.77", "230.77", "230.77", "230.77", "230.77", "230.77", "230.77", "230.77",
        "230.77", "230.77", "230.77", "230.76"},
       {}},
      {"13 periods by days",
       "DB",
       "2026",
       CNQDateTime(2026, 1, 15),
       CNQDateTime(2026, 3, 20),
       "1000.00",
       {"215.38", "430.77", "353.85"},
       {1, 3}},
      {"won by days",
       "DB",
       "2024",
       CNQDateTime(2024, 1, 10),
       CNQDateTime(2024, 3, 20),
       "1000000000",
       {"309859154.93", "408450704.23", "281690140.84"},
       {1, 3}},
      {"1e12 by days",
       "DB",
       "2026",
       CNQDateTime(2026, 1, 15),
       CNQDateTime(2026, 3, 20),
       "1000000000000",
       {"215384615384.62", "430769230769.23", "353846153846.15"},
       {1, 3}},
      {"1e12 by months",
       "MB",
       "2024",
       CNQDateTime(2024, 1, 10),
       CNQDateTime(2024, 3, 20),
       "1000000000000",
       {"333333333333.33", "333333333333.33", "333333333333.34"},
       {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CboFisYear year(c.year, company_);
    ASSERT_TRUE(year.IsLoaded());
    // Basis and slices have to be stored before the three computations, and the year loaded before
    // the slices, which look up its periods.
    SetBasis(c.basis);
    StoreSliceBetweenEmptyOnes(year, c.from, c.to, c.amount);
    Amounts expected;
    const long first = year.GetPeriodNumByDate(c.from);
    // In the 13-period case by days, 15 January to 20 March covers 14, 28 and 23 of 65 days, which
    // gives 215.38, 430.77 and the rest, 353.85, for periods 1 to 3.
    for (std::size_t k = 0; k < c.parts.size(); ++k) {
      expected[first + static_cast<long>(k)] = CNQCurrency(c.parts[k]);
    }
    Amounts recorded;
    // The periods listed must be among the parts: operator[] would add a missing one to expected
    // with a default amount. With none listed, the run must record no range inside the slice.
    for (long period : c.runPeriods) recorded[period] = expected[period];
    // Whole maps are compared, so a period too many fails even with an amount of 0.
    EXPECT_EQ(StoredPlanSplit(year, c.basis), expected);
    EXPECT_EQ(ValuesByPeriod(year), expected);
    EXPECT_EQ(RunRanges(year, c.from, c.to), recorded);
  }
}

}  // namespace
