/*
 * Runs the transfer entry form on top of the step form: it ties the item numbers to the shared
 * behaviour and carries values between the matrix cells and the transfer document. A typed value
 * is checked before the host takes it, goes into the document or its line, and FormPutData then
 * redraws the form from there. A non-zero result on that path holds the event back. The line
 * methods work on the lines object's current line, so the right line has to be selected before
 * they run.
 */
#include "addon/documents/forms/transfer_form.h"

#include "addon/base/common.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/forms/document_form_support.h"
#include "addon/documents/typed_values.h"
#include "addon/documents/transfer.h"
#include "addon/forms/form_sources.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "host/ui/ui_enums.h"

namespace {

// The same numbers stand as literals in InitXMLMap, so a changed number has to change in both
// places.
constexpr long kMatrix = 17032, kCode = 17002, kName = 17003, kNewAsset = 17005, kNewName = 17006,
               kAmount = 17004, kQuantity = 17009, kPartial = 17008, kRemark = 17010,
               kDocType = 17028, kDocNo = 17013, kDocDate = 17014, kPostDate = 17033, kDesc = 17011;

// The inner braces fill the base struct KXDocumentFrameItems and kDocType fills the derived
// docType. The designators have to keep the order in which the base declares its fields.
constexpr KXStepFormItems kItems = {
    {.matrix = kMatrix, .seq = 17001, .code = kCode, .name = kName, .remark = kRemark,
     .docNo = kDocNo, .docDate = kDocDate, .postDate = kPostDate, .period = 17015,
     .currency = 17007, .desc = kDesc, .journal = 17012, .total = 17016, .listAssets = 17026,
     .listDocuments = 17027, .successMessage = kxmsg::kTransferPosted,
     .missingDateMessage = kxmsg::kTransferEnterDocumentDate},
    kDocType,
};

}  // namespace

CFrmTransferPostings::CFrmTransferPostings(IKXFormServices* services)
    : TKXFormLife(services, "CFrmTransferPostings", kItems) {}

CFrmTransferPostings::~CFrmTransferPostings() = default;

long CFrmTransferPostings::InitXMLMap() {
  static const XMLMAP kEntries[] = {
      {"KX_FTP", 17000, ""},
      {"KX_FTP_MX_POST", 17032, ""},
      {"KX_FTP_MXC_SEQ", 17001, ""},
      {"KX_FTP_MXC_CODE", 17002, ""},
      {"KX_FTP_MXC_NAME", 17003, ""},
      {"KX_FTP_MXC_CODEO", 17005, ""},
      {"KX_FTP_MXC_NAMEO", 17006, ""},
      {"KX_FTP_MXC_PRICE", 17004, ""},
      {"KX_FTP_MXC_REMARK", 17010, ""},
      {"KX_FTP_MXC_AMOUNT", 17009, ""},
      {"KX_FTP_MXC_PART", 17008, ""},
      {"KX_FTP_ST_DOCTYP", 17031, ""},
      {"KX_FTP_CO_DOCTYPE", 17028, ""},
      {"KX_FTP_CO_DOCTYPE_DSCTRNS", 17029, ""},
      {"KX_FTP_CO_DOCTYPE_VALTRNS", 17030, ""},
      {"KX_FTP_ST_DESC", 17018, ""},
      {"KX_FTP_ET_DESC", 17011, ""},
      {"KX_FTP_ST_JOURNAL", 17019, ""},
      {"KX_FTP_LB_JOURNAL", 17024, ""},
      {"KX_FTP_ET_JOURNAL", 17012, ""},
      {"KX_FTP_ST_TOTAL", 17023, ""},
      {"KX_FTP_ET_TOTAL", 17016, ""},
      {"KX_FTP_ST_DOCNO", 17020, ""},
      {"KX_FTP_ET_DOCNO", 17013, ""},
      {"KX_FTP_ST_DOCDATE", 17021, ""},
      {"KX_FTP_ET_DOCDATE", 17014, ""},
      {"KX_FTP_ET_POSTDATE", 17033, ""},
      {"KX_FTP_ST_CURR", 17017, ""},
      {"KX_FTP_CO_CURR", 17007, ""},
      {"KX_FTP_ST_POST", 17022, ""},
      {"KX_FTP_ET_POST", 17015, ""},
      {"KX_FAC_TX_ACTIVE", 1142, ""},
      {"KX_FAC_TX_INACTIVE", 1143, ""},
  };
  AppendXMLMap(kEntries);
  return 0;
}

