// CNQAddOn: connecting, the application events and the end of the host client.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

#include "framework/languages.h"
#include "fwcore_fixture.h"
#include "host/ui/menus.h"
#include "platform/com_error.h"

namespace {

using fwtest::AddOnTest;
using fwtest::CompanyPath;
using fwtest::EmptyScript;
using fwtest::TestFolder;

// The whole stream buffer is copied, so line ends and blanks come back as they stand. A file that
// cannot be opened gives an empty string rather than an error, so a test that looks for the
// absence of a text should first look for one that must be there.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A database file of another program: a table, but no company administration data.
std::string ForeignDatabase(const std::string& path) {
  // The CREATE TABLE is what makes SQLite write its header and first page; after a bare open and
  // close the file would have no content and would repeat the empty-file case. If the file is left
  // from an earlier run the statement fails unheeded, and the table is there already.
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE songs (title TEXT)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return path;
}

// Each bad connection string must make Connect fail, give a reason fit for a reader and leave the
// add-on with neither a sink nor an application. The files are prepared first so that each case
// differs from a good connection in one thing.
TEST(AddOnConnectTest, FailuresGiveACodeAndAReason) {
  const std::string folder = TestFolder().string();
  const std::string not_a_company = folder + "/not_a_company.db";
  std::ofstream(not_a_company) << "this is no database\n";
  const std::string empty = folder + "/empty.db";
  // Opening the stream already creates the file with no bytes in it, or cuts an old one down to
  // none.
  std::ofstream(empty).flush();
  const std::string foreign = ForeignDatabase(folder + "/foreign.db");
  const std::string subfolder = folder + "/company_folder.db";
  std::filesystem::create_directories(subfolder);
  struct Case {
    std::string connection;
    // Zero means that the exact code is left open: the case then asks only for some failing code,
    // and the reason tells the failures apart.
    HRESULT expected;
    const char* reason;
  };
  const Case cases[] = {
      {"Company=" + CompanyPath() + ";Colour=blue", E_INVALIDARG, "unknown key 'Colour'"},
      {"Company=" + folder + "/missing.db;Log=", NQ_E_COMPANY_NOT_FOUND, "not found"},
      {"Company=" + not_a_company + ";Log=", 0, "the file is not a database, so no company"},
      {"Company=" + empty + ";Log=", 0, "the file is empty, not a company database"},
      {"Company=" + foreign + ";Log=", 0, "the file is a database of another program"},
      {"Company=" + subfolder + ";Log=", NQ_E_COMPANY_NOT_FOUND, "is a folder, not a company file"},
      {"Company=" + CompanyPath() + ";Log=;Script=" + folder + "/none.txt", NQ_E_SCRIPT_NOT_FOUND,
       "Cannot read script"},
  };
  for (const Case& c : cases) {
    testaddon::CTestAddOn addon(c.connection);
    const HRESULT hr = addon.Connect(0);
    EXPECT_TRUE(FAILED(hr)) << c.connection;
    if (c.expected != 0) {
      EXPECT_EQ(hr, c.expected) << c.connection;
    }
    EXPECT_NE(addon.GetConnectErrorText().find(c.reason), std::string::npos)
        << addon.GetConnectErrorText();
    // "not an error" is SQLite's message for a connection whose last call succeeded. Finding it
    // here would mean that the reason was read from the wrong place or too late.
    EXPECT_EQ(addon.GetConnectErrorText().find("not an error"), std::string::npos)
        << addon.GetConnectErrorText();
    EXPECT_FALSE(addon.IsConnected());
    EXPECT_EQ(addon.GetEventSink(), nullptr);
    EXPECT_EQ(addon.GetApplication(), nullptr);
  }
}

// An add-on whose sink answers the application load as a test says.
class LoadAddOn : public CNQAddOn {
 public:
  // `load` may be null only when `with_sink` is false: no sink is then built, so the empty
  // function is never called. Calling an empty std::function would throw std::bad_function_call.
  LoadAddOn(std::function<long()> load, bool with_sink)
      : CNQAddOn(fwtest::Connection(), "TL"), load_(std::move(load)), with_sink_(with_sink) {}
  // The sink gets its own copy of the function and so does not depend on the add-on's members. A
  // null result is allowed and stands for an add-on without a sink.
  std::unique_ptr<CNQIDispatch> CreateEventSink() override {
    if (!with_sink_) return nullptr;
    struct Sink : CNQIDispatch {
      explicit Sink(std::function<long()> load) : load(std::move(load)) {}
      long OnApplicationLoad(const std::shared_ptr<QELtvuiCOM::IApplication>&,
                             const std::shared_ptr<QELtvbsCOM::ICompany>&) override {
        return load();
      }
      std::function<long()> load;
    };
    return std::make_unique<Sink>(load_);
  }

