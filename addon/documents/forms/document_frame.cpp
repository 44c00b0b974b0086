/*
 * Drives a document form from host events: OnCreateForm builds the document, OnInitForm fills the
 * form, and from then on item and menu events arrive. A handler writes the entry into the
 * document, then calls a refill such as ShowDocument, which the derived form supplies. The
 * document's current line is shared state: reading a cell or handling a matrix event selects it,
 * and later calls on Lines() act on it. Choose lists work in two halves, with OnChooseFromList
 * storing the target field and put_Key taking the picked key back to it.
 */
#include "addon/documents/forms/document_frame.h"

#include <iterator>

#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/documents/document.h"
#include "addon/documents/document_messages.h"
#include "addon/forms/config_form_support.h"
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

// Must equal the number kButtons gives the OK entries, because DispatchItemEvent recognises the
// button by it.
constexpr long kOkButton = 1;
// List kinds as ListKind returns them and ListSQL receives them; a derived form that overrides
// both may use further numbers.
constexpr long kAssetList = 1, kDocumentList = 4;

}  // namespace

CKXDocumentFrame::CKXDocumentFrame(IKXFormServices* services, std::string className,
                                   const KXDocumentFrameItems& items)
    : CKXForm(services), class_name_(std::move(className)), items_(items) {}

CKXDocumentFrame::~CKXDocumentFrame() = default;

// The forms' XML names the buttons with either prefix.
void CKXDocumentFrame::AppendFrameEntries(bool first) {
  // Both prefixes map to the same numbers, 1 for OK and 2 for Cancel, so the event code needs no
  // case for either spelling.
  static const XMLMAP kButtons[] = {{"NQ_ITM_BT_OK", 1, ""},
                                    {"NQ_ITM_BT_CANCEL", 2, ""},
                                    {"KX_ITM_BT_OK", 1, ""},
                                    {"KX_ITM_BT_CANCEL", 2, ""}};
  static const XMLMAP kRecordMenus[] = {{"MEN_ADD_ITEM", kKXMenuAdd, ""},
                                        {"MEN_FIND_ITEM", kKXMenuFind, ""}};
  // AppendXMLMap calls this twice, with the form's own entries added in between: the first call
  // adds the buttons, the second the menus and the closing entry. Anything appended after the
  // second call would stand behind the end mark.
  if (first) {
    m_XMLMap.insert(m_XMLMap.end(), std::begin(kButtons), std::end(kButtons));
    return;
  }
  KXAppendDocumentMenus(m_XMLMap);
  m_XMLMap.insert(m_XMLMap.end(), std::begin(kRecordMenus), std::end(kRecordMenus));
  m_XMLMap.push_back(XmlMapEnd());
}

// --- values of the form ------------------------------------------------------------------

CKXDocument_Lines& CKXDocumentFrame::Lines() const { return *document_->GetLines(); }

long CKXDocumentFrame::CurrentMode() const { return GetForm()->Mode(); }

void CKXDocumentFrame::Put(long item, const std::string& value) const {
  KXUserSource(*this, item)->SetValue(value);
}

std::string CKXDocumentFrame::SourceValue(long item) const {
  return KXUserSource(*this, item)->Value();
}

std::string CKXDocumentFrame::StringFromMoney(const CNQCurrency& amount, int precision) const {
  return KXMoneyText(*this, amount, precision, Scope("StringFromMoney"));
}

bool CKXDocumentFrame::ParseAmount(const std::string& text, CNQCurrency& amount) const {
  return KXParseTypedAmount(*GetCompany(), text, 1, amount);
}

bool CKXDocumentFrame::ReadTypedAmount(long item, long row, const std::string& text,
                                       const CNQCurrency& held, CNQCurrency& amount,
                                       bool negative) const {
  // The matrix number tells the reader that the item is a column of that matrix; -1 stands for a
  // header item.
  if (KXReadTypedAmount(*this, row > 0 ? items_.matrix : -1, item, text, amount, negative))
    return true;
  ShowHeldAmount(item, row, held);
  return false;
}

void CKXDocumentFrame::ShowHeldAmount(long item, long row, const CNQCurrency& held) const {
  if (row > 0)
    KXShowTakenAmount(*this, items_.matrix, item, row, held);
  else
    Put(item, StringFromMoney(held, 1));
}

std::string CKXDocumentFrame::FieldText(long item, long row) const {
  if (row > 0) {
    Lines().SelectLine(static_cast<int>(row - 1));
    return KXCellText(*this, items_.matrix, item, row);
  }
  auto edit = GetFormItem(item)->AsEditText();
  return edit ? edit->Value() : SourceValue(item);
}

