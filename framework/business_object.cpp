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
    transactions_.push_back(CNQTransactionManager::Start(company_));
    return S_OK;
  } catch (const _com_error& error) {
    return FAILED(error.Error()) ? error.Error() : E_FAIL;
  }
}

HRESULT CNQBusinessObject::TransactionCommit() {
  if (transactions_.empty()) return NQ_E_NO_TRANSACTION;
  const std::shared_ptr<CNQTransaction> transaction = transactions_.back();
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

HRESULT CNQBusinessObjectBrowser::First() {
  if (!collection_ || !container_) return E_UNEXPECTED;
  try {
    return collection_->First(*container_);
  } catch (const CNQPersistenceException& error) {
    return error.GetErrorCode();
  }
}

HRESULT CNQBusinessObjectBrowser::Next() {
  if (!collection_ || !container_) return E_UNEXPECTED;
  try {
    return collection_->Next(*container_);
  } catch (const CNQPersistenceException& error) {
    return error.GetErrorCode();
  }
}

HRESULT CNQBusinessObjectBrowser::Previous() {
  if (!collection_ || !container_) return E_UNEXPECTED;
  try {
    return collection_->Previous(*container_);
  } catch (const CNQPersistenceException& error) {
    return error.GetErrorCode();
  }
}

HRESULT CNQBusinessObjectBrowser::Last() {
  if (!collection_ || !container_) return E_UNEXPECTED;
  try {
    return collection_->Last(*container_);
  } catch (const CNQPersistenceException& error) {
    return error.GetErrorCode();
  }
}

bool CNQBusinessObjectBrowser::EoF() {
  try {
    return !collection_ || collection_->Eof();
  } catch (const CNQPersistenceException&) {
    return true;  // rows that cannot be read are no rows to walk
  }
}

bool CNQBusinessObjectBrowser::BoF() {
  try {
    return !collection_ || collection_->Bof();
  } catch (const CNQPersistenceException&) {
    return true;
  }
}

HRESULT CNQBusinessObjectBrowser::Refresh() {
  return container_ ? Refresh(*container_) : E_UNEXPECTED;
}

HRESULT CNQBusinessObjectBrowser::Refresh(CNQValueContainer& container) {
  return collection_ ? collection_->Refresh(container) : E_UNEXPECTED;
}

}  // namespace Persistence
