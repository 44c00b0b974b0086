// An asset's depreciation per posting period of a fiscal year in one area: planned and posted
// ordinary and special depreciation and the manual depreciation of each period; and, for a
// retirement, the depreciation of the retirement year not yet posted up to a date, and the
// year's planned depreciation by period with the manual depreciation items.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "addon/assets/transaction_line_items.h"
#include "addon/depreciation/depr_amounts_by_key.h"
#include "addon/depreciation/depr_value_set.h"
#include "framework/business_object.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "platform/hresult.h"

class CKXDeprValuesPlan;
class CKXDeprValuesPosted;
namespace HmxUtilities {
class CboFisYear;
}

// The values of one posting period.
class CKXDeprValuesPeriod {
 public:
  // Empty texts, area and period -1.
  CKXDeprValuesPeriod() = default;
  CKXDeprValuesPeriod(std::string asset, std::string fisYear, long dprArID, long period);
  CKXDeprValuesPeriod(const CKXDeprValuesPeriod&) = default;
  CKXDeprValuesPeriod& operator=(const CKXDeprValuesPeriod&) = default;
  virtual ~CKXDeprValuesPeriod() = default;

  // The five amounts 0, no time ranges.
  void Reset();

  const std::string& GetAsstNum() const { return asset_; }
  const std::string& GetFisYear() const { return fis_year_; }
  long GetDprArID() const { return dpr_ar_id_; }
  long GetPeriod() const { return period_; }
  const CNQCurrency& GetOrdDeprPlan() const { return ord_plan_; }
  const CNQCurrency& GetSpecDeprPlan() const { return spec_plan_; }
  const CNQCurrency& GetOrdDeprPosted() const { return ord_posted_; }
  const CNQCurrency& GetSpecDeprPosted() const { return spec_posted_; }
  // The manual depreciation of the period (ordinary, unplanned and special).
  const CNQCurrency& GetSpecAmount() const { return manual_; }
  int GetTimeRangeCount() const { return ranges_.GetSize(); }
  const DeprValueArray& GetTimeRanges() const { return ranges_; }

  void AddOrdDeprPlan(const CNQCurrency& v) { ord_plan_ += v; }
  void AddSpecDeprPlan(const CNQCurrency& v) { spec_plan_ += v; }
  void AddOrdDeprPosted(const CNQCurrency& v) { ord_posted_ += v; }
  void AddSpecDeprPosted(const CNQCurrency& v) { spec_posted_ += v; }
  void AddSpecAmount(const CNQCurrency& v) { manual_ += v; }
  void AddTimeRange(const CKXDeprValueInTimeRange& range) { ranges_.Add(range); }

 private:
  std::string asset_;
  std::string fis_year_;
  long dpr_ar_id_ = -1;
  long period_ = -1;
  CNQCurrency ord_plan_;
  CNQCurrency spec_plan_;
  CNQCurrency ord_posted_;
  CNQCurrency spec_posted_;
  CNQCurrency manual_;
  DeprValueArray ranges_;
};

// Amounts by the position of a period in the fiscal year (0, 1, ...).
using KXAmountsByPeriod = std::map<long, CNQCurrency>;
using KXLineItemList = std::vector<CKXTransactionLineItemCntr>;

class CKXFixedAssetDeprValuesBP : public Persistence::CNQBusinessObject {
 public:
  // Throws std::invalid_argument("No asset number specified!") for an empty asset number.
  CKXFixedAssetDeprValuesBP(const ICompanyPtr& company, const std::string& asset);
  ~CKXFixedAssetDeprValuesBP() override;

  // Every period of the year with all five amounts.
  HRESULT computeAssetValue(const std::string& fisYear, long dprArID);
  // Only periods with stored period rows, with their planned amounts and time ranges.
  HRESULT computeAssetDeprPlanValue(const std::string& fisYear, long dprArID);
  HRESULT refresh();

  const std::string& GetAssetNum() const { return asset_; }
  int GetPeriodCount() const { return static_cast<int>(periods_.size()); }
  // A copy of the entry at the position; false and a reset target outside the map.
  bool GetPeriodValues(int position, CKXDeprValuesPeriod& target) const;
  // The planned but not posted depreciation of the year up to the date; 1 on failure.
  HRESULT GetPostedDeprValues(const HmxUtilities::CboFisYear& fisYear, const CNQDateTime& date,
                              long dprArID, CNQCurrency& ordinary, CNQCurrency& special);
  // The planned depreciation by period up to the date's period, the year's manual items
  // (410, 420) and the time ranges of periods split into several; 1 on failure.
  HRESULT getDeprInRetrYear(const HmxUtilities::CboFisYear& fisYear, const CNQDateTime& date,
                            long dprArID, KXAmountsByPeriod& ordinary, KXAmountsByPeriod& special,
                            KXLineItemList& items410, KXLineItemList& items420,
                            DeprAmountsByKey& rangesByKey);

  // Steps.
  HRESULT selectFisYear(const std::string& fisYear);
  HRESULT selectDeprArea(long dprArID);
  HRESULT loadAll();
  HRESULT loadTransactions();
  HRESULT loadPlannedDepr();
  HRESULT loadPostedPlannedDepr();
  HRESULT GetPlannedDeprValues(const HmxUtilities::CboFisYear& fisYear, CKXDeprValueSet& slices);
  HRESULT GetAndSplitPlannedDeprValues(const HmxUtilities::CboFisYear& fisYear);
  HRESULT calcValues(const HmxUtilities::CboFisYear& fisYear);
  HRESULT calcValuesDeltaByPostings();
  HRESULT calcValuesDeltaByTransfers();
  HRESULT calcValuesDeltaByPlan(bool withTimeRanges);
  HRESULT calcValuesDeltaByPostedPlan();

  // The plan of the selected year split into posting periods (all areas).
  const CKXDeprValueSet& GetPeriodPlan() const { return period_plan_; }

 private:
  // Steps 1 to 4 of both computations.
  HRESULT Prepare(const std::string& fisYear, long dprArID);
  // The entry of the period, made when the map has none.
  CKXDeprValuesPeriod& EntryOf(long period);

  std::string asset_;
  std::string fis_year_;
  long dpr_ar_id_ = 0;
  CKXDeprValueSet period_plan_;
  std::vector<std::unique_ptr<CKXDeprValuesPeriod>> periods_;
  std::unique_ptr<CKXTransactionLineItems> own_items_;
  std::unique_ptr<CKXTransactionLineItems> transfer_items_;
  std::unique_ptr<CKXDeprValuesPlan> plan_;
  std::unique_ptr<CKXDeprValuesPosted> posted_;
};
