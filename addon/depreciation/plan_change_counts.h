// The company's counts of changes of the open plan (host/data/change_counts.h): the period rows
// (@KX_ODPV), the slice rows (@KX_ODPVN) and the assets' numbers, classes and statuses
// (@KX_OAMD). Every writer of these rows is counted by the company itself, but a writer of the
// amounts a run posts and marks in the period rows (U_OrDpAct, U_SpDpAct, U_OrDpArd, U_SpDpArd)
// and of their special key alone, which raises the count once per statement with
// KXNotePeriodAmountsWritten: counted per row, a statement over many rows would keep every page
// it changes for its own rollback.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace QELtvbsCOM {
class ICompany;
}

using KXPlanChangeCounts = std::array<std::uint64_t, 3>;

// Starts counting where the company does not count yet (a write of the schema: in a write
// transaction).
void KXCountPlanChanges(QELtvbsCOM::ICompany& company);
// The counts; nothing while the company does not count every table.
std::optional<KXPlanChangeCounts> KXPlanChangeCountsOf(QELtvbsCOM::ICompany& company);
// For a job that writes the plans of many assets in the caller's write transaction: the counts
// rise once for the whole transaction instead of once per row inserted or deleted.
void KXCountPlanChangesOnceInTransaction(QELtvbsCOM::ICompany& company);
// For a statement that wrote only the run's amounts, marks or special keys of period rows.
void KXNotePeriodAmountsWritten(QELtvbsCOM::ICompany& company);
