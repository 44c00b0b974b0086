// The amounts a depreciation run posts: one row per asset as collected, then totalled per
// account determination, or per account determination and cost-accounting codes when the run
// summarizes by project or distribution rule.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addon/config/account_determination.h"
#include "addon/config/asset_classes.h"
#include "addon/run/depr_run_tables.h"
#include "framework/currency.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"

class CKXBoFixedAssets;

// The four sums of an asset up to the posting period.
struct KXDeprRunSums {
  CNQCurrency OrdPlan;
  CNQCurrency OrdPosted;
  CNQCurrency SpecPlan;
  CNQCurrency SpecPosted;
};

class CKXDeprRunValues {
 public:
  // Throws _com_error(E_OUTOFMEMORY) when the asset classes or the account determinations
  // cannot be made.
  CKXDeprRunValues(std::shared_ptr<QELtvuiCOM::IApplication> application,
                   std::shared_ptr<QELtvbsCOM::ICompany> company, bool postGL, bool directDp);
  virtual ~CKXDeprRunValues();
  CKXDeprRunValues(const CKXDeprRunValues&) = delete;
  CKXDeprRunValues& operator=(const CKXDeprRunValues&) = delete;

  void SetSumByProject(bool sum) { sum_by_project_ = sum; }
  void SetSumByDistrRule(bool sum) { sum_by_distr_rule_ = sum; }

  // Appends a cleared row; its index.
  long AddNewItem();
  // Appends a copy (stored fields, slices, codes); its index.
  long Add(const CKXDeprRunPostingDetailCntr& row);
  // Appends the row of the asset the assets object stands on: amounts plan - posted, the
  // accounts of its class's determination for the run's area (none found: determination 0,
  // empty accounts, logged). Its index, -1 when no row could be appended.
  long Add(const CKXBoFixedAssets& assets, const CKXDeprRunParams& params,
           const KXDeprRunSums& sums);
  long Add(const std::string& asset, const std::string& assetClass, const CKXDeprRunParams& params,
           const KXDeprRunSums& sums);

  CKXDeprRunPostingDetailCntr& GetItem(long index) { return *rows_.at(index); }
  const CKXDeprRunPostingDetailCntr& GetItem(long index) const { return *rows_.at(index); }
  long GetCount() const { return static_cast<long>(rows_.size()); }

  // The row that `row` is totalled into: same determination and, by the summarize flags, the
  // same ordinary codes, and the same special codes when both carry special amounts; -1 none.
  long FindItem(const CKXDeprRunPostingDetailCntr& row) const;
  // Totals the row into the matching one, or appends a copy with asset "*"; the index.
  long Accumulate(const CKXDeprRunPostingDetailCntr& row);
  // The same per run and account determination alone.
  long AccumulateByAcctDetn(const CKXDeprRunPostingDetailCntr& row);

  // The determination of the class for the area into the current row; false when none. A
  // determination found is read once per class and area for the object's life.
  bool GetAccounts(const std::string& assetClass, int area);
  // The same into the caller's row: 0 when found, else the failing step's result. Without
  // posting to the G/L: 0 and the row untouched.
  HRESULT GetAccountsExternal(const std::string& assetClass, int area, KXCDTN_Array& row);

  void RemoveAll() { rows_.clear(); }
  // One debug line per row.
  void Log() const;

 private:
  void SetAccounts(CKXDeprRunPostingDetailCntr& row) const;
  HRESULT FindDetermination(const std::string& assetClass, int area, KXCDTN_Array& row);

  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::vector<std::unique_ptr<CKXDeprRunPostingDetailCntr>> rows_;
  std::unique_ptr<CKXAccountDetermination> determinations_;
  // The determinations found, by class and area.
  std::map<std::pair<std::string, int>, KXCDTN_Array> found_;
  KXCDTN_Array determination_;
  std::unique_ptr<CKXAssetClasses> asset_classes_;
  CKXAssetClassesCntrEvalParams area_params_;
  bool post_gl_;
  bool direct_dp_;
  bool sum_by_project_ = false;
  bool sum_by_distr_rule_ = false;
};

// A per-asset row -> per-asset-and-slice rows: a row with slices becomes one copy per slice with
// the slice's amounts and codes.
void SeperateDeprValue(const CKXDeprRunPostingDetailCntr& row, CKXDeprRunValues& target);
// Rows -> values to post (Accumulate of every row); 0.
HRESULT AccumulateDeprValues(const CKXDeprRunValues& source, CKXDeprRunValues& target);
// Values to post -> one row per account determination (AccumulateByAcctDetn); 0.
HRESULT SeperateDeprValuesByAcctDetn(const CKXDeprRunValues& source, CKXDeprRunValues& target);
