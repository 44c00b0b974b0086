// What a user does in the host client, as the front end reports it. Each action raises the
// host's events in this order ("pair" = before event, host action, after event; a before
// handler that clears the bubble flag stops the action and the rest of the sequence):
//
// focus move to X  : when the focused edit / combo / cell was changed: VALIDATE pair on it
//                    (refused: the cursor stays, the text stays, the action ends);
//                    LOST_FOCUS (after) on the old place, GOT_FOCUS (after) on X. All inner.
// Click item       : focus move (items that take the cursor); CLICK pair; then for buttons,
//                    folders, check boxes, option buttons and linked buttons the ITEM_PRESSED
//                    pair around the host's action (generic buttons 1 and 2, folder select,
//                    check box toggle, option select, link follow).
// Type text        : focus move; KEY_DOWN pair (char = the first character, 0 for "") around
//                    the host's action: the text replaces the value, the item is "changed"
//                    and a bound item of a form in OK mode puts the form in update mode.
// Press key        : focus move; KEY_DOWN pair with the character. Tab and Enter validate a
//                    changed item inside the pair (refusal ends it); Tab then moves the cursor
//                    to the next item in tab order (or the next editable cell of the row).
// Select combo     : focus move; COMBO_SELECT pair around the selection (changed; OK mode
//                    of a bound combo -> update; a pane combo sets the pane level).
// Matrix cell      : the same with column uid and row (row 0 is the title row); a click on a
//                    row of a matrix with selection mode 1 or 2 selects that row.
// Link of a cell   : MATRIX_LINK_PRESSED pair (host follows linked objects 1, 2, 4, 30).
// Menu             : MENU_CLICK pair (IMenuEvent) around the host's action: 1281 find and
//                    1282 add set the active form's mode; the others reach the listener only.
// Close form       : FORM_CLOSE pair, then FORM_UNLOAD (after) and the next form activates.
// Activate form    : FORM_DEACTIVATE (after) on the old, FORM_ACTIVATE (after) on the new.
// Resize form      : FORM_RESIZE (after). Form key: FORM_KEY_DOWN pair.
// Right click      : right-click pair (IContextMenuInfo).
//
// Generic host actions of item-pressed: button "2" closes the form; button "1" closes it in
// OK mode, switches update mode to OK mode and leaves find and add mode as they are (the
// form's after handler does the finding and adding). A disabled menu, invisible or disabled
// item, non-editable cell or an unknown target throws _com_error.
//
// Events on a form that has an open modal child carry ModalChildOpen() true.
// Every action returns true when the host's action took place, false when it was stopped.
// A form uid "" means the active form.
#pragma once

#include <memory>
#include <string>

namespace QELtvuiCOM {

class IApplication;
class IForm;

class UserInput {
 public:
  explicit UserInput(IApplication& app) : app_(app) {}

  bool ActivateMenu(const std::string& menu_uid);
  bool ActivateForm(const std::string& form_uid);
  bool CloseForm(const std::string& form_uid);
  bool ResizeForm(const std::string& form_uid, int width, int height);
  bool FormKeyDown(const std::string& form_uid, int character);

  bool Click(const std::string& form_uid, const std::string& item_uid);
  bool DoubleClick(const std::string& form_uid, const std::string& item_uid);
  bool Type(const std::string& form_uid, const std::string& item_uid, const std::string& text);
  bool PressKey(const std::string& form_uid, const std::string& item_uid, int character);
  bool SelectCombo(const std::string& form_uid, const std::string& item_uid,
                   const std::string& value);
  // Clicks the check box when its state differs (true when already so).
  bool SetChecked(const std::string& form_uid, const std::string& item_uid, bool checked);
  bool RightClick(const std::string& form_uid, const std::string& item_uid,
                  const std::string& col_uid = "", int row = -1);

  bool ClickCell(const std::string& form_uid, const std::string& matrix_uid,
                 const std::string& col_uid, int row);
  bool DoubleClickCell(const std::string& form_uid, const std::string& matrix_uid,
                       const std::string& col_uid, int row);
  bool TypeCell(const std::string& form_uid, const std::string& matrix_uid,
                const std::string& col_uid, int row, const std::string& text);
  bool PressKeyInCell(const std::string& form_uid, const std::string& matrix_uid,
                      const std::string& col_uid, int row, int character);
  bool SelectComboCell(const std::string& form_uid, const std::string& matrix_uid,
                       const std::string& col_uid, int row, const std::string& value);
  // Ticks / unticks a check-box cell (a click when its state differs).
  bool SetCellChecked(const std::string& form_uid, const std::string& matrix_uid,
                      const std::string& col_uid, int row, bool checked);
  bool PressLink(const std::string& form_uid, const std::string& matrix_uid,
                 const std::string& col_uid, int row);
  bool PressCollapse(const std::string& form_uid, const std::string& matrix_uid, int row);
  // Selects a row as a click on the row's header does (CLICK pair, column uid "0"); works
  // in every selection mode except 0 (none).
  bool SelectRow(const std::string& form_uid, const std::string& matrix_uid, int row);

  // Opens forms or runs menu actions from an XML text (a form, or an Application batch).
  // Returns the form opened last, or null when the text held only menu actions.
  std::shared_ptr<IForm> OpenXml(const std::string& xml);

 private:
  IApplication& app_;
};

}  // namespace QELtvuiCOM
