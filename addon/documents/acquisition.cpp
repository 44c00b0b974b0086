/*
 * Checks, posts, reloads and searches acquisition documents, and offers to deactivate assets left
 * without cost by a cancellation. The offset type, "BP" or "CA", decides throughout whether the
 * other side is a vendor or a clearing account, and so which host object LoadVendor fills and the
 * vendor getters read. Validate runs the checks in a fixed order; Add checks the lines and hands
 * over to the base class's posting, whose steps Prepare, StoreHeader, PostLines and
 * UpdateDepreciation are supplied here. Derived documents reuse this flow through the protected
 * constructor and the virtual quantity and posting methods.
 */
#include "addon/documents/acquisition.h"

#include "addon/assets/asset_documents.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/config/depreciation_areas.h"
#include "addon/depreciation/asset_values.h"
#include "addon/documents/document_list_sql.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/document_posting.h"
#include "addon/documents/typed_values.h"
#include "addon/hostdata/host_currencies.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/journal_entry_log.h"
#include "addon/hostdata/segmented_accounts.h"
#include "framework/choose_list.h"
#include "framework/string_table.h"
#include "framework/util.h"
#include "host/data/accounts.h"
#include "host/data/business_partners.h"
#include "host/data/company.h"
#include "host/data/journal_entry.h"
#include "host/data/sql_quote.h"
#include "platform/com_error.h"

namespace {

const KXDocumentPostingTexts kAcquisitionTexts{
    .scope = "CKXAcquisition::Add",
    .started = "Asset Acquisition transaction started (User='%s').\n",
    .headerAdded = "Asset Acquisition Document Header added: '%s' (User='%s')\n",
    .committed = "Asset Acquisition transaction finished - COMMIT.\n",
    .rolledBack = "Asset Acquisition transaction finished - ROLL-BACK.\n",
    .docKind = kxDocAcquisition,
    .keepTaxOptionCountry = "CA",
    .prepareFailed = kxPostingsNotFilled,
    .linesFailure = {.rolledBack = "Asset acquisiiton transaction finished - ROLL-BACK.\n",
                     .logged = false,
                     .show = KXShowLinesFailure::kAlways}};

// Whether the asset's acquisition cost at the end of the year is zero in the area; false when
// it cannot be computed.
bool HasNoCostAtYearEnd(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                        const std::string& asstNum, const std::string& fisYear, long area,
                        const HmxUtilities::CboFisYear& year) {
  try {
    CKXFixedAssetCalculatorExtended calculator(company, asstNum);
    const CNQDateTime none;
    // The result has to be tested before the cost is read, because a failed computation leaves no
    // figure to judge by.
    if (FAILED(calculator.computeAssetValue(fisYear, area, none, none, year.GetStartDate(),
                                            year.GetEndDate()))) {
      return false;
    }
    return calculator.GetAPCEndOfYear().IsZero();
  } catch (...) {
    // An exception gives the same answer as a failed computation: the asset is taken to still have
    // cost, so it is never offered for deactivation on an unknown value.
    return false;
  }
}

}  // namespace

// Delegates to the protected constructor with this document's own transaction type, lines and
// document type. The lines maker captures the constructor's parameters by reference, so it may be
// called only while construction runs and must not be kept for later.
CKXAcquisition::CKXAcquisition(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                               const std::shared_ptr<QELtvbsCOM::ICompany>& company)
    : CKXAcquisition(
          application, company, std::to_string(kxTrnsAcquisition),
          [&](CKXBoFixedAssets* assets) {
            return std::make_unique<CKXAcquisition_Lines>(assets, company, application);
          },
          kxDocAcquisition) {}

CKXAcquisition::CKXAcquisition(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                               const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                               const std::string& transType, const LinesMaker& makeLines,
                               long docType)
    : TKXDocument(application, company, transType, makeLines) {
  Construct(docType);
}

CKXAcquisition::~CKXAcquisition() = default;

