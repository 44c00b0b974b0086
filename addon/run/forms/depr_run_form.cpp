/*
 * Lets the user choose area, period, posting date and remark for a depreciation run, starts it as
 * a job, and lists the recorded runs for display or removal. The Validate methods read the form
 * into members such as area_, to_period_ and post_date_; FormShow fills gaps in those members and
 * writes them back to the form. A start goes through FormValidate, then ExecuteDepreciationRun
 * hands copies of the members to the job, and OnEndOfDeprRun reloads the list. The list columns
 * share one set of data sources, so LoadRow must fetch a row before Value can read its cells.
 */
#include "addon/run/forms/depr_run_form.h"

#include <vector>

#include "addon/base/messages.h"
#include "addon/base/status_bar.h"
#include "addon/config/asset_mode.h"
#include "addon/config/depreciation_areas.h"
#include "addon/forms/event_descriptions.h"
#include "addon/forms/form_sources.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/run/depr_run_engine.h"
#include "addon/run/depr_run_tables.h"
#include "addon/run/forms/depr_run_results_form.h"
#include "addon/run/forms/depr_run_start.h"
#include "addon/run/run_messages.h"
#include "framework/currency.h"
#include "framework/event_sink.h"
#include "framework/util.h"
#include "host/data/company.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/data_sources.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"
#include "platform/variant.h"
#include "platform/windows.h"

using HmxUtilities::CboFisYear;
using HmxUtilities::CboFisYears;
using HmxUtilities::CboOFPR;

namespace {

// One number serves as the id of an item or column and, where Put or Value uses it, of its data
// source. InitXMLMap ties the numbers to the names of the form description, so both places have to
// change together.
enum : long {
  kBtStart = 2028,
  kBtClose = 2029,
  kEtPostDate = 2102,
  kEtPostPeriod = 2104,
  kCbArea = 2105,
  kCbToPeriod = 2107,
  kCbToFisYear = 2108,
  kEtRemark = 2111,
  kMxRuns = 2113,
  kCoRowNo = 2114,
  kCoRun = 2115,
  kCoDeprTo = 2116,
  kCoPostDate = 2117,
  kCoStatus = 2118,
  kCoDate = 2119,
  kCoTime = 2120,
  kCoRemark = 2121,
  kCoArea = 2122,
  kCoAmount = 2127,
  kCoUser = 2128,
  kBtDisplay = 2129,
  kBtRemove = 2130,
  kCoNumDocs = 2140,
  kChProject = 2144,
  kChDistrRule = 2145,
};

constexpr int kTransferMode = 2;
constexpr const char* kTransferModeText =
    "The fixed assets management  is in 'transfer' mode, please change the mode in "
    "'production'!";
// The keys are the codes of KXDeprRunStatus as text. PutRunList writes GetDisplayStatus into the
// status column, so a new code needs an entry here as well.
constexpr std::pair<const char*, long> kStatuses[] = {{"1", kxmsg::kRunSuccessful},
                                                      {"2", kxmsg::kRunFailed},
                                                      {"3", kxmsg::kRunWithoutPostings},
                                                      {"4", kxmsg::kRunCancelled}};

// The host reports an action twice, before and after it happens. Item events are handled on the
// second report, when the new value or selection is in place.
bool IsAfter(const QELtvuiCOM::IItemEvent& event) { return !event.BeforeAction(); }

}  // namespace

// The current day is read once, when the form object is made, so a form left open past midnight
// goes on proposing the earlier day.
CFrmDeprRun::CFrmDeprRun(IKXFormServices* services)
    : TKXFormLife(services), today_(CNQDateTime::Today()) {}

CFrmDeprRun::~CFrmDeprRun() = default;

