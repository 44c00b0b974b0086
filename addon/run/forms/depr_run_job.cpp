/*
 * Carries out a depreciation run as a deferred long job and reports its outcome.
 * ThreadDeprRunStart builds a block and hands it over together with ThreadExecuteDeprRun, which
 * does its work inside RunLongJobFrame: RunEngine first, then the result message, then the call
 * back to the form. The block is the state they share, since RunEngine writes the parameters, the
 * result and the done flag back into it for the steps that follow.
 */
#include "addon/run/forms/depr_run_job.h"

#include <thread>

#include "addon/base/messages.h"
#include "addon/config/company_settings.h"
#include "addon/forms/form_services.h"
#include "addon/forms/long_job.h"
#include "addon/forms/message_loop.h"
#include "addon/forms/progress_form.h"
#include "addon/run/depr_run_engine.h"
#include "addon/run/run_messages.h"
#include "framework/languages.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "host/ui/application.h"

namespace {

// The progress form of the run, placed beside the run form; null when it cannot be opened.
std::shared_ptr<CFrmProgress> OpenProgress(const CKXThreadDeprRunParams& block) {
  auto progress = OpenLongJobProgress(block.services, block.application, block.company, block.formLeft,
                                      block.formTop);
  if (progress) progress->SetMessage(KXRunText(kxmsg::kDepreciationRunStarts), 0);
  return progress;
}

// The engine's work with its progress form; the result text for the message box.
std::string RunEngine(CKXThreadDeprRunParams& block) {
  std::shared_ptr<CFrmProgress> progress = OpenProgress(block);
  KXDeprRunShell shell;
  shell.setFiscalYearCacheEnabled = [](bool on) { return SetFiscalYearCacheEnabled(on); };
  shell.clearFiscalYearCaches = [] { ClearFiscalYearCaches(); };
  // The lambda keeps its own shared pointer to the progress form, and the null test lets the run
  // go on without one.
  shell.setProgress = [progress](const std::string& text, int percent) {
    if (progress) progress->SetMessage(text, percent);
  };
  CKXDepreciationRunEngine engine(block.application, block.company, shell);
  // The engine works on a copy that goes back into the block after success and failure alike, so
  // the form's callback sees the run number.
  CKXDeprRunParams params;
  params.CopyFrom(block.params);
  const HRESULT result = engine.DoRun(params);
  // Closed here so that the progress form is gone before the caller shows the result message.
  if (progress) progress->CloseForm();
  block.params.CopyFrom(params);
  block.result = result;
  block.done = true;
  if (SUCCEEDED(result)) {
    return KXRunSucceededText(nq::UserLanguage(), params.GetRunID(), engine.PassedOver());
  }
  // A failed run was rolled back whole: no run of its number exists.
  CNQBSTR text;
  text.Format(nq::UserLanguage(), kxmsg::kDepreciationRunFailedNothingPosted,
              engine.GetLastErrorNumber(), engine.GetLastErrorMessage());
  return text.str();
}

}  // namespace

void ThreadExecuteDeprRun(const std::shared_ptr<CKXThreadDeprRunParams>& block) {
  CLogBase<CReturnValue<long>> scope("ThreadExecuteDeprRun", GetLogContext(), false, 0);
  RunLongJobFrame(
      *block,
      [&block] {
        std::this_thread::sleep_for(block->startPause);
        const std::string text = RunEngine(*block);
        ShowLongJobResult(block->services, block->application, text, KXRunText(kxmsg::kOk),
                          SUCCEEDED(block->result));
        std::this_thread::sleep_for(block->endPause);
        // The form is locked only now, after the message and the pause, so one closed in the
        // meantime is skipped.
        if (auto form = block->form.lock()) form->OnEndOfDeprRun(*block);
      },
      [&scope] { scope.LogError("Unexpected error found during the Depreciation Run"); });
}

HRESULT CKXDeprRunJob::ThreadDeprRunStart(const CKXDeprRunParams& params,
                                          const CKXThreadDeprRunParams& frame, HWND window) {
  // The frame is copied whole and its params are then overwritten, so parameters set in the frame
  // itself do not count.
  auto block = std::make_shared<CKXThreadDeprRunParams>(frame);
  block->params.CopyFrom(params);
  return block_.Start(block, window, ThreadExecuteDeprRun);
}

HRESULT CKXDeprRunJob::ThreadDeprRunCleanup() { return block_.Cleanup(); }
