// The asset master data form's checks of the user's entries, which copy them into the asset
// business object in the same pass; nothing is written to the database here.
#include <string>
#include <vector>

#include "addon/assets/asset_messages.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/forms/asset_master_data_form.h"
#include "addon/assets/forms/asset_master_data_form_items.h"
#include "addon/assets/missing_asset_depr_type.h"
#include "addon/base/messages.h"
#include "addon/config/company_settings.h"
#include "addon/config/depr_type_cache.h"
#include "addon/config/depr_type_validity.h"
#include "addon/config/depr_types.h"
#include "addon/config/depreciation_areas.h"
#include "addon/forms/config_form_support.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/hostdata/fiscal_year_cache.h"
#include "framework/log.h"
#include "host/ui/data_sources.h"
#include "host/ui/form.h"
#include "host/ui/item.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"

using namespace kx_fmd;

namespace {

// A depreciation type with this method is the one case in which a row may go without a planned
// useful life.
constexpr long kMethodNone = 1;
// For a type with this method the derived area does not share the main area's type but takes the
// one named by GetSpAlDpr.
constexpr long kMethodSpecial = 6;
// The end date written into the last checked cost row when the user leaves it open, in year,
// month, day order.
constexpr const char* kOpenEnd = "20991231";

}  // namespace

// An empty text gives a default amount, the same value that ValidateYearValues compares against as
// zero, so a blank salvage field passes as no salvage value.
CNQCurrency CFrmFixedAssetMasterData::AmountOf(const std::string& text) const {
  constexpr int kAmountPrecision = 1;
  CNQCurrency amount;
  if (!text.empty()) KXParseTypedAmount(*GetCompany(), text, kAmountPrecision, amount);
  return amount;
}

// The FailStatus overloads only show the message; the caller must still set or return E_FAIL
// itself.
void CFrmFixedAssetMasterData::FailStatus(long id) {
  Services().StatusBarError(GetApplication(), id);
}

void CFrmFixedAssetMasterData::FailStatus(long id, const std::string& argument) {
  Services().StatusBarError(GetApplication(), id, argument);
}

void CFrmFixedAssetMasterData::FailStatus(long id, long argument) {
  Services().StatusBarError(GetApplication(), id, argument);
}

// Runs the checks in order and stops at the first negative result. The fiscal year comes first
// because the row checks use fis_year_. Each step copies its data into asset_ as it passes, so a
// later failure leaves the earlier copies in the object.
long CFrmFixedAssetMasterData::FormValidate() {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::FormValidate", LogContext(), false,
                                     0);
  long result = ValidateFiscalYear();
  if (result >= 0) result = ValidateHeaderData();
  // The value -1 asks for all rows and for the check for missing depreciation types that follows
  // them.
  if (result >= 0) result = ValidateEvaluationParams(-1);
  if (result >= 0) result = ValidateYearValues();
  if (result >= 0) result = ValidateCostData(true);
  if (result >= 0) result = ValidateCostData(false);
  return scope.SetReturnValue(result);
}

// Refuses nothing: an empty year is replaced by the current one from the settings and written back
// to the form, so that the field and fis_year_ agree.
long CFrmFixedAssetMasterData::ValidateFiscalYear() {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::ValidateFiscalYear", LogContext(),
                                     false, 0);
  fis_year_ = SourceValue(kFiscalYear);
  if (fis_year_.empty()) {
    fis_year_ = settings_->GetCurrentFisYear();
    SetSource(kFiscalYear, fis_year_);
  }
  return scope.GetReturnValue();
}

