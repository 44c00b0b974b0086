// CFrmDeprecArea: the depreciation areas (@KX_CDPA, texts in @KX_CDPA1) one at a time: find,
// browse, add, change and delete them. Only the area that posts to the ledger (type 1) has a
// derived area and its ways of posting depreciation and retirements; the form shows those
// fields only for that type. An area that asset classes have active cannot change its type and
// cannot be deleted.
#pragma once

#include <memory>
#include <string>

#include "addon/config/depreciation_areas.h"
#include "addon/config/forms/config_form.h"
#include "host/ui/fwd.h"

class CFrmDeprecArea : public TKXFormLife<CFrmDeprecArea, CKXConfigForm> {
 public:
  static constexpr const char* kFormCode = "KX_FDA";
  static constexpr long kFormResource = 600;
  static constexpr long kCode = 603;
  static constexpr long kDescription = 605;
  static constexpr long kAreaType = 606;
  static constexpr long kDirectDepr = 607;
  static constexpr long kDerivedArea = 617;
  static constexpr long kRetirement = 619;
  static constexpr long kSearch = 625;

  explicit CFrmDeprecArea(IKXFormServices* services);
  ~CFrmDeprecArea() override;

  long InitXMLMap() override;
  long OnInitForm() override;

  long ClearForm() override;
  long FormShow(int mode, bool skipData) override;
  void FormSwitchMode(int mode) override;
  long FormPutData();
  // Checks the fields and writes them into the working record: E_FAIL (with the status-bar
  // error) for a code below 1, no area type or no description.
  long FormValidate();
  long OnDeleteItem();
  long OnFindDeprecArea(const std::string& filter);
  long FormInitCmbDerivedArea();
  // The search's SQL for a filter on a server type (ISO language of the texts).
  static std::string SearchSql(const std::string& filter, int serverType,
                               const std::string& language);

  const CKXDeprAreasCntr& WorkingRecord() const { return record_; }

 private:
  using DataSourcePtr = std::shared_ptr<QELtvuiCOM::IUserDataSource>;

  long FormInitBusinessObjects();
  long SaveItem(bool add) override;
  // The frame's hooks.
  Persistence::CNQBusinessObjectBrowser* Browser() override;
  void StartNewRecord() override;
  void RemoveRecord() override;
  long OnKeyChosen(const std::string& key) override;
  void OnFormItemEvent(const QELtvuiCOM::IItemEvent& pVal, long item, bool before,
                       bool* BubbleEvent) override;
  void OnOkPressed(bool* BubbleEvent);
  std::string SavedKey() const override { return std::to_string(record_.GetDprArID()); }
  void SearchWithCode();
  int FieldNumber(const DataSourcePtr& source) const;
  void EnableItem(long item, bool enable);
  long Language() const;

  long key_item_ = 0;
  DataSourcePtr code_;
  DataSourcePtr description_;
  DataSourcePtr area_type_;
  DataSourcePtr direct_depr_;
  DataSourcePtr derived_area_;
  DataSourcePtr retirement_;
  std::shared_ptr<QELtvuiCOM::IComboBox> derived_combo_;
  CKXDeprAreasCntr record_;
  long deleted_area_ = -1;
  std::unique_ptr<CKXDeprAreas> areas_;
  std::string language_;
  std::string country_;
};
