// How a document dated before an asset's later postings stands to each of them: the later
// posting's transaction type rated per document type, in one table.
#pragma once

#include "addon/assets/asset_documents.h"

// The ratings of a later posting: compatible (1), compatible with a warning (2), refused (3).
inline constexpr int kxLaterPostingCompatible = 1;
inline constexpr int kxLaterPostingWarned = 2;
inline constexpr int kxLaterPostingRefused = 3;

// The rating of a later posting of transaction type `laterType` for a document of `docType`.
// `variant` is the document's one condition that changes ratings: for an acquisition, that the
// asset was acquired before; for a retirement, that the line retires part of the asset. A
// type the document's table does not name is refused.
int KXLaterPostingRating(KXDocumentType docType, long laterType, bool variant = false);
