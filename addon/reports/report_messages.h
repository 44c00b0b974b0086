// Message ids: the texts of the history sheet and the depreciation forecast.
#pragma once

#include "addon/base/message_id.h"

// X(name, id) for every id, in the order of the ids.
#define KX_REPORT_MESSAGE_IDS(X)     \
  X(kFixedAsset, 712)                \
  X(kDescription, 715)               \
  X(kDateFromMissing, 2324)          \
  X(kDateToMissing, 2325)            \
  X(kGLAccount, 18531)               \
  X(kGLChartOfAccounts, 18563)       \
  X(kAssetDoesNotExist, 20501)       \
  X(kSpecifyForecastPeriod, 23501)   \
  X(kFromDateNotBeforeToDate, 23502) \
  X(kDepreciationAreaEmpty, 25000)   \
  X(kFiscalYearEmpty, 25001)         \
  X(kAssetsNotComputed, 25195)

namespace kxmsg {
KX_REPORT_MESSAGE_IDS(KX_DECLARE_MESSAGE_ID)
inline constexpr KXNamedMessageId kReportMessageIds[] = {KX_REPORT_MESSAGE_IDS(KX_LIST_MESSAGE_ID)};
}  // namespace kxmsg
