/*
 * Routes each host event either to the add-on form object registered under the form's uid or, when
 * there is none, to the add-on's own sink. Handler calls go through Run, which turns exceptions
 * derived from std::exception and _com_error into log entries, so these don't reach the host. The
 * form map, the accept-events flag and the bubble flag steer the routing: a form object found in
 * the map is asked first, the heavy-job check may then stop the event, and only after that does
 * the handler run. Application events change the sink's own state as well, such as the company and
 * the window.
 */
#include "framework/event_sink.h"

#include <exception>

#include "framework/addon_form.h"
#include "framework/idispatch.h"
#include "framework/languages.h"
#include "host/data/company.h"
#include "host/ui/application.h"
#include "host/ui/form.h"
#include "host/ui/menus.h"
#include "platform/com_error.h"

namespace ui = QELtvuiCOM;

CNQEventSink::CNQEventSink(NQLogContext logContext) : log_context_(logContext) {}

CNQEventSink::~CNQEventSink() { ReleaseForms(); }

void CNQEventSink::SetDispatch(std::unique_ptr<CNQIDispatch> dispatch) {
  dispatch_ = std::move(dispatch);
  if (dispatch_) dispatch_->SetLogContext(log_context_);
}

void CNQEventSink::SetApplication(std::shared_ptr<ui::IApplication> application) {
  application_ = std::move(application);
}

void CNQEventSink::SetCompany(std::shared_ptr<QELtvbsCOM::ICompany> company) {
  company_ = std::move(company);
}

// Registering a uid that is already present replaces the entry, and the sink drops its reference
// to the earlier object.
void CNQEventSink::RegisterForm(const std::string& formUID, std::shared_ptr<CNQAddOnForm> form) {
  forms_[formUID] = std::move(form);
}

void CNQEventSink::UnregisterForm(const std::string& formUID) { forms_.erase(formUID); }

// Returns a copy of the shared_ptr, so the caller's object survives an UnregisterForm made by its
// own handler.
std::shared_ptr<CNQAddOnForm> CNQEventSink::FindForm(const std::string& formUID) const {
  auto it = forms_.find(formUID);
  return it == forms_.end() ? nullptr : it->second;
}

void CNQEventSink::ReleaseForms() {
  // Destroyed outside the map: a form's destructor may look the sink up.
  auto forms = std::move(forms_);
  // A moved-from map has no guaranteed content. Clearing it makes FindForm return null for lookups
  // made while the objects are destroyed below.
  forms_.clear();
  forms.clear();
}

CNQEventSink* CNQEventSink::Of(const ui::IApplication& application) {
  return dynamic_cast<CNQEventSink*>(application.EventListener());
}

// The return inside the try block ends the normal path, negative results included, so the refusal
// at the end is reached only after a caught exception. An after-phase caller passes null and gets
// the log entry alone.
template <class Call>
void CNQEventSink::Run(const char* name, Call&& call, bool* refuse_on_throw) const {
  std::string failure;
  try {
    const long result = call();
    if (result < 0) {
      CNQLogFile::Write(NQLogLevel::kWarning, log_context_, name,
                        "Handler returned " + xstrerror(static_cast<HRESULT>(result)));
    }
    return;
  } catch (const _com_error& e) {
    CNQLogFile::Write(NQLogLevel::kError, log_context_, name,
                      "Exception caught: " + xstrerror(e.Error()) + " " + e.Description());
    // Falls back to the text of the error code, so that the status bar message isn't blank when
    // the error carries no description.
    failure = e.Description().empty() ? xstrerror(e.Error()) : e.Description();
  } catch (const std::exception& e) {
    CNQLogFile::Write(NQLogLevel::kError, log_context_, name,
                      std::string("Exception caught: ") + e.what());
    failure = e.what();
  }
  if (refuse_on_throw) RefuseAfterThrow(*refuse_on_throw, failure);
}

void CNQEventSink::RefuseAfterThrow(bool& bubble, const std::string& failure) const {
  bubble = false;
  if (application_) application_->SetStatusBarText(failure, ui::smt_Error);
}

// True tells the caller to drop the event. With accept_events_ false, a before-phase click gives
// true and bubble false, while its after phase gives false and is delivered as usual.
bool CNQEventSink::RefuseForHeavyJob(bool before_action, bool& bubble, const char* what) const {
  if (accept_events_ || !before_action) return false;
  bubble = false;
  CNQLogFile::Write(NQLogLevel::kDebug0, log_context_, "CNQEventSink",
                    std::string(what) + " refused: a long job is running");
  return true;
}

