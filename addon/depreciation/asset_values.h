// An asset's values in one depreciation area and fiscal year, over a range of the year and up
// to a key date: CKXFixedAssetValues loads the asset's year values, line items and stored plan
// and sums them by kind; CKXFixedAssetCalculatorExtended turns the sums into the value matrix.
//
// A null range is the whole fiscal year (then the plan counts by time slice, prorated at the
// key date); a part of the year counts the plan by posting period. A null key date cuts
// nothing off; line items posted after the second key date (the key date when none is given)
// do not count. A repeated computation with the same year, area and key dates keeps the
// values of the last one (another range included: use a new object or refresh).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addon/assets/asset_year_values.h"
#include "addon/depreciation/asset_value_matrix.h"
#include "addon/depreciation/planned_depreciation.h"
#include "addon/depreciation/special_depreciation.h"
#include "framework/business_object.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "framework/log.h"
#include "platform/hresult.h"

class CKXAssetLineItemRows;
class CKXTransactionLineItems;
class CKXTransactionLineItemCntr;
class CKXDeprValuesPlan;
class CKXDeprValuesPosted;
namespace HmxUtilities {
class CboFisYear;
}

// Changes of the asset's values summed by kind (before the range, or in it).
struct KXAssetValueDeltas {
  CNQCurrency APCAcquisition;
  CNQCurrency APCRetirement;
  CNQCurrency APCTransfer;
  CNQCurrency OrdDeprRetirement;
  CNQCurrency UnpDeprRetirement;
  CNQCurrency OrdDeprTransfer;
  CNQCurrency UnpDeprTransfer;
  CNQCurrency QtyAcquisition;
  CNQCurrency QtyRetirement;
  CNQCurrency QtyTransfer;
  CNQCurrency OrdDeprManual;
  CNQCurrency OrdDeprPlanned;
  CNQCurrency UnpDeprManual;
  // Per key: manual special depreciation, the plan's, and what retirements and transfers moved.
  CKXSpecialDepreciation SpecDepr;
  // Of SpecDepr, what retirements moved out (the matrix counts it on retirement).
  CNQCurrency SpecDeprRetirement;
  // Of SpecDepr, what transfers moved: out of the source, into the receiver (the matrix counts
  // it on transfer).
  CNQCurrency SpecDeprTransfer;
};

// The plan by slice of an asset's area and fiscal year computed from its line items posted up
// to a day, as the rows of @KX_ODPVN would hold it.
using KXPlanUpTo =
    std::function<HRESULT(const std::string& asstNum, const std::string& fisYear, long area,
                          const CNQDateTime& upTo, std::vector<CKXDeprValuesCntr>& rows)>;

class CKXFixedAssetValues : public Persistence::CNQBusinessObject {
 public:
  // Loads the asset's year values. Throws std::invalid_argument("No asset number specified!")
  // for an empty asset number.
  CKXFixedAssetValues(const ICompanyPtr& company, const std::string& asset);
  // With rows of the asset's year values as stored, read already: those are not read again
  // (their stored fields count), the others are read when a computation needs them.
  CKXFixedAssetValues(const ICompanyPtr& company, const std::string& asset,
                      const std::vector<CKXFixedAssetsCntrValuesEx>& storedRows);
  ~CKXFixedAssetValues() override;

  HRESULT computeAssetValue(const std::string& fisYear, long dprArID, const CNQDateTime& keyDate,
                            const CNQDateTime& keyDate2, const CNQDateTime& rangeStart,
                            const CNQDateTime& rangeEnd);
  HRESULT refresh();
  // The stored plan holds every posting of its year. With a source given here, a whole year
  // whose area has line items posted after the second key date takes its plan from the source
  // for the postings up to that date, so that the depreciation at the key date is that of the
  // values it goes with (a later acquisition whose depreciation starts before the key date
  // adds none).
  void SetPlanUpTo(KXPlanUpTo source);
  // The asset's line items as read already: the next computations select theirs from these
  // instead of reading them (null reads them again). The caller keeps them current.
  void UseLineItems(std::shared_ptr<const CKXAssetLineItemRows> items);
  // The asset's stored plan by slice of the fiscal year as read already (its rows of every area
  // or of some): the next computations of that year take their plan from these rows instead of
  // reading it.
  void UsePlan(const std::string& fisYear, std::vector<CKXDeprValuesCntr> rows);
  HRESULT selectFisYear(const std::string& fisYear);
  HRESULT selectDeprArea(long dprArID);
  HRESULT selectKeyDate(const CNQDateTime& keyDate, const CNQDateTime& keyDate2);
  // Forgets the selection, so that the next computation loads and computes anew.
  void clearSelection();
  HRESULT loadYearValues(const std::string& asset);
  HRESULT loadTransactions(const std::string& asset, const std::string& fisYear);
  HRESULT loadPlannedDepr(const std::string& asset, const std::string& fisYear);
  HRESULT calcValues();
  HRESULT calcValuesDeltaByPostings();
  HRESULT calcValuesDeltaByTransfers();
  HRESULT calcValuesDeltaByPlan();
  HRESULT calcValuesDeltaByPostedPlan(const CNQDateTime& rangeStart, const CNQDateTime& rangeEnd);

