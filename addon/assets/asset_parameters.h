// Evaluation parameters of an asset (@KX_OAMD2): one row per asset, fiscal year and
// depreciation area, with the change state the asset object records when a row is changed.
#pragma once

#include <memory>
#include <string>

#include "addon/assets/asset_year_rows.h"
#include "addon/base/field_list.h"
#include "framework/date_time.h"
#include "framework/persistent_collection_cache.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

class CKXFixedAssetsCntrParams : public Persistence::CNQValueContainer {
 public:
  CKXFixedAssetsCntrParams() = default;

  // Texts empty, numbers 0, no start date.
  void Clear() { CKXFixedAssetsCntrParams::operator=(CKXFixedAssetsCntrParams()); }
  void Assign(const CKXFixedAssetsCntrParams& other) { CKXFixedAssetsCntrParams::operator=(other); }

  std::string GetAsstNum() const { return asst_num_; }
  void SetAsstNum(const std::string& value) { asst_num_ = value; }
  const std::string& GetFisYear() const { return fis_year_; }
  void SetFisYear(const std::string& value) { fis_year_ = value; }
  long GetDprArID() const { return dpr_ar_id_; }
  void SetDprArID(long value) { dpr_ar_id_ = value; }
  CNQDateTime GetDprDate() const { return dpr_date_; }
  void SetDprDate(const CNQDateTime& value) { dpr_date_ = value; }
  long GetUseLife() const { return use_life_; }
  void SetUseLife(long value) { use_life_ = value; }
  long GetRemLife() const { return rem_life_; }
  void SetRemLife(long value) { rem_life_ = value; }
  std::string GetDprTypID() const { return dpr_typ_id_; }
  void SetDprTypID(const std::string& value) { dpr_typ_id_ = value; }
  std::string GetDprTypCa() const { return dpr_typ_ca_; }
  void SetDprTypCa(const std::string& value) { dpr_typ_ca_ = value; }
  long GetUseLifeC() const { return use_life_c_; }
  void SetUseLifeC(long value) { use_life_c_ = value; }

 private:
  std::string asst_num_;
  std::string fis_year_;
  long dpr_ar_id_ = 0;
  CNQDateTime dpr_date_;
  long use_life_ = 0;
  long rem_life_ = 0;
  std::string dpr_typ_id_;
  std::string dpr_typ_ca_;
  long use_life_c_ = 0;
};

// A parameter row with the state of its last change: the previous values and which of start
// date, useful life and depreciation type changed.
class CKXFixedAssetsCntrParamsEx : public CKXFixedAssetsCntrParams {
 public:
  CKXFixedAssetsCntrParamsEx() = default;

  void Clear() { *this = CKXFixedAssetsCntrParamsEx(); }
  using CKXFixedAssetsCntrParams::Assign;
  void Assign(const CKXFixedAssetsCntrParamsEx& other) { *this = other; }

  CNQDateTime GetPrevDprDate() const { return prev_dpr_date_; }
  void SetPrevDprDate(const CNQDateTime& value) { prev_dpr_date_ = value; }
  long GetPrevUseLife() const { return prev_use_life_; }
  void SetPrevUseLife(long value) { prev_use_life_ = value; }
  long GetPrevRemLife() const { return prev_rem_life_; }
  void SetPrevRemLife(long value) { prev_rem_life_ = value; }
  std::string GetPrevDprTypID() const { return prev_dpr_typ_id_; }
  void SetPrevDprTypID(const std::string& value) { prev_dpr_typ_id_ = value; }
  bool GetDprDateChanged() const { return dpr_date_changed_; }
  void SetDprDateChanged(bool value) { dpr_date_changed_ = value; }
  bool GetUseLifeChanged() const { return use_life_changed_; }
  void SetUseLifeChanged(bool value) { use_life_changed_ = value; }
  bool GetDprTypChanged() const { return dpr_typ_changed_; }
  void SetDprTypChanged(bool value) { dpr_typ_changed_ = value; }

 private:
  CNQDateTime prev_dpr_date_;
  long prev_use_life_ = 0;
  long prev_rem_life_ = 0;
  std::string prev_dpr_typ_id_;
  bool dpr_date_changed_ = false;
  bool use_life_changed_ = false;
  bool dpr_typ_changed_ = false;
};

