/*
 * Pins down the arithmetic, rounding and text forms of CNQCurrency, an amount counted in whole
 * millionths. Most tests walk a table of texts, build amounts from them, run one operation and
 * compare either the amount or its ToBSTR text. Failures are checked by the error code of the
 * _com_error thrown, which ErrorOf turns into a plain value. Rounding goes half away from zero
 * throughout, so positive and negative rows mirror each other.
 */
#include "framework/currency.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/com_error.h"

namespace {

// Builds operands from text, so that no binary fraction of a double gets into the expected values.
CNQCurrency Amount(const char* text) { return CNQCurrency(text); }

// Runs an operation and gives back the code of the _com_error it throws, or S_OK if it throws
// nothing. The parameter is a plain function pointer, so only lambdas without captures fit and
// each one has to build its own operands. Exceptions of other types pass through and fail the
// test.
HRESULT ErrorOf(void (*operation)()) {
  try {
    operation();
  } catch (const _com_error& e) {
    return e.Error();
  }
  return S_OK;
}

TEST(CurrencyTest, RoundsHalvesAwayFromZero) {
  struct Case {
    const char* value;
    int decimals;
    const char* expected;
  };
  // Decimal counts outside 0 to 6 are covered too: 7 leaves 7.123 as it is, and -1 acts like 0,
  // since 7.5 gives 8 and not the 10 that rounding to tens would give. The text 1.2345675 has a
  // seventh decimal, which is already rounded when the amount is read.
  const Case cases[] = {
      {"6.3327", 2, "6.33"},    {"2.345", 2, "2.35"},
      {"-2.345", 2, "-2.35"},   {"0.005", 2, "0.01"},
      {"-0.005", 2, "-0.01"},   {"0.004999", 2, "0"},
      {"2.5", 0, "3"},          {"-2.5", 0, "-3"},
      {"1234.4999", 0, "1234"}, {"1.2345675", 6, "1.234568"},
      {"7.123", 7, "7.123"},    {"7.5", -1, "8"},
  };
  for (const Case& c : cases) {
    CNQCurrency value = Amount(c.value);
    value.Round(c.decimals);
    EXPECT_EQ(value.ToBSTR(), c.expected) << c.value << " to " << c.decimals;
  }
  // The double of 2.345 lies a hair below the half; the amount built from it does not.
  EXPECT_EQ(CNQCurrency(2.345).Rounded(2), Amount("2.35"));
  EXPECT_EQ(CNQCurrency(-2.345).Rounded(2), Amount("-2.35"));
}

TEST(CurrencyTest, RoundedLeavesTheOriginalAlone) {
  const CNQCurrency value = Amount("6.3327");
  // Rounded gives back a new amount, whereas Round in the test above changes the object it is
  // called on.
  EXPECT_EQ(value.Rounded(2), Amount("6.33"));
  EXPECT_EQ(value, Amount("6.3327"));
}

TEST(CurrencyTest, ChainsOfArithmeticStayExact) {
  const CNQCurrency hundred = Amount("100.00");
  EXPECT_EQ(hundred * (Amount("7.5") + Amount("0.5")) / 100, Amount("8.00"));

  // 33.33 * 19 is 633.27, and a hundredth of that is 6.3327, which fits the six decimals without
  // loss. Rounding to cents comes as a separate last step.
  const CNQCurrency tax = Amount("33.33") * 19 / 100;
  EXPECT_EQ(tax, Amount("6.3327"));
  EXPECT_EQ(tax.Rounded(2), Amount("6.33"));

  // Ratios of the depreciation chains survive at six decimals.
  EXPECT_EQ(Amount("1000") * Amount("0.0125"), Amount("12.5"));
  EXPECT_EQ(Amount("1200") * Amount("0.1667"), Amount("200.04"));
  EXPECT_EQ(Amount("3.333") * 3, Amount("9.999"));
  // Evaluated from left to right: 36000, 3000, 36000, 600. Each step is a whole number, so nothing
  // is rounded on the way.
  EXPECT_EQ(Amount("12000") * 3 / 12 * 12 / 60, Amount("600"));
  // Each double becomes whole millionths before the addition, so the sum meets 0.3 exactly, which
  // the bare doubles do not.
  EXPECT_EQ(CNQCurrency(0.1) + CNQCurrency(0.2), CNQCurrency(0.3));
}

TEST(CurrencyTest, SplitsAnAmountOverDaysWithTheRemainderLast) {
  // The weights add up to 31. 100 * 10 / 31 is 32.258..., so the first two parts are 32.26 each,
  // and the last takes what is left: 100 - 64.52 = 35.48.
  const std::vector<CNQCurrency> parts = CNQCurrency::Allocate(Amount("100.00"), {10, 10, 11}, 2);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0], Amount("32.26"));
  EXPECT_EQ(parts[1], Amount("32.26"));
  EXPECT_EQ(parts[2], Amount("35.48"));
}

