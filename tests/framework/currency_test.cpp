#include "framework/currency.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/com_error.h"

namespace {

CNQCurrency Amount(const char* text) { return CNQCurrency(text); }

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
  EXPECT_EQ(value.Rounded(2), Amount("6.33"));
  EXPECT_EQ(value, Amount("6.3327"));
}

TEST(CurrencyTest, ChainsOfArithmeticStayExact) {
  const CNQCurrency hundred = Amount("100.00");
  EXPECT_EQ(hundred * (Amount("7.5") + Amount("0.5")) / 100, Amount("8.00"));

  const CNQCurrency tax = Amount("33.33") * 19 / 100;
  EXPECT_EQ(tax, Amount("6.3327"));
  EXPECT_EQ(tax.Rounded(2), Amount("6.33"));

  // Ratios of the depreciation chains survive at six decimals.
  EXPECT_EQ(Amount("1000") * Amount("0.0125"), Amount("12.5"));
  EXPECT_EQ(Amount("1200") * Amount("0.1667"), Amount("200.04"));
  EXPECT_EQ(Amount("3.333") * 3, Amount("9.999"));
  EXPECT_EQ(Amount("12000") * 3 / 12 * 12 / 60, Amount("600"));
  EXPECT_EQ(CNQCurrency(0.1) + CNQCurrency(0.2), CNQCurrency(0.3));
}

TEST(CurrencyTest, SplitsAnAmountOverDaysWithTheRemainderLast) {
  const CNQCurrency total = Amount("100.00");
  const int days[] = {10, 10, 11};
  const int all_days = 31;
  const char* expected[] = {"32.26", "32.26", "35.48"};
  CNQCurrency sum;
  for (int i = 0; i < 3; ++i) {
    CNQCurrency share;
    if (i < 2) {
      // As the slices do it: the ratio as a double turned into an amount.
      const CNQCurrency ratio = static_cast<double>(days[i]) / all_days;
      share = (total * ratio).Round(2);
      EXPECT_EQ(share, (total * days[i] / all_days).Round(2));
      sum += share;
    } else {
      share = total - sum;
    }
    EXPECT_EQ(share, Amount(expected[i])) << "slice " << i;
  }
}

TEST(CurrencyTest, AMillionCentsMakeExactlyTenThousand) {
  const CNQCurrency cent = Amount("0.01");
  CNQCurrency sum;
  for (int i = 0; i < 1'000'000; ++i) sum += cent;
  EXPECT_EQ(sum, Amount("10000.00"));
  EXPECT_EQ(sum.ToBSTR(), "10000");
}

TEST(CurrencyTest, ProductsAndQuotientsRoundAtTheSixthDecimal) {
  struct Case {
    CNQCurrency result;
    const char* expected;
  };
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
  };
  for (const Case& c : cases) EXPECT_EQ(c.result.ToBSTR(), c.expected);
}

