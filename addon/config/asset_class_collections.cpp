#include "addon/config/asset_class_collections.h"

#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "framework/conditions.h"
#include "host/data/company.h"

using Persistence::CConditions;
using Persistence::CNQValueContainer;
using Persistence::TyFieldValues;

namespace {

constexpr const char* kEvalParamsTable = "@KX_CCLSDPA";
// Server type 2 keeps eight characters of a user table's name.
constexpr const char* kEvalParamsTableShort = "@KX_CCLSD";
constexpr std::size_t kShortNameLength = 40;

// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, std::size_t count) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (characters++ == count) return text.substr(0, i);
  }
  return text;
}

// Loads the rows the restriction allows (all without one) in the collection's key order.
void LoadRestricted(Persistence::CNQPersistentCollectionProxy& collection,
                    const Persistence::TyFieldNames& keys, const TyFieldValues* restriction) {
  if (!restriction) {
    collection.Load(keys, nullptr);
    return;
  }
  std::unique_ptr<CConditions> conditions =
      collection.GetConditionsFromKeyFields(*restriction);
  collection.Load(keys, conditions.get());
  CConditions::Remove(conditions);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CKXAssetClassesPCol

CKXAssetClassesPCol::CKXAssetClassesPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  Connect(company, "OITM", false, "CKXAssetClassesPCol");
  SetKeysOnly(false);
  GetLoadParameter().SetFields({"ItemCode", "ItemName", "FrgnName", "ItmsGrpCod", "VatGroupPu",
                                "VatGourpSa", "TaxCodeAR", "TaxCodeAP", "IndirctTax", "TaxType",
                                "U_KX_IsFA", "U_KX_TypID", "U_KX_NumID", "U_KX_LVAFrom",
                                "U_KX_LVA"});
  GetLoadParameter().SetKeyFields({"ItemCode"});
  std::unique_ptr<CConditions> conditions =
      GetConditionsFromKeyFields(Persistence::TyFieldValues{{"U_KX_IsFA", _variant_t("Y")}});
  GetLoadParameter().SetConditions(conditions.get());
  CConditions::Remove(conditions);
  GetLoadParameter().SetPrefetchKeys(0, nullptr, 0);
}

CKXAssetClassesPCol::~CKXAssetClassesPCol() = default;

void CKXAssetClassesPCol::MapToContainer(const TyFieldValues& values,
                                         CNQValueContainer& container) {
  auto& assetClass = static_cast<CKXAssetClassesCntr&>(container);
  assetClass.SetItemCode(KXTextOf(GetValue(values, "ItemCode")));
  assetClass.SetItemName(KXTextOf(GetValue(values, "ItemName")));
  assetClass.SetItemNameShort(FirstCharacters(assetClass.GetItemName(), kShortNameLength));
  assetClass.SetFrgnName(KXTextOf(GetValue(values, "FrgnName")));
  assetClass.SetItmsGrpCod(GetValue(values, "ItmsGrpCod").ToLong());
  assetClass.SetVatGroupPu(KXTextOf(GetValue(values, "VatGroupPu")));
  assetClass.SetVatGourpSa(KXTextOf(GetValue(values, "VatGourpSa")));
  assetClass.SetIsFA(IsYes(KXTextOf(GetValue(values, "U_KX_IsFA"))));
  assetClass.SetTypID(AssetTypeFromInt(GetValue(values, "U_KX_TypID").ToLong()));
  assetClass.SetNumID(GetValue(values, "U_KX_NumID").ToLong());
  assetClass.SetLVAFrom(KXCurrencyOf(GetValue(values, "U_KX_LVAFrom")));
  assetClass.SetLVA(KXCurrencyOf(GetValue(values, "U_KX_LVA")));
  assetClass.SetTaxCodeAR(KXTextOf(GetValue(values, "TaxCodeAR")));
  assetClass.SetTaxCodeAP(KXTextOf(GetValue(values, "TaxCodeAP")));
  assetClass.SetIndirctTax(IsYes(KXTextOf(GetValue(values, "IndirctTax"))));
  assetClass.SetTaxType(KXTextOf(GetValue(values, "TaxType")));
}

