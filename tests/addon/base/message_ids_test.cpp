// The named message ids of the add-on's headers: each names a text of the English and the
// German table, no two names share an id, and every message header of the add-on is checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>

#include "addon/assets/asset_messages.h"
#include "addon/base/messages.h"
#include "addon/config/config_messages.h"
#include "addon/depreciation/depreciation_messages.h"
#include "addon/documents/document_messages.h"
#include "addon/import/import_messages.h"
#include "addon/reports/report_messages.h"
#include "addon/run/run_messages.h"
#include "addon/shell/shell_messages.h"
#include "common/test_files.h"
#include "framework/string_table.h"

namespace {

// Holds a view of the ids, not a copy; the arrays it refers to must outlive it.
struct MessageHeader {
  const char* path;
  std::span<const KXNamedMessageId> ids;
};

// A new message header needs an entry here, with its path relative to the source folder and
// written with forward slashes, because the last test compares these strings with the paths it
// finds on disk.
const MessageHeader kHeaders[] = {
    {"addon/base/messages.h", kxmsg::kSharedMessageIds},
    {"addon/config/config_messages.h", kxmsg::kConfigMessageIds},
    {"addon/assets/asset_messages.h", kxmsg::kAssetMessageIds},
    {"addon/depreciation/depreciation_messages.h", kxmsg::kDepreciationMessageIds},
    {"addon/documents/document_messages.h", kxmsg::kDocumentMessageIds},
    {"addon/run/run_messages.h", kxmsg::kRunMessageIds},
    {"addon/reports/report_messages.h", kxmsg::kReportMessageIds},
    {"addon/import/import_messages.h", kxmsg::kImportMessageIds},
    {"addon/shell/shell_messages.h", kxmsg::kShellMessageIds},
};

constexpr long kEnglish = 3, kGerman = 9;

TEST(AddonMessageIds, EveryNameHasAnEnglishAndAGermanText) {
  for (const MessageHeader& header : kHeaders) {
    // An empty list would pass the loop below without checking anything.
    EXPECT_FALSE(header.ids.empty()) << header.path;
    for (const KXNamedMessageId& message : header.ids) {
      // The two languages are held to different rules: the English text must exist and not be
      // empty, while the German one only has to exist.
      const std::string* english = nq::FindStringExact(message.id, kEnglish);
      EXPECT_TRUE(english != nullptr && !english->empty())
          << message.name << " (" << message.id << ") of " << header.path;
      EXPECT_NE(nq::FindStringExact(message.id, kGerman), nullptr)
          << message.name << " (" << message.id << ") of " << header.path;
    }
  }
}

TEST(AddonMessageIds, NoTwoNamesShareAnId) {
  // One map spans all the headers, so a clash between two of them is found as well as one within a
  // single header.
  std::map<long, std::string> names;
  for (const MessageHeader& header : kHeaders) {
    for (const KXNamedMessageId& message : header.ids) {
      // emplace leaves an existing entry alone, so on a clash it->second is the name that took the
      // id first and the failure text shows both.
      const auto [it, added] = names.emplace(message.id, message.name);
      EXPECT_TRUE(added) << message.id << " is " << it->second << " and " << message.name << " ("
                         << header.path << ")";
    }
  }
}

// A message header the add-on gains is checked here too.
TEST(AddonMessageIds, EveryMessageHeaderOfTheAddOnIsChecked) {
  std::set<std::string> checked;
  for (const MessageHeader& header : kHeaders) checked.insert(header.path);
  std::set<std::string> found;
  const std::filesystem::path root = test_support::SourceFolder();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "addon")) {
    const std::string name = entry.path().filename().string();
    // The underscore belongs to the suffix: asset_messages.h matches, and plain messages.h needs
    // its own test. The generic form of the path gives forward slashes on every platform, as in
    // kHeaders.
    if (name == "messages.h" || name.ends_with("_messages.h"))
      found.insert(entry.path().lexically_relative(root).generic_string());
  }
  // Equality works both ways: it fails for a header on disk that kHeaders lacks and for an entry
  // whose file is gone.
  EXPECT_EQ(found, checked);
}

}  // namespace
