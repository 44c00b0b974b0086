/*
 * Builds a connection in stages and takes it down through one common path. Connect reads the
 * settings, opens log and company, starts the console-driven host client and lets the add-on load,
 * keeping what it made in members. A stage that goes wrong returns through Fail, which records the
 * reason and calls Release, so Release has to cope with a partly built state. Disconnect first
 * shuts the host client down while events are still delivered, and only then calls Release.
 */
#include "framework/addon.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "framework/languages.h"
#include "host/console/console.h"
#include "host/data/company.h"
#include "host/ui/application.h"
#include "platform/com_error.h"

namespace {

constexpr const char* kMessageCaption = "NQFramework";

// The logging context of the process's scopes: its process id, so that two add-on
// processes writing beside one company can be told apart.
NQLogContext ProcessLogContext() { return static_cast<NQLogContext>(::getpid()); }

}  // namespace

CNQAddOn::CNQAddOn(std::string connectionString, std::string prefix, std::string third)
    : connection_string_(std::move(connectionString)),
      prefix_(std::move(prefix)),
      third_(std::move(third)) {}

CNQAddOn::~CNQAddOn() {
  // After a failed Connect or an earlier Disconnect the flag is already false, so no warning is
  // written.
  if (!connected_) return;
  CNQLogFile::Write(NQLogLevel::kWarning, ProcessLogContext(), "CNQAddOn::~CNQAddOn",
                    "The add-on was not disconnected before its destruction");
  Disconnect();
}

std::unique_ptr<CNQIDispatch> CNQAddOn::CreateEventSink() { return nullptr; }

CNQResourceLoader* CNQAddOn::GetResourceLoader() { return &default_loader_; }

void CNQAddOn::SetWndHandle(HWND wnd) {
  wnd_ = wnd;
  // Before Connect there is no sink; the handle is then only stored, and StartHostClient passes it
  // on.
  if (event_sink_) event_sink_->SetWndHandle(wnd);
}

std::shared_ptr<QELtvbsCOM::ICompany> CNQAddOn::GetCompany() const {
  return event_sink_ && event_sink_->GetCompany() ? event_sink_->GetCompany() : company_;
}

int CNQAddOn::FrontEndResult() {
  // The stored verdict comes first because Release destroys the console; without it a call after
  // Disconnect would give 0. It is stored only once the host client has shut down, so until then
  // each call asks the console again.
  if (front_end_result_) return *front_end_result_;
  if (!console_) return 0;
  const int result = console_->Finish();
  if (application_ && application_->IsShutDown()) front_end_result_ = result;
  return result;
}

HRESULT CNQAddOn::Connect(long /*reserved*/) {
  if (connected_) return S_OK;
  connect_error_.clear();
  front_end_result_.reset();
  HRESULT hr = ReadConnectionString();
  if (FAILED(hr)) return hr;
  // The default log lies beside the company: only a file that opens as a company gets one.
  if (settings_.log_given) OpenLog();
  hr = OpenCompany();
  if (FAILED(hr)) return hr;
  if (!settings_.log_given) OpenLog();
  // Needs the opened company, whose server date it sets, and runs before the host client starts.
  PinToday();
  CLogBase<CReturnValue<long>> scope("CNQAddOn::Connect", ProcessLogContext(), true, S_OK);
  scope.LogInfo("Add-on %s connecting: company '%s', user '%s', language %d", prefix_,
                settings_.company, settings_.user, settings_.language);
  hr = StartHostClient();
  if (SUCCEEDED(hr)) hr = LoadApplication();
  if (FAILED(hr)) return scope.SetReturnValue(hr);
  // Set last, so a Disconnect called from within OnApplicationLoad does nothing.
  connected_ = true;
  return scope.GetReturnValue();
}

HRESULT CNQAddOn::Fail(HRESULT hr, const std::string& text) {
  // The text and the log line come before Release, which closes the log and clears the flag
  // SeeTheLog looks at.
  connect_error_ = text + SeeTheLog();
  CNQLogFile::Write(NQLogLevel::kError, ProcessLogContext(), "CNQAddOn::Connect",
                    text + " (" + xstrerror(hr) + ")");
  if (connect_error_box_) {
    MessageBoxW(nullptr, connect_error_.c_str(), kMessageCaption, MB_OK | MB_ICONERROR);
  }
  Release();
  return hr;
}

