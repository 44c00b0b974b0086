#include "addon/setup/default_row_values.h"

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <utility>

namespace default_data {
namespace {

// Digits with an optional sign and an optional point followed by digits.
bool IsDecimalText(std::string_view text) {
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

long CodeOf(std::string_view text, std::initializer_list<std::pair<std::string_view, long>> codes,
            long other) {
  for (const auto& [name, code] : codes) {
    if (text == name) return code;
  }
  return other;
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
  return ClassNameRule::kLocal;
}

CNQCurrency AmountFromCell(std::string_view cell) {
  CNQCurrency amount;
  if (!IsDecimalText(cell) || !CNQCurrency::TryParse(cell, amount)) return CNQCurrency();
  return amount;
}

long IntegerFromCell(std::string_view cell) {
  const std::int64_t whole = AmountFromCell(cell).Rounded(0).GetUnits() / CNQCurrency::kScale;
  if (whole < std::numeric_limits<std::int32_t>::min() ||
      whole > std::numeric_limits<std::int32_t>::max()) {
    return 0;
  }
  return static_cast<long>(whole);
}

CNQCurrency FractionFromPercentCell(std::string_view cell) {
  return AmountFromCell(cell) / CNQCurrency(100);
}

bool FlagFromCell(std::string_view cell) { return cell == "Y"; }

long PeriodControlCode(std::string_view text) {
  return CodeOf(text,
                {{"PR", 1},
                 {"HY", 2},
                 {"FY", 3},
                 {"YR", 4},
                 {"6M", 5},
                 {"SDB", 6},
                 {"EDB", 7},
                 {"FCP", 8},
                 {"FNP", 9},
                 {"LPP", 10},
                 {"LCP", 11},
                 {"EL", 12}},
                1);
}

long DeprBaseCode(std::string_view text) {
  return CodeOf(text, {{"APC", 1}, {"NBV", 2}, {"PRC", 3}}, 0);
}

long DivisorCode(std::string_view text) {
  return CodeOf(text, {{"TUL", 1}, {"RL", 2}, {"PRC", 3}}, 0);
}

long SpecialMethodCode(std::string_view text) { return CodeOf(text, {{"1", 1}, {"2", 2}}, 0); }

long DeprMethodCode(long value) { return value >= 1 && value <= 7 ? value : 0; }

long AssetTypeCode(long value) { return value >= 1 && value <= 3 ? value : 0; }

AssetClassValues AssetClassFromRow(const DefaultTable& classes, std::size_t row, ClassNameRule rule,
                                   std::string_view language) {
  AssetClassValues values;
  values.itemCode = Text(classes, row, 0);
  values.itemGroup = IntegerFromCell(classes.Cell(row, 2));
  values.assetType = AssetTypeCode(IntegerFromCell(classes.Cell(row, 3)));
  values.numberRange = IntegerFromCell(classes.Cell(row, 4));
  values.lvaLimit = CNQCurrency(IntegerFromCell(classes.Cell(row, 5)));
  values.purchaseVatGroup = Text(classes, row, 6);
  values.salesVatGroup = Text(classes, row, 7);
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
      values.itemName = Text(classes, row, language == "FR" ? 8 : 9);
      values.foreignName = english;
      break;
    case ClassNameRule::kCanadian:
    case ClassNameRule::kSwiss: {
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
  return {Text(labels, row, 0), Text(labels, row, 1), std::string(language), Text(labels, row, 2)};
}

ClassAreaValues ClassAreaFromRow(const DefaultTable& areas, std::size_t row) {
  ClassAreaValues values;
  values.itemCode = Text(areas, row, 0);
  values.area = IntegerFromCell(areas.Cell(row, 1));
  values.acctDetn = IntegerFromCell(areas.Cell(row, 2));
  values.deprType = Text(areas, row, 3);
  values.useLife = IntegerFromCell(areas.Cell(row, 4));
  values.active = FlagFromCell(areas.Cell(row, 5));
  return values;
}

DeprTypeValues DeprTypeFromRows(const DefaultTable& types, const DefaultTable& periods,
                                std::size_t row) {
  const auto cell = [&](std::size_t column) { return types.Cell(row, column); };
  DeprTypeValues values;
  values.id = std::string(cell(0));
  values.method = DeprMethodCode(IntegerFromCell(cell(1)));
  values.deprTo = AmountFromCell(cell(2));
  values.rounding = FlagFromCell(cell(3));
  values.perAcq1 = PeriodControlCode(cell(4));
  values.perAcq2 = PeriodControlCode(cell(5));
  values.perRet = PeriodControlCode(cell(6));
  values.validFrom = CNQDateTime(cell(7));
  values.validTo = CNQDateTime(cell(8));
  values.sBase = DeprBaseCode(cell(9));
  values.sDivisor = DivisorCode(cell(10));
  values.sPercent = FractionFromPercentCell(cell(11));
  values.dBase = DeprBaseCode(cell(12));
  values.dPercent = FractionFromPercentCell(cell(13));
  values.dFactor = AmountFromCell(cell(14));
  values.dAltDTyp = std::string(cell(15));
  // Cell 16 (decreasing of the basis) is "Y" in every row and not read.
  values.spMeth = SpecialMethodCode(cell(17));
  values.spConcP = IntegerFromCell(cell(18));
  values.spMaxPe = FractionFromPercentCell(cell(19));
  values.spAdDpr = std::string(cell(20));
  values.spAlDpr = std::string(cell(21));
  values.deprTpID = std::string(cell(22));
  for (std::size_t level = 0; level < values.levels.size(); ++level) {
    const std::size_t period = 5 * row + level;
    values.levels[level] = {DeprBaseCode(periods.Cell(period, 0)),
                            IntegerFromCell(periods.Cell(period, 1)),
                            FractionFromPercentCell(periods.Cell(period, 2))};
  }
  return values;
}

}  // namespace default_data
