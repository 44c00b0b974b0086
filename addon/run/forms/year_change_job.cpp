/*
 * Runs a fiscal-year change as a posted job: the start call copies the caller's frame into a
 * block, and the job routine later works on that block alone. Inside the long-job frame it builds
 * the engine, asks about unposted depreciation, has the engine change and, if wanted, close the
 * year, then shows the result and calls the owning form. The outcome travels in the block's result
 * and done fields, which are set before the form is called, so the form can read them there.
 */
#include "addon/run/forms/year_change_job.h"

#include <algorithm>

#include "addon/base/messages.h"
#include "addon/config/depreciation_areas.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/depreciation/period_closing.h"
#include "addon/depreciation/run_coverage.h"
#include "addon/documents/document_services.h"
#include "addon/forms/long_job.h"
#include "addon/forms/progress_form.h"
#include "addon/hostdata/fiscal_year_cache_scope.h"
#include "addon/run/depr_run_engine.h"
#include "addon/run/run_messages.h"
#include "framework/languages.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "host/ui/application.h"

namespace {

// Both pauses are in milliseconds, as Sleep takes them: half a second before the engine is built,
// and 0.3 seconds between the result box and the call to the form.
constexpr DWORD kStartPause = 500;
constexpr DWORD kEndPause = 300;

}  // namespace

std::unique_ptr<CKXPeriodClosing> KXMakeYearChangeEngine(const CKXThreadYearChangeParams& block,
                                                         CKXDocumentServices& services) {
  CLogBase<CReturnValue<long>> scope("KXMakeYearChangeEngine", GetLogContext(), false, S_OK);
  std::unique_ptr<CKXPeriodClosing> engine;
  try {
    // The wrapper turns data errors thrown by the constructor into a code other than S_OK;
    // whatever else escapes it reaches the catch block below. Either way the caller gets null and
    // must test for it.
    const HRESULT made =
        KXReportDataErrors(scope, services, block.application, *block.company, [&] {
          engine = std::make_unique<CKXPeriodClosing>(
              block.company, block.application, block.formLeft, block.formTop,
              KXCalculatorSettingsFor(block.company, block.application));
          return S_OK;
        });
    if (made != S_OK) engine.reset();
  } catch (...) {
    scope.LogError("Out of memory: CKXPeriodClosing");
    services.StatusBarErrorText(block.application, kxmsg::kUnknownError,
                                DocumentMessage(kxmsg::kUnknownError));
    engine.reset();
  }
  return engine;
}

namespace {

// The number of arguments has to match the placeholders of the message: two here, three in the
// overload below, which serves the lines that carry an amount.
std::string JobText(long id, const std::string& a, const std::string& b) {
  CNQBSTR text;
  text.Format(nq::UserLanguage(), id, a, b);
  return text.str();
}

std::string JobText(long id, const std::string& a, const std::string& b, const std::string& c) {
  CNQBSTR text;
  text.Format(nq::UserLanguage(), id, a, b, c);
  return text.str();
}

// One line per area: "Depreciation area 100 (Book depreciation): periods 11, 12". Where a run
// posted periods whose plan changed since, each kind of period has a line of its own, the
// periods posted above or below the plan with the amount the next run posts the other way.
std::string UnpostedAreasText(const CKXThreadYearChangeParams& block,
                              const std::vector<KXUnpostedArea>& unposted, bool offPlan) {
  CKXDeprAreas areas(block.company, CKXLanguage(nq::IsoFromHostLanguage(nq::UserLanguage())),
                     CKXCountry(""), false);
  std::string text;
  // The newline goes before each line but the first, so the text stays empty when no line was
  // added. KXConfirmUnpostedDepreciation takes that empty text to mean that there is nothing to
  // ask.
  const auto add = [&](const std::string& line) { text += (text.empty() ? "" : "\n") + line; };
  const auto money = [&](const CNQCurrency& amount) {
    return amount.StringFromMoney(block.company, 1);
  };
  for (const KXUnpostedArea& area : unposted) {
    const std::string name = KXAreaNumberAndName(areas, area.area);
    // offPlan holds for the whole list, not for one area. If area 100 merely lacks periods 11 and
    // 12 while area 200 has period 5 posted above plan, area 100 is worded with
    // kAreaPeriodsNotPosted instead of kAreaPeriods.
    if (!offPlan) {
      add(JobText(kxmsg::kAreaPeriods, name, KXPeriodListText(area.periods)));
      continue;
    }
    // The three tests are independent, so one area can give up to three lines, in the order not
    // posted, above plan, below plan.
    if (!area.periods.empty()) {
      add(JobText(kxmsg::kAreaPeriodsNotPosted, name, KXPeriodListText(area.periods)));
    }
    if (!area.above.empty()) {
      add(JobText(kxmsg::kAreaPeriodsPostedAbovePlan, name, KXPeriodListText(area.above),
                  money(area.aboveBy)));
    }
    if (!area.below.empty()) {
      add(JobText(kxmsg::kAreaPeriodsPostedBelowPlan, name, KXPeriodListText(area.below),
                  money(area.belowBy)));
    }
  }
  return text;
}

}  // namespace

