/*
 * Keeps a date as a day number, the seconds of the day and a status, and converts it to and from
 * calendar parts, OLE date numbers and text. New values enter through SetDateTime, SetDays or
 * SetOleDate, which check their input before they store it and leave an invalid date with zeroed
 * numbers when it is refused. Calculations and output first ask HasValue, then have the platform
 * helpers turn the day number back into year, month and day. The current time comes from one
 * process-wide clock function, which SetClock replaces and Now calls.
 */
#include "framework/date_time.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <ostream>

#include "host/data/company.h"
#include "platform/com_error.h"
#include "platform/ole_date.h"

namespace {

// Day numbers (days since 1 Jan 1970) of the supported range and of the OLE date origin.
constexpr std::int32_t kFirstDay = -683003;  // 0100-01-01
// SetDays compares against both day limits, so 9999-12-31 plus one day turns invalid instead of
// running on.
constexpr std::int32_t kLastDay = 2932896;   // 9999-12-31
// AddMonths checks against the years as month indexes: 100 * 12 = 1200 is January 100, and 9999 *
// 12 + 11 = 119999 is December 9999.
constexpr int kFirstYear = 100;
constexpr int kLastYear = 9999;

CNQDateTime SystemNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0. tm_sec may be 60 in a leap second, which
  // SetDateTime refuses, so without the limit of 59 the current time would be an invalid date.
  return CNQDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min, std::min(local.tm_sec, 59));
}

// The static inside the function is built on first use, so code that runs during static
// initialisation finds it ready. An empty function stands for the system clock.
std::function<CNQDateTime()>& Clock() {
  static std::function<CNQDateTime()> clock;
  return clock;
}

// Collects the digits from the last to the first, then writes them in reverse after the padding
// zeros: 7 at width 2 gives "07". The value must not be negative. A number longer than the width
// is written in full.
void AppendNumber(std::string& text, int value, int width) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = count; i < width; ++i) text += '0';
  while (count > 0) text += digits[--count];
}

// The result is a view into the caller's text, so that text must outlive it.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Splits "d.m.yyyy"-like text into three numbers of 1..4 digits; false when it does not fit.
bool SplitThreeNumbers(std::string_view text, char separator, int numbers[3], int widths[3]) {
  // field is the number of separators passed so far. "1.2.2024" ends with field 2, numbers 1, 2,
  // 2024 and widths 1, 1, 4.
  int field = 0;
  numbers[0] = widths[0] = 0;
  for (char c : text) {
    if (c == separator) {
      // Refuses an empty field as well as a third separator, and returns before index 3 of the
      // arrays could be written.
      if (widths[field] == 0 || ++field > 2) return false;
      numbers[field] = widths[field] = 0;
    } else if (c >= '0' && c <= '9') {
      // The limit of four digits also keeps the number far from int overflow.
      if (++widths[field] > 4) return false;
      numbers[field] = numbers[field] * 10 + (c - '0');
    } else {
      return false;
    }
  }
  return field == 2 && widths[2] > 0;
}

// The number of digits typed decides, not the value: "24" becomes 2024 and "50" becomes 1950,
// while "0024" stays 24.
int ExpandTwoDigitYear(int year, int width) {
  if (width > 2) return year;
  return year < 50 ? 2000 + year : 1900 + year;
}

}  // namespace

CNQDateTime::CNQDateTime(etNQDATEVALUE value) {
  if (value == nqDateToday) *this = Today();
}

CNQDateTime::CNQDateTime(double ole_date) { SetOleDate(ole_date); }

// An int 0 goes on to SetOleDate and gives the null date. The OLE day 1 itself, 31 Dec 1899, can
// be had only by passing a double.
CNQDateTime::CNQDateTime(int value) {
  if (value == nqDateToday)
    *this = Today();
  else
    SetOleDate(value);
}

CNQDateTime::CNQDateTime(int year, int month, int day, int hour, int minute, int second) {
  SetDateTime(year, month, day, hour, minute, second);
}

CNQDateTime CNQDateTime::Now() {
  const auto& clock = Clock();
  return clock ? clock() : SystemNow();
}

CNQDateTime CNQDateTime::Today() { return Now().DateOnly(); }

