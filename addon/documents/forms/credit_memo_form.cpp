/*
 * Fits the general document form to asset credit memos, with its own item numbers, its own
 * document class and a limit on the quantity. It has no item type column and no cash discount, and
 * the base form leaves such parts out wherever it finds -1. The credit memo document is reached by
 * casting the acquisition pointer of the base form, which relies on MakeDocument having created
 * it.
 */
#include "addon/documents/forms/credit_memo_form.h"

#include "addon/documents/credit_memo.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/forms/document_form_support.h"
#include "framework/currency.h"
#include "framework/date_time.h"

namespace {

// The value -1 marks a control this form does not have; PutLine, SetDocumentType and
// OnBPTypeChange test for it before use. The unnamed numbers are matched by position, so an absent
// control still needs its place.
constexpr KXDocumentFormItems kItems = {
    {.matrix = 18701, .seq = 18702, .code = 18704, .name = 18705, .remark = 18709,
     .docNo = 18716, .docDate = 18718, .postDate = 18767, .period = 18722, .currency = 18720,
     .desc = 18711, .journal = 18714, .total = 18740, .listAssets = 18762,
     .listDocuments = 18763, .successMessage = kxmsg::kCreditMemoPosted,
     .missingDateMessage = kxmsg::kCreditMemoEnterDocumentDate},
    // no item type; price, tax, tax amount, quantity
    -1,
    18707,
    18706,
    18708,
    18764,
    // document type, vendor code, name, link and choose button, reference, net and tax totals;
    // no cash discount
    18726,
    18731,
    18733,
    18730,
    18734,
    18769,
    18736,
    18738,
    -1,
    -1,
    // vendor and account lists
    18760,
    18761,
};

}  // namespace

CFrmCreditMemo::CFrmCreditMemo(IKXFormServices* services)
    : TKXFormLife(services, "CFrmCreditMemo", kItems) {}

CFrmCreditMemo::~CFrmCreditMemo() = default;

// The numbers must agree with kItems, which addresses the same controls: the quantity column is
// 18764 in both tables.
long CFrmCreditMemo::InitXMLMap() {
  static const XMLMAP kEntries[] = {
      {"KX_FCM", 18700, ""},
      {"KX_FCM_MX_POST", 18701, ""},
      {"KX_FCM_MXC_SEQ", 18702, ""},
      {"KX_FCM_MXC_CODE", 18704, ""},
      {"KX_FCM_MXC_NAME", 18705, ""},
      {"KX_FCM_MXC_TAX", 18706, ""},
      {"KX_FCM_MXC_PRICE", 18707, ""},
      {"KX_FCM_MXC_TAXAMNT", 18708, ""},
      {"KX_FCM_MXC_REMARK", 18709, ""},
      {"KX_FCM_MXC_AMOUNT", 18764, ""},
      {"KX_FCM_ST_BPTYPE", 18725, ""},
      {"KX_FCM_CO_BPTYPE", 18726, ""},
      {"KX_FCM_CO_BPTYPE_VAL_BP", 18743, ""},
      {"KX_FCM_CO_BPTYPE_VAL_CLEARING", 18744, ""},
      {"KX_FCM_CO_BPTYPE_DSC_BP", 18727, ""},
      {"KX_FCM_CO_BPTYPE_DSC_CLEARING", 18728, ""},
      {"KX_FCM_ST_BPCODE", 18729, ""},
      {"KX_FCM_LB_BPCODE", 18730, ""},
      {"KX_FCM_CL_BPCODE", 18734, ""},
      {"KX_FCM_ET_BPCODE", 18731, ""},
      {"KX_FCM_ST_BPNAME", 18732, ""},
      {"KX_FCM_ET_BPNAME", 18733, ""},
      {"KX_FCM_ST_DESC", 18710, ""},
      {"KX_FCM_ET_DESC", 18711, ""},
      {"KX_FCM_ST_REF", 18768, ""},
      {"KX_FCM_ET_REF", 18769, ""},
      {"KX_FCM_ST_JOURNAL", 18712, ""},
      {"KX_FCM_LB_JOURNAL", 18713, ""},
      {"KX_FCM_ET_JOURNAL", 18714, ""},
      {"KX_FCM_ST_TOTALBEFORETAX", 18735, ""},
      {"KX_FCM_ET_TOTALBEFORETAX", 18736, ""},
      {"KX_FCM_ST_TOTALTAX", 18737, ""},
      {"KX_FCM_ET_TOTALTAX", 18738, ""},
      {"KX_FCM_ST_TOTAL", 18739, ""},
      {"KX_FCM_ET_TOTAL", 18740, ""},
      {"KX_FCM_ST_DOCNO", 18715, ""},
      {"KX_FCM_ET_DOCNO", 18716, ""},
      {"KX_FCM_ST_DOCDATE", 18717, ""},
      {"KX_FCM_ET_DOCDATE", 18718, ""},
      {"KX_FCM_ET_POSTDATE", 18767, ""},
      {"KX_FCM_ST_CURR", 18719, ""},
      {"KX_FCM_CO_CURR", 18720, ""},
      {"KX_FCM_ST_POST", 18721, ""},
      {"KX_FCM_ET_POST", 18722, ""},
  };
  AppendXMLMap(kEntries);
  return 0;
}

// The static casts in CheckQuantity and ListSQL are not checked at run time, so this must stay a
// CKXCreditMemo or a class derived from it.
std::unique_ptr<CKXDocument> CFrmCreditMemo::MakeDocument() {
  return std::make_unique<CKXCreditMemo>(GetApplication(), GetCompany());
}

// A quantity above the asset's quantity at the document date is refused, as is any quantity
// while that quantity cannot be read.
long CFrmCreditMemo::CheckQuantity(const CNQCurrency& quantity, long, bool&) {
  CKXCreditMemo_Lines& lines = static_cast<CKXCreditMemo*>(Document())->CreditMemoLines();
  // An unchanged quantity passes without the asset being calculated, so leaving the cell untouched
  // is not refused even if that calculation would fail.
  if (quantity == lines.GetQuantity()) return 0;
  // Has to run before the comparison, which relies on the asset's quantity for this date and
  // fiscal year.
  const HRESULT held = KXCalculateForEntry(lines, CNQDateTime(Document()->GetDocumentDate()),
                                           Document()->GetFisYear());
  if (FAILED(held)) return held;
  // An equal quantity is allowed: with 4 held, 4 passes and 5 gives E_FAIL. The unnamed flag stays
  // false, so ValidateQuantity stores an accepted quantity itself.
  return lines.CompareWithAssetQuantity(quantity) > 0 ? E_FAIL : 0;
}

// The call goes through CKXCreditMemo, so the lookup of CreateObjectSQL starts in that class and
// not in CKXAcquisition as in the base form.
long CFrmCreditMemo::ListSQL(long kind, long item, const std::string& text, std::string& sql) {
  return static_cast<CKXCreditMemo*>(Document())->CreateObjectSQL(kind, item, text, sql);
}
