/*
 * Runs the depreciation calculator against a test company holding one straight-line asset, A9,
 * with a cost of 12,000.00 and 60 periods of life, which gives 2,400.00 a year. The first fixture
 * loads A9 into an asset object that the calculators share by reference, and its tests look at
 * computed results and merged types. The second fixture adds synchronized fiscal years, which the
 * storing tests build on, and checks the plan, period and year-value rows by SQL. Tests that
 * change tables by SQL mostly do so before the calculator reads them, and some must also clear the
 * record cache.
 */
#include "addon/depreciation/depr_calculator.h"

#include <gtest/gtest.h>

#include <string>

#include "addon/assets/asset_line_item_rows.h"
#include "addon/assets/asset_parameters.h"
#include "addon/assets/asset_year_values.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/config/depr_types.h"
#include "addon/depreciation/depreciation_fixture.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/hostdata/host_fiscal_years.h"

namespace {

using depreciation_test::Amount;
using depreciation_test::Day;
using HmxUtilities::CboFisYear;

// Holds A9 loaded and with an acquisition date of 10 January 2024. The date is put into the object
// with SetData and no update follows, so tests that build their own asset object do not get it
// from here.
class DeprCalculatorTest : public depreciation_test::DepreciationCompanyTest {
 protected:
  void SetUp() override {
    DepreciationCompanyTest::SetUp();
    AddStraightLineAssetA9(false);
    asset_ = std::make_unique<CKXBoFixedAssets>(company_, nullptr);
    ASSERT_EQ(asset_->Goto("A9"), S_OK);
    CKXFixedAssetsCntr master;
    asset_->GetData(master);
    master.SetAcqDate(Day(2024, 1, 10));
    asset_->SetData(master);
  }

