// The host client's front end on a terminal or a script: the commands of command_shell.h
// plus the host commands (menus, forms, items, matrices, expectations), message boxes
// answered by the person or the script, and changes the host reports as they happen
// (status bar texts, forms opened and closed, progress bars as text bars).
//
// It is what the message queue's idle hook calls when the queue is empty: Step() runs the
// next command. At the end of the input the host client shuts down.
#pragma once

#include <cstddef>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/console/command_shell.h"
#include "host/ui/fwd.h"
#include "platform/windows.h"

namespace platform {
struct FolderBrowseRequest;
struct ShellExecution;
}  // namespace platform

namespace host::console {

// Set (to anything but 0), `expect-show` writes its golden files instead of comparing.
inline constexpr const char* kRewriteGoldenVariable = "NQ_UPDATE_GOLDEN";

class Console {
 public:
  // Installs itself as the application's message-box handler and change observer, and as the
  // platform's folder browser and the observer of files opened with their program.
  Console(QELtvuiCOM::IApplication& app, std::istream& input, std::string source, std::ostream& out,
          std::ostream& err, InputMode mode);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // One command; false when the input has ended (the host client is then shut down).
  bool Step() { return shell_.Step(); }
  // The idle hook for platform::SetIdleHook; the console must outlive it.
  platform::IdleHook IdleHook();
  // The exit code after the input has ended (see CommandShell::Finish).
  int Finish() { return shell_.Finish(); }

  // For front ends that add commands of their own (the test runner).
  CommandShell& shell() { return shell_; }
  QELtvuiCOM::IApplication& app() { return app_; }
  std::ostream& out() { return shell_.out(); }

  // Lookups on the active form (a column of a matrix); each throws CommandError naming what is
  // missing.
  std::shared_ptr<QELtvuiCOM::IForm> ActiveForm() const;
  std::shared_ptr<QELtvuiCOM::IItem> Item(const std::string& uid) const;
  std::shared_ptr<QELtvuiCOM::IMatrix> Matrix(const std::string& uid) const;
  std::shared_ptr<QELtvuiCOM::IMatrixColumn> Column(const std::string& matrix,
                                                    const std::string& column) const;
  // A row number (from 0 when `title_row` allows the title row); throws CommandError.
  static int ParseRow(const std::string& text, bool title_row = false);
  // A decimal number of at least `minimum`; throws CommandError naming `what`.
  static int ParseNumber(const std::string& text, int minimum, const std::string& what);
  static bool ParseOnOff(const std::string& text);
  // A file's whole text; throws CommandError when it cannot be read.
  static std::string ReadFile(const std::string& path);

  // The form as `show` prints it.
  std::vector<std::string> RenderedForm(const std::string& form_uid, bool all_items) const;
  void Print(const std::vector<std::string>& lines);

  // Compares the lines with the golden file beside the script (`expect-show`'s rule): the first
  // differing line fails `command` with the lines printed; with the rewrite variable set the
  // file is written instead.
  void ExpectGolden(const std::string& command, const std::string& file,
                    const std::vector<std::string>& lines);

  // The journal entries made since the books were last asked for (or since the company was
  // opened here), as `books` prints them; the next call starts after them.
  std::vector<std::string> BooksSinceLastAsked();
  // The entries of these numbers; throws CommandError for a number with no entry.
  std::vector<std::string> BooksOf(const std::vector<int>& numbers) const;
  // `reverse-entry`: the host reverses a journal entry (its number, an optional date).
  void ReverseEntry(const std::vector<std::string>& args);

  // A path relative to the script is looked up beside the script first.
  std::string ResolvePath(const std::string& path) const;
  // Opens the company file to learn its name and country, then makes it the UI company.
  void SwitchCompany(const std::string& path);

  std::size_t width() const { return width_; }
  const std::string& last_box_text() const { return last_box_text_; }
  const std::string& last_progress() const { return last_progress_; }

 private:
  void AddViewCommands();
  void AddActionCommands();
  void AddMatrixCommands();
  void AddExpectCommand();
  void AddBooksCommands();
  // Remembers the company's last journal entry, where `books` of that company starts.
  void MarkBooks(const std::string& company_path);
  // Adds a user action; at a terminal with autoshow the active form is shown after it.
  void AddAction(CommandSpec spec);
  void Stopped(bool went_on);

  int OnMessageBox(const QELtvuiCOM::MessageBoxRequest& request);
  std::optional<std::string> OnFolderBrowser(const platform::FolderBrowseRequest& request);
  void OnShellExecute(const platform::ShellExecution& execution);
  void OnChange(const QELtvuiCOM::UiChange& change);
  void ShowProgressForm(const std::string& form_uid);
  void FlushProgress();
  void ShowProgressBar();

  QELtvuiCOM::IApplication& app_;
  std::unique_ptr<QELtvuiCOM::UserInput> input_;
  CommandShell shell_;
  std::size_t width_ = 120;
  bool autoshow_ = false;
  std::string last_box_text_;
  // The progress form's line waits until its message changes, the form closes or the
  // command ends, so that one line shows per message rather than per cell.
  struct PendingProgress {
    std::string form_uid;
    std::string message;
    std::string line;
  };
  std::optional<PendingProgress> pending_progress_;
  std::string last_progress_;
  std::string last_status_progress_;
  // Per company file: the last journal entry `books` has shown or passed.
  std::map<std::string, int> books_marks_;
};

}  // namespace host::console
