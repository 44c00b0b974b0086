// The fiscal-year change as a deferred long job: the fiscal-year change form fills a block and
// posts it to the hidden window; the add-on's message loop runs the job after the host's event
// has returned. The job sets the heavy-job flag, changes every asset into the next year (and
// closes the year when asked) with a progress form, shows the result in a message box, tells
// the form when it is still open, and on every path switches the fiscal-year cache off, clears
// the flag and the record caches.
#pragma once

#include <memory>
#include <string>

#include "addon/forms/long_job.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"
#include "platform/windows.h"

class CKXDocumentServices;
class IKXFormServices;
class CKXPeriodClosing;
struct CKXThreadYearChangeParams;

// The form that started a year change; the job holds it weakly, so a form closed meanwhile is
// not called.
class IKXYearChangeJobOwner {
 public:
  virtual ~IKXYearChangeJobOwner() = default;
  virtual void OnEndOfYearChange(const CKXThreadYearChangeParams& block) = 0;
};

// The block of one year-change job.
struct CKXThreadYearChangeParams {
  std::shared_ptr<QELtvbsCOM::ICompany> company;
  std::string fromYear;  // the add-on fiscal year changed into its next year
  bool closeYear = false;
  long formLeft = 0;
  long formTop = 0;
  bool done = false;
  HRESULT result = S_OK;
  std::shared_ptr<QELtvuiCOM::IApplication> application;
  std::weak_ptr<IKXYearChangeJobOwner> form;
  IKXFormServices* services = nullptr;  // not owned; null: the standalone ones
};

// The engine of a block's change; null when it cannot be made: a host or persistence error
// while it reads the company shows 21122 with the database's reason (KXReportDataErrors), any
// other failure 20001.
std::unique_ptr<CKXPeriodClosing> KXMakeYearChangeEngine(const CKXThreadYearChangeParams& block,
                                                         CKXDocumentServices& services);

// Whether the change of the block's year goes on over planned depreciation of that year that
// no run has posted: true when there is none, or when the user answers Yes to the question that
// names each posting area and its periods; false on No and when the periods cannot be read (the
// database's reason shown). The log records the periods and the answer. It runs before the
// change's transaction, so that no question is open while the change writes.
bool KXConfirmUnpostedDepreciation(const CKXThreadYearChangeParams& block,
                                   CKXDocumentServices& services);

// The job routine the message loop calls (see the file comment). A job that finds another long
// job running shows the status-bar error 25190, changes nothing and ends its block with E_ABORT;
// a change the user declines over unposted depreciation changes nothing and ends its block
// with S_FALSE (the form goes back to update mode).
void ThreadExecuteYearChange(const std::shared_ptr<CKXThreadYearChangeParams>& block);

// What a form keeps of its year-change job.
class CKXYearChangeJob {
 public:
  // Copies the frame into a new block and posts the job to the window (run at once when
  // posting fails). E_FAIL, nothing posted, while the form's previous job has not ended.
  HRESULT ThreadYearChangeStart(const CKXThreadYearChangeParams& frame, HWND window);
  // Releases an ended block: E_FAIL without one or while its job has not ended.
  HRESULT ThreadYearChangeCleanup();

  const std::shared_ptr<CKXThreadYearChangeParams>& GetBlock() const { return block_.Get(); }

 private:
  CKXJobBlock<CKXThreadYearChangeParams> block_{"CFrmFiscalYearChange::ThreadYearChangeStart",
                                                "CFrmFiscalYearChange::ThreadYearChangeCleanup",
                                                "Thread is still running.\n"};
};
