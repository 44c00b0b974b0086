// The asset master data form's value tabs: the values of the year in the chosen area, the
// depreciation by posting period and the "General" tab's value fields.
#include <string>

#include "addon/assets/asset_messages.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/forms/asset_master_data_form.h"
#include "addon/assets/forms/asset_master_data_form_items.h"
#include "addon/config/depr_types.h"
#include "addon/config/depreciation_areas.h"
#include "addon/depreciation/asset_values.h"
#include "addon/depreciation/depr_values_by_period.h"
#include "framework/log.h"
#include "host/ui/data_sources.h"
#include "host/ui/form.h"
#include "host/ui/item.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"

using namespace kx_fmd;

namespace {

using Detail = CKXFmdFormDataAssetValueDetail;

// The title of each row of the "Values" grid.
constexpr long kValueRowTitles[Detail::kRows] = {kxmsg::kBeginningOfYear,
                                                 kxmsg::kAcquisition,
                                                 kxmsg::kRetirement,
                                                 kxmsg::kTransfer,
                                                 kxmsg::kWriteUp,
                                                 kxmsg::kValueOrdinaryDepreciation,
                                                 kxmsg::kValueUnplannedDepreciation,
                                                 kxmsg::kSpecialDepreciation,
                                                 kxmsg::kEndOfYear};

// Writes by row number, in the order of kValueRowTitles. It sets only the cells named here, so the
// caller must reset the detail first or amounts of an earlier calculation would remain in the
// others.
void FillValueDetail(const CKXFixedAssetCalculatorExtended& c, Detail& d) {
  const CNQCurrency apc[] = {c.GetAPCBeginOfYear(), c.GetAPCOnAcquisition(), c.GetAPCOnRetirement(),
                             c.GetAPCOnTransfer()};
  const CNQCurrency depr[] = {c.GetDeprAccBeginOfYear(), c.GetDeprOnAcquisition(),
                              c.GetDeprOnRetirement(), c.GetDeprOnTransfer()};
  const CNQCurrency nbv[] = {c.GetNBVBeginOfYear(), c.GetNBVOnAcquisition(), c.GetNBVOnRetirement(),
                             c.GetNBVOnTransfer()};
  const CNQCurrency qty[] = {c.GetQtyBeginOfYear(), c.GetQtyOnAcquisition(), c.GetQtyOnRetirement(),
                             c.GetQtyOnTransfer()};
  // The four arrays share one index, so an entry moved in one must move in all: index 2 is the
  // retirement in each.
  for (int row = 0; row < 4; ++row) {
    d.Cell(Detail::kAPC, row) = apc[row];
    d.Cell(Detail::kDepr, row) = depr[row];
    d.Cell(Detail::kNBV, row) = nbv[row];
    d.Cell(Detail::kQty, row) = qty[row];
  }
  // Rows 5 to 7 hold the year's ordinary, unplanned and special depreciation. They change neither
  // APC nor quantity, so only two columns are set.
  d.Cell(Detail::kDepr, 5) = c.GetOrdDeprOfYear();
  d.Cell(Detail::kNBV, 5) = c.GetNBVOnOrdDepr();
  d.Cell(Detail::kDepr, 6) = c.GetUnpDeprOfYear();
  d.Cell(Detail::kNBV, 6) = c.GetNBVOnUnpDepr();
  d.Cell(Detail::kDepr, 7) = c.GetSpecDeprOfYear();
  d.Cell(Detail::kNBV, 7) = c.GetNBVOnSpecDepr();
  d.Cell(Detail::kAPC, 8) = c.GetAPCEndOfYear();
  d.Cell(Detail::kDepr, 8) = c.GetAccumulatedDepr();
  d.Cell(Detail::kNBV, 8) = c.GetNBVEndOfYear();
  d.Cell(Detail::kQty, 8) = c.GetQtyEndOfYear();
  // The accumulated amount is the opening balance plus the year's depreciation plus what transfers
  // moved: 300, 100 and -50 give 350.
  d.ordinary = c.GetBeginOrDpAcc() + c.GetOrdinaryDepr() + c.GetTransferOrDp();
  d.unplanned = c.GetBeginUnDpAcc() + c.GetUnplannedDepr() + c.GetTransferUnDp();
  // The year's special depreciation by key holds what transfers moved already.
  d.special = c.GetBeginSpDpAcc() + c.GetSpecialDepr();
}

}  // namespace

// Both objects are otherwise kept as long as the asset number stays the same. Dropping them makes
// the next calculation build them anew.
void CFrmFixedAssetMasterData::ForgetComputedValues() {
  calculator_.reset();
  values_bp_.reset();
}

