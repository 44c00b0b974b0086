/*
 * Carries an asset retirement, by sale or scrapping, through its checks, its posting and its
 * reloading from storage. Validate runs the checks of header, partner and lines in turn; Add hands
 * the shared posting framework the lines' check and the posting itself, for which Prepare,
 * PostLines, UpdateDepreciation, FillEntryPostings and CompleteStored supply the retirement's own
 * steps. A step object carries the fiscal year, the postings and the pending message into those
 * steps. The document type and the partner found flag are state that most of this relies on. The
 * choose lists build their search SQL per server type.
 */
#include "addon/documents/retirement.h"

#include <cstdlib>

#include "addon/assets/asset_documents.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/common.h"
#include "addon/base/messages.h"
#include "addon/config/account_determination.h"
#include "addon/config/asset_trans_types.h"
#include "addon/documents/document_framework_services.h"
#include "addon/documents/document_list_sql.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/document_posting.h"
#include "addon/documents/typed_values.h"
#include "addon/hostdata/host_currencies.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/journal_entry_log.h"
#include "addon/hostdata/segmented_accounts.h"
#include "framework/choose_list.h"
#include "framework/persistence_exception.h"
#include "framework/util.h"
#include "host/data/business_partners.h"
#include "host/data/company.h"
#include "host/data/journal_entry.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"
#include "platform/com_error.h"

namespace {

// Shared by the posting texts and StoreGLDocNum, so a failure while storing the journal entry
// number is logged under the same scope as the rest of the posting.
const char* const kScopeAdd = "CKXRetirement::Add";

// The journal entry comes last: it also reverses depreciation of the retirement year.
const KXDocumentPostingTexts kRetirementTexts{
    .scope = kScopeAdd,
    .started = "Asset Retirement transaction started (User='%s').\n",
    .headerAdded = "Asset Retirement Document Header added: '%s' (User='%s')\n",
    .committed = "Asset Retirement transaction finished - COMMIT.\n",
    .rolledBack = "Asset Retirement transaction finished - ROLL-BACK.\n",
    .docKind = kxDocRetirement,
    .keepTaxOptionCountry = "CN",
    .prepareFailed = kxPostingsNotFilled,
    .linesFailure = {.logged = false, .show = KXShowLinesFailure::kAlways}};

// The column a choose list searches in, by the form item; empty for another item.
std::string ChooseListColumn(long item, bool segmented) {
  // Only the account code depends on the company's setup: with segmented accounts the search goes
  // to FormatCode instead of AcctCode. An empty result makes ChooseListCondition return no
  // condition, which leaves the list unfiltered by the search text.
  switch (item) {
    case 18904:
      return "U_AsstNum";
    case 18905:
      return "U_Desc";
    case 18925:
      return "U_DocNum";
    case 18939:
      return "CardCode";
    case 18941:
      return "CardName";
    case 18962:
      return segmented ? "FormatCode" : "AcctCode";
    case 18963:
      return "AcctName";
    default:
      return "";
  }
}

}  // namespace

