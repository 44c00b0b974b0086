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

// Days since 1 January 1970 of a proleptic Gregorian date, and back.
std::int32_t DaysFromCivil(int year, int month, int day);
DateParts CivilFromDays(std::int32_t days);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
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
