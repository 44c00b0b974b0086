/*
 * Computes one asset's figures for a history sheet and sums them upwards through classes, accounts
 * and the company. computeAssetValue builds a calculator, copies its amounts into the node and
 * then has putDataEx add the historical cost, the lives, the depreciation type and the date. Rows
 * the caller has read beforehand take the place of reads for the single asset. The group nodes
 * calculate nothing themselves, so a child must be computed before it is added to its parent.
 */
#include "addon/reports/history_sheet_tree.h"

#include <algorithm>

#include "addon/assets/asset_line_item_rows.h"
#include "addon/assets/asset_master_record.h"
#include "addon/assets/asset_parameters.h"
#include "addon/assets/asset_year_values.h"
#include "addon/base/common.h"
#include "addon/depreciation/asset_rows.h"
#include "addon/depreciation/asset_values.h"
#include "addon/reports/asset_sheet_sql.h"
#include "framework/log.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "platform/com_error.h"

// Assigning a fresh object resets the eleven amounts only; what a derived node adds, such as its
// name or kept children, stays.
void CKXHistorySheetTotals::ResetValues() { *this = CKXHistorySheetTotals(); }

// Sums field by field, so a new amount has to be added here too, or the group nodes would lack
// their children's share of it.
void CKXHistorySheetTotals::AddValues(const CKXHistorySheetTotals& child) {
  apc_begin_ += child.apc_begin_;
  apc_acq_ += child.apc_acq_;
  apc_ret_ += child.apc_ret_;
  apc_trn_ += child.apc_trn_;
  apc_wup_ += child.apc_wup_;
  apc_end_ += child.apc_end_;
  depr_acc_begin_ += child.depr_acc_begin_;
  depr_of_year_ += child.depr_of_year_;
  nbv_begin_ += child.nbv_begin_;
  nbv_end_ += child.nbv_end_;
  apc_hist_ += child.apc_hist_;
}

// --- asset ------------------------------------------------------------------------------------

CKXHistorySheetAsset::CKXHistorySheetAsset(std::shared_ptr<QELtvbsCOM::ICompany> company,
                                           std::string asstNum, std::string desc,
                                           const CNQDateTime& acqDate)
    : company_(std::move(company)),
      asst_num_(std::move(asstNum)),
      desc_(std::move(desc)),
      acq_date_(acqDate) {}

std::unique_ptr<CKXFixedAssetCalculatorExtended> CKXHistorySheetAsset::MakeCalculator(
    const std::string& fisYear, const KXAssetRows* rows) const {
  if (rows == nullptr)
    return std::make_unique<CKXFixedAssetCalculatorExtended>(company_, asst_num_);
  // Without a row of the year and area the calculator reads the asset's year values itself.
  auto calculator =
      std::make_unique<CKXFixedAssetCalculatorExtended>(company_, asst_num_, rows->Values);
  calculator->UseLineItems(
      std::make_shared<const CKXAssetLineItemRows>(asst_num_, rows->AllItems()));
  // An empty plan is handed over as well: it means the plan was read and has no slices, while an
  // unset one leaves the reading to the calculator.
  if (rows->Plan) calculator->UsePlan(fisYear, *rows->Plan);
  return calculator;
}

HRESULT CKXHistorySheetAsset::computeAssetValue(const CKXAssetSheetCriteria& criteria,
                                                const KXAssetRows* rows) {
  CLogBase<CReturnValue<long>> scope("CKXHistorySheetAsset::computeAssetValue", 0, false, S_OK);
  try {
    const std::unique_ptr<CKXFixedAssetCalculatorExtended> calculator =
        MakeCalculator(criteria.GetFisYear(), rows);
    // A failed calculation does not end the method; putDataEx still runs, but without the
    // calculator's row.
    computed_ = SUCCEEDED(CopyCalculatedValues(*calculator, criteria));
    // A computed asset has read its row of the year and area already.
    scope.SetReturnValue(
        putDataEx(criteria, computed_ ? &calculator->GetYearValuesRow() : nullptr, rows));
  } catch (...) {
    scope.LogError("Exception caught!");
    // Also reached when putDataEx throws after the amounts were copied, so a node can hold new
    // amounts and still count as not computed. The result stays S_OK; callers have to ask
    // IsComputed.
    computed_ = false;
    scope.SetReturnValue(S_OK);
  }
  return scope.GetReturnValue();
}

HRESULT CKXHistorySheetAsset::CopyCalculatedValues(CKXFixedAssetCalculatorExtended& calculator,
                                                   const CKXAssetSheetCriteria& criteria) {
  const HRESULT result =
      calculator.computeAssetValue(criteria.GetFisYear(), criteria.GetDprArID(), CNQDateTime(0),
                                   CNQDateTime(0), criteria.GetDateFrom(), criteria.GetDateTo());
  // Leaving before the first assignment keeps the earlier amounts whole instead of half replaced.
  if (FAILED(result)) return result;
  apc_begin_ = calculator.GetAPCBeginOfYear();
  apc_acq_ = calculator.GetAPCOnAcquisition();
  apc_ret_ = calculator.GetAPCOnRetirement();
  apc_trn_ = calculator.GetAPCOnTransfer();
  apc_wup_ = calculator.GetAPCOnWriteUp();
  apc_end_ = calculator.GetAPCEndOfYear();
  depr_acc_begin_ = calculator.GetDeprAccBeginOfYear();
  depr_of_year_ = calculator.GetOrdDeprOfYear() + calculator.GetUnpDeprOfYear() +
                  calculator.GetSpecDeprOfYear();
  nbv_begin_ = calculator.GetNBVBeginOfYear();
  nbv_end_ = calculator.GetNBVEndOfYear();
  return result;
}

