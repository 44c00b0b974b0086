/*
 * Fits the general document form to asset acquisitions: it supplies the item numbers, creates the
 * document and adds what acquisitions need beyond the shared entry fields. The cash discount is
 * held in the document as an amount, and the percentage is worked out from it whenever it is
 * shown. The base form calls the overrides during filling and validation, and they work on the
 * line selected in the document at that moment.
 */
#include "addon/documents/forms/acquisition_form.h"

#include "addon/base/common.h"
#include "addon/config/depreciation_areas.h"
#include "addon/documents/acquisition.h"
#include "addon/documents/document_messages.h"
#include "addon/forms/form_sources.h"
#include "framework/currency.h"
#include "host/data/company.h"
#include "host/ui/application.h"
#include "host/ui/form.h"
#include "host/ui/item_kinds.h"

namespace {

// The inner braces name their fields, but the numbers after them are matched by position alone.
// Two swapped numbers would still compile and tie a field to the wrong control, so the order must
// follow the struct.
constexpr KXDocumentFormItems kItems = {
    {.matrix = 18501, .seq = 18502, .code = 18504, .name = 18505, .remark = 18511,
     .docNo = 18525, .docDate = 18527, .postDate = 18572, .period = 18529, .currency = 18561,
     .desc = 18517, .journal = 18523, .total = 18547, .listAssets = 18564,
     .listDocuments = 18565, .successMessage = kxmsg::kAcquisitionPosted,
     .missingDateMessage = kxmsg::kAcquisitionEnterDocumentDate},
    // item type, price, tax, tax amount, quantity
    18503,
    18507,
    18506,
    18509,
    18568,
    // document type, vendor code, name, link and choose button, reference, net and tax totals,
    // cash discount in percent and as an amount
    18534,
    18539,
    18541,
    18538,
    18542,
    18574,
    18543,
    18545,
    18576,
    18577,
    // vendor and account lists
    18562,
    18563,
};

}  // namespace

CFrmAcquisition::CFrmAcquisition(IKXFormServices* services)
    : TKXFormLife(services, "CFrmAcquisition", kItems) {}

CFrmAcquisition::~CFrmAcquisition() = default;

// Ties the names of the form's controls to their numbers. The numbers in kItems refer to the same
// controls, so both tables must change together: KX_FAQ_MXC_PRICE is 18507 here and the price
// column there.
long CFrmAcquisition::InitXMLMap() {
  static const XMLMAP kEntries[] = {
      {"KX_FAQ", 18500, ""},
      {"KX_FAQ_MX_POST", 18501, ""},
      {"KX_FAQ_MXC_SEQ", 18502, ""},
      {"KX_FAQ_MXC_CAT", 18503, ""},
      {"KX_FAQ_MXC_CAT_VAL_ASSET", 18548, ""},
      {"KX_FAQ_MXC_CAT_VAL_GL", 18549, ""},
      {"KX_FAQ_MXC_CAT_DSC_ASSET", 18530, ""},
      {"KX_FAQ_MXC_CAT_DSC_GL", 18531, ""},
      {"KX_FAQ_MXC_CODE", 18504, ""},
      {"KX_FAQ_MXC_NAME", 18505, ""},
      {"KX_FAQ_MXC_TAX", 18506, ""},
      {"KX_FAQ_MXC_PRICE", 18507, ""},
      {"KX_FAQ_MXC_TAXAMNT", 18509, ""},
      {"KX_FAQ_MXC_REMARK", 18511, ""},
      {"KX_FAQ_ST_BPTYPE", 18533, ""},
      {"KX_FAQ_CO_BPTYPE", 18534, ""},
      {"KX_FAQ_CO_BPTYPE_VAL_BP", 18550, ""},
      {"KX_FAQ_CO_BPTYPE_VAL_CLEARING", 18551, ""},
      {"KX_FAQ_CO_BPTYPE_DSC_BP", 18535, ""},
      {"KX_FAQ_CO_BPTYPE_DSC_CLEARING", 18536, ""},
      {"KX_FAQ_ST_BPCODE", 18537, ""},
      {"KX_FAQ_LB_BPCODE", 18538, ""},
      {"KX_FAQ_CL_BPCODE", 18542, ""},
      {"KX_FAQ_ET_BPCODE", 18539, ""},
      {"KX_FAQ_ST_BPNAME", 18540, ""},
      {"KX_FAQ_ET_BPNAME", 18541, ""},
      {"KX_FAQ_ST_DESC", 18516, ""},
      {"KX_FAQ_ET_DESC", 18517, ""},
      {"KX_FAQ_ST_JOURNAL", 18521, ""},
      {"KX_FAQ_LB_JOURNAL", 18522, ""},
      {"KX_FAQ_ET_JOURNAL", 18523, ""},
      {"KX_FAQ_ST_TOTALBEFORETAX", 18542, ""},
      {"KX_FAQ_ET_TOTALBEFORETAX", 18543, ""},
      {"KX_FAQ_ST_TOTALTAX", 18544, ""},
      {"KX_FAQ_ET_TOTALTAX", 18545, ""},
      {"KX_FAQ_ST_TOTAL", 18546, ""},
      {"KX_FAQ_ET_TOTAL", 18547, ""},
      {"KX_FAQ_ST_DOCNO", 18524, ""},
      {"KX_FAQ_ET_DOCNO", 18525, ""},
      {"KX_FAQ_ST_DOCDATE", 18526, ""},
      {"KX_FAQ_ET_DOCDATE", 18527, ""},
      {"KX_FAQ_ET_POSTDATE", 18572, ""},
      {"KX_FAQ_ST_CURR", 18508, ""},
      {"KX_FAQ_CO_CURR", 18561, ""},
      {"KX_FAQ_ST_POST", 18528, ""},
      {"KX_FAQ_ET_POST", 18529, ""},
      {"KX_FAQ_MXC_AMOUNT", 18568, ""},
      {"KX_FAQ_ST_REF", 18573, ""},
      {"KX_FAQ_ET_REF", 18574, ""},
      {"KX_FAQ_ST_DSCNT", 18575, ""},
      {"KX_FAQ_ET_DSCNT", 18576, ""},
      {"KX_FAQ_ET_DSCNTAMNT", 18577, ""},
      {"KX_FAQ_ST_ACCOUNT", 18579, ""},
  };
  AppendXMLMap(kEntries);
  return 0;
}

