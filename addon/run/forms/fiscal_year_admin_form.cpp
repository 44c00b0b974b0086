/*
 * Shows the add-on's fiscal years as a list and holds the user's edits back until OK writes them.
 * The years are loaded from years_ into rows_, and a reopening or a special period changes the row
 * object there; the matrix is then refilled from rows_, which makes rows_ the holder of the
 * pending state. LoadRow links a matrix row to its object and has to run before Value reads a
 * column. OK runs FormValidate, then UpdateData, then FormShow. For fresh data rows_ must be
 * cleared first, because FormPrepareData loads nothing while it has entries.
 */
#include "addon/run/forms/fiscal_year_admin_form.h"

#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/base/status_bar.h"
#include "addon/base/stored_row.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/depreciation/depreciation_messages.h"
#include "addon/depreciation/period_closing.h"
#include "addon/forms/config_form_support.h"
#include "addon/forms/event_descriptions.h"
#include "addon/forms/form_sources.h"
#include "addon/run/forms/fiscal_year_change_form.h"
#include "addon/run/run_messages.h"
#include "host/ui/application.h"
#include "host/ui/data_sources.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"
#include "platform/variant.h"

namespace {

// The numbers serve for items and for user sources alike: OnItemEvent compares them with the item
// UID, and Value and Put pass them to KXUserSource. InitXMLMap pairs them with the KX_FY1 names.
enum : long {
  kBtOk = 1,
  kBtYearChange = 1201,
  kMxYears = 1202,
  kCoRowNo = 1203,
  kCoFisYear = 1204,
  kCoDateFrom = 1205,
  kCoDateTo = 1206,
  kCoActive = 1207,
  kCoNextYear = 1208,
  kCoSpecialPeriod = 1209,
  kBtRefresh = 1212,
};

}  // namespace


CFrmFiscalYearAdmin::CFrmFiscalYearAdmin(IKXFormServices* services) : TKXFormLife(services) {}

CFrmFiscalYearAdmin::~CFrmFiscalYearAdmin() {
  years_.reset();
  ClearFiscalYearMap();
}

long CFrmFiscalYearAdmin::InitXMLMap() {
  static const XMLMAP kEntries[] = {
      {"KX_FY1", kFormResource, ""},
      {"KX_ITM_BT_OK", kBtOk, ""},
      {"KX_ITM_BT_CANCEL", 2, ""},
      {"MEN_FIND_ITEM", 1281, ""},
      {"MEN_ADD_ITEM", 1282, ""},
      {"KX_FY1_BT_YEARCHANGE", kBtYearChange, ""},
      {"KX_FY1_BT_REFRESH", kBtRefresh, ""},
      {"KX_FY1_MX_FISYEARS", kMxYears, ""},
      {"KX_FY1_MX_CO_ROWNO", kCoRowNo, ""},
      {"KX_FY1_MX_CO_FISYEAR", kCoFisYear, ""},
      {"KX_FY1_MX_CO_DATEFROM", kCoDateFrom, ""},
      {"KX_FY1_MX_CO_DATETO", kCoDateTo, ""},
      {"KX_FY1_MX_CO_ACTIVE", kCoActive, ""},
      {"KX_FY1_MX_CO_NEXTFISYEAR", kCoNextYear, ""},
      {"KX_FY1_MX_CO_SPECPERIOD", kCoSpecialPeriod, ""},
      {"KX_FY1_TX_ACTIVE", 1214, ""},
      {"KX_FY1_TX_INACTIVE", 1213, ""},
      {"KX_FY1_ST_ACTIVE", 1210, ""},
      {"KX_FY1_ST_SPECPERIOD", 1211, ""},
  };
  for (const XMLMAP& entry : kEntries) m_XMLMap.push_back(entry);
  // The end entry closes the table and has to stay behind the last real one.
  m_XMLMap.push_back(XmlMapEnd());
  return 0;
}

std::string CFrmFiscalYearAdmin::Value(long source) const {
  return KXUserSource(*this, source)->Value();
}

void CFrmFiscalYearAdmin::Put(long source, const std::string& value) const {
  KXUserSource(*this, source)->SetValue(value);
}

long CFrmFiscalYearAdmin::OnInitForm() {
  CLogBase<CReturnValue<long>> scope("CFrmFiscalYearAdmin::OnInitForm", GetLogContext(), false, 0);
  return Guarded(scope, [&] {
    years_ = std::make_unique<CKXFiscalYears>(GetCompany());
    FormShow(QELtvuiCOM::fm_OK_MODE, false);
  });
}

