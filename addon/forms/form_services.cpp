/*
 * Carries a form's messages to the host's status bar and composes the longer failure texts from a
 * string-table text, a reason and the company's refusal. The composing methods end in the virtual
 * Show methods, so an implementation that overrides those receives their output as well. Forms
 * without an add-on object share one fallback instance that keeps the default behaviour.
 */
#include "addon/forms/form_services.h"

#include "addon/base/messages.h"
#include "addon/base/transaction_frame.h"
#include "framework/log.h"
#include "framework/util.h"
#include "host/ui/application.h"
#include "platform/com_error.h"

long IKXFormServices::ShowStatusBarMessage(const ApplicationPtr& application, KXStatusBarType type,
                                           long id, nq::FormatArgs args) {
  return KXShowStatusBarMessage(application, type, id, args);
}

long IKXFormServices::ShowStatusBarText(const ApplicationPtr& application, KXStatusBarType type,
                                        long id, const std::string& text) {
  return KXShowStatusBarText(application, type, id, text);
}

long IKXFormServices::ShowStatusBarError(const ApplicationPtr& application,
                                         const std::string& text) {
  return CNQUtil::SetStatusBarMessage(application, static_cast<long>(KXStatusBarType::error), text);
}

long IKXFormServices::StatusBarErrorWithReason(const ApplicationPtr& application, long id,
                                               const std::string& reason) {
  const std::string text = KXFormatInUserLanguage(application, id, nq::PackedArgs({}));
  // With the text "Not saved" and the reason "Locked" the bar shows "Not saved: Locked" after the
  // id; an empty reason leaves no dangling colon.
  return StatusBarErrorText(application, id, reason.empty() ? text : text + ": " + reason);
}

long IKXFormServices::ShowWriteFailure(const ApplicationPtr& application, const CompanyPtr& company,
                                       long id, const std::string& text,
                                       const std::string& reason) {
  const auto refusal = company ? KXReadCompanyRefusal(*company) : std::nullopt;
  // The refusal stands alone under its own id only when the form gave neither an id nor a text;
  // otherwise it is left to KXWriteFailureText to join the parts.
  if (refusal && id == 0 && text.empty())
    return StatusBarErrorText(application, refusal->id, refusal->text);
  const std::string said = KXWriteFailureText(company.get(), text, reason);
  return id == 0 ? ShowStatusBarError(application, said)
                 : StatusBarErrorText(application, id, said);
}

void IKXFormServices::ForgetShownError(const ApplicationPtr& application) {
  if (!application) return;
  // Only an error is wiped, so a success or warning shown since then stays readable.
  if (application->GetStatusBar().Last().type != QELtvuiCOM::smt_Error) return;
  CNQUtil::SetStatusBarMessage(application, QELtvuiCOM::smt_None, "");
}

long IKXFormServices::ShowFailure(const ApplicationPtr& application, const CLogScope& scope,
                                  const _com_error& failure) {
  // A COM error may carry no description; the message for its code then serves as the reason.
  const std::string reason =
      failure.Description().empty() ? failure.ErrorMessage() : failure.Description();
  scope.LogError("Exception caught! %s", reason);
  if (application) StatusBarError(application, kxmsg::kFormNotShownCompletely, reason);
  return failure.Error();
}

namespace {

class CKXStandaloneFormServices final : public IKXFormServices {
 public:
  CNQAddOn* FormAddOn() override { return nullptr; }
};

}  // namespace

IKXFormServices& KXStandaloneFormServices() {
  static CKXStandaloneFormServices services;
  return services;
}
