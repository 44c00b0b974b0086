// Message ids: the texts the add-on's folders share: the buttons, the unknown error, the company's
// refusals of a write, the forms' and long jobs' messages, and the texts several folders show.
#pragma once

#include "addon/base/message_id.h"

// X(name, id) for every id, in the order of the ids.
#define KX_SHARED_MESSAGE_IDS(X)     \
  X(kOk, 1)                          \
  X(kCancel, 2)                      \
  X(kAddOnName, 774)                 \
  X(kChangesWillDeleteTheData, 780)  \
  X(kProcessingAsset, 2134)          \
  X(kCancelled, 10004)               \
  X(kCode, 18704)                    \
  X(kCodeDescription, 18710)         \
  X(kUnknownError, 20001)            \
  X(kGLAccountDoesNotExist, 20204)   \
  X(kLineParametersNeedArea, 20504)  \
  X(kSpecifyAreaUsefulLife, 20506)   \
  X(kDeterminationMissing, 21182)    \
  X(kAssetDeprTypeMissing, 21187)    \
  X(kClassDeprTypeMissing, 21188)    \
  X(kDeterminationNoAccounts, 21189) \
  X(kDefaultDataIncomplete, 21190)   \
  X(kClassDeprTypeNotValid, 21191)   \
  X(kFormNotShownCompletely, 21690)  \
  X(kAreaNotInClass, 23314)          \
  X(kCloseEarlierYearsFirst, 23708)  \
  X(kPostingsPreventRemoval, 25102)  \
  X(kOtherLongJobRunning, 25190)     \
  X(kCompanyDatabaseBusy, 25192)     \
  X(kCompanyDatabaseReadOnly, 25193) \
  X(kChangedMeanwhile, 25196)        \
  X(kCodeLongerThan, 25300)

namespace kxmsg {
KX_SHARED_MESSAGE_IDS(KX_DECLARE_MESSAGE_ID)
inline constexpr KXNamedMessageId kSharedMessageIds[] = {KX_SHARED_MESSAGE_IDS(KX_LIST_MESSAGE_ID)};
}  // namespace kxmsg
