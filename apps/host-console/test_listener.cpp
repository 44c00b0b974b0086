/*
 * Turns the host's events into text lines and answers chosen ones with reactions that a script has
 * set up. The event handlers build a name, a target and a detail and pass them to Handle, which
 * logs the line and then runs the matching rules through React; application events are logged
 * without rules. AddCommands gives the console the commands that fill and read the shared state:
 * the rules, the log, the log filter and the trace switch. It has to run before the script can set
 * up a reaction, and the console must stay alive while events arrive, because its pointer is kept
 * for output and failure reports.
 */
#include "apps/host-console/test_listener.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "host/console/console.h"
#include "host/console/form_renderer.h"
#include "host/ui/application.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"

namespace host_console {

namespace ui = QELtvuiCOM;
using host::console::Command;
using host::console::CommandError;
using host::console::CommandShell;

namespace {

// The argument limits count what follows the reaction's name, so the four leading words of `on`
// are not included.
struct ReactionSpec {
  const char* name;
  int min_args;
  int max_args;
  const char* usage;
};

// AddRule checks names and argument counts against this table, and the usage texts double as the
// help of `on`. A new row also needs a branch in React or ReactOnItems; without one it ends up in
// ReactOnItems, which takes its first argument for an item.
constexpr ReactionSpec kReactions[] = {
    {"cancel", 0, 0, "cancel (before events: the host does not act)"},
    {"status", 1, 2, "status <text> [error|warning|success]"},
    {"box", 1, 4, "box <text> [<button 1> [<button 2> [<button 3>]]]"},
    {"click", 1, 1, "click <item> (a click made by code)"},
    {"add-rows", 1, 2, "add-rows <matrix> [<count>]"},
    {"load-row", 2, 2, "load-row <matrix> <row|selected> (row into the data sources)"},
    {"store-row", 2, 2, "store-row <matrix> <row|selected> (data sources into the row)"},
    {"set-ds", 2, 2, "set-ds <source> <value>"},
    {"set-mode", 1, 1, "set-mode <mode>"},
    {"enable-menu", 2, 2, "enable-menu <menu> on|off (a menu of the form)"},
    {"log", 1, 1, "log <text>"},
    {"progress-job", 2, 2, "progress-job <progress form.xml> <steps>"},
    {"status-progress", 1, 1, "status-progress <maximum>"},
    {"log-value", 1, 1, "log-value <item> (logs \"<item> = <value>\")"},
    {"focus", 1, 1, "focus <item> (puts the cursor there)"},
    {"focus-cell", 3, 3, "focus-cell <matrix> <row> <column>"},
    {"delete-row", 2, 2, "delete-row <matrix> <row>"},
    {"clear-matrix", 1, 1, "clear-matrix <matrix>"},
    {"remove-column", 2, 2, "remove-column <matrix> <column>"},
    {"throw", 1, 1, "throw <text> (an exception the host gets)"},
};

// The pointer leads into the constant table, so it stays valid and nobody has to free it; null
// means that the name is unknown.
const ReactionSpec* FindReaction(const std::string& name) {
  for (const auto& spec : kReactions) {
    if (name == spec.name) return &spec;
  }
  return nullptr;
}

std::string ReactionList() {
  std::string list;
  for (const auto& spec : kReactions) list += std::string(list.empty() ? "" : "; ") + spec.usage;
  return list;
}

// An empty name counts as success because Arg returns an empty text when the optional type is left
// out. AddRule calls this just for the exception, to refuse a wrong type early.
ui::BoStatusBarMessageType StatusType(const std::string& name) {
  if (name == "error") return ui::smt_Error;
  if (name == "warning") return ui::smt_Warning;
  if (name == "success" || name.empty()) return ui::smt_Success;
  throw CommandError("a status type is error, warning or success: \"" + name + "\"");
}

// Both sides of expect-events go through here, so a mismatch shows as two single lines, such as
// "before item_pressed 1 | after item_pressed 1".
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : " | ") + line;
  return text;
}

// Lets reactions read optional arguments without checking the count first; a missing one reads as
// empty.
std::string Arg(const std::vector<std::string>& args, std::size_t index) {
  return index < args.size() ? args[index] : std::string();
}

}  // namespace