// Runs inside the constructor, after the base class has received the lines maker. Virtual calls
// made from here reach this class's overrides at most, not those of a derived document, whose part
// does not exist yet. The document type is stored before CompleteConstruction receives the same
// value.
void CKXAcquisition::Construct(long docType) {
  GetLines()->LoadTaxCodes("I");
  SetBusinessPartners(GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IBusinessPartners>(
      QELtvbsCOM::oBusinessPartners));
  chart_of_accounts_ =
      GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IChartOfAccounts>(QELtvbsCOM::oChartOfAccounts);
  doc_type_ = docType;
  CompleteConstruction(docType);
}

// A cleared document starts as a vendor document, and through SetDocType it also forgets the
// partner, account and refused code of the previous one.
void CKXAcquisition::ClearOwn() {
  SetDocType("1");
  SetDocumentPeriodText("");
}

// What was found belongs to the old kind of document, so both found flags are dropped, even when
// the type stays the same. Dropping the refused code makes ValidateHeader ask for a partner again
// instead of naming a code from before the switch.
void CKXAcquisition::SetDocType(const std::string& docType) {
  offset_type_ = docType == "1" ? "BP" : "CA";
  SetPartnerFound(false);
  account_found_ = false;
  refused_vendor_.clear();
}

// The offset type must be set first, since it selects the partner or the chart of accounts. Both
// found flags are cleared before the read, so a read that fails leaves nothing found. "Not found"
// is 1, which FAILED() does not count as a failure: callers have to compare with S_OK.
HRESULT CKXAcquisition::LoadVendor(const std::string& code) {
  CLogBase<CReturnValue<long>> scope("CKXAcquisition::LoadVendor", GetLogContext(), false, S_OK);
  SetPartnerFound(false);
  account_found_ = false;
  return scope.SetReturnValue(ReportDataErrors(scope, [&]() -> HRESULT {
    if (IsBPDocument()) {
      SetPartnerFound(KXFindPartnerOfType(GetBusinessPartners().get(), code, "S"));
      // After a miss GetVendorCode returns an empty text, so the code that was entered is kept
      // here for ValidateHeader to name in its message.
      refused_vendor_ = IsPartnerFound() ? std::string() : code;
      return IsPartnerFound() ? S_OK : 1;
    }
    account_found_ = chart_of_accounts_ && chart_of_accounts_->GetByKey(code);
    return account_found_ ? S_OK : 1;
  }));
}

// The code comes from the host object that was loaded, not from what the user typed, and is read
// only while the matching found flag is set; otherwise the object could still hold an earlier
// record.
std::string CKXAcquisition::GetVendorCode() const {
  if (IsBPDocument()) return IsPartnerFound() ? GetBusinessPartners()->CardCode() : "";
  return account_found_ ? chart_of_accounts_->Code() : "";
}

std::string CKXAcquisition::GetVendorName() const {
  if (IsBPDocument()) return IsPartnerFound() ? GetBusinessPartners()->CardName() : "";
  return account_found_ ? chart_of_accounts_->Name() : "";
}

HRESULT CKXAcquisition::CalculateSalTaxLineValues(const std::string& taxCode,
                                                  const CNQCurrency& net,
                                                  TKXMapSalesTaxLineValues& taxLines) {
  CLogBase<CReturnValue<long>> scope("CKXAcquisition::CalculateSalTaxLineValues", GetLogContext(),
                                     false, S_OK);
  // Emptied before anything can fail, so the caller never sees tax lines of an earlier
  // calculation.
  taxLines.clear();
  if (!GetLines()->GetTaxCodes()) return scope.SetReturnValue(E_FAIL);
  return scope.SetReturnValue(GetLines()->GetTaxCodes()->CalculateSalTaxLineValues(
      taxCode, net, taxLines, GetLines()->GetPostingDate()));
}

// ---------------------------------------------------------------------------------------------
// Validate

