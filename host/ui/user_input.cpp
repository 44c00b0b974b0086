/*
 * Turns the uids and row numbers of a user action into form and place objects and hands them to
 * the application's event rules, which carry the action out. FormOf finds the form, then ItemPlace
 * or CellPlace finds the target, so a target refused here never reaches the rules. The two
 * check-box setters compare the state first and click only when it differs. XML texts go to the
 * form_xml functions instead.
 */
#include "host/ui/user_input.h"

#include "host/ui/application.h"
#include "host/ui/event_rules.h"
#include "host/ui/form.h"
#include "host/ui/form_xml.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"

namespace QELtvuiCOM {

namespace {

// The form a user acts on; one with an open modal child (a choose list) takes no input.
std::shared_ptr<IForm> FormOf(IApplication& app, const std::string& form_uid) {
  // An empty uid picks the active form, which then goes through the same modal check as a named
  // one.
  auto form = form_uid.empty() ? app.ActiveForm() : app.Forms().Item(form_uid);
  if (form->HasModalChild())
    throw _com_error(E_FAIL, "Form " + form->UniqueID() + " waits for its modal child form");
  return form;
}

// An empty column and row -1 mark the item as a whole; a cell place has a row of 0 or more.
Place ItemPlace(const IForm& form, const std::string& item_uid) {
  return Place{form.Items().Item(item_uid), "", -1};
}

Place CellPlace(const IForm& form, const std::string& matrix_uid, const std::string& col_uid,
                int row) {
  auto item = form.Items().Item(matrix_uid);
  auto matrix = item->AsMatrix();
  // Tested here so that SetCellChecked can use the matrix of the returned place without a test of
  // its own.
  if (!matrix) throw _com_error(E_INVALIDARG, "Item is no matrix: " + matrix_uid);
  // The column found is dropped: the lookup serves to stop on an unknown uid. An empty uid stands
  // for a row without a column, as PressCollapse and SelectRow pass it.
  if (!col_uid.empty()) matrix->Columns().Item(col_uid);
  // Row 0 is the title row and the last row counts: with 3 rows, 0 to 3 pass while -1 and 4 throw.
  if (row < 0 || row > matrix->RowCount())
    throw _com_error(E_INVALIDARG,
                     "Row " + std::to_string(row) + " out of range in matrix " + matrix_uid);
  return Place{item, col_uid, row};
}

}  // namespace

bool UserInput::ActivateMenu(const std::string& menu_uid) {
  return app_.Rules().ActivateMenu(menu_uid);
}

bool UserInput::ActivateForm(const std::string& form_uid) {
  auto form = FormOf(app_, form_uid);
  // No outcome is read from the rules: true here means only that nothing was thrown.
  app_.Rules().ActivateForm(*form, false);
  return true;
}

bool UserInput::CloseForm(const std::string& form_uid) {
  // The local shared pointer keeps the form object alive during the call, even if the close takes
  // the form out of the application.
  auto form = FormOf(app_, form_uid);
  return app_.Rules().CloseForm(*form, true);
}

bool UserInput::ResizeForm(const std::string& form_uid, int width, int height) {
  auto form = FormOf(app_, form_uid);
  return app_.Rules().ResizeForm(*form, width, height);
}

bool UserInput::FormKeyDown(const std::string& form_uid, int character) {
  auto form = FormOf(app_, form_uid);
  return app_.Rules().FormKeyDown(*form, character);
}

bool UserInput::Click(const std::string& form_uid, const std::string& item_uid) {
  auto form = FormOf(app_, form_uid);
  return app_.Rules().Click(*form, ItemPlace(*form, item_uid), ct_Regular);
}

bool UserInput::DoubleClick(const std::string& form_uid, const std::string& item_uid) {
  auto form = FormOf(app_, form_uid);
  return app_.Rules().Click(*form, ItemPlace(*form, item_uid), ct_Double);
}

bool UserInput::Type(const std::string& form_uid, const std::string& item_uid,
                     const std::string& text) {
  auto form = FormOf(app_, form_uid);
  return app_.Rules().TypeText(*form, ItemPlace(*form, item_uid), text);
}

bool UserInput::PressKey(const std::string& form_uid, const std::string& item_uid, int character) {
  auto form = FormOf(app_, form_uid);
  return app_.Rules().PressKey(*form, ItemPlace(*form, item_uid), character);
}

bool UserInput::SelectCombo(const std::string& form_uid, const std::string& item_uid,
                            const std::string& value) {
  auto form = FormOf(app_, form_uid);
  return app_.Rules().SelectCombo(*form, ItemPlace(*form, item_uid), value);
}

bool UserInput::SetChecked(const std::string& form_uid, const std::string& item_uid, bool checked) {
  auto form = FormOf(app_, form_uid);
  Place place = ItemPlace(*form, item_uid);
  auto check = place.item->AsCheckBox();
  if (!check) throw _com_error(E_INVALIDARG, "Item is no check box: " + item_uid);
  // A click toggles the box, so one already in the wanted state must not be clicked. That case
  // returns true with no event and no focus move.
  if (check->Checked() == checked) return true;
  return app_.Rules().Click(*form, place, ct_Regular);
}

bool UserInput::RightClick(const std::string& form_uid, const std::string& item_uid,
                           const std::string& col_uid, int row) {
  auto form = FormOf(app_, form_uid);
  // Without a column uid the row is ignored and the item itself is meant. With one, the default
  // row -1 fails the range check in CellPlace, so a caller must give both.
  Place place =
      col_uid.empty() ? ItemPlace(*form, item_uid) : CellPlace(*form, item_uid, col_uid, row);
  return app_.Rules().RightClick(*form, place);
}

bool UserInput::ClickCell(const std::string& form_uid, const std::string& matrix_uid,
                          const std::string& col_uid, int row) {
  auto form = FormOf(app_, form_uid);
  return app_.Rules().Click(*form, CellPlace(*form, matrix_uid, col_uid, row), ct_Regular);
}

bool UserInput::DoubleClickCell(const std::string& form_uid, const std::string& matrix_uid,
                                const std::string& col_uid, int row) {
  auto form = FormOf(app_, form_uid);
  return app_.Rules().Click(*form, CellPlace(*form, matrix_uid, col_uid, row), ct_Double);
}

bool UserInput::TypeCell(const std::string& form_uid, const std::string& matrix_uid,
                         const std::string& col_uid, int row, const std::string& text) {
  auto form = FormOf(app_, form_uid);
  // Row 0 passes CellPlace, so whether the title row can take a text is left to the rules.
  return app_.Rules().TypeText(*form, CellPlace(*form, matrix_uid, col_uid, row), text);
}

bool UserInput::PressKeyInCell(const std::string& form_uid, const std::string& matrix_uid,
                               const std::string& col_uid, int row, int character) {
  auto form = FormOf(app_, form_uid);
  return app_.Rules().PressKey(*form, CellPlace(*form, matrix_uid, col_uid, row), character);
}

bool UserInput::SelectComboCell(const std::string& form_uid, const std::string& matrix_uid,
                                const std::string& col_uid, int row, const std::string& value) {
  auto form = FormOf(app_, form_uid);
  return app_.Rules().SelectCombo(*form, CellPlace(*form, matrix_uid, col_uid, row), value);
}

bool UserInput::SetCellChecked(const std::string& form_uid, const std::string& matrix_uid,
                               const std::string& col_uid, int row, bool checked) {
  auto form = FormOf(app_, form_uid);
  Place place = CellPlace(*form, matrix_uid, col_uid, row);
  auto column = place.item->AsMatrix()->Columns().Item(col_uid);
  if (column->Type() != it_CHECK_BOX)
    throw _com_error(E_INVALIDARG, "Column is no check box: " + col_uid);
  // CellPlace admits the title row, so it is refused here before CellValue is asked for a value to
  // compare.
  if (row < 1) throw _com_error(E_INVALIDARG, "No cell in row 0");
  // The cell counts as ticked only when its value equals ValOn; any other value is unticked. With
  // ValOn "Y", a cell "N" and checked false, both sides are false and no click is made.
  if ((column->CellValue(row) == column->ValOn()) == checked) return true;
  return app_.Rules().Click(*form, place, ct_Regular);
}

bool UserInput::PressLink(const std::string& form_uid, const std::string& matrix_uid,
                          const std::string& col_uid, int row) {
  auto form = FormOf(app_, form_uid);
  return app_.Rules().PressLink(*form, CellPlace(*form, matrix_uid, col_uid, row));
}

bool UserInput::PressCollapse(const std::string& form_uid, const std::string& matrix_uid, int row) {
  auto form = FormOf(app_, form_uid);
  return app_.Rules().PressCollapse(*form, CellPlace(*form, matrix_uid, "", row));
}

bool UserInput::SelectRow(const std::string& form_uid, const std::string& matrix_uid, int row) {
  auto form = FormOf(app_, form_uid);
  return app_.Rules().SelectRow(*form, CellPlace(*form, matrix_uid, "", row));
}

std::shared_ptr<IForm> UserInput::OpenXml(const std::string& xml, const std::string& source) {
  auto forms = RunXmlActions(app_, xml, source);
  return forms.empty() ? nullptr : forms.back();
}

XmlOpenResult UserInput::OpenXmlDocument(const std::string& xml, const std::string& source) {
  // Qualified because the member of the same name hides the namespace function inside this class.
  return QELtvuiCOM::OpenXmlDocument(app_, xml, source);
}

std::string UserInput::TakeStopNote() { return app_.Rules().TakeStopNote(); }

}  // namespace QELtvuiCOM
