/*
 * Runs the asset retirement form on top of the document form frame, passing the frame's calls to a
 * CKXRetirement document and its lines. The document type decides which columns and customer
 * fields can be edited, through a small table read in OnBPTypeChange. Quantity and retired APC are
 * two ways to enter one partial retirement: CheckQuantity and ValidateAPC both hand over to
 * CalculatePartial, which stores both values in the line, and then refill the form. These methods
 * work on the current line of the document, so the right line must be selected before they run.
 * ConfirmAdd moves the summarize boxes to the lines at the end.
 */
#include "addon/documents/forms/retirement_form.h"

#include <algorithm>

#include "addon/base/common.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/forms/document_form_support.h"
#include "addon/documents/typed_values.h"
#include "addon/documents/retirement.h"
#include "addon/forms/form_sources.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "host/ui/application.h"
#include "host/ui/combo_box.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "host/ui/ui_enums.h"

namespace {

// The language-neutral values of the low-value-asset types.
constexpr long kTypeLvaSaleWithCustomer = 18987, kTypeLvaSaleWithoutCustomer = 18988,
               kTypeLvaScrapping = 18989;

// The values after the inner braces are positional and must follow the member order of
// KXDocumentFormItems. They are plain numbers, so a swapped or missing entry can still compile and
// would tie a field to the wrong item. The entries of -1 stand for items this form does not have.
constexpr KXDocumentFormItems kItems = {
    {.matrix = 18901, .seq = 18902, .code = 18904, .name = 18905, .remark = 18911,
     .docNo = 18925, .docDate = 18927, .postDate = 18982, .period = 18929, .currency = 18961,
     .desc = 18917, .journal = 18923, .total = 18947, .listAssets = 18972,
     .listDocuments = 18973, .successMessage = kxmsg::kRetirementPosted,
     .missingDateMessage = kxmsg::kRetirementEnterDocumentDate},
    // no item type; price, tax, tax amount, quantity
    -1,
    18907,
    18906,
    18909,
    18976,
    // document type, customer code, name, link and choose button, reference, net and tax
    // totals; no cash discount
    18934,
    18939,
    18941,
    18938,
    18942,
    18984,
    18943,
    18945,
    -1,
    -1,
    // customer and account lists
    18970,
    18971,
    // offset account code and name, partial flag, retired APC; the summarize boxes
    18962,
    18963,
    18964,
    18965,
    18985,
    18986,
};

// What a document type allows in add mode: the asset, account, tax and price columns, the
// customer fields and the Partial column; and whether the changes are made under the guard.
struct KXRetirementTypeState {
  // Points to a string literal, which lives as long as the program. TypeState compares it with a
  // std::string, so the text counts and not the address.
  const char* type;
  bool guard, lineColumns, customer, partial;
};

// The flags follow the member order guard, lineColumns, customer, partial. "NC", for example,
// opens the line columns and Partial but locks the customer fields. GC, GN and GS keep Partial
// locked, which agrees with FillExtraLine making the lines of low-value documents total.
constexpr KXRetirementTypeState kTypeStates[] = {
    {"BP", false, true, true, true},   {"NC", true, true, false, true},
    {"SC", true, false, false, true},  {"GC", false, true, true, false},
    {"GN", true, true, false, false},  {"GS", true, false, false, false},
};
// Carries the same flags as "SC": only the Partial column can be edited.
constexpr KXRetirementTypeState kOtherTypeState = {"", true, false, false, true};

// Returns a reference to one of the constant entries, so the caller may keep it. A type that is
// not in the table, an empty one included, gets kOtherTypeState.
const KXRetirementTypeState& TypeState(const std::string& type) {
  const auto found = std::find_if(std::begin(kTypeStates), std::end(kTypeStates),
                                  [&](const KXRetirementTypeState& s) { return type == s.type; });
  return found == std::end(kTypeStates) ? kOtherTypeState : *found;
}

}  // namespace

CFrmRetirement::CFrmRetirement(IKXFormServices* services)
    : TKXFormLife(services, "CFrmRetirement", kItems) {}

