/*
 * Turns the embedded table texts into one sorted map from set code and table kind to a parsed
 * table, built at the first lookup and read-only from then on. The list of set codes and the
 * lookup of a single table both go through that map. Cells are views into the embedded texts, so
 * text is copied only when a caller asks for a whole row or for the codes. A malformed table
 * throws while the map is being built and so fails a lookup of any set, not just of its own.
 */
#include "addon/setup/default_tables.h"

#include <map>
#include <stdexcept>
#include <utility>

namespace default_data {
namespace {

// The kinds BuildTables matches against the file names. A kind that is missing here never gets
// into the map, even if DefaultTableName knows it.
constexpr DefaultTableKind kKinds[] = {
    DefaultTableKind::kAssetClasses, DefaultTableKind::kClassUserFields,
    DefaultTableKind::kClassAreaParameters, DefaultTableKind::kDeprTypes,
    DefaultTableKind::kDeprTypePeriods};

// A line with n tabs gives n + 1 cells: "a", tab, tab, "b" gives "a", "" and "b", and an empty
// line gives one empty cell.
std::vector<std::string_view> SplitCells(std::string_view line) {
  std::vector<std::string_view> cells;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    cells.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return cells;
    start = tab + 1;
  }
}

using TableKey = std::pair<std::string, DefaultTableKind>;

std::map<TableKey, DefaultTable, std::less<>> BuildTables() {
  std::map<TableKey, DefaultTable, std::less<>> tables;
  for (std::size_t i = 0; i < kDefaultTableFileCount; ++i) {
    const DefaultTableFile& file = kDefaultTableFiles[i];
    for (DefaultTableKind kind : kKinds) {
      if (DefaultTableName(kind) != file.table) continue;
      const std::string name = std::string(file.set_code) + "/" + file.table;
      // Files whose name fits no kind are passed over silently, and of two files with the same set
      // and kind emplace keeps the first.
      tables.emplace(TableKey{file.set_code, kind}, DefaultTable(name, file.text));
    }
  }
  return tables;
}

const std::map<TableKey, DefaultTable, std::less<>>& Tables() {
  // Initialised once even if several threads arrive together; a build that throws is tried again
  // at the next call.
  static const auto tables = BuildTables();
  return tables;
}

}  // namespace

std::string_view DefaultTableName(DefaultTableKind kind) {
  switch (kind) {
    case DefaultTableKind::kAssetClasses:
      return "asset-classes";
    case DefaultTableKind::kClassUserFields:
      return "class-user-fields";
    case DefaultTableKind::kClassAreaParameters:
      return "class-area-parameters";
    case DefaultTableKind::kDeprTypes:
      return "depreciation-types";
    case DefaultTableKind::kDeprTypePeriods:
      return "depreciation-type-periods";
  }
  return {};
}

DefaultTable::DefaultTable(std::string_view name, std::string_view text) {
  bool first = true;
  std::size_t line_number = 0;
  // A newline at the very end leaves an empty rest and adds no row. A blank line in between counts
  // as a row of one cell and throws unless the table has a single column.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++line_number;
    std::vector<std::string_view> cells = SplitCells(line);
    if (first) {
      header_ = std::move(cells);
      columns_ = header_.size();
      first = false;
    } else if (cells.size() != columns_) {
      throw std::runtime_error(std::string(name) + ", line " + std::to_string(line_number) + ": " +
                               std::to_string(cells.size()) + " cells instead of " +
                               std::to_string(columns_));
    } else {
      cells_.insert(cells_.end(), cells.begin(), cells.end());
    }
  }
  if (first) throw std::runtime_error(std::string(name) + ": no header line");
}

std::string_view DefaultTable::Cell(std::size_t row, std::size_t column) const {
  if (row >= Rows() || column >= columns_) {
    throw std::out_of_range("default table cell " + std::to_string(row) + "/" +
                            std::to_string(column) + " outside the table");
  }
  // The cells lie row after row without the header: with 4 columns, row 2, column 1 is index 2 * 4
  // + 1 = 9.
  return cells_[row * columns_ + column];
}

std::vector<std::string> DefaultTable::Row(std::size_t row) const {
  std::vector<std::string> cells;
  for (std::size_t column = 0; column < columns_; ++column) cells.emplace_back(Cell(row, column));
  return cells;
}

std::vector<std::string> DefaultSetCodes() {
  std::vector<std::string> codes;
  for (const auto& [key, table] : Tables()) {
    // The map is sorted by code first, so equal codes are neighbours and comparing with the last
    // one is enough to list each set once.
    if (codes.empty() || codes.back() != key.first) codes.push_back(key.first);
  }
  return codes;
}

const DefaultTable& GetDefaultTable(std::string_view set_code, DefaultTableKind kind) {
  const auto found = Tables().find(std::pair(std::string(set_code), kind));
  if (found == Tables().end()) {
    throw std::out_of_range("no default table " + std::string(set_code) + "/" +
                            std::string(DefaultTableName(kind)));
  }
  return found->second;
}

}  // namespace default_data
