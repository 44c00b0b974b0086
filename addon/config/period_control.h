// Period control: the date from which an acquisition or a retirement counts for depreciation
// (the due date), from a depreciation type's period-control code, the transaction's key date
// and the host fiscal year that holds it, in the company's calculation mode: "MB" month-based,
// any other text (so "DB") day-based.
//
// A result is a date, the empty (null) date, or, from the retirement rules, the invalid date
// for a code that has no retirement rule. Callers replace PR by the type's pro-rata type
// before the call; the half period of a year of n periods is the one at index n / 2.
#pragma once

#include <string>

#include "framework/date_time.h"

namespace HmxUtilities {
class CboFisYear;
}

class CKXPeriodControl {
 public:
  CKXPeriodControl() = default;
  virtual ~CKXPeriodControl() = default;

  // By transaction type: 110 acquisition rules, 210 and 220 retirement rules, any other type
  // (115 included) the empty date.
  CNQDateTime getDueDate(const CNQDateTime& keyDate, const HmxUtilities::CboFisYear& fiscalYear,
                         int periodControl, int transactionType,
                         const std::string& calculationMode) const;
  CNQDateTime getDueDateAcquisition(const CNQDateTime& keyDate,
                                    const HmxUtilities::CboFisYear& fiscalYear, int periodControl,
                                    const std::string& calculationMode) const;
  CNQDateTime getDueDateRetirement(const CNQDateTime& keyDate,
                                   const HmxUtilities::CboFisYear& fiscalYear, int periodControl,
                                   const std::string& calculationMode) const;
};
