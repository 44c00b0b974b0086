// Business objects: the base of the program's objects that read and write one table through a
// persistent collection, each change inside a database transaction.
//
// CNQBusinessObject holds the company and the transaction levels the object started
// (transaction.h). TransactionStart opens one more level and gives 0, or the negative code of
// the failure (nothing is open then); TransactionCommit and TransactionRollBack end the level
// the object opened last. An object may hold several levels (a write calling another write of
// the same object); levels still held when the object is destroyed are rolled back.
// Commit without a level gives NQ_E_NO_TRANSACTION; rollback without one does nothing (S_FALSE),
// so a rollback after a failed start is harmless.
//
// The last error (number and message) is the program's: it sets it, the forms show it.
//
// CNQBusinessObjectBrowser adds one persistent collection and one current container, both
// owned (setPCol, setCntr), and navigation: each move fills the current container from the row
// reached and returns S_OK, or S_FALSE (1) past either end. Without a collection or container
// the moves give E_UNEXPECTED and EoF/BoF are true. Rows that cannot be read are never taken
// for no rows: a move that fails returns the CNQPersistenceException's code and sets the last
// error; the failure stays with the browser (GetReadFailure) until a move succeeds, and EoF
// and BoF throw it meanwhile, so a walk "First; while !EoF ...; Next" ends with the failure
// instead of as if the table were empty. Seek moves by key instead (one row read per move), for
// paging through a table that may be large.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/persistence_exception.h"
#include "framework/persistent_collection.h"
#include "framework/transaction.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

namespace Persistence {

inline constexpr HRESULT NQ_E_NO_TRANSACTION = MakeHResult(0x80040519u);

class CNQBusinessObject {
 public:
  using ICompanyPtr = std::shared_ptr<QELtvbsCOM::ICompany>;

  explicit CNQBusinessObject(ICompanyPtr company);
  virtual ~CNQBusinessObject();
  CNQBusinessObject(const CNQBusinessObject&) = delete;
  CNQBusinessObject& operator=(const CNQBusinessObject&) = delete;

  HRESULT TransactionStart();
  HRESULT TransactionCommit();
  HRESULT TransactionRollBack();
  // True while the object holds a level it started.
  bool IsInTransaction() const { return !transactions_.empty(); }

  long GetLastErrorNumber() const { return last_error_number_; }
  const std::string& GetLastErrorMessage() const { return last_error_message_; }
  void SetLastError(long number, const std::string& message);

  const ICompanyPtr& GetCompany() const { return company_; }

 private:
  ICompanyPtr company_;
  std::vector<std::shared_ptr<CNQTransaction>> transactions_;
  long last_error_number_ = 0;
  std::string last_error_message_;
};

class CNQBusinessObjectBrowser : public CNQBusinessObject {
 public:
  explicit CNQBusinessObjectBrowser(ICompanyPtr company);
  ~CNQBusinessObjectBrowser() override;

  // Takes ownership; the previous collection or container is deleted.
  void setPCol(std::unique_ptr<CNQPersistentCollection> collection);
  void setCntr(std::unique_ptr<CNQValueContainer> container);
  CNQPersistentCollection* getPCol() const { return collection_.get(); }
  CNQValueContainer* getCntr() const { return container_.get(); }

  HRESULT First();
  HRESULT Next();
  HRESULT Previous();
  HRESULT Last();
  bool EoF();
  bool BoF();
  // A keyed move from the row in the current container (CNQPersistentCollection::Seek): one row
  // read whatever the table's size, the cursor of First ... Last left alone. S_FALSE past either
  // end (the container as it was).
  HRESULT Seek(CNQPersistentCollection::SeekMove move);
  // The collection's Refresh with the current container, or with the given one.
  HRESULT Refresh();
  HRESULT Refresh(CNQValueContainer& container);
  // The failure of the last read, or null when it succeeded.
  const CNQPersistenceException* GetReadFailure() const {
    return read_failure_ ? &*read_failure_ : nullptr;
  }

 private:
  template <class Move>
  HRESULT Walk(Move&& move);
  template <class End>
  bool AtEnd(End&& end);
  void KeepReadFailure(const CNQPersistenceException& error);

  std::optional<CNQPersistenceException> read_failure_;
  std::unique_ptr<CNQPersistentCollection> collection_;
  std::unique_ptr<CNQValueContainer> container_;
};

}  // namespace Persistence
