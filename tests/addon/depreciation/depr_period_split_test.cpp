// A slice's plan split into posting periods gives the same amount to the cent in the stored
// period rows, in the values by period and in the ranges a summarised run records; and a year
// of any calendar plans its share of the year in the stored plan, its periods and a run.
#include "addon/depreciation/depr_period_split.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/config/depr_types.h"
#include "addon/depreciation/asset_values.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/depreciation/depr_plan_store.h"
#include "addon/depreciation/depr_values_by_period.h"
#include "addon/depreciation/depr_year_share.h"
#include "addon/depreciation/depreciation_fixture.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/run/depr_run_engine.h"
#include "addon/run/depr_run_fixture.h"
#include "framework/persistent_collection_cache.h"

namespace {

using HmxUtilities::CboFisYear;
using HmxUtilities::CboOFPR;

constexpr long kGLArea = 100;  // the base data's area that posts to the ledger

using Amounts = std::map<long, CNQCurrency>;

class DeprPeriodSplitTest : public run_test::RunCompanyTest {
 protected:
  void SetUp() override {
    RunCompanyTest::SetUp();
    AddHostYear("2026", CNQDateTime(2026, 1, 1), 13, 0, 28);  // 1 January to 30 December
    Exec("INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum) VALUES ('X1', 'X1', 'X1')");
    owner_ = std::make_unique<Persistence::CNQBusinessObject>(company_);
  }

  // A host year of `count` periods from `first`, each `months` months and `days` days long.
  void AddHostYear(const std::string& category, const CNQDateTime& first, int count, int months,
                   int days) {
    Exec("INSERT INTO OACP (PeriodCat, Descr, SubType, PeriodNum, FinancYear) VALUES ('" +
         category + "', '" + category + "', 'M', " + std::to_string(count) + ", '" +
         first.GetDateAsBSTR() + "')");
    CNQDateTime from = first;
    for (int n = 1; n <= count; ++n) {
      CNQDateTime next = from;
      next.AddMonths(months).AddDays(days);
      CNQDateTime to = next;
      to.AddDays(-1);
      const std::string code = "'" + category + "-" + std::to_string(n) + "'";
      const std::string dates = "'" + from.GetDateAsBSTR() + "', '" + to.GetDateAsBSTR() + "'";
      Exec(
          "INSERT INTO OFPR (AbsEntry, Code, Name, Category, SubNum, F_RefDate, T_RefDate, "
          "F_DueDate, T_DueDate, F_TaxDate, T_TaxDate, PeriodStat) VALUES (" +
          std::to_string(++abs_entry_) + ", " + code + ", " + code + ", '" + category + "', " +
          std::to_string(n) + ", " + dates + ", " + dates + ", " + dates + ", 'N')");
      from = next;
    }
  }

  // 2030: twelve periods of 28 days and a thirteenth to 31 December; 2033: four of 13 weeks,
  // the fourth to 31 December (not months: the second runs 2 April to 1 July).
  void AddCalendarsNotOfMonths() {
    AddHostYear("2030", CNQDateTime(2030, 1, 1), 13, 0, 28);
    AddHostYear("2033", CNQDateTime(2033, 1, 1), 4, 0, 91);
    for (const char* last : {"2030-13", "2033-4"}) {
      const std::string day = "'" + CNQDateTime(std::stoi(last), 12, 31).GetDateAsBSTR() + "'";
      Exec("UPDATE OFPR SET T_RefDate = " + day + ", T_DueDate = " + day +
           ", T_TaxDate = " + day + " WHERE Code = '" + last + "'");
    }
  }

