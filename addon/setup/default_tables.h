// The default asset classes and depreciation types of the country sets, compiled into the
// program from the checked tables under addon/setup/defaults (one folder per set, five
// tab-separated UTF-8 tables with a header line each; see the README there). The build turns
// every table file into a string constant (embed_default_tables.cmake); the tables are split
// into rows and cells once, at their first use, and only read afterwards.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace default_data {

// One embedded table file: its set folder, its file name without ".tsv", its bytes.
struct DefaultTableFile {
  const char* set_code;
  const char* table;
  std::string_view text;
};
extern const DefaultTableFile kDefaultTableFiles[];
extern const std::size_t kDefaultTableFileCount;

// The five tables of a set. Class row i owns user-field rows 4i..4i+3 and area rows
// 3i..3i+2; type row i owns period rows 5i..5i+4.
enum class DefaultTableKind {
  kAssetClasses,
  kClassUserFields,
  kClassAreaParameters,
  kDeprTypes,
  kDeprTypePeriods,
};

// The file name of a table kind without ".tsv" ("asset-classes", ...).
std::string_view DefaultTableName(DefaultTableKind kind);

// A table of text cells: the header line, then rows of as many cells as the header has.
class DefaultTable {
 public:
  // Splits the text into rows and cells; throws std::runtime_error naming the table when a
  // row has another number of cells than the header or the text has no header.
  DefaultTable(std::string_view name, std::string_view text);

  std::size_t Rows() const { return columns_ == 0 ? 0 : cells_.size() / columns_; }
  std::size_t Columns() const { return columns_; }
  const std::vector<std::string_view>& Header() const { return header_; }
  // The cell's text (an empty cell is an empty text); throws std::out_of_range outside the
  // table.
  std::string_view Cell(std::size_t row, std::size_t column) const;
  // The cells of one row; throws std::out_of_range outside the table.
  std::vector<std::string> Row(std::size_t row) const;

 private:
  std::vector<std::string_view> header_;
  std::vector<std::string_view> cells_;
  std::size_t columns_ = 0;
};

// The codes of the sets the program holds ("AT", ..., "ZA" and "generic"), sorted.
std::vector<std::string> DefaultSetCodes();

// A table of a set; throws std::out_of_range when the program holds no such set or table.
const DefaultTable& GetDefaultTable(std::string_view set_code, DefaultTableKind kind);

}  // namespace default_data