void CNQDateTime::SetClock(std::function<CNQDateTime()> clock) { Clock() = std::move(clock); }

bool CNQDateTime::TryParseIsoDay(std::string_view text, CNQDateTime& day) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8};
  const std::size_t lengths[3] = {4, 2, 2};
  for (int i = 0; i < 3; ++i) {
    for (std::size_t k = starts[i]; k < starts[i] + lengths[i]; ++k) {
      // isdigit is undefined for negative values, which a plain char can hold, hence the cast.
      if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
      parts[i] = parts[i] * 10 + (text[k] - '0');
    }
  }
  // Works on a local date, because a failed SetDate would turn the caller's date invalid.
  CNQDateTime parsed;
  if (!parsed.SetDate(parts[0], parts[1], parts[2])) return false;
  day = parsed;
  return true;
}

// Passing valid matches neither branch. A date becomes valid only where a checked day number is
// stored.
void CNQDateTime::SetStatus(Status status) {
  if (status == null) {
    Clear();
  } else if (status == invalid) {
    days_ = seconds_ = 0;
    status_ = invalid;
  }
}

// Takes 64 bits so that the sum from AddDays cannot wrap before the range check. seconds_ is left
// alone on success, so the time of day survives.
bool CNQDateTime::SetDays(std::int64_t days) {
  if (days < kFirstDay || days > kLastDay) {
    SetStatus(invalid);
    return false;
  }
  days_ = static_cast<std::int32_t>(days);
  status_ = valid;
  return true;
}

bool CNQDateTime::SetDate(int year, int month, int day) {
  return SetDateTime(year, month, day, 0, 0, 0);
}

// All parts are checked before one is stored, so no half-set date remains. The time 01:02:03 is
// stored as 3723 seconds.
bool CNQDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
  if (!platform::IsValidDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || second < 0 || second > 59) {
    SetStatus(invalid);
    return false;
  }
  days_ = platform::DaysFromCivil(year, month, day);
  seconds_ = hour * 3600 + minute * 60 + second;
  status_ = valid;
  return true;
}

bool CNQDateTime::SetDate(std::string_view text) {
  text = Trim(text);
  if (text.empty()) {
    Clear();
    return true;
  }
  platform::DateParts parts;
  if (!platform::DatePartsFromText(std::string(text), parts)) {
    SetStatus(invalid);
    return false;
  }
  return SetDateTime(parts.year, parts.month, parts.day, parts.hour, parts.minute, parts.second);
}

bool CNQDateTime::SetDate(std::string_view text, const CNQDateFormat& format) {
  text = Trim(text);
  // A failed first attempt leaves this date invalid for the moment; the branches below set it
  // again in either case.
  if (SetDate(text)) return true;  // also the empty text (null date)
  int numbers[3];
  int widths[3];
  if (!SplitThreeNumbers(text, format.separator, numbers, widths)) {
    SetStatus(invalid);
    return false;
  }
  // With the order DayMonthYear and the separator '.', "5.3.24" arrives as 5, 3, 24 and is set as
  // 2024, 3, 5. Impossible days such as 31.2. are refused by SetDateTime.
  switch (format.order) {
    case CNQDateFormat::DayMonthYear:
      return SetDate(ExpandTwoDigitYear(numbers[2], widths[2]), numbers[1], numbers[0]);
    case CNQDateFormat::MonthDayYear:
      return SetDate(ExpandTwoDigitYear(numbers[2], widths[2]), numbers[0], numbers[1]);
    case CNQDateFormat::YearMonthDay:
      return SetDate(ExpandTwoDigitYear(numbers[0], widths[0]), numbers[1], numbers[2]);
  }
  SetStatus(invalid);
  return false;
}

bool CNQDateTime::SetDate(std::string_view text,
                          const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  if (!company) throw _com_error(E_INVALIDARG, "CNQDateTime: no company to read the date for");
  return SetDate(text, CNQDateFormat::OfCompany(*company));
}

bool CNQDateTime::SetOleDate(double ole_date) {
  // OLE day 0 is 30 Dec 1899, so midnight of that day cannot be entered through this method.
  if (ole_date == 0.0) {
    Clear();
    return true;
  }
  std::int32_t days = 0, seconds = 0;
  if (!platform::OleDateToDaysAndSeconds(ole_date, days, seconds) || days < kFirstDay) {
    SetStatus(invalid);
    return false;
  }
  days_ = days;
  seconds_ = seconds;
  status_ = valid;
  return true;
}

