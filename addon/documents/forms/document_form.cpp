/*
 * Carries the behaviour shared by document forms with a partner, priced lines and taxes. Events
 * are routed by item and column to the validation of texts, the validation of combos or the choose
 * lists; accepted input changes the document, and FillForm then writes the document back to the
 * screen. The document is thus the source of what is shown. Line methods act on the line currently
 * selected in it, so code that moves the selection has to put it back. Item numbers come from
 * items_, where -1 stands for a control the form lacks.
 */
#include "addon/documents/forms/document_form.h"

#include <algorithm>

#include "addon/base/common.h"
#include "addon/documents/acquisition.h"
#include "addon/hostdata/segmented_accounts.h"
#include "addon/hostdata/tax_codes.h"
#include "addon/forms/form_sources.h"
#include "framework/currency.h"
#include "host/ui/combo_box.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "host/ui/ui_enums.h"
#include "platform/com_error.h"

namespace {

// ListKind picks one of these and ListSQL passes it on to the document's CreateObjectSQL, so the
// numbers must keep the meaning they have there.
constexpr long kAssetList = 1, kPartnerList = 2, kAccountList = 3;

}  // namespace

// The frame receives the same item table, while items_ keeps the full set including the partner,
// tax and discount fields used here.
CKXDocumentForm::CKXDocumentForm(IKXFormServices* services, std::string className,
                                 const KXDocumentFormItems& items)
    : CKXDocumentFrame(services, std::move(className), items), items_(items) {}

CKXDocumentForm::~CKXDocumentForm() = default;

// The cast gives null for a document of another class. The partner methods below use the result
// without a test, so they hold for CKXAcquisition and classes derived from it.
CKXAcquisition* CKXDocumentForm::Document() const {
  return dynamic_cast<CKXAcquisition*>(BaseDocument());
}

// The values of the document type combo: "1" with a business partner, "2" without.
// ValidateOtherCombo compares the user's choice with this text to detect a change.
std::string CKXDocumentForm::GetBPTypeValue() const { return HasPartner() ? "1" : "2"; }

bool CKXDocumentForm::HasPartner() const { return Document()->IsBPDocument(); }

std::string CKXDocumentForm::PartnerCode() const { return Document()->GetVendorCode(); }

std::string CKXDocumentForm::PartnerName() const { return Document()->GetVendorName(); }

long CKXDocumentForm::LoadPartner(const std::string& code) { return Document()->LoadVendor(code); }

// A change of type also sets the cash discount to zero, on forms that have one. Otherwise an
// amount entered for a vendor would stay in a document whose discount fields are disabled.
void CKXDocumentForm::SetDocumentType(const std::string& value) {
  Document()->SetDocType(value);
  if (items_.discountAmount != -1)
    Document()->AcquisitionLines().GetCashDiscount() = CNQCurrency();
}

void CKXDocumentForm::InitCombos() {
  auto column =
      GetFormItem(items_.matrix)->AsMatrix()->Columns().Find(std::to_string(items_.tax));
  if (!column) return;
  // The blank entry comes first and is added even when no tax codes can be had, so that a line can
  // be left without a tax code.
  column->ValidValues().Add("", "");
  CHMXboTaxCodes* codes = Lines().GetTaxCodes();
  if (!codes) return;
  // Stops at the end of the codes or at the first failing step; the entries added until then stay
  // in the combo.
  for (HRESULT at = codes->First(); SUCCEEDED(at) && !codes->EoF(); at = codes->Next())
    column->ValidValues().Add(codes->GetCode(), codes->GetName());
}

// --- filling -----------------------------------------------------------------------------

long CKXDocumentForm::FillForm(long item, long row) {
  // Rewrites the whole form from the document: header, cancelled state, lines, and then the focus.
  // The focus is set last, after everything has been refreshed.
  const std::string name = Scope("FillForm");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  FillHeader();
  ShowCancelledState();
  PutLines();
  GetForm()->Update();
  AfterFill(item);
  // An item of -1 or 0 leaves the cursor where it is. A row below 1 means a header field,
  // otherwise the item is a column of the matrix in that row.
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
  // Set on each fill, because a change of document type can turn the partner field from a vendor
  // into an account.
  GetFormItem(items_.bpLink)->AsLinkedButton()->SetLinkedObject(PartnerLinkedObject());
  const std::string code = PartnerCode();
  const std::string partnerName = PartnerName();
  scope.LogDbg2("BP code: '%s'\n", code);
  Put(items_.bpCode, code);
  scope.LogDbg2("BP name: '%s'\n", partnerName);
  Put(items_.bpName, partnerName);
  Put(items_.totalNet, StringFromMoney(Lines().GetTotalNet(), 1));
  Put(items_.totalTax, StringFromMoney(Lines().GetTotalTax(), 1));
  Put(items_.ref, BaseDocument()->GetRef());
  // Gives the derived form its turn within the header, before the frame adds its own fields; the
  // acquisition form shows its cash discount here.
  FillExtraHeader();
  PutDocumentHeader();
}