std::string CKXDocumentFrame::SelectedInCell(long column, long row) const {
  std::string value;
  // The answer whether anything is selected is dropped here. OnValidateComboBox calls
  // KXSelectedInCell itself because it needs that answer.
  KXSelectedInCell(*this, items_.matrix, column, row, value);
  return value;
}

// --- opening -----------------------------------------------------------------------------

long CKXDocumentFrame::OnCreateForm(CNQAddOnXMLForm*) {
  const std::string name = Scope("OnCreateForm");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // MakeDocument is virtual and so cannot run from the constructor; document_ stays null until
  // this point. If no document comes out of it, OnInitForm reports the failure and the event
  // handlers and put_Key return early on the null pointer.
  KXMakeFormDocument(*this, scope, [&] { document_ = MakeDocument(); });
  return scope.GetReturnValue();
}

// The new document's state from the first display on (no cancel of a document not posted).
long CKXDocumentFrame::OnInitForm() {
  const std::string name = Scope("OnInitForm");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  if (!document_) return scope.SetReturnValue(E_OUTOFMEMORY);
  Guarded(scope, kKXDocumentErrorLog, [&] {
    KXAddCurrencies(*this, items_.currency, document_->GetCurrencies());
    InitCombos();
    // Kept before the first refill, because ShowCancelledState builds the title from this text
    // each time instead of from the title on display.
    initial_title_ = GetForm()->Title();
    // Called directly because SwitchFormMode skips a mode the form is already in, unless
    // ResetsSameMode says otherwise, and the items would then not be set up for a form that opens
    // in add mode.
    ApplyModeState(QELtvuiCOM::fm_ADD_MODE);
    ForgetAddModeEntries();
    scope.SetReturnValue(ShowClearedDocument());
  });
  return scope.GetReturnValue();
}

// --- the refill --------------------------------------------------------------------------

void CKXDocumentFrame::ShowCancelledState() {
  // The copy is the state on display. The cancel menu proposes its opposite, and the OK button in
  // update mode reads it as the state the user asked for.
  cancelled_ = document_->IsCanceled();
  KXShowCancelledState(*this, cancelled_, initial_title_);
}

void CKXDocumentFrame::PutDocumentHeader() {
  const auto date = [this](double value) {
    // Zero means that no date is set; formatted as an OLE date it would appear as 30 December
    // 1899, so the field is left empty.
    return value == 0 ? std::string() : StringFromDate(CNQDateTime(value));
  };
  Put(items_.docNo, document_->GetDocNum());
  Put(items_.docDate, date(document_->GetDocumentDate()));
  Put(items_.postDate, date(document_->GetPostingDate()));
  Put(items_.period, document_->GetPeriodText());
  Put(items_.currency, document_->GetDocCurrency());
  Put(items_.desc, document_->GetPostDesc());
  Put(items_.journal, document_->GetGLDocNum());
  Put(items_.total, StringFromMoney(Lines().GetTotalGross(), 1));
}

void CKXDocumentFrame::PutLines() {
  auto matrix = GetFormItem(items_.matrix)->AsMatrix();
  matrix->Clear();
  CKXDocument_Lines& lines = Lines();
  lines.Log();
  // Each pass fills the user sources first and then adds the row that takes their values, so a Put
  // placed after AddRow would miss its row. The loop also moves the document's current line; code
  // that needs the earlier line must select it again.
  for (int index = 0; index < lines.GetLineCount(); ++index) {
    lines.SelectLine(index);
    Put(items_.seq, std::to_string(index + 1));
    Put(items_.code, DisplayedCode());
    Put(items_.name, lines.GetName());
    Put(items_.remark, lines.GetRemark());
    PutLine();
    matrix->AddRow(1, -1);
  }
}

std::string CKXDocumentFrame::DisplayedCode() const { return Lines().GetCode(); }

// --- modes -------------------------------------------------------------------------------

long CKXDocumentFrame::SwitchFormMode(long mode) {
  const std::string name = Scope("SwitchFormMode");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // Setting the mode anew would undo changes made to the items since, so an unchanged mode is left
  // alone unless the form asks for a reset.
  if (CurrentMode() != mode || ResetsSameMode()) ApplyModeState(mode);
  return 0;
}

// The mode's items, columns and menus, whatever the host form showed before.
void CKXDocumentFrame::ApplyModeState(long mode) {
  KXApplyDocumentFormMode(*this, mode, ModeItems());
}

