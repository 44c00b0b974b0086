// What the benchmarks of a job over many assets share: the time SQLite takes to write as many
// rows raw, and the counters that show the cost per asset as the number of assets grows.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "host/data/company.h"

namespace bench {

double SecondsSince(const std::chrono::steady_clock::time_point& start);

// The first column of the first row of the statement as a number; 0 without a row.
long long CountRows(QELtvbsCOM::ICompany& company, const std::string& sql);

// The sizes of a job over many assets: 10,000 and 100,000, and 1,000,000 when the environment
// variable KX_BENCH_MILLION is set (a long run).
void AssetSizes(benchmark::internal::Benchmark* benchmark);

// Seconds SQLite takes to insert `rows` rows of about a run's width into a plain table (made in
// the company) in one transaction: a plain write of as many rows, no job's own floor.
double RawWriteSeconds(QELtvbsCOM::ICompany& company, long long rows);

// One size's result of a job over `count` units (assets, lines): "<unit>_per_second",
// "seconds_per_1000_<unit>" and the cost per unit over that of the first size reported
// (`firstSecondsPerUnit` keeps it).
void ReportUnitScaling(benchmark::State& state, const std::string& unit, double count,
                       double seconds, double& firstSecondsPerUnit);

// One size's result of a job over `assets` assets: assets per second, seconds per 1000 assets,
// the cost per asset over that of the first size reported (`firstSecondsPerAsset` keeps it),
// the rows written, the raw time and the job's time over it (counter `ratioName`).
void ReportAssetScaling(benchmark::State& state, int assets, double seconds, long long rows,
                        double rawSeconds, double& firstSecondsPerAsset, const char* ratioName);

}  // namespace bench
