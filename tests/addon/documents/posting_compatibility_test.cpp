#include "addon/documents/posting_compatibility.h"

#include <gtest/gtest.h>

namespace {

struct RatingCase {
  KXDocumentType docType;
  long laterType;
  bool variant;
  int expected;
};

constexpr int kOk = kxLaterPostingCompatible;
constexpr int kWarn = kxLaterPostingWarned;
constexpr int kNo = kxLaterPostingRefused;

// Each document's rows where the ratings differ, the variant's flips and types no table names.
constexpr RatingCase kCases[] = {
    // Acquisition: a later partial retirement only once the asset was acquired before; a
    // later change of the start date only before that.
    {kxDocAcquisition, kxTrnsSubsequentAcquisition, false, kOk},
    {kxDocAcquisition, kxTrnsPartialRetirementSale, false, kNo},
    {kxDocAcquisition, kxTrnsPartialScrapping, true, kOk},
    {kxDocAcquisition, kxChangeDprDate, false, kOk},
    {kxDocAcquisition, kxChangeDprDate, true, kNo},
    {kxDocAcquisition, kxManualUnplanned, true, kOk},
    {kxDocAcquisition, kxManualSpecial, false, kNo},
    {kxDocAcquisition, kxTrnsAcquisition, false, kNo},
    // Credit memo and manual depreciation: value postings warn, parameter changes pass.
    {kxDocCreditMemo, kxTrnsCreditMemo, false, kWarn},
    {kxDocCreditMemo, kxManualOrdinary, false, kWarn},
    {kxDocCreditMemo, kxChangeSalvageValue, false, kOk},
    {kxDocCreditMemo, kxTrnsRetirementSale, false, kNo},
    {kxDocManualDepreciation, kxTrnsPartialScrapping, false, kWarn},
    {kxDocManualDepreciation, kxChangeUseLife, false, kOk},
    {kxDocManualDepreciation, kxManualSpecial, false, kNo},
    // Retirement: a whole retirement refuses every later value posting, a partial one passes
    // a subsequent acquisition and warns of the others.
    {kxDocRetirement, kxTrnsSubsequentAcquisition, false, kNo},
    {kxDocRetirement, kxTrnsSubsequentAcquisition, true, kOk},
    {kxDocRetirement, kxManualUnplanned, false, kNo},
    {kxDocRetirement, kxManualUnplanned, true, kWarn},
    {kxDocRetirement, kxChangeDeprType, false, kOk},
    {kxDocRetirement, kxTrnsTransfer, true, kNo},
    // Transfer: only parameter changes.
    {kxDocTransfer, kxChangeDeprType, false, kOk},
    {kxDocTransfer, kxTrnsSubsequentAcquisition, false, kNo},
    {kxDocTransfer, kxTrnsPartialTransfer, false, kNo},
    // A document type without a table refuses everything.
    {kxDocWriteUp, kxChangeDeprType, false, kNo},
};

TEST(PostingCompatibility, RatesLaterPostingsPerDocumentType) {
  for (const RatingCase& c : kCases) {
    EXPECT_EQ(KXLaterPostingRating(c.docType, c.laterType, c.variant), c.expected)
        << "document " << c.docType << ", later " << c.laterType << ", variant " << c.variant;
  }
}

}  // namespace
