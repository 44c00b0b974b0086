/*
 * Turns the user's choice into run parameters and hands them to the job that carries out the run.
 * ExecuteDepreciationRun settles the area first, then the periods, and after that adds the remark
 * and the summing options, so the job is not started with a choice that was refused. The two
 * helpers report failure by returning false and leave the message to the caller.
 */
#include "addon/run/forms/depr_run_start.h"

#include "addon/config/company_settings.h"
#include "addon/config/depreciation_areas.h"
#include "addon/forms/form_services.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/run/depr_run_engine.h"
#include "addon/run/run_messages.h"
#include "framework/languages.h"
#include "framework/log.h"
#include "host/ui/application.h"

using HmxUtilities::CboFisYear;
using HmxUtilities::CboOFPR;

namespace {

// The area into the parameters (the run takes its posting flags when it computes); false when
// the area does not exist.
bool TakeArea(const CKXThreadDeprRunParams& frame, int area, CKXDeprRunParams& params) {
  CKXDeprAreas areas(frame.company, CKXLanguage(nq::IsoFromHostLanguage(nq::UserLanguage())),
                     CKXCountry(""), false);
  // Area 0 stands for no choice and is refused without a lookup. A success code other than S_OK,
  // such as S_FALSE, counts as not found too.
  if (area == 0 || areas.Goto(area) != S_OK) return false;
  params.SetDprArID(area);
  return true;
}

// Key date, posting date and posting period; false when a period is not found.
bool TakePeriods(const CKXThreadDeprRunParams& frame, const KXDeprRunChoice& choice,
                 CKXDeprRunParams& params) {
  const auto toYear = GetFiscalYearByCategory(frame.company, choice.toFisYear);
  CboOFPR toPeriod;
  if (!toYear || !toYear->GetPeriodByNum(choice.toPeriod, toPeriod)) return false;
  // The key date and the posting date can part here. For a period ending 31 March 2024 and no
  // posting date, both are 31 March. With a posting date of 5 April the key date stays 31 March,
  // while the posting year and period are the ones found for 5 April.
  const CNQDateTime postDate = choice.postDate.IsNull() ? toPeriod.GetTRefDate() : choice.postDate;
  const auto postYear = GetFiscalYearForDate(frame.company, postDate);
  CboOFPR postPeriod;
  if (!postYear || !postYear->GetPeriodByDate(postDate, postPeriod)) return false;
  // The parameters are set after the last lookup has succeeded, so a false return leaves the dates
  // and periods in them untouched.
  params.SetKeyDate(toPeriod.GetTRefDate());
  params.SetToFisYear(choice.toFisYear);
  params.SetToPeriod(choice.toPeriod);
  params.SetPostDate(postDate);
  params.SetFisYear(postYear->GetCategory());
  params.SetPeriod(static_cast<int>(postPeriod.GetSubNum()));
  return true;
}

}  // namespace

HRESULT ExecuteDepreciationRun(CKXDeprRunJob& job, const KXDeprRunChoice& choice,
                               const CKXThreadDeprRunParams& frame, HWND window) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprRun::ExecuteDepreciationRun", GetLogContext(), false,
                                     S_OK);
  CKXDeprRunParams params;
  params.Clear();
  if (!TakeArea(frame, choice.area, params)) {
    scope.LogError("Depreciation area %d does not exist.", choice.area);
    // A choice of 0 asks the user to specify an area; another number is named in the message.
    if (choice.area == 0) {
      KXFormServicesOr(frame.services)
          .StatusBarError(frame.application, kxmsg::kSpecifyDepreciationArea);
    } else {
      KXFormServicesOr(frame.services)
          .StatusBarError(frame.application, kxmsg::kAreaDoesNotExist, choice.area);
    }
    return scope.SetReturnValue(E_FAIL);
  }
  if (!TakePeriods(frame, choice, params)) {
    KXFormServicesOr(frame.services).StatusBarError(frame.application, kxmsg::kInvalidFiscalPeriod);
    return scope.SetReturnValue(E_FAIL);
  }
  params.SetRemark(choice.remark.empty() ? KXRunText(kxmsg::kDepreciationRunNumbered)
                                         : choice.remark);
  params.SetSumByProject(choice.sumByProject);
  params.SetSumByDistrRule(choice.sumByDistrRule);
  return scope.SetReturnValue(job.ThreadDeprRunStart(params, frame, window));
}
