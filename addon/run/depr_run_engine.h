// The depreciation run: draws a run number, refuses a key date before the newest run of the
// area and fiscal year, collects the planned depreciation not yet posted up to the posting
// period, totals it per account determination, posts the journal entries, marks the periods
// as posted and records the run. The collection and the totals are computed from a snapshot of
// the company (a read transaction), so other users work on while a large company is computed;
// then one write transaction, committed only when every step succeeded, checks the key date
// again and that the open plan is still the one computed (else computes again inside it), and
// writes everything but the run number.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "addon/base/transaction_frame.h"
#include "addon/depreciation/depr_amounts_by_key.h"
#include "addon/run/depr_run_asset_periods.h"
#include "addon/run/depr_run_asset_rows.h"
#include "addon/run/depr_run_passed_over.h"
#include "addon/run/depr_run_tables.h"
#include "addon/run/depr_run_values.h"
#include "framework/business_object.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"

namespace HmxUtilities {
class CboFisYear;
}
class CKXBoFixedAssets;
class CKXDeprValueSet;
namespace QELtvbsCOM {
class IRecordset;
}

// What a run adds to one period row of an asset (the run's area and "Depreciation To" year),
// and how many of the asset's rows before it the same write marks as taken over
// (kKXMarkedApart: none, the run marks the year's rows apart).
struct KXPeriodRowChange {
  std::string asset;
  long period = 0;
  CNQCurrency ordinary;
  CNQCurrency special;
  std::string specKey;
  long marksBefore = kKXMarkedApart;
};

// What the run needs of the add-on shell, replaceable until the shell provides it: the
// fiscal-year caches (switch, returning the previous setting; clear) and the progress form.
// The counts of changes of what the run reads (addon/depreciation/plan_change_counts.h).
using KXOpenPlanCounts = std::vector<std::uint64_t>;

// Takes the row the collection made of one asset (its run row, with the period and special
// depreciation key of the period row it changes and the rows before it its write marks); the
// row is dropped afterwards.
using KXDeprRunRowTaker = std::function<HRESULT(const CKXDeprRunPostingDetailCntr& row, long period,
                                                const std::string& specKey, long marksBefore)>;

struct KXDeprRunShell {
  std::function<bool(bool)> setFiscalYearCacheEnabled = [](bool) { return false; };
  std::function<void()> clearFiscalYearCaches = [] {};
  std::function<void(const std::string& text, int percent)> setProgress = [](const std::string&,
                                                                             int) {};
};

class CKXDepreciationRunEngine : public Persistence::CNQBusinessObject {
 public:
  // Throws _com_error(E_OUTOFMEMORY) when the asset classes cannot be made. A host or
  // persistence error while they are read is logged and leaves them to the run, which reads
  // them again and fails with that error as its message.
  CKXDepreciationRunEngine(std::shared_ptr<QELtvuiCOM::IApplication> application,
                           std::shared_ptr<QELtvbsCOM::ICompany> company,
                           KXDeprRunShell shell = {});
  ~CKXDepreciationRunEngine() override;

  // The run; S_OK or a negative result with nothing of the run written (only its number is
  // used up). Writes the run number into U_RunID and the remark with it into U_Remark.
  HRESULT DoRun(CKXDeprRunParams& params);
  // The assets the last run passed over (KXReadPassedOver), read with its computation; each is
  // logged as a warning when the run succeeds.
  const std::vector<KXPassedOverAsset>& PassedOver() const { return passed_over_; }

  // The next run number (its own transaction); -1 when none could be drawn (a company
  // database busy with another user's work sets the last error saying so).
  long GetNextRunID();
  // E_FAIL, last error 23302, when the newest live run of the area and year has a later key
  // date; also E_FAIL when the runs cannot be read.
  HRESULT IsKeyDateAfterLastRun(const CNQDateTime& keyDate, int area, const std::string& year);
  void ShowProgress(const std::string& text, int percent, bool force);
  // Whether ShowProgress without force would show now (its text need not be made otherwise).
  bool ProgressDue() const;

