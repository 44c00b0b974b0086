// One slice of a stored plan as @KX_ODPVN holds it, and how it becomes a slice of a value set:
// the store's own read and the summarised run's walk over the register take it the same way.
#pragma once

#include <string>

#include "framework/currency.h"
#include "framework/date_time.h"

namespace HmxUtilities {
class CboFisYear;
}
class CKXDeprValueSet;

struct KXStoredSlice {
  std::string asstNum;
  std::string fisYear;
  long dprArID = 0;
  CNQDateTime refFrom;
  CNQDateTime refTo;
  std::string prftCntr;
  std::string project;
  CNQCurrency ordPlan;
  std::string spDpKey;
  CNQCurrency spDpPlan;
};

// Appends the slice to `set`: the fiscal year's fields, the slice's dates without time, its
// periods and days within the year, its special depreciation under its key.
void KXAddStoredSlice(const KXStoredSlice& stored, const HmxUtilities::CboFisYear& year,
                      CKXDeprValueSet& set);
