/*
 * Runs depreciation for a company's fixed assets and records the result. DoRun draws a run number,
 * checks the key date and computes the rows from a read snapshot, then opens a transaction that
 * checks the computation again and writes period changes, journal entries and run tables. The Run
 * struct carries the computed rows from the snapshot into that transaction. Members such as
 * marks_apart_ and passed_over_ are filled by ComputeRun and read by later steps, so computing has
 * to come before writing. Failures travel as an HRESULT, mostly with a last error for the user,
 * and DoRun turns exceptions into the same form.
 */
#include "addon/run/depr_run_engine.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "addon/assets/asset_parameters.h"
#include "addon/assets/asset_walk.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/allocation.h"
#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/config/depreciation_areas.h"
#include "addon/config/number_ranges.h"
#include "addon/run/depr_run_journal_entries.h"
#include "addon/run/run_messages.h"
#include "framework/languages.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "framework/persistence_exception.h"
#include "host/data/company.h"
#include "host/data/page_cache.h"
#include "host/data/transactions.h"
#include "host/ui/application.h"
#include "platform/com_error.h"

namespace {

constexpr long kRunNumberRange = 1;
// Counted in characters, not bytes, so a remark with umlauts may take more than 40 bytes.
constexpr std::size_t kRemarkSize = 40;
constexpr const char* kCountryGermany = "DE";

// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t characters = 0; end < text.size() && characters < count; ++characters) {
    // Takes the lead byte, then the continuation bytes (bit pattern 10xxxxxx) that belong to it,
    // so a character is not cut in half. For "äb" with count 1, end goes to 1 for the lead byte
    // and to 2 for its continuation byte, and "ä" comes back whole.
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

}  // namespace

std::string KXRunText(long id) {
  CNQBSTR text;
  text.LoadStringW(id, nq::UserLanguage());
  return text.str();
}

// Puts the run number in place of each %N and cuts the text afterwards, so the inserted digits
// count towards the limit. "Run %N" with run 17 becomes "Run 17". A % without an N after it is
// copied as it stands, also at the end of the text.
std::string KXRunRemark(const std::string& remark, long runId) {
  std::string result;
  const std::string number = std::to_string(runId);
  for (std::size_t i = 0; i < remark.size(); ++i) {
    if (remark.compare(i, 2, "%N") == 0) {
      result += number;
      ++i;
    } else {
      result += remark[i];
    }
  }
  return FirstCharacters(result, kRemarkSize);
}

// The run's collections and assets, released when DoRun ends, with the state of the company
// they were computed from. Of the assets only the rows per asset grow with the register; they
// wait for the write a page at a time (CKXDeprRunAssetRows).
struct CKXDepreciationRunEngine::Run {
  // Each asset's run row with the period row it changes.
  std::unique_ptr<CKXDeprRunAssetRows> perAsset;
  // Totals over the assets. They go to the journal entries, and in a run that is not summarised
  // also to the run tables.
  std::unique_ptr<CKXDeprRunValues> toPost;
  // Only in a summarised run: one asset's row split by slice on its way into the rows to post,
  // and the rows to post totalled per account determination alone (the run tables' rows).
  std::unique_ptr<CKXDeprRunValues> perSlice;
  std::unique_ptr<CKXDeprRunValues> perDetermination;
  // Walked while computing and again by SetGWGInactive, which updates master data through it.
  std::unique_ptr<CKXBoFixedAssets> assets;
  // The snapshot the run was computed from: the company's data version and the counts of
  // changes of the open plan (nothing where they are not counted).
  std::int64_t dataVersion = -1;
  std::optional<KXOpenPlanCounts> openPlan;
};