// Parts in proportion to weights, rounded once each, the remainder on the last; the parts
// always add up to the amount.
TEST(CurrencyTest, AllocatesAtEverySize) {
  struct Case {
    const char* amount;
    std::vector<CNQCurrency> weights;
    int decimals;
    std::vector<const char*> expected;
  };
  // The last part is never rounded from its own weight. In the 0.05 row each share is 0.0125,
  // rounded to 0.01; three of them use up 0.03 and the last part gets 0.02. The won row works the
  // same way with no decimals: 987654321987 less the first two parts leaves 828006089117.
  const Case cases[] = {
      {"100", {1, 1, 1}, 2, {"33.33", "33.33", "33.34"}},
      {"-100", {1, 1, 1}, 2, {"-33.33", "-33.33", "-33.34"}},
      {"30000000.00", {10, 21}, 2, {"9677419.35", "20322580.65"}},
      // Won (0 decimals) and forint amounts over a year's days.
      {"987654321987", {31, 28, 306}, 0, {"83882969813", "75765263057", "828006089117"}},
      {"30000000000", {365}, 0, {"30000000000"}},
      // Quantities with weights that are amounts themselves.
      {"1000", {Amount("0.5"), Amount("0.25"), Amount("0.25")}, 6, {"500", "250", "250"}},
      {"0.05", {1, 1, 1, 1}, 2, {"0.01", "0.01", "0.01", "0.02"}},
  };
  for (const Case& c : cases) {
    const auto parts = CNQCurrency::Allocate(Amount(c.amount), c.weights, c.decimals);
    // The size is asserted first because the loop below indexes c.expected by the position in
    // parts.
    ASSERT_EQ(parts.size(), c.expected.size()) << c.amount;
    CNQCurrency sum;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i], Amount(c.expected[i])) << c.amount << " part " << i;
      sum += parts[i];
    }
    // The sum must match to the last unit; a tolerance would hide a cent lost or gained in the
    // split.
    EXPECT_EQ(sum, Amount(c.amount));
  }
  // A count in place of the weights splits evenly: 10 / 3 gives 3.33 twice, and the last part is
  // 3.34.
  EXPECT_EQ(CNQCurrency::Allocate(Amount("10"), 3, 2),
            (std::vector<CNQCurrency>{Amount("3.33"), Amount("3.33"), Amount("3.34")}));
  // Zero parts give an empty list and no error.
  EXPECT_TRUE(CNQCurrency::Allocate(Amount("10"), 0, 2).empty());
  // The weights 1 and -1 add up to 0, which leaves nothing to divide by.
  EXPECT_EQ(ErrorOf([] { CNQCurrency::Allocate(Amount("10"), {1, -1}, 2); }), NQ_E_DIVBYZERO);
}