  // Built in SetUp and not in a constructor, because it takes company_ and needs A9 to be in the
  // database first.
  std::unique_ptr<CKXBoFixedAssets> asset_;
};

TEST_F(DeprCalculatorTest, OneYearFromTheStoredAssetAndItsAcquisition) {
  CKXDeprCalculator calculator(company_, *asset_, nullptr);
  const CboFisYear year("2024", company_);
  CKXDeprValueSetByYear result;
  ASSERT_EQ(calculator.CalcDeprByArea("A9", 1, year, result), S_OK) << Log();
  ASSERT_EQ(result.GetCount(), 1);
  ASSERT_EQ(result.GetItemCount(0), 1);
  EXPECT_EQ(result.GetItem(0, 0).DprPlan, Amount("2400"));
  // 12,000.00 over 60 periods, 12 of them in the year: 12,000 x 12 / 60 = 2,400.00.
  EXPECT_EQ(result.GetItem(0, 0).APCTotal, Amount("12000"));
}

TEST_F(DeprCalculatorTest, LaterYearsStartFromTheCarriedValues) {
  CKXDeprCalculator calculator(company_, *asset_, nullptr);
  CKXDeprValueSetByYear result;
  // The overload with two dates yields one entry per fiscal year, each starting from the result of
  // the one before, without any plan being stored in between.
  ASSERT_EQ(calculator.CalcDeprByArea("A9", 1, Day(2024, 1, 1), Day(2026, 12, 31), result), S_OK)
      << Log();
  ASSERT_EQ(result.GetCount(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const DeprValueSetItem& s = result.GetItem(i, 0);
    // The acquisition falls in 2024, so that year opens with no cost carried forward; 2025 and
    // 2026 open with the full 12,000.00.
    EXPECT_EQ(s.APCAcc, i == 0 ? CNQCurrency() : Amount("12000"));
    // Accumulated depreciation is the sum of the earlier years: 0, 2,400 and 4,800. The remaining
    // life falls with it, from 60 to 48 to 36, while the year of use counts from 1.
    EXPECT_EQ(s.DprAcc, Amount("2400") * CNQCurrency(i));
    EXPECT_EQ(s.DprPlan, Amount("2400"));
    EXPECT_EQ(s.UY, i + 1);
    EXPECT_EQ(s.RL, 60 - 12 * i);
  }
}

// A type whose validity ends inside the year is reported in the message's text and computed
// all the same.
TEST_F(DeprCalculatorTest, ATypeNotValidForTheYearIsReportedInItsTextAndComputed) {
  company_->Execute("UPDATE \"@KX_CDPT\" SET U_ValTo = '20240630' WHERE U_DprTypID = 'SLX'");
  CKXDeprCalculator calculator(company_, *asset_, nullptr);
  CKXDeprValueSetByYear result;
  ASSERT_EQ(calculator.CalcDeprByArea("A9", 1, CboFisYear("2024", company_), result), S_OK)
      << Log();
  EXPECT_EQ(result.GetItem(0, 0).DprPlan, Amount("2400"));
  // The call has returned S_OK and still leaves an error number, so a caller that looks only at
  // the result code misses this message.
  EXPECT_EQ(calculator.GetLastErrorNumber(), 23004);
  EXPECT_EQ(calculator.GetLastErrorMessage(),
            "Fixed Asset A9; The depreciation type SLX is not valid for period 01.01.2024 to "
            "31.12.2024");
}

TEST_F(DeprCalculatorTest, AnEmptyAssetNumberComputesNothing) {
  CKXDeprCalculator calculator(company_, *asset_, nullptr);
  const CboFisYear year("2024", company_);
  CKXDeprValueSetByYear result;
  // The argument is refused before any year is added, so the caller's result set stays empty.
  EXPECT_EQ(calculator.CalcDeprByArea("", 1, year, result), E_INVALIDARG);
  EXPECT_EQ(result.GetCount(), 0);
}

TEST_F(DeprCalculatorTest, TypeCacheMergesThePeriodRulesOfTheSecondType) {
  CKXDeprTypes types(company_, CKXLanguage("EN"), CKXCountry("DE"));
  CKXDeprTypesCntr rules;
  rules.Clear();
  rules.SetDprTypID("RUL");
  rules.SetDpMethID(3);
  rules.SetRounding(true);
  rules.SetSubPRTyp(kxPeriodFNP);
  ASSERT_EQ(types.SetData(rules), S_OK);
  ASSERT_EQ(types.Add(), S_OK) << Log();
  CKXDeprCalculator calculator(company_, *asset_, nullptr);
  // The merged type keeps the calculation method of the first type (2) and takes rounding and the
  // period rule from the second. The different method 3 in RUL is there to show which side wins.
  const CKXDeprTypesCntr* merged = calculator.GetDeprType("SLX", "RUL");
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->GetDpMethID(), 2);
  EXPECT_TRUE(merged->GetRounding());
  EXPECT_EQ(merged->GetSubPRTyp(), kxPeriodFNP);
  // Asking for SLX with itself shows that the merge worked on a copy: the rounding taken from RUL
  // has not leaked into the plain type.
  const CKXDeprTypesCntr* own = calculator.GetDeprType("SLX", "SLX");
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(own->GetRounding());
  // A type found stays as it was whatever is asked for after it.
  EXPECT_EQ(calculator.GetDeprType("SLX", "RUL"), merged);
  EXPECT_TRUE(merged->GetRounding());
  // An unknown first type gives a null pointer, which callers have to check before using the
  // result.
  EXPECT_EQ(calculator.GetDeprType("NONE", ""), nullptr);
  // Looked up as a second type, RUL comes back with its own method, not the merged one.
  EXPECT_EQ(calculator.GetSecondDeprType("RUL")->GetDpMethID(), 3);
}

}  // namespace

namespace {

// Adds the fiscal year synchronization to the loaded asset, for the tests that store plans through
// UpdateDepr.
class DeprUpdateTest : public DeprCalculatorTest {
 protected:
  void SetUp() override {
    DeprCalculatorTest::SetUp();
    CKXFiscalYears years(company_);
    ASSERT_EQ(years.SyncWithHMX(), S_OK) << Log();
  }

  long CountRows(const std::string& table) {
    return static_cast<long>(
        Count("SELECT COUNT(*) FROM \"" + table + "\" WHERE U_AsstNum = 'A9'"));
  }

