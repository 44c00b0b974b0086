// The asset master data form's answers to the host's item and menu events: the OK button in
// each mode, adding, updating (with change documents and recalculation), deleting, duplicating
// and moving, the searches and the keys they hand back.
#include <string>

#include "addon/assets/asset_messages.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/forms/asset_master_data_form.h"
#include "addon/assets/forms/asset_master_data_form_items.h"
#include "addon/assets/forms/asset_master_data_sql.h"
#include "addon/base/messages.h"
#include "addon/base/transaction_frame.h"
#include "addon/config/asset_classes.h"
#include "addon/config/company_settings.h"
#include "addon/depreciation/asset_values.h"
#include "addon/depreciation/depr_values_by_period.h"
#include "addon/documents/document_services.h"
#include "addon/documents/posted_off_plan.h"
#include "addon/forms/config_form_support.h"
#include "addon/forms/event_descriptions.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "framework/choose_list.h"
#include "framework/log.h"
#include "host/data/company.h"
#include "host/data/sql_quote.h"
#include "host/ui/application.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"

using namespace kx_fmd;

namespace {

// Character codes that CharPressed() is compared with; Enter starts a search or opens a list, Tab
// does so in the vendor code and the free-entry code columns.
constexpr int kTab = 9;
constexpr int kEnter = 13;

// The list leaves out the vendor code, so callers that want that field as well test kVendorCode
// beside it.
bool IsSearchField(long item) {
  for (long field : {713L, 716L, 718L, 730L, 732L, 738L, 743L, 744L})
    if (item == field) return true;
  return false;
}

// A typed search text as a LIKE pattern: empty is "*", "*" is "%", "+" is "_", no trailing
// blanks.
std::string SearchPattern(std::string text) {
  if (text.empty()) return "%";
  // The signs are swapped one for one, so the length changes only by the trimming below: "AB*1+ "
  // becomes "AB%1_". A % or _ typed by the user stays as it is and works as a wildcard too.
  for (char& c : text) {
    if (c == '*') c = '%';
    if (c == '+') c = '_';
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

// The asset master field a search on the item looks in; U_AsstNum for any other item.
const char* SearchFieldOf(long item) {
  // Item 713 is a search field without a case of its own and takes the default, as does the -1
  // that the search button passes.
  switch (item) {
    case 716:
      return "U_Desc";
    case 718:
      return "U_DescS";
    case 730:
      return "U_InvNum";
    case 732:
      return "U_SerNum";
    case 735:
      return "U_VendCode";
    case 738:
      return "U_VendDesc";
    case 743:
      return "U_User01";
    case 744:
      return "U_User02";
    default:
      return "U_AsstNum";
  }
}

// The save of an asset: an exception rolls the whole write back and fails it.
const KXTransactionFrame kAssetUpdate{
    .rolledBack = "Asset not saved: transaction rolled back.\n",
    .mapError = KXMapAnyError("Exception! Transaction rolled-back.\n")};

}  // namespace

// Needs a form: GetForm() is dereferenced unchecked. Both event entry points return early when
// there is none.
long CFrmFixedAssetMasterData::CurrentMode() const { return GetForm()->Mode(); }

// One event passes through up to three handlers that share one result: OnItemEither in both
// phases, then OnItemBefore or OnItemAfter by the phase, then OnFreeCodeColumn. A handler that
// assigns the result replaces what an earlier one left there; one that has nothing to do with the
// event leaves it alone.
long CFrmFixedAssetMasterData::OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) {
  // While a child form such as a choose list is active, the event is swallowed, so the form cannot
  // change under the pending choice. put_Key clears the flag; a path that set it and did not clear
  // it would leave this form deaf to items and menus.
  if (IsChildFormActive()) {
    if (BubbleEvent) *BubbleEvent = false;
    return 0;
  }
  // Comes before the close branch: when this call takes the event over, no key is handed to the
  // caller.
  if (KXKeepTypedChanges(*this, pVal, BubbleEvent)) return 0;
  // Answered before the asset and form checks below, so the caller gets its key even when this
  // form holds no asset. The key is whatever SetKeyToReturn stored last, by the OK button or after
  // an add.
  if (pVal.EventType() == QELtvuiCOM::et_FORM_CLOSE) {
    if (auto caller = GetCallerForm()) caller->put_Key(GetKeyToReturn());
    return 0;
  }
  // The handlers below use asset_ and GetForm() without testing them again; this line is what lets
  // them.
  if (!asset_ || !GetForm() || !GetForm()->IsOpen()) return 0;
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::OnItemEvent", LogContext(), false,
                                     0);
  scope.LogDbg0(
      "%s\n", DescribeItemEvent(GetFormCode(),
                                HMXItemUIDToResourceSymbol(std::atol(pVal.ItemUID().c_str())),
                                pVal.EventType(), pVal.BeforeAction(), pVal.FormMode(), pVal.Row(),
                                pVal.ColUID(), pVal.InnerEvent()));
  return Guarded(scope, {"%s"}, [&] {
    long result = 0;
    OnItemEither(pVal, BubbleEvent, result);
    if (pVal.BeforeAction())
      OnItemBefore(pVal, BubbleEvent, result);
    else
      OnItemAfter(pVal, BubbleEvent, result);
    if (!combobox_for_ca_) OnFreeCodeColumn(pVal, result);
    // Reached when no handler threw; after an exception the partial result is not passed on from
    // here.
    scope.SetReturnValue(result);
  });
}

