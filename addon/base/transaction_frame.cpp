/*
 * Opens a transaction level, runs the caller's steps in it and ends it according to their outcome.
 * The business object and company variants both clear a stale company error, start their level,
 * wrap it in an adapter with Commit and RollBack and hand it to the template RunOpened. An
 * exception goes through an error mapping, which has to be called inside a catch block because it
 * rethrows the current exception to read it. The functions further down turn the company's last
 * error after a failed write into text or into the object's last error.
 */
#include "addon/base/transaction_frame.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "addon/base/messages.h"
#include "framework/languages.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "framework/persistence_exception.h"
#include "framework/transaction.h"
#include "host/data/company.h"
#include "host/data/transactions.h"
#include "platform/com_error.h"

namespace {

// The host's text of the error, else the system's text of its code.
std::string ComErrorText(const _com_error& error) {
  return error.Description().empty() ? error.ErrorMessage() : error.Description();
}

// One level the frame opened: the business object's last one or a company transaction.
class ObjectLevel {
 public:
  explicit ObjectLevel(Persistence::CNQBusinessObject& object) : object_(object) {}
  HRESULT Commit() { return object_.TransactionCommit(); }
  void RollBack() { object_.TransactionRollBack(); }

 private:
  // Borrowed, so the object must outlive the level. The level lives only for one call of the
  // frame.
  Persistence::CNQBusinessObject& object_;
};

// Offers the same two calls as ObjectLevel, so that RunOpened can be one template. Neither class
// has a destructor that ends its level: RunOpened must call Commit or RollBack itself.
class CompanyLevel {
 public:
  explicit CompanyLevel(std::shared_ptr<Persistence::CNQTransaction> transaction)
      : transaction_(std::move(transaction)) {}
  HRESULT Commit() { return transaction_->Commit(); }
  void RollBack() { transaction_->Rollback(); }

 private:
  std::shared_ptr<Persistence::CNQTransaction> transaction_;
};

// Called while an exception of the steps is handled: the mapping's result, or the exception
// goes on after the level is rolled back.
template <class Level>
HRESULT MapOrRollBack(Level& level, const CLogScope& scope, const KXTransactionFrame& frame) {
  try {
    // Rethrows the exception the caller is handling, which lands in the catch below. A missing
    // mapping and a mapping that rethrows thus take one path: roll back, then on to the caller.
    if (!frame.mapError) throw;
    // A returned code leaves the level open. RunOpened judges it like a result of the steps, so
    // E_FAIL is rolled back there, while a mapping that returned S_OK would lead to a commit.
    return frame.mapError(scope);
  } catch (...) {
    level.RollBack();
    throw;
  }
}

// The committed texts of levels that ended inside an open transaction: nothing of theirs is
// stored before the outermost COMMIT, so each is logged once that COMMIT returned, in the scope
// that wrote it, and dropped when a level around it is rolled back.
class HeldCommitTexts : public host::data::TransactionObserver {
 public:
  explicit HeldCommitTexts(QELtvbsCOM::ICompany&) {}

  // `depth`: the level the ended one went into.
  void Hold(int depth, const CLogScope& scope, const char* text) {
    // The scope's name is copied and the text formatted now, because the nested scope may have
    // ended long before the outermost commit returns.
    held_.push_back({depth, std::string(scope.GetName()), scope.GetContext(),
                     nq::FormatPrintf(text, {})});
  }

  // Nothing is logged yet, as the commit can still be refused.
  void BeforeCommit() override {}
  void Released(int depth) override {
    if (depth > 1) {
      // A released level hands its texts to the level around it. With depth 2, a text held at 2
      // drops to 1, so rolling back a later savepoint at depth 2 does not take it along.
      for (Held& held : held_) held.depth = std::min(held.depth, depth - 1);
      return;
    }
    // The member is emptied before the first write, so a later call cannot log the same text
    // again.
    for (const Held& held : std::exchange(held_, {}))
      CNQLogFile::Write(NQLogLevel::kInfo, held.context, held.scope, held.text);
  }
  void RolledBack(int depth) override {
    // Rolling back depth 2 drops the texts held at 2 and deeper; those at 1 belong to the outer
    // level and stay.
    std::erase_if(held_, [depth](const Held& held) { return held.depth >= depth; });
  }

