/*
 * Pins down how text, numbers, dates and errors convert in the platform's COM types. Dates are day
 * counts held in doubles, and 0.0 doubles as the null date, so unreadable text and the null date
 * look alike. The tests share no state and can run in any order.
 */
#include "platform/variant.h"

#include <gtest/gtest.h>

#include "platform/com_error.h"
#include "platform/ole_date.h"

TEST(TextToLong, DecimalIntegerTextElseZero) {
  struct Case {
    const char* text;
    // Text must be a number as a whole, with outer blanks and one sign allowed. Leading zeros stay
    // decimal ("0010" is 10), and a value beyond 32 bits gives 0 rather than a clamped limit.
    std::int32_t value;
  } cases[] = {{"42", 42}, {" -17 ", -17}, {"+8", 8},          {"", 0},    {"12a", 0}, {"1.5", 0},
               {"abc", 0}, {"0010", 10},   {"99999999999", 0}, {"+-5", 0}, {"+", 0},   {"- 5", 0}};
  for (const Case& c : cases) EXPECT_EQ(TextToLong(c.text), c.value) << c.text;
}

TEST(Variant, ConversionsBetweenKinds) {
  EXPECT_EQ(_variant_t("120").ToLong(), 120);
  EXPECT_EQ(_variant_t(std::int32_t{310}).ToString(), "310");
  EXPECT_EQ(_variant_t(2.5).ToString(), "2.5");
  EXPECT_TRUE(_variant_t::Null().IsNull());
  EXPECT_EQ(_variant_t::Null().ToString(), "");
  const double date = platform::OleDateFromText("20261213");
  EXPECT_EQ(_variant_t::FromDate(date).ToString(), "2026-12-13");
  EXPECT_EQ(_variant_t::FromDate(date).vt(), VT_DATE);
}

TEST(OleDate, TextFormsAndNull) {
  EXPECT_EQ(platform::OleDateFromText("18991230"), 0.0);  // the null date itself
  // Day 0 is 30 December 1899, so 31 December is 1 and 1 January 1900 is 2.
  EXPECT_EQ(platform::OleDateFromText("19000101"), 2.0);
  EXPECT_EQ(platform::OleDateFromText("2024-02-29"), platform::OleDateFromText("20240229"));
  EXPECT_EQ(platform::OleDateFromText("20230229"), 0.0);
  EXPECT_EQ(platform::OleDateToIsoText(platform::OleDateFromText("2026-01-31 13:45:10")),
            "2026-01-31 13:45:10");
  EXPECT_EQ(platform::OleDateToIsoText(0.0), "");
}

TEST(ComError, CarriesCodeAndDescription) {
  try {
    throw _com_error(E_INVALIDARG, "bad");
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Error(), E_INVALIDARG);
    EXPECT_EQ(e.Description(), "bad");
    EXPECT_EQ(e.ErrorMessage(), "The parameter is incorrect.");
  }
  EXPECT_TRUE(FAILED(E_FAIL));
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  EXPECT_EQ(E_FAIL, -2147467259);
}
