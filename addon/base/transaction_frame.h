// The one transaction frame of the add-on's writes. The caller gives what it logs and how an
// exception thrown by its steps is read; the frame does the rest the same way for everybody:
//
//   start a level; a refused start opens nothing and its code is the result (no rollback,
//     which would end a level opened before); it is logged with `startFailed` ("%d");
//   run the steps; an exception they throw is handed to `mapError` while it is handled, before
//     the rollback: the mapping logs it and gives the write's result, or rethrows it, and then
//     it goes on to the caller after the rollback (so does every exception without a mapping);
//   a failed result (negative, or anything but S_OK with `failsUnlessOk`) rolls the level back
//     and is the result; `rolledBack` is logged after the rollback;
//   otherwise the commit's result is the result: a refused commit is logged with
//     `commitFailed` ("%d"), one that succeeds with `committed`; a nested level's `committed`
//     waits for the outermost COMMIT to return (nothing is stored before it) and is dropped
//     when a level around it is rolled back.
//
// Only the frame's own level is ended: in a nested write a rollback undoes that level's
// savepoint, and the outermost level decides the whole. The texts are logged in the caller's
// scope; a text left null is not logged.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/business_object.h"
#include "framework/log.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

// Reads the exception being handled: logs it and gives the write's result, or rethrows.
using KXErrorMapping = std::function<HRESULT(const CLogScope& scope)>;

struct KXTransactionFrame {
  const char* startFailed = nullptr;
  const char* committed = nullptr;
  const char* commitFailed = nullptr;
  const char* rolledBack = nullptr;
  KXErrorMapping mapError{};
  bool failsUnlessOk = false;
};

// How a frame ended.
enum class KXTransactionEnd { kNotStarted, kRolledBack, kCommitRefused, kCommitted };

struct KXTransactionResult {
  HRESULT result;
  KXTransactionEnd end;
};

// For tests: a call made once, just before the next frame (of a business object or a company)
// starts its level (another user's write between what a job read before and its transaction, say).
void KXSetBeforeTransactionStartForTesting(std::function<void()> hook);

// The frame around one level of the business object (its TransactionStart/Commit/RollBack).
KXTransactionResult KXRunInTransaction(Persistence::CNQBusinessObject& object,
                                       const CLogScope& scope, const KXTransactionFrame& frame,
                                       const std::function<HRESULT()>& steps);
HRESULT KXInTransaction(Persistence::CNQBusinessObject& object, const CLogScope& scope,
                        const KXTransactionFrame& frame, const std::function<HRESULT()>& steps);

// Where a write runs: in a level of its own, or in the level the caller holds open (a step of a
// larger write whose failure the caller rolls back whole: rows written before a failure stay
// until then).
enum class KXWriteLevel { kOwn, kCallers };
// The steps in a level of their own (the frame above), or in the caller's level, where only
// the frame's mapping reads an exception they throw (KXGuard) and nothing is rolled back.
HRESULT KXInTransaction(Persistence::CNQBusinessObject& object, const CLogScope& scope,
                        const KXTransactionFrame& frame, KXWriteLevel level,
                        const std::function<HRESULT()>& steps);

// The frame around a level of the company itself. Its start throws the company's _com_error
// when refused; that exception is read by the mapping like one of the steps (nothing is open).
HRESULT KXInTransaction(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                        const CLogScope& scope, const KXTransactionFrame& frame,
                        const std::function<HRESULT()>& steps);

// A failed write that left the object no error of its own (a refused commit, a failed
// statement) takes the company's last error (the refusal below when there is one), else the
// text of the result; nothing else changes.
void KXNoteCompanyError(Persistence::CNQBusinessObject& object, HRESULT result);

// Whether the company's last error is another user's write that kept the database past the
// wait, and message 25192 that says so in the user's language.
bool KXCompanyIsBusy(const QELtvbsCOM::ICompany& company);
std::string KXCompanyBusyText();

// A write the company refused for a reason the user can act on, in the user's language:
// another user's write kept the database past the wait (25192), or the company may only be
// read (25193); each says that nothing was saved.
struct KXCompanyRefusal {
  long id = 0;
  std::string text;
};
std::optional<KXCompanyRefusal> KXReadCompanyRefusal(const QELtvbsCOM::ICompany& company);
// A failed write said beside its own text: "<text>: <refusal id>: <refusal>" when the company
// refused it (the refusal alone for an empty text), else "<text>: <reason>" (an empty part
// left out). Null company: no refusal.
std::string KXWriteFailureText(const QELtvbsCOM::ICompany* company, const std::string& text,
                               const std::string& reason);
// A failed write of the object that the company refused: the refusal becomes the object's last
// error in place of what it held; nothing else changes.
void KXNoteCompanyRefusal(Persistence::CNQBusinessObject& object, HRESULT result);

// Runs a call outside any transaction, reading an exception it throws with the mapping.
HRESULT KXGuard(const CLogScope& scope, const KXErrorMapping& mapError,
                const std::function<HRESULT()>& call);

// The mappings the add-on shares.
//
// Host and persistence errors: logged "COM error: %d/%s" and "PersistenceException: %d/%s",
// their code is the result (E_FAIL when it is not negative); anything else is rethrown.
HRESULT KXMapDataErrors(const CLogScope& scope);
// Every exception fails the write with E_FAIL: host and persistence errors logged
// "COM error: ErrNo=%d (%s)" and "PersistenceException: ErrNo=%d (%s)", anything else
// "Unexpected error!".
HRESULT KXMapErrorsToFail(const CLogScope& scope);
// Every exception is logged with the text and fails the write with E_FAIL.
KXErrorMapping KXMapAnyError(const char* text);
