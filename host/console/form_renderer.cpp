/*
 * Turns snapshots of forms, matrices, menus, status and progress into lines of console text. For a
 * form, the items are sorted into layout order, runs of empty disabled edits are folded into one
 * bar, labels are merged into the items they name, and the resulting entries fill one table,
 * followed by a table for each listed matrix. FormProgress reads the same entries to find a bar
 * and its message. Nothing is kept between calls, but entries point into the snapshot, which must
 * outlive them.
 */
#include "host/console/form_renderer.h"

#include <algorithm>
#include <map>

#include "host/console/progress_text.h"
#include "host/console/text_layout.h"

namespace host::console {

namespace {

constexpr int kButton = 4;
constexpr int kStatic = 8;
constexpr int kEdit = 16;
constexpr int kFolder = 99;
constexpr int kRectangle = 100;
constexpr int kPaneCombo = 104;
constexpr int kCombo = 113;
constexpr int kLinkedButton = 116;
constexpr int kPicture = 117;
constexpr int kExtEdit = 118;
constexpr int kCheckBox = 121;
constexpr int kOption = 122;
constexpr int kMatrix = 127;

// Shorter runs are listed as ordinary edits, so a few empty disabled fields side by side are not
// mistaken for a bar.
constexpr std::size_t kFewestBarCells = 5;
constexpr const char* kIndent = "  ";

// One line of the items table: an item, or a progress bar made of several cells.
struct Entry {
  // Points into the FormView. For a bar it is the first cell, so its type is still kEdit and
  // `kind` is what marks the bar.
  const ItemView* item = nullptr;
  std::string uid;
  std::string kind;
  std::string caption;
  std::string value;
  std::string state;
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Sorts by top, then left. The sort is stable, so items at the same spot keep the form's order.
// BarRunLength depends on this order, because it looks at neighbours alone.
std::vector<const ItemView*> InLayoutOrder(const FormView& form) {
  std::vector<const ItemView*> items;
  for (const auto& item : form.items) items.push_back(&item);
  std::stable_sort(items.begin(), items.end(), [](const ItemView* a, const ItemView* b) {
    return a->top != b->top ? a->top < b->top : a->left < b->left;
  });
  return items;
}

// Visibility is left out on purpose of the test: in a bar, a hidden cell is an unfilled one, which
// BarEntry counts.
bool IsBarCell(const ItemView& item) {
  return item.type == kEdit && !item.enabled && item.value.empty();
}

// The run of bar cells starting at `at` (layout order): same top, same width, left to right.
std::size_t BarRunLength(const std::vector<const ItemView*>& items, std::size_t at) {
  if (!IsBarCell(*items[at])) return 0;
  std::size_t end = at + 1;
  // Each cell is compared with the first for top and width, and with its neighbour for left, so
  // another item in between ends the run. Three cells of width 10 followed by six of width 12 give
  // 0 at the first three positions and 6 at the fourth.
  while (end < items.size() && IsBarCell(*items[end]) && items[end]->top == items[at]->top &&
         items[end]->width == items[at]->width && items[end]->left > items[end - 1]->left) {
    ++end;
  }
  return end - at >= kFewestBarCells ? end - at : 0;
}

std::string ItemValue(const ItemView& item) {
  switch (item.type) {
    case kCheckBox:
      return item.checked ? "[x]" : "[ ]";
    case kOption:
      return item.checked ? "(o)" : "( )";
    case kFolder:
      return item.checked ? "[selected]" : "";
    case kLinkedButton:
      return item.link_to.empty() ? "" : "→ " + item.link_to;
    case kMatrix: {
      // A matrix item without matrix data counts as 0 rows.
      const std::size_t rows = item.matrix ? item.matrix->rows.size() : 0;
      return std::to_string(rows) + (rows == 1 ? " row" : " rows") + ", table below";
    }
    default:
      return item.value;
  }
}

// Joins the reasons an item is not plainly usable, and gives "" when there are none. A hidden,
// disabled edit on panes 2 to 3, seen from pane 1, gives "hidden, pane 2-3, disabled".
std::string ItemState(const ItemView& item, int pane) {
  std::string state;
  if (!item.visible) state = "hidden";
  if (!ShownOnPane(item, pane)) {
    if (!state.empty()) state += ", ";
    state += "pane " + std::to_string(item.from_pane);
    if (item.to_pane != item.from_pane) state += "-" + std::to_string(item.to_pane);
  }
  // Labels and rectangles take no input, so being disabled is not worth a note for them.
  if (!item.enabled && item.type != kStatic && item.type != kRectangle) {
    if (!state.empty()) state += ", ";
    state += "disabled";
  }
  return state;
}

bool Shown(const ItemView& item, int pane) { return item.visible && ShownOnPane(item, pane); }

// Captions that static texts lend to the items they label.
std::map<std::string, std::string> LabelCaptions(const FormView& form) {
  std::map<std::string, std::string> labels;
  for (const auto& item : form.items) {
    if (item.type != kStatic || item.link_to.empty() || !Shown(item, form.pane)) continue;
    // `emplace` keeps the first entry, so when several shown labels link to one item, the earliest
    // in the form's own order lends its caption.
    labels.emplace(item.link_to, item.caption);
  }
  return labels;
}

// True when the label's text can be folded into its item's row. If the target is hidden, on
// another pane, missing or itself a label, the label keeps its own row and its text is not lost.
bool LabelsShownItem(const FormView& form, const ItemView& label) {
  if (label.type != kStatic || label.link_to.empty()) return false;
  for (const auto& item : form.items) {
    if (item.uid == label.link_to && &item != &label) {
      return Shown(item, form.pane) && item.type != kStatic;
    }
  }
  return false;
}

Entry BarEntry(const std::vector<const ItemView*>& cells, int pane) {
  int filled = 0;
  // Visible cells are the filled ones: 7 visible out of 10 gives a bar of 7 out of 10.
  for (const ItemView* cell : cells) filled += cell->visible ? 1 : 0;
  Entry entry;
  entry.item = cells.front();
  entry.uid = cells.front()->uid + ".." + cells.back()->uid;
  entry.kind = "bar";
  entry.value = CellBar(filled, static_cast<int>(cells.size()));
  // On its own pane a bar gets no state, because "hidden" and "disabled" there merely describe how
  // the cells draw it.
  if (!ShownOnPane(*cells.front(), pane)) entry.state = ItemState(*cells.front(), pane);
  return entry;
}

std::vector<Entry> Entries(const FormView& form, bool all_items) {
  const std::vector<const ItemView*> items = InLayoutOrder(form);
  const std::map<std::string, std::string> labels = LabelCaptions(form);
  std::vector<Entry> entries;
  for (std::size_t at = 0; at < items.size();) {
    // A run is consumed whole even when it is not listed; otherwise its cells would come back as
    // separate edits.
    if (const std::size_t run = BarRunLength(items, at)) {
      std::vector<const ItemView*> cells(items.begin() + at, items.begin() + at + run);
      if (all_items || ShownOnPane(*cells.front(), form.pane)) {
        entries.push_back(BarEntry(cells, form.pane));
      }
      at += run;
      continue;
    }
    const ItemView& item = *items[at++];
    // By default rectangles and labels merged into a shown item are dropped along with unseen
    // items. With `all_items` they all get rows, and labels still lend their captions.
    const bool hidden =
        !Shown(item, form.pane) || item.type == kRectangle || LabelsShownItem(form, item);
    if (hidden && !all_items) continue;
    Entry entry{&item,        item.uid,        ItemKindName(item.type),
                item.caption, ItemValue(item), ItemState(item, form.pane)};
    // An item's own caption wins; the label fills in when that is empty.
    if (auto label = labels.find(item.uid); entry.caption.empty() && label != labels.end()) {
      entry.caption = label->second;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string FormHeader(const FormView& form) {
  std::string line = "form " + Quoted(form.title) + "  uid " + form.uid;
  if (!form.type_ex.empty()) line += "  type " + form.type_ex;
  line += "  mode " + ModeName(form.mode) + "  pane " + std::to_string(form.pane);
  if (form.active) line += "  (active)";
  if (!form.visible) line += "  (invisible)";
  return line;
}

void Append(std::vector<std::string>& lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
}

// Prints a menu before its children, two spaces deeper per level. Type 0 prints as a rule without
// uid or caption, and type 2 gets a trailing ">".
void RenderMenuTree(const MenuView& menu, std::size_t depth, std::size_t width,
                    std::vector<std::string>& lines) {
  std::string line(depth * 2, ' ');
  if (menu.type == 0) {
    line += "-----";
  } else {
    line += menu.uid + "  " + OneLine(menu.caption);
    if (menu.type == 2) line += "  >";
    if (!menu.enabled) line += "  (disabled)";
  }
  lines.push_back(Truncate(line, width));
  for (const auto& child : menu.children) RenderMenuTree(child, depth + 1, width, lines);
}

}  // namespace

bool ShownOnPane(const ItemView& item, int pane) {
  // 0 and 0 means shown on each pane. Otherwise the range is inclusive, and an upper end below the
  // lower one is raised to it: 2 to 3 covers panes 2 and 3, while 2 to 0 covers pane 2 alone.
  if (item.from_pane == 0 && item.to_pane == 0) return true;
  const int to = std::max(item.to_pane, item.from_pane);
  return item.from_pane <= pane && pane <= to;
}

std::string ModeName(int mode) {
  static const char* const kNames[] = {"find", "ok", "update", "add", "view", "print"};
  if (mode >= 0 && mode <= 5) return kNames[mode];
  return std::to_string(mode);
}

// The inverse of ModeName for modes 0 to 5, by name or number: "add" and "3" both give 3. Anything
// else, "6" included, gives nullopt.
std::optional<int> ParseMode(const std::string& text) {
  for (int mode = 0; mode <= 5; ++mode) {
    if (text == ModeName(mode) || text == std::to_string(mode)) return mode;
  }
  return std::nullopt;
}

std::string ItemKindName(int type) {
  switch (type) {
    case kButton:
      return "button";
    case kStatic:
      return "label";
    case kEdit:
      return "edit";
    case kFolder:
      return "folder";
    case kRectangle:
      return "rectangle";
    case kPaneCombo:
      return "panecombo";
    case kCombo:
      return "combo";
    case kLinkedButton:
      return "link";
    case kPicture:
      return "picture";
    case kExtEdit:
      return "memo";
    case kCheckBox:
      return "check";
    case kOption:
      return "option";
    case kMatrix:
      return "matrix";
    default:
      return "type " + std::to_string(type);
  }
}

std::vector<std::string> RenderMatrix(const ItemView& item, std::size_t width) {
  std::vector<std::string> lines;
  if (!item.matrix) return lines;
  const MatrixView& matrix = *item.matrix;
  // Holds indexes into the full column list, because row cells are stored by that index; positions
  // among the visible columns would pick the wrong cells.
  std::vector<std::size_t> shown;
  for (std::size_t c = 0; c < matrix.columns.size(); ++c) {
    if (matrix.columns[c].visible) shown.push_back(c);
  }
  std::string title = "matrix " + item.uid + ": " + std::to_string(matrix.rows.size()) +
                      (matrix.rows.size() == 1 ? " row" : " rows");
  if (!matrix.selected_rows.empty()) {
    title += ", selected";
    for (int row : matrix.selected_rows) title += " " + std::to_string(row);
  }
  lines.push_back(Truncate(kIndent + title, width));

  std::vector<TableColumn> columns{{"#", true}};
  // The empty first entry sits under the "#" column and keeps the uids aligned with `columns`.
  std::vector<std::string> uids{""};
  bool uids_differ = false;
  for (std::size_t c : shown) {
    const ColumnView& column = matrix.columns[c];
    columns.push_back({column.title.empty() ? column.uid : column.title, column.right_just});
    uids.push_back(column.uid);
    // A second header row with uids is added as soon as one visible title differs from its uid. An
    // untitled column counts as different.
    uids_differ = uids_differ || column.title != column.uid;
  }
  TextTable table(std::move(columns), " | ");
  if (uids_differ) table.AddHeaderRow(uids);
  for (std::size_t r = 0; r < matrix.rows.size(); ++r) {
    std::vector<std::string> cells{std::to_string(r + 1)};
    for (std::size_t c : shown) {
      // A row may hold fewer cells than there are columns; the rest print empty.
      cells.push_back(c < matrix.rows[r].size() ? matrix.rows[r][c] : std::string());
    }
    table.AddRow(std::move(cells));
    // Selected rows count from 1 while SetRowMark gets the index from 0, so a selected row 2 marks
    // index 1.
    const int row = static_cast<int>(r + 1);
    if (std::find(matrix.selected_rows.begin(), matrix.selected_rows.end(), row) !=
        matrix.selected_rows.end()) {
      table.SetRowMark(r, ">");
    }
  }
  Append(lines, table.Render(width, "    "));
  return lines;
}

std::vector<std::string> RenderForm(const FormView& form, const RenderOptions& options) {
  std::vector<std::string> lines{Truncate(FormHeader(form), options.width)};
  const std::vector<Entry> entries = Entries(form, options.all_items);
  bool any_state = false;
  for (const auto& entry : entries) any_state = any_state || !entry.state.empty();
  std::vector<TableColumn> columns{{"item"}, {"kind"}, {"caption"}, {"value"}};
  // The state column appears when at least one entry has something to say. Without it, the fifth
  // cell passed below is empty for each entry.
  if (any_state) columns.push_back({"state"});
  TextTable table(std::move(columns));
  for (const auto& entry : entries) {
    table.AddRow({entry.uid, entry.kind, entry.caption, entry.value, entry.state});
  }
  Append(lines, table.Render(options.width, kIndent));
  // Matrix tables follow the items table in the same order. Unlisted matrices have no entry and so
  // print no table.
  for (const auto& entry : entries) {
    if (entry.item->type != kMatrix || entry.kind != "matrix") continue;
    Append(lines, RenderMatrix(*entry.item, options.width));
  }
  return lines;
}

std::vector<std::string> RenderFormList(const std::vector<FormView>& forms, std::size_t width) {
  TextTable table({{"uid"}, {"type"}, {"title"}, {"mode"}});
  for (std::size_t f = 0; f < forms.size(); ++f) {
    const FormView& form = forms[f];
    table.AddRow({form.uid, form.type_ex, form.title, ModeName(form.mode)});
    if (form.active) table.SetRowMark(f, "*");
  }
  return table.Render(width);
}

std::vector<std::string> RenderMenus(const std::vector<MenuView>& menus, std::size_t width) {
  std::vector<std::string> lines;
  for (const auto& menu : menus) RenderMenuTree(menu, 0, width, lines);
  return lines;
}

std::string RenderStatus(const StatusView& status) {
  static const char* const kTypes[] = {"", "warning", "error", "success"};
  std::string line = "status:";
  // Types outside 1 to 3 get no tag. Type 2 with text "No" gives "status: [error] No", and type 0
  // without text gives "status: (empty)".
  if (status.type > 0 && status.type <= 3) line += std::string(" [") + kTypes[status.type] + "]";
  line += status.text.empty() && status.type == 0 ? " (empty)" : " " + OneLine(status.text);
  return line;
}

std::string RenderProgress(const ProgressView& progress) {
  return "progress: " + PercentBar(progress.value, progress.maximum) + "  " +
         OneLine(progress.text);
}

std::string ProgressText::Line() const {
  return OneLine(message) + (message.empty() ? "" : " ") + bar;
}

// Takes the first bar in layout order and joins the captions of the listed labels with spaces.
// Without a bar the result is nullopt, even if labels were found.
std::optional<ProgressText> FormProgress(const FormView& form) {
  ProgressText progress;
  // Leaving out unseen items keeps bars and labels of other panes from being reported; labels
  // merged into a shown item do not join the message either.
  for (const Entry& entry : Entries(form, false)) {
    if (entry.kind == "bar" && progress.bar.empty()) progress.bar = entry.value;
    if (entry.item->type == kStatic && !entry.caption.empty()) {
      if (!progress.message.empty()) progress.message += ' ';
      progress.message += entry.caption;
    }
  }
  if (progress.bar.empty()) return std::nullopt;
  return progress;
}

std::optional<std::string> ProgressLine(const FormView& form) {
  const std::optional<ProgressText> progress = FormProgress(form);
  if (!progress) return std::nullopt;
  return progress->Line();
}

}  // namespace host::console