std::string KXRetirementDocumentListSql(int serverType, const std::string& docNumCaption,
                                        const std::string& dateCaption,
                                        const std::string& descCaption,
                                        const std::string& condition) {
  const std::string doc = host::data::QuoteSqlAlias(docNumCaption, serverType);
  const std::string date = host::data::QuoteSqlAlias(dateCaption, serverType);
  const std::string desc = host::data::QuoteSqlAlias(descCaption, serverType);
  const std::string types = " IN ('210', '230', '210', '230', '220', '240')";
  // The document table's name is put directly before the condition, so the condition must start
  // with a bare column name and may name only that one column. The qualifier is needed because
  // both joined tables have a U_DocNum, which would be ambiguous alone. For example, U_DocNum like
  // '1%' becomes AND @KX_ODOC.U_DocNum like '1%'.
  const auto on = [&](const std::string& table) {
    return condition.empty() ? std::string(" ") : " AND " + table + "." + condition + " ";
  };
  // The three statements select the same columns with the same join and differ only in how
  // identifiers are quoted, so a change to the query has to be made in all of them.
  switch (serverType) {
    case QELtvbsCOM::kServerTypeFetchFirst:
      return "SELECT @KX_ODOC.U_DocNum AS " + doc + ", @KX_ODOC.U_PostDate AS " + date +
             ", @KX_ODOC.U_PostDesc AS " + desc +
             "  FROM @KX_ODOC, @KX_ODOC2 WHERE @KX_ODOC.U_DocNum = @KX_ODOC2.U_DocNum AND "
             "@KX_ODOC2.U_TrnsID" +
             types + on("@KX_ODOC");
    case QELtvbsCOM::kServerTypeQuoted:
      return "SELECT @KX_ODOC.\"U_DocNum\" AS " + doc + ", @KX_ODOC.\"U_PostDate\" AS " + date +
             ", @KX_ODOC.\"U_PostDesc\" AS " + desc +
             "  FROM @KX_ODOC, @KX_ODOC2 WHERE @KX_ODOC.\"U_DocNum\" = @KX_ODOC2.\"U_DocNum\" "
             "AND @KX_ODOC2.\"U_TrnsID\"" +
             types + on("@KX_ODOC");
    default:
      return "SELECT [@KX_ODOC].U_DocNum AS " + doc + ", [@KX_ODOC].U_PostDate AS " + date +
             ", [@KX_ODOC].U_PostDesc AS " + desc +
             "  FROM [@KX_ODOC], [@KX_ODOC2] WHERE [@KX_ODOC].U_DocNum = [@KX_ODOC2].U_DocNum "
             "AND [@KX_ODOC2].U_TrnsID" +
             types + on("[@KX_ODOC]");
  }
}

// The lambda tells the base which line collection to create. The body below already uses the
// lines, so they have to exist once the base is constructed.
CKXRetirement::CKXRetirement(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                             const std::shared_ptr<QELtvbsCOM::ICompany>& company)
    : TKXDocument(application, company, std::to_string(kxTrnsRetirementSale),
                  [&](CKXBoFixedAssets* assets) {
                    return std::make_unique<CKXRetirement_Lines>(application, company, assets);
                  }) {
  // CalculateSalTaxLineValues depends on these codes and returns E_FAIL when the lines have none.
  GetLines()->LoadTaxCodes("O");
  // One partner object serves the whole document: CheckCardCode positions it on a partner, and
  // GetCardCode and GetCardName read from that position.
  SetBusinessPartners(
      company->GetBusinessObjectAs<QELtvbsCOM::IBusinessPartners>(QELtvbsCOM::oBusinessPartners));
  CompleteConstruction();
}

CKXRetirement::~CKXRetirement() = default;

// Setting the same type again returns early and so keeps a partner already found. A real change
// drops the found flag, and GetCardCode stays empty until CheckCardCode succeeds again.
// FillFromContainer assigns the field directly and bypasses this.
void CKXRetirement::SetDocType(const std::string& docType) {
  if (docType == doc_type_) return;
  doc_type_ = docType;
  SetPartnerFound(false);
  RetirementLines().OnChangeBPType(BPType(), docType);
}

bool CKXRetirement::IsLowValueDocument() const {
  return IsLVASaleWithCustomer() || IsLVASaleWithoutCustomer() || IsLVAScrapping();
}

// Scrapping is the fallback, so an unknown or empty document type also ends up as kxTrnsScrapping.
// The partial transaction types are never returned here, although DocTypeFromTransType accepts
// them when a document is loaded.
std::string CKXRetirement::TransTypeOfDocType() const {
  if (IsSaleWithCustomer() || IsSaleWithoutCustomer()) return TrnsIDToString(kxTrnsRetirementSale);
  if (IsLVASaleWithCustomer()) return TrnsIDToString(kxTrnsLVASaleWithPartner);
  if (IsLVASaleWithoutCustomer()) return TrnsIDToString(kxTrnsLVASaleWithoutPartner);
  if (IsLVAScrapping()) return TrnsIDToString(kxTrnsLVAScrapping);
  return TrnsIDToString(kxTrnsScrapping);
}

