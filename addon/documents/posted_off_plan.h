// The warning a change of assets' plans gives when it re-plans periods a depreciation run has
// posted: a document's posting or cancellation, an asset's parameters saved.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/data/fwd.h"

// 21184 with one line per asset, posting area and year from `fisYear` on whose periods a run
// posted above (21185) or below (21186) the plan now stored, the area named as the company's
// country has it in the user's language; empty when no run posted on the assets or none of
// their posted periods is off the plan. Host errors propagate.
std::string KXPostedOffPlanWarning(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                   const std::vector<std::string>& assets,
                                   const std::string& fisYear);
