/*
 * Rates a later posting on an asset against a document by looking up the pair of document type and
 * later transaction type in one constant table. Each row carries two ratings, and the caller's
 * variant flag picks one of them. A pair without a row gets the refused rating, so leaving a row
 * out is itself a decision.
 */
#include "addon/documents/posting_compatibility.h"

#include <algorithm>
#include <array>

namespace {

// Aliases of the header's ratings, so the table and the callers share one set of values.
constexpr int kOk = kxLaterPostingCompatible;
constexpr int kWarn = kxLaterPostingWarned;
constexpr int kNo = kxLaterPostingRefused;

// One later transaction type of a document type: its rating, and its rating in the variant.
struct KXCompatibilityRow {
  // The first two fields form the key. A pair must appear only once, since the search stops at the
  // first match and a second row would have no effect.
  KXDocumentType docType;
  KXTransactionType later;
  int rating;
  int variantRating;
};

// Credit memo, manual depreciation and transfer have the same rating in both columns, so the
// variant flag changes nothing for them. Transfer has rows for the four parameter changes only; a
// later credit memo, for example, finds no row and is refused.
constexpr std::array kRows{
    // Acquisition; variant: the asset was acquired before.
    KXCompatibilityRow{kxDocAcquisition, kxTrnsSubsequentAcquisition, kOk, kOk},
    KXCompatibilityRow{kxDocAcquisition, kxTrnsCreditMemo, kOk, kOk},
    KXCompatibilityRow{kxDocAcquisition, kxTrnsPartialRetirementSale, kNo, kOk},
    KXCompatibilityRow{kxDocAcquisition, kxTrnsPartialScrapping, kNo, kOk},
    KXCompatibilityRow{kxDocAcquisition, kxManualOrdinary, kOk, kOk},
    KXCompatibilityRow{kxDocAcquisition, kxManualUnplanned, kOk, kOk},
    KXCompatibilityRow{kxDocAcquisition, kxChangeDeprType, kOk, kOk},
    KXCompatibilityRow{kxDocAcquisition, kxChangeUseLife, kOk, kOk},
    KXCompatibilityRow{kxDocAcquisition, kxChangeDprDate, kOk, kNo},
    KXCompatibilityRow{kxDocAcquisition, kxChangeSalvageValue, kOk, kOk},
    // Credit memo.
    KXCompatibilityRow{kxDocCreditMemo, kxTrnsSubsequentAcquisition, kWarn, kWarn},
    KXCompatibilityRow{kxDocCreditMemo, kxTrnsCreditMemo, kWarn, kWarn},
    KXCompatibilityRow{kxDocCreditMemo, kxTrnsPartialRetirementSale, kWarn, kWarn},
    KXCompatibilityRow{kxDocCreditMemo, kxTrnsPartialScrapping, kWarn, kWarn},
    KXCompatibilityRow{kxDocCreditMemo, kxManualOrdinary, kWarn, kWarn},
    KXCompatibilityRow{kxDocCreditMemo, kxManualUnplanned, kWarn, kWarn},
    KXCompatibilityRow{kxDocCreditMemo, kxChangeDeprType, kOk, kOk},
    KXCompatibilityRow{kxDocCreditMemo, kxChangeUseLife, kOk, kOk},
    KXCompatibilityRow{kxDocCreditMemo, kxChangeDprDate, kOk, kOk},
    KXCompatibilityRow{kxDocCreditMemo, kxChangeSalvageValue, kOk, kOk},
    // Retirement; variant: the line retires part of the asset.
    KXCompatibilityRow{kxDocRetirement, kxTrnsSubsequentAcquisition, kNo, kOk},
    KXCompatibilityRow{kxDocRetirement, kxTrnsCreditMemo, kNo, kWarn},
    KXCompatibilityRow{kxDocRetirement, kxTrnsPartialRetirementSale, kNo, kWarn},
    KXCompatibilityRow{kxDocRetirement, kxTrnsPartialScrapping, kNo, kWarn},
    KXCompatibilityRow{kxDocRetirement, kxManualOrdinary, kNo, kWarn},
    KXCompatibilityRow{kxDocRetirement, kxManualUnplanned, kNo, kWarn},
    KXCompatibilityRow{kxDocRetirement, kxChangeDeprType, kOk, kOk},
    KXCompatibilityRow{kxDocRetirement, kxChangeUseLife, kOk, kOk},
    KXCompatibilityRow{kxDocRetirement, kxChangeDprDate, kOk, kOk},
    KXCompatibilityRow{kxDocRetirement, kxChangeSalvageValue, kOk, kOk},
    // Manual depreciation.
    KXCompatibilityRow{kxDocManualDepreciation, kxTrnsSubsequentAcquisition, kWarn, kWarn},
    KXCompatibilityRow{kxDocManualDepreciation, kxTrnsCreditMemo, kWarn, kWarn},
    KXCompatibilityRow{kxDocManualDepreciation, kxTrnsPartialRetirementSale, kWarn, kWarn},
    KXCompatibilityRow{kxDocManualDepreciation, kxTrnsPartialScrapping, kWarn, kWarn},
    KXCompatibilityRow{kxDocManualDepreciation, kxManualOrdinary, kWarn, kWarn},
    KXCompatibilityRow{kxDocManualDepreciation, kxManualUnplanned, kWarn, kWarn},
    KXCompatibilityRow{kxDocManualDepreciation, kxChangeDeprType, kOk, kOk},
    KXCompatibilityRow{kxDocManualDepreciation, kxChangeUseLife, kOk, kOk},
    KXCompatibilityRow{kxDocManualDepreciation, kxChangeDprDate, kOk, kOk},
    KXCompatibilityRow{kxDocManualDepreciation, kxChangeSalvageValue, kOk, kOk},
    // Transfer.
    KXCompatibilityRow{kxDocTransfer, kxChangeDeprType, kOk, kOk},
    KXCompatibilityRow{kxDocTransfer, kxChangeUseLife, kOk, kOk},
    KXCompatibilityRow{kxDocTransfer, kxChangeDprDate, kOk, kOk},
    KXCompatibilityRow{kxDocTransfer, kxChangeSalvageValue, kOk, kOk},
};

}  // namespace

// For a retirement with a later credit memo the row holds kNo and kWarn: the result is 3 for a
// whole retirement and 2 for a partial one. The flag can also tighten a rating: an acquisition
// with a later kxChangeDprDate goes from 1 to 3.
int KXLaterPostingRating(KXDocumentType docType, long laterType, bool variant) {
  const auto row = std::find_if(kRows.begin(), kRows.end(), [&](const KXCompatibilityRow& r) {
    return r.docType == docType && r.later == laterType;
  });
  // This must come before the row is read, because the end iterator points at no element. A newly
  // introduced type stays refused until rows are added for it.
  if (row == kRows.end()) return kNo;
  return variant ? row->variantRating : row->rating;
}
