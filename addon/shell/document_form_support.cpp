/*
 * Shared steps for forms that show asset documents: reading cells, filling combo boxes, switching
 * form modes, moving between documents and opening related forms. The functions keep no state
 * between calls; what they change lives in the form, map or document passed in. Menu and column
 * numbers are turned into decimal text, because the host finds both by string id.
 * KXMakeFormDocument runs a document-making step under two layers of error handling and leaves the
 * outcome in the caller's scope.
 */
#include "addon/shell/document_form_support.h"

#include "addon/base/common.h"
#include "addon/documents/document.h"
#include "addon/documents/document_services.h"
#include "addon/hostdata/host_currencies.h"
#include "addon/shell/asset_master_data_form.h"
#include "addon/shell/event_descriptions.h"
#include "addon/shell/form_sources.h"
#include "framework/choose_list.h"
#include "framework/currency.h"
#include "framework/log.h"
#include "host/ui/combo_box.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "host/ui/ui_enums.h"
#include "platform/com_error.h"
#include "platform/variant.h"

namespace {

constexpr long kTextCancelled = 10004;

}  // namespace

// An empty id gives -1, the number KXApplyDocumentFormMode skips in its item and column lists.
long KXItemNumber(const std::string& uid) { return uid.empty() ? -1 : TextToLong(uid); }

bool KXIsTabOrEnter(const QELtvuiCOM::IItemEvent& event) {
  return event.CharPressed() == kKXKeyTab || event.CharPressed() == kKXKeyEnter;
}

// Appends behind whatever the map already holds without looking for duplicates, so a second call
// on the same map adds the six entries again.
void KXAppendDocumentMenus(XMLMAPVECTOR& map) {
  static const XMLMAP kMenus[] = {
      {"MEN_NEXT_OBJ_ITEM", kKXMenuNext, ""},        {"MEN_PREV_OBJ_ITEM", kKXMenuPrevious, ""},
      {"MEN_FIRST_OBJ_ITEM", kKXMenuFirst, ""},      {"MEN_LAST_OBJ_ITEM", kKXMenuLast, ""},
      {"MEN_TAB_DELETE_ITEM", kKXMenuDeleteRow, ""}, {"MEN_TAB_INSERT_ITEM", kKXMenuInsertRow, ""},
  };
  map.insert(map.end(), std::begin(kMenus), std::end(kMenus));
}

namespace {

void EnableMenu(const CNQAddOnForm& form, long menu, bool enable) {
  form.GetForm()->EnableMenu(std::to_string(menu), enable);
}

std::shared_ptr<QELtvuiCOM::IMatrixColumn> ColumnOf(const CNQAddOnForm& form, long matrix,
                                                    long column) {
  return form.GetFormItem(matrix)->AsMatrix()->Columns().Find(std::to_string(column));
}

}  // namespace

// A failed conversion is logged under the caller's scope name and rethrown; no substitute text is
// returned, so callers must expect _com_error.
std::string KXMoneyText(const CNQAddOnForm& form, const CNQCurrency& amount, int precision,
                        const std::string& scopeName) {
  CLogBase<CReturnValue<void>> scope(scopeName, GetLogContext(), false);
  try {
    return amount.StringFromMoney(form.GetCompany(), precision);
  } catch (const _com_error&) {
    scope.LogError("Error converting Money to String.\n");
    throw;
  }
}

// Adds to the values already in the combo box. The loop stops at the end of the collection or at
// the first failing move, and a failure is not reported: the currencies added until then stay.
void KXAddCurrencies(const CNQAddOnForm& form, long combo,
                     HmxUtilities::CHMXboCurrency* currencies) {
  auto box = form.GetFormItem(combo)->AsComboBox();
  if (!box || !currencies) return;
  for (HRESULT at = currencies->First(); SUCCEEDED(at) && !currencies->EoF();
       at = currencies->Next())
    box->ValidValues().Add(currencies->GetCurrCode(), currencies->GetCurrName());
}

std::string KXCellText(const CNQAddOnForm& form, long matrix, long column, long row) {
  return ColumnOf(form, matrix, column)->Cells(static_cast<int>(row))->Value();
}

// With nothing selected, the result is false and value keeps its former content.
bool KXSelectedInCell(const CNQAddOnForm& form, long matrix, long column, long row,
                      std::string& value) {
  auto entry = ColumnOf(form, matrix, column)->Cells(static_cast<int>(row))->Selected();
  if (!entry) return false;
  value = entry->Value;
  return true;
}

// Pass the plain title, not the one currently shown: the suffix is added to it on each call and
// dropped again for a document that is not cancelled.
void KXShowCancelledState(const CNQAddOnForm& form, bool cancelled, const std::string& title) {
  if (cancelled) {
    form.GetForm()->SetTitle(title + " [" + KXFormText(kTextCancelled) + "]");
    EnableMenu(form, kKXMenuCancel, false);
    return;
  }
  form.GetForm()->SetTitle(title);
  // Outside OK mode the cancel entry is left as it is, since no stored document is on display to
  // cancel.
  if (form.GetForm()->Mode() == QELtvuiCOM::fm_OK_MODE) EnableMenu(form, kKXMenuCancel, true);
}

