// The services of asset documents in the running add-on: the calculator's settings in the
// user's language, the ledger area as the add-on looks it up, and the depreciation engine for
// the recalculation after posting, the asset's values and the value forecast of a line that
// later postings of its asset follow.
#pragma once

#include <memory>
#include <string>

#include "addon/documents/document_services.h"

class CKXEngineDocumentServices : public CKXDocumentServices {
 public:
  long GetDprAreaIDForGL(const std::shared_ptr<QELtvbsCOM::ICompany>& company) override;
  // KXGetNextNumberFromRange: the reason of an empty number is logged.
  std::string GetNextNumberFromRange(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                     long rangeType, long rangeId) override;
  // KXCalculatorSettingsFor with this object's ledger area.
  KXDeprCalculatorSettings CalculatorSettings(
      const std::shared_ptr<QELtvbsCOM::ICompany>& company,
      const std::shared_ptr<QELtvuiCOM::IApplication>& application) override;
  // CKXDeprCalculator::UpdateDepr with roll forward, all rows rewritten.
  HRESULT UpdateDepr(CKXBoFixedAssets& assets, const std::string& asstNum,
                     const HmxUtilities::CboFisYear& fiscalYear) override;
  // The asset's values over the whole fiscal year.
  HRESULT GetAssetYearEnd(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                          const std::string& asstNum, const std::string& fisYear, long areaId,
                          CNQCurrency& quantity, CNQCurrency& apc) override;
  // The asset's values in the fiscal year up to the key date.
  HRESULT GetAssetValuesAtDate(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                               const std::string& asstNum, long areaId, const std::string& fisYear,
                               const CNQDateTime& keyDate, CNQCurrency& apc,
                               CNQCurrency& limitValue, CNQCurrency& quantity) override;
  // The plan from the item's date to the last later posting's with the item as not yet
  // posted; 1 when the net book value at the end of that posting's year falls below the
  // remainder value of the area's depreciation type. Throws E_FAIL when the asset has no
  // parameters in the area, and the code of a type that cannot be loaded.
  HRESULT ValueForecast(CKXBoFixedAssets& assets, const CKXTransactionLineItemCntr& item,
                        const CKXTransactionLineItemCntr& lastLaterPosting) override;

  static std::shared_ptr<CKXDocumentServices> Instance();
};