long CFrmDeprRun::InitXMLMap() {
  static const XMLMAP kEntries[] = {
      {"KX_FD2", 2100, ""},
      {"KX_ITM_BT_OK", 1, ""},
      {"KX_ITM_BT_CANCEL", 2, ""},
      {"KX_FD1_BT_START", kBtStart, ""},
      {"KX_FD1_BT_EXIT", kBtClose, ""},
      {"MEN_FIND_ITEM", 1281, ""},
      {"MEN_ADD_ITEM", 1282, ""},
      {"KX_FD2_ST_POSTDATE", 2101, ""},
      {"KX_FD2_ET_POSTDATE", kEtPostDate, ""},
      {"KX_FD2_ST_POSTPERD", 2103, ""},
      {"KX_FD2_ET_POSTPERD", kEtPostPeriod, ""},
      {"KX_FD2_CB_DEPRAREA", kCbArea, ""},
      {"KX_FD2_ST_DEPRAREA", 2106, ""},
      {"KX_FD2_CB_DEPRTO_PERIOD", kCbToPeriod, ""},
      {"KX_FD2_CB_DEPRTO_FISYEAR", kCbToFisYear, ""},
      {"KX_FD2_ST_DEPRTO", 2109, ""},
      {"KX_FD2_ST_POSTDESC", 2110, ""},
      {"KX_FD2_ET_POSTDESC", kEtRemark, ""},
      {"KX_FD2_ST_PREVRUNS", 2112, ""},
      {"KX_FD2_CH_PRJ", kChProject, ""},
      {"KX_FD2_CH_DISTR", kChDistrRule, ""},
      {"KX_FD2_MX_PREVRUNS", kMxRuns, ""},
      {"KX_FD2_MX_CO_ROWNO", kCoRowNo, ""},
      {"KX_FD2_MX_CO_RUN", kCoRun, ""},
      {"KX_FD2_MX_CO_DEPRTO", kCoDeprTo, ""},
      {"KX_FD2_MX_CO_DEPRAREA", kCoArea, ""},
      {"KX_FD2_MX_CO_POSTPERD", kCoPostDate, ""},
      {"KX_FD2_MX_CO_STATUS", kCoStatus, ""},
      {"KX_FD2_MX_CO_AMOUNT", kCoAmount, ""},
      {"KX_FD2_MX_CO_DATE", kCoDate, ""},
      {"KX_FD2_MX_CO_TIME", kCoTime, ""},
      {"KX_FD2_MX_CO_USER", kCoUser, ""},
      {"KX_FD2_MX_CO_REMARK", kCoRemark, ""},
      {"KX_FD2_MX_CO_NUMOFDOCS", kCoNumDocs, ""},
      {"KX_FD2_BT_DETAILS", kBtDisplay, ""},
      {"KX_FD2_BT_CANCEL", kBtRemove, ""},
  };
  for (const XMLMAP& entry : kEntries) m_XMLMap.push_back(entry);
  // The end entry closes the list, so further entries belong in kEntries, ahead of it.
  m_XMLMap.push_back(XmlMapEnd());
  return 0;
}

std::string CFrmDeprRun::Value(long source) const { return KXUserSource(*this, source)->Value(); }

void CFrmDeprRun::Put(long source, const std::string& value) const {
  KXUserSource(*this, source)->SetValue(value);
}

// The years, areas and runs have to exist before the lists are filled, and FormShow comes last
// because it reads all of them as well as the area preselected by FormInitComboBoxAll.
long CFrmDeprRun::OnInitForm() {
  CLogBase<CReturnValue<long>> scope("CFrmDeprRun::OnInitForm", GetLogContext(), false, 0);
  return Guarded(scope, [&] {
    GetForm()->SetDefaultButton(std::to_string(kBtStart));
    const auto& company = GetCompany();
    host_years_ = std::make_unique<CboFisYears>(company);
    host_years_->LoadAllPersistent(false);
    areas_ = std::make_unique<CKXDeprAreas>(
        company, CKXLanguage(CNQUtil::ISOLangIDFromHMXLanguage(GetApplication()->Language())),
        CKXCountry(GetApplication()->Company().Text()), false);
    // The two summarize boxes start unchecked. FormPutData does not write them, so the user's
    // choice survives each later redraw until ExecuteDepreciationRun reads it.
    Put(kChProject, "N");
    Put(kChDistrRule, "N");
    runs_ = std::make_unique<CKXDepreciationRuns>(company);
    asset_mode_ = std::make_unique<CKXAssetMode>(company);
    FormInitComboBoxAll();
    FormInitComboBoxDeprToFisYear();
    FormInitComboBoxMxDeprArea();
    FormInitComboBoxMxStatus();
    FormShow(QELtvuiCOM::fm_UPDATE_MODE, false);
  });
}

