// Sorts that spill to a file while a scope lives: the company's connection keeps its temporary
// storage in memory, so that a statement whose ORDER BY or DISTINCT no index serves holds every
// row it sorts there. A report that reads the whole register through such a statement keeps a
// fixed working set instead: beyond the size of the page cache the sort goes to a temporary
// file. The setting as it was comes back at the end of the scope.
#pragma once

#include <cstdint>

#include "host/data/fwd.h"

namespace host::data {

class SortSpillScope {
 public:
  explicit SortSpillScope(QELtvbsCOM::ICompany& company);
  ~SortSpillScope();
  SortSpillScope(const SortSpillScope&) = delete;
  SortSpillScope& operator=(const SortSpillScope&) = delete;

 private:
  QELtvbsCOM::ICompany& company_;
  std::int64_t before_ = 0;  // PRAGMA temp_store as it was
  bool changed_ = false;
};

}  // namespace host::data