  // Converts the text the query returns into a currency value, so that amounts compare by value
  // and not by how the database formats them.
  CNQCurrency AmountOf(const std::string& sql) { return Amount(Scalar(sql).c_str()); }
};

TEST_F(DeprUpdateTest, StoresThePlanAndItsPeriods) {
  CKXDeprCalculator calculator(company_, *asset_, nullptr);
  const CboFisYear year("2024", company_);
  ASSERT_EQ(calculator.UpdateDepr("A9", year, false, false), S_OK) << Log();
  EXPECT_EQ(CountRows("@KX_ODPVN"), 1);
  EXPECT_EQ(CountRows("@KX_ODPV"), 12);
  // The period amounts have to add up to the yearly plan, with no rounding difference left over.
  // The second query relies on the single plan row checked above.
  EXPECT_EQ(Scalar("SELECT SUM(U_OrDpPlan) FROM \"@KX_ODPV\" WHERE U_AsstNum = 'A9'"),
            Scalar("SELECT U_OrDpPlan FROM \"@KX_ODPVN\" WHERE U_AsstNum = 'A9'"));
  // The update leaves the shared asset object with no fiscal year selected, so a test that reads
  // year values afterwards has to select the year itself.
  EXPECT_EQ(asset_->GetFisYear(), "");
}

// An item of a type the add-on does not know (a row it never wrote) changes neither the plan nor
// the salvage value, and the engine logs it as an error.
TEST_F(DeprUpdateTest, AnItemOfAnUnknownTypeChangesNothingAndIsLoggedAsAnError) {
  // A salvage percentage, so that the salvage step reads the items too.
  Exec("UPDATE \"@KX_CDPT\" SET U_SalvPerc = 0.1 WHERE U_DprTypID = 'SLX'");
  // The type was changed by SQL, behind the record cache; without this the calculator could still
  // see it without the percentage.
  Persistence::CDBRecordCache::ClearAllCaches();
  KXDeprCalculatorSettings settings;
  settings.GlAreaID = [] { return 1L; };
  const CboFisYear year("2024", company_);
  // Plans the year with a new calculator and returns the period amounts and the salvage value as
  // one string, so that two runs can be compared as a whole.
  const auto plan = [&] {
    CKXDeprCalculator calculator(company_, *asset_, nullptr, settings);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a lambda that returns a string.
    EXPECT_EQ(calculator.UpdateDepr("A9", year, false, false), S_OK) << Log();
    return Scalar("SELECT group_concat(U_OrDpPlan, ';') FROM \"@KX_ODPV\" WHERE U_AsstNum = "
                  "'A9' ORDER BY U_Period") +
           "|" + Scalar("SELECT U_SalvageV FROM \"@KX_OAMD3\" WHERE U_AsstNum = 'A9'");
  };
  const std::string known = plan();
  // The same 6,000.00 under type 110 raises the plan to 3,600.00 in a later test, so an unchanged
  // plan here means that the item was left out.
  StoreItem({.doc = "U1",
             .asset = "A9",
             .type = 150,
             .date = Day(2024, 6, 1),
             .period = 6,
             .apc = "6000",
             .qty = "1"});
  EXPECT_EQ(plan(), known);
  for (const char* scope :
       {"CKXDeprCalculator::ProcessItems", "CKXDeprCalculator::SalvageFromItems"}) {
    EXPECT_TRUE(LoggedAsError(scope, "Unknown transaction type: 150")) << scope;
  }
}

// A plan that cannot be stored in the first area fails the update, whatever the second area's;
// the second area is still worked.
TEST_F(DeprUpdateTest, AnAreaThatCannotBeStoredFailsTheUpdate) {
  StoreParams("A9", "2024", 2, 60, 60, "SLX");
  StoreYearValues("A9", "2024", 2, "0", "0", "0", "0");
  // The trigger makes the database refuse the insert for area 1 only, which gives a real storage
  // failure while area 2 can still be written.
  Exec("CREATE TRIGGER no_area_1 BEFORE INSERT ON \"@KX_ODPVN\" WHEN NEW.U_DprArID = 1 BEGIN "
       "SELECT RAISE(ABORT, 'area 1 refused'); END");
  Persistence::CDBRecordCache::ClearAllCaches();
  // The asset was loaded before area 2 was stored, so it is read again; the count below makes sure
  // that both areas take part.
  ASSERT_EQ(asset_->Goto("A9"), S_OK);
  ASSERT_EQ(asset_->getParamsCount(), 2);
  CKXDeprCalculator calculator(company_, *asset_, nullptr);
  // Failure codes of type HRESULT are negative; the test does not depend on which one is returned.
  EXPECT_LT(calculator.UpdateDepr("A9", CboFisYear("2024", company_), false, false), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODPVN\" WHERE U_AsstNum = 'A9' AND U_DprArID = 1"),
            0);
  // The failing area does not keep the following one from its plan.
  EXPECT_GT(Count("SELECT COUNT(*) FROM \"@KX_ODPVN\" WHERE U_AsstNum = 'A9' AND U_DprArID = 2"),
            0);
}

