// Host fiscal years: one period category of the host with its posting periods (CboFisYear),
// built from the host's periods or extrapolated from the year before where the host has no
// year, and ordered lists of such years (CboFisYears).
//
// An extrapolated year starts the day after the year before it ends and ends the day before
// the same date one year later, so extrapolated years never overlap or leave a gap (1 Mar 2022
// to 28 Feb 2023 is followed by 1 Mar 2023 to 29 Feb 2024, then 1 Mar 2024 to 28 Feb 2025).
// Its category goes on from the year before's: a year before named by a number (its own "*"
// aside) gives the next number followed by "*" ("2010" or "2010*" gives "2011*"; a year from
// July named by the calendar year it starts in is followed by the next such year), any other
// name the calendar year of its end followed by "*". Its periods are calendar months from the
// first of its start's month up to its end.
//
// Dates compare with their time of day: a date with a time on a period's last day lies after
// that period.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addon/hostdata/host_posting_periods.h"
#include "framework/date_time.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

namespace HmxUtilities {

class CboFisYear {
 public:
  // The host year that holds the date; not loaded when no host period holds it.
  CboFisYear(const std::shared_ptr<QELtvbsCOM::ICompany>& company, const CNQDateTime& date);
  // The host year of the category; not loaded when the host has no period of it.
  CboFisYear(const std::string& category, const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  // Copies the year and its periods (a copy reads nothing from the host).
  CboFisYear(const CboFisYear& other);
  CboFisYear& operator=(const CboFisYear& other);
  virtual ~CboFisYear();

  // Takes category, sub type, period number and start from the first period and the end from
  // the last; E_FAIL without periods.
  HRESULT InitFiscalYear(const TKXMapPeriods& periods);
  // Makes this the year after the one of the category from previousStart to previousEnd (see
  // the file comment).
  HRESULT ExtrapolateNextYear(const std::string& previousCategory, const CNQDateTime& previousStart,
                              const CNQDateTime& previousEnd);
  // Appends copies of the source's periods.
  void CopyPeriods(const CboFisYear& source);

  // The first period with the number; false when there is none.
  bool GetPeriodByNum(long periodNum, CboOFPR& period) const;
  // The same period as the year holds it, not copied (null when there is none); valid while
  // the year's periods stay as they are.
  const CboOFPR* FindPeriodByNum(long periodNum) const;
  // The period at the position from 0; false outside the list.
  bool GetPeriodAt(int index, CboOFPR& period) const;
  // The last period (in date order) that holds the date; false when none does.
  bool GetPeriodByDate(const CNQDateTime& date, CboOFPR& period) const;
  // The SubNum of the last period that holds the date, or -1. On the day one period ends and
  // the next begins, the later one.
  long GetPeriodNumByDate(const CNQDateTime& date) const;
  // Periods that hold `from` or `to` or lie wholly between them.
  long CountPeriodsInRange(const CNQDateTime& from, const CNQDateTime& to) const;

  // Days from start to end, both counted.
  long GetNumberOfDays() const;
  // The calendar months from start to end: whole months, and one more for a rest of at least
  // 15 days (a year of thirteen four-week periods or of 52 weeks has 12).
  long GetCalendarMonths() const;
  // The periods of a full year of this calendar: the year's own number of periods when it
  // spans 12 calendar months (12, 13 or 4), else its periods scaled to 12 months (a short
  // year of six monthly periods gives 12); 12 for a year without periods.
  long GetPeriodsOfFullYear() const;
  // start <= date <= end.
  bool ContainsDate(const CNQDateTime& date) const;
  // Every period begins on the first day of a month and ends on the last day of one; true
  // without periods. Worked out once whenever the periods change, not per question: the
  // calculation asks it for every slice and value it splits.
  bool PeriodsAreMonths() const { return periods_are_months_; }

  CNQDateTime GetStartDate() const { return start_; }
  CNQDateTime GetEndDate() const { return end_; }
  const std::string& GetCategory() const { return category_; }
  const std::string& GetSubType() const { return sub_type_; }
  // The number of sub-periods of the category (OACP PeriodNum).
  long GetPeriodNum() const { return period_num_; }
  long GetSubNum() const { return period_num_; }
  int GetPeriodCount() const { return periods_.GetCount(); }
  bool IsLoaded() const { return loaded_; }

 private:
  // Loads the periods through the reader and initialises the year from them.
  void LoadWith(const std::function<HRESULT(TKXMapPeriods&)>& read);
  // Works out what the periods' questions answer (PeriodsAreMonths) after they changed.
  void NotePeriodsChanged();

  std::unique_ptr<CNQPersistentOFPR> reader_;
  TKXMapPeriods periods_;
  bool loaded_ = false;
  std::string category_;
  CNQDateTime start_;
  CNQDateTime end_;
  std::string sub_type_;
  long period_num_ = 0;
  bool periods_are_months_ = true;
};

class CboFisYears {
 public:
  explicit CboFisYears(const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  virtual ~CboFisYears();
  CboFisYears(const CboFisYears&) = delete;
  CboFisYears& operator=(const CboFisYears&) = delete;

  // The year that holds `from` (from the host; E_FAIL and an empty list without one) and each
  // following year up to the one that holds `to`: from the host where a host period holds its
  // first day, otherwise extrapolated from the year before.
  HRESULT LoadByDate(const CNQDateTime& from, const CNQDateTime& to);
  // Every host year, one per run of rows of one category in the periods' key order (with
  // `restrict` without periods of status "S"); E_FAIL when a year could not be built (the
  // others are loaded).
  HRESULT LoadAllPersistent(bool restrict);
  // The list becomes a copy of the year.
  HRESULT LoadFromFisYear(const CboFisYear& year);

  int GetSize() const { return static_cast<int>(years_.size()); }
  // Null outside the list.
  CboFisYear* GetAt(int index) const;
  // Empty outside the list.
  std::string GetCategoryAt(int index) const;
  // The first year in list order that holds the date, or null.
  CboFisYear* FindByDate(const CNQDateTime& date) const;
  // The first year of exactly that category (case counts), or null.
  CboFisYear* FindByCategory(const std::string& category) const;

 private:
  void Append(const CboFisYear& year);

  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::vector<std::pair<std::string, std::unique_ptr<CboFisYear>>> years_;
};

}  // namespace HmxUtilities
