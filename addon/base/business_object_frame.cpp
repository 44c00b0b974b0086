#include "addon/base/business_object_frame.h"

#include <new>
#include <string>

#include "framework/persistence_exception.h"
#include "platform/com_error.h"

namespace {

// The host's text of the error, else the system's text of its code.
std::string ComErrorText(const _com_error& error) {
  return error.Description().empty() ? error.ErrorMessage() : error.Description();
}

}  // namespace

void KXAttachCollectionAndContainer(
    Persistence::CNQBusinessObjectBrowser& object, const CLogScope& scope,
    const std::function<std::unique_ptr<Persistence::CNQPersistentCollection>()>& makeCollection,
    const std::function<std::unique_ptr<Persistence::CNQValueContainer>()>& makeContainer) {
  std::unique_ptr<Persistence::CNQPersistentCollection> collection;
  try {
    collection = makeCollection();
  } catch (const std::bad_alloc&) {
    scope.LogError("Out of memory: pCol");
    throw _com_error(E_OUTOFMEMORY);
  }
  std::unique_ptr<Persistence::CNQValueContainer> container;
  try {
    container = makeContainer();
  } catch (const std::bad_alloc&) {
    scope.LogError("Out of memory: cntr");
    throw _com_error(E_OUTOFMEMORY);
  }
  object.setPCol(std::move(collection));
  object.setCntr(std::move(container));
}

HRESULT KXCatchDataErrors(const CLogScope& scope, const std::function<void()>& call) {
  try {
    call();
    return S_OK;
  } catch (const _com_error& error) {
    const HRESULT result = FAILED(error.Error()) ? error.Error() : E_FAIL;
    scope.LogError("COM error: %d/%s", error.Error(), ComErrorText(error));
    return result;
  } catch (const Persistence::CNQPersistenceException& error) {
    const HRESULT result = FAILED(error.GetErrorCode()) ? error.GetErrorCode() : E_FAIL;
    scope.LogError("PersistenceException: %d/%s", error.GetErrorCode(), error.GetErrorString());
    return result;
  }
}

HRESULT KXWriteInTransaction(Persistence::CNQBusinessObject& object, const CLogScope& scope,
                             const std::function<HRESULT()>& steps) {
  HRESULT result = object.TransactionStart();
  if (FAILED(result)) return result;
  HRESULT thrown = S_OK;
  try {
    thrown = KXCatchDataErrors(scope, [&] { result = steps(); });
  } catch (...) {
    object.TransactionRollBack();  // no level may outlive the write that opened it
    throw;
  }
  if (FAILED(thrown)) result = thrown;
  if (FAILED(result)) {
    object.TransactionRollBack();
    return result;
  }
  return object.TransactionCommit();
}
