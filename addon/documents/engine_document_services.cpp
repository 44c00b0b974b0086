/*
 * Answers the questions of asset documents with the depreciation engine instead of the plain line
 * items of the company. The two value queries build a calculator for one asset through
 * ComputeValues, which turns two kinds of exception into result codes. Recalculation and forecast
 * both take their settings from CalculatorSettings, so they find the ledger area in the same way.
 * The object holds no data of its own, and Instance hands the same one to its callers.
 */
#include "addon/documents/engine_document_services.h"

#include <stdexcept>

#include "addon/assets/asset_parameters.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/base/common.h"
#include "addon/config/depreciation_areas.h"
#include "addon/config/depr_types.h"
#include "addon/config/number_ranges.h"
#include "addon/depreciation/asset_values.h"
#include "addon/depreciation/depr_calculator.h"
#include "host/data/company.h"
#include "host/ui/application.h"
#include "platform/com_error.h"

namespace {

// Runs a value computation of the asset; an asset that cannot be read gives its code.
template <class Compute>
HRESULT ComputeValues(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                      const std::string& asstNum, Compute compute) {
  // The calculator is built inside the try too, so an asset that fails to load is reported like a
  // failed computation. Other exception types pass through to the caller.
  try {
    CKXFixedAssetCalculatorExtended calculator(company, asstNum);
    return compute(calculator);
  } catch (const _com_error& error) {
    return error.Error();
  } catch (const std::invalid_argument&) {
    return E_INVALIDARG;
  }
}

}  // namespace

long CKXEngineDocumentServices::GetDprAreaIDForGL(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  return KXGetDprAreaIDForGL(GetLogContext(), company);
}

std::string CKXEngineDocumentServices::GetNextNumberFromRange(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, long rangeType, long rangeId) {
  return KXGetNextNumberFromRange(company, rangeType, rangeId);
}

KXDeprCalculatorSettings CKXEngineDocumentServices::CalculatorSettings(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company,
    const std::shared_ptr<QELtvuiCOM::IApplication>& application) {
  KXDeprCalculatorSettings settings = KXCalculatorSettingsFor(company, application);
  // The callback keeps the company alive through its own shared_ptr but holds a plain pointer to
  // this object, so the settings must not outlive it. The call is virtual: a derived class's
  // ledger area is used.
  settings.GlAreaID = [this, company] { return GetDprAreaIDForGL(company); };
  return settings;
}

HRESULT CKXEngineDocumentServices::UpdateDepr(CKXBoFixedAssets& assets, const std::string& asstNum,
                                             const HmxUtilities::CboFisYear& fiscalYear) {
  const auto& company = assets.GetCompany();
  const auto& application = assets.GetApplication();
  CKXDeprCalculator calculator(company, assets, application,
                               CalculatorSettings(company, application));
  return calculator.UpdateDepr(asstNum, fiscalYear, true, false);
}

HRESULT CKXEngineDocumentServices::GetAssetYearEnd(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asstNum,
    const std::string& fisYear, long areaId, CNQCurrency& quantity, CNQCurrency& apc) {
  return ComputeValues(company, asstNum, [&](CKXFixedAssetCalculatorExtended& calculator) {
    const CNQDateTime none;
    const HRESULT result = calculator.computeAssetValue(fisYear, areaId, none, none, none, none);
    // The outputs are written for S_OK alone; with another result the caller's variables keep
    // their old values.
    if (result == S_OK) {
      quantity = calculator.GetQtyEndOfYear();
      apc = calculator.GetAPCEndOfYear();
    }
    return result;
  });
}