  // The collection step, which only reads: the row of each asset with something to post,
  // made in `values` (which holds it alone) and handed to `take` with the period row it
  // changes (the write step adds its amounts there and marks the periods up to the posting
  // period as posted). Nothing of an asset is kept once it is taken.
  HRESULT CollectDeprValues(const CKXDeprRunParams& params, CKXBoFixedAssets& assets,
                            CKXDeprRunValues& values, const KXDeprRunRowTaker& take);
  // S_OK when the area is assigned to and active in every asset class; otherwise E_FAIL, the
  // last error naming the area and the first class that lacks it.
  HRESULT IsDeprAreaActive(int area);
  // The plain run: one statement gives each asset's sums with its class, read as they come.
  HRESULT collectDeprValuesWithoutCA(const CKXDeprRunParams& params, CKXDeprRunValues& values,
                                     const KXDeprRunRowTaker& take);
  // The variant of a run summarised by project or distribution rule: walks the register with
  // each asset's period rows up to the key date (KXForEachAssetPeriods), splits the asset's plan
  // by period and gives the open amounts their cost-accounting slices; later rows count with
  // what runs posted and marked there.
  HRESULT collectDeprValuesWithCA(const CKXDeprRunParams& params, CKXBoFixedAssets& assets,
                                  CKXDeprRunValues& values, const KXDeprRunRowTaker& take);
  // Splits the amounts over the asset's cost-accounting slices of from..to and appends them
  // (`accounts` reads the determination's accounts' own codes, once per computation).
  void AppendCostAccountingSlices(CostAccountingPairArray& slices, const CNQDateTime& from,
                                  const CNQDateTime& to, const KXCDTN_Array& determination,
                                  const CKXDeprRunParams& params, const CNQCurrency& ordinary,
                                  const CNQCurrency& special, const KXRunAssetPeriods& asset,
                                  CKXBoFixedAssets& accounts);

  // The plan split by period of one asset for a summarised run: for the G/L area, the periods
  // that a plan slice boundary divides get their sub-ranges in the amounts by key, which hold
  // this asset's alone. Writes nothing.
  HRESULT UpdatePlannedDeprValues(const CKXDeprRunParams& params, const std::string& asset);
  HRESULT LoadPlannedDeprValues(const std::string& asset, const HmxUtilities::CboFisYear& fisYear,
                                CKXDeprValueSet& slices);
  HRESULT SplitPlannedDeprValues(const CKXDeprRunParams& params,
                                 const HmxUtilities::CboFisYear& year,
                                 const CKXDeprValueSet& slices, bool byMonths);
  const DeprAmountsByKey& GetAmountsByKey() const { return amounts_by_key_; }
  // The area that posts to the general ledger, read at construction; -1 when none does.
  int GetGLArea() const { return gl_area_; }

  // Low-value assets at the end of their useful life become inactive (German companies).
  HRESULT SetGWGInactive(CKXBoFixedAssets& assets, const CKXDeprRunParams& params);
  // Whether the "Depreciation To" period is before the end of the asset's remaining life in
  // that year and area; true also when that cannot be read.
  bool IsInUsefulLife(const std::string& asset, int area, const CKXDeprRunParams& params);

  // Records the run in the run tables.
  HRESULT PostDeprRun(const CKXDeprRunParams& params, const CKXDeprRunValues& rows,
                      const CKXDeprRunAssetRows& perAsset);

  // The company's counts of changes of what the run reads (the open plan, the assets' master
  // rows, the classes' area rows, the determinations, the areas, the assignments); nothing
  // while the company does not count them all. CountOpenPlanChanges starts counting where it
  // has not started or its count rows went missing (a write of the schema).
  std::optional<KXOpenPlanCounts> OpenPlanChanges();
  void CountOpenPlanChanges();
  // Writes the run's amounts or marks into the period rows (KXWritePeriodAmounts).
  HRESULT WritePeriodAmounts(QELtvbsCOM::IRecordset& recordset, const std::string& statement);

