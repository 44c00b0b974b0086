// The high-water marks of user tables' Codes ("@NQCODEMARK": per table the highest number
// handed out as a Code, so that the Code of a deleted row is never handed out again, also by
// another process). Inside a write-locking transaction a raised mark is kept in memory and
// written once per table just before the outermost COMMIT: no other process can draw a Code
// before that commit (the write lock is held until then), and this connection reads the mark
// through Pending. A savepoint rolled back takes the marks raised inside it with it; a
// rolled-back transaction takes all.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/data/fwd.h"
#include "host/data/transactions.h"

namespace Persistence::detail {

inline constexpr const char* kCodeMarkTableName = "@NQCODEMARK";
inline constexpr const char* kCodeMarkTable = "\"@NQCODEMARK\"";

// Makes the table of the marks where the company has none.
void CreateCodeMarkTable(QELtvbsCOM::ICompany& company);

class CodeMarks : public host::data::TransactionObserver {
 public:
  explicit CodeMarks(QELtvbsCOM::ICompany& company);

  // The company's marks, made and told of its transactions on first use.
  static CodeMarks& Of(QELtvbsCOM::ICompany& company);

  // Moves the table's mark up to `number` (never down): at once outside a transaction, else
  // at the end of the outermost level.
  void Raise(const std::string& table, long long number);
  // The mark raised in the open transaction and not written yet; -1 for none.
  long long Pending(const std::string& table) const;

  // The marks of a table raised in the open transaction, as they are now; Restore puts them
  // back: a write that fails without a level of its own takes back what it raised, as a
  // rolled-back level would.
  class Saved {
   public:
    Saved(CodeMarks& marks, std::string table);
    void Restore();

   private:
    CodeMarks& marks_;
    std::string table_;
    std::vector<std::pair<int, long long>> levels_;
  };

  void BeforeCommit() override;
  void Released(int depth) override;
  void RolledBack(int depth) override;

 private:
  // A mark raised at a transaction level; per table the levels rise from the first.
  struct Raised {
    int depth = 0;
    long long number = -1;
  };

  void Write(const std::string& table, long long number);

  QELtvbsCOM::ICompany& company_;
  std::map<std::string, std::vector<Raised>> pending_;
};

}  // namespace Persistence::detail
