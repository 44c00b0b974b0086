// The tree of an asset history sheet: the company, under it one node per balance account, under
// each account one per asset class, under each class one per asset. An asset computes its values
// for the selected range with the extended asset calculator; every node above it holds the sums
// over its children. The sheet is handed to a sink node by node as it is computed
// (IKXHistorySheetSink), or collected whole.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "addon/reports/asset_sheet_criteria.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "host/data/fwd.h"
#include "platform/hresult.h"

class CKXFixedAssetCalculatorExtended;
class CKXFixedAssetsCntrValues;
struct KXAssetRows;

// The amounts every node shows, for the range of the criteria.
class CKXHistorySheetTotals {
 public:
  virtual ~CKXHistorySheetTotals() = default;

  const CNQCurrency& GetAPCBeginOfYear() const { return apc_begin_; }
  const CNQCurrency& GetAPCOnAcquisition() const { return apc_acq_; }
  const CNQCurrency& GetAPCOnRetirement() const { return apc_ret_; }
  const CNQCurrency& GetAPCOnTransfer() const { return apc_trn_; }
  const CNQCurrency& GetAPCOnWriteUp() const { return apc_wup_; }
  const CNQCurrency& GetAPCEndOfYear() const { return apc_end_; }
  const CNQCurrency& GetDeprAccBeginOfYear() const { return depr_acc_begin_; }
  // Ordinary, unplanned and special depreciation of the range.
  CNQCurrency GetDeprOfYear() const { return depr_of_year_; }
  const CNQCurrency& GetNBVBeginOfYear() const { return nbv_begin_; }
  const CNQCurrency& GetNBVEndOfYear() const { return nbv_end_; }
  const CNQCurrency& GetAPCHist() const { return apc_hist_; }

  void ResetValues();

 protected:
  void AddValues(const CKXHistorySheetTotals& child);

  CNQCurrency apc_begin_;
  CNQCurrency apc_acq_;
  CNQCurrency apc_ret_;
  CNQCurrency apc_trn_;
  CNQCurrency apc_wup_;
  CNQCurrency apc_end_;
  CNQCurrency depr_acc_begin_;
  CNQCurrency depr_of_year_;
  CNQCurrency nbv_begin_;
  CNQCurrency nbv_end_;
  CNQCurrency apc_hist_;
};

class CKXHistorySheetAsset : public CKXHistorySheetTotals {
 public:
  CKXHistorySheetAsset(std::shared_ptr<QELtvbsCOM::ICompany> company, std::string asstNum,
                       std::string desc, const CNQDateTime& acqDate);

  // Always 0: a failed calculation leaves the amounts as they were (see IsComputed) and the
  // master data is read all the same. With `rows`, the asset's rows read already for the
  // criteria's year and area (asset_rows.h): its year values, line items, parameters and master
  // data are taken from them instead of being read, and so is the plan when they hold it.
  HRESULT computeAssetValue(const CKXAssetSheetCriteria& criteria,
                            const KXAssetRows* rows = nullptr);
  // Historical APC, useful life, remaining life, depreciation type and the date shown. The
  // historical APC comes from `yearValues`, the asset's row of the year and area, when given;
  // else it is read. The parameters and master data come from `rows` when given.
  HRESULT putDataEx(const CKXAssetSheetCriteria& criteria,
                    const CKXFixedAssetsCntrValues* yearValues = nullptr,
                    const KXAssetRows* rows = nullptr);

  // Whether the master-data transfer wrote the asset, when the caller read it already (else
  // putDataEx reads it).
  void SetImported(bool imported) { imported_ = imported; }

  const std::string& GetAsstNum() const { return asst_num_; }
  const std::string& GetDesc() const { return desc_; }
  const CNQDateTime& GetAcqDate() const { return acq_date_; }
  const CNQCurrency& GetUseLife() const { return use_life_; }
  const CNQCurrency& GetRemainLife() const { return remain_life_; }
  const std::string& GetDprTypID() const { return dpr_typ_id_; }
  // False after a computation whose calculator failed or threw.
  bool IsComputed() const { return computed_; }

 private:
  // The calculator of the asset, on its rows (and plan of the year, when they hold it) when given.
  std::unique_ptr<CKXFixedAssetCalculatorExtended> MakeCalculator(const std::string& fisYear,
                                                                  const KXAssetRows* rows) const;
  HRESULT CopyCalculatedValues(CKXFixedAssetCalculatorExtended& calculator,
                               const CKXAssetSheetCriteria& criteria);

  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::string asst_num_;
  std::string desc_;
  CNQDateTime acq_date_;
  CNQCurrency use_life_;
  CNQCurrency remain_life_;
  std::string dpr_typ_id_;
  bool computed_ = true;
  std::optional<bool> imported_;
};

// A node that sums its children. A sheet handed on as it is computed keeps none of them; a
// sheet collected whole keeps each below its node, in the order of the sheet.
template <class Child>
class CKXHistorySheetGroup : public CKXHistorySheetTotals {
 public:
  using Children = std::vector<std::pair<std::string, std::unique_ptr<Child>>>;

  // Adds the child's amounts to the node's.
  void Add(const Child& child) { AddValues(child); }
  // Adds the child's amounts and keeps the child under its key.
  void Keep(std::string key, std::unique_ptr<Child> child) {
    Add(*child);
    children_.emplace_back(std::move(key), std::move(child));
  }

 protected:
  Children children_;
};

class CKXHistorySheetClass : public CKXHistorySheetGroup<CKXHistorySheetAsset> {
 public:
  CKXHistorySheetClass(std::string itemCode, std::string itemName);
  const std::string& GetItemCode() const { return item_code_; }
  const std::string& GetItemName() const { return item_name_; }
  const Children& GetAssets() const { return children_; }

 private:
  std::string item_code_;
  std::string item_name_;
};

class CKXHistorySheetAccount : public CKXHistorySheetGroup<CKXHistorySheetClass> {
 public:
  CKXHistorySheetAccount(std::string acBalanc, std::string acBalancName);
  const std::string& GetAcBalanc() const { return ac_balanc_; }
  const std::string& GetAcBalancName() const { return ac_balanc_name_; }
  const Children& GetClasses() const { return children_; }

 private:
  std::string ac_balanc_;
  std::string ac_balanc_name_;
};

class CKXHistorySheetCompany : public CKXHistorySheetGroup<CKXHistorySheetAccount> {
 public:
  explicit CKXHistorySheetCompany(std::string companyName);
  const std::string& GetCompanyName() const { return company_name_; }
  const Children& GetAccounts() const { return children_; }

 private:
  std::string company_name_;
};

// Receives a history sheet as it is computed, in the order of the sheet: the assets of a class
// and then the class, the classes of an account and then the account, the accounts and last
// the company, each with its amounts complete. A node lives only for the call.
class IKXHistorySheetSink {
 public:
  virtual ~IKXHistorySheetSink() = default;
  virtual void OnAsset(const CKXHistorySheetAsset& asset) = 0;
  virtual void OnClass(const CKXHistorySheetClass& assetClass) = 0;
  virtual void OnAccount(const CKXHistorySheetAccount& account) = 0;
  virtual void OnCompany(const CKXHistorySheetCompany& company) = 0;
};