TEST_F(DeprUpdateTest, TheSalvageValueFromThePercentageIsTheFloor) {
  CKXDeprTypes types(company_, CKXLanguage("EN"), CKXCountry("DE"));
  ASSERT_EQ(types.Goto("SLX"), S_OK);
  CKXDeprTypesCntr type;
  types.GetData(type);
  type.SetSalvPerc(Amount("0.1"));  // a fraction about to be written (see the type record)
  ASSERT_EQ(types.SetData(type), S_OK);
  ASSERT_EQ(types.Update(), S_OK) << Log();
  KXDeprCalculatorSettings settings;
  settings.GlAreaID = [] { return 1L; };
  CKXDeprCalculator calculator(company_, *asset_, nullptr, settings);
  const CboFisYear year("2024", company_);
  ASSERT_EQ(calculator.UpdateDepr("A9", year, false, false), S_OK) << Log();
  asset_->SetFisYear("2024");
  CKXFixedAssetsCntrValuesEx values;
  ASSERT_TRUE(asset_->getYearValue(1, values));
  // 10 % of 12,000.00.
  EXPECT_EQ(values.GetSalvageV(), Amount("1200"));
  CKXDeprValueSet plan;
  ASSERT_EQ(calculator.GetPlannedDeprValues("A9", year, plan), S_OK);
  ASSERT_EQ(plan.GetCount(), 1);
  // The salvage value is taken out of the basis before the life is applied: (12,000 - 1,200) x 12
  // / 60 = 2,160.00.
  EXPECT_EQ(plan.GetItem(0).DprPlan, Amount("2160"));
}

