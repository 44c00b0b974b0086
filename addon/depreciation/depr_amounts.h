// Amount helpers of the depreciation engine.
#pragma once

#include "framework/currency.h"

// value * multiplier / divisor, multiplied first. Throws _com_error on overflow or a zero
// divisor. The one place where the engine scales an amount by a ratio.
CNQCurrency KXMulDiv(const CNQCurrency& value, const CNQCurrency& multiplier,
                     const CNQCurrency& divisor);
