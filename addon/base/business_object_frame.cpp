/*
 * Fits the shared guard, transaction and allocation helpers to what business objects need. Reads
 * and writes both map exceptions through KXMapDataErrors, so the same error gives the same code on
 * either path.
 */
#include "addon/base/business_object_frame.h"

#include "addon/base/allocation.h"
#include "addon/base/messages.h"
#include "addon/base/transaction_frame.h"
#include "framework/languages.h"
#include "framework/nq_bstr.h"

void KXAttachCollectionAndContainer(
    Persistence::CNQBusinessObjectBrowser& object, const CLogScope& scope,
    const std::function<std::unique_ptr<Persistence::CNQPersistentCollection>()>& makeCollection,
    const std::function<std::unique_ptr<Persistence::CNQValueContainer>()>& makeContainer) {
  // Both parts are made before either is handed over: if the container's allocation throws, the
  // unique_ptr frees the collection and the object keeps what it had.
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

HRESULT KXCheckNewCode(Persistence::CNQBusinessObject& object, const CLogScope& scope,
                       KXMessageId existsText, const std::string& code, std::size_t maxLength,
                       bool exists) {
  std::size_t characters = 0;
  // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): the bytes 41 C3 A9 count as
  // 2, not 3.
  for (char c : code)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  const auto refuse = [&](KXMessageId id) {
    return KXRefuse(object, scope, id, code, static_cast<long>(maxLength));
  };
  // Length is tested first, so a code both too long and taken is refused as too long.
  if (characters > maxLength) return refuse(kxmsg::kCodeLongerThan);
  if (exists) return refuse(existsText);
  object.SetLastError(0, "");
  return S_OK;
}
