// What the default data leave a new user to complete before the first posting: each asset
// class's active areas must name a depreciation type that exists and is valid in today's fiscal
// year and an account determination that exists, and the determination must hold the asset
// balance account. Some country sets name a type or a determination they do not install, one a
// type whose validity ended long ago, or install a determination without accounts; the first
// start says so before the user meets the refusal.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/data/fwd.h"
#include "host/ui/fwd.h"

// One line per class and problem (a determination that two areas name counts once), in the
// class order, in the language: 21188 (a type that does not exist), 21191 (a type not valid
// throughout today's fiscal year), 21182 (a determination that does not exist) and 21189 (a
// determination without the asset balance account).
std::vector<std::string> KXDefaultDataProblems(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company,
    const std::shared_ptr<QELtvuiCOM::IApplication>& application, long language);
