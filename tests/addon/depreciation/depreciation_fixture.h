// A company with the add-on's tables (config_company_fixture.h) with helpers that store an asset's
// year values, line items, plan slices and period rows of the fiscal year 2024 (monthly periods).
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "addon/assets/asset_parameters.h"
#include "addon/assets/asset_year_values.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/config/config_company_fixture.h"
#include "addon/config/depr_types.h"
#include "addon/depreciation/planned_depreciation.h"
#include "addon/depreciation/posted_depreciation.h"

namespace depreciation_test {

inline CNQDateTime Day(int year, int month, int day) { return CNQDateTime(year, month, day); }
inline CNQCurrency Amount(const char* text) { return CNQCurrency(text); }

// Type `id`: straight line, no rounding, on the acquisition cost; `salvage` is the salvage
// percentage as the type record holds it (a fraction, "0.1" for 10 %).
inline void StoreStraightLineType(const QELtvbsCOM::ICompanyPtr& company, const std::string& id,
                                  const char* salvage = "0") {
  CKXDeprTypes types(company, CKXLanguage("EN"), CKXCountry("DE"));
  CKXDeprTypesCntr type;
  type.Clear();
  type.SetDprTypID(id);
  type.SetDpMethID(2);
  type.SetRounding(false);
  type.SetsBase(kxBaseAPC);
  type.SetSalvPerc(Amount(salvage));
  ASSERT_EQ(types.SetData(type), S_OK);
  ASSERT_EQ(types.Add(), S_OK);
}

// One line item to store.
struct Item {
  std::string doc{};
  long area = 1;
  std::string asset = "A1";
  long type = 110;
  CNQDateTime date;
  long period = 0;
  const char* apc = "0";
  const char* ordinary = "0";
  const char* unplanned = "0";
  const char* special = "0";
  std::string specialKey{};
  const char* qty = "0";
  std::string transferTo{};
  bool canceled = false;
};

class DepreciationCompanyTest : public config_test::ConfigCompanyTest {
 protected:
  std::string Scalar(const std::string& sql) { return Text(sql); }
  long long Count(const std::string& sql) { return std::stoll(Text(sql)); }

  // Whether the scope logged the text as an error.
  ::testing::AssertionResult LoggedAsError(const std::string& scope, const std::string& text) {
    const std::string log = Log();
    const std::size_t at = log.find(scope + ": " + text);
    if (at == std::string::npos) return ::testing::AssertionFailure() << "not logged\n" << log;
    const std::size_t start = log.rfind('\n', at) + 1;
    if (log.substr(start, at - start).find(" ERROR ") == std::string::npos)
      return ::testing::AssertionFailure() << "not an error\n" << log;
    return ::testing::AssertionSuccess();
  }

  void StoreYearValues(const std::string& asset, const std::string& year, long area,
                       const char* apc, const char* ordinary, const char* unplanned,
                       const char* special) {
    CKXFixedAssetsPColValues values(company_, asset);
    CKXFixedAssetsCntrValues row;
    row.SetAsstNum(asset);
    row.SetFisYear(year);
    row.SetDprArID(area);
    row.SetAPC(Amount(apc));
    row.SetQty(CNQCurrency(1));
    row.SetOrDpAcc(Amount(ordinary));
    row.SetUnDpAcc(Amount(unplanned));
    row.SetSpDpKey1("S1");
    row.SetSpDpAcc1(Amount(special));
    values.Add(row);
  }

  // Evaluation parameters of a year and area, depreciated from 1 January 2024.
  void StoreParams(const std::string& asset, const std::string& year, long area, long useLife,
                   long remainingLife, const std::string& type) {
    CKXFixedAssetsPColParams params(company_, asset);
    CKXFixedAssetsCntrParams row;
    row.SetAsstNum(asset);
    row.SetFisYear(year);
    row.SetDprArID(area);
    row.SetDprDate(Day(2024, 1, 1));
    row.SetUseLife(useLife);
    row.SetRemLife(remainingLife);
    row.SetDprTypID(type);
    params.Add(row);
  }

  void StoreItem(const Item& spec) {
    CKXTransactionLineItemPCol items(company_, spec.doc, 0, false);
    CKXTransactionLineItemCntr item;
    item.SetDocNum(spec.doc);
    item.SetPosNum(1);
    item.SetDprArID(spec.area);
    item.SetAccount(spec.asset);
    item.SetFisYear("2024");
    item.SetPostPrd(spec.period);
    item.SetTrnsID(spec.type);
    item.SetPostDate(spec.date);
    item.SetAPC(Amount(spec.apc));
    item.SetOrDp(Amount(spec.ordinary));
    item.SetUnDp(Amount(spec.unplanned));
    item.SetSpDp(Amount(spec.special));
    item.SetSpDpKey(spec.specialKey);
    item.SetQty(Amount(spec.qty));
    item.SetTrnfAsst(spec.transferTo);
    item.SetCanceled(spec.canceled);
    items.Add(item);
  }

  void StorePlan(const std::string& asset, long area, const CNQDateTime& from,
                 const CNQDateTime& to, const char* ordinary, const char* special = "0") {
    CKXDeprValuesPlan plan(company_, asset, "2024");
    CKXDeprValuesCntr row;
    row.SetAsstNum(asset);
    row.SetDprArID(area);
    row.SetRefFrom(from);
    row.SetRefTo(to);
    row.SetFisYear("2024");
    row.SetOrDpPlan(Amount(ordinary));
    row.SetSpDpKey("S1");
    row.SetSpDpPlan(Amount(special));
    plan.SetData(row);
    ASSERT_EQ(plan.Add(false), S_OK) << Log();
  }

