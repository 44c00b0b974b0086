/*
 * Stores a matrix as one list of cell texts per column, beside the matrix's own row count,
 * selection flags and changed-cell mark. AddRow, DeleteRow and Clear alter all of these together,
 * because the lists must stay equally long. Rows count from 1, so row r sits at index r - 1. ICell
 * holds no text, only a column and a row number, and works through the column. GetLineData and
 * SetLineData carry a row to and from the bound user data sources, while clicks and focus moves go
 * to the application's event rules.
 */
#include "host/ui/matrix.h"

#include <algorithm>

#include "host/ui/application.h"
#include "host/ui/data_sources.h"
#include "host/ui/event_rules.h"
#include "host/ui/form.h"
#include "platform/com_error.h"

namespace QELtvuiCOM {

namespace {

std::string RowText(int row) { return std::to_string(row); }

}  // namespace

// --- ICell -------------------------------------------------------------------------------

std::string ICell::Value() const { return column_->CellValue(row_); }

void ICell::SetValue(const std::string& value) { column_->SetCellValue(row_, value); }

// The column type decides first: with ValOn "1", a check cell "1" shows "Y" and an empty one "N".
// A combo value without an entry falls through to the source's format, or to the raw text when
// unbound.
std::string ICell::String() const {
  const std::string& value = column_->CellValue(row_);
  if (column_->Type() == it_CHECK_BOX) return value == column_->ValOn() ? "Y" : "N";
  if (column_->Type() == it_COMBO_BOX && column_->DisplayDesc()) {
    if (auto entry = column_->ValidValues().Find(value)) return entry->Description;
  }
  const auto source = column_->BoundSource();
  return source ? source->Shown(value) : value;
}

IValidValuePtr ICell::Selected() const { return column_->ValidValues().Find(Value()); }

void ICell::Select(const std::string& key, BoSearchKey search_key) {
  const IValidValues& values = column_->ValidValues();
  int index = values.IndexOfKey(key, search_key);
  if (index < 0)
    throw _com_error(E_INVALIDARG, "Column " + column_->UniqueID() + ": no entry " + key);
  // The entry's value is stored, not the key, since the key may have matched in another way. An
  // unknown key has thrown by now and left the cell as it was.
  SetValue(values.Item(index)->Value);
}

bool ICell::Checked() const { return Value() == column_->ValOn(); }

void ICell::SetChecked(bool checked) { SetValue(checked ? column_->ValOn() : column_->ValOff()); }

void ICell::Click(BoClickType type) {
  auto matrix = column_->Matrix();
  auto form = matrix->Form();
  // Row 0 is the title and has no cell, so it skips the range check; a negative row still throws.
  if (row_ != 0) column_->CheckRow(row_);
  form->Application()->Rules().Click(*form, Place{matrix, column_->UniqueID(), row_}, type);
}

// --- IMatrixColumn -----------------------------------------------------------------------

IMatrixColumn::IMatrixColumn(std::weak_ptr<IMatrix> matrix, std::string uid, BoFormItemTypes type)
    : matrix_(std::move(matrix)), uid_(std::move(uid)), type_(type) {
  // BoundSource looks the source up through this form, so without it the column would count as
  // unbound.
  if (auto m = matrix_.lock()) bind_.form_ = m->FormWeak();
}

// The link to the matrix is weak, so holding a column does not keep its matrix alive.
std::shared_ptr<IMatrix> IMatrixColumn::Matrix() const {
  auto matrix = matrix_.lock();
  if (!matrix) throw _com_error(E_FAIL, "Matrix of column " + uid_ + " is gone");
  return matrix;
}

void IMatrixColumn::SetTitle(std::string title) { title_ = std::move(title); }
void IMatrixColumn::SetWidth(int width) { width_ = width; }
void IMatrixColumn::SetEditable(bool editable) { editable_ = editable; }
void IMatrixColumn::SetVisible(bool visible) { visible_ = visible; }

// Looks the source up by alias on each call. The result is also null when the binding names a
// table, the form is gone or the alias is unknown, and callers then treat the column as unbound.
std::shared_ptr<IUserDataSource> IMatrixColumn::BoundSource() const {
  if (!bind_.DataBound() || !bind_.TableName().empty()) return nullptr;
  auto form = bind_.form_.lock();
  return form ? form->DataSources().UserDataSources().Find(bind_.Alias()) : nullptr;
}

void IMatrixColumn::CheckRow(int row) const {
  if (row < 1 || row > static_cast<int>(cells_.size()))
    throw _com_error(E_INVALIDARG, "Row " + RowText(row) + " out of range in column " + uid_);
}

// The cell remembers a number, not a text: after a row is inserted above it, a cell made for row 2
// reads what was in row 1.
std::shared_ptr<ICell> IMatrixColumn::Cells(int row) {
  CheckRow(row);
  return std::make_shared<ICell>(shared_from_this(), row);
}

// The reference points into the column's list, so adding or deleting rows can invalidate it.
const std::string& IMatrixColumn::CellValue(int row) const {
  CheckRow(row);
  return cells_[static_cast<std::size_t>(row - 1)];
}

void IMatrixColumn::SetCellValue(int row, const std::string& value) {
  CheckRow(row);
  cells_[static_cast<std::size_t>(row - 1)] = value;
  // Only the display is notified; the changed-cell mark is left alone.
  if (auto matrix = matrix_.lock()) matrix->NotifyCellChanged();
}

// --- IColumns ----------------------------------------------------------------------------

int IColumns::IndexOf(const std::string& uid) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i]->UniqueID() == uid) return static_cast<int>(i);
  return -1;
}

