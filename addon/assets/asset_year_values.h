// Year values of an asset (@KX_OAMD3): the accumulated values at the start of each fiscal year
// per depreciation area, with the state the asset object and the calculation carry with a row.
#pragma once

#include <memory>
#include <string>

#include "addon/assets/asset_year_rows.h"
#include "addon/base/field_list.h"
#include "framework/currency.h"
#include "framework/persistent_collection_cache.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

class CKXFixedAssetsCntrValues : public Persistence::CNQValueContainer {
 public:
  CKXFixedAssetsCntrValues() = default;

  // Texts empty, area 0, amounts 0.
  void Clear() { CKXFixedAssetsCntrValues::operator=(CKXFixedAssetsCntrValues()); }
  void Assign(const CKXFixedAssetsCntrValues& other) { CKXFixedAssetsCntrValues::operator=(other); }

  std::string GetAsstNum() const { return asst_num_; }
  void SetAsstNum(const std::string& value) { asst_num_ = value; }
  const std::string& GetFisYear() const { return fis_year_; }
  void SetFisYear(const std::string& value) { fis_year_ = value; }
  long GetDprArID() const { return dpr_ar_id_; }
  void SetDprArID(long value) { dpr_ar_id_ = value; }
  const CNQCurrency& GetAPC() const { return apc_; }
  void SetAPC(const CNQCurrency& value) { apc_ = value; }
  const CNQCurrency& GetAPCHist() const { return apc_hist_; }
  void SetAPCHist(const CNQCurrency& value) { apc_hist_ = value; }
  const CNQCurrency& GetAPCAlt() const { return apc_alt_; }
  void SetAPCAlt(const CNQCurrency& value) { apc_alt_ = value; }
  const CNQCurrency& GetQty() const { return qty_; }
  void SetQty(const CNQCurrency& value) { qty_ = value; }
  const CNQCurrency& GetOrDpAcc() const { return or_dp_acc_; }
  void SetOrDpAcc(const CNQCurrency& value) { or_dp_acc_ = value; }
  const CNQCurrency& GetUnDpAcc() const { return un_dp_acc_; }
  void SetUnDpAcc(const CNQCurrency& value) { un_dp_acc_ = value; }
  std::string GetSpDpKey1() const { return sp_dp_key1_; }
  void SetSpDpKey1(const std::string& value) { sp_dp_key1_ = value; }
  const CNQCurrency& GetSpDpAcc1() const { return sp_dp_acc1_; }
  void SetSpDpAcc1(const CNQCurrency& value) { sp_dp_acc1_ = value; }
  std::string GetSpDpKey2() const { return sp_dp_key2_; }
  void SetSpDpKey2(const std::string& value) { sp_dp_key2_ = value; }
  const CNQCurrency& GetSpDpAcc2() const { return sp_dp_acc2_; }
  void SetSpDpAcc2(const CNQCurrency& value) { sp_dp_acc2_ = value; }
  std::string GetSpDpKey3() const { return sp_dp_key3_; }
  void SetSpDpKey3(const std::string& value) { sp_dp_key3_ = value; }
  const CNQCurrency& GetSpDpAcc3() const { return sp_dp_acc3_; }
  void SetSpDpAcc3(const CNQCurrency& value) { sp_dp_acc3_ = value; }
  const CNQCurrency& GetSalvageV() const { return salvage_v_; }
  void SetSalvageV(const CNQCurrency& value) { salvage_v_ = value; }

 private:
  std::string asst_num_;
  std::string fis_year_;
  long dpr_ar_id_ = 0;
  CNQCurrency apc_;
  CNQCurrency apc_hist_;
  CNQCurrency apc_alt_;
  CNQCurrency qty_;
  CNQCurrency or_dp_acc_;
  CNQCurrency un_dp_acc_;
  std::string sp_dp_key1_;
  CNQCurrency sp_dp_acc1_;
  std::string sp_dp_key2_;
  CNQCurrency sp_dp_acc2_;
  std::string sp_dp_key3_;
  CNQCurrency sp_dp_acc3_;
  CNQCurrency salvage_v_;
};

// A year-value row with the special-depreciation key the calculation sets (never stored), the
// previous salvage value and whether the salvage value or the row changed.
class CKXFixedAssetsCntrValuesEx : public CKXFixedAssetsCntrValues {
 public:
  CKXFixedAssetsCntrValuesEx() = default;

  void Clear() { *this = CKXFixedAssetsCntrValuesEx(); }
  using CKXFixedAssetsCntrValues::Assign;
  void Assign(const CKXFixedAssetsCntrValuesEx& other) { *this = other; }

