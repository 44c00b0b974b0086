// The depreciation run: draws a run number, refuses a key date before the newest run of the
// area and fiscal year, collects the planned depreciation not yet posted up to the posting
// period, totals it per account determination, posts the journal entries, marks the periods
// as posted and records the run. Everything but the run number happens in one transaction
// that is committed only when every step succeeded.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addon/run/depr_run_tables.h"
#include "addon/run/depr_run_values.h"
#include "framework/business_object.h"
#include "platform/hresult.h"

namespace QELtvbsCOM {
class ICompany;
}
namespace QELtvuiCOM {
class IApplication;
}
class CKXBoFixedAssets;
class CKXDeprValuesPosted;

// What the run needs of the add-on shell, replaceable until the shell provides it: the
// fiscal-year caches (switch, returning the previous setting; clear) and the progress form.
struct KXDeprRunShell {
  std::function<bool(bool)> setFiscalYearCacheEnabled = [](bool) { return false; };
  std::function<void()> clearFiscalYearCaches = [] {};
  std::function<void(const std::string& text, int percent)> setProgress = [](const std::string&,
                                                                             int) {};
};

class CKXDepreciationRunEngine : public Persistence::CNQBusinessObject {
 public:
  // Throws _com_error(E_OUTOFMEMORY) when the asset classes cannot be made.
  CKXDepreciationRunEngine(std::shared_ptr<QELtvuiCOM::IApplication> application,
                           std::shared_ptr<QELtvbsCOM::ICompany> company,
                           KXDeprRunShell shell = {});
  ~CKXDepreciationRunEngine() override;

  // The run; S_OK or a negative result with nothing of the run written (only its number is
  // used up). Writes the run number into U_RunID and the remark with it into U_Remark.
  HRESULT DoRun(CKXDeprRunParams& params);

  // The next run number (its own transaction); -1 when none could be drawn.
  long GetNextRunID();
  // E_FAIL, last error 23302, when the newest live run of the area and year has a later key
  // date; also E_FAIL when the runs cannot be read.
  HRESULT IsKeyDateAfterLastRun(const CNQDateTime& keyDate, int area, const std::string& year);
  void ShowProgress(const std::string& text, int percent, bool force);

  // The collection step: rows per asset, the asset's period row updated, the periods up to the
  // posting period marked as posted.
  HRESULT CollectDeprValues(const CKXDeprRunParams& params, CKXBoFixedAssets& assets,
                            CKXDeprRunValues& values);
  HRESULT IsDeprAreaActive(int area);
  HRESULT collectDeprValuesWithoutCA(const CKXDeprRunParams& params, CKXBoFixedAssets& assets,
                                     CKXDeprRunValues& values);

  // Records the run in the run tables.
  HRESULT PostDeprRun(const CKXDeprRunParams& params, const CKXDeprRunValues& rows,
                      const CKXDeprRunValues& perAsset);

 private:
  struct Run;
  HRESULT PrepareRun(CKXDeprRunParams& params, Run& run);
  HRESULT DoRunSteps(CKXDeprRunParams& params, Run& run);
  HRESULT PostDeprRunHeader(const CKXDeprRunParams& params, const CKXDeprRunValues& rows);
  HRESULT PostDeprRunDetail1(const CKXDeprRunValues& rows);
  HRESULT PostDeprRunDetail2(const CKXDeprRunValues& perAsset);
  std::unique_ptr<CKXDeprRunValues> InitDeprRunValues(const CKXDeprRunParams& params);
  // Adds the row's amounts to the asset's period row; false (last error 23301) when it has none.
  HRESULT UpdatePeriodRow(const CKXDeprRunParams& params, const std::string& asset,
                          const CKXDeprRunPostingDetailCntr& row,
                          std::vector<std::unique_ptr<CKXDeprValuesPosted>>& pending);
  HRESULT WritePending(std::vector<std::unique_ptr<CKXDeprValuesPosted>>& pending);
  void MarkPeriodsPosted(const CKXDeprRunParams& params);

  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  KXDeprRunShell shell_;
  std::unique_ptr<CKXAssetClasses> asset_classes_;
  int run_area_ = 0;
};

// A string-table text in the user's language.
std::string KXRunText(long id);

// Replaces every "%N" of the remark by the run number and cuts it to the 40 characters of
// U_Remark.
std::string KXRunRemark(const std::string& remark, long runId);

// The collection's statements in the company's dialect (server type 2, 3, 5 or another), the
// fiscal year as a quoted literal: the sums per asset of the year and area up to the period,
// and the mark of those periods as taken over by a run.
std::string KXSumsStatement(int serverType, const std::string& year, int area, int period);
std::string KXMarkPostedStatement(int serverType, const std::string& year, int area, int period);
