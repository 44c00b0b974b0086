// The `expect` command: compares what the host shows with an expected text.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "host/console/console.h"
#include "host/console/form_renderer.h"
#include "host/console/form_snapshot.h"
#include "host/console/text_layout.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "host/ui/menus.h"
#include "platform/shell.h"

namespace host::console {

namespace ui = QELtvuiCOM;

namespace {

using Args = std::vector<std::string>;

// `actual` and `also` index their arguments without a bounds check. That holds because FindProbe
// picks a row by `arg_count` before the command calls them, so a new row must set `arg_count` to
// the number of arguments its lambdas read. Rows may share a name if their counts differ.
struct Probe {
  const char* what;
  const char* usage;  // the arguments before the expected text
  // Leaves out the name and the expected text: `expect cell m 2 c1 x` has five words after the
  // command, and three of them count here.
  int arg_count;
  std::function<std::string(Console&, const Args&)> actual;
  // Puts the expected text in the form `actual` gives (e.g. mode numbers as names).
  std::function<std::string(const std::string&)> normalize;
  // Another text that passes (a combo's shown half without the other one in brackets).
  std::function<std::string(Console&, const Args&)> also = nullptr;
};

std::string YesNo(bool value) { return value ? "yes" : "no"; }

// A number outside 0 to 3 comes back as digits, so type 7 can be expected as "7" and never indexes
// past the table.
std::string StatusTypeName(int type) {
  static const char* const kNames[] = {"none", "warning", "error", "success"};
  return type >= 0 && type <= 3 ? kNames[type] : std::to_string(type);
}

// The separator goes in front of each row but the first: {1, 3} gives "1 3" and no selection gives
// "".
std::string JoinRows(const std::vector<int>& rows) {
  std::string text;
  for (int row : rows) text += (text.empty() ? "" : " ") + std::to_string(row);
  return text;
}

// The name (without its folder) of the file opened last with its program; "" when none.
std::string LastOpenedFile() {
  const auto& executions = platform::ShellExecutions();
  return executions.empty() ? std::string()
                            : std::filesystem::path(executions.back().file).filename().string();
}

// Where the cursor is: "<item>", for a cell "<matrix> <row> <column>"; "" when nowhere.
std::string CursorText(const ui::IForm& form) {
  // A cell needs both a column and a row from 0 up; with either missing, the item alone is the
  // answer. Item "m" with row 2 and column "c1" gives "m 2 c1".
  if (form.FocusedColumn().empty() || form.FocusedRow() < 0) return form.FocusedItem();
  return form.FocusedItem() + " " + std::to_string(form.FocusedRow()) + " " + form.FocusedColumn();
}

std::string ActiveUid(Console& console) {
  // Asks for the form or null, so without an active form the answer is "" and a script can expect
  // exactly that.
  const ui::IFormPtr form = console.app().ActiveFormOrNull();
  return form ? form->UniqueID() : std::string();
}

// The table behind both lookup and help: FindProbe searches it and ExpectSummary lists it.
// show-width stays outside because it tests an upper bound instead of equality.
const std::vector<Probe>& Probes() {
  // Built on the first call and kept until the program ends, so the pointers FindProbe returns
  // stay valid.
  static const std::vector<Probe> probes{
      {"value", "<item>", 1,
       [](Console& c, const Args& a) {
         const ui::IItemPtr item = c.Item(a[0]);
         // For a combo this is the fuller text, and the second lambda lets DisplayValue alone pass
         // as well. For other items both lambdas give the same text.
         return item->AsComboBox() ? ShownValue(*item) : item->DisplayValue();
       },
       nullptr, [](Console& c, const Args& a) { return c.Item(a[0])->DisplayValue(); }},
      {"code", "<item>", 1,
       [](Console& c, const Args& a) {
         const ui::IItemPtr item = c.Item(a[0]);
         // Combos and edits answer with their value instead of their display text; other items
         // fall back to the display text.
         if (auto combo = item->AsComboBox()) return combo->Value();
         if (auto edit = item->AsEditText()) return edit->Value();
         return item->DisplayValue();
       },
       nullptr},
      {"cursor", "", 0, [](Console& c, const Args&) { return CursorText(*c.ActiveForm()); },
       nullptr},
      {"caption", "<item>", 1, [](Console& c, const Args& a) { return c.Item(a[0])->Caption(); },
       nullptr},
      {"cell", "<matrix> <row> <column>", 3,
       [](Console& c, const Args& a) {
         // The command takes the row before the column while CellString wants the column first, so
         // the arguments cross here.
         return c.Matrix(a[0])->CellString(a[2], Console::ParseRow(a[1]));
       },
       nullptr},
      {"rows", "<matrix>", 1,
       [](Console& c, const Args& a) { return std::to_string(c.Matrix(a[0])->RowCount()); },
       nullptr},
      {"selected", "<matrix>", 1,
       [](Console& c, const Args& a) { return JoinRows(c.Matrix(a[0])->SelectedRows()); }, nullptr},
      {"ds", "<source>", 1,
       [](Console& c, const Args& a) {
         auto source = c.ActiveForm()->DataSources().UserDataSources().Find(a[0]);
         // An unknown source is an error of its own, so a mistyped name cannot pass as an empty
         // value.
         if (!source) throw CommandError("no user data source \"" + a[0] + "\"");
         return source->Value();
       },
       nullptr},
      {"status", "", 0, [](Console& c, const Args&) { return c.app().GetStatusBar().Last().text; },
       nullptr},
      {"status-type", "", 0,
       [](Console& c, const Args&) { return StatusTypeName(c.app().GetStatusBar().Last().type); },
       nullptr},
      {"mode", "", 0, [](Console& c, const Args&) { return ModeName(c.ActiveForm()->Mode()); },
       [](const std::string& e) {
         // "1" and "ok" both become "ok", the form the actual side uses. Text that is no known
         // mode stays as typed, so an out-of-table "9" still matches the "9" ModeName gives.
         const auto mode = ParseMode(e);
         return mode ? ModeName(*mode) : e;
       }},
      {"pane", "", 0,
       [](Console& c, const Args&) { return std::to_string(c.ActiveForm()->PaneLevel()); },
       nullptr},
      {"form", "", 0, [](Console& c, const Args&) { return ActiveUid(c); }, nullptr},
      {"forms", "", 0,
       [](Console& c, const Args&) { return std::to_string(c.app().Forms().Count()); }, nullptr},
      {"title", "", 0, [](Console& c, const Args&) { return c.ActiveForm()->Title(); }, nullptr},
      {"focus", "", 0, [](Console& c, const Args&) { return c.ActiveForm()->FocusedItem(); },
       nullptr},
      {"box", "", 0, [](Console& c, const Args&) { return c.last_box_text(); }, nullptr},
      {"progress", "", 0, [](Console& c, const Args&) { return c.last_progress(); }, nullptr},
      {"visible", "<item>", 1,
       [](Console& c, const Args& a) { return YesNo(c.Item(a[0])->Visible()); }, nullptr},
      {"enabled", "<item>", 1,
       [](Console& c, const Args& a) { return YesNo(c.Item(a[0])->Enabled()); }, nullptr},
      {"shown", "<item>", 1,
       [](Console& c, const Args& a) { return YesNo(c.Item(a[0])->IsShown()); }, nullptr},
      {"item", "<item>", 1,
       [](Console& c, const Args& a) {
         // Searches and tests for null, so a missing item is the answer "no" and a script can
         // check for absence.
         return YesNo(c.ActiveForm()->Items().Find(a[0]) != nullptr);
       },
       nullptr},
      {"menu", "<menu>", 1,
       [](Console& c, const Args& a) { return YesNo(c.app().Menus().Exists(a[0])); }, nullptr},
      {"menu-text", "<menu>", 1,
       [](Console& c, const Args& a) {
         if (!c.app().Menus().Exists(a[0])) throw CommandError("no menu \"" + a[0] + "\"");
         return c.app().Menus().Item(a[0])->String();
       },
       nullptr},
      {"menu-enabled", "<menu>", 1,
       [](Console& c, const Args& a) { return YesNo(c.ActiveForm()->IsMenuEnabled(a[0])); },
       nullptr},
      {"editable", "<matrix> <column>", 2,
       [](Console& c, const Args& a) { return YesNo(c.Column(a[0], a[1])->Editable()); }, nullptr},
      {"entries", "<combo>", 1,
       [](Console& c, const Args& a) {
         const auto combo = c.Item(a[0])->AsComboBox();
         if (!combo) throw CommandError("item \"" + a[0] + "\" is not a combo box");
         return EntriesText(combo->ValidValues(), combo->DisplayDesc());
       },
       nullptr},
      {"entries", "<matrix> <column>", 2,
       [](Console& c, const Args& a) {
         const auto column = c.Column(a[0], a[1]);
         return EntriesText(column->ValidValues(), column->DisplayDesc());
       },
       nullptr},
      {"parent", "<menu>", 1,
       [](Console& c, const Args& a) { return c.app().Menus().Item(a[0])->FatherUID(); }, nullptr},
      {"opened", "", 0, [](Console&, const Args&) { return LastOpenedFile(); }, nullptr},
      {"link", "", 0,
       [](Console& c, const Args&) {
         const auto& link = c.app().LastLinkFollowed();
         // Object type 0 gives "" without the key; type 5 with key "A1" gives "5 A1".
         return link.object_type == 0 ? std::string()
                                      : std::to_string(link.object_type) + " " + link.key;
       },
       nullptr},
  };
  return probes;
}

// The probe of that name taking that many arguments (a name may have several forms); throws
// CommandError for an unknown name or with the usage of the name's forms.
const Probe* FindProbe(const std::string& what, int arg_count) {
  // Collects the usage of same-named rows that were passed over. After the loop it also tells the
  // failures apart: still empty means an unknown name, otherwise the name exists with another
  // argument count.
  std::string usage;
  for (const Probe& probe : Probes()) {
    if (what != probe.what) continue;
    if (probe.arg_count == arg_count) return &probe;
    // `entries` without an argument ends up as "usage: expect entries <combo> <expected> or expect
    // entries <matrix> <column> <expected>".
    usage += std::string(usage.empty() ? "usage: " : " or ") + "expect " + probe.what +
             (*probe.usage ? " " : "") + probe.usage + " <expected>";
  }
  if (usage.empty())
    throw CommandError("expect: unknown <what> \"" + what + "\" (see help expect)");
  throw CommandError(usage);
}

// Every line of `show ... all` of the active form fits the width.
void ExpectShowWidth(Console& console, const std::string& expected) {
  const int limit = Console::ParseNumber(expected, 1, "show-width");
  std::size_t widest = 0;
  std::string widest_line;
  for (const auto& line : console.RenderedForm("", true)) {
    // Strictly greater, so among equally wide lines the first is the one quoted in the error.
    if (DisplayWidth(line) > widest) {
      widest = DisplayWidth(line);
      widest_line = line;
    }
  }
  // A line exactly at the limit passes: with 80 expected, 80 columns pass and 81 fail.
  if (widest > static_cast<std::size_t>(limit)) {
    throw CommandError("show-width: expected at most " + expected + " columns, got " +
                       std::to_string(widest) + ": " + widest_line);
  }
}

// The golden file of `expect-show`: beside the script.
std::string GoldenPath(Console& console, const std::string& file) {
  const std::string folder = console.shell().ScriptFolder();
  // An absolute path stays as it is, and so does a relative one when there is no script folder.
  // With folder "t", "a.txt" becomes "t/a.txt".
  if (file.empty() || file.front() == '/' || folder.empty()) return file;
  return folder + "/" + file;
}

// A final newline yields no extra line: "a\nb\n" gives two lines and "" gives none. This mirrors
// ExpectGolden, which writes a newline after each line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool RewriteGolden() {
  const char* value = std::getenv(kRewriteGoldenVariable);
  // Unset, empty and "0" mean compare; every other value, even "no", means write.
  return value && *value && std::string(value) != "0";
}

// `expect-show <file> [<form>] [all]`: what `show` prints equals the golden file.
void ExpectShow(Console& console, const Args& args) {
  std::string form;
  bool all = false;
  // Starts past the file name. The other words may come in either order; "all" is taken as the
  // switch, so it cannot name a form, and a later form name replaces an earlier one.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "all")
      all = true;
    else
      form = args[i];
  }
  console.ExpectGolden("expect-show", args[0], console.RenderedForm(form, all));
}

