// CFrmAssetHistorySheetResults: the asset history sheet of a selection. Its header repeats the
// selection; its grid holds, per balance account, the rows of its asset classes (and, when
// assets are shown separately, each asset before its class) and then the account's total, and
// last the company's. The query runs on opening and on every Refresh and hands the sheet to the
// grid row by row as it is computed; a sheet with assets that could not be computed shows a
// status-bar warning with their number, a failed sheet an empty grid.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "addon/reports/asset_sheet_criteria.h"
#include "addon/reports/history_sheet_tree.h"
#include "addon/forms/form_base.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"

class CFrmAssetHistorySheetResults : public TKXFormLife<CFrmAssetHistorySheetResults>,
                                     private IKXHistorySheetSink {
 public:
  static constexpr const char* kFormCode = "KX_FHR";
  static constexpr long kFormResource = 2400;

  explicit CFrmAssetHistorySheetResults(IKXFormServices* services);
  ~CFrmAssetHistorySheetResults() override;

  void SetCriteria(const CKXAssetSheetCriteria& criteria) { criteria_ = criteria; }
  const CKXAssetSheetCriteria& GetCriteria() const { return criteria_; }

  long InitXMLMap() override;
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) override;
  long OnInitForm() override;

  HRESULT FormShow(long mode, bool clear);
  void FormClear();
  void FormSwitchMode(long mode);
  HRESULT FormPrepareData() { return S_OK; }
  HRESULT FormPutData();
  // Runs a query on the criteria and lays the sheet out in the grid (emptied first).
  HRESULT DisplayResults();

 private:
  // The data sources in the order of kSources (header fields, then grid columns).
  enum Source {
    company_field,
    area_field,
    class_field,
    report_date_field,
    account_field,
    fiscal_year_field,
    row_number,
    master_data,
    apc_start,
    date_from_field,
    date_to_field,
    apc_hist,
    acq_date,
    use_life,
    remaining_life,
    depr_type,
    acquisition,
    retirement,
    transfer,
    write_up,
    depr_acc_start,
    nbv_start,
    depr_of_range,
    apc_end,
    nbv_end,
    source_count
  };

  // The grid's rows as the query hands the sheet on.
  void OnAsset(const CKXHistorySheetAsset& asset) override;
  void OnClass(const CKXHistorySheetClass& assetClass) override;
  void OnAccount(const CKXHistorySheetAccount& account) override;
  void OnCompany(const CKXHistorySheetCompany& company) override;
  bool ByAsset() const { return criteria_.GetDisplayMode() == 2; }

  void Set(Source source, const std::string& value);
  // Puts the node's amounts and the row's text and number into the sources and adds a row.
  void AddRow(const std::string& text, const CKXHistorySheetTotals& node);
  void AddAssetRow(const CKXHistorySheetAsset& asset);
  void ClearAssetColumns();
  std::string ShownAccount(const std::string& account) const;
  // The status-bar warning and the log lines of assets the query could not compute.
  void WarnOfFailedAssets(const std::vector<std::string>& failed);

  std::array<std::shared_ptr<QELtvuiCOM::IUserDataSource>, source_count> sources_;
  std::shared_ptr<QELtvuiCOM::IMatrix> matrix_;
  CKXAssetSheetCriteria criteria_;
  long next_row_ = 1;
};
