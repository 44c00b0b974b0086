#include "addon/documents/acquisition.h"

#include "addon/assets/asset_documents.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/common.h"
#include "addon/base/transaction_frame.h"
#include "addon/config/depreciation_areas.h"
#include "addon/config/number_ranges.h"
#include "addon/depreciation/asset_values.h"
#include "addon/documents/document_list_sql.h"
#include "addon/documents/document_posting.h"
#include "addon/hostdata/host_currencies.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/journal_entry_log.h"
#include "addon/hostdata/segmented_accounts.h"
#include "framework/choose_list.h"
#include "framework/persistence_exception.h"
#include "framework/string_table.h"
#include "framework/util.h"
#include "host/data/accounts.h"
#include "host/data/business_partners.h"
#include "host/data/company.h"
#include "host/data/journal_entry.h"
#include "host/data/sql_quote.h"
#include "platform/com_error.h"

namespace {

const CKXAcquisition::PostingTexts* AcquisitionTexts() {
  static const CKXAcquisition::PostingTexts texts{
      "CKXAcquisition::Add",
      "Asset Acquisition transaction started (User='%s').\n",
      "Asset Acquisition Document Header added: '%s' (User='%s')\n",
      "Asset Acquisition transaction finished - COMMIT.\n",
      "Asset Acquisition transaction finished - ROLL-BACK.\n",
      "Asset acquisiiton transaction finished - ROLL-BACK.\n",
      kxDocAcquisition,
      "CA",
      true,
      true};
  return &texts;
}

// Whether the asset's acquisition cost at the end of the year is zero in the area; false when
// it cannot be computed.
bool HasNoCostAtYearEnd(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                        const std::string& asstNum, const std::string& fisYear, long area,
                        const HmxUtilities::CboFisYear& year) {
  try {
    CKXFixedAssetCalculatorExtended calculator(company, asstNum);
    const CNQDateTime none;
    if (FAILED(calculator.computeAssetValue(fisYear, area, none, none, year.GetStartDate(),
                                            year.GetEndDate()))) {
      return false;
    }
    return calculator.GetAPCEndOfYear().IsZero();
  } catch (...) {
    return false;
  }
}

}  // namespace

CKXAcquisition::CKXAcquisition(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                               const std::shared_ptr<QELtvbsCOM::ICompany>& company)
    : CKXDocument(company, application, "110") {
  SetLines(std::make_unique<CKXAcquisition_Lines>(GetFixedAssets(), company, application));
  Construct(kxDocAcquisition);
}

CKXAcquisition::CKXAcquisition(
    const std::shared_ptr<QELtvuiCOM::IApplication>& application,
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& transType,
    const std::function<std::unique_ptr<CKXDocument_Lines>(CKXBoFixedAssets*)>& makeLines,
    long docType)
    : CKXDocument(company, application, transType) {
  SetLines(makeLines(GetFixedAssets()));
  Construct(docType);
}

CKXAcquisition::~CKXAcquisition() = default;

void CKXAcquisition::Construct(long docType) {
  GetLines()->LoadTaxCodes("I");
  SetBusinessPartners(GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IBusinessPartners>(
      QELtvbsCOM::oBusinessPartners));
  chart_of_accounts_ =
      GetCompany()->GetBusinessObjectAs<QELtvbsCOM::IChartOfAccounts>(QELtvbsCOM::oChartOfAccounts);
  Clear();
  SetUpCurrenciesAndStore(docType);
}

CKXAcquisition_Lines& CKXAcquisition::AcquisitionLines() const {
  return static_cast<CKXAcquisition_Lines&>(*GetLines());
}

HRESULT CKXAcquisition::Clear() {
  GetLines()->RemoveAllLines();
  SetDocType("1");
  GetLines()->Add();
  SetPartnerFound(false);
  account_found_ = false;
  SetPostDesc("");
  ClearDocNum();
  SetFisYear("");
  SetGLDocNum("");
  SetDocumentPeriodText("");
  ClearDocumentDate();
  ClearPostingDate();
  SetCanceled(false);
  return S_OK;
}

