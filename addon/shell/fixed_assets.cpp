#include "addon/shell/fixed_assets.h"

#include <exception>
#include <utility>

#include "addon/config/business_object_frame.h"
#include "addon/config/number_ranges.h"

CKXFixedAssets* g_pFixedAssets = nullptr;

CKXFixedAssets::CKXFixedAssets(std::string connectionString, std::string prefix)
    : CNQAddOn(std::move(connectionString), std::move(prefix), std::string()) {}

CKXFixedAssets::~CKXFixedAssets() = default;

std::string CKXFixedAssets::GetNextNumberFromRange(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, long rangeType, long rangeId) {
  CLogBase<CReturnValue<void>> scope("CKXFixedAssets::GetNextNumberFromRange", -1, false);
  std::string number;
  // A range object that cannot be made (its constructor throws) draws nothing.
  HRESULT thrown = S_OK;
  try {
    thrown = KXCatchDataErrors(scope, [&] {
      CKXNumberRanges ranges(company, rangeType);
      if (ranges.GetNextNumberFromRange(rangeId, number) != S_OK) number.clear();
    });
  } catch (const std::exception& error) {
    scope.LogError("%s", error.what());
    thrown = E_FAIL;
  }
  if (FAILED(thrown)) number.clear();
  if (number.empty()) {
    scope.LogError("Failed to get next number from the range ID = %d, range type = %d", rangeId,
                   rangeType);
  }
  return number;
}

NQLogContext GetLogContext() {
  const CNQEventSink* sink = g_pFixedAssets ? g_pFixedAssets->GetEventSink() : nullptr;
  return sink ? sink->GetLogContext() : 0;
}

bool IsYes(const std::string& text) { return text == "Y"; }

std::string BoolToYesNo(bool value) { return value ? "Y" : "N"; }
