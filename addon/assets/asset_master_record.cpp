/*
 * Maps the asset master rows to their table and gives access to them by asset number through a
 * collection based on a cache. The constructor sets up the optional filters and the load
 * parameters; reads then fill a row from the field table, after which AfterRead adds the creation
 * and update stamps. Writing goes the other way, splitting each stamp into its user, date and time
 * columns. Update, Remove, Exists and FindByKey all build the same key, U_AsstNum.
 */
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
using Persistence::TyFieldValues;

namespace {

// Narrows to 32 bits, so the value has to fit that range.
_variant_t Int(long value) { return _variant_t(static_cast<std::int32_t>(value)); }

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
  // The first element names std::pair and so fixes the type of the braced second one. An absent
  // filter adds nothing, while one that is present adds an equality whatever its text is.
  for (const auto& [field, value] : {std::pair{"U_ItemCode", itemCode}, {"U_AsstNum", asstNum}}) {
    if (!value) continue;
    conditions->Add();
    conditions->PutAlias(field);
    conditions->PutOperation(Persistence::nqCondEqual);
    conditions->PutComparedAlias("VT_BSTR");
    conditions->PutCondVal(*value);
  }
  // With neither filter given, the count is 0 and the load parameters are left without conditions.
  if (conditions->GetCount() > 0) GetLoadParameter().SetConditions(conditions.get());
  CConditions::Remove(conditions);
  SetMaxCacheTimeSpan(0, 1, 0, 0);
}

CKXFixedAssetsPCol::~CKXFixedAssetsPCol() = default;

namespace {

using AssetRow = CKXFixedAssetsCntr;
using AssetFields = KXFields<AssetRow>;

// The columns of a stamp (creation or update) as it is written: a stamp without a date is
// written as no user, date 0 and time 0.
template <CNQDateTime (AssetRow::*GetDate)() const, std::string (AssetRow::*GetUser)() const,
          long (AssetRow::*GetTime)() const>
struct StampColumns {
  // The date alone decides for all three columns, so a row is never written with a user or a time
  // but no date. A stamp holding a user and no date loses that user on writing.
  static _variant_t User(const AssetRow& row) {
    return _variant_t((row.*GetDate)().IsNull() ? std::string() : (row.*GetUser)());
  }
  static _variant_t Date(const AssetRow& row) {
    const CNQDateTime date = (row.*GetDate)();
    return KXDateValue(date.IsNull() ? CNQDateTime() : date);
  }
  static _variant_t Time(const AssetRow& row) {
    // A stamp dated today at 14:05 is written as 1405 if GetTime follows the host's integer form;
    // without a date it is 0 and GetTime is not called.
    return Int((row.*GetDate)().IsNull() ? 0 : (row.*GetTime)());
  }
};
using CreationStamp =
    StampColumns<&AssetRow::GetCreaDate, &AssetRow::GetCreaUser, &AssetRow::GetCreaTime>;
using UpdateStamp =
    StampColumns<&AssetRow::GetUpdtDate, &AssetRow::GetUpdtUser, &AssetRow::GetUpdtTime>;

// The creation and update stamps are read as a whole (AfterRead) and written column by column.
constexpr AssetFields::Field kAssetFields[] = {
    AssetFields::Column<KXText, &AssetRow::GetAsstNum, &AssetRow::SetAsstNum>("U_AsstNum"),
    AssetFields::Column<KXText, &AssetRow::GetItemCode, &AssetRow::SetItemCode>("U_ItemCode"),
    AssetFields::Column<KXReadConverted<KXInt, AssetStatusFromInt>, &AssetRow::GetStatusID,
                        &AssetRow::SetStatusID>("U_StatusID"),
    AssetFields::Column<KXText, &AssetRow::GetDesc, &AssetRow::SetDesc>("U_Desc"),
    AssetFields::Column<KXText, &AssetRow::GetDescS, &AssetRow::SetDescS>("U_DescS"),
    AssetFields::Column<KXDate, &AssetRow::GetCapDate, &AssetRow::SetCapDate>("U_CapDate"),
    AssetFields::Column<KXDate, &AssetRow::GetAcqDate, &AssetRow::SetAcqDate>("U_AcqDate"),
    AssetFields::Column<KXDate, &AssetRow::GetRetDate, &AssetRow::SetRetDate>("U_RetDate"),
    AssetFields::Column<KXYesNo, &AssetRow::GetToBeDeact, &AssetRow::SetToBeDeact>("U_ToBeDeact"),
    AssetFields::Column<KXText, &AssetRow::GetInvNum, &AssetRow::SetInvNum>("U_InvNum"),
    AssetFields::Column<KXText, &AssetRow::GetSerNum, &AssetRow::SetSerNum>("U_SerNum"),
    AssetFields::Column<KXText, &AssetRow::GetVendCode, &AssetRow::SetVendCode>("U_VendCode"),
    AssetFields::Column<KXText, &AssetRow::GetVendDesc, &AssetRow::SetVendDesc>("U_VendDesc"),
    AssetFields::Column<KXText, &AssetRow::GetUser01, &AssetRow::SetUser01>("U_User01"),
    AssetFields::Column<KXText, &AssetRow::GetUser02, &AssetRow::SetUser02>("U_User02"),
    AssetFields::Column<KXAmount, &AssetRow::GetUser03, &AssetRow::SetUser03>("U_User03"),
    AssetFields::Column<KXAmount, &AssetRow::GetUser04, &AssetRow::SetUser04>("U_User04"),
    AssetFields::Column<KXDate, &AssetRow::GetDxDate, &AssetRow::SetDxDate>("U_DxDate"),
    AssetFields::Column<KXText, &AssetRow::GetDxFsYear, &AssetRow::SetDxFsYear>("U_DxFsYear"),
    AssetFields::Column<KXInt, &AssetRow::GetDxPeriod, &AssetRow::SetDxPeriod>("U_DxPeriod"),
    {"U_CreaUser", nullptr, &CreationStamp::User},
    {"U_CreaDate", nullptr, &CreationStamp::Date},
    {"U_CreaTime", nullptr, &CreationStamp::Time},
    {"U_UpdtUser", nullptr, &UpdateStamp::User},
    {"U_UpdtDate", nullptr, &UpdateStamp::Date},
    {"U_UpdtTime", nullptr, &UpdateStamp::Time},
};

}  // namespace