 private:
  struct Held {
    // The level whose rollback would drop this text; it shrinks as levels are released.
    int depth;
    std::string scope;
    NQLogContext context;
    std::string text;
  };
  std::vector<Held> held_;
};

// The level's committed text: now when its commit ended the transaction, else once the
// outermost commit returned.
void LogCommitted(QELtvbsCOM::ICompany* company, const CLogScope& scope, const char* text) {
  if (text == nullptr) return;
  if (company == nullptr || !company->InTransaction()) {
    scope.LogInfo(text);
    return;
  }
  // Must be asked after the commit, when the depth is already that of the enclosing level.
  company->KeptObserver<HeldCommitTexts>().Hold(company->TransactionDepth(), scope, text);
}

// The frame once its level is open.
template <class Level>
KXTransactionResult RunOpened(QELtvbsCOM::ICompany* company, Level& level,
                              const CLogScope& scope, const KXTransactionFrame& frame,
                              const std::function<HRESULT()>& steps) {
  HRESULT result = S_OK;
  try {
    result = steps();
  } catch (...) {
    // The mapped code goes through the same test as a code the steps returned.
    result = MapOrRollBack(level, scope, frame);
  }
  // S_FALSE (1) is not negative: it is committed by default and rolled back with failsUnlessOk.
  if (frame.failsUnlessOk ? result != S_OK : FAILED(result)) {
    level.RollBack();
    if (frame.rolledBack) scope.LogInfo(frame.rolledBack);
    return {result, KXTransactionEnd::kRolledBack};
  }
  // From here on the commit's code replaces that of the steps, so an S_FALSE they returned does
  // not reach the caller.
  result = level.Commit();
  if (FAILED(result)) {
    if (frame.commitFailed) scope.LogError(frame.commitFailed, result);
    return {result, KXTransactionEnd::kCommitRefused};
  }
  LogCommitted(company, scope, frame.committed);
  return {result, KXTransactionEnd::kCommitted};
}

}  // namespace

