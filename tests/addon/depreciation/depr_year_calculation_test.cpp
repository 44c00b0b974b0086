#include "addon/depreciation/depr_year_calculation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addon/assets/asset_documents.h"
#include "addon/assets/asset_parameters.h"
#include "addon/assets/asset_year_values.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/depreciation/depreciation_fixture.h"
#include "addon/hostdata/host_fiscal_years.h"

namespace {

using depreciation_test::Amount;
using depreciation_test::Day;
using HmxUtilities::CboFisYear;

class DeprYearCalculationTest : public depreciation_test::DepreciationCompanyTest {
 protected:
  void SetUp() override {
    DepreciationCompanyTest::SetUp();
    year_ = std::make_unique<CboFisYear>("2024", company_);
    ASSERT_TRUE(year_->IsLoaded());
    set_ = std::make_unique<CKXDeprValueSet>(*year_, 1);
    CKXDeprTypesCntr sl;
    sl.Clear();
    sl.SetDprTypID("SL");
    sl.SetDpMethID(2);
    sl.SetRounding(false);
    sl.SetsBase(kxBaseAPC);
    type_ = sl;
    normal_ = sl;
  }

  // `special`: the pool S1 at the year's start; `lifeInUse`: U_UseLifeC (0: none).
  void Prepare(const CNQDateTime& start, long life, const char* apc, const char* ordinary,
               const char* special = "0", long lifeInUse = 0) {
    CKXFixedAssetsCntrParams params;
    params.SetDprDate(start);
    params.SetUseLife(life);
    params.SetUseLifeC(lifeInUse);
    params.SetDprTypID(type_.GetDprTypID());
    CKXFixedAssetsCntrValuesEx values;
    values.SetAPC(Amount(apc));
    values.SetOrDpAcc(Amount(ordinary));
    if (Amount(special) != CNQCurrency()) {
      values.SetSpDpKey("S1");
      values.SetSpDpKey1("S1");
      values.SetSpDpAcc1(Amount(special));
    }
    ASSERT_EQ(Slices().DeprValuesInit(*set_, &params, &values), 0);
  }

  CKXTransactionLineItemCntr& Add(long type, const CNQDateTime& date, const char* apc,
                                  const char* ordinary = "0") {
    auto item = std::make_unique<CKXTransactionLineItemCntr>();
    item->SetDocNum("D");
    item->SetDprArID(1);
    item->SetFisYear(year_->GetCategory());
    item->SetTrnsID(type);
    item->SetPostDate(date);
    item->SetRetirDat(date);
    item->SetAPC(Amount(apc));
    item->SetOrDp(Amount(ordinary));
    items_.push_back(std::move(item));
    return *items_.back();
  }

  CKXDeprSlices Slices() {
    KXDeprSliceContext context;
    context.AsstNum = "A1";
    context.CapDate = Day(2024, 1, 1);
    context.SecondType = [this](const std::string& id) {
      return id == manual_.GetDprTypID() ? &manual_ : nullptr;
    };
    return CKXDeprSlices(context);
  }

  // A host year of `count` periods from `first`, each `months` months and `days` days long, the
  // last one ending on `last` when given.
  void AddHostYear(const std::string& category, const CNQDateTime& first, int count, int months,
                   int days, const CNQDateTime& last = CNQDateTime()) {
    Exec("INSERT INTO OACP (PeriodCat, Descr, SubType, PeriodNum, FinancYear) VALUES ('" +
         category + "', '" + category + "', 'M', " + std::to_string(count) + ", '" +
         first.GetDateAsBSTR() + "')");
    CNQDateTime from = first;
    for (int n = 1; n <= count; ++n) {
      CNQDateTime next = from;
      next.AddMonths(months).AddDays(days);
      CNQDateTime to = next;
      to.AddDays(-1);
      if (n == count && !last.IsNull()) to = last;
      const std::string code = "'" + category + "-" + std::to_string(n) + "'";
      const std::string dates = "'" + from.GetDateAsBSTR() + "', '" + to.GetDateAsBSTR() + "'";
      Exec(
          "INSERT INTO OFPR (AbsEntry, Code, Name, Category, SubNum, F_RefDate, T_RefDate, "
          "F_DueDate, T_DueDate, F_TaxDate, T_TaxDate, PeriodStat) VALUES (" +
          std::to_string(900 + ++host_entries_) + ", " + code + ", " + code + ", '" + category +
          "', " + std::to_string(n) + ", " + dates + ", " + dates + ", " + dates + ", 'N')");
      from = next;
    }
  }