void CFrmDeprRun::FormInitComboBoxAll() {
  auto combo = GetFormItem(kCbArea)->AsComboBox();
  if (!combo) return;
  CNQUtil::ValidValuesRemoveAll(combo->ValidValues());
  long postingArea = 0;
  for (HRESULT at = areas_->First(); SUCCEEDED(at) && !areas_->EoF(); at = areas_->Next()) {
    std::string name;
    areas_->GetDisplayName(name);
    combo->ValidValues().Add(std::to_string(areas_->GetDprArID()), name);
    // The last area that posts to the G/L is preselected: if areas 2 and 3 both post, 3 is
    // proposed. When none does, area_ keeps its value.
    if (areas_->IsPostGL()) postingArea = areas_->GetDprArID();
  }
  if (postingArea != 0) {
    area_ = postingArea;
    Put(kCbArea, std::to_string(area_));
  }
}

void CFrmDeprRun::FormInitComboBoxDeprToFisYear() {
  auto combo = GetFormItem(kCbToFisYear)->AsComboBox();
  if (!combo) return;
  CNQUtil::ValidValuesRemoveAll(combo->ValidValues());
  for (int i = 0; i < host_years_->GetSize(); ++i)
    combo->ValidValues().Add(host_years_->GetCategoryAt(i), "");
}

// Offers the periods of one year only, so it has to run again whenever the year changes. An
// unknown year leaves the list empty and still returns 0; only a missing combo box is a failure.
long CFrmDeprRun::FormInitComboBoxDeprToPeriod(const std::string& fisYear) {
  auto combo = GetFormItem(kCbToPeriod)->AsComboBox();
  if (!combo) return E_FAIL;
  CNQUtil::ValidValuesRemoveAll(combo->ValidValues());
  const CboFisYear* year = host_years_->FindByCategory(fisYear);
  if (!year) return 0;
  CboOFPR period;
  // The loop has no count to go by; it ends when GetPeriodAt finds no period at the index. The
  // period's number within the year is the stored value, the name is what the user sees.
  for (int i = 0; year->GetPeriodAt(i, period); ++i)
    combo->ValidValues().Add(std::to_string(period.GetSubNum()), period.GetName());
  return 0;
}

void CFrmDeprRun::FormInitComboBoxMxDeprArea() {
  CLogBase<CReturnValue<void>> scope("CFrmDeprRun::FormInitComboBoxMxDeprArea", GetLogContext(),
                                     false);
  auto column = GetFormItem(kMxRuns)->AsMatrix()->Columns().Find(std::to_string(kCoArea));
  if (!column) {
    scope.LogError("Column 'Depreciation Area' not found!");
    return;
  }
  for (HRESULT at = areas_->First(); SUCCEEDED(at) && !areas_->EoF(); at = areas_->Next()) {
    std::string name;
    areas_->GetDisplayName(name);
    // Lets the column show the area's name for the number that PutRunList stores. The values are
    // not emptied first, so a second call would add each area again.
    column->ValidValues().Add(std::to_string(areas_->GetDprArID()), name);
  }
}

void CFrmDeprRun::FormInitComboBoxMxStatus() {
  CLogBase<CReturnValue<void>> scope("CFrmDeprRun::FormInitComboBoxMxStatus", GetLogContext(),
                                     false);
  auto column = GetFormItem(kMxRuns)->AsMatrix()->Columns().Find(std::to_string(kCoStatus));
  if (!column) {
    scope.LogError("Column 'Status' not found!");
    return;
  }
  for (const auto& [value, text] : kStatuses) column->ValidValues().Add(value, KXRunText(text));
}

// Fills gaps in the members, writes them to the form and sets the mode, with the form frozen until
// the method returns. The values are put only when preparing succeeded, while the mode is set in
// either case. A COM error is shown to the user and its result returned.
long CFrmDeprRun::FormShow(long mode, bool keepList) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprRun::FormShow", GetLogContext(), false, 0);
  CKXFrozenForm frozen(*this);
  try {
    scope.SetReturnValue(FormPrepareData());
    if (scope.GetReturnValue() == 0) scope.SetReturnValue(FormPutData(keepList));
    KXSwitchFormMode(*this, mode);
  } catch (const _com_error& e) {
    scope.SetReturnValue(Services().ShowFailure(GetApplication(), scope, e));
  }
  return scope.GetReturnValue();
}

