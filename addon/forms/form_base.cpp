/*
 * Tracks what the user entered while a form is in add mode, and runs form steps so that host
 * errors become results. Events note the places of taken entries; whether anything would be lost
 * is decided later by reading those places again, so the notes hold positions and no values.
 * Leaving add mode empties the notes at the next event.
 */
#include "addon/forms/form_base.h"

#include "framework/log.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"

namespace {

// Whether the place shows a value: a text in an edit or a cell; any combo, box or button
// entry counts.
bool ShowsValue(QELtvuiCOM::IForm& form, const std::string& item, const std::string& column,
                int row) {
  const auto found = form.Items().Find(item);
  if (!found) return false;
  // Without a data row or a column there is no cell to read, so the entry counts as shown.
  if (auto matrix = found->AsMatrix())
    return row <= 0 || column.empty() || !matrix->CellValue(column, row).empty();
  const auto edit = found->AsEditText();
  return !edit || !edit->Value().empty();
}

}  // namespace

bool CKXForm::EntryTaken(const QELtvuiCOM::IItemEvent& event) {
  const auto type = event.EventType();
  const bool entry = type == QELtvuiCOM::et_VALIDATE || type == QELtvuiCOM::et_COMBO_SELECT ||
                     type == QELtvuiCOM::et_ITEM_PRESSED;
  // The event before the action is too early, as the host may still reject the value, and without
  // a change the user merely passed through the field.
  return entry && !event.BeforeAction() && event.ItemChanged();
}

void CKXForm::NoteAddModeEntry(const QELtvuiCOM::IItemEvent& event) {
  const auto form = GetForm();
  // The mode is tested before the kind of event, so even a mere focus change in another mode
  // clears the notes.
  if (!form || form->Mode() != QELtvuiCOM::fm_ADD_MODE) {
    ForgetAddModeEntries();
    return;
  }
  if (!EntryTaken(event)) return;
  const AddModeEntry entry{event.ItemUID(), event.ColUID(), event.Row()};
  // One note per place is enough, because the value is read afresh when asked: typing twice into
  // the same cell leaves one entry.
  for (const AddModeEntry& noted : add_mode_entries_)
    if (noted.item == entry.item && noted.column == entry.column && noted.row == entry.row)
      return;
  add_mode_entries_.push_back(entry);
}

// A pick brings no item or cell to read back, so it is kept as a flag that stands until the
// entries are forgotten.
void CKXForm::NoteAddModeEntry() {
  const auto form = GetForm();
  if (form && form->Mode() == QELtvuiCOM::fm_ADD_MODE)
    picked_in_add_mode_ = true;
  else
    ForgetAddModeEntries();
}

void CKXForm::ForgetAddModeEntries() {
  add_mode_entries_.clear();
  picked_in_add_mode_ = false;
}

bool CKXForm::HasAddModeEntries() const {
  const auto form = GetForm();
  if (!form || form->Mode() != QELtvuiCOM::fm_ADD_MODE) return false;
  if (picked_in_add_mode_) return true;
  // A text the form refused and emptied again is no entry.
  for (const AddModeEntry& noted : add_mode_entries_)
    if (ShowsValue(*form, noted.item, noted.column, noted.row)) return true;
  // A text still being typed has not been validated and so has no note; the focused field is
  // therefore asked directly.
  const auto focused = form->Items().Find(form->FocusedItem());
  if (!focused) return false;

  // A matrix reports its changed cell itself, and a changed row of 0 or less means there is none.
  if (auto matrix = focused->AsMatrix())
    return matrix->ChangedRow() > 0 &&
           ShowsValue(*form, focused->UniqueID(), matrix->ChangedColumn(), matrix->ChangedRow());
  return focused->ChangedSinceFocus() && ShowsValue(*form, focused->UniqueID(), "", -1);
}

long CKXForm::Guarded(LongScope& scope, const KXHostErrorLog& log,
                      const std::function<void()>& step) {
  try {
    step();
  } catch (const _com_error& e) {
    if (log.codeText)
      scope.LogError(log.text, xstrerror(e.Error()));
    else
      scope.LogError(log.text, e.Description());
    scope.SetReturnValue(e.Error());
  }
  // Without an error this is the value the scope already held, so a code set by an earlier step
  // survives a later step that succeeds. Exceptions other than _com_error pass through to the
  // caller.
  return scope.GetReturnValue();
}

long KXShowFrozen(CKXForm& form, const CLogScope& scope, const std::function<long()>& show) {
  // Held for the whole call, so the form that was frozen is also the one released, whatever `show`
  // does to the wrapper.
  const std::shared_ptr<QELtvuiCOM::IForm> host = form.GetForm();
  long result = 0;
  host->Freeze(true);
  try {
    result = show();
  } catch (const _com_error& e) {
    result = form.Services().ShowFailure(host->ApplicationOrNull(), scope, e);
  } catch (...) {
    scope.LogError("Exception caught!");
    result = E_FAIL;
  }
  host->Freeze(false);
  host->Update();
  return result;
}
