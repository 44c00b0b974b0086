/*
 * Checks how the text cells of the built-in default tables turn into typed values. A table is
 * picked by its set, the generic one or a country's, and by its kind; a row function then turns
 * one row into a struct of values, and the cell converters are tested on their own first. Cells
 * that can't be read give a fixed fallback instead of an error, so a wrong cell shows up only as a
 * wrong value. The row tests read the tables themselves, some by row index, so moving or editing
 * default rows can break them.
 */
#include "addon/setup/default_row_values.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace default_data;

const DefaultTable& Table(const char* set, DefaultTableKind kind) {
  return GetDefaultTable(set, kind);
}

// Finds the row by the id in column 0. A missing id is recorded with ADD_FAILURE because the fatal
// ASSERT macros can't be used in a function that returns a value; row 0 is returned so the caller
// can go on, and mismatches after that message are only its consequence.
std::size_t TypeRow(const char* set, const std::string& id) {
  const DefaultTable& types = Table(set, DefaultTableKind::kDeprTypes);
  for (std::size_t row = 0; row < types.Rows(); ++row) {
    if (types.Cell(row, 0) == id) return row;
  }
  ADD_FAILURE() << "no type " << id << " in set " << set;
  return 0;
}

DeprTypeValues Type(const char* set, const std::string& id) {
  return DeprTypeFromRows(Table(set, DefaultTableKind::kDeprTypes),
                          Table(set, DefaultTableKind::kDeprTypePeriods), TypeRow(set, id));
}

TEST(DefaultRowValues, CodesMapAsTheTablesWriteThem) {
  // Matching is exact in case and blanks. Whatever isn't in the list, the empty cell included,
  // becomes 1, the same code as PR, so a mistyped cell can't be told from PR afterwards.
  const std::vector<std::tuple<const char*, long>> period_controls = {
      {"PR", 1},  {"HY", 2},  {"FY", 3},  {"YR", 4},   {"6M", 5},   {"SDB", 6},
      {"EDB", 7}, {"FCP", 8}, {"FNP", 9}, {"LPP", 10}, {"LCP", 11}, {"EL", 12},
      {"", 1},    {"pr", 1},  {"XX", 1},  {" PR", 1}};
  for (const auto& [text, code] : period_controls) EXPECT_EQ(PeriodControlCode(text), code) << text;
  // The same text goes to both converters: PRC is a base and a divisor, while the other known
  // codes belong to one side and give 0 on the other. Here the fallback is 0, not 1.
  const std::vector<std::tuple<const char*, long, long>> bases_and_divisors = {
      {"APC", 1, 0}, {"NBV", 2, 0}, {"PRC", 3, 3}, {"TUL", 0, 1}, {"RL", 0, 2},
      {"", 0, 0},    {"0.2", 0, 0}, {"apc", 0, 0}, {"000", 0, 0}};
  for (const auto& [text, base, divisor] : bases_and_divisors) {
    EXPECT_EQ(DeprBaseCode(text), base) << text;
    EXPECT_EQ(DivisorCode(text), divisor) << text;
  }
  // Compared as text, not as a number: 01 isn't 1.
  const std::vector<std::tuple<const char*, long>> special_methods = {
      {"1", 1}, {"2", 2}, {"", 0}, {"0", 0}, {"3", 0}, {"01", 0}};
  for (const auto& [text, code] : special_methods) EXPECT_EQ(SpecialMethodCode(text), code) << text;
  // Methods run from 1 to 7; the values just outside, 0 and 8, give 0.
  for (long value : {-1L, 0L, 8L}) EXPECT_EQ(DeprMethodCode(value), 0) << value;
  for (long value : {1L, 7L}) EXPECT_EQ(DeprMethodCode(value), value);
  EXPECT_EQ(AssetTypeCode(3), 3);
  EXPECT_EQ(AssetTypeCode(4), 0);
  EXPECT_TRUE(FlagFromCell("Y"));
  for (const char* text : {"y", "N", "", "Yes", " Y"}) EXPECT_FALSE(FlagFromCell(text)) << text;
}