HRESULT CKXEngineDocumentServices::GetAssetValuesAtDate(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asstNum, long areaId,
    const std::string& fisYear, const CNQDateTime& keyDate, CNQCurrency& apc,
    CNQCurrency& limitValue, CNQCurrency& quantity) {
  return ComputeValues(company, asstNum, [&](CKXFixedAssetCalculatorExtended& calculator) {
    const CNQDateTime none;
    const HRESULT result =
        calculator.computeAssetValue(fisYear, areaId, keyDate, keyDate, none, none);
    if (SUCCEEDED(result)) {
      apc = calculator.GetAPCEndOfYear();
      // Adds the year's planned depreciation back to the closing net book value: 800 left after
      // 200 planned gives a limit of 1000.
      limitValue = calculator.GetNBVEndOfYear() + calculator.GetPlanDeprOfYear();
      quantity = calculator.GetQtyEndOfYear();
    }
    return result;
  });
}

HRESULT CKXEngineDocumentServices::ValueForecast(
    CKXBoFixedAssets& assets, const CKXTransactionLineItemCntr& item,
    const CKXTransactionLineItemCntr& lastLaterPosting) {
  CLogBase<CReturnValue<long>> scope("CKXDocument_Lines::ValueForecast", GetLogContext(), false,
                                     S_OK);
  const auto& company = assets.GetCompany();
  const auto& application = assets.GetApplication();
  const std::string asstNum = item.GetAccount();
  const long area = item.GetDprArID();
  // The calculation moves the asset object through the years; the caller's year stays.
  const std::string fisYear = assets.GetFisYear();
  const KXDeprCalculatorSettings settings = CalculatorSettings(company, application);
  CNQCurrency forecast;
  {
    // The calculator and its value set end with this block, so the forecast is copied out before
    // yearEnd loses what it points into.
    CKXDeprCalculator calculator(company, assets, application, settings);
    // The calculator owns a copy, so the caller's item is not handed over.
    calculator.AddVirtualItem(std::make_unique<CKXTransactionLineItemCntr>(item));
    CKXDeprValueSetByYear values;
    const HRESULT calculated = calculator.CalcDeprByArea(asstNum, area, item.GetPostDate(),
                                                         lastLaterPosting.GetPostDate(), values);
    if (FAILED(calculated)) {
      scope.LogError("Error while calculating depreciation: %d %s", calculator.GetLastErrorNumber(),
                     calculator.GetLastErrorMessage());
      assets.SetFisYear(fisYear);
      return scope.SetReturnValue(calculated);
    }
    values.accumulateYearValues();
    const DeprValueSetItem* yearEnd = values.GetItemByYear(lastLaterPosting.GetFisYear(), 0);
    // No values for the year of the last later posting means there is nothing to compare, which is
    // a failure and not a 0.
    if (!yearEnd) {
      assets.SetFisYear(fisYear);
      return scope.SetReturnValue(E_FAIL);
    }
    forecast = yearEnd->NBVEnd;
  }
  // Put back before getParams, so that the parameters are read with the asset object on the
  // caller's year.
  assets.SetFisYear(fisYear);
  CKXFixedAssetsCntrParamsEx params;
  if (!assets.getParams(area, params)) throw _com_error(E_FAIL);
  CKXDeprTypes types(company, settings.Language, settings.Country);
  const HRESULT found = types.Goto(params.GetDprTypID());
  // A type that is not found can come back as a success code other than S_OK; it is thrown as
  // E_FAIL so that the exception carries a failure.
  if (found != S_OK) throw _com_error(FAILED(found) ? found : E_FAIL);
  const CNQCurrency remainder = types.GetDeprTo();
  scope.LogDbg0("NBV forecast = %f, the reminder value for the asset %s is %f", forecast.ToDouble(),
                asstNum, remainder.ToDouble());
  // The comparison is strict: with a remainder of 100, a forecast of 99 gives 1 and a forecast of
  // 100 gives 0.
  return scope.SetReturnValue(forecast < remainder ? 1 : 0);
}

// Created on the first call and held by the static pointer until the program ends, which also
// keeps the pointer in the settings callback valid.
std::shared_ptr<CKXDocumentServices> CKXEngineDocumentServices::Instance() {
  static const auto services = std::make_shared<CKXEngineDocumentServices>();
  return services;
}
