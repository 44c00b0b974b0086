// CFrmAssetClasses: the asset classes (host items flagged as classes) one at a time: find,
// browse, add, change, duplicate, recreate and delete them. The header holds the item's fields,
// the asset type with its low-value limits, the number range and the labels of the assets' four
// user fields in the user's language; the matrix one row per depreciation area that is not
// derived (active, account determination, depreciation type, useful life). A derived area gets
// the row of the area that names it when the class is saved. Once assets use the class an
// active area stays active, and once they have transactions in an area its account
// determination stays.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "addon/config/account_determination.h"
#include "addon/config/asset_classes.h"
#include "addon/config/asset_type.h"
#include "addon/config/depr_types.h"
#include "addon/config/depreciation_areas.h"
#include "addon/config/forms/config_form.h"
#include "addon/config/number_ranges.h"
#include "addon/hostdata/host_item_groups.h"
#include "addon/hostdata/tax_codes.h"
#include "framework/currency.h"
#include "framework/log.h"
#include "host/ui/fwd.h"

class CFrmAssetClasses : public TKXFormLife<CFrmAssetClasses, CKXConfigForm> {
 public:
  static constexpr const char* kFormCode = "KX_FAC";
  static constexpr long kFormResource = 1100;
  static constexpr long kCode = 1105, kName = 1103, kForeignName = 1106, kGroup = 1108,
                        kType = 1110, kLimitFrom = 1149, kLimitTo = 1151, kRange = 1116,
                        kRangeLink = 1112, kField1 = 1119, kField2 = 1121, kField3 = 1128,
                        kField4 = 1130, kTaxPurchase = 1123, kTaxSales = 1125, kChoose = 1140;
  // The matrix of the areas and its columns (each bound to the source of its own uid).
  static constexpr long kAreas = 1132, kColArea = 1134, kColActive = 1136, kColAcctDetn = 1137,
                        kColDeprType = 1138, kColUseLife = 1139, kColAreaId = 1141;

  explicit CFrmAssetClasses(IKXFormServices* services);
  ~CFrmAssetClasses() override;

  // The class the form opens on (before CreateForm); empty: the form opens in find mode.
  void SetStartKey(const std::string& code) { start_key_ = code; }

  long InitXMLMap() override;
  long OnInitForm() override;

  long ClearForm() override;
  void FormSwitchMode(int mode) override;
  long FormShow(int mode, bool skipData) override;
  long FormPutData();
  long FormPutDefaultUserFields();
  // The checks of a save in their order: 0 accepts; E_FAIL refuses (with the message).
  long FormValidate();
  long OnDeleteItem();
  // Deletes the class and adds it again from its stored values, in one transaction.
  long OnRecreateItem();
  long OnFindAssetClasses(const std::string& code);
  long ShowAssetNumberRange();
  // The search's SQL for a typed code ("*" a wildcard) on a server type.
  static std::string SearchSql(const std::string& code, int serverType);

  // The area matrix.
  long FormInitMxCmbAcntDeterm();
  long FormInitMxCmbDeprType();
  long FormPutDefaultDeprAreas();
  long FormFillAddionalDeprs();
  long PutDataToParametersContainers();
  bool HasTransactionsForArea(int area);
  std::string GetAreaDisplayName(int area);

  // The validated header, as the container steps take it.
  const std::string& ValidatedCode() const { return code_; }
  std::string SavedKey() const override { return code_; }
  const CNQCurrency& ValidatedLimitFrom() const { return limit_from_; }
  const CNQCurrency& ValidatedLimitTo() const { return limit_to_; }

 private:
  using DataSourcePtr = std::shared_ptr<QELtvuiCOM::IUserDataSource>;

  // Run a step that shows data; a host error is logged ("Exception caught: %d/%s!") and becomes
  // the scope's result, which is returned (the frame's Guarded for the other steps).
  static long GuardedPut(LongScope& scope, const std::function<void()>& step);

  long FormInitBusinessObjects();
  long FormInitItems();
  long FormInitCombos();
  long FormIntitCmbItemGrp();
  long FormInitCmbAssetType();
  long FormInitCmbRange();
  long FormInitCmbTaxGrp(long item, HmxUtilities::CHMXboTaxCodes* codes);
  long FormPrepareData();
  void PutHeaderData();
  void PutUserFields();
  long PutMatrixData();
  long FormValidateLimits();
  long FormValidateUsefulLives();
  long PutDataToAssetClassContainer();
  long PutDataToUserFieldContainers();
  long SaveItem(bool add) override;
  HRESULT GotoClass(const std::string& code);
  void EnableValueLimits(bool enabled);
  // The matrix steps.
  void AppendAreaRow(const std::string& name, const CKXAssetClassesCntrEvalParams& row);
  long AppendDefaultRows(bool missingOnly);
  bool IsDerivedArea(int area);
  void PutParameters(CKXAssetClassesCntrEvalParams row);
  void OnMatrixComboSelect(long column, int row);
  // The frame's hooks.
  Persistence::CNQBusinessObjectBrowser* Browser() override;
  void StartNewRecord() override;
  void RemoveRecord() override;
  bool CopyRecord() override;
  void OnOtherMenu(long menu) override;
  long OnKeyChosen(const std::string& key) override;
  void OnFormItemEvent(const QELtvuiCOM::IItemEvent& pVal, long item, bool before,
                       bool* BubbleEvent) override;
  void FindTyped() override;
  std::shared_ptr<QELtvuiCOM::IMatrix> Matrix() const;
  DataSourcePtr Source(long item) const;
  std::string Value(long item) const;
  void SetValue(long item, const std::string& value);
  std::string EditText(long item) const;
  void EnableItem(long item, bool enable);
  void EnableMenu(long menu, bool enable);
  long Language() const;

  long key_item_ = 0;
  std::string start_key_;
  CKXAssetClassesCntr record_;
  std::unique_ptr<CKXAssetClasses> classes_;
  std::unique_ptr<CKXDeprAreas> areas_;
  std::unique_ptr<HmxUtilities::CHMXboTaxCodes> tax_purchase_;
  std::unique_ptr<HmxUtilities::CHMXboTaxCodes> tax_sales_;
  std::unique_ptr<HmxUtilities::CHMXboItemGroups> groups_;
  std::unique_ptr<CKXNumberRanges> ranges_;
  std::unique_ptr<CKXAssetType> types_;
  std::unique_ptr<CKXDeprTypes> depr_types_;
  std::unique_ptr<CKXAccountDetermination> determinations_;
  // The validated header.
  std::string code_, name_, group_, type_, range_, tax_purchase_group_, tax_sales_group_;
  std::string labels_[4];
  CNQCurrency limit_from_{0};
  CNQCurrency limit_to_{0};
  std::string language_;
  std::string country_;
};
