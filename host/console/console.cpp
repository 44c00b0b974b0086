/*
 * Runs the host application from text commands and prints what the application does in return. The
 * constructor hooks the console into the application and the platform, then registers the
 * commands; Step(), called through the idle hook, runs them one at a time. While a command runs,
 * the host calls back into handlers such as OnMessageBox and OnChange, which answer through the
 * shell or print the event. Callbacks and commands share the progress state: ShowProgressForm
 * holds a line back and FlushProgress prints it later. The handlers keep a bare pointer to the
 * console, so the destructor must take them out again.
 */
#include "host/console/console.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/console/form_renderer.h"
#include "host/console/form_snapshot.h"
#include "host/console/text_layout.h"
#include "host/data/company.h"
#include "host/ui/application.h"
#include "host/ui/form.h"
#include "host/ui/front_end.h"
#include "host/ui/matrix.h"
#include "host/ui/user_input.h"
#include "platform/com_error.h"
#include "platform/shell.h"

namespace host::console {

namespace ui = QELtvuiCOM;

namespace {

constexpr int kProgressFormBorder = 6;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Button numbers count from 1 and the box's slots from 0, so button 2 lands in buttons[1]. A
// number outside 1 to 3 has no slot and is dropped; a slot that no button names keeps its initial
// value.
BoxRequest ToBoxRequest(const ui::MessageBoxRequest& request) {
  BoxRequest box;
  box.text = request.text;
  box.default_button = request.default_button;
  for (const auto& button : request.buttons) {
    if (button.number >= 1 && button.number <= 3) box.buttons[button.number - 1] = button.caption;
  }
  return box;
}

}  // namespace

Console::Console(ui::IApplication& app, std::istream& input, std::string source, std::ostream& out,
                 std::ostream& err, InputMode mode)
    : app_(app),
      input_(std::make_unique<ui::UserInput>(app)),
      shell_(input, std::move(source), out, err, mode),
      autoshow_(mode == InputMode::kInteractive) {
  app_.SetMessageBoxHandler([this](const ui::MessageBoxRequest& r) { return OnMessageBox(r); });
  app_.SetObserver([this](const ui::UiChange& change) { OnChange(change); });
  shell_.SetEndOfInputHook([this] { app_.Shutdown(); });
  platform::SetFolderBrowserHook(
      [this](const platform::FolderBrowseRequest& r) { return OnFolderBrowser(r); });
  platform::SetShellExecuteHook([this](const platform::ShellExecution& e) { OnShellExecute(e); });
  AddViewCommands();
  AddActionCommands();
  AddMatrixCommands();
  AddExpectCommand();
  AddBooksCommands();
}

// Clears the handlers that capture `this` before the members they use are destroyed. The
// end-of-input hook is set on shell_, a member, and needs no such step.
Console::~Console() {
  app_.SetMessageBoxHandler(nullptr);
  app_.SetObserver(nullptr);
  platform::SetFolderBrowserHook(nullptr);
  platform::SetShellExecuteHook(nullptr);
}

platform::IdleHook Console::IdleHook() {
  return [this] { return Step(); };
}

std::shared_ptr<ui::IForm> Console::ActiveForm() const {
  ui::IFormPtr form = app_.ActiveFormOrNull();
  if (!form) throw CommandError("no form is open");
  return form;
}

std::shared_ptr<ui::IItem> Console::Item(const std::string& uid) const {
  const ui::IFormPtr form = ActiveForm();
  ui::IItemPtr item = form->Items().Find(uid);
  if (!item) throw CommandError("no item " + Quoted(uid) + " on form " + form->UniqueID());
  return item;
}

std::shared_ptr<ui::IMatrix> Console::Matrix(const std::string& uid) const {
  ui::IMatrixPtr matrix = Item(uid)->AsMatrix();
  if (!matrix) throw CommandError("item " + Quoted(uid) + " is not a matrix");
  return matrix;
}

std::shared_ptr<ui::IMatrixColumn> Console::Column(const std::string& matrix,
                                                   const std::string& column) const {
  ui::IMatrixColumnPtr found = Matrix(matrix)->Columns().Find(column);
  if (!found) throw CommandError("no column " + Quoted(column));
  return found;
}

int Console::ParseNumber(const std::string& text, int minimum, const std::string& what) {
  // At most eight digits pass, so the largest value is 99999999 and std::stoi cannot overflow an
  // int. A sign, a space or a letter makes the text no number.
  bool digits = !text.empty() && text.size() < 9;
  for (char c : text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  // -1 stands for "no number" and fails the next test as long as `minimum` is 0 or more. With
  // minimum 1, "0" is refused as 0 and "12x" as -1.
  const int number = digits ? std::stoi(text) : -1;
  if (number < minimum) {
    throw CommandError(what + " is a number from " + std::to_string(minimum) + ": " + Quoted(text));
  }
  return number;
}

int Console::ParseRow(const std::string& text, bool title_row) {
  return ParseNumber(text, title_row ? 0 : 1, "a row");
}

bool Console::ParseOnOff(const std::string& text) {
  if (text == "on" || text == "yes") return true;
  if (text == "off" || text == "no") return false;
  throw CommandError("expected on or off: " + Quoted(text));
}

std::string Console::ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw CommandError("cannot read " + Quoted(path));
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> Console::RenderedForm(const std::string& form_uid, bool all_items) const {
  const ui::IFormPtr active = app_.ActiveFormOrNull();
  // An empty id means the active form, and ActiveForm() throws when there is none. A named form is
  // looked up among all open forms and need not be active.
  ui::IFormPtr form = form_uid.empty() ? ActiveForm() : app_.Forms().Find(form_uid);
  if (!form) throw CommandError("no form " + Quoted(form_uid));
  std::vector<std::string> lines =
      RenderForm(SnapshotForm(*form, form == active), {width_, all_items});
  lines.push_back(Truncate(RenderStatus(SnapshotStatus(app_)), width_));
  if (auto progress = SnapshotProgress(app_)) {
    lines.push_back(Truncate(RenderProgress(*progress), width_));
  }
  return lines;
}

void Console::Print(const std::vector<std::string>& lines) {
  for (const auto& line : lines) out() << line << "\n";
  out().flush();
}

// Wraps the command so that its held-back progress line is printed before the form is shown. An
// exception from the command skips both steps.
void Console::AddAction(CommandSpec spec) {
  spec.action = true;
  // Moved out before spec.run is overwritten; the new function then owns the old one.
  auto run = std::move(spec.run);
  spec.run = [this, run = std::move(run)](const Command& command) {
    run(command);
    FlushProgress();
    if (autoshow_ && app_.ActiveFormOrNull()) Print(RenderedForm("", false));
  };
  shell_.Add(std::move(spec));
}

void Console::Stopped(bool went_on) {
  // The note is taken on both outcomes, not only when it is printed.
  const std::string note = input_->TakeStopNote();
  if (!went_on) out() << "(stopped: " << (note.empty() ? "the host did not act" : note) << ")\n";
}

int Console::OnMessageBox(const ui::MessageBoxRequest& request) {
  // Stored before the box is answered, so last_box_text() already holds this box while the answer
  // is being found.
  last_box_text_ = request.text;
  return shell_.AnswerBox(ToBoxRequest(request));
}

// The browser offers existing entries only; a typed path that names none cancels it.
std::optional<std::string> Console::OnFolderBrowser(const platform::FolderBrowseRequest& request) {
  std::optional<std::string> path = shell_.AnswerFolderBrowser(request.title);
  if (!path) return std::nullopt;
  std::error_code error;
  // The error_code overloads keep file system errors from being thrown into the host, which is
  // waiting for the browser's result.
  const std::filesystem::path chosen = std::filesystem::absolute(ResolvePath(*path), error);
  if (error || !std::filesystem::exists(chosen, error)) {
    // Reported instead of thrown: the shell learns of the failure, while the host still receives
    // an ordinary cancel.
    shell_.ReportFailure("folder browser: no file or folder " + Quoted(*path));
    out() << "cancelled\n";
    return std::nullopt;
  }
  // Drops "." and ".." from the text of the path, so "/a/b/../c" is handed over as "/a/c".
  return chosen.lexically_normal().string();
}

void Console::OnShellExecute(const platform::ShellExecution& execution) {
  out() << "shell " << execution.verb << ": " << Quoted(execution.file)
        << (execution.found ? "" : " (no such file)") << "\n";
}

void Console::OnChange(const ui::UiChange& change) {
  switch (change.kind) {
    case ui::UiChangeKind::StatusBarText:
      out() << RenderStatus(SnapshotStatus(app_)) << "\n";
      break;
    case ui::UiChangeKind::FormOpened:
      // The form is looked up again by its id; if it is no longer found, no line is printed.
      if (ui::IFormPtr form = app_.Forms().Find(change.form_uid)) {
        out() << "opened form " << form->UniqueID() << " " << Quoted(form->Title()) << "\n";
      }
      ShowProgressForm(change.form_uid);
      break;
    case ui::UiChangeKind::FormClosed:
      // Must come before the "closed" line, or the form's last progress message would appear after
      // the form is gone.
      FlushProgress();
      out() << "closed form " << change.form_uid << "\n";
      break;
    case ui::UiChangeKind::FormChanged:
    case ui::UiChangeKind::ItemChanged:
      ShowProgressForm(change.form_uid);
      break;
    case ui::UiChangeKind::ProgressBar:
      ShowProgressBar();
      break;
    case ui::UiChangeKind::ListenerError:
      // The host goes on; a script must not.
      out() << "listener exception: " << change.text << "\n";
      shell_.ReportFailure("listener exception: " + change.text);
      break;
    default:
      break;
  }
}

// A progress form (border type 6) shows as one line per message with its bar.
void Console::ShowProgressForm(const std::string& form_uid) {
  const ui::IFormPtr form = app_.Forms().Find(form_uid);
  // Changes of other forms arrive here too and end at this test. A frozen form leaves the pending
  // line as it was.
  if (!form || form->BorderType() != kProgressFormBorder || form->Frozen()) return;
  const std::optional<ProgressText> progress = FormProgress(SnapshotForm(*form, false, false));
  if (!progress) return;
  // Only a different form or message pushes the pending line out. Three updates of one message at
  // 10, 50 and 100 percent replace one another, and the flush prints just the last.
  if (pending_progress_ && (pending_progress_->form_uid != form_uid ||
                            pending_progress_->message != progress->message)) {
    FlushProgress();
  }
  pending_progress_ = PendingProgress{form_uid, progress->message, progress->Line()};
}

void Console::FlushProgress() {
  if (!pending_progress_) return;
  const std::string line = std::move(pending_progress_->line);
  pending_progress_.reset();
  // A line equal to the last one printed is dropped, even if it comes from a later command.
  if (line == last_progress_) return;
  last_progress_ = line;
  out() << "progress: " << line << "\n";
}

// The status-bar progress bar shows a line whenever its bar grows by a cell, its text
// changes or it stops.
void Console::ShowProgressBar() {
  const std::optional<ProgressView> progress = SnapshotProgress(app_);
  std::string key = "done";
  if (progress) {
    // The key holds the bar's step of five percent and its text. With a maximum of 200, value 37
    // gives 18 percent and step 3, and value 40 gives 20 percent and step 4, so a new line is
    // printed. Clamping keeps a value outside the range within 0 to 100 percent, and a maximum of
    // 0 counts as 0 percent instead of dividing by it.
    const long percent =
        progress->maximum > 0
            ? std::clamp(progress->value, 0L, progress->maximum) * 100 / progress->maximum
            : 0;
    key = std::to_string(percent / 5) + " " + progress->text;
  }
  if (key == last_status_progress_) return;
  last_status_progress_ = key;
  const std::string line = progress ? RenderProgress(*progress) : "progress: done";
  // Cuts off the prefix so that last_progress() has the same form as a line stored by
  // FlushProgress. RenderProgress must return at least as many characters as the prefix, since
  // substr throws beyond the end.
  if (progress) last_progress_ = line.substr(std::string("progress: ").size());
  out() << line << "\n";
}

std::string Console::ResolvePath(const std::string& path) const {
  const std::string folder = shell_.ScriptFolder();
  // An absolute path, an empty one or input without a script folder is returned unchanged. So is a
  // path with no readable file beside the script, which then counts from the current directory.
  if (path.empty() || path.front() == '/' || folder.empty()) return path;
  const std::string beside_script = folder + "/" + path;
  if (std::ifstream(beside_script).good()) return beside_script;
  return path;
}

void Console::SwitchCompany(const std::string& path) {
  const std::string file = ResolvePath(path);
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error))
    throw CommandError("no company file " + Quoted(path));
  // The fields are filled in on a local object and SetCompany comes last, so a file that cannot be
  // opened leaves the host on its present company. The user name is carried over.
  ui::IUICompany company = app_.Company();
  try {
    const auto opened = QELtvbsCOM::ICompany::Open(file, company.UserName);
    company.Name = opened->CompanyName();
    company.CountryCode = opened->Country();
    company.DatabaseName = opened->Path();
    company.Formats = opened->GetDisplayFormats();
  } catch (const _com_error& e) {
    throw CommandError("cannot open company " + Quoted(path) + ": " + e.Description());
  }
  out() << "company " << Quoted(company.Name) << " (" << company.CountryCode << ")\n";
  // Marked before the switch, so journal entries made while SetCompany runs count as new for
  // `books`.
  MarkBooks(company.DatabaseName);
  app_.SetCompany(company, true);
}

}  // namespace host::console