CFrmRetirement::~CFrmRetirement() = default;

// Several of these numbers appear again in kItems and in the kTypeLva constants, so a renumbered
// item must be changed in each place.
long CFrmRetirement::InitXMLMap() {
  static const XMLMAP kEntries[] = {
      {"KX_FRT", 18900, ""},
      {"KX_FRT_MX_POST", 18901, ""},
      {"KX_FRT_MXC_SEQ", 18902, ""},
      {"KX_FRT_MXC_CODE", 18904, ""},
      {"KX_FRT_MXC_NAME", 18905, ""},
      {"KX_FRT_MXC_ACCCODE", 18962, ""},
      {"KX_FRT_MXC_ACCNAME", 18963, ""},
      {"KX_FRT_MXC_TAX", 18906, ""},
      {"KX_FRT_MXC_PRICE", 18907, ""},
      {"KX_FRT_MXC_PART", 18964, ""},
      {"KX_FRT_MXC_APC", 18965, ""},
      {"KX_FRT_MXC_TAXAMNT", 18909, ""},
      {"KX_FRT_MXC_REMARK", 18911, ""},
      {"KX_FRT_MXC_AMOUNT", 18976, ""},
      {"KX_FRT_ST_DOCTYPE", 18933, ""},
      {"KX_FRT_CO_DOCTYPE", 18934, ""},
      {"KX_FRT_CO_DOCTYPE_VAL_BP", 18950, ""},
      {"KX_FRT_CO_DOCTYPE_VAL_NC", 18951, ""},
      {"KX_FRT_CO_DOCTYPE_VAL_SC", 18967, ""},
      {"KX_FRT_CO_DOCTYPE_DSC_BP", 18935, ""},
      {"KX_FRT_CO_DOCTYPE_DSC_NC", 18936, ""},
      {"KX_FRT_CO_DOCTYPE_DSC_SC", 18966, ""},
      {"KX_FRT_ST_BPCODE", 18937, ""},
      {"KX_FRT_LB_BPCODE", 18938, ""},
      {"KX_FRT_CL_BPCODE", 18942, ""},
      {"KX_FRT_ET_BPCODE", 18939, ""},
      {"KX_FRT_ST_BPNAME", 18940, ""},
      {"KX_FRT_ET_BPNAME", 18941, ""},
      {"KX_FRT_ST_REF", 18983, ""},
      {"KX_FRT_ET_REF", 18984, ""},
      {"KX_FRT_ST_DESC", 18916, ""},
      {"KX_FRT_ET_DESC", 18917, ""},
      {"KX_FRT_ST_JOURNAL", 18921, ""},
      {"KX_FRT_LB_JOURNAL", 18922, ""},
      {"KX_FRT_ET_JOURNAL", 18923, ""},
      {"KX_FRT_ST_TOTALBEFORETAX", 18942, ""},
      {"KX_FRT_ET_TOTALBEFORETAX", 18943, ""},
      {"KX_FRT_ST_TOTALTAX", 18944, ""},
      {"KX_FRT_ET_TOTALTAX", 18945, ""},
      {"KX_FRT_ST_TOTAL", 18946, ""},
      {"KX_FRT_ET_TOTAL", 18947, ""},
      {"KX_FRT_ST_DOCNO", 18924, ""},
      {"KX_FRT_ET_DOCNO", 18925, ""},
      {"KX_FRT_ST_DOCDATE", 18926, ""},
      {"KX_FRT_ET_DOCDATE", 18927, ""},
      {"KX_FRT_ET_POSTDATE", 18982, ""},
      {"KX_FRT_ST_CURR", 18908, ""},
      {"KX_FRT_CO_CURR", 18961, ""},
      {"KX_FRT_ST_POST", 18928, ""},
      {"KX_FRT_ET_POST", 18929, ""},
      {"KX_FRT_CH_PRJ", 18985, ""},
      {"KX_FRT_CH_DISTR", 18986, ""},
      {"KX_FAC_TX_ACTIVE", 1142, ""},
      {"KX_FAC_TX_INACTIVE", 1143, ""},
      {"KX_FRT_CO_DOCTYPE_VAL_GC", 18987, ""},
      {"KX_FRT_CO_DOCTYPE_VAL_GN", 18988, ""},
      {"KX_FRT_CO_DOCTYPE_VAL_GS", 18989, ""},
      {"KX_FRT_CO_DOCTYPE_DSC_GC", 18990, ""},
      {"KX_FRT_CO_DOCTYPE_DSC_GN", 18991, ""},
      {"KX_FRT_CO_DOCTYPE_DSC_GS", 18992, ""},
  };
  AppendXMLMap(kEntries);
  return 0;
}