// Multiply before dividing: one rounding of the exact product, half away from zero.
TEST(CurrencyTest, MulDivRoundsOnceAtEverySize) {
  struct Case {
    const char* value;
    const char* multiplier;
    const char* divisor;
    int decimals;
    const char* expected;
  };
  // The same 30000000000 over 365 / 365 runs with 2 and 6 decimals, to show that the requested
  // precision does not disturb an exact result. In the row with 999999 / 1000000 the exact
  // quotient is 999998999999999999.000001, which rounds down to the whole number.
  const Case cases[] = {
      {"30000000.00", "10", "31", 2, "9677419.35"},
      {"30000000000", "365", "365", 2, "30000000000"},
      {"30000000000", "365", "365", 6, "30000000000"},
      {"-30000000000", "10", "31", 0, "-9677419355"},
      {"1", "1", "8", 2, "0.13"},  // 0.125, half away from zero
      {"-1", "1", "8", 2, "-0.13"},
      {"0.01", "1", "3", 6, "0.003333"},
      // Won and forint figures of a large company, with a product far beyond 64 bits.
      {"999999999999999999", "999999", "1000000", 0, "999998999999999999"},
      {"123456789012345678.12", "366", "365", 2, "123795026790461693.68"},
      {"1000000000000000000", "0.000001", "1", 6, "1000000000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        CNQCurrency::MulDiv(Amount(c.value), Amount(c.multiplier), Amount(c.divisor), c.decimals)
            .ToBSTR(),
        c.expected)
        << c.value << " x " << c.multiplier << " / " << c.divisor;
  }
  // The ratio rounded first drifts: what the slices must never do.
  EXPECT_EQ((Amount("30000000") * (CNQCurrency(10) / 31)).Rounded(2), Amount("9677430"));
  EXPECT_EQ(ErrorOf([] { CNQCurrency::MulDiv(1, 1, 0); }), NQ_E_DIVBYZERO);
}

TEST(CurrencyTest, AMillionCentsMakeExactlyTenThousand) {
  const CNQCurrency cent = Amount("0.01");
  CNQCurrency sum;
  // A cent is exactly 10,000 units of a millionth, so a million additions gather no error. ToBSTR
  // then writes no trailing zeros.
  for (int i = 0; i < 1'000'000; ++i) sum += cent;
  EXPECT_EQ(sum, Amount("10000.00"));
  EXPECT_EQ(sum.ToBSTR(), "10000");
}