  // Called between the computation from the snapshot and the start of the run's write
  // transaction (a test lets another user commit there).
  void SetBeforeTransactionHookForTesting(std::function<void()> hook) {
    before_transaction_ = std::move(hook);
  }

 private:
  struct Run;
  // The run number and the first check of the key date, before anything is computed.
  HRESULT PrepareRun(CKXDeprRunParams& params);
  // The area's settings, the collection and the totals (only reads); ComputeInSnapshot inside a
  // read transaction, noting the company's state it read.
  HRESULT ComputeRun(CKXDeprRunParams& params, Run& run);
  HRESULT ComputeInSnapshot(CKXDeprRunParams& params, Run& run);
  // The area's posting flags (post to the ledger, direct depreciation) into the parameters, as
  // the company holds them when the run computes; an area the company does not hold keeps the
  // flags given.
  void TakeAreaSettings(CKXDeprRunParams& params);
  // Inside the write transaction: computes again when the open plan may no longer be the one of
  // the snapshot (its counts of changes differ, or were not kept then); reads the assets again
  // when anything else changed.
  HRESULT RecheckComputation(CKXDeprRunParams& params, Run& run);
  // IsKeyDateAfterLastRun for the run's key date, area and posting fiscal year.
  HRESULT CheckKeyDate(const CKXDeprRunParams& params);
  // The steps inside the run's write transaction: the checks again, then the writes.
  HRESULT DoRunSteps(CKXDeprRunParams& params, Run& run);
  // The steps in a transaction frame of the engine; a start refused because another
  // connection held the company's write lock past the busy timeout sets the busy message as
  // last error.
  KXTransactionResult InTransactionNotingBusy(const CLogScope& scope,
                                              const KXTransactionFrame& frame,
                                              const std::function<HRESULT()>& steps);
  HRESULT PostDeprRunHeader(const CKXDeprRunParams& params, const CKXDeprRunValues& rows);
  HRESULT PostDeprRunDetail1(const CKXDeprRunValues& rows);
  HRESULT PostDeprRunDetail2(const CKXDeprRunAssetRows& perAsset);
  std::unique_ptr<CKXDeprRunValues> InitDeprRunValues(const CKXDeprRunParams& params);
  // All assets of the company.
  std::unique_ptr<CKXBoFixedAssets> InitFixedAssets();
  // Totals the asset's row for posting (split by its slices in a summarised run) and keeps it
  // for the write.
  HRESULT TakeAssetRow(Run& run, const CKXDeprRunPostingDetailCntr& row, long period,
                       const std::string& specKey, long marksBefore);
  HRESULT CollectAssetWithCA(const CKXDeprRunParams& params, const KXRunAssetPeriods& asset,
                             CKXBoFixedAssets& accounts, CKXDeprRunValues& values,
                             const KXDeprRunRowTaker& take);
  HRESULT SliceOpenAmounts(const KXRunAssetPeriods& asset, const KXRunPeriodRow& row,
                           const KXCDTN_Array& determination, const CKXDeprRunParams& params,
                           CKXBoFixedAssets& accounts, CostAccountingPairArray& slices);
  // Hands the row on with the asset's row of the period and its special key; E_FAIL (last
  // error 23301) when the asset has none.
  HRESULT UpdatePeriodRow(const KXRunAssetPeriods& asset, const CKXDeprRunParams& params,
                          const CKXDeprRunPostingDetailCntr& row, long period,
                          const std::string& specKey, const KXDeprRunRowTaker& take);
  // What the plan split reads once per run: the key date's fiscal year, the plan's year and
  // whether shares go by months. E_FAIL, with the last error, when no year holds the key date.
  struct PlanSplitSettings {
    std::shared_ptr<HmxUtilities::CboFisYear> keyYear;
    std::shared_ptr<HmxUtilities::CboFisYear> planYear;
    bool byMonths = false;
  };
  HRESULT PreparePlanSplit(const CKXDeprRunParams& params, PlanSplitSettings& settings);
  // The plan split of one asset into the amounts by key (cleared first); a failure sets the
  // last error naming the asset. `read`: the asset's stored slices of the plan year as the walk
  // read them; none: they are read here.
  HRESULT SplitAssetPlan(const CKXDeprRunParams& params, const PlanSplitSettings& settings,
                         const std::string& asset,
                         const std::vector<KXStoredSlice>* read = nullptr);
  // E_FAIL, last error 23301 naming the asset, area and period.
  HRESULT NoPeriodRow(const CLogScope& scope, const CKXDeprRunParams& params,
                      const std::string& asset);
  // Adds the rows' amounts to their period rows, in the order of assets, each marking the
  // asset's rows it is to mark; a row that is not there fails with 23301.
  HRESULT WritePeriodChanges(const CKXDeprRunParams& params, const CKXDeprRunAssetRows& rows);
  // A warning in the log, in English, per asset the run passed over.
  void LogPassedOver(const CLogScope& scope, long runId) const;
  // Fails the step for one asset: the log line and the last error name the asset.
  HRESULT FailAsset(const CLogScope& scope, const std::string& text);
  // The asset classes and the ledger's area; a host or persistence error is raised.
  void LoadSettings(const CLogScope& scope);
  // Where the rows are marked apart (marks_apart_), after WritePeriodChanges:
  // marks the plan of exactly the periods whose amounts the run posts as posted (U_OrDpArd,
  // U_SpDpArd := the plan): those up to the posting period, or in a summarised run those of
  // the "Depreciation To" year that end by the key date, whatever the posting period.
  void MarkPeriodsPosted(const CKXDeprRunParams& params);
  // The last period of the "Depreciation To" year that ends by the key date, 0 for none.
  int LastPeriodByKeyDate(const CKXDeprRunParams& params);

  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  KXDeprRunShell shell_;
  std::unique_ptr<CKXAssetClasses> asset_classes_;
  DeprAmountsByKey amounts_by_key_;
  // Whether the run marks the year's rows up to its period apart, after the period rows are
  // written: in a summarised run, when the posting year is another than the "Depreciation To"
  // year, and when an asset has rows to mark but nothing to post. Else each asset's write marks
  // its own rows.
  bool marks_apart_ = true;
  int gl_area_ = -1;
  int run_area_ = 0;
  std::function<void()> before_transaction_;
  std::vector<KXPassedOverAsset> passed_over_;
  // The accounts' own cost-accounting codes by ordinary and special account, read once per
  // computation (a summarised run).
  std::map<std::pair<std::string, std::string>, KXCostAccountingDefaults> cost_defaults_;
};

