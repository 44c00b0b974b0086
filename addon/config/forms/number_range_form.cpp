/*
 * Lets the user edit number intervals in a matrix and stores the changes together at OK. ranges_
 * reads and writes the stored ranges, rows_ holds working copies with their pending flags, and
 * row_ids_ ties each matrix row to its copy. Loading runs from InitNumberRangeObject through
 * FormShow, which fills rows_ and then the matrix. An edit travels from the cell through the data
 * sources into ValidateNumberRange, which updates the copy and its flags. OK validates the rows,
 * writes the flagged copies and loads again. OnInitForm must run first, because the event handlers
 * do nothing until the matrix is there.
 */
#include "addon/config/forms/number_range_form.h"

#include <algorithm>

#include "addon/base/business_object_frame.h"
#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/config/config_messages.h"
#include "addon/forms/config_form_support.h"
#include "framework/nq_bstr.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/data_sources.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item.h"
#include "host/ui/matrix.h"
#include "platform/com_error.h"
#include "platform/variant.h"

namespace {

using namespace QELtvuiCOM;

constexpr long kAddRow = 1292, kDeleteRow = 1293;

// An empty column asks for a check of the whole row, so the test passes for every uid; otherwise
// it passes only for the column named. With "305" it holds for kColFirst and not for kColLast.
bool Checks(const std::string& column, long uid) {
  return column.empty() || TextToLong(column) == uid;
}

// The columns whose cells a range in use keeps.
bool IsIntervalColumn(long column) {
  return column == CFrmNumberRange::kColId || column == CFrmNumberRange::kColFirst ||
         column == CFrmNumberRange::kColLast || column == CFrmNumberRange::kColPrefix ||
         column == CFrmNumberRange::kColSuffix;
}

}  // namespace

CFrmNumberRange::CFrmNumberRange(IKXFormServices* services) : TKXFormLife(services) {}

CFrmNumberRange::~CFrmNumberRange() = default;

long CFrmNumberRange::InitXMLMap() {
  KXAppendXmlMap(m_XMLMap, {
                               {"KX_FNR_TITLE", 301},
                               {"KX_FNR_PC_KEY", kKeyCombo},
                               {"KX_FNR_ST_KEY", 327},
                               {"KX_FNR_MX_NUMRANGES", kMatrix},
                               {"KX_FNR_MX_COLNUM", kColNum},
                               {"KX_FNR_MX_COLRANGEID", kColId},
                               {"KX_FNR_MX_COLRANGENAME", kColName},
                               {"KX_FNR_MX_COLFIRST", kColFirst},
                               {"KX_FNR_MX_COLLAST", kColLast},
                               {"KX_FNR_MX_COLNEXT", kColNext},
                               {"KX_FNR_MX_COLPREFIX", kColPrefix},
                               {"KX_FNR_MX_COLSUFFIX", kColSuffix},
                               {"KX_FNR_BT_REMOVE", 310},
                               {"KX_ITM_BT_OK", 1},
                               {"KX_ITM_BT_CANCEL", 2},
                               {"KX_FNR_UD_COLNUM", kNumSource},
                               {"KX_FNR_ST_MASTERDATA", 330},
                               {"KX_FNR_ST_TRANSACTION", 331},
                               {"KX_FNR_ST_DEPRRUN", 332},
                           });
  return 0;
}

long CFrmNumberRange::OnInitForm() {
  CLogBase<CReturnValue<long>> scope("CFrmNumberRange::OnInitForm", GetLogContext(), false, 0);
  return Guarded(scope, {"Form not properly initialized!"}, [&] {
    // Both controls are required, so a failed lookup and a null result end in the same exception,
    // before any data is loaded.
    if (FAILED(GetFormItemSpecific(kKeyCombo, key_combo_)) ||
        FAILED(GetFormItemSpecific(kMatrix, matrix_)) || !key_combo_ || !matrix_)
      throw _com_error(E_FAIL, "The key combo or the matrix is missing");
    IUserDataSources& sources = GetForm()->DataSources().UserDataSources();
    // The sources are fetched once and kept under their numbers. Source searches only this list,
    // so a column left out here would make SetSource and SourceValue throw.
    for (long uid :
         {kNumSource, kColId, kColName, kColFirst, kColLast, kColNext, kColPrefix, kColSuffix})
      sources_.emplace_back(uid, sources.Item(std::to_string(uid)));
    scope.SetReturnValue(InitNumberRangeObject(key_));
    if (scope.GetReturnValue() < 0) return;
    FormShow(fm_OK_MODE, false);
    EnableMenu(1281, false);
    EnableMenu(1282, false);
    EnableMenu(kAddRow, true);
    // Delete starts disabled and stays so until FormMatrixChangeSelection finds a selected row
    // that may go.
    EnableMenu(kDeleteRow, false);
  });
}