  // A transfer the asset receives from another on `date` (the source's line item): the values
  // moved as the source's item holds them (negative), its start on the item.
  CKXTransactionLineItemCntr& Receive(const CNQDateTime& date, const char* apc,
                                      const char* ordinary, const char* special,
                                      const CNQDateTime& sourceStart, const std::string& fisYear) {
    CKXTransactionLineItemCntr& item = Add(kxTrnsPartialTransfer, date, apc, ordinary);
    item.SetFisYear(fisYear);
    item.SetAccount("A0");
    item.SetTrnfAsst("A1");
    item.SetSpDpKey("S1");
    item.SetSpDp(Amount(special));
    item.SetDprDate(sourceStart);
    received_.push_back(items_.back().get());
    return item;
  }

  // Beside 2024 (months): 2030 of quarters, 2031 of thirteen periods, 2032 from July.
  void AddOtherCalendars() {
    AddHostYear("2030", Day(2030, 1, 1), 4, 3, 0);
    AddHostYear("2031", Day(2031, 1, 1), 13, 0, 28, Day(2031, 12, 31));
    AddHostYear("2032", Day(2032, 7, 1), 12, 1, 0);
  }
  // A year and the dates a table tries in it.
  struct Calendar {
    const char* year;
    CNQDateTime start;
    CNQDateTime dates[3];  // a period's first day, a day inside one, a period's last day
  };

  long Calculate() {
    std::vector<const CKXTransactionLineItemCntr*> items;
    for (const auto& item : items_) {
      if (std::find(received_.begin(), received_.end(), item.get()) == received_.end())
        items.push_back(item.get());
    }
    const CKXDeprSlices slices = Slices();
    CKXDeprSlices::TakeSourceYears(received_, 1, *set_);
    slices.ProcessItems(CKXDeprSlices::Pass::kPosted, items, type_, *year_, 1, *set_);
    slices.ProcessItems(CKXDeprSlices::Pass::kTransfers, received_, type_, *year_, 1, *set_);
    KXDeprMethodContext methodContext;
    methodContext.AsstNum = "A1";
    methodContext.SecondType = [this](const std::string& id) -> const CKXDeprTypesCntr* {
      if (id == normal_.GetDprTypID()) return &normal_;
      return id == manual_.GetDprTypID() ? &manual_ : nullptr;
    };
    const CKXDeprMethods methods(methodContext);
    KXDeprYearContext context;
    context.DeprType = [this](const std::string& id, const std::string&) {
      return id == type_.GetDprTypID() ? &type_ : nullptr;
    };
    context.InvalidType = [this](const std::string& id, const CNQDateTime&, const CNQDateTime&) {
      invalid_.push_back(id);
    };
    CKXDeprYearCalculation calculation(methods, slices, context);
    return calculation.calcDepreciation(*set_);
  }

  // Type SP: special depreciation of pool S1 beside the normal type, 20 % of the cost in the
  // first two years and 10 % in the third, at most 50 %.
  CKXDeprTypesCntr SpecialType() const {
    CKXDeprTypesCntr special;
    special.Clear();
    special.SetDprTypID("SP");
    special.SetDpMethID(6);
    special.SetDeprTpID("S1");
    special.SetspAdDpr("SL");
    special.SetspAlDpr("SL");
    special.SetspConcP(3);
    special.SetspMaxPe(Amount("0.5"));
    special.SetMYear(0, 2);
    special.SetMPerc(0, Amount("0.2"));
    special.SetMYear(1, 1);
    special.SetMPerc(1, Amount("0.1"));
    special.SetValFrom(type_.GetValFrom());
    special.SetValTo(type_.GetValTo());
    return special;
  }

  // A slice's plan: its first day, ordinary depreciation and special depreciation of pool S1.
  struct SlicePlan {
    std::string from;
    CNQCurrency ordinary;
    CNQCurrency special;
  };
  // The slices of the set in date order.
  std::vector<SlicePlan> Plans() const {
    std::vector<SlicePlan> plans;
    for (int i = set_->GetFirstIndex(); i >= 0; i = set_->GetNextIndex(i)) {
      const DeprValueSetItem& s = set_->GetItem(i);
      plans.push_back({s.From.GetDateAsBSTR_ISO8601(), s.DprPlan,
                       s.SpecCurrentAuto.GetByKey(std::string("S1"))});
    }
    return plans;
  }
  // The plans of an asset that `prepare` sets up and gives its items, in a fresh set.
  std::vector<SlicePlan> PlansOf(const std::function<void()>& prepare) {
    set_ = std::make_unique<CKXDeprValueSet>(*year_, 1);
    items_.clear();
    received_.clear();
    prepare();
    EXPECT_EQ(Calculate(), 0);
    return Plans();
  }
  static void ExpectTwins(const std::vector<SlicePlan>& part, const std::vector<SlicePlan>& twin) {
    ASSERT_EQ(part.size(), twin.size());
    for (std::size_t i = 0; i < part.size(); ++i) {
      SCOPED_TRACE("slice from " + twin[i].from);
      EXPECT_EQ(part[i].from, twin[i].from);
      EXPECT_EQ(part[i].ordinary, twin[i].ordinary);
      EXPECT_EQ(part[i].special, twin[i].special);
    }
  }
  static CNQCurrency SpecialOf(const std::vector<SlicePlan>& plans) {
    CNQCurrency total;
    for (const SlicePlan& plan : plans) total += plan.special;
    return total;
  }

