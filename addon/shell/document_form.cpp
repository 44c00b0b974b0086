/*
 * Turns the host's item and menu events into changes of one document object and paints that object
 * back onto the form. OnCreateForm must make the document before OnInitForm loads the combo values
 * and shows it; the event handlers do nothing without one. Events pass through the dispatchers to
 * the validators, which write to the document and, where the display depends on the change, call
 * FillForm. Matrix work goes through the line collection's current line, so a row is selected
 * before its values are read or set. A choice list spans two calls: OnChooseFromList notes the
 * target field and put_Key stores the pick there.
 */
#include "addon/shell/document_form.h"

#include <algorithm>

#include "addon/base/common.h"
#include "addon/documents/acquisition.h"
#include "addon/hostdata/host_currencies.h"
#include "addon/hostdata/segmented_accounts.h"
#include "addon/hostdata/tax_codes.h"
#include "addon/forms/config_form_support.h"
#include "addon/shell/document_form_support.h"
#include "addon/forms/event_descriptions.h"
#include "addon/forms/form_sources.h"
#include "framework/choose_list.h"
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
#include "platform/variant.h"

namespace {

constexpr long kOkButton = 1;
constexpr long kDocumentDateRefused = 21163;


// Zero stands for a date not set and gives an empty field instead of the date the host would make
// of it.
std::string DateText(const CNQAddOnForm& form, double date) {
  return date == 0 ? std::string() : form.StringFromDate(CNQDateTime(date));
}

}  // namespace

CKXDocumentForm::CKXDocumentForm(IKXFormServices* services, std::string className,
                                 const KXDocumentFormItems& items)
    : CKXForm(services), class_name_(std::move(className)), items_(items) {}

// Defined here because the header only forward-declares CKXDocument, and the unique_ptr needs the
// complete type to destroy it.
CKXDocumentForm::~CKXDocumentForm() = default;

// AppendXMLMap calls this twice, around the derived form's own entries. The end marker is added
// only on the second call, so that those entries come before it.
void CKXDocumentForm::AppendFrameEntries(bool first) {
  static const XMLMAP kButtons[] = {{"NQ_ITM_BT_OK", 1, ""}, {"NQ_ITM_BT_CANCEL", 2, ""}};
  if (first) {
    m_XMLMap.insert(m_XMLMap.end(), std::begin(kButtons), std::end(kButtons));
    return;
  }
  KXAppendDocumentMenus(m_XMLMap);
  m_XMLMap.push_back(XmlMapEnd());
}

long CKXDocumentForm::InitFormResource() {
  SetFormResource(items_.formCode, items_.formResource, "KX");
  return 0;
}

// Dereferences the document without a test, so it may be called only once OnCreateForm has made
// one.
CKXDocument_Lines& CKXDocumentForm::Lines() const { return *document_->GetLines(); }

long CKXDocumentForm::CurrentMode() const { return GetForm()->Mode(); }

// Writes to the item's data source, not to a control. FillMatrix relies on this: it sets the
// column sources and then adds a row that takes their values.
void CKXDocumentForm::Put(long item, const std::string& value) const {
  KXUserSource(*this, item)->SetValue(value);
}

std::string CKXDocumentForm::StringFromMoney(const CNQCurrency& amount, int precision) const {
  return KXMoneyText(*this, amount, precision, Scope("StringFromMoney"));
}

std::string CKXDocumentForm::GetBPTypeValue() const { return HasPartner() ? "1" : "2"; }

// This and the other default partner hooks, as well as ListSQL, dereference acquisition_, which is
// null when the document is no CKXAcquisition. Such a form has to override them.
bool CKXDocumentForm::HasPartner() const { return acquisition_->IsBPDocument(); }

std::string CKXDocumentForm::PartnerCode() const { return acquisition_->GetVendorCode(); }

std::string CKXDocumentForm::PartnerName() const { return acquisition_->GetVendorName(); }

long CKXDocumentForm::LoadPartner(const std::string& code) {
  return acquisition_->LoadVendor(code);
}

// The cash discount belongs to the previous type, so it returns to zero on a change; forms without
// a discount amount item (-1) skip this.
void CKXDocumentForm::SetDocumentType(const std::string& value) {
  acquisition_->SetDocType(value);
  if (items_.discountAmount != -1)
    acquisition_->AcquisitionLines().GetCashDiscount() = CNQCurrency();
}

