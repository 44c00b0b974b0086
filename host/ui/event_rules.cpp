/*
 * Turns what the user does to fields, menus and forms into listener events and the host's own
 * reactions. A typical action checks the place, moves the focus, which may validate the field
 * being left, and then runs a before-event, the host's step and an after-event. Listener calls go
 * through Guard, which limits nesting and holds back exceptions. A handler may move the cursor or
 * close the form during a call, so the code reads the focus again, tests IsOpen and holds its own
 * reference to the form. A false result means the action was stopped; Refuse throws for actions
 * the user could not perform.
 */
#include "host/ui/event_rules.h"

#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/form.h"
#include "host/ui/host_forms.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "host/ui/menus.h"
#include "platform/com_error.h"
#include "platform/variant.h"

namespace QELtvuiCOM {

namespace {

constexpr int kTab = 9;
constexpr int kEnter = 13;

std::shared_ptr<IMatrix> MatrixOf(const Place& place) {
  return place.item ? place.item->AsMatrix() : nullptr;
}

// A cell of a column of the matrix (row 0 is the title row).
bool IsCell(const Place& place) {
  auto matrix = MatrixOf(place);
  // A negative row or an unknown column means the matrix as a whole, which is then treated like
  // any other item.
  return matrix && place.row >= 0 && matrix->Columns().Find(place.col) != nullptr;
}

std::shared_ptr<IMatrixColumn> ColumnOf(const Place& place) {
  auto matrix = MatrixOf(place);
  return matrix ? matrix->Columns().Item(place.col) : nullptr;
}

[[noreturn]] void Refuse(const std::string& what) { throw _com_error(E_FAIL, what); }

void CheckUsable(const Place& place) {
  if (!place.item) Refuse("No item");
  const std::string& uid = place.item->UniqueID();
  if (!place.item->IsShown()) Refuse("Item is not visible: " + uid);
  if (!place.item->Enabled()) Refuse("Item is disabled: " + uid);
  if (!IsCell(place)) return;
  auto matrix = MatrixOf(place);
  auto column = ColumnOf(place);
  if (!column->Visible()) Refuse("Column is not visible: " + place.col);
  // Only the upper end is tested, so the title row 0 passes. Actions that need a data row test for
  // row < 1 themselves.
  if (place.row > matrix->RowCount())
    Refuse("Row " + std::to_string(place.row) + " out of range in matrix " + uid);
}

bool ChangedAt(const Place& place) {
  if (!place.item) return false;
  if (auto matrix = MatrixOf(place))
    return place.row > 0 && matrix->ChangedRow() == place.row &&
           matrix->ChangedColumn() == place.col;
  return place.item->ChangedSinceFocus();
}

void ClearChanged(const Place& place) {
  if (!place.item) return;
  if (auto matrix = MatrixOf(place)) {
    // The mark is removed only when it belongs to this cell; a change pending in another cell must
    // stay until that cell is validated.
    if (matrix->ChangedRow() == place.row && matrix->ChangedColumn() == place.col)
      matrix->SetChangedCell(0, "");
    return;
  }
  place.item->SetChangedSinceFocus(false);
}

std::string ReadAt(const Place& place) {
  if (IsCell(place)) return ColumnOf(place)->CellValue(place.row);
  if (auto edit = place.item->AsEditText()) return edit->Value();
  if (auto combo = place.item->AsComboBox()) return combo->Value();
  // Other kinds of item have no text to read and give "", which is also the key recorded for a
  // link to such an item.
  return {};
}

void WriteAt(const Place& place, const std::string& value) {
  if (IsCell(place))
    ColumnOf(place)->SetCellValue(place.row, value);
  else if (auto edit = place.item->AsEditText())
    edit->SetValue(value);
  else if (auto combo = place.item->AsComboBox())
    combo->SetValue(value);
}

// What the user reads beside the place: a column's title, or the caption of the item linked to
// an item (its label); the uid when there is none.
std::string FieldName(const Place& place) {
  if (IsCell(place)) {
    const std::string& title = ColumnOf(place)->Title();
    return title.empty() ? place.col : title;
  }
  const std::string uid = place.item->UniqueID();
  if (auto form = place.item->Form())
    for (const auto& other : form->Items().All())
      if (other->LinkTo() == uid && !other->Caption().empty()) return other->Caption();
  return uid;
}

// The source's check of a typed value, its refusal naming the field as the user reads it
// rather than by the source's number.
void CheckNamingField(const IUserDataSource& source, const Place& place,
                      const std::string& value) {
  // For a source "5" behind a column titled "Price", "Invalid value 'x' for 5: expected a number"
  // becomes "Invalid value 'x' for Price: expected a number". The error code is kept, and a text
  // without that part passes through as it is.
  try {
    source.CheckValue(value);
  } catch (const _com_error& error) {
    std::string text = error.Description();
    const std::string number = " for " + source.UID() + ": ";
    if (const auto at = text.find(number); at != std::string::npos)
      text.replace(at, number.size(), " for " + FieldName(place) + ": ");
    throw _com_error(error.Error(), text);
  }
}

bool IsBound(const Place& place) {
  if (IsCell(place)) {
    auto column = ColumnOf(place);
    return column->DataBind().DataBound() && column->AffectsFormMode();
  }
  return place.item->DataBind().DataBound() && place.item->AffectsFormMode();
}

bool IsHostLink(int object_type) {
  return object_type == 1 || object_type == 2 || object_type == 4 || object_type == 30;
}

Place FocusedPlace(const IForm& form) {
  // Without a focused item the result is an empty place, which MoveFocus takes as nothing to leave
  // and ActionPlace as no cursor.
  if (form.FocusedItem().empty()) return {};
  return Place{form.Items().Find(form.FocusedItem()), form.FocusedColumn(), form.FocusedRow()};
}

bool SamePlace(const Place& a, const Place& b) {
  return a.item == b.item && a.col == b.col && a.row == b.row;
}

std::string DescribePlace(const Place& place) {
  if (!place.item) return "no field";
  if (!IsCell(place)) return "item " + place.item->UniqueID();
  return "matrix " + place.item->UniqueID() + " row " + std::to_string(place.row) + " column " +
         place.col;
}

}  // namespace

// --- delivery ----------------------------------------------------------------------------

void EventRules::Guard(const std::function<void()>& call) {
  // This refusal is thrown before the try block, so it reaches the caller, the action that a
  // listener started from inside its own event.
  if (depth_ >= kMaxEventDepth)
    Refuse("Events nested deeper than " + std::to_string(kMaxEventDepth) +
           " levels: a listener's action raises its own events again");
  std::string error;
  ++depth_;
  try {
    call();
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown exception";
  }
  // Both kinds of exception are caught above, so this line is reached whether the listener failed
  // or not, and the depth always returns to its former value.
  --depth_;
  if (error.empty()) return;
  // A listener's exception is recorded and reported to the observer, not passed on. The action
  // then continues with whatever the handler had put in its bubble flag before it failed.
  last_listener_error_ = error;
  auto active = app_.ActiveFormOrNull();
  app_.Notify({UiChangeKind::ListenerError, active ? active->UniqueID() : "", "", error});
}

bool EventRules::SendItemEvent(IForm& form, BoEventTypes type, bool before, const Place& place,
                               int character, bool inner, bool action_success) {
  // A closed form gets no more events, and the false stops the action that asked. A missing
  // listener is the opposite case: the action goes on as if it had been allowed.
  if (!form.IsOpen()) return false;
  IEventListener* listener = app_.EventListener();
  if (!listener) return true;
  ItemEventData data;
  data.event_type = type;
  data.before_action = before;
  data.form_uid = form.UniqueID();
  data.form_type_ex = form.TypeEx();
  data.form_type_count = form.TypeCount();
  data.form_mode = form.Mode();
  if (place.item) {
    data.item_uid = place.item->UniqueID();
    data.col_uid = place.col;
    data.row = place.row;
    // The mark is read before the handler runs, so callers must clear it only after the events
    // that should report the change.
    data.item_changed = ChangedAt(place);
  }
  data.char_pressed = character;
  data.inner_event = inner;
  data.action_success = action_success;
  data.modal_child_open = form.HasModalChild();
  IItemEvent event(std::move(data));
  bool bubble = true;
  Guard([&] { listener->OnItemEvent(event.FormUID(), event, bubble); });
  // A handler that closed the form stops the action as a cleared flag does.
  return form.IsOpen() && (!before || bubble);
}

bool EventRules::SendMenuEvent(const std::string& menu_uid, bool before, bool inner) {
  IEventListener* listener = app_.EventListener();
  if (!listener) return true;
  IMenuEvent event(menu_uid, before, inner);
  bool bubble = true;
  Guard([&] { listener->OnMenuEvent(event, bubble); });
  return !before || bubble;
}

bool EventRules::SendFormDataEvent(IForm& form, BoEventTypes type, bool before, bool success) {
  IEventListener* listener = app_.EventListener();
  // Without a listener the answer still depends on the form being open, so a closed form stops the
  // action in both cases.
  if (!listener || !form.IsOpen()) return form.IsOpen();
  IFormDataEvent event(type, before, form.UniqueID(), form.TypeEx(), success);
  bool bubble = true;
  Guard([&] { listener->OnFormDataEvent(event, bubble); });
  return form.IsOpen() && (!before || bubble);
}

void EventRules::SendAppEvent(BoAppEventTypes type) {
  IEventListener* listener = app_.EventListener();
  if (listener) Guard([&] { listener->OnAppEvent(type); });
}

bool EventRules::Pair(IForm& form, BoEventTypes type, const Place& place, int character, bool inner,
                      const std::function<bool()>& action) {
  // A refused before-event ends everything: no host step and no after-event. If the host step
  // itself fails, the after-event is still sent, with action_success false, and Pair returns
  // false. A true result does not promise that the form is still open, since the after-event may
  // have closed it.
  if (!SendItemEvent(form, type, true, place, character, inner)) return false;
  bool ok = action ? action() : true;
  SendItemEvent(form, type, false, place, character, inner, ok);
  return ok;
}

// --- focus and validation ----------------------------------------------------------------

bool EventRules::ValidateIfChanged(IForm& form, const Place& place, bool inner) {
  // A field is validated only when the user changed it. A refused before-event leaves the mark
  // set, so the next attempt to leave the field validates again.
  if (!ChangedAt(place)) return true;
  if (!SendItemEvent(form, et_VALIDATE, true, place, 0, inner)) return false;
  SendItemEvent(form, et_VALIDATE, false, place, 0, inner);
  // The mark is cleared after both events, so each of them can report the item as changed.
  ClearChanged(place);
  return true;
}

bool EventRules::MoveFocus(IForm& form, const Place& place) {
  // A handler may close the form, which takes it out of the application's list. This reference
  // keeps the object valid until the method ends; the other actions do the same.
  auto keep = form.shared_from_this();
  Place old = FocusedPlace(form);
  if (SamePlace(old, place)) return true;
  if (old.item) {
    // A refused validation keeps the cursor where it is: neither focus event is sent and the
    // caller's action stops.
    if (!ValidateIfChanged(form, old)) return false;
    SendItemEvent(form, et_LOST_FOCUS, false, old, 0, true);
    ClearChanged(old);
  }
  // The handler of the lost-focus event may have closed the form, so the new focus is set only on
  // an open one.
  if (!form.IsOpen()) return false;
  form.SetFocusState(place.item ? place.item->UniqueID() : "", place.col, place.row);
  // Changes are counted from the moment the cursor enters, so an older mark on the new place is
  // dropped before its handler runs.
  ClearChanged(place);
  SendItemEvent(form, et_GOT_FOCUS, false, place, 0, true);
  return form.IsOpen();
}

void EventRules::MarkChanged(IForm& form, const Place& place) {
  if (IsCell(place))
    MatrixOf(place)->SetChangedCell(place.row, place.col);
  else if (place.item->HoldsValue())
    place.item->SetChangedSinceFocus(true);
  // Only OK mode turns into update mode. A form in add or find mode keeps its mode, and so does
  // one whose changed field is unbound or set not to affect the mode.
  if (form.Mode() == fm_OK_MODE && IsBound(place)) form.SetMode(fm_UPDATE_MODE);
}

bool EventRules::WriteChecked(const Place& place, const std::string& value) {
  try {
    const auto source = IsCell(place) ? ColumnOf(place)->BoundSource() : place.item->BoundSource();
    // Checking here, ahead of the write, lets the refusal name the field by its title or label,
    // and the old value stays in place.
    if (source) CheckNamingField(*source, place, value);
    WriteAt(place, value);
  } catch (const _com_error& error) {
    // A value that does not fit is the user's mistake, so it goes to the status bar and returns
    // false instead of throwing.
    app_.SetStatusBarText(error.Description(), smt_Error);
    return false;
  }
  return true;
}

void EventRules::TabToNext(IForm& form, const Place& place) {
  if (IsCell(place)) {
    auto matrix = MatrixOf(place);
    const auto& columns = matrix->Columns().All();
    int index = matrix->Columns().IndexOf(place.col);
    // Within a matrix Tab goes to the next visible, editable column of the same row. From the last
    // such column the cursor stays: it neither wraps nor changes row.
    for (std::size_t i = static_cast<std::size_t>(index) + 1; i < columns.size(); ++i) {
      if (columns[i]->Visible() && columns[i]->Editable()) {
        MoveFocus(form, Place{matrix, columns[i]->UniqueID(), place.row});
        return;
      }
    }
    return;
  }
  std::vector<IItemPtr> stops;
  for (const auto& item : form.Items().InLayoutOrder())
    if (item->HoldsValue() && item->IsShown() && item->Enabled()) stops.push_back(item);
  for (std::size_t i = 0; i < stops.size(); ++i) {
    if (stops[i] != place.item) continue;
    // The last stop leads back to the first: with three stops, index 2 gives (2 + 1) % 3 = 0. A
    // form with a single stop gets itself, and the next line then moves nothing.
    auto next = stops[(i + 1) % stops.size()];
    if (next != place.item) MoveFocus(form, Place{next, "", -1});
    return;
  }
}

// --- item actions ------------------------------------------------------------------------

bool EventRules::Click(IForm& form, const Place& place, int click_type) {
  auto keep = form.shared_from_this();
  CheckUsable(place);
  bool cell = IsCell(place);
  // A click on a column title leaves the cursor alone. For other places the focus moves first, so
  // a refused validation of the old field also suppresses the click.
  if (place.item->TakesFocus() && !(cell && place.row == 0))
    if (!MoveFocus(form, place)) return false;
  if (click_type == ct_Double) return Pair(form, et_DOUBLE_CLICK, place, 0, false, nullptr);
  if (click_type == ct_Collapsed) return PressCollapse(form, place);
  if (!ClickPair(form, place)) return false;
  if (cell) {
    auto column = ColumnOf(place);
    bool check = column->Type() == it_CHECK_BOX && column->Editable() && place.row > 0;
    // If a click handler closed the form, PressItem stops at its before-event, because
    // SendItemEvent answers false for a closed form.
    return check ? PressItem(form, place) : true;
  }
  return place.item->IsPressable() ? PressItem(form, place) : true;
}

// The CLICK pair; the host's action selects the row of a clicked cell (selection modes 1, 2).
bool EventRules::ClickPair(IForm& form, const Place& place) {
  return Pair(form, et_CLICK, place, 0, false, [&] {
    auto matrix = MatrixOf(place);
    int mode = matrix ? matrix->SelectionMode() : ms_None;
    // Row 0 is the title row and must not become the selected row.
    if (IsCell(place) && place.row > 0 && (mode == ms_Single || mode == ms_Auto))
      matrix->SelectRow(place.row);
    return true;
  });
}

bool EventRules::PressItem(IForm& form, const Place& place) {
  // The mode has to be read before the events. Button "1" in update mode sets the form to OK mode;
  // with the new mode AfterPress would take the same press for one on an OK form and close it.
  int mode_before = form.Mode();
  bool ok = Pair(form, et_ITEM_PRESSED, place, 0, false,
                 [&] { return HostPressAction(form, place, mode_before); });
  if (ok) AfterPress(form, place, mode_before);
  return ok;
}

bool EventRules::HostPressAction(IForm& form, const Place& place, int mode_before) {
  if (IsCell(place)) {
    auto column = ColumnOf(place);
    bool on = column->CellValue(place.row) == column->ValOn();
    // A cell holding anything but the on value, even an empty one, counts as off and becomes on.
    column->SetCellValue(place.row, on ? column->ValOff() : column->ValOn());
    MarkChanged(form, place);
    return true;
  }
  const IItemPtr& item = place.item;
  if (auto folder = item->AsFolder()) {
    folder->SelectInGroup();
    // A folder whose pane is 0 is selected but leaves the form's pane level as it is.
    if (folder->Pane() > 0) form.SetPaneLevel(folder->Pane());
    return true;
  }
  if (auto check = item->AsCheckBox()) {
    check->SetChecked(!check->Checked());
    MarkChanged(form, place);
    return true;
  }
  if (auto option = item->AsOptionButton()) {
    option->SelectInGroup();
    MarkChanged(form, place);
    return true;
  }
  if (auto link = item->AsLinkedButton()) {
    // For other object types the press still succeeds, but the host records no link.
    if (!IsHostLink(link->LinkedObject())) return true;
    auto target = form.Items().Find(link->LinkTo());
    // The key is the current value of the item that the arrow is linked to, or "" when the form
    // has no such item.
    std::string key = target ? ReadAt(Place{target, "", -1}) : std::string();
    app_.SetLastLinkFollowed({link->LinkedObject(), key});
    return true;
  }
  if (item->Type() == it_BUTTON && item->UniqueID() == "1" &&
      (mode_before == fm_UPDATE_MODE || mode_before == fm_ADD_MODE)) {
    if (form.DataSources().DBDataSources().Count() > 0) {
      auto type = mode_before == fm_ADD_MODE ? et_FORM_DATA_ADD : et_FORM_DATA_UPDATE;
      // A refusal here leaves the form in its mode, so the data still counts as unsaved, and the
      // after-event of the press reports failure.
      if (!SendFormDataEvent(form, type, true)) return false;
      SendFormDataEvent(form, type, false);
    }
    // Only update mode goes back to OK here; add mode stays. The form is tested again because a
    // data event handler may have closed it.
    if (mode_before == fm_UPDATE_MODE && form.IsOpen()) form.SetMode(fm_OK_MODE);
  }
  return true;
}

void EventRules::AfterPress(IForm& form, const Place& place, int mode_before) {
  if (!form.IsOpen() || IsCell(place) || place.item->Type() != it_BUTTON) return;
  const std::string& uid = place.item->UniqueID();
  // Button "2" closes the form in every mode, button "1" only when the form was in OK mode before
  // the press. Handlers can still cancel this close.
  if (uid == "2" || (uid == "1" && mode_before == fm_OK_MODE)) CloseForm(form, true);
}

// Why text cannot be typed at a place; "" when it can.
std::string EventRules::TypeRefusal(const Place& place) {
  if (IsCell(place)) {
    if (place.row < 1) return "Row " + std::to_string(place.row) + " cannot be edited";
    auto column = ColumnOf(place);
    if (!column->Editable()) return "Column is not editable: " + place.col;
    auto type = column->Type();
    if (type != it_EDIT && type != it_EXTEDIT && type != it_LINKED_BUTTON)
      return "Cannot type into column " + place.col;
    return {};
  }
  if (!place.item->AsEditText()) return "Cannot type into item " + place.item->UniqueID();
  return {};
}

// The entries of the combo at a place; null when it is no combo (`why` says what it is).
const IValidValues* EventRules::ComboValues(const Place& place, std::string& why) {
  if (IsCell(place)) {
    auto column = ColumnOf(place);
    if (place.row < 1)
      why = "Row " + std::to_string(place.row) + " cannot be edited";
    else if (!column->Editable())
      why = "Column is not editable: " + place.col;
    else if (column->Type() != it_COMBO_BOX)
      why = "Column is no combo box: " + place.col;
    else
      return &column->ValidValues();
    return nullptr;
  }
  if (auto combo = place.item->AsComboBox()) return &combo->ValidValues();
  why = "Item is no combo box: " + place.item->UniqueID();
  return nullptr;
}

Place EventRules::ActionPlace(IForm& form, const Place& place) const {
  // A focus handler may have moved the cursor while the action was getting there, and keys go
  // where the cursor is. The requested place is used only when nothing has the focus.
  Place now = FocusedPlace(form);
  return now.item ? now : place;
}

bool EventRules::TypeText(IForm& form, const Place& place, const std::string& text) {
  auto keep = form.shared_from_this();
  CheckUsable(place);
  if (std::string why = TypeRefusal(place); !why.empty()) Refuse(why);
  if (!MoveFocus(form, place)) return false;
  const Place at = ActionPlace(form, place);
  if (!SamePlace(at, place)) {
    // The user sees the cursor leave the field and types nowhere.
    stop_note_ = "the form moved the cursor to " + DescribePlace(at) + ": nothing typed";
    return false;
  }
  // The whole text is written in one step with one pair of key events; they carry its first byte,
  // or 0 when the text is empty.
  int character = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
  return Pair(form, et_KEY_DOWN, at, character, false, [&] {
    // Typing the text that is already there sends the key events but sets no change mark, so the
    // field is not validated later and the form keeps its mode.
    if (ReadAt(at) == text) return true;
    if (!WriteChecked(at, text)) return false;
    MarkChanged(form, at);
    return true;
  });
}

bool EventRules::PressKey(IForm& form, const Place& place, int character) {
  auto keep = form.shared_from_this();
  CheckUsable(place);
  if (IsCell(place) && place.row < 1) Refuse("No cell in row " + std::to_string(place.row));
  if (!MoveFocus(form, place)) return false;
  // Unlike TypeText, a key press follows the cursor to wherever a focus handler put it.
  const Place at = ActionPlace(form, place);
  if (!SendItemEvent(form, et_KEY_DOWN, true, at, character)) return false;
  // Tab and Enter validate between the two key events. A refusal drops the after-event and keeps
  // the cursor in the field; on success the mark is cleared, so the move below does not validate a
  // second time.
  if ((character == kTab || character == kEnter) && !ValidateIfChanged(form, at, false))
    return false;
  SendItemEvent(form, et_KEY_DOWN, false, at, character);
  if (character == kTab && form.IsOpen()) TabToNext(form, at);
  return true;
}

bool EventRules::SelectCombo(IForm& form, const Place& place, const std::string& value) {
  auto keep = form.shared_from_this();
  CheckUsable(place);
  std::string why;
  const IValidValues* values = ComboValues(place, why);
  if (!values) Refuse(why);
  // The value is checked before the focus moves, so a wrong one raises no events.
  if (!values->Find(value)) Refuse("No entry '" + value + "' in " + place.item->UniqueID());
  if (!MoveFocus(form, place)) return false;
  const Place at = ActionPlace(form, place);
  if (!SamePlace(at, place)) {
    // When a handler moved the cursor, the selection goes on only if the new place is also a combo
    // with an entry of this value.
    values = ComboValues(at, why);
    if (!values || !values->Find(value)) return false;
  }
  bool selected = Pair(form, et_COMBO_SELECT, at, 0, false, [&] {
    if (ReadAt(at) != value) {
      if (!WriteChecked(at, value)) return false;
      MarkChanged(form, at);
    }
    int pane = TextToLong(value);
    // In a pane combo the value "3" switches the form to pane 3, while "0" leaves the pane as it
    // is. This runs even when the value did not change.
    if (!IsCell(at) && at.item->Type() == it_PANE_COMBO_BOX && pane > 0) form.SetPaneLevel(pane);
    return true;
  });
  if (!selected || !form.IsOpen()) return false;
  // The selection is also a click on the combo: its after-event sees the new value.
  ClickPair(form, at);
  // The result of the click pair is not used: the value is already written, so refusing the click
  // cannot undo the selection.
  return true;
}

bool EventRules::PressLink(IForm& form, const Place& place) {
  auto keep = form.shared_from_this();
  CheckUsable(place);
  auto column = ColumnOf(place);
  if (!column || column->Type() != it_LINKED_BUTTON) Refuse("Column has no link: " + place.col);
  if (place.row < 1) Refuse("No cell in row " + std::to_string(place.row));
  return Pair(form, et_MATRIX_LINK_PRESSED, place, 0, false, [&] {
    // The key is the cell's value at the time of the host step, after the before-event handler had
    // its chance to change it.
    if (IsHostLink(column->LinkedObject()))
      app_.SetLastLinkFollowed({column->LinkedObject(), column->CellValue(place.row)});
    return true;
  });
}

bool EventRules::PressCollapse(IForm& form, const Place& place) {
  auto keep = form.shared_from_this();
  CheckUsable(place);
  return Pair(form, et_MATRIX_COLLAPSE_PRESSED, place, 0, false, nullptr);
}

bool EventRules::SelectRow(IForm& form, const Place& place) {
  auto keep = form.shared_from_this();
  CheckUsable(place);
  auto matrix = MatrixOf(place);
  if (!matrix) Refuse("Item is no matrix: " + place.item->UniqueID());
  if (matrix->SelectionMode() == ms_None)
    Refuse("Rows of matrix " + matrix->UniqueID() + " cannot be selected");
  if (place.row < 1 || place.row > matrix->RowCount())
    Refuse("Row " + std::to_string(place.row) + " out of range in matrix " + matrix->UniqueID());
  // The click is reported in column "0" and not in the column of the given place. A refused
  // before-event leaves the selection unchanged.
  Place header{matrix, "0", place.row};
  return Pair(form, et_CLICK, header, 0, false, [&] {
    matrix->SelectRow(place.row);
    return true;
  });
}

bool EventRules::RightClick(IForm& form, const Place& place) {
  auto keep = form.shared_from_this();
  CheckUsable(place);
  IEventListener* listener = app_.EventListener();
  // The host has no step of its own for a right click, so without a listener nothing remains to be
  // done.
  if (!listener) return true;
  bool bubble = true;
  IContextMenuInfo before(true, form.UniqueID(), place.item->UniqueID(), place.col, place.row);
  Guard([&] { listener->OnRightClickEvent(before, bubble); });
  // Only the before-event can stop the action; the flag that the after-event handler sets is
  // ignored.
  if (!bubble || !form.IsOpen()) return false;
  IContextMenuInfo after(false, form.UniqueID(), place.item->UniqueID(), place.col, place.row);
  Guard([&] { listener->OnRightClickEvent(after, bubble); });
  return true;
}

// --- menus and forms ---------------------------------------------------------------------

bool EventRules::ActivateMenu(const std::string& menu_uid) {
  auto menu = app_.Menus().Item(menu_uid);
  if (menu->Type() == mt_POPUP) Refuse("Menu is a pop-up: " + menu_uid);
  auto form = app_.ActiveFormOrNull();
  // A form menu is enabled or disabled per form, so the active form decides and without one the
  // menu counts as disabled. For other entries the menu's own flag decides.
  if (IMenus::IsFormMenu(menu_uid)) {
    if (!form || !form->IsMenuEnabled(menu_uid)) Refuse("Menu is disabled: " + menu_uid);
  } else if (!menu->Enabled()) {
    Refuse("Menu is disabled: " + menu_uid);
  }
  if (!SendMenuEvent(menu_uid, true, false)) return false;
  bool ok = HostMenuAction(menu_uid);
  // The after-event is sent even when the host's step returned false; only the return value tells
  // the caller.
  SendMenuEvent(menu_uid, false, false);
  return ok;
}

bool EventRules::HostMenuAction(const std::string& menu_uid) {
  // The active form is fetched again, since the handler of the before-event may have closed or
  // switched it.
  auto form = app_.ActiveFormOrNull();
  if (menu_uid == "1281" && form) form->SetMode(fm_FIND_MODE);
  if (menu_uid == "1282" && form) form->SetMode(fm_ADD_MODE);
  if (menu_uid == kCompanyDetailsMenu) {
    try {
      OpenHostForm(app_, kCompanyDetailsFormType);
    } catch (const _com_error& error) {
      // E_ABORT is turned into a plain false result; other errors go on to the caller.
      if (error.Error() != E_ABORT) throw;
      return false;
    }
  }
  return true;
}

bool EventRules::OpenForm(const std::shared_ptr<IForm>& form) {
  if (!SendItemEvent(*form, et_FORM_LOAD, true, Place{})) {
    // A refused load removes the form without any close event, and the observer never hears that
    // it was opened.
    form->MarkClosed();
    app_.Forms().Remove(form->UniqueID());
    return false;
  }
  SendItemEvent(*form, et_FORM_LOAD, false, Place{});
  app_.Notify({UiChangeKind::FormOpened, form->UniqueID(), ""});
  // The load handlers may have closed or hidden the form, and only an open, visible one becomes
  // active. The result is true either way.
  if (form->IsOpen() && form->Visible()) ActivateForm(*form, true);
  return true;
}

bool EventRules::CloseForm(IForm& form, bool cancellable) {
  auto keep = form.shared_from_this();
  if (!form.IsOpen()) return false;
  if (form.IsClosing()) return true;  // closed again from its close events: once is enough
  // The main menu stays for the client's whole life; only the shutdown closes it.
  if (form.TypeEx() == kMainMenuFormType && !app_.IsShutDown())
    Refuse("The main menu cannot be closed");
  std::vector<std::shared_ptr<IForm>> children;
  // The modal children are collected first, because closing one removes it from the list this loop
  // walks through.
  for (const auto& other : app_.Forms().All())
    if (other->ModalOwner() == form.UniqueID()) children.push_back(other);
  for (const auto& child : children) CloseForm(*child, false);
  bool go_on = SendItemEvent(form, et_FORM_CLOSE, true, Place{});
  // A handler of the before-event may itself have closed the form; that nested call did all the
  // work, so nothing may be sent or removed twice.
  if (!form.IsOpen()) return true;
  if (!go_on && cancellable) return false;
  // From here on a close request coming out of the two events below returns at the IsClosing test
  // above instead of starting over.
  form.MarkClosing();
  SendItemEvent(form, et_FORM_CLOSE, false, Place{});
  SendItemEvent(form, et_FORM_UNLOAD, false, Place{}, 0, true);
  if (!form.IsOpen()) return true;
  std::string uid = form.UniqueID();
  // This must be read before the form leaves the list, as it decides whether another form has to
  // be activated.
  bool was_active = app_.Forms().ActiveUid() == uid;
  form.MarkClosed();
  app_.Forms().Remove(uid);
  app_.Notify({UiChangeKind::FormClosed, uid, ""});
  if (!was_active || app_.IsShutDown()) return true;
  // The modal owner comes first in line. Failing that, the search runs from the end of the list
  // and takes the last visible form.
  auto next = form.ModalOwner().empty() ? nullptr : app_.Forms().Find(form.ModalOwner());
  for (int i = app_.Forms().Count() - 1; !next && i >= 0; --i)
    if (app_.Forms().ItemAt(i)->Visible()) next = app_.Forms().ItemAt(i);
  if (next) ActivateForm(*next, true);
  return true;
}

void EventRules::ActivateForm(IForm& form, bool inner) {
  auto keep = form.shared_from_this();
  if (!form.IsOpen()) return;
  auto old = app_.Forms().Active();
  // Activating the form that is already active sends no events.
  if (old.get() == &form) return;
  if (old) SendItemEvent(*old, et_FORM_DEACTIVATE, false, Place{}, 0, inner);
  // The deactivation handler of the old form may have closed this one, and a closed form must not
  // become active.
  if (!form.IsOpen()) return;
  // The active form is set before the event, so a handler that asks the application for it gets
  // this form.
  app_.Forms().SetActive(form.UniqueID());
  app_.Notify({UiChangeKind::FormActivated, form.UniqueID(), ""});
  SendItemEvent(form, et_FORM_ACTIVATE, false, Place{}, 0, inner);
}

bool EventRules::ResizeForm(IForm& form, int width, int height) {
  auto keep = form.shared_from_this();
  // The size is checked before either side is set, so a refused call leaves the form as it was.
  // Listeners hear of the resize only afterwards and cannot stop it.
  if (width <= 0 || height <= 0) Refuse("Invalid form size");
  form.SetWidth(width);
  form.SetHeight(height);
  SendItemEvent(form, et_FORM_RESIZE, false, Place{});
  return true;
}

bool EventRules::FormKeyDown(IForm& form, int character) {
  auto keep = form.shared_from_this();
  // The empty place means that the key belongs to the form as a whole, so the event carries no
  // item, column or row.
  return Pair(form, et_FORM_KEY_DOWN, Place{}, character, false, nullptr);
}

}  // namespace QELtvuiCOM