  DeprValueSetItem& At(const CNQDateTime& from) {
    const int i = set_->FindByFrom(from);
    EXPECT_GE(i, 0);
    return set_->GetItem(i < 0 ? 0 : i);
  }

  // Years of months (2024), quarters (2030) and thirteen periods (2031), and a year from July
  // (2032), the host's years of the last three added, with a period's first day, a day inside
  // one and a period's last day of each.
  std::vector<Calendar> Calendars() {
    AddOtherCalendars();
    return {
        {"2024", Day(2024, 1, 1), {Day(2024, 3, 1), Day(2024, 3, 15), Day(2024, 3, 31)}},
        {"2030", Day(2030, 1, 1), {Day(2030, 4, 1), Day(2030, 5, 15), Day(2030, 6, 30)}},
        {"2031", Day(2031, 1, 1), {Day(2031, 2, 26), Day(2031, 3, 15), Day(2031, 3, 25)}},
        {"2032", Day(2032, 7, 1), {Day(2032, 9, 1), Day(2032, 9, 15), Day(2032, 9, 30)}},
    };
  }

  // The asset of 12000 (4800 depreciated before the year) fully retired on 30 June: the first
  // half plans 1200 down to the 6000 retired, the second half has nothing left.
  void ExpectRetiredOnThirtiethOfJune() {
    ASSERT_EQ(Calculate(), 0);
    ASSERT_EQ(set_->GetCount(), 2);
    const DeprValueSetItem& before = At(Day(2024, 1, 1));
    EXPECT_EQ(before.DprPlan, Amount("1200"));
    EXPECT_EQ(before.NBVEnd, Amount("6000"));
    const DeprValueSetItem& after = At(Day(2024, 7, 1));
    EXPECT_EQ(after.APCTotal, CNQCurrency());
    EXPECT_EQ(after.DprPlan, CNQCurrency());
  }