// Runs in the before and the after phase alike, so a branch added here is carried out twice per
// action unless it tests the phase. Of the present ones, the OK button passes the phase on.
void CFrmFixedAssetMasterData::OnItemEither(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent,
                                            long& result) {
  const long item = std::atol(pVal.ItemUID().c_str());
  switch (pVal.EventType()) {
    case QELtvuiCOM::et_ITEM_PRESSED:
      if (item == kOk) {
        GetForm()->Update();
        // Both phases have to arrive: the before call stores the mode that the after call acts on.
        result = OnItemEvent_OK(pVal.BeforeAction(), BubbleEvent);
      }
      break;
    case QELtvuiCOM::et_GOT_FOCUS:
      // Remembered for the OK button: in find mode OnItemEvent_OK searches by the field that last
      // had the focus, since by then the focus need not be in it any more.
      if (IsSearchField(item) || item == kVendorCode) last_focused_ = item;
      if (item == kMxParams) {
        result = OnFocusMatrix(pVal.Row(), pVal.ColUID());
        if (BubbleEvent) *BubbleEvent = false;
      }
      break;
    case QELtvuiCOM::et_LOST_FOCUS:
      // The name is filled from the chosen vendor only while it is empty, so a name typed by hand
      // survives leaving the code field. It is cut to its first 100 chars.
      if (item == kVendorCode && SourceValue(kVendorName).empty())
        SetSource(kVendorName, GetComboBoxVal(SourceValue(kVendorCode)).substr(0, 100));
      break;
    case QELtvuiCOM::et_COMBO_SELECT:
      if (item == kMxParams) result = FormPutData();
      break;
    case QELtvuiCOM::et_CLICK:
      // The click notes the mode before the folder switch; when the folder's press arrives,
      // OnItemAfter compares with it and puts it back if it changed. Without this, looking at
      // another tab could turn an unchanged asset into one in update mode.
      for (long folder : kFolders)
        if (item == folder) saved_mode_ = CurrentMode();
      break;
    case QELtvuiCOM::et_VALIDATE:
      if (item == kMxParams) {
        // Order matters: the row is validated first, and its values go to the asset only when the
        // result is not negative. A refused row stops the event and leaves the asset without the
        // new entries.
        result = ValidateEvaluationParams(pVal.Row());
        if (result < 0) {
          if (BubbleEvent) *BubbleEvent = false;
        } else {
          result = FormPutAssetEvaluationParamsUpdate(pVal.Row());
        }
      }
      break;
    default:
      break;
  }
}

// The phase before the host acts: clearing BubbleEvent here keeps the host from doing its own
// part.
void CFrmFixedAssetMasterData::OnItemBefore(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent,
                                            long& result) {
  const long item = std::atol(pVal.ItemUID().c_str());
  switch (pVal.EventType()) {
    case QELtvuiCOM::et_ITEM_PRESSED:
      if (item == kAssetClassLink) {
        // Stops the host's own link action, as OnShowAssetClass opens the class in its place.
        if (BubbleEvent) *BubbleEvent = false;
        result = OnShowAssetClass();
      }
      break;
    case QELtvuiCOM::et_KEY_DOWN:
      // In find mode the vendor code is a search text for assets, which OnFindAsset reads, so Tab
      // and Enter open the vendor list in the other modes only.
      if (item == kVendorCode && CurrentMode() != fm_FIND_MODE &&
          (pVal.CharPressed() == kEnter || pVal.CharPressed() == kTab)) {
        GetForm()->Update();
        result = OnFindVendor(SourceValue(kVendorCode));
      }
      break;
    case QELtvuiCOM::et_COMBO_SELECT:
      // Taken before the host applies the selection, which can change the mode. The after phase
      // hands this value to FormShow, so choosing another area or year does not by itself count as
      // a change of the asset.
      if (item == kDeprArea || item == kFiscalYear) saved_mode_ = CurrentMode();
      break;
    case QELtvuiCOM::et_CLICK:
      if (item == kMxParams || item == kMxProjects || item == kMxDistrRules) {
        // Only the parameter matrix decides about the click; for the other two the result is 0 and
        // the click goes through.
        result = item == kMxParams ? OnClickMatrix(pVal.Row(), pVal.ColUID()) : 0;
        if (result != 0 && BubbleEvent) *BubbleEvent = false;
      }
      break;
    default:
      break;
  }
}