IMatrixColumnPtr IColumns::Find(const std::string& uid) const {
  int index = IndexOf(uid);
  return index < 0 ? nullptr : columns_[static_cast<std::size_t>(index)];
}

IMatrixColumnPtr IColumns::Item(const std::string& uid) const {
  auto column = Find(uid);
  if (!column) throw _com_error(E_INVALIDARG, "Column not found: " + uid);
  return column;
}

IMatrixColumnPtr IColumns::ItemAt(int index) const {
  if (index < 0 || index >= Count())
    throw _com_error(E_INVALIDARG, "Column index out of range: " + std::to_string(index));
  return columns_[static_cast<std::size_t>(index)];
}

// --- IMatrix -----------------------------------------------------------------------------

IMatrixColumnPtr IMatrix::AddColumn(const std::string& uid, BoFormItemTypes type,
                                    const std::string& title, int width) {
  if (uid.empty()) throw _com_error(E_INVALIDARG, "Column without uid");
  if (columns_.Find(uid)) throw _com_error(E_INVALIDARG, "Column already exists: " + uid);
  auto self = std::static_pointer_cast<IMatrix>(shared_from_this());
  auto column = std::make_shared<IMatrixColumn>(self, uid, type);
  column->title_ = title;
  column->width_ = width;
  // Gives the new column one empty cell per existing row, so that row checks in the column and in
  // the matrix agree.
  column->cells_.resize(static_cast<std::size_t>(row_count_));
  columns_.columns_.push_back(column);
  NotifyChanged();
  return column;
}

void IMatrix::RemoveColumn(const std::string& uid) {
  int index = columns_.IndexOf(uid);
  if (index < 0) throw _com_error(E_INVALIDARG, "Column not found: " + uid);
  columns_.columns_.erase(columns_.columns_.begin() + index);
  // The mark and the cursor both name columns by uid and must not keep one that is gone.
  if (changed_col_ == uid) SetChangedCell(0, "");
  DropCursor([&](const IForm& form) { return form.FocusedColumn() == uid; });
  NotifyChanged();
}

void IMatrix::CheckRow(int row) const {
  if (row < 1 || row > row_count_)
    throw _com_error(E_INVALIDARG, "Row " + RowText(row) + " out of range in matrix " + UniqueID());
}

void IMatrix::AddRow(int count, int position) {
  if (count < 1) throw _com_error(E_INVALIDARG, "AddRow: count must be at least 1");
  // With 3 rows, -1 becomes 4, the place just after the last row.
  if (position == -1) position = row_count_ + 1;
  if (position < 1 || position > row_count_ + 1)
    throw _com_error(E_INVALIDARG, "AddRow: position " + RowText(position) + " out of range");
  auto at = static_cast<std::size_t>(position - 1);
  for (const auto& column : columns_.All()) {
    auto source = column->BoundSource();
    // Read once per column, so all the new rows start with the same value.
    std::string value = source ? source->Value() : std::string();
    column->cells_.insert(column->cells_.begin() + static_cast<std::ptrdiff_t>(at),
                          static_cast<std::size_t>(count), value);
  }
  selected_.insert(selected_.begin() + static_cast<std::ptrdiff_t>(at),
                   static_cast<std::size_t>(count), false);
  row_count_ += count;
  // The mark follows its cell: with a change in row 3, two rows inserted at 2 move it to 5.
  if (changed_row_ >= position) changed_row_ += count;
  MoveCursorWithRows(position, count);
  NotifyChanged();
}

