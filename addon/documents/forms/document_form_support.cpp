/*
 * Free functions that carry values between a host form and its document: typed text is checked and
 * converted before the document takes it, and amounts, titles, modes and menus are written back to
 * the form. They keep no state of their own, so everything lives in the form and the document
 * passed in. Items, columns and menus are addressed by their number turned into a decimal uid.
 * Refusals are shown in the status bar and reported through the return value, while host errors
 * travel as _com_error. For a cancelled document KXApplyDocumentFormMode must run before
 * KXShowCancelledState, because both switch the cancel menu.
 */
#include "addon/documents/forms/document_form_support.h"

#include "addon/assets/forms/asset_master_data_form.h"
#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/base/status_bar.h"
#include "addon/documents/document.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/document_services.h"
#include "addon/documents/typed_values.h"
#include "addon/forms/config_form_support.h"
#include "addon/forms/event_descriptions.h"
#include "addon/forms/form_sources.h"
#include "addon/hostdata/host_currencies.h"
#include "framework/choose_list.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "framework/log.h"
#include "host/ui/combo_box.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "host/ui/ui_enums.h"
#include "platform/com_error.h"
#include "platform/variant.h"

long KXItemNumber(const std::string& uid) { return uid.empty() ? -1 : TextToLong(uid); }

bool KXIsTabOrEnter(const QELtvuiCOM::IItemEvent& event) {
  return event.CharPressed() == kKXKeyTab || event.CharPressed() == kKXKeyEnter;
}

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

// Finds the column by its uid, not by its position in the matrix. Apart from FieldCaption, the
// callers use the result without a null check, so the column they name must exist.
std::shared_ptr<QELtvuiCOM::IMatrixColumn> ColumnOf(const CNQAddOnForm& form, long matrix,
                                                    long column) {
  return form.GetFormItem(matrix)->AsMatrix()->Columns().Find(std::to_string(column));
}

}  // namespace

std::string KXMoneyText(const CNQAddOnForm& form, const CNQCurrency& amount, int precision,
                        const std::string& scopeName) {
  CLogBase<CReturnValue<void>> scope(scopeName, GetLogContext(), false);
  try {
    return amount.StringFromMoney(form.GetCompany(), precision);
  } catch (const _com_error&) {
    scope.LogError("Error converting Money to String.\n");
    // Rethrows the same exception after logging, so a caller never gets an empty or partial text
    // for an amount that failed to convert.
    throw;
  }
}

namespace {

// What the user reads beside the field: a column's title, or the caption of the label linked
// to a header item (its number when it has none).
std::string FieldCaption(const CNQAddOnForm& form, long matrix, long item) {
  if (matrix != -1) {
    auto column = ColumnOf(form, matrix, item);
    if (column && !column->Title().empty()) return column->Title();
    return std::to_string(item);
  }
  const std::string uid = std::to_string(item);
  // A label points to its field through LinkTo, so the label is found by scanning the form's
  // items. One without a caption is passed over, and the field's number is the last resort.
  for (const auto& other : form.GetForm()->Items().All())
    if (other->LinkTo() == uid && !other->Caption().empty()) return other->Caption();
  return uid;
}

void ShowFieldError(const CKXForm& form, long id, const std::string& text) {
  form.Services().StatusBarErrorText(form.GetApplication(), id, text);
}

}  // namespace

bool KXReadTypedAmount(const CKXForm& form, long matrix, long item, const std::string& text,
                       CNQCurrency& amount, bool negative) {
  // Parsed into a local first: the caller's amount is assigned only after both checks pass.
  CNQCurrency read;
  if (!KXParseTypedAmount(*form.GetCompany(), text, 1, read)) {
    ShowFieldError(
        form, kxmsg::kNotANumber,
        KXFormText(kxmsg::kNotANumber, FieldCaption(form, matrix, item), KXStatusBarQuote(text)));
    return false;
  }
  // The refusal code is 0 for an accepted amount and otherwise doubles as the message id, choosing
  // the text and going to the status bar with it.
  if (const long refused = KXTypedAmountRefusal(read, negative); refused != 0) {
    ShowFieldError(form, refused,
                   KXTypedAmountRefusalText(refused, FieldCaption(form, matrix, item),
                                            form.GetCompany()));
    return false;
  }
  amount = read;
  return true;
}