HRESULT CKXAcquisition::ValidateHeader(long dateMessage, long yearMessage, long partnerMessage) {
  // The checks stop at the first one that fails; it shows its message and returns 1. The message
  // numbers are parameters so that each kind of purchase document can use its own wording for the
  // date, the year and the partner.
  if (GetDocumentDate() == 0) {
    const long missing = MissingDateMessage(dateMessage);
    ShowError(missing, DocumentMessage(missing));
    return 1;
  }
  if (GetFisYear().empty()) {
    ShowError(yearMessage, DocumentMessage(yearMessage));
    return 1;
  }
  if (!GetFisYearIsOpen()) {
    ShowError(kxmsg::kFiscalYearNotActive, DocumentMessage(kxmsg::kFiscalYearNotActive));
    return 1;
  }
  if (IsBPDocument() && GetVendorCode().empty()) {
    // An empty vendor code has two causes: nothing was entered, or LoadVendor refused a code. With
    // "V100" refused, the user reads that V100 does not exist rather than being asked to enter a
    // partner.
    if (refused_vendor_.empty()) {
      ShowError(partnerMessage, DocumentMessage(partnerMessage));
    } else {
      ShowError(kxmsg::kPartnerDoesNotExist,
                DocumentMessage(kxmsg::kPartnerDoesNotExist, refused_vendor_));
    }
    return 1;
  }
  return S_OK;
}

HRESULT CKXAcquisition::ValidateExchangeRate() {
  // The rate check follows the selection of the first line, and the earlier selection is not
  // restored here.
  GetLines()->SelectLine(0);
  return CheckExchangeRate();
}

HRESULT CKXAcquisition::ValidateQuantities() {
  // Lines without a code are skipped and do not count as entered, so a document of blank lines
  // only is refused at the end. A line is questioned only when its price posts as zero and its
  // quantity is zero too: price 0 with quantity 2 passes, as does price 50 with quantity 0.
  bool entered = false;
  for (int i = 0; i < GetLines()->GetLineCount(); ++i) {
    CKXDocument_Line& line = *GetLines()->GetLines()[i];
    if (line.GetCode().empty()) continue;
    entered = true;
    if (!KXPostsAsZero(line.GetPrice()) || !line.GetQuantity().IsZero()) continue;
    const std::string text = DocumentMessage(kxmsg::kAcquisitionQuantityAndPriceZero, i + 1);
    const auto button = [](long id) {
      // A text missing from the string table gives an empty caption instead of a null dereference.
      const std::string* found = nq::FindString(id, -1);
      return found ? *found : std::string();
    };
    if (GetServices()->AskQuestion(GetApplication(), text, 2, button(kxmsg::kOk),
                                   button(kxmsg::kCancel)) == 1) {
      // Answer 1 accepts the line with quantity 1. The change is made in the line itself, so it
      // stays even if a later line or check refuses the document.
      line.SetQuantity(1);
      continue;
    }
    ShowError(kxmsg::kAcquisitionQuantityAndPriceZero, text);
    return 1;
  }
  if (!entered) {
    ShowError(kxmsg::kAtLeastOneAssetNeeded, DocumentMessage(kxmsg::kAtLeastOneAssetNeeded));
    return 1;
  }
  return S_OK;
}

HRESULT CKXAcquisition::ValidateVendor() {
  if (!IsBPDocument()) return S_OK;
  // The code has to be read before LoadVendor, which clears the found flag first: after a miss
  // GetVendorCode would return an empty text and the message could not name the vendor.
  const std::string code = GetVendorCode();
  if (LoadVendor(code) != S_OK) {
    ShowError(kxmsg::kPartnerDoesNotExist, DocumentMessage(kxmsg::kPartnerDoesNotExist, code));
    return 1;
  }
  return S_OK;
}

