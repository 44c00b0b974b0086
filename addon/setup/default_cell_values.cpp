/*
 * Turns the text cells of the default tables into numbers. The integer and percentage readers both
 * go through AmountFromCell, which alone decides whether a text is a number.
 */
#include "addon/setup/default_cell_values.h"

#include <cctype>
#include <cstdint>
#include <limits>

namespace default_data {
namespace {

// Digits with an optional sign and an optional point followed by digits.
bool IsDecimalText(std::string_view text) {
  std::size_t i = 0;
  // A digit is needed on both sides of the point, so "5." and ".5" are refused, and so is a lone
  // sign.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i > start;
  };
  if (!digits()) return false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  return i == text.size();
}

}  // namespace

CNQCurrency AmountFromCell(std::string_view cell) {
  CNQCurrency amount;
  if (!IsDecimalText(cell) || !CNQCurrency::TryParse(cell, amount)) return CNQCurrency();
  return amount;
}

int IntegerFromCell(std::string_view cell) {
  // The amount is already rounded, so the division leaves no remainder; 64 bits hold the result
  // until the range check has passed.
  const std::int64_t whole = AmountFromCell(cell).Rounded(0).GetUnits() / CNQCurrency::kScale;
  if (whole < std::numeric_limits<std::int32_t>::min() ||
      whole > std::numeric_limits<std::int32_t>::max()) {
    return 0;
  }
  return static_cast<int>(whole);
}

CNQCurrency FractionFromPercentCell(std::string_view cell) {
  return AmountFromCell(cell) / CNQCurrency(100);
}

}  // namespace default_data