std::unique_ptr<CKXDocument> CFrmRetirement::MakeDocument() {
  return std::make_unique<CKXRetirement>(GetApplication(), GetCompany());
}

// The cast is not checked at run time. It holds because MakeDocument creates a CKXRetirement, and
// a change there must keep that type.
CKXRetirement& CFrmRetirement::Retirement() const {
  return static_cast<CKXRetirement&>(*BaseDocument());
}

CKXRetirement_Lines& CFrmRetirement::RetirementLines() const {
  return Retirement().RetirementLines();
}

bool CFrmRetirement::IsLowValueDocument() const {
  const CKXRetirement& document = Retirement();
  return document.IsLVASaleWithCustomer() || document.IsLVASaleWithoutCustomer() ||
         document.IsLVAScrapping();
}

// The frame's own setup comes first and a failure there ends the call, so the type combo is
// trimmed only on a form that was set up.
long CFrmRetirement::OnInitForm() {
  const long result = CKXDocumentForm::OnInitForm();
  if (result != 0) return result;
  return FormInitCountrySpecific();
}

long CFrmRetirement::FormInitCountrySpecific() {
  const std::string name = Scope("OnInitForm");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // German companies keep the full list of types.
  if (GetApplication()->Company().CountryCode == "DE") return 0;
  Guarded(scope, kKXDocumentErrorLog, [&] {
    const std::string lowValueTypes[] = {KXFormText(kTypeLvaSaleWithoutCustomer),
                                         KXFormText(kTypeLvaSaleWithCustomer),
                                         KXFormText(kTypeLvaScrapping)};
    QELtvuiCOM::IValidValues& values = GetFormItem(Items().bpType)->AsComboBox()->ValidValues();
    // Counts down because RemoveAt moves the later entries forward. With six entries, removing
    // index 3 shifts 4 and 5 to 3 and 4, which were already checked; counting up would skip one.
    for (int index = values.Count() - 1; index >= 0; --index) {
      const std::string value = values.Item(index)->Value;
      if (std::find(std::begin(lowValueTypes), std::end(lowValueTypes), value) !=
          std::end(lowValueTypes))
        values.RemoveAt(index);
    }
  });
  return scope.GetReturnValue();
}

// --- the document's partner and type -------------------------------------------------------

std::string CFrmRetirement::GetBPTypeValue() const { return Retirement().GetDocType(); }

// Only the two sale types with a customer have a partner; for the others, low-value or not, the
// answer is false.
bool CFrmRetirement::HasPartner() const {
  return Retirement().IsSaleWithCustomer() || Retirement().IsLVASaleWithCustomer();
}

std::string CFrmRetirement::PartnerCode() const { return Retirement().GetCardCode(); }

std::string CFrmRetirement::PartnerName() const { return Retirement().GetCardName(); }

long CFrmRetirement::LoadPartner(const std::string& code) {
  return Retirement().CheckCardCode(code);
}

void CFrmRetirement::SetDocumentType(const std::string& value) { Retirement().SetDocType(value); }

