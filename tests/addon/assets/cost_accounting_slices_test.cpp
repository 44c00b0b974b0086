/*
 * Checks the list of date slices that carries project and distribution rule codes for two sides of
 * a posting. Assignments first cut and recode the slices of a range, then SplitAndAppend spreads
 * amounts over them by days, and AccumulateInto sums the result per code pair. The tests feed
 * small lists through these steps and compare dates, codes and cents. No company or database is
 * needed.
 */
#include "addon/assets/cost_accounting_slices.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

CNQDateTime March(int day) { return CNQDateTime(2024, 3, day); }

// "from-to:prj/ocr|prj2/ocr2" per slice.
std::string Describe(const CostAccountingPairArray& list) {
  // Prints days without months, so it suits only lists that stay within one month. Each slice ends
  // with a blank, which the expected strings repeat.
  std::string text;
  for (long i = 0; i < list.GetCount(); ++i) {
    const CostAccountingPair& pair = list[i];
    text += std::to_string(pair.FrmDate.GetDay()) + "-" + std::to_string(pair.ToDate.GetDay()) +
            ":" + pair.PrjCode + "/" + pair.OCRCode + "|" + pair.PrjCode2 + "/" + pair.OCRCode2 +
            " ";
  }
  return text;
}

CostAccountingPairArray WholeMonth() {
  // All four codes differ, so a result shows which of them an assignment replaced.
  CostAccountingPairArray list;
  list.Add(CostAccountingPair(March(1), March(31), "P0", "R0", "Q0", "S0"));
  return list;
}

TEST(CostAccountingSlices, AssignmentsOverlayTheSlices) {
  // An absent code leaves that code of the slice alone. A code that is given goes to both sides:
  // P1 replaces P0 as well as Q0, while R0 and S0 stay.
  const std::optional<std::string> none;
  struct Case {
    const char* name;
    int from;
    int to;
    const char* expected;
  } cases[] = {
      {"inside", 10, 20, "1-9:P0/R0|Q0/S0 10-20:P1/R0|P1/S0 21-31:P0/R0|Q0/S0 "},
      {"whole range", 1, 31, "1-31:P1/R0|P1/S0 "},
      {"from the start", 1, 5, "1-5:P1/R0|P1/S0 6-31:P0/R0|Q0/S0 "},
      {"to the end", 25, 31, "1-24:P0/R0|Q0/S0 25-31:P1/R0|P1/S0 "},
  };
  for (const Case& c : cases) {
    CostAccountingPairArray list = WholeMonth();
    // An assignment inside a slice cuts it in up to three: days 10 to 20 leave 1-9 and 21-31 with
    // the old codes. Where it touches an edge of the slice, no empty piece may appear there.
    InsertAssignmentIntoPairArray(list, March(c.from), March(c.to), std::string("P1"), none);
    EXPECT_EQ(Describe(list), c.expected) << c.name;
  }
  // Before the range is clipped; after it applies to the end; later ones override.
  CostAccountingPairArray list = WholeMonth();
  InsertAssignmentIntoPairArray(list, CNQDateTime(2024, 2, 1), March(5), std::string("P1"), none);
  InsertAssignmentIntoPairArray(list, March(20), CNQDateTime(2024, 5, 1), none, std::string("R2"));
  // The list is now 1-5 with P1, 6-19 unchanged and 20-31 with R2. Days 3 to 22 cut the first and
  // the last of these and recode everything between. The pieces 3-5 and 6-19 end with equal codes
  // but are not joined, which gives five slices.
  InsertAssignmentIntoPairArray(list, March(3), March(22), std::string("P3"), none);
  EXPECT_EQ(Describe(list),
            "1-2:P1/R0|P1/S0 3-5:P3/R0|P3/S0 6-19:P3/R0|P3/S0 20-22:P3/R2|P3/R2 "
            "23-31:P0/R2|Q0/R2 ");
  // Ending before the list starts changes nothing.
  InsertAssignmentIntoPairArray(list, CNQDateTime(2024, 1, 1), CNQDateTime(2024, 1, 31),
                                std::string("X"), none);
  EXPECT_EQ(list.GetCount(), 5);
}

