/*
 * Compares sizes in KiB but saves the raw setting, so the destructor restores it in its original
 * unit, pages or KiB.
 */
#include "host/data/page_cache.h"

#include <string>

#include "host/data/company.h"
#include "host/data/sqlite_statement.h"

namespace host::data {

std::int64_t PageCacheScope::SizeKib(QELtvbsCOM::ICompany& company) {
  const std::int64_t size = ReadIntPragma(company, "PRAGMA cache_size");
  if (size < 0) return -size;
  // Multiplying first keeps the division exact: 2000 pages of 4096 bytes give 8000 KiB.
  return size * ReadIntPragma(company, "PRAGMA page_size") / 1024;
}

PageCacheScope::PageCacheScope(QELtvbsCOM::ICompany& company, std::int64_t kib)
    : company_(company) {
  if (SizeKib(company_) >= kib) return;
  before_ = ReadIntPragma(company_, "PRAGMA cache_size");
  company_.Execute("PRAGMA cache_size = " + std::to_string(-kib));
  changed_ = true;
}

PageCacheScope::~PageCacheScope() {
  if (!changed_) return;
  // An exception leaving a destructor would end the program.
  try {
    company_.Execute("PRAGMA cache_size = " + std::to_string(before_));
  } catch (...) {
    // The connection keeps the larger cache; nothing else depends on its size.
  }
}

}  // namespace host::data