  std::unique_ptr<CboFisYear> year_;
  std::unique_ptr<CKXDeprValueSet> set_;
  CKXDeprTypesCntr type_;
  std::vector<std::unique_ptr<CKXTransactionLineItemCntr>> items_;
  // Of items_, those the asset receives from another.
  std::vector<const CKXTransactionLineItemCntr*> received_;
  std::vector<std::string> invalid_;
  // The manual special type the slices look up: pool S2, lowering the basis.
  CKXDeprTypesCntr manual_ = [] {
    CKXDeprTypesCntr type;
    type.Clear();
    type.SetDprTypID("MAN");
    type.SetDpMethID(7);
    type.SetDeprTpID("S2");
    type.SetmaDecBa(true);
    return type;
  }();
  // The normal type beside a special one.
  CKXDeprTypesCntr normal_;
  int host_entries_ = 0;
};

TEST_F(DeprYearCalculationTest, AcquisitionInTheYearOfTheStart) {
  Prepare(Day(2024, 1, 1), 60, "0", "0");
  Add(110, Day(2024, 1, 10), "12000");
  ASSERT_EQ(Calculate(), 0);
  ASSERT_EQ(set_->GetCount(), 1);
  EXPECT_EQ(set_->GetItem(0).DprPlan, Amount("2400"));
  EXPECT_EQ(set_->GetItem(0).NBVEnd, Amount("9600"));
  EXPECT_EQ(set_->GetItem(0).UY, 1);
  EXPECT_TRUE(invalid_.empty());
}

TEST_F(DeprYearCalculationTest, SlicesCarryThePlanSoFar) {
  Prepare(Day(2022, 1, 1), 60, "12000", "4800");
  type_.SetPerAcq2(kxPeriodPR);
  type_.SetSubPRTyp(kxPeriodEDB);
  Add(115, Day(2024, 7, 1), "6000");
  ASSERT_EQ(Calculate(), 0);
  ASSERT_EQ(set_->GetCount(), 2);
  const DeprValueSetItem& first = At(Day(2024, 1, 1));
  const DeprValueSetItem& second = At(Day(2024, 7, 1));
  EXPECT_EQ(first.DprPlan, Amount("1200"));  // 12000 x 6 / 12 x 12 / 60
  EXPECT_EQ(second.DprPlanPrv, Amount("1200"));
  EXPECT_EQ(second.APCTotal, Amount("18000"));
  EXPECT_EQ(second.DprPlan, Amount("1800"));
  EXPECT_EQ(second.NBVEnd, Amount("18000") - Amount("4800") - Amount("3000"));
}

// A total retirement mid-year: the slice before it plans the book value down to the retired
// one, once; the slice after it has no APC left.
TEST_F(DeprYearCalculationTest, TotalRetirementMidYear) {
  Prepare(Day(2022, 1, 1), 60, "12000", "4800");
  Add(210, Day(2024, 6, 30), "-12000", "-6000");
  ExpectRetiredOnThirtiethOfJune();
}

// A partial and a total retirement with one retirement date: together they take the book value
// of that date, so the slice before them plans down to the sum of both, whichever of the two
// items comes first.
TEST_F(DeprYearCalculationTest, PartialAndTotalRetirementOnOneDate) {
  for (const bool partialFirst : {true, false}) {
    SCOPED_TRACE(partialFirst ? "partial first" : "total first");
    set_ = std::make_unique<CKXDeprValueSet>(*year_, 1);
    items_.clear();
    Prepare(Day(2022, 1, 1), 60, "12000", "4800");
    if (partialFirst) Add(240, Day(2024, 6, 30), "-3000", "-1500");
    Add(220, Day(2024, 6, 30), "-9000", "-4500");
    if (!partialFirst) Add(240, Day(2024, 6, 30), "-3000", "-1500");
    ExpectRetiredOnThirtiethOfJune();
  }
}

// A retirement posted in the year leaves the year's end values on any retirement date: a
// period's first day, a day inside a period, the year's last day (up to which the asset
// depreciates, so the plan runs the whole year), the last day of the year before. On the
// year's last day a total retirement plans the book value down to the retired one (5,000.00 of
// 7,200.00) and leaves nothing; a partial one leaves the rest after a whole year's plan.
TEST_F(DeprYearCalculationTest, ARetirementLeavesTheYearsEndValuesOnAnyDateOfTheYear) {
  struct Case {
    const char* name;
    long type;
    CNQDateTime date;
    const char* apc;
    const char* ordinary;
    const char* apcEnd;
    const char* plan;    // of the year; null: not checked
    const char* nbvEnd;  // null: not checked
  };
  const Case cases[] = {
      {"a period's first day", 240, Day(2024, 10, 1), "-3000", "-1500", "9000", nullptr, nullptr},
      {"inside a period", 240, Day(2024, 11, 15), "-3000", "-1500", "9000", nullptr, nullptr},
      {"the year's last day", 240, Day(2024, 12, 31), "-3000", "-1500", "9000", "2400", "3300"},
      {"the year before's last day", 240, Day(2023, 12, 31), "-3000", "-1200", "9000", "1800",
       "3600"},
      {"a total retirement on the year's last day", 210, Day(2024, 12, 31), "-12000", "-7000",
       "0", "2200", "0"},
  };
  // Without a salvage value the plan and the book value are checked too; with one (10 %, in
  // the basis or not) the retirement still leaves the year's end values.
  struct Salvage {
    const char* name;
    bool set;
    bool included;
  };
  const Salvage salvages[] = {{"no salvage value", false, false},
                              {"salvage value in the basis", true, true},
                              {"salvage value apart", true, false}};
  for (const Salvage& salvage : salvages) {
    type_.SetSalvPerc(salvage.set ? CNQCurrency(10) : CNQCurrency());
    type_.SetInclude(salvage.included);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(salvage.name) + ", " + c.name);
      set_ = std::make_unique<CKXDeprValueSet>(*year_, 1);
      items_.clear();
      Prepare(Day(2022, 1, 1), 60, "12000", "4800");
      Add(c.type, c.date, c.apc, c.ordinary);
      ASSERT_EQ(Calculate(), 0);
      CNQCurrency plan;
      int end = set_->GetFirstIndex();
      for (int i = end; i >= 0; i = set_->GetNextIndex(i)) {
        plan += set_->GetItem(i).DprPlan;
        end = i;
      }
      const DeprValueSetItem& last = set_->GetItem(end);
      EXPECT_EQ(last.To, Day(2024, 12, 31));
      EXPECT_EQ(last.APCTotal, Amount(c.apcEnd));
      // The next year's opening values are taken from the retirement amounts of the year's end.
      EXPECT_EQ(last.APCAccRetm, Amount(c.apc));
      EXPECT_EQ(last.DprAccRetm, Amount(c.ordinary));
      if (salvage.set) {
        EXPECT_FALSE(last.NBVEnd < CNQCurrency());
        continue;
      }
      if (c.plan) {
        EXPECT_EQ(plan, Amount(c.plan));
      }
      if (c.nbvEnd) {
        EXPECT_EQ(last.NBVEnd, Amount(c.nbvEnd));
      }
    }
  }
}