// --- events ------------------------------------------------------------------------------

long CKXDocumentFrame::OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) {
  const std::string name = Scope("OnItemEvent");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // Set first, so that the early returns for kept changes, the guard or a missing document let the
  // host go on unless a step below decides otherwise.
  if (BubbleEvent) *BubbleEvent = true;
  const long item = KXItemNumber(pVal.ItemUID());
  const long column = KXItemNumber(pVal.ColUID());
  scope.LogDbg2("%s\n", DescribeItemEvent(pVal.FormUID(), pVal.ItemUID(), pVal.EventType(),
                                          pVal.BeforeAction(), pVal.FormMode(), pVal.Row(),
                                          pVal.ColUID(), pVal.InnerEvent()));
  if (IsChildFormActive()) {
    scope.LogDbg2("Item event suppressed - child form active.\n");
    if (BubbleEvent) *BubbleEvent = false;
    return 0;
  }
  if (KXKeepTypedChanges(*this, pVal, BubbleEvent)) return 0;
  // While guard_ is set, the form is enabling and disabling items itself; events raised by that
  // are passed to the host without touching the document.
  if (guard_ || !document_) return 0;
  bool bubble = true;
  bool ran = false;
  // The handlers write to a local flag, so they may set it without a null check even when the
  // caller passed no pointer. `ran` is set last and stays false if an exception ends the dispatch
  // early.
  Guarded(scope, kKXDocumentErrorLog, [&] {
    scope.SetReturnValue(DispatchItemEvent(pVal, item, column, &bubble));
    ran = true;
  });
  // A host error also stops the host's action.
  if (!ran) bubble = false;
  if (BubbleEvent) *BubbleEvent = bubble;
  return scope.GetReturnValue();
}

long CKXDocumentFrame::DispatchItemEvent(const QELtvuiCOM::IItemEvent& pVal, long item,
                                         long column, bool* BubbleEvent) {
  const long row = pVal.Row();
  if (item == items_.matrix && row >= 1 && row <= Lines().GetLineCount())
    Lines().SelectLine(static_cast<int>(row - 1));
  const auto type = pVal.EventType();
  const bool before = pVal.BeforeAction();
  if (item == kOkButton && type == QELtvuiCOM::et_ITEM_PRESSED)
    return OnOkButton(pVal, BubbleEvent);
  // The host reports an event before and after its own action; comparing with LinkBeforeHost picks
  // exactly one of the two, so the asset is not opened twice.
  if (item == items_.matrix && type == QELtvuiCOM::et_MATRIX_LINK_PRESSED &&
      before == LinkBeforeHost())
    return OnLinkedButtonPressed(column, BubbleEvent);
  if (long result = 0;
      type == QELtvuiCOM::et_KEY_DOWN && before && OnHeaderKey(pVal, item, BubbleEvent, result))
    return result;
  return DispatchOtherEvent(pVal, item, column, BubbleEvent);
}

// TAB or Enter in the document number opens the list of documents; in OK mode it takes no
// other key. Enter in a date field is a TAB, whose own event moves the cursor on; TAB or
// Enter in the currency goes to the asset cell of the last line.
bool CKXDocumentFrame::OnHeaderKey(const QELtvuiCOM::IItemEvent& pVal, long item,
                                   bool* BubbleEvent, long& result) {
  const bool tabOrEnter = KXIsTabOrEnter(pVal);
  // Every key in the document number counts as handled, so DispatchOtherEvent gets no key-down of
  // this item before the host acts.
  if (item == items_.docNo) {
    if (tabOrEnter) {
      result = OnChooseFromList(item, 0, true, nullptr);
    } else if (CurrentMode() == QELtvuiCOM::fm_OK_MODE) {
      *BubbleEvent = false;
    }
    return true;
  }
  if (!tabOrEnter) return false;
  if (item == items_.docDate || item == items_.postDate) {
    if (pVal.CharPressed() != kKXKeyEnter) {
      result = OnDateTab(item, BubbleEvent);
      return true;
    }
    GetApplication()->SendKeys("{TAB}");
    *BubbleEvent = false;
    return true;
  }
  if (item != items_.currency) return false;
  *BubbleEvent = false;
  result = SetItemFocus(items_.matrix, items_.code, Lines().GetLineCount());
  return true;
}

