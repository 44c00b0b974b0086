// The plan and the posted depreciation by posting period (@KX_ODPV): one row per asset, fiscal
// year, area and period; its collection over one asset and year (or one area of it), and the
// business object through which it is read and written. Every amount of a row is held rounded
// to 2 decimals.
#pragma once

#include <functional>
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

class CKXDeprValuesPostedCntr : public Persistence::CNQValueContainer {
 public:
  CKXDeprValuesPostedCntr() = default;
  ~CKXDeprValuesPostedCntr() override = default;

  void Clear() { *this = CKXDeprValuesPostedCntr(); }
  void Assign(const CKXDeprValuesPostedCntr& other);

  std::string GetAsstNum() const { return asst_num_; }
  void SetAsstNum(const std::string& value) { asst_num_ = value; }
  std::string GetFisYear() const { return fis_year_; }
  void SetFisYear(const std::string& value) { fis_year_ = value; }
  long GetDprArID() const { return dpr_ar_id_; }
  void SetDprArID(long value) { dpr_ar_id_ = value; }
  long GetPeriod() const { return period_; }
  void SetPeriod(long value) { period_ = value; }
  CNQDateTime GetDateTo() const { return date_to_; }
  void SetDateTo(const CNQDateTime& value) { date_to_ = value; }
  CNQCurrency GetOrDpPlan() const { return or_dp_plan_; }
  void SetOrDpPlan(const CNQCurrency& value) { or_dp_plan_ = value.Rounded(2); }
  CNQCurrency GetOrDpArd() const { return or_dp_ard_; }
  void SetOrDpArd(const CNQCurrency& value) { or_dp_ard_ = value.Rounded(2); }
  CNQCurrency GetOrDpAct() const { return or_dp_act_; }
  void SetOrDpAct(const CNQCurrency& value) { or_dp_act_ = value.Rounded(2); }
  std::string GetSpDpKey() const { return sp_dp_key_; }
  void SetSpDpKey(const std::string& value) { sp_dp_key_ = value; }
  CNQCurrency GetSpDpPlan() const { return sp_dp_plan_; }
  void SetSpDpPlan(const CNQCurrency& value) { sp_dp_plan_ = value.Rounded(2); }
  CNQCurrency GetSpDpArd() const { return sp_dp_ard_; }
  void SetSpDpArd(const CNQCurrency& value) { sp_dp_ard_ = value.Rounded(2); }
  CNQCurrency GetSpDpAct() const { return sp_dp_act_; }
  void SetSpDpAct(const CNQCurrency& value) { sp_dp_act_ = value.Rounded(2); }
  std::string GetPrftCntr() const { return prft_cntr_; }
  void SetPrftCntr(const std::string& value) { prft_cntr_ = value; }
  std::string GetProject() const { return project_; }
  void SetProject(const std::string& value) { project_ = value; }
  CNQDateTime GetDateFrom() const { return date_from_; }
  void SetDateFrom(const CNQDateTime& value) { date_from_ = value; }

 private:
  std::string asst_num_;
  std::string fis_year_;
  long dpr_ar_id_ = 0;
  long period_ = 0;
  CNQDateTime date_to_;
  CNQCurrency or_dp_plan_;
  CNQCurrency or_dp_ard_;
  CNQCurrency or_dp_act_;
  std::string sp_dp_key_;
  CNQCurrency sp_dp_plan_;
  CNQCurrency sp_dp_ard_;
  CNQCurrency sp_dp_act_;
  std::string prft_cntr_;
  std::string project_;
  CNQDateTime date_from_;
};