long CFrmDeprRun::FormPrepareData() {
  // Period 0 means that none is chosen. Only then is a proposal made, so a period picked by the
  // user is not overwritten by a redraw.
  if (to_period_ == 0) {
    const CboFisYear* year = host_years_->FindByDate(today_);
    // When today lies in no loaded fiscal year, the last year of the list is proposed instead.
    if (!year && host_years_->GetSize() > 0) year = host_years_->GetAt(host_years_->GetSize() - 1);
    if (year) {
      to_period_ = year->GetPeriodNumByDate(today_);
      to_fis_year_ = year->GetCategory();
      key_date_ = GetPeriodEndDate(to_fis_year_, to_period_);
    }
  }
  if (post_date_.IsNull()) post_date_ = today_;
  // Computed on every pass, because ValidateDeprToDate may have moved post_date_ without touching
  // the posting period.
  ComputePostingPeriod(post_date_);
  if (remark_.empty()) remark_ = KXRunText(kxmsg::kDepreciationRunNumbered);
  return 0;
}

// The end date of a period, or an empty date when the year or the period is unknown.
CNQDateTime CFrmDeprRun::GetPeriodEndDate(const std::string& fisYear, long period) const {
  const CboFisYear* year = host_years_->FindByCategory(fisYear);
  CboOFPR found;
  if (!year || !year->GetPeriodByNum(period, found)) return CNQDateTime();
  return found.GetTRefDate();
}

// Derives year, number and display text together, so that they always belong to the same date: a
// date in period 3 of 2024 gives "3 / 2024". Outside all fiscal years the year is cleared and the
// period is 0, so nothing of an earlier date is left to compare with.
bool CFrmDeprRun::ComputePostingPeriod(const CNQDateTime& date) {
  const CboFisYear* year = host_years_->FindByDate(date);
  if (!year) {
    post_fis_year_.clear();
    post_period_ = 0;
    post_period_text_ = KXRunText(kxmsg::kInvalidFiscalPeriod);
    return false;
  }
  post_fis_year_ = year->GetCategory();
  post_period_ = year->GetPeriodNumByDate(date);
  post_period_text_ = std::to_string(post_period_) + " / " + post_fis_year_;
  return true;
}

long CFrmDeprRun::FormPutData(bool keepList) {
  // The period list depends on the year, so it is rebuilt before the chosen period is put into its
  // field.
  const long result = FormInitComboBoxDeprToPeriod(to_fis_year_);
  Put(kCbArea, area_ == 0 ? "" : std::to_string(area_));
  Put(kCbToPeriod, std::to_string(to_period_));
  Put(kCbToFisYear, to_fis_year_);
  Put(kEtPostDate, StringFromDate(post_date_));
  Put(kEtPostPeriod, post_period_text_);
  Put(kEtRemark, remark_);
  // Rebuilding the list clears the matrix and with it the selected row, so a redraw after a mere
  // field check leaves list and buttons alone.
  if (!keepList) {
    PutRunList();
    UpdateRunButtons();
  }
  return result;
}

void CFrmDeprRun::PutRunList() {
  auto matrix = GetFormItem(kMxRuns)->AsMatrix();
  matrix->Clear();
  // The runs can only be walked forwards here but are shown last first, so they are copied out
  // before any row is written. Runs read as 1, 2, 3 appear with run 3 in row 1.
  std::vector<CKXDeprRunHeaderCntr> rows;
  for (HRESULT at = runs_->First(); SUCCEEDED(at) && !runs_->EoF(); at = runs_->Next()) {
    rows.emplace_back();
    runs_->GetData(rows.back());
  }
  long number = 0;
  for (auto run = rows.rbegin(); run != rows.rend(); ++run) {
    Put(kCoRowNo, std::to_string(++number));
    Put(kCoRun, std::to_string(run->GetRunID()));
    Put(kCoArea, std::to_string(run->GetDprArID()));
    Put(kCoStatus, std::to_string(run->GetDisplayStatus()));
    Put(kCoAmount, run->GetSumDepr().StringFromMoney(GetCompany(), 1));
    Put(kCoNumDocs, std::to_string(run->GetNumDocs()));
    Put(kCoDeprTo, StringFromDate(run->GetKeyDate()));
    Put(kCoPostDate, StringFromDate(run->GetPostDate()));
    Put(kCoRemark, run->GetRemark());
    Put(kCoDate, StringFromDate(run->GetRelease().GetDateTime()));
    Put(kCoTime, run->GetRelease().GetTimeAsText());
    Put(kCoUser, run->GetRelease().GetUser());
    // Appends a row from the values just put into the column sources, so every column has to be
    // written before this call; one left out would repeat the value of the previous run.
    matrix->AddRow(1, -1);
  }
}

