// CFrmDeprForecast: the depreciation forecast of one asset, of the assets of one balance-sheet
// account or of all assets, per fiscal year from today to the chosen date in one area. OK checks
// the selection and fills the result matrix afresh; nothing is stored. The asset master data
// form lives in the shell, which includes this form: its maker hands the opener in.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "addon/reports/depr_forecast.h"
#include "addon/forms/form_base.h"
#include "framework/date_time.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"

namespace HmxUtilities {
class CboFisYear;
}
class CKXBoFixedAssets;
class CKXCompanySettings;
class CKXDeprCalculator;

// Opens the asset master data form on the asset with the settings; its CreateForm result.
using KXOpenAssetForm = std::function<HRESULT(
    CNQAddOn* addOn, const std::shared_ptr<QELtvuiCOM::IApplication>& application,
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asstNum,
    const std::shared_ptr<CKXCompanySettings>& settings)>;

class CFrmDeprForecast : public TKXFormLife<CFrmDeprForecast> {
 public:
  static constexpr const char* kFormCode = "KX_FD1";
  static constexpr long kFormResource = 2000;

  explicit CFrmDeprForecast(IKXFormServices* services);
  ~CFrmDeprForecast() override;

  long InitXMLMap() override;
  // The key chosen in the asset or account list.
  long put_Key(const std::string& key) override;
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) override;
  long OnInitForm() override;

  void SetCompanySettings(std::shared_ptr<CKXCompanySettings> settings) {
    settings_ = std::move(settings);
  }
  const std::shared_ptr<CKXCompanySettings>& GetCompanySettings() const { return settings_; }
  void SetAssetFormOpener(KXOpenAssetForm opener) { open_asset_ = std::move(opener); }

  // The checks of OK in their order; each runs while the ones before passed.
  HRESULT OnValidate();
  HRESULT OnValidateAsset();
  HRESULT OnValidateDeprArea();
  HRESULT OnValidateAccount();
  HRESULT OnValidateDate();
  HRESULT OnFindAsset(const std::string& text);
  HRESULT OnFindAccount(const std::string& text);
  HRESULT ShowAssetMaster();
  void initDeprAreas();
  // Clears the matrix and fills it with the forecast of the checked selection; the result of
  // the last asset computed. Assets not computed are counted in a warning.
  HRESULT ShowForecast();

 private:
  std::string Value(long source) const;
  // The text of the id in the user's language.
  std::string Caption(long id) const;
  void ClearMatrix();
  // A row of the asset under way; a row that cannot be shown removes the asset's rows shown
  // before it and rethrows.
  void AddAssetRow(const KXDeprForecastRow& row);
  void AddRow(const KXDeprForecastRow& row);
  HRESULT OpenList(long target, const std::string& text, const std::string& sql,
                   const std::string& title);
  void WarnOfFailedAssets(const std::vector<std::string>& failed);

  std::shared_ptr<CKXCompanySettings> settings_;
  KXOpenAssetForm open_asset_;
  std::shared_ptr<QELtvuiCOM::IMatrix> matrix_;
  std::shared_ptr<QELtvuiCOM::IComboBox> area_combo_;
  std::unique_ptr<HmxUtilities::CboFisYear> fiscal_year_;
  std::unique_ptr<CKXBoFixedAssets> asset_;
  std::unique_ptr<CKXDeprCalculator> calculator_;
  long choose_target_ = 0;
  // The matrix row of the first row of the asset under way.
  int asset_first_row_ = 1;
  CNQDateTime today_;
  std::string last_asset_;
  std::string last_account_;
  KXDeprForecastSelection selection_;
  // OK was pressed while the form was in update mode.
  bool ok_in_update_mode_ = false;
};
