/*
 * Installs the default depreciation types of one set. For each table row, addDefaultDeprTypes has
 * the provider fill a container, looks the type up by its id and, if it is new, hands the
 * container to the collection and adds it. One container and one collection serve the whole run,
 * so each fill has to start by clearing. The cells are addressed by column number, which ties the
 * fill step to the column order of the tables.
 */
#include "addon/setup/default_depr_types.h"

#include <utility>

#include "addon/base/allocation.h"
#include "addon/base/common.h"
#include "addon/config/depr_method.h"
#include "addon/config/depr_types.h"
#include "addon/setup/default_cell_values.h"
#include "addon/setup/default_tables.h"
#include "framework/log.h"
#include "platform/com_error.h"

using default_data::AmountFromCell;
using default_data::DefaultTable;
using default_data::DefaultTableKind;
using default_data::FractionFromPercentCell;
using default_data::IntegerFromCell;

namespace {

// Stores one row's type unless it exists; S_OK, or the failure of SetData or Add.
HRESULT AddDeprTypeRow(CKXDefaultDeprTypesBase& provider, CKXDeprTypes& types, int row,
                       CKXDeprTypesCntr& type) {
  // The id is known only after the fill, so the row is converted even when its type turns out to
  // exist.
  provider.FillDeprType(row, type);
  const std::string id = type.GetDprTypID();
  // An existing type is left as it is, with any changes made to it, and counts as success so that
  // the loop goes on.
  if (types.Exists(id)) return S_OK;
  // The fill step sets no name, so the id serves as the name.
  type.SetDefName(id);
  // Add works on the data that SetData has put into the collection, so it runs only after SetData
  // gave S_OK.
  const HRESULT result = types.SetData(type);
  return result == S_OK ? types.Add() : result;
}

}  // namespace

void FillDeprTypeFromRows(const DefaultTable& types, const DefaultTable& periods, int row,
                          CKXDeprTypesCntr& type) {
  const auto r = static_cast<std::size_t>(row);
  const auto text = [&](std::size_t column) { return std::string(types.Cell(r, column)); };
  // The container still holds the previous row's type at this point.
  type.Clear();
  type.SetDprTypID(text(0));
  type.SetDpMethID(DeprMethodFromInt(IntegerFromCell(types.Cell(r, 1))));
  type.SetDeprTo(AmountFromCell(types.Cell(r, 2)));
  type.SetRounding(IsYes(text(3)));
  type.SetPerAcq1(PeriodControlFromText(text(4)));
  type.SetPerAcq2(PeriodControlFromText(text(5)));
  type.SetPerRet(PeriodControlFromText(text(6)));
  type.SetValFrom(CNQDateTime(types.Cell(r, 7)));
  type.SetValTo(CNQDateTime(types.Cell(r, 8)));
  type.SetsBase(DeprBaseFromText(text(9)));
  type.SetsDivisor(DivisorFromText(text(10)));
  // A cell "12.5" is stored as 0.125; the other percentages below are converted the same way.
  type.SetsPercent(FractionFromPercentCell(types.Cell(r, 11)));
  type.SetdBase(DeprBaseFromText(text(12)));
  type.SetdPercent(FractionFromPercentCell(types.Cell(r, 13)));
  type.SetdFactor(AmountFromCell(types.Cell(r, 14)));  // a factor, not a percentage
  type.SetdAltDTyp(text(15));
  // Cell 16 (decreasing of the basis) is "Y" in every row; every default type decreases it.
  type.SetmaDecBa(true);
  type.SetspMeth(SpecialMethodFromText(text(17)));
  type.SetspConcP(IntegerFromCell(types.Cell(r, 18)));
  type.SetspMaxPe(FractionFromPercentCell(types.Cell(r, 19)));
  type.SetspAdDpr(text(20));
  type.SetspAlDpr(text(21));
  type.SetDeprTpID(text(22));
  for (int level = 0; level < CKXDeprTypesCntr::kLevels; ++level) {
    // Type row 2 reads period rows 10 to 14. The stride of 5 is fixed, so kLevels must not exceed
    // it, or a type would take in the periods of the next one.
    const auto period = static_cast<std::size_t>(5 * row + level);
    type.SetMBase(level, DeprBaseFromText(std::string(periods.Cell(period, 0))));
    type.SetMYear(level, IntegerFromCell(periods.Cell(period, 1)));
    type.SetMPerc(level, FractionFromPercentCell(periods.Cell(period, 2)));
  }
}

CKXDefaultDeprTypesBase::CKXDefaultDeprTypesBase(std::shared_ptr<QELtvbsCOM::ICompany> company,
                                                 std::string isoLanguage, std::string countryCode,
                                                 int rowCount)
    : CKXDefaultDataProvider(std::move(company), std::move(isoLanguage), std::move(countryCode),
                             rowCount) {
  CLogBase<CReturnValue<void>> scope("CKXDefaultDeprTypesBase::CKXDefaultDeprTypesBase", 0, false);
}

HRESULT CKXDefaultDeprTypesBase::addDefaultDeprTypes() {
  CLogBase<CReturnValue<long>> scope("CKXDefaultDeprTypesBase::addDefaultDeprTypes", 0, false,
                                     S_OK);
  std::unique_ptr<CKXDeprTypes> types;
  const HRESULT made = KXTryAllocate(scope, "pCol", [&] {
    types = std::make_unique<CKXDeprTypes>(m_company, CKXLanguage(m_isoLanguage),
                                           CKXCountry(m_countryCode));
  });
  // Without the collection the row step below would dereference a null pointer, so a failed
  // allocation ends the call here.
  if (FAILED(made)) return scope.SetReturnValue(made);
  CKXDeprTypesCntr type;
  return scope.SetReturnValue(
      AddRows(scope, [&](int row) { return AddDeprTypeRow(*this, *types, row, type); }));
}

// The base class is built before the members, so the row count needs a table lookup of its own; an
// unknown set already throws there. The two tables are held by reference and must outlive the
// provider.
CKXDefaultDeprTypesOfSet::CKXDefaultDeprTypesOfSet(std::shared_ptr<QELtvbsCOM::ICompany> company,
                                                   std::string isoLanguage, std::string countryCode,
                                                   const std::string& setCode)
    : CKXDefaultDeprTypesBase(
          std::move(company), std::move(isoLanguage), std::move(countryCode),
          static_cast<int>(
              default_data::GetDefaultTable(setCode, DefaultTableKind::kDeprTypes).Rows())),
      m_setCode(setCode),
      m_types(default_data::GetDefaultTable(setCode, DefaultTableKind::kDeprTypes)),
      m_periods(default_data::GetDefaultTable(setCode, DefaultTableKind::kDeprTypePeriods)) {
  CLogBase<CReturnValue<void>> scope(SetProviderConstructorName("CKXDefaultDeprTypes", setCode), 0,
                                     false);
}

void CKXDefaultDeprTypesOfSet::FillDeprType(int row, CKXDeprTypesCntr& type) {
  FillDeprTypeFromRows(m_types, m_periods, row, type);
}
