/*
 * Measures, cuts, wraps and pads UTF-8 text by terminal columns instead of bytes, and builds
 * aligned tables on top of that. Decode and CodePointWidth are the base: the measuring and cutting
 * loops step through a text one code point at a time with them. TextTable stores its cells already
 * flattened to one line; Render then picks column widths, lays out each line and cuts it to the
 * limit.
 */
#include "host/console/text_layout.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace host::console {

namespace {

constexpr std::string_view kEllipsis = "…";
// FittedWidths does not shrink a column below this, or below its natural width when that is
// smaller.
constexpr std::size_t kNarrowestColumn = 4;

// The defaults describe one invalid byte, which is what Decode returns on failure. A length of at
// least 1 keeps the loops that advance by it from standing still.
struct CodePoint {
  char32_t value = 0;
  std::size_t length = 1;
  bool valid = false;
};

// Decodes the UTF-8 sequence at `at`; an invalid or cut sequence is one invalid byte.
CodePoint Decode(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return {};
  }
  // Checked before the loop below reads the following bytes, which may lie past the end of the
  // text.
  if (at + length > text.size()) return {};
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return {};
    // Each continuation byte adds six bits: E2 80 A6 starts as 2, becomes 0x80 and ends as 0x2026,
    // the ellipsis.
    value = (value << 6) | (next & 0x3F);
  }
  return {value, length, true};
}

bool InRanges(char32_t c, std::initializer_list<std::pair<char32_t, char32_t>> ranges) {
  return std::any_of(ranges.begin(), ranges.end(),
                     [c](const auto& range) { return c >= range.first && c <= range.second; });
}

std::size_t CodePointWidth(const CodePoint& point) {
  // An invalid byte has no usable value to look up, so it gets its one column before the range
  // tests.
  if (!point.valid) return 1;
  const char32_t c = point.value;
  if (InRanges(c, {{0x0300, 0x036F},
                   {0x1AB0, 0x1AFF},
                   {0x1DC0, 0x1DFF},
                   {0x200B, 0x200F},
                   {0x20D0, 0x20FF},
                   {0xFE00, 0xFE0F},
                   {0xFE20, 0xFE2F}})) {
    return 0;
  }
  if (InRanges(c, {{0x1100, 0x115F},
                   {0x2E80, 0x303E},
                   {0x3041, 0x33FF},
                   {0x3400, 0x4DBF},
                   {0x4E00, 0x9FFF},
                   {0xA000, 0xA4CF},
                   {0xAC00, 0xD7A3},
                   {0xF900, 0xFAFF},
                   {0xFE30, 0xFE4F},
                   {0xFF00, 0xFF60},
                   {0xFFE0, 0xFFE6},
                   {0x1F300, 0x1F64F},
                   {0x1F900, 0x1F9FF},
                   {0x20000, 0x3FFFD}})) {
    return 2;
  }
  return 1;
}

std::string TrimRight(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Splits a word wider than the line into pieces of `width` columns.
void AppendLongWord(std::string_view word, std::size_t width, std::vector<std::string>& lines) {
  std::string piece;
  std::size_t used = 0;
  for (std::size_t at = 0; at < word.size();) {
    const CodePoint point = Decode(word, at);
    const std::size_t w = CodePointWidth(point);
    // The test for an empty piece avoids pushing an empty line when a single character is wider
    // than the whole line.
    if (used + w > width && !piece.empty()) {
      lines.push_back(piece);
      piece.clear();
      used = 0;
    }
    piece.append(word.substr(at, point.length));
    used += w;
    at += point.length;
  }
  if (!piece.empty()) lines.push_back(piece);
}

}  // namespace

std::size_t DisplayWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < text.size();) {
    const CodePoint point = Decode(text, at);
    width += CodePointWidth(point);
    at += point.length;
  }
  return width;
}

std::string Truncate(std::string_view text, std::size_t width) {
  if (DisplayWidth(text) <= width) return std::string(text);
  // Not even the ellipsis fits into zero columns.
  if (width == 0) return {};
  const std::size_t room = width - 1;  // one column for the ellipsis
  std::size_t used = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const CodePoint point = Decode(text, at);
    const std::size_t w = CodePointWidth(point);
    // "abcdef" cut to 4 gives "abc…". A two-column character that would cross the limit is left
    // out whole, so the result can be a column short; the table pads it afterwards.
    if (used + w > room) break;
    used += w;
    at += point.length;
  }
  std::string cut(text.substr(0, at));
  cut += kEllipsis;
  return cut;
}

