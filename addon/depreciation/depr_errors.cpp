#include "addon/depreciation/depr_errors.h"

#include "addon/base/common.h"
#include "framework/persistence_exception.h"
#include "platform/com_error.h"

namespace {

std::string ComErrorText(const _com_error& error) {
  return error.Description().empty() ? error.ErrorMessage() : error.Description();
}

}  // namespace

HRESULT KXStoredDeprWrite(Persistence::CNQBusinessObject& object,
                          CLogBase<CReturnValue<long>>& scope,
                          const std::function<HRESULT()>& operation) {
  HRESULT result = object.TransactionStart();
  if (FAILED(result)) {
    scope.LogError("TransactionStart failed! ErrNo=%d.", result);
    return scope.SetReturnValue(result);
  }
  try {
    result = operation();
  } catch (const _com_error& error) {
    scope.LogError("COM error: %d/%s", error.Error(), ComErrorText(error));
    result = E_FAIL;
  } catch (const Persistence::CNQPersistenceException& error) {
    scope.LogError("PersistenceException: %d/%s", error.GetErrorCode(), error.GetErrorString());
    result = E_FAIL;
  } catch (...) {
    scope.LogError("Unknown error!");
    result = E_FAIL;
  }
  if (FAILED(result)) {
    object.TransactionRollBack();
    return scope.SetReturnValue(result);
  }
  result = object.TransactionCommit();
  if (FAILED(result)) scope.LogError("TransactionCommit failed! ErrNo=%d.", result);
  return scope.SetReturnValue(result);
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
  try {
    return step();
  } catch (const _com_error& error) {
    scope.LogError("COM error: %d/%s", error.Error(), ComErrorText(error));
    return FAILED(error.Error()) ? error.Error() : E_FAIL;
  } catch (const Persistence::CNQPersistenceException& error) {
    scope.LogError("PersistenceException: %d/%s", error.GetErrorCode(), error.GetErrorString());
    return FAILED(error.GetErrorCode()) ? error.GetErrorCode() : E_FAIL;
  }
}
