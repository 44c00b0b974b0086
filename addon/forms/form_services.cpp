#include "addon/forms/form_services.h"

#include "framework/util.h"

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
  return StatusBarErrorText(application, id, reason.empty() ? text : text + ": " + reason);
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
