// Message ids: the texts of the master-data import and its undo.
#pragma once

#include "addon/base/message_id.h"

// X(name, id) for every id, in the order of the ids.
#define KX_IMPORT_MESSAGE_IDS(X)        \
  X(kImportEndAllImported, 2507)        \
  X(kImportEndWithError, 2508)          \
  X(kMasterDataTransferStarts, 2509)    \
  X(kCheckingImportFileFormat, 2510)    \
  X(kImportingMasterData, 2511)         \
  X(kImportingAssets, 2512)             \
  X(kUndoImportQuestion, 2525)          \
  X(kImportHasPostings, 2526)           \
  X(kUndoingImport, 2527)               \
  X(kUndoEndAllRemoved, 2528)           \
  X(kUndoEndWithError, 2529)            \
  X(kImportSuccessful, 2530)            \
  X(kImportFailed, 2531)                \
  X(kAssetModeNotTransfer, 2532)        \
  X(kImportEndNothingImported, 2533)    \
  X(kImportEndFileRefused, 2534)        \
  X(kFileHoldsNoAssetLines, 2535)       \
  X(kImportPostedByRunCannotUndo, 2536) \
  X(kImportPostedByDocument, 2537)      \
  X(kLineSuccessful, 2610)              \
  X(kLineFailed, 2611)                  \
  X(kFileNameEmpty, 20400)              \
  X(kFileNotFound, 20401)               \
  X(kImportFiscalYearEmpty, 20402)      \
  X(kImportFileIsFolder, 20403)

namespace kxmsg {
KX_IMPORT_MESSAGE_IDS(KX_DECLARE_MESSAGE_ID)
inline constexpr KXNamedMessageId kImportMessageIds[] = {KX_IMPORT_MESSAGE_IDS(KX_LIST_MESSAGE_ID)};
}  // namespace kxmsg