std::string CFrmDeprRun::AreaDisplayName(long area) const {
  // An area that cannot be found is shown by its number. The call moves areas_, so a caller cannot
  // rely on its position afterwards.
  if (areas_->Goto(area) != S_OK) return std::to_string(area);
  std::string name;
  areas_->GetDisplayName(name);
  return name;
}

long CFrmDeprRun::OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprRun::OnItemEvent", GetLogContext(), false, 0);
  if (BubbleEvent) *BubbleEvent = true;
  const long item = TextToLong(pVal.ItemUID());
  scope.LogDbg2("%s\n", DescribeItemEvent(pVal.FormUID(), pVal.ItemUID(), pVal.EventType(),
                                          pVal.BeforeAction(), pVal.FormMode(), pVal.Row(),
                                          pVal.ColUID(), pVal.InnerEvent()));
  return Guarded(scope, [&] {
    switch (pVal.EventType()) {
      case QELtvuiCOM::et_ITEM_PRESSED:
        if (item == kBtStart && IsAfter(pVal)) StartRun();
        if (item == kBtDisplay && IsAfter(pVal)) scope.SetReturnValue(OnShowDetails(-1));
        // Only 0 leads to a redraw. Without a selected row the method returns 1, which is no error
        // but leaves the list as it is.
        if (item == kBtRemove && IsAfter(pVal) && RemoveDepreciationRun() == 0)
          FormShow(QELtvuiCOM::fm_OK_MODE, false);
        // Updating the buttons reaches into the form's items, so it is done only while the form is
        // still open.
        if (item == kBtStart && IsFormOpen()) UpdateRunButtons();
        break;
      case QELtvuiCOM::et_CLICK:
        // The host selects a row with a click on the matrix.
        if (item == kMxRuns && IsAfter(pVal)) UpdateRunButtons();
        break;
      case QELtvuiCOM::et_COMBO_SELECT:
        if (!IsAfter(pVal)) break;
        // The check first takes the new value into the member; AfterCheck then redraws the form
        // from the members, which also refreshes fields derived from it.
        if (item == kCbArea) scope.SetReturnValue(AfterCheck(ValidateDeprArea(), BubbleEvent));
        if (item == kCbToPeriod || item == kCbToFisYear)
          scope.SetReturnValue(AfterCheck(ValidateDeprToDate(), BubbleEvent));
        break;
      case QELtvuiCOM::et_VALIDATE:
        if (!IsAfter(pVal)) break;
        // With false only the date itself is checked. The comparison with the run's period waits
        // for the start, since the user may still change that period.
        if (item == kEtPostDate)
          scope.SetReturnValue(AfterCheck(ValidatePostingDate(false), BubbleEvent));
        if (item == kEtRemark) scope.SetReturnValue(AfterCheck(ValidatePostingDesc(), BubbleEvent));
        break;
      case QELtvuiCOM::et_MATRIX_LINK_PRESSED:
        if (item == kMxRuns && IsAfter(pVal) && pVal.ColUID() == std::to_string(kCoRun))
          scope.SetReturnValue(OnShowDetails(pVal.Row()));
        break;
      case QELtvuiCOM::et_FORM_ACTIVATE:
        if (IsAfter(pVal)) OnActivated();
        break;
      default:
        break;
    }
  });
}

