/*
 * Drives a document form between host events and a CKXDocument. Item and menu events come in
 * through OnItemEvent and OnMenuEvent, are sorted by item, event type and form mode, and change
 * the document or its lines; a refresh then copies the document back into the form. Choose lists
 * work in two halves: OnChooseFromList remembers the target cell and opens the list, and put_Key
 * later receives the picked key. Many steps act on the currently selected document line, so a line
 * has to be selected before it is read or changed.
 */
#include "addon/shell/step_document_form.h"

#include <iterator>

#include "addon/base/common.h"
#include "addon/documents/document.h"
#include "addon/forms/config_form_support.h"
#include "addon/shell/document_form_support.h"
#include "addon/forms/event_descriptions.h"
#include "addon/forms/form_sources.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/data_sources.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "host/ui/ui_enums.h"
#include "platform/com_error.h"

namespace {

constexpr long kOkButton = 1;
constexpr long kAssetList = 1, kDocumentList = 4;

}  // namespace

// The document is not made here but in OnCreateForm, because MakeDocument is supplied by the
// derived form and can't be reached while the base is being constructed.
CKXStepDocumentForm::CKXStepDocumentForm(IKXFormServices* services, std::string className,
                                         const KXStepFormItems& items)
    : CKXForm(services), class_name_(std::move(className)), items_(items) {}

CKXStepDocumentForm::~CKXStepDocumentForm() = default;

// AppendXMLMap calls this twice, around the form's own entries: the first call adds the buttons,
// the second the menus and then the closing entry. Nothing may be appended after that second call,
// since the closing entry has to stay last.
void CKXStepDocumentForm::AppendFrameEntries(bool first) {
  static const XMLMAP kButtons[] = {{"KX_ITM_BT_OK", 1, ""}, {"KX_ITM_BT_CANCEL", 2, ""}};
  static const XMLMAP kRecordMenus[] = {{"MEN_ADD_ITEM", 1282, ""}, {"MEN_FIND_ITEM", 1281, ""}};
  if (first) {
    m_XMLMap.insert(m_XMLMap.end(), std::begin(kButtons), std::end(kButtons));
    return;
  }
  KXAppendDocumentMenus(m_XMLMap);
  m_XMLMap.insert(m_XMLMap.end(), std::begin(kRecordMenus), std::end(kRecordMenus));
  m_XMLMap.push_back(XmlMapEnd());
}

long CKXStepDocumentForm::InitFormResource() {
  SetFormResource(items_.formCode, items_.formResource, "KX");
  return 0;
}

// Needs an existing document. OnInitForm, OnItemEvent, OnMenuEvent and put_Key return early while
// document_ is null, so code reached through them can use the lines directly.
CKXDocument_Lines& CKXStepDocumentForm::Lines() const { return *document_->GetLines(); }

long CKXStepDocumentForm::CurrentMode() const { return GetForm()->Mode(); }

void CKXStepDocumentForm::Put(long item, const std::string& value) const {
  KXUserSource(*this, item)->SetValue(value);
}

std::string CKXStepDocumentForm::SourceValue(long item) const {
  return KXUserSource(*this, item)->Value();
}

std::string CKXStepDocumentForm::StringFromMoney(const CNQCurrency& amount, int precision) const {
  return KXMoneyText(*this, amount, precision, Scope("StringFromMoney"));
}

bool CKXStepDocumentForm::ParseAmount(const std::string& text, CNQCurrency& amount) const {
  return KXParseTypedAmount(*GetCompany(), text, 1, amount);
}

bool CKXStepDocumentForm::ReadTypedAmount(long column, const std::string& text,
                                          CNQCurrency& amount) const {
  return KXReadTypedAmount(*this, items_.matrix, column, text, amount);
}

// Leaves date untouched when the text is refused, so a caller must look at the result before using
// it.
bool CKXStepDocumentForm::ParseDate(const std::string& text, double& date) const {
  CNQDateTime parsed;
  if (!parsed.SetDate(text, GetCompany())) return false;
  date = parsed.GetOleDate();
  return true;
}

bool CKXStepDocumentForm::FieldText(long item, long row, std::string& text) const {
  if (row > 0) {
    Lines().SelectLine(static_cast<int>(row - 1));
    text = KXCellText(*this, items_.matrix, item, row);
    return true;
  }
  auto edit = GetFormItem(item)->AsEditText();
  if (!edit) return false;
  text = edit->Value();
  return true;
}

