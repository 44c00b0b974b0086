// Calendar arithmetic shared by the host and the framework. An OLE date value counts days
// since 30 December 1899 with the time of day as the fraction; 0 stands for "no date".
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct DateParts {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Days since 1 January 1970 of a proleptic Gregorian date, and back. Inline: the date
// arithmetic of the calculators runs them per value-set item.
inline std::int32_t DaysFromCivil(int year, int month, int day) {
  year -= month <= 2;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yoe = year - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

inline DateParts CivilFromDays(std::int32_t days) {
  days += 719468;
  const int era = (days >= 0 ? days : days - 146096) / 146097;
  const int doe = days - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  DateParts parts;
  parts.day = doy - (153 * mp + 2) / 5 + 1;
  parts.month = mp < 10 ? mp + 3 : mp - 9;
  parts.year = yoe + era * 400 + (parts.month <= 2);
  return parts;
}

inline bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

inline int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}
bool IsValidDate(int year, int month, int day);

// An OLE date value as days since 1 January 1970 and seconds of the day, rounded to the
// nearest second as OLE dates are: the whole part counts the days, the fraction's magnitude is
// the time of day also below 0 (-1.25 is 29 Dec 1899 06:00), and a time that rounds up to
// midnight is the next day. False for values that are not finite or outside years 100..9999.
bool OleDateToDaysAndSeconds(double ole_date, std::int32_t& days, std::int32_t& seconds);
double OleDateFromDaysAndSeconds(std::int32_t days, std::int32_t seconds);

double OleDateFromParts(const DateParts& parts);
// False for 0 and for values outside years 100..9999.
bool OleDateToParts(double ole_date, DateParts& parts);

// "YYYY-MM-DD", with " HH:MM:SS" when the time is not midnight; "" for 0.
std::string OleDateToIsoText(double ole_date);
// Parses "YYYYMMDD", "YYYY-MM-DD" and either with a time "HH:MM[:SS]" after a blank or 'T';
// 0 when the text is no valid date.
double OleDateFromText(const std::string& text);
// Parses the same forms into parts; false when the text is no valid date.
bool DatePartsFromText(const std::string& text, DateParts& parts);

}  // namespace platform
