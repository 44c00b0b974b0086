// The frame every business object of the add-on shares: creating its collection and
// container, and the transaction around a write (Add, Update, Delete).
//
// A write runs in the add-on's transaction frame (transaction_frame.h): TransactionStart; the
// write's steps; TransactionRollBack when the result is negative, else TransactionCommit
// (whose result is the write's). A host error (_com_error) or a persistence error
// (CNQPersistenceException) thrown by a step never leaves the write: its code becomes the
// result, it is logged in the caller's scope ("COM error: %d/%s", "PersistenceException:
// %d/%s") and the level is rolled back. Any other exception rolls the level back and goes on
// to the caller. A start that fails opens nothing, so it is returned without a rollback (a
// rollback would end a level the object opened before). Nothing of a failed write stays
// stored.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "addon/base/message_id.h"
#include "framework/business_object.h"
#include "framework/languages.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "platform/hresult.h"

// Creates the collection and the container of a business object and hands both to it. An
// allocation that fails is logged as "Out of memory: pCol" or "Out of memory: cntr" and
// thrown as _com_error(E_OUTOFMEMORY).
void KXAttachCollectionAndContainer(
    Persistence::CNQBusinessObjectBrowser& object, const CLogScope& scope,
    const std::function<std::unique_ptr<Persistence::CNQPersistentCollection>()>& makeCollection,
    const std::function<std::unique_ptr<Persistence::CNQValueContainer>()>& makeContainer);

// Runs the write's steps inside one transaction level of the object (see above). The steps
// return S_OK or a negative result that ends the write.
HRESULT KXWriteInTransaction(Persistence::CNQBusinessObject& object, const CLogScope& scope,
                             const std::function<HRESULT()>& steps);

// Refuses a write before it starts: the text `id` with its arguments is logged in English and
// becomes the object's last error in the user's language; E_FAIL.
template <class... Args>
HRESULT KXRefuse(Persistence::CNQBusinessObject& object, const CLogScope& scope, KXMessageId id,
                 const Args&... args) {
  const auto text = [&](long language) {
    CNQBSTR formatted;
    formatted.Format(language, id, args...);
    return formatted.str();
  };
  scope.LogError("%s", text(nq::kLanguageEnglish));
  object.SetLastError(-1, text(nq::kLanguageUser));
  return E_FAIL;
}

// Refuses the code of a row to be added, before its write: a code of more than `maxLength`
// characters, or one that `exists` (`existsText`, a text with the code's %s). The refusal is
// logged in English and the object's last error says it in the user's language; E_FAIL, or
// S_OK for a free code (the last error then cleared).
HRESULT KXCheckNewCode(Persistence::CNQBusinessObject& object, const CLogScope& scope,
                       KXMessageId existsText, const std::string& code, std::size_t maxLength,
                       bool exists);

// The code of a host or persistence error thrown by the call, logged in the scope as a write
// logs it; S_OK when nothing was thrown. For reads outside a write's frame.
HRESULT KXCatchDataErrors(const CLogScope& scope, const std::function<void()>& call);
