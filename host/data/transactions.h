// Nested transactions on one company connection, and a scope that makes one host object's
// write atomic inside whatever transaction is open.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/data/fwd.h"

struct sqlite3;

namespace host::data {

class Statement;

// What an upper layer keeps per transaction level and writes once at the end: it learns of
// every level's end. BeforeCommit runs inside the outermost level just before its COMMIT (its
// writes belong to the transaction; a throw refuses the commit, which the caller then rolls
// back). Released(n) follows a commit of level n (1: the outermost; n > 1: its savepoint went
// into level n - 1), RolledBack(n) every rollback of level n, also of a level SQLite had
// already ended by itself.
class TransactionObserver {
 public:
  virtual ~TransactionObserver() = default;
  virtual void BeforeCommit() = 0;
  virtual void Released(int depth) = 0;
  virtual void RolledBack(int depth) = 0;
};

// Level 1 is BEGIN IMMEDIATE (takes the write lock at once, so two processes serialise and a
// value read for a counter inside the transaction cannot be read by the other writer), level
// n > 1 is SAVEPOINT lvl<n>. Failures throw _com_error and set the company's last error.
class TransactionStack {
 public:
  explicit TransactionStack(QELtvbsCOM::ICompany& company);
  ~TransactionStack();
  TransactionStack(const TransactionStack&) = delete;
  TransactionStack& operator=(const TransactionStack&) = delete;

  int Depth() const { return depth_; }
  // Rollbacks so far: every RollBack call and every transaction SQLite ended by itself.
  std::uint64_t RollbackCount() const { return rollbacks_; }
  // Outermost transactions begun so far.
  std::uint64_t Serial() const { return begun_; }
  // Refused (herrTransaction) inside a read transaction (ReadTransaction below).
  void Start();
  void Commit();
  void RollBack();
  // After a failed statement: SQLite may have ended the transaction by itself (a full disk,
  // an I/O error); then the stack is emptied and the next Commit is refused.
  void NoteStatementFailure();
  // Observers are told of the levels' ends while they live; the stack does not own them.
  void AddObserver(const std::shared_ptr<TransactionObserver>& observer);

 private:
  void Exec(const std::string& sql);
  template <typename Call>
  void Notify(Call call);

  QELtvbsCOM::ICompany& company_;
  std::map<std::string, std::unique_ptr<Statement>> statements_;
  std::vector<std::weak_ptr<TransactionObserver>> observers_;
  int depth_ = 0;
  std::uint64_t rollbacks_ = 0;
  std::uint64_t begun_ = 0;
  bool lost_ = false;  // the transaction ended under us; only a rollback may end it
};

// A read transaction for a scope: a snapshot of the company from its first read (BEGIN and one
// read, or the caller's first read with `snapshotNow` false) while the scope lives, taking no
// lock that keeps other connections from writing. No write level starts while it is open.
// Inside a write or read transaction it does nothing (that transaction already reads one
// state).
class ReadTransaction {
 public:
  explicit ReadTransaction(QELtvbsCOM::ICompany& company, bool snapshotNow = true);
  ~ReadTransaction();
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  void End();

  QELtvbsCOM::ICompany& company_;
  bool open_ = false;
};

// Whether a read transaction is open on the company's connection.
bool InReadTransaction(QELtvbsCOM::ICompany& company);

// Makes a group of writes of one host object atomic: starts a (nested) transaction and rolls
// it back unless Commit is called. Use it in Add/Update/Remove of host objects:
//   host::data::WriteScope scope(company); ...writes...; scope.Commit();
class WriteScope {
 public:
  explicit WriteScope(QELtvbsCOM::ICompany& company);
  ~WriteScope();
  WriteScope(const WriteScope&) = delete;
  WriteScope& operator=(const WriteScope&) = delete;
  void Commit();

 private:
  QELtvbsCOM::ICompany& company_;
  bool open_ = true;
};

}  // namespace host::data