// A passed check shows the values again in update mode, the list kept; a failed one stops the
// host's processing.
long CFrmDeprRun::AfterCheck(long result, bool* BubbleEvent) {
  if (result < 0) {
    if (BubbleEvent) *BubbleEvent = false;
    return result;
  }
  return FormShow(QELtvuiCOM::fm_UPDATE_MODE, true);
}

void CFrmDeprRun::StartRun() {
  // The mode is tested before the fields, so the user is not asked to confirm a run that cannot
  // start.
  if (asset_mode_->GetSysMode() == kTransferMode) {
    KXTellUser(*this, kTransferModeText);
    return;
  }
  if (FormValidate() >= 0) ExecuteDepreciationRun();
}

void CFrmDeprRun::OnActivated() {
  // Activation is the moment at which a finished job is noticed; the job is cleaned up only when
  // its block reports the end.
  if (JobEndedOnActivation(job_.GetBlock())) job_.ThreadDeprRunCleanup();
}

long CFrmDeprRun::OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprRun::OnMenuEvent", GetLogContext(), false, 0);
  if (BubbleEvent) *BubbleEvent = true;
  const long menu = TextToLong(pVal.MenuUID());
  // Unlike the item events, these two menu entries are handled before the host's own action. Both
  // lead to the same removal as the button.
  if (!pVal.BeforeAction() || (menu != 1283 && menu != 1284)) return 0;
  return Guarded(scope, [&] {
    scope.LogDbg2("Menu item: 0x%04x.", menu);
    if (RemoveDepreciationRun() == 0) FormShow(QELtvuiCOM::fm_OK_MODE, false);
  });
}

// Matrix rows count from 1, so callers treat any result below 1 as no selection, including the -1
// for a missing matrix.
long CFrmDeprRun::GetSelectedRow() const {
  auto matrix = GetFormItem(kMxRuns)->AsMatrix();
  return matrix ? matrix->GetNextSelectedRow(0, 1) : -1;
}

// Copies the cells of a row into the column sources, where Value reads them. A COM error becomes
// the return value, so callers need only test for 0.
long CFrmDeprRun::LoadRow(long row) const {
  try {
    GetFormItem(kMxRuns)->AsMatrix()->GetLineData(static_cast<int>(row));
  } catch (const _com_error& e) {
    return e.Error();
  }
  return 0;
}

void CFrmDeprRun::UpdateRunButtons() {
  const long row = GetSelectedRow();
  const bool loaded = row > 0 && LoadRow(row) == 0;
  // The number of journal entries decides: a run with 2 entries can be displayed but not removed,
  // one with 0 allows both. With no row loaded both buttons are off.
  const bool posted = loaded && TextToLong(Value(kCoNumDocs)) != 0;
  SetItemEnabled(kBtDisplay, loaded);
  SetItemEnabled(kBtRemove, loaded && !posted);
  GetForm()->EnableMenu("1283", loaded && !posted);
  GetForm()->EnableMenu("1284", false);
}

void CFrmDeprRun::SetItemEnabled(long item, bool enabled) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprRun::SetItemEnabled", GetLogContext(), false, 0);
  try {
    if (auto found = GetFormItem(item)) found->SetEnabled(enabled);
  } catch (const _com_error& e) {
    scope.LogError("Exception caught: %d/%s!", e.Error(), e.Description());
  }
}