 private:
  std::function<long()> load_;
  bool with_sink_;
};

// The sink's answer to the load becomes the result of Connect. Zero connects, and a failing
// HRESULT such as E_ABORT is passed on as it is. The answer 1 is not zero but is no failing
// HRESULT either, so it turns into E_FAIL. A thrown _com_error gives its own code, and an add-on
// without a sink connects.
TEST(AddOnConnectTest, TheApplicationLoadDecidesTheConnection) {
  struct Case {
    std::function<long()> load;
    bool with_sink;
    HRESULT expected;
  };
  const Case cases[] = {
      {[] { return 0L; }, true, S_OK},
      {[] { return static_cast<long>(E_ABORT); }, true, E_ABORT},
      {[] { return 1L; }, true, E_FAIL},
      {[]() -> long { throw _com_error(E_OUTOFMEMORY, "no settings"); }, true, E_OUTOFMEMORY},
      {nullptr, false, S_OK},
  };
  for (const Case& c : cases) {
    LoadAddOn addon(c.load, c.with_sink);
    EXPECT_EQ(addon.Connect(0), c.expected);
    EXPECT_EQ(addon.IsConnected(), c.expected == S_OK);
    // This also runs after the refused connections, so Disconnect has to cope with an add-on that
    // never became connected.
    addon.Disconnect();
  }
  // The loop compares codes only; this add-on shows that the text of the exception reaches the
  // connect error as well.
  LoadAddOn throwing([]() -> long { throw _com_error(E_OUTOFMEMORY, "no settings"); }, true);
  throwing.Connect(0);
  EXPECT_NE(throwing.GetConnectErrorText().find("no settings"), std::string::npos);
}

TEST_F(AddOnTest, StartsTheHostClientAndLoadsTheAddOn) {
  Connect(nq::kLanguageGerman);
  EXPECT_EQ(app().Language(), 9);
  EXPECT_EQ(nq::UserLanguage(), 9);
  EXPECT_EQ(app().Company().Name, "Test company");
  EXPECT_EQ(app().Company().CountryCode, "DE");
  EXPECT_EQ(app().Company().UserName, "manager");
  // The host must call the very object that the add-on holds, since later checks read the state of
  // that object.
  EXPECT_EQ(app().EventListener(), addon_->GetEventSink());
  EXPECT_EQ(addon_->GetCompany()->Path(), CompanyPath());
  // The sink received the load with the application and the company: it built its menus
  // from the resource, in German, and said so.
  EXPECT_EQ(app().GetStatusBar().Last().text, "Test-Zusatz für Test company geladen");
  EXPECT_EQ(app().Menus().Item("TA_APP")->String(), "Test-Zusatz");
  EXPECT_EQ(app().Menus().Item("TA_APP")->FatherUID(), "1536");
  EXPECT_EQ(app().Menus().Item("TA_5002")->String(), "Partnersuche");
  EXPECT_EQ(addon_->GetEventSink()->GetDispatch()->GetLogContext(),
            addon_->GetEventSink()->GetLogContext());
  // Scopes that read the context from the application log under the add-on's context.
  EXPECT_EQ(app().LogContext(), addon_->GetEventSink()->GetLogContext());
}

// The connection string has no Log key, so the log goes to its default place, the company's path
// with ".log" added. The string itself must stay out of the log, which is why two of its keys are
// searched for.
TEST(AddOnConnectTest, LogsBesideTheCompanyWithoutTheConnectionString) {
  const std::string log = CompanyPath() + ".log";
  // A log from an earlier run could satisfy or spoil the searches below.
  std::filesystem::remove(log);
  {
    testaddon::CTestAddOn addon("Company=" + CompanyPath() + ";Script=" + EmptyScript());
    ASSERT_EQ(addon.Connect(0), S_OK);
    addon.Disconnect();
  }
  const std::string text = ReadFile(log);
  // This proves that something was logged; without it an empty or missing log would pass the two
  // checks for absence.
  EXPECT_NE(text.find("connecting"), std::string::npos);
  EXPECT_EQ(text.find("Script="), std::string::npos);
  EXPECT_EQ(text.find("Company="), std::string::npos);
}

// Destroying the window posts the quit message, and that is what ends a GetMessageW loop in these
// tests.
LRESULT TestWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wparam, lparam);
}

