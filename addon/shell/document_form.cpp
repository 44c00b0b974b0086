#include "addon/shell/document_form.h"

#include <algorithm>

#include "addon/base/common.h"
#include "addon/documents/acquisition.h"
#include "addon/hostdata/host_currencies.h"
#include "addon/hostdata/tax_codes.h"
#include "addon/shell/asset_master_data_form.h"
#include "addon/shell/event_descriptions.h"
#include "addon/shell/fixed_assets.h"
#include "addon/shell/form_sources.h"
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
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr long kMenuFind = 1281, kMenuAdd = 1282, kMenuCancel = 1284, kMenuNext = 1288,
               kMenuPrevious = 1289, kMenuFirst = 1290, kMenuLast = 1291, kMenuInsertRow = 1292,
               kMenuDeleteRow = 1293;
constexpr long kQuestionCancel = 10003, kTextCancelled = 10004, kDocumentDateRefused = 21163;

long NumberOf(const std::string& uid) { return uid.empty() ? -1 : TextToLong(uid); }

bool IsTabOrEnter(const QELtvuiCOM::IItemEvent& event) {
  return event.CharPressed() == kTab || event.CharPressed() == kEnter;
}

std::string DateText(const CNQAddOnForm& form, double date) {
  return date == 0 ? std::string() : form.StringFromDate(CNQDateTime(date));
}

}  // namespace

CKXDocumentForm::CKXDocumentForm(CNQAddOn* addOn, std::string className,
                                 const KXDocumentFormItems& items)
    : CNQAddOnForm(addOn, -1), class_name_(std::move(className)), items_(items) {}

CKXDocumentForm::~CKXDocumentForm() = default;

void CKXDocumentForm::AppendFrameEntries(bool first) {
  static const XMLMAP kButtons[] = {{"NQ_ITM_BT_OK", 1, ""}, {"NQ_ITM_BT_CANCEL", 2, ""}};
  static const XMLMAP kMenus[] = {
      {"MEN_NEXT_OBJ_ITEM", 1288, ""},   {"MEN_PREV_OBJ_ITEM", 1289, ""},
      {"MEN_FIRST_OBJ_ITEM", 1290, ""},  {"MEN_LAST_OBJ_ITEM", 1291, ""},
      {"MEN_TAB_DELETE_ITEM", 1293, ""}, {"MEN_TAB_INSERT_ITEM", 1292, ""},
  };
  if (first) {
    for (const XMLMAP& entry : kButtons) m_XMLMap.push_back(entry);
    return;
  }
  for (const XMLMAP& entry : kMenus) m_XMLMap.push_back(entry);
  m_XMLMap.push_back(XmlMapEnd());
}

long CKXDocumentForm::InitFormResource() {
  SetFormResource(items_.formCode, items_.formResource, "KX");
  return 0;
}

CKXDocument_Lines& CKXDocumentForm::Lines() const { return *document_->GetLines(); }

long CKXDocumentForm::CurrentMode() const { return GetForm()->Mode(); }

void CKXDocumentForm::Put(long item, const std::string& value) const {
  KXUserSource(*this, item)->SetValue(value);
}

std::string CKXDocumentForm::StringFromMoney(const CNQCurrency& amount, int precision) const {
  const std::string name = Scope("StringFromMoney");
  CLogBase<CReturnValue<void>> scope(name, GetLogContext(), false);
  try {
    return amount.StringFromMoney(GetCompany(), precision);
  } catch (const _com_error&) {
    scope.LogError("Error converting Money to String.\n");
    throw;
  }
}

std::string CKXDocumentForm::GetBPTypeValue() const {
  return document_->IsBPDocument() ? "1" : "2";
}

// The text of a header item, or of a matrix cell (the document line of the row is selected).
std::string CKXDocumentForm::FieldText(long item, long row) const {
  if (row > 0) {
    Lines().SelectLine(static_cast<int>(row - 1));
    return GetFormItem(items_.matrix)
        ->AsMatrix()
        ->Columns()
        .Find(std::to_string(item))
        ->Cells(static_cast<int>(row))
        ->Value();
  }
  auto edit = GetFormItem(item)->AsEditText();
  return edit ? edit->Value() : KXUserSource(*this, item)->Value();
}