// The text of a header item, or of a matrix cell (the document line of the row is selected).
std::string CKXDocumentForm::FieldText(long item, long row) const {
  if (row > 0) {
    Lines().SelectLine(static_cast<int>(row - 1));
    return KXCellText(*this, items_.matrix, item, row);
  }
  // An item that is no edit text, for which AsEditText gives null, is read from its data source
  // instead.
  auto edit = GetFormItem(item)->AsEditText();
  return edit ? edit->Value() : KXUserSource(*this, item)->Value();
}

long CKXDocumentForm::OnCreateForm(CNQAddOnXMLForm*) {
  const std::string name = Scope("OnCreateForm");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  KXMakeFormDocument(*this, scope, [&] {
    document_ = MakeDocument();
    // The cast gives null for any other kind of document. acquisition_ is a second, non-owning
    // view of the object that document_ owns.
    acquisition_ = dynamic_cast<CKXAcquisition*>(document_.get());
  });
  return scope.GetReturnValue();
}

long CKXDocumentForm::OnInitForm() {
  const std::string name = Scope("OnInitForm");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // A form whose document could not be made stops here, before the fill methods would dereference
  // it.
  if (!document_) return scope.SetReturnValue(E_OUTOFMEMORY);
  KXCatchHostError(scope, [&] {
    CurrCOAddValidValues();
    TaxCOAddValidValues();
    // The title is kept before the first FillForm, because FillTitle hands it to
    // KXShowCancelledState on every refill as the text to start from.
    initial_title_ = GetForm()->Title();
    scope.SetReturnValue(FillForm(-1, -1));
    // The new document's state from the first display on (no cancel of a document not posted).
    ApplyModeState(QELtvuiCOM::fm_ADD_MODE);
  });
  return scope.GetReturnValue();
}

void CKXDocumentForm::CurrCOAddValidValues() {
  KXAddCurrencies(*this, items_.currency, document_->GetCurrencies());
}

void CKXDocumentForm::TaxCOAddValidValues() {
  auto column =
      GetFormItem(items_.matrix)->AsMatrix()->Columns().Find(std::to_string(items_.tax));
  if (!column) return;
  // The empty entry lets the user take a tax code off a line again; OnValidateComboBox then also
  // sets the tax amount to zero.
  column->ValidValues().Add("", "");
  CHMXboTaxCodes* codes = Lines().GetTaxCodes();
  if (!codes) return;
  // Stops at the end of the list or at the first failing step, keeping the codes added so far.
  for (HRESULT at = codes->First(); SUCCEEDED(at) && !codes->EoF(); at = codes->Next())
    column->ValidValues().Add(codes->GetCode(), codes->GetName());
}

// --- filling -----------------------------------------------------------------------------

long CKXDocumentForm::FillForm(long item, long row) {
  const std::string name = Scope("FillForm");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // The whole form is rewritten on each call, whichever item is given; item and row only decide
  // where the cursor goes. AfterFill runs before the focus moves, so a derived form can still
  // adjust items.
  FillHeader();
  FillTitle();
  FillMatrix();
  AfterFill(item);
  // Both -1 and 0 leave the cursor alone. Otherwise a row below 1 means a header item, and a row
  // from 1 up means a cell in that matrix column.
  if (item != -1 && item != 0) {
    if (row < 1) {
      SetItemFocus(item);
    } else {
      SetItemFocus(items_.matrix, item, row);
    }
  }
  return scope.GetReturnValue();
}

void CKXDocumentForm::FillHeader() {
  const std::string name = Scope("FillForm");
  CLogBase<CReturnValue<void>> scope(name, GetLogContext(), false);
  Put(items_.bpType, GetBPTypeValue());
  // The link target is set on each fill because the partner object depends on the document type,
  // by default 2 with a partner and 1 without.
  GetFormItem(items_.bpLink)->AsLinkedButton()->SetLinkedObject(PartnerLinkedObject());
  const std::string code = PartnerCode();
  const std::string partnerName = PartnerName();
  scope.LogDbg2("BP code: '%s'\n", code);
  Put(items_.bpCode, code);
  scope.LogDbg2("BP name: '%s'\n", partnerName);
  Put(items_.bpName, partnerName);
  Put(items_.totalNet, StringFromMoney(Lines().GetTotalNet(), 1));
  Put(items_.totalTax, StringFromMoney(Lines().GetTotalTax(), 1));
  Put(items_.total, StringFromMoney(Lines().GetTotalGross(), 1));
  Put(items_.desc, document_->GetPostDesc());
  Put(items_.ref, document_->GetRef());
  FillExtraHeader();
  scope.LogDbg2("Document Number: '%s'\n", document_->GetDocNum());
  Put(items_.docNo, document_->GetDocNum());
  Put(items_.docDate, DateText(*this, document_->GetDocumentDate()));
  Put(items_.period, document_->GetPeriodText());
  Put(items_.postDate, DateText(*this, document_->GetPostingDate()));
  Put(items_.currency, document_->GetDocCurrency());
  Put(items_.journal, document_->GetGLDocNum());
}