void KXShowTakenAmount(const CNQAddOnForm& form, long matrix, long column, long row,
                       const CNQCurrency& amount) {
  ColumnOf(form, matrix, column)
      ->Cells(static_cast<int>(row))
      ->SetValue(KXMoneyText(form, amount, 1, "KXShowTakenAmount"));
}

bool KXRefuseEmptiedDocumentDate(const CKXForm& form, const CKXDocument& document,
                                 long missingMessage) {
  // With no date in the document, the empty field already agrees with it and there is nothing to
  // refuse.
  if (document.GetDocumentDate() == 0) return false;
  form.Services().StatusBarError(form.GetApplication(), missingMessage);
  return true;
}

long KXTakeTypedPostingDate(const CNQAddOnForm& form, CKXDocument& document,
                            const std::string& text, bool& changed) {
  changed = false;
  const double current = document.GetPostingDate();
  // Stays 0 for an emptied field, and that 0 is what SetTypedPostingDate receives to drop the
  // typed date.
  double date = 0;
  if (!text.empty()) {
    CNQDateTime parsed;
    if (!parsed.SetDate(text, form.GetCompany())) return E_FAIL;
    date = parsed.GetOleDate();
    // Retyping the date already held ends here, so it does not reach SetTypedPostingDate. A
    // current value of 0 means no date and is not compared.
    if (current != 0 && CNQDateTime(current) == parsed) return 0;
  } else if (!document.IsPostingDateTyped() && current == document.GetDocumentDate()) {
    // The field shows the posting date again.
    changed = true;
    // Nothing is set in the document, yet changed is true so that the caller refreshes the field.
    // Example: document and posting date are both 10 March, the latter not typed; clearing the
    // field returns 0 with changed true.
    return 0;
  }
  const HRESULT set = document.SetTypedPostingDate(date);
  // Only S_OK counts as a change; any other code is returned with changed false.
  changed = set == S_OK;
  return set;
}

void KXAddCurrencies(const CNQAddOnForm& form, long combo,
                     HmxUtilities::CHMXboCurrency* currencies) {
  auto box = form.GetFormItem(combo)->AsComboBox();
  if (!box || !currencies) return;
  // Walks the list with its own cursor, which is left moved afterwards. A failing First or Next
  // ends the loop silently, keeping the entries added so far.
  for (HRESULT at = currencies->First(); SUCCEEDED(at) && !currencies->EoF();
       at = currencies->Next())
    box->ValidValues().Add(currencies->GetCurrCode(), currencies->GetCurrName());
}

std::string KXCellText(const CNQAddOnForm& form, long matrix, long column, long row) {
  return ColumnOf(form, matrix, column)->Cells(static_cast<int>(row))->Value();
}

bool KXSelectedInCell(const CNQAddOnForm& form, long matrix, long column, long row,
                      std::string& value) {
  auto entry = ColumnOf(form, matrix, column)->Cells(static_cast<int>(row))->Selected();
  // On false the caller's value keeps what it held before.
  if (!entry) return false;
  value = entry->Value;
  return true;
}

void KXShowCancelledState(const CNQAddOnForm& form, bool cancelled, const std::string& title) {
  if (cancelled) {
    form.GetForm()->SetTitle(title + " [" + KXFormText(kxmsg::kCancelled) + "]");
    EnableMenu(form, kKXMenuCancel, false);
    return;
  }
  form.GetForm()->SetTitle(title);
  // In other modes the menu is left as it was. The mode is read from the host form, so it must
  // already be set when this runs.
  if (form.GetForm()->Mode() == QELtvuiCOM::fm_OK_MODE) EnableMenu(form, kKXMenuCancel, true);
}

