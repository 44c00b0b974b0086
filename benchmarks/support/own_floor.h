// The floor of a job: the job's own statements, recorded on the company's connection while it
// runs, replayed through raw SQLite on a copy of the company as it was before the job: the same
// tables with their indexes, the same rows written, the same rows read (every column of each),
// in one transaction, in the same process and run. Transaction control and pragmas (the cache
// checks) are not part of the floor.
//
// The job runs twice from the same company: first timed, on the company itself, with nothing
// recorded (the recording's callbacks and clock reads would count as the job's); then with its
// statements recorded, on a copy of the company as it was before. The job is measured in CPU
// time of the process, so that a loaded machine moves the job and its floor alike;
// "vs_own_floor" is the job's CPU time over the replay's. The peak memory of the process while
// the timed job runs is "peak_rss_mb", what it grew by during the job (over the memory the
// process held when the job began) "job_rss_growth_mb".
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "benchmarks/support/company_generator.h"
#include "benchmarks/support/sql_profile.h"
#include "host/data/company.h"

struct sqlite3_stmt;

namespace bench {

// Resets the process's peak resident memory to its present size, freed heap memory given back
// first (Linux; nothing elsewhere).
void ResetPeakRss();
// The process's peak resident memory in MB since the last reset (0 where unknown).
double PeakRssMb();
// Reads every column of the statement's row by its stored kind, as the job reads it.
void ReadColumns(sqlite3_stmt* statement);

// Writes every file whose name begins with the company file's (the company, the floors' copies
// and the statement log) to disk, so that the kernel's writeback of what the benchmark has just
// written runs while nothing is timed: the job and its floors are timed on settled files, as a
// company's files are when a user starts a job.
void SettleCompanyFiles(const std::string& companyPath);

// The counters of a job measured against its floor: job_cpu_seconds, floor_cpu_seconds,
// vs_own_floor (their ratio) and peak_rss_mb.
void ReportFloor(benchmark::State& state, double jobCpuSeconds, double floorCpuSeconds,
                 double peakRssMb);

class OwnFloor {
 public:
  // Copies the company's file as it is now (before the job), for the replay and for the
  // recorded run.
  explicit OwnFloor(GeneratedCompany& generated);
  ~OwnFloor();
  OwnFloor(const OwnFloor&) = delete;
  OwnFloor& operator=(const OwnFloor&) = delete;

  // Runs the job on the company, timed, then on a copy with its statements recorded (and
  // profiled, see SqlProfile); gives the timed run's wall seconds, nothing when a run failed
  // (the job says whether it succeeded). The job must leave in what it reports only what its
  // last run gave.
  using Run = std::function<bool(GeneratedCompany&)>;
  std::optional<double> Job(const Run& job);
  // Replays the recorded statements on the copy; gives the replay's CPU seconds.
  double Replay();
  // The checksum of the tables on the copy after the replay; the copy's last use.
  std::uint32_t Checksum(const std::vector<std::string>& tables) const;
  // ReportFloor's counters and the statements replayed.
  void Report(benchmark::State& state) const;

  double JobCpuSeconds() const { return job_cpu_; }
  double FloorCpuSeconds() const { return floor_cpu_; }
  double PeakRssMb() const { return peak_rss_mb_; }

 private:
  static int OnTrace(unsigned type, void* context, void* statement, void* detail);
  void Record(sqlite3_stmt* statement);
  std::uint32_t TextId(const char* sql);

  bool RecordedRun(const Run& job);
  std::optional<double> TimedRun(const Run& job);

  GeneratedCompany& generated_;
  std::string copy_;
  std::string twin_path_;
  std::string log_path_;
  std::FILE* log_ = nullptr;
  std::unordered_map<std::string, std::uint32_t> texts_;
  std::unordered_map<sqlite3_stmt*, std::uint32_t> rows_;
  std::unique_ptr<SqlProfile> profile_;
  double job_cpu_ = 0;
  double floor_cpu_ = 0;
  double peak_rss_mb_ = 0;
  double start_rss_mb_ = 0;
  long long statements_ = 0;
};

}  // namespace bench