// Throws for an unknown uid instead of returning null, so SetSource and SourceValue need no check
// of their own.
CFrmNumberRange::DataSourcePtr CFrmNumberRange::Source(long uid) const {
  for (const auto& [number, source] : sources_)
    if (number == uid) return source;
  throw _com_error(E_FAIL, "No data source " + std::to_string(uid));
}

void CFrmNumberRange::SetSource(long uid, const std::string& value) {
  Source(uid)->SetValue(value);
}

std::string CFrmNumberRange::SourceValue(long uid) const { return Source(uid)->Value(); }

void CFrmNumberRange::EnableMenu(long menu, bool enable) {
  GetForm()->EnableMenu(std::to_string(menu), enable);
}

long CFrmNumberRange::InitNumberRangeObject(int key) {
  CLogBase<CReturnValue<long>> scope("CFrmNumberRange::InitNumberRangeObject", GetLogContext(),
                                     false, 0);
  // Copies and row ids belong to the previous load and go before the new object is made. The
  // emptied rows_ is also what makes FormPrepareData read the ranges again.
  rows_.clear();
  row_ids_.clear();
  ranges_.reset();
  try {
    ranges_ = std::make_unique<CKXNumberRanges>(GetCompany(), key);
  } catch (const _com_error&) {
    // Whatever COM error the constructor raised, the caller gets E_OUTOFMEMORY. ranges_ stays
    // null, and OnItemEvent ignores events while it is.
    scope.LogError("Out of memory: CKXNumberRanges\n");
    return scope.SetReturnValue(E_OUTOFMEMORY);
  }
  return scope.GetReturnValue();
}

long CFrmNumberRange::FormShow(int mode, bool clearOnly) {
  CLogBase<CReturnValue<long>> scope("CFrmNumberRange::FormShow", GetLogContext(), false, 0);
  return scope.SetReturnValue(KXShowFrozen(*this, scope, [&] {
    long result = 0;
    if (clearOnly) {
      // The matrix and row_ids_ are emptied together, since row_ids_ is indexed by matrix row. The
      // copies in rows_ stay.
      matrix_->Clear();
      row_ids_.clear();
    } else if ((result = FormPrepareData()) >= 0) {
      result = FormPutData();
    }
    if (GetForm()->Mode() != mode) GetForm()->SetMode(mode);
    return result;
  }));
}

long CFrmNumberRange::FormPrepareData() {
  // Copies already held may carry unsaved edits, so they are not read again. A caller that wants
  // the stored state goes through InitNumberRangeObject first.
  if (!rows_.empty()) return 0;
  for (HRESULT hr = ranges_->First(); hr == S_OK; hr = ranges_->Next()) {
    auto row = std::make_unique<CKXNumberRangesCntrEx>();
    ranges_->GetData(*row);
    const int id = row->GetID();
    rows_.emplace_back(id, std::move(row));
  }
  return 0;
}

long CFrmNumberRange::FormPutData() {
  key_combo_->Select(std::to_string(key_));
  for (long column : {kColPrefix, kColSuffix})
    matrix_->Columns().Item(std::to_string(column))->SetEditable(key_ == kxRangeMasterData);
  matrix_->Clear();
  row_ids_.clear();
  for (std::size_t position = 0; position < rows_.size(); ++position) {
    const CKXNumberRangesCntrEx& range = *rows_[position].second;
    // A range marked for deletion stays in rows_ for UpdateData but gets neither a matrix row nor
    // an entry in row_ids_. With copies 10, 20 and 30 and 20 deleted, row_ids_ is {10, 30} and
    // matrix row 2 stands for 30.
    if (range.IsDeleted) continue;
    SetSource(kNumSource, std::to_string(position + 1));
    SetSource(kColId, std::to_string(range.GetID()));
    SetSource(kColName, range.GetName());
    SetSource(kColFirst, std::to_string(range.GetFirst()));
    SetSource(kColLast, std::to_string(range.GetLast()));
    SetSource(kColNext, std::to_string(range.GetNext()));
    SetSource(kColPrefix, range.GetPrefix());
    SetSource(kColSuffix, range.GetSuffix());
    matrix_->AddRow(1, -1);
    row_ids_.push_back(range.GetID());
  }
  // The rows were rebuilt, so the menu entries are set again for whatever is selected now.
  FormMatrixChangeSelection();
  return 0;
}