// Stops at the first negative result, and the order matters. The period must be in its members
// before the posting date is compared with it, and the question of ValidateFinal comes last so
// that it shows values already checked.
long CFrmDeprRun::FormValidate() {
  CLogBase<CReturnValue<long>> scope("CFrmDeprRun::FormValidate", GetLogContext(), false, 0);
  try {
    scope.SetReturnValue(ValidateDeprArea());
    if (scope.GetReturnValue() >= 0) scope.SetReturnValue(ValidateDeprToDate());
    if (scope.GetReturnValue() >= 0) scope.SetReturnValue(ValidatePostingDate(true));
    if (scope.GetReturnValue() >= 0) scope.SetReturnValue(ValidatePostingDesc());
    if (scope.GetReturnValue() >= 0) scope.SetReturnValue(ValidateFinal());
  } catch (const _com_error&) {
    scope.LogError("Exception caught!");
    scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

long CFrmDeprRun::ValidateDeprArea() {
  const std::string text = Value(kCbArea);
  if (text.empty()) {
    // Area 0 stands for no choice, and FormPutData shows it as an empty field.
    area_ = 0;
    Services().StatusBarError(GetApplication(), kxmsg::kSpecifyDepreciationArea);
    return E_FAIL;
  }
  area_ = TextToLong(text);
  return 0;
}

long CFrmDeprRun::ValidateDeprToDate() {
  const std::string period = Value(kCbToPeriod);
  if (period.empty()) {
    to_period_ = 0;
    Services().StatusBarError(GetApplication(), kxmsg::kSpecifyDepreciationToPeriod);
    return E_FAIL;
  }
  // Compared before the member is overwritten, since afterwards no change could be seen.
  bool changed = TextToLong(period) != to_period_;
  to_period_ = TextToLong(period);
  const std::string year = Value(kCbToFisYear);
  if (year.empty()) {
    to_fis_year_.clear();
    Services().StatusBarError(GetApplication(), kxmsg::kSpecifyDepreciationToPeriod);
    return E_FAIL;
  }
  changed = changed || year != to_fis_year_;
  to_fis_year_ = year;
  // Only a real change moves the posting date. Going from period 3 to 4 sets it to the end of
  // period 4, while choosing period 3 again keeps a date the user typed.
  if (changed) {
    key_date_ = GetPeriodEndDate(to_fis_year_, to_period_);
    post_date_ = key_date_;
  }
  return 0;
}

long CFrmDeprRun::ValidatePostingDate(bool full) {
  const std::string text = GetFormItem(kEtPostDate)->AsEditText()->Value();
  if (text.empty()) {
    post_date_ = CNQDateTime();
    Services().StatusBarError(GetApplication(), kxmsg::kSpecifyPostingDate);
    return E_FAIL;
  }
  post_date_.SetDate(text, GetCompany());
  const bool inYear = ComputePostingPeriod(post_date_);
  // The user sees which period the date falls in, also when it is refused.
  Put(kEtPostPeriod, post_period_text_);
  if (!inYear) {
    Services().StatusBarError(GetApplication(), kxmsg::kDateInNoFiscalYear,
                              StringFromDate(post_date_));
    return E_FAIL;
  }
  if (!full) return 0;
  // Period numbers can be compared only within one year, so the year is tested first. For a run to
  // period 6, a date in period 5 is refused, one in period 6 passes, and one in period 7 needs the
  // user's consent.
  if (to_fis_year_ != post_fis_year_) {
    Services().StatusBarError(GetApplication(), kxmsg::kPostingDateInOtherYear);
    return E_FAIL;
  }
  if (post_period_ < to_period_) {
    Services().StatusBarError(GetApplication(), kxmsg::kPostingPeriodBeforeRunPeriod);
    return E_FAIL;
  }
  if (post_period_ > to_period_ &&
      !KXAskUser(*this, KXFormText(kxmsg::kPostingDateAfterRunPeriodQuestion,
                                   StringFromDate(post_date_)))) {
    return E_FAIL;
  }
  return 0;
}

long CFrmDeprRun::ValidatePostingDesc() {
  const std::string text = Value(kEtRemark);
  // An emptied remark falls back to the standard text, so this check has no failing case.
  remark_ = text.empty() ? KXRunText(kxmsg::kDepreciationRunNumbered) : text;
  return 0;
}

long CFrmDeprRun::ValidateFinal() {
  const std::string text = KXFormText(kxmsg::kStartDepreciationRunQuestion, AreaDisplayName(area_),
                                      to_period_, to_fis_year_, StringFromDate(key_date_));
  // A refusal counts as a failure, which makes FormValidate negative and keeps StartRun from going
  // on.
  return KXAskUser(*this, text, kBtStart, kxmsg::kCancel) ? 0 : E_FAIL;
}

// Copies the input into choice and frame, so later changes in the form do not alter these values.
// The services are passed as a plain pointer and must outlive the job's use of them.
long CFrmDeprRun::ExecuteDepreciationRun() {
  KXDeprRunChoice choice;
  choice.area = static_cast<int>(area_);
  choice.toFisYear = to_fis_year_;
  choice.toPeriod = static_cast<int>(to_period_);
  choice.postDate = post_date_;
  choice.remark = remark_;
  choice.sumByProject = IsYes(Value(kChProject));
  choice.sumByDistrRule = IsYes(Value(kChDistrRule));
  CKXThreadDeprRunParams frame;
  frame.company = GetCompany();
  frame.application = GetApplication();
  frame.services = &Services();
  frame.formLeft = GetForm()->Left();
  frame.formTop = GetForm()->Top();
  // Shares ownership of the form, so the object lives at least as long as the frame. This requires
  // that the form itself is held by a shared_ptr.
  frame.form = std::dynamic_pointer_cast<CFrmDeprRun>(shared_from_this());
  // The leading :: selects the free function; without it the name would mean this method, which
  // takes no arguments.
  return ::ExecuteDepreciationRun(job_, choice, frame, Services().JobWindow());
}

// Reloads the runs even if the form was closed in the meantime, but redraws only an open one. COM
// errors end here in the log and do not reach the caller.
void CFrmDeprRun::OnEndOfDeprRun(const CKXThreadDeprRunParams&) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprRun::OnEndOfDeprRun", GetLogContext(), false, 0);
  try {
    runs_->Refresh();
    if (IsFormOpen()) FormShow(QELtvuiCOM::fm_OK_MODE, false);
  } catch (const _com_error& e) {
    scope.LogError("Exception caught.\n");
  }
}

long CFrmDeprRun::RemoveDepreciationRun() {
  CLogBase<CReturnValue<long>> scope("CFrmDeprRun::RemoveDepreciationRun", GetLogContext(), false,
                                     0);
  const long row = GetSelectedRow();
  if (row < 1) {
    scope.LogWarning("No row selected.");
    return scope.SetReturnValue(1);
  }
  // The list gives only the run number. The header is then fetched through runs_, which also
  // places that object on the run that Cancel works on.
  scope.SetReturnValue(LoadRow(row));
  if (scope.GetReturnValue() != 0) return scope.GetReturnValue();
  const long runId = TextToLong(Value(kCoRun));
  scope.SetReturnValue(runs_->Goto(runId));
  if (scope.GetReturnValue() != 0) return scope.GetReturnValue();
  CKXDeprRunHeaderCntr run;
  runs_->GetData(run);
  // A run without journal entries is cancelled without asking. For one with entries the user is
  // asked first; Cancel then keeps the run and returns a failure, which is reported below.
  if (run.GetNumDocs() < 1) {
    scope.SetReturnValue(runs_->Cancel());
  } else if (KXAskUser(*this, KXFormText(kxmsg::kReverseDepreciationRunQuestion, runId))) {
    scope.SetReturnValue(runs_->Cancel());
  }
  // Tests for negative values only, as the 0 of a successful step is no reason for a message.
  if (scope.GetReturnValue() < 0) {
    Services().StatusBarError(GetApplication(), kxmsg::kRunNotCancelled, runId,
                              runs_->GetLastErrorMessage(), runs_->GetLastErrorNumber());
  }
  return scope.GetReturnValue();
}

long CFrmDeprRun::OnShowDetails(long row) {
  CLogBase<CReturnValue<long>> scope("CFrmDeprRun::OnShowDetails", GetLogContext(), false, 0);
  // The display button passes -1 and means the selected row, whereas a click on the link passes
  // the row it was made in, which need not be selected.
  if (row == -1) row = GetSelectedRow();
  if (row < 1) return 0;
  scope.SetReturnValue(LoadRow(row));
  if (scope.GetReturnValue() != 0) return scope.GetReturnValue();
  if (runs_->Goto(TextToLong(Value(kCoRun))) != S_OK) {
    scope.LogError("Depr Run Data not found!");
    return scope.GetReturnValue();
  }
  CKXDeprRunHeaderCntr run;
  runs_->GetData(run);
  auto results = std::make_shared<CFrmDeprRunResults>(&Services());
  // The header is handed over before CreateForm, so that it is there while the form is being
  // built.
  results->SetRunHeader(run);
  scope.SetReturnValue(results->CreateForm(GetApplication(), GetCompany()));
  if (scope.GetReturnValue() < 0) scope.LogError("Failed to create FrmDetails form.");
  return scope.GetReturnValue();
}