// Computes the values of one asset for a year and an area and puts them into value_detail_, from
// which the grid, the "General" fields and the salvage check draw. The calculator is built on
// first use and serves again for another year or area of the same asset.
long CFrmFixedAssetMasterData::CalculateAssetValue(const std::string& fisYear, long area) {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::CalculateAssetValue", LogContext(),
                                     false, 0);
  const std::string asset = asset_->GetAsstNum();
  // An asset without a number has nothing to calculate; its values are reset and the call
  // succeeds.
  if (asset.empty()) {
    value_detail_.Reset();
    return scope.GetReturnValue();
  }
  // A calculator is bound to the asset it was built with, so one left from another asset must go
  // before the test below.
  if (calculator_ && calculator_->GetAssetNum() != asset) calculator_.reset();
  if (!calculator_) {
    try {
      calculator_ = std::make_unique<CKXFixedAssetCalculatorExtended>(GetCompany(), asset);
    } catch (const std::exception&) {
      scope.LogError("Failed to create the asset value calculator!");
      // The exception ends here as an error code, and calculator_ stays empty, so the next call
      // tries again.
      return scope.SetReturnValue(E_FAIL);
    }
  }
  const CNQDateTime none;
  const HRESULT hr = calculator_->computeAssetValue(fisYear, area, none, none, none, none);
  // Leaving before the reset keeps the former values in value_detail_ when the calculation fails.
  if (FAILED(hr)) return scope.SetReturnValue(hr);
  value_detail_.Reset();
  FillValueDetail(*calculator_, value_detail_);
  return scope.SetReturnValue(hr);
}

// The counterpart of CalculateAssetValue for posting periods, with the same reuse by asset number.
// The results stay inside values_bp_, where FormPutAssetDeprValuesBP fetches them.
long CFrmFixedAssetMasterData::CalculateAssetDeprValueBP(const std::string& fisYear, long area) {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::CalculateAssetDeprValueBP",
                                     LogContext(), false, 0);
  const std::string asset = asset_->GetAsstNum();
  if (asset.empty()) return scope.GetReturnValue();
  if (values_bp_ && values_bp_->GetAssetNum() != asset) values_bp_.reset();
  if (!values_bp_) {
    try {
      values_bp_ = std::make_unique<CKXFixedAssetDeprValuesBP>(GetCompany(), asset);
    } catch (const std::exception&) {
      scope.LogError("Failed to create the objectfor asset depreciation values by period!");
      return scope.SetReturnValue(E_FAIL);
    }
  }
  return scope.SetReturnValue(values_bp_->computeAssetValue(fisYear, area));
}

// The "General" tab's values of the area: the grid's end of year, the accumulated depreciation
// and the asset's historic APC and salvage value of the year.
void CFrmFixedAssetMasterData::FillGeneralValues(long area) {
  // CalculateAssetValue must have run first, as most slots are taken from value_detail_. Only the
  // historic APC and the salvage value come from the stored row, and they get default amounts if
  // the area has none.
  CKXFixedAssetsCntrValuesEx values;
  const bool found = asset_->getYearValue(area, values);
  general_[0] = value_detail_.Cell(Detail::kAPC, 8);
  general_[1] = found ? values.GetAPCHist() : CNQCurrency();
  general_[2] = value_detail_.ordinary;
  general_[3] = value_detail_.unplanned;
  general_[4] = value_detail_.special;
  general_[5] = value_detail_.Cell(Detail::kNBV, 8);
  general_[6] = value_detail_.Cell(Detail::kQty, 8);
  general_[7] = found ? values.GetSalvageV() : CNQCurrency();
}

