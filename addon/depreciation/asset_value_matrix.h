// The value matrix of an asset over a range of a fiscal year: APC and quantity (beginning,
// acquisition, retirement, transfer, write-up, end), accumulated ordinary, unplanned and
// special depreciation (beginning, changes, depreciation of the range, end) and the net book
// value. Inputs are set, Compute derives the totals. Write-up amounts and the ordinary
// depreciation on acquisition are never filled: they read zero. The special depreciation a
// retirement or a transfer moves counts on retirement or on transfer, beside the ordinary and
// unplanned, not in the special depreciation of the range.
#pragma once

#include "framework/currency.h"

class CKXFixedAssetCalculator {
 public:
  CKXFixedAssetCalculator() = default;
  CKXFixedAssetCalculator(const CKXFixedAssetCalculator&) = default;
  CKXFixedAssetCalculator& operator=(const CKXFixedAssetCalculator&) = default;
  virtual ~CKXFixedAssetCalculator() = default;

  // Every amount 0.
  void Reset();
  // Adds the before-range inputs to the beginning values and derives ends and net book values.
  void Compute();
  // The part of Compute a planned year reads: the amounts' end values and the net book value at
  // the beginning and the end (not the quantities, nor the net book value's changes by kind).
  // The changes before the range stay out (a planned year has none), so that it may be called
  // again after an input changed.
  void ComputeBookValues();
  // Adds depreciation of the range to its inputs and to what ComputeBookValues gave for them
  // (the accumulated ends and the net book value at the end), without computing the rest again:
  // the values must be those of the inputs as they are.
  void AddDeprOfRange(const CNQCurrency& ordinary, const CNQCurrency& unplanned,
                      const CNQCurrency& special);

  // Inputs.
  void SetAPCBeginOfYear(const CNQCurrency& v) { apc_begin_ = v; }
  void SetAPCOnAcquisition(const CNQCurrency& v) { apc_acq_ = v; }
  void SetAPCOnRetirement(const CNQCurrency& v) { apc_ret_ = v; }
  void SetAPCOnTransfer(const CNQCurrency& v) { apc_trn_ = v; }
  void SetPrevAPCOnAcquisition(const CNQCurrency& v) { prev_apc_acq_ = v; }
  void SetPrevAPCOnRetirement(const CNQCurrency& v) { prev_apc_ret_ = v; }
  void SetPrevAPCOnTransfer(const CNQCurrency& v) { prev_apc_trn_ = v; }
  void SetPrevOrdDeprManual(const CNQCurrency& v) { prev_ord_man_ = v; }
  void SetPrevOrdDeprPlanned(const CNQCurrency& v) { prev_ord_plan_ = v; }
  void SetPrevOrdDeprOnTransfer(const CNQCurrency& v) { prev_ord_trn_ = v; }
  void SetPrevOrdDeprOnRetirement(const CNQCurrency& v) { prev_ord_ret_ = v; }
  void SetPrevUnpDeprOnRetirement(const CNQCurrency& v) { prev_unp_ret_ = v; }
  void SetPrevUnpDeprOnTransfer(const CNQCurrency& v) { prev_unp_trn_ = v; }
  void SetPrevUnpDeprManual(const CNQCurrency& v) { prev_unp_man_ = v; }
  void SetPrevSpecDepr(const CNQCurrency& v) { prev_spec_ = v; }
  void SetPrevQtyOnAcquisition(const CNQCurrency& v) { prev_qty_acq_ = v; }
  void SetPrevQtyOnRetirement(const CNQCurrency& v) { prev_qty_ret_ = v; }
  void SetPrevQtyOnTransfer(const CNQCurrency& v) { prev_qty_trn_ = v; }
  void SetQtyBeginOfYear(const CNQCurrency& v) { qty_begin_ = v; }
  void SetQtyOnAcquisition(const CNQCurrency& v) { qty_acq_ = v; }
  void SetQtyOnRetirement(const CNQCurrency& v) { qty_ret_ = v; }
  void SetQtyOnTransfer(const CNQCurrency& v) { qty_trn_ = v; }
  void SetOrdDeprAccBegin(const CNQCurrency& v) { ord_acc_begin_ = v; }
  // These two add to the amount.
  void SetUnpDeprAccBegin(const CNQCurrency& v) { unp_acc_begin_ += v; }
  void SetSpecDeprAccBegin(const CNQCurrency& v) { spec_acc_begin_ += v; }
  void SetOrdDeprOnAcquisition(const CNQCurrency& v) { ord_on_acq_ = v; }
  void SetOrdDeprOnRetirement(const CNQCurrency& v) { ord_on_ret_ = v; }
  void SetUnpDeprOnRetirement(const CNQCurrency& v) { unp_on_ret_ = v; }
  void SetSpecDeprOnRetirement(const CNQCurrency& v) { spec_on_ret_ = v; }
  void SetOrdDeprOnTransfer(const CNQCurrency& v) { ord_on_trn_ = v; }
  void SetUnpDeprOnTransfer(const CNQCurrency& v) { unp_on_trn_ = v; }
  void SetSpecDeprOnTransfer(const CNQCurrency& v) { spec_on_trn_ = v; }
  void SetOrdDeprOfYear(const CNQCurrency& v) { ord_of_year_ = v; }
  void AddOrdDeprOfYear(const CNQCurrency& v) { ord_of_year_ += v; }
  void SetUnpDeprOfYear(const CNQCurrency& v) { unp_of_year_ = v; }
  void SetSpecDeprOfYear(const CNQCurrency& v) { spec_of_year_ = v; }