void CFrmFixedAssetMasterData::OnItemAfter(const QELtvuiCOM::IItemEvent& pVal, bool*,
                                           long& result) {
  const long item = std::atol(pVal.ItemUID().c_str());
  switch (pVal.EventType()) {
    case QELtvuiCOM::et_ITEM_PRESSED:
      // -1 stands for no field: SearchFieldOf gives U_AsstNum, the text stays "*" and becomes "%",
      // so typed texts are ignored and assets are looked up by number without a restriction.
      if (item == kAssetSearch) result = OnFindAsset(-1);
      // An empty code becomes the pattern "%", so the whole supplier list is offered.
      if (item == kVendorSearch) result = OnFindVendor("");
      if (item == kRefresh) result = OnRefreshAssetValues(true);
      for (std::size_t pane = 0; pane < kFolders.size(); ++pane)
        if (item == kFolders[pane]) {
          // Panes count from 1 and kFolders from 0: the folder at index 2 shows pane 3. The order
          // of kFolders therefore has to match the pane numbers of the form.
          GetForm()->SetPaneLevel(static_cast<int>(pane) + 1);
          if (CurrentMode() != saved_mode_) SetFormMode(saved_mode_);
        }
      break;
    case QELtvuiCOM::et_KEY_DOWN:
      // Re-evaluated after each key press: choosing a year shows the asset anew through FormShow,
      // so the field is locked while the form is in update mode and open again otherwise.
      SetItemEnabled(kFiscalYear, CurrentMode() != fm_UPDATE_MODE);
      if (IsSearchField(item) && pVal.CharPressed() == kEnter) {
        GetForm()->Update();
        // Outside find mode these fields hold the asset's own data, and Enter in them starts no
        // search.
        if (CurrentMode() == fm_FIND_MODE) result = OnFindAsset(item);
      }
      break;
    case QELtvuiCOM::et_COMBO_SELECT:
      if (item == kMxParams && std::atol(pVal.ColUID().c_str()) == kColDeprType)
        WarnOfRowTypeNotValidInYear(pVal.Row());
      if (item == kAssetClass) result = OnChangeAssetClass();
      if (item == kDeprArea) result = FormShow(saved_mode_, false, 3);
      if (item == kFiscalYear) {
        result = ValidateFiscalYear();
        // A year that fails validation is not shown. In add mode a valid year is accepted without
        // showing the form again.
        if (result >= 0 && CurrentMode() != fm_ADD_MODE) result = FormShow(saved_mode_, false, 0);
      }
      break;
    case QELtvuiCOM::et_VALIDATE:
      // Keeps a free line at the end of the cost matrices once a cell has been left, so the next
      // code can be entered.
      if (item == kMxProjects || item == kMxDistrRules) AppendEmptyRowToCostMatrix();
      break;
    default:
      break;
  }
}

// A project or distribution-rule code typed into a free-entry column is checked when the cell
// is left, and Tab or Enter opens the list.
void CFrmFixedAssetMasterData::OnFreeCodeColumn(const QELtvuiCOM::IItemEvent& pVal, long& result) {
  // Called in both phases and for every item event, so it first narrows down to a code cell in a
  // data row; rows below 1 are not data.
  const long item = std::atol(pVal.ItemUID().c_str());
  const long column = std::atol(pVal.ColUID().c_str());
  if (!((item == kMxProjects && column == kColPrjCode) ||
        (item == kMxDistrRules && column == kColDistrCode)) ||
      pVal.Row() < 1)
    return;
  auto matrix = GetFormItem(item)->AsMatrix();
  // The event can name a row that the matrix does not have; reading its cell is avoided here.
  if (pVal.Row() > matrix->RowCount()) return;
  const std::string text = matrix->CellValue(pVal.ColUID(), pVal.Row());
  // An empty cell is not checked, so a line can be left blank. The third argument tells the two
  // uses apart: false checks the text, true opens the list. Keys are handled in the before phase
  // alone, otherwise one key press would open the list twice.
  if (!text.empty() && pVal.EventType() == QELtvuiCOM::et_VALIDATE)
    result = OnChooseFromList(column, pVal.Row(), false, text);
  else if (pVal.EventType() == QELtvuiCOM::et_KEY_DOWN && pVal.BeforeAction() &&
           (pVal.CharPressed() == kTab || pVal.CharPressed() == kEnter))
    result = OnChooseFromList(column, pVal.Row(), true, text);
}

