// Message ids: the texts of the configuration: depreciation areas and types, asset classes, account
// determinations, number ranges and the company's local version.
#pragma once

#include "addon/base/message_id.h"

// X(name, id) for every id, in the order of the ids.
#define KX_CONFIG_MESSAGE_IDS(X)               \
  X(kNumberOutsideValidRange, 315)             \
  X(kLastNumberNotAboveFirst, 316)             \
  X(kFailedToStoreNumberRange, 321)            \
  X(kFailedToUpdateNumberRange, 322)           \
  X(kFailedToDeleteNumberRange, 323)           \
  X(kNumberOverlapsRange, 324)                 \
  X(kSpecifyNumberRangeName, 325)              \
  X(kAssetNumberTooLong, 333)                  \
  X(kNumberRangeExists, 334)                   \
  X(kDepreciationArea, 601)                    \
  X(kNone, 628)                                \
  X(kFailedToSaveDepreciationArea, 650)        \
  X(kFailedToDeleteDepreciationArea, 651)      \
  X(kAccount, 1066)                            \
  X(kAccountDescription, 1067)                 \
  X(kAccountDetermination, 1068)               \
  X(kAccounts, 1069)                           \
  X(kAssetClasses, 1101)                       \
  X(kInvalidValueLimitFrom, 1144)              \
  X(kInvalidValueLimitTo, 1145)                \
  X(kValueLimitFromNotBelowTo, 1147)           \
  X(kSelectDepreciationMethod, 18086)          \
  X(kEnterDepreciationCode, 18087)             \
  X(kEnterDescription, 18088)                  \
  X(kSelectAcquisitionMethod, 18089)           \
  X(kSelectSubsequentAcquisitionMethod, 18090) \
  X(kSelectRetirementMethod, 18091)            \
  X(kEnterValidFrom, 18092)                    \
  X(kEnterValidTo, 18093)                      \
  X(kStraightLineEnterDivisor, 18094)          \
  X(kStraightLineEnterPercentage, 18095)       \
  X(kDecliningEnterFactor, 18096)              \
  X(kDecliningEnterAutomaticChange, 18097)     \
  X(kDecliningEnterPercentage, 18100)          \
  X(kMultilevelSelectBaseType, 18101)          \
  X(kMultilevelEnterYears, 18102)              \
  X(kMultilevelEnterPercentage, 18103)         \
  X(kEnterValueLimit, 18105)                   \
  X(kEnterDepreciationType, 18106)             \
  X(kDefineNew, 18141)                         \
  X(kLocalVersionNotSupported, 20103)          \
  X(kRecordNotInserted, 20200)                 \
  X(kFailedToUpdateRecord, 20201)              \
  X(kFailedToRemoveRecord, 20202)              \
  X(kRecordNotFound, 20203)                    \
  X(kDeterminationAssignedToClasses, 20205)    \
  X(kZeroIsNoValidEntry, 20206)                \
  X(kAreaCodeEmpty, 20230)                     \
  X(kAreaDescriptionEmpty, 20231)              \
  X(kDepreciationAreaChangesDeleteData, 20232) \
  X(kAreaActiveInClasses, 20233)               \
  X(kOtherAreaPostsToLedger, 20234)            \
  X(kFailedToSaveAreaWithError, 20235)         \
  X(kSpecifyAreaType, 20236)                   \
  X(kOtherAreaIsDerived, 20237)                \
  X(kDepreciationTypeChangesDeleteData, 20300) \
  X(kFailedToDeleteDepreciationType, 20302)    \
  X(kFailedToAddDepreciationType, 20303)       \
  X(kFailedToUpdateDepreciationType, 20304)    \
  X(kDepreciationTypeAssigned, 20305)          \
  X(kPercentagesAboveMaximum, 20306)           \
  X(kAllocationBeyondConcession, 20307)        \
  X(kNoPoolForDepreciationType, 20308)         \
  X(kChangesWillDeleteData, 20350)             \
  X(kFailedToDeleteAssetClass, 20351)          \
  X(kClassCodeEmptyOrInvalid, 20352)           \
  X(kClassNameEmpty, 20353)                    \
  X(kItemGroupEmpty, 20354)                    \
  X(kAssetTypeEmpty, 20355)                    \
  X(kNumberRangeEmpty, 20356)                  \
  X(kPurchaseTaxGroupEmpty, 20357)             \
  X(kSalesTaxGroupEmpty, 20358)                \
  X(kDeterminationFixedByTransactions, 20360)  \
  X(kFailedToAddAssetClass, 20361)             \
  X(kFailedToUpdateAssetClass, 20362)          \
  X(kAssetClassNotDeleted, 20363)              \
  X(kActiveStatusFixedByAssets, 20364)         \
  X(kDeterminationFixedByAsset, 20365)         \
  X(kBalanceAccountHeldByAsset, 20368)         \
  X(kAssetClassSaved, 21670)                   \
  X(kDepreciationTypeSaved, 21671)             \
  X(kDepreciationAreaSaved, 21672)             \
  X(kAccountDeterminationSaved, 21673)         \
  X(kNumberRangesSaved, 21674)                 \
  X(kPercentageOutOfRange, 24003)              \
  X(kDepreciationTypeExists, 25301)            \
  X(kAssetClassExists, 25302)                  \
  X(kUserFieldLabel, 25303)                    \
  X(kAccountDeterminationExists, 25304)

namespace kxmsg {
// The list of ids is kept once and expanded twice, here and for kConfigMessageIds below, so a new
// X entry reaches the constants and the array together and the two cannot drift apart. No
// semicolon follows this expansion and no commas stand between the entries of the array, so the
// macros passed in must bring their own separators. The numbers have gaps (316 is followed by 321,
// 20203 by 20205), so the position of an entry in the array says nothing about its id. Each entry
// except the last needs its trailing backslash, or the list ends early.
KX_CONFIG_MESSAGE_IDS(KX_DECLARE_MESSAGE_ID)
inline constexpr KXNamedMessageId kConfigMessageIds[] = {KX_CONFIG_MESSAGE_IDS(KX_LIST_MESSAGE_ID)};
}  // namespace kxmsg