void CKXAcquisition::SetDocType(const std::string& docType) {
  offset_type_ = docType == "1" ? "BP" : "CA";
  SetPartnerFound(false);
  account_found_ = false;
}

HRESULT CKXAcquisition::LoadVendor(const std::string& code) {
  CLogBase<CReturnValue<long>> scope("CKXAcquisition::LoadVendor", GetLogContext(), false, S_OK);
  SetPartnerFound(false);
  account_found_ = false;
  return scope.SetReturnValue(ReportDataErrors(scope, [&]() -> HRESULT {
    if (IsBPDocument()) {
      SetPartnerFound(GetBusinessPartners() && GetBusinessPartners()->GetByKey(code));
      return IsPartnerFound() ? S_OK : 1;
    }
    account_found_ = chart_of_accounts_ && chart_of_accounts_->GetByKey(code);
    return account_found_ ? S_OK : 1;
  }));
}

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
  taxLines.clear();
  if (!GetLines()->GetTaxCodes()) return scope.SetReturnValue(E_FAIL);
  return scope.SetReturnValue(GetLines()->GetTaxCodes()->CalculateSalTaxLineValues(
      taxCode, net, taxLines, GetLines()->GetPostingDate()));
}

// ---------------------------------------------------------------------------------------------
// Validate

HRESULT CKXAcquisition::ValidateHeader(long dateMessage, long yearMessage, long partnerMessage) {
  if (GetDocumentDate() == 0) {
    ShowError(dateMessage, DocumentMessage(dateMessage));
    return 1;
  }
  if (GetFisYear().empty()) {
    ShowError(yearMessage, DocumentMessage(yearMessage));
    return 1;
  }
  if (!GetFisYearIsOpen()) {
    ShowError(21118, DocumentMessage(21118));
    return 1;
  }
  if (IsBPDocument() && GetVendorCode().empty()) {
    ShowError(partnerMessage, DocumentMessage(partnerMessage));
    return 1;
  }
  return S_OK;
}

HRESULT CKXAcquisition::ValidateExchangeRate() {
  GetLines()->SelectLine(0);
  return CheckExchangeRate();
}

HRESULT CKXAcquisition::ValidateQuantities() {
  bool entered = false;
  for (int i = 0; i < GetLines()->GetLineCount(); ++i) {
    CKXDocument_Line& line = *GetLines()->GetLines()[i];
    if (line.GetCode().empty()) continue;
    entered = true;
    if (!line.GetPrice().IsZero() || !line.GetQuantity().IsZero()) continue;
    const std::string text = DocumentMessage(18570, i + 1);
    const auto button = [](long id) {
      const std::string* found = nq::FindString(id, -1);
      return found ? *found : std::string();
    };
    if (GetServices()->AskQuestion(GetApplication(), text, 2, button(1), button(2)) == 1) {
      line.SetQuantity(1);
      continue;
    }
    ShowError(18570, text);
    return 1;
  }
  if (!entered) {
    ShowError(18556, DocumentMessage(18556));
    return 1;
  }
  return S_OK;
}

HRESULT CKXAcquisition::ValidateVendor() {
  if (!IsBPDocument()) return S_OK;
  const std::string code = GetVendorCode();
  if (LoadVendor(code) != S_OK) {
    ShowError(21105, DocumentMessage(21105, code));
    return 1;
  }
  return S_OK;
}

HRESULT CKXAcquisition::ValidatePurchase(long dateMessage, long yearMessage, long partnerMessage,
                                         const std::string& linesFisYear) {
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
  return scope.SetReturnValue(ReportDataErrors(
      scope, [&] { return ValidatePurchase(18552, 18566, 18553, GetFisYear()); }));
}

// ---------------------------------------------------------------------------------------------
// Add

