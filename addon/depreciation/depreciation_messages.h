// Message ids: the texts of the depreciation engine and the fiscal-year change.
#pragma once

#include "addon/base/message_id.h"

// X(name, id) for every id, in the order of the ids.
#define KX_DEPRECIATION_MESSAGE_IDS(X)       \
  X(kYearChangeStarts, 1215)                 \
  X(kAssetUpdatingAnnualValues, 1216)        \
  X(kAssetUpdatingPlannedDepreciation, 1217) \
  X(kUpdatingFiscalYear, 1218)               \
  X(kYearChangeComplete, 1219)               \
  X(kYearChangeFailed, 1220)                 \
  X(kDeprTypeNotValidForPeriod, 23004)       \
  X(kAssetHasNoYearParameters, 23705)        \
  X(kAssetHasNoYearBeginValues, 23706)       \
  X(kYearChangeFailedForAsset, 23707)        \
  X(kFiscalYearNotUpdated, 23709)

namespace kxmsg {
KX_DEPRECIATION_MESSAGE_IDS(KX_DECLARE_MESSAGE_ID)
inline constexpr KXNamedMessageId kDepreciationMessageIds[] = {
    KX_DEPRECIATION_MESSAGE_IDS(KX_LIST_MESSAGE_ID)};
}  // namespace kxmsg