// Returns 1 when no partner of type "C" has the code. A document without a customer passes at once
// and leaves the found flag as it was.
HRESULT CKXRetirement::CheckCardCode(const std::string& code) {
  if (!HasCustomer()) return S_OK;
  CLogBase<CReturnValue<long>> scope("CKXRetirement::CheckCardCode", GetLogContext(), false, S_OK);
  // Cleared before the lookup, so a lookup that throws cannot leave the previous partner marked as
  // found.
  SetPartnerFound(false);
  return scope.SetReturnValue(ReportDataErrors(scope, [&]() -> HRESULT {
    SetPartnerFound(KXFindPartnerOfType(GetBusinessPartners().get(), code, "C"));
    return IsPartnerFound() ? S_OK : 1;
  }));
}

// The found flag guards the read: without it the partner object could still stand on a record that
// does not belong to this document. An empty result therefore means no customer applies or none
// has been found.
std::string CKXRetirement::GetCardCode() const {
  return HasCustomer() && IsPartnerFound() ? GetBusinessPartners()->CardCode() : std::string();
}

std::string CKXRetirement::GetCardName() const {
  return HasCustomer() && IsPartnerFound() ? GetBusinessPartners()->CardName() : std::string();
}

HRESULT CKXRetirement::CalculateSalTaxLineValues(const std::string& taxCode, const CNQCurrency& net,
                                                 TKXMapSalesTaxLineValues& taxLines) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement::CalculateSalTaxLineValues", GetLogContext(),
                                     false, S_OK);
  // Emptied first, so a failure below does not leave the caller with the tax lines of an earlier
  // call.
  taxLines.clear();
  if (!GetLines()->GetTaxCodes()) return scope.SetReturnValue(E_FAIL);
  // The tax is calculated as of the posting date, whereas the line checks and the postings work
  // with the document date.
  return scope.SetReturnValue(GetLines()->GetTaxCodes()->CalculateSalTaxLineValues(
      taxCode, net, taxLines, CNQDateTime(GetPostingDate())));
}

// ---------------------------------------------------------------------------------------------
// Validate

HRESULT CKXRetirement::ValidateHeader() {
  // Shows the message and yields 1, so each check can report and leave in one statement and the
  // user sees only the first problem.
  const auto fail = [&](long id) {
    ShowError(id, DocumentMessage(id));
    return 1;
  };
  if (GetDocumentDate() == 0) return fail(MissingDateMessage(kxmsg::kRetirementEnterDocumentDate));
  if (GetFisYear().empty()) return fail(kxmsg::kDefineFiscalYear);
  if (!GetFisYearIsOpen()) return fail(kxmsg::kFiscalYearNotActive);
  // GetCardCode is empty both when no code was entered and when the entered one was not found, so
  // this catches either case.
  if (HasCustomer() && GetCardCode().empty()) return fail(kxmsg::kRetirementEnterPartner);
  return S_OK;
}

// Whether the stored determination of the id holds no default revenue account (false for none).
bool CKXRetirement::DeterminationLacksRevenueAccount(const std::string& acctDetn) {
  if (acctDetn.empty()) return false;
  CKXAccountDetermination determinations(GetApplication(), GetCompany(), false);
  KXCDTN_Array row;
  // A value made only of blanks counts as no account. A determination that cannot be found gives
  // false, and the caller then shows the general message about the line's missing account.
  return determinations.Find(acctDetn, row) == S_OK &&
         row.Get(kxCdtnAcRevRe).find_first_not_of(' ') == std::string::npos;
}