void CKXDocumentForm::FillTitle() {
  // Refreshes the copy of the cancelled state on every fill. The Cancel menu flips this copy, and
  // the OK button passes it to the document's Cancel.
  cancelled_ = document_->IsCanceled();
  KXShowCancelledState(*this, cancelled_, initial_title_);
}

// Rebuilds all rows from the document's lines. The loop moves the current line and leaves the last
// one selected, so code that needs a certain line has to select it again after a refill.
void CKXDocumentForm::FillMatrix() {
  auto matrix = GetFormItem(items_.matrix)->AsMatrix();
  matrix->Clear();
  CKXDocument_Lines& lines = Lines();
  lines.Log();
  for (int index = 0; index < lines.GetLineCount(); ++index) {
    lines.SelectLine(index);
    // Shown numbers start at 1, so line index 0 appears as 1.
    Put(items_.seq, std::to_string(index + 1));
    if (items_.itemType != -1) Put(items_.itemType, lines.GetItemType());
    Put(items_.code, DisplayedCode());
    Put(items_.name, lines.GetName());
    Put(items_.price, StringFromMoney(lines.GetPrice(), 1));
    Put(items_.tax, lines.GetTaxCode());
    Put(items_.taxAmount, StringFromMoney(lines.GetTaxAmount(), 1));
    Put(items_.remark, lines.GetRemark());
    Put(items_.quantity, StringFromMoney(lines.GetQuantity(), 1));
    FillExtraLine();
    // Appends one row filled from the column sources set above; each Put for this line therefore
    // has to come before it.
    matrix->AddRow(1, -1);
  }
  GetForm()->Update();
}

// The current line's code as the form shows it: a G/L account of a segmented chart of accounts
// in its segmented form.
std::string CKXDocumentForm::DisplayedCode() const {
  const std::string code = Lines().GetCode();
  return IsAssetLine() ? code : DisplayedAccount(code);
}

std::string CKXDocumentForm::DisplayedAccount(const std::string& account) const {
  if (account.empty() || !HmxUtilities::UsesSegmentedAccounts(GetCompany())) return account;
  return HmxUtilities::GetSegmentedAccountCode(GetCompany(), account);
}

// --- modes -------------------------------------------------------------------------------

long CKXDocumentForm::SwitchFormMode(long mode) {
  const std::string name = Scope("SwitchFormMode");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // Does nothing when the form is already in the mode. OnInitForm calls ApplyModeState directly
  // for that reason, since the items must be set up even if the new form already reports add mode.
  if (CurrentMode() != mode) ApplyModeState(mode);
  return 0;
}

// The mode's items, columns and menus, whatever the host form showed before.
void CKXDocumentForm::ApplyModeState(long mode) {
  KXApplyDocumentFormMode(
      *this, mode,
      {items_.docNo, items_.bpCode, items_.matrix,
       {items_.bpType, items_.bpCode, items_.bpName, items_.docDate, items_.postDate,
        items_.currency, items_.desc, items_.ref, items_.discountPercent, items_.discountAmount,
        items_.summarizeProject, items_.summarizeDistr},
       {items_.itemType, items_.code, items_.name, items_.price, items_.tax, items_.quantity,
        items_.remark, items_.account, items_.accountName, items_.partial, items_.apc}});
}

long CKXDocumentForm::OnBPTypeChange() {
  const std::string name = Scope("OnBPTypeChange");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  try {
    // In other modes the enabled items follow from ApplyModeState, so the document type must not
    // change them here.
    if (CurrentMode() != QELtvuiCOM::fm_ADD_MODE) return 0;
    const bool withVendor = HasPartner();
    // Raised only when items are about to be disabled. While it is set, OnItemEvent ignores the
    // events this causes, so no half-changed form is validated.
    guard_ = !withVendor;
    for (long item : {items_.bpCode, items_.bpName, items_.discountPercent, items_.discountAmount})
      if (item != -1) GetFormItem(item)->SetEnabled(withVendor);
    // Without a vendor the item type column is locked too, so the lines keep the type they have.
    if (items_.itemType != -1)
      GetFormItem(items_.matrix)
          ->AsMatrix()
          ->Columns()
          .Find(std::to_string(items_.itemType))
          ->SetEditable(withVendor);
  } catch (const _com_error& e) {
    scope.LogError("Exception caught: %s\n", xstrerror(e.Error()));
    scope.SetReturnValue(e.Error());
  }
  // Reached after a host error as well; if the guard stayed set, the form would ignore every later
  // item event.
  guard_ = false;
  return scope.GetReturnValue();
}

