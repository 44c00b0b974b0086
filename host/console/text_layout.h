// Text helpers for a terminal: display width of UTF-8 texts, truncation, padding and aligned
// tables that fit a given number of columns.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host::console {

// Columns a UTF-8 text takes in a terminal: combining marks take none, East Asian wide
// characters two, everything else one. Invalid bytes count as one column each.
std::size_t DisplayWidth(std::string_view text);

// The text cut to at most `width` columns; a cut text ends with "…".
std::string Truncate(std::string_view text, std::size_t width);

// The text on one line: line breaks become "⏎", tabs a blank, other control characters "?".
std::string OneLine(std::string_view text);

// The text broken at blanks into lines of at most `width` columns; a word wider than that is
// cut into pieces.
std::vector<std::string> Wrap(std::string_view text, std::size_t width);

// The text padded with blanks to `width` columns (never cut).
std::string PadRight(std::string_view text, std::size_t width);
std::string PadLeft(std::string_view text, std::size_t width);

struct TableColumn {
  std::string header;
  bool right_align = false;
};

// Rows of cells under headers, columns aligned. Render shrinks the widest columns (cutting
// their texts with "…") until each line fits; no line is ever wider than the limit.
class TextTable {
 public:
  explicit TextTable(std::vector<TableColumn> columns, std::string separator = "  ");

  // A second header line (e.g. column ids under their titles).
  void AddHeaderRow(std::vector<std::string> cells);
  // Missing cells are empty; extra cells are dropped.
  void AddRow(std::vector<std::string> cells);
  // Marks a row with a one-column prefix (e.g. ">" for a selected row); blank otherwise.
  void SetRowMark(std::size_t row, std::string mark);

  std::size_t row_count() const { return rows_.size(); }

  std::vector<std::string> Render(std::size_t max_width, std::string_view indent = "") const;

 private:
  std::vector<std::size_t> NaturalWidths() const;
  std::vector<std::size_t> BodyWidths() const;
  std::vector<std::size_t> FittedWidths(std::size_t available) const;
  std::string RenderLine(const std::vector<std::string>& cells,
                         const std::vector<std::size_t>& widths, std::string_view prefix) const;
  std::string Rule(const std::vector<std::size_t>& widths, std::string_view prefix) const;
  bool has_marks() const { return !marks_.empty(); }

  std::vector<TableColumn> columns_;
  std::string separator_;
  std::vector<std::vector<std::string>> header_rows_;
  std::vector<std::vector<std::string>> rows_;
  std::vector<std::string> marks_;
};

}  // namespace host::console
