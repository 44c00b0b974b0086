/*
 * Checks the containers that hold depreciation amounts: a three-slot record of special amounts by
 * key, the slice record that embeds such records, the set of slices for one year and area, the
 * sets of several years, and a map from an asset key to amount ranges. A set built from a fiscal
 * year starts as one slice over the whole year, and SplitAt cuts it. The later part of a cut goes
 * to the end of the array, so index order is not date order and the slices are walked with
 * GetFirstIndex and GetNextIndex. Recycled containers reuse old slices, so the recycling tests
 * first fill them with values that must not reappear.
 */
#include "addon/depreciation/depr_value_set.h"

#include <gtest/gtest.h>

#include <string>

#include "addon/depreciation/depr_amounts_by_key.h"
#include "addon/depreciation/depreciation_fixture.h"
#include "addon/hostdata/host_fiscal_years.h"

namespace {

using depreciation_test::Amount;
using depreciation_test::Day;
using HmxUtilities::CboFisYear;

TEST(SpecDeprValue, ThreeSlotsThenTheSpareAmount) {
  CKXSpecDeprValue value;
  value.AddByKey("S1", Amount("10"));
  value.AddByKey("S2", Amount("20"));
  value.AddByKey("S1", Amount("5"));
  value.SetByKey("S3", Amount("30"));
  value.AddByKey("S4", Amount("40"));  // no free slot: dropped
  value.SetByKey("S4", Amount("41"));
  EXPECT_EQ(value.GetByKey(std::string("S1")), Amount("15"));
  // An unknown key reads the spare amount. It is still zero here, so neither the 40 nor the 41
  // refused for S4 was written into it.
  EXPECT_EQ(value.GetByKey(std::string("S4")), CNQCurrency());
  // 15 + 20 + 30: the amounts refused for S4 do not count.
  EXPECT_EQ(value.GetTotal(), Amount("65"));
  // The key indexes 0 and 7 lie outside 1 to 3 and fall back to the third slot. Amount indexes
  // differ: 0 and, further down, 4 reach the spare amount instead.
  EXPECT_EQ(value.GetKeyRef(0), "S3");
  EXPECT_EQ(value.GetKeyRef(7), "S3");
  EXPECT_EQ(value.GetKeyRef(2), "S2");
  EXPECT_EQ(&value.GetAmountRef(0), &value.GetByKey(std::string("S9")));

  // Keys compare with case; the spare amount survives Reset and is not assigned.
  value.GetAmountRef(0) = Amount("7");
  CKXSpecDeprValue copy;
  copy.Assign(value);
  // A failed lookup returns the spare amount, so this zero proves two things: "s1" did not match
  // "S1", which holds 15, and the 7 was not taken over from the source.
  EXPECT_EQ(copy.GetByKey(std::string("s1")), CNQCurrency());
  EXPECT_EQ(copy.GetByKey(std::string("S2")), Amount("20"));
  value.Reset();
  // The spare amount still holds 7 at this point, so a zero total also shows that the total leaves
  // it out.
  EXPECT_EQ(value.GetTotal(), CNQCurrency());
  EXPECT_EQ(value.GetAmountRef(4), Amount("7"));
  EXPECT_EQ(value.GetKeyRef(1), "");
}

TEST(DeprValueSetItem, ClearGivesAYearOf365Days) {
  DeprValueSetItem item;
  // 366 differs from the value Clear sets, so the check below cannot pass on a field that was left
  // alone.
  item.YearDays = 366;
  item.DprPlan = Amount("5");
  item.SpecCurrentAuto.SetByKey("S1", Amount("3"));
  item.Clear();
  EXPECT_EQ(item.YearDays, 365);
  EXPECT_TRUE(item.DprPlan.IsZero());
  EXPECT_EQ(item.SpecCurrentAuto.GetTotal(), CNQCurrency());
  EXPECT_TRUE(item.From.IsNull());
}

TEST(DeprValueSet, AddItemMergesPlanAndSpecialAmountsByKey) {
  DeprValueSetItem a;
  a.AsstNum = "A1";
  a.DprArID = 1;
  a.Period = 3;
  a.DprPlan = Amount("10");
  a.SpecCurrentAuto.SetByKey("S1", Amount("1"));
  // Copied before the changes below, so b shares a's asset, area and period, and AddItem can treat
  // both as the same item.
  DeprValueSetItem b = a;
  b.DprPlan = Amount("5.5");
  b.SpecCurrentAuto.Reset();
  // S2 is entered ahead of S1 on purpose: the merge goes through b's keys in this order, and the
  // first one ends up in the empty SpDpKey of the merged item.
  b.SpecCurrentAuto.SetByKey("S2", Amount("2"));
  b.SpecCurrentAuto.SetByKey("S1", Amount("4"));
  b.SpecCurrentManual.SetByKey("M1", Amount("9"));

  CKXDeprValueSet merged;
  ASSERT_TRUE(merged.AddItem(a, true));
  ASSERT_TRUE(merged.AddItem(b, true));
  ASSERT_EQ(merged.GetCount(), 1);
  const DeprValueSetItem& sum = merged.GetItem(0);
  EXPECT_EQ(sum.DprPlan, Amount("15.5"));
  // 1 from a plus 4 from b. S2 and M1 are missing in a, so the merge opens a slot for each.
  EXPECT_EQ(sum.SpecCurrentAuto.GetByKey(std::string("S1")), Amount("5"));
  EXPECT_EQ(sum.SpecCurrentAuto.GetByKey(std::string("S2")), Amount("2"));
  EXPECT_EQ(sum.SpecCurrentManual.GetByKey(std::string("M1")), Amount("9"));
  EXPECT_EQ(sum.SpDpKey, "S2");  // the first key merged into an empty SpDpKey

  // With the flag false nothing is merged, although asset, area and period are equal.
  CKXDeprValueSet separate;
  separate.AddItem(a, false);
  separate.AddItem(b, false);
  EXPECT_EQ(separate.GetCount(), 2);
  // The period is part of the identity: b now finds no partner and is appended even with merging
  // switched on.
  b.Period = 4;
  merged.AddItem(b, true);
  EXPECT_EQ(merged.GetCount(), 2);
}

// A slice added to a recycled set is the copy a new set takes: no field of the slice it reuses
// stays, and the spare amounts of its special records are those of a new slice.
TEST(DeprValueSet, RecycledSetAddsTheCopyANewSetAdds) {
  // The old slice fills fields that the new item leaves empty (Desc, SpDpKey, key S9, a spare
  // amount), so anything a reused slice fails to overwrite becomes visible.
  DeprValueSetItem old;
  old.AsstNum = "OLD";
  old.Desc = "a long description that does not fit in place";
  old.Period = 7;
  old.DprPlan = Amount("70");
  old.SpDpKey = "S9";
  old.SpecCurrentAuto.SetByKey("S9", Amount("9"));
  old.SpecCurrentManual.GetAmountRef(0) = Amount("3");
  DeprValueSetItem item;
  item.AsstNum = "A1";
  item.Period = 2;
  item.DprPlan = Amount("12.34");
  item.SpecCurrentAuto.SetByKey("S1", Amount("1"));
  // A spare amount in the source. The copy must not take it, just as Assign does not.
  item.SpecAccumulated.GetAmountRef(0) = Amount("5");

  CKXDeprValueSet recycled;
  ASSERT_TRUE(recycled.AddItem(old, false));
  ASSERT_TRUE(recycled.AddItem(old, false));
  // The count drops to zero, but the next AddItem may fill one of the old slices again.
  recycled.Recycle();
  EXPECT_EQ(recycled.GetCount(), 0);
  ASSERT_TRUE(recycled.AddItem(item, true));
  CKXDeprValueSet fresh;
  ASSERT_TRUE(fresh.AddItem(item, true));

  ASSERT_EQ(recycled.GetCount(), 1);
  DeprValueSetItem& got = recycled.GetItem(0);
  const DeprValueSetItem& want = fresh.GetItem(0);
  EXPECT_EQ(got.AsstNum, want.AsstNum);
  EXPECT_EQ(got.Desc, "");
  EXPECT_EQ(got.Period, 2);
  EXPECT_EQ(got.DprPlan, want.DprPlan);
  EXPECT_EQ(got.SpDpKey, "");
  EXPECT_EQ(got.SpecCurrentAuto.GetByKey(std::string("S1")), Amount("1"));
  EXPECT_EQ(got.SpecCurrentAuto.GetByKey(std::string("S9")), CNQCurrency());
  // Neither the 3 left in the old slice nor the 5 in the added item may turn up as a spare amount.
  for (CKXSpecDeprValue* record : {&got.SpecAccumulated, &got.SpecPreviousAuto,
                                   &got.SpecCurrentAuto, &got.SpecCurrentManual}) {
    EXPECT_EQ(record->GetAmountRef(0), CNQCurrency());
  }
}

class DeprValueSetYearTest : public depreciation_test::DepreciationCompanyTest {};

TEST_F(DeprValueSetYearTest, SplitsKeepTheDateChainWhateverTheArrayOrder) {
  const CboFisYear year("2024", company_);
  ASSERT_TRUE(year.IsLoaded());
  CKXDeprValueSet set(year, 1);
  ASSERT_EQ(set.GetCount(), 1);
  EXPECT_EQ(set.GetItem(0).YearDays, 366);
  EXPECT_EQ(set.GetItem(0).Periods, 12);
  EXPECT_EQ(set.GetItem(0).YearPeriods, 12);
  EXPECT_EQ(set.GetItem(0).FisYear, "2024");
  set.GetItem(0).APCAcc = Amount("1000");
  set.GetItem(0).DprPlan = Amount("99");

  // A date on which a slice already begins creates nothing and returns that slice's index; a date
  // outside the year returns -1.
  EXPECT_EQ(set.SplitAt(Day(2024, 1, 1)), 0);
  EXPECT_EQ(set.SplitAt(Day(2025, 1, 1)), -1);
  // The new slice gets index 1. The twelve periods are divided into 3 and 9, while YearDays stays
  // 366 in both parts because it describes the year, not the slice.
  ASSERT_EQ(set.SplitAt(Day(2024, 4, 1)), 1);
  EXPECT_EQ(set.GetItem(0).To, Day(2024, 3, 31));
  EXPECT_EQ(set.GetItem(0).Periods, 3);
  EXPECT_EQ(set.GetItem(1).From, Day(2024, 4, 1));
  EXPECT_EQ(set.GetItem(1).To, Day(2024, 12, 31));
  EXPECT_EQ(set.GetItem(1).Periods, 9);
  EXPECT_EQ(set.GetItem(1).YearDays, 366);
  // Opening values such as APCAcc are copied to the later part, but the plan is not: the 99 stays
  // with the first slice, otherwise the year would count it twice.
  EXPECT_EQ(set.GetItem(1).APCAcc, Amount("1000"));
  EXPECT_TRUE(set.GetItem(1).DprPlan.IsZero());
  EXPECT_EQ(set.SplitAt(Day(2024, 4, 1)), 1);  // begins there already
  EXPECT_EQ(set.GetCount(), 2);

  // A split of the first slice appends its later part behind the year's end.
  ASSERT_EQ(set.SplitAt(Day(2024, 2, 1)), 2);
  // The array now holds Jan, Apr-Dec, Feb-Mar. The date chain is therefore 0, 2, 1, and -1 ends
  // it.
  EXPECT_EQ(set.GetFirstIndex(), 0);
  EXPECT_EQ(set.GetNextIndex(0), 2);
  EXPECT_EQ(set.GetNextIndex(2), 1);
  EXPECT_EQ(set.GetNextIndex(1), -1);
  EXPECT_EQ(set.GetItem(0).Periods, 1);
  EXPECT_EQ(set.GetItem(2).Periods, 2);
  EXPECT_EQ(set.FindContaining(Day(2024, 3, 15)), 2);

  set.Log();
  // The slice covers January only, hence 01 of 12 periods. The asset number is empty and the
  // period 0 because nothing has set them.
  EXPECT_NE(Log().find("[, 00/2024, 1]: From=2024-01-01 To=2024-01-31 (01/12), Start=, TUL=0"),
            std::string::npos)
      << Log();
  EXPECT_NE(Log().find("APCAcc=1000, DprAcc=0, APCNew=0"), std::string::npos);
  EXPECT_NE(Log().find("DprPlan=99 (Acc=0, New=0), DprPlanPrv=0 (Acc=0, New=0)DprManAcc=0/0/0"),
            std::string::npos);
  EXPECT_NE(Log().find("SpecDepr[Current/Manual] = (=0, =0, =0)"), std::string::npos);
}

TEST_F(DeprValueSetYearTest, YearTotalsTakeTheEndOfTheSliceThatEndsTheYear) {
  const CboFisYear year("2024", company_);
  CKXDeprValueSetByYear years;
  CKXDeprValueSet* set = years.addItem(year, 1);
  ASSERT_NE(set, nullptr);
  // July is split off before April so that the slice ending the year lands at index 1, not at the
  // end of the array. Code that took the last array element would read 800 instead of 700 below.
  set->SplitAt(Day(2024, 7, 1));  // 1: Jul-Dec
  set->SplitAt(Day(2024, 4, 1));  // 2: Apr-Jun, last in the array
  const char* plans[] = {"10", "30", "20"};
  const char* ends[] = {"900", "700", "800"};
  for (int i = 0; i < 3; ++i) {
    DeprValueSetItem& slice = set->GetItem(i);
    slice.DprPlan = Amount(plans[i]);
    slice.APCNew = Amount("1");
    slice.APCTotal = Amount(ends[i]);
    slice.NBVEnd = Amount(ends[i]) - Amount("100");
    slice.SpDpKey = i == 1 ? "S2" : "S1";
    slice.SpecCurrentAuto.SetByKey(slice.SpDpKey, Amount("2"));
    // Each slice starts from the year's accumulated special depreciation, as a split copies it.
    slice.SpecAccumulated.SetByKey("S1", Amount("50"));
    slice.SpecAccumulated.SetByKey("S2", Amount("7"));
  }
  EXPECT_EQ(years.GetItemCountByYear("2024"), 3);
  EXPECT_EQ(years.GetItemCountByYear("2023"), 0);
  EXPECT_EQ(years.GetItemByYear("2023", 0), nullptr);

  // The totals are written into slice 0, which then spans the whole year and overlaps the others.
  // From here on its amounts are no longer those of January to March.
  EXPECT_EQ(years.accumulateYearValues(), 0);
  const DeprValueSetItem& total = years.GetItem(0, 0);
  EXPECT_EQ(total.To, Day(2024, 12, 31));
  // End values are taken over from the July slice, not added up: 700 and 700 - 100 = 600.
  // Movements are summed: the plan is 10 + 30 + 20 = 60.
  EXPECT_EQ(total.APCTotal, Amount("700"));
  EXPECT_EQ(total.NBVEnd, Amount("600"));
  EXPECT_EQ(total.SpDpKey, "S2");
  EXPECT_EQ(total.DprPlan, Amount("60"));
  EXPECT_EQ(total.APCNew, Amount("3"));
  // Slices 0 and 2 carry S1 with 2 each, and slice 1 carries S2 with 2.
  EXPECT_EQ(total.SpecCurrentAuto.GetByKey(std::string("S1")), Amount("4"));
  EXPECT_EQ(total.SpecCurrentAuto.GetByKey(std::string("S2")), Amount("2"));
  // The accumulated special depreciation stays the year's start, whatever the later slices' keys.
  EXPECT_EQ(total.SpecAccumulated.GetTotal(), Amount("57"));
  EXPECT_EQ(years.GetItem(0, 2).To, Day(2024, 6, 30));  // later slices unchanged

  // A year of one slice stays as it is.
  CKXDeprValueSetByYear single;
  // The 5 must not be added to itself when the first slice is also the last one.
  single.addItem(year, 1)->GetItem(0).DprPlan = Amount("5");
  single.accumulateYearValues();
  EXPECT_EQ(single.GetItem(0, 0).DprPlan, Amount("5"));
  EXPECT_EQ(single.GetItem(0, 0).To, Day(2024, 12, 31));
}

// The fields a computation reads and writes of a slice, the spare special amounts included.
std::string Described(const DeprValueSetItem& s) {
  std::string text = s.AsstNum + "|" + std::to_string(s.DprArID) + "|" + s.FisYear + "|" +
                     s.From.GetDateAsBSTR_ISO8601() + "|" + s.To.GetDateAsBSTR_ISO8601() + "|" +
                     std::to_string(s.Periods) + "|" + std::to_string(s.YearPeriods) + "|" +
                     std::to_string(s.YearDays) + "|" + std::to_string(s.TUL) + "|" + s.DprTypID +
                     "|" + s.SpDpKey + "|" + (s.RetmTotal ? "R" : "-");
  for (const CNQCurrency* amount : {&s.APCAcc, &s.DprAcc, &s.APCNew, &s.DprPlan, &s.NBVEnd})
    text += "|" + amount->ToBSTR();
  // Index 0 brings the spare amount into the text, next to the three slots.
  for (const CKXSpecDeprValue* record : {&s.SpecAccumulated, &s.SpecPreviousAuto,
                                         &s.SpecCurrentAuto, &s.SpecCurrentManual})
    for (int n = 0; n <= 3; ++n) text += "|" + record->GetKey(n) + "=" + record->GetAmount(n).ToBSTR();
  return text;
}

TEST_F(DeprValueSetYearTest, RecycledYearsStartAsNewOnes) {
  const CboFisYear year("2024", company_);
  CKXDeprValueSetByYear years;
  // Two areas with two slices each leave several used sets and slices behind for the recycled
  // container to draw on.
  for (long area : {1L, 2L}) {
    CKXDeprValueSet* set = years.addItem(year, area);
    ASSERT_NE(set, nullptr);
    set->SplitAt(Day(2024, 7, 1));
    for (int i = 0; i < set->GetCount(); ++i) {
      DeprValueSetItem& slice = set->GetItem(i);
      slice.AsstNum = "A1";
      slice.TUL = 60;
      slice.DprTypID = "LIN";
      slice.SpDpKey = "S1";
      slice.RetmTotal = true;
      slice.APCAcc = slice.DprPlan = slice.NBVEnd = Amount("7");
      slice.SpecCurrentAuto.SetByKey("S1", Amount("2"));
      slice.SpecCurrentAuto.GetAmountRef(0) = Amount("3");  // the spare amount
    }
  }
  years.Recycle();
  EXPECT_EQ(years.GetCount(), 0);
  // Each year and slice as a new set of the year gives it, also a slice added by a split.
  CKXDeprValueSet* recycled = years.addItem(year, 3);
  ASSERT_NE(recycled, nullptr);
  ASSERT_EQ(years.GetCount(), 1);
  CKXDeprValueSet fresh(year, 3);
  ASSERT_EQ(recycled->GetCount(), 1);
  EXPECT_EQ(Described(recycled->GetItem(0)), Described(fresh.GetItem(0)));
  ASSERT_EQ(recycled->SplitAt(Day(2024, 4, 1)), 1);
  ASSERT_EQ(fresh.SplitAt(Day(2024, 4, 1)), 1);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Described(recycled->GetItem(i)), Described(fresh.GetItem(i)));
  // A fixed value beside the comparisons, which would also pass if both sets were wrong in the
  // same way.
  EXPECT_EQ(recycled->GetItem(0).Periods, 3);
}

