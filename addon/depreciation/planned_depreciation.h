// The stored plan by time slice (@KX_ODPVN): one row per slice of an asset's plan in an area
// (unique: asset, area, first day), its collection over one asset and fiscal year, and the
// business object through which it is read and written.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "addon/base/field_list.h"
#include "framework/business_object.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "framework/persistent_collection_cache.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

class CKXDeprValuesCntr : public Persistence::CNQValueContainer {
 public:
  CKXDeprValuesCntr() = default;
  ~CKXDeprValuesCntr() override = default;

  // Texts empty, area 0, dates 0, amounts 0.
  void Clear() { *this = CKXDeprValuesCntr(); }
  void Assign(const CKXDeprValuesCntr& other) { *this = other; }

  std::string GetAsstNum() const { return asst_num_; }
  void SetAsstNum(const std::string& value) { asst_num_ = value; }
  long GetDprArID() const { return dpr_ar_id_; }
  void SetDprArID(long value) { dpr_ar_id_ = value; }
  CNQDateTime GetRefFrom() const { return ref_from_; }
  void SetRefFrom(const CNQDateTime& value) { ref_from_ = value; }
  CNQDateTime GetRefTo() const { return ref_to_; }
  void SetRefTo(const CNQDateTime& value) { ref_to_ = value; }
  std::string GetFisYear() const { return fis_year_; }
  void SetFisYear(const std::string& value) { fis_year_ = value; }
  std::string GetPrftCntr() const { return prft_cntr_; }
  void SetPrftCntr(const std::string& value) { prft_cntr_ = value; }
  std::string GetProject() const { return project_; }
  void SetProject(const std::string& value) { project_ = value; }
  CNQCurrency GetOrDpPlan() const { return or_dp_plan_; }
  void SetOrDpPlan(const CNQCurrency& value) { or_dp_plan_ = value; }
  std::string GetSpDpKey() const { return sp_dp_key_; }
  void SetSpDpKey(const std::string& value) { sp_dp_key_ = value; }
  CNQCurrency GetSpDpPlan() const { return sp_dp_plan_; }
  void SetSpDpPlan(const CNQCurrency& value) { sp_dp_plan_ = value; }

 private:
  std::string asst_num_;
  long dpr_ar_id_ = 0;
  CNQDateTime ref_from_;
  CNQDateTime ref_to_;
  std::string fis_year_;
  std::string prft_cntr_;
  std::string project_;
  CNQCurrency or_dp_plan_;
  std::string sp_dp_key_;
  CNQCurrency sp_dp_plan_;
};

// The plan rows of one asset and fiscal year, in key order (area, first day).
class CKXDeprValuesPCol
    : public TKXFieldListPCol<CKXDeprValuesCntr, Persistence::CNQPersistentCollection_CacheBased> {
 public:
  // Throws _com_error(E_INVALIDARG) for an empty asset number or fiscal year.
  CKXDeprValuesPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asset,
                    const std::string& fisYear);
  ~CKXDeprValuesPCol() override;

  KXFieldList<CKXDeprValuesCntr> Fields() const override;
  void ContainerToInsertRow(const Persistence::CNQValueContainer& container,
                            TyInsertRow& row) override;

  using CNQPersistentCollection::Add;
  using CNQPersistentCollection::Update;
  // Clears the row, then reads the row of the collection's asset, the area and first day.
  bool FindByKey(long dprArID, const CNQDateTime& refFrom, CKXDeprValuesCntr& row);
  HRESULT Add(const CKXDeprValuesCntr& row);
  HRESULT Update(const CKXDeprValuesCntr& row);
  // Removes the plan of the asset's area in the fiscal year; the number of rows removed.
  long RemoveByFieldValues(const std::string& asset, const std::string& fisYear, long dprArID);
  // Removes the slice of the collection's asset, the area and first day (none is no error).
  long RemoveByKey(long dprArID, const CNQDateTime& refFrom);

 private:
  Persistence::TyFieldValues KeyOf(long dprArID, const CNQDateTime& refFrom) const;

  std::string asset_;
  std::string fis_year_;
};

class CKXDeprValuesPlan : public Persistence::CNQBusinessObjectBrowser {
 public:
  // Throws E_INVALIDARG (empty asset or year) or E_OUTOFMEMORY.
  CKXDeprValuesPlan(const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asset,
                    const std::string& fisYear);
  ~CKXDeprValuesPlan() override;

  void GetData(CKXDeprValuesCntr& row) const;
  HRESULT SetData(const CKXDeprValuesCntr& row);
  // The row becomes current; E_FAIL and a cleared current row when there is none.
  HRESULT Goto(long dprArID, const CNQDateTime& refFrom);
  using CNQBusinessObjectBrowser::Refresh;
  // Each in a transaction of its own; with refresh, re-read and position on the written row.
  HRESULT Add(bool refresh);
  HRESULT Update(bool refresh);
  // Adds the rows in one transaction; the first that fails rolls them all back. The current
  // row is left as it was.
  HRESULT AddRows(const std::vector<CKXDeprValuesCntr>& rows);
  HRESULT Remove(const std::string& asset, const std::string& fisYear, long dprArID, bool refresh);
  // Removes the slice of the area and first day; the current row is left as it was.
  HRESULT RemoveSlice(long dprArID, const CNQDateTime& refFrom);

  CKXDeprValuesCntr& GetCntr() const;
  std::string GetAsstNum() const { return GetCntr().GetAsstNum(); }
  long GetDprArID() const { return GetCntr().GetDprArID(); }
  CNQDateTime GetRefFrom() const { return GetCntr().GetRefFrom(); }
  CNQDateTime GetRefTo() const { return GetCntr().GetRefTo(); }
  std::string GetFisYear() const { return GetCntr().GetFisYear(); }
  std::string GetPrftCntr() const { return GetCntr().GetPrftCntr(); }
  std::string GetProject() const { return GetCntr().GetProject(); }
  CNQCurrency GetOrDpPlan() const { return GetCntr().GetOrDpPlan(); }
  std::string GetSpDpKey() const { return GetCntr().GetSpDpKey(); }
  CNQCurrency GetSpDpPlan() const { return GetCntr().GetSpDpPlan(); }

 private:
  CKXDeprValuesPCol& PCol() const;
  // After a successful write with refresh: re-read, then Goto of the row's key.
  void RefreshAndGoto(long dprArID, const CNQDateTime& refFrom);

  std::string asset_;
  std::string fis_year_;
};
