// Message ids: the texts of the add-on object: database checks and upgrades, the removal of the
// add-on's data, the menus and the company details.
#pragma once

#include "addon/base/message_id.h"

// X(name, id) for every id, in the order of the ids.
#define KX_SHELL_MESSAGE_IDS(X)                   \
  X(kDatabaseOfHigherVersion, 104)                \
  X(kUpgradeIncompleteRestart, 105)               \
  X(kReallyRestartUpgrade, 106)                   \
  X(kExit, 107)                                   \
  X(kRestart, 108)                                \
  X(kRemove, 109)                                 \
  X(kReallyRemoveAddOnData, 137)                  \
  X(kFixedAssetMode, 2700)                        \
  X(kProductionMode, 2701)                        \
  X(kTransferMode, 2702)                          \
  X(kDepreciationCalculation, 2703)               \
  X(kMonthlyBasis, 2704)                          \
  X(kDailyBasis, 2705)                            \
  X(kDepreciationChangeTakesEffectQuestion, 2706) \
  X(kCannotCreateMenuItems, 10002)                \
  X(kDatabaseForNewerSoftware, 20100)             \
  X(kOlderVersionCannotUpgrade, 20101)            \
  X(kNotAllDataRemoved, 25100)                    \
  X(kClassesNotRemovedFromItems, 25101)           \
  X(kCleanupFailed, 25103)                        \
  X(kPostingsUnreadablePreventRemoval, 25104)

namespace kxmsg {
KX_SHELL_MESSAGE_IDS(KX_DECLARE_MESSAGE_ID)
inline constexpr KXNamedMessageId kShellMessageIds[] = {KX_SHELL_MESSAGE_IDS(KX_LIST_MESSAGE_ID)};
}  // namespace kxmsg
