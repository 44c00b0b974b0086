// What the console shows of the host's UI, as plain values: a snapshot of a form, its items
// and matrices, the status bar and the menus. The renderer works only from these, so another
// front end can render the same snapshots, and rendering is tested without the form engine.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host::console {

struct ColumnView {
  std::string uid;
  std::string title;
  int type = 16;  // item type of the cells
  int width = 0;
  bool visible = true;
  bool editable = true;
  bool right_just = false;
};

struct MatrixView {
  std::vector<ColumnView> columns;
  std::vector<std::vector<std::string>> rows;  // rows[row - 1][column index], texts as shown
  std::vector<int> selected_rows;              // from 1
};

struct ItemView {
  std::string uid;
  int type = 0;  // host item type (4 button, 8 static text, 16 edit text, ... 127 matrix)
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool visible = true;
  bool enabled = true;
  int from_pane = 0;
  int to_pane = 0;
  std::string caption;   // static texts, buttons, folders, check boxes, option buttons
  std::string value;     // edit texts; combo boxes: the entry as shown
  bool checked = false;  // check box ticked, option button or folder selected
  std::string link_to;   // static text: the item it labels
  bool right_just = false;
  std::optional<MatrixView> matrix;
};

struct FormView {
  std::string uid;
  std::string type_ex;  // FormType
  int kind = 0;         // the form XML's `type`
  std::string title;
  int mode = 1;
  int pane = 0;
  bool active = false;
  bool visible = true;
  std::vector<ItemView> items;  // in index order
};

struct StatusView {
  std::string text;
  int type = 0;  // 0 none, 1 warning, 2 error, 3 success
};

struct MenuView {
  std::string uid;
  std::string caption;
  int type = 1;  // 1 entry, 2 pop-up, 0 separator
  bool enabled = true;
  std::vector<MenuView> children;
};

struct ProgressView {
  std::string text;
  long value = 0;
  long maximum = 0;
};

}  // namespace host::console