long CFrmRetirement::OnBPTypeChange() {
  const std::string name = Scope("OnDocTypeChange");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // Outside add mode the columns and fields keep the state they have, and the guard is not
  // touched.
  if (CurrentMode() != QELtvuiCOM::fm_ADD_MODE) return 0;
  Guarded(scope, kKXDocumentErrorLog, [&] {
    const KXRetirementTypeState& state = TypeState(Retirement().GetDocType());
    SetGuard(state.guard);
    const KXDocumentFormItems& items = Items();
    auto& columns = GetFormItem(items.matrix)->AsMatrix()->Columns();
    // The matrix finds its columns by their number written as text. Name, quantity and remark are
    // not switched here.
    for (long column : {items.code, items.account, items.accountName, items.tax, items.price})
      columns.Find(std::to_string(column))->SetEditable(state.lineColumns);
    columns.Find(std::to_string(items.partial))->SetEditable(state.partial);
    GetFormItem(items.bpCode)->SetEnabled(state.customer);
    GetFormItem(items.bpName)->SetEnabled(state.customer);
    GetForm()->Update();
  });
  // Clears the guard for each type, including those that did not set it, so that it does not stay
  // on for later events.
  SetGuard(false);
  return scope.GetReturnValue();
}

// --- filling -------------------------------------------------------------------------------

void CFrmRetirement::FillExtraLine() {
  // Shows the account, Partial and APC cells of the current line. It also changes the line: on a
  // low-value document the line is made total before IsPartial is read, so the cell shows "N" even
  // if the line was partial before.
  CKXRetirement_Lines& lines = RetirementLines();
  Put(Items().account, DisplayedAccount(lines.GetAccount()));
  Put(Items().accountName, lines.GetAccountName());
  if (IsLowValueDocument()) lines.SetCurrentLinePartial(false);
  Put(Items().partial, lines.IsPartial() ? "Y" : "N");
  Put(Items().apc, StringFromMoney(lines.GetRetiredAPC(), 1));
}

// Only a fill called with -1 resets the summarize boxes. Other item numbers, such as the 0 of
// RowDeletedRefreshItem, leave the user's ticks alone.
void CFrmRetirement::AfterFill(long item) {
  if (item != -1) return;
  Put(Items().summarizeProject, "N");
  Put(Items().summarizeDistr, "N");
}

// Reads the data source behind the check box. Both "Y" and "y" count as ticked, and other values,
// an empty one included, as not ticked.
bool CFrmRetirement::IsChecked(long item) const {
  const std::string value = KXUserSource(*this, item)->ValueEx();
  return value == "Y" || value == "y";
}

bool CFrmRetirement::ConfirmAdd() {
  RetirementLines().SetSummarizeByProject(IsChecked(Items().summarizeProject));
  RetirementLines().SetSummarizeByDistrRule(IsChecked(Items().summarizeDistr));
  return true;
}

// --- events of the retirement's own columns --------------------------------------------------

bool CFrmRetirement::DispatchExtraColumn(const QELtvuiCOM::IItemEvent& event, long column,
                                         long row, bool* BubbleEvent, long& result) {
  // Returns true when the column is dealt with here, even if the event needed no action, and false
  // to leave the column to the frame. The outcome of the validation or list goes back through
  // result.
  const KXDocumentFormItems& items = Items();
  const auto type = event.EventType();
  const bool before = event.BeforeAction();
  if (column == items.partial) {
    // One click can reach OnValidateCheckBox through more than one of these events. That does no
    // harm, because it returns early when the line already has the state of the cell.
    if (type == QELtvuiCOM::et_VALIDATE ||
        (!before && (type == QELtvuiCOM::et_CLICK || type == QELtvuiCOM::et_ITEM_PRESSED)))
      OnValidateCheckBox(column, row);
    // Redraws only after the click, since unticking sets the quantity and APC of the line to zero
    // and the cells must follow.
    if (type == QELtvuiCOM::et_CLICK && !before) result = FillForm(column, row);
    return true;
  }
  if (column != items.apc && column != items.account && column != items.accountName) return false;
  if (type == QELtvuiCOM::et_VALIDATE) {
    result = OnValidateEditText(column, row);
    if (result != 0) *BubbleEvent = false;
  } else if (type == QELtvuiCOM::et_KEY_DOWN && before && column != items.apc &&
             KXIsTabOrEnter(event)) {
    result = OnChooseFromList(column, row, true, nullptr);
  }
  return true;
}

