// The console over the form engine: the rendering of a large form against a golden text, and
// the console as the message queue's idle hook.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/test_files.h"
#include "host/console/console.h"
#include "host/console/form_renderer.h"
#include "host/console/form_snapshot.h"
#include "host/console/text_layout.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "platform/shell.h"
#include "platform/windows.h"

namespace host::console {
namespace {

namespace ui = QELtvuiCOM;

std::string TestData(const std::string& relative) {
  return (test_support::TestsFolder() / relative).string();
}

// Reads the bytes as they are, so golden texts compare exactly. A file that cannot be opened gives
// an empty string, which then differs from any rendered form.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Puts fixed values into the wide form, among them texts that are long for their fields, so that
// the golden text shows how they are laid out. A change of any value here needs the golden file
// written anew.
void Fill(ui::IForm& form) {
  const std::pair<const char*, const char*> edits[] = {
      {"edAssetNo", "A-000123"},
      {"edDesc", "Production hall with office wing, heating and sprinkler system, north site"},
      {"edInvNo", "INV-2024-0042"},
      {"edSerial", "SN 4711-0815-A"},
      {"edLocation", "Plant 2, hall B"},
      {"edCostCtr", "CC-400"},
      {"edVendor", "V10000"},
      {"edAcqDate", "20240115"},
      {"edCapDate", "20240201"},
      {"edAcqVal", "1250000.00"}};
  for (const auto& [uid, value] : edits) form.Items().Item(uid)->AsEditText()->SetValue(value);
  form.Items().Item("cbClass")->AsComboBox()->Select("B");
  form.Items().Item("cbMethod")->AsComboBox()->Select("DB");
  form.Items().Item("chkActive")->AsCheckBox()->SetChecked(true);

  const ui::IMatrixPtr matrix = form.Items().Item("mx")->AsMatrix();
  matrix->AddRow(10);
  long book = 1250000;
  // Matrix rows count from 1. The book value starts at 1,250,000 and loses 31,250 per row from row
  // 2 on, so row 10 holds 1,250,000 - 9 x 31,250 = 968,750.
  for (int row = 1; row <= 10; ++row) {
    const long depreciation = row == 1 ? 0 : 31250;
    book -= depreciation;
    // Year and period run on from December 2023. Row 1 gives 11 / 12 = 0 and 11 % 12 + 1 = 12, so
    // 2023 and period 12; row 2 gives 2024 and period 1; row 10 gives 2024 and period 9.
    auto set = [&](const char* column, const std::string& value) {
      matrix->Columns().Item(column)->SetCellValue(row, value);
    };
    set("year", std::to_string(2023 + (row + 10) / 12));
    set("period", std::to_string((row + 10) % 12 + 1));
    set("text", row == 1 ? "Acquisition of the production hall including all fixtures and the "
                           "office wing (invoice 2024-118)"
                         : "Planned depreciation");
    set("class", row % 3 == 0 ? "M" : "B");
    set("acq", row == 1 ? "1,250,000.00" : "");
    set("depr", depreciation ? std::to_string(depreciation) + ".00" : "");
    set("book", std::to_string(book) + ".00");
    set("posted", row <= 4 ? "Y" : "N");
    set("entry", row <= 4 ? std::to_string(4100 + row) : "");
  }
  matrix->SelectRow(3);
}

TEST(ConsoleEngineTest, FormOfThirtyItemsAndTenRowMatrixFits120ColumnsAsGolden) {
  const auto app = ui::IApplication::Create();
  const ui::IFormPtr form = app->Forms().AddFromXml(ReadFile(TestData("host/forms/wide.xml")));
  // Stops early if the form file has changed, before Fill asks for items by their ids.
  ASSERT_EQ(form->Items().Count(), 31);
  Fill(*form);
  std::string text;
  for (const auto& line : RenderForm(SnapshotForm(*form, true))) {
    EXPECT_LE(DisplayWidth(line), 120u) << line;
    text += line + "\n";
  }
  const std::string golden_path = TestData("host/console/wide_form_show.txt");
  // The temporary stream closes at the end of this statement, so the comparison below reads the
  // finished file. A run that updates the golden text therefore compares it with itself and
  // passes.
  if (std::getenv("NQ_UPDATE_GOLDEN")) std::ofstream(golden_path, std::ios::binary) << text;
  EXPECT_EQ(text, ReadFile(golden_path)) << "rendered:\n" << text;
}

TEST(ConsoleEngineTest, ShowKeepsLongStatusAndProgressTextsWithinTheWidth) {
  const auto app = ui::IApplication::Create();
  app->Forms().AddFromXml(ReadFile(TestData("host/forms/events.xml")));
  std::istringstream script("width 40\n");
  std::ostringstream out, err;
  Console console(*app, script, "case.txt", out, err, InputMode::kScript);
  // Both texts have 150 characters, more than either width tested, so they cannot fit on one line
  // uncut.
  app->SetStatusBarText(std::string(150, 'x'), ui::smt_Error);
  auto bar = app->CreateProgressBar(std::string(150, 'y'), 10, false);
  for (std::size_t width : {120u, 40u}) {
    // The first pass uses the console's starting width of 120. The second runs the script's only
    // command, `width 40`, before it renders again.
    if (width == 40u) console.Step();
    ASSERT_EQ(console.width(), width);
    for (const auto& line : console.RenderedForm("", true)) {
      EXPECT_LE(DisplayWidth(line), width) << line;
    }
  }
}

TEST(ConsoleEngineTest, IdleHookRunsCommandsAndEndOfInputClosesTheHostClient) {
  // The message queue and idle hook are reached through free functions and outlast a single test,
  // so the test starts from a reset state.
  platform::ResetWindowSystem();
  const auto app = ui::IApplication::Create();
  // Typing into an item of a form in mode ok turns it to mode update, which the third command
  // checks.
  std::istringstream script("open " + TestData("host/forms/events.xml") +
                            "\ntype edName Drill\nexpect mode update\n");
  std::ostringstream out, err;
  Console console(*app, script, "case.txt", out, err, InputMode::kScript);
  // With no message waiting, GetMessageW calls the hook, and this is how the script gets its
  // turns. When the input ends the console shuts the application down, and GetMessageW returns 0.
  platform::SetIdleHook(console.IdleHook());
  MSG msg;
  int dispatched = 0;
  while (GetMessageW(&msg, nullptr, 0, 0)) ++dispatched;
  // The hook belongs to the console, a local variable, so it is taken off before the console goes
  // out of scope.
  platform::SetIdleHook(nullptr);
  // The commands ran from the hook alone; no message reached the loop body.
  EXPECT_EQ(dispatched, 0);
  EXPECT_EQ(console.Finish(), 0) << err.str();
  EXPECT_TRUE(app->IsShutDown());
  EXPECT_EQ(app->Forms().Count(), 0);
  EXPECT_NE(out.str().find("opened form EVT \"Event test\""), std::string::npos) << out.str();
}

TEST(ConsoleEngineTest, CommandsThatCannotRunNameWhatIsWrong) {
  const std::string open = "open " + TestData("host/forms/matrix.xml") + "\n";
  struct Case {
    std::string line;
    std::string failure;
  };
  const Case cases[] = {
      {"type nosuch x", "case.txt:2: no item \"nosuch\" on form MTX"},
      {"cell edCode 1 code x", "case.txt:2: item \"edCode\" is not a matrix"},
      {"cell mx x code 1", "case.txt:2: a row is a number from 1: \"x\""},
      {"cell-click mx -1 code", "case.txt:2: a row is a number from 0: \"-1\""},
      {"expect rows mx 3", "case.txt:2: expect rows mx: expected \"3\", got \"0\""},
      {"expect mode 2", "case.txt:2: expect mode: expected \"update\", got \"ok\""},
      {"expect colour edCode red",
       "case.txt:2: expect: unknown <what> \"colour\" (see help expect)"},
      {"expect cell mx 1 red", "case.txt:2: usage: expect cell <matrix> <row> <column> <expected>"},
      {"expect ds nosuch x", "case.txt:2: no user data source \"nosuch\""},
      {"tick edCode maybe", "case.txt:2: expected on or off: \"maybe\""},
      {"width 20", "case.txt:2: the width is a number from 40: \"20\""},
      {"language 0", "case.txt:2: a language is a number from 1: \"0\""},
      {"expect menu-text nosuch x", "case.txt:2: no menu \"nosuch\""},
      {"menu Acquisition",
       "case.txt:2: no menu with the id or caption \"Acquisition\" (menus lists the entries "
       "with their ids)"},
      {"must-fail \"\"", "case.txt:2: must-fail needs the text of the failure"},
      {"close 169", "case.txt:2: host error -2147467259: The main menu cannot be closed"},
      {"answer 1", "case.txt: no message box came for the answer given at case.txt:2"},
      {"expect-box Sure?",
       "case.txt: no message box came for the answer given at case.txt:2 "
       "(\"Sure?\")"},
  };
  for (const auto& c : cases) {
    // A new application and console for each case keep open forms and an earlier failure from
    // reaching the next one.
    const auto app = ui::IApplication::Create();
    std::istringstream script(open + c.line + "\n");
    std::ostringstream out, err;
    Console console(*app, script, "case.txt", out, err, InputMode::kScript);
    while (console.Step()) {
    }
    // Finish comes before the failure is read, because an unused answer is known only once the
    // script is over.
    EXPECT_EQ(console.Finish(), 1) << c.line;
    EXPECT_EQ(console.shell().failure(), c.failure);
  }
}

// What the host does quietly shows on the console: a refused form load, a listener's
// exception (which fails a script).
TEST(ConsoleEngineTest, RefusedLoadsAndListenerExceptionsAreShown) {
  // Refuses form loads while `refuse` is set, and throws after an item was pressed.
  struct Thrower : ui::IEventListener {
    void OnItemEvent(const std::string&, const ui::IItemEvent& event, bool& bubble) override {
      // Setting bubble to false before the action cancels it; here that stops the form from
      // loading.
      if (event.EventType() == ui::et_FORM_LOAD && event.BeforeAction()) bubble = !refuse;
      if (event.EventType() == ui::et_ITEM_PRESSED && !event.BeforeAction())
        throw std::runtime_error("boom");
    }
    bool refuse = true;
  } listener;
  const auto app = ui::IApplication::Create();
  app->SetEventListener(&listener);
  const std::string open = "open " + TestData("host/forms/events.xml") + "\n";
  std::istringstream script(open + "expect forms 1\n" + open + "press btnA\n");
  std::ostringstream out, err;
  Console console(*app, script, "case.txt", out, err, InputMode::kScript);
  console.Step();
  EXPECT_NE(out.str().find("(stopped: the form's load was refused)"), std::string::npos);
  // A refused load must end the opening there, without the menu message.
  EXPECT_EQ(out.str().find("menus updated"), std::string::npos) << out.str();
  listener.refuse = false;
  while (console.Step()) {
  }
  EXPECT_EQ(console.Finish(), 1);
  EXPECT_EQ(console.shell().failure(), "case.txt:4: listener exception: boom");
  EXPECT_NE(out.str().find("listener exception: boom"), std::string::npos) << out.str();
  // The listener lives on this test's stack, so the application has to let go of it.
  app->SetEventListener(nullptr);
}

// `expect-show` compares `show` with a golden file beside the script; NQ_UPDATE_GOLDEN=1
// writes the file instead.
TEST(ConsoleEngineTest, ExpectShowComparesWithTheGoldenFileAndRewritesItOnRequest) {
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("expect_show_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // This file is never written: the commands come from a string stream. The path gives the console
  // the folder in which to look for golden files.
  const std::string script_path = (folder / "case.txt").string();
  auto run = [&](const std::string& lines) {
    const auto app = ui::IApplication::Create();
    std::istringstream script("open " + TestData("host/forms/events.xml") + "\n" + lines);
    std::ostringstream out, err;
    Console console(*app, script, script_path, out, err, InputMode::kScript);
    while (console.Step()) {
    }
    console.Finish();
    return console.shell().failure();
  };
  // Without the variable a missing golden file is a failure; it is not created in silence.
  EXPECT_NE(run("expect-show events.screen\n").find("no golden file"), std::string::npos);
  ::setenv("NQ_UPDATE_GOLDEN", "1", 1);
  EXPECT_EQ(run("type edName Anna\nexpect-show events.screen\n"), "");
  ::unsetenv("NQ_UPDATE_GOLDEN");
  EXPECT_NE(ReadFile((folder / "events.screen").string()).find("Anna"), std::string::npos);
  // The same input now passes against the file written by the run before, with the variable no
  // longer set.
  EXPECT_EQ(run("type edName Anna\nexpect-show events.screen\n"), "");
  const std::string failure = run("type edName Berta\nexpect-show events.screen\n");
  EXPECT_NE(failure.find(script_path + ":3: expect-show events.screen: line "), std::string::npos)
      << failure;
  EXPECT_NE(failure.find("Berta"), std::string::npos) << failure;
  // The checks above are all EXPECT, which do not leave the test, so the folder is removed even
  // after a failed one.
  std::filesystem::remove_all(folder);
}

TEST(ConsoleEngineTest, AtATerminalAMessageBoxAsksThePerson) {
  const auto app = ui::IApplication::Create();
  std::istringstream input("2\n");
  std::ostringstream out, err;
  Console console(*app, input, "<stdin>", out, err, InputMode::kInteractive);
  // Buttons count from 1. The default is 1 and the typed answer 2, so the result shows that the
  // input was read.
  EXPECT_EQ(app->MessageBox("Post the entry?", 1, "Yes", "No", "Cancel"), 2);
  EXPECT_NE(out.str().find("[1] Yes  [2] No  [3] Cancel  (default 1)"), std::string::npos);
  EXPECT_EQ(console.last_box_text(), "Post the entry?");
}

// A box the host client shows while it starts, before the script's first command, takes the
// answers the script starts with; the script then runs on from its first other command. A
// script without such an answer fails with the box's text.
TEST(ConsoleEngineTest, AScriptAnswersABoxShownWhileTheHostClientStarts) {
  const auto app = ui::IApplication::Create();
  std::istringstream script(
      "# answered before the first command\nexpect-box \"Country not supported\" 1\n"
      "answer 2\necho started\n");
  std::ostringstream out, err;
  Console console(*app, script, "case.txt", out, err, InputMode::kScript);
  // In both calls the default differs from the answer in the script, so a box that just returned
  // its default would be noticed.
  EXPECT_EQ(app->MessageBox("Country not supported", 2, "OK", "Cancel"), 1);
  EXPECT_EQ(app->MessageBox("Install the tables?", 1, "Yes", "No"), 2);
  while (console.Step()) {
  }
  EXPECT_EQ(console.Finish(), 0) << err.str();
  EXPECT_NE(out.str().find("answered 1 (OK)"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("started\n"), std::string::npos) << out.str();

  const auto other = ui::IApplication::Create();
  std::istringstream unanswered("echo started\n");
  std::ostringstream out2, err2;
  Console failing(*other, unanswered, "case.txt", out2, err2, InputMode::kScript);
  // No answer leads the script, so the box itself does not stop the test; the failure shows up at
  // Finish, with the text of the box.
  other->MessageBox("Country not supported", 1, "OK");
  while (failing.Step()) {
  }
  EXPECT_EQ(failing.Finish(), 1);
  EXPECT_NE(failing.shell().failure().find("unexpected message box: \"Country not supported\""),
            std::string::npos)
      << failing.shell().failure();
}

// Pressing btnA opens the folder browser as the import form does; the path (or "cancel")
// is kept.
class BrowsingListener : public ui::IEventListener {
 public:
  std::vector<std::string> results;
  void OnItemEvent(const std::string&, const ui::IItemEvent& event, bool&) override {
    // A press is reported before and after the action. Acting only on the latter opens the browser
    // once per press.
    if (event.EventType() != ui::et_ITEM_PRESSED || event.BeforeAction() ||
        event.ItemUID() != "btnA")
      return;
    // One buffer serves as title and display name and then receives the path. The title is what
    // the console quotes in its messages, and the size is well above MAX_PATH, which
    // SHGetPathFromIDListW expects.
    char buffer[1024] = "File Name";
    BROWSEINFOW info;
    info.pszDisplayName = buffer;
    info.lpszTitle = buffer;
    info.ulFlags = BIF_BROWSEINCLUDEFILES;
    PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
    // A cancelled browser returns null, so the path is asked for only when there is a list; both
    // ways of getting no path are kept as "cancel".
    results.push_back(list && SHGetPathFromIDListW(list, buffer) ? buffer : "cancel");
    // The caller owns the returned list and must free it. CoTaskMemFree accepts null, so the
    // cancelled case needs no branch.
    CoTaskMemFree(list);
  }
};

TEST(ConsoleEngineTest, ScriptAnswersTheFolderBrowserInAdvance) {
  const std::string open = "open " + TestData("host/forms/events.xml") + "\n";
  const std::string file = TestData("host/forms/events.xml");
  struct Case {
    std::string lines;
    std::vector<std::string> results;
    std::string failure;  // "" = the script passes
  };
  const Case cases[] = {
      {"browse " + file + "\npress btnA\npress btnA\n",
       {file, "cancel"},
       "case.txt:4: unexpected folder browser: \"File Name\""},
      {"browse\npress btnA\n", {"cancel"}, ""},
      {"browse " + file + "\npress btnB\n",
       {},
       "case.txt:3: no folder browser came for the answer given at case.txt:2"},
      {"browse no/such/file.txt\n", {}, "case.txt:2: no file or folder \"no/such/file.txt\""},
  };
  for (const auto& c : cases) {
    // Answers and opened files are kept in shell state that outlives a console, so each case
    // starts from a reset.
    platform::ResetShell();
    const auto app = ui::IApplication::Create();
    BrowsingListener listener;
    app->SetEventListener(&listener);
    std::istringstream script(open + c.lines);
    std::ostringstream out, err;
    {
      Console console(*app, script, "case.txt", out, err, InputMode::kScript);
      while (console.Step()) {
      }
      EXPECT_EQ(console.Finish(), c.failure.empty() ? 0 : 1) << c.lines << err.str();
      EXPECT_EQ(console.shell().failure(), c.failure);
    }
    app->SetEventListener(nullptr);
    EXPECT_EQ(listener.results, c.results) << c.lines;
  }
}

TEST(ConsoleEngineTest, AtATerminalTheFolderBrowserAsksForAPathAndFilesOpenedAreShown) {
  platform::ResetShell();
  const auto app = ui::IApplication::Create();
  const std::string file = TestData("host/forms/events.xml");
  // The three lines are used in turn: the path for the first browser, the empty line for the
  // second, and a command for the Step at the end.
  std::istringstream input(file + "\n\nexpect opened Help_HMXFixedAssets_DE.chm\n");
  std::ostringstream out, err;
  Console console(*app, input, "<stdin>", out, err, InputMode::kInteractive);
  char buffer[MAX_PATH] = "File Name";
  BROWSEINFOW info;
  info.pszDisplayName = buffer;
  info.lpszTitle = buffer;
  PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info);
  // Stops the test here, as the calls below need a list.
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(SHGetPathFromIDListW(list, buffer));
  EXPECT_EQ(std::string(buffer), file);
  CoTaskMemFree(list);
  EXPECT_EQ(SHBrowseForFolderW(&info), nullptr);  // an empty line cancels

  // The file does not exist, yet the call is recorded and printed. The `expect opened` command
  // then finds it by its file name alone, without the folder.
  ShellExecuteW(nullptr, "open", "/no/such/Help_HMXFixedAssets_DE.chm", nullptr, nullptr,
                SW_SHOWNORMAL);
  EXPECT_TRUE(console.Step());
  // An interactive console goes on after a failed command, so the empty error text is the proof
  // that the expectation held.
  EXPECT_EQ(err.str(), "");
  EXPECT_NE(out.str().find("folder browser: \"File Name\""), std::string::npos);
  EXPECT_NE(out.str().find("shell open: \"/no/such/Help_HMXFixedAssets_DE.chm\" (no such file)"),
            std::string::npos)
      << out.str();
  // Clears the recorded file so that tests running later in this process do not see it.
  platform::ResetShell();
}

}  // namespace
}  // namespace host::console