// --- events ------------------------------------------------------------------------------

long CKXDocumentForm::OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) {
  const std::string name = Scope("OnItemEvent");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // Events go on to the host unless a handler below decides otherwise. The caller may pass null,
  // hence the tests on the pointer.
  if (BubbleEvent) *BubbleEvent = true;
  const long item = KXItemNumber(pVal.ItemUID());
  const long column = KXItemNumber(pVal.ColUID());
  scope.LogDbg2("%s\n", DescribeItemEvent(pVal.FormUID(), pVal.ItemUID(), pVal.EventType(),
                                          pVal.BeforeAction(), pVal.FormMode(), pVal.Row(),
                                          pVal.ColUID(), pVal.InnerEvent()));
  // While a child form such as a choice list is open, its parent takes no item events. put_Key
  // ends this state.
  if (IsChildFormActive()) {
    scope.LogDbg2("Item event suppressed - child form active.\n");
    if (BubbleEvent) *BubbleEvent = false;
    return 0;
  }
  if (guard_ || !document_) return 0;
  // Handlers write to this local flag, so they need no null test; the result is copied to the
  // caller's flag afterwards.
  bool bubble = true;
  KXCatchHostError(scope, [&] {
    scope.SetReturnValue(DispatchItemEvent(pVal, item, column, &bubble));
  });
  if (BubbleEvent) *BubbleEvent = bubble;
  return scope.GetReturnValue();
}

long CKXDocumentForm::DispatchMatrixEvent(const QELtvuiCOM::IItemEvent& pVal, long column,
                                          bool* BubbleEvent) {
  const long row = pVal.Row();
  // Rows outside the document's lines, such as row 0, leave the current line as it was.
  if (row >= 1 && row <= Lines().GetLineCount()) Lines().SelectLine(static_cast<int>(row - 1));
  // A derived form's own columns come first and can take over an event completely, including its
  // result.
  if (long result = 0; DispatchExtraColumn(pVal, column, row, BubbleEvent, result)) return result;
  const auto type = pVal.EventType();
  const bool before = pVal.BeforeAction();
  if (type == QELtvuiCOM::et_VALIDATE) {
    if (column == items_.tax) return OnValidateComboBox(column, row);
    // The tax amount has no branch of its own in OnValidateEditText and so ends in the derived
    // form's ValidateExtraEdit.
    if (column == items_.code || column == items_.name || column == items_.price ||
        column == items_.taxAmount || column == items_.remark || column == items_.quantity) {
      const long result = OnValidateEditText(column, row);
      if (result != 0) *BubbleEvent = false;
      return result;
    }
  }
  if (type == QELtvuiCOM::et_CLICK && !before &&
      (column == items_.tax || (column == items_.itemType && column != -1)))
    return OnValidateComboBox(column, row);
  if (type == QELtvuiCOM::et_KEY_DOWN && before && KXIsTabOrEnter(pVal) &&
      (column == items_.code || column == items_.name))
    return OnChooseFromList(column, row, true, nullptr);
  // The arrow event comes before and after the host's own action, and LinkBeforeHost picks the one
  // phase to handle, so the asset opens once.
  if (type == QELtvuiCOM::et_MATRIX_LINK_PRESSED && column == items_.code &&
      before == LinkBeforeHost())
    return OnLinkedButtonPressed(BubbleEvent, column, row);
  return 0;
}

