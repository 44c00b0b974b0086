/*
 * Gives forms guarded access to their host form: data sources, freezing, mode and message boxes.
 * Apart from KXUserSource, which throws, the helpers do nothing, or answer no, when the form or
 * the application is absent.
 */
#include "addon/forms/form_sources.h"

#include "addon/base/messages.h"
#include "host/ui/application.h"
#include "host/ui/data_sources.h"
#include "host/ui/form.h"
#include "platform/com_error.h"

namespace {

// A button's caption in the user's language.
std::string ButtonText(long id) {
  CNQBSTR text;
  text.LoadStringW(id, nq::UserLanguage());
  return text.str();
}

}  // namespace

std::shared_ptr<QELtvuiCOM::IUserDataSource> KXUserSource(const CNQAddOnForm& form, long number) {
  if (!form.GetForm()) throw _com_error(E_FAIL, "The form is not open");
  return form.GetForm()->DataSources().UserDataSources().Item(std::to_string(number));
}

CKXFrozenForm::CKXFrozenForm(const CNQAddOnForm& form) : form_(form.GetForm()) {
  if (form_) form_->Freeze(true);
}

CKXFrozenForm::~CKXFrozenForm() {
  // The form may have been closed while it was frozen; a closed one is neither unfrozen nor
  // redrawn.
  if (!form_ || !form_->IsOpen()) return;
  form_->Freeze(false);
  form_->Update();
}

void KXSwitchFormMode(const CNQAddOnForm& form, long mode) {
  if (form.GetForm() && form.GetForm()->Mode() != mode)
    form.GetForm()->SetMode(static_cast<int>(mode));
}

bool KXAskUser(const CNQAddOnForm& form, const std::string& text, long firstButton,
               long secondButton) {
  // Without an application nobody can answer, so the question counts as declined and the caller
  // must not go ahead.
  if (!form.GetApplication()) return false;
  return form.GetApplication()->MessageBox(text, 1, ButtonText(firstButton), ButtonText(secondButton),
                                           "") == 1;
}

void KXTellUser(const CNQAddOnForm& form, const std::string& text) {
  if (form.GetApplication())
    form.GetApplication()->MessageBox(text, 1, ButtonText(kxmsg::kOk), "", "");
}