std::string OneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Skips the first half of "\r\n" so that the pair gives one mark; a lone "\r" still counts as
    // a break.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\r' || c == '\n') {
      line += "⏎";
    } else if (c == '\t') {
      line += ' ';
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      line += '?';
    } else {
      line += c;
    }
  }
  return line;
}

// Fills lines greedily: "ab cd ef" at width 5 gives "ab cd" and "ef". Runs of blanks between words
// collapse to one, and only blanks separate words, so line breaks in the text are not treated as
// breaks. Width 0 gives no lines.
std::vector<std::string> Wrap(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  if (width == 0) return lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    // For the last word find returns npos, which min turns into the end of the text.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string_view word = text.substr(start, end - start);
    at = end;
    const std::size_t needed = DisplayWidth(line) + (line.empty() ? 0 : 1) + DisplayWidth(word);
    if (needed <= width) {
      if (!line.empty()) line += ' ';
      line += word;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    // A moved-from string has no specified content, so it is emptied explicitly before reuse.
    line.clear();
    if (DisplayWidth(word) <= width) {
      line = std::string(word);
    } else {
      AppendLongWord(word, width, lines);
      // Takes the last piece back as the current line so that following words can join it: "abcdef
      // g" at width 4 gives "abcd" and "ef g". There is at least one piece, because the word is
      // not empty.
      line = lines.back();
      lines.pop_back();
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string PadRight(std::string_view text, std::size_t width) {
  std::string padded(text);
  // Counts columns, not bytes; filling by size() would misalign any text with multi-byte
  // characters.
  const std::size_t used = DisplayWidth(text);
  if (used < width) padded.append(width - used, ' ');
  return padded;
}

std::string PadLeft(std::string_view text, std::size_t width) {
  const std::size_t used = DisplayWidth(text);
  std::string padded(used < width ? width - used : 0, ' ');
  padded += text;
  return padded;
}

TextTable::TextTable(std::vector<TableColumn> columns, std::string separator)
    : columns_(std::move(columns)), separator_(std::move(separator)) {}

void TextTable::AddHeaderRow(std::vector<std::string> cells) {
  // Gives each stored row exactly one cell per column; the width and render methods index cells by
  // column without checking.
  cells.resize(columns_.size());
  // Flattened when stored, so the widths measured later are those of the text actually printed.
  for (auto& cell : cells) cell = OneLine(cell);
  header_rows_.push_back(std::move(cells));
}

void TextTable::AddRow(std::vector<std::string> cells) {
  cells.resize(columns_.size());
  for (auto& cell : cells) cell = OneLine(cell);
  rows_.push_back(std::move(cells));
}

// A row must be added before it can be marked; other indexes are ignored. Once any row is marked,
// even with an empty text, Render indents the whole table by a mark column.
void TextTable::SetRowMark(std::size_t row, std::string mark) {
  if (row >= rows_.size()) return;
  if (marks_.size() < rows_.size()) marks_.resize(rows_.size());
  // A longer mark shrinks to a bare "…", since Truncate at width 1 leaves no room for its text.
  marks_[row] = Truncate(OneLine(mark), 1);
}

// The width at which nothing is cut: the widest of the title, the extra header lines and the
// cells.
std::vector<std::size_t> TextTable::NaturalWidths() const {
  std::vector<std::size_t> widths(columns_.size(), 0);
  auto widen = [&widths](const std::vector<std::string>& cells) {
    for (std::size_t c = 0; c < widths.size(); ++c) {
      widths[c] = std::max(widths[c], DisplayWidth(cells[c]));
    }
  };
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    widths[c] = DisplayWidth(OneLine(columns_[c].header));
  }
  for (const auto& cells : header_rows_) widen(cells);
  for (const auto& cells : rows_) widen(cells);
  return widths;
}

// Widths of the cells and of the second header lines (ids), the column titles left out.
std::vector<std::size_t> TextTable::BodyWidths() const {
  // Serves FittedWidths as the width down to which a column can shrink at the cost of its title
  // alone.
  std::vector<std::size_t> widths(columns_.size(), 0);
  for (const auto& cells : header_rows_) {
    for (std::size_t c = 0; c < widths.size(); ++c) {
      widths[c] = std::max(widths[c], DisplayWidth(cells[c]));
    }
  }
  for (const auto& cells : rows_) {
    for (std::size_t c = 0; c < widths.size(); ++c) {
      widths[c] = std::max(widths[c], DisplayWidth(cells[c]));
    }
  }
  return widths;
}

// Takes one column at a time until the sum fits: first from headers wider than their column's
// cells and ids, then from the widest column.
std::vector<std::size_t> TextTable::FittedWidths(std::size_t available) const {
  std::vector<std::size_t> widths = NaturalWidths();
  const std::vector<std::size_t> natural = widths;
  const std::vector<std::size_t> body = BodyWidths();
  // Separators are never shrunk, so they count in full towards the total.
  const std::size_t gaps = widths.empty() ? 0 : DisplayWidth(separator_) * (widths.size() - 1);
  std::size_t total = gaps;
  for (std::size_t w : widths) total += w;
  auto floor = [&](std::size_t c) { return std::min(natural[c], kNarrowestColumn); };
  // Each pass removes one column or leaves the loop, so it ends even when the limit cannot be
  // reached.
  while (total > available) {
    std::size_t pick = widths.size();
    std::size_t pick_excess = 0;
    for (std::size_t c = 0; c < widths.size(); ++c) {
      // A title "Quantity" over cells 3 wide keeps max(3, 4) = 4 columns, so it can give up 4
      // before any cell text is cut.
      const std::size_t keep = std::max(body[c], floor(c));
      // The strict comparison lets the leftmost column win a tie.
      if (widths[c] > keep && widths[c] - keep > pick_excess) {
        pick = c;
        pick_excess = widths[c] - keep;
      }
    }
    // Runs only when no title has excess left. Taking from the widest column evens them out:
    // widths 10 and 6 that must lose 4 become 6 and 6.
    for (std::size_t c = 0; pick_excess == 0 && c < widths.size(); ++c) {
      if (widths[c] <= floor(c)) continue;
      if (pick == widths.size() || widths[c] > widths[pick]) pick = c;
    }
    if (pick == widths.size()) break;  // every column at its floor: lines are cut later
    --widths[pick];
    --total;
  }
  return widths;
}

std::string TextTable::RenderLine(const std::vector<std::string>& cells,
                                  const std::vector<std::size_t>& widths,
                                  std::string_view prefix) const {
  std::string line(prefix);
  for (std::size_t c = 0; c < widths.size(); ++c) {
    if (c > 0) line += separator_;
    // Cutting and then padding gives each cell exactly its column's width, which keeps the columns
    // aligned from line to line.
    const std::string text = Truncate(cells[c], widths[c]);
    line += columns_[c].right_align ? PadLeft(text, widths[c]) : PadRight(text, widths[c]);
  }
  return line;
}

std::string TextTable::Rule(const std::vector<std::size_t>& widths, std::string_view prefix) const {
  std::string line(prefix);
  for (std::size_t c = 0; c < widths.size(); ++c) {
    if (c > 0) line += separator_;
    line.append(widths[c], '-');
  }
  return line;
}

std::vector<std::string> TextTable::Render(std::size_t max_width, std::string_view indent) const {
  // The mark and the blank after it take two columns; header lines and the rule get blanks there
  // to stay above their cells.
  const std::string blank_mark = has_marks() ? "  " : "";
  const std::size_t lead = DisplayWidth(indent) + blank_mark.size();
  // The sizes are unsigned, so without this test a limit smaller than the indent would wrap to a
  // huge width.
  const std::size_t available = max_width > lead ? max_width - lead : 0;
  const std::vector<std::size_t> widths = FittedWidths(available);
  const std::string plain_prefix = std::string(indent) + blank_mark;

  std::vector<std::string> lines;
  std::vector<std::string> headers;
  for (const auto& column : columns_) headers.push_back(OneLine(column.header));
  lines.push_back(RenderLine(headers, widths, plain_prefix));
  for (const auto& cells : header_rows_) lines.push_back(RenderLine(cells, widths, plain_prefix));
  lines.push_back(Rule(widths, plain_prefix));
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    std::string prefix(indent);
    if (has_marks()) {
      // marks_ can be shorter than rows_ when rows were added after the last SetRowMark; those
      // rows count as unmarked.
      const std::string mark = r < marks_.size() ? marks_[r] : "";
      prefix += PadRight(mark, 1) + " ";
    }
    lines.push_back(RenderLine(rows_[r], widths, prefix));
  }
  // Columns at their floor can still exceed the limit, so whole lines are cut here. Trimming then
  // removes the padding of the last column.
  for (auto& line : lines) line = TrimRight(Truncate(line, max_width));
  return lines;
}

}  // namespace host::console
