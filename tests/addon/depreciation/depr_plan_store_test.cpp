/*
 * These tests run depreciation plans of fiscal year 2024 for asset P1 through a plan store and
 * compare the stored rows with amounts worked out by hand. A plan starts as slices, date ranges
 * with one planned amount each. Splitting turns the slices into one row per fiscal period, and
 * saving writes slices or period rows to the company database. The fixture supplies the loaded
 * year and the business object that a store is built on, and the tests read results back through
 * row readers of their own or plain SQL. Several tests save twice, because matching new figures
 * with existing rows is where data could be lost or doubled.
 */
#include "addon/depreciation/depr_plan_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "addon/depreciation/depreciation_fixture.h"
#include "addon/depreciation/planned_depreciation.h"
#include "addon/depreciation/posted_depreciation.h"
#include "addon/hostdata/host_fiscal_years.h"

namespace {

using depreciation_test::Amount;
using depreciation_test::Day;
using HmxUtilities::CboFisYear;

class DeprPlanStoreTest : public depreciation_test::DepreciationCompanyTest {
 protected:
  void SetUp() override {
    DepreciationCompanyTest::SetUp();
    year_ = std::make_unique<CboFisYear>("2024", company_);
    // A fatal failure here keeps the test body from running, so the tests can dereference year_
    // without checking it.
    ASSERT_TRUE(year_->IsLoaded());
    owner_ = std::make_unique<Persistence::CNQBusinessObject>(company_);
  }

  DeprValueSetItem Slice(const CNQDateTime& from, const CNQDateTime& to, const char* plan) {
    DeprValueSetItem s;
    s.AsstNum = "P1";
    s.DprArID = 1;
    s.FisYear = "2024";
    s.From = from;
    s.To = to;
    // The period count comes from the loaded year rather than from the dates alone, so Slice works
    // only after SetUp has filled year_.
    s.Periods = year_->CountPeriodsInRange(from, to);
    s.DprPlan = Amount(plan);
    return s;
  }

  // Splits with a store of its own, so the basis can differ from that of the store a test saves
  // with. A failed split is reported with EXPECT, since ASSERT cannot be used in a function that
  // returns a value; the caller then still receives the set, possibly incomplete.
  std::unique_ptr<CKXDeprValueSet> Split(const CKXDeprValueSet& plan,
                                         const std::string& basis = "MB") {
    CKXDeprPlanStore store(*owner_, basis);
    auto periods = std::make_unique<CKXDeprValueSet>();
    EXPECT_EQ(store.splitDeprValuesByPeriod(*year_, plan, *periods), S_OK) << Log();
    return periods;
  }

  // Searches by period number because the tests do not rely on row order. The pointer refers into
  // the given set, which must outlive it, and it is null for an absent period, so check the row
  // count before dereferencing.
  static const DeprValueSetItem* PeriodRow(const CKXDeprValueSet& rows, long period) {
    for (int i = 0; i < rows.GetCount(); ++i) {
      if (rows.GetItem(i).Period == period) return &rows.GetItem(i);
    }
    return nullptr;
  }

  // Opens a new reader on each call and looks at area 1 only. A missing row yields -1, an amount
  // no test expects, so the comparison fails visibly and the test does not stop.
  CNQCurrency StoredPeriod(long period, bool posted = false) {
    CKXDeprValuesPosted rows(company_, "P1", "2024");
    if (FAILED(rows.Goto(1, period))) return Amount("-1");
    return posted ? rows.GetCntr().GetOrDpAct() : rows.GetCntr().GetOrDpPlan();
  }

