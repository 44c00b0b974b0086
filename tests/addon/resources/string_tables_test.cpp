// The add-on's string tables: every message id the add-on's code uses has a text, and the
// tables themselves are well-formed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "framework/nq_bstr.h"
#include "framework/string_table.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::filesystem::path AddonFolder() { return test_support::SourceFolder() / "addon"; }

// The message ids the add-on's code uses, each with the file that uses it: the first number of
// three or more digits in a call that loads or shows a text (CNQBSTR's LoadStringW, Format and
// Compare, a business object's SetLastError, the status-bar and message-box helpers), and the
// values of named message constants ("constexpr long kMsg... = 20234;").
std::map<long, std::string> MessageIdsInCode() {
  static const std::regex call(
      R"(\b(?:LoadStringW|Format|FormatV|Compare|SetLastError|StatusBar\w*|ShowMessageBox)\s*\(([^;]*?)\))");
  static const std::regex number(R"((?:^|[^\w.])(\d{3,5})\b)");
  static const std::regex constant(R"(constexpr\s+long\s+kMsg\w*\s*=\s*(\d+)\s*;)");
  std::map<long, std::string> ids;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(AddonFolder())) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h") continue;
    const std::string source = ReadFile(entry.path());
    const std::string file = entry.path().filename().string();
    for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
      const std::string arguments = (*it)[1].str();
      std::smatch found;
      if (std::regex_search(arguments, found, number)) ids.emplace(std::stol(found[1]), file);
    }
    for (std::sregex_iterator it(source.begin(), source.end(), constant), end; it != end; ++it)
      ids.emplace(std::stol((*it)[1].str()), file);
  }
  return ids;
}

TEST(AddonStringTables, EveryMessageIdOfTheCodeHasAText) {
  const std::map<long, std::string> ids = MessageIdsInCode();
  ASSERT_TRUE(ids.count(20234) && ids.count(20237)) << "the scan finds no message ids";
  for (const auto& [id, file] : ids) {
    const std::string* text = nq::FindString(id, 3);
    EXPECT_TRUE(text != nullptr && !text->empty()) << "message " << id << " of " << file;
  }
}

TEST(AddonStringTables, TablesAreWellFormed) {
  for (const char* name : {"en.txt", "de.txt", "neutral.txt"}) {
    std::vector<std::string> problems;
    nq::StringTable::Parse(ReadFile(AddonFolder() / "resources" / "strings" / name), &problems);
    EXPECT_TRUE(problems.empty()) << name << ": " << (problems.empty() ? "" : problems.front());
  }
}

// The placeholders of a text in order ("%s", "%d", "%N") and its line breaks.
std::string Shape(const std::string& text) {
  static const std::regex placeholder(R"(%[sdN]|\n)");
  std::string shape;
  for (std::sregex_iterator it(text.begin(), text.end(), placeholder), end; it != end; ++it)
    shape += it->str();
  return shape;
}

// A German user sees every form and message in German: each English text has a German line
// with the same placeholders in the same order.
TEST(AddonStringTables, EveryEnglishTextHasAGermanLineOfTheSameShape) {
  const std::string folder = (AddonFolder() / "resources" / "strings").string();
  std::istringstream english(ReadFile(folder + "/en.txt"));
  long checked = 0;
  for (std::string line; std::getline(english, line);) {
    if (line.empty() || line[0] == '#' || line.find('\t') == std::string::npos) continue;
    const long id = std::stol(line.substr(0, line.find('\t')));
    const std::string* german = nq::FindStringExact(id, 9);
    ++checked;
    if (german == nullptr) {
      ADD_FAILURE() << "no German line for " << line;
      continue;
    }
    EXPECT_EQ(Shape(*german), Shape(*nq::FindStringExact(id, 3))) << id << ": " << *german;
  }
  EXPECT_GT(checked, 0);
}

TEST(AddonStringTables, EmbeddedTextsFormatAndFallBack) {
  CNQBSTR text;
  ASSERT_EQ(text.Format(3, 20234, 100), S_OK);
  EXPECT_EQ(text.str(),
            "There is already another depreciation area 100 to be posted into the general ledger");
  ASSERT_EQ(text.Format(9, 20237, 300), S_OK);
  EXPECT_EQ(text.str(),
            "Es gibt bereits einen anderen Abschreibungsbereich 300, der als abgeleiteter "
            "Abschreibungsbereich definiert ist");
  // A language without a table of its own: English stands in.
  ASSERT_EQ(text.Format(22, 20237, 300), S_OK);
  EXPECT_EQ(text.str(),
            "There is already another depreciation area 300 to be defined as a derived "
            "depreciation area");
  // Codes that are stored live in the neutral table only.
  EXPECT_EQ(nq::FindStringExact(18548, 3), nullptr);
  ASSERT_NE(nq::FindString(18548, 3), nullptr);
  EXPECT_EQ(*nq::FindString(18548, 3), "FA");
  EXPECT_EQ(*nq::FindString(137, 3),
            "Do you really want to remove the Diriz Izovor data?\nCaution: Existing data will be "
            "deleted!");
}

}  // namespace
