// What the report forms share: their placeholder maps from a table, and the showing of data
// with the host form frozen.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "addon/forms/form_base.h"
#include "framework/log.h"
#include "framework/xml_map.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"

struct KXXmlMapEntry {
  const char* symbol;
  long number;
};

// Appends the entries (symbol, number, empty text) and the end of the map.
void KXAppendXmlMap(XMLMAPVECTOR& map, std::span<const KXXmlMapEntry> entries);

// KXShowFrozen of the forms' base, whose `fill` then has `switchMode` set the mode when the
// form's differs.
HRESULT KXShowFrozen(CKXForm& form, const CLogScope& scope, long mode,
                     const std::function<HRESULT()>& fill,
                     const std::function<void(long)>& switchMode);
