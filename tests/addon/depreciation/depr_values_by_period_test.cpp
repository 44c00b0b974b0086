/*
 * Checks how stored depreciation rows, line items and plan slices become values per posting period
 * for one asset. Each test stores its rows first, then builds a CKXFixedAssetDeprValuesBP for the
 * asset. After computeAssetValue has run for a year and area, the periods are read by zero-based
 * position and the split plan through GetPeriodPlan. The last tests cover the year of a
 * retirement, where GetPostedDeprValues yields what is still to be posted and getDeprInRetrYear
 * yields the amounts and manual items up to the retirement.
 */
#include "addon/depreciation/depr_values_by_period.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "addon/depreciation/depreciation_fixture.h"
#include "addon/hostdata/host_fiscal_years.h"

namespace {

using depreciation_test::Amount;
using depreciation_test::Day;
using HmxUtilities::CboFisYear;

class DeprValuesByPeriodTest : public depreciation_test::DepreciationCompanyTest {
 protected:
  // Returns the period by value, so a failed read can only be recorded with EXPECT: the ASSERT
  // macros need a function that returns void. Position 2 is period 3.
  CKXDeprValuesPeriod Period(CKXFixedAssetDeprValuesBP& values, int position) {
    CKXDeprValuesPeriod period;
    EXPECT_TRUE(values.GetPeriodValues(position, period)) << position;
    return period;
  }
};

TEST_F(DeprValuesByPeriodTest, AYearWithoutRowsHasTwelveEmptyPeriods) {
  CKXFixedAssetDeprValuesBP values(company_, "E1");
  ASSERT_EQ(values.computeAssetValue("2024", 1), S_OK) << Log();
  ASSERT_EQ(values.GetPeriodCount(), 12);
  for (int i = 0; i < 12; ++i) {
    const CKXDeprValuesPeriod period = Period(values, i);
    EXPECT_EQ(period.GetPeriod(), i + 1);
    EXPECT_EQ(period.GetFisYear(), "2024");
    EXPECT_TRUE(period.GetOrdDeprPlan().IsZero() && period.GetOrdDeprPosted().IsZero() &&
                period.GetSpecDeprPlan().IsZero() && period.GetSpecAmount().IsZero());
  }
  CKXDeprValuesPeriod target("E1", "2024", 1, 3);
  // The target holds 5 beforehand to show that a failed read clears it instead of leaving old
  // amounts in place.
  target.AddOrdDeprPlan(Amount("5"));
  EXPECT_FALSE(values.GetPeriodValues(-1, target));
  EXPECT_TRUE(target.GetOrdDeprPlan().IsZero());
  EXPECT_FALSE(values.GetPeriodValues(12, target));
  EXPECT_THROW(CKXFixedAssetDeprValuesBP(company_, ""), std::invalid_argument);
}

TEST_F(DeprValuesByPeriodTest, ManualDepreciationAndForeignPeriods) {
  StoreItem({.doc = "M1",
             .asset = "M1",
             .type = 410,
             .date = Day(2024, 3, 5),
             .period = 3,
             .ordinary = "100"});
  StoreItem({.doc = "M2",
             .asset = "M1",
             .type = 430,
             .date = Day(2024, 3, 6),
             .period = 3,
             .special = "50",
             .specialKey = "S1"});
  StoreItem({.doc = "M3",
             .asset = "M1",
             .type = 410,
             .date = Day(2024, 3, 7),
             .period = 3,
             .ordinary = "999",
             .canceled = true});
  StoreItem({.doc = "M4",
             .area = 2,
             .asset = "M1",
             .type = 420,
             .date = Day(2024, 3, 7),
             .period = 3,
             .unplanned = "999"});
  StorePeriod("M1", 1, 14, "5", "2");
  CKXFixedAssetDeprValuesBP values(company_, "M1");
  ASSERT_EQ(values.computeAssetValue("2024", 1), S_OK) << Log();
  // 100 of M1 plus 50 of M2. The canceled M3 and the M4 of area 2 stay out, though both fall into
  // period 3.
  EXPECT_EQ(Period(values, 2).GetSpecAmount(), Amount("150"));
  // Period 14 is not one of the year's twelve, so its row is appended as a thirteenth entry.
  // Position and period number no longer match there.
  ASSERT_EQ(values.GetPeriodCount(), 13);
  const CKXDeprValuesPeriod foreign = Period(values, 12);
  EXPECT_EQ(foreign.GetPeriod(), 14);
  EXPECT_EQ(foreign.GetOrdDeprPlan(), Amount("5"));
  EXPECT_EQ(foreign.GetOrdDeprPosted(), Amount("2"));
}

TEST_F(DeprValuesByPeriodTest, ThePlanIsSplitIntoPostingPeriods) {
  StoreFixtureAsset();
  for (const char* basis : {"MB", "DB"}) {
    SetCalculationBasis(basis);
    CKXFixedAssetDeprValuesBP values(company_, "A1");
    ASSERT_EQ(values.computeAssetValue("2024", 1), S_OK) << Log();
    // The period values are the same under both bases; the basis only shows in the split plan
    // checked below.
    EXPECT_EQ(Period(values, 0).GetOrdDeprPlan(), Amount("33.33"));
    EXPECT_EQ(Period(values, 1).GetSpecAmount(), Amount("20"));
    EXPECT_EQ(Period(values, 4).GetSpecAmount(), Amount("50"));

    const CKXDeprValueSet& plan = values.GetPeriodPlan();
    ASSERT_EQ(plan.GetCount(), 24) << basis;  // twelve periods of each area
    const bool byMonths = std::string(basis) == "MB";
    // MB shares 100 equally over three months, and the third takes the remaining cent. DB goes by
    // days: 31 / 91 gives 34.07, 29 / 91 gives 31.87, and the rest is 34.06.
    EXPECT_EQ(plan.GetItem(0).DprPlan, Amount(byMonths ? "33.33" : "34.07")) << basis;
    EXPECT_EQ(plan.GetItem(1).DprPlan, Amount(byMonths ? "33.33" : "31.87")) << basis;
    EXPECT_EQ(plan.GetItem(2).DprPlan, Amount(byMonths ? "33.34" : "34.06")) << basis;
    EXPECT_EQ(plan.GetItem(0).SpecCurrentAuto.GetByKey(std::string("S1")), Amount("15"));
    EXPECT_EQ(plan.GetItem(1).SpDpKey, "");
    EXPECT_EQ(plan.GetItem(1).From, Day(2024, 2, 1));
    EXPECT_EQ(plan.GetItem(1).Periods, 1);
    CNQCurrency area2;
    // Items 12 to 23 belong to the second area. Their sum shows that rounding the single periods
    // loses nothing.
    for (int i = 12; i < 24; ++i) area2 += plan.GetItem(i).DprPlan;
    EXPECT_EQ(area2, Amount("5000")) << basis;  // the last period takes the remainder
  }
}

TEST_F(DeprValuesByPeriodTest, NotYetPostedDepreciationOfTheRetirementYear) {
  const CboFisYear year("2024", company_);
  struct Case {
    const char* asset;
    const char* posted[5];
    const char* ordinary;
  };
  // 15 of the 31 days of May count; a fully posted period drops what was pending before it.
  const Case cases[] = {{"P1", {"100", "100", "100", "0", "0"}, "148.387097"},
                        {"P2", {"100", "100", "0", "100", "0"}, "48.387097"}};
  for (const Case& c : cases) {
    for (long period = 1; period <= 5; ++period) {
      StorePeriod(c.asset, 1, period, "100", c.posted[period - 1], "10", "2");
    }
    CKXFixedAssetDeprValuesBP values(company_, c.asset);
    CNQCurrency ordinary;
    CNQCurrency special;
    ASSERT_EQ(values.GetPostedDeprValues(year, Day(2024, 5, 15), 1, ordinary, special), S_OK);
    EXPECT_EQ(ordinary, Amount(c.ordinary)) << c.asset;
    // Each of the five periods has 10 planned and 2 posted: 5 x 8 = 40. Unlike the ordinary part,
    // May is not cut to 15 days, and P2's posted April drops nothing.
    EXPECT_EQ(special, Amount("40")) << c.asset;
  }

  // A plan slice that begins before the year cannot be split: failure 1 and zeros.
  StorePlan("P3", 1, Day(2023, 11, 15), Day(2024, 1, 31), "30");
  CKXFixedAssetDeprValuesBP broken(company_, "P3");
  // Both start at 1 so that the zeros after the failure are visibly written by the call.
  CNQCurrency ordinary = Amount("1");
  CNQCurrency special = Amount("1");
  // S_FALSE passes the SUCCEEDED macro, so a caller has to compare with S_OK to notice this
  // failure.
  EXPECT_EQ(broken.GetPostedDeprValues(year, Day(2024, 5, 15), 1, ordinary, special), S_FALSE);
  EXPECT_TRUE(ordinary.IsZero() && special.IsZero());
  EXPECT_NE(Log().find("Period -1/2024 not found!"), std::string::npos);
  EXPECT_NE(Log().find("error when get the posted depreciation"), std::string::npos);
}

TEST_F(DeprValuesByPeriodTest, PlanAndManualItemsOfTheRetirementYear) {
  StoreFixtureAsset();
  StoreItem({.doc = "D9", .type = 420, .date = Day(2024, 11, 2), .period = 11, .unplanned = "9"});
  const CboFisYear year("2024", company_);
  CKXFixedAssetDeprValuesBP values(company_, "A1");
  KXAmountsByPeriod ordinary;
  KXAmountsByPeriod special;
  KXLineItemList items410;
  KXLineItemList items420;
  DeprAmountsByKey ranges;
  ASSERT_EQ(values.getDeprInRetrYear(year, Day(2024, 5, 15), 1, ordinary, special, items410,
                                     items420, ranges),
            S_OK);
  // One entry per period up to the retirement in May, indexed from zero: ordinary[2] is March with
  // the cent left over from the split.
  ASSERT_EQ(ordinary.size(), 5u);
  EXPECT_EQ(ordinary[2], Amount("33.34"));
  EXPECT_EQ(ordinary[4], Amount("100"));
  ASSERT_EQ(special.size(), 5u);
  EXPECT_EQ(special[0], Amount("5"));  // the planned special depreciation
  ASSERT_EQ(items410.size(), 2u);
  EXPECT_EQ(items410[0].GetDocNum(), "D2");
  EXPECT_EQ(items410[1].GetDocNum(), "D7");
  ASSERT_EQ(items420.size(), 1u);   // whatever its posting date
  EXPECT_EQ(ranges.GetCount(), 0);  // one time range per period
}

}  // namespace
