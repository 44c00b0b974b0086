#include "addon/depreciation/depr_methods.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/com_error.h"

namespace {

CNQCurrency Amount(const char* text) { return CNQCurrency(text); }

// A full calendar-year slice 2024 of an asset that started depreciating before it.
DeprValueSetItem YearSlice(const char* apc, const char* nbv, long usefulLife, long remaining) {
  DeprValueSetItem s;
  s.AsstNum = "A1";
  s.From = CNQDateTime(2024, 1, 1);
  s.To = CNQDateTime(2024, 12, 31);
  s.Start = CNQDateTime(2020, 1, 1);
  s.Periods = 12;
  s.YearPeriods = 12;
  s.Days = 366;
  s.YearDays = 366;
  s.TUL = usefulLife;
  s.TUL_Days = usefulLife * 30;
  s.RL = remaining;
  s.RL_Days = remaining * 30 + 5;
  s.UY = 1;
  s.APCTotal = Amount(apc);
  s.NBVEnd = Amount(nbv);
  return s;
}

CKXDeprTypesCntr Type(const std::string& id, int method) {
  CKXDeprTypesCntr t;
  t.Clear();
  t.SetDprTypID(id);
  t.SetDpMethID(method);
  t.SetRounding(false);
  t.SetsBase(kxBaseAPC);
  return t;
}

// A special type of the key beside the normal type SL: `percent` a year for the concession
// period's `years`, up to `maximum` in all.
CKXDeprTypesCntr SpecialType(const char* key, long years, const char* percent,
                             const char* maximum) {
  CKXDeprTypesCntr t = Type("SP", 6);
  t.SetDeprTpID(key);
  t.SetspAdDpr("SL");
  t.SetspConcP(years);
  t.SetspMaxPe(Amount(maximum));
  t.SetMYear(0, years);
  t.SetMPerc(0, Amount(percent));
  return t;
}

class DeprMethodsTest : public ::testing::Test {
 protected:
  CKXDeprMethods Methods(bool monthBased = true, const char* salvage = "0") {
    KXDeprMethodContext context;
    context.AsstNum = "A1";
    context.MonthBased = monthBased;
    context.SalvageValue = Amount(salvage);
    context.SecondType = [this](const std::string& id) -> const CKXDeprTypesCntr* {
      auto found = types_.find(id);
      return found == types_.end() ? nullptr : &found->second;
    };
    return CKXDeprMethods(context);
  }

