#include "addon/forms/form_base.h"

#include "framework/log.h"
#include "host/ui/form.h"
#include "platform/com_error.h"

long KXShowFrozen(CKXForm& form, const CLogScope& scope, const std::function<long()>& show) {
  const std::shared_ptr<QELtvuiCOM::IForm> host = form.GetForm();
  long result = 0;
  host->Freeze(true);
  try {
    result = show();
  } catch (const _com_error& e) {
    result = form.Services().ShowFailure(host->ApplicationOrNull(), scope, e);
  } catch (...) {
    scope.LogError("Exception caught!");
    result = E_FAIL;
  }
  host->Freeze(false);
  host->Update();
  return result;
}
