// Starting a depreciation run from the user's choice: the run parameters are built from the
// chosen area, the "Depreciation To" period and the posting date, and the run is handed to the
// deferred job (what the run form does once the user has confirmed).
#pragma once

#include <string>

#include "addon/run/forms/depr_run_job.h"
#include "framework/date_time.h"

struct KXDeprRunChoice {
  int area = 0;
  std::string toFisYear;  // host fiscal-year code of the "Depreciation To" period
  int toPeriod = 0;
  CNQDateTime postDate;  // null: the last day of the "Depreciation To" period
  std::string remark;    // empty: string 2123 "Depreciation run %N"
  bool sumByProject = false;
  bool sumByDistrRule = false;
};

// Fills the run parameters and posts the job (see CKXDeprRunJob::ThreadDeprRunStart). A
// missing area or period refuses with a status-bar error and posts nothing (E_FAIL).
HRESULT ExecuteDepreciationRun(CKXDeprRunJob& job, const KXDeprRunChoice& choice,
                               const CKXThreadDeprRunParams& frame, HWND window);