  const std::string& GetAssetNum() const { return asset_; }
  const std::string& GetSelectedFisYear() const { return fis_year_; }
  long GetSelectedDeprArea() const { return dpr_ar_id_; }
  const CNQDateTime& GetKeyDate() const { return key_date_; }
  const CNQDateTime& GetKeyDate2() const { return key_date2_; }

  const CNQCurrency& GetBeginAPC() const { return year_values_row_.GetAPC(); }
  const CNQCurrency& GetBeginQty() const { return year_values_row_.GetQty(); }
  const CNQCurrency& GetBeginOrDpAcc() const { return year_values_row_.GetOrDpAcc(); }
  const CNQCurrency& GetBeginUnDpAcc() const { return year_values_row_.GetUnDpAcc(); }
  // The year-values row of the year and area computed last (empty when there was none).
  const CKXFixedAssetsCntrValuesEx& GetYearValuesRow() const { return year_values_row_; }
  const CNQCurrency& GetBeginSpDpAcc() const { return spec_acc_begin_; }
  const CNQCurrency& GetRetirementOrDp() const { return range_.OrdDeprRetirement; }
  const CNQCurrency& GetRetirementUnDp() const { return range_.UnpDeprRetirement; }
  const CNQCurrency& GetPlanDeprOfYear() const { return range_.OrdDeprPlanned; }
  const CNQCurrency& GetOrdinaryDepr() const { return ord_depr_; }
  const CNQCurrency& GetUnplannedDepr() const { return range_.UnpDeprManual; }
  const CNQCurrency& GetOrdDeprOnAcquisition() const { return ord_on_acq_; }
  const CKXSpecialDepreciation& GetSpecialDeprByKey() const { return range_.SpecDepr; }
  // Per key at the key date: the year start's, and the changes before the range and in it.
  CKXSpecialDepreciation GetSpecialDeprAtKeyDate() const;
  // The changes in the range and before it.
  const KXAssetValueDeltas& GetRangeDeltas() const { return range_; }
  const KXAssetValueDeltas& GetBeforeRangeDeltas() const { return before_; }

 private:
  void ResetAccumulators();
  void UnloadYearSets();
  // The year-values row of the selected year and area: a stored row given, else read.
  HRESULT SelectedYearValues(CKXFixedAssetsCntrValuesEx& row);
  // Calls `visit` for each loaded item of the year posted on the asset or, with `transfer`,
  // received by it.
  void ForEachItem(bool transfer,
                   const std::function<void(const CKXTransactionLineItemCntr&)>& visit);
  // The changes an item posted on the date counts into: before the range, in it, or none.
  KXAssetValueDeltas* DeltasFor(const CNQDateTime& postDate);
  // False when the item is cancelled, of another area, or posted after the second key date;
  // notes the latter.
  bool Counts(const CKXTransactionLineItemCntr& item);
  // The posted plan of the selected year, read when a computation first needs it.
  HRESULT LoadPostedPlan();
  // Adds a row of the plan by slice to the year's planned depreciation up to the key date.
  void AddPlanRow(const CKXDeprValuesCntr& row, const std::string& basis);
  // The first day of the posting period of a period row without its own first day.
  CNQDateTime PeriodStartOf(const std::string& fisYear, const CNQDateTime& dateTo);
  // The whole-slice or prorated planned ordinary depreciation of a slice up to the key date.
  // By months in a calendar whose periods are not months, the slice's plan of the posting
  // periods that end by the key date, as the plan splits it.
  CNQCurrency PlannedUpToKeyDate(const CKXDeprValuesCntr& row, const std::string& basis);
  // The selected fiscal year's posting periods (null when the year is not found).
  const HmxUtilities::CboFisYear* PeriodYear(const std::string& fisYear);