// A COM or persistence error while loading the settings does not stop construction: the engine is
// left without asset classes and DoRun loads them again. Running out of memory is passed on to the
// caller.
CKXDepreciationRunEngine::CKXDepreciationRunEngine(
    std::shared_ptr<QELtvuiCOM::IApplication> application,
    std::shared_ptr<QELtvbsCOM::ICompany> company, KXDeprRunShell shell)
    : CNQBusinessObject(std::move(company)),
      application_(std::move(application)),
      shell_(std::move(shell)) {
  CLogBase<CReturnValue<void>> scope("CKXDepreciationRunEngine::CKXDepreciationRunEngine",
                                     GetLogContext(), false);
  try {
    LoadSettings(scope);
  } catch (const _com_error& error) {
    if (error.Error() == E_OUTOFMEMORY) throw;
    scope.LogError("COM error: %d/%s", error.Error(), error.Description());
    // The null pointer is the mark for "settings not loaded". It has to be reset here because
    // LoadSettings may have set the asset classes before reading the ledger area failed.
    asset_classes_.reset();
  } catch (const Persistence::CNQPersistenceException& error) {
    scope.LogError("PersistenceException: %d/%s", error.GetErrorCode(), error.GetErrorString());
    asset_classes_.reset();
  }
}

// Also called by RecheckComputation, so that a second computation does not work with settings read
// before another user's change. Without an application the asset classes are read in English.
void CKXDepreciationRunEngine::LoadSettings(const CLogScope& scope) {
  asset_classes_ = KXMakeUnique<CKXAssetClasses>(
      scope, "CKXAssetClasses", GetCompany(),
      CKXLanguage(
          nq::IsoFromHostLanguage(application_ ? application_->Language() : nq::kLanguageEnglish)),
      CKXCountry(""));
  gl_area_ = static_cast<int>(KXGetDprAreaIDForGL(GetLogContext(), GetCompany()));
}

CKXDepreciationRunEngine::~CKXDepreciationRunEngine() = default;

namespace {

using ProgressClock = std::chrono::steady_clock;

ProgressClock::time_point& LastProgressShown() {
  // One time for the whole process, shared by all engines. It starts at the first call, so an
  // unforced message right at the beginning is not yet due.
  static ProgressClock::time_point lastShown = ProgressClock::now();
  return lastShown;
}

}  // namespace

bool CKXDepreciationRunEngine::ProgressDue() const {
  // Rounding to whole seconds makes progress due from 1.5 seconds on: 1.4 rounds to 1 and is held
  // back, while 1.5 rounds to the even 2 and is shown.
  return std::chrono::round<std::chrono::seconds>(ProgressClock::now() - LastProgressShown())
             .count() > 1;
}

// Drops the message unless it is forced or due, so loops may call it often without flooding the
// log and the shell. Steps that must be seen, such as the end of the run, pass force.
void CKXDepreciationRunEngine::ShowProgress(const std::string& text, int percent, bool force) {
  if (!force && !ProgressDue()) return;
  CLogBase<CReturnValue<void>> scope("CKXDepreciationRunEngine::ShowProgress", GetLogContext(),
                                     false);
  scope.LogInfo("%s. Completion=%d", text, percent);
  shell_.setProgress(text, percent);
  // Taken after the shell has shown the text, so the time the display needs does not count towards
  // the next interval.
  LastProgressShown() = ProgressClock::now();
}

// --- run number and key date -----------------------------------------------------------------

long CKXDepreciationRunEngine::GetNextRunID() {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::GetNextRunID", GetLogContext(),
                                     false, -1);
  long runId = -1;
  // A number that cannot be drawn leaves -1; the level is committed all the same.
  const KXTransactionFrame frame{.startFailed = "Transaction start failed: %d.",
                                 .commitFailed = "Transaction commit failed: %d.",
                                 .mapError = [&](const CLogScope&) {
                                   runId = -1;
                                   return S_OK;
                                 }};
  const KXTransactionResult drawn = InTransactionNotingBusy(scope, frame, [&] {
    CKXNumberRanges ranges(GetCompany(), kxRangeDepreciationRun);
    std::string number;
    if (SUCCEEDED(ranges.GetNextNumberFromRange(kRunNumberRange, number)) && !number.empty()) {
      std::size_t used = 0;
      const long value = std::stol(number, &used);
      // The whole text must be a number. For "12a" stol yields 12 but uses only 2 of 3 characters,
      // so runId stays -1.
      if (used == number.size()) runId = value;
      scope.LogInfo("Run ID: %s == %d.", number, runId);
    }
    return S_OK;
  });
  // The steps may have set a number before the commit failed; such a number must not be used.
  if (FAILED(drawn.result)) runId = -1;
  return scope.SetReturnValue(runId);
}