std::unique_ptr<CKXDocument> CFrmTransferPostings::MakeDocument() {
  auto document = std::make_unique<CKXTransferPostings>(GetApplication(), GetCompany());
  // Taken before the return hands ownership to the caller. The methods below dereference this
  // pointer unchecked, so none of them may run before the document is made.
  document_ = document.get();
  return document;
}

CKXTransferPostings_Lines& CFrmTransferPostings::TransferLines() const {
  return document_->TransferLines();
}

std::vector<long> CFrmTransferPostings::EditableColumns() const {
  return {kCode, kName, kNewAsset, kNewName, kAmount, kRemark, kQuantity, kPartial};
}

std::string CFrmTransferPostings::GetDocType() const { return document_->GetDocType(); }

void CFrmTransferPostings::SetDocType(const std::string& docType) {
  document_->SetDocType(docType);
}

void CFrmTransferPostings::PutLine() {
  CKXTransferPostings_Lines& lines = TransferLines();
  Put(kNewAsset, lines.GetNewAsset());
  Put(kNewName, lines.GetNewAssetName());
  Put(kPartial, BoolToYesNo(lines.IsPartial()));
  // The amount cell shows the line's price, not its amount. Code that changes the amount therefore
  // sets the price too, or the next redraw would bring back the old figure.
  Put(kAmount, StringFromMoney(lines.GetPrice(), 1));
  Put(kQuantity, StringFromMoney(lines.GetQuantity(), 1));
}

bool CFrmTransferPostings::IsLineKeyColumn(long column) const {
  // The four columns form two pairs, code and name of the giving asset and of the receiving one.
  // The step form opens the asset list on TAB or Enter in these columns and compares typed text
  // with LineValue.
  return column == kCode || column == kName || column == kNewAsset || column == kNewName;
}

std::string CFrmTransferPostings::LineValue(long column) const {
  CKXTransferPostings_Lines& lines = TransferLines();
  if (column == kCode) return lines.GetCode();
  if (column == kName) return lines.GetName();
  if (column == kNewAsset) return lines.GetNewAsset();
  return lines.GetNewAssetName();
}

void CFrmTransferPostings::ClearLineValue(long column) {
  // Either cell of a pair drops the whole asset: text in kName that differs from the held name
  // ends in SetCode(""), just as a changed code does.
  if (column == kCode || column == kName) {
    TransferLines().SetCode("");
  } else {
    TransferLines().SetCodeO("");
  }
}

// The receiving asset may be a new one, made from the list.
bool CFrmTransferPostings::AssetListButtons(long column) const {
  return column == kNewAsset || column == kNewName;
}

long CFrmTransferPostings::SetLineKey(long column, const std::string& key) {
  if (column == kCode || column == kName) return TransferLines().SetCode(key);
  return TransferLines().SetCodeO(key);
}

std::string CFrmTransferPostings::LinkedAsset(long column) const {
  if (column == kCode) return TransferLines().GetCode();
  if (column == kNewAsset) return TransferLines().GetNewAsset();
  return {};
}

long CFrmTransferPostings::ListSQL(long kind, long item, const std::string& text,
                                   std::string& sql) {
  std::string filter = text;
  return document_->CreateObjectSQL(static_cast<int>(kind), static_cast<int>(item), filter, sql);
}