// Called twice per press. The before call stores the mode in saved_mode_ and validates; the after
// call acts on saved_mode_ and not on the current mode, which the host can have changed in
// between. A new mode therefore needs a branch in both halves.
long CFrmFixedAssetMasterData::OnItemEvent_OK(bool beforeAction, bool* BubbleEvent) {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::OnItemEvent_OK", LogContext(),
                                     false, 0);
  const long mode = CurrentMode();
  if (beforeAction) {
    if (mode == fm_FIND_MODE || mode == fm_OK_MODE) {
      saved_mode_ = mode;
    } else if (mode == fm_UPDATE_MODE || mode == fm_ADD_MODE) {
      saved_mode_ = mode;
      scope.SetReturnValue(FormValidate());
      // A negative result stops the event here, so that invalid entries do not reach the save in
      // the after phase.
      if (scope.GetReturnValue() < 0 && BubbleEvent) *BubbleEvent = false;
    } else if (BubbleEvent) {
      *BubbleEvent = false;
    }
    return scope.GetReturnValue();
  }
  switch (saved_mode_) {
    case fm_FIND_MODE:
      // The host may have left find mode on the press; it is restored so that the search runs and
      // the form stays ready for another one.
      if (mode != fm_FIND_MODE) SetFormMode(fm_FIND_MODE);
      scope.SetReturnValue(OnFindAsset(last_focused_));
      break;
    case fm_OK_MODE:
      // Nothing to save: the number is kept for the close event, which hands it to the caller
      // form.
      SetKeyToReturn(asset_->GetAsstNum());
      break;
    case fm_UPDATE_MODE:
      scope.SetReturnValue(OnUpdateAsset());
      if (scope.GetReturnValue() < 0) {
        // The form returns to update mode without FormShow, so the user's entries stay on screen
        // for another attempt. This covers a cancelled question, a failed write and a stale asset
        // alike.
        FormSwitchMode(fm_UPDATE_MODE);
        if (BubbleEvent) *BubbleEvent = false;
      } else {
        FormShow(fm_OK_MODE, false, 0);
      }
      break;
    case fm_ADD_MODE:
      scope.SetReturnValue(OnAddAsset());
      // OnAddAsset has already put the form back into add mode or shown the saved asset; what
      // remains here is to stop the event.
      if (scope.GetReturnValue() < 0 && BubbleEvent) *BubbleEvent = false;
      break;
    default:
      break;
  }
  return scope.GetReturnValue();
}

long CFrmFixedAssetMasterData::OnAddAsset() {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::OnItemEvent_OK", LogContext(),
                                     false, 0);
  // Validates again although the before phase did: the steps below rely on it whoever calls this
  // method. Each step runs only if the one before succeeded, and the cost data come last because
  // they belong to an asset that has to exist.
  HRESULT hr = FormValidate();
  if (SUCCEEDED(hr)) {
    // Set before Add, so that the stamp is part of what is written.
    asset_->SetCreationStamp(GetApplication());
    hr = asset_->Add(AssetClasses(), true);
    if (FAILED(hr))
      Services().StatusBarWriteError(GetApplication(), GetCompany(), kxmsg::kFailedToSaveAsset);
    if (SUCCEEDED(hr)) hr = UpdateCostData();
  }
  if (FAILED(hr)) {
    FormSwitchMode(fm_ADD_MODE);
    return scope.SetReturnValue(hr);
  }
  Services().StatusBarSuccess(GetApplication(), kxmsg::kAssetSaved, asset_->GetAsstNum());
  if (GetInitialFormMode() == 1 || GetInitialFormMode() == 2) {
    // Has to precede Close(): the close event reads this key and passes it to the caller form. A
    // form started in another initial mode stays open and shows the new asset instead.
    SetKeyToReturn(asset_->GetAsstNum());
    // The asset is saved: its form closes without the question about typed entries.
    ForgetAddModeEntries();
    GetForm()->Close();
    return scope.GetReturnValue();
  }
  return scope.SetReturnValue(FormShow(fm_OK_MODE, false, 0));
}

// Asks 808 at the first parameter row of the year that changed, when the asset has postings;
// E_FAIL when the user cancels.
long CFrmFixedAssetMasterData::AskParameterChange(bool& recalculate) {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::OnUpdateAsset", LogContext(), false,
                                     0);
  const long count = asset_->getParamsCount();
  for (long index = 0; index < count; ++index) {
    CKXFixedAssetsCntrParamsEx row;
    if (!asset_->getParamsByIndex(index, row)) continue;
    // Start date, depreciation type and useful life are the changes that can lead to the question;
    // a row with none of them is passed over.
    if (!row.GetDprDateChanged() && !row.GetDprTypChanged() && !row.GetUseLifeChanged()) continue;
    // For an asset without postings this loop neither asks nor sets recalculate; the salvage check
    // below can still set it.
    if (!asset_->hasPostings()) continue;
    if (Confirm(kxmsg::kParametersChangedWithPostings)) {
      recalculate = true;
    } else {
      scope.LogInfo("User canceled operation.\n");
      scope.SetReturnValue(E_FAIL);
    }
    // One question covers all changed rows, whether it was confirmed or cancelled.
    break;
  }
  // A changed salvage value calls for a recalculation without asking. The search is skipped when
  // the loop above has already decided for one or the user has cancelled.
  if (!recalculate && scope.GetReturnValue() >= 0) {
    const long values = asset_->getYearValuesCount();
    for (long index = 0; index < values && !recalculate; ++index) {
      CKXFixedAssetsCntrValuesEx row;
      if (asset_->getYearValueByIndex(index, row) && row.GetSalvageVChanged()) recalculate = true;
    }
  }
  return scope.GetReturnValue();
}

