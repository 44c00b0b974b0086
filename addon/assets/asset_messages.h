// Message ids: the texts of the asset register and its master data form.
#pragma once

#include "addon/base/message_id.h"

// X(name, id) for every id, in the order of the ids.
#define KX_ASSET_MESSAGE_IDS(X)               \
  X(kVendors, 773)                            \
  X(kSpecifyAssetDescription, 781)            \
  X(kSpecifyValidAssetClass, 782)             \
  X(kCannotDeleteAsset, 783)                  \
  X(kFailedToSaveAsset, 784)                  \
  X(kCommitBeforeCopying, 785)                \
  X(kBeginningOfYear, 799)                    \
  X(kAcquisition, 800)                        \
  X(kRetirement, 801)                         \
  X(kTransfer, 802)                           \
  X(kWriteUp, 803)                            \
  X(kValueOrdinaryDepreciation, 804)          \
  X(kValueUnplannedDepreciation, 805)         \
  X(kEndOfYear, 806)                          \
  X(kParametersChangedWithPostings, 808)      \
  X(kDepreciationStartBeforeCurrentYear, 809) \
  X(kSpecialDepreciation, 818)                \
  X(kSalvageValueOutOfRange, 836)             \
  X(kSpecifyAreaStartDate, 20505)             \
  X(kSpecifyAreaDepreciationType, 20507)      \
  X(kDeprTypeNotValidInYear, 21192)           \
  X(kAssetSaved, 21661)                       \
  X(kDatesOverlap, 24000)                     \
  X(kTimeOrCodeMissing, 24001)                \
  X(kValidToBeforeValidFrom, 24002)           \
  X(kValidFromNotAfterPrevious, 24004)        \
  X(kAssetDescriptionTooLong, 25305)

namespace kxmsg {
// The list is expanded twice, here to declare the ids and below to fill kAssetMessageIds, so one
// new X entry reaches both and the array keeps the order of the list. X(kVendors, 773) becomes
// KX_DECLARE_MESSAGE_ID(kVendors, 773) in the first pass and KX_LIST_MESSAGE_ID(kVendors, 773) in
// the second. The list puts nothing between its entries, so each macro has to bring its own
// semicolon or comma. Every entry but the last needs its trailing backslash, or the list ends
// early.
KX_ASSET_MESSAGE_IDS(KX_DECLARE_MESSAGE_ID)
inline constexpr KXNamedMessageId kAssetMessageIds[] = {KX_ASSET_MESSAGE_IDS(KX_LIST_MESSAGE_ID)};
}  // namespace kxmsg
