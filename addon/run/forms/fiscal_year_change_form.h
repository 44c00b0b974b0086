// CFrmFiscalYearChange, the form "Fiscal Year Change" (KX_FY2): the user chooses the open add-on
// fiscal year to change from (the year changed into is its successor) and whether to close it,
// confirms, and the change runs as a deferred long job. One OK press made in update mode starts
// one change, and only while no change of this form is under way.
#pragma once

#include <memory>
#include <string>

#include "addon/run/forms/year_change_job.h"
#include "addon/forms/form_base.h"
#include "framework/date_time.h"

class CKXFiscalYears;

class CFrmFiscalYearChange : public TKXFormLife<CFrmFiscalYearChange>, public IKXYearChangeJobOwner {
 public:
  static constexpr const char* kFormCode = "KX_FY2";
  static constexpr long kFormResource = 1300;

  explicit CFrmFiscalYearChange(IKXFormServices* services);
  ~CFrmFiscalYearChange() override;

  long InitXMLMap() override;
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) override;
  long OnInitForm() override;

  // The open years offered may have changed: the from-year box is filled again.
  void OnEndOfYearChange(const CKXThreadYearChangeParams& block) override;

  // Set before the form is created: the year to start from (empty: today's) and the close flag.
  void SetFisYear(const std::string& fisYear) { preset_year_ = fisYear; }
  void SetCloseYear(bool close) { preset_close_ = close; }

  long FormShow(long mode);
  // From-year, close flag, special period, then the question 1308 / 1309.
  long FormValidate();
  long ValidateFisYearFrom();
  // The change of the checked choice handed to the deferred job.
  long ExecuteFiscalYearChange();

  const std::string& GetFromYear() const { return from_year_; }
  const std::string& GetToYear() const { return to_year_; }
  const CKXYearChangeJob& GetJob() const { return job_; }

 private:
  long FormPutData();
  void FormPrepareData();
  void FormInitComboBoxFisYears();
  void FormInitComboBoxSpecPeriod();
  std::string YearText(const std::string& fisYear);
  std::string Value(long source) const;
  void Put(long source, const std::string& value) const;
  void OnOkPressed(const QELtvuiCOM::IItemEvent& pVal, long& result);

  std::unique_ptr<CKXFiscalYears> years_;
  CNQDateTime today_;
  std::string preset_year_;
  bool preset_close_ = false;
  std::string from_year_;
  std::string to_year_;
  long special_period_ = 0;
  bool close_year_ = false;
  std::string from_text_;
  std::string to_text_;
  // The OK press whose before event saw update mode; its after event starts the change.
  bool ok_pressed_in_update_ = false;
  CKXYearChangeJob job_;
};