long CKXDocumentForm::OnCreateForm(CNQAddOnXMLForm*) {
  const std::string name = Scope("OnCreateForm");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  try {
    // A database that fails while the document is made is shown with its reason.
    scope.SetReturnValue(KXReportDataErrors(scope, *CKXDocumentServices::Current(),
                                            GetApplication(), *GetCompany(), [&] {
                                              document_ = MakeDocument();
                                              return S_OK;
                                            }));
  } catch (const _com_error& e) {
    scope.LogError("Exception caught: %s\n", xstrerror(e.Error()));
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

long CKXDocumentForm::OnInitForm() {
  const std::string name = Scope("OnInitForm");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  try {
    if (!document_) return scope.SetReturnValue(E_OUTOFMEMORY);
    CurrCOAddValidValues();
    TaxCOAddValidValues();
    initial_title_ = GetForm()->Title();
    scope.SetReturnValue(FillForm(-1, -1));
    KXSwitchFormMode(*this, QELtvuiCOM::fm_ADD_MODE);
  } catch (const _com_error& e) {
    scope.LogError("Exception caught: %s\n", xstrerror(e.Error()));
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

void CKXDocumentForm::CurrCOAddValidValues() {
  auto combo = GetFormItem(items_.currency)->AsComboBox();
  CHMXboCurrency* currencies = document_->GetCurrencies();
  if (!combo || !currencies) return;
  for (HRESULT at = currencies->First(); SUCCEEDED(at) && !currencies->EoF();
       at = currencies->Next())
    combo->ValidValues().Add(currencies->GetCurrCode(), currencies->GetCurrName());
}

void CKXDocumentForm::TaxCOAddValidValues() {
  auto column =
      GetFormItem(items_.matrix)->AsMatrix()->Columns().Find(std::to_string(items_.tax));
  if (!column) return;
  column->ValidValues().Add("", "");
  CHMXboTaxCodes* codes = Lines().GetTaxCodes();
  if (!codes) return;
  for (HRESULT at = codes->First(); SUCCEEDED(at) && !codes->EoF(); at = codes->Next())
    column->ValidValues().Add(codes->GetCode(), codes->GetName());
}

// --- filling -----------------------------------------------------------------------------

long CKXDocumentForm::FillForm(long item, long row) {
  const std::string name = Scope("FillForm");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  FillHeader();
  FillTitle();
  FillMatrix();
  if (item != -1) {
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
  GetFormItem(items_.bpLink)->AsLinkedButton()->SetLinkedObject(document_->IsBPDocument() ? 2
                                                                                         : 1);
  scope.LogDbg2("BP code: '%s'\n", document_->GetVendorCode());
  Put(items_.bpCode, document_->GetVendorCode());
  scope.LogDbg2("BP name: '%s'\n", document_->GetVendorName());
  Put(items_.bpName, document_->GetVendorName());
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
  cancelled_ = document_->IsCanceled();
  if (cancelled_) {
    GetForm()->SetTitle(initial_title_ + " [" + KXFormText(kTextCancelled) + "]");
    EnableMenu(kMenuCancel, false);
  } else {
    GetForm()->SetTitle(initial_title_);
    if (CurrentMode() == QELtvuiCOM::fm_OK_MODE) EnableMenu(kMenuCancel, true);
  }
}

void CKXDocumentForm::FillMatrix() {
  auto matrix = GetFormItem(items_.matrix)->AsMatrix();
  matrix->Clear();
  CKXDocument_Lines& lines = Lines();
  lines.Log();
  for (int index = 0; index < lines.GetLineCount(); ++index) {
    lines.SelectLine(index);
    Put(items_.seq, std::to_string(index + 1));
    if (items_.itemType != -1) Put(items_.itemType, lines.GetItemType());
    Put(items_.code, lines.GetCode());
    Put(items_.name, lines.GetName());
    Put(items_.price, StringFromMoney(lines.GetPrice(), 1));
    Put(items_.tax, lines.GetTaxCode());
    Put(items_.taxAmount, StringFromMoney(lines.GetTaxAmount(), 1));
    Put(items_.remark, lines.GetRemark());
    Put(items_.quantity, StringFromMoney(lines.GetQuantity(), 1));
    matrix->AddRow(1, -1);
  }
  GetForm()->Update();
}

// --- modes -------------------------------------------------------------------------------

void CKXDocumentForm::EnableMenu(long menu, bool enable) const {
  GetForm()->EnableMenu(std::to_string(menu), enable);
}

void CKXDocumentForm::SetHeaderEnabled(bool enabled) {
  for (long item : {items_.bpType, items_.bpCode, items_.bpName, items_.docDate, items_.postDate,
                    items_.currency, items_.desc, items_.ref, items_.discountPercent,
                    items_.discountAmount})
    if (item != -1) GetFormItem(item)->SetEnabled(enabled);
}

void CKXDocumentForm::SetColumnsEditable(bool editable) {
  auto& columns = GetFormItem(items_.matrix)->AsMatrix()->Columns();
  for (long column : {items_.itemType, items_.code, items_.name, items_.price, items_.tax,
                      items_.quantity, items_.remark})
    if (column != -1) columns.Find(std::to_string(column))->SetEditable(editable);
}

long CKXDocumentForm::SwitchFormMode(long mode) {
  const std::string name = Scope("SwitchFormMode");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  if (CurrentMode() == mode) return 0;
  GetForm()->SetMode(static_cast<int>(mode));
  if (mode == QELtvuiCOM::fm_FIND_MODE || mode == QELtvuiCOM::fm_OK_MODE) {
    GetFormItem(items_.docNo)->SetEnabled(true);
    SetItemFocus(items_.docNo);
    SetColumnsEditable(false);
    SetHeaderEnabled(false);
    EnableMenu(kMenuCancel, mode == QELtvuiCOM::fm_OK_MODE);
    if (mode == QELtvuiCOM::fm_OK_MODE) {
      EnableMenu(kMenuDeleteRow, false);
      EnableMenu(kMenuInsertRow, false);
    }
  } else if (mode == QELtvuiCOM::fm_ADD_MODE) {
    SetHeaderEnabled(true);
    SetItemFocus(items_.bpCode);
    SetColumnsEditable(true);
    GetFormItem(items_.docNo)->SetEnabled(false);
    EnableMenu(kMenuDeleteRow, true);
    EnableMenu(kMenuInsertRow, true);
    EnableMenu(kMenuCancel, false);
  }
  return 0;
}

long CKXDocumentForm::OnBPTypeChange() {
  const std::string name = Scope("OnBPTypeChange");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  try {
    if (CurrentMode() != QELtvuiCOM::fm_ADD_MODE) return 0;
    const bool withVendor = document_->IsBPDocument();
    guard_ = !withVendor;
    for (long item : {items_.bpCode, items_.bpName, items_.discountPercent, items_.discountAmount})
      if (item != -1) GetFormItem(item)->SetEnabled(withVendor);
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
  guard_ = false;
  return scope.GetReturnValue();
}

// --- events ------------------------------------------------------------------------------

long CKXDocumentForm::OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) {
  const std::string name = Scope("OnItemEvent");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  if (BubbleEvent) *BubbleEvent = true;
  const long item = NumberOf(pVal.ItemUID());
  const long column = NumberOf(pVal.ColUID());
  scope.LogDbg2("%s\n", DescribeItemEvent(pVal.FormUID(), pVal.ItemUID(), pVal.EventType(),
                                          pVal.BeforeAction(), pVal.FormMode(), pVal.Row(),
                                          pVal.ColUID(), pVal.InnerEvent()));
  if (IsChildFormActive()) {
    scope.LogDbg2("Item event suppressed - child form active.\n");
    if (BubbleEvent) *BubbleEvent = false;
    return 0;
  }
  if (guard_ || !document_) return 0;
  bool bubble = true;
  try {
    scope.SetReturnValue(DispatchItemEvent(pVal, item, column, &bubble));
  } catch (const _com_error& e) {
    scope.LogError("Exception caught: %s\n", xstrerror(e.Error()));
    scope.SetReturnValue(e.Error());
  }
  if (BubbleEvent) *BubbleEvent = bubble;
  return scope.GetReturnValue();
}

long CKXDocumentForm::DispatchMatrixEvent(const QELtvuiCOM::IItemEvent& pVal, long column,
                                          bool* BubbleEvent) {
  const long row = pVal.Row();
  if (row >= 1 && row <= Lines().GetLineCount()) Lines().SelectLine(static_cast<int>(row - 1));
  const auto type = pVal.EventType();
  const bool before = pVal.BeforeAction();
  if (type == QELtvuiCOM::et_VALIDATE) {
    if (column == items_.tax) return OnValidateComboBox(column, row);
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
  if (type == QELtvuiCOM::et_KEY_DOWN && before && IsTabOrEnter(pVal) &&
      (column == items_.code || column == items_.name))
    return OnChooseFromList(column, row, true, nullptr);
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
      if (IsTabOrEnter(pVal)) return OnChooseFromList(item, 0, true, nullptr);
      if (CurrentMode() == QELtvuiCOM::fm_OK_MODE) *BubbleEvent = false;
      return 0;
    }
    if ((item == items_.docDate || item == items_.postDate) && pVal.CharPressed() == kEnter) {
      GetApplication()->SendKeys("{TAB}");
      *BubbleEvent = false;
      return 0;
    }
    if ((item == items_.bpCode || item == items_.bpName) && IsTabOrEnter(pVal))
      return OnChooseFromList(item, 0, true, nullptr);
    if (item == items_.currency && IsTabOrEnter(pVal)) {
      *BubbleEvent = false;
      return SetItemFocus(items_.matrix, items_.code, Lines().GetLineCount());
    }
  }
  if (!before && (type == QELtvuiCOM::et_KEY_DOWN || type == QELtvuiCOM::et_CLICK) &&
      (item == items_.bpType || item == items_.currency))
    return OnValidateComboBox(item, 0);
  if (item == items_.chooseButton && type == QELtvuiCOM::et_ITEM_PRESSED && !before) {
    if (!document_->IsBPDocument()) return 0;
    return OnChooseFromList(items_.bpCode, 0, true, nullptr);
  }
  if (type != QELtvuiCOM::et_VALIDATE) return 0;
  if (item == items_.docNo) {
    if (!(pVal.InnerEvent() && CurrentMode() == QELtvuiCOM::fm_FIND_MODE)) OnValidateEditText(item, 0);
    return 0;
  }
  for (long field : {items_.desc, items_.docDate, items_.bpCode, items_.bpName, items_.postDate,
                     items_.ref, items_.discountPercent, items_.discountAmount}) {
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
  if (mode == QELtvuiCOM::fm_ADD_MODE && before) {
    if (document_->Validate() != 0) *BubbleEvent = false;
    return 0;
  }
  if (mode == QELtvuiCOM::fm_ADD_MODE) {
    *BubbleEvent = false;
    if (document_->Add() != 0) return 0;
    const std::string number = document_->GetDocNum();
    document_->Clear();
    OnBPTypeChange();
    FillForm(items_.bpCode, 0);
    if (g_pFixedAssets)
      g_pFixedAssets->StatusBarSuccess(GetApplication(), items_.successMessage, number);
    return 0;
  }
  if (mode == QELtvuiCOM::fm_FIND_MODE && !before) {
    *BubbleEvent = false;
    if (document_->GetByKey(FieldText(items_.docNo, 0)) == 0) {
      SwitchFormMode(QELtvuiCOM::fm_OK_MODE);
      FillForm(items_.bpCode, 0);
    }
    return 0;
  }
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
  if (BubbleEvent) *BubbleEvent = true;
  const long menu = TextToLong(pVal.MenuUID());
  scope.LogDbg2("%s\n", DescribeMenuEvent(menu, pVal.InnerEvent(), pVal.BeforeAction()));
  if (IsChildFormActive()) {
    scope.LogDbg2("Menu event suppressed - child form active.\n");
    if (BubbleEvent) *BubbleEvent = false;
    return 0;
  }
  if (!pVal.BeforeAction() || !document_) return 0;
  bool bubble = false;
  try {
    switch (menu) {
      case kMenuFind:
        SwitchFormMode(QELtvuiCOM::fm_FIND_MODE);
        document_->Clear();
        document_->ClearDocNum();
        FillForm(-1, -1);
        break;
      case kMenuAdd:
        SwitchFormMode(QELtvuiCOM::fm_ADD_MODE);
        document_->Clear();
        FillForm(-1, -1);
        break;
      case kMenuCancel:
        if (!KXAskUser(*this, KXFormText(kQuestionCancel, document_->GetGLDocNum()))) break;
        document_->SetCanceled(!cancelled_);
        SwitchFormMode(QELtvuiCOM::fm_UPDATE_MODE);
        FillForm(-1, -1);
        bubble = true;
        break;
      case kMenuNext:
      case kMenuPrevious:
      case kMenuFirst:
      case kMenuLast:
        SwitchFormMode(QELtvuiCOM::fm_OK_MODE);
        if (menu == kMenuNext) document_->MoveNext();
        if (menu == kMenuPrevious) document_->MovePrevious();
        if (menu == kMenuFirst) document_->MoveFirst();
        if (menu == kMenuLast) document_->MoveLast();
        FillForm(-1, -1);
        break;
      case kMenuInsertRow:
        if (Lines().Add() != -1) FillForm(items_.code, Lines().GetCurrentIndex() + 1);
        break;
      case kMenuDeleteRow:
        Lines().Delete();
        FillForm(-1, -1);
        break;
      default:
        bubble = true;
    }
  } catch (const _com_error& e) {
    scope.LogError("Exception caught: %s\n", xstrerror(e.Error()));
    scope.SetReturnValue(e.Error());
  }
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
  if (document_->IsBPDocument()) {
    caption = items_.listVendors;
    return 2;
  }
  caption = items_.listAccounts;
  return 3;
}

long CKXDocumentForm::ListSQL(long kind, long item, const std::string& text, std::string& sql) {
  return document_->CreateObjectSQL(kind, item, text, sql);
}

long CKXDocumentForm::OnChooseFromList(long item, long row, bool fromKey,
                                       const std::string* typed) {
  const std::string name = Scope("OnChooseFromList");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  std::string text = typed ? *typed : FieldText(item, row);
  if (fromKey && text.empty()) text = "*";
  target_item_ = item;
  target_row_ = row;
  if (item == items_.code || item == items_.name) {
    if (text == (item == items_.code ? Lines().GetCode() : Lines().GetName())) return 0;
    Lines().SetCode("");
  } else if (item == items_.bpCode || item == items_.bpName) {
    if (text == (item == items_.bpCode ? document_->GetVendorCode() : document_->GetVendorName()))
      return 0;
    document_->LoadVendor("");
  }
  if (text.empty()) return scope.SetReturnValue(FillForm(item, row));
  long caption = 0;
  const long kind = ListKind(item, caption);
  std::string sql;
  const long built = ListSQL(kind, item, text, sql);
  if (built != 0) return scope.SetReturnValue(built);
  const bool assetList = kind == 1 && AssetListButtons();
  auto assetForm = std::make_shared<CFrmFixedAssetMasterData>(GetAddOn());
  return scope.SetReturnValue(CNQChooseList::GetKey(KXFormText(caption), "", sql, assetList,
                                                    assetList, this, GetApplication(),
                                                    GetCompany(), text == "*", false, assetForm));
}

long CKXDocumentForm::put_Key(const std::string& key) {
  const std::string name = Scope("put_Key");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  SetChildFormActive(false);
  const long item = target_item_;
  const long row = target_row_;
  target_item_ = target_row_ = -1;
  if (!document_ || item == -1) return 0;
  const long mode = CurrentMode();
  long result = 0;
  if (!key.empty()) {
    if (item == items_.code || item == items_.name) {
      result = Lines().SetCode(key);
      if (mode == QELtvuiCOM::fm_ADD_MODE) Lines().Add();
    } else if (item == items_.docNo) {
      if (mode == QELtvuiCOM::fm_FIND_MODE) Put(items_.docNo, key);
    } else if (item == items_.bpCode || item == items_.bpName) {
      result = document_->LoadVendor(key);
    }
  }
  if (!(result == 0 && mode == QELtvuiCOM::fm_FIND_MODE)) FillForm(item, row);
  return scope.SetReturnValue(result);
}

long CKXDocumentForm::OnLinkedButtonPressed(bool* BubbleEvent, long column, long) {
  const std::string name = Scope("OnLinkedButtonPressed");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  if (column != items_.code) return 0;
  const std::string code = Lines().GetCode();
  if (code.empty() || !IsAssetLine()) return 0;
  if (LinkBeforeHost()) *BubbleEvent = false;
  auto assetForm = std::make_shared<CFrmFixedAssetMasterData>(GetAddOn());
  assetForm->PutInitialFormMode(0);
  assetForm->PutCopyKey(code);
  const long created = assetForm->CreateForm(GetApplication(), GetCompany());
  if (created < 0) {
    scope.LogError("Failed to create FrmMasterData form.");
    throw _com_error(created);
  }
  assetForm->SetFormMode(QELtvuiCOM::fm_OK_MODE);
  return 0;
}

// --- values from the form ----------------------------------------------------------------

bool CKXDocumentForm::ParseAmount(const std::string& text, CNQCurrency& amount) const {
  return CNQCurrency::TryParse(text, CNQMoneyFormat::OfCompany(*GetCompany(), 1), amount);
}

long CKXDocumentForm::ValidatePrice(const std::string& text, long row) {
  CNQCurrency price;
  if (!ParseAmount(text, price) || price < CNQCurrency()) return E_FAIL;
  if (price != Lines().GetPrice()) {
    Lines().SetPrice(price, true);
    FillForm(items_.price, row);
  }
  return 0;
}

long CKXDocumentForm::ValidateQuantity(const std::string& text, long row) {
  CNQCurrency quantity;
  if (!ParseAmount(text, quantity) || quantity < CNQCurrency()) return E_FAIL;
  bool stored = false;
  if (const long checked = CheckQuantity(quantity, row, stored); checked != 0) return checked;
  if (!stored && quantity != Lines().GetQuantity()) {
    Lines().SetQuantity(quantity);
    FillForm(items_.quantity, row);
  }
  return 0;
}

long CKXDocumentForm::ValidateDate(long item, const std::string& text) {
  if (text.empty()) return 0;
  CNQDateTime date;
  if (!date.SetDate(text, GetCompany())) return E_FAIL;
  const bool documentDate = item == items_.docDate;
  const double current =
      documentDate ? document_->GetDocumentDate() : document_->GetPostingDate();
  if (current != 0 && CNQDateTime(current) == date) return 0;
  const HRESULT set = documentDate ? document_->SetDocumentDate(date.GetOleDate())
                                   : document_->SetPostingDate(date.GetOleDate());
  if (set != 0) {
    if (documentDate && g_pFixedAssets)
      g_pFixedAssets->StatusBarError(GetApplication(), kDocumentDateRefused);
    return set;
  }
  RecomputeLineTaxes();
  FillForm(item, 0);
  return 0;
}

// A line's tax is taken at the posting date: a code chosen before the date had no rate yet.
void CKXDocumentForm::RecomputeLineTaxes() {
  CKXDocument_Lines& lines = Lines();
  const int current = lines.GetCurrentIndex();
  for (int index = 0; index < lines.GetLineCount(); ++index) {
    lines.SelectLine(index);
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
    OnChooseFromList(item, row, false, &text);
  } else if (item == items_.price) {
    scope.SetReturnValue(ValidatePrice(text, row));
  } else if (item == items_.remark) {
    if (text != Lines().GetRemark()) Lines().SetRemark(text);
  } else if (item == items_.desc) {
    document_->SetPostDesc(text);
  } else if (item == items_.docNo) {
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
  if (row > 0) {
    Lines().SelectLine(static_cast<int>(row - 1));
    auto cell = GetFormItem(items_.matrix)
                    ->AsMatrix()
                    ->Columns()
                    .Find(std::to_string(item))
                    ->Cells(static_cast<int>(row));
    if (auto entry = cell->Selected()) {
      selected = true;
      value = entry->Value;
    }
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
      CKXFrozenForm frozen(*this);
      FillForm(items_.remark, row);
    }
  } else if (item == items_.bpType) {
    if (value != GetBPTypeValue()) {
      document_->SetDocType(value);
      OnBPTypeChange();
      if (items_.discountAmount != -1)
        document_->AcquisitionLines().GetCashDiscount() = CNQCurrency();
      FillForm(document_->IsBPDocument() ? items_.bpCode : items_.docDate, 0);
    }
  } else if (item == items_.currency) {
    if (selected && value != document_->GetDocCurrency()) document_->SetLinesCurrency(value);
  }
  return scope.GetReturnValue();
}