// Runs in a fixed order: ask, stamp, write everything in one transaction, then report and refresh
// the display values. The result goes to OnItemEvent_OK, which shows the asset again or returns to
// update mode.
long CFrmFixedAssetMasterData::OnUpdateAsset() {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::OnUpdateAsset", LogContext(), false,
                                     0);
  bool recalculate = false;
  HRESULT hr = AskParameterChange(recalculate);
  // A cancelled question leaves before the stamp and the transaction, so nothing has been written.
  if (FAILED(hr)) return scope.SetReturnValue(hr);
  asset_->SetUpdateStamp(GetApplication());
  // WriteAsset returns its failures as codes, while an exception from any of its steps is turned
  // into one by kAssetUpdate; both arrive here as hr.
  hr = KXInTransaction(*asset_, scope, kAssetUpdate, [&] { return WriteAsset(recalculate); });
  // Tested ahead of the general failure, so that the user reads that the asset has changed
  // meanwhile and not just that saving failed.
  if (hr == KX_E_ASSET_CHANGED_MEANWHILE) return scope.SetReturnValue(RefuseStaleUpdate());
  if (FAILED(hr)) {
    Services().StatusBarWriteError(GetApplication(), GetCompany(), kxmsg::kFailedToSaveAsset);
    return scope.SetReturnValue(hr);
  }
  // The save's own result replaces what the bar said before; what the refill says follows.
  Services().StatusBarSuccess(GetApplication(), kxmsg::kAssetSaved, asset_->GetAsstNum());
  if (recalculate) {
    // Done after the transaction has ended well, so the calculators read the plan that was really
    // stored. It also has to come before OnItemEvent_OK shows the form again.
    RefreshComputedValues();
    WarnOfPostedOffPlan(scope);
  }
  return scope.SetReturnValue(hr);
}

// A parameter changed from the year's start re-plans periods a run has posted: the user learns
// it now, as a document's posting says it, not with the next document. The save stands: a
// failed read of the runs' marks leaves it without the warning.
void CFrmFixedAssetMasterData::WarnOfPostedOffPlan(const CLogScope& scope) {
  std::string warning;
  try {
    warning = KXPostedOffPlanWarning(GetCompany(), {asset_->GetAsstNum()}, fis_year_);
  } catch (...) {
    scope.LogError("The plan of the saved asset could not be compared with the runs.");
  }
  // Empty both when nothing is off plan and when the comparison failed; either way no message box
  // appears.
  if (warning.empty()) return;
  scope.LogWarning("%s", warning);
  GetApplication()->MessageBox(warning, 1, DocumentMessage(kxmsg::kOk), "", "");
}

// The asset's rows with their change documents, its cost assignments and, after a parameter
// change, its plan recalculated from what is stored: one write, so that another user's posting
// cannot come between the save and the plan, and a failed step leaves nothing saved.
long CFrmFixedAssetMasterData::WriteAsset(bool recalculate) {
  HRESULT hr = S_OK;
  if (recalculate) {
    // The year list must stand on the shown year before its start date is read, since
    // GetDateFrom() answers for the current position. The change documents are then dated on the
    // first day of that year, in the period that contains this day.
    hr = FiscalYears().Goto(fis_year_);
    if (SUCCEEDED(hr)) {
      const CNQDateTime start = FiscalYears().GetDateFrom();
      HmxUtilities::CboFisYear year(GetCompany(), start);
      hr = asset_->Create5xxTransaction(start, fis_year_, year.GetPeriodNumByDate(start));
    }
  } else {
    hr = asset_->Update();
  }
  // Cost assignments follow in both cases, with and without a recalculation, once the asset's own
  // rows are written.
  if (SUCCEEDED(hr)) hr = UpdateCostData();
  // Last, because RecalculatePlan reads the asset back from storage: run earlier, it would plan
  // without the changes just made.
  if (SUCCEEDED(hr) && recalculate) hr = RecalculatePlan();
  return hr;
}

// The stored asset changed since the form read it: nothing was written; the typed entries stay
// in update mode until the user finds the asset again.
long CFrmFixedAssetMasterData::RefuseStaleUpdate() {
  FailStatus(kxmsg::kChangedMeanwhile);
  // The code is passed on as a failure, which makes OnItemEvent_OK switch back to update mode.
  return KX_E_ASSET_CHANGED_MEANWHILE;
}

