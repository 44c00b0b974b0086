// Time spent per SQL text on a company's connection while the object lives, printed to stderr
// (the most expensive texts first) when it goes. Active only when the environment variable
// KX_BENCH_SQL_PROFILE is set, so a benchmark can keep one in place without cost.
#pragma once

#include <map>
#include <string>

#include "host/data/company.h"

namespace bench {

class SqlProfile {
 public:
  explicit SqlProfile(QELtvbsCOM::ICompany& company, int shown = 25);
  ~SqlProfile();
  SqlProfile(const SqlProfile&) = delete;
  SqlProfile& operator=(const SqlProfile&) = delete;

  struct Entry {
    long long nanoseconds = 0;
    long long runs = 0;
  };

 private:
  static int OnTrace(unsigned type, void* context, void* statement, void* elapsed);

  QELtvbsCOM::ICompany& company_;
  int shown_;
  bool active_ = false;
  std::map<std::string, Entry> entries_;
};

}  // namespace bench