void CNQDateTime::SetCurrentDate() { *this = Today(); }

bool CNQDateTime::SetTime(int hhmm) {
  if (hhmm < 0) return false;
  // 1430 splits into 14 and 30. 1475 gives minute 75, which the other overload refuses.
  return SetTime(hhmm / 100, hhmm % 100, 0);
}

bool CNQDateTime::SetTime(int hour, int minute, int second) {
  if (!HasValue() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59)
    return false;
  seconds_ = hour * 3600 + minute * 60 + second;
  return true;
}

bool CNQDateTime::SetDay(int day) {
  if (!HasValue() || day < 1) return false;
  const platform::DateParts parts = platform::CivilFromDays(days_);
  // Moves the day number by the difference between the days: 10 Feb 2024 with day 31 gives min(31,
  // 29) - 10 = 19 days more, 29 Feb. The result stays in the same month, so it needs no range
  // check.
  days_ += std::min(day, platform::DaysInMonth(parts.year, parts.month)) - parts.day;
  return true;
}

CNQDateTime& CNQDateTime::AddDays(int days) {
  if (HasValue()) SetDays(std::int64_t{days_} + days);
  return *this;
}

CNQDateTime& CNQDateTime::AddMonths(int months) {
  if (!HasValue()) return *this;
  const platform::DateParts parts = platform::CivilFromDays(days_);
  // Counts months from year 0 in one number, so year changes need no special case. 31 Jan 2024
  // plus 1 month is 2024 * 12 + 0 + 1 = 24289, which splits into year 2024 and month 2, and the
  // day is cut to 29.
  const std::int64_t index = std::int64_t{parts.year} * 12 + (parts.month - 1) + months;
  // Comes before the split because / and % give the right year and month only for an index that is
  // not negative.
  if (index < std::int64_t{kFirstYear} * 12 || index > std::int64_t{kLastYear} * 12 + 11) {
    SetStatus(invalid);
    return *this;
  }
  const int year = static_cast<int>(index / 12);
  const int month = static_cast<int>(index % 12) + 1;
  days_ =
      platform::DaysFromCivil(year, month, std::min(parts.day, platform::DaysInMonth(year, month)));
  return *this;
}

int CNQDateTime::GetDateSpanInDays(const CNQDateTime& earlier) const {
  if (!HasValue() || !earlier.HasValue()) return 0;
  return days_ - earlier.days_;
}

int CNQDateTime::GetDateSpanInMonths(const CNQDateTime& earlier) const {
  if (!HasValue() || !earlier.HasValue()) return 0;
  // Swaps the two dates and negates, so the code below sees only a span of zero or more.
  if (days_ < earlier.days_) return -earlier.GetDateSpanInMonths(*this);
  const platform::DateParts from = platform::CivilFromDays(earlier.days_);
  const platform::DateParts to = platform::CivilFromDays(days_);
  const int months = (to.year - from.year) * 12 + (to.month - from.month);
  // earlier.AddMonths(months) lands on this month; one less when it lands after this day.
  const int landing_day = std::min(from.day, platform::DaysInMonth(to.year, to.month));
  // From 15 Jan to 14 Mar the months differ by 2, but day 15 lies after 14, so the span is 1.
  return landing_day > to.day ? months - 1 : months;
}

int CNQDateTime::GetYear() const { return HasValue() ? platform::CivilFromDays(days_).year : 0; }

int CNQDateTime::GetMonth() const { return HasValue() ? platform::CivilFromDays(days_).month : 0; }

int CNQDateTime::GetDay() const { return HasValue() ? platform::CivilFromDays(days_).day : 0; }

double CNQDateTime::GetOleDate() const {
  if (!HasValue()) return 0.0;
  return platform::OleDateFromDaysAndSeconds(days_, seconds_);
}

std::string CNQDateTime::GetDateAsBSTR() const {
  if (!HasValue()) return {};
  const platform::DateParts parts = platform::CivilFromDays(days_);
  std::string text;
  text.reserve(8);
  AppendNumber(text, parts.year, 4);
  AppendNumber(text, parts.month, 2);
  AppendNumber(text, parts.day, 2);
  return text;
}

