/*
 * Stores the default asset classes of a set in the company, turning rows of three tables into
 * containers that CKXAssetClasses saves. addDefaultClasses goes through the class rows, and for
 * each one AddAssetClassRow calls back into the provider's Fill methods, which the set's class
 * answers from its own tables. The tables are joined by position alone: class row r owns label
 * rows 4r to 4r+3 and area rows 3r to 3r+2. A class whose item code already exists is passed over,
 * so a repeated run adds only what is absent.
 */
#include "addon/setup/default_asset_classes.h"

#include <utility>

#include "addon/base/allocation.h"
#include "addon/base/common.h"
#include "addon/config/asset_classes.h"
#include "addon/config/asset_type.h"
#include "addon/setup/default_cell_values.h"
#include "addon/setup/default_tables.h"
#include "framework/log.h"

using default_data::DefaultTable;
using default_data::DefaultTableKind;
using default_data::IntegerFromCell;

namespace {

// The row must not be negative: the cast to an unsigned type would turn -1 into a huge index.
std::string Text(const DefaultTable& table, int row, std::size_t column) {
  return std::string(table.Cell(static_cast<std::size_t>(row), column));
}

int Integer(const DefaultTable& table, int row, std::size_t column) {
  return IntegerFromCell(table.Cell(static_cast<std::size_t>(row), column));
}

// Item name and foreign name of a class row by the set's rule.
std::pair<std::string, std::string> ClassNames(const DefaultTable& classes, int row,
                                               KXClassNameRule rule,
                                               const std::string& isoLanguage) {
  // Column 1 holds the English name, column 8 the local one, and column 9 a second local one that
  // only the Belgian rule reads. When a local name is used, the English one becomes the foreign
  // name.
  const std::string english = Text(classes, row, 1);
  switch (rule) {
    case KXClassNameRule::kEnglish:
      return {english, ""};
    case KXClassNameRule::kLocal:
      return {Text(classes, row, 8), english};
    case KXClassNameRule::kBelgian:
      // Any language other than FR gets column 9, so this rule never makes English the item name.
      return {Text(classes, row, isoLanguage == "FR" ? 8 : 9), english};
    case KXClassNameRule::kCanadian:
    case KXClassNameRule::kSwiss:
      // One test serves both rules: a Canadian set is local only for FR, a Swiss set only for DE.
      // A Swiss set read with FR therefore gets the English name and no foreign name.
      if (isoLanguage == (rule == KXClassNameRule::kCanadian ? "FR" : "DE"))
        return {Text(classes, row, 8), english};
      return {english, ""};
  }
  // Reached only by a rule value that no case handles.
  return {english, ""};
}

// Stores one row's class with its labels and area rows unless it exists; S_OK, or the failure
// of SetData or Add.
HRESULT AddAssetClassRow(CKXDefaultAssetClassesBase& provider, CKXAssetClasses& classes, int row,
                         CKXAssetClassesCntr& assetClass, CKXAssetClassesCntrUserFields& label,
                         CKXAssetClassesCntrEvalParams& area) {
  provider.FillAssetClass(row, assetClass);
  // Filling comes first because the check needs the item code. An existing class returns success
  // before its labels and areas are touched, so the loop goes on and the user's own settings stay.
  if (classes.Exists(assetClass.GetItemCode())) return S_OK;
  const HRESULT result = classes.SetData(assetClass);
  if (result != S_OK) return result;
  // Four label rows belong to each class: class row 2 reads label rows 8 to 11. The item codes of
  // the two tables aren't compared, so inserting or removing a single label row would shift the
  // labels of all later classes.
  for (int j = 0; j < 4; ++j) {
    provider.FillUserField(4 * row + j, label);
    classes.SetUserField(label);
  }
  // The same scheme with three area rows for each class: class row 2 reads rows 6 to 8.
  for (int k = 0; k < 3; ++k) {
    provider.FillEvalParams(3 * row + k, area);
    classes.SetEvalParams(area);
  }
  return classes.Add();
}

}  // namespace

KXClassNameRule ClassNameRuleOfSet(std::string_view setCode) {
  // The comparison is case-sensitive, and every code not listed falls through to the local rule,
  // so its class table needs a name in column 8.
  if (setCode == "generic") return KXClassNameRule::kEnglish;
  if (setCode == "BE") return KXClassNameRule::kBelgian;
  if (setCode == "CA") return KXClassNameRule::kCanadian;
  if (setCode == "CH") return KXClassNameRule::kSwiss;
  return KXClassNameRule::kLocal;
}

