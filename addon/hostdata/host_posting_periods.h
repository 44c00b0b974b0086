// The host's posting periods (OFPR, with the category definition of OACP): one period as a
// record, an SQL reader for one period or all periods of a fiscal year, and a collection over
// OFPR that the list of host fiscal years walks to find every category.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addon/base/field_list.h"
#include "framework/date_time.h"
#include "framework/persistent_collection.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

namespace HmxUtilities {

// One host posting period. A new record has empty texts, zero numbers and null dates.
class CboOFPR : public Persistence::CNQValueContainer {
 public:
  CboOFPR() = default;
  CboOFPR(const CboOFPR&) = default;
  CboOFPR& operator=(const CboOFPR&) = default;

  // Copies every field.
  void Assign(const CboOFPR& other) { *this = other; }

  long GetAbsEntry() const { return abs_entry_; }
  void SetAbsEntry(long value) { abs_entry_ = value; }
  std::string GetCode() const { return code_; }
  void SetCode(const std::string& value) { code_ = value; }
  std::string GetName() const { return name_; }
  void SetName(const std::string& value) { name_ = value; }
  std::string GetCategory() const { return category_; }
  void SetCategory(const std::string& value) { category_ = value; }
  long GetSubNum() const { return sub_num_; }
  void SetSubNum(long value) { sub_num_ = value; }
  std::string GetSubType() const { return sub_type_; }
  void SetSubType(const std::string& value) { sub_type_ = value; }
  long GetPeriodNum() const { return period_num_; }
  void SetPeriodNum(long value) { period_num_ = value; }
  CNQDateTime GetFRefDate() const { return f_ref_date_; }
  void SetFRefDate(const CNQDateTime& value) { f_ref_date_ = value; }
  CNQDateTime GetTRefDate() const { return t_ref_date_; }
  void SetTRefDate(const CNQDateTime& value) { t_ref_date_ = value; }
  CNQDateTime GetFDueDate() const { return f_due_date_; }
  void SetFDueDate(const CNQDateTime& value) { f_due_date_ = value; }
  CNQDateTime GetTDueDate() const { return t_due_date_; }
  void SetTDueDate(const CNQDateTime& value) { t_due_date_ = value; }
  // PeriodStat: "N" unlocked, "S" unlocked except sales, "C" closing, "Y" locked.
  std::string GetPeriodStat() const { return period_stat_; }
  void SetPeriodStat(const std::string& value) { period_stat_ = value; }
  bool IsLocked() const { return period_stat_ == "Y"; }

  // Days from the first to the last posting date, both counted.
  long GetDayCount() const { return t_ref_date_.GetDayCountFrom(f_ref_date_); }
  // First posting date <= date <= last posting date, compared with the time of day.
  bool ContainsDate(const CNQDateTime& date) const {
    return date >= f_ref_date_ && date <= t_ref_date_;
  }

 private:
  long abs_entry_ = 0;
  std::string code_;
  std::string name_;
  std::string category_;
  long sub_num_ = 0;
  std::string sub_type_;
  long period_num_ = 0;
  CNQDateTime f_ref_date_;
  CNQDateTime t_ref_date_;
  CNQDateTime f_due_date_;
  CNQDateTime t_due_date_;
  std::string period_stat_;
};

// The container of CHMXboFisYearsPCol.
class CHMXboFisYearsCntr : public CboOFPR {};

// The periods of one fiscal year: (SubNum, period) pairs in the order they were appended. A
// SubNum may occur twice; Find gives the first pair.
class TKXMapPeriods {
 public:
  void Append(long subNum, const CboOFPR& period) { entries_.emplace_back(subNum, period); }
  void Clear() { entries_.clear(); }
  bool IsEmpty() const { return entries_.empty(); }
  int GetCount() const { return static_cast<int>(entries_.size()); }
  long KeyAt(int index) const { return entries_[static_cast<std::size_t>(index)].first; }
  const CboOFPR& At(int index) const { return entries_[static_cast<std::size_t>(index)].second; }
  const CboOFPR& Front() const { return entries_.front().second; }
  const CboOFPR& Back() const { return entries_.back().second; }
  // The first period with the key, or null.
  const CboOFPR* Find(long subNum) const;

 private:
  std::vector<std::pair<long, CboOFPR>> entries_;
};

// Reads host periods with SQL in the dialect of the company's database server. Host errors
// (_com_error) reach the caller.
class CNQPersistentOFPR {
 public:
  explicit CNQPersistentOFPR(const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  ~CNQPersistentOFPR();

  // The period of the key into the record; with no such period the record keeps its contents
  // and the result is still S_OK.
  HRESULT GetByKey(long absEntry, CboOFPR& period);
  // All periods of the category that holds the date, appended in date order; E_PENDING (map
  // untouched) when no period holds the date, also for a null date.
  HRESULT GetFiscalYearsByDate(const CNQDateTime& date, TKXMapPeriods& periods);
  // All periods of the category, appended in date order; E_PENDING when there are none.
  HRESULT GetFiscalYearByCategory(const std::string& category, TKXMapPeriods& periods);
  HRESULT FillFiscalYearsFromRecordSet(const std::string& sql, TKXMapPeriods& periods);

  std::string GetDateLiteral(const CNQDateTime& date) const;

  // The statements per server type.
  static std::string KeyQuery(int serverType, long absEntry);
  static std::string DateQuery(int serverType, const std::string& dateLiteral);
  static std::string CategoryQuery(int serverType, const std::string& category);
  static std::string DateLiteral(int serverType, const CNQDateTime& date);

 private:
  // False (nothing read) when the last query gave no row.
  bool ReadPeriodRow(CboOFPR& period);

  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::shared_ptr<QELtvbsCOM::IRecordset> recordset_;
  int server_type_ = 0;
};

// All rows of OFPR (read only), in AbsEntry order; with `restrict` the periods whose
// PeriodStat is "S" are left out.
class CHMXboFisYearsPCol : public TKXFieldListPCol<CHMXboFisYearsCntr> {
 public:
  CHMXboFisYearsPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company, bool restrict);
  ~CHMXboFisYearsPCol() override;

  // Every column is only read: the map of a container stays empty.
  KXFieldList<CHMXboFisYearsCntr> Fields() const override;
};

}  // namespace HmxUtilities
