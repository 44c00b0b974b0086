// CNQDateTime: a calendar date with an optional time of day (whole seconds), or null, or
// invalid. Small and cheap to copy: a day number, the seconds of the day and a status.
//
// States: null (no date: built from 0, cleared), valid (a date of the years 100..9999), and
// invalid (a failed parse or calculation, or marked so with SetStatus). IsValid is false only
// for the invalid state: a null date counts as valid, IsNull tells it apart.
//
// Comparisons (== != < <= > >=) compare the full date and time:
//   - two null dates are equal, and a null date is earlier than every real date;
//   - an invalid date is neither earlier nor later than any date: <, <=, >, >= are false
//     whenever exactly one side is invalid; two invalid dates are equal (so <= and >= hold).
// std::less<CNQDateTime> (ordered maps and sorting) is a total order that agrees with < on
// null and valid dates and places invalid dates after all others.
// Compare by day with DateOnly() on both sides.
//
// Arithmetic on a null or invalid date changes nothing. A result outside 100..9999 makes the
// date invalid.
//   AddMonths    moves by calendar months; a day beyond the target month's end becomes its
//                last day (31 Jan + 1 month = 28/29 Feb; 29 Feb 2024 + 12 months = 28 Feb 2025).
//   SetDay       a day beyond the month's end becomes its last day (SetDay(31) = month end).
// Spans (called on the later date with the earlier one; 0 when either is null or invalid):
//   GetDateSpanInDays    calendar days between the two dates; times of day do not count.
//   GetDayCountFrom      the days of the range from the earlier date to this one, both
//                        counted (the span in days plus 1): 1 for the same day, 0 for the
//                        day before.
//   GetDateSpanInMonths  whole months: the largest n for which earlier.AddMonths(n) is not
//                        after this date (by day), so 1 Jan..31 Mar gives 2, 1 Jan..31 Dec
//                        gives 11, 31 Jan..28 Feb gives 1, 1 Mar..28 Mar gives 0. When the
//                        argument is the later date the span is negative.
// Text forms (all "" for a null or invalid date):
//   GetDateAsBSTR               "yyyymmdd"
//   GetDateAsBSTR_ISO8601       "yyyy-mm-dd"
//   GetDateASBSTR_ISO_WithTime  "yyyy-mm-dd hh:mm:ss"
//   GetTimeAsBSTR               "hhmm", the time as the host's integer time (GetTimeAsInt)
//   GetTimeAsText               "hh:mm", the time as forms show it
//   StringFromDate              after a CNQDateFormat, or after the company's display
//                               settings (CNQDateFormat::OfCompany; no company: E_INVALIDARG)
// SetDate(text) reads "yyyymmdd" and "yyyy-mm-dd", either optionally followed by a blank or
// 'T' and "hh:mm[:ss]"; blanks around the text are ignored; an empty text gives the null date
// and any other text the invalid date. SetDate(text, format) also reads display texts.
// "Today" and "now" come from the local clock, which tests can replace (SetClock).
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "host/data/fwd.h"

// Values for building a date: the null date or the current date.
enum etNQDATEVALUE { nqDateNull = 0, nqDateToday = 1 };

// How StringFromDate writes a date and SetDate(text, format) reads one.
struct CNQDateFormat {
  enum Order { DayMonthYear, MonthDayYear, YearMonthDay };
  Order order = DayMonthYear;
  char separator = '.';
  bool four_digit_year = true;  // false: two digits, read back as 1950..2049

  // The company's date display format.
  static CNQDateFormat OfCompany(const QELtvbsCOM::ICompany& company);
};

class CNQDateTime {
 public:
  enum Status : std::uint8_t { valid = 0, invalid = 1, null = 2 };

  CNQDateTime() = default;           // null
  CNQDateTime(etNQDATEVALUE value);  // NOLINT: nqDateNull or nqDateToday (midnight)
  // OLE date value (days since 30 Dec 1899, time as the fraction); 0 is the null date.
  CNQDateTime(double ole_date);  // NOLINT
  // As the OLE date value, except that 1 means today, like nqDateToday.
  CNQDateTime(int value);  // NOLINT
  explicit CNQDateTime(std::string_view text) { SetDate(text); }
  explicit CNQDateTime(const char* text) : CNQDateTime(std::string_view(text)) {}
  explicit CNQDateTime(const std::string& text) : CNQDateTime(std::string_view(text)) {}
  CNQDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