long CKXDocumentForm::DispatchItemEvent(const QELtvuiCOM::IItemEvent& pVal, long item,
                                        long column, bool* BubbleEvent) {
  if (item == items_.matrix) return DispatchMatrixEvent(pVal, column, BubbleEvent);
  const auto type = pVal.EventType();
  const bool before = pVal.BeforeAction();
  if (item == kOkButton && type == QELtvuiCOM::et_ITEM_PRESSED)
    return OnOkButton(pVal, BubbleEvent);
  if (type == QELtvuiCOM::et_KEY_DOWN && before) {
    if (item == items_.docNo) {
      if (KXIsTabOrEnter(pVal)) return OnChooseFromList(item, 0, true, nullptr);
      // With a document on display its number is not editable by typing, so keys other than Tab
      // and Enter are swallowed.
      if (CurrentMode() == QELtvuiCOM::fm_OK_MODE) *BubbleEvent = false;
      return 0;
    }
    // Enter in a date field is replaced by a Tab key, so the cursor moves on and the field is
    // validated on leaving.
    if ((item == items_.docDate || item == items_.postDate) && pVal.CharPressed() == kKXKeyEnter) {
      GetApplication()->SendKeys("{TAB}");
      *BubbleEvent = false;
      return 0;
    }
    if ((item == items_.bpCode || item == items_.bpName) && KXIsTabOrEnter(pVal))
      return OnChooseFromList(item, 0, true, nullptr);
    if (item == items_.currency && KXIsTabOrEnter(pVal)) {
      *BubbleEvent = false;
      // Leaving the currency jumps to the code cell of the last line; the line count is also the
      // row number of that line, as rows start at 1.
      return SetItemFocus(items_.matrix, items_.code, Lines().GetLineCount());
    }
  }
  // Combo boxes are read after the key or click, when the new selection is in place.
  if (!before && (type == QELtvuiCOM::et_KEY_DOWN || type == QELtvuiCOM::et_CLICK) &&
      (item == items_.bpType || item == items_.currency))
    return OnValidateComboBox(item, 0);
  if (item == items_.chooseButton && type == QELtvuiCOM::et_ITEM_PRESSED && !before) {
    if (!HasPartner()) return 0;
    return OnChooseFromList(items_.bpCode, 0, true, nullptr);
  }
  if (type != QELtvuiCOM::et_VALIDATE) return 0;
  if (item == items_.docNo) {
    // In find mode a validation raised from within the host is ignored, so only the user's own
    // leaving of the field starts a search. The result is dropped, so the number field does not
    // block the event.
    if (!(pVal.InnerEvent() && CurrentMode() == QELtvuiCOM::fm_FIND_MODE)) OnValidateEditText(item, 0);
    return 0;
  }
  for (long field : {items_.desc, items_.docDate, items_.bpCode, items_.bpName, items_.postDate,
                     items_.ref, items_.discountPercent, items_.discountAmount}) {
    // Items the form lacks are -1, and the test keeps an event without an item number from
    // matching them.
    if (field != -1 && item == field) {
      const long result = OnValidateEditText(item, 0);
      if (result != 0) *BubbleEvent = false;
      return result;
    }
  }
  return 0;
}

long CKXDocumentForm::OnOkButton(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) {
  const long mode = CurrentMode();
  const bool before = pVal.BeforeAction();
  // Validation uses the phase before the host acts, where a refusal can still stop the button
  // press.
  if (mode == QELtvuiCOM::fm_ADD_MODE && before) {
    if (document_->Validate() != 0) *BubbleEvent = false;
    return 0;
  }
  if (mode == QELtvuiCOM::fm_ADD_MODE) {
    *BubbleEvent = false;
    BeforeAdd();
    // A failed post leaves document and form as they are, so the user can correct the entries and
    // press OK again.
    if (document_->Add() != 0) return 0;
    // The number is taken before the document is cleared for the next entry, so the success
    // message can still name the one just posted.
    const std::string number = document_->GetDocNum();
    document_->Clear();
    OnBPTypeChange();
    FillForm(items_.bpCode, 0);
    Services().StatusBarSuccess(GetApplication(), items_.successMessage, number);
    return 0;
  }
  if (mode == QELtvuiCOM::fm_FIND_MODE && !before) {
    *BubbleEvent = false;
    // A number that is not found leaves the form in find mode with the typed text in place.
    if (document_->GetByKey(FieldText(items_.docNo, 0)) == 0) {
      SwitchFormMode(QELtvuiCOM::fm_OK_MODE);
      FillForm(items_.bpCode, 0);
    }
    return 0;
  }
  // The Cancel menu puts the form into update mode, and OK then carries the cancellation out. A
  // failure keeps the mode, so OK can be pressed again.
  if (mode == QELtvuiCOM::fm_UPDATE_MODE && before) {
    *BubbleEvent = false;
    if (document_->Cancel(cancelled_) == 0) {
      AfterCancel();
      SwitchFormMode(QELtvuiCOM::fm_OK_MODE);
      FillForm(-1, -1);
    }
  }
  return 0;
}

