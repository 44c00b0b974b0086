/*
 * Guards long jobs with the add-on's heavy-job flag, which BeginLongJob sets and EndLongJob
 * clears, and opens their progress form.
 */
#include "addon/shell/long_job.h"

#include "addon/shell/company_settings.h"
#include "addon/shell/fixed_assets.h"
#include "addon/shell/progress_form.h"
#include "framework/persistent_collection_cache.h"

namespace {

constexpr long kMsgOtherJobRunning = 25190;
constexpr long kProgressLeft = 80;
constexpr long kProgressTop = 30;

}  // namespace

// Without an add-on object the job may run, but no flag is set. After false, do not call
// EndLongJob: it would clear the flag of the job still running.
bool BeginLongJob(CKXFixedAssets* addOn,
                  const std::shared_ptr<QELtvuiCOM::IApplication>& application) {
  if (!addOn) return true;
  if (addOn->IsHeavyJob()) {
    // Never silent: the user learns why nothing ran and may start the job again.
    addOn->StatusBarError(application, kMsgOtherJobRunning);
    return false;
  }
  addOn->SetHeavyJob(true);
  return true;
}

// A null add-on skips only the flag; both cache steps still run.
void EndLongJob(CKXFixedAssets* addOn) {
  SetFiscalYearCacheEnabled(false);
  if (addOn) addOn->SetHeavyJob(false);
  Persistence::CDBRecordCache::ClearAllCaches(true, false);
}

std::shared_ptr<CFrmProgress> OpenLongJobProgress(
    CKXFixedAssets* addOn, const std::shared_ptr<QELtvuiCOM::IApplication>& application,
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, long formLeft, long formTop) {
  if (!addOn || !application) return nullptr;
  auto progress = std::make_shared<CFrmProgress>(addOn);
  // One positive coordinate is enough: 0 and 50 give 80 and 80.
  if (formLeft > 0 || formTop > 0)
    progress->SetPosition(formLeft + kProgressLeft, formTop + kProgressTop);
  if (progress->CreateForm(application, company) < 0) return nullptr;
  return progress;
}
