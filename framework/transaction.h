// The framework's database transactions. They ARE the company's transactions: every level is
// one level of the company's stack (host/data/transactions.h), so host objects, recordset SQL
// and collections written meanwhile belong to it.
//
// Nesting (savepoints): the outermost start begins a write-locking transaction, every inner
// start a savepoint. An inner commit releases its savepoint into the level around it; an inner
// rollback undoes only its own work; the outermost commit or rollback decides the whole.
//
// Ending a level that still has open levels inside it (started by other objects and not ended
// by them) first rolls those back: work nobody committed is never made permanent. Their
// owners then find them ended: Commit fails with NQ_E_TRANSACTION_ENDED, Rollback does
// nothing (S_FALSE). A commit the database refuses rolls the level back and returns the
// error, so a failed commit leaves nothing half-done. A level the company ended without us
// (a direct EndTransaction) is ended for its owner too, also when a new level has been started
// at its depth since. A transaction object that is destroyed while open rolls its level back.
#pragma once

#include <cstdint>
#include <memory>

#include "host/data/fwd.h"
#include "platform/hresult.h"

namespace Persistence {

// Commit of a level that an outer level or the database has already ended.
inline constexpr HRESULT NQ_E_TRANSACTION_ENDED = MakeHResult(0x80040518u);

namespace detail {
struct TransactionLevel;
}

class CNQTransaction {
  struct StartToken {};

 public:
  // Made by CNQTransactionManager::Start only.
  CNQTransaction(StartToken, std::shared_ptr<QELtvbsCOM::ICompany> company,
                 std::shared_ptr<detail::TransactionLevel> level);
  ~CNQTransaction();
  CNQTransaction(const CNQTransaction&) = delete;
  CNQTransaction& operator=(const CNQTransaction&) = delete;

  // S_OK, or the failure's code (the company's last error holds its text).
  HRESULT Commit();
  // S_OK; S_FALSE when the level was already ended; a failure's code.
  HRESULT Rollback();
  bool IsOpen() const;
  // 1 for the outermost level.
  int GetLevel() const;

 private:
  friend class CNQTransactionManager;

  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::shared_ptr<detail::TransactionLevel> level_;
};

class CNQTransactionManager {
 public:
  // Starts a level on the company. Never returns null: a level that cannot be started throws
  // the company's _com_error (its last error says why).
  static std::shared_ptr<CNQTransaction> Start(
      const std::shared_ptr<QELtvbsCOM::ICompany>& company);
};

}  // namespace Persistence