// The work is split by mode and phase. In add mode the check runs before the host acts and the
// posting after it, so a failed FormValidate can still stop the press. In update mode everything
// happens before and the host's own update is suppressed. Find mode searches in the after phase.
long CKXDocumentFrame::OnOkButton(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) {
  const long mode = CurrentMode();
  const bool before = pVal.BeforeAction();
  if (mode == QELtvuiCOM::fm_ADD_MODE && before) {
    if (FormValidate() != 0) *BubbleEvent = false;
    return 0;
  }
  if (mode == QELtvuiCOM::fm_UPDATE_MODE && before) {
    *BubbleEvent = false;
    // The form shows the state asked for; a refused cancellation or reinstatement shows the
    // stored state again, in OK mode as before the attempt.
    const bool asked = cancelled_;
    if (document_->Cancel(asked) == 0)
      AfterCancel();
    else
      document_->SetCanceled(!asked);
    // The mode changes before the refill, so the document is shown with the items of OK mode
    // already set.
    SwitchFormMode(QELtvuiCOM::fm_OK_MODE);
    ShowDocument(-1, -1);
    return 0;
  }
  if (before) return 0;
  if (mode == QELtvuiCOM::fm_ADD_MODE) {
    *BubbleEvent = false;
    // The order matters: a declined confirmation keeps Add from running. On either refusal the
    // document is not cleared, so the user's entries remain for another attempt.
    if (!ConfirmAdd() || document_->Add() != 0) return 0;
    // Number and warning are copied before Clear prepares the document for the next entry; the
    // messages below speak of the one just posted.
    const std::string number = document_->GetDocNum();
    const std::string planWarning = document_->GetPlanWarning();
    document_->Clear();
    ForgetAddModeEntries();
    ShowPostedDocument();
    Services().StatusBarSuccess(GetApplication(), items_.successMessage, number);
    // The posting changed the plan of periods a run has posted: the user learns it now, not at
    // the year change.
    if (!planWarning.empty()) {
      GetApplication()->MessageBox(planWarning, 1, DocumentMessage(kxmsg::kOk), "", "");
    }
    return 0;
  }
  if (mode == QELtvuiCOM::fm_FIND_MODE) {
    *BubbleEvent = false;
    // Zero means the document was loaded. Otherwise the form stays in find mode with the typed
    // number still in the field.
    if (document_->GetByKey(FieldText(items_.docNo, 0)) == 0) {
      SwitchFormMode(QELtvuiCOM::fm_OK_MODE);
      ShowDocument(FoundDocumentItem(), 0);
    }
  }
  return 0;
}

long CKXDocumentFrame::FormValidate() {
  const std::string name = Scope("FormValidate");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  return scope.SetReturnValue(document_->Validate());
}

long CKXDocumentFrame::OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) {
  const std::string name = Scope("OnMenuEvent");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  const long menu = KXOpenMenuEvent(*this, scope, pVal, BubbleEvent);
  if (menu == -1) return 0;
  if (!pVal.BeforeAction() || !document_) return 0;
  // Starts as false so that a host error inside OnMenu also stops the host's action; only a
  // completed OnMenu that returns nonzero lets it go on.
  bool bubble = false;
  Guarded(scope, kKXDocumentErrorLog, [&] { bubble = OnMenu(menu) != 0; });
  if (BubbleEvent) *BubbleEvent = bubble;
  return scope.GetReturnValue();
}

// The menus handled before the host acts; 1 lets the host go on.
long CKXDocumentFrame::OnMenu(long menu) {
  switch (menu) {
    case kKXMenuFind:
      SwitchFormMode(QELtvuiCOM::fm_FIND_MODE);
      document_->Clear();
      // Find needs an empty number field for the user to type in, so the number is cleared on top
      // of Clear; Add leaves it as Clear left it.
      document_->ClearDocNum();
      ShowClearedDocument();
      return 0;
    case kKXMenuAdd:
      SwitchFormMode(QELtvuiCOM::fm_ADD_MODE);
      document_->Clear();
      ForgetAddModeEntries();
      ShowClearedDocument();
      return 0;
    case kKXMenuCancel:
      // A declined question returns 0, which stops the host's cancellation as well and leaves mode
      // and document unchanged.
      if (!KXAskUser(*this, KXFormText(kxmsg::kReallyCancelDocument, document_->GetGLDocNum())))
        return 0;
      // Only marks the document; nothing is posted yet. For a document shown as not cancelled this
      // sets true and update mode, and the OK button then calls Cancel with the displayed state.
      // On a cancelled document the same menu asks for reinstatement.
      document_->SetCanceled(!cancelled_);
      SwitchFormMode(QELtvuiCOM::fm_UPDATE_MODE);
      ShowDocument(-1, -1);
      return 1;
    case kKXMenuNext:
    case kKXMenuPrevious:
    case kKXMenuFirst:
    case kKXMenuLast:
      SwitchFormMode(QELtvuiCOM::fm_OK_MODE);
      KXMoveDocument(*document_, menu);
      ShowDocument(-1, -1);
      return 0;
    case kKXMenuInsertRow:
      InsertRow();
      return 0;
    case kKXMenuDeleteRow:
      // Deletes the current line, the one last selected by a matrix event or a cell read.
      Lines().Delete();
      ShowDocument(RowDeletedRefreshItem(), -1);
      return 0;
    default:
      return 1;
  }
}