long CKXDocumentForm::OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) {
  const std::string name = Scope("OnMenuEvent");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  const long menu = KXOpenMenuEvent(*this, scope, pVal, BubbleEvent);
  if (menu == -1) return 0;
  if (!pVal.BeforeAction() || !document_) return 0;
  // Menus handled here are kept from the host by default. Only a confirmed cancellation and
  // unknown menus are passed on.
  bool bubble = false;
  KXCatchHostError(scope, [&] {
    switch (menu) {
      case kKXMenuFind:
        SwitchFormMode(QELtvuiCOM::fm_FIND_MODE);
        document_->Clear();
        document_->ClearDocNum();
        FillForm(-1, -1);
        break;
      case kKXMenuAdd:
        SwitchFormMode(QELtvuiCOM::fm_ADD_MODE);
        document_->Clear();
        FillForm(-1, -1);
        break;
      case kKXMenuCancel:
        if (!KXAskUser(*this, KXFormText(kKXQuestionCancel, document_->GetGLDocNum()))) break;
        // Only marks the wish: from false the document is set to true, FillForm reads that back
        // into cancelled_, and OK later calls Cancel with it. The same menu on a cancelled
        // document goes from true to false.
        document_->SetCanceled(!cancelled_);
        SwitchFormMode(QELtvuiCOM::fm_UPDATE_MODE);
        FillForm(-1, -1);
        bubble = true;
        break;
      case kKXMenuNext:
      case kKXMenuPrevious:
      case kKXMenuFirst:
      case kKXMenuLast:
        SwitchFormMode(QELtvuiCOM::fm_OK_MODE);
        KXMoveDocument(*document_, menu);
        FillForm(-1, -1);
        break;
      case kKXMenuInsertRow:
        // Add gives -1 when no line could be added. The index counts from 0 and rows from 1, so a
        // new line at index 2 puts the cursor in row 3. The index is read before FillForm changes
        // the current line.
        if (Lines().Add() != -1) FillForm(items_.code, Lines().GetCurrentIndex() + 1);
        break;
      case kKXMenuDeleteRow:
        Lines().Delete();
        FillForm(RowDeletedRefreshItem(), -1);
        break;
      default:
        bubble = true;
    }
  });
  if (BubbleEvent) *BubbleEvent = bubble;
  return scope.GetReturnValue();
}

// --- choose lists ------------------------------------------------------------------------

long CKXDocumentForm::ListKind(long item, long& caption) const {
  if (item == items_.code || item == items_.name) {
    if (IsAssetLine()) {
      caption = items_.listAssets;
      return 1;
    }
    caption = items_.listAccounts;
    return 3;
  }
  if (item == items_.docNo) {
    caption = items_.listDocuments;
    return 4;
  }
  // Items other than code, name and document number land here: the partner fields, and any list
  // field of a derived form that does not override this method.
  if (HasPartner()) {
    caption = items_.listVendors;
    return 2;
  }
  caption = items_.listAccounts;
  return 3;
}

long CKXDocumentForm::ListSQL(long kind, long item, const std::string& text, std::string& sql) {
  return acquisition_->CreateObjectSQL(kind, item, text, sql);
}

long CKXDocumentForm::OnChooseFromList(long item, long row, bool fromKey,
                                       const std::string* typed) {
  const std::string name = Scope("OnChooseFromList");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // A validation passes the text it has already read; a key or button passes null, and the field
  // is read here.
  std::string text = typed ? *typed : FieldText(item, row);
  // An empty field asked for by key or button searches for everything, while one emptied by the
  // user and then left stays empty and clears the value below.
  if (fromKey && text.empty()) text = "*";
  // Kept for put_Key, which receives only the chosen key and has to know the field it is for.
  target_item_ = item;
  target_row_ = row;
  if (item == items_.code || item == items_.name) {
    // A code cell left as the form showed it opens no list.
    if (item == items_.code ? text == Lines().GetCode() || text == DisplayedCode()
                            : text == Lines().GetName())
      return 0;
    Lines().SetCode("");
  } else if (item == items_.bpCode || item == items_.bpName) {
    // An unchanged partner opens no list. A changed one is cleared first, so leaving the list
    // without a pick shows an empty partner rather than the old one beside new text.
    if (text == (item == items_.bpCode ? PartnerCode() : PartnerName())) return 0;
    LoadPartner("");
  } else if (ExtraListValueUnchanged(item, text)) {
    return 0;
  }
  // The value was cleared above, so an emptied field needs no list, only a refill that also
  // empties what depended on it.
  if (text.empty()) return scope.SetReturnValue(FillForm(item, row));
  // A segmented account code is searched without its separators.
  if ((item == items_.code || item == items_.account) &&
      HmxUtilities::UsesSegmentedAccounts(GetCompany()))
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
  long caption = 0;
  const long kind = ListKind(item, caption);
  std::string sql;
  const long built = ListSQL(kind, item, text, sql);
  if (built != 0) return scope.SetReturnValue(built);
  const bool assetList = kind == 1 && AssetListButtons();
  return scope.SetReturnValue(KXOpenChooseList(*this, caption, sql, assetList, text));
}