// Walks the runs backwards from the last one to the first that is not cancelled and has the same
// area and fiscal year. That run alone decides: with its key date at 30 June, a new run for 31 May
// is refused, while 30 June itself passes. Without such a run the date is accepted.
HRESULT CKXDepreciationRunEngine::IsKeyDateAfterLastRun(const CNQDateTime& keyDate, int area,
                                                        const std::string& year) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::IsKeyDateAfterLastRun",
                                     GetLogContext(), false, S_OK);
  try {
    CKXDepreciationRuns runs(GetCompany());
    CKXDeprRunHeaderCntr header;
    HRESULT moved = runs.Last();
    for (; moved == S_OK && !runs.BoF(); moved = runs.Previous()) {
      runs.GetData(header);
      if (header.GetCanceled() || header.GetDprArID() != area || header.GetFisYear() != year) {
        // Goes on to runs.Previous() in the loop header, so a skipped run still moves the walk on.
        continue;
      }
      if (header.GetKeyDate() > keyDate) {
        scope.LogError("Key date %s is before the key date of run %d!", keyDate.GetDateAsBSTR(),
                       header.GetRunID());
        CNQBSTR text;
        text.Format(nq::UserLanguage(), kxmsg::kRunWithLaterKeyDate, header.GetRunID());
        SetLastError(kxmsg::kRunWithLaterKeyDate, text.str());
        return scope.SetReturnValue(E_FAIL);
      }
      break;
    }
    // A failed move also ends the loop. Without this throw it would look like the end of the list
    // and the key date would pass.
    if (FAILED(moved)) throw _com_error(moved);
    return scope.SetReturnValue(S_OK);
  } catch (...) {
    // A run list that cannot be read never lets a run through.
    scope.LogError("Exception caught.");
    SetLastError(kxmsg::kUnknownError, KXRunText(kxmsg::kUnknownError));
    return scope.SetReturnValue(E_FAIL);
  }
}

HRESULT CKXDepreciationRunEngine::CheckKeyDate(const CKXDeprRunParams& params) {
  return IsKeyDateAfterLastRun(params.GetKeyDate(), params.GetDprArID(), params.GetFisYear());
}

// --- the run ------------------------------------------------------------------------------------

std::unique_ptr<CKXDeprRunValues> CKXDepreciationRunEngine::InitDeprRunValues(
    const CKXDeprRunParams& params) {
  // Takes the ledger and direct depreciation flags from params at this moment, so ComputeRun calls
  // TakeAreaSettings first.
  auto values = std::make_unique<CKXDeprRunValues>(application_, GetCompany(), params.GetPostGL(),
                                                   params.GetDirectDp());
  values->SetSumByProject(params.GetSumByProject());
  values->SetSumByDistrRule(params.GetSumByDistrRule());
  return values;
}

// Fills in run number, remark and run_area_ before anything is computed. The key date check here
// spares the computation for a run that cannot go through; DoRunSteps repeats it inside the
// transaction.
HRESULT CKXDepreciationRunEngine::PrepareRun(CKXDeprRunParams& params) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::DoRun", GetLogContext(), false,
                                     S_OK);
  const long runId = GetNextRunID();
  params.SetRunID(static_cast<int>(runId));
  params.SetRemark(KXRunRemark(params.GetRemark(), runId));
  if (runId == -1) {
    scope.LogError("Determination of Run ID failed!");
    return E_FAIL;
  }
  run_area_ = params.GetDprArID();
  return CheckKeyDate(params);
}

std::unique_ptr<CKXBoFixedAssets> CKXDepreciationRunEngine::InitFixedAssets() {
  try {
    return std::make_unique<CKXBoFixedAssets>(GetCompany(), application_);
  } catch (const std::bad_alloc&) {
    // The scope is opened only for the failure.
    CLogBase<CReturnValue<void>> scope("CKXDepreciationRunEngine::InitFixedAssets", GetLogContext(),
                                       false);
    KXThrowOutOfMemory(scope, "CKXBoFixedAssets");
  }
}

