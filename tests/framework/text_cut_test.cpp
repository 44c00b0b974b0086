#include "framework/text_cut.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CutCase {
  std::string text;
  std::size_t characters;
  std::string cut;
};

TEST(TextCutTest, CutsByCharactersNeverInsideASequence) {
  const std::string umlauts = "\xC3\xA4\xC3\xB6\xC3\xBC";  // äöü
  const std::string euro = "\xE2\x82\xAC";                 // €
  const std::string emoji = "\xF0\x9F\x98\x80";            // U+1F600
  const CutCase cases[] = {
      {"", 5, ""},
      {"abc", 0, ""},
      {"abc", 5, "abc"},
      {"abcdef", 3, "abc"},
      {umlauts, 2, "\xC3\xA4\xC3\xB6"},
      {"a" + euro + "b", 2, "a" + euro},
      {emoji + emoji, 1, emoji},
      {"x\xFFy", 2, "x\xFF"},           // a stray byte is one character
      {"ab\xE2\x82", 3, "ab\xE2\x82"},  // a sequence cut short at the end stays whole
      {"\x80\x80z", 2, "\x80\x80"},     // continuation bytes without a lead count singly
  };
  for (const CutCase& c : cases) {
    EXPECT_EQ(CutToCharacters(c.text, c.characters), c.cut) << c.text << " / " << c.characters;
  }
}

TEST(TextCutTest, ThirtyOfFortyCharactersOfAnyWidth) {
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += i % 2 ? "\xC3\xA9" : "e";  // e and é alternating
  const std::string cut = CutToCharacters(forty, 30);
  EXPECT_EQ(CountCharacters(cut), 30u);
  EXPECT_EQ(cut.size(), 45u);
  EXPECT_EQ(forty.substr(0, cut.size()), cut);
  EXPECT_EQ(CountCharacters(forty), 40u);
}

}  // namespace