HRESULT CKXAcquisition::ValidatePurchase(long dateMessage, long yearMessage, long partnerMessage,
                                         const std::string& linesFisYear) {
  // Each check runs only if the one before returned S_OK, so the user sees one problem at a time.
  // The lines come last and therefore already carry the quantities that ValidateQuantities may
  // have set. Their fiscal year is a separate parameter because a derived document may check them
  // in another year than the header's.
  HRESULT result = ValidateHeader(dateMessage, yearMessage, partnerMessage);
  if (result == S_OK) result = ValidateBeforePosting();
  if (result == S_OK) result = ValidateExchangeRate();
  if (result == S_OK) result = ValidateQuantities();
  if (result == S_OK) result = ValidateVendor();
  if (result == S_OK) {
    result = GetLines()->Validate(CNQDateTime(GetDocumentDate()), !IsBPDocument(), linesFisYear);
  }
  return result;
}

HRESULT CKXAcquisition::Validate() {
  CLogBase<CReturnValue<long>> scope("CKXAcquisition::Validate", GetLogContext(), false, S_OK);
  return scope.SetReturnValue(ReportCheckErrors(scope, [&] {
    // For an acquisition the lines are checked in the document's own fiscal year.
    return ValidatePurchase(kxmsg::kAcquisitionEnterDocumentDate,
                            kxmsg::kAcquisitionDefineFiscalYear, kxmsg::kAcquisitionEnterPartner,
                            GetFisYear());
  }));
}

// ---------------------------------------------------------------------------------------------
// Add

HRESULT CKXAcquisition::FillPostings(CKXDocument_LinePostings& postings) {
  // The offset type and the code go along so that the lines can build the posting of the other
  // side; the code is empty if no vendor or account has been loaded.
  return AcquisitionLines().FillGLDocumentLines(offset_type_, GetVendorCode(), postings);
}

HRESULT CKXAcquisition::PostDocumentLines(const KXPostLinesArgs& args,
                                          CKXDocument_LinePostings& postings, long& errorId,
                                          std::string& errorText) {
  return AcquisitionLines().PostLines(args, postings, errorId, errorText);
}

HRESULT CKXAcquisition::Add() {
  // Hands over two steps, the check and the posting. The check given here covers the lines alone;
  // those of header, exchange rate, quantities and vendor are in ValidatePurchase.
  return CheckAndPost(
      [&] {
        return GetLines()->Validate(CNQDateTime(GetDocumentDate()), !IsBPDocument(),
                                    GetFisYear());
      },
      [&] { return PostDocument(kAcquisitionTexts); });
}

HRESULT CKXAcquisition::Prepare(KXPostingStep& step) {
  // The lines are corrected before the postings are built from them; the other way round, the
  // journal entry would miss the corrections.
  CorrectLines();
  return FillPostings(step.postings);
}

void CKXAcquisition::StoreHeader(long periodNumber) {
  // The offset type is stored as 1 for a vendor or 2 for a clearing account, and FillFromContainer
  // turns the stored value back. The document type is the one given at construction, so a derived
  // document is stored under its own.
  StoreDocumentHeader(*this, doc_type_, periodNumber, {}, IsBPDocument() ? 1 : 2,
                      GetVendorCode());
}

HRESULT CKXAcquisition::PostLines(KXPostingStep& step) {
  // The arguments point to the step's fiscal year instead of copying it, so they must not outlive
  // the step. Message number and text are passed from the step by reference, which is how the
  // reason of a failure gets back to the posting.
  const KXPostLinesArgs args{GetDocNum(),       GetVendorCode(),  GetVendorName(),
                             CNQDateTime(GetDocumentDate()),      GetFisYear(),
                             step.periodNumber, &step.fiscalYear, IsGLPosting()};
  return PostDocumentLines(args, step.postings, step.messageId, step.messageText);
}

HRESULT CKXAcquisition::UpdateDepreciation(const HmxUtilities::CboFisYear& fiscalYear) {
  return GetLines()->UpdateDepreciation(fiscalYear);
}

// ---------------------------------------------------------------------------------------------
// Loading and logging