namespace {

// The months left of the useful life at the end of the range; never below 0.
long RemainingLife(long useLife, const CNQDateTime& deprStart, const CNQDateTime& rangeEnd) {
  // With no usable start, or one after the end of the range, no month counts as used and the full
  // life remains.
  if (deprStart.IsNull() || !deprStart.IsValid() || rangeEnd < deprStart) return useLife;
  // The extra 1 counts one more month as used than the span gives: a life of 60 with a span of 11
  // leaves 60 - 11 - 1 = 48. A life of 12 with a span of 14 gives -3, which is returned as 0.
  const long remaining = useLife - rangeEnd.GetDateSpanInMonths(deprStart) - 1;
  return remaining < 0 ? 0 : remaining;
}

}  // namespace

HRESULT CKXHistorySheetAsset::putDataEx(const CKXAssetSheetCriteria& criteria,
                                        const CKXFixedAssetsCntrValues* yearValues,
                                        const KXAssetRows* rows) {
  CLogBase<CReturnValue<long>> scope("CKXHistorySheetAsset::putDataEx", 0, false, S_OK);
  if (yearValues) {
    apc_hist_ = yearValues->GetAPCHist();
  } else {
    // Reached without a calculated row; the year values in `rows` are not consulted here, the row
    // is read by its key.
    CKXFixedAssetsPColValues values(company_, asst_num_);
    CKXFixedAssetsCntrValues read;
    values.FindByKey(criteria.GetFisYear(), criteria.GetDprArID(), read);
    apc_hist_ = read.GetAPCHist();
  }

  CKXFixedAssetsCntrParams parameters;
  if (rows) {
    const long area = criteria.GetDprArID();
    const auto found = std::find_if(rows->Params.begin(), rows->Params.end(), [&](const auto& row) {
      return row.GetFisYear() == criteria.GetFisYear() && row.GetDprArID() == area;
    });
    // Without a row of the year and area the parameters stay as constructed, and the type and
    // lives below come from that default object.
    if (found != rows->Params.end()) parameters.Assign(*found);
  } else {
    CKXFixedAssetsPColParams params(company_, asst_num_);
    params.FindByKey(criteria.GetFisYear(), criteria.GetDprArID(), parameters);
  }
  dpr_typ_id_ = parameters.GetDprTypID();
  use_life_ = CNQCurrency(parameters.GetUseLife());
  // Measured at the end of the selected range, not of the fiscal year, so a shorter range can show
  // a longer remaining life.
  remain_life_ = CNQCurrency(
      RemainingLife(parameters.GetUseLife(), parameters.GetDprDate(), criteria.GetDateTo()));

  CNQDateTime capDate = rows ? rows->CapDate : CNQDateTime();
  CNQDateTime acqDate = rows ? rows->AcqDate : CNQDateTime();
  if (!rows) {
    CKXFixedAssetsPCol masters(company_, false, std::nullopt, asst_num_);
    CKXFixedAssetsCntr master;
    masters.FindByKey(asst_num_, master);
    capDate = master.GetCapDate();
    acqDate = master.GetAcqDate();
  }

  // An asset of the master-data transfer keeps the date of its file as capitalisation date.
  if (!imported_) {
    // The answer is kept in the node, so a second call sends no query.
    auto recordset =
        company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
    if (!recordset) throw _com_error(E_FAIL, "GetBusinessObject(oRecordset) failed");
    const std::string sql = ImportedAssetSQL(company_->DbServerType(), asst_num_);
    scope.LogDbg0("SQL: \"%s\"\n", sql);
    recordset->DoQuery(sql);
    imported_ = recordset->RecordCount() > 0;
  }
  // Replaces the date given to the constructor, so GetAcqDate may return a capitalisation date
  // from here on.
  acq_date_ = *imported_ ? capDate : acqDate;
  return scope.GetReturnValue();
}

// --- groups -----------------------------------------------------------------------------------

CKXHistorySheetClass::CKXHistorySheetClass(std::string itemCode, std::string itemName)
    : item_code_(std::move(itemCode)), item_name_(std::move(itemName)) {}

CKXHistorySheetAccount::CKXHistorySheetAccount(std::string acBalanc, std::string acBalancName)
    : ac_balanc_(std::move(acBalanc)), ac_balanc_name_(std::move(acBalancName)) {}

CKXHistorySheetCompany::CKXHistorySheetCompany(std::string companyName)
    : company_name_(std::move(companyName)) {}
