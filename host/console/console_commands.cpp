// The console's commands that look at the host (menus, forms, status) and the user's actions
// on forms, items and matrices.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "host/console/console.h"
#include "host/console/form_renderer.h"
#include "host/console/form_snapshot.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/form.h"
#include "host/ui/matrix.h"
#include "host/ui/menus.h"
#include "host/ui/user_input.h"

namespace host::console {

namespace ui = QELtvuiCOM;

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Tab and enter become their character codes 9 and 13, and a single character becomes its byte
// value, so "A" gives 65. The cast to unsigned char keeps bytes above 127 positive. A character
// that takes several bytes, as "é" does in UTF-8, is refused, as is an empty text.
int ParseKey(const std::string& text) {
  if (text == "tab") return 9;
  if (text == "enter") return 13;
  if (text.size() == 1) return static_cast<unsigned char>(text[0]);
  throw CommandError("a key is tab, enter or one character: " + Quoted(text));
}

// A combo entry named by its value or, when no value matches, by its description.
std::string EntryValue(const ui::IValidValues& values, const std::string& text) {
  // Values win over descriptions. If one entry has the description "2" and another the value "2",
  // the text "2" selects the second. Among equal descriptions the first entry is taken.
  if (values.Find(text)) return text;
  for (const auto& entry : values.All()) {
    if (entry->Description == text) return entry->Value;
  }
  return text;  // the host refuses it with its own message
}

// A caption as the user reads it: without its accelerator marks, in lower case.
std::string PlainCaption(const std::string& caption) {
  std::string plain;
  for (char c : caption) {
    if (c != '&') plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return plain;
}

// Walks the menu tree depth first and appends the id of each match to `found`. `caption` must
// already have gone through PlainCaption, since only the menu's side is converted here. The search
// also goes below a matching menu, so a submenu with its parent's caption counts as a second
// match.
void CollectByCaption(const std::vector<ui::IMenuItemPtr>& menus, const std::string& caption,
                      std::vector<std::string>& found) {
  for (const auto& menu : menus) {
    if (PlainCaption(menu->String()) == caption) found.push_back(menu->UID());
    CollectByCaption(menu->SubMenus(), caption, found);
  }
}

// The menu named by its id or, when no id matches, by its caption (one menu only).
std::string MenuUid(const ui::IMenus& menus, const std::string& text) {
  // An id is tried first, so a menu stays reachable even when its caption is shared or equals
  // another menu's id.
  if (menus.Exists(text)) return text;
  std::vector<std::string> found;
  CollectByCaption(menus.Roots(), PlainCaption(text), found);
  if (found.size() == 1) return found.front();
  if (found.empty()) {
    throw CommandError("no menu with the id or caption " + Quoted(text) +
                       " (menus lists the entries with their ids)");
  }
  std::string ids;
  // Joins the ids with commas for the message, so the user can repeat the command with one of
  // them.
  for (const auto& uid : found) ids += (ids.empty() ? "" : ", ") + uid;
  throw CommandError("the caption " + Quoted(text) + " names several menus (" + ids +
                     "): give the id");
}

}  // namespace

// These commands go straight to shell_.Add, not through AddAction, so they neither flush a pending
// progress line nor show the form again afterwards.
void Console::AddViewCommands() {
  shell_.Add(
      {"menus", "[<menu>]", "lists the menus (or those under one menu) with their ids", 0, 1, false,
       [this](const Command& c) {
         Print(RenderMenus(SnapshotMenus(app_.Menus(), c.args.empty() ? "" : c.args[0]), width_));
       }});
  shell_.Add({"forms", "", "lists the open forms; * marks the active one", 0, 0, false,
              [this](const Command&) { Print(RenderFormList(SnapshotForms(app_), width_)); }});
  shell_.Add({"show", "[<form>] [all]",
              "shows a form (the active one): items in layout order, matrices, status bar; "
              "all adds hidden items, labels and rectangles",
              0, 2, false, [this](const Command& c) {
                std::string form;
                bool all = false;
                // "all" may stand before or after the form id. Of two other words the last one
                // counts, and with none the id stays empty, which RenderedForm takes as the active
                // form.
                for (const auto& arg : c.args) {
                  if (arg == "all") {
                    all = true;
                  } else {
                    form = arg;
                  }
                }
                Print(RenderedForm(form, all));
              }});
  shell_.Add({"status", "[<count>]", "shows the last status bar texts (1 unless given)", 0, 1,
              false, [this](const Command& c) {
                const auto& history = app_.GetStatusBar().History();
                const std::size_t count =
                    c.args.empty() ? 1
                                   : static_cast<std::size_t>(ParseNumber(c.args[0], 1, "a count"));
                // Index of the first text to print: with 10 texts and a count of 3 it is 7. The
                // comparison comes first because the sizes are unsigned, and 2 - 3 would wrap to a
                // huge index.
                const std::size_t from = history.size() > count ? history.size() - count : 0;
                // With no history the loop below prints nothing, so an empty status is rendered to
                // give the command one line of output.
                if (history.empty()) out() << RenderStatus({}) << "\n";
                for (std::size_t i = from; i < history.size(); ++i) {
                  out() << RenderStatus({history[i].text, history[i].type}) << "\n";
                }
              }});
  shell_.Add({"ds", "<source>", "shows the value of a user data source of the active form", 1, 1,
              false, [this](const Command& c) {
                auto source = ActiveForm()->DataSources().UserDataSources().Find(c.args[0]);
                if (!source) throw CommandError("no user data source " + Quoted(c.args[0]));
                out() << c.args[0] << " = " << Quoted(source->Value()) << "\n";
              }});
  shell_.Add({"width", "<columns>", "sets the width show renders to (at least 40)", 1, 1, false,
              [this](const Command& c) {
                // The lower limit is checked before width_ changes, so a refused width leaves the
                // old one in force.
                const int columns = ParseNumber(c.args[0], 40, "the width");
                width_ = static_cast<std::size_t>(columns);
              }});
  shell_.Add({"autoshow", "on|off", "shows the active form after every action", 1, 1, false,
              [this](const Command& c) { autoshow_ = ParseOnOff(c.args[0]); }});
}

// Most of these commands find their item through Item() first, so a wrong id ends in a
// CommandError before any input is sent. What UserInput returns goes to Stopped(), which prints a
// note when the action did not go through. AddAction then flushes progress and may show the form.
void Console::AddActionCommands() {
  AddAction({"menu", "<menu>",
             "opens a menu entry, named by its id or its caption (its menu events, then the "
             "host's action)",
             1, 1, true, [this](const Command& c) {
               Stopped(input_->ActivateMenu(MenuUid(app_.Menus(), c.args[0])));
             }});
  AddAction({"activate", "<form>", "makes a form the active one", 1, 1, true,
             [this](const Command& c) { Stopped(input_->ActivateForm(c.args[0])); }});
  AddAction({"language", "<number>",
             "switches the user's language (host language number, e.g. 3 English, 9 German); "
             "a change raises the language-change application event",
             1, 1, true, [this](const Command& c) {
               // Goes to the application directly and not through UserInput, so there is no result
               // for Stopped() to report.
               app_.SetLanguage(ParseNumber(c.args[0], 1, "a language"));
             }});
  AddAction({"company", "<company file>",
             "switches the host to another company file (the user stays); raises the "
             "company-change application event",
             1, 1, true, [this](const Command& c) { SwitchCompany(c.args[0]); }});
  AddAction(
      {"close", "[<form>]", "closes a form (the active one) as the user does", 0, 1, true,
       [this](const Command& c) { Stopped(input_->CloseForm(c.args.empty() ? "" : c.args[0])); }});
  AddAction({"open", "<file.xml>",
             "opens the forms of a form XML file, or runs its menu actions (a path relative to "
             "the script is looked up beside it first)",
             1, 1, true, [this](const Command& c) {
               const std::string path = ResolvePath(c.args[0]);
               // The text is read from the resolved path, while the document is named as the user
               // typed it. An unreadable file throws in ReadFile, before the host sees anything.
               const ui::XmlOpenResult result = input_->OpenXmlDocument(ReadFile(path), c.args[0]);
               // Both lines can appear for one file. Refused loads are reported here because the
               // result is a structure and does not fit Stopped().
               if (result.menus_changed) out() << "menus updated\n";
               if (result.refused_loads > 0) out() << "(stopped: the form's load was refused)\n";
             }});
  // Only stores an answer for a browser that opens later, so it is added as a plain command and
  // shows no form.
  shell_.Add({"browse", "[<path>]",
              "answers the next folder browser with a file or folder (a path relative to the "
              "script is looked up beside it first); without a path it cancels the browser; give "
              "it before the action",
              0, 1, false, [this](const Command& c) {
                // Left empty when no path is given, which OnFolderBrowser passes on as a cancel.
                std::optional<std::string> path;
                if (!c.args.empty()) {
                  std::error_code error;
                  const auto chosen = std::filesystem::absolute(ResolvePath(c.args[0]), error);
                  // Checked when the answer is given, so a wrong path fails this command and not
                  // the later action that opens the browser.
                  if (error || !std::filesystem::exists(chosen, error))
                    throw CommandError("no file or folder " + Quoted(c.args[0]));
                  path = chosen.lexically_normal().string();
                }
                shell_.AddBrowseAnswer(c, std::move(path));
              }});
  AddAction({"type", "<item> <text>",
             "types a text into an edit text (the text replaces its value)", 2, 2, true,
             [this](const Command& c) {
               Stopped(input_->Type("", Item(c.args[0])->UniqueID(), c.args[1]));
             }});
  AddAction({"key", "<item> tab|enter|<character>", "presses a key in an item", 2, 2, true,
             [this](const Command& c) {
               Stopped(input_->PressKey("", Item(c.args[0])->UniqueID(), ParseKey(c.args[1])));
             }});
  AddAction(
      {"press", "<item>", "presses a button, folder, option button or link button", 1, 1, true,
       [this](const Command& c) { Stopped(input_->Click("", Item(c.args[0])->UniqueID())); }});
  AddAction(
      {"click", "<item>", "clicks an item (puts the cursor into an edit)", 1, 1, true,
       [this](const Command& c) { Stopped(input_->Click("", Item(c.args[0])->UniqueID())); }});
  AddAction(
      {"double-click", "<item>", "double-clicks an item", 1, 1, true, [this](const Command& c) {
         Stopped(input_->DoubleClick("", Item(c.args[0])->UniqueID()));
       }});
  AddAction({"right-click", "<item> [<row> <column>]",
             "right-clicks an item (or a cell of a matrix)", 1, 3, true, [this](const Command& c) {
               // The declared range of one to three arguments also lets two through, but a row
               // without a column names no cell.
               if (c.args.size() == 2)
                 throw CommandError("usage: right-click <item> [<row> <column>]");
               // -1 goes with an empty column for a click on the item itself. With a cell given,
               // row 0 is allowed and means the column title.
               const int row = c.args.size() == 3 ? ParseRow(c.args[1], true) : -1;
               Stopped(input_->RightClick("", Item(c.args[0])->UniqueID(),
                                          c.args.size() == 3 ? c.args[2] : "", row));
             }});
  AddAction({"choose", "<item> <value>", "selects a combo box entry by value (or description)", 2,
             2, true, [this](const Command& c) {
               // AsComboBox() gives null for an item of another kind; without the test, the call
               // to ValidValues() below would go through a null pointer.
               const auto combo = Item(c.args[0])->AsComboBox();
               if (!combo) throw CommandError("item " + Quoted(c.args[0]) + " is not a combo box");
               Stopped(
                   input_->SelectCombo("", c.args[0], EntryValue(combo->ValidValues(), c.args[1])));
             }});
  AddAction({"tick", "<item> [on|off]", "ticks (or unticks) a check box", 1, 2, true,
             [this](const Command& c) {
               // Without the second argument the box is ticked. The || then skips ParseOnOff,
               // which matters because c.args[1] does not exist.
               const bool on = c.args.size() < 2 || ParseOnOff(c.args[1]);
               Stopped(input_->SetChecked("", Item(c.args[0])->UniqueID(), on));
             }});
}

// Commands name the row before the column, but UserInput takes the column first, so args[2] is
// passed ahead of the parsed args[1] throughout. Rows count from 1; only the two cell click
// commands also accept row 0.
void Console::AddMatrixCommands() {
  AddAction({"cell", "<matrix> <row> <column> <text>", "types a text into a matrix cell", 4, 4,
             true, [this](const Command& c) {
               // Called only for its check: it throws when the item is missing or is no matrix,
               // and the result is not needed. The other matrix commands that start this way do it
               // for the same reason.
               Matrix(c.args[0]);
               Stopped(input_->TypeCell("", c.args[0], c.args[2], ParseRow(c.args[1]), c.args[3]));
             }});
  AddAction({"cell-key", "<matrix> <row> <column> tab|enter|<character>",
             "presses a key in a matrix cell", 4, 4, true, [this](const Command& c) {
               Matrix(c.args[0]);
               Stopped(input_->PressKeyInCell("", c.args[0], c.args[2], ParseRow(c.args[1]),
                                              ParseKey(c.args[3])));
             }});
  AddAction({"cell-click", "<matrix> <row> <column>", "clicks a cell (row 0: the column title)", 3,
             3, true, [this](const Command& c) {
               Matrix(c.args[0]);
               // `true` admits row 0, the title row. In `cell`, the same 0 is refused by ParseRow.
               Stopped(input_->ClickCell("", c.args[0], c.args[2], ParseRow(c.args[1], true)));
             }});
  AddAction({"cell-double-click", "<matrix> <row> <column>", "double-clicks a cell", 3, 3, true,
             [this](const Command& c) {
               Matrix(c.args[0]);
               Stopped(
                   input_->DoubleClickCell("", c.args[0], c.args[2], ParseRow(c.args[1], true)));
             }});
  AddAction({"cell-choose", "<matrix> <row> <column> <value>",
             "selects an entry of a combo cell by value (or description)", 4, 4, true,
             [this](const Command& c) {
               // Column() goes through Matrix(), so this one lookup checks the item, its kind and
               // the column. The column is kept because its valid values turn a description into a
               // value.
               const auto column = Column(c.args[0], c.args[2]);
               Stopped(input_->SelectComboCell("", c.args[0], c.args[2], ParseRow(c.args[1]),
                                               EntryValue(column->ValidValues(), c.args[3])));
             }});
  AddAction({"cell-tick", "<matrix> <row> <column> [on|off]", "ticks (or unticks) a check cell", 3,
             4, true, [this](const Command& c) {
               Matrix(c.args[0]);
               // The optional word is the fourth argument, index 3. With three arguments the cell
               // is ticked and ParseOnOff is not reached.
               const bool on = c.args.size() < 4 || ParseOnOff(c.args[3]);
               Stopped(input_->SetCellChecked("", c.args[0], c.args[2], ParseRow(c.args[1]), on));
             }});
  AddAction({"link", "<matrix> <row> <column>", "presses the link arrow of a cell", 3, 3, true,
             [this](const Command& c) {
               Matrix(c.args[0]);
               Stopped(input_->PressLink("", c.args[0], c.args[2], ParseRow(c.args[1])));
             }});
  AddAction({"select-row", "<matrix> <row>", "selects a matrix row", 2, 2, true,
             [this](const Command& c) {
               Matrix(c.args[0]);
               // Row 0 is refused here, since a title row cannot be selected by this command.
               Stopped(input_->SelectRow("", c.args[0], ParseRow(c.args[1])));
             }});
}

}  // namespace host::console