void IMatrix::DeleteRow(int row) {
  CheckRow(row);
  auto at = static_cast<std::ptrdiff_t>(row - 1);
  for (const auto& column : columns_.All()) column->cells_.erase(column->cells_.begin() + at);
  selected_.erase(selected_.begin() + at);
  --row_count_;
  if (changed_row_ == row)
    SetChangedCell(0, "");
  else if (changed_row_ > row)
    --changed_row_;
  // Dropping must come before moving. If row 2 is deleted with the cursor in row 3, moving first
  // would put it in row 2 and it would then be dropped by mistake.
  DropCursor([&](const IForm& form) { return form.FocusedRow() == row; });
  MoveCursorWithRows(row + 1, -1);
  NotifyChanged();
}

// The condition is asked only when the focus is on this matrix, so callers need test just the row
// or column.
void IMatrix::DropCursor(const std::function<bool(const IForm&)>& on_gone) {
  auto form = FormWeak().lock();
  if (form && form->FocusedItem() == UniqueID() && on_gone(*form)) form->SetFocusState("", "", 0);
}

void IMatrix::MoveCursorWithRows(int first_moved, int delta) {
  auto form = FormWeak().lock();
  // Rows above the change keep their numbers, so a cursor there stays put.
  if (!form || form->FocusedItem() != UniqueID() || form->FocusedRow() < first_moved) return;
  form->SetFocusState(form->FocusedItem(), form->FocusedColumn(), form->FocusedRow() + delta);
}

void IMatrix::Clear() {
  for (const auto& column : columns_.All()) column->cells_.clear();
  selected_.clear();
  row_count_ = 0;
  SetChangedCell(0, "");
  // Columns and their bindings remain, and a cursor at row 0 is kept because it was on no removed
  // row.
  DropCursor([](const IForm& form) { return form.FocusedRow() > 0; });
  NotifyChanged();
}

void IMatrix::GetLineData(int row) {
  CheckRow(row);
  // Columns go in order, so if two share a source, the later one's text is written last.
  for (const auto& column : columns_.All())
    if (auto source = column->BoundSource()) source->SetValue(column->CellValue(row));
}

void IMatrix::SetLineData(int row) {
  CheckRow(row);
  for (const auto& column : columns_.All())
    if (auto source = column->BoundSource())
      column->cells_[static_cast<std::size_t>(row - 1)] = source->Value();
  // The cells were written directly instead of through SetCellValue, so one notice covers the
  // whole row.
  NotifyChanged();
}

void IMatrix::SetSelectionMode(int mode) {
  if (mode < ms_None || mode > ms_NotSupported)
    throw _com_error(E_INVALIDARG, "Invalid selection mode " + std::to_string(mode));
  // Rows already selected stay selected when the mode changes.
  selection_mode_ = mode;
}

void IMatrix::SelectRow(int row, bool select, bool multi) {
  CheckRow(row);
  // Only selecting clears the others; deselecting a row leaves the rest alone, whatever multi is.
  if (select && !multi) std::fill(selected_.begin(), selected_.end(), false);
  selected_[static_cast<std::size_t>(row - 1)] = select;
  NotifyChanged();
}

bool IMatrix::IsRowSelected(int row) const {
  CheckRow(row);
  return selected_[static_cast<std::size_t>(row - 1)];
}

int IMatrix::GetNextSelectedRow(int start_row, int /*order*/) const {
  // Pass the last result back to walk the selection: with rows 2 and 5 selected, 0 gives 2, 2
  // gives 5 and 5 gives -1. The lower bound of 1 keeps a negative start inside the list.
  for (int row = std::max(start_row + 1, 1); row <= row_count_; ++row)
    if (selected_[static_cast<std::size_t>(row - 1)]) return row;
  return -1;
}

std::vector<int> IMatrix::SelectedRows() const {
  std::vector<int> rows;
  for (int row = 1; row <= row_count_; ++row)
    if (selected_[static_cast<std::size_t>(row - 1)]) rows.push_back(row);
  return rows;
}

std::string IMatrix::CellValue(const std::string& col_uid, int row) const {
  return columns_.Item(col_uid)->CellValue(row);
}

std::string IMatrix::CellString(const std::string& col_uid, int row) const {
  auto column = columns_.Item(col_uid);
  // A temporary cell is used so that the display rules stay in ICell::String alone.
  return ICell(column, row).String();
}

void IMatrix::SetCellFocus(int row, const std::string& col_uid) {
  CheckRow(row);
  // Called only for its exception when the column does not exist.
  columns_.Item(col_uid);
  auto form = Form();
  form->Application()->Rules().MoveFocus(*form, Place{shared_from_this(), col_uid, row});
}

void IMatrix::SetChangedCell(int row, const std::string& col_uid) {
  changed_row_ = row;
  // AddColumn refuses an empty uid, so a cleared mark matches no column.
  changed_col_ = row > 0 ? col_uid : std::string();
}

void IMatrix::NotifyCellChanged() const { NotifyChanged(); }

}  // namespace QELtvuiCOM