  std::string asset_;
  std::string fis_year_;
  long dpr_ar_id_ = 0;
  CNQDateTime key_date_;
  CNQDateTime key_date2_;
  CKXFixedAssetsCntrValuesEx year_values_row_;
  KXAssetValueDeltas range_;
  CNQCurrency ord_on_acq_;
  CNQCurrency ord_depr_;
  CNQCurrency spec_acc_begin_;
  std::unique_ptr<CKXFixedAssetYearValues> year_values_;
  std::vector<CKXFixedAssetsCntrValuesEx> stored_rows_;
  std::unique_ptr<CKXTransactionLineItems> own_items_;
  std::unique_ptr<CKXTransactionLineItems> transfer_items_;
  // Given line items, and the year's items selected from them (posted, received).
  std::shared_ptr<const CKXAssetLineItemRows> given_items_;
  std::vector<CKXTransactionLineItemCntr> given_own_;
  std::vector<CKXTransactionLineItemCntr> given_transfer_;
  bool given_selected_ = false;
  std::unique_ptr<CKXDeprValuesPlan> plan_;
  // A given plan and its fiscal year.
  std::optional<std::string> given_plan_year_;
  std::vector<CKXDeprValuesCntr> given_plan_;
  std::unique_ptr<CKXDeprValuesPosted> posted_;
  CNQDateTime range_start_;
  CNQDateTime range_end_;
  // First and last day of the selected fiscal year.
  CNQDateTime year_start_;
  CNQDateTime year_end_;
  KXAssetValueDeltas before_;
  std::shared_ptr<HmxUtilities::CboFisYear> period_year_;
  KXPlanUpTo plan_up_to_;
  // An item of the area was left out as posted after the second key date.
  bool later_items_ = false;
};

class CKXFixedAssetCalculatorExtended : public CKXFixedAssetCalculator {
 public:
  // Throws std::invalid_argument for an empty asset number (see CKXFixedAssetValues).
  CKXFixedAssetCalculatorExtended(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                  const std::string& asset);
  // See CKXFixedAssetValues: the asset's year-values rows as stored, read already.
  CKXFixedAssetCalculatorExtended(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                  const std::string& asset,
                                  const std::vector<CKXFixedAssetsCntrValuesEx>& storedRows);
  ~CKXFixedAssetCalculatorExtended() override;

  // 0 on success (also for an asset without year values of the year: all zero); negative on
  // failure, the matrix then unchanged and the selection forgotten.
  HRESULT computeAssetValue(const std::string& fisYear, long dprArID, const CNQDateTime& keyDate,
                            const CNQDateTime& keyDate2, const CNQDateTime& rangeStart,
                            const CNQDateTime& rangeEnd);
  // Reloads the asset and computes the last year, area and key dates over the whole year.
  HRESULT refresh();
  // See CKXFixedAssetValues::SetPlanUpTo; the next computation computes anew.
  void SetPlanUpTo(KXPlanUpTo source);
  // See CKXFixedAssetValues::UseLineItems.
  void UseLineItems(std::shared_ptr<const CKXAssetLineItemRows> items);
  // See CKXFixedAssetValues::UsePlan.
  void UsePlan(const std::string& fisYear, std::vector<CKXDeprValuesCntr> rows);
  HRESULT doCompute();

  std::string GetAssetNum() const;
  const CNQCurrency& GetBeginOrDpAcc() const;
  const CNQCurrency& GetBeginUnDpAcc() const;
  const CNQCurrency& GetBeginSpDpAcc() const;
  const CNQCurrency& GetRetirementOrDp() const;
  const CNQCurrency& GetRetirementUnDp() const;
  const CNQCurrency& GetOrdinaryDepr() const;
  const CNQCurrency& GetPlanDeprOfYear() const;
  const CNQCurrency& GetUnplannedDepr() const;
  const CKXSpecialDepreciation& GetSpecialDeprByKey() const;
  // See CKXFixedAssetValues::GetSpecialDeprAtKeyDate.
  CKXSpecialDepreciation GetSpecialDeprAtKeyDate() const;
  CNQCurrency GetSpecialDepr() const;
  // The key the asset's special depreciation is kept under: the range's first, else the
  // year start's; what a document moves of it is stored under this key.
  std::string GetSpecialDeprKey() const;
  // The year-values row the last successful computation started from.
  const CKXFixedAssetsCntrValuesEx& GetYearValuesRow() const;

 private:
  std::unique_ptr<CKXFixedAssetValues> values_;
};
