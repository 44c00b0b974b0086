// CFrmFixedAssetMasterData: the asset register's own screen. Users find, add, change, duplicate
// and delete assets, set their parameters per depreciation area and read their values, the
// depreciation by posting period, the documents and the cost-accounting assignments.
//
// Openers that show one asset call OpenOnAsset: construct, PutInitialFormMode(0), PutCopyKey(asset
// number), CreateForm, then SetFormMode(fm_OK_MODE). The event hub hands the form its company
// settings (SetCompanySettings) before CreateForm; without them the form makes its own.
//
// The form copies values by hand between the host form's user data sources and the asset
// business object: asset_master_data_form.cpp opens, shows and clears, the _events file answers
// the host's events and commands, the _validate file checks and copies the user's entries into
// the asset, the _values file fills the value tabs and the _cost file the cost-accounting tab.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "addon/forms/form_base.h"
#include "framework/currency.h"
#include "host/ui/fwd.h"

class CKXBoFixedAssets;
class CKXAssetClasses;
class CKXCompanySettings;
class CKXDeprAreas;
class CKXDeprTypes;
class CKXFiscalYears;
class CKXFixedAssetCalculatorExtended;
class CKXFixedAssetDeprValuesBP;
class CKXFixedAssetAssignments;

// The values of the "Values" tab: four columns of nine cells and the three accumulated
// depreciation amounts of the "General" tab.
class CKXFmdFormDataAssetValueDetail {
 public:
  enum Column { kAPC = 0, kDepr = 1, kNBV = 2, kQty = 3 };
  static constexpr int kRows = 9;

  CKXFmdFormDataAssetValueDetail() { Reset(); }
  virtual ~CKXFmdFormDataAssetValueDetail() = default;
  void Reset();
  CNQCurrency& Cell(Column column, int row) { return cells_[column][row]; }
  const CNQCurrency& Cell(Column column, int row) const { return cells_[column][row]; }

  CNQCurrency ordinary;
  CNQCurrency unplanned;
  CNQCurrency special;

 private:
  CNQCurrency cells_[4][kRows];
};

class CFrmFixedAssetMasterData : public TKXFormLife<CFrmFixedAssetMasterData> {
 public:
  static constexpr const char* kFormCode = "KX_FMD";
  static constexpr long kFormResource = 700;

  // Host form modes.
  enum FormMode : long {
    fm_FIND_MODE = 0,
    fm_OK_MODE = 1,
    fm_UPDATE_MODE = 2,
    fm_ADD_MODE = 3,
  };

  explicit CFrmFixedAssetMasterData(IKXFormServices* services);
  ~CFrmFixedAssetMasterData() override;

  // The settings to use; kept while the form lives.
  void SetCompanySettings(std::shared_ptr<CKXCompanySettings> settings);

  // A new form showing the asset in OK mode (null settings: the form makes its own); the result
  // of its CreateForm.
  static long OpenOnAsset(IKXFormServices* services, const IApplicationPtr& application,
                          const ICompanyPtr& company, const std::string& asset,
                          std::shared_ptr<CKXCompanySettings> settings = nullptr);

