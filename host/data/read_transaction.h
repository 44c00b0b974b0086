// One read transaction around a job that only reads (a report): every statement in it reads the
// same snapshot of the company, and none opens and ends a read of its own. Nothing happens when
// a transaction is open already (its snapshot holds). Nothing may be written meanwhile.
#pragma once

#include <memory>

namespace QELtvbsCOM {
class ICompany;
}

namespace host::data {

class Statement;

class ReadTransaction {
 public:
  explicit ReadTransaction(QELtvbsCOM::ICompany& company);
  ~ReadTransaction();
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  QELtvbsCOM::ICompany& company_;
  // Prepared before BEGIN runs, so that ending the transaction cannot fail to prepare.
  std::unique_ptr<Statement> commit_;
};

}  // namespace host::data
