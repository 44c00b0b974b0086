// The depreciation run as a deferred long job: the run form fills a block and posts it to the
// hidden window; the add-on's message loop runs the job after the host's event has returned.
// The job sets the heavy-job flag, runs the engine with a progress form, shows the result in a
// message box, tells the form, and on every path switches the fiscal-year cache off, clears
// the flag and the record caches.
#pragma once

#include <chrono>
#include <memory>

#include "addon/run/depr_run_tables.h"
#include "addon/forms/long_job.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"
#include "platform/windows.h"

class IKXFormServices;
struct CKXThreadDeprRunParams;

// The form that started a run job; the job holds it weakly, so a form closed meanwhile is
// not called.
class IKXDeprRunJobOwner {
 public:
  virtual ~IKXDeprRunJobOwner() = default;
  virtual void OnEndOfDeprRun(const CKXThreadDeprRunParams& block) = 0;
};

// The block of one run job.
struct CKXThreadDeprRunParams {
  CKXDeprRunParams params;  // the engine writes the run number into it
  long formLeft = 0;
  long formTop = 0;
  bool done = false;
  HRESULT result = S_OK;
  std::shared_ptr<QELtvbsCOM::ICompany> company;
  std::shared_ptr<QELtvuiCOM::IApplication> application;
  std::weak_ptr<IKXDeprRunJobOwner> form;
  IKXFormServices* services = nullptr;  // not owned; null: the standalone ones
  // The pauses before the work and after the result message.
  std::chrono::milliseconds startPause{500};
  std::chrono::milliseconds endPause{300};
};

// The job routine the message loop calls (see the file comment). A job that finds another
// long job running shows the status-bar error 25190, runs nothing and ends its block with
// E_ABORT.
void ThreadExecuteDeprRun(const std::shared_ptr<CKXThreadDeprRunParams>& block);

// What a form keeps of its run job.
class CKXDeprRunJob {
 public:
  // Copies the parameters into a new block and posts the job to the window (run at once when
  // posting fails). E_FAIL, nothing posted, while the form's previous job has not ended.
  HRESULT ThreadDeprRunStart(const CKXDeprRunParams& params, const CKXThreadDeprRunParams& frame,
                             HWND window);
  // Releases an ended block: E_FAIL without one or while its job has not ended.
  HRESULT ThreadDeprRunCleanup();

  const std::shared_ptr<CKXThreadDeprRunParams>& GetBlock() const { return block_.Get(); }

 private:
  CKXJobBlock<CKXThreadDeprRunParams> block_{"CFrmDeprRun::ThreadDeprRunStart",
                                             "CFrmDeprRun::ThreadDeprRunCleanup",
                                             "Depr Run is still running.\n"};
};
