// Who created or last changed a record, and when: a date-time and a user name. Containers
// store it in their user, date and time fields (U_CreaUser, U_CreaDate, U_CreaTime and the
// U_Updt... fields).
#pragma once

#include <memory>
#include <string>

#include "framework/date_time.h"
#include "host/ui/fwd.h"

namespace HmxUtilities {

class CHMXTimeStamp {
 public:
  CHMXTimeStamp() = default;
  CHMXTimeStamp(const CHMXTimeStamp&) = default;
  CHMXTimeStamp& operator=(const CHMXTimeStamp&) = default;
  virtual ~CHMXTimeStamp() = default;

  CNQDateTime GetDateTime() const { return date_time_; }
  std::string GetDateAsBSTR() const { return date_time_.GetDateAsBSTR(); }
  std::string GetTimeAsBSTR() const { return date_time_.GetTimeAsBSTR(); }
  // "hh:mm", as forms show a time.
  std::string GetTimeAsText() const { return date_time_.GetTimeAsText(); }
  // The leading whole number of the time text (blanks skipped, an optional sign); 0 when the
  // text starts with no digits.
  long GetTimeAsInt() const;
  std::string GetUser() const { return user_; }

  // Now (local date and time in whole seconds, from the clock tests can set) and the user the
  // host client's company reports.
  void SetNow(const QELtvuiCOM::IApplication& application);
  void Set(const CNQDateTime& dateTime, const std::string& user);
  void Clear();

 private:
  CNQDateTime date_time_;
  std::string user_;
};

}  // namespace HmxUtilities