// Recalculates without saving typed entries first, because RecalculatePlan starts from the stored
// asset. With show false the values are renewed but the form is not shown again.
long CFrmFixedAssetMasterData::OnRefreshAssetValues(bool show) {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::OnRefreshAssetValues", LogContext(),
                                     false, 0);
  HRESULT hr = RecalculatePlan();
  if (FAILED(hr)) return scope.SetReturnValue(hr);
  RefreshComputedValues();
  if (show) hr = FormShow(fm_OK_MODE, false, 0);
  return scope.SetReturnValue(hr);
}

// The stored plan of the shown year and the years after it, from the asset as stored.
long CFrmFixedAssetMasterData::RecalculatePlan() {
  // Reads the asset again before planning; a failure ends here, before any plan is touched.
  HRESULT hr = asset_->Refresh();
  if (FAILED(hr)) return hr;
  std::shared_ptr<HmxUtilities::CboFisYear> year;
  // The current year's object is reused when the settings have it loaded. Any other year is built
  // from its start date: with 2024 as the current year and 2023 shown, the list is moved to 2023
  // and a new object made from that year's first day.
  if (fis_year_ == settings_->GetCurrentFisYear() && settings_->GetCurrentFiscalYearObject()) {
    year = settings_->GetCurrentFiscalYearObject();
  } else {
    hr = FiscalYears().Goto(fis_year_);
    if (FAILED(hr)) return hr;
    year = std::make_shared<HmxUtilities::CboFisYear>(GetCompany(), FiscalYears().GetDateFrom());
  }
  return CKXDocumentServices::Current()->UpdateDepr(*asset_, asset_->GetAsstNum(), *year);
}

void CFrmFixedAssetMasterData::RefreshComputedValues() {
  // Either object can be missing, as ForgetComputedValues is used when another asset is shown; a
  // missing one needs no refresh.
  if (calculator_) calculator_->refresh();
  if (values_bp_) values_bp_->refresh();
}

long CFrmFixedAssetMasterData::OnFindAsset(long item) {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::OnFindAsset", LogContext(), false,
                                     0);
  // Tells put_Key that the key coming back is an asset number and not a vendor code.
  vendor_search_ = false;
  const char* field = SearchFieldOf(item);
  std::string text = "*";
  if (item == kAssetNumber || IsSearchField(item) || item == kVendorCode) {
    text = SourceValue(item);
    // An empty field falls back to the asset number. In SQL a NULL matches no LIKE pattern, not
    // even "%", so searching the empty field's own column could leave out assets that have no
    // value there.
    if (text.empty()) {
      field = "U_AsstNum";
      text = "%";
    }
  }
  // With "pump*" typed in item 716 the field is U_Desc and the pattern "pump%".
  const std::string condition =
      AssetFormFindCondition(field, GetCompany()->DbServerType(), SearchPattern(text));
  std::string sql;
  CNQChooseListHelper::GetSQL(
      GetCompany(),
      {{"U_AsstNum", GetFormItem(712)->Caption()}, {"U_Desc", GetFormItem(715)->Caption()}},
      "@KX_OAMD", true, condition, sql);
  scope.LogDbg0("SQL: %s", sql);
  auto formObject = std::make_shared<CFrmFixedAssetMasterData>(&Services());
  // The new form object needs the settings as well: methods such as OnMenuDuplicate and
  // RecalculatePlan dereference settings_ unchecked.
  formObject->SetCompanySettings(settings_);
  return scope.SetReturnValue(CNQChooseList::GetKey(Text(kxmsg::kAddOnName), "", sql, true, true,
                                                    this, GetApplication(), GetCompany(), false,
                                                    false, formObject));
}

long CFrmFixedAssetMasterData::OnFindVendor(const std::string& code) {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::OnFindVendor", LogContext(), false,
                                     0);
  // Makes put_Key write the chosen key into the vendor fields instead of loading an asset by it.
  vendor_search_ = true;
  // Limits the list to suppliers. The typed code goes through QuoteSqlText because it becomes part
  // of the statement; "V10*" searches with the pattern "V10%".
  const std::string condition =
      " CardType='S' AND CardCode LIKE " + host::data::QuoteSqlText(SearchPattern(code));
  std::string sql;
  CNQChooseListHelper::GetSQL(
      GetCompany(),
      {{"CardCode", GetFormItem(733)->Caption()}, {"CardName", GetFormItem(737)->Caption()}},
      "OCRD", false, condition, sql);
  scope.LogDbg0("SQL: %s", sql);
  return scope.SetReturnValue(CNQChooseList::GetKey(Text(kxmsg::kVendors), code, sql, false, false,
                                                    this, GetApplication(), GetCompany(), false,
                                                    false, nullptr));
}

