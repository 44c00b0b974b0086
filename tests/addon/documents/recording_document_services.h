// The services the document tests give their documents: they record what a document shows,
// answer its questions and, unless told to use the engine, record recalculations only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addon/assets/transaction_line_items.h"
#include "addon/documents/engine_document_services.h"

namespace document_test {

// Records what the document shows and answers its questions. Without the engine the
// recalculation and the forecast are recorded only and the asset's values come from its line
// items; with it, the shell's services compute them.
class RecordingServices : public CKXEngineDocumentServices {
 public:
  void StatusBarErrorText(const std::shared_ptr<QELtvuiCOM::IApplication>&, long id,
                          const std::string& text) override {
    errors.emplace_back(id, text);
  }
  void StatusBarSuccessText(const std::shared_ptr<QELtvuiCOM::IApplication>&, long id,
                            const std::string&) override {
    successes.push_back(id);
  }
  HRESULT UpdateDepr(CKXBoFixedAssets& assets, const std::string& asstNum,
                     const HmxUtilities::CboFisYear& year) override {
    recalculated.push_back(asstNum);
    if (on_recalculate) on_recalculate();
    if (engine) return CKXEngineDocumentServices::UpdateDepr(assets, asstNum, year);
    return depr_result;
  }
  HRESULT GetAssetYearEnd(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                          const std::string& asstNum, const std::string& fisYear, long areaId,
                          CNQCurrency& quantity, CNQCurrency& apc) override {
    if (FAILED(year_end)) return year_end;
    if (engine) {
      return CKXEngineDocumentServices::GetAssetYearEnd(company, asstNum, fisYear, areaId, quantity,
                                                       apc);
    }
    return CKXDocumentServices::GetAssetYearEnd(company, asstNum, fisYear, areaId, quantity, apc);
  }
  HRESULT GetAssetValuesAtDate(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                               const std::string& asstNum, long areaId, const std::string& fisYear,
                               const CNQDateTime& keyDate, CNQCurrency& apc, CNQCurrency& limit,
                               CNQCurrency& quantity) override {
    if (engine) {
      return CKXEngineDocumentServices::GetAssetValuesAtDate(company, asstNum, areaId, fisYear,
                                                            keyDate, apc, limit, quantity);
    }
    return CKXDocumentServices::GetAssetValuesAtDate(company, asstNum, areaId, fisYear, keyDate,
                                                     apc, limit, quantity);
  }
  HRESULT ValueForecast(CKXBoFixedAssets& assets, const CKXTransactionLineItemCntr& item,
                        const CKXTransactionLineItemCntr& last) override {
    ++forecasts;
    forecast_assets.push_back(item.GetAccount());
    if (engine) return CKXEngineDocumentServices::ValueForecast(assets, item, last);
    return forecast;
  }
  std::string GetNextNumberFromRange(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                     long rangeType, long rangeId) override {
    if (no_number) return "";
    return CKXEngineDocumentServices::GetNextNumberFromRange(company, rangeType, rangeId);
  }
  int AskQuestion(const std::shared_ptr<QELtvuiCOM::IApplication>&, const std::string& text, int,
                  const std::string&, const std::string&) override {
    questions.push_back(text);
    return answer;
  }

  bool engine = false;
  std::function<void()> on_recalculate;
  std::vector<std::pair<long, std::string>> errors;
  std::vector<long> successes;
  std::vector<std::string> recalculated;
  std::vector<std::string> questions;
  std::vector<std::string> forecast_assets;
  HRESULT depr_result = S_OK;
  HRESULT year_end = S_OK;
  HRESULT forecast = S_OK;
  int forecasts = 0;
  int answer = 1;
  // Without a number the documents stop before any posting.
  bool no_number = false;
};

}  // namespace document_test
