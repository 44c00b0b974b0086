#include "host/data/sort_spill.h"

#include <string>

#include "host/data/company.h"
#include "host/data/sqlite_statement.h"

namespace host::data {

namespace {

constexpr std::int64_t kTempStoreFile = 1;

}  // namespace

SortSpillScope::SortSpillScope(QELtvbsCOM::ICompany& company) : company_(company) {
  before_ = ReadIntPragma(company_, "PRAGMA temp_store");
  if (before_ == kTempStoreFile) return;
  try {
    company_.Execute("PRAGMA temp_store = " + std::to_string(kTempStoreFile));
    changed_ = true;
  } catch (...) {
    // Not changeable now (temporary tables in a transaction): sorts stay in memory.
  }
}

SortSpillScope::~SortSpillScope() {
  if (!changed_) return;
  try {
    company_.Execute("PRAGMA temp_store = " + std::to_string(before_));
  } catch (...) {
    // The connection keeps sorting to files; nothing else depends on where they go.
  }
}

}  // namespace host::data
