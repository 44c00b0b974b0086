// CFrmAssetHistorySheet: the selection of an asset history sheet (area, a range of posting
// periods, the display mode, optionally one asset class and one balance account). OK checks the
// entries, fills the criteria and opens a results form with a copy of them; the selection stays
// open for the next OK.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "addon/hostdata/host_posting_periods.h"
#include "addon/reports/asset_sheet_criteria.h"
#include "addon/forms/form_base.h"
#include "host/ui/fwd.h"

class CKXFiscalYears;
class CKXAccountDetermination;
class CKXAssetClasses;
class CKXDeprAreas;

class CFrmAssetHistorySheet : public TKXFormLife<CFrmAssetHistorySheet> {
 public:
  static constexpr const char* kFormCode = "KX_FHS";
  static constexpr long kFormResource = 2300;

  explicit CFrmAssetHistorySheet(IKXFormServices* services);
  ~CFrmAssetHistorySheet() override;

  long InitXMLMap() override;
  // The code of the period the user picked in a period list.
  long put_Key(const std::string& key) override;
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) override;
  long OnInitForm() override;

  void FormInitBusinessObjects();
  HRESULT FormInitComboBoxFisYears();
  HRESULT FormInitComboBoxDeprAreas();
  HRESULT FormInitComboBoxAssetClasses();
  HRESULT FormInitComboBoxBalanceAccounts();
  HRESULT FormShow(long mode, bool clear);
  void FormSwitchMode(long mode);
  HRESULT FormPrepareData() { return S_OK; }
  HRESULT FormPutData() { return S_OK; }
  // The checks of OK in their order (a status-bar error and E_FAIL for the first that fails),
  // then the criteria.
  HRESULT FormValidate();
  HRESULT OnFromPeriodChooseFromList();
  HRESULT OnToPeriodChooseFromList();
  HRESULT CallChooseFromList();
  HRESULT FormShowResults();

  const CKXAssetSheetCriteria& GetCriteria() const { return criteria_; }

 private:
  std::string Value(const std::shared_ptr<QELtvuiCOM::IUserDataSource>& source) const;
  // Fills the criteria from the checked entries; the last positioning's result.
  HRESULT FillCriteria();

  std::shared_ptr<QELtvuiCOM::IUserDataSource> area_, year_, display_, class_, account_;
  std::shared_ptr<QELtvuiCOM::IComboBox> area_combo_, year_combo_, class_combo_, account_combo_;
  std::shared_ptr<QELtvuiCOM::IUserDataSource> date_from_, date_to_;
  std::unique_ptr<CKXFiscalYears> fiscal_years_;
  std::unique_ptr<CKXAccountDetermination> determinations_;
  std::unique_ptr<CKXAssetClasses> classes_;
  std::unique_ptr<CKXDeprAreas> areas_;
  CKXAssetSheetCriteria criteria_;
  // Balance account as the combo box shows it -> the account's full name.
  std::map<std::string, std::string> account_names_;
  HmxUtilities::CboOFPR from_period_;
  HmxUtilities::CboOFPR to_period_;
  bool choosing_from_ = true;
};
