#include "addon/config/asset_mode.h"

#include "addon/base/business_object_frame.h"
#include "addon/base/field_values.h"
#include "framework/log.h"

using Persistence::CNQValueContainer;
using Persistence::TyFieldValues;

int SysModeFromInt(int stored) {
  return stored == kxSysModeProduction || stored == kxSysModeTransfer ? stored : kxSysModeNone;
}

int SysInitFromInt(int stored) {
  return stored == kxSysInitNo || stored == kxSysInitYes ? stored : kxSysInitUnknown;
}

void CKXAssetModeCntr::Clear() {
  sys_mode_ = kxSysModeNone;
  sys_init_ = kxSysInitUnknown;
  depr_calc_.clear();
  code_.clear();
  name_.clear();
}

// ---------------------------------------------------------------------------------------------
// CKXAssetModePCol

CKXAssetModePCol::CKXAssetModePCol(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  Connect(company, "@KX_SMOD", true, "CKXAssetModePCol");
  SetCorrelationName("A");
  SetKeysOnly(false);
  GetLoadParameter().SetKeyFields({"Code"});
  GetLoadParameter().SetPrefetchKeys(2, nullptr, 100001);
}

CKXAssetModePCol::~CKXAssetModePCol() = default;

void CKXAssetModePCol::MapToContainer(const TyFieldValues& values, CNQValueContainer& container) {
  auto& mode = static_cast<CKXAssetModeCntr&>(container);
  mode.SetSysMode(SysModeFromInt(GetValue(values, "U_SysMode").ToLong()));
  mode.SetSysInit(SysInitFromInt(GetValue(values, "U_SysInit").ToLong()));
  mode.SetDeprCalc(KXTextOf(GetValue(values, "U_DeprCalc")));
  mode.SetCode(KXTextOf(GetValue(values, "Code")));
  mode.SetName(KXTextOf(GetValue(values, "Name")));
}

void CKXAssetModePCol::ContainerToMap(const CNQValueContainer& container, TyFieldValues& values) {
  const auto& mode = static_cast<const CKXAssetModeCntr&>(container);
  values.clear();
  values["Code"] = _variant_t(mode.GetCode());
  values["Name"] = _variant_t(mode.GetName());
  values["U_SysMode"] = _variant_t(mode.GetSysMode());
  values["U_SysInit"] = _variant_t(mode.GetSysInit());
  values["U_DeprCalc"] = _variant_t(mode.GetDeprCalc());
}

void CKXAssetModePCol::UpdateRow(const CKXAssetModeCntr& mode) {
  Update({{"Code", _variant_t(mode.GetCode())}}, mode);
}

// ---------------------------------------------------------------------------------------------
// CKXAssetMode

CKXAssetMode::CKXAssetMode(const std::shared_ptr<QELtvbsCOM::ICompany>& company)
    : CNQBusinessObjectBrowser(company) {
  CLogBase<CReturnValue<void>> scope("CKXAssetMode::CKXAssetMode", 0, false);
  KXAttachCollectionAndContainer(
      *this, scope, [&] { return std::make_unique<CKXAssetModePCol>(company); },
      [] { return std::make_unique<CKXAssetModeCntr>(); });
  Cntr().Clear();
  if (getPCol()->GetRecordCount() > 0) First();
}

CKXAssetMode::~CKXAssetMode() = default;

CKXAssetModeCntr& CKXAssetMode::Cntr() const { return *static_cast<CKXAssetModeCntr*>(getCntr()); }

CKXAssetModePCol& CKXAssetMode::PCol() const { return *static_cast<CKXAssetModePCol*>(getPCol()); }

void CKXAssetMode::GetData(CKXAssetModeCntr& mode) const { mode.CopyFrom(Cntr()); }

HRESULT CKXAssetMode::SetData(const CKXAssetModeCntr& mode) {
  CLogBase<CReturnValue<long>> scope("CKXAssetMode::SetData", 0, false, S_OK);
  Cntr().CopyFrom(mode);
  return scope.GetReturnValue();
}

HRESULT CKXAssetMode::Update() {
  CLogBase<CReturnValue<long>> scope("CKXAssetMode::Update", 0, false, S_OK);
  const HRESULT result = KXWriteInTransaction(*this, scope, [&] {
    PCol().UpdateRow(Cntr());
    return S_OK;
  });
  return scope.SetReturnValue(result);
}

int CKXAssetMode::GetSysMode() const { return Cntr().GetSysMode(); }

std::string CKXAssetMode::GetDeprCalc() const { return Cntr().GetDeprCalc(); }