// Shows the amounts collected by FillGeneralValues, then decides whether the salvage value may be
// edited: only in the area used for the general ledger, and only if its depreciation type has a
// salvage percentage.
long CFrmFixedAssetMasterData::FormPutAssetValuesAccumulated() {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::FormPutAssetValuesAccumulated",
                                     LogContext(), false, 0);
  const std::string areaText = SourceValue(kDeprArea);
  try {
    for (std::size_t i = 0; i < kGeneralValueFields.size(); ++i)
      SetSource(kGeneralValueFields[i], StringFromMoney(general_[i]));
    // Locked first, so that each way out below leaves the field closed unless the loop opens it.
    SetItemEnabled(kSalvageValue, false);
    const long glArea = KXGetDprAreaIDForGL(LogContext(), GetCompany());
    // The fallback -1 keeps an empty or unreadable selection from being taken for area 0.
    const long area = NumberOf(areaText, -1);
    if (glArea != area) return scope.GetReturnValue();
    const long count = asset_->getParamsCount();
    for (long index = 0; index < count; ++index) {
      CKXFixedAssetsCntrParamsEx params;
      // Parameters that cannot be read and those of other areas are passed over; the field stays
      // locked if none is left.
      if (!asset_->getParamsByIndex(index, params) || params.GetDprArID() != area) continue;
      // The percentage may be read only after Goto has found the type, which the order of the
      // conditions ensures.
      if (SUCCEEDED(DeprTypes().Goto(params.GetDprTypID())) &&
          DeprTypes().GetSalvPerc() != CNQCurrency()) {
        SetItemEnabled(kSalvageValue, true);
        break;
      }
    }
  } catch (const _com_error& e) {
    scope.LogError("Failed to update values [AsstNum=%s, DprArID=%s]", asset_->GetAsstNum(),
                   areaText.empty() ? std::string("<NULL>") : areaText);
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

long CFrmFixedAssetMasterData::FormPutAssetValuesDetail() {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::FormPutAssetValuesDetail",
                                     LogContext(), false, 0);
  try {
    auto matrix = GetFormItem(kMxValues)->AsMatrix();
    // The title rows are built once; later calls find them in place and only overwrite the
    // amounts.
    if (matrix->RowCount() == 0) FormInitMatrixValues();
    auto& columns = matrix->Columns();
    const std::pair<long, Detail::Column> cells[] = {{kColValAPC, Detail::kAPC},
                                                     {kColValDepr, Detail::kDepr},
                                                     {kColValNBV, Detail::kNBV},
                                                     {kColValQty, Detail::kQty}};
    // Matrix rows count from 1 and value rows from 0, so the matrix row 9 shows the end of year,
    // value row 8. The second limit keeps extra matrix rows from reading past the values.
    for (int row = 1; row <= matrix->RowCount() && row <= Detail::kRows; ++row)
      for (const auto& [column, cell] : cells)
        columns.Item(std::to_string(column))
            ->SetCellValue(row, StringFromMoney(value_detail_.Cell(cell, row - 1)));
  } catch (const _com_error& e) {
    scope.LogError("Failed to update values (detail) [AsstNum=%s]", asset_->GetAsstNum());
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

// Builds the rows with titles only. FormPutAssetValuesDetail fills in the amounts by position, so
// the order of the titles must match the row numbers in FillValueDetail.
void CFrmFixedAssetMasterData::FormInitMatrixValues() {
  auto matrix = GetFormItem(kMxValues)->AsMatrix();
  matrix->Clear();
  // AddRow takes the new row's cells from the sources, so amounts left there would show up in each
  // title row.
  for (long column : {kColValAPC, kColValDepr, kColValNBV, kColValQty}) SetSource(column, "");
  for (long title : kValueRowTitles) {
    SetSource(kColValTitle, Text(title));
    matrix->AddRow();
  }
}

// Rebuilds the matrix from values_bp_, so CalculateAssetDeprValueBP has to run before it for
// current figures.
long CFrmFixedAssetMasterData::FormPutAssetDeprValuesBP() {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::FormPutAssetDeprValuesBP",
                                     LogContext(), false, 0);
  auto matrix = GetFormItem(kMxDeprs)->AsMatrix();
  try {
    matrix->Clear();
    // Comes after the clearing, so that the matrix is left empty, without the periods of the asset
    // shown before.
    if (GetInitialFormMode() == 2 || !values_bp_) return scope.GetReturnValue();
    auto& columns = matrix->Columns();
    for (int position = 0; position < values_bp_->GetPeriodCount(); ++position) {
      CKXDeprValuesPeriod period;
      period.Reset();
      values_bp_->GetPeriodValues(position, period);
      // Ordinary and special postings together. With 100 and 20 posted and a GetSpecAmount of 30,
      // the posted column shows 150 and the last column shows 120 and 30 side by side.
      const CNQCurrency posted = period.GetOrdDeprPosted() + period.GetSpecDeprPosted();
      matrix->AddRow();
      // The row just added is the last one, so the row count is its number.
      const int row = matrix->RowCount();
      columns.Item(std::to_string(kColPeriod))
          ->SetCellValue(row, std::to_string(period.GetPeriod()));
      columns.Item(std::to_string(kColPlanDepr))
          ->SetCellValue(row, StringFromMoney(period.GetOrdDeprPlan() + period.GetSpecDeprPlan()));
      columns.Item(std::to_string(kColPostDepr))
          ->SetCellValue(row, StringFromMoney(posted + period.GetSpecAmount()));
      columns.Item(std::to_string(kColManDepr))
          ->SetCellValue(row,
                         StringFromMoney(posted) + " / " + StringFromMoney(period.GetSpecAmount()));
    }
  } catch (const _com_error& e) {
    scope.LogError("Failed to update depreciation values by period (detail) [AsstNum=%s]",
                   asset_->GetAsstNum());
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

// A failed conversion is logged and gives an empty text, so one bad amount leaves its cell blank
// and does not stop the filling of the form.
std::string CFrmFixedAssetMasterData::StringFromMoney(const CNQCurrency& amount) const {
  try {
    return amount.StringFromMoney(GetCompany(), 1);
  } catch (const _com_error&) {
    // Created only on failure; a log scope at the top would be opened for each cell written.
    CLogBase<CReturnValue<void>> scope("CFrmFixedAssetMasterData::StringFromMoney", LogContext(),
                                       false);
    scope.LogError("Error converting Money to String.\n");
  }
  return "";
}
