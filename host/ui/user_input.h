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
//                    changed item inside the pair (refusal ends it); that VALIDATE pair is
//                    the item's own, not inner. Tab then moves the cursor to the next item in
//                    tab order (or the next editable cell of the row).
// Select combo     : focus move; COMBO_SELECT pair around the selection (changed; OK mode
//                    of a bound combo -> update; a pane combo sets the pane level); then a
//                    CLICK pair on the combo, whose after event sees the new value. A stopped
//                    COMBO_SELECT ends the action without the CLICK pair.
// Matrix cell      : the same with column uid and row (row 0 is the title row); a click on a
//                    row of a matrix with selection mode 1 or 2 selects that row.
// Link of a cell   : MATRIX_LINK_PRESSED pair (host follows linked objects 1, 2, 4, 30).
// Menu             : MENU_CLICK pair (IMenuEvent) around the host's action: 1281 find and
//                    1282 add set the active form's mode; the others reach the listener only.
// Close form       : FORM_CLOSE pair, then FORM_UNLOAD (after) and the next form activates.
//                    FORM_CLOSE comes in both phases; a form that hands a key back to the
//                    form that opened it (a choose list) does so once, when the close can
//                    no longer be refused (the after FORM_CLOSE or FORM_UNLOAD), never in
//                    the before event nor in both phases. The host's main menu (169)
//                    cannot be closed; only the client's shutdown closes it.
// Activate form    : FORM_DEACTIVATE (after) on the old, FORM_ACTIVATE (after) on the new.
// Resize form      : FORM_RESIZE (after). Form key: FORM_KEY_DOWN pair.
// Right click      : right-click pair (IContextMenuInfo).
//
// Generic host actions of item-pressed: button "2" closes the form; button "1" closes it in
// OK mode, switches update mode to OK mode and leaves find and add mode as they are (the
// form's after handler does the finding and adding). A disabled menu, invisible or disabled
// item, non-editable cell or an unknown target throws _com_error.
//
// Where the action goes on: the focus move raises GOT_FOCUS; when its handler puts the cursor
// elsewhere (rows kept read-only that way), keys and combo selections go on at the new place
// (its events name it, its value changes, it is validated when the cursor leaves it), but a
// typed text is typed nowhere: the user saw the cursor leave the field, so the action ends
// (false) without a KEY_DOWN and TakeStopNote says where the cursor went. A place that cannot
// take the action ends it (false).
//
// Values typed or chosen must fit the type of the data source behind them (data_sources.h);
// a misfit shows the host's error on the status bar, changes nothing and ends the action
// with the after event's ActionSuccess false.
//
// Deleting the focused row, clearing the matrix or removing the focused column takes the
// cursor off the matrix (no events); a deleted row above moves the cursor with its cell.
//
// Events on a form that has an open modal child carry ModalChildOpen() true. The user can
// neither activate such a form nor act on it until the child closes (_com_error).
// A listener's exception does not stop the host; front ends hear of it (ListenerError).
// Listener calls nest at most EventRules::kMaxEventDepth deep (a handler that clicks its
// own item); the action that would go deeper throws _com_error.
// Every action returns true when the host's action took place, false when it was stopped.
// A form uid "" means the active form.
#pragma once

#include <memory>
#include <string>

#include "host/ui/form_xml.h"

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

  // Opens forms or runs menu actions from an XML text (a form, or an Application batch);
  // `source` names it in faults (a file name). Returns the form opened last, or null when
  // the text held only menu actions or a listener refused the load.
  std::shared_ptr<IForm> OpenXml(const std::string& xml, const std::string& source = "");
  // The same with all it did: forms opened, loads refused, menus changed.
  XmlOpenResult OpenXmlDocument(const std::string& xml, const std::string& source = "");

  // Why the last action stopped where the front end cannot see it, or "" (taking it empties
  // it): the form moved the cursor away from the field typed into.
  std::string TakeStopNote();

 private:
  IApplication& app_;
};

}  // namespace QELtvuiCOM