KXFieldList<CKXFixedAssetsCntr> CKXFixedAssetsPCol::Fields() const { return kAssetFields; }

// The six stamp columns have a null reader in the field table, so this is where they reach the
// row. Date and time are joined before they are set, because each stamp is held as one moment with
// its user.
void CKXFixedAssetsPCol::AfterRead(CKXFixedAssetsCntr& row, const TyFieldValues& values) const {
  row.SetCreationStamp(KXStampOf(GetValue(values, "U_CreaDate"), GetValue(values, "U_CreaTime")),
                       KXTextOf(GetValue(values, "U_CreaUser")));
  row.SetUpdateStamp(KXStampOf(GetValue(values, "U_UpdtDate"), GetValue(values, "U_UpdtTime")),
                     KXTextOf(GetValue(values, "U_UpdtUser")));
}

void CKXFixedAssetsPCol::ContainerToInsertRow(const Persistence::CNQValueContainer& container,
                                              TyInsertRow& row) {
  // The table is a template argument, so it needs static storage. Its entries read from
  // CKXFixedAssetsCntr, so the container passed in has to be one, although the parameter is only
  // the base type.
  FieldsToInsertRow<kAssetFields>(container, row);
}

bool CKXFixedAssetsPCol::FindByKey(const std::string& asstNum, CKXFixedAssetsCntr& row) {
  // Cleared first, so that nothing of an asset found earlier is left in the row when the lookup
  // finds none.
  row.Clear();
  // The base is named in full because the overload here has the same name and would hide the
  // inherited one.
  return CNQPersistentCollection_CacheBased::FindByKey({{"U_AsstNum", _variant_t(asstNum)}}, row);
}

HRESULT CKXFixedAssetsPCol::Update(const CKXFixedAssetsCntr& row) {
  // The row supplies its own key: after a change of its asset number the update addresses the
  // asset with the new number, not the one it was read from.
  return Update({{"U_AsstNum", _variant_t(row.GetAsstNum())}}, row);
}

HRESULT CKXFixedAssetsPCol::Remove(const std::string& asstNum) {
  // The braced key selects the overload that takes field values, not this one again.
  return Remove({{"U_AsstNum", _variant_t(asstNum)}});
}

bool CKXFixedAssetsPCol::Exists(const std::string& asstNum) {
  // Goes through the cache, unlike the document collections, whose Exists passes the key to the
  // inherited Exists.
  return ExistsInCache({{"U_AsstNum", _variant_t(asstNum)}});
}