  // Results.
  const CNQCurrency& GetAPCBeginOfYear() const { return apc_begin_; }
  const CNQCurrency& GetAPCOnAcquisition() const { return apc_acq_; }
  const CNQCurrency& GetAPCOnRetirement() const { return apc_ret_; }
  const CNQCurrency& GetAPCOnTransfer() const { return apc_trn_; }
  const CNQCurrency& GetAPCOnWriteUp() const { return apc_wup_; }
  const CNQCurrency& GetAPCEndOfYear() const { return apc_end_; }
  const CNQCurrency& GetQtyBeginOfYear() const { return qty_begin_; }
  const CNQCurrency& GetQtyOnAcquisition() const { return qty_acq_; }
  const CNQCurrency& GetQtyOnRetirement() const { return qty_ret_; }
  const CNQCurrency& GetQtyOnTransfer() const { return qty_trn_; }
  const CNQCurrency& GetQtyOnWriteUp() const { return qty_wup_; }
  const CNQCurrency& GetQtyEndOfYear() const { return qty_end_; }
  const CNQCurrency& GetOrdDeprAccBegin() const { return ord_acc_begin_; }
  const CNQCurrency& GetUnpDeprAccBegin() const { return unp_acc_begin_; }
  const CNQCurrency& GetSpecDeprAccBegin() const { return spec_acc_begin_; }
  // Other callers' names of the three above.
  const CNQCurrency& GetOrdDeprAccBeginOfYear() const { return GetOrdDeprAccBegin(); }
  const CNQCurrency& GetUnpDeprAccBeginOfYear() const { return GetUnpDeprAccBegin(); }
  const CNQCurrency& GetSpecDeprAccBeginOfYear() const { return GetSpecDeprAccBegin(); }
  CNQCurrency GetDeprAccBeginOfYear() const;
  const CNQCurrency& GetDeprOnAcquisition() const { return ord_on_acq_; }
  // Ordinary, unplanned and special depreciation on retirement.
  CNQCurrency GetDeprOnRetirement() const { return ord_on_ret_ + unp_on_ret_ + spec_on_ret_; }
  const CNQCurrency& GetOrdDeprOnRetirement() const { return ord_on_ret_; }
  const CNQCurrency& GetUnpDeprOnRetirement() const { return unp_on_ret_; }
  const CNQCurrency& GetSpecDeprOnRetirement() const { return spec_on_ret_; }
  // Ordinary, unplanned and special depreciation on transfer.
  CNQCurrency GetDeprOnTransfer() const { return ord_on_trn_ + unp_on_trn_ + spec_on_trn_; }
  CNQCurrency GetDeprOnWriteUp() const { return ord_on_wup_ + unp_on_wup_; }
  const CNQCurrency& GetTransferOrDp() const { return ord_on_trn_; }
  const CNQCurrency& GetTransferUnDp() const { return unp_on_trn_; }
  const CNQCurrency& GetSpecDeprOnTransfer() const { return spec_on_trn_; }
  const CNQCurrency& GetOrdDeprOfYear() const { return ord_of_year_; }
  const CNQCurrency& GetUnpDeprOfYear() const { return unp_of_year_; }
  const CNQCurrency& GetSpecDeprOfYear() const { return spec_of_year_; }
  const CNQCurrency& GetOrdDeprAccEnd() const { return ord_acc_end_; }
  const CNQCurrency& GetUnpDeprAccEnd() const { return unp_acc_end_; }
  const CNQCurrency& GetSpecDeprAccEnd() const { return spec_acc_end_; }
  CNQCurrency GetAccumulatedDepr() const;
  const CNQCurrency& GetNBVBeginOfYear() const { return nbv_begin_; }
  const CNQCurrency& GetNBVOnAcquisition() const { return nbv_acq_; }
  const CNQCurrency& GetNBVOnRetirement() const { return nbv_ret_; }
  const CNQCurrency& GetNBVOnTransfer() const { return nbv_trn_; }
  const CNQCurrency& GetNBVOnWriteUp() const { return nbv_wup_; }
  const CNQCurrency& GetNBVOnOrdDepr() const { return nbv_ord_; }
  const CNQCurrency& GetNBVOnUnpDepr() const { return nbv_unp_; }
  const CNQCurrency& GetNBVOnSpecDepr() const { return nbv_spec_; }
  const CNQCurrency& GetNBVEndOfYear() const { return nbv_end_; }