HRESULT CKXAcquisition::FillPostings(CKXDocument_LinePostings& postings) {
  return AcquisitionLines().FillGLDocumentLines(offset_type_, GetVendorCode(), postings);
}

HRESULT CKXAcquisition::PostDocumentLines(const KXPostLinesArgs& args,
                                          CKXDocument_LinePostings& postings, long& errorId,
                                          std::string& errorText) {
  return AcquisitionLines().PostLines(args, postings, errorId, errorText);
}

void CKXAcquisition::StoreHeader(long docType, long periodNumber) {
  StoreDocumentHeader(*this, docType, periodNumber, {}, IsBPDocument() ? 1 : 2, GetVendorCode());
}

HRESULT CKXAcquisition::Add() {
  return CheckAndPost(
      [&] {
        return GetLines()->Validate(CNQDateTime(GetDocumentDate()), !IsBPDocument(),
                                    GetFisYear());
      },
      [&] { return AddDocument(*AcquisitionTexts()); });
}

// What the steps of AddDocument share: the message a failure shows and how the posting failed.
struct CKXAcquisition::PostingState {
  // The failures that report themselves apart from one raised in the posting.
  enum class Failure { kRaised, kUnknown, kPostings, kLines, kDepreciation };

  PostingState(const PostingTexts& postingTexts, const CLogScope& postingScope,
               std::string postingUser)
      : texts(postingTexts),
        scope(postingScope),
        user(std::move(postingUser)),
        entryKind{texts.docType, texts.skipTaxOptionCountry, texts.postingMessageBeforeEntry,
                  texts.rolledBack} {}

  KXErrorMapping MapError() {
    return [this](const CLogScope& errorScope) {
      const KXPostingError error = KXReadPostingError(errorScope);
      if (error.unknown) failure = Failure::kUnknown;
      return error.code;
    };
  }

  const PostingTexts& texts;
  const CLogScope& scope;
  std::string user;
  KXJournalEntryKind entryKind;
  long messageId = 21121;
  std::string messageText = DocumentMessage(21121);
  bool glPosting = false;
  Failure failure = Failure::kRaised;
  bool rolledBack = false;
};

HRESULT CKXAcquisition::AddDocument(const PostingTexts& texts) {
  CLogBase<CReturnValue<long>> scope(texts.scope, GetLogContext(), false, S_OK);
  PostingState state(texts, scope, GetCompany()->UserName());
  const HRESULT result = KXGuard(scope, state.MapError(), [&] { return PostDocument(state); });
  if (result != S_OK) return scope.SetReturnValue(ReportFailure(state, result));
  ReloadPosted(scope);
  return scope.SetReturnValue(S_OK);
}

// The journal entry and the postings, then the document stored in one transaction.
HRESULT CKXAcquisition::PostDocument(PostingState& state) {
  CorrectLines();
  QELtvbsCOM::IJournalEntry entry(GetCompany());
  state.glPosting = IsGLPosting();
  PrepareJournalEntry(*this, entry, state.entryKind);
  CKXDocument_LinePostings postings(GetDocNum());
  const HRESULT filled = FillPostings(postings);
  if (filled != S_OK) {
    state.failure = PostingState::Failure::kPostings;
    return filled;
  }
  if (state.glPosting) {
    FillGLDocumentFromLinePostings(entry.Lines(), postings);
    LogGLDocument(entry);
  }
  const KXTransactionFrame frame{
      .committed = state.texts.committed, .mapError = state.MapError(), .failsUnlessOk = true};
  const KXTransactionResult posted = KXRunInTransaction(
      *this, state.scope, frame, [&] { return StoreDocument(state, entry, postings); });
  state.rolledBack = posted.end == KXTransactionEnd::kRolledBack;
  return posted.result;
}