// Whether the run summarises by project or by distribution rule.
inline bool Summarises(const CKXDeprRunParams& params) {
  return params.GetSumByProject() || params.GetSumByDistrRule();
}

// A string-table text in the user's language.
std::string KXRunText(long id);

// Replaces every "%N" of the remark by the run number and cuts it to the 40 characters of
// U_Remark.
std::string KXRunRemark(const std::string& remark, long runId);

// The collection's statements in the company's dialect (server type 2, 3, 5 or another), the
// fiscal year as a quoted literal: per asset of the year and area, the plan up to the period
// with what runs marked as taken over after it, against everything posted in the year (the
// difference is what no run posted yet of the periods up to the period); and the mark of
// those periods as taken over by a run.
// The sums come with the asset's class (U_ItemCode; NULL only for an asset without master
// record) and the number of its rows not marked yet before the period and in it (0 or 1). Of
// the rows after the period only those a run posted to or marked are read.
std::string KXSumsStatement(int serverType, const std::string& year, int area, int period);
std::string KXMarkPostedStatement(int serverType, const std::string& year, int area, int period);
// What the run adds to one period row of the year and area, in the company's dialect: the
// amounts added where the row stands (rounded to the cent as every stored amount), the special
// depreciation key set; unless the change's rows are marked apart, the same statement marks
// the row and the asset's rows before it not marked yet as taken over.
std::string KXPeriodChangeStatement(int serverType, const std::string& year, int area,
                                    const KXPeriodRowChange& change);
