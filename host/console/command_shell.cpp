/*
 * Reads commands one at a time, runs them and turns what goes wrong into failure messages and an
 * exit code. Step fetches a command, Execute looks it up in the map and runs it under RunGuarded,
 * and Fail records the result; Run repeats this and ends with Finish. Message boxes and folder
 * browsers call back into the shell while a command runs, and draw on answers that earlier
 * commands queued. A script stops at its first recorded failure, while a terminal session never
 * records one and so goes on.
 */
#include "host/console/command_shell.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <utility>

#include "host/console/text_layout.h"
#include "platform/com_error.h"

namespace host::console {

namespace {

constexpr std::size_t kHelpWidth = 120;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string Trim(std::string text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string JoinArgs(const std::vector<std::string>& args) {
  std::string joined;
  for (const auto& arg : args) {
    if (!joined.empty()) joined += ' ';
    joined += arg;
  }
  return joined;
}

}  // namespace

CommandShell::CommandShell(std::istream& input, std::string source, std::ostream& out,
                           std::ostream& err, InputMode mode)
    : reader_(input, std::move(source)), out_(out), err_(err), mode_(mode) {
  AddBuiltins();
}

void CommandShell::Add(CommandSpec spec) {
  // Copied first because the spec is moved from in the next call, where key and value are passed
  // together.
  std::string name = spec.name;
  commands_.insert_or_assign(std::move(name), std::move(spec));
}

bool CommandShell::Has(std::string_view name) const {
  return commands_.find(name) != commands_.end();
}

const std::string& CommandShell::failure() const {
  // The function returns a reference, so the empty text must outlive the call.
  static const std::string none;
  return failure_ ? *failure_ : none;
}

std::string CommandShell::ScriptFolder() const {
  const std::string& source = reader_.source();
  // A name such as <stdin> is no file and has no folder. Otherwise the part before the last slash
  // counts: tests/a/case.txt gives tests/a, and case.txt gives an empty text.
  if (source.empty() || source.front() == '<') return {};
  const auto slash = source.find_last_of('/');
  return slash == std::string::npos ? std::string() : source.substr(0, slash);
}

bool CommandShell::Step() {
  if (ended_) return false;
  // A failure between commands (in a job that runs after one) stops the script too.
  if (failed()) {
    EndInput();
    return false;
  }
  std::optional<Command> command;
  try {
    // A command that TakeAnswersAhead read but did not run comes first; reading on from the stream
    // here would lose it.
    if (read_ahead_) {
      command = std::move(read_ahead_);
      read_ahead_.reset();
    } else {
      if (interactive()) out_ << "> " << std::flush;
      command = reader_.Next();
    }
  } catch (const ParseError& e) {
    // No Command exists for a line that did not parse, so the place comes from the reader. At a
    // terminal failed() stays false, and Step returns true to read the next line.
    Fail(reader_.source() + ":" + std::to_string(reader_.line()),
         "column " + std::to_string(e.column()) + ": " + e.what());
    if (failed()) EndInput();
    return !ended_;
  }
  if (!command) {
    EndInput();
    return false;
  }
  Execute(*command);
  if (failed()) EndInput();
  // The command itself may have ended the input, as quit does, so the flag is read after it has
  // run.
  return !ended_;
}

int CommandShell::Run() {
  while (Step()) {
  }
  return Finish();
}

// Without must-fail the result follows failed(). With it the result is turned round: a script that
// passed gives 1, one whose failure lacks the expected text gives 1, and one whose failure
// contains it gives 0.
int CommandShell::Finish() {
  if (!must_fail_) return failed() ? 1 : 0;
  if (!failed()) {
    err_ << reader_.source() << ": the script passed, but it must fail with " << Quoted(*must_fail_)
         << "\n";
    return 1;
  }
  if (failure_->find(*must_fail_) == std::string::npos) {
    err_ << reader_.source() << ": the script failed otherwise than with " << Quoted(*must_fail_)
         << "\n";
    return 1;
  }
  out_ << "failed as it must: " << *failure_ << "\n";
  return 0;
}

// Runs one command. An action goes through three stages: its own call, the after-action hook, and
// the check that its queued answers were used; a failure in one stage skips the later ones. Other
// commands have only the first stage, and the answers they queue stay for the next action.
void CommandShell::Execute(const Command& command) {
  auto found = commands_.find(command.name);
  if (found == commands_.end()) {
    Fail(command.Where(), "unknown command " + Quoted(command.name) + " (try help)");
    return;
  }
  const CommandSpec& spec = found->second;
  if (!interactive()) out_ << "> " << command.text << "\n";
  // A command may run while a job of another one lets the user act: that one is current again
  // after it.
  const Command* outer = std::exchange(current_, &command);
  // Compares counts rather than asking failed(), which stays false at a terminal. The count also
  // catches failures that call-backs report without throwing.
  const int failures_before = failures_;
  RunGuarded(command, [&] {
    CheckArgCount(spec, command);
    spec.run(command);
  });
  // What the action left to run (a deferred job and its boxes) is part of it, and so are the
  // failures reported while it runs.
  if (spec.action && failures_ == failures_before) {
    if (after_action_hook_) RunGuarded(command, after_action_hook_);
    if (failures_ == failures_before) CheckAnswersUsed(command);
  }
  current_ = outer;
  // An action that failed leaves no answers behind for the next one.
  if (spec.action) {
    answers_.TakeUnused();
    browse_answers_.clear();
  }
}

void CommandShell::RunGuarded(const Command& command, const std::function<void()>& call) {
  std::optional<std::string> error;
  try {
    call();
  } catch (const CommandError& e) {
    error = e.what();
  } catch (const _com_error& e) {
    // The description may be empty; the general text for the error code then stands in, so the
    // message still says something.
    error = "host error " + std::to_string(e.Error()) + ": " +
            (e.Description().empty() ? e.ErrorMessage() : e.Description());
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (error) Fail(command.Where(), *error);
}

void CommandShell::CheckArgCount(const CommandSpec& spec, const Command& command) const {
  const int count = static_cast<int>(command.arg_count());
  // A max_args of -1 switches off the upper test: echo (0, -1) takes any number of arguments,
  // while help (0, 1) refuses two.
  if (count < spec.min_args || (spec.max_args >= 0 && count > spec.max_args)) {
    throw CommandError("usage: " + spec.name + (spec.usage.empty() ? "" : " " + spec.usage));
  }
}

void CommandShell::CheckAnswersUsed(const Command& command) {
  const std::string message = TakeUnusedAnswers();
  if (message.empty()) return;
  // At a terminal an unused answer is only mentioned; it does not go through Fail and so does not
  // count as a failure.
  if (interactive()) {
    err_ << message << "\n";
  } else {
    Fail(command.Where(), message);
  }
}

// Empties both queues but names just one leftover, the first message box answer before any folder
// browser answer.
std::string CommandShell::TakeUnusedAnswers() {
  const std::vector<PreAnswer> unused = answers_.TakeUnused();
  std::string message;
  if (!unused.empty()) {
    const PreAnswer& first = unused.front();
    message = "no message box came for the answer given at " + first.where;
    if (first.text) message += " (" + Quoted(*first.text) + ")";
  } else if (!browse_answers_.empty()) {
    message = "no folder browser came for the answer given at " + browse_answers_.front().where;
  }
  browse_answers_.clear();
  return message;
}

void CommandShell::Fail(const std::string& where, const std::string& message) {
  const std::string full = where + ": " + message;
  ++failures_;
  err_ << full << "\n" << std::flush;
  // Keeps the first failure only, since Finish compares that one with the must-fail text; later
  // ones are still counted and printed.
  if (!interactive() && !failure_) failure_ = full;
}

void CommandShell::ReportFailure(const std::string& message) { Fail(Here(), message); }

std::string CommandShell::Here() const {
  return current_ ? current_->Where() : reader_.source() + ":" + std::to_string(reader_.line());
}

void CommandShell::EndInput() {
  if (ended_) return;
  // Set before the hook runs, so that a nested EndInput returns at once and the hook runs only
  // once. Boxes that come during closing also read no further script lines.
  ended_ = true;
  if (end_hook_) {
    try {
      end_hook_();
    } catch (const std::exception& e) {
      Fail(reader_.source(), std::string("closing the host client: ") + e.what());
    }
  }
  // Answers given after the last action (and not used by the closing) were never used.
  const std::string unused = TakeUnusedAnswers();
  // The queues were emptied above in every case, but leftovers are reported only for a script that
  // has not failed, so they add nothing to an earlier failure.
  if (!unused.empty() && !interactive() && !failed()) Fail(reader_.source(), unused);
}

// A box outside any command (while the host client starts) takes the answers the script gives
// in its next lines; the first other command is kept for the next step.
void CommandShell::TakeAnswersAhead() {
  // Reads ahead only in a script, between commands, with no answer queued and no command already
  // held back. While a command runs, the lines after it must wait, as their answers belong to
  // later actions.
  if (interactive() || current_ || !answers_.empty() || read_ahead_ || ended_) return;
  try {
    while (std::optional<Command> command = reader_.Next()) {
      if (command->name != "answer" && command->name != "expect-box" &&
          command->name != "maybe-box") {
        read_ahead_ = std::move(command);
        return;
      }
      // Running the line is what queues its answer. For a script starting with answer 1, answer 2
      // and then echo hi, both answers are queued and the echo is held for Step.
      Execute(*command);
      if (failed()) return;
    }
  } catch (const ParseError& e) {
    Fail(reader_.source() + ":" + std::to_string(reader_.line()),
         "column " + std::to_string(e.column()) + ": " + e.what());
  }
}

// Settles a box in a fixed order: closed with 0 if the script has failed, then a queued answer,
// then the person at a terminal. The box's text is printed in each case, so the output shows it
// even when nobody answers.
int CommandShell::AnswerBox(const BoxRequest& box) {
  for (const auto& line : DescribeBox(box)) out_ << line << "\n";
  if (failed()) {
    // The script has stopped: its job's later boxes are closed, answered by nobody.
    out_ << "message box closed\n";
    return 0;
  }
  TakeAnswersAhead();
  if (interactive() && answers_.empty()) return AskPerson(box);
  const BoxOutcome outcome = answers_.Take(box);
  if (outcome.failure) {
    if (interactive()) {
      // Written directly, not through Fail: a queued answer that does not fit leaves the action
      // unfailed at a terminal, and the person chooses instead.
      err_ << outcome.failure.value() << "\n";
      return AskPerson(box);
    }
    // An answer that does not fit fails at the line that gave it; none at all, at the action.
    if (outcome.where.empty()) {
      ReportFailure(*outcome.failure);
    } else {
      Fail(outcome.where, *outcome.failure + " (the box came at " + Here() + ")");
    }
    out_ << "message box closed\n";
    return 0;
  }
  out_ << "answered " << outcome.button << " (" << ButtonText(box, outcome.button) << ")\n";
  return outcome.button;
}

std::optional<std::string> CommandShell::AnswerFolderBrowser(const std::string& title) {
  out_ << "folder browser: " << Quoted(title) << "\n";
  if (!browse_answers_.empty()) {
    // Answers are used in the order given, one per browser.
    BrowseAnswer answer = std::move(browse_answers_.front());
    browse_answers_.pop_front();
    out_ << (answer.path ? "chose " + Quoted(*answer.path) : std::string("cancelled")) << "\n";
    return answer.path;
  }
  if (!interactive()) {
    // After a first failure, further browsers are cancelled without another message.
    if (!failed()) ReportFailure("unexpected folder browser: " + Quoted(title));
    out_ << "cancelled\n";
    return std::nullopt;
  }
  out_ << "path (Enter = cancel)> " << std::flush;
  const std::optional<std::string> line = reader_.ReadLine();
  // The end of the input counts as an empty line, so it cancels too.
  const std::string path = line ? Trim(*line) : std::string();
  if (path.empty()) return std::nullopt;
  return path;
}

void CommandShell::AddBrowseAnswer(const Command& command, std::optional<std::string> path) {
  browse_answers_.push_back(BrowseAnswer{std::move(path), command.Where()});
}

int CommandShell::AskPerson(const BoxRequest& box) {
  const std::vector<int> offered = OfferedButtons(box);
  while (true) {
    out_ << "answer (Enter = " << box.default_button << ")> " << std::flush;
    const std::optional<std::string> line = reader_.ReadLine();
    // Without this return the loop would prompt forever once the input has ended; 0 is also what a
    // closed box returns.
    if (!line) return 0;
    const std::string text = Trim(*line);
    if (text.empty()) return box.default_button;
    if (text.size() == 1 && std::isdigit(static_cast<unsigned char>(text[0]))) {
      const int button = text[0] - '0';
      // A digit is accepted only if the box offers that button; for 3 on a box with two buttons,
      // the prompt comes again.
      if (std::find(offered.begin(), offered.end(), button) != offered.end()) return button;
    }
    out_ << "choose one of the buttons shown\n";
  }
}

int CommandShell::ParseButton(const std::string& text) {
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '3') return text[0] - '0';
  throw CommandError("a button is 1, 2 or 3 (0 = the default button): " + Quoted(text));
}

void CommandShell::AddAnswer(const Command& command, std::optional<std::string> text, int button) {
  answers_.Add(PreAnswer{button, std::move(text), command.Where()});
}

void CommandShell::Expect(std::string_view what, std::string_view expected,
                          std::string_view actual) {
  if (expected == actual) return;
  throw CommandError(std::string(what) + ": expected " + Quoted(expected) + ", got " +
                     Quoted(actual));
}

std::string CommandShell::Help(std::string_view name) const {
  if (!name.empty()) {
    auto found = commands_.find(name);
    if (found == commands_.end()) throw CommandError("no command " + Quoted(name));
    const CommandSpec& spec = found->second;
    return "usage: " + spec.name + (spec.usage.empty() ? "" : " " + spec.usage) + "\n  " +
           spec.summary + "\n";
  }
  std::string text;
  // The map is ordered by name, so the list comes out alphabetically whatever the order of Add
  // calls.
  for (const auto& [command_name, spec] : commands_) {
    for (const auto& line :
         Wrap(command_name + (spec.usage.empty() ? "" : " " + spec.usage), kHelpWidth)) {
      text += line + "\n";
    }
    // The six columns taken off are the indent put before each line: 114 characters of text plus 6
    // make 120.
    for (const auto& line : Wrap(spec.summary, kHelpWidth - 6)) text += "      " + line + "\n";
  }
  text +=
      "Arguments with blanks go in \"double\" (escapes \\\" \\\\ \\n \\t) or 'single' quotes; "
      "# starts a comment.\n"
      "Rows count from 1; modes are find, ok, update, add, view, print.\n";
  return text;
}

// None of the commands added here is an action. That matters most for those that queue answers:
// Execute clears the queues after an action, so the answer would be gone before the box came.
void CommandShell::AddBuiltins() {
  Add({"help", "[command]", "lists the commands, or shows how to use one", 0, 1, false,
       [this](const Command& c) { out_ << Help(c.args.empty() ? "" : c.args[0]); }});
  Add({"echo", "<text>...", "prints the text", 0, -1, false,
       [this](const Command& c) { out_ << JoinArgs(c.args) << "\n"; }});
  auto quit = [this](const Command&) { EndInput(); };
  Add({"quit", "", "ends the input: the host client closes", 0, 0, false, quit});
  Add({"exit", "", "same as quit", 0, 0, false, quit});
  Add({"answer", "<button>",
       "answers the next message box with button 1, 2 or 3 (0 = its default); give it before "
       "the action",
       1, 1, false,
       [this](const Command& c) { AddAnswer(c, std::nullopt, ParseButton(c.args[0])); }});
  Add({"expect-box", "<text> [answer] [<button>]",
       "the next action shows a message box with this text; answers it (default button "
       "unless given)",
       1, 3, false, [this](const Command& c) {
         // CheckArgCount has already ensured one argument, so begin() + 1 is valid. For expect-box
         // "Save?" answer 2 the rest is first answer and 2, then just 2, the button.
         std::vector<std::string> rest(c.args.begin() + 1, c.args.end());
         if (!rest.empty() && rest.front() == "answer") rest.erase(rest.begin());
         // Three arguments pass the general count, but only with the word answer among them:
         // "Save?" 1 2 still has two left and is refused.
         if (rest.size() > 1) throw CommandError("usage: expect-box <text> [answer] [<button>]");
         AddAnswer(c, c.args[0], rest.empty() ? 0 : ParseButton(rest[0]));
       }});
  Add({"maybe-box", "<text start> [<button>]",
       "the next action may show a message box whose text starts so; answers it (default "
       "button unless given); when none comes, nothing",
       1, 2, false, [this](const Command& c) {
         answers_.Add(PreAnswer{c.args.size() > 1 ? ParseButton(c.args[1]) : 0, c.args[0],
                                c.Where(), true});
       }});
  Add({"must-fail", "<text>",
       "the script must fail with a message containing the text (for scenarios that show a "
       "failure)",
       1, 1, false, [this](const Command& c) {
         // failure_ is never set at a terminal, so Finish could not find the expected failure
         // there.
         if (interactive()) throw CommandError("must-fail is for scripts");
         // An empty text is found in any message, so every failure would count as the expected
         // one.
         if (c.args[0].empty()) throw CommandError("must-fail needs the text of the failure");
         // Only stored here and compared in Finish; a later must-fail replaces it.
         must_fail_ = c.args[0];
       }});
}

}  // namespace host::console
