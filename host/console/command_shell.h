// The console's command loop, shared by a person at a terminal and a test script: reads a
// command, checks its arguments, runs it and reports failures.
//
// In a script the first failure stops the script: the message names the script file and line
// ("case.txt:12: expect mode: expected "update", got "ok""). At a terminal a failure is shown
// and the next command is read. Message boxes that come while a command runs are answered
// from the answers given in advance (`answer`, `expect-box`); without one, a person is asked,
// and a script fails with the box's text. A box that comes before the first command (while the
// host client starts) is answered by the `answer` and `expect-box` lines the script starts with.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/console/command_line.h"
#include "host/console/message_box_answers.h"

namespace host::console {

// A command that cannot do what it was asked, or an expectation that does not hold. The
// message says what; the shell adds where.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class InputMode { kInteractive, kScript };

struct CommandSpec {
  std::string name;     // lower case
  std::string usage;    // arguments, e.g. "<item> <text>"
  std::string summary;  // one line for `help`
  int min_args = 0;
  int max_args = 0;  // -1: no limit
  // An action is something the user does to the host; answers given in advance are for the
  // next action, and an action that leaves some of them unused fails.
  bool action = false;
  std::function<void(const Command&)> run;
};

class CommandShell {
 public:
  CommandShell(std::istream& input, std::string source, std::ostream& out, std::ostream& err,
               InputMode mode);

  // Adds a command, or replaces the one of that name.
  void Add(CommandSpec spec);
  bool Has(std::string_view name) const;

  // Reads and runs one command. False at the end of the input, after `quit`, or once a
  // script has failed; the end-of-input hook then runs (once).
  bool Step();
  // Steps to the end and returns Finish().
  int Run();
  // The exit code once the input has ended: 0 when the script passed (or failed as
  // `must-fail` said), 1 otherwise.
  int Finish();
  void SetEndOfInputHook(std::function<void()> hook) { end_hook_ = std::move(hook); }
  // Runs after each action that did not fail, before its answers are checked: what the action
  // left to run after it (a deferred job and its message boxes) counts as part of it.
  void SetAfterActionHook(std::function<void()> hook) { after_action_hook_ = std::move(hook); }

  // Fails the running command (for faults found in call-backs, also in a job the command
  // started), or the script at its current line between commands; a script stops.
  void ReportFailure(const std::string& message);
  // The front end of a message box: an answer given in advance, else the person's answer,
  // else (script) a failure and the box closed (0), answered by nobody. An answer whose text
  // or button does not fit the box fails the script at its own line, naming both texts.
  int AnswerBox(const BoxRequest& box);
  // The front end of the folder browser: the path given in advance (`browse`), else the
  // person's answer (an empty line cancels), else (script) a failure and the browser
  // cancelled. Nothing means cancelled.
  std::optional<std::string> AnswerFolderBrowser(const std::string& title);
  // Queues the answer for the next folder browser (nothing: cancel it).
  void AddBrowseAnswer(const Command& command, std::optional<std::string> path);

  // Throws CommandError "<what>: expected "<e>", got "<a>"" when the texts differ.
  static void Expect(std::string_view what, std::string_view expected, std::string_view actual);

  std::string Help(std::string_view name = {}) const;

  std::ostream& out() { return out_; }
  bool interactive() const { return mode_ == InputMode::kInteractive; }
  bool failed() const { return failure_.has_value(); }
  const std::string& failure() const;
  // The command running now (null between commands).
  const Command* current() const { return current_; }
  // The folder of the script file, for relative paths ("" for standard input).
  std::string ScriptFolder() const;

 private:
  void AddBuiltins();
  void Execute(const Command& command);
  void CheckArgCount(const CommandSpec& spec, const Command& command) const;
  // Runs a command's call; what it throws fails the command.
  void RunGuarded(const Command& command, const std::function<void()>& call);
  void CheckAnswersUsed(const Command& command);
  // Where a failure reported now is placed: the running command, else the script's line.
  std::string Here() const;
  // Removes the answers given in advance; what was left unused ("" when nothing).
  std::string TakeUnusedAnswers();
  void Fail(const std::string& where, const std::string& message);
  void EndInput();
  int AskPerson(const BoxRequest& box);
  void TakeAnswersAhead();
  void AddAnswer(const Command& command, std::optional<std::string> text, int button);
  static int ParseButton(const std::string& text);

  ScriptReader reader_;
  std::ostream& out_;
  std::ostream& err_;
  InputMode mode_;
  std::map<std::string, CommandSpec, std::less<>> commands_;
  MessageBoxAnswers answers_;
  struct BrowseAnswer {
    std::optional<std::string> path;
    std::string where;
  };
  std::deque<BrowseAnswer> browse_answers_;
  const Command* current_ = nullptr;
  std::optional<Command> read_ahead_;  // read while looking for answers ahead, not yet run
  std::optional<std::string> failure_;
  int failures_ = 0;  // failures shown so far (a terminal goes on after them)
  std::optional<std::string> must_fail_;
  std::function<void()> end_hook_;
  std::function<void()> after_action_hook_;
  bool ended_ = false;
};

}  // namespace host::console