void CKXAssetClassesPCol::ContainerToMap(const CNQValueContainer& container,
                                         TyFieldValues& values) {
  const auto& assetClass = static_cast<const CKXAssetClassesCntr&>(container);
  values.clear();
  values["ItemCode"] = _variant_t(assetClass.GetItemCode());
  values["ItemName"] = _variant_t(assetClass.GetItemName());
  values["FrgnName"] = _variant_t(assetClass.GetFrgnName());
  values["ItmsGrpCod"] = _variant_t(assetClass.GetItmsGrpCod());
  values["VatGroupPu"] = _variant_t(assetClass.GetVatGroupPu());
  values["VatGourpSa"] = _variant_t(assetClass.GetVatGourpSa());
  values["U_KX_IsFA"] = _variant_t(BoolToYesNo(assetClass.GetIsFA()));
  values["U_KX_TypID"] = _variant_t(assetClass.GetTypID());
  values["U_KX_NumID"] = _variant_t(assetClass.GetNumID());
  values["U_KX_LVAFrom"] = _variant_t(assetClass.GetLVAFrom().ToDouble());
  values["U_KX_LVA"] = _variant_t(assetClass.GetLVA().ToDouble());
  values["TaxCodeAR"] = _variant_t(assetClass.GetTaxCodeAR());
  values["TaxCodeAP"] = _variant_t(assetClass.GetTaxCodeAP());
  values["IndirctTax"] = _variant_t(BoolToYesNo(assetClass.GetIndirctTax()));
  values["TaxType"] = _variant_t(assetClass.GetTaxType());
}

bool CKXAssetClassesPCol::FindClass(const std::string& code, CKXAssetClassesCntr& assetClass) {
  assetClass.Clear();
  return FindByKey({{"ItemCode", _variant_t(code)}}, assetClass);
}

bool CKXAssetClassesPCol::Exists(const std::string& code) {
  return ExistsInCache({{"ItemCode", _variant_t(code)}});
}

// ---------------------------------------------------------------------------------------------
// CKXAssetClassesPColEvalParams

CKXAssetClassesPColEvalParams::CKXAssetClassesPColEvalParams(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, long maxRecords, int area,
    const std::string& deprType, int acctDetn) {
  Connect(company, TableName(company->DbServerType()), true);
  SetCorrelationName("A");
  const Persistence::TyFieldNames keys{"U_ItemCode", "U_DprArID"};
  SetKeysOnly(false);
  if (maxRecords > 0) SetMaxRecordCount(maxRecords);
  if (area >= 1) {
    const TyFieldValues restriction{{"U_Active", _variant_t("Y")}, {"U_DprArID", _variant_t(area)}};
    LoadRestricted(*this, keys, &restriction);
  } else if (!deprType.empty()) {
    const TyFieldValues restriction{{"U_DprTypID", _variant_t(deprType)}};
    LoadRestricted(*this, keys, &restriction);
  } else if (acctDetn > 0) {
    const TyFieldValues restriction{{"U_AcctDetn", _variant_t(acctDetn)}};
    LoadRestricted(*this, keys, &restriction);
  } else {
    LoadRestricted(*this, keys, nullptr);
  }
}

CKXAssetClassesPColEvalParams::~CKXAssetClassesPColEvalParams() = default;

const char* CKXAssetClassesPColEvalParams::TableName(int serverType) {
  return serverType == QELtvbsCOM::kServerTypeFetchFirst ? kEvalParamsTableShort : kEvalParamsTable;
}

void CKXAssetClassesPColEvalParams::MapToContainer(const TyFieldValues& values,
                                                   CNQValueContainer& container) {
  auto& row = static_cast<CKXAssetClassesCntrEvalParams&>(container);
  row.SetItemCode(KXTextOf(GetValue(values, "U_ItemCode")));
  row.SetDprArID(GetValue(values, "U_DprArID").ToLong());
  row.SetActive(IsYes(KXTextOf(GetValue(values, "U_Active"))));
  row.SetAcctDetn(GetValue(values, "U_AcctDetn").ToLong());
  row.SetDprTypID(KXTextOf(GetValue(values, "U_DprTypID")));
  row.SetUseLife(GetValue(values, "U_UseLife").ToLong());
}

