#include "addon/config/depr_method.h"

#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/config/field_values.h"
#include "addon/config/text_join.h"
#include "framework/log.h"

using Persistence::CNQValueContainer;
using Persistence::TyFieldValues;

int DeprMethodFromInt(int stored) { return stored >= 1 && stored <= 7 ? stored : 0; }

int DeprMethodToInt(int method) { return DeprMethodFromInt(method); }

void CKXDeprMethodCntr::Clear() {
  id_ = 1;
  name_.clear();
  lang_.clear();
  country_.clear();
  desc_.clear();
}

CKXDeprMethodPCol::CKXDeprMethodPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                     const CKXLanguage& language, const CKXCountry& country) {
  Connect(company, "@KX_SDPM", true);
  const Persistence::TyFieldNames keys{"U_DpMethID"};
  SetCorrelationName("A");
  SetKeysOnly(false);
  KXLinkTextTable(*this, "@KX_SDPM1", "U_DpMethID", language, &country,
                  {"U_Lang", "U_Country", "U_Desc"});
  Load(keys, nullptr);
}

CKXDeprMethodPCol::~CKXDeprMethodPCol() = default;

void CKXDeprMethodPCol::MapToContainer(const TyFieldValues& values, CNQValueContainer& container) {
  auto& type = static_cast<CKXDeprMethodCntr&>(container);
  type.SetDpMethID(DeprMethodFromInt(GetValue(values, "U_DpMethID").ToLong()));
  type.SetDpMethNm(KXTextOf(GetValue(values, "U_DpMethNm")));
  type.SetLang(KXTextOf(GetValue(values, "T.U_Lang")));
  type.SetCountry(KXTextOf(GetValue(values, "T.U_Country")));
  type.SetDesc(KXTextOf(GetValue(values, "T.U_Desc")));
  if (type.GetDesc().empty()) type.SetDesc(type.GetDpMethNm());
}

void CKXDeprMethodPCol::ContainerToMap(const CNQValueContainer& container, TyFieldValues& values) {
  const auto& type = static_cast<const CKXDeprMethodCntr&>(container);
  values.clear();
  values["U_DpMethID"] = _variant_t(type.GetDpMethID());
  values["U_DpMethNm"] = _variant_t(type.GetDpMethNm());
}

bool CKXDeprMethodPCol::Find(int id, CKXDeprMethodCntr& type) {
  type.Clear();
  return CNQPersistentCollection::Find({{"U_DpMethID", _variant_t(id)}}, type);
}

CKXDeprMethod::CKXDeprMethod(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                             const CKXLanguage& language, const CKXCountry& country)
    : CNQBusinessObjectBrowser(company) {
  CLogBase<CReturnValue<void>> scope("CKXDeprMethod::CKXDeprMethod", GetLogContext(), false);
  KXAttachCollectionAndContainer(
      *this, scope, [&] { return std::make_unique<CKXDeprMethodPCol>(company, language, country); },
      [] { return std::make_unique<CKXDeprMethodCntr>(); });
  getCntr()->Clear();
}

CKXDeprMethod::~CKXDeprMethod() = default;

CKXDeprMethodCntr* CKXDeprMethod::getCntr() const {
  return static_cast<CKXDeprMethodCntr*>(CNQBusinessObjectBrowser::getCntr());
}

void CKXDeprMethod::GetData(CKXDeprMethodCntr& type) const { type.Assign(*getCntr()); }

HRESULT CKXDeprMethod::SetData(const CKXDeprMethodCntr& type) {
  getCntr()->Assign(type);
  return S_OK;
}
