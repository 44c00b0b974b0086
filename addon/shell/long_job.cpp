#include "addon/shell/long_job.h"

#include "addon/shell/company_settings.h"
#include "addon/shell/fixed_assets.h"
#include "framework/persistent_collection_cache.h"

namespace {

constexpr long kMsgOtherJobRunning = 25190;

}  // namespace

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

void EndLongJob(CKXFixedAssets* addOn) {
  SetFiscalYearCacheEnabled(false);
  if (addOn) addOn->SetHeavyJob(false);
  Persistence::CDBRecordCache::ClearAllCaches(true, false);
}
