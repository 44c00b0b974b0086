/*
 * Shows pool ids and descriptions as rows of one matrix and writes edits back through a single
 * CKXDeprTypePool. OnInitForm creates that object, and the item and menu handlers return early
 * until it exists. Data runs from the database into rows_ (FormPrepareData) and into the matrix
 * (FormPutData), then on OK back into rows_ (FormValidate) and to the database (UpdateData). The
 * user data sources hold one row at a time, and whole rows are added and read through them.
 * pool_id_ follows the focused or validated row and goes to the owner form on close.
 */
#include "addon/config/forms/depr_type_pool_form.h"

#include <algorithm>

#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/config/forms/depr_type_form.h"
#include "addon/forms/config_form_support.h"
#include "addon/forms/event_descriptions.h"
#include "framework/util.h"
#include "host/ui/application.h"
#include "host/ui/data_sources.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"

namespace {

using namespace QELtvuiCOM;

// InitXMLMap binds these ids to the menu names, and OnMenuEvent compares them with the number
// parsed from the event's MenuUID.
constexpr long kAddMenu = 1282, kRemoveMenu = 1283;

}  // namespace

CFrmDprTypePools::CFrmDprTypePools(IKXFormServices* services) : TKXFormLife(services) {}

CFrmDprTypePools::~CFrmDprTypePools() = default;

long CFrmDprTypePools::InitXMLMap() {
  // The lookups turn the same constants into text, so kPoolId 18163 is also the name "18163" of
  // the column in Cell and of the data source in Value.
  KXAppendXmlMap(m_XMLMap, {
                               {"KX_FT1", kFormResource},
                               {"KX_ITM_BT_OK", 1},
                               {"KX_ITM_BT_CANCEL", 2},
                               {"MEN_ADD_ITEM", kAddMenu},
                               {"MEN_DELETE_ITEM", kRemoveMenu},
                               {"KX_FT1_MX_POOLS", kMatrix},
                               {"KX_FT1_MX_ET_ROWNO", kRowNo},
                               {"KX_FT1_MX_ET_POOLID", kPoolId},
                               {"KX_FT1_MX_ET_POOLDESC", kPoolDesc},
                               {"KX_FT1_BT_ADD", kAdd},
                           });
  return 0;
}

// The source holds a matrix row's value only after GetLineData has loaded that row; until then it
// holds whatever was last set.
std::string CFrmDprTypePools::Value(long source) const {
  return GetForm()->DataSources().UserDataSources().Item(std::to_string(source))->Value();
}

// AddRow takes its cells from these sources, so callers fill all three before adding a row.
void CFrmDprTypePools::SetValue(long source, const std::string& value) {
  GetForm()->DataSources().UserDataSources().Item(std::to_string(source))->SetValue(value);
}

std::string CFrmDprTypePools::Cell(long column, int row) const {
  // Matrix rows count from 1. A lower row, such as the 0 the handlers test for, gives empty text
  // without touching the matrix, and callers read that as no id.
  if (row < 1) return {};
  return GetFormItem(kMatrix)->AsMatrix()->CellValue(std::to_string(column), row);
}

// Moves the cursor into a cell; a cell that cannot be had fails the caller.
void CFrmDprTypePools::ClickCell(long column, int row) {
  GetFormItem(kMatrix)->AsMatrix()->Columns().Item(std::to_string(column))->Cells(row)->Click();
}

// Uses the language and country that OnInitForm also gave to pools_, so a text is written under
// the same pair it is read with.
CKXDeprTypePoolCntr CFrmDprTypePools::PoolRow(const std::string& id,
                                              const std::string& description) const {
  CKXDeprTypePoolCntr row;
  row.SetDeprTpID(id);
  row.SetDesc(description);
  row.SetLang(language_);
  row.SetCountry(country_);
  return row;
}

