// CNQAddOn: the base of the add-on object. It connects the add-on to the host client and
// the company database and keeps the framework's event sink (CNQEventSink), the object
// that routes the host's events.
//
// Connect, in this order (the connection string: framework/connection_string.h):
//   1. read the connection string; an error (unknown key, ...) fails with E_INVALIDARG;
//   2. open the log file named by the Log key at the LogLevel threshold (a string that cannot
//      be read is logged only there, when it named one before its fault);
//   3. open the company database with the user: a missing file fails with
//      NQ_E_COMPANY_NOT_FOUND, a file the host cannot open with the host's code; without a
//      Log key the log is then "<company file>.log" (a file that is no company gets none);
//   4. start the host client (language and UI company from the connection and the company)
//      with its console as front end: the Script key's file, else the terminal; the console
//      becomes the message queue's idle hook, so the add-on's message loop runs it; a script
//      that cannot be read fails with NQ_E_SCRIPT_NOT_FOUND;
//   5. register the event sink as the host's listener and ask the add-on for its sink
//      (CreateEventSink; null leaves the add-on without one);
//   6. deliver OnApplicationLoad (application, company): a negative result is Connect's
//      result, a positive one becomes E_FAIL, a host error thrown from it gives its code.
// A failure undoes steps 3 to 5, keeps its reason (GetConnectErrorText; with the log's name
// when one is open), writes it to the log and shows it in a message box without owner; Connect
// returns the code and does not throw. Connect returns S_OK on success. The connection string
// itself is never logged.
//
// When the console's input ends, the host client shuts down: the framework delivers
// OnApplicationUnload and destroys the hidden window given by SetWndHandle, so the add-on's
// message loop ends. FrontEndResult then tells whether the script passed.
//
// Disconnect ends the connection while the whole add-on object still exists: a host client
// still running shuts down (its forms close, form objects and the sink see their unloads,
// the sink OnApplicationUnload, the hidden window is destroyed), then the framework lets go
// of the sink, the host client, the company and the log. The process entry calls it before
// it deletes the add-on object (or a derived class calls it from its own destructor), so
// that unload handlers may use the derived add-on. The base destructor only calls it as a
// last resort, with a warning in the log: by then the derived part is gone.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "framework/connection_string.h"
#include "framework/event_sink.h"
#include "framework/idispatch.h"
#include "framework/resource_loader.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"
#include "platform/windows.h"

namespace host::console {
class Console;
}

// The framework's connection failures: no company file, no script file.
constexpr HRESULT NQ_E_COMPANY_NOT_FOUND = HRESULT_ERROR_FILE_NOT_FOUND;
constexpr HRESULT NQ_E_SCRIPT_NOT_FOUND = HRESULT_ERROR_PATH_NOT_FOUND;

class CNQAddOn {
 public:
  // The connection string, the add-on's prefix ("KX") and a third text (unused, empty).
  CNQAddOn(std::string connectionString, std::string prefix, std::string third = {});
  virtual ~CNQAddOn();
  CNQAddOn(const CNQAddOn&) = delete;
  CNQAddOn& operator=(const CNQAddOn&) = delete;

  // The add-on's event sink; null when it has none (the framework then only routes events
  // of add-on forms).
  virtual std::unique_ptr<CNQIDispatch> CreateEventSink();
  // The loader of the add-on's resources (forms, menus, database definitions).
  virtual CNQResourceLoader* GetResourceLoader();

  // Whether the company is taken over from the host client's own connection. The stand-in
  // host has no connection of its own: the company named in the connection string is opened
  // either way.
  void SetConnectionViaUI(bool viaUI) { connection_via_ui_ = viaUI; }
  bool GetConnectionViaUI() const { return connection_via_ui_; }

  // Whether a failed Connect shows its reason in a message box (on by default); an add-on
  // that shows its own box switches it off (the log line stays).
  void SetConnectErrorBox(bool show) { connect_error_box_ = show; }

  // See the file comment. The argument is reserved (0).
  HRESULT Connect(long reserved = 0);
  bool IsConnected() const { return connected_; }
  // See the file comment. Does nothing when not connected; never throws.
  void Disconnect();
  // The reason of the last failed Connect ("" after a success).
  const std::string& GetConnectErrorText() const { return connect_error_; }

  // The add-on's hidden window, kept for the job forms (GetEventSink()->GetWndHandle());
  // destroyed by the framework when the host client shuts down.
  void SetWndHandle(HWND wnd);
  // The framework's object (null before Connect): window handle, logging context, the
  // accept-events flag of SetHeavyJob, the routing of events.
  CNQEventSink* GetEventSink() const { return event_sink_.get(); }

  const std::string& GetPrefix() const { return prefix_; }
  // The host client's front end (null before Connect and after Disconnect); the process entry
  // adds commands of its own to it.
  host::console::Console* GetConsole() const { return console_.get(); }
  const CNQConnectionSettings& GetConnectionSettings() const { return settings_; }
  const std::shared_ptr<QELtvuiCOM::IApplication>& GetApplication() const { return application_; }
  // The company of the connection (after a company change, the new one).
  std::shared_ptr<QELtvbsCOM::ICompany> GetCompany() const;
  // The console's verdict once its input has ended: 0 when the script passed (or there was
  // none), 1 when it failed; 0 before. Disconnect keeps the verdict.
  int FrontEndResult();

 private:
  HRESULT Fail(HRESULT hr, const std::string& text);
  HRESULT ReadConnectionString();
  void OpenLog();
  // " (see the log <file>)" while a log is open, else empty.
  std::string SeeTheLog() const;
  HRESULT OpenCompany();
  // A script's Today: the framework clock and the data company's server date give that day.
  void PinToday();
  HRESULT StartHostClient();
  HRESULT LoadApplication();
  // Lets go of everything Connect took (no events are delivered).
  void Release();

  std::string connection_string_;
  std::string prefix_;
  std::string third_;
  bool connection_via_ui_ = true;
  bool connect_error_box_ = true;
  HWND wnd_ = nullptr;
  bool connected_ = false;
  bool log_opened_ = false;
  bool clock_pinned_ = false;
  std::string log_path_;
  std::string connect_error_;
  CNQConnectionSettings settings_;
  CNQResourceLoader default_loader_;
  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::unique_ptr<std::istream> script_;
  std::unique_ptr<host::console::Console> console_;
  std::optional<int> front_end_result_;  // kept once the host client has shut down
  std::unique_ptr<CNQEventSink> event_sink_;
};
