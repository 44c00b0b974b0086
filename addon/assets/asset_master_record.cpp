#include "addon/assets/asset_master_record.h"

#include <cstdint>
#include <memory>
#include <string>

#include "addon/assets/asset_documents.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "addon/config/asset_status.h"
#include "framework/conditions.h"

using Persistence::CConditions;
using Persistence::CNQValueContainer;
using Persistence::TyFieldValues;

namespace {

_variant_t Int(long value) { return _variant_t(static_cast<std::int32_t>(value)); }

// The stamp read back from its three fields: the date with the integer time.
CNQDateTime StampOf(const _variant_t& date, const _variant_t& time) {
  CNQDateTime when = KXDateOf(date);
  if (!when.IsNull()) when.SetTime(time.ToLong());
  return when;
}

// A stamp without a date is written as no user, date 0 and time 0.
void WriteStamp(TyFieldValues& values, const char* prefix, const CNQDateTime& date,
                const std::string& user, long time) {
  const std::string name(prefix);
  const bool empty = date.IsNull();
  values["U_" + name + "User"] = _variant_t(empty ? std::string() : user);
  values["U_" + name + "Date"] = KXDateValue(empty ? CNQDateTime() : date);
  values["U_" + name + "Time"] = Int(empty ? 0 : time);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CKXFixedAssetsCntr

void CKXFixedAssetsCntr::SetCreationFromHost(
    const std::shared_ptr<QELtvuiCOM::IApplication>& application) {
  creation_.SetNow(*application);
}

void CKXFixedAssetsCntr::SetCreationStamp(const CNQDateTime& dateTime, const std::string& user) {
  creation_.Set(dateTime, user);
}

void CKXFixedAssetsCntr::SetUpdateFromHost(
    const std::shared_ptr<QELtvuiCOM::IApplication>& application) {
  update_.SetNow(*application);
}

void CKXFixedAssetsCntr::SetUpdateStamp(const CNQDateTime& dateTime, const std::string& user) {
  update_.Set(dateTime, user);
}

// ---------------------------------------------------------------------------------------------
// CKXFixedAssetsPCol

CKXFixedAssetsPCol::CKXFixedAssetsPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                       bool keysOnly, const std::optional<std::string>& itemCode,
                                       const std::optional<std::string>& asstNum) {
  Connect(company, "@KX_OAMD", true, "CKXFixedAssetsPCol");
  SetCorrelationName("A");
  SetKeysOnly(keysOnly);
  GetLoadParameter().SetKeyFields({"U_AsstNum"});
  GetLoadParameter().SetPrefetchKeys(2, nullptr, 100001);
  std::unique_ptr<CConditions> conditions = CConditions::CreateNewInstance();
  for (const auto& [field, value] : {std::pair{"U_ItemCode", itemCode}, {"U_AsstNum", asstNum}}) {
    if (!value) continue;
    conditions->Add();
    conditions->PutAlias(field);
    conditions->PutOperation(Persistence::nqCondEqual);
    conditions->PutComparedAlias("VT_BSTR");
    conditions->PutCondVal(*value);
  }
  if (conditions->GetCount() > 0) GetLoadParameter().SetConditions(conditions.get());
  CConditions::Remove(conditions);
  SetMaxCacheTimeSpan(0, 1, 0, 0);
}

CKXFixedAssetsPCol::~CKXFixedAssetsPCol() = default;

void CKXFixedAssetsPCol::MapToContainer(const TyFieldValues& values, CNQValueContainer& container) {
  auto& row = static_cast<CKXFixedAssetsCntr&>(container);
  row.SetAsstNum(KXTextOf(GetValue(values, "U_AsstNum")));
  row.SetItemCode(KXTextOf(GetValue(values, "U_ItemCode")));
  row.SetStatusID(AssetStatusFromInt(GetValue(values, "U_StatusID").ToLong()));
  row.SetDesc(KXTextOf(GetValue(values, "U_Desc")));
  row.SetDescS(KXTextOf(GetValue(values, "U_DescS")));
  row.SetCapDate(KXDateOf(GetValue(values, "U_CapDate")));
  row.SetAcqDate(KXDateOf(GetValue(values, "U_AcqDate")));
  row.SetRetDate(KXDateOf(GetValue(values, "U_RetDate")));
  row.SetToBeDeact(KXTextOf(GetValue(values, "U_ToBeDeact")) == "Y");
  row.SetInvNum(KXTextOf(GetValue(values, "U_InvNum")));
  row.SetSerNum(KXTextOf(GetValue(values, "U_SerNum")));
  row.SetVendCode(KXTextOf(GetValue(values, "U_VendCode")));
  row.SetVendDesc(KXTextOf(GetValue(values, "U_VendDesc")));
  row.SetUser01(KXTextOf(GetValue(values, "U_User01")));
  row.SetUser02(KXTextOf(GetValue(values, "U_User02")));
  row.SetUser03(KXCurrencyOf(GetValue(values, "U_User03")));
  row.SetUser04(KXCurrencyOf(GetValue(values, "U_User04")));
  row.SetDxDate(KXDateOf(GetValue(values, "U_DxDate")));
  row.SetDxFsYear(KXTextOf(GetValue(values, "U_DxFsYear")));
  row.SetDxPeriod(GetValue(values, "U_DxPeriod").ToLong());
  row.SetCreationStamp(StampOf(GetValue(values, "U_CreaDate"), GetValue(values, "U_CreaTime")),
                       KXTextOf(GetValue(values, "U_CreaUser")));
  row.SetUpdateStamp(StampOf(GetValue(values, "U_UpdtDate"), GetValue(values, "U_UpdtTime")),
                     KXTextOf(GetValue(values, "U_UpdtUser")));
}

void CKXFixedAssetsPCol::ContainerToMap(const CNQValueContainer& container, TyFieldValues& values) {
  const auto& row = static_cast<const CKXFixedAssetsCntr&>(container);
  values.clear();
  values["U_AsstNum"] = _variant_t(row.GetAsstNum());
  values["U_ItemCode"] = _variant_t(row.GetItemCode());
  values["U_StatusID"] = Int(row.GetStatusID());
  values["U_InvNum"] = _variant_t(row.GetInvNum());
  values["U_Desc"] = _variant_t(row.GetDesc());
  values["U_DescS"] = _variant_t(row.GetDescS());
  values["U_CapDate"] = KXDateValue(row.GetCapDate());
  values["U_AcqDate"] = KXDateValue(row.GetAcqDate());
  values["U_RetDate"] = KXDateValue(row.GetRetDate());
  values["U_VendCode"] = _variant_t(row.GetVendCode());
  values["U_VendDesc"] = _variant_t(row.GetVendDesc());
  values["U_SerNum"] = _variant_t(row.GetSerNum());
  values["U_User01"] = _variant_t(row.GetUser01());
  values["U_User02"] = _variant_t(row.GetUser02());
  values["U_User03"] = KXAmountValue(row.GetUser03());
  values["U_User04"] = KXAmountValue(row.GetUser04());
  values["U_DxDate"] = KXDateValue(row.GetDxDate());
  values["U_DxFsYear"] = _variant_t(row.GetDxFsYear());
  values["U_DxPeriod"] = Int(row.GetDxPeriod());
  values["U_ToBeDeact"] = _variant_t(BoolToYN(row.GetToBeDeact()));
  WriteStamp(values, "Crea", row.GetCreaDate(), row.GetCreaUser(), row.GetCreaTime());
  WriteStamp(values, "Updt", row.GetUpdtDate(), row.GetUpdtUser(), row.GetUpdtTime());
}

bool CKXFixedAssetsPCol::FindByKey(const std::string& asstNum, CKXFixedAssetsCntr& row) {
  row.Clear();
  return CNQPersistentCollection_CacheBased::FindByKey({{"U_AsstNum", _variant_t(asstNum)}}, row);
}

HRESULT CKXFixedAssetsPCol::Update(const CKXFixedAssetsCntr& row) {
  return Update({{"U_AsstNum", _variant_t(row.GetAsstNum())}}, row);
}

HRESULT CKXFixedAssetsPCol::Remove(const std::string& asstNum) {
  return Remove({{"U_AsstNum", _variant_t(asstNum)}});
}

bool CKXFixedAssetsPCol::Exists(const std::string& asstNum) {
  return ExistsInCache({{"U_AsstNum", _variant_t(asstNum)}});
}
