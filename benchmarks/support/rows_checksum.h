// A checksum of what a job wrote or showed, so that a change of speed can be shown to leave the
// results as they were: FNV-1a over the values in their order, reported in 32 bits (a benchmark
// counter holds that exactly) as the counter "rows_checksum".
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "benchmarks/support/company_generator.h"
#include "host/data/company.h"

namespace bench {

class RowsChecksum {
 public:
  void Add(std::string_view value);
  // Every row of the tables, ordered by Code, but for the columns that stamp when or by whom a
  // row was written (they differ from run to run); `where` restricts the rows ("" none).
  void AddTables(QELtvbsCOM::ICompany& company, const std::vector<std::string>& tables,
                 const std::string& where = "");
  std::uint32_t Value() const { return static_cast<std::uint32_t>(hash_ ^ (hash_ >> 32)); }
  void Report(benchmark::State& state) const;

 private:
  std::uint64_t hash_ = 1469598103934665603ull;
};

// A checksum of a set of values, whatever their order: the sum of the values' FNV-1a hashes.
// It holds nothing per value, so that a job's own memory is measured without it.
class SetChecksum {
 public:
  void Add(std::string_view value);
  std::uint32_t Value() const { return static_cast<std::uint32_t>(sum_ ^ (sum_ >> 32)); }

 private:
  std::uint64_t sum_ = 0;
};

// The checksum of the tables on a copy of the company's file (opened as the company is, and
// removed afterwards).
std::uint32_t ChecksumOfCopy(const GeneratedCompany& generated, const std::string& path,
                             const std::vector<std::string>& tables);

}  // namespace bench
