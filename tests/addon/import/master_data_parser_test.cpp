// The import file's reader, the line parser and the line container: encodings, line ends and
// pieces, the format check, every field kind's conversion and the area groups.
#include "addon/import/master_data_parser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "addon/import/import_test_files.h"
#include "addon/import/master_data_cntr.h"
#include "addon/import/master_data_reader.h"
#include "framework/log.h"

namespace {

using import_test::FieldEdits;
using import_test::Line;
using import_test::ScratchFile;

// The fixture gives a test its own parser and an empty log file at error level. Tests hand the
// parser raw text, then judge it by its result code, by GetRefusal or by the text that Log() reads
// back.
class MasterDataParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scratch file has to exist first, since the log is opened at its path. A fatal assertion
    // in SetUp keeps the test body from running without a log.
    log_ = std::make_unique<ScratchFile>("", "parser_log");
    ASSERT_EQ(CNQLogFile::Open(log_->Path(), NQLogLevel::kError), S_OK);
  }
  // Runs before the fixture's members are destroyed, so the log is closed by the time log_ deletes
  // its file.
  void TearDown() override { CNQLogFile::Close(); }
  // Reads the file afresh at the call while the log is still open, so tests can look at it between
  // cases.
  std::string Log() const { return import_test::ReadFile(log_->Path()); }

  // The date and the fiscal year come from here and not from the import line:
  // FillsAssetAndAreaRows finds them again as the asset's Dx and acquisition dates and as the year
  // of an area row.
  CKXMasterDataParser parser_{CNQDateTime(2025, 1, 1), "2025"};
  std::unique_ptr<ScratchFile> log_;
};

// Every line the reader delivers, or "<refused>" where ReadLine failed.
std::vector<std::string> ReadAll(const std::string& bytes) {
  // Declared before the reader, so the reader is destroyed first and the file is deleted after it.
  ScratchFile file(bytes);
  CKXMasterDataReader reader(file.Path());
  std::vector<std::string> lines;
  // A refusal at opening becomes the sole element, so a case can expect it in the same list as
  // lines. The "<...>" form keeps it apart from the text of the cases.
  if (reader.FileOpen() != 0) return {"<not opened: " + reader.GetError() + ">"};
  // Both calls answer 1 while reading may go on: FileEnde turns from 1 at the end of the file,
  // FileError after a refusal.
  while (reader.FileEnde() == 1 && reader.FileError() == 1) {
    std::optional<std::string> line;
    if (reader.ReadLine(line) != 0) {
      lines.push_back("<refused>");
      break;
    }
    // ReadLine may succeed without a line, which adds nothing. A blank line is something else: it
    // arrives as an empty string and is kept.
    if (line) lines.push_back(*line);
  }
  return lines;
}