// The number, the journal entry, the header, the lines and the depreciation.
HRESULT CKXAcquisition::StoreDocument(PostingState& state, QELtvbsCOM::IJournalEntry& entry,
                                      CKXDocument_LinePostings& postings) {
  const CLogScope& scope = state.scope;
  scope.LogInfo(state.texts.started, state.user);
  state.messageId = 21131;
  state.messageText = DocumentMessage(21131);
  SetDocNum(GetServices()->GetNextNumberFromRange(GetCompany(), kxRangeTransaction, 1));
  scope.LogInfo("Document number from range 1: '%s'\n", GetDocNum());
  // A document is never stored without a number.
  if (GetDocNum().empty()) throw _com_error(E_FAIL);
  if (state.glPosting && postings.GetCount() > 0) {
    AddJournalEntry(*this, entry, postings, state.entryKind, scope, state.messageId,
                    state.messageText);
  }
  const CNQDateTime documentDate(GetDocumentDate());
  HmxUtilities::CboFisYear hostYear(GetCompany(), documentDate);
  const long periodNumber = hostYear.GetPeriodNumByDate(documentDate);
  StoreHeader(state.texts.docType, periodNumber);
  scope.LogInfo(state.texts.headerAdded, GetDocNum(), state.user);
  KXPostLinesArgs args{GetDocNum(),  GetVendorCode(), GetVendorName(), documentDate,
                       GetFisYear(), periodNumber,    &hostYear,       state.glPosting};
  HRESULT result = PostDocumentLines(args, postings, state.messageId, state.messageText);
  if (result != S_OK) {
    state.failure = PostingState::Failure::kLines;
    return result;
  }
  result = GetLines()->UpdateDepreciation(hostYear);
  if (result != S_OK) {
    scope.LogError("Error during update depreciation: %s\n", state.messageText);
    scope.LogError("Exception error code: 0x%08X - '%s'\n", result, CLogScope::xstrerror(result));
    state.failure = PostingState::Failure::kDepreciation;
    return result;
  }
  // A refused commit is a failure of the posting, also without a journal entry.
  state.messageId = 21151;
  state.messageText = DocumentMessage(21151, GetDocNum());
  return S_OK;
}

// Logs the rollback and the failure as its kind wants and shows its message; the result.
HRESULT CKXAcquisition::ReportFailure(PostingState& state, HRESULT result) {
  const CLogScope& scope = state.scope;
  const PostingTexts& texts = state.texts;
  using Failure = PostingState::Failure;
  if (state.failure == Failure::kPostings) {
    scope.LogError("Unexpected error in FillGLDocumentLines\n");
    return result;
  }
  if (state.rolledBack) {
    if (state.failure != Failure::kLines) {
      scope.LogInfo(texts.rolledBack);
    } else if (texts.showLinesMessage) {
      scope.LogInfo(texts.linesRolledBack);
    } else {
      scope.LogError(texts.linesRolledBack);
    }
  }
  switch (state.failure) {
    case Failure::kLines:
      if (texts.showLinesMessage) ShowWriteError(state.messageId, state.messageText);
      return result;
    case Failure::kDepreciation:
      ShowWriteError(state.messageId, state.messageText);
      return result;
    case Failure::kUnknown:
      scope.LogError(kxUnknownPostingError);
      ShowError(1, kxUnknownPostingError);
      return 1;
    default:
      KXLogPostingFailure(scope, state.messageText, result);
      ShowWriteError(state.messageId, state.messageText);
      return FAILED(result) ? result : E_FAIL;
  }
}

// ---------------------------------------------------------------------------------------------
// Loading and logging

HRESULT CKXAcquisition::FillFromContainer() {
  CLogBase<CReturnValue<long>> scope("CKXAcquisition::FillFromContainer", GetLogContext(), false,
                                     S_OK);
  try {
    if (GetHeaderPCol()->GetRecordCount() == 0) {
      Clear();
      return scope.SetReturnValue(S_OK);
    }
    const CKXDocumentCntr header = *GetHeaderCntr();
    offset_type_ = OffsetTypeToCode(header.GetDocType());
    if (IsBPDocument() && LoadVendor(header.GetCode()) != S_OK) {
      scope.LogError("Business Partner '%s' does not exist.\n", header.GetCode());
    }
    SetDocNum(header.GetDocNum());
    SetDocumentDate(header.GetPostDate().GetOleDate());
    SetGLDocNum(header.GetGLDocNum());
    SetPostDesc(header.GetPostDesc());
    SetCanceled(header.GetCanceled());
    SetPostingDate(header.GetGLPostDt().GetOleDate());
    SetRef(header.GetRef());
    GetLines()->AddLines(header.GetDocNum());
    return scope.SetReturnValue(S_OK);
  } catch (...) {
    RethrowAsHostError(scope);
  }
}

