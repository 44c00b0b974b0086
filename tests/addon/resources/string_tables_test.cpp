// The add-on's string tables: the add-on's code names the ids of its texts, and the tables
// themselves are well-formed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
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

// The ids that calls name by a bare number: the first number of three or more digits among the
// arguments (calls nested two deep included) of a call that loads or shows a text (CNQBSTR's
// LoadStringW, Format and Compare, a business object's SetLastError, the status-bar, message-box
// and question helpers, the documents' messages), and the values of message constants ("constexpr
// long kMsg... = 20234;"). The add-on names its ids (addon/base/message_id.h); the codes of the
// neutral table (a number with a neutral text and no English one) are no texts of its messages.
std::vector<std::string> BareMessageIds(const std::string& source) {
  static const std::regex call(
      R"(\b(?:LoadStringW|Format|FormatV|Compare|SetLastError|StatusBar\w*|ShowMessageBox|ShowError|)"
      R"(DocumentMessage|KXFormText|KXAskUser|KXConfirmOkCancel|AskUser)\s*)"
      R"(\(((?:[^;()]|\((?:[^;()]|\([^;()]*\))*\))*)\))");
  static const std::regex number(R"((?:^|[^\w.])(\d{3,5})\b)");
  static const std::regex constant(R"(constexpr\s+long\s+kMsg\w*\s*=\s*(\d+)\s*;)");
  std::vector<std::string> ids;
  const auto add = [&](const std::string& id) {
    const long number = std::stol(id);
    if (nq::FindStringExact(number, 3) != nullptr || nq::FindString(number, 3) == nullptr)
      ids.push_back(id);
  };
  for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
    const std::string arguments = (*it)[1].str();
    std::smatch found;
    if (std::regex_search(arguments, found, number)) add(found[1]);
  }
  for (std::sregex_iterator it(source.begin(), source.end(), constant), end; it != end; ++it)
    add((*it)[1].str());
  return ids;
}

TEST(AddonStringTables, TheScanFindsBareMessageIds) {
  EXPECT_EQ(BareMessageIds("Services().StatusBarError(GetApplication(), 20234, area);\n"
                           "text.Format(language, 20103, version);\n"
                           "constexpr long kMsgOther = 20237;\n"
                           "SetLastError(23004, text);\n"
                           "KXFormText(13149, 0); KXAskUser(*this, text, kxmsg::kOk, 2);"),
            (std::vector<std::string>{"20234", "20103", "23004", "20237"}));
}

TEST(AddonStringTables, EveryMessageCallOfTheCodeNamesItsId) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(AddonFolder())) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h") continue;
    for (const std::string& id : BareMessageIds(ReadFile(entry.path())))
      ADD_FAILURE() << "message " << id << " by number in " << entry.path().filename().string();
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
