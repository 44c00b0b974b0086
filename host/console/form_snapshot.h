// Takes snapshots of the form engine's state for the renderer (form_view.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/console/form_view.h"
#include "host/ui/fwd.h"

namespace host::console {

// The form with its items; matrices with their rows unless `with_rows` is false.
FormView SnapshotForm(QELtvuiCOM::IForm& form, bool active, bool with_rows = true);
// The open forms in opening order, without their items.
std::vector<FormView> SnapshotForms(QELtvuiCOM::IApplication& app);
// The menu tree, or the subtree of one menu. Throws when the menu does not exist.
std::vector<MenuView> SnapshotMenus(const QELtvuiCOM::IMenus& menus, const std::string& uid = {});
// An item's value as `show` prints it ("" for check boxes, options, folders and matrices).
std::string ShownValue(QELtvuiCOM::IItem& item);
// A combo entry as `show` prints it when it is selected: the half the combo shows (the
// description when `display_desc`, else the value) and the other half in brackets.
std::string EntryText(const QELtvuiCOM::IValidValue& entry, bool display_desc);
// Every entry so, in order, separated by " | ".
std::string EntriesText(const QELtvuiCOM::IValidValues& entries, bool display_desc);
StatusView SnapshotStatus(const QELtvuiCOM::IApplication& app);
std::optional<ProgressView> SnapshotProgress(const QELtvuiCOM::IApplication& app);

}  // namespace host::console