TEST(CurrencyTest, ProductsAndQuotientsRoundAtTheSixthDecimal) {
  struct Case {
    CNQCurrency result;
    const char* expected;
  };
  // Half of one millionth rounds up to a full one, and 0.4999 of it falls to zero. The sign may
  // sit on either operand: -2 / 3 and 2 / -3 give the same text. The large rows need wide
  // intermediates: 9000000000 * 1000.5 multiplies 9e15 units by about 1e9 units, far above the
  // 64-bit limit of roughly 9.2e18.
  const Case cases[] = {
      {CNQCurrency(1) / 3, "0.333333"},
      {CNQCurrency(2) / 3, "0.666667"},
      {CNQCurrency(-2) / 3, "-0.666667"},
      {CNQCurrency(2) / -3, "-0.666667"},
      {Amount("0.000001") / 2, "0.000001"},
      {Amount("-0.000001") / 2, "-0.000001"},
      {Amount("0.000001") * Amount("0.5"), "0.000001"},
      {Amount("-0.000001") * Amount("0.5"), "-0.000001"},
      {Amount("0.000001") * Amount("0.4999"), "0"},
      {Amount("10") / Amount("0.3"), "33.333333"},
      {Amount("1.5") * Amount("-1.5"), "-2.25"},
      {Amount("7") / Amount("-1"), "-7"},
      // Beyond 64-bit intermediates.
      {Amount("9000000000") * Amount("1000.5") / Amount("1000.5"), "9000000000"},
      {Amount("9000000000") / Amount("0.5"), "18000000000"},
      {CNQCurrency(30'000'000'000LL) * 365 / 365, "30000000000"},
      {Amount("999999999999999999.999999") * 1, "999999999999999999.999999"},
      {Amount("-999999999999999999.5") / 2, "-499999999999999999.75"},
      {Amount("100000000000") * Amount("1000000000000"), "100000000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result.ToBSTR(), c.expected);
}

TEST(CurrencyTest, OperatorsTakeIntegersAndExplicitDoublesAsAmounts) {
  const CNQCurrency value = Amount("10");
  EXPECT_EQ(value * CNQCurrency(1.5), Amount("15"));  // not truncated to an integer factor
  EXPECT_EQ(CNQCurrency(1.5) * value, Amount("15"));
  // Stops the build if a double ever converts to an amount without an explicit CNQCurrency(...)
  // around it.
  static_assert(!std::is_convertible_v<double, CNQCurrency>);
  EXPECT_EQ(value / 4, Amount("2.5"));
  EXPECT_EQ(value * 12L, Amount("120"));  // counts held as long
  EXPECT_EQ(value - 3LL, Amount("7"));
  EXPECT_EQ(CNQCurrency(9'000'000'000'000L), Amount("9000000000000"));
  EXPECT_EQ(value - CNQCurrency(0.25), Amount("9.75"));
  EXPECT_EQ(-value, Amount("-10"));
  EXPECT_TRUE(value > 9 && value >= 10 && value <= CNQCurrency(10.0) &&
              value < CNQCurrency(10.000001));
  // The integer may also stand on the left of a comparison.
  EXPECT_TRUE(0 < value);
  EXPECT_TRUE(CNQCurrency().IsZero());
  EXPECT_FALSE(Amount("0.000001").IsZero());

  // Traced through the steps: 10, 15, 14.5, 29, and 29 / 0.5 = 58.
  CNQCurrency compound = value;
  compound += 5;
  compound -= Amount("0.5");
  compound *= 2;
  compound /= Amount("0.5");
  EXPECT_EQ(compound, Amount("58"));
  EXPECT_DOUBLE_EQ(Amount("-1234.5678").ToDouble(), -1234.5678);
}

TEST(CurrencyTest, ReadsText) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // A null expected text marks a refused one. Empty and blank texts are not refused but read as 0.
  // The largest magnitude has 24 digits before the point and six after it; 1 followed by 24 zeros
  // is the first whole number beyond. A seventh decimal rounds half away from zero and is no
  // reason to refuse.
  const Case cases[] = {
      {"1234.56", "1234.56"},
      {"-0.5", "-0.5"},
      {"+3", "3"},
      {"  12 ", "12"},
      {"", "0"},
      {"   ", "0"},
      {".5", "0.5"},
      {"999999999999999999.999999", "999999999999999999.999999"},
      {"-999999999999999999999999.999999", "-999999999999999999999999.999999"},
      {"5.", "5"},
      {"0.0000005", "0.000001"},
      {"-0.0000005", "-0.000001"},
      {"0.00000049", "0"},
      {"-1 234", nullptr},
      {"abc", nullptr},
      {"12a", nullptr},
      {"-", nullptr},
      {"--1", nullptr},
      {"1.2.3", nullptr},
      {"1,23,456", nullptr},
      {"1,234.5,6", nullptr},
      {".", nullptr},
      {"1000000000000000000000000", nullptr},
      // Invariant texts have '.' as the only decimal point and no grouping.
      {"12,5", nullptr},
      {"1,234.56", nullptr},
      {"1.234.567", nullptr},
  };
  for (const Case& c : cases) {
    // 42 appears in no row, so a refused text that still wrote to the target would show up below.
    CNQCurrency value = Amount("42");
    const bool read = CNQCurrency::TryParse(c.text, value);
    if (c.expected == nullptr) {
      EXPECT_FALSE(read) << '"' << c.text << '"';
      EXPECT_EQ(value, Amount("42")) << '"' << c.text << '"';
    } else {
      EXPECT_TRUE(read) << '"' << c.text << '"';
      EXPECT_EQ(value.ToBSTR(), c.expected) << '"' << c.text << '"';
    }
  }
  // The constructor has no return value to report with, so it throws for text that TryParse would
  // refuse.
  EXPECT_EQ(ErrorOf([] { CNQCurrency("x"); }), NQ_E_TYPEMISMATCH);
}

// Typed amounts in the company's format: its decimal separator is the only decimal point,
// the other separator only groups in threes, anything else is refused.
TEST(CurrencyTest, ReadsTypedTextInTheCompanysFormat) {
  // The fields are the number of decimals, the decimal separator and the grouping text.
  const CNQMoneyFormat english{2, '.', ","};
  const CNQMoneyFormat german{2, ',', "."};
  const CNQMoneyFormat won{0, '.', ","};
  const CNQMoneyFormat forint{0, ',', " "};
  const CNQMoneyFormat plain{2, ',', ""};
  struct Case {
    const char* text;
    const CNQMoneyFormat* format;
    const char* expected;  // nullptr: refused
  };
  // The same text can mean different amounts: 1,234 is 1234 in the English format and 1.234 in the
  // German one. That second result also shows that reading does not round to the two decimals of
  // the format. 12.5 is refused in German because the point may only group there, and a group of
  // one digit is not three; it must not turn into 125.
  const Case cases[] = {
      {"1,234", &english, "1234"},
      {"1,234.56", &english, "1234.56"},
      {"-1,234,567.5", &english, "-1234567.5"},
      {"1.234", &german, "1234"},
      {"1.234,56", &german, "1234.56"},
      {"12,5", &german, "12.5"},
      {"1.234.567.890.123.456.789", &german, "1234567890123456789"},
      {"987,654,321,987", &won, "987654321987"},
      {"30 000 000 000", &forint, "30000000000"},
      {"1.234", &plain, "1234"},  // the other separator groups even without a grouping setting
      {"", &german, "0"},
      {"  7 ", &german, "7"},
      {"1,234", &german, "1.234"},
      {"12.5", &german, nullptr},
      {"1,23", &english, nullptr},
      {"1,234,56", &english, nullptr},
      {"1.234,5.6", &german, nullptr},
      {"1,2,3", &german, nullptr},
      {"1 234", &english, nullptr},
      {"1'234", &english, nullptr},
      {"EUR 12", &english, nullptr},
      {"12-", &english, nullptr},
      {",", &german, nullptr},
  };
  for (const Case& c : cases) {
    CNQCurrency value = Amount("42");
    std::string error;
    const bool read = CNQCurrency::TryParse(c.text, *c.format, value, &error);
    if (c.expected == nullptr) {
      EXPECT_FALSE(read) << '"' << c.text << '"';
      // A refusal has to come with a message, besides leaving the target at 42.
      EXPECT_FALSE(error.empty()) << '"' << c.text << '"';
      EXPECT_EQ(value, Amount("42")) << '"' << c.text << '"';
    } else {
      EXPECT_TRUE(read) << '"' << c.text << "\": " << error;
      EXPECT_EQ(value.ToBSTR(), c.expected) << '"' << c.text << '"';
    }
  }
  // A company with 0 amount decimals reads back its own display text.
  for (const CNQMoneyFormat* format : {&won, &forint, &german, &english}) {
    const CNQCurrency amount = Amount("987654321987");
    EXPECT_EQ(CNQCurrency::FromDisplayText(amount.StringFromMoney(*format), *format), amount);
  }
  try {
    // FromDisplayText throws where TryParse returns false. The description has to name the broken
    // rule, here the grouping in threes, and ADD_FAILURE catches the case that nothing is thrown.
    CNQCurrency::FromDisplayText("1,23", english);
    ADD_FAILURE() << "no error";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), NQ_E_TYPEMISMATCH);
    EXPECT_NE(std::string(e.Description()).find("threes"), std::string::npos) << e.Description();
  }
}

TEST(CurrencyTest, WritesText) {
  EXPECT_EQ(Amount("1234.50").ToBSTR(), "1234.5");
  EXPECT_EQ(Amount("-0.000001").ToBSTR(), "-0.000001");
  EXPECT_EQ(CNQCurrency(100).ToBSTR(), "100");
  // The lowest 64-bit integer has no positive counterpart in 64 bits, so writing its digits must
  // not rely on negating it in that width.
  EXPECT_EQ(CNQCurrency::FromUnits(std::numeric_limits<std::int64_t>::min()).ToBSTR(),
            "-9223372036854.775808");
  EXPECT_EQ(Amount("-999999999999999999.99").StringFromMoney({2, ',', "."}),
            "-999.999.999.999.999.999,99");

  struct Case {
    const char* value;
    CNQMoneyFormat format;
    const char* expected;
  };
  // -0.004 rounds to zero and must lose its minus sign as well. 999.995 carries into a new digit,
  // so grouping has to follow the rounding: 1.000,00. 12.3456789 is first read as 12.345679 and
  // then shown as 12.3457.
  const Case cases[] = {
      {"1234567.891", {2, '.', ","}, "1,234,567.89"},
      {"-1234.5", {2, '.', ","}, "-1,234.50"},
      {"-0.004", {2, '.', ","}, "0.00"},
      {"999.995", {2, ',', "."}, "1.000,00"},
      {"1234.5", {0, ',', "."}, "1.235"},
      {"123", {3, '.', ""}, "123.000"},
      {"12.3456789", {4, '.', "'"}, "12.3457"},
      {"1234567", {2, '.', " "}, "1 234 567.00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Amount(c.value).StringFromMoney(c.format), c.expected) << c.value;
}

TEST(CurrencyTest, RefusesResultsOutOfRangeAndDivisionByZero) {
  const CNQCurrency::Units max = CNQCurrency::kMaxUnits;
  // One millionth is the smallest step, so this is the closest possible overshoot above the limit;
  // the next check does the same at the negative end.
  EXPECT_EQ(ErrorOf([] { CNQCurrency::FromUnits(CNQCurrency::kMaxUnits) + Amount("0.000001"); }),
            NQ_E_OVERFLOW);
  EXPECT_EQ(ErrorOf([] { CNQCurrency::FromUnits(-CNQCurrency::kMaxUnits) - Amount("0.000001"); }),
            NQ_E_OVERFLOW);
  EXPECT_EQ(ErrorOf([] { CNQCurrency::FromUnits(CNQCurrency::kMaxUnits + 1); }), NQ_E_OVERFLOW);
  // 1e11 * 1e12 is 1e23 and still fits. The next line multiplies by 10 to reach 1e24, which does
  // not.
  EXPECT_EQ(ErrorOf([] { Amount("100000000000") * Amount("1000000000000"); }), S_OK);
  EXPECT_EQ(ErrorOf([] { Amount("100000000000") * Amount("1000000000000") * 10; }), NQ_E_OVERFLOW);
  EXPECT_EQ(ErrorOf([] { Amount("500000000000000000000000") / Amount("0.1"); }), NQ_E_OVERFLOW);
  EXPECT_EQ(ErrorOf([] { CNQCurrency(1e24); }), NQ_E_OVERFLOW);
  EXPECT_EQ(ErrorOf([] { CNQCurrency(-1e300); }), NQ_E_OVERFLOW);
  EXPECT_EQ(ErrorOf([] { CNQCurrency(std::numeric_limits<double>::quiet_NaN()); }),
            NQ_E_TYPEMISMATCH);
  EXPECT_EQ(ErrorOf([] { Amount("1") / 0; }), NQ_E_DIVBYZERO);
  // 0.0000001 is below half a millionth and reads as 0, so this too is a division by zero.
  EXPECT_EQ(ErrorOf([] { Amount("1") / Amount("0.0000001"); }), NQ_E_DIVBYZERO);
  // Values right at the edge still work, and 64-bit integers always fit.
  EXPECT_EQ(-CNQCurrency::FromUnits(max), CNQCurrency::FromUnits(-max));
  EXPECT_EQ(CNQCurrency(std::numeric_limits<long long>::min()).ToBSTR(), "-9223372036854775808");
  EXPECT_EQ(CNQCurrency(1e18).ToBSTR(), "1000000000000000000");
  // Doubles of this size cannot hold the cents exactly; converting to millionths must still give
  // the decimal digits as written.
  EXPECT_EQ(CNQCurrency(9999999999999.99).ToBSTR(), "9999999999999.99");
  EXPECT_EQ(CNQCurrency(123456789012.345).ToBSTR(), "123456789012.345");
}

TEST(CurrencyTest, AFailedCompoundOperationLeavesTheAmountAsItWas) {
  const CNQCurrency big = Amount("500000000000000000000000");
  // Chosen so that each operation fails for some operand: big + big and big * 3 pass 1e24, big /
  // 0.1 does too, and 0 makes the division fail.
  const CNQCurrency operands[] = {big, -big, Amount("3"), Amount("2.5"), Amount("0.1"), 0};
  using Operation = void (*)(CNQCurrency&, const CNQCurrency&);
  const Operation operations[] = {
      [](CNQCurrency& a, const CNQCurrency& b) { a += b; },
      [](CNQCurrency& a, const CNQCurrency& b) { a -= b; },
      [](CNQCurrency& a, const CNQCurrency& b) { a *= b; },
      [](CNQCurrency& a, const CNQCurrency& b) { a /= b; },
  };
  for (const CNQCurrency& start : {big, -big}) {
    for (const Operation operation : operations) {
      for (const CNQCurrency& operand : operands) {
        // A fresh copy for each combination, so that one result does not feed the next.
        CNQCurrency value = start;
        try {
          // Combinations that fit, such as big + -big, throw nothing and are passed over. For the
          // rest the operator must not store a partial result before it throws.
          operation(value, operand);
        } catch (const _com_error&) {
          EXPECT_EQ(value, start) << start << " with " << operand;
        }
      }
    }
  }
}

}  // namespace
