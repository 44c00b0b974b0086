/*
 * Keeps a stack of transaction levels for a business object and walks a persistent collection for
 * the browser built on it. Moves go through Walk, which turns a read exception into a code and
 * stores it in read_failure_; EoF and BoF go through AtEnd, which throws that stored failure. A
 * walking loop therefore cannot mistake a failed read for the end of the rows.
 */
#include "framework/business_object.h"

#include "host/data/company.h"
#include "platform/com_error.h"

namespace Persistence {

CNQBusinessObject::CNQBusinessObject(ICompanyPtr company) : company_(std::move(company)) {}

CNQBusinessObject::~CNQBusinessObject() {
  // Innermost first; each rolls back in its destructor while still open.
  while (!transactions_.empty()) transactions_.pop_back();
}

HRESULT CNQBusinessObject::TransactionStart() {
  try {
    // Start throws before anything is pushed, so a failure leaves the stack as it was.
    transactions_.push_back(CNQTransactionManager::Start(company_));
    return S_OK;
  } catch (const _com_error& error) {
    // A non-negative code in the exception would read as success, so E_FAIL replaces it.
    return FAILED(error.Error()) ? error.Error() : E_FAIL;
  }
}

HRESULT CNQBusinessObject::TransactionCommit() {
  if (transactions_.empty()) return NQ_E_NO_TRANSACTION;
  const std::shared_ptr<CNQTransaction> transaction = transactions_.back();
  // Popped before Commit, so the level is gone even if the commit fails; a rollback afterwards
  // would end the next outer level.
  transactions_.pop_back();
  return transaction->Commit();
}

HRESULT CNQBusinessObject::TransactionRollBack() {
  if (transactions_.empty()) return S_FALSE;
  const std::shared_ptr<CNQTransaction> transaction = transactions_.back();
  transactions_.pop_back();
  return transaction->Rollback();
}

void CNQBusinessObject::SetLastError(long number, const std::string& message) {
  last_error_number_ = number;
  last_error_message_ = message;
}

CNQBusinessObjectBrowser::CNQBusinessObjectBrowser(ICompanyPtr company)
    : CNQBusinessObject(std::move(company)) {}

CNQBusinessObjectBrowser::~CNQBusinessObjectBrowser() = default;

void CNQBusinessObjectBrowser::setPCol(std::unique_ptr<CNQPersistentCollection> collection) {
  collection_ = std::move(collection);
}

void CNQBusinessObjectBrowser::setCntr(std::unique_ptr<CNQValueContainer> container) {
  container_ = std::move(container);
}

template <class Move>
HRESULT CNQBusinessObjectBrowser::Walk(Move&& move) {
  if (!collection_ || !container_) return E_UNEXPECTED;
  try {
    const HRESULT result = move(*collection_, *container_);
    // Reached whenever the move returns without throwing, so S_FALSE past an end also clears an
    // earlier failure.
    read_failure_.reset();
    return result;
  } catch (const CNQPersistenceException& error) {
    KeepReadFailure(error);
    return error.GetErrorCode();
  }
}

void CNQBusinessObjectBrowser::KeepReadFailure(const CNQPersistenceException& error) {
  // A later successful move clears this copy, but the last error set below stays until it is
  // overwritten.
  read_failure_ = error;
  SetLastError(error.GetErrorCode(), error.GetErrorString());
}

HRESULT CNQBusinessObjectBrowser::First() {
  return Walk([](auto& collection, auto& container) { return collection.First(container); });
}

HRESULT CNQBusinessObjectBrowser::Next() {
  return Walk([](auto& collection, auto& container) { return collection.Next(container); });
}

HRESULT CNQBusinessObjectBrowser::Previous() {
  return Walk([](auto& collection, auto& container) { return collection.Previous(container); });
}

HRESULT CNQBusinessObjectBrowser::Last() {
  return Walk([](auto& collection, auto& container) { return collection.Last(container); });
}

HRESULT CNQBusinessObjectBrowser::Seek(CNQPersistentCollection::SeekMove move) {
  return Walk([move](auto& collection, auto& container) {
    // Only next and previous start from the current row's values; for other moves the map stays
    // empty.
    TyFieldValues from;
    if (move == CNQPersistentCollection::SeekMove::kNext ||
        move == CNQPersistentCollection::SeekMove::kPrevious)
      collection.ContainerToMap(container, from);
    return collection.Seek(move, from, container);
  });
}

template <class End>
bool CNQBusinessObjectBrowser::AtEnd(End&& end) {
  if (!collection_) return true;
  // Thrown before the collection is asked, since its position says nothing reliable after a failed
  // read.
  if (read_failure_) throw *read_failure_;
  try {
    return end(*collection_);
  } catch (const CNQPersistenceException& error) {
    KeepReadFailure(error);
    throw;
  }
}

bool CNQBusinessObjectBrowser::EoF() {
  return AtEnd([](CNQPersistentCollection& collection) { return collection.Eof(); });
}

bool CNQBusinessObjectBrowser::BoF() {
  return AtEnd([](CNQPersistentCollection& collection) { return collection.Bof(); });
}

HRESULT CNQBusinessObjectBrowser::Refresh() {
  return container_ ? Refresh(*container_) : E_UNEXPECTED;
}

HRESULT CNQBusinessObjectBrowser::Refresh(CNQValueContainer& container) {
  // Does not pass through Walk: an exception from the collection reaches the caller, and
  // read_failure_ is left unchanged.
  return collection_ ? collection_->Refresh(container) : E_UNEXPECTED;
}

}  // namespace Persistence
