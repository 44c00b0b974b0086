#include "addon/depreciation/plan_change_counts.h"

#include <string>
#include <vector>

#include "host/data/change_counts.h"

namespace {

constexpr const char* kPeriodRows = "@KX_ODPV";

struct KXPlanTable {
  const char* name;
  host::data::ChangeCounting counting;
};

// The columns of the period rows but the run's amounts, marks and special key.
const std::vector<std::string>& PeriodRowColumns() {
  static const std::vector<std::string> columns = {
      "Code",       "Name",     "U_AsstNum",  "U_FisYear",  "U_DprArID",  "U_Period",
      "U_DateFrom", "U_DateTo", "U_OrDpPlan", "U_SpDpPlan", "U_PrftCntr", "U_Project"};
  return columns;
}

const std::array<KXPlanTable, 3>& PlanTables() {
  static const std::array<KXPlanTable, 3> tables = {{
      {kPeriodRows, {.columns = PeriodRowColumns()}},
      {"@KX_ODPVN", {}},
      {"@KX_OAMD",
       {.columns = {"U_AsstNum", "U_ItemCode", "U_StatusID"}, .changedValuesOnly = true}},
  }};
  return tables;
}

}  // namespace

void KXCountPlanChanges(QELtvbsCOM::ICompany& company) {
  for (const KXPlanTable& table : PlanTables()) {
    host::data::CountTableChanges(company, table.name, table.counting);
  }
}

std::optional<KXPlanChangeCounts> KXPlanChangeCountsOf(QELtvbsCOM::ICompany& company) {
  KXPlanChangeCounts counts{};
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const auto count = host::data::TableChangeCount(company, PlanTables()[i].name);
    if (!count) return std::nullopt;
    counts[i] = *count;
  }
  return counts;
}

void KXCountPlanChangesOnceInTransaction(QELtvbsCOM::ICompany& company) {
  std::vector<std::string> names;
  for (const KXPlanTable& table : PlanTables()) names.emplace_back(table.name);
  host::data::CountChangesOnceInTransaction(company, names);
}

void KXNotePeriodAmountsWritten(QELtvbsCOM::ICompany& company) {
  host::data::RaiseTableChangeCount(company, kPeriodRows);
}