// The style lacks WS_VISIBLE, so the window is never shown but still receives messages. A test
// hands it to the add-on with SetWndHandle and then expects it to be destroyed when the host
// client ends.
HWND MakeHiddenWindow() {
  WNDCLASSW window_class;
  window_class.lpfnWndProc = TestWindowProc;
  window_class.lpszClassName = "FwTestHidden";
  RegisterClassW(&window_class);
  return CreateWindowExW(0, "FwTestHidden", "FwTestHidden", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                         CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(AddOnTest, ShutDownUnloadsTheAddOnAndEndsTheMessageLoop) {
  HWND window = MakeHiddenWindow();
  ASSERT_NE(window, nullptr);
  addon_->SetWndHandle(window);
  EXPECT_EQ(addon_->GetEventSink()->GetWndHandle(), window);
  // A weak pointer, so that the test does not itself keep the form's object alive past the
  // shutdown.
  std::weak_ptr<testaddon::CTestPartnerForm> form = OpenPartnerForm();
  ASSERT_FALSE(form.expired());

  app().Shutdown();
  EXPECT_TRUE(sink().unloaded());
  EXPECT_FALSE(app().Menus().Exists("TA_APP"));
  EXPECT_TRUE(form.expired());
  EXPECT_FALSE(IsWindow(window));
  MSG msg;
  // GetMessageW returns 0 for WM_QUIT alone, so the destroyed window has run its procedure and no
  // other message stands before the quit.
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
}

// An add-on whose sink's unload handlers use a member of the derived add-on, and whose
// destructor notes its end in a journal of the test.
class JournalAddOn : public CNQAddOn {
 public:
  // The journal is kept by reference and must outlive the add-on, because the destructor still
  // writes to it.
  JournalAddOn(std::vector<std::string>& journal, bool disconnect_in_destructor)
      : CNQAddOn(fwtest::Connection(), "TJ"),
        journal_(journal),
        disconnect_in_destructor_(disconnect_in_destructor) {}
  ~JournalAddOn() override {
    // Disconnect has to run here and not in the base destructor: by then `name_` would be
    // destroyed, while the unload handlers still read it through Note.
    if (disconnect_in_destructor_) Disconnect();
    journal_.push_back("add-on destroyed");
  }
  std::unique_ptr<CNQIDispatch> CreateEventSink() override {
    struct Sink : CNQIDispatch {
      // The sink refers back to its add-on without owning it, so it must not be called once the
      // derived part is gone.
      explicit Sink(JournalAddOn& addOn) : addon(addOn) {}
      long OnFormUnload(const QELtvuiCOM::IItemEvent& pVal, bool*) override {
        addon.Note("form unload " + pVal.FormUID());
        return 0;
      }
      long OnApplicationUnload() override {
        addon.Note("application unload");
        return 0;
      }
      JournalAddOn& addon;
    };
    return std::make_unique<Sink>(*this);
  }
  // Each entry reads `name_`, a member of the derived class, so a handler that ran too late would
  // touch a destroyed string instead of writing the expected text.
  void Note(const std::string& what) { journal_.push_back(what + " (" + name_ + ")"); }

 private:
  std::vector<std::string>& journal_;
  bool disconnect_in_destructor_;
  std::string name_ = "the journal add-on, whole";
};

// Both ways of ending, an explicit Disconnect and one from the derived destructor, must leave the
// same journal.
TEST(AddOnConnectTest, DisconnectEndsTheHostClientWhileTheDerivedAddOnLives) {
  for (bool in_destructor : {false, true}) {
    std::vector<std::string> journal;
    auto addon = std::make_unique<JournalAddOn>(journal, in_destructor);
    ASSERT_EQ(addon->Connect(0), S_OK) << addon->GetConnectErrorText();
    HWND window = MakeHiddenWindow();
    addon->SetWndHandle(window);
    const std::weak_ptr<QELtvuiCOM::IApplication> app = addon->GetApplication();
    if (!in_destructor) {
      addon->Disconnect();
      EXPECT_FALSE(addon->IsConnected());
      EXPECT_EQ(addon->GetEventSink(), nullptr);
      addon->Disconnect();  // once only
    }
    addon.reset();
    EXPECT_TRUE(app.expired());
    EXPECT_FALSE(IsWindow(window));
    // The order matters: the open form unloads first, then the application, and the add-on's end
    // comes last. A single "application unload" also shows that the second Disconnect ran no
    // handler again.
    EXPECT_EQ(journal, (std::vector<std::string>{"form unload 169 (the journal add-on, whole)",
                                                 "application unload (the journal add-on, whole)",
                                                 "add-on destroyed"}))
        << "in destructor: " << in_destructor;
    // The destroyed window posted a quit message that this test never fetches, so the window state
    // is reset before the next round.
    platform::ResetWindowSystem();
  }
}

// The first script presses the count button once and expects 1 in item 5107, which gives verdict
// 0. The second expects 7 without a press, so its check fails and the verdict is 1.
TEST(AddOnConnectTest, TheConsoleScriptDrivesTheMessageLoop) {
  struct Case {
    const char* script;
    int verdict;
  };
  const Case cases[] = {
      {"menu TA_5002\npress 5108\nexpect value 5107 1\n", 0},
      {"menu TA_5002\nexpect value 5107 7\n", 1},
  };
  for (const Case& c : cases) {
    const std::string script = (TestFolder() / "loop.txt").string();
    std::ofstream(script) << c.script;
    testaddon::CTestAddOn addon("Company=" + CompanyPath() + ";Log=;Script=" + script);
    ASSERT_EQ(addon.Connect(0), S_OK);
    HWND window = MakeHiddenWindow();
    addon.SetWndHandle(window);
    MSG msg;
    // The count keeps a script that never ends from hanging the test: the hundredth message raises
    // `steps` to 100, the loop stops without dispatching it, and the check below fails.
    int steps = 0;
    while (GetMessageW(&msg, nullptr, 0, 0) && ++steps < 100) DispatchMessageW(&msg);
    EXPECT_LT(steps, 100);
    EXPECT_FALSE(IsWindow(window));
    addon.Disconnect();  // keeps the verdict
    EXPECT_EQ(addon.FrontEndResult(), c.verdict) << c.script;
    platform::ResetWindowSystem();
  }
}

TEST_F(AddOnTest, ALanguageChangeReachesTheSink) {
  app().SetLanguage(nq::kLanguageGerman);
  // Exactly one notice is expected for one change, and the menus must already carry the new
  // language when SetLanguage returns.
  EXPECT_EQ(sink().language_changes(), 1);
  EXPECT_EQ(nq::UserLanguage(), 9);
  EXPECT_EQ(app().Menus().Item("TA_5002")->String(), "Partnersuche");
}

TEST_F(AddOnTest, ACompanyChangeOpensTheNewCompany) {
  const std::string other = (TestFolder() / "other.db").string();
  // The database may be left from an earlier run, and it is created only when it is missing.
  if (!std::filesystem::exists(other)) {
    host::company::CompanyCreationOptions options;
    options.country = "AT";
    options.name = "Other company";
    host::company::CreateCompany(other, options);
  }
  // The host's company data is copied, changed in the database name alone and set again. The name
  // checked at the end therefore has to come from the newly opened database.
  QELtvuiCOM::IUICompany company = app().Company();
  company.DatabaseName = other;
  app().SetCompany(company);
  EXPECT_EQ(addon_->GetCompany()->Path(), other);
  EXPECT_EQ(addon_->GetCompany()->CompanyName(), "Other company");
}

}  // namespace