// Reports a missing class or description but reads on to the end, then hands the record to asset_
// only if both were present.
long CFrmFixedAssetMasterData::ValidateHeaderData() {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::ValidateHeaderData", LogContext(),
                                     false, 0);
  CKXFixedAssetsCntr master;
  // Starting from the stored record keeps those values the form does not show; a blank record
  // would overwrite them in SetData.
  asset_->GetData(master);
  const std::string assetClass = SourceValue(kAssetClass);
  if (assetClass.empty()) {
    FailStatus(kxmsg::kSpecifyValidAssetClass);
    scope.SetReturnValue(E_FAIL);
  } else {
    master.SetItemCode(assetClass);
  }
  const std::string description = SourceValue(kDescription);
  if (description.empty()) {
    // If the class is missing too, its message stays in the status bar; the description is then
    // refused without a second message.
    if (scope.GetReturnValue() >= 0) FailStatus(kxmsg::kSpecifyAssetDescription);
    scope.SetReturnValue(E_FAIL);
  } else {
    master.SetDesc(description);
  }
  master.SetDescS(SourceValue(kShortDesc));
  CNQDateTime capDate;
  capDate.SetDate(SourceValue(kCapDate), GetCompany());
  master.SetCapDate(capDate);
  master.SetToBeDeact(SourceValue(kDeactivate) == "Y");
  master.SetInvNum(SourceValue(kInventoryNum));
  master.SetSerNum(SourceValue(kSerialNum));
  master.SetVendCode(SourceValue(kVendorCode));
  master.SetVendDesc(SourceValue(kVendorName));
  master.SetUser01(SourceValue(kUser01));
  master.SetUser02(SourceValue(kUser02));
  master.SetUser03(AmountOf(SourceValue(kUser03)));
  master.SetUser04(AmountOf(SourceValue(kUser04)));
  // One SetData at the end makes the header all or nothing: after a refusal asset_ keeps its
  // former header.
  if (scope.GetReturnValue() >= 0) scope.SetReturnValue(asset_->SetData(master));
  return scope.GetReturnValue();
}

// A row number checks that row alone, without the search for missing types; -1 checks the whole
// matrix, which must have at least one row.
long CFrmFixedAssetMasterData::ValidateEvaluationParams(long row) {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::ValidateEvaluationParams",
                                     LogContext(), false, 0);
  if (row != -1) return scope.SetReturnValue(ValidateEvaluationParamsPerRow(row));
  auto matrix = GetFormItem(kMxParams)->AsMatrix();
  if (matrix->RowCount() == 0) {
    scope.LogError("No depreciation area specific evaluation parameters!");
    // With no row to name, the message gets 0 in place of the line number that the row check
    // passes.
    FailStatus(kxmsg::kLineParametersNeedArea, 0L);
    return scope.SetReturnValue(E_FAIL);
  }
  for (long r = 1; r <= matrix->RowCount(); ++r) {
    scope.SetReturnValue(ValidateEvaluationParamsPerRow(r));
    // Any result other than 0 ends the loop, so a positive code stops it as well, although
    // FormValidate goes on after one.
    if (scope.GetReturnValue() != 0) break;
  }
  asset_->logParams();
  // This must follow the loop, since it reads the types from asset_, where the row checks have
  // just put them.
  if (scope.GetReturnValue() == 0) scope.SetReturnValue(RefuseMissingDeprType());
  return scope.GetReturnValue();
}

long CFrmFixedAssetMasterData::RefuseMissingDeprType() {
  const auto types = KXDeprTypesToCheck(GetCompany());
  const auto missing = KXMissingDeprTypeOfAsset(*asset_, *types);
  if (!missing) return 0;
  // A new asset takes its areas from its class, where the type is chosen.
  if (GetForm()->Mode() == fm_ADD_MODE) {
    // ValidateHeaderData passes the asset class to SetItemCode, so the item code names the class
    // in this message. The other branch names the asset by its number.
    Services().StatusBarError(GetApplication(), kxmsg::kClassDeprTypeMissing, missing->type,
                              missing->area, asset_->GetItemCode());
  } else {
    Services().StatusBarError(GetApplication(), kxmsg::kAssetDeprTypeMissing, missing->type,
                              missing->area, asset_->GetAsstNum());
  }
  return E_FAIL;
}

// Only warns and never blocks saving. The result tells whether a warning was shown; false also
// covers a fiscal year that cannot be found.
bool CFrmFixedAssetMasterData::WarnOfTypeNotValidInYear(long area, const std::string& type) {
  const auto year = GetFiscalYearByCategory(GetCompany(), fis_year_);
  if (!year) return false;
  const auto types = KXDeprTypesToCheck(GetCompany());
  const auto notValid = KXDeprTypeNotValidIn(area, type, *types, *year);
  if (!notValid) return false;
  const auto [from, to] = KXValidityTexts(GetCompany(), *notValid);
  Services().StatusBarWarning(GetApplication(), kxmsg::kDeprTypeNotValidInYear, notValid->type,
                              notValid->area, from, to, fis_year_);
  return true;
}