// --- item events ----------------------------------------------------------------------------

void CNQEventSink::OnItemEvent(const std::string& form_uid, const ui::IItemEvent& event,
                               bool& bubble_event) {
  std::shared_ptr<CNQAddOnForm> form = FindForm(form_uid);
  if (!form) {
    DispatchItemEvent(event, bubble_event);
    return;
  }
  // The object may be registered before it knows its host form, so the form is attached on the
  // first event that finds it missing and before any handler runs.
  if (!form->GetForm() && application_) form->AttachHostForm(application_->Forms().Find(form_uid));
  // Unload is handled ahead of the heavy-job check, so a running job can't keep a form open or its
  // object registered.
  if (event.EventType() == ui::et_FORM_UNLOAD) {
    DeliverUnload(form_uid, form, event, bubble_event);
    return;
  }
  const bool loading = event.EventType() == ui::et_FORM_LOAD;
  if (!loading && RefuseForHeavyJob(event.BeforeAction(), bubble_event, "Item event")) return;
  DeliverItemEvent(form, event, bubble_event);
  // OnFormLoaded follows the form's own OnItemEvent for the same after-phase load, and also runs
  // when that handler threw.
  if (event.EventType() == ui::et_FORM_LOAD && !event.BeforeAction()) {
    Run("CNQAddOnForm::OnFormLoaded", [&] { return form->OnFormLoaded(); });
  }
}

void CNQEventSink::DeliverItemEvent(const std::shared_ptr<CNQAddOnForm>& form,
                                    const ui::IItemEvent& event, bool& bubble) {
  Run(
      "CNQAddOnForm::OnItemEvent", [&] { return form->OnItemEvent(event, &bubble); },
      BeforePhase(event.BeforeAction(), bubble));
}

// Each step has its own Run, so a caught failure in one doesn't skip the later ones, and the
// instance count still goes down when the event handler throws. The caller's shared_ptr keeps the
// object alive past the unregistering.
void CNQEventSink::DeliverUnload(const std::string& formUID,
                                 const std::shared_ptr<CNQAddOnForm>& form,
                                 const ui::IItemEvent& event, bool& bubble) {
  DeliverItemEvent(form, event, bubble);
  Run("CNQAddOnForm::OnUnloadForm", [&] { return form->OnUnloadForm(); });
  Run("CNQAddOnForm::DecInstanceCount", [&] { return form->DecInstanceCount(); });
  Run("CNQAddOnForm::ReleaseCaller", [&] {
    form->ReleaseCaller();
    // Run compares the result with 0, so the lambda has to supply a number.
    return 0L;
  });
  // A handler may have unregistered the uid or put another object under it. Comparing the pointers
  // leaves such a newer entry alone.
  if (FindForm(formUID) == form) UnregisterForm(formUID);
}

void CNQEventSink::DispatchItemEvent(const ui::IItemEvent& event, bool& bubble) {
  if (!dispatch_) return;
  switch (event.EventType()) {
    case ui::et_FORM_LOAD:
      if (event.BeforeAction()) {
        Run(
            "CNQIDispatch::OnItemEvent", [&] { return dispatch_->OnItemEvent(event, &bubble); },
            BeforePhase(event.BeforeAction(), bubble));
      } else {
        // No flag is passed for refusal: the form is already loaded, so a throw here is only
        // logged.
        Run("CNQIDispatch::OnFormLoad", [&] { return dispatch_->OnFormLoad(event, &bubble); });
      }
      break;
    case ui::et_FORM_UNLOAD:
      Run(
          "CNQIDispatch::OnFormUnload", [&] { return dispatch_->OnFormUnload(event, &bubble); },
          BeforePhase(event.BeforeAction(), bubble));
      break;
    default:
      Run(
          "CNQIDispatch::OnItemEvent", [&] { return dispatch_->OnItemEvent(event, &bubble); },
          BeforePhase(event.BeforeAction(), bubble));
      break;
  }
}

// --- menu, form-data and right-click events ------------------------------------------------

void CNQEventSink::OnMenuEvent(const ui::IMenuEvent& event, bool& bubble_event) {
  std::shared_ptr<CNQAddOnForm> form;
  if (application_ && ui::IMenus::IsFormMenu(event.MenuUID())) {
    // The uid comes from the active form, not from the event. If that form has no registered
    // object, the event falls through to the add-on's sink.
    if (auto active = application_->Forms().Active()) form = FindForm(active->UniqueID());
  }
  if (form) {
    if (RefuseForHeavyJob(event.BeforeAction(), bubble_event, "Menu event")) return;
    Run(
        "CNQAddOnForm::OnMenuEvent", [&] { return form->OnMenuEvent(event, &bubble_event); },
        BeforePhase(event.BeforeAction(), bubble_event));
    return;
  }
  if (dispatch_) {
    Run(
        "CNQIDispatch::OnMenuEvent", [&] { return dispatch_->OnMenuEvent(event, &bubble_event); },
        BeforePhase(event.BeforeAction(), bubble_event));
  }
}