TEST(DefaultRowValues, NumbersReadWithAPointAndRoundToWholeWhereIntegers) {
  // Halves round away from zero, so 2.5 gives 3 and -1.5 gives -2. A point needs digits on both
  // sides, and a comma or an inner blank makes the whole cell 0. A value above 2147483647 also
  // gives 0; it is neither wrapped nor capped.
  const std::vector<std::tuple<const char*, long>> integers = {{"100", 100},
                                                               {"0", 0},
                                                               {"199.52", 200},
                                                               {"2.5", 3},
                                                               {"2.49", 2},
                                                               {"-1.5", -2},
                                                               {"", 0},
                                                               {"abc", 0},
                                                               {"1,5", 0},
                                                               {"1.", 0},
                                                               {".5", 0},
                                                               {"1 000", 0},
                                                               {"2147483647", 2147483647},
                                                               {"2147483648", 0},
                                                               {"99999999999999999999", 0}};
  for (const auto& [text, value] : integers) EXPECT_EQ(IntegerFromCell(text), value) << text;
  // The percent is divided by 100 without rounding to cents: 3.333 becomes 0.03333. A decimal
  // comma isn't accepted, so 1,25 gives 0 in both.
  const std::vector<std::tuple<const char*, const char*, const char*>> decimals = {
      {"16.67", "16.67", "0.1667"},
      {"3.5", "3.5", "0.035"},
      {"20", "20", "0.2"},
      {"33.33", "33.33", "0.3333"},
      {"0.0", "0", "0"},
      {"", "0", "0"},
      {"1,25", "0", "0"},
      {"3.333", "3.333", "0.03333"}};
  for (const auto& [text, amount, fraction] : decimals) {
    EXPECT_EQ(AmountFromCell(text), CNQCurrency(amount)) << text;
    EXPECT_EQ(FractionFromPercentCell(text), CNQCurrency(fraction)) << text;
  }
}

// GD50 has its rates in the levels, so the single percent, factor and base fields all stay zero.
TEST(DefaultRowValues, GenericBuildingTypeGD50) {
  const DeprTypeValues gd50 = Type("generic", "GD50");
  EXPECT_EQ(gd50.id, "GD50");
  EXPECT_EQ(gd50.method, 4);
  EXPECT_EQ(gd50.deprTo, CNQCurrency(0));
  EXPECT_TRUE(gd50.rounding);
  EXPECT_EQ(std::tuple(gd50.perAcq1, gd50.perAcq2, gd50.perRet), std::tuple(3L, 1L, 1L));
  EXPECT_EQ(gd50.validFrom, CNQDateTime(1900, 1, 1));
  EXPECT_EQ(gd50.validTo, CNQDateTime(9999, 12, 31));
  EXPECT_EQ(std::tuple(gd50.sBase, gd50.sDivisor, gd50.dBase), std::tuple(0L, 0L, 0L));
  EXPECT_TRUE(gd50.sPercent.IsZero() && gd50.dPercent.IsZero() && gd50.dFactor.IsZero());
  EXPECT_EQ(gd50.dAltDTyp, "");
  EXPECT_TRUE(gd50.decreaseBasis);
  EXPECT_EQ(gd50.spMeth, 0);
  EXPECT_EQ(gd50.spConcP, 0);
  EXPECT_TRUE(gd50.spMaxPe.IsZero());
  // Three levels are filled and the two left over must read as zeros; the rates are fractions, so
  // 0.035 means 3.5 percent.
  const std::vector<std::tuple<long, long, const char*>> levels = {
      {1, 12, "0.035"}, {1, 20, "0.02"}, {1, 99, "0.01"}, {0, 0, "0"}, {0, 0, "0"}};
  for (std::size_t k = 0; k < levels.size(); ++k) {
    const auto& [base, years, percent] = levels[k];
    EXPECT_EQ(gd50.levels[k].base, base) << k;
    EXPECT_EQ(gd50.levels[k].years, years) << k;
    EXPECT_EQ(gd50.levels[k].percent, CNQCurrency(percent)) << k;
  }
}

TEST(DefaultRowValues, TypesTakeEmptyCodesAsZeroAndKeepTheFactor) {
  const DeprTypeValues none = Type("generic", "0000");
  EXPECT_EQ(std::tuple(none.sBase, none.sDivisor, none.dBase, none.spMeth),
            std::tuple(0L, 0L, 0L, 0L));
  EXPECT_FALSE(none.rounding);

  const DeprTypeValues linp = Type("generic", "LINP");
  EXPECT_EQ(std::tuple(linp.method, linp.sBase, linp.sDivisor), std::tuple(2L, 2L, 2L));

  const DeprTypeValues linh = Type("generic", "LINH");  // validity ended in 2003
  EXPECT_EQ(linh.perAcq1, 2);
  EXPECT_EQ(linh.validTo, CNQDateTime(2003, 12, 31));

  const DeprTypeValues d20 = Type("generic", "D20");
  EXPECT_EQ(std::tuple(d20.method, d20.dBase), std::tuple(3L, 2L));
  EXPECT_EQ(d20.dPercent, CNQCurrency("0.2"));
  // The factor is taken as written, while the percent beside it is divided by 100.
  EXPECT_EQ(d20.dFactor, CNQCurrency(2));
  EXPECT_EQ(d20.dAltDTyp, "LINP");

  const DeprTypeValues d333 = Type("FR", "D333");
  EXPECT_EQ(d333.dPercent, CNQCurrency("0.3333"));
  EXPECT_EQ(d333.dFactor, CNQCurrency("3.333"));

  const DeprTypeValues lin16 = Type("HU", "LIN16");
  EXPECT_EQ(std::tuple(lin16.sBase, lin16.sDivisor, lin16.dBase), std::tuple(3L, 2L, 2L));
  EXPECT_EQ(lin16.sPercent, CNQCurrency("0.1667"));

  // The Spanish linear types carry a number in the declining-base cell: no base code.
  const DeprTypeValues lin02 = Type("ES", "LIN02");
  EXPECT_EQ(lin02.dBase, 0);
  EXPECT_EQ(lin02.sPercent, CNQCurrency("0.02"));
}

