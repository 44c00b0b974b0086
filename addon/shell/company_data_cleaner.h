// CDbCleaner: removes the add-on's data from a company after an uncompleted install, unless
// asset documents exist: the add-on's asset classes (host items) and every row of its 31
// tables, in one transaction. The tables and the framework's version row stay.
#pragma once

#include <memory>

#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"

class CDbCleaner {
 public:
  CDbCleaner(std::shared_ptr<QELtvbsCOM::ICompany> company,
             std::shared_ptr<QELtvuiCOM::IApplication> application);
  virtual ~CDbCleaner();

  // 0, or E_ABORT for a refusal (documents exist, 25102; the documents cannot be read, 25104)
  // or a failure (25100, 25101, 25103 shown); a partial clean-up stays committed.
  long CleanUp();
  // 1 when there are no asset documents (also when the document table does not exist), 0 when
  // there are; E_FAIL when the table exists but cannot be read.
  long hasPostings();
  // 0, E_OUTOFMEMORY when the classes cannot be read, E_FAIL when a class cannot be deleted.
  long DeleteAssetClasses();
  // 0, or E_FAIL when a table could not be emptied (the others are emptied all the same).
  long DeleteAll();

 private:
  void ShowMessage(long id, const std::string& text);

  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::shared_ptr<QELtvbsCOM::IRecordset> recordset_;
};