HRESULT CNQAddOn::ReadConnectionString() {
  std::string error;
  if (SUCCEEDED(ParseConnectionString(connection_string_, settings_, error))) return S_OK;
  // The reason goes into a log file the string named before its fault; none is made up.
  if (settings_.log_given) OpenLog();
  return Fail(E_INVALIDARG, error);
}

void CNQAddOn::OpenLog() {
  std::string path = settings_.log_given ? settings_.log : settings_.company + ".log";
  // Only a Log key given without a value can lead here, since the default name ends in ".log".
  if (path.empty()) return;
  // A log that cannot be opened does not fail Connect; messages then just carry no hint to it.
  log_opened_ = SUCCEEDED(CNQLogFile::Open(path, settings_.log_level));
  if (log_opened_) log_path_ = path;
}

std::string CNQAddOn::SeeTheLog() const {
  return log_opened_ ? " (see the log " + log_path_ + ")" : std::string();
}

HRESULT CNQAddOn::OpenCompany() {
  // With an error code argument the file checks report trouble as false instead of throwing, so an
  // unreadable path ends as "not found".
  std::error_code ec;
  if (std::filesystem::is_directory(settings_.company, ec)) {
    return Fail(NQ_E_COMPANY_NOT_FOUND,
                "Company database '" + settings_.company + "' is a folder, not a company file");
  }
  if (!std::filesystem::is_regular_file(settings_.company, ec)) {
    return Fail(NQ_E_COMPANY_NOT_FOUND, "Company database '" + settings_.company + "' not found");
  }
  QELtvbsCOM::ICompany::SetBusyWait(std::chrono::seconds(settings_.busy_wait_seconds));
  try {
    company_ = QELtvbsCOM::ICompany::Open(settings_.company, settings_.user);
  } catch (const _com_error& e) {
    return Fail(e.Error(), "Cannot open company database '" + settings_.company + "': " +
                               (e.Description().empty() ? e.ErrorMessage() : e.Description()));
  }
  return S_OK;
}

void CNQAddOn::PinToday() {
  if (settings_.today.IsNull()) return;
  const CNQDateTime day = settings_.today;
  // The clock captures the day by value, so it does not depend on this object's settings. The flag
  // below tells Release to restore the clock only if it was pinned here.
  CNQDateTime::SetClock([day] { return day; });
  clock_pinned_ = true;
  company_->SetServerDateTimeForTesting(day.GetOleDate());
}

HRESULT CNQAddOn::StartHostClient() {
  using host::console::InputMode;
  std::istream* input = &std::cin;
  std::string source = "<stdin>";
  // Input piped into the process counts as a script; only a real terminal makes the session
  // interactive.
  InputMode mode = ::isatty(STDIN_FILENO) ? InputMode::kInteractive : InputMode::kScript;
  if (!settings_.script.empty()) {
    auto file = std::make_unique<std::ifstream>(settings_.script);
    if (!*file) return Fail(NQ_E_SCRIPT_NOT_FOUND, "Cannot read script '" + settings_.script + "'");
    input = file.get();
    // Ownership moves to the member while the stream stays at the same address, so the pointer
    // taken above remains valid for the console.
    script_ = std::move(file);
    source = settings_.script;
    mode = InputMode::kScript;
  }

  application_ = QELtvuiCOM::IApplication::Create();
  application_->SetLanguage(static_cast<int>(settings_.language));
  nq::SetUserLanguage(settings_.language);
  QELtvuiCOM::IUICompany ui_company;
  ui_company.Name = company_->CompanyName();
  ui_company.CountryCode = company_->Country();
  ui_company.UserName = settings_.user;
  ui_company.DatabaseName = company_->Path();
  ui_company.Formats = company_->GetDisplayFormats();
  if (!settings_.today.IsNull()) ui_company.ServerDate = settings_.today.GetDateAsBSTR();
  application_->SetCompany(ui_company, false);

  console_ = std::make_unique<host::console::Console>(*application_, *input, source, std::cout,
                                                      std::cerr, mode);
  event_sink_ = std::make_unique<CNQEventSink>(ProcessLogContext());
  event_sink_->SetApplication(application_);
  event_sink_->SetCompany(company_);
  if (!settings_.today.IsNull()) event_sink_->SetServerDateForTesting(settings_.today.GetOleDate());
  event_sink_->SetWndHandle(wnd_);
  // The host client gets a plain pointer while event_sink_ keeps ownership, which is why Release
  // clears the listener before it destroys the sink.
  application_->SetEventListener(event_sink_.get());
  platform::SetIdleHook(console_->IdleHook());
  if (mode == InputMode::kInteractive) {
    std::cout << "QEL Tarvola with add-on " << prefix_
              << "; type help for the commands, quit to leave.\n";
  }
  return S_OK;
}