// Must create a CKXAcquisition or a class derived from it, because Document() casts to that type
// and the overrides below use the result directly.
std::unique_ptr<CKXDocument> CFrmAcquisition::MakeDocument() {
  return std::make_unique<CKXAcquisition>(GetApplication(), GetCompany());
}

// The answer belongs to the current line, so select the line before asking; it decides between the
// asset list and the account list and whether a code is shown as an account.
bool CFrmAcquisition::IsAssetLine() const { return Document()->AcquisitionLines().IsFixedAssetLine(); }

// Called by FillHeader on each fill. Both fields come from the one stored amount, so they cannot
// drift apart.
void CFrmAcquisition::FillExtraHeader() {
  CKXAcquisition_Lines& lines = Document()->AcquisitionLines();
  const CNQCurrency discount = lines.GetCashDiscount();
  Put(Items().discountAmount, StringFromMoney(discount, 1));
  Put(Items().discountPercent, StringFromMoney(lines.GetDiscountPercent(discount), 1));
}

long CFrmAcquisition::ValidateExtraEdit(long item, long row) {
  if (item != Items().discountPercent && item != Items().discountAmount) return 0;
  CKXAcquisition_Lines& lines = Document()->AcquisitionLines();
  // The value held is fetched in the unit of the edited field, so that a typed percentage is
  // compared with a percentage and not with an amount.
  const CNQCurrency held = item == Items().discountPercent
                               ? lines.GetDiscountPercent(lines.GetCashDiscount())
                               : lines.GetCashDiscount();
  CNQCurrency typed;
  // Text that is not accepted ends here, before the document or the other discount field is
  // touched.
  if (!ReadTypedAmount(item, row, FieldText(item, row), held, typed, true)) return E_FAIL;
  if (item == Items().discountPercent) {
    // A typed percentage is converted first, since the document stores the amount; a typed amount
    // is stored as it is and the percentage field follows it.
    const CNQCurrency amount = lines.GetDiscountAmount(typed);
    Put(Items().discountAmount, StringFromMoney(amount, 1));
    lines.GetCashDiscount() = amount;
  } else {
    Put(Items().discountPercent, StringFromMoney(lines.GetDiscountPercent(typed), 1));
    lines.GetCashDiscount() = typed;
  }
  return 0;
}

long CFrmAcquisition::CheckQuantity(const CNQCurrency& quantity, long row, bool& stored) {
  CKXAcquisition_Lines& lines = Document()->AcquisitionLines();
  // Leaving stored false hands the quantity back to ValidateQuantity, which sets it in the usual
  // way. This covers a zero quantity and an asset without an acquisition posting.
  if (quantity.IsZero() || !lines.HasAcquisitionPosting()) return 0;
  // Looks at the asset's earlier acquisition in the ledger area: if that was posted without a
  // quantity, a quantity now is refused with a message naming the code and row.
  if (lines.AcquiredWithoutQuantity(KXGetDprAreaIDForGL(GetLogContext(), GetCompany()))) {
    Services().StatusBarError(GetApplication(), kxmsg::kAcquisitionWithoutQuantity, lines.GetCode(),
                              row);
    return E_FAIL;
  }
  // Written straight to the line object, not through the lines' SetQuantity. Setting stored tells
  // ValidateQuantity to skip its own SetQuantity and the refill.
  lines.GetCurrentLine()->SetQuantity(quantity);
  stored = true;
  return 0;
}

// The extra step after a cancellation applies to companies with country code DE; for others
// nothing more happens.
void CFrmAcquisition::AfterCancel() {
  if (GetApplication()->Company().CountryCode == "DE") Document()->DeactivateAfterCancel();
}