// The form stays frozen during the whole refill, until the guard goes out of scope. Emptying the
// list leaves rows_ alone, so a later call without clearOnly brings the pending edits back.
long CFrmFiscalYearAdmin::FormShow(long mode, bool clearOnly) {
  CLogBase<CReturnValue<long>> scope("CFrmFiscalYearAdmin::FormShow", GetLogContext(), false, 0);
  CKXFrozenForm frozen(*this);
  try {
    if (clearOnly) {
      GetFormItem(kMxYears)->AsMatrix()->Clear();
    } else {
      scope.SetReturnValue(FormPrepareData());
      if (scope.GetReturnValue() == 0) scope.SetReturnValue(FormPutData());
    }
    KXSwitchFormMode(*this, mode);
  } catch (const _com_error& e) {
    scope.SetReturnValue(Services().ShowFailure(GetApplication(), scope, e));
  }
  return scope.GetReturnValue();
}

// Loads the years only when nothing is kept: the rows carry the user's pending changes.
long CFrmFiscalYearAdmin::FormPrepareData() {
  if (!rows_.empty()) return 0;
  for (HRESULT at = years_->First(); SUCCEEDED(at) && !years_->EoF(); at = years_->Next()) {
    auto row = std::make_unique<CKXFiscalYearsCntrFrmAdmin>();
    years_->GetData(*row);
    // Read keeps the year as it was loaded while the outer object takes the edits. UpdateData
    // passes it to UpdateAsRead, which needs it to notice that the stored year has changed.
    row->Read.Assign(*row);
    const std::string fisYear = row->GetFisYear();
    rows_.emplace_back(fisYear, std::move(row));
  }
  return 0;
}

long CFrmFiscalYearAdmin::FormPutData() {
  auto matrix = GetFormItem(kMxYears)->AsMatrix();
  matrix->Clear();
  long number = 0;
  // Each pass fills the column sources and then lets AddRow append a matrix row from them, so the
  // Put calls have to come first. Numbering starts at 1, like the row numbers LoadRow receives.
  for (const auto& [fisYear, row] : rows_) {
    const bool changed = row->GetYearChng();
    Put(kCoRowNo, std::to_string(++number));
    Put(kCoFisYear, fisYear);
    Put(kCoDateFrom, StringFromDate(row->GetDateFrom()));
    Put(kCoDateTo, StringFromDate(row->GetDateTo()));
    Put(kCoActive, BoolToYesNo(row->GetOpen()));
    // Both columns stay blank until the year has been changed over. ValidateFisYearPeriod reads
    // the blank special period as 0.
    Put(kCoNextYear, changed ? row->GetChangeTo() : "");
    Put(kCoSpecialPeriod, changed ? std::to_string(row->GetPostPrd()) : "");
    matrix->AddRow(1, -1);
  }
  return 0;
}

// The pointer belongs to rows_ and dangles once ClearFiscalYearMap has run, so it must not be kept
// across Refresh or UpdateData.
CKXFiscalYearsCntrFrmAdmin* CFrmFiscalYearAdmin::FindRow(const std::string& fisYear) {
  for (const auto& [code, row] : rows_)
    if (code == fisYear) return row.get();
  return nullptr;
}

// Finds the row object by the year code in the matrix row, not by its position. Afterwards Value
// gives what the user has put in that row, while the object still holds what the form last
// accepted; the two validations work by comparing them.
CKXFiscalYearsCntrFrmAdmin* CFrmFiscalYearAdmin::LoadRow(long row) {
  CLogBase<CReturnValue<void>> scope("CFrmFiscalYearAdmin::LoadRow", GetLogContext(), false);
  try {
    GetFormItem(kMxYears)->AsMatrix()->GetLineData(static_cast<int>(row));
  } catch (const _com_error&) {
    scope.LogError("GetLineData failed!");
    return nullptr;
  }
  const std::string fisYear = Value(kCoFisYear);
  CKXFiscalYearsCntrFrmAdmin* found = FindRow(fisYear);
  if (!found) {
    scope.LogError("Cannot get data of fiscal year %s!", fisYear);
    Services().StatusBarError(GetApplication(), kxmsg::kUnknownError);
  }
  return found;
}

