// Message ids: the texts of the master-data import and its undo.
#pragma once

#include "addon/base/message_id.h"

// X(name, id) for every id, in the order of the ids.
#define KX_IMPORT_MESSAGE_IDS(X)               \
  X(kImportEndAllImported, 2507)               \
  X(kImportEndWithError, 2508)                 \
  X(kMasterDataTransferStarts, 2509)           \
  X(kCheckingImportFileFormat, 2510)           \
  X(kImportingMasterData, 2511)                \
  X(kImportingAssets, 2512)                    \
  X(kUndoImportQuestion, 2525)                 \
  X(kImportHasPostings, 2526)                  \
  X(kUndoingImport, 2527)                      \
  X(kUndoEndAllRemoved, 2528)                  \
  X(kUndoEndWithError, 2529)                   \
  X(kImportSuccessful, 2530)                   \
  X(kImportFailed, 2531)                       \
  X(kAssetModeNotTransfer, 2532)               \
  X(kImportEndNothingImported, 2533)           \
  X(kImportEndFileRefused, 2534)               \
  X(kFileHoldsNoAssetLines, 2535)              \
  X(kImportPostedByRunCannotUndo, 2536)        \
  X(kImportPostedByDocument, 2537)             \
  X(kLineSuccessful, 2610)                     \
  X(kLineFailed, 2611)                         \
  X(kFileNameEmpty, 20400)                     \
  X(kFileNotFound, 20401)                      \
  X(kImportFiscalYearEmpty, 20402)             \
  X(kImportFileIsFolder, 20403)                \
  X(kRefusedLine, 25310)                       \
  X(kRefusedLinesCount, 25311)                 \
  X(kFileCannotBeRead, 25312)                  \
  X(kInventoryNumberInEarlierLine, 25313)      \
  X(kInventoryNumberInEarlierLineAsset, 25314) \
  X(kInventoryNumberExists, 25315)             \
  X(kAssetCannotBeSaved, 25316)                \
  X(kAssetCannotBeSavedBecause, 25317)         \
  X(kNumberRangeUsedUp, 25318)                 \
  X(kPlanCannotBeStored, 25319)                \
  X(kFieldLongerThan, 25320)                   \
  X(kAreaFieldLongerThan, 25321)               \
  X(kFieldInventoryNumber, 25322)              \
  X(kFieldVendorCode, 25323)                   \
  X(kFieldVendorName, 25324)                   \
  X(kFieldSerialNumber, 25325)                 \
  X(kFieldUser1, 25326)                        \
  X(kFieldUser2, 25327)                        \
  X(kFieldSpecialKey1, 25328)                  \
  X(kFieldSpecialKey2, 25329)                  \
  X(kFieldSpecialKey3, 25330)                  \
  X(kClassDoesNotExist, 25331)                 \
  X(kTypeDoesNotExist, 25332)                  \
  X(kLineAreaDoesNotExist, 25333)              \
  X(kAreaNotDefinedForClass, 25334)            \
  X(kAreaNotActiveForClass, 25335)             \
  X(kLifeNegative, 25336)                      \
  X(kLifeNotMonthsElapsed, 25337)              \
  X(kLifeLongerThanElapsed, 25338)             \
  X(kAccumulatedAboveAPC, 25339)               \
  X(kSalvageAboveBookValue, 25340)             \
  X(kLineEmpty, 25341)                         \
  X(kLineSeparators, 25342)                    \
  X(kDescriptionTooLong, 25343)                \
  X(kShortDescriptionTooLong, 25344)           \
  X(kLineFewerFields, 25345)                   \
  X(kInvalidCapitalizationDate, 25346)         \
  X(kInvalidFieldValue, 25347)                 \
  X(kFieldUser3, 25348)                        \
  X(kFieldUser4, 25349)                        \
  X(kFieldAPC, 25350)                          \
  X(kFieldQuantity, 25351)                     \
  X(kFieldAPCHistory, 25352)                   \
  X(kFieldDepreciationArea, 25353)             \
  X(kFieldUsefulLife, 25354)                   \
  X(kFieldRemainingLife, 25355)                \
  X(kFieldAccumulatedOrdinary, 25356)          \
  X(kFieldAccumulatedUnplanned, 25357)         \
  X(kFieldSpecial1, 25358)                     \
  X(kFieldSpecial2, 25359)                     \
  X(kFieldSpecial3, 25360)                     \
  X(kInvalidDepreciationStart, 25361)          \
  X(kNoDate, 25362)                            \
  X(kDateNotInForm, 25363)                     \
  X(kNoCalendarDate, 25364)                    \
  X(kFileIsFolder, 25365)                      \
  X(kFileMixesEncodings, 25366)                \
  X(kLineHoldsNul, 25367)                      \
  X(kLineHoldsForeignBytes, 25368)             \
  X(kLineTooLong, 25369)                       \
  X(kQuotedCut, 25370)                         \
  X(kQuoted, 25371)

namespace kxmsg {
// The list is expanded twice, once into the named constants and once into the array below, so one
// new X entry reaches both. Keep the entries in ascending order; gaps are allowed, as between 2512
// and 2525. Each line of the list but the last needs its trailing backslash. Some texts are
// formatted with arguments that must fit their callers: kUndoImportQuestion gets the import's
// number, kRefusedLine a line number and a reason. kImportSuccessful and kImportFailed label the
// status values "1" and "2" in the import form, kLineSuccessful and kLineFailed the same values in
// the results form.
KX_IMPORT_MESSAGE_IDS(KX_DECLARE_MESSAGE_ID)
inline constexpr KXNamedMessageId kImportMessageIds[] = {KX_IMPORT_MESSAGE_IDS(KX_LIST_MESSAGE_ID)};
}  // namespace kxmsg