// Loads the whole row into the data sources, replacing what they held. ValidateNumberRange relies
// on this: after the call it reads the row's other cells from the sources. The row must exist in
// the matrix.
std::string CFrmNumberRange::RowIdText(int row) {
  matrix_->GetLineData(row);
  return SourceValue(kColId);
}

// Moves the current record of ranges_ to the id. An id not found there counts as editable.
bool CFrmNumberRange::IsReadOnlyRange(long id) {
  if (ranges_->Goto(id) != S_OK) return false;
  CKXNumberRangesCntr range;
  ranges_->GetData(range);
  return range.GetReadOnly();
}

bool CFrmNumberRange::IsLockedCell(int row, long column) {
  // Rows count from 1, so a click outside the data rows is not locked, and RowIdText is not asked
  // for a row that does not exist.
  if (!IsIntervalColumn(column) || row < 1 || row > matrix_->RowCount()) return false;
  const std::string text = RowIdText(row);
  if (text.empty()) return false;
  const long id = TextToLong(text);
  // The id of a stored range is locked even while the range is unused; the other interval columns
  // are locked only when the range is read-only.
  if (column == kColId && ranges_->Goto(id) == S_OK) return true;
  return IsReadOnlyRange(id);
}

void CFrmNumberRange::FormMatrixChangeSelection() {
  const int row = matrix_->GetNextSelectedRow(0);
  // Outside the master data ranges both entries are off, whatever is selected.
  if (key_ != kxRangeMasterData) {
    EnableMenu(kAddRow, false);
    EnableMenu(kDeleteRow, false);
    return;
  }
  EnableMenu(kAddRow, true);
  // A result below 1 means that no row is selected.
  bool deletable = row >= 1;
  if (deletable) {
    const std::string text = RowIdText(row);
    deletable = text.empty() || !IsReadOnlyRange(TextToLong(text));
  }
  EnableMenu(kDeleteRow, deletable);
}

long CFrmNumberRange::OnMenuEvent(const IMenuEvent& pVal, bool* BubbleEvent) {
  CLogBase<CReturnValue<long>> scope("CFrmNumberRange::OnMenuEvent", GetLogContext(), false, 0);
  *BubbleEvent = true;
  if (!pVal.BeforeAction() || !matrix_) return scope.GetReturnValue();
  return Guarded(scope, {"Error: %s\n", true}, [&] {
    const long menu = TextToLong(pVal.MenuUID());
    if (menu == kAddRow) {
      OnAddRow();
    } else if (menu == kDeleteRow) {
      // FormPutData has already rebuilt the matrix without the row, so the event stops here and
      // the host does not act on the same command.
      OnDeleteRow();
      *BubbleEvent = false;
    }
  });
}

