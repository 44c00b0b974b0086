/*
 * These tests check how an asset's fiscal year is cut into depreciation slices and which slice
 * each transaction's amounts land in. A set begins with a slice from 1 January; Init fills in
 * opening values and cuts where the useful life ends, then Run applies the collected transaction
 * items in one pass: posted, transfers or virtual. Slices are looked up by start date, so a wrong
 * cut shows up as a missing slice. Init must come before Run, and because the set and the item
 * list persist between calls, tests that loop over cases rebuild or clear them.
 */
#include "addon/depreciation/depr_slices.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "addon/assets/asset_parameters.h"
#include "addon/assets/asset_year_values.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/depreciation/depreciation_fixture.h"
#include "addon/hostdata/host_fiscal_years.h"

namespace {

using depreciation_test::Amount;
using depreciation_test::Day;
using HmxUtilities::CboFisYear;
using Pass = CKXDeprSlices::Pass;

class DeprSlicesTest : public depreciation_test::DepreciationCompanyTest {
 protected:
  void SetUp() override {
    DepreciationCompanyTest::SetUp();
    year_ = std::make_unique<CboFisYear>("2024", company_);
    ASSERT_TRUE(year_->IsLoaded());
    set_ = std::make_unique<CKXDeprValueSet>(*year_, 1);
    type_.Clear();
    type_.SetDprTypID("SL");
    type_.SetDpMethID(2);
  }

  // Builds a new object per call, so nothing carries over between Init and Run except the set
  // itself. The lookup for a second depreciation type reads special_ when it is called, so a test
  // may fill special_ at any point before Run; other ids give null.
  CKXDeprSlices Slices(const std::string& deprCalc = "MB") {
    KXDeprSliceContext context;
    context.AsstNum = "A1";
    context.CapDate = Day(2024, 3, 1);
    context.DeprCalc = deprCalc;
    context.SecondType = [this](const std::string& id) -> const CKXDeprTypesCntr* {
      return id == special_.GetDprTypID() ? &special_ : nullptr;
    };
    return CKXDeprSlices(context);
  }

  // Opens with a cost of 1200 and accumulated depreciation of 100 ordinary and 20 unplanned. The
  // result is 0 on success and 1 for a warning. Life is given in months.
  long Init(const CNQDateTime& start, long life, const std::string& deprCalc = "MB") {
    CKXFixedAssetsCntrParams params;
    params.SetDprDate(start);
    params.SetUseLife(life);
    params.SetDprTypID("SL");
    CKXFixedAssetsCntrValuesEx values;
    values.SetAPC(Amount("1200"));
    values.SetOrDpAcc(Amount("100"));
    values.SetUnDpAcc(Amount("20"));
    return Slices(deprCalc).DeprValuesInit(*set_, &params, &values);
  }

  // Creates an item that matches the set's area and year; tests then change single fields through
  // the returned reference. That reference survives further calls, since the items are held by
  // pointer, but not items_.clear(). Numbers follow the order of adding: D1, D2 and so on.
  CKXTransactionLineItemCntr& Add(long type, const CNQDateTime& posted, const char* apc = "0") {
    auto item = std::make_unique<CKXTransactionLineItemCntr>();
    item->SetDocNum("D" + std::to_string(items_.size() + 1));
    item->SetDprArID(1);
    item->SetFisYear("2024");
    item->SetTrnsID(type);
    item->SetPostDate(posted);
    item->SetRetirDat(posted);
    item->SetAPC(Amount(apc));
    items_.push_back(std::move(item));
    return *items_.back();
  }

  // Hands over all collected items each time. An item stays in the list after a run, so a second
  // Run applies it again unless the list was cleared.
  void Run(Pass pass, const std::string& deprCalc = "MB") {
    std::vector<const CKXTransactionLineItemCntr*> items;
    for (const auto& item : items_) items.push_back(item.get());
    EXPECT_EQ(Slices(deprCalc).ProcessItems(pass, items, type_, *year_, 1, *set_), S_OK);
  }

