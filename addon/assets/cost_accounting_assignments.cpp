/*
 * Maintains the dated codes assigned to an asset, with one table for projects and one for
 * distribution rules. Both kinds share a collection and a business object; the subclasses supply
 * only table, code column and row type. The business object works on one current row: Goto reads
 * it, SetData or a code setter changes it in memory, and Add, Update and Delete take their key
 * from it. Writes run in a transaction, and a failure returns E_FAIL with its reason kept as the
 * object's last error.
 */
#include "addon/assets/cost_accounting_assignments.h"

#include <cstdint>
#include <string>
#include <utility>

#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/base/field_values.h"
#include "addon/base/messages.h"
#include "addon/base/transaction_frame.h"
#include "framework/languages.h"
#include "framework/nq_bstr.h"
#include "framework/persistence_exception.h"
#include "host/data/company.h"
#include "platform/com_error.h"

using Persistence::TyFieldValues;

namespace {

// Find, update and remove all build their key here, so it must name the same fields as
// SetKeyFields in the collection's constructor. The position is cast to 32 bits because the width
// of long depends on the platform.
TyFieldValues KeyOf(const std::string& asset, long posNum) {
  return {{"U_AsstNum", _variant_t(asset)},
          {"U_PosNum", _variant_t(static_cast<std::int32_t>(posNum))}};
}

// The rows' writes keep the persistence layer's error code for NoteWriteFailure.
const KXTransactionFrame kWriteFrame{.mapError = [](const CLogScope& scope) -> HRESULT {
  // An exception that KXMapDataErrors does not turn into a code ends as E_FAIL here instead of
  // leaving the callback.
  try {
    return KXMapDataErrors(scope);
  } catch (...) {
    scope.LogError("Unknown error");
    return E_FAIL;
  }
}};

// A failed write keeps its reason for the caller: a row another user stored at the same
// position, or removed, since this one was read is a change made meanwhile; else the
// company's error.
void NoteWriteFailure(Persistence::CNQBusinessObject& object, HRESULT result) {
  // The company may be null, so it is tested before its error code is read. Two signs lead to the
  // same message: if two users add position 3, the second meets a duplicate key; if a row is
  // removed before its update, the result says that no record was found.
  const auto& company = object.GetCompany();
  if (result == Persistence::NQ_E_RECORDNOTFOUND ||
      (company && company->LastErrorCode() == QELtvbsCOM::herrDuplicateKey)) {
    CNQBSTR text;
    text.LoadStringW(kxmsg::kChangedMeanwhile, nq::UserLanguage());
    object.SetLastError(kxmsg::kChangedMeanwhile, text.str());
    // Leaving here keeps the general company error below from being noted on top of the specific
    // message.
    return;
  }
  KXNoteCompanyError(object, result);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Collections

CKXFixedAssetAssignmentPCol::CKXFixedAssetAssignmentPCol(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& table,
    const std::string& className, const std::string& codeField, const std::string& asset)
    : code_field_(codeField) {
  Connect(company, table, true, className);
  SetCorrelationName("A");
  GetLoadParameter().SetKeyFields({"U_AsstNum", "U_PosNum"});
  // Rows are browsed by ascending position, whatever order they were added in.
  SetSortFields("U_PosNum", Persistence::nqSortAscending);
  SetKeysOnly(false);
  // The prefetch key holds the asset number alone, so it covers all positions of the asset.
  const TyFieldValues keys = {{"U_AsstNum", _variant_t(asset)}};
  GetLoadParameter().SetPrefetchKeys(3, &keys, 100);
}

CKXFixedAssetAssignmentPCol::~CKXFixedAssetAssignmentPCol() = default;

namespace {

using AssignmentRow = CKXFixedAssetAssignmentCntr;
using AssignmentFields = KXFields<AssignmentRow>;
// The code's column is the collection's (AfterRead, AfterWrite).
constexpr AssignmentFields::Field kAssignmentFields[] = {
    AssignmentFields::Column<KXText, &AssignmentRow::GetAsstNum, &AssignmentRow::SetAsstNum>(
        "U_AsstNum"),
    AssignmentFields::Column<KXInt, &AssignmentRow::GetPosNum, &AssignmentRow::SetPosNum>(
        "U_PosNum"),
    AssignmentFields::Column<KXDate, &AssignmentRow::GetFrmDate, &AssignmentRow::SetFrmDate>(
        "U_FrmDate"),
    AssignmentFields::Column<KXDate, &AssignmentRow::GetToDate, &AssignmentRow::SetToDate>(
        "U_ToDate"),
};

}  // namespace

// The list lacks the code, because its column name differs per subclass and is known only at run
// time. AfterRead and AfterWrite add it.
KXFieldList<CKXFixedAssetAssignmentCntr> CKXFixedAssetAssignmentPCol::Fields() const {
  return kAssignmentFields;
}

// Fills the code from the column named in the constructor, U_PrjCode or U_OCRCode.
void CKXFixedAssetAssignmentPCol::AfterRead(CKXFixedAssetAssignmentCntr& row,
                                            const TyFieldValues& values) const {
  row.code_ = KXTextOf(GetValue(values, code_field_));
}

// Counterpart of AfterRead: without it the written values would lack the code. The assignment adds
// the column or replaces a value already there.
void CKXFixedAssetAssignmentPCol::AfterWrite(const CKXFixedAssetAssignmentCntr& row,
                                             TyFieldValues& values) const {
  values[code_field_] = _variant_t(row.code_);
}

// The row is emptied before the key is built, so the asset number must not be a reference into
// that same row.
bool CKXFixedAssetAssignmentPCol::FindByKey(const std::string& asset, long posNum,
                                            CKXFixedAssetAssignmentCntr& row) {
  row.Clear();
  return CNQPersistentCollection_CacheBased::FindByKey(KeyOf(asset, posNum), row);
}

// The key comes from the row itself, so a changed position would address a different stored row.
HRESULT CKXFixedAssetAssignmentPCol::Update(const CKXFixedAssetAssignmentCntr& row) {
  return Update(KeyOf(row.GetAsstNum(), row.GetPosNum()), row);
}

HRESULT CKXFixedAssetAssignmentPCol::Remove(const std::string& asset, long posNum) {
  return Remove(KeyOf(asset, posNum));
}

CKXFixedAssetPColProject::CKXFixedAssetPColProject(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asset)
    : CKXFixedAssetAssignmentPCol(company, "@KX_OPRJ", "CKXFixedAssetPColProject", "U_PrjCode",
                                  asset) {}

CKXFixedAssetPColDistrRule::CKXFixedAssetPColDistrRule(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asset)
    : CKXFixedAssetAssignmentPCol(company, "@KX_OOCR", "CKXFixedAssetPColDistrRule", "U_OCRCode",
                                  asset) {}

// ---------------------------------------------------------------------------------------------
// Business objects

CKXFixedAssetAssignments::CKXFixedAssetAssignments(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, std::string name,
    const std::function<std::unique_ptr<CKXFixedAssetAssignmentPCol>()>& makeCollection,
    const std::function<std::unique_ptr<CKXFixedAssetAssignmentCntr>()>& makeContainer)
    : CNQBusinessObjectBrowser(company), name_(std::move(name)) {
  CLogBase<CReturnValue<void>> scope(name_ + "::" + name_, GetLogContext(), false);
  // The subclasses' factories capture company and asset by reference, so they may be called only
  // while the constructor runs.
  KXAttachCollectionAndContainer(*this, scope, makeCollection, makeContainer);
}

CKXFixedAssetAssignments::~CKXFixedAssetAssignments() = default;

// The cast is unchecked. It relies on the constructor's factories, whose return types admit only
// classes derived from these two bases.
CKXFixedAssetAssignmentCntr& CKXFixedAssetAssignments::Cntr() const {
  return *static_cast<CKXFixedAssetAssignmentCntr*>(getCntr());
}

CKXFixedAssetAssignmentPCol& CKXFixedAssetAssignments::PCol() const {
  return *static_cast<CKXFixedAssetAssignmentPCol*>(getPCol());
}

void CKXFixedAssetAssignments::GetData(CKXFixedAssetAssignmentCntr& row) const {
  row.Assign(Cntr());
}

// Replaces the whole current row in memory, key included; nothing is stored until Add or Update.
HRESULT CKXFixedAssetAssignments::SetData(const CKXFixedAssetAssignmentCntr& row) {
  CLogBase<CReturnValue<long>> scope(name_ + "::SetData", GetLogContext(), false, S_OK);
  Cntr().Assign(row);
  return scope.GetReturnValue();
}

HRESULT CKXFixedAssetAssignments::Goto(const std::string& asset, long posNum) {
  CLogBase<CReturnValue<long>> scope(name_ + "::Goto", GetLogContext(), false, S_OK);
  // If the current row already has this key, nothing is read and unsaved changes stay. Whoever
  // needs the stored state must clear the row first, as Write does.
  if (Cntr().GetAsstNum() == asset && Cntr().GetPosNum() == posNum) return S_OK;
  bool found = false;
  const HRESULT thrown =
      KXCatchDataErrors(scope, [&] { found = PCol().FindByKey(asset, posNum, Cntr()); });
  // A read error and a missing row end the same way. Clearing also removes the old key, so a later
  // Goto to the former row reads it again instead of taking the shortcut above.
  if (FAILED(thrown) || !found) {
    Cntr().Clear();
    return scope.SetReturnValue(E_FAIL);
  }
  return S_OK;
}

HRESULT CKXFixedAssetAssignments::Refresh() {
  CLogBase<CReturnValue<long>> scope(name_ + "::Refresh", GetLogContext(), false, S_OK);
  try {
    CNQBusinessObjectBrowser::Refresh();
  } catch (const Persistence::CNQPersistenceException& error) {
    // A persistence error is only logged and the result stays S_OK, so a write that has already
    // succeeded is not reported as failed. Other exceptions pass through.
    scope.LogInfo("CNQPersistenceException: %s (%d)", error.GetErrorString(), error.GetErrorCode());
  }
  return S_OK;
}

HRESULT CKXFixedAssetAssignments::Write(
    const char* operation, bool refresh,
    const std::function<void(CKXFixedAssetAssignmentPCol&)>& write) {
  CLogBase<CReturnValue<long>> scope(name_ + "::" + operation, GetLogContext(), false, S_OK);
  // The key is copied now because the row is cleared before Goto needs it below.
  const std::string asset = Cntr().GetAsstNum();
  const long posNum = Cntr().GetPosNum();
  // Drops the error of an earlier operation, so that a reason found afterwards belongs to this
  // write.
  SetLastError(0, "");
  const HRESULT result = KXInTransaction(*this, scope, kWriteFrame, [&] {
    write(PCol());
    return S_OK;
  });
  if (FAILED(result)) {
    // The original code is evaluated here, before the caller gets plain E_FAIL; the details are
    // then found only in the last error.
    NoteWriteFailure(*this, result);
    return scope.SetReturnValue(E_FAIL);
  }
  if (refresh) {
    Refresh();
    // Without this, Goto would see asset and position unchanged and return without reading. After
    // a write at position 3, clearing makes it fetch position 3 again as stored.
    Cntr().Clear();
    Goto(asset, posNum);
  }
  return scope.SetReturnValue(result);
}

HRESULT CKXFixedAssetAssignments::Add(bool refresh) {
  return Write("Add", refresh, [&](CKXFixedAssetAssignmentPCol& pcol) { pcol.Add(Cntr()); });
}

HRESULT CKXFixedAssetAssignments::Update(bool refresh) {
  return Write("Update", refresh, [&](CKXFixedAssetAssignmentPCol& pcol) { pcol.Update(Cntr()); });
}

HRESULT CKXFixedAssetAssignments::Delete() {
  CLogBase<CReturnValue<long>> scope(name_ + "::Delete", GetLogContext(), false, S_OK);
  const std::string asset = Cntr().GetAsstNum();
  const long posNum = Cntr().GetPosNum();
  // A separate frame only for the text logged when the start fails; the error mapping is the one
  // Write uses, so NoteWriteFailure gets the same codes.
  static const KXTransactionFrame kFrame{.startFailed = "No delete in previous step: ErrNo=%d",
                                         .mapError = kWriteFrame.mapError};
  SetLastError(0, "");
  const HRESULT result = KXInTransaction(*this, scope, kFrame, [&] {
    PCol().Remove(asset, posNum);
    return S_OK;
  });
  if (FAILED(result)) {
    NoteWriteFailure(*this, result);
    return scope.SetReturnValue(E_FAIL);
  }
  // Unlike Write, this refreshes on every success and does not go back to the key, since that row
  // has just been removed.
  Refresh();
  return scope.SetReturnValue(result);
}

// The container made here must be a CKXFixedAssetProjectCntr, because the two code accessors below
// cast to it without a check.
CKXFixedAssetProject::CKXFixedAssetProject(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                           const std::string& asset)
    : CKXFixedAssetAssignments(
          company, "CKXFixedAssetProject",
          [&] { return std::make_unique<CKXFixedAssetPColProject>(company, asset); },
          [] { return std::make_unique<CKXFixedAssetProjectCntr>(); }) {}

// Changes the current row in memory only; Update or Add stores it.
void CKXFixedAssetProject::SetPrjCode(const std::string& value) {
  static_cast<CKXFixedAssetProjectCntr&>(Cntr()).SetPrjCode(value);
}

std::string CKXFixedAssetProject::GetPrjCode() const {
  return static_cast<const CKXFixedAssetProjectCntr&>(Cntr()).GetPrjCode();
}

// Same arrangement as for projects: the container type created here is what the accessors below
// rely on.
CKXFixedAssetDistrRule::CKXFixedAssetDistrRule(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                               const std::string& asset)
    : CKXFixedAssetAssignments(
          company, "CKXFixedAssetDistrRule",
          [&] { return std::make_unique<CKXFixedAssetPColDistrRule>(company, asset); },
          [] { return std::make_unique<CKXFixedAssetDistrRuleCntr>(); }) {}

void CKXFixedAssetDistrRule::SetOCRCode(const std::string& value) {
  static_cast<CKXFixedAssetDistrRuleCntr&>(Cntr()).SetOCRCode(value);
}

// Reads from the current row, so the result depends on the last Goto, SetData or setter call, not
// on the table.
std::string CKXFixedAssetDistrRule::GetOCRCode() const {
  return static_cast<const CKXFixedAssetDistrRuleCntr&>(Cntr()).GetOCRCode();
}