HRESULT CKXAcquisition::LogGLDocument(QELtvbsCOM::IJournalEntry& journalEntry) {
  CLogBase<CReturnValue<long>> scope("CKXAcquisition::LogGLDocument", GetLogContext(), false, S_OK);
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
  std::string pattern = searchText;
  return ChooseListCondition(GetCompany()->DbServerType(), field, EditChooseListFilter(pattern));
}

std::string CKXAcquisition::VendorField(bool code) const {
  if (IsBPDocument()) return code ? "CardCode" : "CardName";
  return code ? "AcctCode" : "AcctName";
}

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
      CNQChooseListHelper::GetSQL(
          company,
          {{"CardCode", DocumentMessage(captions.vendor)},
           {"CardName", DocumentMessage(captions.vendorName)}},
          "OCRD", false, (quoted ? "\"CardType\" = 'S' AND " : "CardType = 'S' AND ") + condition,
          sql);
      return true;
    case 3: {
      const std::string code = segmentedCodes && company->SegmentedAccounts()
                                   ? HmxUtilities::GetAccountFromSegments(company, "")
                                   : std::string("AcctCode");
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
  sql.clear();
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
  static const ListCaptions captions{18504, 18505, 18537, 18540, 18579, 18540};
  if (MasterDataListSQL(listKind, captions, true, condition, sql)) {
    return scope.SetReturnValue(S_OK);
  }
  if (listKind != 4) return scope.SetReturnValue(E_INVALIDARG);
  // Only acquisitions: a document of another type would not load here.
  const bool quoted = GetCompany()->DbServerType() == QELtvbsCOM::kServerTypeQuoted;
  CNQChooseListHelper::GetSQL(GetCompany(),
                              {{"U_DocNum", DocumentMessage(18524)},
                               {"U_PostDate", DocumentMessage(18526)},
                               {"U_PostDesc", DocumentMessage(18516)}},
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
  const HRESULT found = areas.GotoMainArea();
  // Without the main area every asset would count as having no cost.
  if (found != S_OK) return scope.SetReturnValue(FAILED(found) ? found : E_FAIL);
  const long area = areas.GetDprArID();
  const HmxUtilities::CboFisYear year(GetFisYear(), GetCompany());
  const int count = GetLines()->GetLineCount();
  bool any = false;
  for (int i = 0; i < count && !any; ++i) any = LineAssetWithoutCost(i, area, year);
  if (!any) return scope.SetReturnValue(S_OK);
  const auto text = [](long id) {
    const std::string* found = nq::FindString(id, -1);
    return found ? *found : std::string();
  };
  if (GetServices()->AskQuestion(GetApplication(), text(18581), 1, text(1142), text(1143)) != 1) {
    return scope.SetReturnValue(S_OK);
  }
  for (int i = 0; i < count; ++i) {
    if (!LineAssetWithoutCost(i, area, year)) continue;
    CKXBoFixedAssets& assets = *GetFixedAssets();
    CKXFixedAssetsCntr master;
    assets.GetData(master);
    master.SetStatusID(kxAssetInactive);
    assets.SetData(master);
    const HRESULT updated = assets.Update();
    if (updated != S_OK) {
      scope.LogError("Update of asset master data %s failed\n", master.GetAsstNum());
      return scope.SetReturnValue(updated);
    }
  }
  return scope.SetReturnValue(S_OK);
}