long CFrmDprTypePools::OnInitForm() {
  CLogBase<CReturnValue<long>> scope("CFrmDprTypePools::OnInitForm", GetLogContext(), false, 0);
  return Guarded(scope, [&] {
    // The order matters: pools_ is built from the language and country, and FormShow reads pools_
    // through FormPrepareData.
    language_ = CNQUtil::ISOLangIDFromHMXLanguage(GetApplication()->Language());
    country_ = GetApplication()->Company().CountryCode;
    pools_ = std::make_unique<CKXDeprTypePool>(GetCompany(), CKXLanguage(language_),
                                               CKXCountry(country_));
    scope.SetReturnValue(FormShow(fm_OK_MODE, false));
  });
}

// The pools are read from the database only while the list is empty.
long CFrmDprTypePools::FormPrepareData() {
  CLogBase<CReturnValue<long>> scope("CFrmDprTypePools::FormPrepareData", GetLogContext(), false,
                                     0);
  // A redraw after a save or a delete therefore shows the rows as they stand in memory. Deleting
  // the last one empties rows_, and the following FormShow goes back to the database.
  if (!rows_.empty()) return scope.GetReturnValue();
  // The walk goes on only while First or Next gives exactly S_OK; another success code ends it
  // too.
  for (HRESULT hr = pools_->First(); hr == S_OK; hr = pools_->Next()) {
    CKXDeprTypePoolCntr pool;
    pools_->GetData(pool);
    rows_.emplace_back(pool.GetDeprTpID(), pool.GetDesc());
  }
  return scope.GetReturnValue();
}

long CFrmDprTypePools::FormPutData() {
  CLogBase<CReturnValue<long>> scope("CFrmDprTypePools::FormPutData", GetLogContext(), false, 0);
  auto matrix = GetFormItem(kMatrix)->AsMatrix();
  // Rows are appended below, so without this a redraw would show the list twice.
  matrix->Clear();
  for (std::size_t index = 0; index < rows_.size(); ++index) {
    SetValue(kRowNo, std::to_string(index + 1));
    SetValue(kPoolId, rows_[index].first);
    SetValue(kPoolDesc, rows_[index].second);
    // Appends the one row now held in the three sources; values set after this call belong to the
    // next row.
    matrix->AddRow(1, -1);
  }
  return scope.GetReturnValue();
}

long CFrmDprTypePools::FormShow(int mode, bool skipData) {
  CLogBase<CReturnValue<long>> scope("CFrmDprTypePools::FormShow", GetLogContext(), false, 0);
  return scope.SetReturnValue(KXShowFrozen(*this, scope, [&] {
    long result = 0;
    if (skipData) {
      GetFormItem(kMatrix)->AsMatrix()->Clear();
    } else if ((result = FormPrepareData()) == 0) {
      result = FormPutData();
    }
    if (GetForm()->Mode() != mode) GetForm()->SetMode(mode);
    return result;
  }));
}

