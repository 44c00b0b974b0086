// The asset master record (@KX_OAMD): one row per fixed asset, keyed by its asset number, and
// the cached collection over all assets, or those of one class or one number.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "addon/base/field_list.h"
#include "addon/hostdata/time_stamp.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "framework/persistent_collection_cache.h"
#include "framework/value_container.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"

// Asset statuses (U_StatusID).
enum KXAssetStatus : long {
  kxAssetNew = 1,
  kxAssetInProcess = 2,
  kxAssetActive = 3,
  kxAssetInactive = 4,
};

class CKXFixedAssetsCntr : public Persistence::CNQValueContainer {
 public:
  CKXFixedAssetsCntr() = default;

  // Texts empty, dates and stamps empty, amounts 0, status 3 (active), not to be deactivated.
  void Clear() { *this = CKXFixedAssetsCntr(); }
  void Assign(const CKXFixedAssetsCntr& other) { *this = other; }

  std::string GetAsstNum() const { return asst_num_; }
  void SetAsstNum(const std::string& value) { asst_num_ = value; }
  std::string GetItemCode() const { return item_code_; }
  void SetItemCode(const std::string& value) { item_code_ = value; }
  long GetStatusID() const { return status_id_; }
  void SetStatusID(long value) { status_id_ = value; }
  std::string GetInvNum() const { return inv_num_; }
  void SetInvNum(const std::string& value) { inv_num_ = value; }
  std::string GetDesc() const { return desc_; }
  void SetDesc(const std::string& value) { desc_ = value; }
  std::string GetDescS() const { return desc_s_; }
  void SetDescS(const std::string& value) { desc_s_ = value; }
  CNQDateTime GetCapDate() const { return cap_date_; }
  void SetCapDate(const CNQDateTime& value) { cap_date_ = value; }
  CNQDateTime GetRetDate() const { return ret_date_; }
  void SetRetDate(const CNQDateTime& value) { ret_date_ = value; }
  std::string GetVendCode() const { return vend_code_; }
  void SetVendCode(const std::string& value) { vend_code_ = value; }
  std::string GetVendDesc() const { return vend_desc_; }
  void SetVendDesc(const std::string& value) { vend_desc_ = value; }
  std::string GetSerNum() const { return ser_num_; }
  void SetSerNum(const std::string& value) { ser_num_ = value; }
  std::string GetUser01() const { return user01_; }
  void SetUser01(const std::string& value) { user01_ = value; }
  std::string GetUser02() const { return user02_; }
  void SetUser02(const std::string& value) { user02_ = value; }
  CNQCurrency GetUser03() const { return user03_; }
  void SetUser03(const CNQCurrency& value) { user03_ = value; }
  CNQCurrency GetUser04() const { return user04_; }
  void SetUser04(const CNQCurrency& value) { user04_ = value; }
  CNQDateTime GetDxDate() const { return dx_date_; }
  void SetDxDate(const CNQDateTime& value) { dx_date_ = value; }
  std::string GetDxFsYear() const { return dx_fs_year_; }
  void SetDxFsYear(const std::string& value) { dx_fs_year_ = value; }
  long GetDxPeriod() const { return dx_period_; }
  void SetDxPeriod(long value) { dx_period_ = value; }
  CNQDateTime GetAcqDate() const { return acq_date_; }
  void SetAcqDate(const CNQDateTime& value) { acq_date_ = value; }
  bool GetToBeDeact() const { return to_be_deact_; }
  void SetToBeDeact(bool value) { to_be_deact_ = value; }

  // Creation stamp: who created the row and when (time as the host's integer hhmm).
  std::string GetCreaUser() const { return creation_.GetUser(); }
  CNQDateTime GetCreaDate() const { return creation_.GetDateTime().DateOnly(); }
  long GetCreaTime() const { return creation_.GetTimeAsInt(); }
  std::string GetCreaDateAsBSTR() const { return creation_.GetDateAsBSTR(); }
  std::string GetCreaTimeAsBSTR() const { return creation_.GetTimeAsBSTR(); }
  // The host's current user and the local date and time.
  void SetCreationFromHost(const std::shared_ptr<QELtvuiCOM::IApplication>& application);
  void SetCreationStamp(const CNQDateTime& dateTime, const std::string& user);
  // Update stamp: who changed the row last and when.
  std::string GetUpdtUser() const { return update_.GetUser(); }
  CNQDateTime GetUpdtDate() const { return update_.GetDateTime().DateOnly(); }
  long GetUpdtTime() const { return update_.GetTimeAsInt(); }
  std::string GetUpdtDateAsBSTR() const { return update_.GetDateAsBSTR(); }
  std::string GetUpdtTimeAsBSTR() const { return update_.GetTimeAsBSTR(); }
  void SetUpdateFromHost(const std::shared_ptr<QELtvuiCOM::IApplication>& application);
  void SetUpdateStamp(const CNQDateTime& dateTime, const std::string& user);

 private:
  std::string asst_num_;
  std::string item_code_;
  long status_id_ = kxAssetActive;
  std::string inv_num_;
  std::string desc_;
  std::string desc_s_;
  CNQDateTime cap_date_;
  CNQDateTime ret_date_;
  std::string vend_code_;
  std::string vend_desc_;
  std::string ser_num_;
  std::string user01_;
  std::string user02_;
  CNQCurrency user03_;
  CNQCurrency user04_;
  HmxUtilities::CHMXTimeStamp creation_;
  HmxUtilities::CHMXTimeStamp update_;
  CNQDateTime dx_date_;
  std::string dx_fs_year_;
  long dx_period_ = 0;
  CNQDateTime acq_date_;
  bool to_be_deact_ = false;
};

// Asset master rows, cached (at most one hour), optionally of one class or one number: a text
// given (also an empty one) restricts the rows, none reads all.
class CKXFixedAssetsPCol
    : public TKXFieldListPCol<CKXFixedAssetsCntr, Persistence::CNQPersistentCollection_CacheBased> {
 public:
  CKXFixedAssetsPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company, bool keysOnly,
                     const std::optional<std::string>& itemCode,
                     const std::optional<std::string>& asstNum);
  ~CKXFixedAssetsPCol() override;

  KXFieldList<CKXFixedAssetsCntr> Fields() const override;
  void AfterRead(CKXFixedAssetsCntr& row, const Persistence::TyFieldValues& values) const override;
  void ContainerToInsertRow(const Persistence::CNQValueContainer& container,
                            TyInsertRow& row) override;

  using CNQPersistentCollection::Add;
  using CNQPersistentCollection::Exists;
  using CNQPersistentCollection::Remove;
  using CNQPersistentCollection::Update;
  // Clears the row; true and the row when stored.
  bool FindByKey(const std::string& asstNum, CKXFixedAssetsCntr& row);
  HRESULT Update(const CKXFixedAssetsCntr& row);
  HRESULT Remove(const std::string& asstNum);
  bool Exists(const std::string& asstNum);
};
