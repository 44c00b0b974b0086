/*
 * Runs operations under an exception guard that logs what they throw in the caller's scope and
 * turns it into an HRESULT. The key check instead reports by throwing, so its caller has to catch.
 */
#include "addon/depreciation/depr_errors.h"

#include "addon/base/common.h"
#include "addon/base/transaction_frame.h"
#include "platform/com_error.h"

HRESULT KXStoredDeprWrite(CLogBase<CReturnValue<long>>& scope,
                          const std::function<HRESULT()>& operation) {
  const KXErrorMapping mapError = [](const CLogScope& scope) -> HRESULT {
    try {
      // The mapper's code is dropped, so an exception in a write gives E_FAIL, whereas
      // KXGuardedStep passes that code on.
      KXMapDataErrors(scope);
    } catch (...) {
      scope.LogError("Unknown error!");
    }
    return E_FAIL;
  };
  return scope.SetReturnValue(KXGuard(scope, mapError, operation));
}

void KXRequireAssetAndYear(const std::string& scopeName, const std::string& asset,
                           const std::string& fisYear) {
  if (!asset.empty() && !fisYear.empty()) return;
  CLogBase<CReturnValue<void>> scope(scopeName, GetLogContext(), false);
  scope.LogError("Asset Number or Fiscal Year not specified! (Asset='%s', FisYear='%s'", asset,
                 fisYear);
  throw _com_error(E_INVALIDARG);
}

HRESULT KXGuardedStep(const CLogScope& scope, const std::function<HRESULT()>& step) {
  return KXGuard(scope, KXMapDataErrors, step);
}
