/*
 * Converts dates between OLE doubles, calendar parts and text, with days since 1970 plus seconds
 * of the day as the common middle form. Reading a double splits it into days and seconds, then
 * into parts, then into text; writing runs the same steps backwards. Text is validated while it is
 * parsed, whereas building a double from parts trusts its input. A value of 0 means "no date" in
 * both directions.
 */
#include "platform/ole_date.h"

#include <cmath>
#include <cstdio>

namespace platform {
namespace {

constexpr std::int32_t kOleEpochDays = -25569;  // 1899-12-30 in days since 1970-01-01
// In OLE days this is 2958465, since 2958465 - 25569 = 2932896.
constexpr std::int32_t kLastDay = 2932896;      // 9999-12-31
constexpr long kSecondsPerDay = 86400;

// Checks the length before reading; on a non-digit, `value` keeps the digits read so far, so
// callers must use it only after true.
bool ParseDigits(const std::string& text, std::size_t pos, std::size_t count, int& value) {
  if (pos + count > text.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
  return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

bool OleDateToDaysAndSeconds(double ole_date, std::int32_t& days, std::int32_t& seconds) {
  if (!std::isfinite(ole_date)) return false;
  const double whole = std::trunc(ole_date);
  // The limits apply to the truncated day, so any time of day on the first or last day still
  // passes.
  if (whole < -657434.0 || whole > 2958465.0) return false;
  long time = std::lround(std::fabs(ole_date - whole) * kSecondsPerDay);
  std::int32_t day = static_cast<std::int32_t>(whole) + kOleEpochDays;
  // Day 1.999999 has 86399.9 seconds, which rounds to 86400 and becomes day 2 at 00:00. On the
  // last day this passes the range check above, hence the second check on kLastDay.
  if (time >= kSecondsPerDay) {
    time -= kSecondsPerDay;
    ++day;
  }
  if (day > kLastDay) return false;
  days = day;
  seconds = static_cast<std::int32_t>(time);
  return true;
}

double OleDateFromDaysAndSeconds(std::int32_t days, std::int32_t seconds) {
  const double whole = static_cast<double>(days - kOleEpochDays);
  const double time = static_cast<double>(seconds) / kSecondsPerDay;
  // Below 0 the time is subtracted because the fraction's magnitude is the time: day -1 at 21600
  // seconds gives -1.25, not -0.75.
  return whole < 0 ? whole - time : whole + time;
}

double OleDateFromParts(const DateParts& p) {
  return OleDateFromDaysAndSeconds(DaysFromCivil(p.year, p.month, p.day),
                                   p.hour * 3600 + p.minute * 60 + p.second);
}

bool OleDateToParts(double ole_date, DateParts& parts) {
  std::int32_t days = 0, seconds = 0;
  if (ole_date == 0.0 || !OleDateToDaysAndSeconds(ole_date, days, seconds)) return false;
  parts = CivilFromDays(days);
  parts.hour = static_cast<int>(seconds / 3600);
  parts.minute = static_cast<int>(seconds / 60 % 60);
  parts.second = static_cast<int>(seconds % 60);
  return true;
}

std::string OleDateToIsoText(double ole_date) {
  DateParts p;
  if (!OleDateToParts(ole_date, p)) return {};
  char text[32];
  if (p.hour == 0 && p.minute == 0 && p.second == 0)
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.year, p.month, p.day);
  else
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day,
                  p.hour, p.minute, p.second);
  return text;
}

bool DatePartsFromText(const std::string& text, DateParts& p) {
  p = DateParts{};
  std::size_t pos = 0;
  // The size test must precede text[4] and text[7]. "20240315 10:30" is also long enough but has
  // no dashes, so it falls to the compact form.
  if (ParseDigits(text, 0, 4, p.year) && text.size() >= 10 && text[4] == '-' && text[7] == '-') {
    if (!ParseDigits(text, 5, 2, p.month) || !ParseDigits(text, 8, 2, p.day)) return false;
    pos = 10;
  } else if (ParseDigits(text, 0, 4, p.year) && ParseDigits(text, 4, 2, p.month) &&
             ParseDigits(text, 6, 2, p.day)) {
    pos = 8;
  } else {
    return false;
  }
  if (!IsValidDate(p.year, p.month, p.day)) return false;
  if (pos == text.size()) return true;
  if (text[pos] != ' ' && text[pos] != 'T') return false;
  ++pos;
  // The length test comes before text[pos + 2] is read; "10:30" needs five characters from pos.
  if (!ParseDigits(text, pos, 2, p.hour) || text.size() < pos + 5 || text[pos + 2] != ':' ||
      !ParseDigits(text, pos + 3, 2, p.minute))
    return false;
  pos += 5;
  if (pos < text.size() && text[pos] == ':') {
    if (!ParseDigits(text, pos + 1, 2, p.second)) return false;
    pos += 3;
    // Fractions of a second are accepted and dropped.
    if (pos < text.size() && text[pos] == '.') {
      ++pos;
      while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    }
  }
  // Trailing characters make the text invalid; `p` may then already hold parsed values.
  return pos == text.size() && p.hour < 24 && p.minute < 60 && p.second < 60;
}

// The text "1899-12-30" also gives 0.0 and cannot be told from invalid text.
double OleDateFromText(const std::string& text) {
  DateParts p;
  return DatePartsFromText(text, p) ? OleDateFromParts(p) : 0.0;
}

}  // namespace platform