// Ends at the first area that gives a warning, so one call shows at most one. Parameters that
// cannot be read are passed over.
void CFrmFixedAssetMasterData::WarnOfAssetTypesNotValidInYear() {
  for (long i = 0; i < asset_->getParamsCount(); ++i) {
    CKXFixedAssetsCntrParamsEx params;
    if (asset_->getParamsByIndex(i, params) &&
        WarnOfTypeNotValidInYear(params.GetDprArID(), params.GetDprTypID()))
      return;
  }
}

void CFrmFixedAssetMasterData::WarnOfRowTypeNotValidInYear(long row) {
  auto matrix = GetFormItem(kMxParams)->AsMatrix();
  if (row < 1 || row > matrix->RowCount()) return;
  // Reads the cells directly, because GetLineData would load the row into the column sources and
  // replace what they hold.
  const auto cell = [&](long column) {
    return matrix->CellValue(std::to_string(column), static_cast<int>(row));
  };
  WarnOfTypeNotValidInYear(NumberOf(cell(kColAreaId), 0), cell(kColDeprType));
}

// Collects one matrix row in a new parameter record and passes it to asset_ only if nothing was
// refused. Most errors do not end the check at once, so one pass logs several, but the last
// message shown wins. A main area's row also updates the area derived from it.
long CFrmFixedAssetMasterData::ValidateEvaluationParamsPerRow(long row) {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::ValidateEvaluationParamsPerRow",
                                     LogContext(), false, 0);
  auto matrix = GetFormItem(kMxParams)->AsMatrix();
  // A row outside the matrix counts as passed, not as an error.
  if (row < 1 || row > matrix->RowCount()) return scope.GetReturnValue();
  // Loads the row into the column sources. The SourceValue calls below would otherwise read
  // whichever row was loaded last.
  matrix->GetLineData(static_cast<int>(row));
  CKXFixedAssetsCntrParamsEx params;
  params.SetAsstNum(asset_->GetAsstNum());
  const std::string fisYear = SourceValue(kColParamsYear);
  if (fisYear.empty()) {
    scope.LogError("No fiscal year!");
    scope.SetReturnValue(E_FAIL);
  } else {
    params.SetFisYear(fisYear);
  }
  const std::string areaText = SourceValue(kColAreaId);
  if (areaText.empty()) {
    scope.LogError("No depreciation area ID in line %d!", row);
    FailStatus(kxmsg::kLineParametersNeedArea, row);
    // Returns at once, unlike the missing year above, because the steps below look up data by
    // area.
    return scope.SetReturnValue(E_FAIL);
  }
  const int area = static_cast<int>(NumberOf(areaText, 0));
  params.SetDprArID(area);
  int mainArea = 0;
  // A derived area is not checked from its own row; it gets its parameters when the row of its
  // main area is processed.
  if (depr_areas_->FindAreaByDerivedArea(area, mainArea)) return scope.GetReturnValue();
  std::string areaName = SourceValue(kColArea);
  if (areaName.empty()) areaName = areaText;

  // Keeps the stored row's values that the form does not edit (start date when read-only).
  CKXFixedAssetsCntrParamsEx stored;
  // Without this copy, a row whose start date is read-only or left empty would lose its stored
  // date in the update.
  if (asset_->getParams(area, stored)) params.SetDprDate(stored.GetDprDate());
  const auto startColumn = matrix->Columns().Item(std::to_string(kColStartDate));
  if (startColumn->Editable()) {
    const std::string startText =
        matrix->CellValue(std::to_string(kColStartDate), static_cast<int>(row));
    if (!startText.empty()) {
      CNQDateTime start;
      start.SetDate(startText, GetCompany());
      // Goto has to come before GetDateFrom, which reads the year Goto has selected; the order of
      // the conditions ensures it. A start on the first day of the year passes.
      if (asset_->hasPostings() && SUCCEEDED(FiscalYears().Goto(fis_year_)) &&
          start >= FiscalYears().GetDateFrom()) {
        params.SetDprDate(start);
      } else {
        scope.LogError(
            "Depreciation start date in line %d must not be earlier than begin of "
            "fiscal year!",
            row);
        FailStatus(kxmsg::kDepreciationStartBeforeCurrentYear);
        return scope.SetReturnValue(E_FAIL);
      }
    } else if (asset_->hasPostings()) {
      scope.LogError("No depreciation start date in line %d!", row);
      FailStatus(kxmsg::kSpecifyAreaStartDate, areaName);
      scope.SetReturnValue(E_FAIL);
    }
  }
  const std::string type = SourceValue(kColDeprType);
  if (type.empty()) {
    scope.LogError("No depreciation type in line %d!", row);
    FailStatus(kxmsg::kSpecifyAreaDepreciationType, areaName);
    scope.SetReturnValue(E_FAIL);
  } else {
    params.SetDprTypID(type);
  }
  const std::string typeCalc = SourceValue(kColDeprTypeCalc);
  if (typeCalc.empty()) {
    scope.LogError("No depreciation type (calc) in line %d!", row);
    // A missing calculation type is logged but not refused; the type set just above stands in for
    // it.
    params.SetDprTypCa(params.GetDprTypID());
  } else {
    params.SetDprTypCa(typeCalc);
  }
  const std::string lifeText = SourceValue(kColPlannedLife);
  // A text that is no number counts as 0 and is treated like a missing life.
  const long life = NumberOf(lifeText, 0);
  if (life > 0) {
    params.SetUseLife(life);
  } else if (type.empty() || FAILED(DeprTypes().Goto(type)) ||
             DeprTypes().GetDpMethID() != kMethodNone) {
    scope.LogError("No planned useful life in line %d!", row);
    FailStatus(kxmsg::kSpecifyAreaUsefulLife, areaName);
    scope.SetReturnValue(E_FAIL);
  }
  const std::string remainingText = SourceValue(kSourceRemainingLife);
  if (remainingText.empty()) {
    scope.LogError("No remaining life in line %d!", row);
    params.SetRemLife(params.GetUseLife());
  } else {
    // The useful life is the fallback. With a planned life of 60, an empty or unreadable text
    // gives 60 and "48" gives 48.
    params.SetRemLife(NumberOf(remainingText, params.GetUseLife()));
  }
  // The errors collected above end here, before asset_ is touched.
  if (scope.GetReturnValue() < 0) return scope.GetReturnValue();
  HRESULT hr = asset_->updParamsItem(params);
  if (SUCCEEDED(hr) && SUCCEEDED(depr_areas_->Goto(area)) && depr_areas_->GetDrvdArea() > 0) {
    // The derived area gets a full copy of the main area's parameters, with its own area id and,
    // for kMethodSpecial, another type.
    CKXFixedAssetsCntrParamsEx derived = params;
    derived.SetDprArID(depr_areas_->GetDrvdArea());
    if (SUCCEEDED(DeprTypes().Goto(params.GetDprTypID())) &&
        DeprTypes().GetDpMethID() == kMethodSpecial)
      derived.SetDprTypID(DeprTypes().GetSpAlDpr());
    hr = asset_->updParamsItem(derived);
    // Sets the shared depr_areas_ back to the area of this row after the derived one was updated.
    depr_areas_->Goto(area);
  }
  return scope.SetReturnValue(hr);
}

