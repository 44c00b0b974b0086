// What the run computed from its snapshot relies on: what it reads, whose changes the company
// counts (addon/depreciation/plan_change_counts.h). The run reads the counts in its snapshot
// and again inside its write transaction when another user committed meanwhile.
#include "addon/depreciation/plan_change_counts.h"
#include "addon/run/depr_run_engine.h"

void CKXDepreciationRunEngine::CountOpenPlanChanges() { KXCountPlanChanges(*GetCompany()); }

std::optional<KXOpenPlanCounts> CKXDepreciationRunEngine::OpenPlanChanges() {
  return KXPlanChangeCountsOf(*GetCompany());
}

HRESULT CKXDepreciationRunEngine::WritePeriodAmounts(QELtvbsCOM::IRecordset& recordset,
                                                     const std::string& statement) {
  return KXWritePeriodAmounts(*GetCompany(), recordset, statement);
}
