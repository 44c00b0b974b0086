// What the depreciation runs have covered: the runs that posted depreciation of an asset for a
// period that reaches a date, and the periods of a fiscal year whose planned depreciation no
// run has posted. Both read the run's own marks (@KX_ODRN with @KX_ODRN3, and the "already
// posted" amounts a run copies from the plan into @KX_ODPV). Host errors propagate.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/date_time.h"

namespace QELtvbsCOM {
class ICompany;
}

// A recorded run: its number and the key date up to which it posted.
struct KXPostingRun {
  long runId = 0;
  CNQDateTime keyDate;
};

// The periods of one area of a fiscal year whose plan differs from what the runs posted of it.
struct KXUnpostedArea {
  long area = 0;
  std::vector<long> periods;  // ascending
};

// The statements in the form of the server type (type 2 keeps 8 characters of a table name,
// which these names fit). Every text value is quoted.
std::string KXRunsPostedOnAssetStatement(int serverType, const std::string& asstNum);
std::string KXUnpostedPeriodsStatement(int serverType, const std::string& fisYear);

// The latest run that is not cancelled, posted an amount of the asset and covered the period
// that holds `date` or a later one (its key date on or after `date`); none when there is none.
std::optional<KXPostingRun> KXRunPostedOnAssetFrom(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asstNum,
    const CNQDateTime& date);

// Per area that posts to the ledger, the periods of the fiscal year with a planned ordinary or
// special depreciation of some asset that no run has posted as it now stands (a plan changed
// after its run counts); areas in ascending order, only those with such periods.
std::vector<KXUnpostedArea> KXUnpostedPeriods(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                              const std::string& fisYear);

// "1-3, 11, 12": the periods with runs of three or more written as a range.
std::string KXPeriodListText(const std::vector<long>& periods);