// Accepts a salvage value from 0 up to the net book value, both included, and writes it with the
// historic APC into each year value row of asset_. It relies on value_detail_, so
// CalculateAssetValue must have run for the shown asset.
long CFrmFixedAssetMasterData::ValidateYearValues() {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::ValidateYearValues", LogContext(),
                                     false, 0);
  const CNQCurrency historic = AmountOf(SourceValue(kHistoricAPC));
  const CNQCurrency salvage = AmountOf(SourceValue(kSalvageValue));
  if (salvage < CNQCurrency()) {
    scope.LogError("could not enter a negative value %lf for salvage value", salvage.ToDouble());
    FailStatus(kxmsg::kSalvageValueOutOfRange);
    return scope.SetReturnValue(E_FAIL);
  }
  CNQCurrency netBookValue;
  // Rows 0 to 3 are beginning of year, acquisition, retirement and transfer, so the limit leaves
  // out the year's depreciation. With 10000, 2000, -1500 and 0 the limit is 10500: a salvage value
  // of 10500 passes, 10501 does not.
  for (int row = 0; row <= 3; ++row)
    netBookValue += value_detail_.Cell(CKXFmdFormDataAssetValueDetail::kNBV, row);
  if (salvage > netBookValue) {
    scope.LogError("Salvage value %lf could not be greater than NBV %lf", salvage.ToDouble(),
                   netBookValue.ToDouble());
    FailStatus(kxmsg::kSalvageValueOutOfRange);
    return scope.SetReturnValue(E_FAIL);
  }
  const long count = asset_->getYearValuesCount();
  for (long index = 0; index < count; ++index) {
    CKXFixedAssetsCntrValuesEx row;
    if (!asset_->getYearValueByIndex(index, row)) continue;
    row.SetAPCHist(historic);
    row.SetSalvageV(salvage);
    row.SetIsChanged(1);
    const HRESULT hr = asset_->updValuesItem(row);
    // Rows updated before the failing one keep their new values in asset_.
    if (FAILED(hr)) return scope.SetReturnValue(hr);
  }
  scope.LogDbg0("Updated values:");
  asset_->logValues();
  return scope.GetReturnValue();
}

