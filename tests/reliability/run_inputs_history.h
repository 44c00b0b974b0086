// The order in which the configuration a run posts by changed and runs committed, kept in the
// driver's companies by triggers in the table BOOKS_HISTORY: a determination's expense accounts,
// whether an area depreciates directly, a class's determination in an area and an asset's project
// assignments (each change with the value after it, and before it where a single row tells), and
// each run as its header is written. One writer commits at a time, so the rows' order is the
// order of the commits, and each run can be held to the configuration as it stood when the run
// committed: a run that posted what it computed before another user's change committed breaks it.
#pragma once

#include <string>
#include <vector>

#include "host/data/company.h"
#include "reliability/books_check.h"

namespace books {

// The history table and its triggers (in a company without them; the template's own rows are
// not history).
void KeepRunInputsHistory(QELtvbsCOM::ICompany& company);

// Each run held to the history: its determinations' expense accounts ("run-determination-then"),
// the balance accounts it credits, the asset's for an area that depreciated directly and the
// accumulated-depreciation accounts for another ("run-balance-then"), its assets' determinations
// ("run-class-then") and the projects and distribution rules its entries' expense lines carry
// ("run-project-then", "run-rule-then": those of its assets, for a run summarised by them as its
// remark says with kByProject and kByRule; none for another), as they stood when it committed.
// Nothing in a company without the history.
std::vector<Violation> CheckRunsByHistory(QELtvbsCOM::ICompany& company);

// What the remark of a run the driver summarised by project, by distribution rule or by both
// ends in (" by project by rule" for both).
inline constexpr const char* kByProject = " by project";
inline constexpr const char* kByRule = " by rule";

// The SQL condition that the run `h` (@KX_ODRN), summarised by the code whose remark ends in
// `remark` (kByProject, kByRule), is held by CheckRunsByHistory to the codes its assets had when
// it committed; "0" in a company without the history.
std::string RunCodesJudgedByHistory(QELtvbsCOM::ICompany& company, const char* remark);

}  // namespace books