// Takes a changed row into the row held for its year and area, recording what changed: a new
// start date (an empty one keeps the held date), remaining and useful life (a new useful life
// recomputes a remaining life not given; `hasPostings`: the asset has values), type.
void KXMergeParamsRow(CKXFixedAssetsCntrParamsEx& held, const CKXFixedAssetsCntrParams& row,
                      bool hasPostings);
// The columns of a stored parameter row, in the order the field list reads them.
KXFieldList<CKXFixedAssetsCntrParams> KXParamsFields();

// The parameter rows of one asset; keys are (its asset number, fiscal year, area).
class CKXFixedAssetsPColParams
    : public TKXFieldListPCol<CKXFixedAssetsCntrParams,
                              Persistence::CNQPersistentCollection_CacheBased> {
 public:
  CKXFixedAssetsPColParams(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                           const std::string& asset, bool load = false);
  ~CKXFixedAssetsPColParams() override;

  KXFieldList<CKXFixedAssetsCntrParams> Fields() const override;
  // The written columns in the list's order, without a field map per row.
  void ContainerToInsertRow(const Persistence::CNQValueContainer& container,
                            TyInsertRow& row) override;

  using CNQPersistentCollection::Add;
  using CNQPersistentCollection::Exists;
  using CNQPersistentCollection::Update;
  // Clears the row; true and the row when stored.
  bool FindByKey(const std::string& fisYear, long dprArID, CKXFixedAssetsCntrParams& row);
  HRESULT Update(const CKXFixedAssetsCntrParams& row);
  long RemoveAll(const std::string& asset);
  bool Exists(const std::string& asset, const std::string& fisYear, long dprArID);
  // Whether any asset has a row of the depreciation type.
  bool ExistsDprTypID(const std::string& dprTypID);

 private:
  std::string asset_;
};

// All parameter rows of one asset by fiscal year and area (see asset_year_rows.h).
class CKXFixedAssetParams
    : public CKXAssetYearRows<CKXFixedAssetsCntrParamsEx, CKXFixedAssetsPColParams> {
 public:
  // Loads the asset's rows (for writing back, or for reading only); throws
  // _com_error(E_UNEXPECTED) when they cannot be read.
  CKXFixedAssetParams(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                      const std::string& asset, KXYearRowsUse use = KXYearRowsUse::kWrite);
  ~CKXFixedAssetParams() override;

  // Rows of the year; an empty year means the last one.
  long getParamsCount(const std::string& fisYear) const;
  bool hasFiscalYear(const std::string& fisYear) const { return HasYear(fisYear); }
  HRESULT getLastFiscalYear(std::string& fisYear) const;
  HRESULT getParamsByIndex(const std::string& fisYear, long index,
                           CKXFixedAssetsCntrParamsEx& row) const;
  HRESULT getParams(const std::string& fisYear, long dprArID,
                    CKXFixedAssetsCntrParamsEx& row) const;
  // Puts a copy of the row (change state included) under its year and area.
  HRESULT setParams(const CKXFixedAssetsCntrParamsEx& row);
  HRESULT initCopyOfParams(const std::string& sourceYear, const std::string& targetYear);
  // The target year as new rows of a new asset: areas, lives and types kept, the rest empty.
  HRESULT initCopyOfParams(const std::string& targetYear);
  // Start dates cleared, remaining life = useful life, calculation type = type; every year
  // written.
  HRESULT resetParams();
  // Writes the year's rows (add or update) under the asset (empty: the cache's own).
  HRESULT Update(const std::string& fisYear, const std::string& asset,
                 KXWriteLevel level = KXWriteLevel::kOwn,
                 KXYearRowsStored stored = KXYearRowsStored::kMaybe);
  // Update with KXYearRowsStored::kNone of several assets' rows, in the caller's level: added
  // together (all or none).
  static HRESULT AddYearOfAll(const std::vector<CKXFixedAssetParams*>& all,
                              const std::string& fisYear);
  HRESULT DeleteAll(const std::string& asset);
  void logParams() const;
};