  std::map<std::string, CKXDeprTypesCntr> types_;
};

TEST_F(DeprMethodsTest, StraightLineByBasisAndCalculationBasis) {
  struct Case {
    const char* name;
    int base;
    bool months;
    const char* expected;
  };
  const Case cases[] = {
      {"APC by months over the useful life", kxBaseAPC, true, "2400.00"},
      {"APC by days over the useful-life days", kxBaseAPC, false, "2440.00"},
      {"NBV by months over the remaining life", kxBaseNBV, true, "2000.00"},
      {"NBV by days over the remaining-life days", kxBaseNBV, false, "2023.96"},
      {"percentage of APC by months", kxBasePRC, true, "1500.00"},
      {"percentage of APC by days", kxBasePRC, false, "1500.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKXDeprTypesCntr t = Type("SL", 2);
    t.SetsBase(c.base);
    t.SetsPercent(Amount("0.125"));
    DeprValueSetItem s = YearSlice("12000", "6000", 60, 36);
    EXPECT_EQ(Methods(c.months).calcOrdDepr(s, t), Amount(c.expected));
  }
}

TEST_F(DeprMethodsTest, UsefulLifeChangeUsesTheChangedLifeOnlyWhenSet) {
  CKXDeprTypesCntr t = Type("SL", 2);
  DeprValueSetItem s = YearSlice("12000", "6000", 60, 36);
  s.UseLifeC = 120;
  EXPECT_EQ(Methods().calcOrdDepr_SL(s, t), Amount("1200"));
  s.UseLifeC = 0;
  EXPECT_EQ(Methods().calcOrdDepr_SL(s, t), Amount("2400"));
}

TEST_F(DeprMethodsTest, NothingBeforeTheStartOrAtTheFloor) {
  CKXDeprTypesCntr t = Type("SL", 2);
  DeprValueSetItem before = YearSlice("12000", "6000", 60, 36);
  before.Start = CNQDateTime(2024, 3, 1);  // the start lies inside the slice
  EXPECT_EQ(Methods().calcOrdDepr(before, t), CNQCurrency());
  DeprValueSetItem unstarted = YearSlice("12000", "6000", 60, 36);
  unstarted.Start = CNQDateTime();
  EXPECT_EQ(Methods().calcOrdDepr(unstarted, t), CNQCurrency());

  t.SetDeprTo(CNQCurrency(1));
  DeprValueSetItem atFloor = YearSlice("12000", "1", 60, 36);
  EXPECT_EQ(Methods().calcOrdDepr(atFloor, t), CNQCurrency());
}

TEST_F(DeprMethodsTest, TheLastSliceTakesTheBookValueDownToTheFloorLessManualAndSpecial) {
  for (int method : {2, 3, 4}) {
    SCOPED_TRACE(method);
    types_["ALT"] = Type("ALT", 2);
    CKXDeprTypesCntr t = Type("T", method);
    t.SetdAltDTyp("ALT");
    t.SetDeprTo(CNQCurrency(1));
    t.SetMYear(0, 10);
    DeprValueSetItem s = YearSlice("12000", "1500.55", 60, 6);  // life ends mid-year
    s.RL_Days = 181;
    EXPECT_TRUE(CKXDeprMethods::isLastSlice(s));
    EXPECT_EQ(Methods().calcOrdDepr(s, t), Amount("1499.55"));
    s.DprManOrd = Amount("100");
    s.DprManSpc = Amount("50");
    EXPECT_EQ(Methods().calcOrdDepr(s, t), Amount("1349.55"));
  }
}

TEST_F(DeprMethodsTest, SalvageValueIncludedKeepsTheBasisButStopsAtTheFloor) {
  CKXDeprTypesCntr t = Type("SL", 2);
  t.SetSalvPerc(CNQCurrency(10));
  t.SetInclude(true);
  DeprValueSetItem s = YearSlice("12000", "2000", 60, 36);
  EXPECT_EQ(Methods(true, "1200").calcOrdDepr(s, t), Amount("800.00"));  // 2400 capped
  t.SetInclude(false);
  DeprValueSetItem basisWithout = YearSlice("12000", "9000", 60, 36);
  EXPECT_EQ(Methods(true, "1200").calcOrdDepr(basisWithout, t), Amount("2160.00"));
}

TEST_F(DeprMethodsTest, DecliningBalanceTakesTheLimitOrSwitchesToStraightLine) {
  types_["SLN"] = Type("SLN", 2);
  types_["SLN"].SetsBase(kxBaseNBV);
  CKXDeprTypesCntr t = Type("DC", 3);
  t.SetdAltDTyp("SLN");
  t.SetdPercent(Amount("0.3"));
  t.SetdFactor(Amount("2"));  // 2 x 1200 / 60 = 40 % limit

  DeprValueSetItem early = YearSlice("10000", "10000", 60, 60);
  EXPECT_EQ(Methods().calcOrdDepr(early, t), Amount("3000.00"));
  EXPECT_EQ(early.DprTypCa, "DC");

  t.SetdPercent(Amount("0.5"));
  DeprValueSetItem limited = YearSlice("10000", "10000", 60, 60);
  EXPECT_EQ(Methods().calcOrdDepr(limited, t), Amount("4000.00"));
  EXPECT_EQ(limited.DprTypCa, "DC");

  t.SetdPercent(Amount("0.3"));
  DeprValueSetItem late = YearSlice("10000", "3000", 60, 18);  // 3000 x 12 / 18 = 2000 > 900
  EXPECT_EQ(Methods().calcOrdDepr(late, t), Amount("2000.00"));
  EXPECT_EQ(late.DprTypCa, "SLN");
}

TEST_F(DeprMethodsTest, DecliningBalanceWithoutAStraightLineAlternativePlansNothing) {
  types_["ML"] = Type("ML", 4);
  CKXDeprTypesCntr t = Type("DC", 3);
  t.SetdPercent(Amount("0.3"));
  t.SetdFactor(Amount("2"));
  for (const char* alternative : {"ML", "MISSING"}) {
    t.SetdAltDTyp(alternative);
    DeprValueSetItem s = YearSlice("10000", "10000", 60, 60);
    EXPECT_EQ(Methods().calcOrdDepr(s, t), CNQCurrency()) << alternative;
  }
}

// After a declining type switched to its straight-line alternative the slice is computed by
// the alternative, which has no salvage percentage: the salvage value of the asset's own type
// stays the floor (and, U_Include N, stays out of the basis), rounding on or off. 1,000.00
// salvage value; the alternative on the book value over the remaining life.
TEST_F(DeprMethodsTest, TheAssetsSalvageValueStaysTheFloorAfterTheSwitch) {
  types_["SLN"] = Type("SLN", 2);
  types_["SLN"].SetsBase(kxBaseNBV);
  struct Case {
    bool included;
    bool rounding;
    const char* nbv;
    long remaining;  // 0: the life ends in the slice
    const char* expected;
  };
  const Case cases[] = {
      {false, false, "1500", 24, "250.00"},   // (1,500 - 1,000) x 12 / 24
      {true, false, "1500", 24, "500.00"},    // 750 capped at the floor
      {false, true, "1500.40", 24, "250.40"}, // 250.20 leaves 1,250.20, whole 1,250
      {true, true, "1500.40", 24, "500.40"},
      {false, false, "3000", 0, "2000.00"},   // the last slice down to the floor, not to 0
      {true, true, "3000", 0, "2000.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.included ? "included " : "left out ") +
                 (c.rounding ? "rounded " : "") + c.nbv);
    CKXDeprTypesCntr declining = Type("DC", 3);
    declining.SetdAltDTyp("SLN");
    declining.SetSalvPerc(CNQCurrency(10));
    declining.SetInclude(c.included);
    types_["DC"] = declining;
    CKXDeprTypesCntr alternative = types_["SLN"];  // with the asset's type's rules
    alternative.SetRounding(c.rounding);
    DeprValueSetItem s = YearSlice("10000", c.nbv, 120, c.remaining > 0 ? c.remaining : 6);
    if (c.remaining == 0) s.RL_Days = 181;
    s.DprTypID = "DC";
    s.DprTypCa = "SLN";
    EXPECT_EQ(Methods(true, "1000").calcOrdDepr(s, alternative), Amount(c.expected));
  }
}

TEST_F(DeprMethodsTest, MultilevelByLevelOfTheYear) {
  CKXDeprTypesCntr t = Type("ML", 4);
  const int years[] = {1, 2, 3, 1, 1};
  const char* percents[] = {"0.5", "0.1", "0.05", "0.02", "0.01"};
  for (int i = 0; i < 5; ++i) {
    t.SetMYear(i, years[i]);
    t.SetMPerc(i, Amount(percents[i]));
    t.SetMBase(i, i == 4 ? kxBaseNBV : kxBaseAPC);
  }
  struct Case {
    long year;
    const char* expected;
  };
  const Case cases[] = {{1, "5000.00"}, {3, "1000.00"}, {6, "500.00"}, {7, "200.00"},
                        {8, "60.00"},   {9, "0.00"},    {20, "0.00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    DeprValueSetItem s = YearSlice("10000", "6000", 60, 60);
    s.UY = c.year;
    EXPECT_EQ(Methods().calcOrdDepr(s, t), Amount(c.expected));
  }
}

TEST_F(DeprMethodsTest, ImmediateWriteoffDownToTheSalvageValue) {
  CKXDeprTypesCntr t = Type("IW", 5);
  DeprValueSetItem s = YearSlice("800", "800", 60, 60);
  EXPECT_EQ(Methods().calcOrdDepr(s, t), Amount("800"));
  t.SetSalvPerc(CNQCurrency(10));
  EXPECT_EQ(Methods(true, "80").calcOrdDepr(s, t), Amount("720"));
}

TEST_F(DeprMethodsTest, SpecialDepreciationHalfInYearOneNothingMoreInYearTwo) {
  types_["SL"] = Type("SL", 2);
  const CKXDeprTypesCntr t = SpecialType("K7G", 5, "0.5", "0.5");

  DeprValueSetItem year1 = YearSlice("12000", "12000", 60, 60);
  EXPECT_EQ(Methods().calcOrdDepr(year1, t), Amount("2400.00"));
  EXPECT_EQ(year1.SpDpKey, "K7G");
  EXPECT_EQ(year1.SpecCurrentAuto.GetByKey("K7G"), Amount("6000"));
  EXPECT_EQ(year1.NBVEnd, Amount("12000"));

  DeprValueSetItem year2 = YearSlice("12000", "3600", 60, 48);
  year2.UY = 2;
  year2.SpecAccumulated.AddByKey("K7G", Amount("6000"));
  Methods().calcOrdDepr(year2, t);
  EXPECT_EQ(year2.SpecCurrentAuto.GetByKey("K7G"), CNQCurrency());
}

// A special type of 50 % in the first year on 10,000.00 after the year's manual depreciation:
// the special amount stops at the book value the manual depreciation leaves above the floor
// (a manual special depreciation is in the slice's book value already), never below 0, and the
// ordinary beside it takes no more than what is left.
TEST_F(DeprMethodsTest, SpecialDepreciationStopsAtTheBookValueAfterTheManualDepreciation) {
  types_["SL"] = Type("SL", 2);
  struct Case {
    const char* name;
    const char* nbv;  // at the slice's end, after the manual special depreciation
    const char* manualOrdinary;
    const char* manualUnplanned;
    const char* manualSpecial;
    const char* floor;  // U_DeprTo
    const char* special;
    const char* ordinary;
  };
  const Case cases[] = {
      {"none", "10000", "0", "0", "0", "0", "5000", "2000"},
      {"unplanned 6,000", "10000", "0", "6000", "0", "0", "4000", "0"},
      {"manual ordinary 6,000", "10000", "6000", "0", "0", "0", "4000", "0"},
      {"both, 7,000 in all", "10000", "3000", "4000", "0", "0", "3000", "0"},
      {"manual special 6,000", "4000", "0", "0", "6000", "0", "4000", "0"},
      {"unplanned 6,000 above a floor of 1", "10000", "0", "6000", "0", "1", "3999", "0"},
      {"unplanned of the whole book value", "10000", "0", "10000", "0", "0", "0", "0"},
      {"unplanned 2,000 leaves room", "10000", "0", "2000", "0", "0", "5000", "2000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKXDeprTypesCntr t = SpecialType("S1", 1, "0.5", "0.5");
    t.SetDeprTo(Amount(c.floor));
    DeprValueSetItem s = YearSlice("10000", c.nbv, 60, 60);
    s.DprManOrd = Amount(c.manualOrdinary);
    s.DprManUnp = Amount(c.manualUnplanned);
    s.DprManSpc = Amount(c.manualSpecial);
    EXPECT_EQ(Methods().calcOrdDepr(s, t), Amount(c.ordinary));
    EXPECT_EQ(s.SpecCurrentAuto.GetByKey("S1"), Amount(c.special));
  }
}

// A pool of 1,351.06 planned on the cost before retirements that took none of it (the type was
// changed to the special one after them), at a book value of zero on the 3,358.00 left: the pool
// above 40 % of it goes back to ordinary depreciation, the book value kept; nothing where the
// pool is within its maximum or the concession period is over. A salvage value of 335.80 left
// out of the basis lowers the maximum to 40 % of 3,022.20; one inside the basis is a floor only.
// A manual pool beside it neither counts towards the maximum nor gives anything back.
TEST_F(DeprMethodsTest, APoolAboveItsMaximumGoesBackToOrdinaryWhereNothingIsLeftToPlan) {
  types_["SL"] = Type("SL", 2);
  struct Case {
    const char* name;
    const char* pool;     // planned in the year's earlier slices
    const char* taken;    // of it by the year's retirements
    const char* floor;    // U_DeprTo
    const char* salvage;  // the asset's salvage value, 10 % of the cost
    bool salvageInBasis;
    bool rounding;
    long usefulYear;
    const char* ordinary;
    const char* manual = "0";  // held by a manual pool beside it, which stays its own
  };
  const Case cases[] = {
      {"above the maximum", "1351.06", "0", "0", "0", false, false, 1, "7.86"},
      {"beside a manual pool", "1351.06", "0", "0", "0", false, false, 1, "7.86", "500"},
      {"at the maximum", "1343.20", "0", "0", "0", false, false, 1, "0"},
      {"the retirements took their share", "1351.06", "-675.53", "0", "0", false, false, 1, "0"},
      {"at a floor of 1", "1351.06", "0", "1", "0", false, false, 1, "7.86"},
      {"a salvage value out of the basis", "1351.06", "0", "0", "335.80", false, false, 1,
       "142.18"},
      {"a salvage value in the basis", "1351.06", "0", "0", "335.80", true, false, 1, "7.86"},
      {"whole units", "1351.06", "0", "0", "0", false, true, 1, "7.86"},
      {"after the concession period", "1351.06", "0", "0", "0", false, false, 6, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKXDeprTypesCntr t = SpecialType("S1", 5, "0.2", "0.4");
    t.SetDeprTo(Amount(c.floor));
    t.SetRounding(c.rounding);
    const bool salvage = Amount(c.salvage) > CNQCurrency();
    if (salvage) t.SetSalvPerc(Amount("0.1"));
    t.SetInclude(c.salvageInBasis);
    DeprValueSetItem s = YearSlice("3358.00", salvage ? c.salvage : c.floor, 12, 1);
    s.UY = c.usefulYear;
    s.SpecPreviousAuto.AddByKey("S1", Amount(c.pool));
    s.SpcMoved.Add("S1", Amount(c.taken));
    s.SpecAccumulated.AddByKey("M1", Amount(c.manual));
    EXPECT_EQ(Methods(true, c.salvage).calcOrdDepr(s, t), Amount(c.ordinary));
    EXPECT_EQ(s.SpecCurrentAuto.GetByKey("S1"), CNQCurrency() - Amount(c.ordinary));
    EXPECT_EQ(s.SpecCurrentAuto.GetByKey("M1"), CNQCurrency());
  }
}

TEST_F(DeprMethodsTest, SpecialDepreciationAfterTheConcessionPeriodOnlyNormal) {
  CKXDeprTypesCntr normal = Type("SL", 2);
  normal.SetspMeth(kxSpecialAlternative);
  types_["SL"] = normal;
  CKXDeprTypesCntr t = Type("SP", 6);
  t.SetDeprTpID("K7G");
  t.SetspAdDpr("SL");
  t.SetspConcP(1);
  DeprValueSetItem s = YearSlice("12000", "3600", 60, 36);
  s.UY = 2;
  EXPECT_EQ(Methods().calcOrdDepr(s, t), Amount("1200.00"));  // NBV over the remaining life
  EXPECT_EQ(s.SpecCurrentAuto.GetTotal(), CNQCurrency());
}

TEST_F(DeprMethodsTest, RoundingOnLeavesAWholeBookValue) {
  CKXDeprTypesCntr t = Type("SL", 2);
  t.SetRounding(true);
  DeprValueSetItem s = YearSlice("10000", "7777.77", 36, 30);
  const CNQCurrency d = Methods().calcOrdDepr(s, t);
  EXPECT_EQ(d, Amount("3333.77"));  // 3333.333333 leaves 4444.44, rounded to 4444
  t.SetRounding(false);
  EXPECT_EQ(Methods().calcOrdDepr(s, t), Amount("3333.33"));
}

// Declining balance, 10 % salvage value on 12,345.67, rounding on: the book value stays whole
// and above the floor, and once the plan is done no year plans anything more (the rounding used
// to plan -0.43, +0.43, -0.43 around a floor in cents).
TEST_F(DeprMethodsTest, WholeUnitRoundingNeverCrossesTheSalvageFloor) {
  types_["SLN"] = Type("SLN", 2);
  types_["SLN"].SetsBase(kxBaseNBV);
  CKXDeprTypesCntr t = Type("DC", 3);
  t.SetdAltDTyp("SLN");
  t.SetdPercent(Amount("0.3"));
  t.SetdFactor(Amount("3"));
  t.SetSalvPerc(CNQCurrency(10));
  t.SetRounding(true);
  const CNQCurrency floor = Amount("1234.57");
  const char* expected[] = {"3333.67", "2333", "2226", "2226", "992", "0", "0", "0"};
  CNQCurrency nbv = Amount("12345.67");
  for (long year = 1; year <= 8; ++year) {
    SCOPED_TRACE(year);
    const long remaining = year <= 5 ? 60 - 12 * (year - 1) : 0;
    DeprValueSetItem s = YearSlice("12345.67", "0", 60, remaining);
    s.NBVEnd = nbv;
    s.RL_Days = remaining * 30;
    const CNQCurrency d = Methods(true, "1234.57").calcOrdDepr(s, t);
    EXPECT_EQ(d, Amount(expected[year - 1]));
    nbv -= d;
    EXPECT_GE(nbv, floor);
    EXPECT_EQ(nbv, nbv.Rounded(0));
  }

  // On the floor itself, where the plan once reached it exactly: nothing, not -0.43.
  DeprValueSetItem onFloor = YearSlice("12345.67", "1234.57", 60, 24);
  EXPECT_EQ(Methods(true, "1234.57").calcOrdDepr(onFloor, t), CNQCurrency());
  // 43 cents above it, not the last slice: the cap takes the book value onto the floor.
  DeprValueSetItem above = YearSlice("12345.67", "1235", 60, 1);
  above.RL_Days = 400;
  EXPECT_EQ(Methods(true, "1234.57").calcOrdDepr(above, t), Amount("0.43"));
}

TEST_F(DeprMethodsTest, WholeUnitRoundingStopsOnAFloorItWouldRoundBelow) {
  CKXDeprTypesCntr t = Type("SL", 2);
  t.SetRounding(true);
  t.SetDeprTo(Amount("100.40"));
  DeprValueSetItem s = YearSlice("1500", "400.45", 60, 36);  // 300 would leave 100.45 -> 100
  EXPECT_EQ(Methods().calcOrdDepr(s, t), Amount("300.05"));
}

TEST_F(DeprMethodsTest, ADivisorOfZeroFailsInsteadOfPlanning) {
  CKXDeprTypesCntr t = Type("SL", 2);
  DeprValueSetItem noLife = YearSlice("12000", "6000", 0, 36);
  EXPECT_THROW(Methods().calcOrdDepr(noLife, t), _com_error);
  DeprValueSetItem noPeriods = YearSlice("12000", "6000", 60, 36);
  noPeriods.YearPeriods = 0;
  EXPECT_THROW(Methods().calcOrdDepr(noPeriods, t), _com_error);
}

}  // namespace