long CFrmRetirement::OnValidateCheckBox(long column, long row) {
  const std::string name = Scope("OnValidateCheckBox");
  CLogBase<CReturnValue<long>> scope(name, GetLogContext(), false, 0);
  // Matrix rows count from 1, so a smaller number is not a line.
  if (column != Items().partial || row < 1) return 0;
  CKXRetirement_Lines& lines = RetirementLines();
  lines.SelectLine(static_cast<int>(row - 1));
  auto entry = GetFormItem(Items().matrix)
                   ->AsMatrix()
                   ->Columns()
                   .Find(std::to_string(column))
                   ->Cells(static_cast<int>(row))
                   ->Selected();
  // If no selected entry is found, the line counts as total.
  const bool partial = entry && entry->Value == "Y";
  if (partial == lines.IsPartial()) return 0;
  lines.SetCurrentLinePartial(partial);
  // Only the change to total clears the amounts. A line that becomes partial keeps what it has
  // until a quantity or an APC is entered.
  if (!partial) {
    lines.SetQuantity(CNQCurrency());
    lines.SetCurrentLineAPC(CNQCurrency());
  }
  return 0;
}

// --- quantity and APC ----------------------------------------------------------------------

CNQCurrency CFrmRetirement::CellAmount(long column, long row) const {
  // Reads the text in the cell and not the line, so a value that is typed but not yet stored is
  // taken into account.
  CNQCurrency amount;
  ParseAmount(FieldText(column, row), amount);
  return amount;
}

// Both amounts are passed by value, so the caller's variables stay unchanged and the results are
// handed back through the line. The line's values for the document date and fiscal year have to be
// read first, because the computation works on them.
long CFrmRetirement::CalculatePartial(CNQCurrency quantity, CNQCurrency apc) {
  CKXRetirement& document = Retirement();
  CKXRetirement_Lines& lines = RetirementLines();
  const HRESULT values =
      KXCalculateForEntry(lines, CNQDateTime(document.GetDocumentDate()), document.GetFisYear());
  if (FAILED(values)) return values;
  const HRESULT result = lines.CalculatePartialRetirement(quantity, apc);
  lines.SetCurrentLineAPC(apc);
  lines.SetQuantity(quantity);
  // Any code other than S_OK shows the message, including success codes such as S_FALSE. The
  // callers test with FAILED, so after such a code they still refill the form and then return it.
  if (result != S_OK)
    Services().StatusBarErrorText(GetApplication(), lines.GetLastErrorNumber(),
                                       lines.GetLastErrorMessage());
  return result;
}

// A value typed on a total line is refused with 18980 and the cell shows the line's value
// again, so that the refused text is not validated anew by every later entry on the line.
long CFrmRetirement::RefuseOnTotalLine(long column, long row) {
  Services().StatusBarError(GetApplication(), kxmsg::kNotForTotalRetirement);
  FillForm(column, row);
  return E_FAIL;
}

// A quantity on a total line is refused; a changed one on a partial line computes the retired
// APC at the document date, taking the APC cell as it stands.
long CFrmRetirement::CheckQuantity(const CNQCurrency& quantity, long row, bool& stored) {
  CKXRetirement_Lines& lines = RetirementLines();
  if (KXWholeLineValueRefusal(lines.IsPartial(), quantity, kxmsg::kNotForTotalRetirement) != 0)
    return RefuseOnTotalLine(Items().quantity, row);
  // Set once the value is not refused and before the comparison, so an unchanged quantity counts
  // as stored too. After a refusal the caller's flag keeps its old value.
  stored = true;
  if (quantity == lines.GetQuantity()) return 0;
  long result = 0;
  // Without a document date there is no day to compute for, and a quantity of zero gives nothing
  // to compute from; in both cases the quantity is stored alone and the APC of the line stays.
  if (Retirement().GetDocumentDate() != 0 && !quantity.IsZero()) {
    result = CalculatePartial(quantity, CellAmount(Items().apc, row));
    if (FAILED(result)) return result;
  } else {
    lines.SetQuantity(quantity);
  }
  // Brings the APC that was computed along with the quantity onto the form. A failed computation
  // returns before this point.
  FillForm(Items().quantity, row);
  return result;
}