std::string CKXStepDocumentForm::SelectedInCell(long column, long row) const {
  std::string value;
  KXSelectedInCell(*this, items_.matrix, column, row, value);
  return value;
}

// --- opening -----------------------------------------------------------------------------

long CKXStepDocumentForm::OnCreateForm(CNQAddOnXMLForm*) {
  const std::string name = Scope("OnCreateForm");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  KXMakeFormDocument(*this, scope, [&] { document_ = MakeDocument(); });
  return scope.GetReturnValue();
}

long CKXStepDocumentForm::OnInitForm() {
  const std::string name = Scope("OnInitForm");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // Without a document there is nothing to show, so opening ends before any code that would
  // dereference it.
  if (!document_) return scope.SetReturnValue(E_OUTOFMEMORY);
  KXCatchHostError(scope, [&] {
    // The order matters: the combo lists are filled before FormShow puts values into their fields,
    // and the plain title is saved before the refresh, which passes it to KXShowCancelledState.
    ResetChoices();
    CurrCOAddValidValues();
    InitCombos();
    initial_title_ = GetForm()->Title();
    scope.SetReturnValue(FormShow(QELtvuiCOM::fm_ADD_MODE, true));
  });
  return scope.GetReturnValue();
}

void CKXStepDocumentForm::CurrCOAddValidValues() {
  KXAddCurrencies(*this, items_.currency, document_->GetCurrencies());
}

// --- refresh -----------------------------------------------------------------------------

long CKXStepDocumentForm::FormPrepareData() {
  const std::string name = Scope("FormPrepareData");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // Copied from the document at each refresh; the cancel menu and the OK button in update mode
  // work with this copy, so a change of the document's state needs a refresh to reach them.
  cancelled_ = document_->IsCanceled();
  KXShowCancelledState(*this, cancelled_, initial_title_);
  return 0;
}

long CKXStepDocumentForm::FormPutData(long mode) {
  const std::string name = Scope("FormPutData");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // Any mode other than -1 and 0 leaves the fields as they are, so values changed only in the
  // document do not show up this way.
  if (mode != -1 && mode != 0) {
    GetForm()->Update();
    return 0;
  }
  CKXFrozenForm frozen(*this);
  PutHeader();
  PutMatrix();
  if (mode == -1) ResetChoices();
  return 0;
}

void CKXStepDocumentForm::PutHeader() {
  const auto date = [this](double value) {
    // A date of 0 means that none is set and is shown as an empty field.
    return value == 0 ? std::string() : StringFromDate(CNQDateTime(value));
  };
  Put(items_.docType, GetDocType());
  Put(items_.docNo, document_->GetDocNum());
  Put(items_.docDate, date(document_->GetDocumentDate()));
  Put(items_.postDate, date(document_->GetPostingDate()));
  Put(items_.period, document_->GetPeriodText());
  Put(items_.currency, document_->GetDocCurrency());
  Put(items_.desc, document_->GetPostDesc());
  Put(items_.journal, document_->GetGLDocNum());
  Put(items_.total, StringFromMoney(Lines().GetTotalGross(), 1));
}

// Rebuilds the whole matrix from the document. Each pass fills the user sources with one line and
// then appends a row that takes its values from them, so PutLine has to run before AddRow. The
// loop leaves the last line selected; a caller that needs another line afterwards must note its
// index first, as put_Key does.
void CKXStepDocumentForm::PutMatrix() {
  auto matrix = GetFormItem(items_.matrix)->AsMatrix();
  matrix->Clear();
  CKXDocument_Lines& lines = Lines();
  lines.Log();
  for (int index = 0; index < lines.GetLineCount(); ++index) {
    lines.SelectLine(index);
    // The shown number comes from the position, not from the line: after a deletion the next
    // refresh numbers the rest 1, 2, 3 without gaps.
    Put(items_.seq, std::to_string(index + 1));
    Put(items_.code, lines.GetCode());
    Put(items_.name, lines.GetName());
    Put(items_.remark, lines.GetRemark());
    PutLine();
    matrix->AddRow(1, -1);
  }
}

// The cleared document's title is the plain one again (also after a cancelled document).
void CKXStepDocumentForm::FormClear() {
  document_->Clear();
  FormPrepareData();
  FormPutData(-1);
}