  std::unique_ptr<CboFisYear> year_;
  std::unique_ptr<Persistence::CNQBusinessObject> owner_;
};

// 100.00 / 3 rounds to 33.33. Two such shares make 66.66, and the last period takes the remaining
// 33.34, so the rows still add up to the planned 100.00.
TEST_F(DeprPlanStoreTest, ThreeMonthsTakeEqualSharesAndTheLastTheRemainder) {
  CKXDeprValueSet plan;
  plan.AddItem(Slice(Day(2024, 1, 1), Day(2024, 3, 31), "100.00"), false);
  const auto split = Split(plan);
  const CKXDeprValueSet& periods = *split;
  ASSERT_EQ(periods.GetCount(), 3);
  EXPECT_EQ(PeriodRow(periods, 1)->DprPlan, Amount("33.33"));
  EXPECT_EQ(PeriodRow(periods, 2)->DprPlan, Amount("33.33"));
  EXPECT_EQ(PeriodRow(periods, 3)->DprPlan, Amount("33.34"));
  EXPECT_EQ(PeriodRow(periods, 3)->To, Day(2024, 3, 31));
}

TEST_F(DeprPlanStoreTest, ByDaysTheSharesFollowTheDaysOfEachPeriod) {
  CKXDeprValueSet plan;
  // February 2024 has 29 days, so this slice covers neither month fully.
  plan.AddItem(Slice(Day(2024, 1, 15), Day(2024, 2, 28), "100.00"), false);  // 17 + 28 days
  const auto split = Split(plan, "DB");
  const CKXDeprValueSet& periods = *split;
  ASSERT_EQ(periods.GetCount(), 2);
  // The weights are days: 100 * 17 / 45 = 37.78 after rounding, and the other 62.22 goes to
  // February. An equal split would have given 50 each.
  EXPECT_EQ(PeriodRow(periods, 1)->DprPlan, Amount("37.78"));
  EXPECT_EQ(PeriodRow(periods, 2)->DprPlan, Amount("62.22"));
  // The stored rows span whole periods.
  EXPECT_EQ(PeriodRow(periods, 1)->From, Day(2024, 1, 1));
  EXPECT_EQ(PeriodRow(periods, 2)->To, Day(2024, 2, 29));
}

// The first slice touches January to March, three periods at 10 each; the second touches March to
// December, ten periods at 10 each. On this basis a partly covered month counts as a whole one, so
// March gets 10 + 10 = 20.
TEST_F(DeprPlanStoreTest, SlicesMeetingInAPeriodMergeAndSpecialStaysInTheFirstPeriod) {
  CKXDeprValueSet plan;
  DeprValueSetItem first = Slice(Day(2024, 1, 1), Day(2024, 3, 15), "30");
  first.SpDpKey = "K1";
  first.SpecCurrentAuto.SetByKey("K1", Amount("60"));
  plan.AddItem(first, false);
  plan.AddItem(Slice(Day(2024, 3, 16), Day(2024, 12, 31), "100"), false);
  const auto split = Split(plan);
  const CKXDeprValueSet& periods = *split;
  // Twelve rows and not thirteen: both slices reach March, but their shares end up in one row.
  ASSERT_EQ(periods.GetCount(), 12);
  EXPECT_EQ(PeriodRow(periods, 3)->DprPlan, Amount("20"));
  EXPECT_EQ(PeriodRow(periods, 3)->From, Day(2024, 3, 1));
  EXPECT_EQ(PeriodRow(periods, 1)->SpecCurrentAuto.GetByKey(std::string("K1")), Amount("60"));
  // Special depreciation is not spread like the planned amount: the whole 60 stays with period 1,
  // and the following row carries neither amount nor key.
  EXPECT_EQ(PeriodRow(periods, 2)->SpecCurrentAuto.GetTotal(), CNQCurrency());
  EXPECT_EQ(PeriodRow(periods, 2)->SpDpKey, "");
}

// The range ends before it begins, so there are no days to share the amount over. Split expects
// S_OK even here: the outcome is an empty set and a log entry, not an error code.
TEST_F(DeprPlanStoreTest, ASliceWithoutDaysGivesNoRows) {
  CKXDeprValueSet plan;
  plan.AddItem(Slice(Day(2024, 3, 1), Day(2024, 2, 1), "10"), false);
  EXPECT_EQ(Split(plan)->GetCount(), 0);
  EXPECT_NE(Log().find("Total days of plan depreciation is 0"), std::string::npos);
}

TEST_F(DeprPlanStoreTest, ASmallerPlanUpdatesRowsAndKeepsPostedAmounts) {
  CKXDeprPlanStore store(*owner_, "MB");
  CKXDeprValueSet plan;
  plan.AddItem(Slice(Day(2024, 1, 1), Day(2024, 12, 31), "1200"), false);
  ASSERT_EQ(store.saveDeprValuesByPeriod("P1", *year_, *Split(plan), false), S_OK) << Log();
  {
    // Simulates a posting: the row of area 1, period 1 is loaded whole, only its posted amount is
    // changed, and it is written back. The block ends the reader's life before the next save.
    CKXDeprValuesPosted rows(company_, "P1", "2024");
    ASSERT_EQ(rows.Goto(1, 1), S_OK);
    CKXDeprValuesPostedCntr row;
    rows.GetData(row);
    row.SetOrDpAct(Amount("100"));
    rows.SetData(row);
    ASSERT_EQ(rows.Update(false), S_OK);
  }
  CKXDeprValueSet smaller;
  smaller.AddItem(Slice(Day(2024, 1, 1), Day(2024, 12, 31), "600"), false);
  ASSERT_EQ(store.saveDeprValuesByPeriod("P1", *year_, *Split(smaller), false), S_OK) << Log();
  // The plan falls from 1200 / 12 = 100 to 600 / 12 = 50 per period, while the 100 posted in
  // period 1 must survive the update.
  EXPECT_EQ(StoredPeriod(1), Amount("50"));
  EXPECT_EQ(StoredPeriod(1, true), Amount("100"));
  EXPECT_EQ(StoredPeriod(12), Amount("50"));
}

// The periods of one area are matched with that area's stored rows; the other area's stay.
TEST_F(DeprPlanStoreTest, StoringTheSecondAreaLeavesTheFirstAreasRows) {
  CKXDeprPlanStore store(*owner_, "MB");
  // Slice always fills in area 1, so the area is replaced before the slice is added and split.
  const auto save = [&](long area, const char* amount) {
    CKXDeprValueSet plan;
    DeprValueSetItem s = Slice(Day(2024, 1, 1), Day(2024, 12, 31), amount);
    s.DprArID = area;
    plan.AddItem(s, false);
    return store.saveDeprValuesByPeriod("P1", *year_, *Split(plan), false);
  };
  ASSERT_EQ(save(1, "1200"), S_OK) << Log();
  ASSERT_EQ(save(2, "2400"), S_OK) << Log();
  ASSERT_EQ(save(2, "600"), S_OK) << Log();
  CKXDeprValuesPosted rows(company_, "P1", "2024");
  int count = 0;
  for (rows.First(); !rows.EoF(); rows.Next()) ++count;
  // Two areas with twelve periods each. The third save has to reuse the second area's rows;
  // inserting again would give 36.
  EXPECT_EQ(count, 24);
  ASSERT_EQ(rows.Goto(2, 12), S_OK);
  EXPECT_EQ(rows.GetOrDpPlan(), Amount("50"));
  // StoredPeriod reads area 1, whose 1200 / 12 = 100 must be untouched by both saves of area 2.
  EXPECT_EQ(StoredPeriod(12), Amount("100"));
}

TEST_F(DeprPlanStoreTest, APeriodGivenTwiceIsStoredOnceWithItsLastFigures) {
  CKXDeprPlanStore store(*owner_, "MB");
  CKXDeprValueSet periods;
  for (const char* plan : {"100", "40"}) {
    DeprValueSetItem s = Slice(Day(2024, 1, 1), Day(2024, 1, 31), plan);
    // This set goes to the store without passing through Split, so the period number has to be set
    // by hand.
    s.Period = 1;
    periods.AddItem(s, false);
  }
  ASSERT_EQ(store.saveDeprValuesByPeriod("P1", *year_, periods, false), S_OK) << Log();
  // The later 40 replaces the earlier 100; the two are not added up to 140.
  EXPECT_EQ(StoredPeriod(1), Amount("40"));
  CKXDeprValuesPosted rows(company_, "P1", "2024");
  int count = 0;
  for (rows.First(); !rows.EoF(); rows.Next()) ++count;
  EXPECT_EQ(count, 1);
}

// Covers the path through the database: the slices are saved, read back, and then turned into
// period rows.
TEST_F(DeprPlanStoreTest, StoringAndReSplittingTheStoredPlan) {
  CKXDeprPlanStore store(*owner_, "MB");
  CKXDeprValueSet plan;
  plan.AddItem(Slice(Day(2024, 1, 1), Day(2024, 6, 30), "600"), false);
  plan.AddItem(Slice(Day(2024, 7, 1), Day(2024, 12, 31), "1200"), false);
  ASSERT_EQ(store.savePlanDeprValuesByYear("P1", *year_, 1, plan), S_OK) << Log();
  CKXDeprValueSet stored;
  ASSERT_EQ(store.GetPlannedDeprValues("P1", *year_, stored), S_OK);
  ASSERT_EQ(stored.GetCount(), 2);
  // No plan is passed in, so the periods must come from the stored slices: 600 over six months
  // gives 100, and 1200 over the other six gives 200.
  ASSERT_EQ(store.UpdatePlanDepr("P1", *year_, false), S_OK) << Log();
  EXPECT_EQ(StoredPeriod(6), Amount("100"));
  EXPECT_EQ(StoredPeriod(7), Amount("200"));
}

TEST_F(DeprPlanStoreTest, AFailedRowKeepsTheStoredPlan) {
  CKXDeprPlanStore store(*owner_, "MB");
  CKXDeprValueSet plan;
  plan.AddItem(Slice(Day(2024, 1, 1), Day(2024, 12, 31), "1200"), false);
  ASSERT_EQ(store.savePlanDeprValuesByYear("P1", *year_, 1, plan), S_OK) << Log();
  CKXDeprValueSet twice;  // the second row has the first one's key
  twice.AddItem(Slice(Day(2024, 1, 1), Day(2024, 12, 31), "500"), false);
  twice.AddItem(Slice(Day(2024, 1, 1), Day(2024, 12, 31), "700"), false);
  // The save must fail as a whole. Neither 500 nor 700 may replace the stored 1200, even though
  // the first of the two slices would be valid alone.
  EXPECT_LT(store.savePlanDeprValuesByYear("P1", *year_, 1, twice), 0);
  CKXDeprValueSet stored;
  ASSERT_EQ(store.GetPlannedDeprValues("P1", *year_, stored), S_OK);
  ASSERT_EQ(stored.GetCount(), 1);
  EXPECT_EQ(stored.GetItem(0).DprPlan, Amount("1200"));
}

// A plan stored again writes only what changed: an equal slice stays the row it was (no
// write), a changed one is updated in place, a dropped one removed, a new one added; the
// other area's slices stay.
TEST_F(DeprPlanStoreTest, StoringAPlanAgainWritesOnlyTheSlicesThatChanged) {
  CKXDeprPlanStore store(*owner_, "MB");
  const auto plan = [&](long area, std::initializer_list<DeprValueSetItem> slices) {
    auto set = std::make_unique<CKXDeprValueSet>();
    // Each slice is taken by value, so setting the area leaves the shared january, spring and
    // summer untouched for later calls.
    for (DeprValueSetItem s : slices) {
      s.DprArID = area;
      set->AddItem(s, false);
    }
    return set;
  };
  const DeprValueSetItem january = Slice(Day(2024, 1, 1), Day(2024, 1, 31), "10");
  const DeprValueSetItem spring = Slice(Day(2024, 2, 1), Day(2024, 5, 31), "40");
  const DeprValueSetItem summer = Slice(Day(2024, 6, 1), Day(2024, 12, 31), "70");
  ASSERT_EQ(store.savePlanDeprValuesByYear("P1", *year_, 1, *plan(1, {january, spring, summer})),
            S_OK)
      << Log();
  ASSERT_EQ(store.savePlanDeprValuesByYear("P1", *year_, 2, *plan(2, {january})), S_OK) << Log();
  // Finds a slice's row by area and start date. Comparing its Code before and after a save shows
  // whether the row was kept or deleted and inserted anew.
  const auto codeOf = [&](long area, const char* from) {
    return Scalar("SELECT Code FROM \"@KX_ODPVN\" WHERE U_DprArID = " + std::to_string(area) +
                  " AND U_RefFrom = '" + from + "'");
  };
  const std::string januaryCode = codeOf(1, "20240101");
  const std::string springCode = codeOf(1, "20240201");
  // The triggers log one entry per row written to the slice table. They are created after the
  // first saves, so the log covers just the saves that follow.
  Exec("CREATE TABLE slice_writes (kind TEXT)");
  for (const char* kind : {"INSERT", "UPDATE", "DELETE"}) {
    Exec(std::string("CREATE TRIGGER slice_") + kind + " AFTER " + kind +
         " ON \"@KX_ODPVN\" BEGIN INSERT INTO slice_writes VALUES ('" + kind + "'); END");
  }
  ASSERT_EQ(store.savePlanDeprValuesByYear("P1", *year_, 1, *plan(1, {january, spring, summer})),
            S_OK)
      << Log();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM slice_writes"), 0);

  // Starts on 1 February like spring, so it is matched with that row and updated. Summer's start
  // date no longer occurs and its row is deleted, while autumn's is new and is inserted.
  DeprValueSetItem longerSpring = Slice(Day(2024, 2, 1), Day(2024, 9, 30), "80");
  DeprValueSetItem autumn = Slice(Day(2024, 10, 1), Day(2024, 12, 31), "30");
  ASSERT_EQ(
      store.savePlanDeprValuesByYear("P1", *year_, 1, *plan(1, {january, longerSpring, autumn})),
      S_OK)
      << Log();
  // Sorting by kind keeps the expectation independent of the order in which the store writes.
  // January adds no entry, being unchanged.
  EXPECT_EQ(Scalar("SELECT group_concat(kind, ' ') FROM (SELECT kind FROM slice_writes ORDER BY "
                   "kind)"),
            "DELETE INSERT UPDATE");
  EXPECT_EQ(codeOf(1, "20240101"), januaryCode);
  EXPECT_EQ(codeOf(1, "20240201"), springCode);
  CKXDeprValueSet stored;
  ASSERT_EQ(store.GetPlannedDeprValues("P1", *year_, stored), S_OK);
  // Three slices of area 1 followed by the one of area 2, which the saves for area 1 must not
  // remove.
  ASSERT_EQ(stored.GetCount(), 4);
  EXPECT_EQ(stored.GetItem(1).To, Day(2024, 9, 30));
  EXPECT_EQ(stored.GetItem(1).DprPlan, Amount("80"));
  EXPECT_EQ(stored.GetItem(2).From, Day(2024, 10, 1));
  EXPECT_EQ(stored.GetItem(3).DprArID, 2);
}

// An area's slices and its periods are stored together: periods that cannot be written leave
// no slices behind.
TEST_F(DeprPlanStoreTest, PeriodsThatFailLeaveNoSlicesOfTheArea) {
  CKXDeprValueSetByYear result;
  // The new set already holds one slice, so the test completes that slice instead of adding
  // another.
  CKXDeprValueSet* slices = result.addItem(*year_, 1);
  ASSERT_NE(slices, nullptr);
  ASSERT_EQ(slices->GetCount(), 1);
  slices->GetItem(0).AsstNum = "P1";
  slices->GetItem(0).FisYear = "2024";
  slices->GetItem(0).DprPlan = Amount("1200");
  // Blocks inserts into the period table alone. The slice table stays writable, so slices left
  // behind would show up in the count below.
  Exec("CREATE TRIGGER no_periods BEFORE INSERT ON \"@KX_ODPV\" BEGIN SELECT RAISE(ABORT, "
       "'periods refused'); END");
  CKXDeprPlanStore store(*owner_, "MB");
  EXPECT_LT(store.SaveDeprByArea("P1", *year_, 1, result, false), 0);
  CKXDeprValueSet stored;
  ASSERT_EQ(store.GetPlannedDeprValues("P1", *year_, stored), S_OK);
  EXPECT_EQ(stored.GetCount(), 0);
  Exec("DROP TRIGGER no_periods");
  // The same result is saved again once the trigger is gone, which shows that the failed attempt
  // left nothing in the way. Each period then holds 1200 / 12 = 100.
  ASSERT_EQ(store.SaveDeprByArea("P1", *year_, 1, result, false), S_OK) << Log();
  ASSERT_EQ(store.GetPlannedDeprValues("P1", *year_, stored), S_OK);
  EXPECT_EQ(stored.GetCount(), 1);
  EXPECT_EQ(StoredPeriod(12), Amount("100"));
}

}  // namespace
