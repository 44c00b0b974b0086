// What the add-on's list forms share: their user data sources by number, a frozen form while
// it is filled, and the texts of the string tables in the user's language.
#pragma once

#include <memory>
#include <string>

#include "addon/base/messages.h"
#include "framework/addon_form.h"
#include "framework/languages.h"
#include "framework/nq_bstr.h"
#include "host/ui/fwd.h"

// The form's user data source whose uid is the number's decimal text; throws _com_error when
// the form has none.
std::shared_ptr<QELtvuiCOM::IUserDataSource> KXUserSource(const CNQAddOnForm& form, long number);

// Freezes the host form for its life; unfreezes and redraws the form at its end, on every path.
class CKXFrozenForm {
 public:
  explicit CKXFrozenForm(const CNQAddOnForm& form);
  ~CKXFrozenForm();
  CKXFrozenForm(const CKXFrozenForm&) = delete;
  CKXFrozenForm& operator=(const CKXFrozenForm&) = delete;

 private:
  std::shared_ptr<QELtvuiCOM::IForm> form_;
};

// Sets the host form's mode when it differs.
void KXSwitchFormMode(const CNQAddOnForm& form, long mode);

// A two-button question (OK / Cancel unless other texts are given); true for the first button.
bool KXAskUser(const CNQAddOnForm& form, const std::string& text, long firstButton = kxmsg::kOk,
               long secondButton = kxmsg::kCancel);
// A box with the one button "OK".
void KXTellUser(const CNQAddOnForm& form, const std::string& text);

// A string-table text in the user's language with its placeholders filled.
template <class... Args>
std::string KXFormText(long id, const Args&... args) {
  CNQBSTR text;
  text.Format(nq::UserLanguage(), id, args...);
  return text.str();
}
