/*
 * Stores plan slices and period rows of an asset through their collection classes and reads them
 * back from a company database. Rows mostly come from the fixture's StorePlan and StorePeriod,
 * which open collections of their own, so a collection opened afterwards in a test shows what
 * reached the tables. Raw SQL counts and scalars confirm the collections' answers. The cases cover
 * key lookup and order, refused duplicates and empty arguments, an outer rollback, and rounding to
 * cents.
 */
#include <gtest/gtest.h>

#include <string>

#include "addon/depreciation/depreciation_fixture.h"
#include "framework/business_object.h"
#include "platform/com_error.h"

namespace {

using depreciation_test::Amount;
using depreciation_test::Day;

class StoredDepreciationTest : public depreciation_test::DepreciationCompanyTest {
 protected:
  // Both counts take in the whole table, whatever the asset, year or area, so an expected number
  // has to include every row the test stored.
  long long PlanRows() { return Count("SELECT COUNT(*) FROM \"@KX_ODPVN\""); }
  long long PeriodRows() { return Count("SELECT COUNT(*) FROM \"@KX_ODPV\""); }
};

TEST_F(StoredDepreciationTest, PlanRowsAddUpdateAndRemoveByYearAndArea) {
  StorePlan("A1", 1, Day(2024, 1, 1), Day(2024, 3, 31), "12.3456", "4");
  StorePlan("A1", 1, Day(2024, 4, 1), Day(2024, 12, 31), "900");
  StorePlan("A1", 2, Day(2024, 1, 1), Day(2024, 12, 31), "50");

  CKXDeprValuesPlan plan(company_, "A1", "2024");
  ASSERT_EQ(plan.Goto(1, Day(2024, 1, 1)), S_OK);
  EXPECT_EQ(plan.GetOrDpPlan(), Amount("12.3456"));  // the plan keeps every decimal
  EXPECT_EQ(plan.GetRefTo(), Day(2024, 3, 31));
  EXPECT_EQ(plan.GetSpDpKey(), "S1");
  EXPECT_EQ(plan.GetSpDpPlan(), Amount("4"));

  // The row is taken whole and put back with two fields changed, so its key and last day stay as
  // stored when Update writes it.
  CKXDeprValuesCntr row;
  plan.GetData(row);
  row.SetOrDpPlan(Amount("20"));
  row.SetProject("P1");
  plan.SetData(row);
  ASSERT_EQ(plan.Update(true), S_OK);
  EXPECT_EQ(plan.GetOrDpPlan(), Amount("20"));
  EXPECT_EQ(plan.GetProject(), "P1");

  // Rows in key order: area, then first day.
  std::string order;
  for (plan.First(); !plan.EoF(); plan.Next()) {
    order += std::to_string(plan.GetDprArID()) + ":" + plan.GetRefFrom().GetDateAsBSTR() + " ";
  }
  EXPECT_EQ(order, "1:20240101 1:20240401 2:20240101 ");

  ASSERT_EQ(plan.Remove("A1", "2024", 1, true), S_OK);
  EXPECT_EQ(PlanRows(), 1);
  EXPECT_EQ(plan.GetDprArID(), 2);
  // A Goto that finds nothing clears the current row to area 0 and a null date, so values read
  // after it are not those of the row before.
  EXPECT_EQ(plan.Goto(1, Day(2024, 4, 1)), E_FAIL);
  EXPECT_EQ(plan.GetDprArID(), 0);
  EXPECT_TRUE(plan.GetRefFrom().IsNull());
}

TEST_F(StoredDepreciationTest, TheUniqueKeysRefuseASecondRow) {
  StorePlan("A1", 1, Day(2024, 1, 1), Day(2024, 3, 31), "10");
  CKXDeprValuesPlan plan(company_, "A1", "2024");
  CKXDeprValuesCntr row;
  row.SetAsstNum("A1");
  row.SetDprArID(1);
  row.SetRefFrom(Day(2024, 1, 1));
  // The last day differs from that of the stored slice (30 June against 31 March) while asset,
  // year, area and first day agree, and that is enough for a refusal.
  row.SetRefTo(Day(2024, 6, 30));
  row.SetFisYear("2024");
  plan.SetData(row);
  EXPECT_EQ(plan.Add(false), E_FAIL);
  EXPECT_EQ(PlanRows(), 1);
  EXPECT_NE(Log().find("PersistenceException: "), std::string::npos);

  StorePeriod("A1", 1, 3, "10");
  CKXDeprValuesPosted periods(company_, "A1", "2024");
  ASSERT_EQ(periods.Goto(1, 3), S_OK);
  EXPECT_EQ(periods.Add(false), E_FAIL);
  EXPECT_EQ(PeriodRows(), 1);
}

TEST_F(StoredDepreciationTest, AnEmptyYearOrAssetIsRefused) {
  for (const auto& [asset, year] : {std::pair<std::string, std::string>{"A1", ""}, {"", "2024"}}) {
    try {
      CKXDeprValuesPlan plan(company_, asset, year);
      ADD_FAILURE() << "no error for '" << asset << "'/'" << year << "'";
    } catch (const _com_error& error) {
      EXPECT_EQ(error.Error(), E_INVALIDARG);
    }
    EXPECT_THROW(CKXDeprValuesPosted(company_, asset, year, 1), _com_error);
  }
  EXPECT_NE(Log().find("Asset Number or Fiscal Year not specified! (Asset='A1', FisYear=''"),
            std::string::npos);
}

TEST_F(StoredDepreciationTest, AnOuterRollbackRemovesTheRowsWrittenInside) {
  Persistence::CNQBusinessObject outer(company_);
  ASSERT_EQ(outer.TransactionStart(), S_OK);
  StorePlan("A1", 1, Day(2024, 1, 1), Day(2024, 12, 31), "120");
  StorePeriod("A1", 1, 1, "10");
  // Counted before the rollback to show that the row was written; without this the zeros below
  // would also hold if nothing had been stored.
  EXPECT_EQ(PlanRows(), 1);
  ASSERT_EQ(outer.TransactionRollBack(), S_OK);
  EXPECT_EQ(PlanRows(), 0);
  EXPECT_EQ(PeriodRows(), 0);
}

TEST_F(StoredDepreciationTest, PeriodRowsHoldTwoDecimalsAndTheAreaFormSeesOneArea) {
  // Written by SQL because the values need more than two decimals in the table; the collection
  // then gives 12.35 for 12.3456, 1.01 for 1.005 and zero for 0.004.
  company_->Execute(
      "INSERT INTO \"@KX_ODPV\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, U_Period, "
      "U_OrDpPlan, U_OrDpAct, U_SpDpPlan) VALUES ('90', '90', 'A1', '2024', 1, 4, 12.3456, "
      "1.005, 0.004)");
  StorePeriod("A1", 2, 4, "7");

  CKXDeprValuesPosted all(company_, "A1", "2024");
  ASSERT_EQ(all.Goto(1, 4), S_OK);
  EXPECT_EQ(all.GetOrDpPlan(), Amount("12.35"));
  EXPECT_EQ(all.GetOrDpAct(), Amount("1.01"));
  EXPECT_EQ(all.GetSpDpPlan(), CNQCurrency());
  EXPECT_EQ(all.Goto(1, 5), E_FAIL);
  EXPECT_EQ(all.GetPeriod(), 0);

  CKXDeprValuesPosted area2(company_, "A1", "2024", 2);
  // The row of area 1 and period 4 exists, but a collection opened for area 2 does not hold it.
  EXPECT_EQ(area2.Goto(1, 4), E_FAIL);
  ASSERT_EQ(area2.Goto(2, 4), S_OK);
  long rows = 0;
  for (area2.First(); !area2.EoF(); area2.Next()) ++rows;
  EXPECT_EQ(rows, 1);

  // The run's write: posted amounts, rounded, updated in place.
  CKXDeprValuesPostedCntr& row = area2.GetCntr();
  // GetCntr hands out the current row by reference, so the change needs no SetData before Update.
  row.SetOrDpAct(Amount("6.999"));
  ASSERT_EQ(area2.Update(true), S_OK);
  EXPECT_EQ(area2.GetOrDpAct(), Amount("7"));
  EXPECT_EQ(Scalar("SELECT U_OrDpAct FROM \"@KX_ODPV\" WHERE U_DprArID = 2"), "7");
}

}  // namespace