HRESULT CKXAcquisition::FillFromContainer() {
  CLogBase<CReturnValue<long>> scope("CKXAcquisition::FillFromContainer", GetLogContext(), false,
                                     S_OK);
  try {
    // With no header in the container the document is cleared and the result is still S_OK, so
    // success alone does not mean that a document was loaded.
    if (GetHeaderPCol()->IsEmpty()) {
      Clear();
      return scope.SetReturnValue(S_OK);
    }
    const CKXDocumentCntr header = *GetHeaderCntr();
    // Set before LoadVendor, which would otherwise look up the code as the wrong kind.
    offset_type_ = OffsetTypeToCode(header.GetDocType());
    if (IsBPDocument() && LoadVendor(header.GetCode()) != S_OK) {
      // A vendor that can no longer be found is only logged, and the rest of the document still
      // loads. Its code and name then read as empty.
      scope.LogError("Business Partner '%s' does not exist.\n", header.GetCode());
    }
    SetDocNum(header.GetDocNum());
    SetDocumentDate(header.GetPostDate().GetOleDate());
    SetGLDocNum(header.GetGLDocNum());
    SetPostDesc(header.GetPostDesc());
    SetCanceled(header.GetCanceled());
    SetPostingDate(header.GetGLPostDt().GetOleDate());
    SetRef(header.GetRef());
    // The lines are fetched by document number once the header's fields are in place.
    GetLines()->AddLines(header.GetDocNum());
    return scope.SetReturnValue(S_OK);
  } catch (...) {
    RethrowAsHostError(scope);
  }
}

HRESULT CKXAcquisition::LogGLDocument(QELtvbsCOM::IJournalEntry& journalEntry) {
  CLogBase<CReturnValue<long>> scope("CKXAcquisition::LogGLDocument", GetLogContext(), false, S_OK);
  // The label of each journal line comes from the code in its first reference. Whatever is not one
  // of the four codes is logged as "Tax", so a new kind of posting line needs its own case here to
  // be named correctly.
  LogJournalEntry(scope, journalEntry, [](int, const QELtvbsCOM::JournalEntryLine& line) {
    const std::string& reference = line.Reference1;
    if (reference == "BP") return "Business Partner";
    if (reference == "CA") return "Clearing Account";
    if (reference == "FA") return "Fixed Asset";
    if (reference == "GL") return "G/L Account";
    return "Tax";
  });
  return scope.SetReturnValue(S_OK);
}

// ---------------------------------------------------------------------------------------------
// Selection lists

std::string CKXAcquisition::SearchCondition(const std::string& field,
                                            const std::string& searchText) const {
  // The filter is edited in a copy, as the caller's text is const. Searching "A+1" in U_AsstNum
  // gives a pattern of A_1%, which finds A01 and AB12 but not A1.
  std::string pattern = searchText;
  return ChooseListCondition(GetCompany()->DbServerType(), field, EditChooseListFilter(pattern));
}

std::string CKXAcquisition::VendorField(bool code) const {
  // Partners and accounts sit in different tables, so the column has to follow the offset type:
  // the same form item searches CardCode on a vendor document and AcctCode on a clearing-account
  // one.
  if (IsBPDocument()) return code ? "CardCode" : "CardName";
  return code ? "AcctCode" : "AcctName";
}