long CFrmFiscalYearAdmin::OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) {
  CLogBase<CReturnValue<long>> scope("CFrmFiscalYearAdmin::OnItemEvent", GetLogContext(), false, 0);
  if (BubbleEvent) *BubbleEvent = true;
  scope.LogDbg2("%s\n", DescribeItemEvent(pVal.FormUID(), pVal.ItemUID(), pVal.EventType(),
                                          pVal.BeforeAction(), pVal.FormMode(), pVal.Row(),
                                          pVal.ColUID(), pVal.InnerEvent()));
  if (KXKeepTypedChanges(*this, pVal, BubbleEvent)) return 0;
  if (pVal.BeforeAction()) return 0;
  const long item = TextToLong(pVal.ItemUID());
  const long row = pVal.Row();
  // The checks of a row: a failure stops the host, a success shows the list in update mode.
  auto check = [&](long result) {
    if (result < 0) {
      if (BubbleEvent) *BubbleEvent = false;
    } else if (IsFormOpen()) {
      FormShow(QELtvuiCOM::fm_UPDATE_MODE, false);
    }
    scope.SetReturnValue(result);
  };
  return Guarded(scope, [&] {
    switch (pVal.EventType()) {
      case QELtvuiCOM::et_ITEM_PRESSED:
        // The switch to OK mode needs a 0 from both steps. After KX_E_CHANGED_MEANWHILE the list
        // is therefore left as the user sees it.
        if (item == kBtOk && FormValidate() == 0 && UpdateData() == 0)
          FormShow(QELtvuiCOM::fm_OK_MODE, false);
        if (item == kBtYearChange) StartFisYearChange(false, "");
        if (item == kBtRefresh) scope.SetReturnValue(Refresh());
        break;
      // The year change button follows the selection: a selected row gives a number above 0 and
      // enables it, no selection disables it.
      case QELtvuiCOM::et_CLICK:
        // The host selects a row with a click on the matrix.
        if (item == kMxYears)
          SetItemEnabled(kBtYearChange,
                         GetFormItem(kMxYears)->AsMatrix()->GetNextSelectedRow(0, 1) > 0);
        break;
      case QELtvuiCOM::et_COMBO_SELECT:
        if (item != kMxYears) break;
        // The FormShow inside check refills the list from the row objects, so a No to the question
        // puts the former Active value back. After a confirmed closing the form is already closed
        // when this call returns.
        check(ValidateFisYearStatus(row));
        // The special period of the same row follows, also on a closed form (nothing then).
        if (IsFormOpen()) check(ValidateFisYearPeriod(row));
        break;
      case QELtvuiCOM::et_VALIDATE:
        if (item == kMxYears) check(ValidateFisYearPeriod(row));
        break;
      default:
        break;
    }
  });
}

long CFrmFiscalYearAdmin::OnMenuEvent(const QELtvuiCOM::IMenuEvent&, bool*) { return 0; }

// The order matters: the host's years are taken over, years_ is reloaded, and the rows are dropped
// before FormShow. Without the clearing FormPrepareData would keep the old rows and the reload
// would not show. The returned value is that of the reload.
long CFrmFiscalYearAdmin::Refresh() {
  years_->SyncWithHMX();
  const long result = years_->Refresh();
  ClearFiscalYearMap();
  FormShow(GetForm()->Mode(), false);
  return result;
}

void CFrmFiscalYearAdmin::SetItemEnabled(long item, bool enabled) {
  CLogBase<CReturnValue<long>> scope("CFrmFiscalYearAdmin::SetItemEnabled", GetLogContext(), false,
                                     0);
  try {
    GetFormItem(item)->SetEnabled(enabled);
  } catch (const _com_error& e) {
    scope.LogError("Error: %s\n", e.Description());
    scope.SetReturnValue(e.Error());
  }
}

// The engine that decides whether a year may be closed or opened; null (logged) when it cannot
// be made.
std::unique_ptr<CKXPeriodClosing> CFrmFiscalYearAdmin::MakeClosing(
    CLogBase<CReturnValue<long>>& scope) const {
  // Whatever the settings lookup or the constructor throws ends here as null, which both callers
  // turn into E_OUTOFMEMORY.
  try {
    return std::make_unique<CKXPeriodClosing>(
        GetCompany(), GetApplication(), 0, 0,
        KXCalculatorSettingsFor(GetCompany(), GetApplication()));
  } catch (...) {
    scope.LogError("Out of memory: CKXPeriodClosing");
    return nullptr;
  }
}

