/*
 * Copies the state of the form engine into the plain view structs the renderer reads. SnapshotForm
 * takes the header fields and then each item, which brings its matrix along when it has one;
 * SnapshotForms takes headers alone, so listing the open forms reads no items. Item values go
 * through ShownValue, so a snapshot and a caller asking for a single value get the same text.
 */
#include "host/console/form_snapshot.h"

#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "host/ui/menus.h"

namespace host::console {

namespace ui = QELtvuiCOM;

namespace {

// A combo shows its value and, beside it, the other half of the selected entry.
std::string ComboText(ui::IComboBox& combo) {
  // Without a selected entry there is no second half to add, so the combo's own display value
  // stands alone.
  const ui::IValidValuePtr entry = combo.Selected();
  return entry ? EntryText(*entry, combo.DisplayDesc()) : combo.DisplayValue();
}

MatrixView SnapshotMatrix(ui::IMatrix& matrix, bool with_rows) {
  MatrixView view;
  const auto& columns = matrix.Columns().All();
  for (const auto& column : columns) {
    view.columns.push_back({column->UniqueID(), column->Title(), column->Type(), column->Width(),
                            column->Visible(), column->Editable(), column->RightJustified()});
  }
  if (with_rows) {
    // Engine rows count from 1 and view.rows from 0, so row 3 lands in rows[2]. Hidden columns are
    // read too, which keeps each cell's index equal to its column's index in view.columns.
    for (int row = 1; row <= matrix.RowCount(); ++row) {
      std::vector<std::string> cells;
      for (const auto& column : columns) cells.push_back(column->Cells(row)->String());
      view.rows.push_back(std::move(cells));
    }
  } else {
    // Keeps the row count without reading cells: rows.size() is right, but each row is an empty
    // vector and must not be indexed by column.
    view.rows.resize(static_cast<std::size_t>(matrix.RowCount()));
  }
  view.selected_rows = matrix.SelectedRows();
  return view;
}

// Any item that is none of these three kinds counts as not checked.
bool CheckedState(ui::IItem& item) {
  if (auto check = item.AsCheckBox()) return check->Checked();
  if (auto option = item.AsOptionButton()) return option->Selected();
  if (auto folder = item.AsFolder()) return folder->Selected();
  return false;
}

ItemView SnapshotItem(ui::IItem& item, bool with_rows) {
  ItemView view;
  view.uid = item.UniqueID();
  view.type = item.Type();
  view.left = item.Left();
  view.top = item.Top();
  view.width = item.Width();
  view.height = item.Height();
  view.visible = item.Visible();
  view.enabled = item.Enabled();
  view.from_pane = item.FromPane();
  view.to_pane = item.ToPane();
  view.caption = item.Caption();
  view.link_to = item.LinkTo();
  view.right_just = item.RightJustified();
  view.checked = CheckedState(item);
  // The optional stays empty for items that are not matrices.
  if (auto matrix = item.AsMatrix()) view.matrix = SnapshotMatrix(*matrix, with_rows);
  view.value = ShownValue(item);
  return view;
}

}  // namespace

std::string EntryText(const ui::IValidValue& entry, bool display_desc) {
  const std::string& shown = display_desc ? entry.Description : entry.Value;
  const std::string& other = display_desc ? entry.Value : entry.Description;
  // Value "01" with description "Main" gives "Main (01)" when the description is shown and "01
  // (Main)" otherwise. An empty or equal other half would add nothing, so the brackets go.
  if (other.empty() || other == shown) return shown;
  return shown + " (" + other + ")";
}

std::string EntriesText(const ui::IValidValues& entries, bool display_desc) {
  // An empty entry counts too: "" then " | " before the next.
  std::string text;
  // A flag instead of a test for empty text, which would lose the separator after a first entry
  // that renders as "": the entries "" and "A" must give " | A".
  bool first = true;
  for (const auto& entry : entries.All()) {
    text += (first ? "" : " | ") + EntryText(*entry, display_desc);
    first = false;
  }
  return text;
}

std::string ShownValue(ui::IItem& item) {
  if (auto combo = item.AsComboBox()) return ComboText(*combo);
  // The state of these kinds goes into ItemView's checked or matrix fields, so their text value
  // stays empty.
  if (item.AsMatrix() || item.AsCheckBox() || item.AsOptionButton() || item.AsFolder()) return {};
  return item.DisplayValue();
}

namespace {

// Copies the menu and then, recursively, its children in the order SubMenus lists them.
MenuView SnapshotMenu(const ui::IMenuItem& menu) {
  MenuView view{menu.UID(), menu.String(), menu.Type(), menu.Enabled(), {}};
  for (const auto& child : menu.SubMenus()) view.children.push_back(SnapshotMenu(*child));
  return view;
}

// Leaves items empty; SnapshotForm adds them afterwards.
FormView FormHeader(ui::IForm& form, bool active) {
  FormView view;
  view.uid = form.UniqueID();
  view.type_ex = form.TypeEx();
  view.kind = form.BorderType();
  view.title = form.Title();
  view.mode = form.Mode();
  view.pane = form.PaneLevel();
  view.active = active;
  view.visible = form.Visible();
  return view;
}

}  // namespace

FormView SnapshotForm(ui::IForm& form, bool active, bool with_rows) {
  FormView view = FormHeader(form, active);
  for (const auto& item : form.Items().All()) view.items.push_back(SnapshotItem(*item, with_rows));
  return view;
}

std::vector<FormView> SnapshotForms(ui::IApplication& app) {
  // May be null, in which case no form below compares equal and none is marked active.
  const ui::IFormPtr active = app.ActiveFormOrNull();
  std::vector<FormView> views;
  for (const auto& form : app.Forms().All()) views.push_back(FormHeader(*form, form == active));
  return views;
}

std::vector<MenuView> SnapshotMenus(const ui::IMenus& menus, const std::string& uid) {
  std::vector<MenuView> views;
  // With a uid the result has exactly one root, the menu itself with its subtree, not its children
  // as roots.
  if (!uid.empty()) {
    views.push_back(SnapshotMenu(*menus.Item(uid)));
    return views;
  }
  for (const auto& root : menus.Roots()) views.push_back(SnapshotMenu(*root));
  return views;
}

StatusView SnapshotStatus(const ui::IApplication& app) {
  const ui::StatusBarEntry last = app.GetStatusBar().Last();
  return {last.text, last.type};
}

std::optional<ProgressView> SnapshotProgress(const ui::IApplication& app) {
  const ui::IProgressBarPtr bar = app.ActiveProgressBar();
  // No bar is told apart from a bar at 0. Value and maximum are passed on unclamped, so whoever
  // draws them has to cope with values out of range.
  if (!bar) return std::nullopt;
  return ProgressView{bar->Text(), bar->Value(), bar->Maximum()};
}

}  // namespace host::console