// With clear set, the document itself is emptied before it is shown, so unsaved entries are lost;
// without it the form is only brought in line with the document.
long CKXStepDocumentForm::FormShow(bool clear) {
  if (clear) {
    FormClear();
    return 0;
  }
  FormPrepareData();
  return FormPutData(0);
}

// The mode first: the refresh then disables the cancel menu of a cancelled document, which the
// switch to OK mode enables.
long CKXStepDocumentForm::FormShow(long mode, bool clear) {
  SwitchFormMode(mode);
  return FormShow(clear);
}

long CKXStepDocumentForm::FormValidate() {
  const std::string name = Scope("FormValidate");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // Tests the field in the form, ahead of the document's own rules. Any result other than 0 makes
  // OnOkButton stop the host's action.
  if (SourceValue(items_.docDate).empty()) {
    Services().StatusBarError(GetApplication(), items_.missingDateMessage);
    return scope.SetReturnValue(1);
  }
  return scope.SetReturnValue(document_->Validate());
}

// --- modes -------------------------------------------------------------------------------

// The currency follows the document's lines; the user never picks it.
long CKXStepDocumentForm::SwitchFormMode(long mode) {
  const std::string name = Scope("SwitchFormMode");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // The frame's own header fields come first, then those the derived form adds;
  // KXApplyDocumentFormMode gets both as one list, next to the matrix columns from
  // EditableColumns.
  std::vector<long> header = {items_.docType, items_.docDate, items_.postDate, items_.desc};
  for (long item : ExtraHeaderItems()) header.push_back(item);
  KXApplyDocumentFormMode(*this, mode,
                          {items_.docNo, items_.docDate, items_.matrix, header, EditableColumns()});
  // Has to follow KXApplyDocumentFormMode, so that the field ends up disabled whatever the mode
  // has enabled.
  GetFormItem(items_.currency)->SetEnabled(false);
  return 0;
}

// --- events ------------------------------------------------------------------------------

long CKXStepDocumentForm::OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) {
  const std::string name = Scope("OnItemEvent");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  if (BubbleEvent) *BubbleEvent = true;
  // While a child form such as a choose list is open, events of this form are swallowed, so the
  // document and the remembered target cell can't change underneath it. put_Key lifts the block.
  if (IsChildFormActive()) {
    if (BubbleEvent) *BubbleEvent = false;
    return 0;
  }
  const long item = KXItemNumber(pVal.ItemUID());
  const long column = KXItemNumber(pVal.ColUID());
  scope.LogDbg2("%s\n", DescribeItemEvent(pVal.FormUID(), pVal.ItemUID(), pVal.EventType(),
                                          pVal.BeforeAction(), pVal.FormMode(), pVal.Row(),
                                          pVal.ColUID(), pVal.InnerEvent()));
  if (!document_) return 0;
  // The handlers below write through their pointer without a test, so they get this local flag;
  // the host's own pointer may be null and is set only at the end.
  bool bubble = true;
  const bool ran = KXCatchHostError(
      scope, [&] { scope.SetReturnValue(DispatchItemEvent(pVal, item, column, &bubble)); });
  // A host error also stops the host's action.
  if (!ran) bubble = false;
  if (BubbleEvent) *BubbleEvent = bubble;
  return scope.GetReturnValue();
}

long CKXStepDocumentForm::DispatchItemEvent(const QELtvuiCOM::IItemEvent& pVal, long item,
                                            long column, bool* BubbleEvent) {
  const long row = pVal.Row();
  // Selects the line under the event before any handler runs. Rows outside the document's lines,
  // such as row 0, leave the selection as it was.
  if (item == items_.matrix && row >= 1 && row <= Lines().GetLineCount())
    Lines().SelectLine(static_cast<int>(row - 1));
  const auto type = pVal.EventType();
  const bool before = pVal.BeforeAction();
  // The order of these tests decides who gets an event: key presses before the action and the OK
  // button are settled here and do not reach DispatchFormEvent, while whatever matches no test
  // goes to the derived form.
  if (type == QELtvuiCOM::et_KEY_DOWN && before)
    return OnKeyDown(pVal, item, column, BubbleEvent);
  if (item == kOkButton && type == QELtvuiCOM::et_ITEM_PRESSED)
    return OnOkButton(pVal, BubbleEvent);
  if (!before && type == QELtvuiCOM::et_MATRIX_LINK_PRESSED && item == items_.matrix)
    return OnLinkedButtonPressed(column, row);
  if (!before && type == QELtvuiCOM::et_COMBO_SELECT &&
      (item == items_.currency || item == items_.docType))
    return OnValidateComboBox(item, 0);
  return DispatchFormEvent(pVal, item, column, BubbleEvent);
}