// Only add, find and OK mode touch the items; for another mode the function stops after SetMode.
// Add mode opens header and columns and locks the document number; find and OK mode do the
// reverse. An id of -1 marks an unused slot.
void KXApplyDocumentFormMode(CNQAddOnForm& form, long mode, const KXDocumentFormModeItems& items) {
  form.GetForm()->SetMode(static_cast<int>(mode));
  const bool found = mode == QELtvuiCOM::fm_FIND_MODE || mode == QELtvuiCOM::fm_OK_MODE;
  if (!found && mode != QELtvuiCOM::fm_ADD_MODE) return;
  const bool adding = !found;
  // The document number is enabled and focused before the header is locked, so the focus does not
  // rest on an item being disabled.
  if (found) {
    form.GetFormItem(items.docNo)->SetEnabled(true);
    form.SetItemFocus(items.docNo);
  }
  auto& columns = form.GetFormItem(items.matrix)->AsMatrix()->Columns();
  const auto setColumns = [&] {
    for (long column : items.columns)
      if (column != -1) columns.Find(std::to_string(column))->SetEditable(adding);
  };
  if (found) setColumns();
  for (long item : items.header)
    if (item != -1) form.GetFormItem(item)->SetEnabled(adding);
  // Same rule the other way round: the focus goes to an enabled input item before the document
  // number is locked.
  if (adding) {
    form.SetItemFocus(items.addFocus);
    setColumns();
    form.GetFormItem(items.docNo)->SetEnabled(false);
  }
  EnableMenu(form, kKXMenuCancel, mode == QELtvuiCOM::fm_OK_MODE);
  // Find mode leaves the two row entries unchanged; add mode turns them on and OK mode turns them
  // off.
  if (mode == QELtvuiCOM::fm_FIND_MODE) return;
  EnableMenu(form, kKXMenuDeleteRow, adding);
  EnableMenu(form, kKXMenuInsertRow, adding);
}

// Any id other than next, previous and first moves to the last document, so callers must filter
// out unrelated menu ids beforehand.
void KXMoveDocument(CKXDocument& document, long menu) {
  if (menu == kKXMenuNext) {
    document.MoveNext();
  } else if (menu == kKXMenuPrevious) {
    document.MovePrevious();
  } else if (menu == kKXMenuFirst) {
    document.MoveFirst();
  } else {
    document.MoveLast();
  }
}

long KXOpenChooseList(CNQAddOnForm& form, long caption, const std::string& sql, bool buttons,
                      const std::string& text) {
  auto assetForm = std::make_shared<CFrmFixedAssetMasterData>(form.GetAddOn());
  return CNQChooseList::GetKey(KXFormText(caption), "", sql, buttons, buttons, &form,
                               form.GetApplication(), form.GetCompany(), text == "*", false,
                               assetForm);
}

void KXOpenAssetMasterData(CNQAddOnForm& form, const std::string& asset, const CLogScope& scope) {
  auto assetForm = std::make_shared<CFrmFixedAssetMasterData>(form.GetAddOn());
  // The initial mode and the asset key are set before CreateForm, while the switch to OK mode
  // needs the created form and comes after it.
  assetForm->PutInitialFormMode(0);
  assetForm->PutCopyKey(asset);
  const long created = assetForm->CreateForm(form.GetApplication(), form.GetCompany());
  if (created < 0) {
    scope.LogError("Failed to create FrmMasterData form.");
    throw _com_error(created);
  }
  assetForm->SetFormMode(QELtvuiCOM::fm_OK_MODE);
}

// Returns the menu id to handle, or -1 when an active child form suppresses the event; BubbleEvent
// is then false and the caller should do nothing more. BubbleEvent may be null.
long KXOpenMenuEvent(const CNQAddOnForm& form, const CLogScope& scope,
                     const QELtvuiCOM::IMenuEvent& event, bool* BubbleEvent) {
  if (BubbleEvent) *BubbleEvent = true;
  const long menu = TextToLong(event.MenuUID());
  scope.LogDbg2("%s\n", DescribeMenuEvent(menu, event.InnerEvent(), event.BeforeAction()));
  if (!form.IsChildFormActive()) return menu;
  scope.LogDbg2("Menu event suppressed - child form active.\n");
  if (BubbleEvent) *BubbleEvent = false;
  return -1;
}

// As make returns nothing, it reports failure only by throwing; finishing normally counts as S_OK.
// An exception meets KXReportDataErrors first, and what escapes that reaches KXCatchHostError. The
// form must already have a company, as it is dereferenced here.
void KXMakeFormDocument(const CNQAddOnForm& form, CLogBase<CReturnValue<long>>& scope,
                        const std::function<void()>& make) {
  KXCatchHostError(scope, [&] {
    scope.SetReturnValue(KXReportDataErrors(scope, *CKXDocumentServices::Current(),
                                            form.GetApplication(), *form.GetCompany(), [&] {
                                              make();
                                              return S_OK;
                                            }));
  });
}