  // A period row of 2024 (the period's last day from the calendar; no first day stored).
  void StorePeriod(const std::string& asset, long area, long period, const char* planned,
                   const char* posted = "0", const char* special = "0",
                   const char* specialPosted = "0") {
    CKXDeprValuesPosted rows(company_, asset, "2024");
    CKXDeprValuesPostedCntr row;
    row.SetAsstNum(asset);
    row.SetFisYear("2024");
    row.SetDprArID(area);
    row.SetPeriod(period);
    CNQDateTime to = Day(2024, 1, 1);
    to.AddMonths(static_cast<int>(period)).AddDays(-1);
    row.SetDateTo(to);
    row.SetOrDpPlan(Amount(planned));
    row.SetOrDpAct(Amount(posted));
    row.SetSpDpKey("S1");
    row.SetSpDpPlan(Amount(special));
    row.SetSpDpAct(Amount(specialPosted));
    rows.SetData(row);
    ASSERT_EQ(rows.Add(false), S_OK) << Log();
  }

  // Asset A1 in 2024, area 1: year values, a plan of two slices (Jan-Mar 100, Apr-Dec 900,
  // special S1 15 and 45) with its twelve period rows (33.33, 33.33, 33.34, then 100 each;
  // special 5 each), and line items in document order: D1 acquisition 1 Apr, D2 manual 50
  // 15 May, D3 a transfer of B1 to A1 1 Jun, D4 cancelled, D5 of area 2, D6 a change of useful
  // life, D7 manual 20 dated 10 Feb (entered after later documents), D8 special S2 7 on 20 Mar.
  void StoreFixtureAsset() {
    StoreYearValues("A1", "2024", 1, "12000", "2000", "500", "300");
    StorePlan("A1", 1, Day(2024, 1, 1), Day(2024, 3, 31), "100", "15");
    StorePlan("A1", 1, Day(2024, 4, 1), Day(2024, 12, 31), "900", "45");
    StorePlan("A1", 2, Day(2024, 1, 1), Day(2024, 12, 31), "5000");
    const char* firstQuarter[] = {"33.33", "33.33", "33.34"};
    for (long period = 1; period <= 12; ++period) {
      StorePeriod("A1", 1, period, period <= 3 ? firstQuarter[period - 1] : "100", "0", "5");
    }
    StoreItem({.doc = "D1",
               .type = 110,
               .date = Day(2024, 4, 1),
               .period = 4,
               .apc = "1200",
               .qty = "1"});
    StoreItem({.doc = "D2", .type = 410, .date = Day(2024, 5, 15), .period = 5, .ordinary = "50"});
    StoreItem({.doc = "D3",
               .asset = "B1",
               .type = 310,
               .date = Day(2024, 6, 1),
               .period = 6,
               .apc = "-600",
               .ordinary = "-60",
               .qty = "-1",
               .transferTo = "A1"});
    StoreItem({.doc = "D4",
               .type = 110,
               .date = Day(2024, 2, 1),
               .period = 2,
               .apc = "999",
               .canceled = true});
    StoreItem(
        {.doc = "D5", .area = 2, .type = 110, .date = Day(2024, 2, 1), .period = 2, .apc = "777"});
    StoreItem({.doc = "D6", .type = 520, .date = Day(2024, 3, 1), .period = 3});
    StoreItem({.doc = "D7", .type = 410, .date = Day(2024, 2, 10), .period = 2, .ordinary = "20"});
    StoreItem({.doc = "D8",
               .type = 430,
               .date = Day(2024, 3, 20),
               .period = 3,
               .special = "7",
               .specialKey = "S2"});
  }

  void SetCalculationBasis(const std::string& basis) {
    company_->Execute("UPDATE \"@KX_SMOD\" SET U_DeprCalc = '" + basis + "'");
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  // Type SLX (straight line, no rounding, on the acquisition cost) and asset A9 of class C1 in
  // area 1 from 2024: 60 months, 12000 acquired on 10 January 2024 (document D9); with
  // `acquisitionDate` the master record carries that date too.
  void AddStraightLineAssetA9(bool acquisitionDate) {
    AddStraightLineType();
    AddStraightLineAsset("A9", "D9", acquisitionDate);
  }

  // Type SLX: straight line, no rounding, on the acquisition cost.
  void AddStraightLineType() { StoreStraightLineType(company_, "SLX"); }

  // An asset of class C1 and type SLX in area 1 from 2024 as A9 above, acquired by `doc`.
  void AddStraightLineAsset(const std::string& asset, const std::string& doc,
                            bool acquisitionDate) {
    Exec(
        "INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_ItemCode, U_StatusID, U_AcqDate) "
        "VALUES ('" +
        asset + "', '" + asset + "', '" + asset + "', 'C1', 3, " +
        (acquisitionDate ? "'20240110')" : "NULL)"));
    StoreParams(asset, "2024", 1, 60, 60, "SLX");
    StoreYearValues(asset, "2024", 1, "0", "0", "0", "0");
    StoreItem({.doc = doc,
               .asset = asset,
               .type = 110,
               .date = Day(2024, 1, 10),
               .period = 1,
               .apc = "12000",
               .qty = "1"});
  }
};

}  // namespace depreciation_test
