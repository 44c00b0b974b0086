// The matrix (127): columns with a type (16 edit, 113 combo, 116 link, 121 check box), rows
// of cell texts counted from 1 (row 0 is the title row), row selection, and the exchange of
// a row with the user data sources its columns are bound to.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/ui/combo_box.h"
#include "host/ui/item.h"

namespace QELtvuiCOM {

class IMatrix;
class IMatrixColumn;

// One cell: column and row. For combo columns the value is the entry's value.
class ICell {
 public:
  ICell(std::shared_ptr<IMatrixColumn> column, int row) : column_(std::move(column)), row_(row) {}

  int Row() const { return row_; }
  const std::shared_ptr<IMatrixColumn>& Column() const { return column_; }
  // Value get / put by code (no events); throws when the row does not exist.
  std::string Value() const;
  void SetValue(const std::string& value);
  // As shown: a combo column with DisplayDesc shows the description, a check column "Y"/"N".
  std::string String() const;
  // Combo cells: the entry equal to the value (null when none); select by code (no events).
  IValidValuePtr Selected() const;
  void Select(const std::string& key, BoSearchKey search_key = psk_ByValue);
  // Check-box cells.
  bool Checked() const;
  void SetChecked(bool checked);
  // Clicks the cell as a user would (focus, click events; row 0 clicks the title).
  void Click(BoClickType type = ct_Regular);

 private:
  std::shared_ptr<IMatrixColumn> column_;
  int row_;
};

class IMatrixColumn : public std::enable_shared_from_this<IMatrixColumn> {
 public:
  IMatrixColumn(std::weak_ptr<IMatrix> matrix, std::string uid, BoFormItemTypes type);

  const std::string& UniqueID() const { return uid_; }
  BoFormItemTypes Type() const { return type_; }
  std::shared_ptr<IMatrix> Matrix() const;  // throws when gone

  const std::string& Title() const { return title_; }
  void SetTitle(std::string title);
  int Width() const { return width_; }
  void SetWidth(int width);
  bool Editable() const { return editable_; }
  void SetEditable(bool editable);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  bool RightJustified() const { return right_just_; }
  void SetRightJustified(bool v) { right_just_ = v; }
  bool DisplayDesc() const { return disp_desc_; }
  void SetDisplayDesc(bool v) { disp_desc_ = v; }
  bool AffectsFormMode() const { return affects_form_mode_; }
  void SetAffectsFormMode(bool v) { affects_form_mode_ = v; }
  int LinkedObject() const { return linked_object_; }  // link columns (116); -1 the form's
  void SetLinkedObject(int type) { linked_object_ = type; }
  const std::string& ValOn() const { return val_on_; }  // check columns
  void SetValOn(std::string v) { val_on_ = std::move(v); }
  const std::string& ValOff() const { return val_off_; }
  void SetValOff(std::string v) { val_off_ = std::move(v); }
  const std::string& Description() const { return description_; }
  void SetDescription(std::string v) { description_ = std::move(v); }

  IDataBind& DataBind() { return bind_; }
  const IDataBind& DataBind() const { return bind_; }
  std::shared_ptr<IUserDataSource> BoundSource() const;  // null when unbound
  IValidValues& ValidValues() { return valid_values_; }
  const IValidValues& ValidValues() const { return valid_values_; }

  // The cell of a row (1..RowCount); throws when out of range.
  std::shared_ptr<ICell> Cells(int row);
  // Raw cell text of a row (1-based); throws when out of range.
  const std::string& CellValue(int row) const;
  void SetCellValue(int row, const std::string& value);
  // Throws when the row is not 1..RowCount.
  void CheckRow(int row) const;

 private:
  friend class IMatrix;