long CKXDocumentForm::put_Key(const std::string& key) {
  const std::string name = Scope("put_Key");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // Must come before FillForm, or OnItemEvent would go on suppressing this form's events.
  SetChildFormActive(false);
  const long item = target_item_;
  const long row = target_row_;
  // The target is used once; a further call without a new list finds -1 and changes nothing.
  target_item_ = target_row_ = -1;
  if (!document_ || item == -1) return 0;
  const long mode = CurrentMode();
  long result = 0;
  if (!key.empty()) {
    if (item == items_.code || item == items_.name) {
      result = Lines().SetCode(key);
      if (mode == QELtvuiCOM::fm_ADD_MODE) Lines().Add();
    } else if (item == items_.docNo) {
      // In find mode the pick only fills the number field; the document is loaded when OK is
      // pressed.
      if (mode == QELtvuiCOM::fm_FIND_MODE) Put(items_.docNo, key);
    } else if (item == items_.bpCode || item == items_.bpName) {
      result = LoadPartner(key);
    } else {
      result = PutExtraKey(item, key);
    }
  }
  // After a pick in find mode no refill takes place, because FillHeader would overwrite the chosen
  // number with that of the still empty document.
  if (!(result == 0 && mode == QELtvuiCOM::fm_FIND_MODE)) FillForm(item, row);
  return scope.SetReturnValue(result);
}

long CKXDocumentForm::OnLinkedButtonPressed(bool* BubbleEvent, long column, long) {
  const std::string name = Scope("OnLinkedButtonPressed");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  if (column != items_.code) return 0;
  // Uses the current line, which DispatchMatrixEvent has selected from the event's row; the row
  // argument is therefore not needed.
  const std::string code = Lines().GetCode();
  if (code.empty() || !IsAssetLine()) return 0;
  if (LinkBeforeHost()) *BubbleEvent = false;
  KXOpenAssetMasterData(*this, code, scope);
  return 0;
}

// --- values from the form ----------------------------------------------------------------

bool CKXDocumentForm::ParseAmount(const std::string& text, CNQCurrency& amount) const {
  return KXParseTypedAmount(*GetCompany(), text, 1, amount);
}

bool CKXDocumentForm::ReadTypedAmount(long item, long row, const std::string& text,
                                      CNQCurrency& amount) const {
  return KXReadTypedAmount(*this, row > 0 ? items_.matrix : -1, item, text, amount);
}

long CKXDocumentForm::ValidatePrice(const std::string& text, long row) {
  CNQCurrency price;
  // Text that is no amount and negative prices are refused, while zero is accepted.
  if (!ReadTypedAmount(items_.price, row, text, price) || price < CNQCurrency()) return E_FAIL;
  if (price != Lines().GetPrice()) {
    Lines().SetPrice(price, true);
    FillForm(items_.price, row);
  }
  KXShowTakenAmount(*this, items_.matrix, items_.price, row, Lines().GetPrice());
  return 0;
}

long CKXDocumentForm::ValidateQuantity(const std::string& text, long row) {
  CNQCurrency quantity;
  if (!ReadTypedAmount(items_.quantity, row, text, quantity) || quantity < CNQCurrency())
    return E_FAIL;
  bool stored = false;
  // The derived form judges the quantity first. It may refuse it or store it itself, and in the
  // second case `stored` keeps it from being set again here.
  if (const long checked = CheckQuantity(quantity, row, stored); checked != 0) return checked;
  if (!stored && quantity != Lines().GetQuantity()) {
    Lines().SetQuantity(quantity);
    FillForm(items_.quantity, row);
  }
  KXShowTakenAmount(*this, items_.matrix, items_.quantity, row, Lines().GetQuantity());
  return 0;
}

