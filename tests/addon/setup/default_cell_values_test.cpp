/*
 * Checks how the text cells of the built-in default tables become depreciation types, asset
 * classes, field labels and area parameters. Two tests feed literal texts, good and bad, to the
 * single converters. The others fetch a table by set and kind, let a fill function copy one row
 * into a container and compare the container's getters with the expected values. Types are found
 * by their id, the other records by a row index counted from 0, so a row inserted into a table
 * shifts what these tests read. No company is opened and nothing is stored.
 */
#include "addon/setup/default_cell_values.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "addon/config/asset_classes.h"
#include "addon/config/depr_method.h"
#include "addon/config/depr_types.h"
#include "addon/setup/default_asset_classes.h"
#include "addon/setup/default_depr_types.h"
#include "addon/setup/default_tables.h"
#include "addon/shell/fixed_assets.h"

namespace {

using namespace default_data;

const DefaultTable& Table(const char* set, DefaultTableKind kind) {
  return GetDefaultTable(set, kind);
}

// Searches the first column for the id. An unknown id is reported without stopping, as ASSERT
// cannot be used in a function that returns a value; the test goes on with row 0, so later
// mismatches may only follow from that.
std::size_t TypeRow(const char* set, const std::string& id) {
  const DefaultTable& types = Table(set, DefaultTableKind::kDeprTypes);
  for (std::size_t row = 0; row < types.Rows(); ++row) {
    if (types.Cell(row, 0) == id) return row;
  }
  ADD_FAILURE() << "no type " << id << " in set " << set;
  return 0;
}

// The row index belongs to the types table; the periods table of the same set is passed without
// one.
CKXDeprTypesCntr Type(const char* set, const std::string& id) {
  CKXDeprTypesCntr type;
  FillDeprTypeFromRows(Table(set, DefaultTableKind::kDeprTypes),
                       Table(set, DefaultTableKind::kDeprTypePeriods),
                       static_cast<int>(TypeRow(set, id)), type);
  return type;
}

// The code tables the providers convert the type cells with, on the texts the tables hold.
TEST(DefaultCellValues, CodesMapAsTheTablesWriteThem) {
  // Matching is exact: lower-case "pr", like an empty cell, falls back to 1, which is also the
  // code of "PR".
  const std::vector<std::tuple<const char*, int>> period_controls = {
      {"PR", 1},  {"HY", 2},  {"FY", 3},   {"YR", 4},   {"6M", 5},  {"SDB", 6}, {"EDB", 7},
      {"FCP", 8}, {"FNP", 9}, {"LPP", 10}, {"LCP", 11}, {"EL", 12}, {"", 1},    {"pr", 1}};
  for (const auto& [text, code] : period_controls)
    EXPECT_EQ(PeriodControlFromText(text), code) << text;
  // Each text goes through both readers, because one known to the first may mean nothing to the
  // second: NBV is base 2 but divisor 0, TUL is divisor 1 but base 0. Only PRC counts in both, as
  // 3.
  const std::vector<std::tuple<const char*, int, int>> bases_and_divisors = {
      {"APC", 1, 0}, {"NBV", 2, 0}, {"PRC", 3, 3}, {"TUL", 0, 1},
      {"RL", 0, 2},  {"", 0, 0},    {"0.2", 0, 0}, {"apc", 0, 0}};
  for (const auto& [text, base, divisor] : bases_and_divisors) {
    EXPECT_EQ(DeprBaseFromText(text), base) << text;
    EXPECT_EQ(DivisorFromText(text), divisor) << text;
  }
  const std::vector<std::tuple<const char*, int>> special_methods = {
      {"1", 1}, {"2", 2}, {"", 0}, {"0", 0}, {"3", 0}};
  for (const auto& [text, code] : special_methods)
    EXPECT_EQ(SpecialMethodFromText(text), code) << text;
  // 1 and 7 are kept as they are; 0 and 8, just outside them, become 0, as does a negative number.
  for (int value : {-1, 0, 8}) EXPECT_EQ(DeprMethodFromInt(value), 0) << value;
  for (int value : {1, 7}) EXPECT_EQ(DeprMethodFromInt(value), value);
}

TEST(DefaultCellValues, NumbersReadWithAPointAndRoundToWholeWhereIntegers) {
  // Halves round away from zero: 2.5 gives 3 and -1.5 gives -2. A malformed text is 0 as a whole
  // and not read up to the odd character, so "1,5" does not give 1. A missing digit on either side
  // of the point and a value past the int range, such as 2147483648, give 0 too.
  const std::vector<std::tuple<const char*, int>> integers = {{"100", 100},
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
  // The cell, its amount, and its value as a percentage, a hundredth of the amount: 16.67 gives
  // 0.1667. The last row needs five decimals, so the division must not be cut to four.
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

TEST(DefaultCellValues, GenericBuildingTypeGD50) {
  const CKXDeprTypesCntr gd50 = Type("generic", "GD50");
  EXPECT_EQ(gd50.GetDprTypID(), "GD50");
  EXPECT_EQ(gd50.GetDpMethID(), 4);
  EXPECT_EQ(gd50.GetDeprTo(), CNQCurrency(0));
  EXPECT_TRUE(gd50.GetRounding());
  // Period control codes: 3 is FY; 1 is PR, but an empty or unknown text would give it too.
  EXPECT_EQ(std::tuple(gd50.GetPerAcq1(), gd50.GetPerAcq2(), gd50.GetPerRet()),
            std::tuple(3, 1, 1));
  EXPECT_EQ(gd50.GetValFrom(), CNQDateTime(1900, 1, 1));
  EXPECT_EQ(gd50.GetValTo(), CNQDateTime(9999, 12, 31));
  EXPECT_EQ(std::tuple(gd50.GetsBase(), gd50.GetsDivisor(), gd50.GetdBase()), std::tuple(0, 0, 0));
  EXPECT_TRUE(gd50.GetsPercent().IsZero() && gd50.GetdPercent().IsZero() &&
              gd50.GetdFactor().IsZero());
  EXPECT_EQ(gd50.GetdAltDTyp(), "");
  EXPECT_TRUE(gd50.GetmaDecBa());
  EXPECT_EQ(gd50.GetspMeth(), 0);  // the container's default is 1
  EXPECT_EQ(gd50.GetspConcP(), 0);
  EXPECT_TRUE(gd50.GetspMaxPe().IsZero());
  // Fields no cell fills keep the container's defaults.
  EXPECT_EQ(std::tuple(gd50.GetAcqPRTyp(), gd50.GetSubPRTyp(), gd50.GetRtPRTyp()),
            std::tuple(7, 7, 7));
  EXPECT_TRUE(gd50.GetDprRtMon());
  EXPECT_FALSE(gd50.GetInclude());
  EXPECT_TRUE(gd50.GetSalvPerc().IsZero() && gd50.GetPerDpRev().IsZero());
  EXPECT_EQ(gd50.GetDesc(), "");
  // All five levels are compared though three are filled, since the unused ones must read as zero.
  // Base 1 is APC, and a percentage is held as a fraction: 0.035 is 3.5 percent.
  const std::vector<std::tuple<int, int, const char*>> levels = {
      {1, 12, "0.035"}, {1, 20, "0.02"}, {1, 99, "0.01"}, {0, 0, "0"}, {0, 0, "0"}};
  for (int k = 0; k < 5; ++k) {
    const auto& [base, years, percent] = levels[static_cast<std::size_t>(k)];
    EXPECT_EQ(gd50.GetMBase(k), base) << k;
    EXPECT_EQ(gd50.GetMYear(k), years) << k;
    EXPECT_EQ(gd50.GetMPerc(k), CNQCurrency(percent)) << k;
  }
}

TEST(DefaultCellValues, TypesTakeEmptyCodesAsZeroAndKeepTheFactor) {
  // The container starts with 1 as its special method, so the 0 expected here must come from the
  // fill.
  const CKXDeprTypesCntr none = Type("generic", "0000");
  EXPECT_EQ(std::tuple(none.GetsBase(), none.GetsDivisor(), none.GetdBase(), none.GetspMeth()),
            std::tuple(0, 0, 0, 0));
  EXPECT_FALSE(none.GetRounding());

  const CKXDeprTypesCntr linp = Type("generic", "LINP");
  EXPECT_EQ(std::tuple(linp.GetDpMethID(), linp.GetsBase(), linp.GetsDivisor()),
            std::tuple(2, 2, 2));

  const CKXDeprTypesCntr linh = Type("generic", "LINH");  // validity ended in 2003
  EXPECT_EQ(linh.GetPerAcq1(), 2);
  EXPECT_EQ(linh.GetValTo(), CNQDateTime(2003, 12, 31));

  const CKXDeprTypesCntr d20 = Type("generic", "D20");
  EXPECT_EQ(std::tuple(d20.GetDpMethID(), d20.GetdBase()), std::tuple(3, 2));
  // The percentage is divided by 100 while the factor is taken as it stands: 20 percent becomes
  // 0.2, but the factor 2 stays 2. D333 below shows the same with more decimals.
  EXPECT_EQ(d20.GetdPercent(), CNQCurrency("0.2"));
  EXPECT_EQ(d20.GetdFactor(), CNQCurrency(2));
  EXPECT_EQ(d20.GetdAltDTyp(), "LINP");

  const CKXDeprTypesCntr d333 = Type("FR", "D333");
  EXPECT_EQ(d333.GetdPercent(), CNQCurrency("0.3333"));
  EXPECT_EQ(d333.GetdFactor(), CNQCurrency("3.333"));

  const CKXDeprTypesCntr lin16 = Type("HU", "LIN16");
  // Base 3 is PRC and divisor 2 is RL, so the two cannot come from one cell: PRC would give
  // divisor 3 as well.
  EXPECT_EQ(std::tuple(lin16.GetsBase(), lin16.GetsDivisor(), lin16.GetdBase()),
            std::tuple(3, 2, 2));
  EXPECT_EQ(lin16.GetsPercent(), CNQCurrency("0.1667"));

  // The Spanish linear types carry a number in the declining-base cell: no base code.
  const CKXDeprTypesCntr lin02 = Type("ES", "LIN02");
  EXPECT_EQ(lin02.GetdBase(), 0);
  EXPECT_EQ(lin02.GetsPercent(), CNQCurrency("0.02"));
}

// Reads one class by its row, so row 7 is Z-0008. The set alone picks the name rule; the language
// then chooses the name columns within that rule.
CKXAssetClassesCntr Class(const char* set, int row, const char* language) {
  CKXAssetClassesCntr assetClass;
  FillAssetClassFromRow(Table(set, DefaultTableKind::kAssetClasses), row, ClassNameRuleOfSet(set),
                        language, assetClass);
  return assetClass;
}

TEST(DefaultCellValues, ClassRowsOfTheGenericAndPortugueseLowValueClasses) {
  const CKXAssetClassesCntr lva = Class("generic", 7, "DE");
  EXPECT_EQ(lva.GetItemCode(), "Z-0008");
  EXPECT_EQ(lva.GetItemName(), "Low value assets");
  EXPECT_EQ(lva.GetFrgnName(), "");
  EXPECT_EQ(std::tuple(lva.GetItmsGrpCod(), lva.GetTypID(), lva.GetNumID()),
            std::tuple(100, 2, 10));
  EXPECT_EQ(lva.GetLVA(), CNQCurrency(410));
  EXPECT_EQ(lva.GetLVAFrom(), CNQCurrency(0));
  EXPECT_TRUE(lva.GetIsFA());
  EXPECT_EQ(lva.GetVatGroupPu(), "V2");
  EXPECT_EQ(lva.GetVatGourpSa(), "A2");

  // The language is the set's own here, so the local name becomes the item name and the English
  // one the foreign name; the generic class above has no foreign name.
  const CKXAssetClassesCntr pt = Class("PT", 5, "PT");
  EXPECT_EQ(pt.GetItemCode(), "Z-0006");
  EXPECT_EQ(pt.GetLVA(), CNQCurrency(200));
  EXPECT_EQ(pt.GetItemName(), "Elementos de reduzido valor");
  EXPECT_EQ(pt.GetFrgnName(), "Low value assets");
}

TEST(DefaultCellValues, NameRulesChooseTheColumnsByTheUserLanguage) {
  struct Case {
    const char* set;
    const char* language;
    const char* item_name;
    const char* foreign_name;
  };
  // The rule differs by set. BE gives French for FR and Dutch for both NL and EN. CA and CH give
  // the local name for FR and DE respectively, otherwise the English one with no foreign name. DE
  // keeps German even for EN.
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
    const CKXAssetClassesCntr values = Class(c.set, 0, c.language);
    EXPECT_EQ(values.GetItemName(), c.item_name) << c.set << "/" << c.language;
    EXPECT_EQ(values.GetFrgnName(), c.foreign_name) << c.set << "/" << c.language;
  }
}

TEST(DefaultCellValues, LabelAndAreaRows) {
  CKXAssetClassesCntrUserFields label;
  // The language is only noted in the label: EN is stored, while the text stays the table's German
  // one.
  FillUserFieldFromRow(Table("DE", DefaultTableKind::kClassUserFields), 0, "EN", label);
  EXPECT_EQ(label.GetItemCode(), "Z-0001");
  EXPECT_EQ(label.GetFieldID(), "User01");
  EXPECT_EQ(label.GetDesc(), "Individuell 01");
  EXPECT_EQ(label.GetLang(), "EN");

  const DefaultTable& areas = Table("generic", DefaultTableKind::kClassAreaParameters);
  CKXAssetClassesCntrEvalParams area;
  FillEvalParamsFromRow(areas, 21, area);
  EXPECT_EQ(area.GetItemCode(), "Z-0008");
  EXPECT_EQ(std::tuple(area.GetDprArID(), area.GetAcctDetn(), area.GetUseLife(), area.GetActive()),
            std::tuple(100, 1001, 1, true));
  EXPECT_EQ(area.GetDprTypID(), "LVA");
  // Fills the same container again, so the values of row 21 (1001, 1, true and LVA) must be
  // overwritten by zeros, false and an empty type, not left over.
  FillEvalParamsFromRow(areas, 22, area);
  EXPECT_EQ(std::tuple(area.GetDprArID(), area.GetAcctDetn(), area.GetUseLife(), area.GetActive()),
            std::tuple(200, 0, 0, false));
  EXPECT_EQ(area.GetDprTypID(), "");
}

}  // namespace