  // The current local date and time, and today at midnight, from the replaceable clock.
  static CNQDateTime Now();
  static CNQDateTime Today();
  // Replaces the clock behind Now, Today, SetCurrentDate and nqDateToday; the function must
  // give a valid date. An empty function restores the system's local clock.
  static void SetClock(std::function<CNQDateTime()> clock);
  // Reads exactly "YYYY-MM-DD" naming a day of the calendar (midnight); false and `day`
  // unchanged for any other text.
  static bool TryParseIsoDay(std::string_view text, CNQDateTime& day);

  Status GetStatus() const { return status_; }
  // Marking valid a date that holds no date value changes nothing.
  void SetStatus(Status status);
  bool IsNull() const { return status_ == null; }
  bool IsValid() const { return status_ != invalid; }
  void Clear() { *this = CNQDateTime(); }

  // Each returns whether the date is valid afterwards; a bad value makes it invalid.
  bool SetDate(int year, int month, int day);
  bool SetDateTime(int year, int month, int day, int hour, int minute, int second);
  bool SetDate(std::string_view text);
  bool SetDate(const char* text) { return SetDate(std::string_view(text)); }
  bool SetDate(const std::string& text) { return SetDate(std::string_view(text)); }
  bool SetDate(std::string_view text, const CNQDateFormat& format);
  // A typed date: the company's display form (CNQDateFormat::OfCompany) or yyyymmdd; no
  // company fails with E_INVALIDARG.
  bool SetDate(std::string_view text, const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  bool SetOleDate(double ole_date);
  // Today at midnight.
  void SetCurrentDate();
  // The time of day from the host's integer time hhmm (seconds 0), or from its parts; false
  // and nothing changed when the date is null or invalid or the time is out of range.
  bool SetTime(int hhmm);
  bool SetTime(int hour, int minute, int second);
  bool SetDay(int day);

  CNQDateTime& AddDays(int days);
  CNQDateTime& AddMonths(int months);

  int GetDateSpanInDays(const CNQDateTime& earlier) const;
  int GetDayCountFrom(const CNQDateTime& first) const { return GetDateSpanInDays(first) + 1; }
  int GetDateSpanInMonths(const CNQDateTime& earlier) const;

  // Parts of a valid date; 0 for a null or invalid one.
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const { return HasValue() ? seconds_ / 3600 : 0; }
  int GetMinute() const { return HasValue() ? seconds_ / 60 % 60 : 0; }
  int GetSecond() const { return HasValue() ? seconds_ % 60 : 0; }
  int GetTimeAsInt() const { return GetHour() * 100 + GetMinute(); }
  // 0 for a null or invalid date.
  double GetOleDate() const;
  // The same date at midnight.
  CNQDateTime DateOnly() const {
    CNQDateTime copy = *this;
    copy.seconds_ = 0;
    return copy;
  }

  std::string GetDateAsBSTR() const;
  std::string GetDateAsBSTR_ISO8601() const;
  std::string GetDateASBSTR_ISO_WithTime() const;
  std::string GetTimeAsBSTR() const;
  std::string GetTimeAsText() const;
  std::string StringFromDate(const CNQDateFormat& format) const;
  std::string StringFromDate(const std::shared_ptr<QELtvbsCOM::ICompany>& company) const;

  friend bool operator==(const CNQDateTime& a, const CNQDateTime& b) {
    if (a.status_ != b.status_) return false;
    return a.status_ != valid || a.Instant() == b.Instant();
  }
  friend std::partial_ordering operator<=>(const CNQDateTime& a, const CNQDateTime& b) {
    using Ordering = std::partial_ordering;
    if (a.status_ == invalid || b.status_ == invalid)
      return a.status_ == b.status_ ? Ordering::equivalent : Ordering::unordered;
    if (a.status_ == null || b.status_ == null) {
      if (a.status_ == b.status_) return Ordering::equivalent;
      return a.status_ == null ? Ordering::less : Ordering::greater;
    }
    return a.Instant() <=> b.Instant();
  }

  // Total order: null, then valid dates in time order, then invalid.
  static bool TotalLess(const CNQDateTime& a, const CNQDateTime& b);

 private:
  bool HasValue() const { return status_ == valid; }
  std::int64_t Instant() const { return std::int64_t{days_} * 86400 + seconds_; }
  bool SetDays(std::int64_t days);

  std::int32_t days_ = 0;     // days since 1 Jan 1970
  std::int32_t seconds_ = 0;  // seconds since midnight
  Status status_ = null;
};

std::ostream& operator<<(std::ostream& out, const CNQDateTime& value);

template <>
struct std::less<CNQDateTime> {
  bool operator()(const CNQDateTime& a, const CNQDateTime& b) const {
    return CNQDateTime::TotalLess(a, b);
  }
};
