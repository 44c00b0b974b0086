// Message ids: the texts of the depreciation run, the fiscal-year change and administration forms.
#pragma once

#include "addon/base/message_id.h"

// X(name, id) for every id, in the order of the ids.
#define KX_RUN_MESSAGE_IDS(X)                    \
  X(kAnswerNo, 1213)                             \
  X(kAnswerYes, 1214)                            \
  X(kYearChangeCompleteAssetsUpdated, 1221)      \
  X(kYearChangeFailedWithError, 1222)            \
  X(kPlannedDepreciationNotPostedContinue, 1223) \
  X(kAreaPeriods, 1224)                          \
  X(kDepreciationNotPostedAsPlanned, 1225)       \
  X(kAreaPeriodsNotPosted, 1226)                 \
  X(kAreaPeriodsPostedAbovePlan, 1227)           \
  X(kAreaPeriodsPostedBelowPlan, 1228)           \
  X(kStartYearChange, 1308)                      \
  X(kStartYearChangeAndClosing, 1309)            \
  X(kAllPeriods, 1313)                           \
  X(kDepreciationRunNumbered, 2123)              \
  X(kRunSuccessful, 2124)                        \
  X(kRunFailed, 2125)                            \
  X(kRunCancelled, 2126)                         \
  X(kDepreciationRunStarts, 2131)                \
  X(kDepreciationRunSucceeded, 2132)             \
  X(kAccumulatingDepreciation, 2135)             \
  X(kPostingJournalEntries, 2136)                \
  X(kCreatingRunLogEntries, 2137)                \
  X(kDepreciationRunFinished, 2138)              \
  X(kRunWithoutPostings, 2139)                   \
  X(kStartDepreciationRunQuestion, 2141)         \
  X(kReverseDepreciationRunQuestion, 2142)       \
  X(kComputingAmountPosted, 2143)                \
  X(kRunFinishedWithWarnings, 2146)              \
  X(kPassedOverMore, 2147)                       \
  X(kDepreciationRunFailedNothingPosted, 2148)   \
  X(kDepreciationRunFailed, 2149)                \
  X(kSpecifyDepreciationArea, 23001)             \
  X(kSpecifyDepreciationToPeriod, 23002)         \
  X(kSpecifyPostingDate, 23003)                  \
  X(kNoPlannedPeriodValues, 23301)               \
  X(kRunWithLaterKeyDate, 23302)                 \
  X(kPostingDateInOtherYear, 23303)              \
  X(kPostingPeriodBeforeRunPeriod, 23304)        \
  X(kPostingDateAfterRunPeriodQuestion, 23305)   \
  X(kInvalidFiscalPeriod, 23306)                 \
  X(kDateInNoFiscalYear, 23307)                  \
  X(kRunNotCancelled, 23308)                     \
  X(kOrdinaryBalanceAccountMissing, 23309)       \
  X(kOrdinaryExpenseAccountMissing, 23310)       \
  X(kSpecialBalanceAccountMissing, 23311)        \
  X(kSpecialExpenseAccountMissing, 23312)        \
  X(kAreaInactiveInClass, 23313)                 \
  X(kPassedOverTypeMissing, 23315)               \
  X(kPassedOverNoStartDate, 23316)               \
  X(kNoSubsequentFiscalYear, 23701)              \
  X(kYearChangeBeforeSpecialPeriod, 23702)       \
  X(kCloseFiscalYearQuestion, 23703)             \
  X(kReopenFiscalYearQuestion, 23704)            \
  X(kOpenEarlierYearFirst, 23710)                \
  X(kAreaDoesNotExist, 25191)

namespace kxmsg {
// The list is expanded twice, here to declare the ids and below to fill kRunMessageIds, so one X
// row adds a message to both and they can't drift apart. For example, X(kAreaPeriods, 1224) gives
// the kxmsg::kAreaPeriods used for an area's line in the year change, and one table entry. Each
// row but the last must end in a backslash, or the macro stops there. An id is tied to its text's
// placeholders: the year change formats kAreaPeriods with two arguments but
// kAreaPeriodsPostedAbovePlan with three, so swapping ids breaks those calls without a compile
// error.
KX_RUN_MESSAGE_IDS(KX_DECLARE_MESSAGE_ID)
inline constexpr KXNamedMessageId kRunMessageIds[] = {KX_RUN_MESSAGE_IDS(KX_LIST_MESSAGE_ID)};
}  // namespace kxmsg