long CKXDocumentForm::ValidateDate(long item, const std::string& text) {
  if (item == items_.postDate) {
    bool changed = false;
    const long taken = KXTakeTypedPostingDate(*this, *document_, text, changed);
    // The form is refilled whenever the date changed, and the line taxes are computed before that,
    // so the new amounts and totals are shown together.
    if (changed) {
      RecomputeLineTaxes();
      FillForm(item, 0);
    }
    return taken;
  }
  if (text.empty())
    return KXRefuseEmptiedDocumentDate(*this, *document_, items_.missingDateMessage) ? E_FAIL : 0;
  CNQDateTime date;
  if (!date.SetDate(text, GetCompany())) return E_FAIL;
  const double current = document_->GetDocumentDate();
  // The same date again has no effect. A current value of 0 means none is set yet, so any typed
  // date is then taken as new.
  if (current != 0 && CNQDateTime(current) == date) return 0;
  const HRESULT set = document_->SetDocumentDate(date.GetOleDate());
  if (set != 0) {
    Services().StatusBarError(GetApplication(), kDocumentDateRefused);
    return set;
  }
  RecomputeLineTaxes();
  FillForm(item, 0);
  return 0;
}

// A line's tax is taken at the posting date: a code chosen before the date had no rate yet.
void CKXDocumentForm::RecomputeLineTaxes() {
  CKXDocument_Lines& lines = Lines();
  // The loop moves the current line, so it is noted here and restored at the end; a negative index
  // means that none was selected.
  const int current = lines.GetCurrentIndex();
  for (int index = 0; index < lines.GetLineCount(); ++index) {
    lines.SelectLine(index);
    // Setting the code a line already has makes the line work out its tax again; lines without a
    // code are left alone.
    if (!lines.GetTaxCode().empty()) lines.SetTax(lines.GetTaxCode());
  }
  if (current >= 0) lines.SelectLine(current);
}

long CKXDocumentForm::OnValidateEditText(long item, long row) {
  const std::string name = Scope("OnValidateEditText");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  const std::string text = FieldText(item, row);
  if (item == items_.code || item == items_.name || item == items_.bpCode ||
      item == items_.bpName) {
    // The list's own result is not passed on, so a list that cannot be built does not make the
    // dispatcher block the event.
    OnChooseFromList(item, row, false, &text);
  } else if (item == items_.price) {
    scope.SetReturnValue(ValidatePrice(text, row));
  } else if (item == items_.remark) {
    if (text != Lines().GetRemark()) Lines().SetRemark(text);
  } else if (item == items_.desc) {
    document_->SetPostDesc(text);
  } else if (item == items_.docNo) {
    // Outside find mode the number field is for display and its text is ignored.
    if (CurrentMode() == QELtvuiCOM::fm_FIND_MODE) OnChooseFromList(item, row, false, &text);
  } else if (item == items_.docDate || item == items_.postDate) {
    scope.SetReturnValue(ValidateDate(item, text));
  } else if (item == items_.quantity) {
    scope.SetReturnValue(ValidateQuantity(text, row));
  } else if (item == items_.ref) {
    document_->SetRef(text);
  } else {
    scope.SetReturnValue(ValidateExtraEdit(item, row));
  }
  return scope.GetReturnValue();
}

long CKXDocumentForm::OnValidateComboBox(long item, long row) {
  const std::string name = Scope("OnValidateComboBox");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  std::string value;
  bool selected = false;
  // Above 0 the item is a matrix column and its line becomes the current one; otherwise it is a
  // combo box in the header.
  if (row > 0) {
    Lines().SelectLine(static_cast<int>(row - 1));
    selected = KXSelectedInCell(*this, items_.matrix, item, row, value);
  } else {
    auto combo = GetFormItem(item)->AsComboBox();
    if (auto entry = combo->Selected()) {
      selected = true;
      value = entry->Value;
    }
  }
  if (item == items_.itemType && item != -1) {
    if (selected && value != Lines().GetItemType()) {
      Lines().SetItemType(value);
      FillForm(items_.code, row);
    }
  } else if (item == items_.tax) {
    if (selected && value != Lines().GetTaxCode()) {
      Lines().SetTax(value);
      if (value.empty()) Lines().SetTaxAmount(CNQCurrency());
      // Declared ahead of FillForm so that it covers the whole refill and ends with this block.
      CKXFrozenForm frozen(*this);
      FillForm(items_.remark, row);
    }
  } else if (item == items_.bpType) {
    if (value != GetBPTypeValue()) {
      // The type is stored first, because OnBPTypeChange and the cursor choice both ask
      // HasPartner. Without a partner the code field is disabled, so the cursor goes to the
      // document date.
      SetDocumentType(value);
      OnBPTypeChange();
      FillForm(HasPartner() ? items_.bpCode : items_.docDate, 0);
    }
  } else if (item == items_.currency) {
    if (selected && value != document_->GetDocCurrency()) document_->SetLinesCurrency(value);
  }
  return scope.GetReturnValue();
}