KXTransactionResult CKXDepreciationRunEngine::InTransactionNotingBusy(
    const CLogScope& scope, const KXTransactionFrame& frame,
    const std::function<HRESULT()>& steps) {
  // Cleared first so that the busy check below looks at what this start left behind and not at an
  // older error.
  GetCompany()->ClearLastError();
  const KXTransactionResult result = KXRunInTransaction(*this, scope, frame, steps);
  // Only a transaction that never started is reported as busy; a failure of the steps keeps the
  // error they set.
  if (result.end == KXTransactionEnd::kNotStarted && KXCompanyIsBusy(*GetCompany())) {
    SetLastError(kxmsg::kCompanyDatabaseBusy, KXCompanyBusyText());
  }
  return result;
}

// Receives one asset's row from CollectDeprValues and uses it twice: added to the totals to post,
// and kept unsplit in perAsset for the period changes and the line items.
HRESULT CKXDepreciationRunEngine::TakeAssetRow(Run& run, const CKXDeprRunPostingDetailCntr& row,
                                               long period, const std::string& specKey,
                                               long marksBefore) {
  if (run.perSlice) {
    // perSlice is reused from asset to asset. Without emptying it, the slices of the asset before
    // would be added to the totals again.
    run.perSlice->RemoveAll();
    SeperateDeprValue(row, *run.perSlice);
    AccumulateDeprValues(*run.perSlice, *run.toPost);
  } else {
    run.toPost->Accumulate(row);
  }
  run.perAsset->Add(row, period, specKey, marksBefore);
  return S_OK;
}

// The settings of the area replace what the caller put in params. If the area is not found, the
// caller's values stay.
void CKXDepreciationRunEngine::TakeAreaSettings(CKXDeprRunParams& params) {
  CKXDeprAreas areas(GetCompany(), CKXLanguage(nq::IsoFromHostLanguage(nq::UserLanguage())),
                     CKXCountry(""), false);
  if (areas.Goto(params.GetDprArID()) != S_OK) return;
  params.SetPostGL(areas.IsPostGL());
  params.SetDirectDp(areas.getCntr()->GetDirectDp());
}

// May run twice for one run, in the snapshot and again from RecheckComputation. It therefore
// empties or replaces what an earlier pass left, or amounts would be counted double.
HRESULT CKXDepreciationRunEngine::ComputeRun(CKXDeprRunParams& params, Run& run) {
  TakeAreaSettings(params);
  const bool summarise = Summarises(params);
  amounts_by_key_.RemoveAll();
  cost_defaults_.clear();
  // DoRunSteps then calls MarkPeriodsPosted as a separate step. This holds for a summarised run
  // and for one that crosses fiscal years, for example from 2023 to 2024.
  marks_apart_ = summarise || params.GetFisYear() != params.GetToFisYear();
  run.perSlice.reset();
  run.perDetermination.reset();
  run.perAsset = std::make_unique<CKXDeprRunAssetRows>();
  run.toPost = InitDeprRunValues(params);
  run.assets = InitFixedAssets();
  if (summarise) {
    run.perSlice = InitDeprRunValues(params);
    run.perDetermination = InitDeprRunValues(params);
  }
  // Each asset's row is totalled into the rows to post as it comes.
  const std::unique_ptr<CKXDeprRunValues> assetRow = InitDeprRunValues(params);
  const HRESULT result = CollectDeprValues(
      params, *run.assets, *assetRow,
      [&](const CKXDeprRunPostingDetailCntr& row, long period, const std::string& specKey,
          long marksBefore) { return TakeAssetRow(run, row, period, specKey, marksBefore); });
  if (FAILED(result)) return result;
  passed_over_ = KXReadPassedOver(*GetCompany(), params.GetToFisYear(), params.GetDprArID(),
                                  params.GetKeyDate());
  ShowProgress(KXRunText(kxmsg::kAccumulatingDepreciation), 90, true);
  return S_OK;
}

HRESULT CKXDepreciationRunEngine::ComputeInSnapshot(CKXDeprRunParams& params, Run& run) {
  // Opened before the version and the counts are read, so that both describe the same state as the
  // rows computed from it. The read transaction ends with this method, before the write
  // transaction begins.
  host::data::ReadTransaction snapshot(*GetCompany());
  run.dataVersion = GetCompany()->DataVersion();
  run.openPlan = OpenPlanChanges();
  return ComputeRun(params, run);
}

