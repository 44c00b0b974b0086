/*
 * Drives the window in which a fixed asset is found, shown, added or duplicated. A business object
 * holds the asset; the form copies its header, parameters, values and document lines into numbered
 * data sources, which feed the fields and the matrix rows. OnInitForm prepares the settings, the
 * business object and the combo boxes, and then opens the window in the mode the opener asked for.
 * FormShow does the displaying: it clears the window or calculates and puts the data, and sets the
 * mode. The lookups for classes, types and years are created on first use and shared, so code
 * positions them before reading.
 */
#include "addon/assets/forms/asset_master_data_form.h"

#include <algorithm>
#include <string>

#include "addon/assets/cost_accounting_assignments.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/forms/asset_master_data_form_items.h"
#include "addon/base/messages.h"
#include "addon/base/status_bar.h"
#include "addon/config/asset_classes.h"
#include "addon/config/asset_status.h"
#include "addon/config/asset_trans_types.h"
#include "addon/config/company_settings.h"
#include "addon/config/depr_types.h"
#include "addon/config/depreciation_areas.h"
#include "addon/config/forms/asset_class_form.h"
#include "addon/config/language_country.h"
#include "addon/depreciation/asset_values.h"
#include "addon/depreciation/depr_values_by_period.h"
#include "addon/forms/config_form_support.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "framework/log.h"
#include "host/data/business_partners.h"
#include "host/data/company.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/data_sources.h"
#include "host/ui/form.h"
#include "host/ui/item.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"

using namespace kx_fmd;


void CKXFmdFormDataAssetValueDetail::Reset() {
  for (auto& column : cells_)
    for (CNQCurrency& cell : column) cell = CNQCurrency();
  ordinary = unplanned = special = CNQCurrency();
}

CFrmFixedAssetMasterData::CFrmFixedAssetMasterData(IKXFormServices* services)
    : TKXFormLife(services) {}

CFrmFixedAssetMasterData::~CFrmFixedAssetMasterData() = default;

// Has to be called before the form is created. OnInitForm builds settings of its own if none have
// been given by then.
void CFrmFixedAssetMasterData::SetCompanySettings(std::shared_ptr<CKXCompanySettings> settings) {
  settings_ = std::move(settings);
}

// Initial mode 0 together with the copy key makes OpenByInitialMode load this asset. Both are set
// before CreateForm so that they are in place when the form initializes. A negative result means
// that no form was created.
long CFrmFixedAssetMasterData::OpenOnAsset(IKXFormServices* services,
                                           const IApplicationPtr& application,
                                           const ICompanyPtr& company, const std::string& asset,
                                           std::shared_ptr<CKXCompanySettings> settings) {
  auto form = std::make_shared<CFrmFixedAssetMasterData>(services);
  form->SetCompanySettings(std::move(settings));
  form->PutInitialFormMode(0);
  form->PutCopyKey(asset);
  const long created = form->CreateForm(application, company);
  if (created >= 0) form->SetFormMode(fm_OK_MODE);
  return created;
}

long CFrmFixedAssetMasterData::InitXMLMap() {
  for (const auto& [symbol, number] : kXmlMap)
    m_XMLMap.push_back({symbol, static_cast<std::uint32_t>(number), ""});
  // The end entry closes the list, so new symbols belong in kXmlMap and not after this line.
  m_XMLMap.push_back(XmlMapEnd());
  return 0;
}

long CFrmFixedAssetMasterData::OnCreateForm(CNQAddOnXMLForm*) {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::OnCreateForm", LogContext(), false,
                                     0);
  return scope.GetReturnValue();
}

long CFrmFixedAssetMasterData::OnInitForm() {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::OnInitForm", LogContext(), false,
                                     0);
  return Guarded(scope, {"%s"}, [&] {
    // Settings handed over by the opener are kept and shared; new ones are built only for a form
    // opened without them.
    if (!settings_) {
      try {
        settings_ = std::make_shared<CKXCompanySettings>(GetApplication(), GetCompany(), false,
                                                           false);
      } catch (const _com_error&) {
        scope.LogError("Out of memory: CKXCompanySettings");
        scope.SetReturnValue(E_OUTOFMEMORY);
        return;
      }
    }
    try {
      asset_ = std::make_unique<CKXBoFixedAssets>(GetCompany(), GetApplication());
    } catch (const _com_error& e) {
      scope.LogError("Failed to create the asset business object: %s", e.Description());
      scope.SetReturnValue(E_OUTOFMEMORY);
      return;
    }
    // Form and business object each keep a fiscal year. Both are set to the same one here, because
    // the form calculates with its own while the object supplies the parameter rows.
    fis_year_ = settings_->GetCurrentFisYear();
    asset_->SetFisYear(fis_year_);
    // Area names and the test for derived areas use this object without checking that it exists,
    // so it is created before anything is shown.
    InitDeprAreas();
    EnableMenu(kMenuTabDuplicate, true);
    EnableMenu(kMenuTabClose, false);
    FormInitComboBoxAssetClass();
    FormInitComboBoxFiscalYear();
    FormInitComboBoxStatus();
    FormInitComboBoxMxDeprType();
    setbComboboxForCA();
    FormInitComboBoxMxCodes(kMxProjects, kColPrjCode, true);
    FormInitComboBoxMxCodes(kMxDistrRules, kColDistrCode, false);
    FormInitMatrixValues();
    FormPutData();
    GetForm()->SetPaneLevel(1);
    last_focused_ = kDescription;
    // Opening comes after the combo boxes and matrices are set up, because it may already load an
    // asset and show its class, status and depreciation types in them.
    OpenByInitialMode();
    GetFormItem(kFolderGeneral)->Click();
  });
}