  std::weak_ptr<IMatrix> matrix_;
  std::string uid_;
  BoFormItemTypes type_;
  std::string title_;
  int width_ = 100;
  bool editable_ = true;
  bool visible_ = true;
  bool right_just_ = false;
  bool disp_desc_ = false;
  bool affects_form_mode_ = true;
  int linked_object_ = -1;
  std::string val_on_ = "Y";
  std::string val_off_ = "N";
  std::string description_;
  IDataBind bind_;
  IValidValues valid_values_;
  std::vector<std::string> cells_;  // index 0 is row 1
};

using IMatrixColumnPtr = std::shared_ptr<IMatrixColumn>;

class IColumns {
 public:
  int Count() const { return static_cast<int>(columns_.size()); }
  IMatrixColumnPtr Item(const std::string& uid) const;  // throws when absent
  IMatrixColumnPtr ItemAt(int index) const;             // 0-based; throws when out of range
  IMatrixColumnPtr Find(const std::string& uid) const;  // null when absent
  int IndexOf(const std::string& uid) const;            // -1 when absent
  const std::vector<IMatrixColumnPtr>& All() const { return columns_; }

 private:
  friend class IMatrix;
  std::vector<IMatrixColumnPtr> columns_;
};

class IMatrix : public IItem {
 public:
  using IItem::IItem;

  IColumns& Columns() { return columns_; }
  const IColumns& Columns() const { return columns_; }
  // Adds a column with as many empty cells as there are rows; throws when the uid exists.
  IMatrixColumnPtr AddColumn(const std::string& uid, BoFormItemTypes type,
                             const std::string& title = "", int width = 100);
  // Removes a column and its cells; throws when absent.
  void RemoveColumn(const std::string& uid);

  int RowCount() const { return row_count_; }
  // Adds `count` rows at the end (position -1 or RowCount() + 1), or before row `position`.
  // Every new row takes the current values of the sources its columns are bound to; cells
  // of unbound columns are empty. Throws for count < 1 or a position out of range.
  void AddRow(int count = 1, int position = -1);
  void DeleteRow(int row);  // throws when out of range
  void Clear();             // removes all rows

  // Copies the row's cells into the bound sources / the bound sources into the row.
  void GetLineData(int row);
  void SetLineData(int row);

  int SelectionMode() const { return selection_mode_; }
  void SetSelectionMode(int mode);  // 0-3
  int Layout() const { return layout_; }
  void SetLayout(int layout) { layout_ = layout; }
  // Selects or deselects a row by code (any selection mode). Without `multi` the other rows
  // are deselected.
  void SelectRow(int row, bool select = true, bool multi = false);
  bool IsRowSelected(int row) const;
  // The first selected row after `start_row` (0 = from the first row); -1 when none.
  int GetNextSelectedRow(int start_row = 0, int order = 1) const;
  std::vector<int> SelectedRows() const;

  // A cell's text / shown text by column uid and row.
  std::string CellValue(const std::string& col_uid, int row) const;
  std::string CellString(const std::string& col_uid, int row) const;

  // Puts the cursor into a cell by code (focus events as a user's move).
  void SetCellFocus(int row, const std::string& col_uid);

  // The cell whose value the user changed since it got the focus (row 0: none).
  int ChangedRow() const { return changed_row_; }
  const std::string& ChangedColumn() const { return changed_col_; }
  void SetChangedCell(int row, const std::string& col_uid);
  void NotifyCellChanged() const;

 private:
  void CheckRow(int row) const;
  // Keeps the form's cursor on its cell when rows from `first_moved` on move by `delta`.
  void MoveCursorWithRows(int first_moved, int delta);
  // A cursor on a cell that is gone leaves the matrix (no events: there is nothing to leave).
  void DropCursor(const std::function<bool(const IForm&)>& on_gone);

  IColumns columns_;
  int row_count_ = 0;
  std::vector<bool> selected_;
  int selection_mode_ = ms_None;
  int layout_ = 0;
  int changed_row_ = 0;
  std::string changed_col_;
};

using IMatrixPtr = std::shared_ptr<IMatrix>;

}  // namespace QELtvuiCOM
