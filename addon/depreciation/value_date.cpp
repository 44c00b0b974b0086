/*
 * Finds the day a line item's value starts to count in two steps: KXAcquisitionDueDate picks a day
 * from the transaction and the type's period control, and KXCountedValueDate then fits that day to
 * the depreciation start and the year's end.
 */
#include "addon/depreciation/value_date.h"

#include "addon/assets/asset_documents.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/config/depr_type_record.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/host_posting_periods.h"

using HmxUtilities::CboFisYear;

namespace {

// A subsequent acquisition under pro rata: its sub-rule's period start, the next period's
// start or its own posting date.
CNQDateTime SubsequentDueDate(const CKXTransactionLineItemCntr& item, const CKXDeprTypesCntr& type,
                              const CboFisYear& year, const std::string& deprCalc) {
  const CNQDateTime posted = item.GetPostDate();
  const int rule = type.GetSubPRTyp();
  const bool periodStart = rule == kxPeriodFCP || (rule == kxPeriodEDB && deprCalc == "MB");
  if (!periodStart && rule != kxPeriodFNP) return posted;
  HmxUtilities::CboOFPR period;
  if (!year.GetPeriodByDate(posted, period)) return posted;
  if (periodStart) return period.GetFRefDate();
  // The next period's start can lie beyond the year: with calendar months, a posting on 15
  // December gives 31 December plus one day, 1 January, which KXCountedValueDate brings back to 1
  // December.
  CNQDateTime next = period.GetTRefDate();
  next.AddDays(1);
  return next;
}

}  // namespace

CNQDateTime KXAcquisitionDueDate(const CKXTransactionLineItemCntr& item,
                                 const CKXDeprTypesCntr& type, const CboFisYear& year,
                                 const KXValueDateBasis& basis) {
  const long trns = item.GetTrnsID();
  if (trns == kxTrnsAcquisition) return basis.start;
  if (trns == kxTrnsSubsequentAcquisition && type.GetPerAcq2() == kxPeriodPR) {
    return SubsequentDueDate(item, type, year, basis.deprCalc);
  }
  if (trns == kxTrnsSubsequentAcquisition || trns == kxTrnsCreditMemo) {
    // The capitalisation date is only tested, not returned: for an asset capitalised in another
    // year the value counts from this year's first day.
    return year.ContainsDate(basis.capDate) ? basis.start : year.GetStartDate();
  }
  return year.ContainsDate(basis.start) ? basis.start : year.GetStartDate();
}

CNQDateTime KXCountedValueDate(CNQDateTime due, const CKXTransactionLineItemCntr& item,
                               const CboFisYear& year, const CNQDateTime& start) {
  if (due < start) due = start;
  if (due > year.GetEndDate()) {
    HmxUtilities::CboOFPR period;
    if (year.GetPeriodByNum(year.GetPeriodNumByDate(item.GetPostDate()), period)) {
      due = period.GetFRefDate();
    }
  }
  return due;
}