// Takes the choice of three kinds of lists and tells them apart by the form's state, in this
// order: a pending matrix cell, a vendor search, otherwise an asset number.
long CFrmFixedAssetMasterData::put_Key(const std::string& key) {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::put_Key", LogContext(), false, 0);
  try {
    // Tested first, because vendor_search_ keeps its value from the last search and says nothing
    // about a code chosen for a cell.
    if (pending_column_ == kColPrjCode || pending_column_ == kColDistrCode) {
      auto matrix =
          GetFormItem(pending_column_ == kColPrjCode ? kMxProjects : kMxDistrRules)->AsMatrix();
      if (pending_row_ >= 1 && pending_row_ <= matrix->RowCount()) {
        // The whole row is loaded into the data sources, one of them replaced and the row written
        // back. Without the load, the other columns would be overwritten with what the sources
        // held from another row.
        matrix->GetLineData(static_cast<int>(pending_row_));
        SetSource(pending_column_, key);
        matrix->SetLineData(static_cast<int>(pending_row_));
      }
      // Reset so that the next key, from an asset or vendor list, is not taken for a cell's code.
      pending_column_ = pending_row_ = -1;
      SetChildFormActive(false);
      return scope.GetReturnValue();
    }
    // Cleared before the test for an empty key: a list closed without a choice must release the
    // form too.
    SetChildFormActive(false);
    if (key.empty()) return scope.GetReturnValue();
    if (vendor_search_) {
      SetSource(kVendorCode, key);
      // In find mode the vendor name is a search text of its own and is left alone. In OK mode the
      // new vendor is a change, so the form goes to update mode and the next OK saves it; add and
      // update mode stay as they are.
      if (CurrentMode() != fm_FIND_MODE) SetSource(kVendorName, GetComboBoxVal(key).substr(0, 100));
      if (CurrentMode() == fm_OK_MODE) FormSwitchMode(fm_UPDATE_MODE);
      GetForm()->Update();
      return scope.GetReturnValue();
    }
    if (SUCCEEDED(asset_->Goto(key))) {
      // The computed values belong to the asset shown before, so they are dropped before FormShow
      // displays the new one. If the number is not found, the present asset and its values stay.
      ForgetComputedValues();
      scope.SetReturnValue(FormShow(fm_OK_MODE, false, 0));
    }
  } catch (const _com_error& e) {
    scope.LogError("%s", e.Description());
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

long CFrmFixedAssetMasterData::OnChangeAssetClass() {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::OnItemEvent", LogContext(), false,
                                     0);
  const long mode = CurrentMode();
  // In add mode the class can be changed without asking for postings; a stored asset must have
  // none.
  if (mode == fm_ADD_MODE || !asset_->hasPostings()) {
    HRESULT hr = asset_->ChangeAssetClass(SourceValue(kAssetClass), fis_year_, AssetClasses());
    // Shown in the mode read at the start, so an asset being added stays in add mode. The warning
    // about types not valid in the year follows only after class change and display have both
    // succeeded.
    if (SUCCEEDED(hr)) hr = FormShow(mode, false, 2);
    if (SUCCEEDED(hr)) WarnOfAssetTypesNotValidInYear();
    scope.SetReturnValue(hr);
  } else {
    scope.LogDbg0("Change of asset class not yet implemented.");
  }
  FormPutData();
  return scope.GetReturnValue();
}

// --- menus ---

long CFrmFixedAssetMasterData::OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) {
  if (IsChildFormActive()) {
    if (BubbleEvent) *BubbleEvent = false;
    return 0;
  }
  if (!asset_ || !GetForm() || !GetForm()->IsOpen()) return 0;
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::OnMenuEvent", LogContext(), false,
                                     0);
  const long menu = std::atol(pVal.MenuUID().c_str());
  return Guarded(scope, {"%s"}, [&] {
    // Handled ahead of the phase test, so it runs in both phases, and BubbleEvent is left alone so
    // the host still does its part.
    if (menu == kMenuTabDuplicate) {
      AppendEmptyRowToCostMatrix();
      return;
    }
    // The commands below replace the host's own, so they act before it and then stop the event.
    if (!pVal.BeforeAction()) return;
    bool handled = true;
    switch (menu) {
      case kMenuFind:
        scope.SetReturnValue(OnMenuFind());
        break;
      case kMenuAdd:
        scope.SetReturnValue(OnMenuAdd());
        break;
      case kMenuRemove:
        scope.SetReturnValue(OnMenuDelete());
        break;
      case kMenuDuplicate:
        scope.SetReturnValue(OnMenuDuplicate());
        break;
      case kMenuNext:
      case kMenuPrevious:
      case kMenuFirst:
      case kMenuLast:
        // Returns instead of breaking out, which skips the line that clears BubbleEvent: a move is
        // passed on to the host.
        scope.SetReturnValue(OnMenuMove(menu));
        return;
      case kMenuCancel:
      case kMenuUndoCancel:
      case kMenuCloseObject:
      case kMenuRowInsert:
        AddRowToMatrix();
        break;
      case kMenuRowDelete:
        DeleteMatrixSelectedRow(true);
        DeleteMatrixSelectedRow(false);
        break;
      default:
        handled = false;
        break;
    }
    // Stops the host even if the command failed or the user declined, since the host's own version
    // must not run in its place. Unknown menus go through untouched.
    if (handled && BubbleEvent) *BubbleEvent = false;
  });
}