HRESULT CNQAddOn::LoadApplication() {
  std::unique_ptr<CNQIDispatch> dispatch;
  try {
    dispatch = CreateEventSink();
  } catch (const std::exception& e) {
    return Fail(E_OUTOFMEMORY,
                std::string("The add-on's event sink cannot be created: ") + e.what());
  }
  if (!dispatch) {
    CNQLogFile::Write(NQLogLevel::kWarning, ProcessLogContext(), "CNQAddOn::Connect",
                      "The add-on has no event sink");
    return S_OK;
  }
  dispatch->SetLogContext(event_sink_->GetLogContext());
  // The reference is taken before the move empties the pointer; the object itself stays where it
  // is, now owned through event_sink_.
  CNQIDispatch& sink = *dispatch;
  event_sink_->SetDispatch(std::move(dispatch));
  long result = 0;
  try {
    result = sink.OnApplicationLoad(application_, company_);
  } catch (const _com_error& e) {
    return Fail(e.Error(), "The add-on's application load failed: " +
                               (e.Description().empty() ? e.ErrorMessage() : e.Description()));
  } catch (const std::exception& e) {
    return Fail(E_FAIL, std::string("The add-on's application load failed: ") + e.what());
  }
  if (result != 0) {
    // A positive code would pass Connect's FAILED test as a success, so a result of 5 is returned
    // as E_FAIL, while the message is still made from the 5.
    const HRESULT hr = result < 0 ? static_cast<HRESULT>(result) : E_FAIL;
    return Fail(hr,
                "The add-on's application load failed: " + xstrerror(static_cast<HRESULT>(result)));
  }
  return S_OK;
}

void CNQAddOn::Disconnect() {
  if (!connected_) return;
  // The host client closes while the whole add-on exists, so that forms and the sink see
  // their unloads.
  if (application_ && !application_->IsShutDown()) {
    // Nothing thrown by the shutdown may escape: it is logged, and the steps below still run.
    try {
      application_->Shutdown();
    } catch (const std::exception& e) {
      CNQLogFile::Write(NQLogLevel::kError, ProcessLogContext(), "CNQAddOn::Disconnect",
                        std::string("Shutting the host client down failed: ") + e.what());
    } catch (...) {
      CNQLogFile::Write(NQLogLevel::kError, ProcessLogContext(), "CNQAddOn::Disconnect",
                        "Shutting the host client down failed");
    }
  }
  // Called for its side effect: it stores the script's verdict while the console still exists.
  FrontEndResult();
  Release();
}

void CNQAddOn::Release() {
  // The order matters from here on. The idle hook and the listener are detached before the console
  // and the sink they lead to are destroyed, and the console goes before the script stream and the
  // application it was built on.
  if (console_) platform::SetIdleHook(nullptr);
  if (event_sink_) event_sink_->ReleaseForms();
  if (application_) application_->SetEventListener(nullptr);
  console_.reset();
  script_.reset();
  event_sink_.reset();
  application_.reset();
  company_.reset();
  if (clock_pinned_) {
    CNQDateTime::SetClock({});
    clock_pinned_ = false;
  }
  connected_ = false;
  // The log closes last, so that whatever is written during the steps above can still reach it.
  if (log_opened_) {
    CNQLogFile::Close();
    log_opened_ = false;
  }
}
