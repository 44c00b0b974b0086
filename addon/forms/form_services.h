// What a form of the add-on needs of the add-on object: the add-on it belongs to, the one
// route of its status-bar messages and what its long jobs need (the heavy-job flag and the
// window they post to). The add-on object implements it and its form table hands
// it to each form it makes; a form made without one (a test, a tool) gets the standalone
// services, which show the status bar through the host alone.
#pragma once

#include <memory>
#include <string>

#include "addon/base/status_bar.h"
#include "framework/printf_format.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/windows.h"

class CNQAddOn;
class CLogScope;
class _com_error;

class IKXFormServices {
 public:
  using ApplicationPtr = std::shared_ptr<QELtvuiCOM::IApplication>;
  using CompanyPtr = std::shared_ptr<QELtvbsCOM::ICompany>;

  virtual ~IKXFormServices() = default;

  // The add-on object the forms belong to; null for the standalone services.
  virtual CNQAddOn* FormAddOn() = 0;

  // Long jobs (addon/forms/long_job.h): while one runs, the hub and the add-on's forms refuse
  // the user's events. The standalone services are never busy and have no window.
  virtual bool IsHeavyJob() const { return false; }
  virtual void SetHeavyJob(bool /*heavy*/) {}
  // The window a job posts its deferred work to (RunOnMainThread); null: the work runs at once.
  virtual HWND JobWindow() { return nullptr; }

  // The one route of the add-on's status-bar messages (through the host, addon/base/status_bar.h);
  // each gives the host's result.
  // "<id>: <text of the id in the user's language>" of the type, formatted with the arguments.
  virtual long ShowStatusBarMessage(const ApplicationPtr& application, KXStatusBarType type,
                                    long id, nq::FormatArgs args);
  // "<id>: <text>" of the type.
  virtual long ShowStatusBarText(const ApplicationPtr& application, KXStatusBarType type, long id,
                                 const std::string& text);
  // The text as it stands, as an error.
  virtual long ShowStatusBarError(const ApplicationPtr& application, const std::string& text);

  template <class... Args>
  long StatusBarError(const ApplicationPtr& application, long id, const Args&... args) {
    return ShowStatusBarMessage(application, KXStatusBarType::error, id,
                                nq::PackedArgs({nq::FormatArg(args)...}));
  }
  template <class... Args>
  long StatusBarWarning(const ApplicationPtr& application, long id, const Args&... args) {
    return ShowStatusBarMessage(application, KXStatusBarType::warning, id,
                                nq::PackedArgs({nq::FormatArg(args)...}));
  }
  template <class... Args>
  long StatusBarSuccess(const ApplicationPtr& application, long id, const Args&... args) {
    return ShowStatusBarMessage(application, KXStatusBarType::success, id,
                                nq::PackedArgs({nq::FormatArg(args)...}));
  }
  long StatusBarErrorText(const ApplicationPtr& application, long id, const std::string& text) {
    return ShowStatusBarText(application, KXStatusBarType::error, id, text);
  }
  // "<id>: <text of the id>: <reason>" as an error (without a reason, the text alone).
  long StatusBarErrorWithReason(const ApplicationPtr& application, long id,
                                const std::string& reason);
  long StatusBarSuccessText(const ApplicationPtr& application, long id, const std::string& text) {
    return ShowStatusBarText(application, KXStatusBarType::success, id, text);
  }
  // A write of the form that failed, said so that the user can act on it. When the company
  // refused it as read-only (25193) or busy with another user's write (25192), that refusal
  // with its id takes the place of the reason: "<id>: <form's text>: <refusal id>: <refusal>",
  // or the refusal alone for a form without a failure text of its own; else
  // "<id>: <form's text>: <reason>" (an empty part left out). A form whose failure text has no
  // id gives it as `text` (StatusBarWriteFailure).
  template <class... Args>
  long StatusBarWriteError(const ApplicationPtr& application, const CompanyPtr& company, long id,
                           const Args&... args) {
    return ShowWriteFailure(
        application, company, id,
        KXFormatInUserLanguage(application, id, nq::PackedArgs({nq::FormatArg(args)...})), "");
  }
  long StatusBarWriteErrorWithReason(const ApplicationPtr& application, const CompanyPtr& company,
                                     long id, const std::string& reason) {
    return ShowWriteFailure(application, company, id,
                            KXFormatInUserLanguage(application, id, nq::PackedArgs({})), reason);
  }
  long StatusBarWriteFailure(const ApplicationPtr& application, const CompanyPtr& company,
                             const std::string& text, const std::string& reason) {
    return ShowWriteFailure(application, company, 0, text, reason);
  }
  // An entry the form took: an error still on the bar (a refusal of an earlier entry or save)
  // no longer stands, and the bar is emptied; other texts stay.
  void ForgetShownError(const ApplicationPtr& application);
  // A form whose data could not be shown says so: "Exception caught!" in the scope's log with the
  // reason, and 21690 with the reason as an error (when there is an application); the failure's
  // code.
  long ShowFailure(const ApplicationPtr& application, const CLogScope& scope,
                   const _com_error& failure);

 private:
  long ShowWriteFailure(const ApplicationPtr& application, const CompanyPtr& company, long id,
                        const std::string& text, const std::string& reason);
};

// The status bar through the host, and no add-on object.
IKXFormServices& KXStandaloneFormServices();

// The services, or the standalone ones for null.
inline IKXFormServices& KXFormServicesOr(IKXFormServices* services) {
  return services ? *services : KXStandaloneFormServices();
}