long CFrmNumberRange::OnItemEvent(const IItemEvent& pVal, bool* BubbleEvent) {
  CLogBase<CReturnValue<long>> scope("CFrmNumberRange::OnItemEvent", GetLogContext(), false, 0);
  *BubbleEvent = true;
  if (!matrix_ || !ranges_) return scope.GetReturnValue();
  if (KXKeepTypedChanges(*this, pVal, BubbleEvent)) return scope.GetReturnValue();
  const long item = TextToLong(pVal.ItemUID());
  const bool before = pVal.BeforeAction();
  return Guarded(scope, [&] {
    switch (pVal.EventType()) {
      case et_ITEM_PRESSED:
        if (!before && item == 1) OnOk(BubbleEvent);
        if (!before && item == kMatrix) FormMatrixChangeSelection();
        break;
      case et_GOT_FOCUS:
        if (!before && item == kMatrix) OnMatrixGotFocusEvent(pVal);
        break;
      case et_COMBO_SELECT:
        if (!before && item == kKeyCombo) OnPaneComboKeyEvent(BubbleEvent);
        break;
      case et_CLICK:
        // Only the event before the click can still be cancelled, which keeps the cursor out of a
        // locked cell.
        if (before && item == kMatrix) OnMatrixClickEvent(pVal, BubbleEvent);
        // The host selects the clicked row: the delete-row entry follows it.
        if (!before && item == kMatrix) FormMatrixChangeSelection();
        // One choice can arrive both as a selection and as a click. Whichever comes second finds
        // key_ already equal to the chosen key and does nothing.
        if (!before && item == kKeyCombo) OnPaneComboKeyEvent(BubbleEvent);
        break;
      case et_VALIDATE:
        if (!before && item == kMatrix && ValidateNumberRange(pVal.Row(), pVal.ColUID()) != 0)
          *BubbleEvent = false;
        break;
      default:
        break;
    }
  });
}

// After OK: a failed check or write leaves the form in update mode, so that the next OK checks
// and writes again instead of closing the form.
void CFrmNumberRange::OnOk(bool* BubbleEvent) {
  // Runs first because it moves the last cell edits into the copies and sets the flags that the
  // save goes by.
  if (FormValidate() != 0) {
    GetForm()->SetMode(fm_UPDATE_MODE);
    *BubbleEvent = false;
    return;
  }
  // Asked after the validation, which may set flags, and before UpdateData, which clears them.
  const bool pending = std::any_of(rows_.begin(), rows_.end(), [](const auto& row) {
    return row.second->IsNew || row.second->IsDeleted || row.second->IsChanged;
  });
  if (UpdateData() != 0) {
    GetForm()->SetMode(fm_UPDATE_MODE);
    *BubbleEvent = false;
    return;
  }
  // Drops the copies, so that FormShow reads the ranges back as they are stored.
  InitNumberRangeObject(key_);
  FormShow(fm_OK_MODE, false);
  // With nothing to write the form is only refreshed, without a message of success.
  if (!pending) return;
  const auto key = key_combo_->Selected();
  Services().StatusBarSuccess(GetApplication(), kxmsg::kNumberRangesSaved,
                              key ? key->Description : std::to_string(key_));
}

void CFrmNumberRange::OnMatrixClickEvent(const IItemEvent& pVal, bool* BubbleEvent) {
  if (IsLockedCell(pVal.Row(), TextToLong(pVal.ColUID()))) *BubbleEvent = false;
}

// Focus can reach a locked cell without a click, for example by the Tab key. It is passed on to
// the name column, which is never locked, one row down and from the last row to the first: with
// three rows, row 1 leads to row 2 and row 3 to row 1.
void CFrmNumberRange::OnMatrixGotFocusEvent(const IItemEvent& pVal) {
  const int row = pVal.Row();
  if (!IsLockedCell(row, TextToLong(pVal.ColUID()))) return;
  ClickCell(row >= matrix_->RowCount() ? 1 : row + 1, kColName);
}

// A click by code; the check of the cell it leaves is skipped.
void CFrmNumberRange::ClickCell(int row, long column) {
  try {
    auto cell = matrix_->Columns().Item(std::to_string(column))->Cells(row);
    if (!cell) return;
    // Counted before the click, because the validation that the click sets off may run before
    // Click returns, and ValidateNumberRange has to find the count by then.
    ++clicks_;
    cell->Click();
  } catch (const _com_error&) {
  }
}

void CFrmNumberRange::OnPaneComboKeyEvent(bool* BubbleEvent) {
  const int key = TextToLong(key_combo_->Value());
  if (key == key_) return;
  // On Cancel the combo goes back to the old key, so that it does not name a type other than the
  // one in the matrix; the edits stay.
  if (GetForm()->Mode() == fm_UPDATE_MODE &&
      !KXConfirmOkCancel(GetApplication(), kxmsg::kChangesWillDeleteData)) {
    key_combo_->Select(std::to_string(key_));
    *BubbleEvent = false;
    return;
  }
  key_ = key;
  InitNumberRangeObject(key_);
  FormShow(fm_OK_MODE, false);
}