  // Falls back to the first slice when no slice starts on the date: the failure is recorded and
  // the test goes on without a negative index. The set must hold at least one slice.
  DeprValueSetItem& At(const CNQDateTime& from) {
    const int i = set_->FindByFrom(from);
    EXPECT_GE(i, 0) << from.GetDateAsBSTR_ISO8601();
    return set_->GetItem(i < 0 ? 0 : i);
  }

  std::unique_ptr<CboFisYear> year_;
  std::unique_ptr<CKXDeprValueSet> set_;
  CKXDeprTypesCntr type_;
  CKXDeprTypesCntr special_;
  std::vector<std::unique_ptr<CKXTransactionLineItemCntr>> items_;
};

// Six months from 1 April end on 30 September, which is 30+31+30+31+31+30 = 183 days, so the
// second slice starts on 1 October. Accumulated depreciation is 100 + 20 = 120.
TEST_F(DeprSlicesTest, InitFillsTheFirstSliceAndCutsWhereTheLifeEnds) {
  ASSERT_EQ(Init(Day(2024, 4, 1), 6), 0);
  ASSERT_EQ(set_->GetCount(), 2);
  const DeprValueSetItem& first = At(Day(2024, 1, 1));
  EXPECT_EQ(first.APCAcc, Amount("1200"));
  EXPECT_EQ(first.DprAcc, Amount("120"));
  EXPECT_EQ(first.TUL_Days, 183);
  EXPECT_EQ(first.RL, 6);
  // The first slice begins before depreciation starts, so it has no used years yet and its full
  // life of 6 remains.
  EXPECT_EQ(first.UY, 0);
  EXPECT_EQ(At(Day(2024, 10, 1)).To, Day(2024, 12, 31));
}

// Sixty months from January 2015 ran out at the end of 2019, so 2024 stays one slice. The
// remaining life is 0 rather than negative, and this counts as success with a log entry. Used
// years run from 2015 to 2024, both included: 10.
TEST_F(DeprSlicesTest, LifeEndedInAnEarlierYearLeavesNothingToCut) {
  ASSERT_EQ(Init(Day(2015, 1, 1), 60), 0);
  ASSERT_EQ(set_->GetCount(), 1);
  const DeprValueSetItem& s = set_->GetItem(0);
  EXPECT_EQ(s.RL, 0);
  EXPECT_EQ(s.RL_Days, 0);
  EXPECT_EQ(s.UY, 10);
  EXPECT_NE(Log().find("Remaining Lif is 0"), std::string::npos);
}

TEST_F(DeprSlicesTest, UsedYearsCountTheYearOfTheStartAsOne) {
  DeprValueSetItem s;
  s.YearFrom = Day(2024, 1, 1);
  s.YearTo = Day(2024, 12, 31);
  struct Case {
    CNQDateTime start;
    long years;
  };
  // Calendar years are counted regardless of the day: a start on 15 December 2022 gives 2024 -
  // 2022 + 1 = 3. An empty start, or one after the year, gives 0.
  const Case cases[] = {{CNQDateTime(), 0},     {Day(2024, 1, 1), 1},   {Day(2024, 7, 1), 1},
                        {Day(2025, 1, 1), 0},   {Day(2023, 1, 1), 2},   {Day(2022, 7, 1), 3},
                        {Day(2023, 12, 31), 2}, {Day(2022, 12, 15), 3}, {Day(2023, 1, 15), 2}};
  for (const Case& c : cases) {
    s.Start = c.start;
    EXPECT_EQ(CKXDeprSlices::calcUsedYears(s), c.years) << c.start.GetDateAsBSTR_ISO8601();
  }
}

// One asset's slices answer each slice by its own dates and life, whatever they answered before.
TEST_F(DeprSlicesTest, RemainingLifeFollowsEachChangeOfTheSlice) {
  const CKXDeprSlices kept = Slices();
  DeprValueSetItem s;
  s.From = s.YearFrom = Day(2024, 1, 1);
  s.YearTo = Day(2024, 12, 31);
  s.Start = Day(2022, 12, 15);
  s.TUL = 60;
  // The changes add up, because each one is applied to the slice as the previous step left it. The
  // first changes nothing and serves as the baseline.
  const auto change = std::to_array<std::function<void(DeprValueSetItem&)>>({
      [](DeprValueSetItem&) {},
      [](DeprValueSetItem& x) { x.From = Day(2024, 7, 1); },
      [](DeprValueSetItem& x) { x.TUL = 12; },
      [](DeprValueSetItem& x) { x.Start = Day(2024, 9, 1); },
      [](DeprValueSetItem& x) { x.From = x.YearFrom; },
      [](DeprValueSetItem& x) { x.Start = Day(2020, 3, 31); },
      [](DeprValueSetItem& x) { x.YearFrom = x.From = Day(2025, 1, 1); },
      [](DeprValueSetItem& x) { x.Start = CNQDateTime(); },
  });
  for (std::size_t i = 0; i < change.size(); ++i) {
    change[i](s);
    // Copied before the calculation, so both objects get identical input. A result remembered from
    // an earlier step would make the long-lived object differ from the new one.
    DeprValueSetItem fresh = s;
    ASSERT_EQ(kept.calcRemainingLife(s), S_OK);
    ASSERT_EQ(Slices().calcRemainingLife(fresh), S_OK);
    EXPECT_EQ(std::make_tuple(s.RL, s.UY, s.RL_Days),
              std::make_tuple(fresh.RL, fresh.UY, fresh.RL_Days))
        << "change " << i;
  }
}

TEST_F(DeprSlicesTest, NoStartDateIsAWarning) {
  // A missing start date returns a positive 1, so callers testing for negative values do not treat
  // it as a failure.
  EXPECT_EQ(Init(CNQDateTime(), 60), 1);
  EXPECT_NE(Log().find("No depreciation start date specified. Asset=A1, DeprArea=1."),
            std::string::npos);
}

TEST_F(DeprSlicesTest, SubsequentAcquisitionDueDatesByProRataType) {
  struct Case {
    int rule;
    const char* deprCalc;
    CNQDateTime posted;
    CNQDateTime due;
  };
  // The rules differ in the day they pick: the next period's first day, the current period's first
  // day, or the posting day. The last applies by days only; with MB it goes back to the first of
  // the month. A next period outside the year falls back to the start of the current one, here 1
  // December.
  const Case cases[] = {
      {kxPeriodFNP, "MB", Day(2024, 12, 10), Day(2024, 12, 1)},  // next period is next year
      {kxPeriodFNP, "MB", Day(2024, 6, 10), Day(2024, 7, 1)},
      {kxPeriodFCP, "DB", Day(2024, 6, 10), Day(2024, 6, 1)},
      {kxPeriodEDB, "MB", Day(2024, 6, 15), Day(2024, 6, 1)},
      {kxPeriodEDB, "DB", Day(2024, 6, 15), Day(2024, 6, 15)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.posted.GetDateAsBSTR_ISO8601() + " " + c.deprCalc);
    // The cuts of the previous case would otherwise remain in the set and could hide a wrong due
    // date.
    set_ = std::make_unique<CKXDeprValueSet>(*year_, 1);
    items_.clear();
    Init(Day(2024, 1, 1), 60, c.deprCalc);
    type_.SetPerAcq2(kxPeriodPR);
    type_.SetSubPRTyp(c.rule);
    Add(115, c.posted, "500");
    Run(Pass::kPosted, c.deprCalc);
    EXPECT_EQ(At(c.due).APCNew, Amount("500"));
  }
}

// By days the acquisition would be due on 10 February, before depreciation begins on 1 March. It
// is moved to the start date, and the log records both dates.
TEST_F(DeprSlicesTest, AcquisitionBeforeTheStartMovesToTheStart) {
  Init(Day(2024, 3, 1), 60);
  Add(115, Day(2024, 2, 10), "800");
  type_.SetPerAcq2(kxPeriodPR);
  type_.SetSubPRTyp(kxPeriodEDB);
  Run(Pass::kPosted, "DB");
  EXPECT_EQ(At(Day(2024, 3, 1)).APCNew, Amount("800"));
  EXPECT_NE(Log().find("Due date 2024-02-10 is before depreciation start date 2024-03-01. Due "
                       "date has been overwritten."),
            std::string::npos);
}

// The slice up to the retirement date ends on 30 June and carries the mark; the retired amounts go
// to the slice starting the day after.
TEST_F(DeprSlicesTest, TotalRetirementMarksTheSliceBeforeIt) {
  Init(Day(2020, 1, 1), 120);
  CKXTransactionLineItemCntr& mid = Add(210, Day(2024, 6, 30), "-1000");
  mid.SetOrDp(Amount("300"));
  mid.SetUnDp(Amount("50"));
  Run(Pass::kPosted);
  ASSERT_EQ(set_->GetCount(), 2);
  EXPECT_EQ(At(Day(2024, 7, 1)).APCAccRetm, Amount("-1000"));
  EXPECT_EQ(At(Day(2024, 7, 1)).DprAccRetm, Amount("300"));
  const DeprValueSetItem& before = At(Day(2024, 1, 1));
  EXPECT_TRUE(before.RetmTotal);
  // The cost with its sign reversed plus both depreciation amounts: 1000 + 300 + 50 = 1350.
  // DprAccRetm above holds the ordinary 300 without the unplanned 50.
  EXPECT_EQ(before.RetmTotalNBV, Amount("1350"));
  EXPECT_FALSE(At(Day(2024, 7, 1)).RetmTotal);
}

// A retirement on the year's last day cuts no slice: the slice that ends the year is marked and
// retires it at its end, also when a later item cuts that slice.
TEST_F(DeprSlicesTest, RetirementOnTheYearsLastDayLeavesAtTheEndOfTheLastSlice) {
  Init(Day(2020, 1, 1), 120);
  type_.SetPerAcq2(kxPeriodPR);
  type_.SetSubPRTyp(kxPeriodFCP);
  // Added first, so it marks the slice while that still spans the whole year. The acquisition then
  // cuts at 1 September, and the mark has to move to the later part.
  CKXTransactionLineItemCntr& retirement = Add(240, Day(2024, 12, 31), "-400");
  retirement.SetOrDp(Amount("-150"));
  retirement.SetUnDp(Amount("-10"));
  Add(115, Day(2024, 9, 15), "500");  // due on 1 September
  Run(Pass::kPosted);
  ASSERT_EQ(set_->GetCount(), 2);
  EXPECT_TRUE(At(Day(2024, 1, 1)).APCEndRetm.IsZero());
  EXPECT_FALSE(At(Day(2024, 1, 1)).RetmPart);
  const DeprValueSetItem& last = At(Day(2024, 9, 1));
  EXPECT_EQ(last.To, Day(2024, 12, 31));
  // The following slice would start in the next year, so the amounts are kept in the separate
  // end-of-slice fields and this slice's opening retirement amounts stay zero.
  EXPECT_TRUE(last.APCAccRetm.IsZero());
  EXPECT_EQ(last.APCEndRetm, Amount("-400"));
  EXPECT_EQ(last.DprEndRetm, Amount("-150"));
  EXPECT_EQ(last.DprUnpEndRetm, Amount("-10"));
  EXPECT_TRUE(last.RetmPart);
  // 400 - 150 - 10 = 240: the depreciation amounts are negative here and reduce the value.
  EXPECT_EQ(last.RetmPartNBV, Amount("240"));
}

// An item applied after a total retirement that cuts the marked slice earlier (a posted one
// whose document number sorts after the retirement's, or a forecast's virtual item) leaves the
// mark on the part that ends the day before the retirement.
TEST_F(DeprSlicesTest, TotalRetirementMarkStaysOnThePartEndingBeforeIt) {
  for (const Pass acquisitionPass : {Pass::kPosted, Pass::kVirtual}) {
    SCOPED_TRACE(acquisitionPass == Pass::kPosted ? "posted" : "virtual");
    set_ = std::make_unique<CKXDeprValueSet>(*year_, 1);
    items_.clear();
    Init(Day(2020, 1, 1), 120);
    type_.SetPerAcq2(kxPeriodPR);
    type_.SetSubPRTyp(kxPeriodFCP);
    CKXTransactionLineItemCntr& retirement = Add(210, Day(2024, 5, 10), "-1000");
    retirement.SetOrDp(Amount("300"));
    // The retirement has to be applied in the posted pass first. Clearing the list then leaves the
    // acquisition as the sole item of the virtual pass, so the retirement is not applied twice.
    if (acquisitionPass == Pass::kVirtual) {
      Run(Pass::kPosted);
      items_.clear();
    }
    Add(115, Day(2024, 3, 15), "500");  // due on 1 March
    Run(acquisitionPass);
    // The parts run from 1 January to 29 February, 1 March to 10 May, and 11 May to 31 December.
    // The middle one must hold the mark with 1000 + 300 = 1300.
    ASSERT_EQ(set_->GetCount(), 3);
    EXPECT_FALSE(At(Day(2024, 1, 1)).RetmTotal);
    EXPECT_TRUE(At(Day(2024, 1, 1)).RetmTotalNBV.IsZero());
    const DeprValueSetItem& before = At(Day(2024, 3, 1));
    EXPECT_EQ(before.To, Day(2024, 5, 10));
    EXPECT_TRUE(before.RetmTotal);
    EXPECT_EQ(before.RetmTotalNBV, Amount("1300"));
    EXPECT_FALSE(At(Day(2024, 5, 11)).RetmTotal);
  }
}

TEST_F(DeprSlicesTest, TransferOnOneDateForGiverAndReceiver) {
  Init(Day(2020, 1, 1), 120);
  CKXTransactionLineItemCntr& give = Add(310, Day(2024, 5, 15), "-700");
  give.SetOrDp(Amount("200"));
  Run(Pass::kPosted);
  // A transfer takes effect on its own date, unlike a retirement, which takes effect on the day
  // after.
  EXPECT_EQ(At(Day(2024, 5, 15)).APCAccTrns, Amount("-700"));
  EXPECT_EQ(At(Day(2024, 5, 15)).DprAccTrns, Amount("200"));

  // Only the set is replaced. The item stays in the list on purpose, so the same transfer is now
  // seen from the receiver's side.
  set_ = std::make_unique<CKXDeprValueSet>(*year_, 1);
  Init(Day(2024, 3, 1), 120);
  Run(Pass::kTransfers);  // the receiver: at its start, amounts negated
  EXPECT_EQ(At(Day(2024, 3, 1)).APCAccTrns, Amount("700"));
  EXPECT_EQ(At(Day(2024, 3, 1)).DprAccTrns, Amount("-200"));
  // The receiver takes the amounts at its own start on 1 March, so the transfer's date must not
  // cut its year.
  EXPECT_EQ(set_->FindByFrom(Day(2024, 5, 15)), -1);
}

TEST_F(DeprSlicesTest, ManualDepreciationReachesEverySliceAndLaterSplits) {
  Init(Day(2020, 1, 1), 120);
  Add(410, Day(2024, 2, 1)).SetOrDp(Amount("30"));
  Add(410, Day(2024, 4, 1)).SetOrDp(Amount("12"));
  special_.Clear();
  special_.SetDprTypID("SP");
  // This flag sends the special amount to DprManSpcDec; DprManSpc must then stay zero.
  special_.SetmaDecBa(true);
  CKXTransactionLineItemCntr& spec = Add(430, Day(2024, 4, 1));
  spec.SetSpDp(Amount("40"));
  spec.SetSpDpKey("K1");
  spec.SetDprTypID("SP");
  Add(115, Day(2024, 9, 1), "100");  // split after the manual items: copies them
  type_.SetPerAcq2(kxPeriodPR);
  type_.SetSubPRTyp(kxPeriodEDB);
  Run(Pass::kPosted);
  // The manual items cut nothing, whatever their dates; the second slice comes from the
  // acquisition alone. Both slices show 30 + 12 = 42, since the amounts apply to the whole year.
  ASSERT_EQ(set_->GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(set_->GetItem(i).DprManOrd, Amount("42"));
    EXPECT_EQ(set_->GetItem(i).DprManSpcDec, Amount("40"));
    EXPECT_EQ(set_->GetItem(i).DprManSpc, CNQCurrency());
    EXPECT_EQ(set_->GetItem(i).SpecCurrentManual.GetByKey(std::string("K1")), Amount("40"));
  }
}

TEST_F(DeprSlicesTest, UsefulLifeChangeThenAcquisition) {
  struct Case {
    long useLifeC;
    long expected;
  };
  // The life grows from 60 to 84, so a UseLifeC of 50 moves by the same 24 to 74, whereas 0 stays
  // 0 and is not raised to 24.
  for (const Case& c : {Case{0, 0}, Case{50, 74}}) {
    SCOPED_TRACE(c.useLifeC);
    set_ = std::make_unique<CKXDeprValueSet>(*year_, 1);
    items_.clear();
    Init(Day(2022, 1, 1), 60);
    set_->GetItem(0).UseLifeC = c.useLifeC;
    Add(520, Day(2024, 3, 1)).SetUseLife(84);
    Add(115, Day(2024, 8, 20), "100");
    type_.SetPerAcq2(kxPeriodPR);
    type_.SetSubPRTyp(kxPeriodEDB);
    Run(Pass::kPosted);
    // The change of life makes no cut of its own. The acquisition is due on 1 August, and the
    // slice it splits off takes over the new life.
    ASSERT_EQ(set_->GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(set_->GetItem(i).TUL, 84);
      EXPECT_EQ(set_->GetItem(i).UseLifeC, c.expected);
    }
    EXPECT_EQ(At(Day(2024, 1, 1)).TULNew, 84);
  }
}

// Each item has exactly one reason to be skipped: cancelled, another area or another year. Had one
// been applied, there would be an extra slice or a transfer amount.
TEST_F(DeprSlicesTest, CancelledOrForeignItemsAreIgnoredByEveryPass) {
  Init(Day(2020, 1, 1), 120);
  Add(310, Day(2024, 5, 1), "100").SetCanceled(true);
  Add(310, Day(2024, 6, 1), "100").SetDprArID(2);
  Add(310, Day(2024, 7, 1), "100").SetFisYear("2023");
  for (Pass pass : {Pass::kPosted, Pass::kTransfers, Pass::kVirtual}) Run(pass);
  EXPECT_EQ(set_->GetCount(), 1);
  EXPECT_EQ(set_->GetItem(0).APCAccTrns, CNQCurrency());
}

TEST_F(DeprSlicesTest, VirtualItemsSkipParameterChanges) {
  Init(Day(2024, 1, 1), 120);
  Add(520, Day(2024, 3, 1)).SetUseLife(84);
  Add(110, Day(2024, 3, 1), "50");
  Run(Pass::kVirtual);
  // The life stays at 120 because the virtual pass passes over the 520 item, while the acquisition
  // beside it is applied. That item is posted on 1 March, yet its 50 lands in the first slice.
  EXPECT_EQ(set_->GetItem(0).TUL, 120);
  EXPECT_EQ(set_->GetItem(0).APCNew, Amount("50"));
}

}  // namespace
