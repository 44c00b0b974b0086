#include "framework/nq_bstr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "framework/languages.h"
#include "framework/printf_format.h"
#include "framework/string_table.h"
#include "framework/util.h"

// The test string tables (tests/framework/strings) are embedded through resources.rc:
// English (3), German (9) and the language-neutral table (0).

namespace {

std::string Render(const char* format, const std::vector<nq::FormatArg>& args) {
  return nq::FormatPrintf(format, args);
}

}  // namespace

TEST(FormatPrintf, ConversionsFlagsWidthAndPrecision) {
  struct Case {
    const char* format;
    std::vector<nq::FormatArg> args;
    std::string expected;
  } cases[] = {
      {"%s|%d|%ld|%lf|%f|%02d|%x|%08x|%%",
       {"a", 42, 7L, 1.5, 2.25, 3, 255, 0xBEEF},
       "a|42|7|1.500000|2.250000|03|ff|0000beef|%"},
      {"%5.1f|%-5d|%+d|%.3s|%5s|%-3s|",
       {3.14159, 7, 5, "abcdef", "ab", "x"},
       "  3.1|7    |+5|abc|   ab|x  |"},
      {"%*d|%-*d|%.*f", {4, 7, 3, 8, 2, 3.14159}, "   7|8  |3.14"},
      {"%i %u %o %X %e", {-12, 17u, 8, 0xABCu, 1250.0}, "-12 17 10 ABC 1.250000e+03"},
      {"100% and %", {}, "100% and %"},
      {"%c%c%c", {'O', 0x20AC, 0}, "O\xE2\x82\xAC"},
      // The host's codes are 32-bit: negative values show their 32 bits unless "ll" is given.
      {"0x%08X", {E_FAIL}, "0x80004005"},
      {"0x%08X", {static_cast<long>(E_FAIL)}, "0x80004005"},
      {"%u|%llx", {-1, -1LL}, "4294967295|ffffffffffffffff"},
      {"%hd|%hhx|%d", {70000, 511, 4000000000u}, "4464|ff|4000000000"},
      // Width and precision count UTF-8 characters; a precision never splits one.
      {"%-4s|%.2s|%3s|",
       {"\xC3\xA4\xC3\xB6", "\xC3\xA4\xC3\xB6\xC3\xBC", "\xC3\xBC"},
       "\xC3\xA4\xC3\xB6  |\xC3\xA4\xC3\xB6|  \xC3\xBC|"},
  };
  for (const Case& c : cases) EXPECT_EQ(Render(c.format, c.args), c.expected) << c.format;
}

TEST(FormatPrintf, WrongArgumentsNeitherCrashNorReadGarbage) {
  const char* null_text = nullptr;
  struct Case {
    const char* format;
    std::vector<nq::FormatArg> args;
    std::string expected;
  } cases[] = {
      {"%d|%05d|%lf", {"text", "ab", "1.5"}, "text|   ab|1.5"},  // texts stay texts
      {"%s|%s|%s|%-4s|", {42, 2.5, 7u, -3}, "42|2.5|7|-3  |"},   // numbers for %s
      {"%d|%x|%f", {2.9, -1.0, 3}, "2|ffffffff|3.000000"},       // converted, not reinterpreted
      {"%d %d", {NAN, INFINITY}, "nan inf"},
      {"%s and %d", {"x"}, "x and %d"},  // too few: kept as written
      {"%d%s", {}, "%d%s"},
      {"run %N, %n%p %s", {5}, "run %N, %n%p 5"},  // unknown: kept, no argument used
      {"%s|", {null_text}, "|"},
      {"%d", {1, 2, 3}, "1"},  // extra arguments ignored
      {"%*d", {"x", 5}, "5"},  // '*' without a number: no width
      {"%ll", {1}, "%ll"},     // cut off at the end
  };
  for (const Case& c : cases) EXPECT_EQ(Render(c.format, c.args), c.expected) << c.format;
  EXPECT_EQ(Render("%100000d", {1}).size(), 4096u);  // width limited
}

