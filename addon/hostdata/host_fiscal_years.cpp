/*
 * Builds host fiscal years with their periods, and lists of such years. A year is read by date or
 * category through its reader, and its header values are then taken from the periods; where the
 * host has no further year, one of twelve months can be computed from the year before. A list is
 * filled by walking a date range, by reading the host's years or from a single year, and each load
 * replaces what it held. Constructors report no failure, so callers check IsLoaded before using a
 * year.
 */
#include "addon/hostdata/host_fiscal_years.h"

#include <algorithm>
#include <memory>
#include <string>

#include "addon/base/allocation.h"
#include "addon/base/common.h"
#include "framework/log.h"

namespace HmxUtilities {

// ---------------------------------------------------------------------------------------------
// CboFisYear

CboFisYear::CboFisYear(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                       const CNQDateTime& date) {
  CLogBase<CReturnValue<void>> scope("CboFisYear::CboFisYear(1)", GetLogContext(), false);
  reader_ = std::make_unique<CNQPersistentOFPR>(company);
  LoadWith([&](TKXMapPeriods& periods) { return reader_->GetFiscalYearsByDate(date, periods); });
}

CboFisYear::CboFisYear(const std::string& category,
                       const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  CLogBase<CReturnValue<void>> scope("CboFisYear::CboFisYear(3)", GetLogContext(), false);
  reader_ = std::make_unique<CNQPersistentOFPR>(company);
  LoadWith(
      [&](TKXMapPeriods& periods) { return reader_->GetFiscalYearByCategory(category, periods); });
}

// The copy gets the values and periods but no reader, as it has nothing left to read.
CboFisYear::CboFisYear(const CboFisYear& other)
    : loaded_(other.loaded_),
      category_(other.category_),
      start_(other.start_),
      end_(other.end_),
      sub_type_(other.sub_type_),
      period_num_(other.period_num_) {
  CLogBase<CReturnValue<void>> scope("CboFisYear::CboFisYear(2)", GetLogContext(), false);
  CopyPeriods(other);
}

CboFisYear& CboFisYear::operator=(const CboFisYear& other) {
  // Without this check, assigning a year to itself would clear the very periods that are to be
  // copied.
  if (this == &other) return *this;
  reader_.reset();
  periods_.Clear();
  loaded_ = other.loaded_;
  category_ = other.category_;
  start_ = other.start_;
  end_ = other.end_;
  sub_type_ = other.sub_type_;
  period_num_ = other.period_num_;
  CopyPeriods(other);
  return *this;
}

CboFisYear::~CboFisYear() = default;

// The periods are read into a local map and moved in only when both steps gave S_OK. After a
// failure the year stays unloaded with an empty category, which the fiscal year cache takes as "no
// such year".
void CboFisYear::LoadWith(const std::function<HRESULT(TKXMapPeriods&)>& read) {
  TKXMapPeriods periods;
  if (read(periods) != S_OK) return;
  if (InitFiscalYear(periods) != S_OK) return;
  periods_ = std::move(periods);
  loaded_ = true;
  NotePeriodsChanged();
}

// True while each period starts on a first and ends on the last day of a month, that is, the day
// after its end is a first. A period from 1 January to 31 March passes too: the flag tells of
// whole months, not of single ones. It has to be worked out again whenever periods_ changes.
void CboFisYear::NotePeriodsChanged() {
  periods_are_months_ = true;
  for (int i = 0; i < periods_.GetCount(); ++i) {
    const CboOFPR& period = periods_.At(i);
    CNQDateTime after = period.GetTRefDate().DateOnly();
    after.AddDays(1);
    if (period.GetFRefDate().GetDay() != 1 || after.GetDay() != 1) {
      periods_are_months_ = false;
      return;
    }
  }
}

HRESULT CboFisYear::InitFiscalYear(const TKXMapPeriods& periods) {
  CLogBase<CReturnValue<long>> scope("CboFisYear::InitFiscalYear", GetLogContext(), false, S_OK);
  if (periods.IsEmpty()) {
    scope.LogDbg0("No periods loaded");
    return scope.SetReturnValue(E_FAIL);
  }
  // The start comes from the first period and the end from the last, so the map must be in date
  // order. The other values are taken from the first period alone.
  const CboOFPR& first = periods.Front();
  category_ = first.GetCategory();
  period_num_ = first.GetPeriodNum();
  sub_type_ = first.GetSubType();
  start_ = first.GetFRefDate();
  end_ = periods.Back().GetTRefDate();
  return scope.GetReturnValue();
}

namespace {

// The name after a year's: its number and one, else the calendar year of the end.
std::string NextCategory(const std::string& previous, const CNQDateTime& end) {
  // "2024" and "2024*" both give "2025", so stars do not pile up over several computed years.
  // "FY24" is no number and gives the year of `end`, which is the end of the new year, not of the
  // one before. The limit of six digits keeps std::stol within range.
  std::string number = previous;
  if (!number.empty() && number.back() == '*') number.pop_back();
  const bool numbered = !number.empty() && number.size() <= 6 &&
                        std::all_of(number.begin(), number.end(),
                                    [](char c) { return c >= '0' && c <= '9'; });
  if (!numbered) return std::to_string(end.GetYear());
  return std::to_string(std::stol(number) + 1);
}

}  // namespace

// Replaces whatever the object held. After "2024", ending 31 December 2024, it becomes "2025*"
// from 1 January to 31 December 2025.
HRESULT CboFisYear::ExtrapolateNextYear(const std::string& previousCategory,
                                        const CNQDateTime& previousStart,
                                        const CNQDateTime& previousEnd) {
  CLogBase<CReturnValue<long>> scope("CboFisYear::ExtrapolateNextYear", GetLogContext(), false,
                                     S_OK);
  sub_type_ = "M";
  period_num_ = 12;
  // The day after the year before; without its end, a year after its start.
  if (previousEnd.IsNull()) {
    start_ = previousStart;
    start_.AddMonths(12);
  } else {
    start_ = previousEnd.DateOnly();
    start_.AddDays(1);
  }
  end_ = start_;
  end_.AddMonths(12).AddDays(-1);
  category_ = NextCategory(previousCategory, end_) + "*";

  periods_.Clear();
  CNQDateTime month = start_;
  // Starting from the first of the month keeps AddMonths away from days a month lacks, such as 31
  // February. For a year from 1 April 2025 to 31 March 2026 the loop still takes 1 March (n = 12)
  // and stops at 1 April.
  month.SetDay(1);
  for (long n = 1; month < end_; ++n) {
    CboOFPR period;
    period.SetCategory(category_);
    period.SetFRefDate(month);
    CNQDateTime last = month;
    last.AddMonths(1).AddDays(-1);
    period.SetTRefDate(last);
    period.SetSubNum(n);
    period.SetPeriodNum(12);
    period.SetSubType("M");
    periods_.Append(n, period);
    month.AddMonths(1);
  }
  loaded_ = true;
  NotePeriodsChanged();
  return scope.GetReturnValue();
}

// Only appends, so operator= has to clear periods_ before the call. The sub number becomes the
// key, as in ExtrapolateNextYear.
void CboFisYear::CopyPeriods(const CboFisYear& source) {
  CLogBase<CReturnValue<void>> scope("CboFisYear::CopyPeriods", GetLogContext(), false);
  for (int i = 0; i < source.GetPeriodCount(); ++i) {
    const HRESULT copied = KXTryAllocate(scope, "CboOFPR", [&] {
      CboOFPR period;
      source.GetPeriodAt(i, period);
      periods_.Append(period.GetSubNum(), period);
    });
    if (FAILED(copied)) break;
  }
  NotePeriodsChanged();
}

bool CboFisYear::GetPeriodByNum(long periodNum, CboOFPR& period) const {
  const CboOFPR* found = FindPeriodByNum(periodNum);
  if (found != nullptr) period.Assign(*found);
  return found != nullptr;
}

// Compares the map's key, not the period's own fields. The pointer leads into periods_ and must
// not be used after the periods change.
const CboOFPR* CboFisYear::FindPeriodByNum(long periodNum) const {
  for (int i = 0; i < periods_.GetCount(); ++i) {
    if (periods_.KeyAt(i) == periodNum) return &periods_.At(i);
  }
  return nullptr;
}

bool CboFisYear::GetPeriodAt(int index, CboOFPR& period) const {
  if (index < 0 || index >= periods_.GetCount()) return false;
  period.Assign(periods_.At(index));
  return true;
}

bool CboFisYear::GetPeriodByDate(const CNQDateTime& date, CboOFPR& period) const {
  // The loop does not stop at the first hit: where periods overlap, the last one that holds the
  // date wins. GetPeriodNumByDate chooses the same way, so the two agree.
  bool found = false;
  for (int i = 0; i < periods_.GetCount(); ++i) {
    if (periods_.At(i).ContainsDate(date)) {
      period.Assign(periods_.At(i));
      found = true;
    }
  }
  return found;
}

long CboFisYear::GetPeriodNumByDate(const CNQDateTime& date) const {
  // Stays -1 when no period holds the date.
  long number = -1;
  for (int i = 0; i < periods_.GetCount(); ++i) {
    if (periods_.At(i).ContainsDate(date)) number = periods_.At(i).GetSubNum();
  }
  return number;
}

long CboFisYear::CountPeriodsInRange(const CNQDateTime& from, const CNQDateTime& to) const {
  long count = 0;
  for (int i = 0; i < periods_.GetCount(); ++i) {
    const CboOFPR& period = periods_.At(i);
    // Periods touched at either end count as well as those wholly inside. With monthly periods, 15
    // January to 10 March gives 3: January holds `from`, February lies within, March holds `to`.
    const bool within = from <= period.GetFRefDate() && to >= period.GetTRefDate();
    if (period.ContainsDate(from) || period.ContainsDate(to) || within) ++count;
  }
  return count;
}

long CboFisYear::GetNumberOfDays() const { return end_.GetDayCountFrom(start_); }

long CboFisYear::GetCalendarMonths() const {
  CNQDateTime after = end_.DateOnly();
  after.AddDays(1);
  long months = after.GetDateSpanInMonths(start_);
  CNQDateTime reached = start_.DateOnly();
  reached.AddMonths(static_cast<int>(months));
  // A rest of 15 days or more counts as a month. For 1 January to 20 March, `after` is 21 March:
  // two months reach 1 March, the 20 days left round up, and the result is 3.
  if (after.GetDateSpanInDays(reached) >= 15) ++months;
  return months;
}

long CboFisYear::GetPeriodsOfFullYear() const {
  const long months = GetCalendarMonths();
  // Without periods or months there is nothing to scale, and a zero would be divided by below; 12
  // is assumed.
  if (period_num_ <= 0 || months <= 0) return 12;
  if (months == 12) return period_num_;
  // Scales a short or long year to twelve months, rounded to the nearest: 3 periods in 9 months
  // give (36 + 4) / 9 = 4.
  return (period_num_ * 12 + months / 2) / months;
}

bool CboFisYear::ContainsDate(const CNQDateTime& date) const {
  return date >= start_ && date <= end_;
}

// ---------------------------------------------------------------------------------------------
// CboFisYears

CboFisYears::CboFisYears(const std::shared_ptr<QELtvbsCOM::ICompany>& company)
    : company_(company) {}

CboFisYears::~CboFisYears() = default;

void CboFisYears::Append(const CboFisYear& year) {
  // The list owns a copy of its own, held by pointer, so addresses given out by GetAt or the Find
  // methods survive further appends. They end with the next load, which clears the list.
  years_.emplace_back(year.GetCategory(), std::make_unique<CboFisYear>(year));
}

HRESULT CboFisYears::LoadByDate(const CNQDateTime& from, const CNQDateTime& to) {
  CLogBase<CReturnValue<long>> scope("CboFisYears::LoadByDate", GetLogContext(), false, S_OK);
  years_.clear();
  std::string previousCategory;
  CNQDateTime previousStart;
  CNQDateTime previousEnd;
  {
    // The range has to begin in a year the host knows, since there is otherwise nothing to compute
    // later years from.
    const CboFisYear first(company_, from);
    if (!first.IsLoaded()) {
      scope.LogDbg0("Failed to load fiscal year for date %s!", from.GetDateAsBSTR_ISO8601());
      return scope.SetReturnValue(E_FAIL);
    }
    previousCategory = first.GetCategory();
    previousStart = first.GetStartDate();
    previousEnd = first.GetEndDate();
  }
  CNQDateTime cursor = from;
  // Each turn goes on from the day after the year just added. With host years 2024 and 2025 and a
  // range from 1 March 2024 to 1 February 2026, it adds 2024, 2025 and a computed "2026*", then
  // stops at 1 January 2027. The body runs before the test, so the year of `from` is added even
  // when `to` is earlier.
  do {
    scope.LogDbg0("Seek fiscal year for %s.", cursor.GetDateAsBSTR_ISO8601());
    CboFisYear year(company_, cursor);
    if (!year.IsLoaded()) year.ExtrapolateNextYear(previousCategory, previousStart, previousEnd);
    Append(year);
    previousCategory = year.GetCategory();
    previousStart = year.GetStartDate();
    previousEnd = year.GetEndDate();
    CNQDateTime next = year.GetEndDate().DateOnly();
    next.AddDays(1);
    if (!(next > cursor)) {
      // A year that ends before the date it was found for would never let the walk move on.
      scope.LogError("Fiscal year %s ends before %s.", year.GetCategory(),
                     cursor.GetDateAsBSTR_ISO8601());
      return scope.SetReturnValue(E_FAIL);
    }
    cursor = next;
  } while (cursor <= to);
  return scope.GetReturnValue();
}

HRESULT CboFisYears::LoadAllPersistent(bool restrict) {
  CLogBase<CReturnValue<long>> scope("CboFisYears::LoadAllPersistent", GetLogContext(), false,
                                     S_OK);
  years_.clear();
  std::unique_ptr<CHMXboFisYearsPCol> collection;
  const HRESULT made = KXTryAllocate(scope, "CHMXboFisYearsPCol", [&] {
    collection = std::make_unique<CHMXboFisYearsPCol>(company_, restrict);
  });
  if (FAILED(made)) return scope.SetReturnValue(made);
  CHMXboFisYearsCntr row;
  std::string category;
  for (HRESULT moved = collection->First(row); moved == S_OK; moved = collection->Next(row)) {
    // Several rows can share a category, and only the first of a run loads the year. This needs
    // the rows of a category to follow one another. The category is noted before loading, so a
    // year that fails is not tried again for its next row.
    if (row.GetCategory() == category) continue;
    category = row.GetCategory();
    const CboFisYear year(company_, row.GetFRefDate());
    if (year.IsLoaded()) {
      Append(year);
    } else {
      // One failed year makes the result E_FAIL, but the walk goes on and the other years are
      // still added.
      scope.SetReturnValue(E_FAIL);
      scope.LogError("Error while init of fiscal year!");
    }
  }
  return scope.GetReturnValue();
}

HRESULT CboFisYears::LoadFromFisYear(const CboFisYear& year) {
  CLogBase<CReturnValue<long>> scope("CboFisYears::LoadFromFisYear", GetLogContext(), false, S_OK);
  years_.clear();
  Append(year);
  return scope.GetReturnValue();
}

CboFisYear* CboFisYears::GetAt(int index) const {
  if (index < 0 || index >= GetSize()) return nullptr;
  return years_[static_cast<std::size_t>(index)].second.get();
}

std::string CboFisYears::GetCategoryAt(int index) const {
  if (index < 0 || index >= GetSize()) return {};
  return years_[static_cast<std::size_t>(index)].first;
}

CboFisYear* CboFisYears::FindByDate(const CNQDateTime& date) const {
  for (const auto& [category, year] : years_) {
    if (year->ContainsDate(date)) return year.get();
  }
  return nullptr;
}

CboFisYear* CboFisYears::FindByCategory(const std::string& category) const {
  for (const auto& [key, year] : years_) {
    // Asks the year for its category instead of using the stored key, because callers can change a
    // year through the pointer they get and the key would not follow.
    if (year->GetCategory() == category) return year.get();
  }
  return nullptr;
}

}  // namespace HmxUtilities
