// The frame every long job of the add-on shares (the depreciation run, the fiscal-year change):
// a job refused because another one runs says so in the status bar; a job that runs sets the
// heavy-job flag, so host events are refused meanwhile, and on every path ends by switching the
// fiscal-year cache off, clearing the flag and the framework's record caches.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "addon/base/common.h"
#include "addon/forms/message_loop.h"
#include "framework/log.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"
#include "platform/windows.h"

class IKXFormServices;
class CFrmProgress;

// The services are the form's (null: the standalone ones, never busy).
// False, with the status-bar error 25190, when another long job runs; else the flag is set.
bool BeginLongJob(IKXFormServices* services,
                  const std::shared_ptr<QELtvuiCOM::IApplication>& application);
void EndLongJob(IKXFormServices* services);

// The progress form of a job, placed beside the form that started it (left + 80, top + 30; the
// resource's place when the form's is unknown); null when it cannot be opened.
std::shared_ptr<CFrmProgress> OpenLongJobProgress(
    IKXFormServices* services, const std::shared_ptr<QELtvuiCOM::IApplication>& application,
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, long formLeft, long formTop);

// The box of a job's result, when there is an application. A job that succeeded first takes an
// error an earlier action left on the status bar away: it no longer stands beside the box.
void ShowLongJobResult(IKXFormServices* services,
                       const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                       const std::string& text, const std::string& ok, bool succeeded);

// The frame of a job routine on its block (fields services, application, done, result): another
// long job running ends the block with E_ABORT (its form may start the job again); otherwise
// the work runs between BeginLongJob and EndLongJob, and an exception it lets out runs
// `unexpected` and ends a block not yet done with E_FAIL.
template <class Block>
void RunLongJobFrame(Block& block, const std::function<void()>& work,
                     const std::function<void()>& unexpected) {
  if (!BeginLongJob(block.services, block.application)) {
    block.result = E_ABORT;
    block.done = true;
    return;
  }
  try {
    work();
  } catch (...) {
    unexpected();
    if (!block.done) {
      block.result = E_FAIL;
      block.done = true;
    }
  }
  EndLongJob(block.services);
}

// Whether a form's activation finds its job ended, so that the form releases the block. The
// activation pauses half a second first only while a job of the form is under way, to let it
// end; a form without one, or with an ended one, is activated without a pause.
template <class Block>
bool JobEndedOnActivation(const std::shared_ptr<Block>& block) {
  if (block && !block->done) Sleep(500);
  return block && block->done;
}

// What a form keeps of its current job: the block of the last job it started. The log lines
// name the form's routines (`startScope`, `cleanupScope`) and say `running` while the job has
// not ended.
template <class Block>
class CKXJobBlock {
 public:
  using Routine = void (*)(const std::shared_ptr<Block>&);

  CKXJobBlock(const char* startScope, const char* cleanupScope, const char* running)
      : start_scope_(startScope), cleanup_scope_(cleanupScope), running_(running) {}

  // Makes the block current and posts its routine to the window (run at once when posting
  // fails). E_FAIL, nothing posted, while the previous block has not ended.
  HRESULT Start(std::shared_ptr<Block> block, HWND window, Routine routine) {
    CLogBase<CReturnValue<long>> scope(start_scope_, GetLogContext(), false, S_OK);
    if (block_ && !block_->done) {
      scope.LogError("%s", running_);
      return scope.SetReturnValue(E_FAIL);
    }
    block->done = false;
    block->result = S_OK;
    block_ = block;
    RunOnMainThread(window, [block, routine] { routine(block); });
    return scope.SetReturnValue(S_OK);
  }

  // Releases an ended block: E_FAIL without one or while its job has not ended.
  HRESULT Cleanup() {
    CLogBase<CReturnValue<long>> scope(cleanup_scope_, GetLogContext(), false, S_OK);
    if (!block_) {
      scope.LogError("Empty pointer to thread params!\n");
      return scope.SetReturnValue(E_FAIL);
    }
    if (!block_->done) {
      scope.LogError("%s", running_);
      return scope.SetReturnValue(E_FAIL);
    }
    block_.reset();
    return scope.SetReturnValue(S_OK);
  }

  const std::shared_ptr<Block>& Get() const { return block_; }

 private:
  const char* start_scope_;
  const char* cleanup_scope_;
  const char* running_;
  std::shared_ptr<Block> block_;
};
