/*
 * Reads the add-on's mode row from @KX_SMOD through a cached collection and writes it back.
 * Constructing CKXAssetMode attaches the collection and one container, clears the container and
 * moves to the first row if there is one. The getters then answer from that container. A change
 * takes two calls: SetData replaces the container in memory, and Update writes it to the table.
 */
#include "addon/config/asset_mode.h"

#include "addon/base/business_object_frame.h"
#include "addon/base/field_values.h"
#include "framework/log.h"

int SysModeFromInt(int stored) {
  return stored == kxSysModeProduction || stored == kxSysModeTransfer ? stored : kxSysModeNone;
}

int SysInitFromInt(int stored) {
  // The fallback cannot be 0 here as it is for the system mode, because 0 is a real answer (not
  // initialised): a stored 5 becomes 2, not 0.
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

namespace {

using ModeRow = CKXAssetModeCntr;
using ModeFields = KXFields<ModeRow>;
// The two switches are normalised in this table, since the container's setters accept any int: a
// stored U_SysMode of 7 arrives as 0.
constexpr ModeFields::Field kModeFields[] = {
    ModeFields::Column<KXReadConverted<KXInt, SysModeFromInt>, &ModeRow::GetSysMode,
                       &ModeRow::SetSysMode>("U_SysMode"),
    ModeFields::Column<KXReadConverted<KXInt, SysInitFromInt>, &ModeRow::GetSysInit,
                       &ModeRow::SetSysInit>("U_SysInit"),
    ModeFields::Column<KXText, &ModeRow::GetDeprCalc, &ModeRow::SetDeprCalc>("U_DeprCalc"),
    ModeFields::Column<KXText, &ModeRow::GetCode, &ModeRow::SetCode>("Code"),
    ModeFields::Column<KXText, &ModeRow::GetName, &ModeRow::SetName>("Name"),
};

}  // namespace

KXFieldList<CKXAssetModeCntr> CKXAssetModePCol::Fields() const { return kModeFields; }

void CKXAssetModePCol::UpdateRow(const CKXAssetModeCntr& mode) {
  // The row is addressed by the container's own Code, so data passed to SetData must carry the
  // Code of the row to change.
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
  // Must follow the attach, because Cntr() dereferences the attached container. It also turns the
  // initialised switch from its member default 0 into 2, so an empty table reads as unknown rather
  // than as "no".
  Cntr().Clear();
  if (getPCol()->GetRecordCount() > 0) First();
}

CKXAssetMode::~CKXAssetMode() = default;

// The unchecked cast relies on the constructor having attached exactly this container type.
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
    // A failed write leaves by exception, so S_OK is returned only when UpdateRow did not throw.
    PCol().UpdateRow(Cntr());
    return S_OK;
  });
  return scope.SetReturnValue(result);
}

int CKXAssetMode::GetSysMode() const { return Cntr().GetSysMode(); }

std::string CKXAssetMode::GetDeprCalc() const { return Cntr().GetDeprCalc(); }
