#include "addon/config/asset_trans_types.h"

#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/config/field_values.h"
#include "addon/config/text_join.h"
#include "framework/log.h"

using Persistence::CNQValueContainer;
using Persistence::TyFieldValues;

long TrnsIDFromString(const std::string& text) { return TextToLong(text); }

std::string TrnsIDToString(long id) { return std::to_string(id); }

void CKXAssetTransTypeCntr::Clear() {
  trns_id_ = 0;
  trns_name_.clear();
  desc_.clear();
}

CKXAssetTransTypesPCol::CKXAssetTransTypesPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                               const CKXLanguage& language,
                                               const CKXCountry& country) {
  Connect(company, "@KX_STRN", true);
  const Persistence::TyFieldNames keys{"U_TrnsID"};
  SetCorrelationName("A");
  SetKeysOnly(false);
  KXLinkTextTable(*this, "@KX_STRN1", "U_TrnsID", language, &country, {"U_Desc"});
  Load(keys, nullptr);
}

CKXAssetTransTypesPCol::~CKXAssetTransTypesPCol() = default;

void CKXAssetTransTypesPCol::MapToContainer(const TyFieldValues& values,
                                            CNQValueContainer& container) {
  auto& type = static_cast<CKXAssetTransTypeCntr&>(container);
  type.SetTrnsID(TrnsIDFromString(KXTextOf(GetValue(values, "U_TrnsID"))));
  type.SetTrnsName(KXTextOf(GetValue(values, "U_TrnsName")));
  type.SetDesc(KXTextOf(GetValue(values, "T.U_Desc")));
  if (type.GetDesc().empty()) type.SetDesc(type.GetTrnsName());
}

void CKXAssetTransTypesPCol::ContainerToMap(const CNQValueContainer& /*container*/,
                                            TyFieldValues& values) {
  values.clear();
}

bool CKXAssetTransTypesPCol::Find(long id, CKXAssetTransTypeCntr& type) {
  type.Clear();
  return CNQPersistentCollection::Find({{"U_TrnsID", _variant_t(TrnsIDToString(id))}}, type);
}

CKXAssetTransTypes::CKXAssetTransTypes(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                       const CKXLanguage& language, const CKXCountry& country)
    : CNQBusinessObjectBrowser(company) {
  CLogBase<CReturnValue<void>> scope("CKXAssetTransTypes::CKXAssetTransTypes", GetLogContext(),
                                     false);
  KXAttachCollectionAndContainer(
      *this, scope,
      [&] { return std::make_unique<CKXAssetTransTypesPCol>(company, language, country); },
      [] { return std::make_unique<CKXAssetTransTypeCntr>(); });
  getCntr()->Clear();
}

CKXAssetTransTypes::~CKXAssetTransTypes() = default;

CKXAssetTransTypeCntr* CKXAssetTransTypes::getCntr() const {
  return static_cast<CKXAssetTransTypeCntr*>(CNQBusinessObjectBrowser::getCntr());
}

CKXAssetTransTypesPCol& CKXAssetTransTypes::PCol() const {
  return *static_cast<CKXAssetTransTypesPCol*>(getPCol());
}

void CKXAssetTransTypes::GetData(CKXAssetTransTypeCntr& type) const { type.Assign(*getCntr()); }

HRESULT CKXAssetTransTypes::SetData(const CKXAssetTransTypeCntr& type) {
  getCntr()->Assign(type);
  return S_OK;
}

HRESULT CKXAssetTransTypes::Goto(long id) {
  CLogBase<CReturnValue<long>> scope("CKXAssetTransTypes::Goto", GetLogContext(), false, S_OK);
  if (PCol().Find(id, *getCntr())) return scope.GetReturnValue();
  PCol().Refresh(*getCntr());
  if (PCol().Find(id, *getCntr())) return scope.GetReturnValue();
  return scope.SetReturnValue(E_FAIL);
}