// A transfer moves the values the source has on the first day of a fiscal year.
long CFrmTransferPostings::ValidateDocumentDate(const std::string& text) {
  CNQDateTime parsed;
  if (!parsed.SetDate(text, GetCompany())) return E_FAIL;
  const double date = parsed.GetOleDate();
  const HmxUtilities::CboFisYear year(GetCompany(), CNQDateTime(date));
  if (year.GetStartDate().IsNull()) {
    Services().StatusBarError(GetApplication(), kxmsg::kDocumentDateInNoFiscalYear);
    return E_FAIL;
  }
  // A null result means the date is accepted. Otherwise the returned day is the one named in the
  // message.
  if (const CNQDateTime start = KXTransferDateRefusal(GetCompany(), CNQDateTime(date));
      !start.IsNull()) {
    Services().StatusBarError(GetApplication(), kxmsg::kDocumentDateNotYearStart,
                              StringFromDate(start));
    return E_FAIL;
  }
  const double current = document_->GetDocumentDate();
  // A stored date of 0 means none was set yet. Entering the same day again stops here, so the
  // source is not calculated anew and the posting date is left alone.
  if (current != 0 && CNQDateTime(current) == CNQDateTime(date)) return 0;
  // Remembered because setting the document date can move the posting date, which the failure
  // branch below has to put back.
  const double posting = document_->GetPostingDate();
  const HRESULT set = document_->SetDocumentDate(date);
  if (set != 0) return set;
  if (!TransferLines().GetCode().empty()) {
    const HRESULT source =
        TransferLines().CalculateSource(CNQDateTime(date), document_->GetFisYear());
    // A date at which the source's values cannot be read is not taken.
    if (FAILED(source)) {
      // The document date goes back first and the posting date after it; in the reverse order the
      // restored posting date could be moved again.
      document_->SetDocumentDate(current);
      if (document_->GetPostingDate() != posting) document_->SetPostingDate(posting);
      return source;
    }
  }
  FormPutData(0);
  return 0;
}

// The typed quantity or amount of a partial line; with a document date it becomes the line's
// share at once.
long CFrmTransferPostings::ValidateLineEdit(long column, long row, const std::string& text) {
  if (column != kAmount && column != kQuantity) return 0;
  // The value goes to the current line, while row just addresses the cell, so the caller must have
  // selected the line that belongs to row.
  CKXTransferPostings_Lines& lines = TransferLines();
  const bool amountColumn = column == kAmount;
  const CNQCurrency held = amountColumn ? lines.GetAmount() : lines.GetQuantity();
  CNQCurrency value;
  if (!ReadTypedAmount(column, row, text, held, value)) return E_FAIL;
  // The value the line holds is taken again as it stands (on a total line too).
  if (value == held) {
    KXShowTakenAmount(*this, kMatrix, column, row, value);
    return 0;
  }
  if (KXWholeLineValueRefusal(lines.IsPartial(), value, kxmsg::kNotForTotalTransfer) != 0) {
    Services().StatusBarError(GetApplication(), kxmsg::kNotForTotalTransfer);
    ShowHeldAmount(column, row, held);
    return E_FAIL;
  }
  // Without a document date the value is merely stored. With one, an amount is shared out even
  // when it is 0, since the quantity can then decide; a quantity of 0 is stored without a share.
  const bool share = document_->GetDocumentDate() != 0 && (amountColumn || !value.IsZero());
  // The share needs the source's values at the document date; while they cannot be read the
  // typed value is refused.
  if (share) {
    const HRESULT source =
        lines.CalculateSource(CNQDateTime(document_->GetDocumentDate()), document_->GetFisYear());
    // Leaves before the typed value reaches the line, so its amount, price and quantity are not
    // set here.
    if (FAILED(source)) return source;
  }
  // Stored ahead of CalculateShare, so that the typed value stays in the line when the share is
  // refused because of special depreciation.
  if (amountColumn) {
    lines.SetAmount(value);
    lines.SetPrice(value, true);
  } else {
    lines.SetQuantity(value);
  }
  long result = 0;
  if (share) result = CalculateShare(column, value, row);
  // The redraw comes before the focus, so the cursor ends in the edited cell, and after the share,
  // so the cells show its result.
  FormPutData(0);
  SetItemFocus(kMatrix, column, row);
  return result;
}

