/*
 * Handles the document side of a credit memo on fixed assets, which runs through the same
 * machinery as an acquisition but takes value away from the assets. Add checks the lines and their
 * values and then posts, all through CheckAndPost; Validate makes the value check without posting.
 * The two posting hooks hand the work to the lines object, which owns the amounts, the quantities
 * and the storing. The value check moves the selected line of that shared object, because the line
 * methods it calls work on the current line. The remaining methods build the SQL of the selection
 * lists.
 */
#include "addon/documents/credit_memo.h"

#include "addon/assets/asset_documents.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/document_posting.h"
#include "addon/documents/typed_values.h"
#include "framework/printf_format.h"
#include "host/data/company.h"
#include "host/data/sql_quote.h"

namespace {

// The %s placeholders are filled when the texts are used, so a reworded text must keep their
// number and order.
const KXDocumentPostingTexts kCreditMemoTexts{
    .scope = "CKXCreditMemo::Add",
    .started = "Asset CreditMemo transaction started (User='%s').\n",
    .headerAdded = "Asset CreditMemo Document Header added: '%s' (User='%s')\n",
    .committed = "Asset CreditMemo transaction finished - COMMIT.\n",
    .rolledBack = "Asset CreditMemo transaction finished - ROLL-BACK.\n",
    .docKind = kxDocCreditMemo,
    .keepTaxOptionCountry = "CN",
    .prepareFailed = kxPostingsNotFilled,
    // The lines show their own message.
    .linesFailure = {.rolledBack = "Credit memo transaction finished - ROLL-BACK.\n",
                     .rolledBackAsError = true,
                     .logged = false,
                     .show = KXShowLinesFailure::kNever}};

}  // namespace

// The factory captures application and company by reference to the constructor's own parameters.
// It may therefore be called only while the constructor runs; a base that kept it for later would
// need captures by value.
CKXCreditMemo::CKXCreditMemo(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                             const std::shared_ptr<QELtvbsCOM::ICompany>& company)
    : CKXAcquisition(
          application, company, std::to_string(kxTrnsCreditMemo),
          [&](CKXBoFixedAssets* assets) -> std::unique_ptr<CKXAcquisition_Lines> {
            return std::make_unique<CKXCreditMemo_Lines>(assets, company, application);
          },
          kxDocCreditMemo) {}

CKXCreditMemo::~CKXCreditMemo() = default;

// The unchecked cast holds because the factory in the constructor creates CKXCreditMemo_Lines.
// Putting another kind of lines into the document would make it undefined behaviour.
CKXCreditMemo_Lines& CKXCreditMemo::CreditMemoLines() const {
  return static_cast<CKXCreditMemo_Lines&>(*GetLines());
}

// Reads the lines by index, so the current line stays where it is. Rows without an asset code are
// skipped but still count for the number in the message, which is i + 1.
HRESULT CKXCreditMemo::ValidateQuantities() {
  bool entered = false;
  for (int i = 0; i < GetLines()->GetLineCount(); ++i) {
    const CKXDocument_Line& line = *GetLines()->GetLines()[i];
    if (line.GetCode().empty()) continue;
    entered = true;
    // Both must be zero for a refusal: price 0 with quantity 2 passes, and so does price 100 with
    // quantity 0.
    if (KXPostsAsZero(line.GetPrice()) && line.GetQuantity().IsZero()) {
      ShowError(kxmsg::kCreditMemoQuantityAndPriceZero,
                DocumentMessage(kxmsg::kCreditMemoQuantityAndPriceZero, i + 1));
      return 1;
    }
  }
  // Reached with no lines at all, or with nothing but rows lacking a code.
  if (!entered) {
    ShowError(kxmsg::kCreditMemoEnterAsset, DocumentMessage(kxmsg::kCreditMemoEnterAsset));
    return 1;
  }
  return S_OK;
}

HRESULT CKXCreditMemo::ValidateValues() {
  HRESULT result = S_OK;
  for (int i = 0; i < GetLines()->GetLineCount(); ++i) {
    // CheckValues looks at the current line, so the line has to be selected first. The selection
    // is not put back afterwards.
    GetLines()->SelectLine(i);
    if (GetLines()->GetCode().empty()) continue;
    result = CreditMemoLines().CheckValues(CNQDateTime(GetDocumentDate()), GetFisYear());
    if (result >= 0) continue;
    // kxNoAreaComputed has its top bit set and is negative like the other failures, so it has to
    // be told apart here to get its own message.
    const long message = result == CKXCreditMemo_Lines::kxNoAreaComputed
                             ? kxmsg::kLineAssetHasNoAcquisitionCost
                             : kxmsg::kLinePriceAboveAcquisitionCost;
    ShowError(message, DocumentMessage(message, i + 1));
    return 1;
  }
  return result;
}

HRESULT CKXCreditMemo::Validate() {
  CLogBase<CReturnValue<long>> scope("CKXCreditMemo::Validate", GetLogContext(), false, S_OK);
  return scope.SetReturnValue(ReportCheckErrors(scope, [&]() -> HRESULT {
    // The value check uses the document date and the fiscal year, so it waits until the purchase
    // checks have returned S_OK.
    HRESULT result = ValidatePurchase(kxmsg::kCreditMemoEnterDocumentDate, kxmsg::kDefineFiscalYear,
                                      kxmsg::kCreditMemoEnterPartner, "");
    if (result == S_OK) result = ValidateValues();
    return result;
  }));
}

