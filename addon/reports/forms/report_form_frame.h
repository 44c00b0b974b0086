// What the report forms share: their placeholder maps from a table, and the showing of data
// with the host form frozen.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "framework/log.h"
#include "framework/xml_map.h"
#include "platform/hresult.h"

namespace QELtvuiCOM {
class IForm;
}

struct KXXmlMapEntry {
  const char* symbol;
  long number;
};

// Appends the entries (symbol, number, empty text) and the end of the map.
void KXAppendXmlMap(XMLMAPVECTOR& map, std::span<const KXXmlMapEntry> entries);

// Freezes the form, runs `fill` (its result is returned), has `switchMode` set the mode when the
// form's differs, logs "Exception caught!" in the scope on any exception, then unfreezes the
// form and has the host update it.
HRESULT KXShowFrozen(const std::shared_ptr<QELtvuiCOM::IForm>& form, const CLogScope& scope,
                     long mode, const std::function<HRESULT()>& fill,
                     const std::function<void(long)>& switchMode);