// The period rows of one asset and fiscal year (all areas), or of one area of it; in key order
// (year, area, period).
class CKXDeprValuesPostedPCol
    : public TKXFieldListPCol<CKXDeprValuesPostedCntr,
                              Persistence::CNQPersistentCollection_CacheBased> {
 public:
  // Throw _com_error(E_INVALIDARG) for an empty asset number or fiscal year.
  CKXDeprValuesPostedPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                          const std::string& asset, const std::string& fisYear);
  CKXDeprValuesPostedPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                          const std::string& asset, const std::string& fisYear, long dprArID);
  ~CKXDeprValuesPostedPCol() override;

  KXFieldList<CKXDeprValuesPostedCntr> Fields() const override;
  void ContainerToInsertRow(const Persistence::CNQValueContainer& container,
                            TyInsertRow& row) override;

  using CNQPersistentCollection::Add;
  using CNQPersistentCollection::Update;
  // Clears the row, then reads the row of the collection's asset and year, area and period.
  bool FindByKey(long dprArID, long period, CKXDeprValuesPostedCntr& row);
  HRESULT Add(const CKXDeprValuesPostedCntr& row);
  HRESULT Update(const CKXDeprValuesPostedCntr& row);

 private:
  void Open(const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  Persistence::TyFieldValues KeyOf(long dprArID, long period) const;

  std::string asset_;
  std::string fis_year_;
};

class CKXDeprValuesPosted : public Persistence::CNQBusinessObjectBrowser {
 public:
  // Throw E_INVALIDARG (empty asset or year) or E_OUTOFMEMORY.
  CKXDeprValuesPosted(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                      const std::string& asset, const std::string& fisYear);
  CKXDeprValuesPosted(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                      const std::string& asset, const std::string& fisYear, long dprArID);
  ~CKXDeprValuesPosted() override;

  void GetData(CKXDeprValuesPostedCntr& row) const;
  HRESULT SetData(const CKXDeprValuesPostedCntr& row);
  // The row becomes current; E_FAIL and a cleared current row when there is none.
  HRESULT Goto(long dprArID, long period);
  using CNQBusinessObjectBrowser::Refresh;
  // Each in a transaction of its own; with refresh, re-read and position on the written row.
  HRESULT Add(bool refresh);
  HRESULT Update(bool refresh);
  // Adds the rows in one transaction; the first that fails rolls them all back. The current
  // row is left as it was.
  HRESULT AddRows(const std::vector<CKXDeprValuesPostedCntr>& rows);

  CKXDeprValuesPostedCntr& GetCntr() const;
  std::string GetAsstNum() const { return GetCntr().GetAsstNum(); }
  std::string GetFisYear() const { return GetCntr().GetFisYear(); }
  long GetDprArID() const { return GetCntr().GetDprArID(); }
  long GetPeriod() const { return GetCntr().GetPeriod(); }
  CNQDateTime GetDateFrom() const { return GetCntr().GetDateFrom(); }
  CNQDateTime GetDateTo() const { return GetCntr().GetDateTo(); }
  CNQCurrency GetOrDpPlan() const { return GetCntr().GetOrDpPlan(); }
  CNQCurrency GetOrDpArd() const { return GetCntr().GetOrDpArd(); }
  CNQCurrency GetOrDpAct() const { return GetCntr().GetOrDpAct(); }
  std::string GetSpDpKey() const { return GetCntr().GetSpDpKey(); }
  CNQCurrency GetSpDpPlan() const { return GetCntr().GetSpDpPlan(); }
  CNQCurrency GetSpDpArd() const { return GetCntr().GetSpDpArd(); }
  CNQCurrency GetSpDpAct() const { return GetCntr().GetSpDpAct(); }
  std::string GetPrftCntr() const { return GetCntr().GetPrftCntr(); }
  std::string GetProject() const { return GetCntr().GetProject(); }

 private:
  void Attach(const std::function<std::unique_ptr<CKXDeprValuesPostedPCol>()>& makeCollection);
  CKXDeprValuesPostedPCol& PCol() const;
  HRESULT Write(const char* scopeName, bool refresh,
                const std::function<HRESULT(const CKXDeprValuesPostedCntr&)>& operation);
};