  long InitXMLMap() override;
  long put_Key(const std::string& key) override;
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) override;
  long OnInitForm() override;
  long OnCreateForm(CNQAddOnXMLForm* pXMLForm) override;

  // The host form's mode: read, or set when it differs.
  long GetFormMode(long& mode) const;
  long SetFormMode(long mode);
  // Opens the asset-class form on the shown asset's class.
  long OnShowAssetClass();

  // Showing: mode, clear instead of loading, what to put (0 all, 1 header and general, 2 class
  // labels and parameters, 3 values and cost accounting, 4 document lines).
  long FormShow(long mode, bool skipLoad, long putWhat);
  long FormValidate();
  long ValidateFiscalYear();
  long ValidateHeaderData();
  long ValidateEvaluationParams(long row);
  long ValidateYearValues();
  long ValidateCostData(bool projects);

  const CKXFmdFormDataAssetValueDetail& ValueDetail() const { return value_detail_; }
  CKXBoFixedAssets* Asset() const { return asset_.get(); }
  const std::string& CurrentFisYear() const { return fis_year_; }

 private:
  // --- opening, showing, clearing (asset_master_data_form.cpp) ---
  void InitHandles();
  void OpenByInitialMode();
  long FormPrepareData();
  long FormPutData(long what);
  long FormPutData();
  void FormPutHeader();
  void FormClear();
  void FormSwitchMode(long mode);
  void SetItemEnabled(long item, bool enabled);
  void EnableMenu(long menu, bool enabled);
  long FormPutAssetClassSettings(const std::string& assetClass);
  long FormPutAssetEvaluationParams();
  long FormPutAssetEvaluationParamsUpdate(long row);
  void PutParamsRow(const class CKXFixedAssetsCntrParamsEx& params);
  long FormPutAssetDocLines();
  bool getIsFormGWG();
  // Whether the current fiscal year's parameters may be changed (open year; for an asset with
  // postings the year not before its first value and the asset not inactive).
  bool ParamsEditable();
  bool StartDateEditable();
  void InitDeprAreas();
  void FormInitComboBoxAssetClass();
  void FormInitComboBoxFiscalYear();
  void FormInitComboBoxStatus();
  void FormInitComboBoxMxDeprType();
  void FormInitComboBoxDeprArea();
  std::string GetDeprAreaName(long areaId);
  std::string GetComboBoxVal(const std::string& vendorCode);
  // Asks the question of the string id with "OK" and "Cancel"; true for OK.
  bool Confirm(long stringId);
  long OnClickMatrix(long row, const std::string& column);
  long OnFocusMatrix(long row, const std::string& column);
  bool IsDerivedAreaRow(long row);
  CKXAssetClasses& AssetClasses();
  CKXDeprTypes& DeprTypes();
  CKXFiscalYears& FiscalYears();

  // --- events and commands (asset_master_data_form_events.cpp) ---
  long OnItemEvent_OK(bool beforeAction, bool* BubbleEvent);
  void OnItemAfter(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent, long& result);
  void OnItemBefore(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent, long& result);
  void OnItemEither(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent, long& result);
  void OnFreeCodeColumn(const QELtvuiCOM::IItemEvent& pVal, long& result);
  long OnAddAsset();
  long OnUpdateAsset();
  long WriteAsset(bool recalculate);
  long RefuseStaleUpdate();
  long AskParameterChange(bool& recalculate);
  long OnRefreshAssetValues(bool show);
  long RecalculatePlan();
  void RefreshComputedValues();
  // The box of 21184 when the saved asset's plan differs from what a run posted of it.
  void WarnOfPostedOffPlan(const CLogScope& scope);
  long OnFindAsset(long item);
  long OnFindVendor(const std::string& code);
  long OnChooseFromList(long column, long row, bool forceList, const std::string& value);
  long OnChangeAssetClass();
  long OnMenuFind();
  long OnMenuAdd();
  long OnMenuDelete();
  long OnMenuDuplicate();
  long OnMenuMove(long menu);
  long CurrentMode() const;
  bool AnswerYes(long mode);

  // --- validation (asset_master_data_form_validate.cpp) ---
  long ValidateEvaluationParamsPerRow(long row);
  // E_FAIL after 21188 (a new asset, naming its class) or 21187 when an area of the asset's
  // parameters names a depreciation type that does not exist; else 0.
  long RefuseMissingDeprType();
  // Warns (21192) when a type an area takes is not valid throughout the shown year: the plan
  // uses it all the same. True when it warned.
  bool WarnOfTypeNotValidInYear(long area, const std::string& type);
  void WarnOfAssetTypesNotValidInYear();
  void WarnOfRowTypeNotValidInYear(long row);
  void FailStatus(long id);
  void FailStatus(long id, const std::string& argument);
  void FailStatus(long id, long argument);

  // --- values (asset_master_data_form_values.cpp) ---
  // Drops the values computed for the asset shown before, so that an asset found or paged to
  // again shows what is stored now.
  void ForgetComputedValues();
  long CalculateAssetValue(const std::string& fisYear, long area);
  long CalculateAssetDeprValueBP(const std::string& fisYear, long area);
  void FillGeneralValues(long area);
  long FormPutAssetValuesAccumulated();
  long FormPutAssetValuesDetail();
  long FormPutAssetDeprValuesBP();
  void FormInitMatrixValues();
  std::string StringFromMoney(const CNQCurrency& amount) const;
  // The amount of a data source's text as the user typed it or the form wrote it; an empty or
  // unreadable text is 0.
  CNQCurrency AmountOf(const std::string& text) const;

  // --- cost accounting (asset_master_data_form_cost.cpp) ---
  void setbComboboxForCA();
  void FormInitComboBoxMxCodes(long matrix, long column, bool projects);
  long FormPutCostActData();
  void PutAssignments(long matrix, CKXFixedAssetAssignments& rows, bool projects, bool select);
  void AppendEmptyRowToCostMatrix();
  void AddRowToMatrix();
  void DeleteMatrixSelectedRow(bool projects);
  long UpdateCostData();
  void MakeAssignments(const std::string& asset);

  // --- helpers ---
  std::shared_ptr<QELtvuiCOM::IUserDataSource> Source(long number) const;
  std::string SourceValue(long number) const;
  void SetSource(long number, const std::string& value);
  long Language() const;
  std::string Text(long id) const;
  NQLogContext LogContext() const;

  std::shared_ptr<CKXCompanySettings> settings_;
  std::string fis_year_;
  std::unique_ptr<CKXBoFixedAssets> asset_;
  std::unique_ptr<CKXAssetClasses> asset_classes_;
  std::unique_ptr<CKXFiscalYears> fiscal_years_;
  std::unique_ptr<CKXDeprAreas> depr_areas_;
  std::unique_ptr<CKXDeprTypes> depr_types_;
  std::unique_ptr<CKXFixedAssetCalculatorExtended> calculator_;
  std::unique_ptr<CKXFixedAssetDeprValuesBP> values_bp_;
  std::unique_ptr<CKXFixedAssetAssignments> projects_;
  std::unique_ptr<CKXFixedAssetAssignments> distr_rules_;
  CKXFmdFormDataAssetValueDetail value_detail_;
  // The "General" tab's values: acquisition value, historic APC, ordinary, unplanned and
  // special depreciation, net book value, quantity, salvage value.
  CNQCurrency general_[8];
  long saved_mode_ = fm_FIND_MODE;
  long last_focused_ = 716;
  long pending_column_ = -1;
  long pending_row_ = -1;
  bool vendor_search_ = false;
  bool combobox_for_ca_ = true;
};