// Writes the fields of the selected line, so the caller must have selected it first. The item type
// is skipped on forms without that column.
void CKXDocumentForm::PutLine() {
  CKXDocument_Lines& lines = Lines();
  if (items_.itemType != -1) Put(items_.itemType, lines.GetItemType());
  Put(items_.price, StringFromMoney(lines.GetPrice(), 1));
  Put(items_.tax, lines.GetTaxCode());
  Put(items_.taxAmount, StringFromMoney(lines.GetTaxAmount(), 1));
  Put(items_.quantity, StringFromMoney(lines.GetQuantity(), 1));
  FillExtraLine();
}

// The current line's code as the form shows it: a G/L account of a segmented chart of accounts
// in its segmented form.
std::string CKXDocumentForm::DisplayedCode() const {
  // An asset code is shown as it is stored, because segments exist for G/L accounts alone.
  const std::string code = Lines().GetCode();
  return IsAssetLine() ? code : DisplayedAccount(code);
}

std::string CKXDocumentForm::DisplayedAccount(const std::string& account) const {
  if (account.empty() || !HmxUtilities::UsesSegmentedAccounts(GetCompany())) return account;
  return HmxUtilities::GetSegmentedAccountCode(GetCompany(), account);
}

// The next document starts with the items its type allows, the cursor on the partner.
long CKXDocumentForm::ShowPostedDocument() {
  // Fields are enabled or disabled for the new document first, so that FillForm sets the cursor on
  // a form already in its final state.
  OnBPTypeChange();
  return FillForm(items_.bpCode, 0);
}

void CKXDocumentForm::ShowPickedKey(long item, long row, bool refill) {
  if (refill) FillForm(item, row);
}

// --- modes -------------------------------------------------------------------------------

KXDocumentFormModeItems CKXDocumentForm::ModeItems() const {
  // The same lists serve all forms, so they can contain -1 for controls a form lacks, such as the
  // discount fields of a credit memo. A reader of the lists has to allow for that.
  return {items_.docNo,
          items_.bpCode,
          items_.matrix,
          {items_.bpType, items_.bpCode, items_.bpName, items_.docDate, items_.postDate,
           items_.currency, items_.desc, items_.ref, items_.discountPercent,
           items_.discountAmount, items_.summarizeProject, items_.summarizeDistr},
          {items_.itemType, items_.code, items_.name, items_.price, items_.tax, items_.quantity,
           items_.remark, items_.account, items_.accountName, items_.partial, items_.apc}};
}

long CKXDocumentForm::OnBPTypeChange() {
  const std::string name = Scope("OnBPTypeChange");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // In other modes the fields are not touched here, as a document that is being viewed or searched
  // for is not open to a new type.
  if (CurrentMode() != QELtvuiCOM::fm_ADD_MODE) return 0;
  Guarded(scope, kKXDocumentErrorLog, [&] {
    const bool withVendor = HasPartner();
    // The guard is set while the fields are switched for a document without a partner.
    SetGuard(!withVendor);
    // Without a partner these fields cannot be filled sensibly, so they are disabled; the item
    // type column follows the same rule.
    for (long item : {items_.bpCode, items_.bpName, items_.discountPercent, items_.discountAmount})
      if (item != -1) GetFormItem(item)->SetEnabled(withVendor);
    if (items_.itemType != -1)
      GetFormItem(items_.matrix)
          ->AsMatrix()
          ->Columns()
          .Find(std::to_string(items_.itemType))
          ->SetEditable(withVendor);
  });
  // Stands after the guarded block and not inside it, so the guard is also taken away when the
  // block ends early with an error that Guarded handles.
  SetGuard(false);
  return scope.GetReturnValue();
}

// --- events ------------------------------------------------------------------------------

