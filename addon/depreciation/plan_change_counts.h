// The company's counts of changes of everything a depreciation run reads that decides what it
// posts (host/data/change_counts.h): the open plan (period and slice rows), the assets' master
// rows, the classes' area rows, the account determinations, the areas and the settings, the
// assets' project and distribution-rule assignments, the host's class items, the accounts'
// projects and the fiscal periods. A run computed from a snapshot commits only when the counts
// it read there are the counts inside its write transaction.
//
// Every table is declared once, with a decision for each of its columns (KXRunInputTables): a
// column is counted (the run reads it), the run's own (the run writes it: the amounts a run
// posts, its marks and special keys in the period rows, which no trigger counts, since a
// trigger per row of a statement over many rows would keep every page it changes for its own
// rollback; such statements run through KXWritePeriodAmounts, which raises the count once per
// transaction), or deciding nothing the run posts. A table without named columns counts every
// update.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/hresult.h"

namespace QELtvbsCOM {
class ICompany;
class IRecordset;
}  // namespace QELtvbsCOM

struct KXRunInputTable {
  const char* name;
  // The columns whose update counts; none named (and none below): every column.
  std::vector<std::string> counted;
  // Written by the run itself (through KXWritePeriodAmounts).
  std::vector<std::string> runsOwn;
  // Deciding nothing the run posts (whether it reads them or not): their updates do not count.
  std::vector<std::string> notDeciding;
  // An update counts only when a counted column's value changed.
  bool changedValuesOnly = false;
  // Written row by row by the bulk jobs (KXCountPlanChangesOnceInTransaction).
  bool bulk = false;
};

const std::vector<KXRunInputTable>& KXRunInputTables();

using KXPlanChangeCounts = std::vector<std::uint64_t>;

// Starts counting where the company does not count yet, or counts again where a table's count
// row or triggers went missing (a write of the schema: in a write transaction).
void KXCountPlanChanges(QELtvbsCOM::ICompany& company);
// The counts; nothing while the company does not count every table.
std::optional<KXPlanChangeCounts> KXPlanChangeCountsOf(QELtvbsCOM::ICompany& company);
// For a job that writes the plans of many assets in the caller's write transaction: the counts
// rise once for the whole transaction instead of once per row inserted or deleted.
void KXCountPlanChangesOnceInTransaction(QELtvbsCOM::ICompany& company);
// The one writer of the run's own columns of the period rows: runs the statement through the
// recordset (its result as DoQuery gives it) and, when it ran, raises the period rows' count
// once for the transaction.
HRESULT KXWritePeriodAmounts(QELtvbsCOM::ICompany& company, QELtvbsCOM::IRecordset& recordset,
                             const std::string& statement);
