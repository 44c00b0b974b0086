// What a row of the default-data tables stores: the cell conversions of the asset-class and
// depreciation-type providers, and the asset-class rows as pure functions from table rows to
// plain values, which the providers copy into the business objects' containers.
//
// Cells are texts. Integer cells are read as decimal numbers (point as separator) rounded to
// the nearest whole number ("199.52" gives 200); decimal cells as exact amounts; a cell that
// holds no number reads as 0. Percentages are divided by 100, the declining-balance factor is
// not.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "addon/setup/default_tables.h"
#include "framework/currency.h"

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
  long assetType = 0;  // 1, 2 or 3; any other value 0 (AssetTypeFromInt)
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

// Cell conversions.
long IntegerFromCell(std::string_view cell);
CNQCurrency AmountFromCell(std::string_view cell);
CNQCurrency FractionFromPercentCell(std::string_view cell);

// Class row, label row and area row of an asset-class set; language is the ISO language id of
// the user, which chooses names (rule) and is stored with each label.
AssetClassValues AssetClassFromRow(const DefaultTable& classes, std::size_t row, ClassNameRule rule,
                                   std::string_view language);
ClassLabelValues ClassLabelFromRow(const DefaultTable& labels, std::size_t row,
                                   std::string_view language);
ClassAreaValues ClassAreaFromRow(const DefaultTable& areas, std::size_t row);

}  // namespace default_data