// Decides, inside the write transaction, how much of the snapshot's result still holds. An
// unchanged data version keeps it all, unchanged plan counts keep the rows but renew the assets,
// and anything else computes the run again.
HRESULT CKXDepreciationRunEngine::RecheckComputation(CKXDeprRunParams& params, Run& run) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::RecheckComputation",
                                     GetLogContext(), false, S_OK);
  // No other connection committed since the snapshot: what was computed holds as it is.
  if (GetCompany()->DataVersion() == run.dataVersion) return scope.GetReturnValue();
  // Where changes are not counted, openPlan is empty and nothing proves the plan unchanged, so the
  // run is computed again.
  if (run.openPlan && OpenPlanChanges() == run.openPlan) {
    // The open plan is as computed; the assets are read again for what the run changes of them.
    run.assets = InitFixedAssets();
    return scope.GetReturnValue();
  }
  scope.LogInfo("What the run reads changed since the run was computed; computed again.");
  // The caches and settings may date from before the other user's commit, so both are renewed
  // before computing.
  shell_.clearFiscalYearCaches();
  LoadSettings(scope);
  return scope.SetReturnValue(ComputeRun(params, run));
}

// The steps inside the transaction, in a fixed order. The first failing result is returned at once
// and becomes the result of the run.
HRESULT CKXDepreciationRunEngine::DoRunSteps(CKXDeprRunParams& params, Run& run) {
  const bool summarise = Summarises(params);
  // A run committed since the checks before the transaction is seen now that no other run can
  // commit: the key date again, then what the run computed against the open plan of now.
  HRESULT result = CheckKeyDate(params);
  if (FAILED(result)) return result;
  result = RecheckComputation(params, run);
  if (FAILED(result)) return result;
  // From now on the next run sees another user's change of the open plan in the counts.
  CountOpenPlanChanges();
  result = WritePeriodChanges(params, *run.perAsset);
  if (FAILED(result)) return result;
  if (marks_apart_) MarkPeriodsPosted(params);
  if (params.GetPostGL()) {
    ShowProgress(KXRunText(kxmsg::kPostingJournalEntries), 95, true);
    CKXDeprRunJournalEntries journalEntries(GetCompany());
    result = journalEntries.PostGLDocuments(params, *run.toPost);
    if (FAILED(result)) {
      SetLastError(journalEntries.GetLastErrorNumber(), journalEntries.GetLastErrorMessage());
      return result;
    }
  }
  // Comes after the journal entries, so the totals per account determination are built from the
  // rows as posting left them.
  if (summarise) SeperateDeprValuesByAcctDetn(*run.toPost, *run.perDetermination);
  run.toPost->Log();
  ShowProgress(KXRunText(kxmsg::kCreatingRunLogEntries), 97, true);
  result = PostDeprRun(params, summarise ? *run.perDetermination : *run.toPost, *run.perAsset);
  if (SUCCEEDED(result) && application_ && application_->Company().Text() == kCountryGermany) {
    result = SetGWGInactive(*run.assets, params);
  }
  return result;
}

void CKXDepreciationRunEngine::LogPassedOver(const CLogScope& scope, long runId) const {
  // The log gets English text whatever language the user works in.
  const long english = nq::HostLanguageFromIso("EN");
  for (const KXPassedOverAsset& asset : passed_over_) {
    scope.LogWarning("Depreciation run %d passed over: %s", runId,
                     KXPassedOverText(english, asset));
  }
}

