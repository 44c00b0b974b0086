// The page cache of a company's connection enlarged while a scope lives: a job that changes
// many rows in one transaction keeps the pages it changed in memory instead of writing them to
// the log before its commit (SQLite spills changed pages once they fill the cache, and reads
// them back from the log when it touches them again). The size as it was comes back at the
// end of the scope; a cache already as large stays as it is.
#pragma once

#include <cstdint>

#include "host/data/fwd.h"

namespace host::data {

// The cache of a job that changes a row or more of every asset in one transaction (the
// depreciation run, the fiscal-year change): a fixed working set, whatever the register's size.
inline constexpr std::int64_t kWriteJobPageCacheKib = 64 * 1024;

class PageCacheScope {
 public:
  PageCacheScope(QELtvbsCOM::ICompany& company, std::int64_t kib);
  ~PageCacheScope();
  PageCacheScope(const PageCacheScope&) = delete;
  PageCacheScope& operator=(const PageCacheScope&) = delete;

  // The cache's size now in KiB (page size times pages where it is set in pages).
  static std::int64_t SizeKib(QELtvbsCOM::ICompany& company);

 private:
  QELtvbsCOM::ICompany& company_;
  std::int64_t before_ = 0;  // PRAGMA cache_size as it was: pages, or KiB when negative
  bool changed_ = false;
};

}  // namespace host::data
