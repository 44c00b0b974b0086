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

// Seconds SQLite takes to insert `rows` rows of about a run's width into a plain table (made in
// the company) in one transaction.
double RawWriteSeconds(QELtvbsCOM::ICompany& company, long long rows);

// One size's result of a job over `assets` assets: assets per second, seconds per 1000 assets,
// the cost per asset over that of the first size reported (`firstSecondsPerAsset` keeps it),
// the rows written, the raw time and the job's time over it (counter `ratioName`).
void ReportAssetScaling(benchmark::State& state, int assets, double seconds, long long rows,
                        double rawSeconds, double& firstSecondsPerAsset, const char* ratioName);

}  // namespace bench
