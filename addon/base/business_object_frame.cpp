#include "addon/base/business_object_frame.h"

#include "addon/base/allocation.h"
#include "addon/base/transaction_frame.h"

void KXAttachCollectionAndContainer(
    Persistence::CNQBusinessObjectBrowser& object, const CLogScope& scope,
    const std::function<std::unique_ptr<Persistence::CNQPersistentCollection>()>& makeCollection,
    const std::function<std::unique_ptr<Persistence::CNQValueContainer>()>& makeContainer) {
  std::unique_ptr<Persistence::CNQPersistentCollection> collection =
      KXAllocate(scope, "pCol", makeCollection);
  std::unique_ptr<Persistence::CNQValueContainer> container =
      KXAllocate(scope, "cntr", makeContainer);
  object.setPCol(std::move(collection));
  object.setCntr(std::move(container));
}

HRESULT KXCatchDataErrors(const CLogScope& scope, const std::function<void()>& call) {
  return KXGuard(scope, KXMapDataErrors, [&] {
    call();
    return S_OK;
  });
}

HRESULT KXWriteInTransaction(Persistence::CNQBusinessObject& object, const CLogScope& scope,
                             const std::function<HRESULT()>& steps) {
  static const KXTransactionFrame kFrame{.mapError = KXMapDataErrors};
  return KXInTransaction(object, scope, kFrame, steps);
}
