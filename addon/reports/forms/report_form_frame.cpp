#include "addon/reports/forms/report_form_frame.h"

#include <cstdint>

#include "addon/base/status_bar.h"
#include "host/ui/form.h"
#include "platform/com_error.h"

void KXAppendXmlMap(XMLMAPVECTOR& map, std::span<const KXXmlMapEntry> entries) {
  for (const KXXmlMapEntry& entry : entries)
    map.push_back({entry.symbol, static_cast<std::uint32_t>(entry.number), ""});
  map.push_back(XmlMapEnd());
}

HRESULT KXShowFrozen(const std::shared_ptr<QELtvuiCOM::IForm>& form, const CLogScope& scope,
                     long mode, const std::function<HRESULT()>& fill,
                     const std::function<void(long)>& switchMode) {
  HRESULT result = S_OK;
  form->Freeze(true);
  try {
    result = fill();
    if (form->Mode() != mode) switchMode(mode);
  } catch (const _com_error& e) {
    result = KXReportShowFailure(form->ApplicationOrNull(), scope, e);
  } catch (...) {
    scope.LogError("Exception caught!");
  }
  form->Freeze(false);
  form->Update();
  return result;
}