std::string ExpectUsage() {
  std::string usage = "<what> [<arguments>] <expected>";
  return usage;
}

std::string ExpectSummary() {
  std::string summary = "fails the script when the host shows otherwise; <what> is one of:";
  // Names and arguments come from the table and follow it by themselves; the notes appended below
  // are fixed text and must be edited along with the probes.
  for (const Probe& probe : Probes()) {
    summary += std::string(" ") + probe.what + (*probe.usage ? " " : "") + probe.usage + ",";
  }
  summary +=
      " show-width (the widest line of `show all` in columns, at most expected). "
      "value is what `show` prints (a combo's shown half alone passes too), code a combo's "
      "value whatever it shows, cursor \"<item>\" or \"<matrix> <row> <column>\". "
      "Yes/no for visible, enabled, shown, item, menu (exists), menu-enabled (a menu of the "
      "active form) and editable (a matrix column); entries are a combo's or a combo column's "
      "valid values in order, each as `show` prints it, separated by \" | \"; menu-text is a "
      "menu's caption, parent its father; rows as \"1 3\" for selected; "
      "link is \"<object type> <key>\" of the last link the host followed; opened the name of "
      "the file opened last with its program (a help file).";
  return summary;
}

}  // namespace

void Console::ExpectGolden(const std::string& command, const std::string& file,
                           const std::vector<std::string>& lines) {
  const std::string path = GoldenPath(*this, file);
  if (RewriteGolden()) {
    // Binary mode keeps "\n" untranslated on each platform, and truncation drops the tail of a
    // longer old file.
    std::ofstream written(path, std::ios::binary | std::ios::trunc);
    for (const auto& line : lines) written << line << "\n";
    // A stream that failed to open stays failed, so this one test covers that case too.
    if (!written) throw CommandError(command + ": cannot write " + path);
    out() << "wrote " << path << "\n";
    return;
  }
  if (!std::filesystem::exists(path))
    throw CommandError(command + ": no golden file " + path + " (write it with " +
                       kRewriteGoldenVariable + "=1)");
  const std::vector<std::string> golden = SplitLines(ReadFile(path));
  // Runs to the longer side, so surplus lines count as differences: with 2 golden lines and 3
  // shown, the third is compared with "(no line)".
  for (std::size_t i = 0; i < std::max(golden.size(), lines.size()); ++i) {
    const std::string want = i < golden.size() ? golden[i] : "(no line)";
    const std::string got = i < lines.size() ? lines[i] : "(no line)";
    if (want == got) continue;
    // Printed before the throw because the message points to the screen above it.
    Print(lines);
    throw CommandError(command + " " + file + ": line " + std::to_string(i + 1) +
                       ": expected \"" + want + "\", got \"" + got + "\" (the screen is above; " +
                       kRewriteGoldenVariable + "=1 rewrites the file)");
  }
}

