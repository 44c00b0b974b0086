// The second floor of a job, the least work: a raw-SQL program that gives the job's result
// with the fewest statements a careful engineer would write, run through raw SQLite on a copy
// of the company as it was before the job, in one transaction, timed in CPU of the process.
//
// A writer (a job that writes rows) is given the reads that decide its writes, one set-based
// SELECT each over the tables the job reads, and writes the rows the job wrote: found by
// comparing the company before and after the job (by row id, every table), then held in
// memory before the program runs, they are written with one prepared statement per table and
// kind (INSERT of the new rows, UPDATE of the changed columns of the changed rows, DELETE of
// the removed rows). A reader (a report) is one set-based SELECT per report over the same
// tables; each of its rows is handed on, for the benchmark's checksum of the report.
//
// "vs_min_floor" is the job's CPU time over the program's. The job, its own floor (OwnFloor)
// and this floor agree on the result: Agree compares their checksums and fails the benchmark
// when they differ.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/support/company_generator.h"

struct sqlite3;
struct sqlite3_stmt;

namespace bench {

// The counters of a job measured against its least-work floor: min_floor_cpu_seconds and
// vs_min_floor (the job's CPU time over the floor's).
void ReportMinFloor(benchmark::State& state, double jobCpuSeconds, double minFloorCpuSeconds);

class MinFloor {
 public:
  // Copies the company's file as it is now (before the job).
  explicit MinFloor(GeneratedCompany& generated);
  ~MinFloor();
  MinFloor(const MinFloor&) = delete;
  MinFloor& operator=(const MinFloor&) = delete;

  // The writer's program: the company holds the job's result. Gives the program's CPU seconds.
  double Writer(const std::vector<std::string>& reads);
  // The reader's program: the selects, each row handed to `row` in the order of the select.
  using Row = std::function<void(sqlite3_stmt*)>;
  double Reader(const std::vector<std::string>& selects, const Row& row);

  // The checksum of the tables (as RowsChecksum::AddTables gives it) on the program's copy;
  // the copy's last use (it is removed).
  std::uint32_t Checksum(const std::vector<std::string>& tables);
  // False, and the benchmark failed with the names of those that differ, unless every
  // checksum given agrees with the job's.
  static bool Agree(benchmark::State& state, std::uint32_t job,
                    const std::vector<std::pair<const char*, std::uint32_t>>& floors);
  // ReportMinFloor's counters and the program's statements.
  void Report(benchmark::State& state, double jobCpuSeconds) const;
  double CpuSeconds() const { return cpu_; }

 private:
  struct TableWrites;
  std::vector<TableWrites> CompareWithJob();

  GeneratedCompany& generated_;
  std::string copy_;
  double cpu_ = 0;
  long long statements_ = 0;
};

}  // namespace bench