TEST(DefaultRowValues, ClassRowsOfTheGenericAndPortugueseLowValueClasses) {
  // Row indexes count from 0 and item codes from 1, so row 7 is Z-0008 and row 5 below is Z-0006.
  const AssetClassValues lva = AssetClassFromRow(Table("generic", DefaultTableKind::kAssetClasses),
                                                 7, NameRuleOfSet("generic"), "DE");
  EXPECT_EQ(lva.itemCode, "Z-0008");
  EXPECT_EQ(lva.itemName, "Low value assets");
  EXPECT_EQ(lva.foreignName, "");
  EXPECT_EQ(std::tuple(lva.itemGroup, lva.assetType, lva.numberRange), std::tuple(100L, 2L, 10L));
  EXPECT_EQ(lva.lvaLimit, CNQCurrency(410));
  EXPECT_EQ(std::tuple(lva.purchaseVatGroup, lva.salesVatGroup),
            std::tuple(std::string("V2"), std::string("A2")));

  const AssetClassValues pt =
      AssetClassFromRow(Table("PT", DefaultTableKind::kAssetClasses), 5, NameRuleOfSet("PT"), "PT");
  EXPECT_EQ(pt.itemCode, "Z-0006");
  EXPECT_EQ(pt.lvaLimit, CNQCurrency(200));
  EXPECT_EQ(pt.itemName, "Elementos de reduzido valor");
  EXPECT_EQ(pt.foreignName, "Low value assets");
}

TEST(DefaultRowValues, NameRulesChooseTheColumnsByTheUserLanguage) {
  struct Case {
    const char* set;
    const char* language;
    const char* item_name;
    const char* foreign_name;
  };
  // Belgium takes French for FR and Dutch for the other languages tried, English included; Canada
  // has French for FR and Switzerland German for DE, and both otherwise use English. The foreign
  // name carries the English text when the item name is in another language, except in the Spanish
  // set, where it stays empty; it is also empty when the item name is English already.
  const std::vector<Case> cases = {
      {"BE", "FR", "Frais de construction et d'augmentation de capital",
       "Expenses of establishment and capital increase"},
      {"BE", "NL", "Kosten van oprichting en kapitaalverhoging",
       "Expenses of establishment and capital increase"},
      {"BE", "EN", "Kosten van oprichting en kapitaalverhoging",
       "Expenses of establishment and capital increase"},
      {"CA", "FR", "Actif intangible", "Intangible Assets"},
      {"CA", "EN", "Intangible Assets", ""},
      {"CH", "DE", "Immaterielle Vermögensgegenstände", "Intangible Assets"},
      {"CH", "FR", "Intangible Assets", ""},
      {"CH", "IT", "Intangible Assets", ""},
      {"DE", "EN", "Immaterielle Vermögensgegenstände", "Intangible Assets"},
      {"ES", "ES", "Gastos de I+D", ""},
      {"generic", "FR", "Intangible Assets", ""},
  };
  for (const Case& c : cases) {
    const AssetClassValues values = AssetClassFromRow(Table(c.set, DefaultTableKind::kAssetClasses),
                                                      0, NameRuleOfSet(c.set), c.language);
    EXPECT_EQ(values.itemName, c.item_name) << c.set << "/" << c.language;
    EXPECT_EQ(values.foreignName, c.foreign_name) << c.set << "/" << c.language;
  }
}

TEST(DefaultRowValues, LabelAndAreaRows) {
  // The language passed in is only recorded with the label and doesn't translate it: the German
  // text stays under EN.
  const ClassLabelValues label =
      ClassLabelFromRow(Table("DE", DefaultTableKind::kClassUserFields), 0, "EN");
  EXPECT_EQ(label.itemCode, "Z-0001");
  EXPECT_EQ(label.fieldId, "User01");
  EXPECT_EQ(label.label, "Individuell 01");
  EXPECT_EQ(label.language, "EN");

  const DefaultTable& areas = Table("generic", DefaultTableKind::kClassAreaParameters);
  const ClassAreaValues active = ClassAreaFromRow(areas, 21);
  EXPECT_EQ(active.itemCode, "Z-0008");
  EXPECT_EQ(std::tuple(active.area, active.acctDetn, active.useLife, active.active),
            std::tuple(100L, 1001L, 1L, true));
  EXPECT_EQ(active.deprType, "LVA");
  // An inactive area keeps its number but carries no acctDetn, useLife or type; these read as 0
  // and an empty text.
  const ClassAreaValues inactive = ClassAreaFromRow(areas, 22);
  EXPECT_EQ(std::tuple(inactive.area, inactive.acctDetn, inactive.useLife, inactive.active),
            std::tuple(200L, 0L, 0L, false));
  EXPECT_EQ(inactive.deprType, "");
}

}  // namespace
