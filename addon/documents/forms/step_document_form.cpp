#include "addon/documents/forms/step_document_form.h"

#include "addon/base/common.h"
#include "addon/documents/document.h"
#include "addon/forms/form_sources.h"
#include "framework/log.h"
#include "host/ui/application.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/ui_enums.h"

CKXStepDocumentForm::CKXStepDocumentForm(IKXFormServices* services, std::string className,
                                         const KXStepFormItems& items)
    : CKXDocumentFrame(services, std::move(className), items), items_(items) {}

CKXStepDocumentForm::~CKXStepDocumentForm() = default;

// --- refresh -----------------------------------------------------------------------------

long CKXStepDocumentForm::FormPrepareData() {
  const std::string name = Scope("FormPrepareData");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  ShowCancelledState();
  return 0;
}

long CKXStepDocumentForm::FormPutData(long mode) {
  const std::string name = Scope("FormPutData");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  if (mode != -1 && mode != 0) {
    GetForm()->Update();
    return 0;
  }
  CKXFrozenForm frozen(*this);
  Put(items_.docType, GetDocType());
  PutDocumentHeader();
  PutLines();
  if (mode == -1) ResetChoices();
  return 0;
}

// The cleared document's title is the plain one again (also after a cancelled document).
void CKXStepDocumentForm::FormClear() {
  Document()->Clear();
  FormPrepareData();
  FormPutData(-1);
}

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
  if (SourceValue(items_.docDate).empty()) {
    Services().StatusBarError(GetApplication(), items_.missingDateMessage);
    return 1;
  }
  return CKXDocumentFrame::FormValidate();
}

// A picked key is shown with the cursor in its field, or in the cell of the line it went to.
void CKXStepDocumentForm::ShowPickedKey(long item, long row, bool refill) {
  if (refill) FormShow(false);
  if (row < 1) {
    SetItemFocus(item);
  } else {
    SetItemFocus(items_.matrix, item, row);
  }
}

// --- modes -------------------------------------------------------------------------------

KXDocumentFormModeItems CKXStepDocumentForm::ModeItems() const {
  std::vector<long> header = {items_.docType, items_.docDate, items_.postDate, items_.desc};
  for (long item : ExtraHeaderItems()) header.push_back(item);
  return {items_.docNo, items_.docDate, items_.matrix, header, EditableColumns()};
}

void CKXStepDocumentForm::ApplyModeState(long mode) {
  CKXDocumentFrame::ApplyModeState(mode);
  GetFormItem(items_.currency)->SetEnabled(false);
}

// --- events ------------------------------------------------------------------------------

// TAB or Enter in an asset cell opens the asset list; the form takes no other key itself.
long CKXStepDocumentForm::DispatchOtherEvent(const QELtvuiCOM::IItemEvent& pVal, long item,
                                             long column, bool* BubbleEvent) {
  const auto type = pVal.EventType();
  const bool before = pVal.BeforeAction();
  if (type == QELtvuiCOM::et_KEY_DOWN && before) {
    if (item == items_.matrix && KXIsTabOrEnter(pVal) && IsLineKeyColumn(column))
      return OnChooseFromList(column, pVal.Row(), true, nullptr);
    return 0;
  }
  if (!before && type == QELtvuiCOM::et_COMBO_SELECT &&
      (item == items_.currency || item == items_.docType))
    return OnValidateComboBox(item, 0);
  return DispatchFormEvent(pVal, item, column, BubbleEvent);
}

// TAB goes from the document date to the posting date, from there to the asset cell of the
// last line.
long CKXStepDocumentForm::OnDateTab(long item, bool* BubbleEvent) {
  *BubbleEvent = false;
  if (item == items_.docDate) return SetItemFocus(items_.postDate);
  return SetItemFocus(items_.matrix, items_.code, Lines().GetLineCount());
}

// --- choose lists and entries --------------------------------------------------------------

bool CKXStepDocumentForm::KeepsListValue(long item, const std::string& text) {
  if (!IsLineKeyColumn(item)) return false;
  if (text == LineValue(item)) return true;
  ClearLineValue(item);
  return false;
}

long CKXStepDocumentForm::ValidateOtherEdit(long item, long row, const std::string& text) {
  return row > 0 ? ValidateLineEdit(item, row, text) : 0;
}

long CKXStepDocumentForm::ValidateOtherCombo(long item, long row, const std::string& value,
                                             bool selected) {
  if (row > 0) return ValidateLineCombo(item, row, value);
  if (selected && item == items_.docType && value != GetDocType()) {
    SetDocType(value);
    FormPutData(0);
  }
  return 0;
}