long CKXDocumentForm::DispatchMatrixEvent(const QELtvuiCOM::IItemEvent& pVal, long column,
                                          bool* BubbleEvent) {
  const long row = pVal.Row();
  // The derived form goes first: a column it handles ends the dispatch with its result, and the
  // general rules below do not see the event.
  if (long result = 0; DispatchExtraColumn(pVal, column, row, BubbleEvent, result)) return result;
  const auto type = pVal.EventType();
  const bool before = pVal.BeforeAction();
  if (type == QELtvuiCOM::et_VALIDATE) {
    if (column == items_.tax) return OnValidateComboBox(column, row);
    if (column == items_.code || column == items_.name || column == items_.price ||
        column == items_.taxAmount || column == items_.remark || column == items_.quantity) {
      const long result = OnValidateEditText(column, row);
      // A refused text stops the event, so that the host does not carry on as if the cell had been
      // accepted.
      if (result != 0) *BubbleEvent = false;
      return result;
    }
  }
  // The test for -1 matters on forms without an item type, where an event that carries no column
  // would otherwise match the missing one.
  if (type == QELtvuiCOM::et_CLICK && !before &&
      (column == items_.tax || (column == items_.itemType && column != -1)))
    return OnValidateComboBox(column, row);
  // Tab and Enter are caught before the host acts on them, while the cursor is still in the cell
  // for which the list may open.
  if (type == QELtvuiCOM::et_KEY_DOWN && before && KXIsTabOrEnter(pVal) &&
      (column == items_.code || column == items_.name))
    return OnChooseFromList(column, row, true, nullptr);
  return 0;
}

long CKXDocumentForm::DispatchOtherEvent(const QELtvuiCOM::IItemEvent& pVal, long item,
                                         long column, bool* BubbleEvent) {
  if (item == items_.matrix) return DispatchMatrixEvent(pVal, column, BubbleEvent);
  const auto type = pVal.EventType();
  const bool before = pVal.BeforeAction();
  if (type == QELtvuiCOM::et_KEY_DOWN && before && KXIsTabOrEnter(pVal) &&
      (item == items_.bpCode || item == items_.bpName))
    return OnChooseFromList(item, 0, true, nullptr);
  if (!before && (type == QELtvuiCOM::et_KEY_DOWN || type == QELtvuiCOM::et_CLICK) &&
      (item == items_.bpType || item == items_.currency))
    return OnValidateComboBox(item, 0);
  // The button acts as if the list had been asked for in the partner code field; without a partner
  // it does nothing.
  if (item == items_.chooseButton && type == QELtvuiCOM::et_ITEM_PRESSED && !before) {
    if (!HasPartner()) return 0;
    return OnChooseFromList(items_.bpCode, 0, true, nullptr);
  }
  if (type != QELtvuiCOM::et_VALIDATE) return 0;
  return ValidateHeaderAfter(pVal, item,
                             {items_.desc, items_.docDate, items_.bpCode, items_.bpName,
                              items_.postDate, items_.ref, items_.discountPercent,
                              items_.discountAmount},
                             BubbleEvent);
}

// --- choose lists ------------------------------------------------------------------------

bool CKXDocumentForm::IsLineKeyColumn(long column) const {
  return column == items_.code || column == items_.name;
}

// The column is ignored: whether the user searched by code or by name, the picked key is the code.
long CKXDocumentForm::SetLineKey(long, const std::string& key) { return Lines().SetCode(key); }

std::string CKXDocumentForm::LinkedAsset(long column) const {
  // An empty result means there is no asset to open, as for an account line or for a column other
  // than the code.
  if (column != items_.code || !IsAssetLine()) return {};
  return Lines().GetCode();
}

// A code cell left as the form showed it opens no list.
bool CKXDocumentForm::KeepsListValue(long item, const std::string& text) {
  if (item == items_.code || item == items_.name) {
    // Both forms of an account count as unchanged: with 1000102 stored and 100-01-02 shown, either
    // text keeps the line. A different text clears the code before the search, so the old account
    // or asset does not remain behind the new text. The partner fields below work in the same way.
    if (item == items_.code ? text == Lines().GetCode() || text == DisplayedCode()
                            : text == Lines().GetName())
      return true;
    Lines().SetCode("");
    return false;
  }
  if (item == items_.bpCode || item == items_.bpName) {
    if (text == (item == items_.bpCode ? PartnerCode() : PartnerName())) return true;
    LoadPartner("");
    return false;
  }
  return ExtraListValueUnchanged(item, text);
}

long CKXDocumentForm::ListKind(long item, long& caption) const {
  if (item == items_.code || item == items_.name) {
    if (IsAssetLine()) {
      caption = items_.listAssets;
      return kAssetList;
    }
    caption = items_.listAccounts;
    return kAccountList;
  }
  if (item == items_.docNo) return CKXDocumentFrame::ListKind(item, caption);
  // Reached for the partner fields: without a partner the same field takes an account, so the
  // account list is offered in place of the vendors.
  if (HasPartner()) {
    caption = items_.listVendors;
    return kPartnerList;
  }
  caption = items_.listAccounts;
  return kAccountList;
}

long CKXDocumentForm::ListSQL(long kind, long item, const std::string& text, std::string& sql) {
  return Document()->CreateObjectSQL(kind, item, text, sql);
}