void CKXAssetClassesPColEvalParams::ContainerToMap(const CNQValueContainer& container,
                                                   TyFieldValues& values) {
  const auto& row = static_cast<const CKXAssetClassesCntrEvalParams&>(container);
  values.clear();
  values["U_ItemCode"] = _variant_t(row.GetItemCode());
  values["U_DprArID"] = _variant_t(row.GetDprArID());
  values["U_Active"] = _variant_t(BoolToYesNo(row.GetActive()));
  values["U_AcctDetn"] = _variant_t(row.GetAcctDetn());
  values["U_DprTypID"] = _variant_t(row.GetDprTypID());
  values["U_UseLife"] = _variant_t(row.GetUseLife());
}

void CKXAssetClassesPColEvalParams::Update(const CKXAssetClassesCntrEvalParams& row) {
  Update(
      {{"U_ItemCode", _variant_t(row.GetItemCode())}, {"U_DprArID", _variant_t(row.GetDprArID())}},
      row);
}

void CKXAssetClassesPColEvalParams::Remove(const std::string& code, int area) {
  Remove({{"U_ItemCode", _variant_t(code)}, {"U_DprArID", _variant_t(area)}});
}

void CKXAssetClassesPColEvalParams::RemoveByClass(const std::string& code) {
  RemoveRange({{"U_ItemCode", _variant_t(code)}});
}

bool CKXAssetClassesPColEvalParams::Exists(const std::string& code, int area) {
  return Exists({{"U_ItemCode", _variant_t(code)}, {"U_DprArID", _variant_t(area)}});
}

// ---------------------------------------------------------------------------------------------
// CKXAssetClassesPColUserFields

CKXAssetClassesPColUserFields::CKXAssetClassesPColUserFields(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const CKXLanguage& language) {
  Connect(company, "@KX_CUDF1", true);
  SetCorrelationName("A");
  SetKeysOnly(false);
  const TyFieldValues restriction{{"U_Lang", _variant_t(language.str())}};
  LoadRestricted(*this, {"U_ItemCode", "U_FieldID", "U_Lang"}, &restriction);
}

CKXAssetClassesPColUserFields::~CKXAssetClassesPColUserFields() = default;

void CKXAssetClassesPColUserFields::MapToContainer(const TyFieldValues& values,
                                                   CNQValueContainer& container) {
  auto& row = static_cast<CKXAssetClassesCntrUserFields&>(container);
  row.SetItemCode(KXTextOf(GetValue(values, "U_ItemCode")));
  row.SetFieldID(KXTextOf(GetValue(values, "U_FieldID")));
  row.SetLang(KXTextOf(GetValue(values, "U_Lang")));
  row.SetDesc(KXTextOf(GetValue(values, "U_Desc")));
}

void CKXAssetClassesPColUserFields::ContainerToMap(const CNQValueContainer& container,
                                                   TyFieldValues& values) {
  const auto& row = static_cast<const CKXAssetClassesCntrUserFields&>(container);
  values.clear();
  values["U_ItemCode"] = _variant_t(row.GetItemCode());
  values["U_FieldID"] = _variant_t(row.GetFieldID());
  values["U_Lang"] = _variant_t(row.GetLang());
  values["U_Desc"] = _variant_t(row.GetDesc());
}

void CKXAssetClassesPColUserFields::Update(const CKXAssetClassesCntrUserFields& row) {
  Update({{"U_ItemCode", _variant_t(row.GetItemCode())},
          {"U_FieldID", _variant_t(row.GetFieldID())},
          {"U_Lang", _variant_t(row.GetLang())}},
         row);
}

void CKXAssetClassesPColUserFields::RemoveByClass(const std::string& code) {
  RemoveRange({{"U_ItemCode", _variant_t(code)}});
}

bool CKXAssetClassesPColUserFields::Exists(const std::string& code, const std::string& field,
                                           const std::string& language) {
  return Exists({{"U_ItemCode", _variant_t(code)},
                 {"U_FieldID", _variant_t(field)},
                 {"U_Lang", _variant_t(language)}});
}
