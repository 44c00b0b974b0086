// CFrmFiscalYearAdmin, the form "Fiscal Years" (KX_FY1): the add-on's fiscal years in a list.
// Closing a year hands it to the fiscal-year change form (with its close option) and closes this
// form; reopening a closed year and the special period of a changed-over year are kept pending
// in the form's rows until OK writes them; Refresh adds the host's new years and drops what is
// pending.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/forms/form_base.h"
#include "framework/log.h"

class CKXPeriodClosing;

// A row of the form: one year with what the user changed and not yet wrote, and the stored row
// as the form read it (the write refuses a year changed since).
class CKXFiscalYearsCntrFrmAdmin : public CKXFiscalYearsCntr {
 public:
  bool IsChanged = false;
  bool IsReopenPending = false;
  CKXFiscalYearsCntr Read;
};

class CFrmFiscalYearAdmin : public TKXFormLife<CFrmFiscalYearAdmin> {
 public:
  static constexpr const char* kFormCode = "KX_FY1";
  static constexpr long kFormResource = 1200;

  explicit CFrmFiscalYearAdmin(IKXFormServices* services);
  ~CFrmFiscalYearAdmin() override;

  long InitXMLMap() override;
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) override;
  long OnInitForm() override;

  // The list (loaded when nothing is pending), then the mode; `clearOnly` empties the list.
  long FormShow(long mode, bool clearOnly);
  // Every row's status, then its special period.
  long FormValidate();
  // The Active column of a row (from 1): a closing hands over to the change form, a reopening
  // waits for OK.
  long ValidateFisYearStatus(long row);
  // The Special Period column of a row: taken only for a year whose change is done.
  long ValidateFisYearPeriod(long row);
  // Writes what is pending in one transaction (a reopening only when the next year is open),
  // then reloads. A year changed since the form read it writes nothing, shows 25196 and keeps
  // what is pending (KX_E_CHANGED_MEANWHILE).
  long UpdateData();
  // Opens the fiscal-year change form for the year (empty: the selected row's).
  void StartFisYearChange(bool closeYear, std::string fisYear);

  // The pending row of a year; null when the list has none.
  CKXFiscalYearsCntrFrmAdmin* FindRow(const std::string& fisYear);

 private:
  long FormPrepareData();
  long FormPutData();
  // The row object of a list row, loaded into the column sources; null (reported) when none.
  CKXFiscalYearsCntrFrmAdmin* LoadRow(long row);
  long CheckReopening(CKXFiscalYearsCntrFrmAdmin& year);
  std::unique_ptr<CKXPeriodClosing> MakeClosing(CLogBase<CReturnValue<long>>& scope) const;
  void ClearFiscalYearMap() { rows_.clear(); }
  void SetItemEnabled(long item, bool enabled);
  std::string Value(long source) const;
  void Put(long source, const std::string& value) const;
  long Refresh();

  std::unique_ptr<CKXFiscalYears> years_;
  // In the order of @KX_OFPR.
  std::vector<std::pair<std::string, std::unique_ptr<CKXFiscalYearsCntrFrmAdmin>>> rows_;
};