// The names made here are what scripts type in `on` and `log-events`, so changing one breaks the
// scripts that use it. The listed cases have fixed names; the rest are derived from the host's
// name for the type.
std::string TestListener::EventName(int event_type) {
  switch (event_type) {
    case ui::et_FORM_DATA_ADD:
      return "form_data_add";
    case ui::et_FORM_DATA_UPDATE:
      return "form_data_update";
    case ui::et_FORM_DATA_DELETE:
      return "form_data_delete";
    case ui::et_FORM_DATA_LOAD:
      return "form_data_load";
    case ui::et_RIGHT_CLICK:
      return "right_click";
    default:
      break;
  }
  std::string name = ui::EventTypeName(event_type);
  // This test has to come before the prefix is cut, since "UNKNOWN" has no prefix. The number
  // keeps different unnamed events apart in the log.
  if (name == "UNKNOWN") return "event_" + std::to_string(event_type);
  name.erase(0, 3);  // "et_"
  // The inner cast is needed because tolower is undefined for negative values, which a plain char
  // can hold.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

void TestListener::AddCommands(host::console::Console& console) {
  console_ = &console;
  CommandShell& shell = console.shell();
  // The shell checks just the minimum of four words here; the upper limit depends on the reaction,
  // so AddRule checks it. The handlers capture this listener, which must therefore outlive their
  // use by the shell.
  shell.Add({"on", "before|after <event> <target> <reaction> [<arguments>]",
             "the test listener reacts to an event (name as `events` shows it; target an item, "
             "menu or form uid, or *): " +
                 ReactionList(),
             4, -1, false, [this](const Command& c) { AddRule(c); }});
  shell.Add({"off", "", "the test listener forgets its reactions", 0, 0, false,
             [this](const Command&) { rules_.clear(); }});
  shell.Add({"events", "", "shows the events the test listener logged since they were cleared", 0,
             0, false, [this](const Command&) {
               for (const auto& line : log_) console_->out() << "  " << line << "\n";
             }});
  shell.Add({"clear-events", "", "clears the test listener's event log", 0, 0, false,
             [this](const Command&) { log_.clear(); }});
  shell.Add({"log-events", "all|<event>...",
             "chooses the events the test listener logs (all at the start; app for application "
             "events) and clears the log",
             1, -1, false, [this](const Command& c) {
               log_.clear();
               logged_events_.clear();
               // An empty filter means that everything is logged, so "all" simply leaves the set
               // cleared.
               if (c.args.size() == 1 && c.args[0] == "all") return;
               logged_events_.insert(c.args.begin(), c.args.end());
             }});
  shell.Add({"trace", "on|off", "prints each event as the test listener gets it", 1, 1, false,
             [this](const Command& c) { trace_ = host::console::Console::ParseOnOff(c.args[0]); }});
  shell.Add({"expect-events", "[<event line>...]",
             "the logged events since the last clear are exactly these lines (e.g. \"before "
             "item_pressed 1\"); clears the log",
             0, -1, false, [this](const Command& c) {
               // The log is emptied before the comparison, so a failed expectation does not carry
               // its lines over into the next one. The clear is needed because a moved-from vector
               // has no guaranteed content.
               const std::vector<std::string> logged = std::move(log_);
               log_.clear();
               // Each expected line must arrive as one argument, so a line with spaces needs
               // quoting in the script. Without arguments the log is expected to be empty.
               CommandShell::Expect("expect-events", Join(c.args), Join(logged));
             }});
}

// Checks the rule while `on` runs, so that a mistake fails at that line of the script and not
// later inside an event. Event and target are stored as typed and compared as plain text.
void TestListener::AddRule(const Command& command) {
  const auto& a = command.args;
  if (a[0] != "before" && a[0] != "after") throw CommandError("on: before or after, not " + a[0]);
  const ReactionSpec* spec = FindReaction(a[3]);
  if (!spec) throw CommandError("on: unknown reaction \"" + a[3] + "\"; " + ReactionList());
  // For "on before item_pressed 1 status Saved warning" there are six words, so the count is 2 and
  // the status type is a[5]. The same type is args[1] once the rule is stored.
  const int count = static_cast<int>(a.size()) - 4;
  if (count < spec->min_args || count > spec->max_args) {
    throw CommandError(std::string("usage: on before|after <event> <target> ") + spec->usage);
  }
  if (a[3] == "status") StatusType(Arg(a, 5));
  if (a[3] == "enable-menu") host::console::Console::ParseOnOff(a[5]);
  if (a[3] == "set-mode" && !host::console::ParseMode(a[4])) {
    throw CommandError("on: no mode \"" + a[4] + "\"");
  }
  rules_.push_back({a[0] == "before", a[1], a[2], a[3], {a.begin() + 4, a.end()}});
}

void TestListener::Log(const std::string& line) {
  if (trace_ && console_) console_->out() << "event: " << line << "\n";
  log_.push_back(line);
}

void TestListener::Handle(const std::string& name, bool before, const std::string& target,
                          const std::string& detail, const std::string& form_uid,
                          bool& bubble_event) {
  // The filter affects the log alone; rules also run for events that are not logged. The event is
  // logged first, so lines written by its reactions follow it.
  if (logged_events_.empty() || logged_events_.count(name)) {
    Log(std::string(before ? "before " : "after ") + name + " " + target + detail);
  }
  // Matching rules run in the order they were added. A cancel does not stop the later ones, but a
  // throw does.
  for (const Rule& rule : rules_) {
    if (rule.before != before || rule.event != name) continue;
    if (rule.target != "*" && rule.target != target) continue;
    React(rule, form_uid, bubble_event);
  }
}

void TestListener::OnItemEvent(const std::string& form_uid, const ui::IItemEvent& event,
                               bool& bubble_event) {
  // An event without an item belongs to the form itself, so a rule's target is then compared with
  // the form's uid.
  const bool form_event = event.ItemUID().empty();
  std::string detail;
  // A cell event on item 5, column 2, row 1 gives the target "5" and the detail "[2,1]", logged as
  // "5[2,1]". Rules compare the target without the detail.
  if (!event.ColUID().empty() || event.Row() >= 0) {
    detail = "[" + event.ColUID() + "," + std::to_string(event.Row()) + "]";
  }
  if (event.EventType() == ui::et_KEY_DOWN)
    detail += " char " + std::to_string(event.CharPressed());
  if (event.InnerEvent()) detail += " inner";
  Handle(EventName(event.EventType()), event.BeforeAction(),
         form_event ? form_uid : event.ItemUID(), detail, form_uid, bubble_event);
}

void TestListener::OnMenuEvent(const ui::IMenuEvent& event, bool& bubble_event) {
  // Reactions need a form to work on, so the active one is used. With none active the uid is
  // empty, and Form looks for an active form again.
  const ui::IFormPtr active = app_.ActiveFormOrNull();
  Handle("menu_click", event.BeforeAction(), event.MenuUID(), event.InnerEvent() ? " inner" : "",
         active ? active->UniqueID() : "", bubble_event);
}

void TestListener::OnFormDataEvent(const ui::IFormDataEvent& event, bool& bubble_event) {
  Handle(EventName(event.EventType()), event.BeforeAction(), event.FormUID(), "", event.FormUID(),
         bubble_event);
}

void TestListener::OnRightClickEvent(const ui::IContextMenuInfo& event, bool& bubble_event) {
  Handle("right_click", event.BeforeAction(), event.ItemUID(), "", event.FormUID(), bubble_event);
}

// Does not go through Handle, so rules cannot react to these events. The names are picked by the
// enum's numeric value, so their order must follow the enum; other values log "app event".
void TestListener::OnAppEvent(ui::BoAppEventTypes event_type) {
  static const char* const kNames[] = {"load", "shutdown", "company", "language"};
  const int index = static_cast<int>(event_type);
  if (!logged_events_.empty() && !logged_events_.count("app")) return;
  Log(std::string("app ") + (index >= 0 && index < 4 ? kNames[index] : "event"));
}

std::shared_ptr<ui::IForm> TestListener::Form(const std::string& form_uid) const {
  ui::IFormPtr form = form_uid.empty() ? app_.ActiveFormOrNull() : app_.Forms().Find(form_uid);
  if (!form) throw CommandError("no form \"" + form_uid + "\"");
  return form;
}

void TestListener::React(const Rule& rule, const std::string& form_uid, bool& bubble_event) {
  // Stays outside the try block so that the exception reaches the host; inside, it would be
  // reported as a failed reaction instead.
  if (rule.reaction == "throw") throw std::runtime_error(rule.args[0]);
  try {
    const auto& a = rule.args;
    const std::string& r = rule.reaction;
    if (r == "cancel") {
      bubble_event = false;
    } else if (r == "status") {
      app_.SetStatusBarText(a[0], StatusType(Arg(a, 1)));
    } else if (r == "box") {
      // The first button falls back to "Ok", while the other two stay empty when not given. The
      // answer goes to the log so that expect-events can check it.
      const int answer =
          app_.MessageBox(a[0], 1, Arg(a, 1).empty() ? "Ok" : a[1], Arg(a, 2), Arg(a, 3));
      Log("answered " + std::to_string(answer));
    } else if (r == "click") {
      Form(form_uid)->Items().Item(a[0])->Click();
    } else if (r == "add-rows") {
      Form(form_uid)->Items().Item(a[0])->AsMatrix()->AddRow(
          a.size() > 1 ? host::console::Console::ParseNumber(a[1], 1, "a count") : 1);
    } else if (r == "load-row" || r == "store-row") {
      const ui::IMatrixPtr matrix = Form(form_uid)->Items().Item(a[0])->AsMatrix();
      // "selected" is looked up when the event happens, so it follows the selection at that moment
      // and not the one when the rule was added.
      const int row = a[1] == "selected" ? matrix->GetNextSelectedRow(0, 1)
                                         : host::console::Console::ParseRow(a[1]);
      if (r == "load-row") {
        matrix->GetLineData(row);
      } else {
        matrix->SetLineData(row);
      }
    } else if (r == "set-ds") {
      Form(form_uid)->DataSources().UserDataSources().Item(a[0])->SetValue(a[1]);
    } else if (r == "set-mode") {
      // AddRule refuses unknown modes, so the parsed result holds a value here.
      Form(form_uid)->SetMode(*host::console::ParseMode(a[0]));
    } else if (r == "enable-menu") {
      Form(form_uid)->EnableMenu(a[0], host::console::Console::ParseOnOff(a[1]));
    } else if (r == "log") {
      Log(a[0]);
    } else if (r == "progress-job") {
      RunProgressJob(a[0], host::console::Console::ParseNumber(a[1], 1, "steps"));
    } else if (r == "status-progress") {
      RunStatusProgress(host::console::Console::ParseNumber(a[0], 1, "the maximum"));
    } else {
      ReactOnItems(rule, form_uid);
    }
  } catch (const std::exception& e) {
    // The host swallows a listener's exceptions; the script must not.
    if (console_) console_->shell().ReportFailure("reaction " + rule.reaction + ": " + e.what());
  }
}

// The reactions that work on the items of the form.
void TestListener::ReactOnItems(const Rule& rule, const std::string& form_uid) {
  const auto& a = rule.args;
  const std::string& r = rule.reaction;
  const ui::IFormPtr form = Form(form_uid);
  const ui::IItemPtr item = form->Items().Item(a[0]);
  // Null for an item that is not a matrix. The order of the branches below relies on this:
  // log-value and focus accept other items too, and the null test stands before the first branch
  // that uses the matrix.
  const ui::IMatrixPtr matrix = item->AsMatrix();
  if (r == "log-value") {
    Log(a[0] + " = " + item->DisplayValue());
  } else if (r == "focus") {
    form->SetActiveItem(a[0]);
  } else if (!matrix) {
    throw CommandError("item \"" + a[0] + "\" is not a matrix");
  } else if (r == "focus-cell") {
    matrix->SetCellFocus(host::console::Console::ParseRow(a[1]), a[2]);
  } else if (r == "delete-row") {
    matrix->DeleteRow(host::console::Console::ParseRow(a[1]));
  } else if (r == "clear-matrix") {
    matrix->Clear();
  } else if (r == "remove-column") {
    matrix->RemoveColumn(a[1]);
  }
}

// A long job as the add-on runs one: a progress form with a message and a row of cells that
// fill up step by step, closed at the end.
void TestListener::RunProgressJob(const std::string& xml_path, int steps) {
  const std::string path = console_ ? console_->ResolvePath(xml_path) : xml_path;
  const ui::IFormPtr form = app_.Forms().AddFromXml(host::console::Console::ReadFile(path));
  std::shared_ptr<ui::IStaticText> message;
  std::vector<ui::IItemPtr> cells;
  for (const auto& item : form->Items().All()) {
    // The first static text found shows the message, and the edit texts become the cells in the
    // order the form lists them.
    if (auto text = item->AsStaticText(); text && !message) message = text;
    if (item->AsEditText()) cells.push_back(item);
  }
  for (const auto& cell : cells) cell->SetVisible(false);
  for (int step = 1; step <= steps; ++step) {
    if (message)
      message->SetCaption("Step " + std::to_string(step) + " of " + std::to_string(steps));
    // Multiplying before dividing keeps the fraction until the end: ten cells in four steps show
    // 2, 5, 7 and 10. The last step fills the whole row whatever the counts are.
    const std::size_t filled = cells.size() * static_cast<std::size_t>(step) / steps;
    for (std::size_t n = 0; n < filled; ++n) cells[n]->SetVisible(true);
  }
  form->Close();
}

void TestListener::RunStatusProgress(int maximum) {
  const ui::IProgressBarPtr bar = app_.CreateProgressBar("Working", maximum, false);
  for (int value = 1; value <= maximum; ++value) bar->SetValue(value);
  bar->Stop();
}

}  // namespace host_console