// The header's checks of each line with an asset; 1 after the first failing one, 18956 when no
// line has an asset.
HRESULT CKXRetirement::ValidateLineHeaders() {
  CKXRetirement_Lines& lines = RetirementLines();
  int counted = 0;
  for (int i = 0; i < lines.GetLineCount(); ++i) {
    // The getters used below read the selected line, so the selection has to move before any of
    // them is called. The last line stays selected after a complete pass.
    lines.SelectLine(i);
    if (lines.GetCode().empty()) continue;
    const int n = i + 1;
    const auto fail = [&](long id, const std::string& text) {
      ShowError(id, text);
      return 1;
    };
    if (HasCustomer()) {
      if (lines.GetAccount().empty()) {
        // A revenue account the line took empty from its determination names the field.
        const std::string& acctDetn = lines.GetCurrentLine()->GetAcctDetn();
        // With a determination that has a revenue account, or with none at all, the line itself is
        // at fault and is named alone. Otherwise the message below names the determination and its
        // field, since the gap comes from there.
        if (!DeterminationLacksRevenueAccount(acctDetn))
          return fail(kxmsg::kLineHasNoAccount, DocumentMessage(kxmsg::kLineHasNoAccount, n));
        return fail(kxmsg::kDeterminationHasNoAccount,
                    DocumentMessage(kxmsg::kDeterminationHasNoAccount, acctDetn,
                                    DocumentMessage(kxFieldRevenueAccount), n));
      }
      if (lines.GetPrice().IsZero())
        return fail(kxmsg::kLineHasNoPrice, DocumentMessage(kxmsg::kLineHasNoPrice, n));
      if (lines.GetTaxCode().empty())
        return fail(kxmsg::kLineHasNoTaxCode, DocumentMessage(kxmsg::kLineHasNoTaxCode, n));
    }
    // A partial retirement needs a cost or a quantity, and either one is enough: a quantity of 3
    // with a zero cost passes, and only both at zero fail.
    if (lines.IsPartial() && lines.GetRetiredAPC().IsZero() && lines.GetQuantity().IsZero()) {
      return fail(kxmsg::kLineHasNoAcquisitionCost,
                  DocumentMessage(kxmsg::kLineHasNoAcquisitionCost, n));
    }
    if (IsSaleWithoutCustomer() && lines.GetCurrentLine()->GetAccount().empty()) {
      return fail(kxmsg::kEnterClearingAccount, DocumentMessage(kxmsg::kEnterClearingAccount));
    }
    // Reached only by lines that have an asset and passed every check, so a zero after the loop
    // means no line had an asset.
    ++counted;
  }
  if (counted == 0) {
    ShowError(kxmsg::kRetirementEnterAsset, DocumentMessage(kxmsg::kRetirementEnterAsset));
    return 1;
  }
  return S_OK;
}

HRESULT CKXRetirement::Validate() {
  CLogBase<CReturnValue<long>> scope("CKXRetirement::Validate", GetLogContext(), false, S_OK);
  // Each stage runs only if the one before returned S_OK, so the lines' detailed checks, which
  // come last, can rely on a usable date, fiscal year and partner.
  return scope.SetReturnValue(ReportCheckErrors(scope, [&]() -> HRESULT {
    GetLines()->SelectLine(0);
    HRESULT result = ValidateHeader();
    if (result == S_OK) result = ValidateBeforePosting();
    if (result == S_OK) result = CheckExchangeRate();
    if (result == S_OK) result = ValidateLineHeaders();
    if (result == S_OK && HasCustomer()) {
      // The code is copied before the check because CheckCardCode clears the found flag. After a
      // failed check GetCardCode would return an empty string, and the message would name no
      // partner.
      const std::string code = GetCardCode();
      if (CheckCardCode(code) == 1) {
        ShowError(kxmsg::kPartnerDoesNotExist, DocumentMessage(kxmsg::kPartnerDoesNotExist, code));
        result = 1;
      }
    }
    if (result == S_OK) result = ValidateLines();
    return result;
  }));
}

// The lines' checks; a database error they raise shows its reason, another failure they did
// not report 20001.
HRESULT CKXRetirement::ValidateLines() {
  CLogBase<CReturnValue<long>> scope("CKXRetirement::ValidateLines", GetLogContext(), false, S_OK);
  CKXRetirement_Lines& lines = RetirementLines();
  // Comparing this count with the one after the checks tells whether the lines have already shown
  // an error of their own.
  const int shown = lines.GetShownErrorCount();
  // A database error is shown with its reason, once.
  bool reported = true;
  HRESULT result = S_OK;
  try {
    // The flag turns false only when the lines' checks return normally. If a database error cuts
    // them short and ReportDataErrors deals with it, the flag stays true and the general message
    // below is not added to the reason already shown.
    result = ReportDataErrors(scope, [&] {
      const HRESULT validated = lines.Validate(CNQDateTime(GetDocumentDate()),
                                               !IsSaleWithCustomer(), GetFisYear(),
                                               IsLowValueDocument());
      reported = false;
      return validated;
    });
  } catch (const _com_error& error) {
    reported = false;
    // A caught exception must not end as success, so an error object that carries a non-failing
    // code is turned into E_FAIL.
    result = FAILED(error.Error()) ? error.Error() : E_FAIL;
  }
  // The general message appears only for a failure that neither the lines nor ReportDataErrors has
  // shown.
  if (result != S_OK && !reported && lines.GetShownErrorCount() == shown) {
    ShowError(kxmsg::kUnknownError, DocumentMessage(kxmsg::kUnknownError));
  }
  return result;
}