// Appends an empty row to the matrix only; rows_ learns of it when FormValidate reads the matrix
// on OK. With 4 rows present, the new one is numbered 5 and the cursor goes to its id cell.
long CFrmDprTypePools::Add() {
  CLogBase<CReturnValue<long>> scope("CFrmDprTypePools::Add", GetLogContext(), false, 0);
  auto matrix = GetFormItem(kMatrix)->AsMatrix();
  const int row = matrix->RowCount() + 1;
  SetValue(kRowNo, std::to_string(row));
  SetValue(kPoolId, "");
  SetValue(kPoolDesc, "");
  matrix->AddRow(1, -1);
  try {
    ClickCell(kPoolId, row);
  } catch (const _com_error& e) {
    scope.LogError("Exception caught --- could not select cell %x", e.Error());
    scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

// The rows as the list to save; a row without an id stops the walk (nothing is said).
long CFrmDprTypePools::FormValidate() {
  CLogBase<CReturnValue<long>> scope("CFrmDprTypePools::FormValidate", GetLogContext(), false, 0);
  rows_.clear();
  auto matrix = GetFormItem(kMatrix)->AsMatrix();
  for (int row = 1; row <= matrix->RowCount(); ++row) {
    // Loads the row into the user data sources, where the Value calls below find its id and
    // description.
    matrix->GetLineData(row);
    if (Value(kPoolId).empty()) return scope.SetReturnValue(E_FAIL);
    rows_.emplace_back(Value(kPoolId), Value(kPoolDesc));
  }
  return scope.GetReturnValue();
}

// Each row updates its pool or, when there is none, adds it; a row that fails stops the walk.
long CFrmDprTypePools::UpdateData() {
  CLogBase<CReturnValue<long>> scope("CFrmDprTypePools::UpdateData", GetLogContext(), false, 0);
  for (const auto& [id, description] : rows_) {
    const CKXDeprTypePoolCntr row = PoolRow(id, description);
    pools_->SetData(row);
    if (SUCCEEDED(pools_->Update())) continue;
    // The record is set again so that Add starts from the full row, whatever the failed Update did
    // to the object.
    pools_->SetData(row);
    if (SUCCEEDED(pools_->Add())) continue;
    scope.LogError("Update of depr. type pool %s failed!", id);
    Services().StatusBarWriteError(GetApplication(), GetCompany(), kxmsg::kUnknownError);
    break;
  }
  return scope.SetReturnValue(pools_->Refresh());
}

// Removes the selected rows from the database and from rows_ but leaves the matrix alone, so row
// numbers stay valid during the loop; OnMenuEvent redraws afterwards. On a failure the rows
// already deleted stay deleted.
long CFrmDprTypePools::OnDeleteRow() {
  CLogBase<CReturnValue<long>> scope("CFrmDprTypePools::OnDeleteRow", GetLogContext(), false, 0);
  auto matrix = GetFormItem(kMatrix)->AsMatrix();
  for (int row = 1; row <= matrix->RowCount(); ++row) {
    if (!matrix->IsRowSelected(row)) continue;
    matrix->GetLineData(row);
    const std::string id = Value(kPoolId);
    pools_->SetData(PoolRow(id, ""));
    // A row that was never saved has no stored pool, so the delete is skipped and the row just
    // drops out at the redraw.
    if (pools_->Exists(id) && FAILED(pools_->Delete())) {
      scope.LogError("Delete of depr. type pool %s failed!", id);
      Services().StatusBarWriteError(GetApplication(), GetCompany(), kxmsg::kUnknownError);
      return scope.SetReturnValue(E_FAIL);
    }
    const auto found = std::find_if(rows_.begin(), rows_.end(),
                                    [&](const auto& entry) { return entry.first == id; });
    // A row added since the last OK is not in rows_ yet, so there may be nothing to erase.
    if (found != rows_.end()) rows_.erase(found);
  }
  return scope.GetReturnValue();
}

// A stored id is never edited: its cell hands the focus on to the description.
long CFrmDprTypePools::OnFocusMatrix(int row, long column) {
  CLogBase<CReturnValue<long>> scope("CFrmDprTypePools::OnFocusMatrix", GetLogContext(), false, 0);
  // Kept whichever column got the focus, because HandOver falls back on it. Row 0 or a row without
  // an id resets it to empty.
  pool_id_ = Cell(kPoolId, row);
  // The cursor may stay in an empty id cell, which is how the id of a new pool gets typed.
  if (column != kPoolId || row == 0 || pool_id_.empty()) return scope.GetReturnValue();
  try {
    ClickCell(kPoolDesc, row);
  } catch (const _com_error& e) {
    scope.LogError("Exception caught --- could not select cell %x", e.Error());
    scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

// Refuses a click on a filled id cell; OnItemEvent turns the E_FAIL into a false BubbleEvent.
// OnFocusMatrix deals with focus that reaches the cell in another way.
long CFrmDprTypePools::OnClickMatrix(int row, long column) {
  CLogBase<CReturnValue<long>> scope("CFrmDprTypePools::OnClickMatrix", GetLogContext(), false, 0);
  if (column == kPoolId && row != 0 && !Cell(kPoolId, row).empty()) scope.SetReturnValue(E_FAIL);
  return scope.GetReturnValue();
}

// An emptied id is refused and a filled one is remembered for HandOver. Other columns pass
// unchecked, so a description may be blank.
long CFrmDprTypePools::OnValidateMatrix(int row, long column) {
  CLogBase<CReturnValue<long>> scope("CFrmDprTypePools::OnValidateMatrix", GetLogContext(), false,
                                     0);
  if (column != kPoolId) return scope.GetReturnValue();
  const std::string text = Cell(kPoolId, row);
  if (text.empty()) return scope.SetReturnValue(E_FAIL);
  pool_id_ = text;
  return scope.GetReturnValue();
}

long CFrmDprTypePools::OnMenuEvent(const IMenuEvent& pVal, bool*) {
  CLogBase<CReturnValue<long>> scope("CFrmDprTypePools::OnMenuEvent", GetLogContext(), false, 0);
  // Acting in just one of the two phases keeps a single menu choice from adding two rows.
  if (!pVal.BeforeAction() || !pools_) return scope.GetReturnValue();
  return Guarded(scope, [&] {
    const long menu = TextToLong(pVal.MenuUID());
    if (menu == kAddMenu) {
      Add();
    } else if (menu == kRemoveMenu) {
      OnDeleteRow();
      FormShow(fm_OK_MODE, false);
    }
  });
}

// The first selected row's id, else the one last focused or validated, goes to an owner
// that is still open.
void CFrmDprTypePools::HandOver() {
  std::shared_ptr<CFrmDpTypes> owner = owner_.lock();
  if (!owner) return;
  auto matrix = GetFormItem(kMatrix)->AsMatrix();
  const int selected = matrix->GetNextSelectedRow(0);
  if (selected > 0) pool_id_ = Cell(kPoolId, selected);
  owner->OnDprTypePoolsClosed(pool_id_);
}

long CFrmDprTypePools::OnItemEvent(const IItemEvent& pVal, bool* BubbleEvent) {
  CLogBase<CReturnValue<long>> scope("CFrmDprTypePools::OnItemEvent", GetLogContext(), false, 0);
  scope.LogDbg2("%s\n", DescribeItemEvent(pVal.FormUID(), pVal.ItemUID(), pVal.EventType(),
                                          pVal.BeforeAction(), pVal.FormMode(), pVal.Row(),
                                          pVal.ColUID(), pVal.InnerEvent()));
  if (!pools_) return scope.GetReturnValue();
  if (KXKeepTypedChanges(*this, pVal, BubbleEvent)) return scope.GetReturnValue();
  const long item = TextToLong(pVal.ItemUID());
  const bool before = pVal.BeforeAction();
  const long column = TextToLong(pVal.ColUID());
  return Guarded(scope, [&] {
    switch (pVal.EventType()) {
      case et_ITEM_PRESSED:
        // Each step needs the one before it to return 0. If validating or saving does not, the
        // matrix is not redrawn and the typed rows stay visible.
        if (!before && item == 1 && FormValidate() == 0 && UpdateData() == 0)
          FormShow(fm_OK_MODE, false);
        if (!before && item == kAdd) Add();
        break;
      case et_GOT_FOCUS:
        if (item == kMatrix && OnFocusMatrix(pVal.Row(), column) != 0) *BubbleEvent = false;
        break;
      case et_CLICK:
        if (before && item == kMatrix && OnClickMatrix(pVal.Row(), column) != 0)
          *BubbleEvent = false;
        break;
      case et_VALIDATE:
        // Only a changed cell is checked, so leaving the untouched empty id of a new row is not
        // refused.
        if (item == kMatrix && pVal.ItemChanged() && OnValidateMatrix(pVal.Row(), column) != 0)
          *BubbleEvent = false;
        break;
      case et_FORM_CLOSE:
        HandOver();
        break;
      default:
        break;
    }
  });
}
