// CNQEventSink: the framework's object inside the add-on (CNQAddOn::GetEventSink). It is the
// host application's one event listener and routes every event:
//
//   item events (also form events 16-22), form-data and right-click events
//       of a form that has an add-on form object  -> that object (CNQAddOnForm)
//       of any other form                         -> the add-on's sink (CNQIDispatch):
//                                                    load (after the host loaded the form, so
//                                                    its items exist) -> OnFormLoad, unload ->
//                                                    OnFormUnload, others (the load's before
//                                                    phase too) -> OnItemEvent /
//                                                    OnFormDataEvent / OnRightClickEvent
//   menu events of the host's form menus (1280-1299, 772, 519, 520) while an add-on form is
//       active                                    -> that form's object
//   every other menu event                        -> the add-on's sink
//   language change -> OnChangeLanguage; company change -> OnChangeCompany (the company named
//       by the UI company's database is opened when it differs from the current one);
//   shut-down -> OnApplicationUnload, then the hidden window is destroyed so that the
//       add-on's message loop ends.
//
// Form objects are shared_ptr-owned; the sink keeps each one from CreateForm / InitForm until
// its host form unloads (OnUnloadForm and DecInstanceCount are called, then the sink lets go).
// While an event is delivered the sink holds a reference, so an object that closes its own
// form inside a handler lives until the handler returns.
//
// The accept-events flag (SetHeavyJob of the add-on sets it to false while a long job runs):
// while it is false, events of add-on forms in the before phase are refused (bubble false,
// not delivered): a user's clicks, keys, menus and closing. After-phase events, the loading
// and unloading of forms (a job opens and closes its progress form) and the add-on's sink are
// not affected (the sink refuses what it must itself).
//
// Results of the handlers: a negative result is logged as a warning; an exception a handler
// throws is caught and logged. In the before phase the exception also refuses the host's
// action (bubble false) and shows its text as an error in the status bar; in the after phase
// the bubble flag stays as the handler left it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/log.h"
#include "host/data/fwd.h"
#include "host/ui/events.h"
#include "host/ui/fwd.h"
#include "platform/windows.h"

class CNQIDispatch;
class CNQAddOnForm;

class CNQEventSink : public QELtvuiCOM::IEventListener {
 public:
  explicit CNQEventSink(NQLogContext logContext);
  ~CNQEventSink() override;
  CNQEventSink(const CNQEventSink&) = delete;
  CNQEventSink& operator=(const CNQEventSink&) = delete;

  // The add-on's sink (may be none); the event sink owns it.
  void SetDispatch(std::unique_ptr<CNQIDispatch> dispatch);
  CNQIDispatch* GetDispatch() const { return dispatch_.get(); }

  void SetApplication(std::shared_ptr<QELtvuiCOM::IApplication> application);
  const std::shared_ptr<QELtvuiCOM::IApplication>& GetApplication() const { return application_; }
  void SetCompany(std::shared_ptr<QELtvbsCOM::ICompany> company);
  const std::shared_ptr<QELtvbsCOM::ICompany>& GetCompany() const { return company_; }
  // The server date (OLE date) a script pinned; a company opened on a company change gets it
  // too (0: the real clock).
  void SetServerDateForTesting(double oleDate) { server_date_for_testing_ = oleDate; }

  // The add-on's hidden window (CNQAddOn::SetWndHandle); null until set.
  HWND GetWndHandle() const { return wnd_; }
  void SetWndHandle(HWND wnd) { wnd_ = wnd; }

  // The logging context of the add-on's scopes (the process id).
  NQLogContext GetLogContext() const { return log_context_; }

  // The one-byte flag that SetHeavyJob sets to the opposite of "heavy job running".
  bool AcceptsEvents() const { return accept_events_; }
  void SetAcceptEvents(bool accept) { accept_events_ = accept; }

  // Form objects by host form uid.
  void RegisterForm(const std::string& formUID, std::shared_ptr<CNQAddOnForm> form);
  void UnregisterForm(const std::string& formUID);
  std::shared_ptr<CNQAddOnForm> FindForm(const std::string& formUID) const;
  std::size_t FormCount() const { return forms_.size(); }
  // Lets go of every form object (the host's forms stay as they are).
  void ReleaseForms();

  // The sink that routes the events of an application, or null when its listener is none.
  static CNQEventSink* Of(const QELtvuiCOM::IApplication& application);

  // --- QELtvuiCOM::IEventListener -------------------------------------------------------
  void OnItemEvent(const std::string& form_uid, const QELtvuiCOM::IItemEvent& event,
                   bool& bubble_event) override;
  void OnMenuEvent(const QELtvuiCOM::IMenuEvent& event, bool& bubble_event) override;
  void OnFormDataEvent(const QELtvuiCOM::IFormDataEvent& event, bool& bubble_event) override;
  void OnRightClickEvent(const QELtvuiCOM::IContextMenuInfo& event, bool& bubble_event) override;
  void OnAppEvent(QELtvuiCOM::BoAppEventTypes event_type) override;

 private:
  void DeliverItemEvent(const std::shared_ptr<CNQAddOnForm>& form,
                        const QELtvuiCOM::IItemEvent& event, bool& bubble);
  void DeliverUnload(const std::string& formUID, const std::shared_ptr<CNQAddOnForm>& form,
                     const QELtvuiCOM::IItemEvent& event, bool& bubble);
  void DispatchItemEvent(const QELtvuiCOM::IItemEvent& event, bool& bubble);
  bool RefuseForHeavyJob(bool before_action, bool& bubble, const char* what) const;
  void ApplicationUnload();
  void ChangeCompany();
  // Runs a handler: logs a negative result and catches what it throws. When refuse_on_throw
  // is given (a before-phase event's bubble flag), a throw refuses the host's action.
  template <class Call>
  void Run(const char* name, Call&& call, bool* refuse_on_throw = nullptr) const;
  void RefuseAfterThrow(bool& bubble, const std::string& failure) const;
  static bool* BeforePhase(bool before_action, bool& bubble) {
    return before_action ? &bubble : nullptr;
  }

  NQLogContext log_context_;
  std::unique_ptr<CNQIDispatch> dispatch_;
  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  double server_date_for_testing_ = 0;
  HWND wnd_ = nullptr;
  bool accept_events_ = true;
  std::map<std::string, std::shared_ptr<CNQAddOnForm>> forms_;
};