void CKXDocumentFrame::InsertRow() {
  // -1 means no line was added, and the form is left alone. Otherwise the new line's index becomes
  // a row: index 2 puts the cursor in row 3.
  if (Lines().Add() != -1) ShowDocument(items_.code, Lines().GetCurrentIndex() + 1);
}

long CKXDocumentFrame::ValidateHeaderAfter(const QELtvuiCOM::IItemEvent& pVal, long item,
                                           const std::vector<long>& fields, bool* BubbleEvent) {
  if (item == items_.docNo) {
    // In find mode, validating the number leads to OnChooseFromList. An inner event is skipped so
    // that it cannot open the list of documents without a user's entry.
    if (!(pVal.InnerEvent() && CurrentMode() == QELtvuiCOM::fm_FIND_MODE))
      OnValidateEditText(item, 0);
    return 0;
  }
  for (long field : fields) {
    if (field == -1 || item != field) continue;
    const long result = OnValidateEditText(item, 0);
    if (result != 0) *BubbleEvent = false;
    return result;
  }
  return 0;
}

// --- choose lists ------------------------------------------------------------------------

long CKXDocumentFrame::ListKind(long item, long& caption) const {
  if (item == items_.docNo) {
    caption = items_.listDocuments;
    return kDocumentList;
  }
  caption = items_.listAssets;
  return kAssetList;
}

long CKXDocumentFrame::OnChooseFromList(long item, long row, bool fromKey,
                                        const std::string* typed) {
  const std::string name = Scope("OnChooseFromList");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // A caller that passes the text has already read the cell through FieldText, so the row's line
  // is selected in both cases.
  std::string text = typed ? *typed : FieldText(item, row);
  // An empty text further down means an emptied field and only refills the form. The star keeps
  // TAB or Enter in an empty field on the path that opens the list.
  if (fromKey && text.empty()) text = "*";
  // put_Key receives nothing but the key, so the field it belongs to is remembered here.
  target_item_ = item;
  target_row_ = row;
  // More than a test: when it returns false it has cleared the field's value, which is why an
  // empty text then needs only the refill.
  if (item != items_.docNo && KeepsListValue(item, text)) return 0;
  if (text.empty()) return scope.SetReturnValue(ShowDocument(item, row));
  long caption = 0;
  const long kind = ListKind(item, caption);
  std::string sql;
  const long built = ListSQL(kind, item, SearchText(item, text), sql);
  if (built != 0) return scope.SetReturnValue(built);
  const bool buttons = kind == kAssetList && AssetListButtons(item);
  return scope.SetReturnValue(KXOpenChooseList(*this, caption, sql, buttons, text));
}

long CKXDocumentFrame::put_Key(const std::string& key) {
  const std::string name = Scope("put_Key");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // Comes before everything else, early returns included: while the flag is set, OnItemEvent
  // blocks the form's item events.
  SetChildFormActive(false);
  const long item = target_item_;
  long row = target_row_;
  // The target serves one pick. A further call without a newly opened list finds -1 and does
  // nothing.
  target_item_ = target_row_ = -1;
  if (!document_ || item == -1) return 0;
  const long mode = CurrentMode();
  long result = 0;
  // An empty key leaves the document as it is, but the field is still shown again through
  // ShowPickedKey.
  if (!key.empty()) {
    if (IsLineKeyColumn(item)) {
      result = SetLineKey(item, key);
      row = Lines().GetCurrentIndex() + 1;
      if (mode == QELtvuiCOM::fm_ADD_MODE) Lines().Add();
    } else if (item == items_.docNo) {
      if (mode == QELtvuiCOM::fm_FIND_MODE) Put(items_.docNo, key);
    } else {
      result = PutOtherKey(item, key);
    }
  }
  if (!key.empty() && result == 0) NoteAddModeEntry();
  // In find mode the picked number stands only in the form's field, where the OK button reads it;
  // a refill from the cleared document would overwrite it.
  ShowPickedKey(item, row, !(result == 0 && mode == QELtvuiCOM::fm_FIND_MODE));
  return scope.SetReturnValue(result);
}

