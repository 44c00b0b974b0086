/*
 * Runs an asset import or its undo as one long job and tells the user how it ended.
 * ThreadExecuteImport claims the job, clears the fiscal year caches around it and calls RunJob,
 * which builds the engine with callbacks for a progress form. The engine's result and counters
 * then go to ResultText, which chooses the message. The parameter block is used by reference all
 * the way, so it must stay alive until the job has ended.
 */
#include "addon/import/forms/import_job.h"

#include <string>

#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/base/transaction_frame.h"
#include "addon/forms/form_services.h"
#include "addon/forms/long_job.h"
#include "addon/forms/progress_form.h"
#include "addon/hostdata/fiscal_year_cache.h"
#include "addon/import/import_messages.h"
#include "addon/import/master_data_transfer.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "host/data/company.h"
#include "host/ui/application.h"
#include "platform/com_error.h"
#include "platform/windows.h"

namespace {

// Added to both the left and top of the import form: a form at 100, 50 puts the progress form at
// 130, 80.
constexpr long kProgressOffset = 30;
constexpr DWORD kStartPause = 500;
constexpr DWORD kEndPause = 300;

// The engine's progress in the add-on's progress form, placed beside the import form.
KXImportProgress ProgressForm(const CKXThreadImportParams& block) {
  // The outer pointer is a slot shared by the three callbacks. It is empty until open succeeds and
  // again after close, and show and close do nothing to a form while it is empty.
  auto form = std::make_shared<std::shared_ptr<CFrmProgress>>();
  KXImportProgress progress;
  // The block is captured by reference, so it has to outlive the engine that holds these
  // callbacks.
  progress.open = [&block, form] {
    CLogBase<CReturnValue<long>> scope("CKXMasterDataTransfer::initProgressForm", GetLogContext(),
                                       false, S_OK);
    if (!block.services || !block.application) return scope.SetReturnValue(E_FAIL);
    auto opened = std::make_shared<CFrmProgress>(block.services);
    // A left position of 0 counts as no position given, and the form is then created without one.
    if (block.formLeft != 0)
      opened->SetPosition(block.formLeft + kProgressOffset, block.formTop + kProgressOffset);
    if (opened->CreateForm(block.application, block.company) < 0) {
      scope.LogError("Failed to create FrmProgress form.");
      return scope.SetReturnValue(E_FAIL);
    }
    *form = opened;
    return scope.GetReturnValue();
  };
  progress.show = [form](const std::string& text, int position) {
    if (*form) (*form)->SetMessage(text, position);
  };
  progress.close = [form] {
    if (*form) (*form)->CloseForm();
    form->reset();
  };
  return progress;
}

// The end of an import that read its lines, with the number of lines it refused.
std::string WithRefusedLines(long language, const CKXMasterDataTransfer& engine, std::string text) {
  // Without refused lines the text stays as it is; otherwise the count follows after "; ".
  if (engine.getRefusedCount() == 0) return text;
  CNQBSTR refused;
  refused.Format(language, kxmsg::kRefusedLinesCount, std::to_string(engine.getRefusedCount()));
  return text + "; " + refused.str();
}

// The order of the branches matters, from the most specific outcome to the general one. An import
// with S_OK that saved nothing is caught before the success message, and the company's own refusal
// is tried before the plain error code. The last two branches are reached only by an undo.
std::string ResultText(long language, const CKXThreadImportParams& block,
                       const CKXMasterDataTransfer& engine, HRESULT result) {
  CNQBSTR text;
  const int processed = engine.getProcessedCount();
  const KXImportText& refusal = engine.getRefusal();
  if (block.import && result == S_OK && engine.getSavedCount() == 0) {
    CNQBSTR reason;
    if (refusal.empty()) reason.LoadStringW(kxmsg::kFileHoldsNoAssetLines, language);
    text.Format(language, kxmsg::kImportEndNothingImported, processed,
                refusal.empty() ? reason.str() : refusal.In(language));
    return WithRefusedLines(language, engine, text.str());
  } else if (block.import && result == S_OK) {
    text.Format(language, kxmsg::kImportEndAllImported, engine.getSavedCount(), processed);
    return WithRefusedLines(language, engine, text.str());
  } else if (block.import && !FAILED(result) && !refusal.empty()) {
    // Reached by an import whose result is a success code other than S_OK and for which the engine
    // holds a refusal text.
    text.Format(language, kxmsg::kImportEndFileRefused, refusal.In(language));
  } else if (const auto refused = FAILED(result) && block.company
                                        ? KXReadCompanyRefusal(*block.company)
                                        : std::nullopt) {
    // The company refused the write: its refusal takes the place of the raw error. A refused
    // import was rolled back whole.
    if (block.import) {
      text.Format(language, kxmsg::kImportEndWithError, 0, processed, refused->id);
    } else {
      // An undo reports the engine's own counts, unlike a failed import, whose saved count is
      // given as 0.
      text.Format(language, kxmsg::kUndoEndWithError, engine.getRemovedCount(),
                  engine.getLogCount(), refused->id);
    }
    return text.str() + ": " + refused->text;
  } else if (block.import) {
    // A failed import was rolled back whole: none of the assets the engine saved stays. The
    // company's reason, when it gave one, is said beside the code.
    text.Format(language, kxmsg::kImportEndWithError, FAILED(result) ? 0 : engine.getSavedCount(),
                processed, static_cast<long>(result));
    if (FAILED(result) && block.company && !block.company->LastErrorText().empty())
      return text.str() + ": " + block.company->LastErrorText();
  } else if (result == S_OK) {
    text.Format(language, kxmsg::kUndoEndAllRemoved, engine.getRemovedCount(),
                engine.getLogCount());
  } else {
    text.Format(language, kxmsg::kUndoEndWithError, engine.getRemovedCount(), engine.getLogCount(),
                static_cast<long>(result));
  }
  return text.str();
}

void RunJob(const CKXThreadImportParams& block) {
  CLogBase<CReturnValue<long>> scope("ThreadExecute", 0, false, S_OK);
  std::unique_ptr<CKXMasterDataTransfer> engine;
  try {
    KXImportJobChoice choice;
    choice.file = block.file;
    choice.transferDate = block.keyDate;
    choice.fisYear = block.fisYear;
    choice.import = block.import;
    choice.undoImportId = block.importId;
    // The engine is built inside the try so that a failure here still reaches the user through the
    // status bar. RunJob returns in that case, and no result message is shown.
    engine = std::make_unique<CKXMasterDataTransfer>(block.company, block.application, choice,
                                                     ProgressForm(block));
  } catch (...) {
    scope.LogError("Out of memory: CKXMasterDataTransfer");
    if (block.services) block.services->StatusBarError(block.application, kxmsg::kUnknownError);
    scope.SetReturnValue(E_OUTOFMEMORY);
    return;
  }
  // Cleared just before the run, because ResultText quotes the company's last error and an older
  // one would otherwise be shown as the reason for this failure.
  if (block.company) block.company->ClearLastError();
  // Only the import is wrapped in a transaction here, which is why ResultText may report 0 saved
  // assets after a failure. The undo is started directly on the engine.
  const HRESULT result =
      block.import ? KXRunImportInTransaction(*engine, block.company) : engine->startUndo();
  const long language = block.application ? block.application->Language() : 3;
  if (block.application) {
    CNQBSTR ok;
    ok.LoadStringW(kxmsg::kOk, language);
    ShowLongJobResult(block.services, block.application,
                      ResultText(language, block, *engine, result), ok.str(), SUCCEEDED(result));
  }
  Sleep(kEndPause);
  // The block holds the form weakly: if the form is gone by now, the refresh is skipped.
  if (auto form = block.form.lock()) form->FormPutData();
}

}  // namespace

void ThreadExecuteImport(const CKXThreadImportParams& block) {
  // A refused start returns before anything is touched, so EndLongJob is called only for a job
  // that did begin.
  if (!BeginLongJob(block.services, block.application)) return;
  SetFiscalYearCacheEnabled(true);
  // Emptied before the job so that it does not work with years cached earlier, and again after it
  // so that nothing cached during the job is used later.
  ClearFiscalYearCaches();
  try {
    Sleep(kStartPause);
    RunJob(block);
  } catch (...) {  // the job ends whatever happened; the transaction has decided
  }
  // Placed after the catch, so the caches are emptied and the job is ended even when RunJob
  // throws.
  ClearFiscalYearCaches();
  EndLongJob(block.services);
}