// Opens as the opener asked: 0 the asset of the copy key (else find mode), 1 a new asset, 2 a
// duplicate of the copy key's asset.
void CFrmFixedAssetMasterData::OpenByInitialMode() {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::OnInitForm", LogContext(), false,
                                     0);
  const long initial = GetInitialFormMode();
  if (initial == 1) {
    FormShow(fm_ADD_MODE, true, 0);
    return;
  }
  if (initial != 0 && initial != 2) {
    FormShow(fm_FIND_MODE, true, 0);
    return;
  }
  try {
    // An empty copy key counts as a failure without a lookup, and the window then opens in find
    // mode, just as it does for a number that is not found.
    HRESULT hr = GetCopyKey().empty() ? E_FAIL : asset_->Goto(GetCopyKey());
    // CreateCopy works on the asset that Goto has just loaded. The duplicate is then shown in add
    // mode with its data loaded, where a plain new asset would start from cleared fields.
    if (SUCCEEDED(hr) && initial == 2) hr = asset_->CreateCopy();
    if (SUCCEEDED(hr))
      FormShow(initial == 2 ? fm_ADD_MODE : fm_OK_MODE, false, 0);
    else
      FormShow(fm_FIND_MODE, true, 0);
  } catch (const _com_error& e) {
    scope.LogError("Failed to copy asset data [AsstNum=%s]", GetCopyKey());
    scope.SetReturnValue(e.Error());
  }
}