TEST(CostAccountingSlices, SplitByDaysRoundsBothAmountsWithTheRemainderOnTheLast) {
  CostAccountingPairArray source;
  source.Add(CostAccountingPair(March(1), March(10), "P1", "", "", ""));
  source.Add(CostAccountingPair(March(11), March(20), "P2", "", "", ""));
  source.Add(CostAccountingPair(March(21), March(31), "P1", "", "", ""));
  CostAccountingPairArray target;
  // The slices have 10, 10 and 11 of 31 days. 100.00 x 10 / 31 rounds to 32.26 twice, and the last
  // slice takes the rest, 100.00 - 64.52 = 35.48. The second amount shows why the rest matters:
  // 10.00 x 11 / 31 would round to 3.55, but 10.00 - 6.46 leaves 3.54, so the sum still matches.
  EXPECT_EQ(target.SplitAndAppend(CNQCurrency("100.00"), CNQCurrency("10.00"), source), 0);
  ASSERT_EQ(target.GetCount(), 3);
  EXPECT_EQ(target[0].Amount, CNQCurrency("32.26"));
  EXPECT_EQ(target[1].Amount, CNQCurrency("32.26"));
  EXPECT_EQ(target[2].Amount, CNQCurrency("35.48"));
  EXPECT_EQ(target[0].Amount2, CNQCurrency("3.23"));
  EXPECT_EQ(target[2].Amount2, CNQCurrency("3.54"));

  // First side: (P1) twice and (P2) once.
  CostAccountingPairArray sums;
  // The slices of P1 are not neighbours, yet they are summed: 32.26 + 35.48 = 67.74.
  EXPECT_EQ(target.AccumulateInto(sums, true), 0);
  ASSERT_EQ(sums.GetCount(), 2);
  EXPECT_EQ(sums[0].PrjCode, "P1");
  EXPECT_EQ(sums[0].Amount, CNQCurrency("67.74"));
  EXPECT_EQ(sums[1].Amount, CNQCurrency("32.26"));

  // A zero second amount stays zero everywhere.
  CostAccountingPairArray zero;
  zero.SplitAndAppend(CNQCurrency(7), CNQCurrency(), source);
  for (long i = 0; i < zero.GetCount(); ++i) EXPECT_TRUE(zero[i].Amount2.IsZero());

  // Large amounts: each share is multiplied before it is divided, never a rounded ratio
  // (30,000,000.00 x 10 / 31 is 9,677,419.35, not 9,677,430.00).
  CostAccountingPairArray large;
  large.SplitAndAppend(CNQCurrency("30000000.00"), CNQCurrency("987654321987"), source);
  EXPECT_EQ(large[0].Amount, CNQCurrency("9677419.35"));
  // The rest again, 30,000,000.00 - 2 x 9,677,419.35. Rounding the share of 11 days by itself
  // would give one cent less.
  EXPECT_EQ(large[2].Amount, CNQCurrency("10645161.30"));
  EXPECT_EQ(large[0].Amount2, CNQCurrency("318598168382.90"));

  CostAccountingPairArray empty;
  // Without slices there are no days to divide by, so the call reports 1 instead of 0. A null
  // target of CopyTo is reported in the same way.
  EXPECT_EQ(target.SplitAndAppend(CNQCurrency(1), CNQCurrency(), empty), 1);
  EXPECT_EQ(target.CopyTo(nullptr), 1);
}

TEST(CostAccountingSlices, AppendExtendsTheLastSliceWhenTheCodesAgree) {
  CostAccountingPairArray target;
  CostAccountingPairArray april;
  april.Add(
      CostAccountingPair(CNQDateTime(2024, 4, 1), CNQDateTime(2024, 4, 30), "P1", "R1", "", ""));
  CostAccountingPairArray may;
  may.Add(
      CostAccountingPair(CNQDateTime(2024, 5, 1), CNQDateTime(2024, 5, 31), "P1", "R1", "", ""));
  // Each source has a single slice, which takes the whole amount. May follows April with the same
  // codes, so the April slice grows to 31 May and holds 10 + 5 = 15.
  target.SplitAndAppend(CNQCurrency(10), CNQCurrency(), april);
  target.SplitAndAppend(CNQCurrency(5), CNQCurrency(), may);
  ASSERT_EQ(target.GetCount(), 1);
  EXPECT_EQ(target[0].ToDate, CNQDateTime(2024, 5, 31));
  EXPECT_EQ(target[0].Amount, CNQCurrency(15));

  // A second amount on both sides needs the second codes to agree as well.
  CostAccountingPairArray june;
  // The first codes and the dates would continue the slice before, so what keeps June separate
  // lies on the second side.
  june.Add(CostAccountingPair(CNQDateTime(2024, 6, 1), CNQDateTime(2024, 6, 30), "P1", "R1",
                              "other", ""));
  target.SplitAndAppend(CNQCurrency(1), CNQCurrency(1), june);
  EXPECT_EQ(target.GetCount(), 2);
  CostAccountingPairArray copy;
  EXPECT_EQ(target.CopyTo(&copy), 0);
  EXPECT_EQ(copy.GetCount(), 2);
}

}  // namespace