// Random formats from printf's pieces with random arguments: under the sanitizers, nothing may
// read out of bounds, and no conversion may write more than its limited width and precision.
TEST(FormatPrintf, RandomFormatsAndArgumentsStayInBounds) {
  const char* const pieces[] = {
      "%", "%", "%",    "-",           "+",   " ",  "#",   "0",        "*",   ".", "*",
      "1", "9", "4097", "99999999999", "h",   "hh", "l",   "ll",       "L",   "q", "j",
      "z", "t", "I",    "I32",         "I64", "w",  "d",   "i",        "u",   "o", "x",
      "X", "c", "C",    "s",           "S",   "f",  "F",   "e",        "E",   "g", "G",
      "a", "A", "n",    "p",           "N",   "%%", "abc", "\xC3\xA4", "\xFF"};
  const char* const texts[] = {"", "x", "\xC3\xA4\xC3\xB6", "\x80\x80", "\xF0\x9F", nullptr};
  const double doubles[] = {0.0, -1.5, 1e308, -1e308, 5e-324, NAN, INFINITY, -INFINITY, 9.3e18};
  std::uint64_t seed = 20240229;
  auto next = [&seed](std::size_t bound) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>((seed >> 33) % bound);
  };
  for (int round = 0; round < 20000; ++round) {
    std::string format;
    for (std::size_t n = next(12); n > 0; --n) format += pieces[next(std::size(pieces))];
    std::vector<nq::FormatArg> args;
    for (std::size_t n = next(5); n > 0; --n) {
      switch (next(6)) {
        case 0:
          args.emplace_back(static_cast<int>(next(1u << 31)) - (1 << 30));
          break;
        case 1:
          args.emplace_back(std::numeric_limits<long long>::min() +
                            static_cast<long long>(next(2)));
          break;
        case 2:
          args.emplace_back(std::numeric_limits<unsigned long long>::max() -
                            static_cast<unsigned long long>(next(2)));
          break;
        case 3:
          args.emplace_back(doubles[next(std::size(doubles))]);
          break;
        case 4:
          args.emplace_back(static_cast<char>(next(256)));
          break;
        default:
          args.emplace_back(texts[next(std::size(texts))]);
          break;
      }
    }
    const std::string out = nq::FormatPrintf(format, args);
    const std::size_t conversions = std::count(format.begin(), format.end(), '%');
    ASSERT_LE(out.size(), format.size() + conversions * (2 * 4096 + 400)) << format;
  }
}

TEST(CNQBSTR, FormatsStringTableTextsInALanguage) {
  CNQBSTR text(nq::kLanguageEnglish);
  EXPECT_EQ(text.Format(3, 100, "A1", 12), S_OK);
  EXPECT_EQ(text.str(), "Asset A1 has 12 lines");
  EXPECT_EQ(text.Format(9, 100, std::string("A1"), 12L), S_OK);
  EXPECT_EQ(text.str(), "Anlage A1 hat 12 Zeilen");
  EXPECT_EQ(text.Language(), 9);
  text.Format(9, 101, 2.5, 3);
  EXPECT_EQ(text.str(), "Satz 2.500000 in Periode 03");

  // Wrong types, swapped and missing arguments.
  text.Format(9, 100, 12, "A1");
  EXPECT_EQ(text.str(), "Anlage 12 hat A1 Zeilen");
  text.Format(3, 101, "high");
  EXPECT_EQ(text.str(), "Rate high in period %02d");
  text.Format(3, 101);
  EXPECT_EQ(text.str(), "Rate %lf in period %02d");
  text.Format(3, 105, E_FAIL, CNQBSTR("Load"));
  EXPECT_EQ(text.str(), "Code 80004005 of Load");
}

TEST(CNQBSTR, FallsBackToEnglishThenToTheNeutralTable) {
  CNQBSTR text;
  EXPECT_EQ(text.LoadStringW(102, nq::kLanguageGerman), S_OK);
  EXPECT_EQ(text, "Only in English");
  EXPECT_EQ(text.Format(9, 106, 1234.5, "ab", 42), S_OK);
  EXPECT_EQ(text, "Price  1234.50|ab    |   42|");
  EXPECT_EQ(text.LoadStringW(18548, 9), S_OK);  // stored codes live in the neutral table
  EXPECT_EQ(text, "FA");
  EXPECT_TRUE(text.Compare(18548, 9));
  EXPECT_FALSE(text.Compare(18549, 9));
  EXPECT_EQ(text.LoadStringW(-1, 3), S_OK);
  EXPECT_EQ(text, "Negative id");
  EXPECT_EQ(text.LoadStringW(102, 1033), S_OK);  // a language without a table
  EXPECT_EQ(text, "Only in English");
}