void FillAssetClassFromRow(const DefaultTable& classes, int row, KXClassNameRule rule,
                           const std::string& isoLanguage, CKXAssetClassesCntr& assetClass) {
  // The caller reuses one container for all rows; without clearing, values of the previous class
  // could remain in fields not set here.
  assetClass.Clear();
  assetClass.SetItemCode(Text(classes, row, 0));
  assetClass.SetItmsGrpCod(Integer(classes, row, 2));
  assetClass.SetTypID(AssetTypeFromInt(Integer(classes, row, 3)));
  assetClass.SetNumID(Integer(classes, row, 4));
  assetClass.SetLVA(CNQCurrency(Integer(classes, row, 5)));  // whole amounts: "199.52" is 200
  assetClass.SetVatGroupPu(Text(classes, row, 6));
  assetClass.SetVatGourpSa(Text(classes, row, 7));
  auto [itemName, foreignName] = ClassNames(classes, row, rule, isoLanguage);
  assetClass.SetItemName(itemName);
  assetClass.SetFrgnName(foreignName);
}

void FillUserFieldFromRow(const DefaultTable& labels, int row, const std::string& isoLanguage,
                          CKXAssetClassesCntrUserFields& label) {
  label.Clear();
  label.SetItemCode(Text(labels, row, 0));
  label.SetFieldID(Text(labels, row, 1));
  label.SetDesc(Text(labels, row, 2));
  // The language comes from the provider, not from the table, so the label texts of a set have to
  // be in the language it is created with.
  label.SetLang(isoLanguage);
}

void FillEvalParamsFromRow(const DefaultTable& areas, int row,
                           CKXAssetClassesCntrEvalParams& area) {
  area.Clear();
  area.SetItemCode(Text(areas, row, 0));
  area.SetDprArID(Integer(areas, row, 1));
  area.SetAcctDetn(Integer(areas, row, 2));
  area.SetDprTypID(Text(areas, row, 3));
  area.SetUseLife(Integer(areas, row, 4));
  area.SetActive(IsYes(Text(areas, row, 5)));
}

CKXDefaultAssetClassesBase::CKXDefaultAssetClassesBase(
    std::shared_ptr<QELtvbsCOM::ICompany> company, std::string isoLanguage, std::string countryCode,
    int rowCount)
    : CKXDefaultDataProvider(std::move(company), std::move(isoLanguage), std::move(countryCode),
                             rowCount) {
  CLogBase<CReturnValue<void>> scope("CKXDefaultAssetClassesBase::CKXDefaultAssetClassesBase", 0,
                                     false);
}

HRESULT CKXDefaultAssetClassesBase::addDefaultClasses() {
  CLogBase<CReturnValue<long>> scope("CKXDefaultAssetClassesBase::addDefaultClasses", 0, false,
                                     S_OK);
  std::unique_ptr<CKXAssetClasses> classes;
  const HRESULT made = KXTryAllocate(scope, "pCol", [&] {
    classes = std::make_unique<CKXAssetClasses>(m_company, CKXLanguage(m_isoLanguage),
                                                CKXCountry(m_countryCode));
  });
  if (FAILED(made)) return scope.SetReturnValue(made);
  // These three are made once and refilled for each row, which works because the FromRow functions
  // clear them first.
  CKXAssetClassesCntr assetClass;
  CKXAssetClassesCntrUserFields label;
  CKXAssetClassesCntrEvalParams area;
  return scope.SetReturnValue(AddRows(scope, [&](int row) {
    return AddAssetClassRow(*this, *classes, row, assetClass, label, area);
  }));
}

// The base class is constructed before the table members, so the row count is fetched from the
// class table directly; m_classes doesn't exist yet at that point.
CKXDefaultAssetClassesOfSet::CKXDefaultAssetClassesOfSet(
    std::shared_ptr<QELtvbsCOM::ICompany> company, std::string isoLanguage, std::string countryCode,
    const std::string& setCode)
    : CKXDefaultAssetClassesBase(
          std::move(company), std::move(isoLanguage), std::move(countryCode),
          static_cast<int>(
              default_data::GetDefaultTable(setCode, DefaultTableKind::kAssetClasses).Rows())),
      m_setCode(setCode),
      m_nameRule(ClassNameRuleOfSet(setCode)),
      m_classes(default_data::GetDefaultTable(setCode, DefaultTableKind::kAssetClasses)),
      m_labels(default_data::GetDefaultTable(setCode, DefaultTableKind::kClassUserFields)),
      m_areas(default_data::GetDefaultTable(setCode, DefaultTableKind::kClassAreaParameters)) {
  CLogBase<CReturnValue<void>> scope(SetProviderConstructorName("CKXDefaultAssetClasses", setCode),
                                     0, false);
}

void CKXDefaultAssetClassesOfSet::FillAssetClass(int row, CKXAssetClassesCntr& assetClass) {
  FillAssetClassFromRow(m_classes, row, m_nameRule, m_isoLanguage, assetClass);
}

// The row counts rows of the label table, not classes: the caller passes 4 * class row + j.
void CKXDefaultAssetClassesOfSet::FillUserField(int row, CKXAssetClassesCntrUserFields& label) {
  FillUserFieldFromRow(m_labels, row, m_isoLanguage, label);
}

// Here too the row is one of the area table, 3 * class row + k.
void CKXDefaultAssetClassesOfSet::FillEvalParams(int row, CKXAssetClassesCntrEvalParams& area) {
  FillEvalParamsFromRow(m_areas, row, area);
}