// If the host raises an error, mode keeps the value the caller passed in, so the return value has
// to be checked before mode is used.
long CFrmFixedAssetMasterData::GetFormMode(long& mode) const {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::GetFormMode", LogContext(), false,
                                     0);
  try {
    mode = GetForm()->Mode();
  } catch (const _com_error&) {
    scope.LogError("Error when getting the form mode.");
    scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

long CFrmFixedAssetMasterData::SetFormMode(long mode) {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::SetFormMode", LogContext(), false,
                                     0);
  try {
    // The host is asked to switch only when the mode really differs.
    if (GetForm()->Mode() != mode) GetForm()->SetMode(static_cast<int>(mode));
  } catch (const _com_error&) {
    scope.LogError("Error when changeing the form mode.");
    scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

// Shows the window in the given mode. With skipLoad the fields are emptied; without it the values
// are calculated and the part chosen by putWhat is filled, with the numbers that FormPutData
// takes. Putting the data depends on the preparation returning 0.
long CFrmFixedAssetMasterData::FormShow(long mode, bool skipLoad, long putWhat) {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::FormShow", LogContext(), false, 0);
  QELtvuiCOM::IForm& form = *GetForm();
  // The window stays frozen while its items change one after another. The release stands behind
  // the catch block, so it is also reached after a COM error.
  form.Freeze(true);
  try {
    // The fields are filled in add or OK mode first, whatever mode was asked for. The wanted mode
    // follows once the data is there, because FormSwitchMode decides about the remove menu from
    // the document rows, which are only then those of the new asset. For find mode this means OK
    // first, then find.
    FormSwitchMode(mode == fm_ADD_MODE ? fm_ADD_MODE : fm_OK_MODE);
    if (skipLoad) {
      FormClear();
    } else {
      scope.SetReturnValue(FormPrepareData());
      if (scope.GetReturnValue() == 0) scope.SetReturnValue(FormPutData(putWhat));
    }
    if (mode == fm_ADD_MODE)
      AppendEmptyRowToCostMatrix();
    else
      FormSwitchMode(mode);
  } catch (const _com_error& e) {
    scope.SetReturnValue(Services().ShowFailure(GetApplication(), scope, e));
    FormSwitchMode(mode);
  }
  form.Freeze(false);
  form.Update();
  return scope.GetReturnValue();
}

long CFrmFixedAssetMasterData::FormPrepareData() {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::FormPrepareData", LogContext(),
                                     false, 0);
  try {
    // The combo box comes first because it may replace the chosen area, and the area is read from
    // its data source just below.
    FormInitComboBoxDeprArea();
  } catch (const std::exception&) {
    scope.LogError("Failed to init the depreciation area combo box!");
    scope.SetReturnValue(E_FAIL);
  }
  const std::string areaText = SourceValue(kDeprArea);
  const long area = NumberOf(areaText, 0);
  // NumberOf gives 0 both for an empty field and for text that is no number. Only the second case
  // is worth a log line.
  if (area == 0 && !areaText.empty()) scope.LogError("Failed to get the depreciation area!");
  asset_->SetFisYear(fis_year_);
  // Without an area there is nothing to calculate. The result stays 0 unless an earlier step
  // failed, so FormShow can still put the header.
  if (area == 0) return scope.GetReturnValue();
  const std::string shownArea = areaText.empty() ? "<NULL>" : areaText;
  try {
    // The values by period are calculated only after the asset's values have succeeded.
    HRESULT hr = CalculateAssetValue(fis_year_, area);
    if (SUCCEEDED(hr)) hr = CalculateAssetDeprValueBP(fis_year_, area);
    if (FAILED(hr)) scope.SetReturnValue(hr);
  } catch (const _com_error& e) {
    scope.LogError("Failed to calculate the values (detail) [AsstNum=%s, DprArID=%s]",
                   asset_->GetAsstNum(), shownArea);
    scope.SetReturnValue(e.Error());
  }
  // The general values have a block of their own, so they are filled even when the detailed
  // calculation above has failed.
  try {
    FillGeneralValues(area);
  } catch (const _com_error& e) {
    scope.LogError("Failed to calculate the values (overview)  [AsstNum=%s, DprArID=%s]",
                   asset_->GetAsstNum(), shownArea);
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

// The argument picks the part to refresh: 0 everything, 1 the header, 2 class settings and
// evaluation parameters, 3 values and cost accounting, 4 document lines. The fiscal year is put in
// every case. A call with 3, for example, leaves header, parameters and documents untouched.
long CFrmFixedAssetMasterData::FormPutData(long what) {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::FormPutData", LogContext(), false,
                                     0);
  try {
    SetSource(kFiscalYear, fis_year_);
    if (what == 0 || what == 1) FormPutHeader();
    if (what == 0 || what == 2) {
      FormPutAssetClassSettings(asset_->GetItemCode());
      FormPutAssetEvaluationParams();
    }
    if (what == 0 || what == 3) {
      FormPutAssetValuesAccumulated();
      FormPutAssetValuesDetail();
      FormPutAssetDeprValuesBP();
    }
    if (what == 0 || what == 4) FormPutAssetDocLines();
    if (what == 0 || what == 3) FormPutCostActData();
    // The overload without an argument comes last, since it reads the class field and the
    // parameter matrix that the parts above have just filled.
    FormPutData();
  } catch (const _com_error& e) {
    scope.LogError("Exception caught: %d/%s!", static_cast<long>(e.Error()), e.Description());
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

void CFrmFixedAssetMasterData::FormPutHeader() {
  CKXFixedAssetsCntr master;
  asset_->GetData(master);
  SetSource(kAssetNumber, master.GetAsstNum());
  SetSource(kDescription, master.GetDesc());
  SetSource(kShortDesc, master.GetDescS());
  SetSource(kAssetClass, master.GetItemCode());
  SetSource(kStatus, std::to_string(master.GetStatusID()));
  const CNQDateTime capDate = master.GetCapDate();
  SetSource(kCapDate, StringFromDate(capDate));
  SetSource(kInventoryNum, master.GetInvNum());
  SetSource(kSerialNum, master.GetSerNum());
  SetSource(kVendorCode, master.GetVendCode());
  SetSource(kVendorName, master.GetVendDesc());
  SetSource(kUser01, master.GetUser01());
  SetSource(kUser02, master.GetUser02());
  SetSource(kUser03, StringFromMoney(master.GetUser03()));
  SetSource(kUser04, StringFromMoney(master.GetUser04()));
  // This value may not last: FormPutData without an argument sets it back to N whenever the check
  // box is hidden.
  SetSource(kDeactivate, master.GetToBeDeact() ? "Y" : "N");
}

// The check box "Deactivate after useful life" shows only in a German company for a low-value
// asset class whose ledger area's type retires at the end of the life.
long CFrmFixedAssetMasterData::FormPutData() {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::FormPutData", LogContext(), false,
                                     0);
  try {
    const bool shown = GetApplication()->Company().CountryCode == "DE" && getIsFormGWG();
    GetFormItem(kDeactivate)->SetVisible(shown);
    // A hidden check box must not keep a Y from an asset shown before, as the user could neither
    // see nor change it.
    if (!shown) SetSource(kDeactivate, "N");
    GetForm()->Update();
  } catch (const _com_error& e) {
    scope.LogError("Exception caught: %d/%s!", static_cast<long>(e.Error()), e.Description());
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

// Judges by what the window shows, not by the business object, so a class or depreciation type
// that was entered but not saved already counts.
bool CFrmFixedAssetMasterData::getIsFormGWG() {
  const std::string assetClass = SourceValue(kAssetClass);
  if (assetClass.empty() || FAILED(AssetClasses().Goto(assetClass)) ||
      AssetClasses().GetTypID() != 2)
    return false;
  auto matrix = GetFormItem(kMxParams)->AsMatrix();
  for (int row = 1; row <= matrix->RowCount(); ++row) {
    const std::string area = matrix->CellValue(std::to_string(kColAreaId), row);
    // Rows without an area, with an unknown one or with one that does not post to the ledger are
    // passed over. The first ledger area decides alone: if it stands in row 2, row 1 is skipped
    // and row 3 is not looked at. With no ledger area the answer is false.
    if (area.empty() || FAILED(depr_areas_->Goto(NumberOf(area, 0))) || !depr_areas_->IsPostGL())
      continue;
    const std::string type = matrix->CellValue(std::to_string(kColDeprType), row);
    return SUCCEEDED(DeprTypes().Goto(type)) && DeprTypes().GetPerRet() == kRetireAtLifeEnd;
  }
  return false;
}

void CFrmFixedAssetMasterData::FormClear() {
  CLogBase<CReturnValue<void>> scope("CFrmFixedAssetMasterData::FormClear", LogContext(), false);
  ForgetAddModeEntries();
  try {
    for (long item : kHeaderSources) SetSource(item, "");
    // The fiscal year outlives the clearing, so the empty window still shows the year that the
    // form works with.
    SetSource(kFiscalYear, fis_year_);
    for (long item : kGeneralValueFields) SetSource(item, "");
    for (long matrix : {kMxParams, kMxDeprs, kMxProjects, kMxDistrRules})
      GetFormItem(matrix)->AsMatrix()->Clear();
    FormInitMatrixValues();
    // With the class field now empty, this call also hides the check box for deactivation.
    FormPutData();
  } catch (const _com_error&) {
    scope.LogError("Exception caught!");
  }
}

void CFrmFixedAssetMasterData::FormSwitchMode(long mode) {
  // The focus moves to the description before items are disabled below. The description is not
  // among the items that this method disables.
  GetFormItem(kDescription)->Click();
  SetFormMode(mode);
  // For modes numbered above add mode the switch is all that happens; items and menus keep their
  // state.
  if (mode > fm_ADD_MODE) return;
  const bool find = mode == fm_FIND_MODE;
  const bool ok = mode == fm_OK_MODE;
  // In find mode the business object is not asked, so postings is false there whatever asset it
  // still holds.
  const bool postings = !find && asset_->hasPostings();
  SetItemEnabled(kAssetNumber, find);
  SetItemEnabled(kUser03, !find);
  SetItemEnabled(kUser04, !find);
  SetItemEnabled(kDeprArea, !find);
  SetItemEnabled(kFiscalYear, ok);
  // Capitalization date and class are locked once something has been posted. ChangeAssetClass
  // refuses such an asset as well.
  SetItemEnabled(kCapDate, !find && !postings);
  SetItemEnabled(kAssetClass, !find && !postings);
  SetItemEnabled(kRefresh, !find && postings);
  GetFormItem(kRefresh)->SetVisible(!find && postings);
  if (!find) {
    EnableMenu(kMenuRowDelete, true);
    EnableMenu(kMenuRowInsert, true);
  }
  // Removing needs OK mode, no postings and an empty document matrix. The matrix has to hold the
  // rows of the current asset by now, which is why FormShow switches the mode again after loading.
  const bool documents = GetFormItem(kMxDocuments)->AsMatrix()->RowCount() > 0;
  EnableMenu(kMenuRemove, ok && !postings && !documents);
  // In add mode duplicate stays reachable, so that its refusal (785) says why.
  EnableMenu(kMenuDuplicate, ok || mode == fm_ADD_MODE);
  // For a new asset the project and distribution rule cells can be typed into. The first column
  // and columns without width stay as they are.
  if (mode == fm_ADD_MODE)
    for (long matrix : {kMxProjects, kMxDistrRules})
      for (const auto& column : GetFormItem(matrix)->AsMatrix()->Columns().All())
        if (column->Width() > 0 && column != GetFormItem(matrix)->AsMatrix()->Columns().ItemAt(0))
          column->SetEditable(true);
}

// An error is logged and goes no further, so one item that cannot be switched does not keep
// FormSwitchMode from setting the rest.
void CFrmFixedAssetMasterData::SetItemEnabled(long item, bool enabled) {
  CLogBase<CReturnValue<void>> scope("CFrmFixedAssetMasterData::SetItemEnabled", LogContext(),
                                     false);
  try {
    if (auto host = GetFormItem(item)) host->SetEnabled(enabled);
  } catch (const _com_error& e) {
    scope.LogError("Exception caught: %d/%s!", static_cast<long>(e.Error()), e.Description());
  }
}

void CFrmFixedAssetMasterData::EnableMenu(long menu, bool enabled) {
  GetForm()->EnableMenu(std::to_string(menu), enabled);
}

long CFrmFixedAssetMasterData::FormPutAssetClassSettings(const std::string& assetClass) {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::FormPutAssetClassSettings",
                                     LogContext(), false, 0);
  try {
    // An empty or unknown class leaves the captions alone and is not an error, since an asset
    // being entered may not have a class yet.
    if (assetClass.empty() || FAILED(AssetClasses().Goto(assetClass)))
      return scope.GetReturnValue();
    // The window has four user fields. A class that defines six labels the first four, and the
    // others are not shown.
    const int count = std::min<int>(AssetClasses().GetUserFieldsCount(), 4);
    for (int i = 0; i < count; ++i) {
      CKXAssetClassesCntrUserFields field;
      if (AssetClasses().GetUserFieldAt(i, field))
        GetFormItem(kUserLabels[i])->AsStaticText()->SetCaption(field.GetDesc());
    }
  } catch (const _com_error& e) {
    scope.LogError("Exception caught: Class=%s, Error=%d/%s!", assetClass,
                   static_cast<long>(e.Error()), e.Description());
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

// Tells whether planned life and depreciation type may be changed in the shown year. The year must
// exist and be open. Without postings that is enough; with postings the asset must not be inactive
// and the year must not end before the first value date. For a first value date of 15 March 2023,
// the year ending on 31 December 2022 is locked, while an open 2023 can be edited.
bool CFrmFixedAssetMasterData::ParamsEditable() {
  // The same Goto also positions the shared year object, whose end date is read below.
  if (FAILED(FiscalYears().Goto(fis_year_)) || !FiscalYears().IsOpen()) return false;
  if (!asset_->hasPostings()) return true;
  return !(FiscalYears().GetDateTo() < asset_->GetFirstValueDate()) &&
         asset_->GetStatusID() != kStatusInactive;
}

// The start date can be changed only for an active asset with postings, and only in the year its
// use began. The capitalization date tells which year that is, or the first value date if there is
// none. A capitalization date of 10 May 2023 opens the column in 2023 and in no other year; the
// first and last day of the year belong to it.
bool CFrmFixedAssetMasterData::StartDateEditable() {
  if (!asset_->hasPostings() || asset_->GetStatusID() != kStatusActive) return false;
  if (FAILED(FiscalYears().Goto(fis_year_))) return false;
  const CNQDateTime capDate = asset_->GetCapDate();
  const CNQDateTime reference =
      capDate.IsValid() && !capDate.IsNull() ? capDate : asset_->GetFirstValueDate();
  return FiscalYears().GetDateFrom() <= reference && FiscalYears().GetDateTo() >= reference;
}

long CFrmFixedAssetMasterData::FormPutAssetEvaluationParams() {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::FormPutAssetEvaluationParams",
                                     LogContext(), false, 0);
  auto matrix = GetFormItem(kMxParams)->AsMatrix();
  try {
    // The column states have their own block: if setting them fails, that is logged and the rows
    // are still filled.
    const bool editable = ParamsEditable();
    matrix->Columns().Item(std::to_string(kColPlannedLife))->SetEditable(editable);
    matrix->Columns().Item(std::to_string(kColDeprType))->SetEditable(editable);
    matrix->Columns().Item(std::to_string(kColStartDate))->SetEditable(StartDateEditable());
  } catch (const _com_error&) {
    scope.LogError("Failed to set matrix column status.\n");
  }
  try {
    matrix->Clear();
    const long count = asset_->getParamsCount();
    for (long index = 0; index < count; ++index) {
      CKXFixedAssetsCntrParamsEx params;
      if (!asset_->getParamsByIndex(index, params)) continue;
      // The row travels through the data sources: PutParamsRow sets them, and AddRow then makes a
      // matrix row from their current values. The two calls must stay in this order.
      PutParamsRow(params);
      matrix->AddRow();
    }
  } catch (const _com_error& e) {
    scope.LogError("Failed to put parameters into the matrix.\n");
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

// Fills the data sources and touches no matrix. The caller decides what becomes of them: AddRow
// appends a row, SetLineData overwrites one.
void CFrmFixedAssetMasterData::PutParamsRow(const CKXFixedAssetsCntrParamsEx& params) {
  SetSource(kColArea, GetDeprAreaName(params.GetDprArID()));
  const CNQDateTime start = params.GetDprDate();
  SetSource(kColStartDate, StringFromDate(start));
  SetSource(kColPlannedLife, std::to_string(params.GetUseLife()));
  SetSource(kSourceRemainingLife, std::to_string(params.GetRemLife()));
  SetSource(kColDeprType, params.GetDprTypID());
  SetSource(kColDeprTypeCalc, params.GetDprTypCa());
  SetSource(kColAreaId, std::to_string(params.GetDprArID()));
  SetSource(kColParamsYear, params.GetFisYear());
}

// Renews one row of the parameter matrix from the business object. The row is first read into the
// data sources to learn its area, then the parameters of that area are put there and written back
// to the same row. A row without an area, or with one the asset has no parameters for, is left as
// it is.
long CFrmFixedAssetMasterData::FormPutAssetEvaluationParamsUpdate(long row) {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::FormPutAssetEvaluationParamsUpdate",
                                     LogContext(), false, 0);
  try {
    auto matrix = GetFormItem(kMxParams)->AsMatrix();
    matrix->GetLineData(static_cast<int>(row));
    const std::string area = SourceValue(kColAreaId);
    CKXFixedAssetsCntrParamsEx params;
    if (!area.empty() && asset_->getParams(NumberOf(area, 0), params)) {
      // PutParamsRow sets the area name anew, so the name already shown in the row is kept and put
      // back before the row is written.
      const std::string name = SourceValue(kColArea);
      PutParamsRow(params);
      SetSource(kColArea, name);
      matrix->SetLineData(static_cast<int>(row));
    }
  } catch (const _com_error& e) {
    scope.LogError("Failed to put parameters into the matrix.\n");
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

long CFrmFixedAssetMasterData::FormPutAssetDocLines() {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::FormPutAssetDocLines", LogContext(),
                                     false, 0);
  try {
    auto matrix = GetFormItem(kMxDocuments)->AsMatrix();
    matrix->Clear();
    const long count = asset_->getDocLinesCount();
    CKXAssetTransTypes* types = settings_->GetTrnsTypes();
    for (long index = 0; index < count; ++index) {
      CKXDocumentLineCntr line;
      if (!asset_->getDocLineByIndex(index, line)) continue;
      // Counting the matrix rows instead of using the index keeps the numbers without gaps when a
      // line cannot be read: if index 1 is skipped, index 2 becomes row 2.
      SetSource(kColDocRow, std::to_string(matrix->RowCount() + 1));
      SetSource(kColDocNum, line.GetDocNum());
      SetSource(kColDocDate, StringFromDate(line.GetPostDate()));
      // Period 0 stands for a line without a period, and the year appears alone. Period 3 of 2024
      // reads 3/2024.
      SetSource(kColDocPeriod, line.GetPostPrd() == 0
                                   ? line.GetFisYear()
                                   : std::to_string(line.GetPostPrd()) + "/" + line.GetFisYear());
      // Without a list of transaction types, or for an unknown type, the number of the type is
      // shown in place of its name.
      std::string type = types && SUCCEEDED(types->Goto(line.GetTrnsID()))
                             ? types->GetDesc()
                             : std::to_string(line.GetTrnsID());
      if (line.GetCanceled()) type += " [" + Text(kxmsg::kCancelled) + "]";
      // The cut comes after the cancelled mark has been added, so the mark counts towards the 100
      // characters.
      SetSource(kColDocType, type.substr(0, 100));
      SetSource(kColDocRemark, line.GetRemark().substr(0, 40));
      matrix->AddRow();
    }
  } catch (const _com_error&) {
    scope.LogError("Failed to update document lines [AsstNum=%s]", asset_->GetAsstNum());
  }
  return scope.GetReturnValue();
}

void CFrmFixedAssetMasterData::InitDeprAreas() {
  depr_areas_ =
      std::make_unique<CKXDeprAreas>(GetCompany(), CKXLanguage(settings_->GetISOLanguage()),
                                     CKXCountry(settings_->GetCountryCode()), false);
}

// Created on the first call and kept for the life of the form. The object stands on one class at a
// time, so a Goto or a loop in one method moves it for the others too; details should be read
// right after one's own Goto.
CKXAssetClasses& CFrmFixedAssetMasterData::AssetClasses() {
  if (!asset_classes_)
    asset_classes_ =
        std::make_unique<CKXAssetClasses>(GetCompany(), CKXLanguage(settings_->GetISOLanguage()),
                                          CKXCountry(settings_->GetCountryCode()));
  return *asset_classes_;
}

CKXDeprTypes& CFrmFixedAssetMasterData::DeprTypes() {
  if (!depr_types_)
    depr_types_ =
        std::make_unique<CKXDeprTypes>(GetCompany(), CKXLanguage(settings_->GetISOLanguage()),
                                       CKXCountry(settings_->GetCountryCode()));
  return *depr_types_;
}

CKXFiscalYears& CFrmFixedAssetMasterData::FiscalYears() {
  if (!fiscal_years_) fiscal_years_ = std::make_unique<CKXFiscalYears>(GetCompany());
  return *fiscal_years_;
}

// Adds to the list without emptying it, so it is meant to run once per window, from OnInitForm.
// The loop leaves the shared class object past its last entry.
void CFrmFixedAssetMasterData::FormInitComboBoxAssetClass() {
  auto& values = GetFormItem(kAssetClass)->AsComboBox()->ValidValues();
  CKXAssetClasses& classes = AssetClasses();
  for (HRESULT hr = classes.First(); SUCCEEDED(hr) && !classes.EoF(); hr = classes.Next())
    values.Add(classes.GetItemCode(), classes.GetShortName());
}

void CFrmFixedAssetMasterData::FormInitComboBoxFiscalYear() {
  auto& values = GetFormItem(kFiscalYear)->AsComboBox()->ValidValues();
  CKXFiscalYears& years = FiscalYears();
  // The year is the value, and its first and last day are the text beside it, so years that differ
  // from the calendar year can be told apart.
  for (HRESULT hr = years.First(); SUCCEEDED(hr) && !years.EoF(); hr = years.Next())
    values.Add(years.GetFisYear(),
               StringFromDate(years.GetDateFrom()) + " - " + StringFromDate(years.GetDateTo()));
  SetSource(kFiscalYear, fis_year_);
}

void CFrmFixedAssetMasterData::FormInitComboBoxStatus() {
  auto& values = GetFormItem(kStatus)->AsComboBox()->ValidValues();
  CKXAssetStatus* status = settings_->GetStatus();
  // Without a status list the combo box stays empty and the window still opens.
  if (!status) return;
  for (HRESULT hr = status->First(); SUCCEEDED(hr) && !status->EoF(); hr = status->Next())
    values.Add(std::to_string(status->GetStatusID()), status->GetName());
}

void CFrmFixedAssetMasterData::FormInitComboBoxMxDeprType() {
  auto column = GetFormItem(kMxParams)->AsMatrix()->Columns().Item(std::to_string(kColDeprType));
  CKXDeprTypes& types = DeprTypes();
  for (HRESULT hr = types.First(); SUCCEEDED(hr) && !types.EoF(); hr = types.Next())
    column->ValidValues().Add(types.GetDprTypID(), types.GetShortDesc());
}

// The active areas of the asset's class; the chosen area stays while the class offers it.
void CFrmFixedAssetMasterData::FormInitComboBoxDeprArea() {
  CLogBase<CReturnValue<void>> scope("CFrmFixedAssetMasterData::FormInitComboBoxDeprArea",
                                     LogContext(), false);
  try {
    // The choice is read before the list is emptied, to be compared with the new entries below.
    // Emptying is needed because this method runs again each time data is prepared, and the class
    // may have changed.
    const std::string chosen = SourceValue(kDeprArea);
    auto& values = GetFormItem(kDeprArea)->AsComboBox()->ValidValues();
    values.RemoveAll();
    const std::string assetClass = asset_->GetItemCode();
    if (assetClass.empty() || FAILED(AssetClasses().Goto(assetClass))) return;
    std::string first;
    bool keep = false;
    for (int i = 0; i < AssetClasses().GetEvalParamsCount(); ++i) {
      CKXAssetClassesCntrEvalParams row;
      if (!AssetClasses().GetEvalParamsAt(i, row)) continue;
      if (i == 0 && row.GetActive()) first = std::to_string(row.GetDprArID());
      if (!row.GetActive()) continue;
      const std::string id = std::to_string(row.GetDprArID());
      values.Add(id, GetDeprAreaName(row.GetDprArID()));
      keep = keep || id == chosen;
    }
    // If the class has the active areas 1 and 2 in this order, a chosen 2 stays, while a chosen 3
    // gives way to 1. A class without active areas leaves the field unchanged.
    if (values.Count() > 0) SetSource(kDeprArea, keep ? chosen : first.empty() ? "-1" : first);
  } catch (const _com_error& e) {
    scope.LogError("Exception: %d - %s\n", static_cast<long>(e.Error()), e.Description());
    throw;
  }
}

// An unknown area is shown by its number, so area 7 without a definition reads 7.
std::string CFrmFixedAssetMasterData::GetDeprAreaName(long areaId) {
  std::string name;
  if (FAILED(depr_areas_->Goto(areaId))) return std::to_string(areaId);
  depr_areas_->GetDisplayName(name);
  return name;
}

// Returns the name of the vendor with the given code. An empty code gives an empty name without
// asking the host, and so does a COM error, which is only logged.
std::string CFrmFixedAssetMasterData::GetComboBoxVal(const std::string& vendorCode) {
  if (vendorCode.empty()) return "";
  CLogBase<CReturnValue<void>> scope("CFrmFixedAssetMasterData::GetComboBoxVal", LogContext(),
                                     false);
  try {
    auto partner = GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IBusinessPartners>(
        QELtvbsCOM::oBusinessPartners);
    partner->GetByKey(vendorCode);
    return partner->CardName();
  } catch (const _com_error& e) {
    scope.LogError("Couldn't retrieve vendor's name (vendor code=%s) [0x%08x]", vendorCode,
                   static_cast<unsigned long>(e.Error()));
  }
  return "";
}

bool CFrmFixedAssetMasterData::Confirm(long stringId) {
  return KXConfirmOkCancel(GetApplication(), stringId);
}

// A derived area is one that the area settings trace back to a main area; the main area found is
// not needed here. Rows outside the matrix, such as row 0 for a click on the column header, are
// not derived.
bool CFrmFixedAssetMasterData::IsDerivedAreaRow(long row) {
  auto matrix = GetFormItem(kMxParams)->AsMatrix();
  if (row < 1 || row > matrix->RowCount()) return false;
  const std::string area = matrix->CellValue(std::to_string(kColAreaId), static_cast<int>(row));
  int main = 0;
  return !area.empty() &&
         depr_areas_->FindAreaByDerivedArea(static_cast<int>(NumberOf(area, 0)), main);
}

// Answers E_FAIL for a click on start date, planned life or depreciation type in the row of a
// derived area, and 0 for everything else. The column arrives as text and is compared by its
// number.
long CFrmFixedAssetMasterData::OnClickMatrix(long row, const std::string& column) {
  const long col = std::atol(column.c_str());
  const bool dataColumn = col == kColStartDate || col == kColPlannedLife || col == kColDeprType;
  if ((dataColumn && row >= 1) || col == kColAreaId) return IsDerivedAreaRow(row) ? E_FAIL : 0;
  return 0;
}

long CFrmFixedAssetMasterData::OnFocusMatrix(long row, const std::string& column) {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::OnFocusMatrix", LogContext(), false,
                                     0);
  const long col = std::atol(column.c_str());
  if (col != kColStartDate && col != kColPlannedLife && col != kColDeprType) return 0;
  if (!IsDerivedAreaRow(row)) return 0;
  try {
    auto matrix = GetFormItem(kMxParams)->AsMatrix();
    // Focus on a cell of a derived area is sent to the row above, from row 4 to row 3 for example.
    // Row 1 has none above it, so it goes to row 2.
    const int target = row == 1 ? 2 : static_cast<int>(row) - 1;
    matrix->Columns().Item(column)->Cells(target)->Click();
  } catch (const _com_error& e) {
    scope.LogError("Exception caught --- could not select cell %x",
                   static_cast<unsigned long>(e.Error()));
    scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

long CFrmFixedAssetMasterData::OnShowAssetClass() {
  CLogBase<CReturnValue<long>> scope("CFrmFixedAssetMasterData::OnShowAssetClass", LogContext(),
                                     false, 0);
  const std::string assetClass = SourceValue(kAssetClass);
  auto form = std::make_shared<CFrmAssetClasses>(&Services());
  form->SetLogContext(LogContext());
  // The key is set before the form is created, so that the class form can open on this class. With
  // an empty class field it opens without one.
  if (!assetClass.empty()) form->SetStartKey(assetClass);
  if (scope.SetReturnValue(form->CreateForm(GetApplication(), GetCompany())) < 0)
    scope.LogError("Failed to create FrmAssetClasses form.");
  return scope.GetReturnValue();
}

// Data sources are named by the item number written as text. Reading and setting values both come
// through here, so this rule is kept in one place.
std::shared_ptr<QELtvuiCOM::IUserDataSource> CFrmFixedAssetMasterData::Source(long number) const {
  return GetForm()->DataSources().UserDataSources().Item(std::to_string(number));
}

std::string CFrmFixedAssetMasterData::SourceValue(long number) const {
  return Source(number)->Value();
}

void CFrmFixedAssetMasterData::SetSource(long number, const std::string& value) {
  Source(number)->SetValue(value);
}

long CFrmFixedAssetMasterData::Language() const {
  // Without an application object the language falls back to 3, so texts can still be fetched.
  return GetApplication() ? GetApplication()->Language() : 3;
}

std::string CFrmFixedAssetMasterData::Text(long id) const { return KXFormText(id, Language()); }

NQLogContext CFrmFixedAssetMasterData::LogContext() const { return GetFrameworkLogContext(); }