  std::string GetSpDpKey() const { return sp_dp_key_; }
  void SetSpDpKey(const std::string& value) { sp_dp_key_ = value; }
  const CNQCurrency& GetPrevSalvageV() const { return prev_salvage_v_; }
  void SetPrevSalvageV(const CNQCurrency& value) { prev_salvage_v_ = value; }
  bool GetSalvageVChanged() const { return salvage_v_changed_; }
  void SetSalvageVChanged(bool value) { salvage_v_changed_ = value; }
  // 1 marks the row changed.
  int GetIsChanged() const { return is_changed_; }
  void SetIsChanged(int value) { is_changed_ = value; }

 private:
  std::string sp_dp_key_;
  CNQCurrency prev_salvage_v_;
  bool salvage_v_changed_ = false;
  int is_changed_ = 0;
};

// Takes a changed row's amounts and keys into the row held for its year and area and marks it
// changed; a new salvage value keeps the previous one.
void KXMergeYearValuesRow(CKXFixedAssetsCntrValuesEx& held, const CKXFixedAssetsCntrValues& row);
// The columns of a stored year-value row, in the order the field list reads them.
KXFieldList<CKXFixedAssetsCntrValues> KXYearValuesFields();

// The year-value rows of one asset; keys are (its asset number, fiscal year, area).
class CKXFixedAssetsPColValues
    : public TKXFieldListPCol<CKXFixedAssetsCntrValues,
                              Persistence::CNQPersistentCollection_CacheBased> {
 public:
  CKXFixedAssetsPColValues(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                           const std::string& asset);
  ~CKXFixedAssetsPColValues() override;

  KXFieldList<CKXFixedAssetsCntrValues> Fields() const override;
  // The written columns in the list's order, without a field map per row.
  void ContainerToInsertRow(const Persistence::CNQValueContainer& container,
                            TyInsertRow& row) override;

  using CNQPersistentCollection::Add;
  using CNQPersistentCollection::Exists;
  using CNQPersistentCollection::Update;
  bool FindByKey(const std::string& fisYear, long dprArID, CKXFixedAssetsCntrValues& row);
  HRESULT Update(const CKXFixedAssetsCntrValues& row);
  long RemoveAll(const std::string& asset);
  bool Exists(const std::string& asset, const std::string& fisYear, long dprArID);

 private:
  std::string asset_;
};

// All year-value rows of one asset by fiscal year and area (see asset_year_rows.h).
class CKXFixedAssetYearValues
    : public CKXAssetYearRows<CKXFixedAssetsCntrValuesEx, CKXFixedAssetsPColValues> {
 public:
  // Loads the asset's rows (for writing back, or for reading only); throws
  // _com_error(E_UNEXPECTED) when they cannot be read.
  CKXFixedAssetYearValues(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                          const std::string& asset, KXYearRowsUse use = KXYearRowsUse::kWrite);
  ~CKXFixedAssetYearValues() override;

  long getYearValuesCount(const std::string& fisYear) const;
  bool hasFiscalYear(const std::string& fisYear) const { return HasYear(fisYear); }
  HRESULT getLastFiscalYear(std::string& fisYear) const;
  HRESULT getYearValueByIndex(const std::string& fisYear, long index,
                              CKXFixedAssetsCntrValuesEx& row) const;
  HRESULT getYearValue(const std::string& fisYear, long dprArID,
                       CKXFixedAssetsCntrValuesEx& row) const;
  // The same, copying only the stored fields.
  HRESULT getYearValue(const std::string& fisYear, long dprArID,
                       CKXFixedAssetsCntrValues& row) const;
  HRESULT setYearValue(const CKXFixedAssetsCntrValuesEx& row);
  HRESULT initCopyOfYearValue(const std::string& sourceYear, const std::string& targetYear);
  // The target year as new rows of a new asset: area and historical APC kept, the rest empty.
  HRESULT initCopyOfYearValue(const std::string& targetYear);
  // APC and accumulated ordinary and unplanned depreciation 0; every year written.
  HRESULT resetValues();
  HRESULT Update(const std::string& fisYear, const std::string& asset,
                 KXWriteLevel level = KXWriteLevel::kOwn,
                 KXYearRowsStored stored = KXYearRowsStored::kMaybe);
  // Update with KXYearRowsStored::kNone of several assets' rows, in the caller's level: added
  // together (all or none).
  static HRESULT AddYearOfAll(const std::vector<CKXFixedAssetYearValues*>& all,
                              const std::string& fisYear);
  HRESULT DeleteAll(const std::string& asset);
  void logYearValues() const;
};