TEST(CNQBSTR, MissingIdGivesEmptyTextAndFailure) {
  CNQBSTR text(std::string("previous"));
  EXPECT_EQ(text.LoadStringW(99999, 9), E_FAIL);
  EXPECT_TRUE(text.empty());
  text = "previous";
  EXPECT_EQ(text.Format(3, 99999, 1, "x"), E_FAIL);
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(text.Compare(99999, 3));  // an empty text does not equal a missing entry
}

TEST(CNQBSTR, UserLanguageAndTextForms) {
  nq::SetUserLanguage(9);
  CNQBSTR text;
  text.LoadStringW(100, nq::kLanguageUser);
  EXPECT_EQ(text, "Anlage %s hat %d Zeilen");
  EXPECT_EQ(text.Language(), 9);
  nq::SetUserLanguage(3);

  text.LoadStringW(103, 3);  // escapes
  EXPECT_EQ(text, "First\tsecond\nthird \\ back\\q");
  text.LoadStringW(107, 9);  // UTF-8 from a CR LF file with a byte-order mark
  EXPECT_EQ(text,
            "\xC3\x84nderung \xC3\xBC"
            "bernommen");
  EXPECT_EQ(text.Length(), 19u);

  text = "v%d-%s";
  EXPECT_EQ(text.Format(text, 7, text), S_OK);  // the format may be the text itself
  EXPECT_EQ(text, "v7-v%d-%s");
}

TEST(StringTable, ParsesEntriesAndReportsBadLines) {
  std::vector<std::string> problems;
  const nq::StringTable table = nq::StringTable::Parse(
      "\xEF\xBB\xBF"
      "5\tfive\r\n# 6\tcomment\n\nno tab\nx7\tbad id\n5\tagain\n8\t\n9\ta\tb\\",
      &problems);
  ASSERT_NE(table.Find(5), nullptr);
  EXPECT_EQ(*table.Find(5), "five");  // first entry wins
  EXPECT_EQ(table.Find(6), nullptr);
  EXPECT_EQ(*table.Find(8), "");
  EXPECT_EQ(*table.Find(9), "a\tb\\");  // a tab inside the text and a lone backslash stay
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(problems.size(), 3u);
}

TEST(Languages, HostNumbersAndIsoTexts) {
  struct Case {
    long number;
    const char* iso;
  } cases[] = {{3, "EN"},   {9, "DE"}, {35, "ZHTW"}, {15, "ZH"}, {8, "EN"},
               {2, "ESCO"}, {0, "EN"}, {-1, "EN"},   {4, "EN"},  {1033, "EN"}};
  for (const Case& c : cases) {
    EXPECT_EQ(CNQUtil::ISOLangIDFromHMXLanguage(c.number), c.iso) << c.number;
  }
  EXPECT_EQ(nq::HostLanguages().size(), 26u);
  std::set<long> numbers;
  std::set<std::string> isos;
  for (const nq::HostLanguage& l : nq::HostLanguages()) {
    EXPECT_TRUE(numbers.insert(l.number).second) << l.number;
    isos.insert(l.iso);
    EXPECT_EQ(nq::IsoFromHostLanguage(nq::HostLanguageFromIso(l.iso)), l.iso);
  }
  // Every help language of the add-on is the text of some host language.
  for (const char* help : {"EN", "DE", "FR", "NL", "SV", "DA", "FI", "ES", "PT", "HU", "JA", "KO",
                           "NO", "ZHTW", "ZH", "ESCO", "EL"})
    EXPECT_TRUE(isos.count(help)) << help;
  EXPECT_EQ(nq::HostLanguageFromIso("de"), 9);
  EXPECT_EQ(nq::HostLanguageFromIso("EN"), 3);
  EXPECT_EQ(nq::HostLanguageFromIso("XX"), 3);
}