TEST(CurrencyTest, OperatorsTakeIntegersAndDoublesAsAmounts) {
  const CNQCurrency value = Amount("10");
  EXPECT_EQ(value * 1.5, Amount("15"));  // not truncated to an integer factor
  EXPECT_EQ(1.5 * value, Amount("15"));
  EXPECT_EQ(value / 4, Amount("2.5"));
  EXPECT_EQ(value * 12L, Amount("120"));  // counts held as long
  EXPECT_EQ(value - 3LL, Amount("7"));
  EXPECT_EQ(CNQCurrency(9'000'000'000'000L), Amount("9000000000000"));
  EXPECT_EQ(value - 0.25, Amount("9.75"));
  EXPECT_EQ(-value, Amount("-10"));
  EXPECT_TRUE(value > 9 && value >= 10 && value <= 10.0 && value < 10.000001);
  EXPECT_TRUE(0 < value);
  EXPECT_TRUE(CNQCurrency().IsZero());
  EXPECT_FALSE(Amount("0.000001").IsZero());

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
  const Case cases[] = {
      {"1234.56", "1234.56"},
      {"-0.5", "-0.5"},
      {"+3", "3"},
      {"  12 ", "12"},
      {"", "0"},
      {"   ", "0"},
      {"12,5", "12.5"},
      {"1,234.56", "1234.56"},
      {"1.234,56", "1234.56"},
      {"1.234.567", "1234567"},
      {"1,234,567.5", "1234567.5"},
      {".5", "0.5"},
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
      {"99999999999999", nullptr},
  };
  for (const Case& c : cases) {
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
  EXPECT_EQ(ErrorOf([] { CNQCurrency("x"); }), NQ_E_TYPEMISMATCH);
}

TEST(CurrencyTest, WritesText) {
  EXPECT_EQ(Amount("1234.50").ToBSTR(), "1234.5");
  EXPECT_EQ(Amount("-0.000001").ToBSTR(), "-0.000001");
  EXPECT_EQ(CNQCurrency(100).ToBSTR(), "100");
  EXPECT_EQ(CNQCurrency::FromUnits(std::numeric_limits<std::int64_t>::min()).ToBSTR(),
            "-9223372036854.775808");

  struct Case {
    const char* value;
    CNQMoneyFormat format;
    const char* expected;
  };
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
  EXPECT_EQ(ErrorOf([] {
              CNQCurrency::FromUnits(std::numeric_limits<std::int64_t>::max()) + Amount("0.000001");
            }),
            NQ_E_OVERFLOW);
  EXPECT_EQ(ErrorOf([] {
              CNQCurrency::FromUnits(std::numeric_limits<std::int64_t>::min()) - Amount("0.000001");
            }),
            NQ_E_OVERFLOW);
  EXPECT_EQ(ErrorOf([] { -CNQCurrency::FromUnits(std::numeric_limits<std::int64_t>::min()); }),
            NQ_E_OVERFLOW);
  EXPECT_EQ(ErrorOf([] { Amount("5000000") * Amount("5000000"); }), NQ_E_OVERFLOW);
  EXPECT_EQ(ErrorOf([] { Amount("5000000000000") * 2; }), NQ_E_OVERFLOW);
  EXPECT_EQ(ErrorOf([] { Amount("5000000000000") / Amount("0.1"); }), NQ_E_OVERFLOW);
  EXPECT_EQ(ErrorOf([] { CNQCurrency::FromUnits(std::numeric_limits<std::int64_t>::min()) / -1; }),
            NQ_E_OVERFLOW);
  EXPECT_EQ(ErrorOf([] { CNQCurrency(1e13); }), NQ_E_OVERFLOW);
  EXPECT_EQ(ErrorOf([] { CNQCurrency(10'000'000'000'000L); }), NQ_E_OVERFLOW);
  EXPECT_EQ(ErrorOf([] { CNQCurrency(std::numeric_limits<long long>::min()); }), NQ_E_OVERFLOW);
  EXPECT_EQ(ErrorOf([] { CNQCurrency(-1e300); }), NQ_E_OVERFLOW);
  EXPECT_EQ(ErrorOf([] { CNQCurrency(std::numeric_limits<double>::quiet_NaN()); }),
            NQ_E_TYPEMISMATCH);
  EXPECT_EQ(ErrorOf([] { Amount("1") / 0; }), NQ_E_DIVBYZERO);
  EXPECT_EQ(ErrorOf([] { Amount("1") / Amount("0.0000001"); }), NQ_E_DIVBYZERO);
  // Values right at the edge still work.
  EXPECT_EQ(ErrorOf([] { CNQCurrency(9e12) + CNQCurrency(2e11); }), S_OK);
}

TEST(CurrencyTest, AFailedCompoundOperationLeavesTheAmountAsItWas) {
  const CNQCurrency big = Amount("5000000000000");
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
        CNQCurrency value = start;
        try {
          operation(value, operand);
        } catch (const _com_error&) {
          EXPECT_EQ(value, start) << start << " with " << operand;
        }
      }
    }
  }
}

}  // namespace
