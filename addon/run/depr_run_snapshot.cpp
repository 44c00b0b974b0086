// What the run computed from its snapshot relies on: the open plan, that is the period and
// slice rows of the plan and the assets' classes and statuses. The company counts their changes
// (host/data/change_counts.h); the run reads the counts in its snapshot and again inside its
// write transaction when another user committed meanwhile.
#include <array>
#include <string>
#include <vector>

#include "addon/run/depr_run_engine.h"
#include "host/data/change_counts.h"
#include "host/data/company.h"

namespace {

// A table of the open plan with the columns whose update the run relies on (all when none).
struct KXOpenPlanTable {
  const char* name;
  std::vector<std::string> columns;
};

const std::array<KXOpenPlanTable, 3>& OpenPlanTables() {
  static const std::array<KXOpenPlanTable, 3> tables = {{
      {"@KX_ODPV", {}},
      {"@KX_ODPVN", {}},
      {"@KX_OAMD", {"U_AsstNum", "U_ItemCode", "U_StatusID"}},
  }};
  return tables;
}

}  // namespace

void CKXDepreciationRunEngine::CountOpenPlanChanges() {
  for (const KXOpenPlanTable& table : OpenPlanTables()) {
    host::data::CountTableChanges(*GetCompany(), table.name, table.columns);
  }
}

std::optional<KXOpenPlanCounts> CKXDepreciationRunEngine::OpenPlanChanges() {
  KXOpenPlanCounts counts{};
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const auto count = host::data::TableChangeCount(*GetCompany(), OpenPlanTables()[i].name);
    if (!count) return std::nullopt;
    counts[i] = *count;
  }
  return counts;
}
