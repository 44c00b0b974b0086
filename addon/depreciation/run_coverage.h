// What the depreciation runs have covered: the runs that posted depreciation of an asset for a
// period that reaches a date, and the periods of a fiscal year whose planned depreciation no
// run has posted. Both read the run's own marks (@KX_ODRN with @KX_ODRN3, and the "already
// posted" amounts a run copies from the plan into @KX_ODPV). Host errors propagate.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/currency.h"
#include "framework/date_time.h"
#include "host/data/fwd.h"

// A recorded run: its number, its key date, its area, the last day it posted the plan of (the
// key date, or the end of its posting period when that is later) and the number of one of its
// journal entries (0: it made none).
struct KXPostingRun {
  long runId = 0;
  CNQDateTime keyDate;
  long area = 0;
  CNQDateTime coveredTo;
  long entry = 0;

  // Whether the run was written before the journal entry numbered `entry`: the host numbers
  // its entries in the order they are written, and a run writes all of its entries in one
  // transaction. Unknown (false) when either has no entry.
  bool MadeBefore(long otherEntry) const {
    return entry > 0 && otherEntry > 0 && entry < otherEntry;
  }
};

// The periods of one area of a fiscal year whose plan differs from what the runs posted of it:
// those no run has reached yet, and those a run posted whose plan changed since (a document
// dated back into them), posted above or below the plan now stored. Periods ascending; the
// amounts are what the next run of the year posts back (above) or on (below), both positive.
struct KXUnpostedArea {
  std::string fisYear;
  long area = 0;
  std::vector<long> periods;
  std::vector<long> above;
  std::vector<long> below;
  CNQCurrency aboveBy;
  CNQCurrency belowBy;

  bool OffPlan() const { return !above.empty() || !below.empty(); }
};

// The statements in the form of the server type (type 2 keeps 8 characters of a table name,
// which these names fit). Every text value is quoted.
// The runs not cancelled that posted an amount of the asset. Columns: run, key date, area,
// posting year and period, and the highest number text of its journal entries (null: none).
std::string KXRunsPostedOnAssetStatement(int serverType, const std::string& asstNum);
// The plan's differences from the runs' marks of the posting areas by year, area and period:
// of all assets in `fisYear`, or of one asset (`asstNum`) in `fisYear` and the years after it.
// Columns: year, area, period, reached by a run (1/0), and of a period reached posted minus plan
// (summed by its sign; 0 of a period no run reached).
std::string KXUnpostedPeriodsStatement(int serverType, const std::string& fisYear,
                                       const std::string& asstNum = std::string());

// The latest run (by key date) that is not cancelled, posted an amount of the asset and
// covered the period that holds `date` or a later one (its coveredTo on or after `date`); none
// when there is none.
std::optional<KXPostingRun> KXRunPostedOnAssetFrom(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asstNum,
    const CNQDateTime& date);
// The same with the date given by each run's area (`fromOfArea`), and, with `madeAfterEntry`
// (a journal entry's number), only of the runs not known to be written before that entry
// (KXPostingRun::MadeBefore).
std::optional<KXPostingRun> KXRunPostedOnAssetFrom(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asstNum,
    const std::function<CNQDateTime(long area)>& fromOfArea, long madeAfterEntry = 0);

// Per area that posts to the ledger, the periods of the fiscal year with a planned ordinary or
// special depreciation of some asset that no run has posted as it now stands (a plan changed
// after its run counts); areas in ascending order, only those with such periods.
std::vector<KXUnpostedArea> KXUnpostedPeriods(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                              const std::string& fisYear);

// The periods of the asset's posting areas, in `fisYear` and the years after it, that a run has
// posted and whose plan differs from what it posted (`periods` stays empty); by year and area.
std::vector<KXUnpostedArea> KXPostedOffPlan(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                            const std::string& asstNum,
                                            const std::string& fisYear);

// "1-3, 11, 12": the periods with runs of three or more written as a range.
std::string KXPeriodListText(const std::vector<long>& periods);