// The condition must not be empty: lists 2 and 3 place it after a fixed filter ending in AND,
// which would otherwise leave broken SQL. For another list kind the SQL is left untouched, so the
// caller can go on with lists of its own.
bool CKXAcquisition::MasterDataListSQL(long listKind, const ListCaptions& captions,
                                       bool segmentedCodes, const std::string& condition,
                                       std::string& sql) const {
  const auto& company = GetCompany();
  const bool quoted = company->DbServerType() == QELtvbsCOM::kServerTypeQuoted;
  switch (listKind) {
    case 1:
      CNQChooseListHelper::GetSQL(company,
                                  {{"U_AsstNum", DocumentMessage(captions.asset)},
                                   {"U_Desc", DocumentMessage(captions.assetName)}},
                                  "@KX_OAMD", true, condition, sql);
      return true;
    case 2:
      // Offers partners of type S, the same type LoadVendor accepts, so a code picked from this
      // list is not refused there for its type.
      CNQChooseListHelper::GetSQL(
          company,
          {{"CardCode", DocumentMessage(captions.vendor)},
           {"CardName", DocumentMessage(captions.vendorName)}},
          "OCRD", false, (quoted ? "\"CardType\" = 'S' AND " : "CardType = 'S' AND ") + condition,
          sql);
      return true;
    case 3: {
      // With segmented accounts the first column becomes an expression built from the segments,
      // provided the caller asks for it; otherwise it is the plain account code.
      const std::string code = segmentedCodes && company->SegmentedAccounts()
                                   ? HmxUtilities::GetAccountFromSegments(company, "")
                                   : std::string("AcctCode");
      // The parentheses around the two account types are needed because AND binds tighter than OR:
      // without them, type E accounts would be listed whether or not they match the search.
      CNQChooseListHelper::GetSQL(
          company,
          {{code, DocumentMessage(captions.account)},
           {"AcctName", DocumentMessage(captions.accountName)}},
          "OACT", false,
          (quoted ? "\"Postable\" = 'Y' AND (\"ActType\" = 'E' OR \"ActType\" = 'N') AND "
                  : "Postable = 'Y' AND (ActType = 'E' OR ActType = 'N') AND ") +
              condition,
          sql);
      return true;
    }
    default:
      return false;
  }
}

HRESULT CKXAcquisition::CreateObjectSQL(long listKind, long searchItem,
                                        const std::string& searchText, std::string& sql) {
  CLogBase<CReturnValue<long>> scope("CKXAcquisition::CreateObjectSQL", GetLogContext(), false,
                                     S_OK);
  // Emptied first, so a refused list or item leaves no SQL of an earlier call behind.
  sql.clear();
  // The search item decides the column and the list kind decides the table, independently of each
  // other, so the caller must pass a matching pair. On an asset line, item 18504 with list 1
  // searches U_AsstNum in @KX_OAMD; on a G/L line the same item needs list 3. Without a current
  // line, an asset line is assumed.
  const CKXDocument_Line* line = GetLines()->GetCurrentLine();
  const bool assetLine = !line || line->IsFixedAssetLine();
  std::string field;
  switch (searchItem) {
    case 18504:
      field =
          assetLine ? "U_AsstNum" : (GetCompany()->SegmentedAccounts() ? "FormatCode" : "AcctCode");
      break;
    case 18505:
      field = assetLine ? "U_Desc" : "AcctName";
      break;
    case 18525:
      field = "U_DocNum";
      break;
    case 18539:
    case 18541:
      field = VendorField(searchItem == 18539);
      break;
    default:
      return scope.SetReturnValue(E_INVALIDARG);
  }
  const std::string condition = SearchCondition(field, searchText);
  static const ListCaptions captions{kxmsg::kAssetOrAccount,    kxmsg::kAcquisitionName,
                                     kxmsg::kAcquisitionVendor, kxmsg::kAcquisitionVendorName,
                                     kxmsg::kAccountCode,       kxmsg::kAcquisitionVendorName};
  // The three master data lists are tried first; what is left is either the document list, kind 4,
  // or an invalid request.
  if (MasterDataListSQL(listKind, captions, true, condition, sql)) {
    return scope.SetReturnValue(S_OK);
  }
  if (listKind != 4) return scope.SetReturnValue(E_INVALIDARG);
  // Only acquisitions: a document of another type would not load here.
  const bool quoted = GetCompany()->DbServerType() == QELtvbsCOM::kServerTypeQuoted;
  CNQChooseListHelper::GetSQL(GetCompany(),
                              {{"U_DocNum", DocumentMessage(kxmsg::kAcquisitionDocumentNo)},
                               {"U_PostDate", DocumentMessage(kxmsg::kAcquisitionDocumentDate)},
                               {"U_PostDesc", DocumentMessage(kxmsg::kAcquisitionDescription)}},
                              "@KX_ODOC", true,
                              (quoted ? "\"U_TrnsID\" = '" : "U_TrnsID = '") +
                                  std::string(DocTypeToCode(kxDocAcquisition)) + "' AND " +
                                  condition,
                              sql);
  return scope.SetReturnValue(S_OK);
}

