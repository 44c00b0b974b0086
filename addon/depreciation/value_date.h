// The day from which a year's plan counts a value a line item adds to an asset (an
// acquisition, a subsequent acquisition, a credit memo, a transfer's values on the receiving
// asset): the day its slice of the year begins. The year calculation splits its value set
// there; a cancellation of a first acquisition compares the days the runs posted up to with
// it.
#pragma once

#include <string>

#include "framework/date_time.h"

class CKXDeprTypesCntr;
class CKXTransactionLineItemCntr;
namespace HmxUtilities {
class CboFisYear;
}

// What the day depends on besides the item, its area's type and its year.
struct KXValueDateBasis {
  CNQDateTime start;     // the area's depreciation start in the item's year
  CNQDateTime capDate;   // the asset's capitalisation date
  std::string deprCalc;  // the asset mode's U_DeprCalc: "MB" by months
};

// The due date the type's period control gives the item, before it is held to the year and
// to the depreciation start; null when none.
CNQDateTime KXAcquisitionDueDate(const CKXTransactionLineItemCntr& item,
                                 const CKXDeprTypesCntr& type, const HmxUtilities::CboFisYear& year,
                                 const KXValueDateBasis& basis);

// The due date held to the plan: never before the depreciation start; beyond the year's end
// the first day of the period of the item's posting date.
CNQDateTime KXCountedValueDate(CNQDateTime due, const CKXTransactionLineItemCntr& item,
                               const HmxUtilities::CboFisYear& year, const CNQDateTime& start);
