#include "addon/depreciation/depr_amounts.h"

CNQCurrency KXMulDiv(const CNQCurrency& value, const CNQCurrency& multiplier,
                     const CNQCurrency& divisor) {
  // To become CNQCurrency::MulDiv (one rounding) once the wider amount type is in.
  return value * multiplier / divisor;
}