long CKXDocumentFrame::OnLinkedButtonPressed(long column, bool* BubbleEvent) {
  const std::string name = Scope("OnLinkedButtonPressed");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  const std::string asset = LinkedAsset(column);
  if (asset.empty()) return 0;
  if (LinkBeforeHost()) *BubbleEvent = false;
  KXOpenAssetMasterData(*this, asset, scope);
  return 0;
}

// --- entries -----------------------------------------------------------------------------

long CKXDocumentFrame::ValidateDocumentDate(const std::string& text) {
  CNQDateTime date;
  if (!date.SetDate(text, GetCompany())) return E_FAIL;
  const double current = document_->GetDocumentDate();
  // An unchanged date ends here, which spares the document a new SetDocumentDate and the form a
  // refill. Zero means no date is held, so any readable date counts as new.
  if (current != 0 && CNQDateTime(current) == date) return 0;
  const HRESULT set = document_->SetDocumentDate(date.GetOleDate());
  if (set != 0) {
    Services().StatusBarError(GetApplication(), kxmsg::kDocumentDateInNoFiscalYear);
    return set;
  }
  // Runs ahead of the refill so that whatever the form adjusts for the new date is shown with it.
  AfterDateChange();
  ShowDocument(items_.docDate, 0);
  return 0;
}

// An emptied document date is refused while the document holds one; an emptied posting date
// follows the document date again.
long CKXDocumentFrame::ValidateDate(long item, const std::string& text) {
  if (item == items_.postDate) {
    bool changed = false;
    const long taken = KXTakeTypedPostingDate(*this, *document_, text, changed);
    // The refill depends on `changed`, not on the result, so a posting date that alters nothing
    // leaves the form untouched.
    if (changed) {
      AfterDateChange();
      ShowDocument(item, 0);
    }
    return taken;
  }
  if (text.empty())
    return KXRefuseEmptiedDocumentDate(*this, *document_, items_.missingDateMessage) ? E_FAIL : 0;
  return ValidateDocumentDate(text);
}

long CKXDocumentFrame::OnValidateEditText(long item, long row) {
  const std::string name = Scope("OnValidateEditText");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // A header item that is no edit field has no typed text.
  if (row <= 0 && !GetFormItem(item)->AsEditText()) return 0;
  // For a cell this also selects the row's line, on which the remark branch below depends.
  const std::string text = FieldText(item, row);
  if (row > 0 && IsLineKeyColumn(item)) {
    OnChooseFromList(item, row, false, &text);
  } else if (row > 0 && item == items_.remark) {
    if (text != Lines().GetRemark()) Lines().SetRemark(text);
  } else if (item == items_.desc) {
    document_->SetPostDesc(text);
  } else if (item == items_.docNo) {
    // Outside find mode a typed number is ignored, since the document assigns its own.
    if (CurrentMode() == QELtvuiCOM::fm_FIND_MODE) OnChooseFromList(item, row, false, &text);
  } else if (item == items_.docDate || item == items_.postDate) {
    scope.SetReturnValue(ValidateDate(item, text));
  } else {
    scope.SetReturnValue(ValidateOtherEdit(item, row, text));
  }
  return scope.GetReturnValue();
}

long CKXDocumentFrame::OnValidateComboBox(long item, long row) {
  const std::string name = Scope("OnValidateComboBox");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  std::string value;
  bool selected = false;
  if (row > 0) {
    // Selected before the cell is read, so that ValidateOtherCombo can write to Lines() directly.
    Lines().SelectLine(static_cast<int>(row - 1));
    selected = KXSelectedInCell(*this, items_.matrix, item, row, value);
  } else if (auto entry = GetFormItem(item)->AsComboBox()->Selected()) {
    selected = true;
    value = entry->Value;
  }
  if (row <= 0 && item == items_.currency) {
    // Only a real change is passed on; choosing the currency already held leaves the lines alone.
    if (selected && value != document_->GetDocCurrency()) document_->SetLinesCurrency(value);
    return 0;
  }
  return scope.SetReturnValue(ValidateOtherCombo(item, row, value, selected));
}
