#include "addon/config/asset_status.h"

#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/config/field_values.h"
#include "addon/config/text_join.h"
#include "framework/log.h"

using Persistence::CNQValueContainer;
using Persistence::TyFieldValues;

int AssetStatusFromInt(int stored) { return stored >= 1 && stored <= 4 ? stored : 0; }

void CKXAssetStatusCntr::Clear() {
  status_id_ = 1;
  def_name_.clear();
  lang_.clear();
  name_.clear();
  desc_.clear();
  country_.clear();
}

CKXAssetStatusPCol::CKXAssetStatusPCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                       const CKXLanguage& language, const CKXCountry& country) {
  Connect(company, "@KX_SSTA", true);
  const Persistence::TyFieldNames keys{"U_StatusID"};
  SetCorrelationName("A");
  SetKeysOnly(false);
  KXLinkTextTable(*this, "@KX_SSTA1", "U_StatusID", language, &country,
                  {"U_Lang", "U_Country", "U_Name", "U_Desc"});
  Load(keys, nullptr);
}

CKXAssetStatusPCol::~CKXAssetStatusPCol() = default;

void CKXAssetStatusPCol::MapToContainer(const TyFieldValues& values, CNQValueContainer& container) {
  auto& status = static_cast<CKXAssetStatusCntr&>(container);
  status.SetStatusID(AssetStatusFromInt(GetValue(values, "U_StatusID").ToLong()));
  status.SetDefName(KXTextOf(GetValue(values, "U_DefName")));
  status.SetLang(KXTextOf(GetValue(values, "T.U_Lang")));
  status.SetCountry(KXTextOf(GetValue(values, "T.U_Country")));
  status.SetName(KXTextOf(GetValue(values, "T.U_Name")));
  status.SetDesc(KXTextOf(GetValue(values, "T.U_Desc")));
  if (status.GetName().empty()) status.SetName(status.GetDefName());
  if (status.GetDesc().empty()) status.SetDesc(status.GetDefName());
}

void CKXAssetStatusPCol::ContainerToMap(const CNQValueContainer& container, TyFieldValues& values) {
  const auto& status = static_cast<const CKXAssetStatusCntr&>(container);
  values.clear();
  values["U_StatusID"] = _variant_t(status.GetStatusID());
  values["U_DefName"] = _variant_t(status.GetDefName());
}

bool CKXAssetStatusPCol::Find(int id, CKXAssetStatusCntr& status) {
  status.Clear();
  return CNQPersistentCollection::Find({{"U_StatusID", _variant_t(id)}}, status);
}

CKXAssetStatus::CKXAssetStatus(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                               const CKXLanguage& language, const CKXCountry& country)
    : CNQBusinessObjectBrowser(company) {
  CLogBase<CReturnValue<void>> scope("CKXAssetStatus::CKXAssetStatus", GetLogContext(), false);
  KXAttachCollectionAndContainer(
      *this, scope,
      [&] { return std::make_unique<CKXAssetStatusPCol>(company, language, country); },
      [] { return std::make_unique<CKXAssetStatusCntr>(); });
  getCntr()->Clear();
}

CKXAssetStatus::~CKXAssetStatus() = default;

CKXAssetStatusCntr* CKXAssetStatus::getCntr() const {
  return static_cast<CKXAssetStatusCntr*>(CNQBusinessObjectBrowser::getCntr());
}

void CKXAssetStatus::GetData(CKXAssetStatusCntr& status) const { status.Assign(*getCntr()); }

HRESULT CKXAssetStatus::SetData(const CKXAssetStatusCntr& status) {
  getCntr()->Assign(status);
  return S_OK;
}