void CNQEventSink::OnFormDataEvent(const ui::IFormDataEvent& event, bool& bubble_event) {
  if (std::shared_ptr<CNQAddOnForm> form = FindForm(event.FormUID())) {
    if (RefuseForHeavyJob(event.BeforeAction(), bubble_event, "Form-data event")) return;
    Run(
        "CNQAddOnForm::OnFormDataEvent",
        [&] { return form->OnFormDataEvent(event, &bubble_event); },
        BeforePhase(event.BeforeAction(), bubble_event));
    return;
  }
  if (dispatch_) {
    Run(
        "CNQIDispatch::OnFormDataEvent",
        [&] { return dispatch_->OnFormDataEvent(event, &bubble_event); },
        BeforePhase(event.BeforeAction(), bubble_event));
  }
}

void CNQEventSink::OnRightClickEvent(const ui::IContextMenuInfo& event, bool& bubble_event) {
  if (std::shared_ptr<CNQAddOnForm> form = FindForm(event.FormUID())) {
    if (RefuseForHeavyJob(event.BeforeAction(), bubble_event, "Right-click event")) return;
    Run(
        "CNQAddOnForm::OnRightClickEvent",
        [&] { return form->OnRightClickEvent(event, &bubble_event); },
        BeforePhase(event.BeforeAction(), bubble_event));
    return;
  }
  if (dispatch_) {
    Run(
        "CNQIDispatch::OnRightClickEvent",
        [&] { return dispatch_->OnRightClickEvent(event, &bubble_event); },
        BeforePhase(event.BeforeAction(), bubble_event));
  }
}

// --- application events ---------------------------------------------------------------------

void CNQEventSink::OnAppEvent(ui::BoAppEventTypes event_type) {
  switch (event_type) {
    case ui::aet_ShutDown:
      ApplicationUnload();
      break;
    case ui::aet_LanguageChanged:
      // The language is switched before the handler is called, so that texts it loads can already
      // follow the new one. This happens without a sink too.
      if (application_) nq::SetUserLanguage(application_->Language());
      if (dispatch_)
        Run("CNQIDispatch::OnChangeLanguage", [&] { return dispatch_->OnChangeLanguage(); });
      break;
    case ui::aet_CompanyChanged:
      ChangeCompany();
      break;
    case ui::aet_ApplicationLoad:
      break;  // Connect delivers the load with its result.
  }
}

// The handler runs first, while form objects and window still exist. IsWindow covers a handle
// already destroyed elsewhere, and the reset to null makes a repeated shut-down skip the window.
void CNQEventSink::ApplicationUnload() {
  if (dispatch_)
    Run("CNQIDispatch::OnApplicationUnload", [&] { return dispatch_->OnApplicationUnload(); });
  ReleaseForms();
  if (wnd_ && IsWindow(wnd_)) DestroyWindow(wnd_);
  wnd_ = nullptr;
}

void CNQEventSink::ChangeCompany() {
  if (!application_) return;
  const std::string& database = application_->Company().DatabaseName;
  // An empty name or an unchanged database keeps the open company, yet the sink is still notified
  // below.
  if (!database.empty() && (!company_ || company_->Path() != database)) {
    try {
      // The current company's user carries over to the new database; the UI company's user serves
      // only when none was open.
      const std::string user = company_ ? company_->UserName() : application_->Company().UserName;
      company_ = QELtvbsCOM::ICompany::Open(database, user);
      if (server_date_for_testing_ != 0)
        company_->SetServerDateTimeForTesting(server_date_for_testing_);
    } catch (const _com_error& e) {
      CNQLogFile::Write(NQLogLevel::kError, log_context_, "CNQEventSink::OnAppEvent",
                        "Cannot open company database '" + database + "': " + e.Description());
      // When Open throws, the assignment hasn't happened: the previous company stays current and
      // the sink isn't told of a change.
      return;
    }
  }
  if (dispatch_)
    Run("CNQIDispatch::OnChangeCompany", [&] { return dispatch_->OnChangeCompany(company_); });
}
