// The add-on's fiscal years (@KX_OFPR): one row per host fiscal year with the add-on's state of
// it (open for postings, year change done, the year it was changed to and the posting period
// of that change). Rows are walked in U_DateFrom order. SyncWithHMX adds the host years the
// table lacks; it never changes or deletes a row.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "addon/base/field_list.h"
#include "framework/business_object.h"
#include "framework/date_time.h"
#include "framework/log.h"
#include "framework/persistent_collection.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

namespace HmxUtilities {
class CboFisYears;
}

// One row of @KX_OFPR.
class CKXFiscalYearsCntr : public Persistence::CNQValueContainer {
 public:
  CKXFiscalYearsCntr() { Clear(); }

  void Assign(const CKXFiscalYearsCntr& other) { *this = other; }
  // Texts "", dates null, flags false, posting period 0.
  void Clear();

  std::string GetFisYear() const { return fis_year_; }
  void SetFisYear(const std::string& value) { fis_year_ = value; }
  CNQDateTime GetDateFrom() const { return date_from_; }
  void SetDateFrom(const CNQDateTime& value) { date_from_ = value; }
  CNQDateTime GetDateTo() const { return date_to_; }
  void SetDateTo(const CNQDateTime& value) { date_to_ = value; }
  bool GetOpen() const { return open_; }
  void SetOpen(bool value) { open_ = value; }
  bool GetYearChng() const { return year_chng_; }
  void SetYearChng(bool value) { year_chng_ = value; }
  std::string GetChangeTo() const { return change_to_; }
  void SetChangeTo(const std::string& value) { change_to_ = value; }
  long GetPostPrd() const { return post_prd_; }
  void SetPostPrd(long value) { post_prd_ = value; }

 private:
  std::string fis_year_;
  CNQDateTime date_from_;
  CNQDateTime date_to_;
  bool open_ = false;
  bool year_chng_ = false;
  std::string change_to_;
  long post_prd_ = 0;
};

// All rows of @KX_OFPR in U_DateFrom order (uncached). Writes throw CNQPersistenceException.
class CKXFiscalYearsPCol : public TKXFieldListPCol<CKXFiscalYearsCntr> {
 public:
  explicit CKXFiscalYearsPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  ~CKXFiscalYearsPCol() override;

  KXFieldList<CKXFiscalYearsCntr> Fields() const override;

  using CNQPersistentCollection::Exists;
  using CNQPersistentCollection::Find;
  using CNQPersistentCollection::Remove;
  using CNQPersistentCollection::Update;
  // Clears the container and fills it with the year; false when there is none.
  bool Find(const std::string& fisYear, CKXFiscalYearsCntr& year);
  bool Exists(const std::string& fisYear);
  void Update(const CKXFiscalYearsCntr& year);
  void Remove(const std::string& fisYear);
};

class CKXFiscalYears : public Persistence::CNQBusinessObjectBrowser {
 public:
  // Throws _com_error(E_OUTOFMEMORY) when collection or container cannot be made.
  explicit CKXFiscalYears(const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  ~CKXFiscalYears() override;

  void GetData(CKXFiscalYearsCntr& year) const;
  HRESULT SetData(const CKXFiscalYearsCntr& year);
  CKXFiscalYearsCntr* getCntr() const;

  // Makes the year current; nothing is read when it already is. E_FAIL (current row cleared)
  // when there is no such year.
  HRESULT Goto(const std::string& fisYear);
  // The year the given one was changed to, else the year that starts the day after it ends.
  // E_FAIL (logged, `next` empty) when there is none. Moves the current row.
  HRESULT GetNextYear(const std::string& fisYear, std::string& next);
  // The year that ends the day before the given one starts; E_FAIL (logged, `previous` empty)
  // when there is none. Moves the current row.
  HRESULT GetPreviousYear(const std::string& fisYear, std::string& previous);
  // The first year (by start) with U_DateFrom <= date <= U_DateTo becomes current and gives
  // its code; E_FAIL (nothing logged, `fisYear` unchanged) when no year holds the date.
  HRESULT FindYearByDate(const CNQDateTime& date, std::string& fisYear);
  // The rows are read again; a persistence error is logged and ignored.
  HRESULT Refresh();
  // Write the current row in a transaction of their own; with `refresh` the object then reads
  // the rows again and positions on the row. A failure rolls back and gives E_FAIL.
  HRESULT Add(bool refresh);
  HRESULT Update(bool refresh);
  // Writes the current row over its stored year only when that is still `read`, the row as the
  // caller read it (compared inside the write's transaction); else nothing is written and the
  // result is KX_E_CHANGED_MEANWHILE (logged).
  HRESULT UpdateAsRead(const CKXFiscalYearsCntr& read);
  // Adds each host year (of the list, or of all host years when none is given) that the table
  // lacks, in one transaction: open unless it ended before today, year change not done. When
  // the table has every year it only reads (and waits for no other user's write).
  HRESULT SyncWithHMX(HmxUtilities::CboFisYears* hostYears = nullptr);

  // The current row.
  std::string GetFisYear() const { return getCntr()->GetFisYear(); }
  CNQDateTime GetDateFrom() const { return getCntr()->GetDateFrom(); }
  CNQDateTime GetDateTo() const { return getCntr()->GetDateTo(); }
  bool IsOpen() const { return getCntr()->GetOpen(); }
  bool GetYearChng() const { return getCntr()->GetYearChng(); }
  std::string GetChangeTo() const { return getCntr()->GetChangeTo(); }
  long GetPostPrd() const { return getCntr()->GetPostPrd(); }
  void SetOpen(bool open) { getCntr()->SetOpen(open); }
  void SetYearChng(bool done) { getCntr()->SetYearChng(done); }
  void SetChangeTo(const std::string& fisYear) { getCntr()->SetChangeTo(fisYear); }
  void SetPostPrd(long period) { getCntr()->SetPostPrd(period); }

 private:
  CKXFiscalYearsPCol& PCol() const;
  // Runs the write in a transaction; any error it throws is logged and gives E_FAIL.
  // The write's own result is the result when it throws nothing.
  HRESULT Write(const CLogScope& scope, bool refresh, const std::function<HRESULT()>& write);
  // Reads the year into the current row: S_OK, S_FALSE (row cleared) when there is none, or
  // the error of a table that cannot be read (logged in the scope).
  HRESULT ReadYear(const CLogScope& scope, const std::string& fisYear);
  // The host years when none are given (kept in `loaded`).
  HRESULT LoadHostYears(const CLogScope& scope, HmxUtilities::CboFisYears*& hostYears,
                        std::unique_ptr<HmxUtilities::CboFisYears>& loaded);
  // Whether the table has every host year; false also when that cannot be read.
  bool HasEveryYear(const CLogScope& scope, HmxUtilities::CboFisYears* hostYears);
  // Adds the years of the list the table lacks; stops at the first failure.
  HRESULT AddMissingYears(const CLogScope& scope, const HmxUtilities::CboFisYears& hostYears);
};
