/*
 * Checks the console's text output, mostly as exact strings: display width, cutting, wrapping and
 * tables first, then progress bars, forms, matrices, menus and status lines. The inputs are plain
 * view structures filled in by hand, so no running client is needed. Expected lines include
 * padding, so a change to a column's widest cell moves what stands to its right. Two builders,
 * Item and ProgressForm, supply the common fields, and the tests then change the ones they are
 * about.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/console/form_renderer.h"
#include "host/console/progress_text.h"
#include "host/console/text_layout.h"

namespace host::console {
namespace {

using Lines = std::vector<std::string>;

TEST(ConsoleTextTest, DisplayWidthTruncateAndOneLine) {
  EXPECT_EQ(DisplayWidth(""), 0u);
  EXPECT_EQ(DisplayWidth("Größe"), 5u);
  EXPECT_EQ(DisplayWidth("e\xCC\x81"), 1u);  // e + combining acute
  EXPECT_EQ(DisplayWidth("日本"), 4u);
  // The literal is split because a hex escape takes in as many hex digits as follow, and b is one.
  EXPECT_EQ(DisplayWidth("a\xFF"
                         "b"),
            3u);                            // an invalid byte takes a column
  EXPECT_EQ(DisplayWidth("\xE2\x82"), 2u);  // a cut sequence: each byte one column

  struct Case {
    std::string text;
    std::size_t width;
    std::string cut;
  };
  // The ellipsis takes one of the columns: at width 5, abcd… leaves four for text. At width 4, 日本…
  // would need 5 columns, so only 日… remains, 3 wide.
  const Case cases[] = {
      {"abcdef", 6, "abcdef"}, {"abcdef", 5, "abcd…"},          {"abcdef", 1, "…"},
      {"abcdef", 0, ""},       {"Größenänderung", 6, "Größe…"}, {"日本語", 5, "日本…"},
      {"日本語", 4, "日…"},  // a wide character never straddles
  };
  for (const auto& c : cases) {
    const std::string cut = Truncate(c.text, c.width);
    EXPECT_EQ(cut, c.cut) << c.text << " " << c.width;
    EXPECT_LE(DisplayWidth(cut), c.width);
  }
  EXPECT_EQ(OneLine("a\r\nb\nc\td\x01"), "a⏎b⏎c d?");
  EXPECT_EQ(Wrap("one two  three four", 9), (Lines{"one two", "three", "four"}));
  EXPECT_EQ(Wrap("abcdefghij xy", 4), (Lines{"abcd", "efgh", "ij", "xy"}));
  EXPECT_EQ(Wrap("", 4), Lines{});
}

TEST(ConsoleTextTest, TableAlignsAndShrinksTheWidestColumnToFit) {
  TextTable table({{"#", true}, {"name"}, {"note"}}, " | ");
  table.AddRow({"1", "short", std::string(80, 'x')});
  table.AddRow({"10", "a much longer name", "n"});
  table.SetRowMark(1, ">");
  const Lines wide = table.Render(200);
  EXPECT_EQ(wide[0], "   # | name               | note");
  EXPECT_EQ(wide[2], "   1 | short              | " + std::string(80, 'x'));
  EXPECT_EQ(wide[3], "> 10 | a much longer name | n");

  // Indent, mark, number column and two separators take 2 + 2 + 2 + 3 + 3 = 12 of the 40 columns,
  // which leaves 28. The note starts at 80 and the name at 18; shrinking the widest brings both to
  // 14, so the note keeps 13 letters plus the ellipsis.
  const Lines narrow = table.Render(40, "  ");
  for (const auto& line : narrow) EXPECT_LE(DisplayWidth(line), 40u) << line;
  EXPECT_EQ(narrow[2], "     1 | short          | xxxxxxxxxxxxx…");
  // Even when the columns cannot shrink enough, no line is wider than asked.
  for (const auto& line : table.Render(12)) EXPECT_LE(DisplayWidth(line), 12u) << line;
}

// Counts outside the range are clamped, and a maximum of 0 gives 0% instead of a division by zero.
// The number is padded to three places, so the percent signs line up.
TEST(ConsoleTextTest, ProgressBars) {
  EXPECT_EQ(CellBar(7, 15), "[#######........]");
  EXPECT_EQ(CellBar(20, 15), "[###############]");
  EXPECT_EQ(CellBar(-1, 3), "[...]");
  EXPECT_EQ(PercentBar(50, 100, 10), "[#####.....]  50%");
  EXPECT_EQ(PercentBar(3, 5, 10), "[######....]  60%");
  EXPECT_EQ(PercentBar(7, 0, 4), "[....]   0%");
  EXPECT_EQ(PercentBar(150, 100, 4), "[####] 100%");
}

// The type numbers appear as kinds in the expected output: 4 is a button, 8 a label, 16 an edit
// field, 99 a folder. left and top matter because rows are ordered by them.
ItemView Item(std::string uid, int type, int left, int top, std::string caption = {},
              std::string value = {}) {
  ItemView item;
  item.uid = std::move(uid);
  item.type = type;
  item.left = left;
  item.top = top;
  item.width = 100;
  item.height = 14;
  item.caption = std::move(caption);
  item.value = std::move(value);
  return item;
}

TEST(ConsoleRenderTest, ItemsInLayoutOrderWithLabelsPanesAndStates) {
  FormView form;
  form.uid = "F1";
  form.type_ex = "TEST_F1";
  form.title = "Test form";
  form.mode = 2;
  form.pane = 1;
  form.active = true;
  ItemView code_label = Item("lbl", 8, 10, 10, "Code");
  // The link gives the edit field its caption, so the label gets no row of its own unless all
  // items are asked for.
  code_label.link_to = "code";
  ItemView other_pane = Item("p2", 16, 10, 40, "", "on pane 2");
  other_pane.from_pane = other_pane.to_pane = 2;
  ItemView check = Item("chk", 121, 10, 30, "Active");
  check.checked = true;
  ItemView off = Item("off", 16, 200, 30, "", "x");
  off.enabled = false;
  ItemView hidden = Item("hid", 16, 10, 50, "", "y");
  hidden.visible = false;
  form.items = {Item("2", 4, 80, 100, "Cancel"),
                Item("1", 4, 10, 100, "OK"),
                code_label,
                Item("code", 16, 120, 10, "", "A-1"),
                other_pane,
                check,
                off,
                hidden,
                Item("rect", 100, 0, 0),
                Item("fld", 99, 10, 0, "General")};
  // Must follow the list above, where the folder is last. checked prints [selected] on a folder
  // and [x] on a check box.
  form.items.back().checked = true;

  // Rows go from top to bottom and, at the same height, from left to right: OK at left 10 comes
  // before Cancel at 80 although it stands later in the list. The item on pane 2, the hidden one
  // and the rectangle are left out.
  EXPECT_EQ(RenderForm(form),
            (Lines{
                "form \"Test form\"  uid F1  type TEST_F1  mode update  pane 1  (active)",
                "  item  kind    caption  value       state",
                "  ----  ------  -------  ----------  --------",
                "  fld   folder  General  [selected]",
                "  code  edit    Code     A-1",
                "  chk   check   Active   [x]",
                "  off   edit             x           disabled",
                "  1     button  OK",
                "  2     button  Cancel",
            }));
  const Lines all = RenderForm(form, {120, true});
  const std::string joined = [&] {
    std::string text;
    for (const auto& line : all) text += line + "\n";
    return text;
  }();
  // The search texts include padding: [selected] makes the value column 10 wide, so "on pane 2" is
  // followed by one blank and the two between columns.
  for (const char* expected :
       {"  rect  rectangle", "  lbl   label", "on pane 2   pane 2", "  hid   edit", "hidden"}) {
    EXPECT_NE(joined.find(expected), std::string::npos) << expected << "\n" << joined;
  }
}

FormView ProgressForm(int visible_cells) {
  FormView form;
  form.uid = "P";
  form.title = "...";
  form.kind = 6;
  form.items.push_back(Item("msg", 8, 10, 20, "Depreciating 2024"));
  // The visible cells are the filled part of the bar. Each cell is 19 wide at steps of 20, so the
  // row runs from left 10 to left 290 with gaps of one.
  for (int n = 1; n <= 15; ++n) {
    ItemView cell = Item("c" + std::to_string(n), 16, 10 + 20 * (n - 1), 50);
    cell.width = 19;
    cell.enabled = false;
    cell.visible = n <= visible_cells;
    form.items.push_back(cell);
  }
  return form;
}

TEST(ConsoleRenderTest, ARowOfDisabledEmptyCellsIsAProgressBar) {
  EXPECT_EQ(ProgressLine(ProgressForm(7)), "Depreciating 2024 [#######........]");
  EXPECT_EQ(ProgressLine(ProgressForm(0)), "Depreciating 2024 [...............]");
  const Lines lines = RenderForm(ProgressForm(15));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4], "  c1..c15  bar                       [###############]");

  FormView few = ProgressForm(3);
  few.items.resize(5);  // four cells are no bar
  EXPECT_FALSE(ProgressLine(few));
  FormView typed = ProgressForm(3);
  // Index 0 is the message, so index 3 is c3. The two cells before it are too few for a bar, and
  // the twelve after it are hidden, which gives twelve dots.
  typed.items[3].value = "5";  // a cell with a value breaks the row: c4..c15 remain
  EXPECT_EQ(ProgressLine(typed), "Depreciating 2024 [............]");
}

TEST(ConsoleRenderTest, MatrixTableWithTitlesIdsAndSelectedRows) {
  ItemView matrix = Item("mx", 127, 10, 10);
  matrix.matrix = MatrixView{};
  matrix.matrix->columns = {{"#", "#", 16, 20, true, false, false},
                            {"code", "Code", 16, 40, true, true, false},
                            {"secret", "Secret", 16, 40, false, true, false},
                            {"amt", "Amount", 16, 60, true, true, true}};
  // Rows hold a value for the hidden column too, so values and columns match by position. Selected
  // rows count from 1, so 2 marks the row with B22.
  matrix.matrix->rows = {{"", "A1", "s", "10.00"}, {"", "B22", "s", "1,250.50"}};
  matrix.matrix->selected_rows = {2};
  EXPECT_EQ(RenderMatrix(matrix, 120), (Lines{
                                           "  matrix mx: 2 rows, selected 2",
                                           "      # | # | Code |   Amount",
                                           "        | # | code |      amt",
                                           "      - | - | ---- | --------",
                                           "      1 |   | A1   |    10.00",
                                           "    > 2 |   | B22  | 1,250.50",
                                       }));
}

TEST(ConsoleRenderTest, ListsMenusFormsStatusAndProgress) {
  MenuView modules{"1536", "Modules", 2, true, {}};
  modules.children.push_back(
      {"KX_APP", "Fixed Assets", 2, true, {{"KX_111", "Assets", 1, false, {}}}});
  EXPECT_EQ(RenderMenus({modules}, 120), (Lines{"1536  Modules  >", "  KX_APP  Fixed Assets  >",
                                                "    KX_111  Assets  (disabled)"}));
  FormView a, b;
  a.uid = "A";
  a.type_ex = "T1";
  a.title = "First";
  b.uid = "B";
  b.type_ex = "T2";
  b.title = "Second";
  b.mode = 3;
  b.active = true;
  EXPECT_EQ(RenderFormList({a, b}, 120),
            (Lines{"  uid  type  title   mode", "  ---  ----  ------  ----",
                   "  A    T1    First   ok", "* B    T2    Second  add"}));
  EXPECT_EQ(RenderStatus({"Saved", 3}), "status: [success] Saved");
  EXPECT_EQ(RenderStatus({"", 0}), "status: (empty)");
  // 3 of 5 is 60%, which fills 12 of the 20 cells.
  EXPECT_EQ(RenderProgress({"Upgrade", 3, 5}), "progress: [############........]  60%  Upgrade");
  // A mode can be given by name or by number, and the case of the name counts.
  EXPECT_EQ(ParseMode("update"), 2);
  EXPECT_EQ(ParseMode("3"), 3);
  EXPECT_FALSE(ParseMode("UPDATE"));
}

}  // namespace
}  // namespace host::console