// The first posting list, before anything is written; a failure the lines did not report
// shows the pending message.
HRESULT CKXRetirement::FillFirstPostings(int bpType, const HmxUtilities::CboFisYear& hostYear,
                                         CKXDocument_LinePostings& postings, long messageId,
                                         const std::string& messageText) {
  CKXRetirement_Lines& lines = RetirementLines();
  // If the count is 2 before and still 2 after a failure, the lines were silent and the caller's
  // message is shown; at 3 the user has already been told.
  const int shown = lines.GetShownErrorCount();
  HRESULT result = S_OK;
  try {
    result = lines.FillGLDocumentLines(bpType, GetCardCode(), GetFisYear(), hostYear,
                                       CNQDateTime(GetDocumentDate()), postings, GetTransType());
  } catch (const _com_error& error) {
    // Both kinds of exception become a failing result here, so the caller has a single way to
    // recognise that the postings could not be filled.
    result = FAILED(error.Error()) ? error.Error() : E_FAIL;
  } catch (const Persistence::CNQPersistenceException& error) {
    result = FAILED(error.GetErrorCode()) ? error.GetErrorCode() : E_FAIL;
  }
  if (result != S_OK && lines.GetShownErrorCount() == shown) ShowError(messageId, messageText);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Add

void CKXRetirement::StoreHeader(long periodNumber) {
  // The 1 for a customer and 2 for none match the coding DocTypeFromTransType uses to tell "BP"
  // from "NC", so the two have to change together.
  StoreDocumentHeader(*this, kxDocRetirement, periodNumber, {}, HasCustomer() ? 1 : 2,
                      GetCardCode());
}

// Writes the journal entry's number to the stored document with a direct update. Both numbers must
// already be set on this object, which is why CompleteStored calls it last.
void CKXRetirement::StoreGLDocNum() {
  CLogBase<CReturnValue<long>> scope(kScopeAdd, GetLogContext(), false, S_OK);
  const std::string sql =
      KXGLDocNumUpdateSql(GetCompany()->DbServerType(), GetGLDocNum(), GetDocNum());
  try {
    QELtvbsCOM::IRecordset recordset(GetCompany());
    const HRESULT result = recordset.DoQuery(sql);
    // DoQuery reports failure through its result, so it is raised here to share the logging and
    // conversion below with errors that are thrown.
    if (FAILED(result)) throw _com_error(result);
  } catch (const _com_error& error) {
    scope.LogError("%s", error.Description());
    throw Persistence::CNQPersistenceException(error.Error(), error.Description());
  }
}

HRESULT CKXRetirement::Add() {
  // The check handed over is ValidateLines alone; the header, exchange rate and partner checks
  // belong to Validate.
  return CheckAndPost([&] { return ValidateLines(); },
                      [&] { return PostDocument(kRetirementTexts); });
}

HRESULT CKXRetirement::Prepare(KXPostingStep& step) {
  CorrectLines();
  // Has to precede the filling of the postings, because FillFirstPostings passes the transaction
  // type on to the lines.
  SetTransType(TransTypeOfDocType());
  return FillFirstPostings(BPType(), step.fiscalYear, step.postings, step.messageId,
                           step.messageText);
}

HRESULT CKXRetirement::PostLines(KXPostingStep& step) {
  // The arguments hold a pointer to the step's fiscal year, so they are valid only as long as the
  // step is and must not be kept beyond it.
  const KXRetirementPostArgs args{
      GetDocNum(),  GetCardCode(),     doc_type_,       CNQDateTime(GetDocumentDate()),
      GetFisYear(), step.periodNumber, &step.fiscalYear};
  return RetirementLines().PostLines(args, step.postings, step.messageId, step.messageText);
}

HRESULT CKXRetirement::UpdateDepreciation(const HmxUtilities::CboFisYear& fiscalYear) {
  return RetirementLines().UpdateDepreciation(fiscalYear);
}

// Gives the lines the same partner, year and date as the first posting list, but asks for the
// reversal of depreciation, placed in the step's postings for the journal entry.
HRESULT CKXRetirement::FillEntryPostings(KXPostingStep& step) {
  return RetirementLines().FillReverseDeprLines(BPType(), GetCardCode(), GetFisYear(),
                                                step.fiscalYear, CNQDateTime(GetDocumentDate()),
                                                step.postings, GetTransType());
}

// A document with a customer gets an entry even when the posting list is empty. Any other
// retirement gets one only if there is something to post.
bool CKXRetirement::AddsEntry(const CKXDocument_LinePostings& postings) const {
  return HasCustomer() || postings.GetCount() > 0;
}

// The lines' stored amounts are completed before the entry number is written. An exception from
// StoreGLDocNum passes through to the caller.
void CKXRetirement::CompleteStored(CKXDocument_LinePostings* entryPostings) {
  RetirementLines().CompleteStoredAmounts(GetDocNum(), entryPostings,
                                          CNQDateTime(GetPostingDate()));
  StoreGLDocNum();
}

// ---------------------------------------------------------------------------------------------
// Loading

std::string CKXRetirement::DocTypeFromTransType(const std::string& transType,
                                                long offsetType) const {
  // Whole and partial retirements share a document type, so kxTrnsPartialScrapping gives "SC" just
  // as kxTrnsScrapping does. For the two sale types the offset type decides: 1 gives "BP",
  // anything else "NC". A transaction type not listed leaves the current document type in place.
  switch (std::atol(transType.c_str())) {
    case kxTrnsRetirementSale:
    case kxTrnsPartialRetirementSale:
      return offsetType == 1 ? "BP" : "NC";
    case kxTrnsScrapping:
    case kxTrnsPartialScrapping:
      return "SC";
    case kxTrnsLVASaleWithPartner:
      return "GC";
    case kxTrnsLVASaleWithoutPartner:
      return "GN";
    case kxTrnsLVAScrapping:
      return "GS";
    default:
      return doc_type_;
  }
}

HRESULT CKXRetirement::FillFromContainer() {
  CLogBase<CReturnValue<long>> scope("CKXRetirement::FillFromContainer", GetLogContext(), false,
                                     S_OK);
  // An empty container is not an error: the document is cleared and the load succeeds.
  if (GetHeaderPCol()->IsEmpty()) {
    Clear();
    return scope.SetReturnValue(S_OK);
  }
  try {
    const CKXDocumentCntr header = *GetHeaderCntr();
    SetDocNum(header.GetDocNum());
    SetDocumentDate(header.GetPostDate().GetOleDate());
    SetPostingDate(header.GetGLPostDt().GetOleDate());
    SetRef(header.GetRef());
    SetGLDocNum(header.GetGLDocNum());
    SetPostDesc(header.GetPostDesc());
    SetCanceled(header.GetCanceled());
    // The lines must be loaded first, since the transaction type is taken from them and the
    // document type is then derived from it.
    RetirementLines().AddLines(header.GetDocNum());
    SetTransType(RetirementLines().GetLoadedTrnsID());
    doc_type_ = DocTypeFromTransType(GetTransType(), header.GetDocType());
    // A partner that no longer exists is only logged, so the stored document can still be opened;
    // its card code and name then read as empty.
    if (HasCustomer() && CheckCardCode(header.GetCode()) == 1) {
      scope.LogError("Business Partner '%s' does not exist.\n", header.GetCode());
    }
    return scope.SetReturnValue(S_OK);
  } catch (...) {
    // This call does not return, which is why no result follows it.
    RethrowAsHostError(scope);
  }
}

// ---------------------------------------------------------------------------------------------
// Choose lists

// "<column> like '<pattern>'" with the column quoted on server type 5; empty without a column.
std::string CKXRetirement::ChooseListCondition(long item, const std::string& pattern) const {
  // For item 18939 and the pattern A% this gives CardCode like 'A%', with the column in double
  // quotes on the quoted server type. The column has no table prefix; KXRetirementDocumentListSql
  // adds one for its join.
  const std::string column = ChooseListColumn(item, GetCompany()->SegmentedAccounts());
  if (column.empty()) return "";
  const bool quoted = GetCompany()->DbServerType() == QELtvbsCOM::kServerTypeQuoted;
  return (quoted ? "\"" + column + "\"" : column) + " like " + host::data::QuoteSqlText(pattern);
}

HRESULT CKXRetirement::CreateObjectSQL(int kind, long item, std::string& searchText,
                                       std::string& sql) {
  CLogBase<CReturnValue<long>> scope("CKXRetirement::CreateObjectSQL", GetLogContext(), false,
                                     S_OK);
  // Edits the caller's search text in place, so it has to run before the condition is built from
  // that text.
  EditChooseListFilter(searchText);
  const int serverType = GetCompany()->DbServerType();
  const bool quoted = serverType == QELtvbsCOM::kServerTypeQuoted;
  const bool segmented = GetCompany()->SegmentedAccounts();
  const std::string condition = ChooseListCondition(item, searchText);
  const auto text = [](long id) { return DocumentMessage(id); };
  // Without a searched column the list's own filter stands alone.
  const auto filtered = [&](const std::string& filter) {
    return condition.empty() ? filter : filter + " AND " + condition;
  };
  // A kind outside 1 to 4 leaves the caller's SQL unchanged and still returns S_OK.
  switch (kind) {
    case 1:
      CNQChooseListHelper::GetSQL(GetCompany(),
                                  {{"U_AsstNum", text(kxmsg::kRetirementFixedAsset)},
                                   {"U_Desc", text(kxmsg::kRetirementAssetName)}},
                                  "@KX_OAMD", true, condition, sql);
      break;
    case 2:
      CNQChooseListHelper::GetSQL(GetCompany(),
                                  {{"CardCode", text(kxmsg::kCustomer)},
                                   {"CardName", text(kxmsg::kRetirementCustomerName)}},
                                  "OCRD", false,
                                  filtered(quoted ? "\"CardType\" = 'C'" : "CardType = 'C'"), sql);
      break;
    case 3: {
      // With segmented accounts the displayed code is an expression assembled from the segments,
      // while the search condition runs against FormatCode.
      const std::string account =
          segmented ? HmxUtilities::GetAccountFromSegments(GetCompany(), "") : "AcctCode";
      CNQChooseListHelper::GetSQL(GetCompany(),
                                  {{account, text(kxmsg::kRetirementAccount)},
                                   {"AcctName", text(kxmsg::kRetirementAccountName)}},
                                  "OACT", false,
                                  filtered(quoted ? "\"Postable\" = 'Y' AND \"ActType\" = 'I'"
                                                  : "Postable = 'Y' AND ActType = 'I'"),
                                  sql);
      break;
    }
    case 4:
      sql = KXRetirementDocumentListSql(serverType, text(kxmsg::kRetirementDocumentNo),
                                        text(kxmsg::kRetirementDocumentDate),
                                        text(kxmsg::kRetirementDescription), condition);
      break;
    default:
      break;
  }
  return scope.SetReturnValue(S_OK);
}

// ---------------------------------------------------------------------------------------------
// Logging

HRESULT CKXRetirement::LogGLDocument(QELtvbsCOM::IJournalEntry& journalEntry) {
  // The shared journal entry log does the writing; the retirement contributes its log scope and
  // the numbered line headings.
  CLogBase<CReturnValue<long>> scope("CKXRetirement::LogGLDocument", GetLogContext(), false, S_OK);
  LogJournalEntry(scope, journalEntry, NumberedLineHeading);
  return scope.SetReturnValue(S_OK);
}
