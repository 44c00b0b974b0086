#include "addon/config/asset_type.h"

#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/config/field_values.h"
#include "addon/config/text_join.h"
#include "framework/log.h"

using Persistence::CNQValueContainer;
using Persistence::TyFieldValues;

int AssetTypeFromInt(int stored) { return stored >= 1 && stored <= 3 ? stored : 0; }

void CKXAssetTypeCntr::Clear() {
  id_ = 1;
  name_.clear();
  lang_.clear();
  country_.clear();
  desc_.clear();
}

CKXAssetTypePCol::CKXAssetTypePCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                   const CKXLanguage& language, const CKXCountry& country) {
  Connect(company, "@KX_STYP", true);
  const Persistence::TyFieldNames keys{"U_AsstTpID"};
  SetCorrelationName("A");
  SetKeysOnly(false);
  KXLinkTextTable(*this, "@KX_STYP1", "U_AsstTpID", language, &country,
                  {"U_Lang", "U_Country", "U_Desc"});
  Load(keys, nullptr);
}

CKXAssetTypePCol::~CKXAssetTypePCol() = default;

void CKXAssetTypePCol::MapToContainer(const TyFieldValues& values, CNQValueContainer& container) {
  auto& type = static_cast<CKXAssetTypeCntr&>(container);
  type.SetAsstTpID(AssetTypeFromInt(GetValue(values, "U_AsstTpID").ToLong()));
  type.SetAsstTpNm(KXTextOf(GetValue(values, "U_AsstTpNm")));
  type.SetLang(KXTextOf(GetValue(values, "T.U_Lang")));
  type.SetCountry(KXTextOf(GetValue(values, "T.U_Country")));
  type.SetDesc(KXTextOf(GetValue(values, "T.U_Desc")));
  if (type.GetDesc().empty()) type.SetDesc(type.GetAsstTpNm());
}

void CKXAssetTypePCol::ContainerToMap(const CNQValueContainer& container, TyFieldValues& values) {
  const auto& type = static_cast<const CKXAssetTypeCntr&>(container);
  values.clear();
  values["U_AsstTpID"] = _variant_t(type.GetAsstTpID());
  values["U_AsstTpNm"] = _variant_t(type.GetAsstTpNm());
}

bool CKXAssetTypePCol::Find(int id, CKXAssetTypeCntr& type) {
  type.Clear();
  return CNQPersistentCollection::Find({{"U_AsstTpID", _variant_t(id)}}, type);
}

CKXAssetType::CKXAssetType(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                           const CKXLanguage& language, const CKXCountry& country)
    : CNQBusinessObjectBrowser(company) {
  CLogBase<CReturnValue<void>> scope("CKXAssetType::CKXAssetType", GetLogContext(), false);
  KXAttachCollectionAndContainer(
      *this, scope, [&] { return std::make_unique<CKXAssetTypePCol>(company, language, country); },
      [] { return std::make_unique<CKXAssetTypeCntr>(); });
  getCntr()->Clear();
}

CKXAssetType::~CKXAssetType() = default;

CKXAssetTypeCntr* CKXAssetType::getCntr() const {
  return static_cast<CKXAssetTypeCntr*>(CNQBusinessObjectBrowser::getCntr());
}

void CKXAssetType::GetData(CKXAssetTypeCntr& type) const { type.Assign(*getCntr()); }

HRESULT CKXAssetType::SetData(const CKXAssetTypeCntr& type) {
  getCntr()->Assign(type);
  return S_OK;
}

HRESULT CKXAssetType::Goto(int id) {
  CLogBase<CReturnValue<long>> scope("CKXAssetType::Goto", GetLogContext(), false, S_OK);
  auto& collection = *static_cast<CKXAssetTypePCol*>(getPCol());
  if (collection.Find(id, *getCntr())) return scope.GetReturnValue();
  getCntr()->Clear();
  return scope.SetReturnValue(E_FAIL);
}
