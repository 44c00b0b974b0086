/*
 * Derives an asset's end values, accumulated depreciation and net book value from inputs set
 * beforehand. Compute first folds the changes before the range into the beginning values and then
 * builds the ends from them. ComputeBookValues runs only the second step, and AddDeprOfRange keeps
 * its results current as depreciation is added.
 */
#include "addon/depreciation/asset_value_matrix.h"

#include "addon/base/common.h"
#include "framework/log.h"

void CKXFixedAssetCalculator::Reset() { *this = CKXFixedAssetCalculator(); }

CNQCurrency CKXFixedAssetCalculator::GetDeprAccBeginOfYear() const {
  return ord_acc_begin_ + unp_acc_begin_ + spec_acc_begin_;
}

CNQCurrency CKXFixedAssetCalculator::GetAccumulatedDepr() const {
  return ord_acc_end_ + unp_acc_end_ + spec_acc_end_;
}

void CKXFixedAssetCalculator::Compute() {
  CLogBase<CReturnValue<void>> scope("CKXFixedAssetCalculator::Compute", GetLogContext(), false);
  // This adds onto the beginning values, so a second Compute without Reset and fresh inputs would
  // count the earlier changes twice.
  AddChangesBeforeRange();
  ComputeAmounts();
  qty_begin_ += prev_qty_acq_ + prev_qty_ret_ + prev_qty_trn_;
  qty_end_ = qty_begin_ + qty_acq_ + qty_ret_ + qty_trn_ + qty_wup_;

  // With APC 1000 and ordinary depreciation 200 at the beginning, a retirement of APC -100 and
  // depreciation -20 gives nbv_ret_ -80, and depreciation of 180 gives nbv_ord_ -180. nbv_end_ is
  // then 900 - 360 = 540, the same as 800 - 80 - 180.
  nbv_acq_ = apc_acq_ - ord_on_acq_;
  nbv_ret_ = apc_ret_ - GetDeprOnRetirement();
  nbv_trn_ = apc_trn_ - GetDeprOnTransfer();
  nbv_wup_ = apc_wup_ - GetDeprOnWriteUp();
  nbv_ord_ = -ord_of_year_;
  nbv_unp_ = -unp_of_year_;
  nbv_spec_ = -spec_of_year_;
}

void CKXFixedAssetCalculator::ComputeBookValues() {
  CLogBase<CReturnValue<void>> scope("CKXFixedAssetCalculator::Compute", GetLogContext(), false);
  ComputeAmounts();
}

void CKXFixedAssetCalculator::AddDeprOfRange(const CNQCurrency& ordinary,
                                             const CNQCurrency& unplanned,
                                             const CNQCurrency& special) {
  ord_of_year_ += ordinary;
  ord_acc_end_ += ordinary;
  unp_of_year_ += unplanned;
  unp_acc_end_ += unplanned;
  spec_of_year_ += special;
  spec_acc_end_ += special;
  nbv_end_ -= ordinary + unplanned + special;
}

void CKXFixedAssetCalculator::AddChangesBeforeRange() {
  apc_begin_ += prev_apc_acq_ + prev_apc_ret_ + prev_apc_trn_;
  ord_acc_begin_ += prev_ord_ret_ + prev_ord_trn_ + prev_ord_man_ + prev_ord_plan_;
  unp_acc_begin_ += prev_unp_ret_ + prev_unp_trn_ + prev_unp_man_;
  spec_acc_begin_ += prev_spec_;
}

void CKXFixedAssetCalculator::ComputeAmounts() {
  apc_end_ = apc_begin_ + apc_acq_ + apc_ret_ + apc_trn_ + apc_wup_;
  ord_acc_end_ =
      ord_acc_begin_ + ord_on_acq_ + ord_on_ret_ + ord_on_trn_ + ord_on_wup_ + ord_of_year_;
  unp_acc_end_ = unp_acc_begin_ + unp_on_ret_ + unp_on_trn_ + unp_on_wup_ + unp_of_year_;
  spec_acc_end_ = spec_acc_begin_ + spec_on_ret_ + spec_on_trn_ + spec_of_year_;

  nbv_begin_ = apc_begin_ - GetDeprAccBeginOfYear();
  nbv_end_ = apc_end_ - GetAccumulatedDepr();
}