// Whether the user agrees to lose the changes: asked (780) only in the given mode.
bool CFrmFixedAssetMasterData::AnswerYes(long askIn) {
  if (CurrentMode() != askIn) return true;
  return Confirm(kxmsg::kChangesWillDeleteTheData);
}

long CFrmFixedAssetMasterData::OnMenuFind() {
  const long mode = CurrentMode();
  // Two modes can hold unsaved entries here, while AnswerYes covers a single one, so the question
  // is asked directly.
  if ((mode == fm_ADD_MODE || mode == fm_UPDATE_MODE) && !Confirm(kxmsg::kChangesWillDeleteTheData))
    return 0;
  if (mode == fm_FIND_MODE) return 0;
  // The asset is emptied before the form is shown, otherwise the find form would start from the
  // last asset's data.
  asset_->Clear();
  return FormShow(fm_FIND_MODE, true, 0);
}

long CFrmFixedAssetMasterData::OnMenuAdd() {
  // In add mode there is nothing to do and no question is asked, so a half-entered asset is kept.
  if (!AnswerYes(fm_UPDATE_MODE) || CurrentMode() == fm_ADD_MODE) return 0;
  asset_->Clear();
  return FormShow(fm_ADD_MODE, true, 0);
}

long CFrmFixedAssetMasterData::OnMenuDelete() {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::OnMenuEvent", LogContext(), false,
                                     0);
  const long mode = CurrentMode();
  // In find and add mode no stored asset is shown that could be deleted. The mode tests come
  // first, so the question appears in update mode alone.
  if (mode == fm_FIND_MODE || mode == fm_ADD_MODE || !AnswerYes(fm_UPDATE_MODE))
    return scope.GetReturnValue();
  if (asset_->hasPostings()) {
    scope.LogWarning("Asset %s has alrady values. No delete possible.", asset_->GetAsstNum());
    return scope.GetReturnValue();
  }
  const HRESULT hr = asset_->Delete();
  // Compared with 0 and not tested with SUCCEEDED: a success code other than S_OK counts as not
  // deleted as well and brings up the error.
  if (hr == 0) return scope.SetReturnValue(FormShow(fm_FIND_MODE, true, 0));
  Services().StatusBarError(GetApplication(), kxmsg::kCannotDeleteAsset);
  return scope.SetReturnValue(hr);
}

long CFrmFixedAssetMasterData::OnMenuDuplicate() {
  const long mode = CurrentMode();
  if (mode == fm_FIND_MODE) return 0;
  // The copy is made from the asset the form holds, so one still being added has to be saved
  // first.
  if (mode == fm_ADD_MODE) {
    Services().StatusBarError(GetApplication(), kxmsg::kCommitBeforeCopying);
    return 0;
  }
  if (!AnswerYes(fm_UPDATE_MODE)) return 0;
  // The copy starts in the current fiscal year, whichever year was shown. Form and asset are both
  // set to it before CreateCopy, so that they agree on the year. The copy is then offered in add
  // mode and stored when the user presses OK.
  fis_year_ = settings_->GetCurrentFisYear();
  asset_->SetFisYear(fis_year_);
  const HRESULT hr = asset_->CreateCopy();
  return SUCCEEDED(hr) ? FormShow(fm_ADD_MODE, false, 0) : hr;
}

// Moves from the shown asset (a found or added one too) by its number: one asset row read per
// press, whatever the register's size.
long CFrmFixedAssetMasterData::OnMenuMove(long menu) {
  using Move = Persistence::CNQPersistentCollection::SeekMove;
  // The starting value also serves kMenuLast, which has no case of its own; OnMenuEvent passes in
  // just the four move commands.
  Move move = Move::kLast;
  switch (menu) {
    case kMenuNext:
      move = Move::kNext;
      break;
    case kMenuPrevious:
      move = Move::kPrevious;
      break;
    case kMenuFirst:
      move = Move::kFirst;
      break;
    default:
      break;
  }
  const HRESULT hr = asset_->Page(move);
  // Dropped even when the move failed, so values computed for one asset cannot appear beside
  // another.
  ForgetComputedValues();
  return SUCCEEDED(hr) ? FormShow(fm_OK_MODE, false, 0) : hr;
}