// TAB and ENTER open the asset list in an asset column and the document list in the document
// number; in the currency and the two date fields they move the cursor along a fixed path. Other
// keys are left to the host, except in the document number in OK mode.
long CKXStepDocumentForm::OnKeyDown(const QELtvuiCOM::IItemEvent& pVal, long item, long column,
                                    bool* BubbleEvent) {
  const bool tabOrEnter = KXIsTabOrEnter(pVal);
  if (item == items_.matrix) {
    if (tabOrEnter && IsAssetColumn(column))
      return OnChooseFromList(column, pVal.Row(), true, nullptr);
    return 0;
  }
  if (item == items_.docNo) {
    if (tabOrEnter) return OnChooseFromList(item, 0, true, nullptr);
    // In OK mode the number identifies the document on display, so typing over it is stopped.
    if (CurrentMode() == QELtvuiCOM::fm_OK_MODE) *BubbleEvent = false;
    return 0;
  }
  if (!tabOrEnter) return 0;
  // The host's own handling of the key is stopped for these three fields because the cursor is
  // moved here instead.
  if (item != items_.currency && item != items_.docDate && item != items_.postDate) return 0;
  *BubbleEvent = false;
  // Enter in a date field is a TAB, whose own event moves the cursor on.
  if (item != items_.currency && pVal.CharPressed() == kKXKeyEnter) {
    GetApplication()->SendKeys("{TAB}");
    return 0;
  }
  if (item == items_.docDate) return SetItemFocus(items_.postDate);
  // Reached from the posting date and the currency. The line count is also the row number of the
  // last line: with 4 lines the cursor lands in row 4.
  return SetItemFocus(items_.matrix, items_.code, Lines().GetLineCount());
}

// Adding takes both phases of the click: validation before the host acts, where a refusal stops
// it, and posting afterwards. Update mode is finished in the first phase and find mode in the
// second. In each case the host's own action is held back, because the document does the storing
// and loading.
long CKXStepDocumentForm::OnOkButton(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) {
  const long mode = CurrentMode();
  const bool before = pVal.BeforeAction();
  if (mode == QELtvuiCOM::fm_ADD_MODE && before) {
    if (FormValidate() != 0) *BubbleEvent = false;
    return 0;
  }
  if (mode == QELtvuiCOM::fm_UPDATE_MODE && before) {
    *BubbleEvent = false;
    // Update mode is entered through the cancel menu, whose refresh has already put the new state
    // into cancelled_; for an active document this therefore calls Cancel(true). If it fails, the
    // form stays in update mode.
    if (document_->Cancel(cancelled_) == 0) FormShow(QELtvuiCOM::fm_OK_MODE, false);
    return 0;
  }
  if (before) return 0;
  if (mode == QELtvuiCOM::fm_ADD_MODE) {
    *BubbleEvent = false;
    // A declined confirmation or a failed Add leaves the document and the form as they are, so the
    // user can correct the entries and try again.
    if (!ConfirmAdd() || document_->Add() != 0) return 0;
    // Read before the document is cleared, because the success message still needs it.
    const std::string number = document_->GetDocNum();
    document_->Clear();
    FormShow(true);
    Services().StatusBarSuccess(GetApplication(), items_.successMessage, number);
    return 0;
  }
  if (mode == QELtvuiCOM::fm_FIND_MODE) {
    *BubbleEvent = false;
    std::string number;
    FieldText(items_.docNo, 0, number);
    // When no document is found the form remains in find mode with the typed number.
    if (document_->GetByKey(number) == 0) {
      SwitchFormMode(QELtvuiCOM::fm_OK_MODE);
      FormShow(false);
    }
  }
  return 0;
}

// The derived form passes the header fields it wants checked; an item outside that list is
// accepted unchecked. The document number is handled apart, and its result does not hold back the
// host.
long CKXStepDocumentForm::ValidateHeaderAfter(const QELtvuiCOM::IItemEvent& pVal, long item,
                                              const std::vector<long>& fields,
                                              bool* BubbleEvent) {
  if (item == items_.docNo) {
    if (!(pVal.InnerEvent() && CurrentMode() == QELtvuiCOM::fm_FIND_MODE))
      OnValidateEditText(item, 0);
    return 0;
  }
  for (long field : fields) {
    if (item != field) continue;
    const long result = OnValidateEditText(item, 0);
    if (result != 0) *BubbleEvent = false;
    return result;
  }
  return 0;
}

