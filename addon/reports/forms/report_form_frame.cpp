/*
 * Builds placeholder maps from constant tables and runs a form's fill under the base's freeze,
 * putting the mode right before the freeze ends.
 */
#include "addon/reports/forms/report_form_frame.h"

#include <cstdint>

#include "host/ui/form.h"
#include "platform/com_error.h"

void KXAppendXmlMap(XMLMAPVECTOR& map, std::span<const KXXmlMapEntry> entries) {
  for (const KXXmlMapEntry& entry : entries)
    map.push_back({entry.symbol, static_cast<std::uint32_t>(entry.number), ""});
  map.push_back(XmlMapEnd());
}

HRESULT KXShowFrozen(CKXForm& form, const CLogScope& scope, long mode,
                     const std::function<HRESULT()>& fill,
                     const std::function<void(long)>& switchMode) {
  return KXShowFrozen(form, scope, [&]() -> long {
    const HRESULT result = fill();
    // Runs whatever result the fill returned; only an exception skips it.
    if (form.GetForm()->Mode() != mode) switchMode(mode);
    return result;
  });
}
