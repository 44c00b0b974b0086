// Renders snapshots of the host's UI as text lines for a terminal.
//
// A form shows as a header line (title, uid, FormType, mode, pane), a table of its items in
// layout order (top, then left) with uid, kind, caption and value, a table per matrix, and a
// line per progress bar. A static text that labels another shown item lends that item its
// caption instead of taking a line; rectangles and items hidden or on other panes are left
// out unless all items are asked for. A row of five or more disabled, empty, equally wide
// edit texts side by side is a progress bar: its visible cells are the filled part.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/console/form_view.h"

namespace host::console {

struct RenderOptions {
  std::size_t width = 120;
  bool all_items = false;
};

std::vector<std::string> RenderForm(const FormView& form, const RenderOptions& options = {});
std::vector<std::string> RenderMatrix(const ItemView& item, std::size_t width);
std::vector<std::string> RenderFormList(const std::vector<FormView>& forms, std::size_t width);
// Each menu with its uid and caption, children indented under their pop-up.
std::vector<std::string> RenderMenus(const std::vector<MenuView>& menus, std::size_t width);
std::string RenderStatus(const StatusView& status);
std::string RenderProgress(const ProgressView& progress);

// A form's progress bar and the texts of its labels, when it has a bar.
struct ProgressText {
  std::string message;
  std::string bar;
  // "Computing... [#######........]"
  std::string Line() const;
};
std::optional<ProgressText> FormProgress(const FormView& form);
std::optional<std::string> ProgressLine(const FormView& form);

// "find", "ok", "update", "add", "view", "print"; other numbers as decimal.
std::string ModeName(int mode);
// A mode by name or number; nothing for other texts.
std::optional<int> ParseMode(const std::string& text);
// "button", "label", "edit", ... ; "type N" for others.
std::string ItemKindName(int type);
// Whether the item shows on the form's pane (from and to pane 0: every pane).
bool ShownOnPane(const ItemView& item, int pane);

}  // namespace host::console
