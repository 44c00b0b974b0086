// What a row of the default-data tables stores: the conversions of the asset-class and
// depreciation-type providers, as pure functions from table rows to plain values. The
// providers copy these values into the business objects' containers.
//
// Cells are texts. Integer cells are read as decimal numbers (point as separator) rounded to
// the nearest whole number ("199.52" gives 200); decimal cells as exact amounts; a cell that
// holds no number reads as 0. Percentages are divided by 100, the declining-balance factor is
// not. Codes are texts with fixed values for any other text.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "addon/setup/default_tables.h"
#include "framework/currency.h"
#include "framework/date_time.h"

namespace default_data {

// Which name column of a class row becomes the item name and which the foreign name.
enum class ClassNameRule {
  kEnglish,   // generic set: Name, no foreign name
  kLocal,     // Local name, foreign name Name
  kBelgian,   // Local name for "FR", else Local name 2; foreign name Name
  kCanadian,  // "FR": Local name and foreign name Name; else Name and no foreign name
  kSwiss,     // "DE": Local name and foreign name Name; else Name and no foreign name
};
ClassNameRule NameRuleOfSet(std::string_view set_code);

struct AssetClassValues {
  std::string itemCode;
  std::string itemName;
  std::string foreignName;
  long itemGroup = 0;
  long assetType = 0;  // 1, 2 or 3; any other value 0
  long numberRange = 0;
  CNQCurrency lvaLimit;  // whole amount
  std::string purchaseVatGroup;
  std::string salesVatGroup;
};

struct ClassLabelValues {
  std::string itemCode;
  std::string fieldId;
  std::string language;
  std::string label;
};

struct ClassAreaValues {
  std::string itemCode;
  long area = 0;
  long acctDetn = 0;
  std::string deprType;
  long useLife = 0;  // months
  bool active = false;
};

struct DeprLevelValues {
  long base = 0;
  long years = 0;
  CNQCurrency percent;  // fraction
};

struct DeprTypeValues {
  std::string id;
  long method = 0;  // 1..7, any other value 0
  CNQCurrency deprTo;
  bool rounding = false;
  long perAcq1 = 1;
  long perAcq2 = 1;
  long perRet = 1;
  CNQDateTime validFrom;
  CNQDateTime validTo;
  long sBase = 0;
  long sDivisor = 0;
  CNQCurrency sPercent;  // fraction
  long dBase = 0;
  CNQCurrency dPercent;  // fraction
  CNQCurrency dFactor;   // as written
  std::string dAltDTyp;
  bool decreaseBasis = true;  // every default type decreases the basis
  long spMeth = 0;
  long spConcP = 0;
  CNQCurrency spMaxPe;  // fraction
  std::string spAdDpr;
  std::string spAlDpr;
  std::string deprTpID;
  std::array<DeprLevelValues, 5> levels;
};

// Cell conversions.
long IntegerFromCell(std::string_view cell);
CNQCurrency AmountFromCell(std::string_view cell);
CNQCurrency FractionFromPercentCell(std::string_view cell);
bool FlagFromCell(std::string_view cell);  // exactly "Y"

// Code conversions of the depreciation types.
long PeriodControlCode(std::string_view text);  // "PR" 1 ... "EL" 12; other texts 1
long DeprBaseCode(std::string_view text);       // "APC" 1, "NBV" 2, "PRC" 3; other texts 0
long DivisorCode(std::string_view text);        // "TUL" 1, "RL" 2, "PRC" 3; other texts 0
long SpecialMethodCode(std::string_view text);  // "1" 1, "2" 2; other texts 0
long DeprMethodCode(long value);                // 1..7 as they are, other values 0
long AssetTypeCode(long value);                 // 1..3 as they are, other values 0

// Class row, label row and area row of an asset-class set; language is the ISO language id of
// the user, which chooses names (rule) and is stored with each label.
AssetClassValues AssetClassFromRow(const DefaultTable& classes, std::size_t row, ClassNameRule rule,
                                   std::string_view language);
ClassLabelValues ClassLabelFromRow(const DefaultTable& labels, std::size_t row,
                                   std::string_view language);
ClassAreaValues ClassAreaFromRow(const DefaultTable& areas, std::size_t row);

// Type row with its five period rows (5 row .. 5 row + 4).
DeprTypeValues DeprTypeFromRows(const DefaultTable& types, const DefaultTable& periods,
                                std::size_t row);

}  // namespace default_data