// Acts on a difference between the Active column and the row object. A reopening sets the object
// to open at once, so the same row passes without a second question when OK runs FormValidate. A
// negative result means that the row was not found, the engine could not be made or the closing
// was refused; a No from the user returns 0.
long CFrmFiscalYearAdmin::ValidateFisYearStatus(long row) {
  CLogBase<CReturnValue<long>> scope("CFrmFiscalYearAdmin::ValidateFisYearStatus", GetLogContext(),
                                     false, 0);
  CKXFiscalYearsCntrFrmAdmin* year = LoadRow(row);
  if (!year) return scope.SetReturnValue(E_FAIL);
  const bool open = Value(kCoActive) == "Y";
  if (open == year->GetOpen()) return 0;
  const std::string fisYear = year->GetFisYear();
  if (!KXAskUser(*this, KXFormText(open ? kxmsg::kReopenFiscalYearQuestion
                                        : kxmsg::kCloseFiscalYearQuestion,
                                   fisYear)))
    return 0;
  if (open) {
    // The reopening is just noted here. Whether the following year permits it is decided by
    // CheckReopening, inside the transaction of UpdateData.
    year->IsReopenPending = true;
    year->SetOpen(true);
    return 0;
  }
  std::unique_ptr<CKXPeriodClosing> closing = MakeClosing(scope);
  if (!closing) return scope.SetReturnValue(E_OUTOFMEMORY);
  // This check comes before the change form is opened, so a refused closing leaves the row object
  // unchanged and this form open.
  if (!closing->CheckYearCanClosed(fisYear)) {
    Services().StatusBarError(GetApplication(), kxmsg::kCloseEarlierYearsFirst, fisYear);
    return scope.SetReturnValue(E_FAIL);
  }
  // The change form closes the year with the change the user runs there.
  year->IsReopenPending = false;
  // The year is passed by its code because the row being edited need not be the selected one.
  StartFisYearChange(true, fisYear);
  // The close hands over to the change form: no question about the rows.
  KXSwitchFormMode(*this, QELtvuiCOM::fm_OK_MODE);
  GetForm()->Close();
  return scope.GetReturnValue();
}

// A blank column counts as 0 and so matches a stored 0. With the year change done and 0 stored,
// typing 3 sets the row to 3 and marks it for writing. Without the year change, the 3 brings the
// status-bar message, the result stays 0 and the next refill blanks the column again.
long CFrmFiscalYearAdmin::ValidateFisYearPeriod(long row) {
  CLogBase<CReturnValue<long>> scope("CFrmFiscalYearAdmin::ValidateFisYearPeriod", GetLogContext(),
                                     false, 0);
  CKXFiscalYearsCntrFrmAdmin* year = LoadRow(row);
  if (!year) return scope.SetReturnValue(E_FAIL);
  const std::string text = Value(kCoSpecialPeriod);
  const long period = text.empty() ? 0 : TextToLong(text);
  if (period == year->GetPostPrd()) return 0;
  if (year->GetYearChng()) {
    year->SetPostPrd(period);
    year->IsChanged = true;
  } else {
    Services().StatusBarError(GetApplication(), kxmsg::kYearChangeBeforeSpecialPeriod);
  }
  return 0;
}

