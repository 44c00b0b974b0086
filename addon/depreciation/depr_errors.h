// Error frames of the depreciation engine.
//
// KXStoredDeprWrite: the write frame of the stored plan and period rows: one transaction of the
// business object around one collection operation. A failed start writes nothing ("TransactionStart
// failed!"); a negative result or any exception rolls back and gives E_FAIL for an exception; a
// failed commit is logged. The scope's result is the operation's.
#pragma once

#include <functional>
#include <string>

#include "framework/business_object.h"
#include "framework/log.h"
#include "platform/hresult.h"

HRESULT KXStoredDeprWrite(Persistence::CNQBusinessObject& object,
                          CLogBase<CReturnValue<long>>& scope,
                          const std::function<HRESULT()>& operation);

// Logs the empty asset number or fiscal year of a plan or period collection and throws
// _com_error(E_INVALIDARG).
void KXRequireAssetAndYear(const std::string& scopeName, const std::string& asset,
                           const std::string& fisYear);

// Runs a computation step; a host error, a persistence error or an amount that overflows (all
// thrown) is logged in the scope ("COM error: %d/%s", "PersistenceException: %d/%s") and
// becomes the step's failure code.
HRESULT KXGuardedStep(const CLogScope& scope, const std::function<HRESULT()>& step);
