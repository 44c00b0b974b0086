// The services of asset documents in the running add-on: status-bar messages, the ledger area
// and document numbers from the add-on object (the company-only defaults while there is none),
// and the depreciation engine for the recalculation after posting, the asset's values and the
// value forecast of a line that later postings of its asset follow.
#pragma once

#include <memory>
#include <string>

#include "addon/documents/document_services.h"

class CKXShellDocumentServices : public CKXDocumentServices {
 public:
  void StatusBarErrorText(const std::shared_ptr<QELtvuiCOM::IApplication>& application, long id,
                          const std::string& text) override;
  void StatusBarSuccessText(const std::shared_ptr<QELtvuiCOM::IApplication>& application, long id,
                            const std::string& text) override;
  long GetDprAreaIDForGL(const std::shared_ptr<QELtvbsCOM::ICompany>& company) override;
  std::string GetNextNumberFromRange(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                     long rangeType, long rangeId) override;
  // The add-on's settings (CKXFixedAssets::DeprCalculatorSettings) with this object's ledger
  // area.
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