bool KXConfirmUnpostedDepreciation(const CKXThreadYearChangeParams& block,
                                   CKXDocumentServices& services) {
  CLogBase<CReturnValue<long>> scope("KXConfirmUnpostedDepreciation", GetLogContext(), false, 0);
  std::string areas;
  bool offPlan = false;
  const HRESULT read =
      KXReportDataErrors(scope, services, block.application, *block.company, [&] {
        const std::vector<KXUnpostedArea> unposted =
            KXUnpostedPeriods(block.company, block.fromYear);
        offPlan = std::any_of(unposted.begin(), unposted.end(),
                              [](const KXUnpostedArea& area) { return area.OffPlan(); });
        // The text is built inside the wrapped call because it looks up area names through the
        // company, and an error there has to be reported like one from reading the periods.
        areas = UnpostedAreasText(block, unposted, offPlan);
        return S_OK;
      });
  // The caller can't tell this from a No: it ends the block with S_FALSE in both cases.
  if (read != S_OK) return false;
  if (areas.empty()) return scope.SetReturnValue(1) == 1;
  scope.LogInfo(offPlan ? "Depreciation of fiscal year %s not posted as planned: %s"
                        : "Planned depreciation of fiscal year %s not posted: %s",
                block.fromYear, areas);
  const long question = offPlan ? kxmsg::kDepreciationNotPostedAsPlanned
                                : kxmsg::kPlannedDepreciationNotPostedContinue;
  // Only the answer 1, the first caption, counts as Yes. Without an application nobody can be
  // asked, and the short circuit makes that a No.
  const bool goOn =
      block.application && block.application->MessageBox(JobText(question, block.fromYear, areas),
                                                         2, KXRunText(kxmsg::kAnswerYes),
                                                         KXRunText(kxmsg::kAnswerNo), "") == 1;
  scope.LogInfo("Fiscal year change over unposted depreciation: the user answered %s",
                goOn ? "Yes" : "No");
  return scope.SetReturnValue(goOn ? 1 : 0) == 1;
}

namespace {

// The change and the closing with a progress form; the result text for the message box.
std::string ChangeYear(CKXThreadYearChangeParams& block, CKXPeriodClosing& engine) {
  // The pointer may be null, hence the tests in both callbacks. They capture it by value, so the
  // progress form object lives at least as long as the engine holds them.
  std::shared_ptr<CFrmProgress> progress = OpenLongJobProgress(
      block.services, block.application, block.company, block.formLeft, block.formTop);
  KXYearChangeProgress shown;
  shown.Show = [progress](const std::string& text, int percent) {
    if (progress) progress->SetMessage(text, percent);
  };
  shown.Close = [progress] {
    if (progress) progress->CloseForm();
  };
  engine.SetProgress(shown);
  // Clears what earlier work left as the company's last error, so that it isn't mistaken for an
  // error of this change.
  block.company->ClearLastError();
  HRESULT result = engine.DoYearChange(block.fromYear);
  // Closing is tried only after a successful change, and its code then replaces the first one. A
  // failed closing therefore gives the failure text, although the change itself had reported
  // success.
  if (SUCCEEDED(result) && block.closeYear) result = engine.DoYearClose(block.fromYear);
  // Closed on success and failure alike, and before the caller opens the result box.
  if (progress) progress->CloseForm();
  block.result = result;
  block.done = true;
  CNQBSTR text;
  if (SUCCEEDED(result)) {
    text.Format(nq::UserLanguage(), kxmsg::kYearChangeCompleteAssetsUpdated,
                engine.GetChangedAssetCount());
  } else {
    text.Format(nq::UserLanguage(), kxmsg::kYearChangeFailedWithError, engine.GetLastErrorMessage(),
                engine.GetLastErrorNumber());
  }
  return text.str();
}

}  // namespace

void ThreadExecuteYearChange(const std::shared_ptr<CKXThreadYearChangeParams>& block) {
  CLogBase<CReturnValue<long>> scope("ThreadExecuteYearChange", GetLogContext(), false, 0);
  RunLongJobFrame(
      *block,
      [&block, &scope] {
        Sleep(kStartPause);
        std::unique_ptr<CKXPeriodClosing> engine =
            KXMakeYearChangeEngine(*block, *CKXDocumentServices::Current());
        // The reason was already shown while the engine was being made, so the job ends here
        // without a result box.
        if (!engine) {
          block->result = E_OUTOFMEMORY;
          block->done = true;
          return;
        }
        if (!KXConfirmUnpostedDepreciation(*block, *CKXDocumentServices::Current())) {
          block->result = S_FALSE;
          block->done = true;
          // Locking the weak pointer keeps the form alive during the call, and yields null if it
          // is already gone. The S_FALSE set above tells the form that nothing was changed.
          if (auto form = block->form.lock()) form->OnEndOfYearChange(*block);
          return;
        }
        std::string text;
        {
          // Every asset reads the same host fiscal years; the change writes only the add-on's.
          const FiscalYearCacheScope cache;
          // The inner braces end the cache scope before the message box opens, so the cached years
          // aren't kept while the user reads the result.
          text = ChangeYear(*block, *engine);
        }
        ShowLongJobResult(block->services, block->application, text, KXRunText(kxmsg::kOk),
                          SUCCEEDED(block->result));
        Sleep(kEndPause);
        if (auto form = block->form.lock()) form->OnEndOfYearChange(*block);
      },
      [] {});
}

HRESULT CKXYearChangeJob::ThreadYearChangeStart(const CKXThreadYearChangeParams& frame,
                                                HWND window) {
  // The job gets its own copy of the frame, so later changes to the caller's frame don't reach it.
  // The copy shares ownership of company and application, but services is a bare pointer whose
  // target must outlive the job.
  return block_.Start(std::make_shared<CKXThreadYearChangeParams>(frame), window,
                      ThreadExecuteYearChange);
}

HRESULT CKXYearChangeJob::ThreadYearChangeCleanup() { return block_.Cleanup(); }