void Console::AddExpectCommand() {
  shell_.Add({"expect-show", "<file> [<form>] [all]",
              std::string("fails unless what `show` prints equals the golden file (beside the "
                          "script); with ") +
                  kRewriteGoldenVariable + "=1 in the environment it writes the file instead",
              1, 3, false, [this](const Command& c) { ExpectShow(*this, c.args); }});
  shell_.Add({"expect", ExpectUsage(), ExpectSummary(), 2, -1, false, [this](const Command& c) {
                const std::string& what = c.args[0];
                const std::string& expected = c.args.back();
                // Must come before FindProbe, which has no row of this name. With more words it
                // falls through and is rejected there as unknown.
                if (what == "show-width" && c.args.size() == 2) {
                  ExpectShowWidth(*this, expected);
                  return;
                }
                const Probe* probe = FindProbe(what, static_cast<int>(c.args.size()) - 2);
                // Drops the name and the expected text. It relies on the minimum of two arguments
                // registered above; with exactly two the range is empty.
                const Args args(c.args.begin() + 1, c.args.end() - 1);
                std::string label = "expect " + what;
                for (const auto& arg : args) label += " " + arg;
                const std::string wanted = probe->normalize ? probe->normalize(expected) : expected;
                // `also` can turn a mismatch into a pass but never the reverse; when it does not
                // match, the comparison and its message use `actual`.
                if (probe->also && wanted == probe->also(*this, args)) return;
                CommandShell::Expect(label, wanted, probe->actual(*this, args));
              }});
}

}  // namespace host::console