HRESULT CKXDepreciationRunEngine::DoRun(CKXDeprRunParams& params) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::DoRun", GetLogContext(), false,
                                     S_OK);
  // The earlier state is kept and put back at the end, since the shell is also used outside this
  // run.
  const bool cacheWasOn = shell_.setFiscalYearCacheEnabled(true);
  shell_.clearFiscalYearCaches();
  // The run changes a period row of every asset it posts, on pages all over the plan table.
  const host::data::PageCacheScope pageCache(*GetCompany(), host::data::kWriteJobPageCacheKib);
  // The result message shows this run's failure, never one of an earlier call.
  SetLastError(0, "");
  amounts_by_key_.RemoveAll();
  passed_over_.clear();
  Run run;
  // Rethrows the exception being handled to sort it by type, so it may only be called from within
  // a handler. An error number that a step has already set is kept, because it says more than the
  // general exception text.
  const KXErrorMapping failed = [&](const CLogScope&) -> HRESULT {
    try {
      throw;
    } catch (const std::bad_alloc&) {
      scope.LogError("Out of memory: CKXDeprRunValues.");
      return E_OUTOFMEMORY;
    } catch (const _com_error& e) {
      scope.LogError("Exception caught.");
      if (GetLastErrorNumber() == 0) SetLastError(e.Error(), e.Description());
      return E_FAIL;
    } catch (const Persistence::CNQPersistenceException& e) {
      scope.LogError("Exception caught.");
      if (GetLastErrorNumber() == 0) SetLastError(e.GetErrorCode(), e.GetErrorString());
      return E_FAIL;
    } catch (...) {
      scope.LogError("Exception caught.");
      if (GetLastErrorNumber() == 0)
        SetLastError(kxmsg::kUnknownError, KXRunText(kxmsg::kUnknownError));
      return E_FAIL;
    }
  };
  const HRESULT result = KXGuard(scope, failed, [&] {
    // Catches up on settings the constructor could not load. An error here is no longer swallowed
    // but fails the run through the mapping above.
    if (!asset_classes_) LoadSettings(scope);
    HRESULT steps = PrepareRun(params);
    // The run is computed from a snapshot, without the write lock: other users go on working
    // meanwhile. No transaction for a run that already failed: no wait on a busy company.
    if (SUCCEEDED(steps)) steps = ComputeInSnapshot(params, run);
    if (FAILED(steps)) return steps;
    // Called between the snapshot and the transaction, so what another connection commits during
    // this call is noticed by RecheckComputation.
    if (before_transaction_) before_transaction_();
    return InTransactionNotingBusy(scope, {.mapError = failed},
                                   [&] { return DoRunSteps(params, run); })
        .result;
  });
  // The end once the transaction has ended: finished only when the run's commit stood.
  ShowProgress(KXRunText(SUCCEEDED(result) ? kxmsg::kDepreciationRunFinished
                                           : kxmsg::kDepreciationRunFailed),
               100, true);
  shell_.setFiscalYearCacheEnabled(cacheWasOn);
  KXNoteCompanyError(*this, result);
  // Left out for a failed run, since passed_over_ describes a computation that was not recorded.
  if (SUCCEEDED(result)) LogPassedOver(scope, params.GetRunID());
  return scope.SetReturnValue(result);
}

// --- recording the run --------------------------------------------------------------------------

HRESULT CKXDepreciationRunEngine::PostDeprRun(const CKXDeprRunParams& params,
                                              const CKXDeprRunValues& rows,
                                              const CKXDeprRunAssetRows& perAsset) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::PostDeprRun", GetLogContext(),
                                     false, S_OK);
  try {
    HRESULT result = PostDeprRunHeader(params, rows);
    if (SUCCEEDED(result)) result = PostDeprRunDetail1(rows);
    if (SUCCEEDED(result)) result = PostDeprRunDetail2(perAsset);
    return scope.SetReturnValue(result);
  } catch (...) {
    scope.LogError("Exception caught.");
    return scope.SetReturnValue(E_FAIL);
  }
}

HRESULT CKXDepreciationRunEngine::PostDeprRunHeader(const CKXDeprRunParams& params,
                                                    const CKXDeprRunValues& rows) {
  CNQCurrency sum;
  int documents = 0;
  for (long i = 0; i < rows.GetCount(); ++i) {
    // Ordinary and special depreciation both count. Rows with 100 + 20 and 50 + 0, of which one
    // has a document number, give a sum of 170 and a document count of 1.
    sum += rows.GetItem(i).GetCredit() + rows.GetItem(i).GetCredSpDp();
    if (!rows.GetItem(i).GetGLDocNum().empty()) ++documents;
  }
  CKXDepreciationRuns runs(GetCompany());
  CKXDeprRunHeaderCntr header;
  header.SetRunID(params.GetRunID());
  header.SetDprArID(params.GetDprArID());
  header.SetCanceled(params.GetCanceled());
  header.SetRvrslRun(params.GetRvrslRun());
  header.SetKeyDate(params.GetKeyDate());
  header.SetPostDate(params.GetPostDate());
  header.SetFisYear(params.GetFisYear());
  header.SetPeriod(params.GetPeriod());
  header.SetRemark(params.GetRemark());
  header.SetStatus(kxRunSuccessful);
  header.SetNumDocs(documents);
  header.SetSumDepr(sum);
  if (application_) {
    header.SetReleaseNow(*application_);
  } else {
    header.SetRelease(CNQDateTime::Now(), "");
  }
  runs.SetData(header);
  return runs.Add();
}