long CKXStepDocumentForm::OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) {
  const std::string name = Scope("OnMenuEvent");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // KXOpenMenuEvent returns -1 when nothing is left to do here. Of the remaining events only the
  // phase before the host's action is handled.
  const long menu = KXOpenMenuEvent(*this, scope, pVal, BubbleEvent);
  if (menu == -1) return 0;
  if (!pVal.BeforeAction() || !document_) return 0;
  KXCatchHostError(scope, [&] {
    const long bubble = OnMenu(menu);
    if (BubbleEvent) *BubbleEvent = bubble != 0;
  });
  return scope.GetReturnValue();
}

// The menus handled before the host acts; 1 lets the host go on.
long CKXStepDocumentForm::OnMenu(long menu) {
  switch (menu) {
    // The document number is dropped as well as the contents, because the refresh copies it into
    // the field the user is about to search by.
    case kKXMenuFind:
      SwitchFormMode(QELtvuiCOM::fm_FIND_MODE);
      document_->Clear();
      document_->ClearDocNum();
      FormShow(true);
      return 0;
    case kKXMenuAdd:
      SwitchFormMode(QELtvuiCOM::fm_ADD_MODE);
      document_->Clear();
      FormShow(true);
      return 0;
    case kKXMenuCancel:
      // Only flips the state in the document and enters update mode; nothing is stored until the
      // user presses OK. For an active document cancelled_ is false, so SetCanceled(true) is
      // called, and the refresh then sets cancelled_ to true. The same menu reverses this for a
      // cancelled document.
      if (!KXAskUser(*this, KXFormText(kKXQuestionCancel, document_->GetGLDocNum()))) return 0;
      document_->SetCanceled(!cancelled_);
      FormShow(QELtvuiCOM::fm_UPDATE_MODE, false);
      return 1;
    case kKXMenuNext:
    case kKXMenuPrevious:
    case kKXMenuFirst:
    case kKXMenuLast:
      // The switch comes before the refresh, so that the menu state the refresh sets for a
      // cancelled document is not undone by the mode change.
      SwitchFormMode(QELtvuiCOM::fm_OK_MODE);
      KXMoveDocument(*document_, menu);
      FormShow(false);
      return 0;
    case kKXMenuInsertRow:
      // The document keeps an empty line at the end for the next asset.
      return 0;
    case kKXMenuDeleteRow:
      // Delete takes no index and works on the selected line. The refresh rebuilds the matrix, so
      // the host is told not to remove a row itself.
      Lines().Delete();
      FormShow(false);
      return 0;
    default:
      return 1;
  }
}

// --- choose lists ------------------------------------------------------------------------

long CKXStepDocumentForm::OnChooseFromList(long item, long row, bool fromKey,
                                           const std::string* typed) {
  const std::string name = Scope("OnChooseFromList");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  std::string text;
  if (typed) {
    text = *typed;
  } else {
    FieldText(item, row, text);
  }
  // TAB or ENTER in an empty field should still open the list; the star keeps the test for empty
  // text below from ending the call.
  if (fromKey && text.empty()) text = "*";
  // The pick arrives later through put_Key, which has only these two members to tell where it
  // belongs.
  target_item_ = item;
  target_row_ = row;
  const bool assetColumn = IsAssetColumn(item);
  if (assetColumn) {
    if (text == LineValue(item)) return 0;
    ClearLineValue(item);
  }
  // An emptied asset cell needs no list: the asset has been cleared above, and the refresh shows
  // the line without it.
  if (text.empty()) return scope.SetReturnValue(FormPutData(0));
  const long kind = assetColumn ? kAssetList : kDocumentList;
  const long caption = assetColumn ? items_.listAssets : items_.listDocuments;
  std::string sql;
  const long built = ListSQL(kind, item, text, sql);
  if (built != 0) return scope.SetReturnValue(built);
  const bool buttons = assetColumn && AssetListButtons(item);
  return scope.SetReturnValue(KXOpenChooseList(*this, caption, sql, buttons, text));
}

