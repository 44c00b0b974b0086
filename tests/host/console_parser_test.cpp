/*
 * Feeds text held in memory to the tokenizer, the script reader and the command shell, and
 * compares tokens, line numbers, output and failure messages. The shell tests share a fixture that
 * builds a fresh shell over one input stream and registers small commands, whose handlers call
 * back into the shell with message boxes and record the button it returns. Boxes come from a
 * command, from a job run right after it, or between two steps. Script mode stops at its first
 * failure; interactive mode reports it and goes on.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/console/command_line.h"
#include "host/console/command_shell.h"
#include "host/console/text_layout.h"

namespace host::console {
namespace {

using Tokens = std::vector<std::string>;

TEST(ConsoleTokenizeTest, SplitsQuotesEscapesAndComments) {
  struct Case {
    const char* line;
    Tokens tokens;
  };
  const Case cases[] = {
      {"", {}},
      {"   # only a comment", {}},
      {"type  ed1\tabc ", {"type", "ed1", "abc"}},
      {"type ed1 \"two words\"", {"type", "ed1", "two words"}},
      {"type ed1 \"\"", {"type", "ed1", ""}},
      {R"(echo "say \"hi\"" 'back\slash')", {"echo", "say \"hi\"", "back\\slash"}},
      {R"(echo "a\nb\tc\\d\x")", {"echo", "a\nb\tc\\d\\x"}},
      {"echo pre\"fix ed\"post", {"echo", "prefix edpost"}},
      {"echo a # a comment", {"echo", "a"}},
      {"echo a#b \"#c\"", {"echo", "a#b", "#c"}},
      {"echo 'it''s'", {"echo", "its"}},
      {"echo \"Größe €\"", {"echo", "Größe €"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokenize(c.line), c.tokens) << c.line;
}

TEST(ConsoleTokenizeTest, UnterminatedQuoteNamesItsColumn) {
  // The column counts from 1 and is that of the opening quote, not the end of the line: in the
  // first case it is the ninth character. In the last case the backslash escapes the second quote,
  // so the one at column 6 stays open.
  for (const auto& [line, column] : std::vector<std::pair<std::string, std::size_t>>{
           {"type ed \"abc", 9}, {"x 'a", 3}, {"echo \"a\\\"", 6}}) {
    try {
      Tokenize(line);
      ADD_FAILURE() << line;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.column(), column) << line;
    }
  }
}

TEST(ConsoleScriptReaderTest, SkipsBlankAndCommentLinesAndCountsLines) {
  std::istringstream input("\xEF\xBB\xBF# scenario\r\n\nSHOW\r\n  # note\ntype ed1 \"a b\"\n");
  ScriptReader reader(input, "case.txt");
  auto first = reader.Next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, "show");
  EXPECT_EQ(first->Where(), "case.txt:3");
  auto second = reader.Next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->args, (Tokens{"ed1", "a b"}));
  EXPECT_EQ(second->line, 5);
  EXPECT_EQ(second->text, "type ed1 \"a b\"");
  EXPECT_FALSE(reader.Next());
}

// A shell over a script text with a fake "act" command that shows the boxes it is given.
class ShellTest : public ::testing::Test {
 protected:
  // Returns the exit code of Run: 0 for a pass, 1 for a failure. answers_, out_, err_ and closed_
  // carry over from one call to the next, so a test that runs several scripts must reset those it
  // compares exactly.
  int RunScript(const std::string& script) {
    input_.str(script);
    shell_ = std::make_unique<CommandShell>(input_, "case.txt", out_, err_, InputMode::kScript);
    shell_->SetEndOfInputHook([this] { ++closed_; });
    shell_->Add(
        {"act", "[<box text>...]", "shows message boxes", 0, -1, true, [this](const Command& c) {
           for (const auto& text : c.args) {
             answers_.push_back(shell_->AnswerBox({text, 1, {"Yes", "No", "Cancel"}}));
           }
         }});
    // A job the action leaves to run after it (as a form's button posts one).
    shell_->Add({"start", "[<box text>...]", "starts a job that shows message boxes", 0, -1, true,
                 [this](const Command& c) { job_ = c.args; }});
    shell_->SetAfterActionHook([this] {
      // std::exchange empties job_ before the first box is shown, so a job runs once even if the
      // hook is called again after later commands.
      for (const auto& text : std::exchange(job_, {})) {
        answers_.push_back(shell_->AnswerBox({text, 1, {"Yes", "No", "Cancel"}}));
      }
    });
    shell_->Add({"value", "<expected>", "compares with 42", 1, 1, false,
                 [](const Command& c) { CommandShell::Expect("value", c.args[0], "42"); }});
    return shell_->Run();
  }

  std::istringstream input_;
  std::ostringstream out_;
  std::ostringstream err_;
  std::unique_ptr<CommandShell> shell_;
  std::vector<int> answers_;
  std::vector<std::string> job_;
  int closed_ = 0;
};

TEST_F(ShellTest, PassingScriptAnswersBoxesInOrderAndClosesTheClientOnce) {
  // The two plain answers go to first and second in the order given. The third box gets its
  // explicit 1; the fourth matches an expectation without an answer and takes the box's default
  // button, also 1.
  EXPECT_EQ(RunScript("answer 2\nanswer 3\nact first second\n"
                      "expect-box \"third\" answer 1\nexpect-box third\nact third third\n"
                      "value 42\n"),
            0)
      << err_.str();
  EXPECT_EQ(answers_, (std::vector<int>{2, 3, 1, 1}));
  EXPECT_EQ(closed_, 1);
  EXPECT_FALSE(shell_->failed());
}

TEST_F(ShellTest, FailuresNameFileLineAndBothValuesAndStopTheScript) {
  struct Case {
    std::string script;
    std::string failure;
  };
  // A wrong box is reported at the line of the expectation, with the line that raised it in
  // brackets. An unused answer is reported the other way round, at the action that showed no box.
  // Boxes from a job carry the line of the start command that left it.
  const Case cases[] = {
      {"value 42\nvalue 41\nvalue 40\n", "case.txt:2: value: expected \"41\", got \"42\""},
      {"act \"Delete it?\"\n", "case.txt:1: unexpected message box: \"Delete it?\""},
      {"expect-box \"Save?\" 2\nact \"Delete?\"\n",
       "case.txt:1: message box text: expected \"Save?\", got \"Delete?\" (the box came at "
       "case.txt:2)"},
      {"expect-box \"Save?\" answer 1\n\nstart \"Delete?\"\n",
       "case.txt:1: message box text: expected \"Save?\", got \"Delete?\" (the box came at "
       "case.txt:3)"},
      {"start \"Delete it?\"\n", "case.txt:1: unexpected message box: \"Delete it?\""},
      {"answer 1\n\nact\nvalue 42\n",
       "case.txt:3: no message box came for the answer given at case.txt:1"},
      {"frobnicate\n", "case.txt:1: unknown command \"frobnicate\" (try help)"},
      {"value\n", "case.txt:1: usage: value <expected>"},
      {"answer 4\n", "case.txt:1: a button is 1, 2 or 3 (0 = the default button): \"4\""},
      {"echo ok\necho \"open\n", "case.txt:2: column 6: unterminated quote"},
  };
  for (const auto& c : cases) {
    out_.str("");
    err_.str("");
    closed_ = 0;
    EXPECT_EQ(RunScript(c.script), 1) << c.script;
    EXPECT_EQ(shell_->failure(), c.failure);
    EXPECT_EQ(closed_, 1) << "the host client closes after a failure too";
    EXPECT_EQ(shell_->Step(), false);
  }
}

TEST_F(ShellTest, AnUnexpectedBoxIsClosedAndLaterCommandsDoNotRun) {
  EXPECT_EQ(RunScript("act \"Really?\"\necho after\n"), 1);
  EXPECT_EQ(answers_, std::vector<int>{0});
  EXPECT_EQ(out_.str().find("after\n"), std::string::npos);
}

// A box of a job the action started that differs from the expected one stops the script there:
// it is answered by nobody (closed), and so are the job's later boxes.
TEST_F(ShellTest, AJobsBoxThatDiffersAnswersNothingAndStopsTheScript) {
  // The loop in the hook does not stop at the first refusal, so Done still reaches AnswerBox. It
  // gets 0 as well, without a second message in err_.
  EXPECT_EQ(RunScript("expect-box \"Continue?\" answer 1\nstart \"Continue now?\" Done\n"
                      "echo after\n"),
            1);
  EXPECT_EQ(answers_, (std::vector<int>{0, 0}));
  EXPECT_EQ(out_.str().find("after\n"), std::string::npos);
  EXPECT_EQ(err_.str(), shell_->failure() + "\n") << "one failure only";
}

// A job that runs between commands (the main loop's) fails the script where it has got to.
TEST_F(ShellTest, ABoxBetweenCommandsStopsTheScriptBeforeItsNextLine) {
  RunScript("");
  // The empty script was read to its end, which leaves the stream's end and fail flags set. str()
  // replaces the text but not the flags, so without clear() the new shell would read nothing.
  input_.clear();
  input_.str("expect-box \"Save?\"\necho one\necho two\n");
  shell_ = std::make_unique<CommandShell>(input_, "case.txt", out_, err_, InputMode::kScript);
  ASSERT_TRUE(shell_->Step());
  ASSERT_TRUE(shell_->Step());
  EXPECT_EQ(shell_->AnswerBox({"Delete?", 1, {"Yes", "No", ""}}), 0);
  EXPECT_FALSE(shell_->Step());
  EXPECT_EQ(shell_->Finish(), 1);
  EXPECT_EQ(shell_->failure(),
            "case.txt:1: message box text: expected \"Save?\", got \"Delete?\" (the box came at "
            "case.txt:2)");
  EXPECT_EQ(out_.str().find("two\n"), std::string::npos);
}

TEST_F(ShellTest, MustFailPassesOnlyWhenTheScriptFailsWithTheText) {
  // The given text has to occur within the failure message. A script that fails for another
  // reason, as value 1 does, still returns 1, and so does one that passes.
  EXPECT_EQ(RunScript("must-fail \"unexpected message box\"\nact Boom\n"), 0) << err_.str();
  EXPECT_EQ(RunScript("must-fail \"unexpected message box\"\nvalue 1\n"), 1);
  EXPECT_EQ(RunScript("must-fail \"unexpected message box\"\nvalue 42\n"), 1);
  EXPECT_NE(err_.str().find("the script passed, but it must fail"), std::string::npos);
}

TEST_F(ShellTest, QuitEndsTheInput) {
  EXPECT_EQ(RunScript("echo one\nquit\necho two\n"), 0);
  EXPECT_NE(out_.str().find("one\n"), std::string::npos);
  EXPECT_EQ(out_.str().find("two\n"), std::string::npos);
  EXPECT_EQ(closed_, 1);
}

TEST(ConsoleInteractiveTest, APersonAnswersBoxesAndFailuresDoNotStopTheSession) {
  // Box answers are read from the same input as commands, so the order of lines matters: 7 and the
  // empty line belong to the first act, 3 and 1 to the second.
  std::istringstream input("nonsense\nact\n7\n\nact\n3\n1\necho still here\n");
  std::ostringstream out, err;
  CommandShell shell(input, "<stdin>", out, err, InputMode::kInteractive);
  std::vector<int> answers;
  shell.Add({"act", "", "", 0, 0, true, [&](const Command&) {
               answers.push_back(shell.AnswerBox({"Keep?", 2, {"Yes", "No", ""}}));
             }});
  EXPECT_EQ(shell.Run(), 0);
  // "7" is no button: asked again, Enter takes the default; "3" is a dropped button.
  EXPECT_EQ(answers, (std::vector<int>{2, 1}));
  EXPECT_NE(err.str().find("unknown command \"nonsense\""), std::string::npos);
  EXPECT_NE(out.str().find("still here"), std::string::npos);
  EXPECT_NE(out.str().find("[1] Yes  [2] No  (default 2)"), std::string::npos);
}

TEST(ConsoleHelpTest, ListsEveryCommandWithinTheWidth) {
  std::istringstream input;
  std::ostringstream out, err;
  CommandShell shell(input, "<stdin>", out, err, InputMode::kScript);
  const std::string help = shell.Help();
  for (const char* name : {"answer", "expect-box", "must-fail", "help", "quit"}) {
    EXPECT_NE(help.find(name), std::string::npos) << name;
  }
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(DisplayWidth(line), 120u) << line;
    EXPECT_EQ(line.find("…"), std::string::npos) << "help wraps, it does not cut: " << line;
  }
  // rfind with position 0 looks only at the start, so the help for one command must begin with its
  // usage line.
  EXPECT_EQ(shell.Help("answer").rfind("usage: answer <button>", 0), 0u);
}

}  // namespace
}  // namespace host::console