// A negative APC is refused (as a negative quantity), one on a total line with 18980; a changed
// one replaces the quantity (computed from it at the document date).
long CFrmRetirement::ValidateAPC(long row) {
  // The typed amount is read first, then compared with the line, and only a changed value is
  // tested against a total line. Keep this order: testing for a total line earlier could refuse a
  // value that the line already holds.
  CKXRetirement_Lines& lines = RetirementLines();
  CNQCurrency apc;
  if (!ReadTypedAmount(Items().apc, row, FieldText(Items().apc, row), lines.GetRetiredAPC(), apc))
    return E_FAIL;
  // The APC the line holds is taken again as it stands (on a total line too).
  if (apc == lines.GetRetiredAPC()) {
    KXShowTakenAmount(*this, Items().matrix, Items().apc, row, apc);
    return 0;
  }
  if (KXWholeLineValueRefusal(lines.IsPartial(), apc, kxmsg::kNotForTotalRetirement) != 0)
    return RefuseOnTotalLine(Items().apc, row);
  long result = 0;
  if (Retirement().GetDocumentDate() != 0) {
    // A new APC is passed with a quantity of zero, so that the old quantity does not take part.
    // With 2 in the quantity cell, an APC of 500 gives the pair 0 and 500, while a cleared APC
    // gives 2 and 0, and the quantity becomes the basis again.
    const CNQCurrency quantity =
        apc.IsZero() ? CellAmount(Items().quantity, row) : CNQCurrency();
    result = CalculatePartial(quantity, apc);
    if (FAILED(result)) return result;
  } else {
    // Without a document date only the APC is stored and the quantity of the line stays as it is.
    lines.SetCurrentLineAPC(apc);
  }
  FillForm(Items().apc, row);
  return result;
}

// The APC is the only extra column with a check of its own; other items return 0, which means
// accepted.
long CFrmRetirement::ValidateExtraEdit(long item, long row) {
  return item == Items().apc ? ValidateAPC(row) : 0;
}

// --- choose lists --------------------------------------------------------------------------

long CFrmRetirement::ListKind(long item, long& caption) const {
  // Picks the kind of list and its caption from the item the user is in: 4 for documents, 2 for
  // customers, 3 for accounts. Any other item falls through to 1, the assets, so a new column with
  // a list of its own needs a branch before that.
  const KXDocumentFormItems& items = Items();
  if (item == items.docNo) {
    caption = items.listDocuments;
    return 4;
  }
  if (item == items.bpCode || item == items.bpName) {
    caption = items.listVendors;
    return 2;
  }
  if (item == items.account || item == items.accountName) {
    caption = items.listAccounts;
    return 3;
  }
  caption = items.listAssets;
  return 1;
}

// The search text is copied because the parameter is constant, so the caller's string cannot be
// altered.
long CFrmRetirement::ListSQL(long kind, long item, const std::string& text, std::string& sql) {
  std::string search = text;
  return Retirement().CreateObjectSQL(static_cast<int>(kind), item, search, sql);
}

bool CFrmRetirement::ExtraListValueUnchanged(long item, const std::string& text) {
  const KXDocumentFormItems& items = Items();
  if (item != items.account && item != items.accountName) return false;
  CKXRetirement_Lines& lines = RetirementLines();
  // An account cell left as the form showed it opens no list.
  const std::string& account = lines.GetAccount();
  // The account may be in the cell as stored or in its display form, and both count as unchanged.
  if (item == items.account ? text == account || text == DisplayedAccount(account)
                            : text == lines.GetAccountName())
    return true;
  // A changed text drops the old account at once, so the line does not keep it if no new one is
  // chosen. PutExtraKey sets the account picked from the list.
  lines.SetAccCode("");
  return false;
}

// Both account columns take the account code as key, even when the user searched by name. Other
// items are ignored with 0.
long CFrmRetirement::PutExtraKey(long item, const std::string& key) {
  if (item != Items().account && item != Items().accountName) return 0;
  return RetirementLines().SetAccCode(key);
}
