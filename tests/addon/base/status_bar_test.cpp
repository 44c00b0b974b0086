#include "addon/base/status_bar.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A typed text a message quotes is cut to its first 60 characters (never inside a character),
// with "..." only when something was cut.
TEST(StatusBarQuoteTest, QuotesAtMostSixtyCharacters) {
  const std::string sixty(60, 'x');
  const std::string umlauts = std::string(59, 'x') + "\xC3\xA4\xC3\xB6";  // 61 characters
  struct Case {
    std::string text, quoted;
  } const cases[] = {
      {"", ""},
      {"12a", "12a"},
      {sixty, sixty},
      {sixty + "y", sixty + "..."},
      {std::string(10000, 'x'), sixty + "..."},
      {umlauts, std::string(59, 'x') + "\xC3\xA4..."},
  };
  for (const Case& c : cases) EXPECT_EQ(KXStatusBarQuote(c.text), c.quoted) << c.text.size();
}

}  // namespace