// The plan of an asset its caller has read, stored on the caller's object and line items, is
// the one the asset's own update stores: a stale slice goes, a posted period row keeps its posted
// amount, the salvage value is set, also for an asset said to hold no plan. The calculator works
// on its own asset again afterwards.
TEST_F(DeprUpdateTest, ThePlanOfAnAssetItsCallerReadIsStoredAsItsOwnUpdateStoresIt) {
  CKXDeprTypes types(company_, CKXLanguage("EN"), CKXCountry("DE"));
  ASSERT_EQ(types.Goto("SLX"), S_OK);
  CKXDeprTypesCntr type;
  types.GetData(type);
  type.SetSalvPerc(Amount("0.1"));
  ASSERT_EQ(types.SetData(type), S_OK);
  ASSERT_EQ(types.Update(), S_OK) << Log();
  AddStraightLineAsset("A7", "D7", true);
  // Puts the tables into the same starting state before each of the two runs: no plans except a
  // half-year slice of 999 and a row for period 3 on A9, and salvage values of zero.
  const auto stale = [&] {
    Exec("DELETE FROM \"@KX_ODPVN\"");
    Exec("DELETE FROM \"@KX_ODPV\"");
    Exec("UPDATE \"@KX_OAMD3\" SET U_SalvageV = 0");
    StorePlan("A9", 1, Day(2024, 1, 1), Day(2024, 6, 30), "999");
    StorePeriod("A9", 1, 3, "77", "10");
    Persistence::CDBRecordCache::ClearAllCaches();
  };
  // Flattens the plan, period and salvage rows of all assets into one sorted string, so that a
  // difference in any of the listed columns fails the comparison.
  const auto stored = [&] {
    return Scalar(
        "SELECT group_concat(r, '|') FROM (SELECT U_AsstNum || ' ' || U_DprArID || ' ' || "
        "U_RefFrom || ' ' || U_RefTo || ' ' || U_OrDpPlan || ' ' || U_SpDpKey || ' ' || "
        "U_SpDpPlan AS r FROM \"@KX_ODPVN\" UNION ALL SELECT U_AsstNum || ' ' || U_DprArID || "
        "' ' || U_Period || ' ' || U_DateFrom || ' ' || U_DateTo || ' ' || U_OrDpPlan || ' ' || "
        "U_OrDpAct || ' ' || U_SpDpKey FROM \"@KX_ODPV\" UNION ALL SELECT U_AsstNum || ' ' || "
        "U_SalvageV FROM \"@KX_OAMD3\" ORDER BY 1)");
  };
  KXDeprCalculatorSettings settings;
  settings.GlAreaID = [] { return 1L; };
  const CboFisYear year("2024", company_);
  stale();
  {
    CKXBoFixedAssets asset(company_, nullptr);
    CKXDeprCalculator calculator(company_, asset, nullptr, settings);
    for (const char* number : {"A7", "A9"}) {
      ASSERT_EQ(calculator.UpdateDepr(number, year, false, false), S_OK) << Log();
    }
  }
  const std::string eachOnItsOwn = stored();
  // Guards the final comparison: the reference must contain the row of period 3 and must have lost
  // the stale slice, or two equally wrong results would pass as equal.
  EXPECT_NE(eachOnItsOwn.find("A9 1 3"), std::string::npos);
  EXPECT_EQ(eachOnItsOwn.find("999"), std::string::npos);
  stale();
  CKXBoFixedAssets asset(company_, nullptr);
  CKXDeprCalculator calculator(company_, asset, nullptr, settings);
  // The flags match the tables after stale(): A7 has no plan rows, A9 has some.
  for (const auto& [number, planStored] : {std::pair{"A7", false}, std::pair{"A9", true}}) {
    CKXBoFixedAssets read(company_, nullptr);
    ASSERT_EQ(read.Goto(number), S_OK);
    read.SetFisYear("2024");
    const auto items = std::make_shared<const CKXAssetLineItemRows>(company_, number);
    ASSERT_EQ(calculator.UpdateDeprOfRead(read, items, year, planStored), S_OK) << Log();
    // The caller's object is used only for the duration of the call. Were it still referenced
    // afterwards, the calculator would point to an object that is destroyed at the end of each
    // pass.
    EXPECT_EQ(&calculator.GetAsset(), &asset);
  }
  EXPECT_EQ(stored(), eachOnItsOwn);
}

// Line items read for one call are read again for the next: rows written in between count.
TEST_F(DeprUpdateTest, ItemsPostedBetweenTwoUpdatesCountInTheSecond) {
  // One calculator serves both updates on purpose; a new one for the second could not show whether
  // old line items are kept.
  CKXDeprCalculator calculator(company_, *asset_, nullptr);
  const CboFisYear year("2024", company_);
  ASSERT_EQ(calculator.UpdateDepr("A9", year, false, false), S_OK) << Log();
  EXPECT_EQ(AmountOf("SELECT SUM(U_OrDpPlan) FROM \"@KX_ODPVN\" WHERE U_AsstNum = 'A9'"),
            Amount("2400"));
  StoreItem({.doc = "D10",
             .asset = "A9",
             .type = 110,
             .date = Day(2024, 7, 1),
             .period = 7,
             .apc = "6000",
             .qty = "1"});
  ASSERT_EQ(calculator.UpdateDepr("A9", year, false, false), S_OK) << Log();
  // (12,000 + 6,000) x 12 / 60 = 3,600.00: the addition counts for the whole year although it is
  // dated 1 July.
  EXPECT_EQ(AmountOf("SELECT SUM(U_OrDpPlan) FROM \"@KX_ODPVN\" WHERE U_AsstNum = 'A9'"),
            Amount("3600"));
}

