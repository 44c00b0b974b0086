// Time spent per SQL text on a company's connection while the object lives, printed to stderr
// (the most expensive texts first) when it goes. Active only when the environment variable
// KX_BENCH_SQL_PROFILE is set (to a number: that many texts are shown), so a benchmark can keep
// one in place without cost. One that is not `traced` leaves the connection's trace alone and
// counts what its owner hands to Add.
#pragma once

#include <map>
#include <string>

#include "host/data/company.h"

namespace bench {

class SqlProfile {
 public:
  explicit SqlProfile(QELtvbsCOM::ICompany& company, int shown = 25, bool traced = true);
  ~SqlProfile();
  SqlProfile(const SqlProfile&) = delete;
  SqlProfile& operator=(const SqlProfile&) = delete;

  bool Active() const { return active_; }
  // One run of the statement's text that took `nanoseconds`.
  void Add(const char* sql, long long nanoseconds);
  // Whether the statements run from now on count (they do from the start); a benchmark counts
  // its timed action only.
  void Count(bool counting) { counting_ = counting; }

  struct Entry {
    long long nanoseconds = 0;
    long long runs = 0;
  };

 private:
  static int OnTrace(unsigned type, void* context, void* statement, void* elapsed);

  QELtvbsCOM::ICompany& company_;
  int shown_;
  bool active_ = false;
  bool traced_ = true;
  bool counting_ = true;
  std::map<std::string, Entry> entries_;
};

}  // namespace bench
