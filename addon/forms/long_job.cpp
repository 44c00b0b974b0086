/*
 * Brackets a long job: BeginLongJob claims the busy flag, EndLongJob releases it, and a progress
 * form and a result box can accompany the work. Each true result of BeginLongJob needs a matching
 * EndLongJob, because a flag left set makes later jobs on the same services be refused.
 */
#include "addon/forms/long_job.h"

#include "addon/base/messages.h"
#include "addon/forms/form_services.h"
#include "addon/forms/progress_form.h"
#include "addon/hostdata/fiscal_year_cache.h"
#include "framework/persistent_collection_cache.h"
#include "host/ui/application.h"

namespace {

constexpr long kProgressLeft = 80;
constexpr long kProgressTop = 30;

}  // namespace

bool BeginLongJob(IKXFormServices* services,
                  const std::shared_ptr<QELtvuiCOM::IApplication>& application) {
  IKXFormServices& jobServices = KXFormServicesOr(services);
  if (jobServices.IsHeavyJob()) {
    // Never silent: the user learns why nothing ran and may start the job again.
    jobServices.StatusBarError(application, kxmsg::kOtherLongJobRunning);
    return false;
  }
  jobServices.SetHeavyJob(true);
  return true;
}

// Call it only after BeginLongJob returned true: it clears the flag without asking who set it, so
// a refused job calling it would release the one still running.
void EndLongJob(IKXFormServices* services) {
  SetFiscalYearCacheEnabled(false);
  KXFormServicesOr(services).SetHeavyJob(false);
  Persistence::CDBRecordCache::ClearAllCaches(true, false);
}

void ShowLongJobResult(IKXFormServices* services,
                       const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                       const std::string& text, const std::string& ok, bool succeeded) {
  if (!application) return;
  if (succeeded) KXFormServicesOr(services).ForgetShownError(application);
  application->MessageBox(text, 1, ok, "", "");
}

std::shared_ptr<CFrmProgress> OpenLongJobProgress(
    IKXFormServices* services, const std::shared_ptr<QELtvuiCOM::IApplication>& application,
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, long formLeft, long formTop) {
  // Null services are not replaced by the standalone ones here; the job then runs without a
  // progress form.
  if (!services || !application) return nullptr;
  auto progress = std::make_shared<CFrmProgress>(services);
  // One positive coordinate is enough: a form at 200, 100 puts the progress form at 280, 130.
  if (formLeft > 0 || formTop > 0)
    progress->SetPosition(formLeft + kProgressLeft, formTop + kProgressTop);
  if (progress->CreateForm(application, company) < 0) return nullptr;
  return progress;
}
