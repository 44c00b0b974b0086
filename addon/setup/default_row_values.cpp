/*
 * Converts rows of the class, label and area tables into plain value structures without touching
 * the company. Each reader takes its cells by column number and passes numeric ones through the
 * conversions defined here, so a malformed number becomes 0 and does not stop the row. The set's
 * name rule and the language together decide which name column of a class is used; a label merely
 * carries the language along.
 */
#include "addon/setup/default_row_values.h"

#include <cctype>
#include <cstdint>
#include <limits>

#include "addon/config/asset_type.h"
#include "addon/shell/fixed_assets.h"

namespace default_data {
namespace {

// Digits with an optional sign and an optional point followed by digits.
bool IsDecimalText(std::string_view text) {
  // The whole text has to match: an empty cell, " 5", "1,5" and "1e3" are all refused.
  std::size_t i = 0;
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

std::string Text(const DefaultTable& table, std::size_t row, std::size_t column) {
  return std::string(table.Cell(row, column));
}

}  // namespace

ClassNameRule NameRuleOfSet(std::string_view set_code) {
  if (set_code == "generic") return ClassNameRule::kEnglish;
  if (set_code == "BE") return ClassNameRule::kBelgian;
  if (set_code == "CA") return ClassNameRule::kCanadian;
  if (set_code == "CH") return ClassNameRule::kSwiss;
  // Any code not named above, an unknown one included, gets the local rule.
  return ClassNameRule::kLocal;
}

CNQCurrency AmountFromCell(std::string_view cell) {
  CNQCurrency amount;
  // TryParse can still refuse a text of the right form; a fresh zero is then returned, whatever
  // amount holds by that time.
  if (!IsDecimalText(cell) || !CNQCurrency::TryParse(cell, amount)) return CNQCurrency();
  return amount;
}

long IntegerFromCell(std::string_view cell) {
  const std::int64_t whole = AmountFromCell(cell).Rounded(0).GetUnits() / CNQCurrency::kScale;
  // Checked before the narrowing, so "3000000000" gives 0 and not a wrapped number.
  if (whole < std::numeric_limits<std::int32_t>::min() ||
      whole > std::numeric_limits<std::int32_t>::max()) {
    return 0;
  }
  return static_cast<long>(whole);
}

CNQCurrency FractionFromPercentCell(std::string_view cell) {
  return AmountFromCell(cell) / CNQCurrency(100);
}

AssetClassValues AssetClassFromRow(const DefaultTable& classes, std::size_t row, ClassNameRule rule,
                                   std::string_view language) {
  AssetClassValues values;
  values.itemCode = Text(classes, row, 0);
  values.itemGroup = IntegerFromCell(classes.Cell(row, 2));
  values.assetType = AssetTypeFromInt(static_cast<int>(IntegerFromCell(classes.Cell(row, 3))));
  values.numberRange = IntegerFromCell(classes.Cell(row, 4));
  // The limit passes through the integer reading and is therefore a whole amount: "410.40" becomes
  // 410.
  values.lvaLimit = CNQCurrency(IntegerFromCell(classes.Cell(row, 5)));
  values.purchaseVatGroup = Text(classes, row, 6);
  values.salesVatGroup = Text(classes, row, 7);
  // Cell 1 holds the name that every rule uses, either as item name or as foreign name; cells 8
  // and 9 hold the local ones.
  const std::string english = Text(classes, row, 1);
  switch (rule) {
    case ClassNameRule::kEnglish:
      values.itemName = english;
      break;
    case ClassNameRule::kLocal:
      values.itemName = Text(classes, row, 8);
      values.foreignName = english;
      break;
    case ClassNameRule::kBelgian:
      // Every language other than "FR" takes the second local name, not just one particular
      // language.
      values.itemName = Text(classes, row, language == "FR" ? 8 : 9);
      values.foreignName = english;
      break;
    case ClassNameRule::kCanadian:
    case ClassNameRule::kSwiss: {
      // The two rules differ only in the language that counts as local. Under kSwiss, "DE" gives
      // cell 8 as item name and cell 1 as foreign name, while "FR" gives cell 1 as item name and
      // sets no foreign name.
      const bool local = language == (rule == ClassNameRule::kCanadian ? "FR" : "DE");
      values.itemName = local ? Text(classes, row, 8) : english;
      if (local) values.foreignName = english;
      break;
    }
  }
  return values;
}

ClassLabelValues ClassLabelFromRow(const DefaultTable& labels, std::size_t row,
                                   std::string_view language) {
  // The values are matched to the structure's fields by position, so the language has to stay
  // third, between cells 1 and 2.
  return {Text(labels, row, 0), Text(labels, row, 1), std::string(language), Text(labels, row, 2)};
}

ClassAreaValues ClassAreaFromRow(const DefaultTable& areas, std::size_t row) {
  ClassAreaValues values;
  // The item code comes from the area row itself and is not compared with a class here; the caller
  // has to pass a row that belongs to the class it is building.
  values.itemCode = Text(areas, row, 0);
  values.area = IntegerFromCell(areas.Cell(row, 1));
  values.acctDetn = IntegerFromCell(areas.Cell(row, 2));
  values.deprType = Text(areas, row, 3);
  values.useLife = IntegerFromCell(areas.Cell(row, 4));
  values.active = IsYes(Text(areas, row, 5));
  return values;
}

}  // namespace default_data