// A segmented account code is searched without its separators.
std::string CKXDocumentForm::SearchText(long item, const std::string& text) const {
  if ((item != items_.code && item != items_.account) ||
      !HmxUtilities::UsesSegmentedAccounts(GetCompany()))
    return text;
  std::string search = text;
  // Remove moves the kept characters to the front and erase cuts off the rest, so 100-01-02 is
  // searched as 1000102.
  search.erase(std::remove(search.begin(), search.end(), '-'), search.end());
  return search;
}

long CKXDocumentForm::PutOtherKey(long item, const std::string& key) {
  if (item == items_.bpCode || item == items_.bpName) return LoadPartner(key);
  return PutExtraKey(item, key);
}

// --- entries -----------------------------------------------------------------------------

long CKXDocumentForm::ValidatePrice(const std::string& text, long row) {
  CNQCurrency price;
  if (!ReadTypedAmount(items_.price, row, text, Lines().GetPrice(), price)) return E_FAIL;
  // A changed price refills the form, since line and document totals depend on it. An equal price
  // skips that work.
  if (price != Lines().GetPrice()) {
    Lines().SetPrice(price, true);
    FillForm(items_.price, row);
  }
  // Runs for an unchanged price as well, because the typed text can differ in form from the amount
  // held, such as 5 against 5.00.
  KXShowTakenAmount(*this, items_.matrix, items_.price, row, Lines().GetPrice());
  return 0;
}

long CKXDocumentForm::ValidateQuantity(const std::string& text, long row) {
  CNQCurrency quantity;
  if (!ReadTypedAmount(items_.quantity, row, text, Lines().GetQuantity(), quantity))
    return E_FAIL;
  bool stored = false;
  // CheckQuantity can refuse with a non-zero result, which leaves the line as it was, or store the
  // quantity itself and set the flag. Only when it does neither is the quantity set here.
  if (const long checked = CheckQuantity(quantity, row, stored); checked != 0) return checked;
  if (!stored && quantity != Lines().GetQuantity()) {
    Lines().SetQuantity(quantity);
    FillForm(items_.quantity, row);
  }
  KXShowTakenAmount(*this, items_.matrix, items_.quantity, row, Lines().GetQuantity());
  return 0;
}

void CKXDocumentForm::AfterDateChange() { RecomputeLineTaxes(); }

// Sets each line's own tax code again, so that its tax is worked out anew after a date change.
// SetTax acts on the selected line, hence the walk through the selection and the return to the old
// line at the end. Lines without a tax code are passed over, which leaves their tax amount alone.
void CKXDocumentForm::RecomputeLineTaxes() {
  CKXDocument_Lines& lines = Lines();
  const int current = lines.GetCurrentIndex();
  for (int index = 0; index < lines.GetLineCount(); ++index) {
    lines.SelectLine(index);
    if (!lines.GetTaxCode().empty()) lines.SetTax(lines.GetTaxCode());
  }
  if (current >= 0) lines.SelectLine(current);
}

long CKXDocumentForm::ValidateOtherEdit(long item, long row, const std::string& text) {
  if (item == items_.bpCode || item == items_.bpName) {
    // The result of the list is dropped and 0 returned, so a partner text without a match does not
    // count as a refused entry.
    OnChooseFromList(item, row, false, &text);
    return 0;
  }
  if (item == items_.price) return ValidatePrice(text, row);
  if (item == items_.quantity) return ValidateQuantity(text, row);
  if (item == items_.ref) {
    BaseDocument()->SetRef(text);
    return 0;
  }
  return ValidateExtraEdit(item, row);
}

long CKXDocumentForm::ValidateOtherCombo(long item, long row, const std::string& value,
                                         bool selected) {
  // The second test keeps an item of -1 from matching on forms without an item type.
  if (item == items_.itemType && item != -1) {
    if (selected && value != Lines().GetItemType()) {
      Lines().SetItemType(value);
      FillForm(items_.code, row);
    }
  } else if (item == items_.tax) {
    if (selected && value != Lines().GetTaxCode()) {
      Lines().SetTax(value);
      // Without a tax code the amount is set to zero explicitly, so no tax of the former code
      // stays on the line.
      if (value.empty()) Lines().SetTaxAmount(CNQCurrency());
      // Keeps the form frozen until the end of this branch, so the refill falls within its
      // lifetime.
      CKXFrozenForm frozen(*this);
      FillForm(items_.remark, row);
    }
  } else if (item == items_.bpType) {
    if (value != GetBPTypeValue()) {
      // The order matters: OnBPTypeChange and the choice of the next field both ask HasPartner,
      // which must already answer for the new type. Without a partner the cursor goes to the
      // document date, as the partner code is then disabled.
      SetDocumentType(value);
      OnBPTypeChange();
      FillForm(HasPartner() ? items_.bpCode : items_.docDate, 0);
    }
  }
  return 0;
}
