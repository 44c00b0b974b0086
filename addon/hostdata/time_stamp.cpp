/*
 * Holds a date-time with a user name, set together from the clock and the host client or from
 * given values, and reads a number from the time text.
 */
#include "addon/hostdata/time_stamp.h"

#include <cctype>
#include <climits>
#include <string>

#include "host/ui/application.h"

namespace HmxUtilities {

// Reading stops at the first character that is not a digit, so a time text of "14:35" would give
// 14 and one of "-7x" would give -7.
long CHMXTimeStamp::GetTimeAsInt() const {
  const std::string text = GetTimeAsBSTR();
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > LONG_MAX) value = LONG_MAX;  // saturate like the C conversion
  }
  return static_cast<long>(negative ? -value : value);
}

void CHMXTimeStamp::SetNow(const QELtvuiCOM::IApplication& application) {
  date_time_ = CNQDateTime::Now();
  user_ = application.Company().UserName;
}

void CHMXTimeStamp::Set(const CNQDateTime& dateTime, const std::string& user) {
  date_time_ = dateTime;
  user_ = user;
}

void CHMXTimeStamp::Clear() {
  date_time_.Clear();
  user_.clear();
}

}  // namespace HmxUtilities