HRESULT CKXDepreciationRunEngine::PostDeprRunDetail1(const CKXDeprRunValues& rows) {
  // Needed before GetItem(0) below, which supplies the run number for the postings. A run without
  // rows still has its header.
  if (rows.GetCount() == 0) return S_OK;
  CKXDepreciationRunsPostings postings(GetCompany(), rows.GetItem(0).GetRunID());
  for (long i = 0; i < rows.GetCount(); ++i) {
    postings.SetData(rows.GetItem(i));
    const HRESULT added = postings.Add(false);
    if (FAILED(added)) return added;
  }
  return S_OK;
}

HRESULT CKXDepreciationRunEngine::PostDeprRunDetail2(const CKXDeprRunAssetRows& perAsset) {
  std::unique_ptr<CKXDepreciationRunsLineItems> items;
  return perAsset.ForEachPage([&](const CKXDeprRunAssetRows::Page& page) {
    // Created with the first page, because the run number is taken from a row, and then reused for
    // the following pages. Without pages no object is made and nothing is written.
    if (!items) {
      items = std::make_unique<CKXDepreciationRunsLineItems>(GetCompany(),
                                                             page.front().row.GetRunID());
    }
    return items->AddRows(page.size(), [&](std::size_t i) -> const CKXDeprRunPostingDetailCntr& {
      return page[i].row;
    });
  });
}

// --- low-value assets -----------------------------------------------------------------------

HRESULT CKXDepreciationRunEngine::SetGWGInactive(CKXBoFixedAssets& assets,
                                                 const CKXDeprRunParams& params) {
  CLogBase<CReturnValue<long>> scope("CKXDepreciationRunEngine::SetGWGInactive", GetLogContext(),
                                     false, S_OK);
  try {
    // The register is read one asset at a time, never held whole.
    return scope.SetReturnValue(KXForEachAsset(GetCompany(), assets, [&](long, long) -> HRESULT {
      CKXFixedAssetsCntr master;
      assets.GetData(master);
      if (!master.GetToBeDeact() || master.GetStatusID() == kxAssetInactive) return S_OK;
      if (IsInUsefulLife(master.GetAsstNum(), params.GetDprArID(), params) ||
          assets.GetFirstValueDate().IsNull()) {
        return S_OK;
      }
      master.SetStatusID(kxAssetInactive);
      assets.SetData(master);
      const HRESULT updated = assets.Update();
      if (FAILED(updated)) {
        scope.LogError("Update of asset master data %s failed\n", master.GetAsstNum());
        // Names the asset in the message, as the error code alone would not tell the user which
        // one stopped the run.
        SetLastError(updated, "Update of asset master data " + master.GetAsstNum() + " failed");
      }
      return updated;
    }));
  } catch (...) {
    scope.LogError("Exception caught.");
    return scope.SetReturnValue(E_FAIL);
  }
}

bool CKXDepreciationRunEngine::IsInUsefulLife(const std::string& asset, int area,
                                              const CKXDeprRunParams& params) {
  try {
    CKXFixedAssetsPColParams rows(GetCompany(), asset);
    CKXFixedAssetsCntrParams row;
    // An asset without a parameter row for this year and area counts as having no life left.
    const long remainingLife =
        rows.FindByKey(params.GetToFisYear(), area, row) ? row.GetRemLife() : 0;
    // The last period no longer counts as useful life: with 8 periods remaining, a run to period 7
    // gives true and a run to period 8 gives false.
    return params.GetToPeriod() < remainingLife;
  } catch (...) {
    // If the parameters cannot be read, the asset is taken as still in use, so an error does not
    // deactivate it.
    return true;
  }
}
