// The register as the summarised run reads it: each asset in the order of numbers with its
// period rows of one year and area, from one statement that joins them in the order of their
// keys and is read as its rows come, and with its project and distribution-rule assignments and
// its stored plan slices, each kind from one statement in the same order, so that the run holds
// one asset's rows at a time and reads no asset as an object.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "addon/assets/cost_accounting_slices.h"
#include "addon/depreciation/stored_slice.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

// One period row of an asset (the run's area and "Depreciation To" year).
struct KXRunPeriodRow {
  long period = 0;
  CNQDateTime from;
  CNQDateTime to;
  CNQCurrency ordPlan;
  CNQCurrency ordPosted;
  CNQCurrency specPlan;
  CNQCurrency specPosted;
  // What runs marked as taken over of the plan.
  CNQCurrency ordTaken;
  CNQCurrency specTaken;
  std::string specKey;
};

// One asset of the register with its period rows in the order of periods.
struct KXRunAssetPeriods {
  std::string asset;
  std::string assetClass;
  // The asset has a first value date (acquisition or transfer).
  bool hasPostings = false;
  std::vector<KXRunPeriodRow> periods;
  // In the order of their positions; only the kinds asked for.
  std::vector<KXCostAccountingAssignment> projects;
  std::vector<KXCostAccountingAssignment> rules;
  // The stored plan slices of the plan year (every area), in the order of area, start and Code.
  std::vector<KXStoredSlice> slices;
};

// What the walk reads with each asset besides its period rows.
struct KXRunAssignments {
  bool projects = false;
  bool rules = false;
  // The plan slices of this year; none when empty.
  std::string planYear;
};

// Every asset of the register with its period rows of the year and area (none: one row of the
// asset with NULL period columns), in the order of asset numbers, in the company's dialect
// (server type 2, 3, 5 or another), the year as a quoted literal. A row that ends after the key
// date and holds nothing a run posted or took over adds nothing to the run: it is left out.
std::string KXAssetPeriodsStatement(int serverType, const std::string& year, int area,
                                    const CNQDateTime& keyDate);
// Every project (`projects`) or distribution-rule assignment of the register in the order of
// asset numbers and positions: asset, valid from, valid to, code.
std::string KXAssignmentsStatement(int serverType, bool projects);
// Every stored plan slice of the year in the order of asset numbers: asset, area, from, to,
// profit center, project, planned ordinary and special depreciation, special key, Code, year.
std::string KXPlanSlicesStatement(int serverType, const std::string& year);

// Calls `step` on every asset of the register in the order of numbers, with its place from 1.
// The first failing step ends the walk and is its result; a failed read throws.
HRESULT KXForEachAssetPeriods(QELtvbsCOM::ICompany& company, const std::string& year, int area,
                              const CNQDateTime& keyDate, KXRunAssignments assignments,
                              const std::function<HRESULT(const KXRunAssetPeriods&, long)>& step);