  void StoreSlice(const std::string& year, const CNQDateTime& from, const CNQDateTime& to,
                  const std::string& amount) {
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
    Exec("DELETE FROM \"@KX_ODPVN\"");
    CboOFPR period;
    ASSERT_TRUE(year.GetPeriodByDate(from, period));
    if (period.GetFRefDate() < from) {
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
    for (int i = 0; i < rows.GetCount(); ++i)
      amounts[rows.GetItem(i).Period] += rows.GetItem(i).DprPlan;
    return amounts;
  }

  Amounts StoredPlanSplit(const CboFisYear& year, const std::string& basis) {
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
    params.SetKeyDate(year.GetEndDate());
    params.SetFisYear(year.GetCategory());
    params.SetSumByProject(true);
    CKXDepreciationRunEngine engine(nullptr, company_);
    EXPECT_EQ(engine.UpdatePlannedDeprValues(params, "X1"), S_OK) << Log();
    Amounts amounts;
    const DeprAmountsByKey& recorded = engine.GetAmountsByKey();
    for (int i = 0; i < recorded.GetCount(); ++i) {
      const DeprValueArray& ranges = recorded.GetRangesAt(i);
      for (int j = 0; j < ranges.GetSize(); ++j) {
        const CKXDeprValueInTimeRange& range = ranges.GetAt(j);
        if (range.GetDateFrom() >= from && range.GetDateTo() <= to) {
          amounts[recorded.GetKeyAt(i).GetPeriod()] = range.GetAmount();
        }
      }
    }
    return amounts;
  }

  // Asset Y1 of class KL-A alone in the ledger area of the year: straight-line (SLX) over 48
  // months from the start, when 12,000.00 are acquired (document Y1), and as much again on
  // `later` when given.
  void AddAsset(const CboFisYear& year, const CNQDateTime& start,
                const CNQDateTime& later = CNQDateTime()) {
    AddAssetOf(year, start, start, "SLX", 48, 12000);
    if (later.IsNull()) return;
    // A subsequent acquisition of 12,000.00 more (document Y2).
    CKXTransactionLineItemPCol items(company_, "Y2", 0, false);
    CKXTransactionLineItemCntr item = Acquisition(year, "Y2", later, 12000);
    item.SetTrnsID(115);
    item.SetQty(CNQCurrency());
    items.Add(item);
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  // Asset Y1 of class KL-A alone in the ledger area of the year, of type `type` over `life`
  // months from `start`, when `apc` is acquired on `posted` (document Y1).
  void AddAssetOf(const CboFisYear& year, const CNQDateTime& start, const CNQDateTime& posted,
                  const std::string& type, long life, long apc) {
    for (const char* table : {"@KX_OAMD", "@KX_OAMD2", "@KX_OAMD3", "@KX_ODOC3", "@KX_ODPVN",
                              "@KX_ODPV", "@KX_ODRN", "@KX_ODRN2", "@KX_ODRN3"}) {
      Exec(std::string("DELETE FROM \"") + table + "\"");
    }
    const std::string day = "'" + start.GetDateAsBSTR() + "'";
    const std::string key =
        "'Y1', 'Y1', 'Y1', '" + year.GetCategory() + "', " + std::to_string(kGLArea);
    Exec(
        "INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_ItemCode, U_StatusID, U_AcqDate) "
        "VALUES ('Y1', 'Y1', 'Y1', 'KL-A', 3, " +
        day + ")");
    const std::string lifeText = std::to_string(life);
    Exec(
        "INSERT INTO \"@KX_OAMD2\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, U_DprDate, "
        "U_UseLife, U_RemLife, U_DprTypID) VALUES (" +
        key + ", " + day + ", " + lifeText + ", " + lifeText + ", '" + type + "')");
    Exec(
        "INSERT INTO \"@KX_OAMD3\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, U_APC, U_Qty) "
        "VALUES (" +
        key + ", 0, 0)");
    CKXTransactionLineItemPCol items(company_, "Y1", 0, false);
    items.Add(Acquisition(year, "Y1", posted, apc));
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  CKXTransactionLineItemCntr Acquisition(const CboFisYear& year, const std::string& doc,
                                         const CNQDateTime& posted, long apc) {
    CKXTransactionLineItemCntr item;
    item.SetDocNum(doc);
    item.SetPosNum(1);
    item.SetDprArID(kGLArea);
    item.SetAccount("Y1");
    item.SetFisYear(year.GetCategory());
    item.SetPostPrd(year.GetPeriodNumByDate(posted));
    item.SetTrnsID(110);
    item.SetPostDate(posted);
    item.SetAPC(CNQCurrency(apc));
    item.SetQty(CNQCurrency(1));
    return item;
  }

  // Asset Y1 from `start` (see AddAsset): its plan of the year stored by the calculator, then a
  // run of the whole year (not posted to the ledger: the company has exchange rates up to 2025
  // only).
  void PlanAndRunYear(const CboFisYear& year, const CNQDateTime& start,
                     const CNQDateTime& later = CNQDateTime()) {
    AddAsset(year, start, later);
    CKXBoFixedAssets assets(company_, nullptr);
    CKXDeprCalculator calculator(company_, assets, nullptr,
                                 KXCalculatorSettingsFor(company_, nullptr));
    ASSERT_EQ(calculator.UpdateDepr("Y1", year, false, false), S_OK) << Log();
    const long last = year.GetPeriodCount();
    CKXDeprRunParams params;
    params.SetDprArID(kGLArea);
    params.SetPostDate(year.GetEndDate());
    params.SetKeyDate(year.GetEndDate());
    params.SetFisYear(year.GetCategory());
    params.SetPeriod(last);
    params.SetToFisYear(year.GetCategory());
    params.SetToPeriod(last);
    params.SetRemark("Run %N");
    RunWithoutLedger(params);
  }

  // The run with the area posting nothing to the ledger (the run takes the area's flags).
  void RunWithoutLedger(CKXDeprRunParams& params) {
    const std::string area = std::to_string(kGLArea);
    Exec("UPDATE \"@KX_CDPA\" SET U_PostGL = 'N' WHERE U_DprArID = " + area);
    CKXDepreciationRunEngine engine(nullptr, company_);
    const HRESULT result = engine.DoRun(params);
    Exec("UPDATE \"@KX_CDPA\" SET U_PostGL = 'Y' WHERE U_DprArID = " + area);
    ASSERT_EQ(result, S_OK) << engine.GetLastErrorMessage() << Log();
  }

  std::string StoredPlan() {
    return Text("SELECT printf('%.2f', SUM(U_OrDpPlan)) FROM \"@KX_ODPVN\"");
  }
  // The period rows' plan in period order, "1=0.00 2=250.00 ...".
  std::string PeriodRows() {
    return Text(
        "SELECT group_concat(U_Period || '=' || printf('%.2f', U_OrDpPlan), ' ') FROM (SELECT * "
        "FROM \"@KX_ODPV\" ORDER BY U_Period)");
  }
  // What the run posted in the year: the plan up to its key date, recorded in the row of its
  // posting period (the last).
  std::string Posted() {
    return Text("SELECT printf('%.2f', SUM(U_OrDpAct)) FROM \"@KX_ODPV\"");
  }

  std::unique_ptr<Persistence::CNQBusinessObject> owner_;
  int abs_entry_ = 5000;
};

TEST_F(DeprPeriodSplitTest, StoredPlanValuesByPeriodAndRunAgreeToTheCent) {
  struct Case {
    const char* basis;
    const char* year;
    const char* from;
    const char* to;
    const char* amount;
    // The parts from the slice's first period on.
    std::vector<const char*> parts;
    // The parts that do not cover their whole period: the run records only those.
    std::vector<long> runPeriods;
  };
  const Case cases[] = {
      // Equal periods
      {"MB", "2024", "20240110", "20240320", "100.00", {"33.33", "33.33", "33.34"}, {1, 3}},
      // By days over a leap February
      {"DB", "2024", "20240210", "20240410", "1000.00", {"327.87", "508.20", "163.93"}, {2, 4}},
      // By days over a common February
      {"DB", "2023", "20230210", "20230410", "1000.00", {"316.67", "516.67", "166.66"}, {2, 4}},
      // A slice of one day
      {"DB", "2024", "20240229", "20240229", "12.34", {"12.34"}, {2}},
      // A whole leap year by days
      {"DB",
       "2024",
       "20240101",
       "20241231",
       "1000.00",
       {"84.70", "79.23", "84.70", "81.97", "84.70", "81.97", "84.70", "84.70", "81.97", "84.70",
        "81.97", "84.69"},
       {}},
      // 13 periods by months
      {"MB",
       "2026",
       "20260101",
       "20261230",
       "3000.00",
       {"230.77", "230.77", "230.77", "230.77", "230.77", "230.77", "230.77", "230.77", "230.77",
        "230.77", "230.77", "230.77", "230.76"},
       {}},
      // 13 periods by days
      {"DB", "2026", "20260115", "20260320", "1000.00", {"215.38", "430.77", "353.85"}, {1, 3}},
      // Won by days
      {"DB",
       "2024",
       "20240110",
       "20240320",
       "1000000000",
       {"309859154.93", "408450704.23", "281690140.84"},
       {1, 3}},
      // 1e12 by days
      {"DB",
       "2026",
       "20260115",
       "20260320",
       "1000000000000",
       {"215384615384.62", "430769230769.23", "353846153846.15"},
       {1, 3}},
      // 1e12 by months
      {"MB",
       "2024",
       "20240110",
       "20240320",
       "1000000000000",
       {"333333333333.33", "333333333333.33", "333333333333.34"},
       {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.basis) + " " + c.from + ".." + c.to + " " + c.amount);
    const CNQDateTime from(c.from);
    const CNQDateTime to(c.to);
    const CboFisYear year(c.year, company_);
    ASSERT_TRUE(year.IsLoaded());
    SetBasis(c.basis);
    StoreSliceBetweenEmptyOnes(year, from, to, c.amount);
    Amounts expected;
    const long first = year.GetPeriodNumByDate(from);
    for (std::size_t k = 0; k < c.parts.size(); ++k) {
      expected[first + static_cast<long>(k)] = CNQCurrency(c.parts[k]);
    }
    Amounts recorded;
    for (long period : c.runPeriods) recorded[period] = expected[period];
    EXPECT_EQ(StoredPlanSplit(year, c.basis), expected);
    EXPECT_EQ(ValuesByPeriod(year), expected);
    EXPECT_EQ(RunRanges(year, from, to), recorded);
  }
}

}  // namespace

namespace {

// By months a year's share is its periods over the periods of a full year of its calendar; by
// days its days over the useful life's. The stored plan, its period rows and a run of the whole
// year give that share: 12,000.00 straight-line over four years from the year's first day.
TEST_F(DeprPeriodSplitTest, AYearOfAnyCalendarPlansItsShareInStoredPlanPeriodsAndRun) {
  AddHostYear("2027", CNQDateTime(2027, 1, 1), 4, 3, 0);   // quarters
  AddHostYear("2028", CNQDateTime(2028, 7, 1), 6, 1, 0);   // a short year
  AddHostYear("2029", CNQDateTime(2029, 1, 1), 15, 1, 0);  // a long year, to March 2030
  ASSERT_EQ(CKXFiscalYears(company_).SyncWithHMX(), S_OK) << Log();
  AddDetermination(11);
  AddClass("KL-A", 11, {kGLArea});
  depreciation_test::StoreStraightLineType(company_, "SLX");
  struct Case {
    const char* year;
    CNQDateTime start;
    long periods;
    const char* byMonths;
    const char* byDays;
  };
  const Case cases[] = {
      {"2024", CNQDateTime(2024, 1, 1), 12, "3000.00", "3006.16"},
      {"2026", CNQDateTime(2026, 1, 1), 13, "3000.00", "2989.73"},
      {"2027", CNQDateTime(2027, 1, 1), 4, "3000.00", "2997.95"},
      {"2027", CNQDateTime(2027, 4, 1), 4, "2250.00", "2258.73"},  // from the second quarter
      {"2028", CNQDateTime(2028, 7, 1), 6, "1500.00", "1511.29"},
      {"2029", CNQDateTime(2029, 1, 1), 15, "3750.00", "3737.17"},
  };
  for (const Case& c : cases) {
    for (const std::string basis : {"MB", "DB"}) {
      SCOPED_TRACE(c.start.GetDateAsBSTR_ISO8601() + " " + basis);
      const std::string planned = basis == "MB" ? c.byMonths : c.byDays;
      const CboFisYear year(c.year, company_);
      ASSERT_TRUE(year.IsLoaded());
      SetBasis(basis);
      AddAsset(year, c.start);
      CKXBoFixedAssets assets(company_, nullptr);
      CKXDeprCalculator calculator(company_, assets, nullptr,
                                   KXCalculatorSettingsFor(company_, nullptr));
      ASSERT_EQ(calculator.UpdateDepr("Y1", year, false, false), S_OK) << Log();
      EXPECT_EQ(Text("SELECT printf('%.2f', SUM(U_OrDpPlan)) FROM \"@KX_ODPVN\""), planned);
      EXPECT_EQ(Text("SELECT COUNT(*) || '/' || printf('%.2f', SUM(U_OrDpPlan)) FROM "
                     "\"@KX_ODPV\""),
                std::to_string(c.periods) + "/" + planned);
      CKXDeprRunParams params;
      params.SetDprArID(kGLArea);
      params.SetPostDate(year.GetEndDate());
      params.SetKeyDate(year.GetEndDate());
      params.SetFisYear(c.year);
      params.SetPeriod(c.periods);
      params.SetToFisYear(c.year);
      params.SetToPeriod(c.periods);
      params.SetRemark("Run %N");
      RunWithoutLedger(params);  // the company has exchange rates up to 2025 only
      EXPECT_EQ(Text("SELECT printf('%.2f', SUM(U_OrDpAct)) FROM \"@KX_ODPV\""), planned);
    }
  }
}

}  // namespace

namespace {

// A slice's share of the year by months: in a calendar whose periods are whole calendar months
// its months over 12, spread over its periods by their months; in one whose periods are not
// months, the periods it spans over the periods of the year, an equal part in each.
// 12,000.00 straight-line over 48 months (3,000.00 a full year) from the first day of a period
// or month; the stored plan, its period rows and a run of the year give the same amounts.
TEST_F(DeprPeriodSplitTest, AStartInAnyPeriodPlansItsShareOfTheYear) {
  // Twelve periods of 28 days from 1 January 2030 and a thirteenth from 3 December to 31
  // December.
  AddHostYear("2030", CNQDateTime(2030, 1, 1), 13, 0, 28);
  const std::string lastDay = "'" + CNQDateTime(2030, 12, 31).GetDateAsBSTR() + "'";
  Exec("UPDATE OFPR SET T_RefDate = " + lastDay + ", T_DueDate = " + lastDay +
       ", T_TaxDate = " + lastDay + " WHERE Code = '2030-13'");
  AddHostYear("2031", CNQDateTime(2031, 1, 1), 4, 3, 0);  // quarters
  ASSERT_EQ(CKXFiscalYears(company_).SyncWithHMX(), S_OK) << Log();
  AddDetermination(11);
  AddClass("KL-A", 11, {kGLArea});
  depreciation_test::StoreStraightLineType(company_, "SLX");
  SetBasis("MB");

  // 13 periods: a start in period k spans n = 14 - k periods, 3,000.00 x n / 13; each period
  // from k takes the plan / n rounded, 230.77, the last the rest.
  struct Thirteen {
    long period;       // k; its first day
    const char* plan;  // 3,000.00 x n / 13
    const char* last;  // plan - (n - 1) x 230.77
  };
  const Thirteen thirteen[] = {
      {1, "3000.00", "230.76"},   // 39,000 / 13
      {2, "2769.23", "230.76"},   // 36,000 / 13 = 2,769.2307..
      {3, "2538.46", "230.76"},   // 33,000 / 13 = 2,538.4615..
      {4, "2307.69", "230.76"},   // 30,000 / 13 = 2,307.6923..
      {5, "2076.92", "230.76"},   // 27,000 / 13 = 2,076.9230..
      {6, "1846.15", "230.76"},   // 24,000 / 13 = 1,846.1538..
      {7, "1615.38", "230.76"},   // 21,000 / 13 = 1,615.3846.. (18 June: 7 periods, not 6)
      {8, "1384.62", "230.77"},   // 18,000 / 13 = 1,384.6153..
      {9, "1153.85", "230.77"},   // 15,000 / 13 = 1,153.8461..
      {10, "923.08", "230.77"},   // 12,000 / 13 = 923.0769..
      {11, "692.31", "230.77"},   // 9,000 / 13 = 692.3076..
      {12, "461.54", "230.77"},   // 6,000 / 13 = 461.5384..
      {13, "230.77", "230.77"},   // 3,000 / 13 = 230.7692.. (3 December: one period, not none)
  };
  const CboFisYear thirteenPeriods("2030", company_);
  ASSERT_TRUE(thirteenPeriods.IsLoaded());
  for (const Thirteen& c : thirteen) {
    SCOPED_TRACE("13 periods, start in period " + std::to_string(c.period));
    CboOFPR start;
    ASSERT_TRUE(thirteenPeriods.GetPeriodByNum(c.period, start));
    std::string rows;
    for (long p = 1; p <= 13; ++p) {
      rows += (p > 1 ? " " : "") + std::to_string(p) + "=" +
              (p < c.period ? "0.00" : p < 13 ? "230.77" : c.last);
    }
    PlanAndRunYear(thirteenPeriods, start.GetFRefDate());
    EXPECT_EQ(StoredPlan(), c.plan);
    EXPECT_EQ(PeriodRows(), rows);
    EXPECT_EQ(Posted(), c.plan);
  }

  // A subsequent acquisition of 12,000.00 on the first day of period 7 (18 June) of an asset
  // from period 1: the six periods before it take 12,000 x 6 / 13 / 4 = 1,384.62 (230.77 each),
  // the seven from it 24,000 x 7 / 13 / 4 = 3,230.77 (461.54 each, the last 461.53); 4,615.39
  // in all (the periods converted from months gave the first part 7 periods and the second 6).
  {
    SCOPED_TRACE("13 periods, a subsequent acquisition in period 7");
    CboOFPR seventh;
    ASSERT_TRUE(thirteenPeriods.GetPeriodByNum(7, seventh));
    PlanAndRunYear(thirteenPeriods, CNQDateTime(2030, 1, 1), seventh.GetFRefDate());
    EXPECT_EQ(StoredPlan(), "4615.39");
    EXPECT_EQ(PeriodRows(),
              "1=230.77 2=230.77 3=230.77 4=230.77 5=230.77 6=230.77 7=461.54 8=461.54 9=461.54 "
              "10=461.54 11=461.54 12=461.54 13=461.53");
    EXPECT_EQ(Posted(), "4615.39");
  }

  // Quarters: a start in month m takes 13 - m months, 250.00 each; its quarter takes its months
  // from the start on, each later quarter three.
  struct Quarterly {
    int month;
    const char* plan;
    const char* rows;
  };
  const Quarterly quarterly[] = {
      {1, "3000.00", "1=750.00 2=750.00 3=750.00 4=750.00"},
      {2, "2750.00", "1=500.00 2=750.00 3=750.00 4=750.00"},  // not a full year
      {3, "2500.00", "1=250.00 2=750.00 3=750.00 4=750.00"},
      {4, "2250.00", "1=0.00 2=750.00 3=750.00 4=750.00"},
      {5, "2000.00", "1=0.00 2=500.00 3=750.00 4=750.00"},
      {6, "1750.00", "1=0.00 2=250.00 3=750.00 4=750.00"},
      {7, "1500.00", "1=0.00 2=0.00 3=750.00 4=750.00"},
      {8, "1250.00", "1=0.00 2=0.00 3=500.00 4=750.00"},
      {9, "1000.00", "1=0.00 2=0.00 3=250.00 4=750.00"},
      {10, "750.00", "1=0.00 2=0.00 3=0.00 4=750.00"},
      {11, "500.00", "1=0.00 2=0.00 3=0.00 4=500.00"},
      {12, "250.00", "1=0.00 2=0.00 3=0.00 4=250.00"},  // not nothing
  };
  const CboFisYear quarters("2031", company_);
  ASSERT_TRUE(quarters.IsLoaded());
  for (const Quarterly& c : quarterly) {
    SCOPED_TRACE("quarters, start in month " + std::to_string(c.month));
    PlanAndRunYear(quarters, CNQDateTime(2031, c.month, 1));
    EXPECT_EQ(StoredPlan(), c.plan);
    EXPECT_EQ(PeriodRows(), c.rows);
    EXPECT_EQ(Posted(), c.plan);
  }

  // Months: 250.00 in each month from the start.
  const CboFisYear months("2024", company_);
  for (const int month : {1, 7, 12}) {
    SCOPED_TRACE("months, start in month " + std::to_string(month));
    std::string rows;
    for (int p = 1; p <= 12; ++p) {
      rows += (p > 1 ? " " : "") + std::to_string(p) + "=" + (p < month ? "0.00" : "250.00");
    }
    PlanAndRunYear(months, CNQDateTime(2024, month, 1));
    const std::string plan = std::to_string(250 * (13 - month)) + ".00";
    EXPECT_EQ(StoredPlan(), plan);
    EXPECT_EQ(PeriodRows(), rows);
    EXPECT_EQ(Posted(), plan);
  }
}

}  // namespace

namespace {

// A posting period counts once, for the slice in which it ends: a start on any day of a period
// (its first day, inside it, its last day) takes that period whole, as a start on its first
// day does, in a calendar whose periods are not months; the earlier and the later slice share
// the periods of the year between them. 12,000.00 straight-line over 48 months (SLX) by
// months.
TEST_F(DeprPeriodSplitTest, AStartOnAnyDayOfAPeriodTakesThatPeriod) {
  AddCalendarsNotOfMonths();
  ASSERT_EQ(CKXFiscalYears(company_).SyncWithHMX(), S_OK) << Log();
  AddDetermination(11);
  AddClass("KL-A", 11, {kGLArea});
  depreciation_test::StoreStraightLineType(company_, "SLX");
  SetBasis("MB");

  for (const char* category : {"2030", "2033"}) {
    const CboFisYear year(category, company_);
    ASSERT_TRUE(year.IsLoaded());
    ASSERT_FALSE(year.PeriodsAreMonths());
    const long count = year.GetPeriodCount();
    for (long k = 1; k <= count; ++k) {
      CboOFPR period;
      ASSERT_TRUE(year.GetPeriodByNum(k, period));
      CNQDateTime inside = period.GetFRefDate();
      inside.AddDays(10);
      // A start on the period's first day plans periods k to the last (pinned for 13 periods
      // above; 750.00 a quarter of 13 weeks).
      PlanAndRunYear(year, period.GetFRefDate());
      const std::string plan = StoredPlan();
      const std::string rows = PeriodRows();
      if (count == 4) {
        EXPECT_EQ(plan, std::to_string(750 * (5 - k)) + ".00");
      }
      for (const CNQDateTime& start : {inside, period.GetTRefDate()}) {
        SCOPED_TRACE(std::string(category) + ", start " + start.GetDateAsBSTR_ISO8601());
        CKXDeprValueSet shares(year, kGLArea);
        const int later = shares.SplitAt(start);
        ASSERT_GT(later, 0);
        EXPECT_EQ(shares.GetItem(later).Periods, count - k + 1);
        EXPECT_EQ(shares.GetItem(0).Periods + shares.GetItem(later).Periods, count);

        PlanAndRunYear(year, start);
        EXPECT_EQ(StoredPlan(), plan);
        EXPECT_EQ(PeriodRows(), rows);
        EXPECT_EQ(Posted(), plan);
      }
    }
  }

  // Where both slices depreciate: a subsequent acquisition due on its posting day inside period
  // 7 (28 June) plans as one due on the period's first day (pinned above): the six periods
  // before it on 12,000.00, the seven from it on 24,000.00.
  CKXDeprTypes types(company_, CKXLanguage("EN"), CKXCountry("DE"));
  ASSERT_EQ(types.Goto("SLX"), S_OK);
  CKXDeprTypesCntr exactDay;
  types.GetData(exactDay);
  exactDay.SetSubPRTyp(kxPeriodSDB);
  ASSERT_EQ(types.SetData(exactDay), S_OK);
  ASSERT_EQ(types.Update(), S_OK);
  Persistence::CDBRecordCache::ClearAllCaches();
  const CboFisYear year("2030", company_);
  PlanAndRunYear(year, CNQDateTime(2030, 1, 1), CNQDateTime(2030, 6, 28));
  EXPECT_EQ(StoredPlan(), "4615.39");
  EXPECT_EQ(PeriodRows(),
            "1=230.77 2=230.77 3=230.77 4=230.77 5=230.77 6=230.77 7=461.54 8=461.54 9=461.54 "
            "10=461.54 11=461.54 12=461.54 13=461.53");
  EXPECT_EQ(Posted(), "4615.39");
}

// 13,000.00 straight-line on the book value over 60 months, acquired 20 March and depreciated
// from 1 March, inside period 3 (26 February to 25 March) of 13: the slice from 1 March takes
// periods 3 to 13, 13,000 x 11/13 x 12/60 = 2,200.00 (200.00 a period), and the next year
// 10,800 x 12/50 = 2,592.00.
TEST_F(DeprPeriodSplitTest, AStartInsideAPeriodOfThirteenPlansElevenPeriods) {
  for (const char* category : {"2034", "2035"}) {
    const int calendarYear = std::stoi(category);
    AddHostYear(category, CNQDateTime(calendarYear, 1, 1), 13, 0, 28);
    const std::string day = "'" + CNQDateTime(calendarYear, 12, 31).GetDateAsBSTR() + "'";
    Exec("UPDATE OFPR SET T_RefDate = " + day + ", T_DueDate = " + day + ", T_TaxDate = " + day +
         " WHERE Code = '" + category + "-13'");
  }
  ASSERT_EQ(CKXFiscalYears(company_).SyncWithHMX(), S_OK) << Log();
  AddDetermination(11);
  AddClass("KL-A", 11, {kGLArea});
  {
    CKXDeprTypes types(company_, CKXLanguage("EN"), CKXCountry("US"));
    CKXDeprTypesCntr type;
    type.Clear();
    type.SetDprTypID("LINP");
    type.SetDpMethID(2);
    type.SetRounding(false);
    type.SetsBase(kxBaseNBV);
    ASSERT_EQ(types.SetData(type), S_OK);
    ASSERT_EQ(types.Add(), S_OK);
  }
  SetBasis("MB");
  const CboFisYear year("2034", company_);
  ASSERT_TRUE(year.IsLoaded());
  AddAssetOf(year, CNQDateTime(2034, 3, 1), CNQDateTime(2034, 3, 20), "LINP", 60, 13000);

  CKXBoFixedAssets assets(company_, nullptr);
  CKXDeprCalculator calculator(company_, assets, nullptr,
                               KXCalculatorSettingsFor(company_, nullptr));
  ASSERT_EQ(calculator.UpdateDepr("Y1", year, false, false), S_OK) << Log();
  EXPECT_EQ(StoredPlan(), "2200.00");
  EXPECT_EQ(PeriodRows(),
            "1=0.00 2=0.00 3=200.00 4=200.00 5=200.00 6=200.00 7=200.00 8=200.00 9=200.00 "
            "10=200.00 11=200.00 12=200.00 13=200.00");

  CKXDeprValueSetByYear years;
  ASSERT_EQ(calculator.CalcDeprByArea("Y1", kGLArea, CNQDateTime(2034, 1, 1),
                                      CNQDateTime(2035, 12, 31), years),
            S_OK)
      << Log();
  years.accumulateYearValues();
  ASSERT_EQ(years.GetCount(), 2);
  EXPECT_EQ(years.GetItem(0, 0).DprPlan, CNQCurrency("2200.00"));
  EXPECT_EQ(years.GetItem(1, 0).DprPlan, CNQCurrency("2592.00"));
}

}  // namespace

namespace {

// The value at a key date takes the plan as the plan splits it: in a calendar whose periods are
// not months, the periods that end by the key date (a key date inside a period or on its first
// day leaves that period to the later slice); in one of whole months, the months up to the one
// the key date lies in. 12,000.00 straight-line over 48 months (SLX) by months from 1 January:
// 230.77 a period of 13 (the last 230.76), 750.00 a quarter of 13 weeks, 250.00 a month.
TEST_F(DeprPeriodSplitTest, TheValueAtAKeyDateIsThePlanOfThePeriodsItsShareTakes) {
  AddCalendarsNotOfMonths();
  AddHostYear("2031", CNQDateTime(2031, 1, 1), 4, 3, 0);  // quarters of months
  ASSERT_EQ(CKXFiscalYears(company_).SyncWithHMX(), S_OK) << Log();
  AddDetermination(11);
  AddClass("KL-A", 11, {kGLArea});
  depreciation_test::StoreStraightLineType(company_, "SLX");
  SetBasis("MB");

  for (const char* category : {"2030", "2033", "2031", "2024"}) {
    const CboFisYear year(category, company_);
    ASSERT_TRUE(year.IsLoaded());
    AddAsset(year, year.GetStartDate());
    {
      CKXBoFixedAssets assets(company_, nullptr);
      CKXDeprCalculator calculator(company_, assets, nullptr,
                                   KXCalculatorSettingsFor(company_, nullptr));
      ASSERT_EQ(calculator.UpdateDepr("Y1", year, false, false), S_OK) << Log();
    }
    for (long k = 1; k <= year.GetPeriodCount(); ++k) {
      CboOFPR period;
      ASSERT_TRUE(year.GetPeriodByNum(k, period));
      CNQDateTime inside = period.GetFRefDate();
      inside.AddDays(10);
      for (const CNQDateTime& key : {period.GetFRefDate(), inside, period.GetTRefDate()}) {
        SCOPED_TRACE(std::string(category) + ", key date " + key.GetDateAsBSTR_ISO8601());
        // The stored period rows of the periods that end by the key date; by months, the
        // months up to the key date's.
        const long months = KXMonthsOfStretch(year.GetStartDate(), key);
        const std::string expected =
            year.PeriodsAreMonths()
                ? CNQCurrency::MulDiv(CNQCurrency(3000), months, 12, 2).ToBSTR()
                : Text("SELECT printf('%.2f', COALESCE(SUM(U_OrDpPlan), 0)) FROM \"@KX_ODPV\" "
                       "WHERE U_Period < " +
                       std::to_string(key == period.GetTRefDate() ? k + 1 : k));
        CKXFixedAssetCalculatorExtended values(company_, "Y1");
        ASSERT_EQ(values.computeAssetValue(category, kGLArea, key, key, {}, {}), S_OK) << Log();
        EXPECT_EQ(values.GetPlanDeprOfYear(), CNQCurrency(expected));
      }
    }
  }
}

}  // namespace