// The share of the typed value from the source's values the line holds; the other value comes
// from its cell (the quantity only for an amount of 0).
long CFrmTransferPostings::CalculateShare(long column, const CNQCurrency& value, long row) {
  CKXTransferPostings_Lines& lines = TransferLines();
  CNQCurrency quantity, amount;
  const auto cell = [&](long other, CNQCurrency& target) {
    ParseAmount(FieldText(other, row), target);
  };
  // A typed amount of 250 goes in with quantity 0. A typed amount of 0 takes the quantity from its
  // cell, say 3. A typed quantity of 4 takes the amount from its cell. The cells are read before
  // the redraw, so they still show the state before this entry.
  if (column == kAmount) {
    amount = value;
    if (value.IsZero()) cell(kQuantity, quantity);
  } else {
    quantity = value;
    cell(kAmount, amount);
  }
  // The results land in local variables first. The line is written only after both refusals below
  // are passed, so an early return keeps its former share.
  CNQCurrency ordinary, unplanned, special;
  const HRESULT computed =
      lines.CalculatePartialTransfer(quantity, amount, ordinary, unplanned, special);
  if (computed != 0) {
    Services().StatusBarErrorText(GetApplication(), lines.GetLastErrorNumber(),
                                  lines.GetLastErrorMessage());
    return computed;
  }
  // The share is refused, the typed value stays: the document refuses to post the line.
  if (special > CNQCurrency()) {
    Services().StatusBarError(GetApplication(), kxmsg::kTransferBlockedBySpecialDepreciation,
                              lines.GetCode(), lines.GetCurrentIndex() + 1);
    return 0;
  }
  // All six fields are written together, so that amount, price, quantity and the three
  // depreciation shares come from one calculation.
  lines.SetAmount(amount);
  lines.SetPrice(amount, true);
  lines.SetQuantity(quantity);
  lines.SetPartOrdDepr(ordinary);
  lines.SetPartUnpDepr(unplanned);
  lines.SetPartSpecDepr(special);
  return 0;
}

long CFrmTransferPostings::OnValidateCheckBox(long column, long row) {
  CLogBase<CReturnValue<long>> scope("CFrmTransferPostings::OnValidateCheckBox", GetLogContext(),
                                     false, 0);
  if (column != kPartial) return 0;
  CKXTransferPostings_Lines& lines = TransferLines();
  lines.SelectLine(static_cast<int>(row - 1));
  const bool partial = IsYes(SelectedInCell(column, row));
  // Both the click and the later validation of the cell lead here. The second call finds the flag
  // already set and ends, so the values are not cleared twice.
  if (partial == lines.IsPartial()) return 0;
  lines.SetPartial(partial);
  // Turning a line partial changes just the flag; its quantity or amount comes later through
  // ValidateLineEdit.
  if (partial) return 0;
  // A total transfer moves everything: no quantity, amount or share of its own.
  lines.SetQuantity(CNQCurrency());
  lines.SetPrice(CNQCurrency(), true);
  lines.SetAmount(CNQCurrency());
  lines.SetPartOrdDepr(CNQCurrency());
  lines.SetPartUnpDepr(CNQCurrency());
  lines.SetPartSpecDepr(CNQCurrency());
  FormPutData(0);
  return 0;
}

// Each line whose receiving asset already has postings is confirmed; Cancel posts nothing.
bool CFrmTransferPostings::ConfirmAdd() {
  CKXTransferPostings_Lines& lines = TransferLines();
  for (int index = 0; index < lines.GetLineCount(); ++index) {
    std::string asset;
    if (!lines.TargetHasPostings(index, asset)) continue;
    if (!KXAskUser(*this, KXFormText(kxmsg::kTargetHasPostingsQuestion, asset, index + 1)))
      return false;
  }
  return true;
}

// A typed value of a line is checked before the host takes it, so that a refused entry keeps
// the cursor in its cell.
long CFrmTransferPostings::DispatchFormEvent(const QELtvuiCOM::IItemEvent& pVal, long item,
                                             long column, bool* BubbleEvent) {
  const auto type = pVal.EventType();
  const bool before = pVal.BeforeAction();
  long result = 0;
  if (item == kMatrix) {
    // Handled after the click, when the cell already shows its new state for OnValidateCheckBox to
    // read.
    if (type == QELtvuiCOM::et_CLICK && !before && column == kPartial)
      return OnValidateCheckBox(column, pVal.Row());
    if (type == QELtvuiCOM::et_VALIDATE && before)
      result = column == kPartial ? OnValidateCheckBox(column, pVal.Row())
                                  : OnValidateEditText(column, pVal.Row());
  } else if (type == QELtvuiCOM::et_VALIDATE && before) {
    // Outside add mode the header text is not checked here and the result stays 0, so the event
    // goes on.
    if (CurrentMode() == QELtvuiCOM::fm_ADD_MODE) result = OnValidateEditText(item, 0);
  } else if (type == QELtvuiCOM::et_VALIDATE) {
    return ValidateHeaderAfter(pVal, item, {kDesc, kPostDate}, BubbleEvent);
  }
  if (result != 0) *BubbleEvent = false;
  return result;
}