 private:
  // The changes before the range into the beginning values.
  void AddChangesBeforeRange();
  // The amounts' end values and the net book value at the beginning and the end.
  void ComputeAmounts();

  // APC column.
  CNQCurrency apc_begin_, apc_acq_, apc_ret_, apc_trn_, apc_wup_, apc_end_;
  // Changes before the range.
  CNQCurrency prev_apc_acq_, prev_apc_ret_, prev_apc_trn_, prev_ord_man_, prev_ord_plan_,
      prev_ord_trn_, prev_ord_ret_, prev_unp_ret_, prev_unp_trn_, prev_unp_man_, prev_spec_,
      prev_qty_acq_, prev_qty_ret_, prev_qty_trn_;
  // Quantity column.
  CNQCurrency qty_begin_, qty_acq_, qty_ret_, qty_trn_, qty_wup_, qty_end_;
  // Accumulated depreciation at the beginning.
  CNQCurrency ord_acc_begin_, unp_acc_begin_, spec_acc_begin_;
  // Changes of accumulated depreciation.
  CNQCurrency ord_on_acq_, ord_on_ret_, unp_on_ret_, spec_on_ret_, ord_on_trn_, unp_on_trn_,
      spec_on_trn_, ord_on_wup_, unp_on_wup_;
  // Depreciation of the range.
  CNQCurrency ord_of_year_, unp_of_year_, spec_of_year_;
  // Accumulated depreciation at the end.
  CNQCurrency ord_acc_end_, unp_acc_end_, spec_acc_end_;
  // Net book value column.
  CNQCurrency nbv_begin_, nbv_acq_, nbv_ret_, nbv_trn_, nbv_wup_, nbv_ord_, nbv_unp_, nbv_spec_,
      nbv_end_;
};