long CFrmFiscalYearAdmin::FormValidate() {
  CLogBase<CReturnValue<long>> scope("CFrmFiscalYearAdmin::FormValidate", GetLogContext(), false,
                                     0);
  try {
    const long rows = GetFormItem(kMxYears)->AsMatrix()->RowCount();
    // A closing confirmed in ValidateFisYearStatus closes the form, so IsFormOpen is tested before
    // the period check and again before the next row. The first negative result ends the loop and
    // is returned.
    for (long row = 1; row <= rows && IsFormOpen(); ++row) {
      if (scope.SetReturnValue(ValidateFisYearStatus(row)) < 0) break;
      if (!IsFormOpen() || scope.SetReturnValue(ValidateFisYearPeriod(row)) < 0) break;
    }
  } catch (const _com_error&) {
    scope.LogError("Exception caught!");
    Services().StatusBarError(GetApplication(), kxmsg::kUnknownError);
    scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

// A reopening is allowed when the next year is open or there is none; else 23710 names it.
long CFrmFiscalYearAdmin::CheckReopening(CKXFiscalYearsCntrFrmAdmin& year) {
  CLogBase<CReturnValue<long>> scope("CFrmFiscalYearAdmin::UpdateData", GetLogContext(), false, 0);
  std::unique_ptr<CKXPeriodClosing> closing = MakeClosing(scope);
  if (!closing) return scope.SetReturnValue(E_OUTOFMEMORY);
  if (closing->CheckYearCanOpened(year.GetFisYear())) {
    // The loop in UpdateData writes rows marked IsChanged; a pending reopening gets that mark
    // here, once it has been allowed.
    year.SetOpen(true);
    year.IsChanged = true;
    return 0;
  }
  std::string next;
  years_->GetNextYear(year.GetFisYear(), next);
  Services().StatusBarError(GetApplication(), kxmsg::kOpenEarlierYearFirst, year.GetFisYear(),
                            next);
  return scope.SetReturnValue(E_FAIL);
}

long CFrmFiscalYearAdmin::UpdateData() {
  CLogBase<CReturnValue<long>> scope("CFrmFiscalYearAdmin::UpdateData", GetLogContext(), false, 0);
  // Every pending row or none.
  bool refusedReopening = false;  // 23710 said why
  std::string failedYear;           // the year being written, else the first one changed
  // The first pending year is taken in advance, for a failure that comes before a row is written.
  // With 2022 and 2023 pending, failedYear starts as 2022 and becomes 2023 when that row's turn
  // comes.
  for (const auto& [fisYear, year] : rows_) {
    if ((year->IsChanged || year->IsReopenPending) && failedYear.empty()) failedYear = fisYear;
  }
  const HRESULT written = KXWriteInTransaction(*years_, scope, [&]() -> HRESULT {
    for (const auto& [fisYear, year] : rows_) {
      // The reopening check has to precede the IsChanged test, because it sets that flag when it
      // passes. A refusal leaves the lambda with E_FAIL, so the rows written before it are not
      // kept either.
      refusedReopening = year->IsReopenPending && CheckReopening(*year) < 0;
      if (refusedReopening) return E_FAIL;
      if (!year->IsChanged) continue;
      failedYear = fisYear;
      years_->SetData(*year);
      const HRESULT updated = years_->UpdateAsRead(year->Read);
      if (FAILED(updated)) return updated;
    }
    return S_OK;
  });
  // Returning here skips the reload and the clearing below. The Read copies stay as they were too,
  // so another OK meets the same conflict until Refresh loads the years again.
  if (written == KX_E_CHANGED_MEANWHILE) {
    Services().StatusBarError(GetApplication(), kxmsg::kChangedMeanwhile);
    return scope.SetReturnValue(written);
  }
  // A refused reopening has already put its reason in the status bar, and the general write error
  // would replace it.
  if (FAILED(written) && !refusedReopening) {
    scope.LogError("Update of the fiscal years failed!");
    Services().StatusBarWriteError(GetApplication(), GetCompany(), kxmsg::kFiscalYearNotUpdated,
                                   failedYear);
  }
  // What is stored is shown again, whatever happened above.
  scope.SetReturnValue(years_->Refresh());
  // The pending edits go with the rows, after a failed write as well, and the next FormShow loads
  // the years anew.
  ClearFiscalYearMap();
  return scope.GetReturnValue();
}

void CFrmFiscalYearAdmin::StartFisYearChange(bool closeYear, std::string fisYear) {
  CLogBase<CReturnValue<void>> scope("CFrmFiscalYearAdmin::StartFisYearChange", GetLogContext(),
                                     false);
  // An empty year is taken from the selected row. With no row selected it stays empty, and the
  // change form then looks for the year of today's date.
  if (fisYear.empty()) {
    const long row = GetFormItem(kMxYears)->AsMatrix()->GetNextSelectedRow(0, 1);
    if (row > 0) {
      GetFormItem(kMxYears)->AsMatrix()->GetLineData(static_cast<int>(row));
      fisYear = Value(kCoFisYear);
    }
  }
  // A shared_ptr has to own the form because its ExecuteFiscalYearChange calls shared_from_this.
  // The presets are set before CreateForm, since the form's OnInitForm reads them.
  auto change = std::make_shared<CFrmFiscalYearChange>(&Services());
  change->SetFisYear(fisYear);
  change->SetCloseYear(closeYear);
  if (change->CreateForm(GetApplication(), GetCompany()) < 0)
    scope.LogError("Failed to create FrmFiscalYearChange form.");
}