namespace {

// A failed write reads the company's last error: one an earlier write left must not be taken
// for its own. Inside an open transaction the outer write's error stays.
void ForgetEarlierWriteError(QELtvbsCOM::ICompany* company) {
  if (company && !company->InTransaction()) company->ClearLastError();
}

// Holds at most one hook, shared by both kinds of frame.
std::function<void()>& BeforeTransactionStart() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void KXSetBeforeTransactionStartForTesting(std::function<void()> hook) {
  BeforeTransactionStart() = std::move(hook);
}

KXTransactionResult KXRunInTransaction(Persistence::CNQBusinessObject& object,
                                       const CLogScope& scope, const KXTransactionFrame& frame,
                                       const std::function<HRESULT()>& steps) {
  ForgetEarlierWriteError(object.GetCompany().get());
  // The hook is taken out before it is called, so a frame started inside the hook does not run it
  // again.
  if (BeforeTransactionStart()) std::exchange(BeforeTransactionStart(), nullptr)();
  const HRESULT started = object.TransactionStart();
  if (FAILED(started)) {
    if (frame.startFailed) scope.LogError(frame.startFailed, started);
    return {started, KXTransactionEnd::kNotStarted};
  }
  ObjectLevel level(object);
  return RunOpened(object.GetCompany().get(), level, scope, frame, steps);
}

HRESULT KXInTransaction(Persistence::CNQBusinessObject& object, const CLogScope& scope,
                        const KXTransactionFrame& frame, const std::function<HRESULT()>& steps) {
  return KXRunInTransaction(object, scope, frame, steps).result;
}

HRESULT KXInTransaction(Persistence::CNQBusinessObject& object, const CLogScope& scope,
                        const KXTransactionFrame& frame, KXWriteLevel level,
                        const std::function<HRESULT()>& steps) {
  // Only mapError is used here: no text of the frame is logged and failsUnlessOk is not consulted.
  // The caller has to judge the code and roll back its own level.
  if (level == KXWriteLevel::kCallers) return KXGuard(scope, frame.mapError, steps);
  return KXInTransaction(object, scope, frame, steps);
}

HRESULT KXInTransaction(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                        const CLogScope& scope, const KXTransactionFrame& frame,
                        const std::function<HRESULT()>& steps) {
  ForgetEarlierWriteError(company.get());
  if (BeforeTransactionStart()) std::exchange(BeforeTransactionStart(), nullptr)();
  std::shared_ptr<Persistence::CNQTransaction> transaction;
  // If Start throws, the assignment never happens and the pointer stays null. That null, not the
  // code, marks a refused start below. Without a mapping the exception leaves this function at
  // once.
  const HRESULT started = KXGuard(scope, frame.mapError, [&] {
    transaction = Persistence::CNQTransactionManager::Start(company);
    return S_OK;
  });
  if (!transaction) {
    // A start that was refused is never a success, whatever the mapping made of it.
    const HRESULT refused = FAILED(started) ? started : E_FAIL;
    if (frame.startFailed) scope.LogError(frame.startFailed, refused);
    return refused;
  }
  CompanyLevel level(std::move(transaction));
  return RunOpened(company.get(), level, scope, frame, steps).result;
}

HRESULT KXGuard(const CLogScope& scope, const KXErrorMapping& mapError,
                const std::function<HRESULT()>& call) {
  try {
    return call();
  } catch (...) {
    if (!mapError) throw;
    // Must stay inside the handler: a mapping reads the exception with a bare throw, which would
    // terminate the program once the handler is left.
    return mapError(scope);
  }
}

HRESULT KXMapDataErrors(const CLogScope& scope) {
  try {
    // Types without a handler below leave this function, and a frame then rolls back and passes
    // them on.
    throw;
  } catch (const _com_error& error) {
    scope.LogError("COM error: %d/%s", error.Error(), ComErrorText(error));
    // A caught error must not look like success: a code such as S_FALSE (1) becomes E_FAIL.
    return FAILED(error.Error()) ? error.Error() : E_FAIL;
  } catch (const Persistence::CNQPersistenceException& error) {
    scope.LogError("PersistenceException: %d/%s", error.GetErrorCode(), error.GetErrorString());
    return FAILED(error.GetErrorCode()) ? error.GetErrorCode() : E_FAIL;
  }
}

HRESULT KXMapErrorsToFail(const CLogScope& scope) {
  try {
    throw;
  } catch (const _com_error& error) {
    scope.LogError("COM error: ErrNo=%d (%s)", error.Error(), ComErrorText(error));
  } catch (const Persistence::CNQPersistenceException& error) {
    scope.LogError("PersistenceException: ErrNo=%d (%s)", error.GetErrorCode(),
                   error.GetErrorString());
  } catch (...) {
    scope.LogError("Unexpected error!");
  }
  return E_FAIL;
}

bool KXCompanyIsBusy(const QELtvbsCOM::ICompany& company) {
  return company.LastErrorCode() == QELtvbsCOM::herrBusy;
}

std::string KXCompanyBusyText() {
  CNQBSTR text;
  text.LoadStringW(kxmsg::kCompanyDatabaseBusy, nq::UserLanguage());
  return text.str();
}

std::optional<KXCompanyRefusal> KXReadCompanyRefusal(const QELtvbsCOM::ICompany& company) {
  if (KXCompanyIsBusy(company))
    return KXCompanyRefusal{kxmsg::kCompanyDatabaseBusy, KXCompanyBusyText()};
  // On nullopt the callers fall back to their own reason or to the company's plain error text.
  if (company.LastErrorCode() != QELtvbsCOM::herrReadOnly) return std::nullopt;
  CNQBSTR text;
  text.LoadStringW(kxmsg::kCompanyDatabaseReadOnly, nq::UserLanguage());
  return KXCompanyRefusal{kxmsg::kCompanyDatabaseReadOnly, text.str()};
}

std::string KXWriteFailureText(const QELtvbsCOM::ICompany* company, const std::string& text,
                               const std::string& reason) {
  const auto refusal = company ? KXReadCompanyRefusal(*company) : std::nullopt;
  const std::string why = refusal ? std::to_string(refusal->id) + ": " + refusal->text : reason;
  // Text "Not saved" with reason "disk full" and no refusal gives "Not saved: disk full"; two
  // empty parts give an empty string.
  return text.empty() ? why : why.empty() ? text : text + ": " + why;
}

void KXNoteCompanyRefusal(Persistence::CNQBusinessObject& object, HRESULT result) {
  if (!FAILED(result) || !object.GetCompany()) return;
  // Replaces even an error the object already holds, whereas KXNoteCompanyError stops when a
  // number is set.
  if (const auto refusal = KXReadCompanyRefusal(*object.GetCompany()))
    object.SetLastError(refusal->id, refusal->text);
}

void KXNoteCompanyError(Persistence::CNQBusinessObject& object, HRESULT result) {
  if (!FAILED(result) || object.GetLastErrorNumber() != 0) return;
  const auto& company = object.GetCompany();
  if (!company) {
    object.SetLastError(result, xstrerror(result));
    return;
  }
  // Asked before the plain error text, because the refusal is worded in the user's language.
  if (const auto refusal = KXReadCompanyRefusal(*company)) {
    object.SetLastError(refusal->id, refusal->text);
    return;
  }
  if (!company->LastErrorText().empty()) {
    // A text with code 0 is stored under the failed result, since number 0 counts as no error in
    // the test above.
    object.SetLastError(company->LastErrorCode() != 0 ? company->LastErrorCode() : result,
                        company->LastErrorText());
    return;
  }
  object.SetLastError(result, xstrerror(result));
}

KXErrorMapping KXMapAnyError(const char* text) {
  // Only the pointer is captured, so the text must live as long as the mapping does; a string
  // literal qualifies.
  return [text](const CLogScope& scope) {
    scope.LogError(text);
    return E_FAIL;
  };
}