void KXApplyDocumentFormMode(CNQAddOnForm& form, long mode, const KXDocumentFormModeItems& items) {
  form.GetForm()->SetMode(static_cast<int>(mode));
  const bool found = mode == QELtvuiCOM::fm_FIND_MODE || mode == QELtvuiCOM::fm_OK_MODE;
  // Any other mode is only set on the host form; items, columns and menus stay untouched.
  if (!found && mode != QELtvuiCOM::fm_ADD_MODE) return;
  const bool adding = !found;
  // The document number is enabled and focused before the header items are disabled, so the focus
  // does not rest on an item being switched off. Add mode below mirrors this: header enabled,
  // focus moved, and only then the document number disabled.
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
  if (adding) {
    form.SetItemFocus(items.addFocus);
    setColumns();
    form.GetFormItem(items.docNo)->SetEnabled(false);
  }
  EnableMenu(form, kKXMenuCancel, mode == QELtvuiCOM::fm_OK_MODE);
  // Find mode leaves the row menus as they were. In all, OK mode gives cancel on and row menus
  // off, add mode cancel off and row menus on, find mode just cancel off.
  if (mode == QELtvuiCOM::fm_FIND_MODE) return;
  EnableMenu(form, kKXMenuDeleteRow, adding);
  EnableMenu(form, kKXMenuInsertRow, adding);
}

void KXMoveDocument(CKXDocument& document, long menu) {
  if (menu == kKXMenuNext) {
    document.MoveNext();
  } else if (menu == kKXMenuPrevious) {
    document.MovePrevious();
  } else if (menu == kKXMenuFirst) {
    document.MoveFirst();
  } else {
    // Any id other than the three above lands here, so callers must pass paging menus only.
    document.MoveLast();
  }
}

long KXOpenChooseList(CKXForm& form, long caption, const std::string& sql, bool buttons,
                      const std::string& text) {
  // Created on every call, even when buttons is false, and handed to the list as a shared pointer.
  auto assetForm = std::make_shared<CFrmFixedAssetMasterData>(&form.Services());
  return CNQChooseList::GetKey(KXFormText(caption), "", sql, buttons, buttons, &form,
                               form.GetApplication(), form.GetCompany(), text == "*", false,
                               assetForm);
}

void KXOpenAssetMasterData(CKXForm& form, const std::string& asset, const CLogScope& scope) {
  const long created = CFrmFixedAssetMasterData::OpenOnAsset(
      &form.Services(), form.GetApplication(), form.GetCompany(), asset);
  // Only negative codes are failures; zero and positive results count as opened.
  if (created < 0) {
    scope.LogError("Failed to create FrmMasterData form.");
    throw _com_error(created);
  }
}

long KXOpenMenuEvent(const CNQAddOnForm& form, const CLogScope& scope,
                     const QELtvuiCOM::IMenuEvent& event, bool* BubbleEvent) {
  // Set to true first, so an event that is not dropped goes on to the host. A null pointer is
  // allowed here and below.
  if (BubbleEvent) *BubbleEvent = true;
  const long menu = TextToLong(event.MenuUID());
  scope.LogDbg2("%s\n", DescribeMenuEvent(menu, event.InnerEvent(), event.BeforeAction()));
  if (!form.IsChildFormActive()) return menu;
  scope.LogDbg2("Menu event suppressed - child form active.\n");
  if (BubbleEvent) *BubbleEvent = false;
  // Callers must stop on -1, since it stands for no menu.
  return -1;
}

void KXMakeFormDocument(const CNQAddOnForm& form, CLogBase<CReturnValue<long>>& scope,
                        const std::function<void()>& make) {
  // Two layers: KXReportDataErrors inside turns a database failure into the result, and Guarded
  // outside handles the host errors that get past it.
  CKXForm::Guarded(scope, kKXDocumentErrorLog, [&] {
    scope.SetReturnValue(KXReportDataErrors(scope, *CKXDocumentServices::Current(),
                                            form.GetApplication(), *form.GetCompany(), [&] {
                                              make();
                                              // make returns nothing, so reaching this line is its
                                              // success; it can signal failure only by throwing.
                                              return S_OK;
                                            }));
  });
}