void CFrmNumberRange::OnAddRow() {
  // The new matrix row takes its cells from the sources, so these are emptied first; otherwise it
  // would repeat the row loaded last.
  SetSource(kNumSource, std::to_string(matrix_->RowCount() + 1));
  for (long uid : {kColId, kColName, kColFirst, kColLast, kColNext, kColPrefix, kColSuffix})
    SetSource(uid, "");
  matrix_->AddRow(1, -1);
  // The 0 keeps row_ids_ in step with the matrix. The row gets a copy in rows_ only when
  // ValidateNumberRange first finds an id in it.
  row_ids_.push_back(0);
  GetForm()->SetMode(fm_UPDATE_MODE);
  ClickCell(matrix_->RowCount(), kColId);
}

void CFrmNumberRange::OnDeleteRow() {
  const int row = matrix_->GetNextSelectedRow(0);
  if (row < 1) return;
  const std::string text = RowIdText(row);
  if (text.empty()) return;
  const int id = TextToLong(text);
  // A new range was never stored, so its copy is simply dropped. A stored one must stay, flagged,
  // for UpdateData to delete it at OK. A range in use is left as it is.
  if (CKXNumberRangesCntrEx* range = FindRow(id); range && !range->GetReadOnly()) {
    if (range->IsNew)
      EraseRow(id);
    else
      range->IsDeleted = true;
  }
  FormPutData();
  GetForm()->SetMode(fm_UPDATE_MODE);
}

// The copy belongs to rows_. Its address survives the adding of rows, but EraseRow and
// InitNumberRangeObject destroy it, so the pointer must not be kept across them.
CKXNumberRangesCntrEx* CFrmNumberRange::FindRow(int id) {
  for (auto& [rowId, range] : rows_)
    if (rowId == id) return range.get();
  return nullptr;
}

void CFrmNumberRange::EraseRow(int id) {
  rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                             [id](const auto& entry) { return entry.first == id; }),
              rows_.end());
}

