// The cell conversions of the default-data providers. Cells are texts. Integer cells are read
// as decimal numbers (point as separator) rounded to the nearest whole number, halves away
// from zero ("199.52" gives 200); decimal cells as exact amounts. A cell that holds no number
// (or, for an integer, none that fits 32 bits) reads as 0. Percentages are divided by 100.
#pragma once

#include <string_view>

#include "framework/currency.h"

namespace default_data {

int IntegerFromCell(std::string_view cell);
CNQCurrency AmountFromCell(std::string_view cell);
CNQCurrency FractionFromPercentCell(std::string_view cell);

}  // namespace default_data