// ---------------------------------------------------------------------------------------------
// Deactivation after a cancellation

bool CKXAcquisition::LineAssetWithoutCost(int index, long area,
                                          const HmxUtilities::CboFisYear& year) {
  // Blank lines, G/L lines and assets that cannot be loaded all answer false. Goto moves the
  // document's shared asset object, so after a call it holds the asset of this line and no longer
  // the one loaded before.
  const CKXDocument_Line& line = *GetLines()->GetLines()[index];
  if (line.GetCode().empty() || !line.IsFixedAssetLine()) return false;
  CKXBoFixedAssets& assets = *GetFixedAssets();
  if (assets.Goto(line.GetCode()) != S_OK) return false;
  return HasNoCostAtYearEnd(GetCompany(), assets.GetAsstNum(), GetFisYear(), area, year);
}

HRESULT CKXAcquisition::DeactivateAfterCancel() {
  CLogBase<CReturnValue<long>> scope("CKXAcquisition::DeactivateAfterCancel", GetLogContext(),
                                     false, S_OK);
  CKXDeprAreas areas(GetCompany(), CKXLanguage("EN"), CKXCountry(GetCompany()->Country()), false);
  // GotoMainArea can miss without a failure code; such a result is returned as E_FAIL so that
  // callers testing with FAILED() notice it.
  const HRESULT found = areas.GotoMainArea();
  // Without the main area every asset would count as having no cost.
  if (found != S_OK) return scope.SetReturnValue(FAILED(found) ? found : E_FAIL);
  const long area = areas.GetDprArID();
  const HmxUtilities::CboFisYear year(GetFisYear(), GetCompany());
  const int count = GetLines()->GetLineCount();
  bool any = false;
  // This pass only finds out whether there is anything to ask about and stops at the first hit.
  // With costs of 0, 500 and 0 on three lines it ends at the first; the pass after the question
  // then deactivates the first and the third.
  for (int i = 0; i < count && !any; ++i) any = LineAssetWithoutCost(i, area, year);
  if (!any) return scope.SetReturnValue(S_OK);
  const auto text = [](long id) {
    const std::string* found = nq::FindString(id, -1);
    return found ? *found : std::string();
  };
  if (GetServices()->AskQuestion(GetApplication(), text(kxmsg::kDeactivateRelatedAssetQuestion), 1,
                                 text(kxmsg::kYes), text(kxmsg::kNo)) != 1) {
    // Declining is a normal outcome, not an error: the assets stay as they are and the result is
    // S_OK.
    return scope.SetReturnValue(S_OK);
  }
  for (int i = 0; i < count; ++i) {
    // Tested again for more than the answer: the call also loads the line's asset into the shared
    // object, which the update below works on.
    if (!LineAssetWithoutCost(i, area, year)) continue;
    CKXBoFixedAssets& assets = *GetFixedAssets();
    CKXFixedAssetsCntr master;
    // The whole master record is read, changed in its status alone and put back, so its other
    // fields are written as they were loaded.
    assets.GetData(master);
    master.SetStatusID(kxAssetInactive);
    assets.SetData(master);
    const HRESULT updated = assets.Update();
    if (updated != S_OK) {
      scope.LogError("Update of asset master data %s failed\n", master.GetAsstNum());
      // The first failed update ends the loop. Assets of earlier lines stay inactive, since
      // nothing is taken back here, and later lines are not tried.
      return scope.SetReturnValue(updated);
    }
  }
  return scope.SetReturnValue(S_OK);
}