// The salvage step of an active asset sets the salvage value only in a year with line items
// posted on the asset or received by it.
TEST_F(DeprUpdateTest, SalvageValueChangesOnlyInAYearWithItemsOfTheAsset) {
  struct Case {
    const char* name;
    const char* itemYear;  // of the asset's own acquisition D9
    bool received;         // a transfer to A9 in 2024
    const char* salvage;
  };
  // The type has no salvage percentage, so a salvage step that runs writes 0, and the 500 stored
  // beforehand survives only where the step leaves the value alone. In the third case the asset's
  // own item lies in 2023, so that only the transfer from A8 can trigger the step.
  for (const Case& c : {Case{"posted in the year", "2024", false, "0"},
                        Case{"posted in the year with a trailing space", "2024 ", false, "0"},
                        Case{"received in the year", "2023", true, "0"},
                        Case{"posted in another year", "2023", false, "500"}}) {
    SCOPED_TRACE(c.name);
    Exec("UPDATE \"@KX_OAMD3\" SET U_SalvageV = 500 WHERE U_AsstNum = 'A9'");
    Exec(std::string("UPDATE \"@KX_ODOC3\" SET U_FisYear = '") + c.itemYear +
         "' WHERE U_DocNum = 'D9'");
    // The cases share one database, so the transfer of an earlier case has to go before the next
    // one.
    Exec("DELETE FROM \"@KX_ODOC3\" WHERE U_DocNum = 'T1'");
    if (c.received) {
      StoreItem({.doc = "T1",
                 .asset = "A8",
                 .type = 310,
                 .date = Day(2024, 3, 1),
                 .period = 3,
                 .transferTo = "A9"});
    }
    CKXBoFixedAssets asset(company_, nullptr);
    CKXDeprCalculator calculator(company_, asset, nullptr);
    ASSERT_EQ(calculator.UpdateDepr("A9", CboFisYear("2024", company_), false, false), S_OK)
        << Log();
    EXPECT_EQ(AmountOf("SELECT U_SalvageV FROM \"@KX_OAMD3\" WHERE U_AsstNum = 'A9'"),
              Amount(c.salvage));
  }
}

// Parameters changed in the asset object but not stored do not choose the salvage percentage.
TEST_F(DeprUpdateTest, TheSalvageStepReadsTheStoredParameters) {
  CKXDeprTypes types(company_, CKXLanguage("EN"), CKXCountry("DE"));
  ASSERT_EQ(types.Goto("SLX"), S_OK);
  CKXDeprTypesCntr type;
  types.GetData(type);
  // The record read from SLX is given a new ID and added, which leaves SLX itself stored without a
  // percentage.
  type.SetDprTypID("SLP");
  type.SetSalvPerc(Amount("0.1"));
  ASSERT_EQ(types.SetData(type), S_OK);
  ASSERT_EQ(types.Add(), S_OK) << Log();
  asset_->SetFisYear("2024");
  CKXFixedAssetsCntrParamsEx params;
  ASSERT_TRUE(asset_->getParams(1, params));
  params.SetDprTypID("SLP");
  // Changes the parameters in the object only; the stored row still names SLX.
  ASSERT_EQ(asset_->addParamsItem(params), S_OK);
  KXDeprCalculatorSettings settings;
  settings.GlAreaID = [] { return 1L; };
  CKXDeprCalculator calculator(company_, *asset_, nullptr, settings);
  ASSERT_EQ(calculator.UpdateDepr("A9", CboFisYear("2024", company_), false, false), S_OK) << Log();
  // Had the unstored SLP been used, its 10 % would have given 1,200.00. The area setting is the
  // same as in the test that does get that amount.
  EXPECT_EQ(AmountOf("SELECT U_SalvageV FROM \"@KX_OAMD3\" WHERE U_AsstNum = 'A9'"), CNQCurrency());
}

}  // namespace
