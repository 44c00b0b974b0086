// Error frames of the depreciation engine.
//
// KXStoredDeprWrite: the write frame of the stored plan and period rows around one collection
// operation. Each such operation is whole or nothing by itself (one statement, or the
// collection's own level around several), so the frame opens no level of its own: inside a
// caller's level the caller decides, and a store of many assets runs no statements for levels
// that could never take anything back. An exception is logged and gives E_FAIL. The scope's
// result is the operation's.
#pragma once

#include <functional>
#include <string>

#include "framework/business_object.h"
#include "framework/log.h"
#include "platform/hresult.h"

HRESULT KXStoredDeprWrite(CLogBase<CReturnValue<long>>& scope,
                          const std::function<HRESULT()>& operation);

// Logs the empty asset number or fiscal year of a plan or period collection and throws
// _com_error(E_INVALIDARG).
void KXRequireAssetAndYear(const std::string& scopeName, const std::string& asset,
                           const std::string& fisYear);

// Runs a computation step; a host error, a persistence error or an amount that overflows (all
// thrown) is logged in the scope ("COM error: %d/%s", "PersistenceException: %d/%s") and
// becomes the step's failure code.
HRESULT KXGuardedStep(const CLogScope& scope, const std::function<HRESULT()>& step);
