/*
 * Checks the default tables the program carries against the default files in the source tree and
 * against fixed expectations. The first test walks the folders on disk and compares each table
 * with its file row by row, so a change to either side alone fails. The second ignores the files
 * and checks sizes and the order of the rows through cell positions. The last feeds small texts to
 * the table reader to pin what it accepts and what it throws.
 */
#include "addon/setup/default_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "addon/setup/default_data_fixture.h"
#include "common/test_files.h"

namespace {

using default_data::DefaultTableKind;
using default_data::GetDefaultTable;

std::filesystem::path DefaultsFolder() {
  return test_support::SourceFolder() / "addon" / "setup" / "defaults";
}

// The first test loops over these kinds, so a kind left out here would go uncompared and would be
// missing from its row total.
constexpr DefaultTableKind kKinds[] = {
    DefaultTableKind::kAssetClasses, DefaultTableKind::kClassUserFields,
    DefaultTableKind::kClassAreaParameters, DefaultTableKind::kDeprTypes,
    DefaultTableKind::kDeprTypePeriods};

// Classes and types per set, as the data's documentation lists them.
const std::map<std::string, std::pair<std::size_t, std::size_t>> kSetSizes = {
    {"generic", {8, 10}}, {"AT", {8, 10}}, {"AU", {8, 5}},  {"BE", {22, 9}},  {"CA", {10, 7}},
    {"CH", {8, 10}},      {"CN", {7, 4}},  {"DE", {8, 10}}, {"DK", {8, 4}},   {"ES", {16, 14}},
    {"FI", {8, 10}},      {"FR", {8, 6}},  {"GB", {7, 4}},  {"HU", {25, 14}}, {"KR", {7, 4}},
    {"NL", {8, 11}},      {"NO", {8, 10}}, {"PT", {6, 6}},  {"SG", {7, 4}},   {"SV", {8, 10}},
    {"ZA", {7, 5}}};

TEST(DefaultTables, ProgramHoldsEveryFileRowByRow) {
  std::vector<std::string> folders;
  for (const auto& entry : std::filesystem::directory_iterator(DefaultsFolder())) {
    if (entry.is_directory()) folders.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order; sorting also means the program's list of sets must be
  // in ascending order to match.
  std::sort(folders.begin(), folders.end());
  ASSERT_EQ(default_data::DefaultSetCodes(), folders);
  ASSERT_EQ(folders.size(), 21u);

  std::size_t total_rows = 0;
  for (const std::string& set : folders) {
    for (DefaultTableKind kind : kKinds) {
      const std::string path = set + "/" + std::string(default_data::DefaultTableName(kind));
      const auto expected = default_data_test::DefaultFileRows(
          set, std::string(default_data::DefaultTableName(kind)));
      const default_data::DefaultTable& table = GetDefaultTable(set, kind);
      // The sizes must agree before the loop below reads both sides by the same row index.
      ASSERT_EQ(table.Rows(), expected.size()) << path;
      for (std::size_t row = 0; row < expected.size(); ++row)
        ASSERT_EQ(table.Row(row), expected[row]) << path << " row " << row;
      total_rows += expected.size();
    }
  }
  // The sizes in kSetSizes give the same number: 202 classes with 1 + 4 + 3 rows each make 1616,
  // 167 types with 1 + 5 rows each make 1002.
  EXPECT_EQ(total_rows, 2618u);
}

// Row counts per set, and the rows each class and type owns: labels User01..User04 and areas
// 100, 200, 300 under the class's own code, five period rows per type.
TEST(DefaultTables, SetsHaveTheirRowsInTheOrderTheProvidersRead) {
  for (const auto& [set, sizes] : kSetSizes) {
    SCOPED_TRACE(set);
    const auto& classes = GetDefaultTable(set, DefaultTableKind::kAssetClasses);
    const auto& labels = GetDefaultTable(set, DefaultTableKind::kClassUserFields);
    const auto& areas = GetDefaultTable(set, DefaultTableKind::kClassAreaParameters);
    // These row counts stop the test on a mismatch, because the loops below compute row positions
    // from them.
    ASSERT_EQ(classes.Rows(), sizes.first);
    ASSERT_EQ(labels.Rows(), 4 * sizes.first);
    ASSERT_EQ(areas.Rows(), 3 * sizes.first);
    EXPECT_EQ(classes.Columns(), set == "BE" ? 10u : set == "CH" ? 11u : 9u);
    EXPECT_EQ(GetDefaultTable(set, DefaultTableKind::kDeprTypes).Rows(), sizes.second);
    EXPECT_EQ(GetDefaultTable(set, DefaultTableKind::kDeprTypes).Columns(), 23u);
    EXPECT_EQ(GetDefaultTable(set, DefaultTableKind::kDeprTypePeriods).Rows(), 5 * sizes.second);
    for (std::size_t i = 0; i < classes.Rows(); ++i) {
      const std::string_view code = classes.Cell(i, 0);
      for (std::size_t j = 0; j < 4; ++j) {
        // Label rows stand in blocks of four in class order: class 2 owns rows 8 to 11, and its
        // areas are rows 6 to 8.
        EXPECT_EQ(labels.Cell(4 * i + j, 0), code) << "label row " << 4 * i + j;
        EXPECT_EQ(labels.Cell(4 * i + j, 1), "User0" + std::to_string(j + 1));
      }
      for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(areas.Cell(3 * i + k, 0), code) << "area row " << 3 * i + k;
        EXPECT_EQ(areas.Cell(3 * i + k, 1), std::to_string(100 * (k + 1)));
      }
    }
  }
}

TEST(DefaultTables, ReaderRefusesRaggedRowsAndUnknownTables) {
  // The header has two cells and the row only one.
  EXPECT_THROW(default_data::DefaultTable("t", "A\tB\nx\n"), std::runtime_error);
  EXPECT_THROW(default_data::DefaultTable("t", ""), std::runtime_error);
  // A tab at the end or start of a row still marks an empty cell, so both rows have two cells, and
  // the final newline adds no third row.
  const default_data::DefaultTable table("t", "A\tB\nx\t\n\ty\n");
  ASSERT_EQ(table.Rows(), 2u);
  EXPECT_EQ(table.Cell(0, 1), "");
  EXPECT_EQ(table.Cell(1, 1), "y");
  // Indexes start at zero, so row 2 and column 2 are each the first one past the end.
  EXPECT_THROW(table.Cell(2, 0), std::out_of_range);
  EXPECT_THROW(table.Cell(0, 2), std::out_of_range);
  EXPECT_THROW(GetDefaultTable("US", DefaultTableKind::kAssetClasses), std::out_of_range);
  // Set codes are case-sensitive: "DE" is a set, "de" is not.
  EXPECT_THROW(GetDefaultTable("de", DefaultTableKind::kAssetClasses), std::out_of_range);
}

}  // namespace