TEST(DeprAmountsByKey, KeysDifferByTextCaseAreaAndPeriod) {
  EXPECT_EQ(CKXDeprKeyByPeriod(), CKXDeprKeyByPeriod("", 0, 0));
  // Reset does not restore the default key: it gives area 100 and period 1, where the default
  // constructor gives 0 and 0.
  CKXDeprKeyByPeriod reset("A1", 3, 4);
  reset.Reset();
  EXPECT_EQ(reset, CKXDeprKeyByPeriod("", 100, 1));

  DeprAmountsByKey map;
  DeprValueArray ranges;
  CKXDeprValueInTimeRange range;
  range.SetAmount(Amount("1.5"));
  ranges.Add(range);
  ranges.Add(range);
  // Add returns the index of the new entry, and FindKey later finds the entry under the same
  // index. An empty range array is accepted too.
  EXPECT_EQ(map.Add(CKXDeprKeyByPeriod("A1", 1, 3), ranges), 0);
  EXPECT_EQ(map.Add(CKXDeprKeyByPeriod("A1", 1, 4), DeprValueArray()), 1);
  EXPECT_EQ(map.FindKey(CKXDeprKeyByPeriod("A1", 1, 3)), 0);
  EXPECT_EQ(map.FindKey(CKXDeprKeyByPeriod("A1", 1, 4)), 1);
  EXPECT_EQ(map.FindKey(CKXDeprKeyByPeriod("A1", 2, 3)), -1);
  EXPECT_EQ(map.FindKey(CKXDeprKeyByPeriod("a1", 1, 3)), -1);
  // The two equal ranges are both kept, not merged into one.
  EXPECT_EQ(map.GetRangesAt(0).GetSize(), 2);
  EXPECT_EQ(map.GetRangesAt(0).GetAt(1).GetAmount(), Amount("1.5"));
  map.RemoveAll();
  EXPECT_EQ(map.GetCount(), 0);
}

}  // namespace