// A life that has run out plans the whole book value in the year's first slice; it must leave
// what every later line item of the year takes, net of a later acquisition: two partial
// retirements (200.00 and 150.00 of book value) leave 650.00 of 1,000.00 to plan. With an
// acquisition between them (3,000.00 on 1 March) the first slice keeps what the first retirement
// takes, and the acquisition's slice what the second takes.
TEST_F(DeprYearCalculationTest, APlanLeavesWhatEveryLaterRetirementOfTheYearTakes) {
  struct Case {
    const char* name;
    bool acquisition;
    const char* secondApc;
    const char* secondOrdinary;
    std::vector<const char*> plans;  // by slice, in date order
  };
  const Case cases[] = {
      {"two retirements", false, "-1000", "-850", {"650", "0", "0"}},
      {"an acquisition between", true, "-1500", "-100", {"800", "0", "1600", "0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_ = std::make_unique<CKXDeprValueSet>(*year_, 1);
    items_.clear();
    Prepare(Day(2022, 1, 1), 12, "5000", "4000");
    type_.SetPerAcq2(kxPeriodPR);
    type_.SetSubPRTyp(kxPeriodEDB);
    Add(240, Day(2024, 1, 31), "-1000", "-800");
    if (c.acquisition) Add(115, Day(2024, 3, 1), "3000");
    Add(240, c.acquisition ? Day(2024, 5, 31) : Day(2024, 2, 29), c.secondApc, c.secondOrdinary);
    ASSERT_EQ(Calculate(), 0);
    ASSERT_EQ(set_->GetCount(), static_cast<int>(c.plans.size()));
    int slice = set_->GetFirstIndex();
    for (const char* plan : c.plans) {
      EXPECT_EQ(set_->GetItem(slice).DprPlan, Amount(plan)) << "slice from "
          << set_->GetItem(slice).From.GetDateAsBSTR_ISO8601();
      slice = set_->GetNextIndex(slice);
    }
    const DeprValueSetItem& last = set_->GetItem(set_->GetCount() - 1);
    EXPECT_EQ(last.NBVEnd, CNQCurrency());
  }
}

// A manual special depreciation that lowers the basis (100.00 of pool S2, posted in the first
// period), then a total retirement in the same year that takes it with the ordinary
// depreciation: the slice that ends with the retirement plans the book value down to what the
// retirement took, the manual special depreciation counted, and nothing is left. In calendars
// of months, quarters and thirteen periods and in a year from July, retired on a period's first
// day, inside a period and on a period's last day.
TEST_F(DeprYearCalculationTest,
       ATotalRetirementTakesTheManualSpecialDepreciationThatLowersTheBasis) {
  for (const Calendar& calendar : Calendars()) {
    year_ = std::make_unique<CboFisYear>(calendar.year, company_);
    ASSERT_TRUE(year_->IsLoaded()) << calendar.year;
    for (const CNQDateTime& date : calendar.dates) {
      SCOPED_TRACE(std::string(calendar.year) + " retired " + date.GetDateAsBSTR_ISO8601());
      set_ = std::make_unique<CKXDeprValueSet>(*year_, 1);
      items_.clear();
      Prepare(calendar.start, 48, "4000", "0");
      CNQDateTime manualDay = calendar.start;
      manualDay.AddDays(20);
      CKXTransactionLineItemCntr& manual = Add(kxManualSpecial, manualDay, "0");
      manual.SetDprTypID("MAN");
      manual.SetSpDpKey("S2");
      manual.SetSpDp(Amount("100"));
      CKXTransactionLineItemCntr& retired = Add(kxTrnsScrapping, date, "-4000", "-243.75");
      retired.SetSpDpKey("S2");
      retired.SetSpDp(Amount("-100"));
      ASSERT_EQ(Calculate(), 0);
      const DeprValueSetItem& before = At(calendar.start);
      EXPECT_EQ(before.DprPlan, Amount("243.75"));
      const DeprValueSetItem& last = set_->GetItem(set_->GetCount() - 1);
      EXPECT_EQ(last.APCTotal, CNQCurrency());
      EXPECT_EQ(last.NBVEnd, CNQCurrency());
    }
  }
}

// Automatic special depreciation of pool S1 (20 % of the cost: 800.00 of 4,000.00, planned in
// the year's first slice) and a manual one of pool S2 (100.00) on one asset, then one of its
// four pieces scrapped: the scrapping takes 200.00 of S1 and 25.00 of S2, each from its pool.
// The later slice plans no more automatic special depreciation (20 % of the 3,000.00 left is
// the 600.00 S1 keeps), whatever the manual pool moved.
TEST_F(DeprYearCalculationTest, EachSpecialPoolGoesOnFromWhatItKeeps) {
  type_ = SpecialType();
  Prepare(Day(2024, 1, 1), 48, "4000", "0");
  CKXTransactionLineItemCntr& manual = Add(kxManualSpecial, Day(2024, 2, 28), "0");
  manual.SetDprTypID("MAN");
  manual.SetSpDpKey("S2");
  manual.SetSpDp(Amount("100"));
  CKXTransactionLineItemCntr& retired = Add(240, Day(2024, 3, 15), "-1000", "-20.31");
  retired.SetSpDpKey("S1");
  retired.SetSpDp(Amount("-200"));
  retired.SetSpDpKey2("S2");
  retired.SetSpDp2(Amount("-25"));
  ASSERT_EQ(Calculate(), 0);
  ASSERT_EQ(set_->GetCount(), 2);
  EXPECT_EQ(At(Day(2024, 1, 1)).SpecCurrentAuto.GetByKey(std::string("S1")), Amount("800"));
  const DeprValueSetItem& later = At(Day(2024, 3, 16));
  EXPECT_EQ(later.SpecCurrentAuto.GetByKey(std::string("S1")), CNQCurrency());
  EXPECT_EQ(later.SpcMoved.Of("S1"), Amount("-200"));
  EXPECT_EQ(later.SpcMoved.Of("S2"), Amount("-25"));
}

// Pieces apart plan as twins. Eight pieces (8,000.00) of type SP depreciated for a year
// (ordinary 1,600.00, S1 1,600.00); on the year's first day two go to another asset (2,000.00,
// 400.00, 400.00), later one piece of each part is scrapped. The part kept and the part received
// plan in each slice what an asset that held only those pieces from the start plans: the year's
// 20 % before the scrapping (1,200.00 and 400.00) and no special depreciation after it, and the
// same ordinary depreciation a piece (the received part's book value without the special
// depreciation it received, on the book value over the remaining life or on the cost). In
// calendars of months, quarters and thirteen periods and in a year from July, scrapped on a
// period's first day, inside a period and on a period's last day.
TEST_F(DeprYearCalculationTest, ATransferOnTheYearsFirstDayAndARetirementLeaveTwins) {
  AddOtherCalendars();
  const Calendar calendars[] = {
      {"2024", Day(2024, 1, 1), {Day(2024, 4, 1), Day(2024, 4, 15), Day(2024, 4, 30)}},
      {"2030", Day(2030, 1, 1), {Day(2030, 4, 1), Day(2030, 5, 15), Day(2030, 6, 30)}},
      {"2031", Day(2031, 1, 1), {Day(2031, 4, 23), Day(2031, 5, 1), Day(2031, 5, 20)}},
      {"2032", Day(2032, 7, 1), {Day(2032, 10, 1), Day(2032, 10, 15), Day(2032, 10, 31)}},
  };
  type_ = SpecialType();
  // Without a salvage value, with one of 10 % in the basis and with one apart.
  const std::pair<bool, bool> salvages[] = {{false, false}, {true, true}, {true, false}};
  for (const auto& [salvage, included] : salvages) {
    for (CKXDeprTypesCntr* type : {&type_, &normal_}) {
      type->SetSalvPerc(salvage ? CNQCurrency(10) : CNQCurrency());
      type->SetInclude(included);
    }
    for (const long base : {kxBaseNBV, kxBaseAPC}) {
      normal_.SetsBase(base);
      for (const Calendar& calendar : calendars) {
        year_ = std::make_unique<CboFisYear>(calendar.year, company_);
        ASSERT_TRUE(year_->IsLoaded()) << calendar.year;
        CNQDateTime before = calendar.start;
        before.AddMonths(-12);
        for (const CNQDateTime& date : calendar.dates) {
          SCOPED_TRACE(std::string(calendar.year) +
                       (base == kxBaseNBV ? " on the book value" : "") +
                       (!salvage   ? ""
                        : included ? ", salvage in the basis"
                                   : ", salvage apart") +
                       ", scrapped " + date.GetDateAsBSTR_ISO8601());
          const auto scrap = [&](const char* special) {
            CKXTransactionLineItemCntr& item = Add(kxTrnsPartialScrapping, date, "-1000", "-250");
            item.SetSpDpKey("S1");
            item.SetSpDp(Amount(special));
          };
          const std::vector<SlicePlan> kept = PlansOf([&] {
            Prepare(before, 60, "8000", "1600", "1600");
            CKXTransactionLineItemCntr& out =
                Add(kxTrnsPartialTransfer, calendar.start, "-2000", "-400");
            out.SetSpDpKey("S1");
            out.SetSpDp(Amount("-400"));
            out.SetTrnfAsst("A2");
            scrap("-400");
          });
          const std::vector<SlicePlan> sixPieces = PlansOf([&] {
            Prepare(before, 60, "6000", "1200", "1200");
            scrap("-400");
          });
          {
            SCOPED_TRACE("the part kept");
            ExpectTwins(kept, sixPieces);
            EXPECT_EQ(SpecialOf(sixPieces), Amount("1200"));
          }
          const std::vector<SlicePlan> received = PlansOf([&] {
            Prepare(calendar.start, 48, "0", "0", "0", 60);
            Receive(calendar.start, "-2000", "-400", "-400", before, calendar.year);
            scrap("-400");
          });
          const std::vector<SlicePlan> twoPieces = PlansOf([&] {
            Prepare(before, 60, "2000", "400", "400");
            scrap("-400");
          });
          {
            SCOPED_TRACE("the part received");
            ExpectTwins(received, twoPieces);
            EXPECT_EQ(SpecialOf(twoPieces), Amount("400"));
          }
        }
      }
    }
  }
}

// A special type of pool `key` beside the normal type: 20 % of the cost a year for the
// concession period's `years`, up to 50 %.
CKXDeprTypesCntr OneLevelSpecialType(const CKXDeprTypesCntr& valid, const char* id,
                                     const char* key, long years) {
  CKXDeprTypesCntr special;
  special.Clear();
  special.SetDprTypID(id);
  special.SetDpMethID(6);
  special.SetDeprTpID(key);
  special.SetspAdDpr("SL");
  special.SetspAlDpr("SL");
  special.SetspConcP(years);
  special.SetspMaxPe(Amount("0.5"));
  special.SetMYear(0, years);
  special.SetMPerc(0, Amount("0.2"));
  special.SetValFrom(valid.GetValFrom());
  special.SetValTo(valid.GetValTo());
  return special;
}

// Eight pieces bought for 8,000.00 a year before, holding 1,600.00 of pool S1 (the year before's
// 20 %) and 2,000.00 of ordinary depreciation; in this year, the second, two of them scrapped
// (the scrapping took 800.00 of S1, a quarter of the 3,200.00 the pool held with this year's
// plan), then the type of the year changed to one whose one year of concession is over (pool
// S1, or another pool S6): the year plans no special depreciation, but it gives back only what
// the six kept pieces hold of this year's: the year keeps 400.00 of S1 planned, so that the pool
// ends at 1,200.00, the 20 % of the year before on the 6,000.00 left. In calendars of months,
// quarters and thirteen periods and in a year from July, scrapped on a period's first day,
// inside a period and on a period's last day.
TEST_F(DeprYearCalculationTest, ATypeWhoseConcessionIsOverGivesBackOnlyWhatTheKeptPiecesHold) {
  const CKXDeprTypesCntr valid = type_;
  const std::vector<Calendar> calendars = Calendars();
  for (const char* key : {"S1", "S6"}) {
    type_ = OneLevelSpecialType(valid, "SP6", key, 1);
    for (const Calendar& calendar : calendars) {
      year_ = std::make_unique<CboFisYear>(calendar.year, company_);
      ASSERT_TRUE(year_->IsLoaded()) << calendar.year;
      for (const CNQDateTime& date : calendar.dates) {
        SCOPED_TRACE(std::string(key) + " " + calendar.year + " scrapped " +
                     date.GetDateAsBSTR_ISO8601());
        set_ = std::make_unique<CKXDeprValueSet>(*year_, 1);
        items_.clear();
        CNQDateTime yearBefore = calendar.start;
        yearBefore.AddMonths(-12);
        Prepare(yearBefore, 48, "8000", "2000", "1600");
        CKXTransactionLineItemCntr& scrapped = Add(240, date, "-2000", "-625");
        scrapped.SetSpDpKey("S1");
        scrapped.SetSpDp(Amount("-800"));
        ASSERT_EQ(Calculate(), 0);
        CNQCurrency planned;
        for (int i = 0; i < set_->GetCount(); ++i) {
          const DeprValueSetItem& slice = set_->GetItem(i);
          planned += slice.SpecCurrentAuto.GetByKey(std::string("S1"));
          if (!slice.SpecCurrentAuto.GetByKey(std::string("S1")).IsZero()) {
            EXPECT_EQ(slice.SpDpKey, "S1");
          }
          EXPECT_EQ(slice.SpecCurrentAuto.GetByKey(std::string("S6")), CNQCurrency());
        }
        EXPECT_EQ(planned, Amount("400"));
        const DeprValueSetItem& last = set_->GetItem(set_->GetCount() - 1);
        EXPECT_GE(last.DprPlan, CNQCurrency());
      }
    }
  }
}

// The year after a transfer on the year's first day the received part goes on with the source's
// years: in the third year of the pieces it takes the 10 % of the third year (200.00 of
// 2,000.00), as an asset that held them from the start does, not the 20 % of its own second
// year (a maximum of 100 %: the type's 50 % would hide the difference). In calendars of months,
// quarters and thirteen periods and in a year from July.
TEST_F(DeprYearCalculationTest, AReceivedPartGoesOnWithTheSourcesYears) {
  AddOtherCalendars();
  type_ = SpecialType();
  type_.SetspMaxPe(Amount("1"));
  for (const char* code : {"2024", "2030", "2031", "2032"}) {
    SCOPED_TRACE(code);
    year_ = std::make_unique<CboFisYear>(code, company_);
    ASSERT_TRUE(year_->IsLoaded());
    CNQDateTime transferred = year_->GetStartDate().DateOnly();
    transferred.AddMonths(-12);
    CNQDateTime sourceStart = transferred;
    sourceStart.AddMonths(-12);
    const std::vector<SlicePlan> received = PlansOf([&] {
      Prepare(transferred, 48, "2000", "800", "800", 60);
      Receive(transferred, "-2000", "-400", "-400", sourceStart, "the year before");
    });
    const std::vector<SlicePlan> twin =
        PlansOf([&] { Prepare(sourceStart, 60, "2000", "800", "800"); });
    ExpectTwins(received, twin);
    EXPECT_EQ(SpecialOf(twin), Amount("200"));
    EXPECT_EQ(set_->GetItem(set_->GetFirstIndex()).UY, 3);
  }
}

// A part of an asset and the rest retired on one date, after its type was changed to a special
// one: the slice that ends with them plans the special depreciation no further than the book
// value the partial retirement leaves (400.00 of the 1,000.00), and no ordinary depreciation
// below zero beside it.
TEST_F(DeprYearCalculationTest, AWholeRetirementPlansNoSpecialBeyondWhatThePartialOneLeaves) {
  const CKXDeprTypesCntr valid = type_;
  type_ = OneLevelSpecialType(valid, "SPD", "S1", 1);
  type_.SetMPerc(0, Amount("0.5"));
  Prepare(Day(2024, 1, 1), 48, "1000", "0");
  Add(240, Day(2024, 6, 30), "-600");
  CKXTransactionLineItemCntr& whole = Add(220, Day(2024, 6, 30), "-400");
  whole.SetSpDpKey("S1");
  whole.SetSpDp(Amount("-400"));
  ASSERT_EQ(Calculate(), 0);
  const DeprValueSetItem& before = At(Day(2024, 1, 1));
  EXPECT_EQ(before.SpecCurrentAuto.GetByKey(std::string("S1")), Amount("400"));
  EXPECT_EQ(before.DprPlan, CNQCurrency());
}

TEST_F(DeprYearCalculationTest, ATypeNotValidForTheYearIsReportedAndStillUsed) {
  Prepare(Day(2024, 1, 1), 60, "12000", "0");
  type_.SetValTo(Day(2024, 6, 30));
  ASSERT_EQ(Calculate(), 0);
  EXPECT_EQ(invalid_, std::vector<std::string>{"SL"});
  EXPECT_EQ(set_->GetItem(0).DprPlan, Amount("2400"));
  EXPECT_NE(Log().find("Asset=A1; DeprType SL is not valid for period 2024-01-01 - 2024-12-31!"),
            std::string::npos);
}

TEST_F(DeprYearCalculationTest, AMissingTypeFailsTheYear) {
  Prepare(Day(2024, 1, 1), 60, "12000", "0");
  type_.SetDprTypID("OTHER");
  EXPECT_LT(Calculate(), 0);
}

}  // namespace