// Checks one of the two cost matrices, chosen by the flag. The rows are not copied to asset_ here;
// the only change made is the open end date filled into the matrix.
long CFrmFixedAssetMasterData::ValidateCostData(bool projects) {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::ValidateCostData", LogContext(),
                                     false, 0);
  const long fromId = projects ? kColPrjFrom : kColDistrFrom;
  const long toId = projects ? kColPrjTo : kColDistrTo;
  const long codeId = projects ? kColPrjCode : kColDistrCode;
  auto fail = [&](const char* log, long message) {
    scope.LogError("%s", log);
    FailStatus(message);
    GetFormItem(kFolderCostAccounting)->Click();
    return scope.SetReturnValue(E_FAIL);
  };
  try {
    auto matrix = GetFormItem(projects ? kMxProjects : kMxDistrRules)->AsMatrix();
    const int n = matrix->RowCount();
    std::vector<std::pair<CNQDateTime, CNQDateTime>> earlier;
    // The last row is left out: with four rows, 1 to 3 are checked, and a matrix with one row or
    // none passes.
    for (int r = 1; r < n; ++r) {
      matrix->GetLineData(r);
      std::string fromText = SourceValue(fromId);
      std::string toText = SourceValue(toId);
      const std::string code = SourceValue(codeId);
      if (fromText.empty() && toText.empty() && code.empty())
        return fail("Missing information!", kxmsg::kTimeOrCodeMissing);
      // Only the last checked row may leave its end open, and only if start and code are given.
      // With four rows that is row 3; an open end in row 1 or 2 is refused below.
      if (r == n - 1 && toText.empty() && !fromText.empty() && !code.empty()) {
        toText = StringFromDate(CNQDateTime(kOpenEnd));
        SetSource(toId, toText);
        // Writes the changed source back to the matrix; without it the row would still show an
        // empty end.
        matrix->SetLineData(r);
      }
      if (fromText.empty() || toText.empty() || code.empty())
        return fail("Missing information!", kxmsg::kTimeOrCodeMissing);
      CNQDateTime from;
      CNQDateTime to;
      from.SetDate(fromText, GetCompany());
      to.SetDate(toText, GetCompany());
      // A period of a single day, with equal start and end, is allowed.
      if (to < from)
        return fail("End Date is smaller than Start Date!", kxmsg::kValidToBeforeValidFrom);
      bool conflict = false;
      bool earlierStart = false;
      for (const auto& [otherFrom, otherTo] : earlier) {
        // Both ends belong to the period, so a shared day is a conflict: after 1 January to 30
        // June, a row starting on 30 June is refused and one starting on 1 July passes.
        conflict = conflict || (to >= otherFrom && from <= otherTo);
        // Catches rows that do not overlap but are out of order, such as January to June entered
        // below July to December.
        earlierStart = earlierStart || from <= otherFrom;
      }
      if (conflict) return fail("There is time conflict!", kxmsg::kDatesOverlap);
      if (earlierStart)
        return fail("Some entry is earlier than previous entries; adjust the dates!",
                    kxmsg::kValidFromNotAfterPrevious);
      earlier.emplace_back(from, to);
    }
  } catch (const _com_error& e) {
    scope.LogError("COM Error when validating the Project Matrix: %s", e.Description());
    return scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}
