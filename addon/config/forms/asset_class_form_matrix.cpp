// The area matrix of the asset class form: its rows shown and written back, the derived areas'
// rows, and the two columns that existing assets and transactions keep.
#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/config/asset_transaction_check.h"
#include "addon/config/config_messages.h"
#include "addon/config/forms/asset_class_form.h"
#include "framework/util.h"
#include "host/ui/data_sources.h"
#include "host/ui/form.h"
#include "host/ui/item.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"

namespace {

constexpr int kManualMethod = 7;
constexpr int kSpecialMethod = 6;
constexpr int kNoDepreciationMethod = 1;

}  // namespace

long CFrmAssetClasses::FormInitMxCmbAcntDeterm() {
  LongScope scope("CFrmAssetClasses::FormInitMxCmbAcntDeterm", log_context_, false, 0);
  QELtvuiCOM::IValidValues& values =
      Matrix()->Columns().Item(std::to_string(kColAcctDetn))->ValidValues();
  if (!determinations_) return scope.GetReturnValue();
  KXCDTN_Array row;
  for (HRESULT hr = determinations_->First(row); hr == S_OK && !determinations_->Eof();
       hr = determinations_->Next(row))
    values.Add(row.GetAcctDetn(), row.GetDesc());
  return scope.GetReturnValue();
}

// Every type but those of manual depreciation.
long CFrmAssetClasses::FormInitMxCmbDeprType() {
  LongScope scope("CFrmAssetClasses::FormInitMxCmbDeprType", log_context_, false, 0);
  QELtvuiCOM::IValidValues& values =
      Matrix()->Columns().Item(std::to_string(kColDeprType))->ValidValues();
  if (!depr_types_) return scope.GetReturnValue();
  for (HRESULT hr = depr_types_->First(); hr == S_OK && !depr_types_->EoF();
       hr = depr_types_->Next())
    if (depr_types_->GetDpMethID() != kManualMethod)
      values.Add(depr_types_->GetDprTypID(), depr_types_->GetShortDesc());
  return scope.GetReturnValue();
}

std::string CFrmAssetClasses::GetAreaDisplayName(int area) {
  std::string name = std::to_string(area);
  if (areas_->Goto(area) == S_OK) areas_->GetDisplayName(name);
  return name;
}

// An area that another area names as its derived area: it is never shown.
bool CFrmAssetClasses::IsDerivedArea(int area) {
  int naming = 0;
  return areas_->FindAreaByDerivedArea(area, naming);
}

void CFrmAssetClasses::AppendAreaRow(const std::string& name,
                                     const CKXAssetClassesCntrEvalParams& row) {
  SetValue(kColArea, name);
  SetValue(kColActive, row.GetActive() ? "Y" : "N");
  SetValue(kColAcctDetn, std::to_string(row.GetAcctDetn()));
  SetValue(kColDeprType, row.GetDprTypID());
  SetValue(kColUseLife, std::to_string(row.GetUseLife()));
  SetValue(kColAreaId, std::to_string(row.GetDprArID()));
  Matrix()->AddRow(1, -1);
}

// The stored rows of the shown class, then a default row for each area it has none of.
long CFrmAssetClasses::PutMatrixData() {
  Matrix()->Clear();
  CKXAssetClassesCntrEvalParams row;
  for (int index = 0; index < classes_->GetEvalParamsCount(); ++index) {
    if (!classes_->GetEvalParamsAt(index, row) || IsDerivedArea(row.GetDprArID())) continue;
    AppendAreaRow(GetAreaDisplayName(row.GetDprArID()), row);
  }
  return FormFillAddionalDeprs();
}

// Default rows (inactive, determination 0, no type, life 0) for the areas that are not
// derived; with missingOnly only for those the shown class has no row of.
long CFrmAssetClasses::AppendDefaultRows(bool missingOnly) {
  CKXDeprAreasCntr area;
  std::vector<CKXDeprAreasCntr> wanted;
  for (HRESULT hr = areas_->First(); hr == S_OK && !areas_->EoF(); hr = areas_->Next()) {
    areas_->GetData(area);
    if (missingOnly && classes_->hasEvalParams(record_.GetItemCode(), area.GetDprArID())) continue;
    wanted.push_back(area);
  }
  // The derived-area lookup moves the areas' object: the walk ends first.
  for (const CKXDeprAreasCntr& candidate : wanted) {
    if (IsDerivedArea(candidate.GetDprArID())) continue;
    CKXAssetClassesCntrEvalParams row;
    row.SetDprArID(candidate.GetDprArID());
    AppendAreaRow(candidate.GetDesc(), row);
  }
  return 0;
}

