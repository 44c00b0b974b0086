// CFrmDeprRun, the form "Depreciation Run" (KX_FD2): the user chooses the area, the period up to
// which depreciation is posted, the posting date and description, and starts the run as a
// deferred long job; below, the previous runs, whose results open in CFrmDeprRunResults and of
// which a run without postings can be removed.
#pragma once

#include <memory>
#include <string>

#include "addon/run/forms/depr_run_job.h"
#include "addon/forms/form_base.h"
#include "framework/date_time.h"

namespace HmxUtilities {
class CboFisYears;
}
class CKXDeprAreas;
class CKXDepreciationRuns;
class CKXAssetMode;

class CFrmDeprRun : public TKXFormLife<CFrmDeprRun>, public IKXDeprRunJobOwner {
 public:
  static constexpr const char* kFormCode = "KX_FD2";
  static constexpr long kFormResource = 2100;

  explicit CFrmDeprRun(IKXFormServices* services);
  ~CFrmDeprRun() override;

  long InitXMLMap() override;
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) override;
  long OnInitForm() override;

  // The list shows the new run and the form goes to OK mode.
  void OnEndOfDeprRun(const CKXThreadDeprRunParams& block) override;

  // Values and list into the form (the list stays with `keepList`), then the mode.
  long FormShow(long mode, bool keepList);
  // The checks in order: area, period, posting date (full), description, the question 2141.
  long FormValidate();
  long ValidateDeprArea();
  long ValidateDeprToDate();
  long ValidatePostingDate(bool full);
  long ValidatePostingDesc();
  long ValidateFinal();
  // The run of the checked choice handed to the deferred job.
  long ExecuteDepreciationRun();
  // Removes the selected run when it posted nothing (1: no row selected).
  long RemoveDepreciationRun();
  // Opens the results of the run of a row (-1: the selected row).
  long OnShowDetails(long row);
  // Display, Remove and the host's remove and cancel menus after the selected row.
  void UpdateRunButtons();
  // The first selected row of the list; -1 when none is.
  long GetSelectedRow() const;

  const CKXDeprRunJob& GetJob() const { return job_; }

 private:
  long FormPrepareData();
  long FormPutData(bool keepList);
  void PutRunList();
  void FormInitComboBoxAll();
  void FormInitComboBoxDeprToFisYear();
  long FormInitComboBoxDeprToPeriod(const std::string& fisYear);
  void FormInitComboBoxMxDeprArea();
  void FormInitComboBoxMxStatus();
  CNQDateTime GetPeriodEndDate(const std::string& fisYear, long period) const;
  bool ComputePostingPeriod(const CNQDateTime& date);
  std::string AreaDisplayName(long area) const;
  std::string Value(long source) const;
  void Put(long source, const std::string& value) const;
  // The run of a list row loaded into the column sources; a negative result when it fails.
  long LoadRow(long row) const;
  void SetItemEnabled(long item, bool enabled);
  void OnActivated();
  void StartRun();
  long AfterCheck(long result, bool* BubbleEvent);

  std::unique_ptr<HmxUtilities::CboFisYears> host_years_;
  std::unique_ptr<CKXDeprAreas> areas_;
  std::unique_ptr<CKXDepreciationRuns> runs_;
  std::unique_ptr<CKXAssetMode> asset_mode_;
  CNQDateTime today_;
  long area_ = 0;
  long to_period_ = 0;
  std::string to_fis_year_;
  CNQDateTime key_date_;
  CNQDateTime post_date_;
  std::string post_fis_year_;
  long post_period_ = 0;
  std::string post_period_text_;
  std::string remark_;
  CKXDeprRunJob job_;
};