// Without a mark the bytes decide the encoding, and a mixture is refused at opening, before the
// good first line "head" is delivered. With a mark the encoding is settled, so a bad byte is
// refused only when its line is read and the lines before it still arrive.
TEST_F(MasterDataParserTest, ReaderDecodesEachEncodingAndLineEnd) {
  using import_test::Utf16;
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // Texts with NUL bytes need an explicit length, because a plain literal would end at the first
  // NUL. Some literals are split after a hex escape, as a following "a" or "b" would be read as
  // another hex digit. The surrogate case holds the units D83D and DE00: 0x10000 + (0x3D << 10) +
  // 0x200 = 0x1F600, in UTF-8 F0 9F 98 80.
  const std::vector<Case> cases = {
      {"latin-1, CR LF, last line without end", "a;\xE9\r\nb\r\nc", {"a;\xC3\xA9", "b", "c"}},
      {"a lone CR stays", "a\rb\n", {"a\rb"}},
      {"utf-8 with its mark", "\xEF\xBB\xBFx\xC3\xA9\r\ny\n", {"x\xC3\xA9", "y"}},
      {"utf-8 without a mark",
       "B\xC3\xBCrostuhl;\xE2\x82\xAC\n",
       {"B\xC3\xBCrostuhl;\xE2\x82\xAC"}},
      {"no utf-8 sequence anywhere: latin-1",
       "\xC3t\xE9\n\xA9\n",
       {"\xC3\x83t\xC3\xA9", "\xC2\xA9"}},
      {"utf-8 and latin-1 mixed in a line",
       "\xC3\xA9;\xE9\n",
       {"<not opened: Line 1 holds bytes that are no UTF-8 text while other lines are UTF-8: the "
        "file mixes encodings>"}},
      {"a latin-1 line before utf-8 lines",
       "head\nSchr\xE4nk\nB\xC3\xBCro\n",
       {"<not opened: Line 2 holds bytes that are no UTF-8 text while other lines are UTF-8: the "
        "file mixes encodings>"}},
      {"utf-8 mark, a byte that is no utf-8", "\xEF\xBB\xBFok\nx\xE9y\n", {"ok", "<refused>"}},
      {"utf-8 mark, an overlong form", "\xEF\xBB\xBF\xC0\xAF\n", {"<refused>"}},
      {"utf-16 little-endian with CR LF", Utf16("a;b\r\nc;d\r\n"), {"a;b", "c;d"}},
      {"utf-16 big-endian", Utf16("a;b\nc", true), {"a;b", "c"}},
      {"utf-16 surrogate pair",
       std::string("\xFF\xFE"
                   "a\0\x3D\xD8\x00\xDE\n\0",
                   10),
       {"a\xF0\x9F\x98\x80"}},
      {"utf-16 odd last byte", Utf16("ok\n") + "x", {"ok", "<refused>"}},
      {"utf-16 unpaired surrogate",
       std::string("\xFF\xFE"
                   "a\0\n\0\x00\xD8"
                   "b\0",
                   10),
       {"a", "<refused>"}},
      {"NUL in 8-bit text", std::string("a\nb\0c\n", 6), {"a", "<refused>"}},
      {"empty file", "", {}},
      {"blank line kept", "a\n\nb\n", {"a", "", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadAll(c.bytes), c.lines) << c.name;
  // The refusals of all the cases gather in one log, so these searches run over the whole table's
  // messages. The text in parentheses tells which encoding the reader had settled on.
  EXPECT_NE(Log().find("Line 2 holds a NUL character (the file is read as ISO 8859-1)"),
            std::string::npos)
      << Log();
  EXPECT_NE(Log().find("Line 2 holds bytes that are no UTF-8 text (the file is read as UTF-8)"),
            std::string::npos)
      << Log();
  EXPECT_NE(Log().find("Line 2 holds bytes that are no UTF-16 LE text"), std::string::npos)
      << Log();
}

// The reader reads the file a window at a time: a character whose bytes lie on both sides of a
// window's edge reads whole, and a refusal beyond the first window names its own line.
TEST_F(MasterDataParserTest, ReaderReadsCharactersAcrossItsWindowsEdges) {
  using import_test::Utf16;
  // With its line feed a line takes 100 bytes, or 100 units in UTF-16, which keeps the offsets
  // below easy to work out.
  const std::string line(99, 'x');
  std::string lines;  // 655 lines of 100 bytes: the edge (64 KiB) lies in the next 36 bytes
  for (int i = 0; i < 655; ++i) lines += line + "\n";
  // 655 lines take 65500 bytes, so the edge at 65536 lies 36 bytes on. The euro sign starts at
  // 65500 + pad, the four-byte character four bytes later. Pads 30 and 31 cut the latter after two
  // bytes and after one, 32 starts it exactly on the edge, 33 ends the euro sign on the edge, and
  // 34 and 35 cut the euro sign after two bytes and after one.
  for (std::size_t pad = 30; pad < 36; ++pad) {
    SCOPED_TRACE(pad);
    const std::string padding(pad, 'y');
    const std::vector<std::string> utf8 =
        ReadAll(lines + padding + "\xE2\x82\xAC;\xF0\x9F\x98\x80\n");
    // The count is checked before back() is used: 655 filler lines and the one under test. A
    // character torn at the edge must not add or swallow a line.
    ASSERT_EQ(utf8.size(), 656u);
    EXPECT_EQ(utf8.back(), padding + "\xE2\x82\xAC;\xF0\x9F\x98\x80");
  }
  // UTF-16 after its mark: the edge lies after 32768 units; the pair's first unit just before,
  // on or after it.
  std::string units;
  // 327 lines make 32700 units, 68 short of the edge. Counted from 0 after the mark, pad 66 puts
  // the pair at units 32766 and 32767, pad 67 at 32767 and 32768 on both sides of the edge, and
  // pad 68 wholly behind it.
  for (int i = 0; i < 327; ++i) units += line + "\n";
  for (const std::size_t pad : {66, 67, 68}) {
    SCOPED_TRACE(pad);
    // The pair is appended as raw bytes, because Utf16 widens one char to one unit and so fits
    // ASCII alone. The length 6 keeps the NUL bytes in the literal.
    const std::vector<std::string> utf16 =
        ReadAll(Utf16(units + std::string(pad, 'y')) + std::string("\x3D\xD8\x00\xDE\n\0", 6));
    ASSERT_EQ(utf16.size(), 328u);
    EXPECT_EQ(utf16.back(), std::string(pad, 'y') + "\xF0\x9F\x98\x80");
  }
  EXPECT_EQ(ReadAll(lines + lines + "Schr\xE4nk\nB\xC3\xBCro\n"),
            std::vector<std::string>{"<not opened: Line 1311 holds bytes that are no UTF-8 text "
                                     "while other lines are UTF-8: the file mixes encodings>"});
}

// Lines go on across the reader's window of the file (64 KiB) unchanged, whichever byte of a
// line, of a UTF-8 character or of a CR LF the window ends on.
TEST_F(MasterDataParserTest, ReaderDeliversLinesAcrossItsWindow) {
  // From number 1000 on, a line takes 9 bytes: four digits, the semicolon, two for the character
  // and two for CR LF. The edge falls among these lines, so twelve shifts of one byte move it over
  // all nine positions. Shift 0 also starts the file with a blank line, which must be delivered.
  for (std::size_t shift = 0; shift < 12; ++shift) {
    std::string bytes = std::string(shift, 'p') + "\r\n";
    std::vector<std::string> lines = {std::string(shift, 'p')};
    for (int i = 0; i < 9000; ++i) {
      lines.push_back(std::to_string(i) + ";\xC3\xA9");
      bytes += lines.back() + "\r\n";
    }
    EXPECT_EQ(ReadAll(bytes), lines) << shift;
  }
}

// A line is delivered whole up to 9999 characters (its end not counted); a longer one refuses
// the file naming its own number and length, whatever follows it.
TEST_F(MasterDataParserTest, ReaderDeliversWholeLinesUpTo9999Characters) {
  using import_test::Utf16;
  const std::string x9999(9999, 'x');
  // The fill constructor of a string repeats a single char, so the two-byte character is appended
  // in a loop.
  const auto e = [](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "\xC3\xA9";
    return text;
  };
  // Limits count characters while sizes count bytes: 9999 two-byte characters are within the limit
  // and arrive as 19998 bytes.
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::size_t> sizes;  // in bytes of the UTF-8 lines delivered
    std::string error;               // "" : none
  };
  // In the case with a CR of its own, only the CR next to the LF belongs to the line end. The
  // other one is content, so 9998 + 1 gives exactly the 9999 allowed. Lines behind a refused one,
  // such as "end" after the 10000 characters, are not delivered.
  const std::vector<Case> cases = {
      {"9999 and LF", x9999 + "\nend\n", {9999, 3}, ""},
      {"9999 and CR LF", x9999 + "\r\nend", {9999, 3}, ""},
      {"9998 with a CR of its own", std::string(9998, 'x') + "\r\r\n", {9999}, ""},
      {"utf-16: 9999 and CR LF", Utf16(x9999 + "\r\nend\r\n"), {9999, 3}, ""},
      {"utf-8: 9999 two-byte characters", e(9999) + "\n", {19998}, ""},
      {"10000", x9999 + "x\nend\n", {}, "Line 1 has 10000 characters; a line holds at most 9999"},
      {"utf-8: 10000 two-byte characters",
       "a\n" + e(10000),
       {1},
       "Line 2 has 10000 characters; a line holds at most 9999"},
      {"utf-16: 10000 and CR LF",
       Utf16("a\r\n" + x9999 + "x\r\n"),
       {1},
       "Line 2 has 10000 characters; a line holds at most 9999"},
      {"a long last line without its end",
       "a\nb\n" + std::string(60000, 'y'),
       {1, 1},
       "Line 3 has 60000 characters; a line holds at most 9999"},
  };
  for (const Case& c : cases) {
    ScratchFile file(c.bytes);
    CKXMasterDataReader reader(file.Path());
    ASSERT_EQ(reader.FileOpen(), 0) << c.name;
    std::vector<std::size_t> sizes;
    std::optional<std::string> line;
    long read = 0;
    // read keeps the result of the last call, so after the loop it tells a refusal (1) from a
    // plain end of file (0).
    while (reader.FileEnde() == 1 && (read = reader.ReadLine(line)) == 0)
      if (line) sizes.push_back(line->size());
    EXPECT_EQ(sizes, c.sizes) << c.name;
    EXPECT_EQ(reader.GetError(), c.error) << c.name;
    EXPECT_EQ(reader.GetLineNumber(), static_cast<int>(c.sizes.size())) << c.name;
    EXPECT_EQ(read, c.error.empty() ? 0 : 1) << c.name;
    EXPECT_EQ(reader.FileError(), c.error.empty() ? 1 : 0) << c.name;
    // Further calls must fail both after a refusal and after a normal end, so a caller that misses
    // the end does not get the last line twice.
    EXPECT_EQ(reader.ReadLine(line), 1) << c.name << ": nothing after the end or the refusal";
  }
  // A reader whose file could not be opened must refuse ReadLine too.
  CKXMasterDataReader missing("/nonexistent/import.txt");
  std::optional<std::string> line;
  EXPECT_EQ(missing.FileOpen(), 1);
  EXPECT_EQ(missing.ReadLine(line), 1);
  // POSIX systems let a directory be opened for reading and fail at the read, so a folder needs a
  // refusal of its own at opening.
  CKXMasterDataReader folder(std::filesystem::temp_directory_path().string());
  EXPECT_EQ(folder.FileOpen(), 1);
  EXPECT_EQ(folder.GetError(),
            std::filesystem::temp_directory_path().string() + " is a folder, not a file");
}

// A line passes with exactly 66 separators, a description of at most 100 characters and a short
// description of at most 30. A header, known by its exact first caption, is spared the length
// checks but not the separator count.
TEST_F(MasterDataParserTest, FormatCheckCountsSeparatorsAndLengthsInCharacters) {
  const std::string e100 = [] {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "\xC3\xA9";  // 100 characters, 200 bytes
    return text;
  }();
  struct Case {
    const char* name;
    std::string line;
    long result;
    std::string log;
  };
  // The two long-caption lines replace fields 0 to 2: find(...) + 6 skips the first ";Press", so
  // the rest starts at the separator before field 3 and the total stays 66. The quoted long line
  // shows 4 + 100 + 96 = 200 characters of its 9000, counted in characters although it holds
  // two-byte ones. The "\n" closing the expected text proves that nothing follows the quotation.
  const std::vector<Case> cases = {
      {"good line", Line(), 0, ""},
      {"last field empty", Line({{66, ""}}), 0, ""},
      {"65 separators", Line().substr(0, Line().rfind(';')), 1,
       "The line has 65 ';' instead of 66: Z-0001;Z;Press"},
      {"blank line", "", 1, "The line is empty; an import line has 67 fields separated by ';'"},
      {"header", import_test::Header(), 0, ""},
      {"header with 67 separators", import_test::Header() + ";", 1, "The line has 67 ';'"},
      {"header with a long caption 2",
       "Inventory Number;1;" + std::string(150, 'c') +
           Line().substr(Line().find(";Press;Press") + 6),
       0, ""},
      {"lower-case header is checked",
       "inventory number;1;" + std::string(101, 'c') +
           Line().substr(Line().find(";Press;Press") + 6),
       1, "The description (field index 2) is longer than 100 characters"},
      {"description 100 characters", Line({{2, e100}}), 0, ""},
      {"description 101 characters", Line({{2, e100 + "x"}}), 1,
       "The description (field index 2) is longer than 100 characters: "},
      {"short description 30", Line({{3, std::string(30, 's')}}), 0, ""},
      {"short description 31", Line({{3, std::string(31, 's')}}), 1,
       "The short description (field index 3) is longer than 30 characters: "
       "sssssssssssssssssssssssssssssss"},
      // A refusal quotes 200 characters of a text at most.
      {"a line of 200 characters quoted whole", "a;b;" + std::string(196, 'c'), 1,
       "The line has 2 ';' instead of 66: a;b;" + std::string(196, 'c') + "\n"},
      {"a long line quoted in part", "a;b;" + e100 + std::string(8896, 'c'), 1,
       "The line has 2 ';' instead of 66: a;b;" + e100 + std::string(96, 'c') +
           "\u2026 (9000 characters)\n"},
      {"a long description quoted in part", Line({{2, std::string(5000, 'd')}}), 1,
       "The description (field index 2) is longer than 100 characters: " + std::string(200, 'd') +
           "\u2026 (5000 characters)\n"},
  };
  for (const Case& c : cases) {
    CNQLogFile::Open(log_->Path(), NQLogLevel::kError);
    // Empties the log before the case, or a message left by an earlier one could satisfy the
    // search.
    std::ofstream(log_->Path(), std::ios::trunc);
    EXPECT_EQ(parser_.CheckLineDataFormat(c.line), c.result) << c.name;
    if (!c.log.empty()) {
      EXPECT_NE(Log().find(c.log), std::string::npos) << c.name << "\n" << Log();
    }
  }
}

// A case changes a few fields of the good line and expects either success or a refusal that names
// the field and its index. Edits to different area groups show that the field index in the message
// moves with the group.
TEST_F(MasterDataParserTest, ConvertsEveryFieldKindOrRefusesTheLineWithItsField) {
  struct Case {
    const char* name;
    FieldEdits edits;
    long result;
    const char* log;  // "" : no message
  };
  // Area groups start 13 fields apart, at 15, 28 and 41, so index 29 is the start date of the
  // second group. The life 4294967308 is 2^32 + 12: cut to 32 bits it would pass as a life of 12
  // months, so it has to be refused. A group whose area is empty is skipped before its other
  // fields are read, which is why "garbage" as a date does no harm there.
  const std::vector<Case> cases = {
      {"ten-character date with dots", {{4, "2007.01.15"}}, 0, ""},
      {"eight-digit date", {{4, "20070115"}}, 0, ""},
      {"date without leading zeros",
       {{4, "2007-1-15"}},
       1,
       "Invalid capitalization date (field index 4): '2007-1-15' is not in the form YYYY-MM-DD "
       "or YYYYMMDD"},
      {"date with a letter",
       {{16, "2007-01-1x"}},
       1,
       "Invalid depreciation start date (field index 16): '2007-01-1x' is not in the form"},
      {"no calendar date",
       {{16, "2023-02-30"}},
       1,
       "Invalid depreciation start date (field index 16): '2023-02-30' is no calendar date"},
      {"empty date", {{4, ""}}, 1, "Invalid capitalization date (field index 4): no date"},
      {"area with a blank",
       {{15, " 100"}},
       1,
       "Invalid value of Depreciation Area (field index 15): ' 100'"},
      {"life -5", {{17, "-5"}}, 1, "Invalid value of Useful life (field index 17): '-5'"},
      {"remaining +5", {{18, "+5"}}, 1, "Remaining useful life (field index 18): '+5'"},
      {"life 12.0", {{17, "12.0"}}, 1, "Useful life (field index 17): '12.0'"},
      {"life beyond 32 bits", {{17, "4294967308"}}, 1, "Useful life (field index 17)"},
      {"APC with a comma", {{12, "1,5"}}, 1, "Invalid value of APC (field index 12): '1,5'"},
      {"quantity negative", {{13, "-100"}}, 1, "Quantity (field index 13): '-100'"},
      {"historical APC with exponent", {{14, "1e3"}}, 1, "APC History (field index 14)"},
      {"accumulated with a blank",
       {{20, "1 000"}},
       1,
       "Accumulated Ordinary Depreciation (field index 20): '1 000'"},
      {"unplanned beyond the amount range",
       {{21, std::string(40, '9')}},
       1,
       "Accumulated Unplanned Depreciation (field index 21)"},
      {"special 01 amount refused",
       {{22, "S1"}, {23, "x"}},
       1,
       "Special depreciation 01 (field index 23): 'x'"},
      {"special 03 amount refused",
       {{26, "S3"}, {27, "-1"}},
       1,
       "Special depreciation 03 (field index 27)"},
      {"user field 3 abc",
       {{10, "abc"}},
       1,
       "Invalid value of User field 3 (field index 10): 'abc'"},
      {"user field 4 refused", {{11, "1,5"}}, 1, "User field 4 (field index 11): '1,5'"},
      {"second group fails after the first",
       {{28, "300"}, {29, ""}},
       1,
       "Invalid depreciation start date (field index 29): no date"},
      {"empty area group with other fields ignored",
       {{41, ""}, {42, "garbage"}, {43, "-1"}},
       0,
       ""},
  };
  // The parser does not learn the line number from ConvertData. Whoever reads the lines sets it
  // beforehand, and it then stands in front of the log entries.
  parser_.SetLineNumber(7);
  for (const Case& c : cases) {
    std::ofstream(log_->Path(), std::ios::trunc);
    // A fresh container for the case, so no asset or area rows carry over from the one before.
    CKXMasterDataCntr data;
    EXPECT_EQ(parser_.ConvertData(Line(c.edits), data), c.result) << c.name;
    // The refusal names the field and why; the log has it, after the line's number.
    if (*c.log) {
      EXPECT_NE(parser_.GetRefusal().find(c.log), std::string::npos)
          << c.name << ": " << parser_.GetRefusal();
    } else {
      // The last case succeeds after many refused ones, so this also shows that a conversion
      // clears the refusal of the line before it.
      EXPECT_EQ(parser_.GetRefusal(), "") << c.name;
    }
    if (*c.log) {
      EXPECT_NE(Log().find("Line 7: " + parser_.GetRefusal()), std::string::npos) << c.name << "\n"
                                                                                  << Log();
    } else {
      EXPECT_EQ(Log().find("Invalid"), std::string::npos) << c.name << "\n" << Log();
    }
  }
}

TEST_F(MasterDataParserTest, NumbersAndIntegersAreReadExactly) {
  struct Case {
    const char* text;
    long result;
    const char* value;
  };
  // value starts at 7, so the "7" expected for the two refused texts means that a refusal leaves
  // the caller's amount as it was. "0.1" must come back as exactly 0.1, without the error of a
  // binary fraction.
  for (const Case& c : std::vector<Case>{{"1234.56", 0, "1234.56"},
                                         {".5", 0, "0.5"},
                                         {"", 0, "0"},
                                         {".", 0, "0"},
                                         {"1.2.3", 0, "1.2"},
                                         {"0.1", 0, "0.1"},
                                         {"1,5", 1, "7"},
                                         {"-100", 1, "7"}}) {
    CNQCurrency value(7);
    EXPECT_EQ(parser_.ConvertToDouble(c.text, value), c.result) << c.text;
    EXPECT_EQ(value.ToBSTR(), c.value) << c.text;
  }
  // An empty text counts as 0. 2147483647 is the largest 32-bit value, and one more yields
  // kInvalidInt instead of wrapping to a negative number.
  EXPECT_EQ(CKXMasterDataParser::ConvertToInt(""), 0);
  EXPECT_EQ(CKXMasterDataParser::ConvertToInt("2147483647"), 2147483647);
  EXPECT_EQ(CKXMasterDataParser::ConvertToInt("2147483648"), CKXMasterDataParser::kInvalidInt);
  // Adjacent and trailing separators count as well, so empty fields keep their place.
  EXPECT_EQ(CKXMasterDataParser::CountSeparators("a;;b;", ";"), 3);
}

TEST_F(MasterDataParserTest, FillsAssetAndAreaRows) {
  CKXMasterDataCntr data;
  // The line carries three groups but two areas: 15 and 41 both name area 100, 28 names area 300.
  // Within a group the ordinary accumulated amount is at offset 5 (20, 33, 46) and the special
  // depreciation 02 at offsets 9 and 10 (37, 38).
  const std::string line = Line({{5, "V1"},
                                 {10, "12.5"},
                                 {28, "300"},
                                 {29, "2024-01-01"},
                                 {30, "60"},
                                 {31, "48"},
                                 {32, "LINP"},
                                 {33, "1"},
                                 // special 02 without 01
                                 {37, "S2"},
                                 {38, "5.5"},
                                 // the same area again replaces the first group
                                 {41, "100"},
                                 {42, "2023-01-01"},
                                 {43, "36"},
                                 {44, "12"},
                                 {45, "LINP"},
                                 {46, "2000"}});
  ASSERT_EQ(parser_.ConvertData(line, data), 0) << Log();
  const CKXFixedAssetsCntr& asset = data.GetAsset();
  EXPECT_EQ(asset.GetInvNum(), "Z-0001");
  EXPECT_EQ(asset.GetVendCode(), "V1");
  EXPECT_EQ(asset.GetUser03().ToBSTR(), "12.5");
  EXPECT_EQ(asset.GetCapDate(), CNQDateTime(2023, 1, 1));
  // These two dates come from the parser's constructor, while the capitalization date above comes
  // from field 4 of the line.
  EXPECT_EQ(asset.GetDxDate(), CNQDateTime(2025, 1, 1));
  EXPECT_EQ(asset.GetAcqDate(), CNQDateTime(2025, 1, 1));
  EXPECT_EQ(asset.GetStatusID(), 3);
  ASSERT_EQ(data.GetParamsCount(), 2);
  ASSERT_EQ(data.GetValuesCount(), 2);
  CKXFixedAssetsCntrParamsEx params;
  CKXFixedAssetsCntrValuesEx values;
  // GetParamsAt takes a position, GetParams and GetValues take an area number. Area 100 is still
  // at position 0 after its second group replaced the first.
  ASSERT_TRUE(data.GetParamsAt(0, params));
  EXPECT_EQ(params.GetDprArID(), 100);
  EXPECT_EQ(params.GetFisYear(), "2025");
  ASSERT_TRUE(data.GetValues(100, values));
  EXPECT_EQ(values.GetOrDpAcc().ToBSTR(), "2000") << "the later group wins";
  // The APC is field 12, outside the groups, so the area row receives it from the part all areas
  // share.
  EXPECT_EQ(values.GetAPC().ToBSTR(), "3600");
  ASSERT_TRUE(data.GetValues(300, values));
  // A key without a predecessor stays in its own slot: S2 does not move up into the empty slot 1.
  EXPECT_EQ(values.GetSpDpKey1(), "");
  EXPECT_TRUE(values.GetSpDpAcc1().IsZero());
  EXPECT_EQ(values.GetSpDpKey2(), "S2");
  EXPECT_EQ(values.GetSpDpAcc2().ToBSTR(), "5.5");
  EXPECT_EQ(values.GetOrDpAcc().ToBSTR(), "1");
  // Out of range leaves the caller's row untouched.
  params.SetDprArID(77);
  EXPECT_FALSE(data.GetParamsAt(-1, params));
  EXPECT_FALSE(data.GetParamsAt(2, params));
  EXPECT_FALSE(data.GetParams(200, params));
  EXPECT_EQ(params.GetDprArID(), 77);
  // values still holds area 300's row from the look-up above, so one of the two rows goes.
  data.RemoveValues(values);
  EXPECT_EQ(data.GetValuesCount(), 1);
}

// The class and the depreciation type are looked up in master data: they lose the blanks
// around them (the database would compare "Z " as "Z" but the program would not); other texts
// keep theirs.
TEST_F(MasterDataParserTest, CodesLoseTheBlanksAroundThem) {
  struct Case {
    std::string written;
    std::string taken;
  };
  // Tabs go as well as spaces, while the blank inside "Z 6" stays. A code of blanks alone becomes
  // empty and does not make the conversion fail; whether such a class exists is not decided here.
  const std::vector<Case> cases = {
      {"Z-0006", "Z-0006"}, {"Z-0006 ", "Z-0006"}, {" Z-0006  ", "Z-0006"},
      {"\tZ 6\t", "Z 6"},   {"   ", ""},           {"", ""},
  };
  for (const Case& c : cases) {
    CKXMasterDataCntr data;
    // The same text goes into field 1 (class) and field 19 (depreciation type). The description in
    // field 2 is the counter-check that must keep its blanks.
    ASSERT_EQ(parser_.ConvertData(Line({{1, c.written}, {2, " Press "}, {19, c.written}}), data), 0)
        << Log();
    CKXFixedAssetsCntrParamsEx params;
    ASSERT_TRUE(data.GetParams(100, params));
    EXPECT_EQ(data.GetAsset().GetItemCode(), c.taken) << "'" << c.written << "'";
    EXPECT_EQ(params.GetDprTypID(), c.taken) << "'" << c.written << "'";
    EXPECT_EQ(data.GetAsset().GetDesc(), " Press ");
  }
}

// The last field borders on the line end, so a CR or half of a UTF-16 unit left over there would
// show up in its value.
TEST_F(MasterDataParserTest, Utf16FileConvertsItsLastFieldLikeAnyOther) {
  ScratchFile file(
      import_test::Utf16(import_test::Header() + "\r\n" + Line({{66, "77"}}) + "\r\n"));
  CKXMasterDataReader reader(file.Path());
  ASSERT_EQ(reader.FileOpen(), 0);
  std::optional<std::string> line;
  // The first call takes the header, the second overwrites line with the data line.
  ASSERT_EQ(reader.ReadLine(line), 0);
  ASSERT_EQ(reader.ReadLine(line), 0);
  // Checked before the optional is dereferenced, because success alone does not promise a line.
  ASSERT_TRUE(line);
  CKXMasterDataParser::Fields fields;
  ASSERT_EQ(parser_.ConvertLineDataInArr(*line, fields), 0);
  EXPECT_EQ(fields[66], "77");
}

}  // namespace