long CFrmAssetClasses::FormFillAddionalDeprs() {
  LongScope scope("CFrmAssetClasses::FormFillAddionalDeprs", log_context_, false, 0);
  return GuardedPut(scope, [&] { scope.SetReturnValue(AppendDefaultRows(true)); });
}

long CFrmAssetClasses::FormPutDefaultDeprAreas() {
  LongScope scope("CFrmAssetClasses::FormPutDefaultDeprAreas", log_context_, false, 0);
  return GuardedPut(scope, [&] {
    Matrix()->Clear();
    scope.SetReturnValue(AppendDefaultRows(false));
  });
}

// Every row as it was entered, under the validated code; an area that names a derived area
// gives that area the same row (a special type handing over its alternative type).
long CFrmAssetClasses::PutDataToParametersContainers() {
  LongScope scope("CFrmAssetClasses::PutDataToParametersContainers", log_context_, false, 0);
  auto matrix = Matrix();
  for (int index = 1; index <= matrix->RowCount(); ++index) {
    matrix->GetLineData(index);
    CKXAssetClassesCntrEvalParams row;
    row.SetAcctDetn(static_cast<int>(TextToLong(Value(kColAcctDetn))));
    row.SetItemCode(code_);
    row.SetDprArID(static_cast<int>(TextToLong(Value(kColAreaId))));
    row.SetDprTypID(Value(kColDeprType));
    row.SetActive(Value(kColActive) == "Y");
    row.SetUseLife(static_cast<int>(TextToLong(Value(kColUseLife))));
    PutParameters(row);
  }
  return scope.GetReturnValue();
}

void CFrmAssetClasses::PutParameters(CKXAssetClassesCntrEvalParams row) {
  classes_->SetEvalParams(row);
  if (areas_->Goto(row.GetDprArID()) != S_OK || areas_->GetDrvdArea() == 0) return;
  row.SetDprArID(areas_->GetDrvdArea());
  if (!row.GetDprTypID().empty() && depr_types_->Goto(row.GetDprTypID()) == S_OK &&
      depr_types_->GetDpMethID() == kSpecialMethod)
    row.SetDprTypID(depr_types_->GetSpAlDpr());
  classes_->SetEvalParams(row);
}

// Each row's planned useful life as the asset form takes it for a new asset of the class
// (20506 with the area's name): never below 0, and above 0 on an active row whose depreciation
// type depreciates.
long CFrmAssetClasses::FormValidateUsefulLives() {
  auto matrix = Matrix();
  for (int index = 1; index <= matrix->RowCount(); ++index) {
    matrix->GetLineData(index);
    const long life = TextToLong(Value(kColUseLife));
    if (life > 0) continue;
    const std::string type = Value(kColDeprType);
    if (life == 0 &&
        (Value(kColActive) != "Y" || type.empty() ||
         (depr_types_->Goto(type) == S_OK && depr_types_->GetDpMethID() == kNoDepreciationMethod)))
      continue;
    Services().StatusBarError(GetApplication(), kxmsg::kSpecifyAreaUsefulLife, Value(kColArea));
    SetItemFocus(kAreas, kColUseLife, index);
    return E_FAIL;
  }
  return 0;
}

bool CFrmAssetClasses::HasTransactionsForArea(int area) {
  CLogBase<CReturnValue<void>> scope("CFrmAssetClasses::HasTransactionsForArea", log_context_,
                                     false);
  CKXAssetTransaction transactions(GetCompany(), classes_->GetItemCode(), area);
  return transactions.ExistTransaction();
}

// The checks compare with the stored row of the area, not with what the row showed before.
void CFrmAssetClasses::OnMatrixComboSelect(long column, int row) {
  const int mode = GetForm()->Mode();
  if (mode != QELtvuiCOM::fm_OK_MODE && mode != QELtvuiCOM::fm_UPDATE_MODE) return;
  if (column != kColAcctDetn && column != kColActive) return;
  Matrix()->GetLineData(row);
  CKXAssetClassesCntrEvalParams stored;
  const int area = static_cast<int>(TextToLong(Value(kColAreaId)));
  if (!classes_->GetEvalParams(area, stored)) return;
  if (column == kColAcctDetn) {
    if (TextToLong(Value(kColAcctDetn)) == stored.GetAcctDetn() || !HasTransactionsForArea(area))
      return;
    Services().StatusBarError(GetApplication(), kxmsg::kDeterminationFixedByTransactions);
    SetValue(kColAcctDetn, std::to_string(stored.GetAcctDetn()));
  } else {
    if (!stored.GetActive() || (Value(kColActive) == "Y") || !classes_->hasAssignmentAssets())
      return;
    Services().StatusBarError(GetApplication(), kxmsg::kActiveStatusFixedByAssets);
    SetValue(kColActive, "Y");
  }
  Matrix()->SetLineData(row);
}