long CFrmNumberRange::FormValidate() {
  CLogBase<CReturnValue<long>> scope("CFrmNumberRange::FormValidate", GetLogContext(), false, 0);
  // A skip left over from ClickCell would let the first row pass unchecked.
  clicks_ = 0;
  try {
    // Stops at the first bad row, so that its message is not replaced by that of a later one.
    for (int row = 1; row <= matrix_->RowCount(); ++row)
      if (scope.SetReturnValue(ValidateNumberRange(row, "")) != 0) break;
  } catch (const _com_error&) {
    scope.LogError("Exception caught!");
    Services().StatusBarError(GetApplication(), kxmsg::kUnknownError);
    scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

// The row object the row stands for; null when another row shows the id. A row whose id the
// user changed: a stored range keeps its id (the cell shows it again); a new range that was
// checked under another id is dropped.
CKXNumberRangesCntrEx* CFrmNumberRange::RowForId(int row, int id) {
  // Grown before the reference below is taken, since a resize could move the elements. EraseRow
  // touches only rows_, so the reference stays good through it.
  if (row_ids_.size() < static_cast<std::size_t>(row)) row_ids_.resize(row, 0);
  int& shown = row_ids_[row - 1];
  // If a new range was checked as 5 and the cell now says 6, the copy for 5 is erased and one for
  // 6 is made below. If 5 is a stored range, the cell is set back to 5 and its copy is returned.
  if (shown != 0 && shown != id) {
    CKXNumberRangesCntrEx* previous = FindRow(shown);
    if (previous && !previous->IsNew) {
      SetSource(kColId, std::to_string(shown));
      matrix_->SetLineData(row);
      return previous;
    }
    EraseRow(shown);
  }
  // The row itself is left out of the comparison, or every second check of an unchanged row would
  // report a duplicate.
  for (std::size_t other = 0; other < row_ids_.size(); ++other)
    if (other != static_cast<std::size_t>(row - 1) && row_ids_[other] == id) return nullptr;
  shown = id;
  if (CKXNumberRangesCntrEx* range = FindRow(id)) return range;
  auto range = std::make_unique<CKXNumberRangesCntrEx>();
  range->SetKey(key_);
  range->SetID(id);
  range->IsNew = true;
  rows_.emplace_back(id, std::move(range));
  return rows_.back().second.get();
}

long CFrmNumberRange::ValidateNumberRange(int row, const std::string& column) {
  CLogBase<CReturnValue<long>> scope("CFrmNumberRange::ValidateNumberRange", GetLogContext(), false,
                                     0);
  // Uses up the skip set by ClickCell: one validation passes unchecked and the next one runs in
  // full.
  if (clicks_ >= 1) {
    clicks_ = 0;
    return scope.GetReturnValue();
  }
  if (row < 1 || row > matrix_->RowCount()) return scope.GetReturnValue();
  const std::string idText = RowIdText(row);
  if (idText.empty()) {
    scope.LogError("No range ID!\n");
    Services().StatusBarError(GetApplication(), kxmsg::kSpecifyNumberRangeName);
    return scope.SetReturnValue(E_FAIL);
  }
  const int id = TextToLong(idText);
  CKXNumberRangesCntrEx* shownRange = RowForId(row, id);
  if (shownRange == nullptr) {
    scope.LogError("Range ID %d is shown twice!\n", id);
    Services().StatusBarError(GetApplication(), kxmsg::kNumberRangeExists, id);
    return scope.SetReturnValue(E_FAIL);
  }
  CKXNumberRangesCntrEx& range = *shownRange;
  if (Checks(column, kColName)) {
    const std::string name = SourceValue(kColName);
    if (name.empty()) {
      scope.LogError("No range name!\n");
      Services().StatusBarError(GetApplication(), kxmsg::kSpecifyNumberRangeName);
      return scope.SetReturnValue(E_FAIL);
    }
    if (name != range.GetName()) {
      range.SetName(name);
      range.IsChanged = true;
    }
  }
  // A range in use skips the interval check, so its copy keeps the old values.
  if (!range.GetReadOnly() && !CheckInterval(scope, range, column))
    return scope.SetReturnValue(E_FAIL);
  // The row is written back from the copy. This shows a restarted next number and undoes what was
  // typed into the interval of a range in use.
  SetSource(kColFirst, std::to_string(range.GetFirst()));
  SetSource(kColLast, std::to_string(range.GetLast()));
  SetSource(kColNext, std::to_string(range.GetNext()));
  SetSource(kColPrefix, range.GetPrefix());
  SetSource(kColSuffix, range.GetSuffix());
  matrix_->SetLineData(row);
  return scope.GetReturnValue();
}

// The interval, prefix and suffix of the row's sources: every check runs (the last message
// stays on the status bar); when all pass, a change restarts the range at its first number.
bool CFrmNumberRange::CheckInterval(const CLogScope& scope, CKXNumberRangesCntrEx& range,
                                    const std::string& column) {
  const std::string prefix = SourceValue(kColPrefix);
  const std::string suffix = SourceValue(kColSuffix);
  const long first = TextToLong(SourceValue(kColFirst));
  const long last = TextToLong(SourceValue(kColLast));
  bool ok = true;
  auto outOfRange = [](long number) { return number < 1 || number > kMaxNumber; };
  // The limits belong to the range: 1 and 999999999 pass, 0 and 1000000000 do not.
  if (Checks(column, kColFirst) && outOfRange(first)) {
    Services().StatusBarError(GetApplication(), kxmsg::kNumberOutsideValidRange);
    ok = false;
  }
  if (Checks(column, kColLast) && outOfRange(last)) {
    Services().StatusBarError(GetApplication(), kxmsg::kNumberOutsideValidRange);
    ok = false;
  }
  // The order is judged only when the last number or the whole row is checked, so leaving the
  // first number while the last is still to be typed is not refused for it. 100 to 100 fails, 100
  // to 101 passes.
  if (Checks(column, kColLast) && first >= last) {
    scope.LogError("First >= Last!\n");
    Services().StatusBarError(GetApplication(), kxmsg::kLastNumberNotAboveFirst);
    ok = false;
  }
  // Overlap and length are checked whichever column was left, since the prefix and suffix count in
  // both.
  if (ranges_->CheckOverlap(range.GetID(), first, last, prefix, suffix)) {
    scope.LogError("Overlap!\n");
    Services().StatusBarError(GetApplication(), kxmsg::kNumberOverlapsRange);
    ok = false;
  }
  if (CKXNumberRanges::GetNumberLength(last, prefix, suffix) > kMaxLength) {
    scope.LogError("Number range too long!\n");
    Services().StatusBarError(GetApplication(), kxmsg::kAssetNumberTooLong, kMaxLength);
    ok = false;
  }
  if (!ok) return false;
  // Only a real difference touches the copy, because every change also resets the next number. If
  // 100 to 199 becomes 100 to 299, the next number is 100 again; an untouched range keeps its next
  // number and stays out of the save.
  if (first != range.GetFirst() || last != range.GetLast() || prefix != range.GetPrefix() ||
      suffix != range.GetSuffix()) {
    range.SetFirst(first);
    range.SetLast(last);
    range.SetNext(first);
    range.SetPrefix(prefix);
    range.SetSuffix(suffix);
    range.IsChanged = true;
  }
  return true;
}

// Every pending range is written in one transaction: a failure, of a range's write or of the
// commit, leaves none of them stored, says which range failed, and keeps every row pending for
// the next OK.
long CFrmNumberRange::UpdateData() {
  CLogBase<CReturnValue<long>> scope("CFrmNumberRange::UpdateData", GetLogContext(), false, 0);
  int failedId = 0;
  long failure = 0;
  const HRESULT written = KXWriteInTransaction(*ranges_, scope, [&]() -> HRESULT {
    for (const auto& row : rows_) {
      CKXNumberRangesCntrEx& range = *row.second;
      failedId = range.GetID();
      HRESULT hr = S_OK;
      // The order of the tests matters: a new range is usually flagged as changed too and must be
      // added, not updated, and a changed range that was then deleted needs no update first.
      if (range.IsNew) {
        scope.LogInfo("Range %d: Add.", failedId);
        ranges_->SetData(range);
        hr = ranges_->Add();
        failure = kxmsg::kFailedToStoreNumberRange;
      } else if (range.IsDeleted) {
        scope.LogInfo("Range %d: Delete.", failedId);
        ranges_->SetData(range);
        hr = ranges_->Delete();
        failure = kxmsg::kFailedToDeleteNumberRange;
      } else if (range.IsChanged) {
        scope.LogInfo("Range %d: Update.", failedId);
        ranges_->SetData(range);
        hr = ranges_->Update();
        failure = kxmsg::kFailedToUpdateNumberRange;
      } else {
        scope.LogInfo("Range %d: No changes.", failedId);
      }
      // Ends the loop with failedId and failure still naming this range, for the message below.
      if (FAILED(hr)) return hr;
    }
    // Every write went through, so an error from here on is not the fault of the last range. The 0
    // makes the code below look for the first pending range, as it does when the work never
    // started.
    failure = 0;
    return S_OK;
  });
  if (FAILED(written)) {
    // A refused start or commit names the first range the save had to write.
    if (failure == 0) failedId = FirstPendingRange(failure);
    Services().StatusBarWriteError(GetApplication(), GetCompany(), failure, failedId);
    return scope.SetReturnValue(written);
  }
  // Flags are cleared only here, after success; clearing them inside the loop would lose pending
  // changes when a later range fails.
  MarkRangesStored();
  return scope.GetReturnValue();
}

int CFrmNumberRange::FirstPendingRange(long& failure) const {
  for (const auto& row : rows_) {
    const CKXNumberRangesCntrEx& range = *row.second;
    // Tests the flags in the same order as UpdateData, so the message names the kind of write that
    // would have been tried.
    failure = range.IsNew       ? kxmsg::kFailedToStoreNumberRange
              : range.IsDeleted ? kxmsg::kFailedToDeleteNumberRange
              : range.IsChanged ? kxmsg::kFailedToUpdateNumberRange
                                : 0;
    if (failure != 0) return range.GetID();
  }
  // With no range pending, the message falls back to a failed update and carries key_ in place of
  // a range id.
  failure = kxmsg::kFailedToUpdateNumberRange;
  return key_;
}

void CFrmNumberRange::MarkRangesStored() {
  rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                             [](const auto& row) {
                               return row.second->IsDeleted && !row.second->IsNew;
                             }),
              rows_.end());
  // Without this, a further save of the same copies would add the new ranges a second time.
  for (auto& row : rows_) row.second->IsNew = row.second->IsChanged = false;
}