// Takes the key picked in a list and puts it where OnChooseFromList was called from. An empty key
// changes nothing in the document, but the form is still refreshed where the mode calls for it and
// the cursor goes back to the field.
long CKXStepDocumentForm::put_Key(const std::string& key) {
  const std::string name = Scope("put_Key");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  SetChildFormActive(false);
  const long item = target_item_;
  long focusRow = target_row_;
  // Resetting the target makes each opened list count once; a further call without a new list ends
  // at the next test.
  target_item_ = target_row_ = -1;
  if (!document_ || item == -1) return 0;
  const long mode = CurrentMode();
  long result = 0;
  if (IsAssetColumn(item)) {
    if (!key.empty()) {
      result = SetLineKey(item, key);
      // Taken before a line is added and before the refresh, which walks through the lines and
      // moves the selection. Line index 2 gives row 3.
      focusRow = Lines().GetCurrentIndex() + 1;
      if (mode == QELtvuiCOM::fm_ADD_MODE) Lines().Add();
    }
  } else if (item == items_.docNo && mode == QELtvuiCOM::fm_FIND_MODE && !key.empty()) {
    Put(items_.docNo, key);
  }
  // In find mode the picked number exists only in the form; a refresh would overwrite it with the
  // number of the cleared document.
  if (!(result == 0 && mode == QELtvuiCOM::fm_FIND_MODE)) FormShow(false);
  if (focusRow < 1) {
    SetItemFocus(item);
  } else {
    SetItemFocus(items_.matrix, item, focusRow);
  }
  return scope.SetReturnValue(result);
}

long CKXStepDocumentForm::OnLinkedButtonPressed(long column, long) {
  const std::string name = Scope("OnLinkedButtonPressed");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  const std::string asset = LinkedAsset(column);
  if (!asset.empty()) KXOpenAssetMasterData(*this, asset, scope);
  return 0;
}

// --- values from the form ----------------------------------------------------------------

long CKXStepDocumentForm::OnValidateComboBox(long item, long row) {
  const std::string name = Scope("OnValidateComboBox");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  if (row > 0) {
    Lines().SelectLine(static_cast<int>(row - 1));
    return scope.SetReturnValue(ValidateLineCombo(item, row, SelectedInCell(item, row)));
  }
  auto entry = GetFormItem(item)->AsComboBox()->Selected();
  if (!entry) return 0;
  if (item == items_.currency) {
    if (entry->Value != document_->GetDocCurrency()) document_->SetLinesCurrency(entry->Value);
  } else if (item == items_.docType && entry->Value != GetDocType()) {
    SetDocType(entry->Value);
    // The refresh brings the fields in line with whatever the new document type has changed in the
    // document.
    FormPutData(0);
  }
  return 0;
}

long CKXStepDocumentForm::ValidatePostingDate(const std::string& text) {
  bool changed = false;
  const long taken = KXTakeTypedPostingDate(*this, *document_, text, changed);
  if (changed) FormPutData(0);
  return taken;
}

// Moves a typed value into the document. The tests on row come first, so the header branches below
// see only row 0. Asset columns and the document number go through OnChooseFromList, the remark
// and the description are taken as typed, and the dates can be refused with a result other than 0.
long CKXStepDocumentForm::OnValidateEditText(long item, long row) {
  const std::string name = Scope("OnValidateEditText");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  std::string text;
  if (!FieldText(item, row, text)) return 0;
  if (row > 0 && IsAssetColumn(item)) {
    OnChooseFromList(item, row, false, &text);
  } else if (row > 0 && item == items_.remark) {
    if (text != Lines().GetRemark()) Lines().SetRemark(text);
  } else if (row > 0) {
    scope.SetReturnValue(ValidateLineEdit(item, row, text));
  } else if (item == items_.desc) {
    document_->SetPostDesc(text);
  } else if (item == items_.docNo) {
    // The number serves as a search text in find mode only; in other modes leaving the field has
    // no effect.
    if (CurrentMode() == QELtvuiCOM::fm_FIND_MODE) OnChooseFromList(item, 0, false, &text);
  } else if (item == items_.docDate) {
    if (!text.empty()) {
      scope.SetReturnValue(ValidateDocumentDate(text));
    } else if (KXRefuseEmptiedDocumentDate(*this, *document_, items_.missingDateMessage)) {
      scope.SetReturnValue(E_FAIL);
    }
  } else if (item == items_.postDate) {
    scope.SetReturnValue(ValidatePostingDate(text));
  }
  return scope.GetReturnValue();
}