std::string CNQDateTime::GetDateAsBSTR_ISO8601() const {
  if (!HasValue()) return {};
  return StringFromDate(CNQDateFormat{CNQDateFormat::YearMonthDay, '-', true});
}

std::string CNQDateTime::GetDateASBSTR_ISO_WithTime() const {
  // Without this check a null date would give " 00:00:00", since the date part is empty and the
  // time parts are 0.
  if (!HasValue()) return {};
  std::string text = GetDateAsBSTR_ISO8601();
  text += ' ';
  AppendNumber(text, GetHour(), 2);
  text += ':';
  AppendNumber(text, GetMinute(), 2);
  text += ':';
  AppendNumber(text, GetSecond(), 2);
  return text;
}

std::string CNQDateTime::GetTimeAsBSTR() const {
  if (!HasValue()) return {};
  std::string text;
  AppendNumber(text, GetHour(), 2);
  AppendNumber(text, GetMinute(), 2);
  return text;
}

std::string CNQDateTime::GetTimeAsText() const {
  if (!HasValue()) return {};
  std::string text;
  AppendNumber(text, GetHour(), 2);
  text += ':';
  AppendNumber(text, GetMinute(), 2);
  return text;
}

CNQDateFormat CNQDateFormat::OfCompany(const QELtvbsCOM::ICompany& company) {
  using Order = QELtvbsCOM::DisplayFormats::DateOrder;
  const QELtvbsCOM::DisplayFormats formats = company.GetDisplayFormats();
  CNQDateFormat format;
  // An order other than the two tested falls back to DayMonthYear. four_digit_year keeps its
  // default of true.
  format.order = formats.date_order == Order::MonthDayYear   ? MonthDayYear
                 : formats.date_order == Order::YearMonthDay ? YearMonthDay
                                                             : DayMonthYear;
  format.separator = formats.date_separator;
  return format;
}

std::string CNQDateTime::StringFromDate(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company) const {
  if (!company) throw _com_error(E_INVALIDARG, "CNQDateTime: no company to format the date for");
  return StringFromDate(CNQDateFormat::OfCompany(*company));
}

std::string CNQDateTime::StringFromDate(const CNQDateFormat& format) const {
  if (!HasValue()) return {};
  const platform::DateParts parts = platform::CivilFromDays(days_);
  const int year = format.four_digit_year ? parts.year : parts.year % 100;
  const int year_width = format.four_digit_year ? 4 : 2;
  // The three slots start in day, month, year order and are rearranged for the other orders. 5
  // March 2024 as MonthDayYear with '/' and a two-digit year gives "03/05/24".
  int first = parts.day, second = parts.month, third = year;
  int first_width = 2, third_width = year_width;
  if (format.order == CNQDateFormat::MonthDayYear) {
    first = parts.month;
    second = parts.day;
  } else if (format.order == CNQDateFormat::YearMonthDay) {
    first = year;
    first_width = year_width;
    third = parts.day;
    third_width = 2;
  }
  std::string text;
  AppendNumber(text, first, first_width);
  text += format.separator;
  AppendNumber(text, second, 2);
  text += format.separator;
  AppendNumber(text, third, third_width);
  return text;
}

// The numeric values of Status do not follow the sort order, hence the rank. Two dates that are
// both null or both invalid are not less than each other, as ordered containers require of equal
// keys.
bool CNQDateTime::TotalLess(const CNQDateTime& a, const CNQDateTime& b) {
  // Rank: null 0, valid 1, invalid 2.
  const auto rank = [](Status s) { return s == null ? 0 : (s == valid ? 1 : 2); };
  if (a.status_ != b.status_) return rank(a.status_) < rank(b.status_);
  return a.status_ == valid && a.Instant() < b.Instant();
}

std::ostream& operator<<(std::ostream& out, const CNQDateTime& value) {
  // Must come before the IsValid test, which is also true for a null date.
  if (value.IsNull()) return out << "(null date)";
  if (!value.IsValid()) return out << "(invalid date)";
  return out << value.GetDateASBSTR_ISO_WithTime();
}
