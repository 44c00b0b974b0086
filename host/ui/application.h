// The host client's application object: language, UI company, status bar, message boxes,
// forms and menus, batch XML actions, and the delivery of events to the one listener.
//
// Create it with IApplication::Create(); forms and items keep a weak reference to it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/data/company.h"
#include "host/ui/events.h"
#include "host/ui/front_end.h"
#include "host/ui/status_bar.h"
#include "host/ui/ui_enums.h"

namespace QELtvuiCOM {

class IForm;
class IForms;
class IMenus;
class EventRules;
using IFormPtr = std::shared_ptr<IForm>;

// The company the client is logged on to, as the UI sees it.
class IUICompany {
 public:
  std::string Name;
  std::string CountryCode;  // as the company has it ("DE", "CA"; case kept)
  std::string UserName;
  std::string DatabaseName;
  // Server date "YYYYMMDD" and time "HHMM"; empty means the local clock.
  std::string ServerDate;
  std::string ServerTime;
  // How the company shows dates and numbers (values typed by the user are checked with it).
  QELtvbsCOM::DisplayFormats Formats;

  // The text of the UI company: its country code.
  const std::string& Text() const { return CountryCode; }
  std::string GetServerDate() const;
  std::string GetServerTime() const;
};

class IApplication : public std::enable_shared_from_this<IApplication> {
 public:
  static std::shared_ptr<IApplication> Create();
  ~IApplication();
  IApplication(const IApplication&) = delete;
  IApplication& operator=(const IApplication&) = delete;

  // --- language and company -----------------------------------------------------------
  int Language() const { return language_; }
  // Sets the language; raises aet_LanguageChanged when it differs.
  void SetLanguage(int language);
  const IUICompany& Company() const { return company_; }
  // Sets the UI company; raises aet_CompanyChanged when `raise_event`.
  void SetCompany(IUICompany company, bool raise_event = true);
  // The logging context the host client hands to add-ons for their logging scopes: its
  // process id, the same for the application's whole life.
  long LogContext() const { return log_context_; }

  // --- status bar -------------------------------------------------------------------------
  void SetStatusBarText(const std::string& text, BoStatusBarMessageType type);
  // The host's "SetStatusBarMessage" (text, seconds, is error): error or warning type.
  void SetStatusBarMessage(const std::string& text, int seconds = 10, bool is_error = true);
  StatusBar& GetStatusBar() { return status_bar_; }
  const StatusBar& GetStatusBar() const { return status_bar_; }
  // Starts the status-bar progress bar; throws when one is running.
  std::shared_ptr<IProgressBar> CreateProgressBar(const std::string& text, int maximum,
                                                  bool stoppable);
  // The running progress bar, or null.
  std::shared_ptr<IProgressBar> ActiveProgressBar() const;

  // --- message boxes --------------------------------------------------------------------
  // Shows a modal box answered by the front end's handler; returns the 1-based number of the
  // pressed button (0 when closed without one). Empty button texts drop buttons; with none
  // given the box has one "OK" button. Without a handler the default button is the answer.
  // Throws E_INVALIDARG when the default button is not one of the buttons.
  int MessageBox(const std::string& text, int default_button = 1, const std::string& button1 = "Ok",
                 const std::string& button2 = "", const std::string& button3 = "");
  void SetMessageBoxHandler(MessageBoxHandler handler) {
    message_box_handler_ = std::move(handler);
  }

  // --- forms and menus ------------------------------------------------------------------
  IForms& Forms() { return *forms_; }
  const IForms& Forms() const { return *forms_; }
  IMenus& Menus() { return *menus_; }
  const IMenus& Menus() const { return *menus_; }
  // The active form; throws when no form is open.
  IFormPtr ActiveForm() const;
  // The active form or null.
  IFormPtr ActiveFormOrNull() const;

  // Runs a batch of XML actions: `Application/Menus/action` (add, remove) and
  // `Application/forms/action` (add, update). The whole batch is checked before anything is
  // done; an error throws and leaves everything as it was.
  void LoadBatchActions(const std::string& xml);

  // Moves the cursor as the keys would; only "{TAB}" and "{ENTER}" are known.
  void SendKeys(const std::string& keys);
  // Activates a menu entry as a user's click on it (menu events before and after).
  void ActivateMenuItem(const std::string& menu_uid);

  // --- events ---------------------------------------------------------------------------
  // The one listener (not owned); null removes it.
  void SetEventListener(IEventListener* listener) { listener_ = listener; }
  IEventListener* EventListener() const { return listener_; }
  // Sends aet_ApplicationLoad to the listener.
  void RaiseApplicationLoad();
  // The host client closes: closes every form (close and unload events, not cancellable)
  // and sends aet_ShutDown. Later calls do nothing.
  void Shutdown();
  bool IsShutDown() const { return shut_down_; }

  // The front end's change observer (one).
  void SetObserver(UiObserver observer) { observer_ = std::move(observer); }
  void Notify(const UiChange& change) const;

  // The last link the host itself followed: linked object type and key ("" when none).
  struct LinkFollowed {
    int object_type = 0;
    std::string key;
  };
  const LinkFollowed& LastLinkFollowed() const { return last_link_; }

  // Engine internals.
  EventRules& Rules() { return *rules_; }
  void SetLastLinkFollowed(LinkFollowed link) { last_link_ = std::move(link); }

 private:
  IApplication();
  void Init();

  int language_ = ln_English;
  long log_context_ = 0;
  IUICompany company_;
  StatusBar status_bar_;
  std::shared_ptr<IProgressBar> progress_bar_;
  MessageBoxHandler message_box_handler_;
  UiObserver observer_;
  IEventListener* listener_ = nullptr;
  std::unique_ptr<IForms> forms_;
  std::unique_ptr<IMenus> menus_;
  std::unique_ptr<EventRules> rules_;
  LinkFollowed last_link_;
  bool shut_down_ = false;
};

using IApplicationPtr = std::shared_ptr<IApplication>;

}  // namespace QELtvuiCOM
