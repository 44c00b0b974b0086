// CFrmDpTypes: the depreciation types (@KX_CDPT, texts in @KX_CDPT1) one at a time: find,
// browse, add, change, duplicate and delete them. The General folder holds the parameters of
// every method, the Calculation folder those of the type's method. A type that an asset uses
// keeps its parameters; a type used by a class or an asset cannot be deleted.
#pragma once

#include <memory>
#include <string>

#include "addon/config/depr_method.h"
#include "addon/config/depr_type_pool.h"
#include "addon/config/depr_types.h"
#include "addon/config/forms/config_form.h"
#include "host/ui/fwd.h"

class CFrmDpTypes : public TKXFormLife<CFrmDpTypes, CKXConfigForm> {
 public:
  static constexpr const char* kFormCode = "KX_FDT";
  static constexpr long kFormResource = 18000;
  static constexpr long kCode = 18011, kDescription = 18013, kMethod = 18015, kLimit = 18028,
                        kRounding = 18029, kAcquisition = 18033, kSubAcquisition = 18036,
                        kRetirement = 18038, kValidFrom = 18041, kValidTo = 18043,
                        kAcqPRType = 18167, kSubPRType = 18181, kRetPRType = 18183,
                        kReversed = 18178, kSalvage = 18147, kInclude = 18148, kSBase = 18045,
                        kSPercent = 18051, kDBase = 18053, kDPercent = 18055, kFactor = 18057,
                        kAutoChange = 18059, kDecreasesBase = 18115, kPool = 18139,
                        kMaxPercent = 18125, kChoose = 18113, kGeneral = 18019,
                        kCalculation = 18020;
  // The special method's fields and the two level tables with their columns and sources.
  static constexpr long kSpMethod = 18117, kConcession = 18123, kAltType = 18127,
                        kNormalType = 18129, kChooseAlt = 18137, kChooseNormal = 18138,
                        kMulti = 18061, kMultiLevelCol = 18062, kMultiBaseCol = 18064,
                        kMultiYearsCol = 18066, kMultiPercCol = 18069, kMultiLevel = 18063,
                        kMultiBase = 18065, kMultiYears = 18067, kMultiPerc = 18069,
                        kSpecial = 18130, kSpLevelCol = 18131, kSpYearsCol = 18132,
                        kSpPercCol = 18133, kSpLevel = 18135, kSpYears = 18136, kSpPerc = 18134;

  explicit CFrmDpTypes(IKXFormServices* services);
  ~CFrmDpTypes() override;

  long InitXMLMap() override;
  long OnInitForm() override;

  long ClearForm() override;
  long FormShow(int mode, bool skipData) override;
  void FormSwitchMode(int mode) override;
  long FormPutData();
  void OnDpMethodSelect(int method);
  void ResetSetPRTemporisType();
  long OnDeleteItem();
  long OnFindDeprTypeByCode(const std::string& text, long target);
  long OnFindDeprTypeByDesc(const std::string& text);
  // Opens the pool form with this form as its owner.
  long FormDprTypePools();
  // The pool form closed with this pool id (empty: none chosen).
  long OnDprTypePoolsClosed(const std::string& poolId);
  // The checks of a save in their order: 0 accepts, E_FAIL or 1 refuses (with the message).
  long FormValidate();
  long FormValidatePercentage(long item);
  // Fills the working record from the form; the other methods' fields take their defaults.
  long PutDataToContainerGeneral();
  // The search's SQL on a server type (ISO language of the texts): codes that begin with the
  // filter, or descriptions that match it.
  static std::string SearchSql(const std::string& filter, int serverType,
                               const std::string& language, bool byDescription = false);

  const CKXDeprTypesCntr& WorkingRecord() const { return record_; }

 private:
  HRESULT GotoType(const std::string& key);
  using DataSourcePtr = std::shared_ptr<QELtvuiCOM::IUserDataSource>;

  long FormInitBusinessObjects();
  long FormInitCountrySpecific();
  long FormInitCombos();
  long FormInitCmbPool();
  long FormValidateGeneral();
  long FormValidateMulti();
  long FormValidateSpecial();
  void PutDataToContainerSpecial();
  void PutLevels(long matrix, bool withBase);
  void SetColumnEditable(long column, bool editable);
  std::shared_ptr<QELtvuiCOM::IMatrix> Matrix(long item) const;
  long FormValidateUserDS(long item, long messageId);
  long SaveItem(bool add) override;
  // The frame's hooks.
  Persistence::CNQBusinessObjectBrowser* Browser() override;
  void StartNewRecord() override;
  void RemoveRecord() override;
  bool CopyRecord() override;
  long OnKeyChosen(const std::string& key) override;
  void OnFormItemEvent(const QELtvuiCOM::IItemEvent& pVal, long item, bool before,
                       bool* BubbleEvent) override;
  bool SaveRecord(bool add) override;
  std::string SavedKey() const override { return record_.GetDprTypID(); }
  void FindTyped() override;
  DataSourcePtr Source(long item) const;
  std::string Value(long item) const;
  void SetValue(long item, const std::string& value);
  std::string EditText(long item) const;
  CNQCurrency Number(const std::string& text, int precision) const;
  CNQCurrency PercentField(long item) const;
  void EnableItem(long item, bool enable);
  long Language() const;

  long key_item_ = 0;
  int pane_ = 1;
  int saved_mode_ = 1;
  CKXDeprTypesCntr record_;
  std::unique_ptr<CKXDeprTypes> types_;
  std::unique_ptr<CKXDeprMethod> methods_;
  std::unique_ptr<CKXDeprTypePool> pools_;
  std::string new_pool_;
  std::string deleted_type_;
  std::string language_;
  std::string country_;
};