HRESULT CKXCreditMemo::FillPostings(CKXDocument_LinePostings& postings) {
  return CreditMemoLines().FillGLDocumentLines(GetOffsetType(), GetVendorCode(), postings);
}

// The error id and text stay unset, since PostLines shows its own message; the lines failure in
// kCreditMemoTexts is set to kNever to match.
HRESULT CKXCreditMemo::PostDocumentLines(const KXPostLinesArgs& args,
                                         CKXDocument_LinePostings& postings, long&, std::string&) {
  return CreditMemoLines().PostLines(args, postings);
}

HRESULT CKXCreditMemo::Add() {
  return CheckAndPost(
      [&] {
        // Checked here again whether or not Validate ran before. The line checks go first, because
        // comparing values makes sense only for an asset that exists and has an acquisition.
        const HRESULT result =
            GetLines()->Validate(CNQDateTime(GetDocumentDate()), !IsBPDocument(), "");
        return result == S_OK ? ValidateValues() : result;
      },
      [&] { return PostDocument(kCreditMemoTexts); });
}

// Each of the three formats takes the same four texts in the same order: three aliases, then the
// condition. The condition is pasted directly behind the table name and a dot, so it must begin
// with a column name in the spelling of that server type.
std::string CKXCreditMemo::DocumentListSQL(int serverType, const std::string& number,
                                           const std::string& date, const std::string& description,
                                           const std::string& condition) {
  const char* format;
  if (serverType == QELtvbsCOM::kServerTypeFetchFirst) {
    format =
        "SELECT @KX_ODOC.U_DocNum AS %s, @KX_ODOC.U_PostDate AS %s, @KX_ODOC.U_PostDesc AS %s  "
        "FROM @KX_ODOC, @KX_ODOC2 WHERE @KX_ODOC.U_DocNum = @KX_ODOC2.U_DocNum AND "
        "@KX_ODOC2.U_TrnsID = '120' AND @KX_ODOC.%s ";
  } else if (serverType == QELtvbsCOM::kServerTypeQuoted) {
    format =
        "SELECT @KX_ODOC.\"U_DocNum\" AS %s, @KX_ODOC.\"U_PostDate\" AS %s, "
        "@KX_ODOC.\"U_PostDesc\" AS %s  FROM @KX_ODOC, @KX_ODOC2 WHERE @KX_ODOC.\"U_DocNum\" = "
        "@KX_ODOC2.\"U_DocNum\" AND @KX_ODOC2.\"U_TrnsID\" = '120' AND @KX_ODOC.%s ";
  } else {
    format =
        "SELECT [@KX_ODOC].U_DocNum AS %s, [@KX_ODOC].U_PostDate AS %s, [@KX_ODOC].U_PostDesc AS "
        "%s  FROM [@KX_ODOC], [@KX_ODOC2] WHERE [@KX_ODOC].U_DocNum = [@KX_ODOC2].U_DocNum AND "
        "[@KX_ODOC2].U_TrnsID = '120' AND [@KX_ODOC].%s ";
  }
  return nq::FormatPrintf(
      format, nq::PackedArgs({nq::FormatArg(host::data::QuoteSqlAlias(number, serverType)),
                              nq::FormatArg(host::data::QuoteSqlAlias(date, serverType)),
                              nq::FormatArg(host::data::QuoteSqlAlias(description, serverType)),
                              nq::FormatArg(condition)}));
}

HRESULT CKXCreditMemo::CreateObjectSQL(long listKind, long searchItem,
                                       const std::string& searchText, std::string& sql) {
  CLogBase<CReturnValue<long>> scope("CKXCreditMemo::CreateObjectSQL", GetLogContext(), false,
                                     S_OK);
  // Cleared first, so an unknown search item leaves an empty statement and not the one of an
  // earlier call.
  sql.clear();
  std::string field;
  switch (searchItem) {
    case 18704:
      field = "U_AsstNum";
      break;
    case 18705:
      field = "U_Desc";
      break;
    case 18716:
      field = "U_DocNum";
      break;
    // Two search items share the vendor column choice; the flag is true for 18731 and false for
    // 18733.
    case 18731:
    case 18733:
      field = VendorField(searchItem == 18731);
      break;
    default:
      return scope.SetReturnValue(E_INVALIDARG);
  }
  const std::string condition = SearchCondition(field, searchText);
  static const ListCaptions captions{kxmsg::kCode,
                                     kxmsg::kCreditMemoName,
                                     kxmsg::kCreditMemoVendor,
                                     kxmsg::kCreditMemoVendorName,
                                     kxmsg::kAccountCode,
                                     kxmsg::kCreditMemoVendorName};
  if (MasterDataListSQL(listKind, captions, false, condition, sql)) {
    return scope.SetReturnValue(S_OK);
  }
  // MasterDataListSQL has declined the list by now, which leaves the document list, kind 4, as the
  // one still accepted.
  if (listKind != 4) return scope.SetReturnValue(E_INVALIDARG);
  sql = DocumentListSQL(GetCompany()->DbServerType(), DocumentMessage(kxmsg::kCreditMemoDocumentNo),
                        DocumentMessage(kxmsg::kCreditMemoDocumentDate),
                        DocumentMessage(kxmsg::kCodeDescription), condition);
  return scope.SetReturnValue(S_OK);
}
