/*
 * Checks a transfer of asset values from one asset to another, posts it to the ledger and stores
 * it, leaving the per-line work to the lines object and the posting sequence to the TKXDocument
 * base. Validation runs from the header to the lines and stops at the first refusal. When posting,
 * the lines are calculated first, then turned into ledger postings and stored, and depreciation is
 * updated for both the sending and the receiving assets. The lines object has one current line
 * shared by its methods, so loops here select each line before using it and put the earlier
 * selection back.
 */
#include "addon/documents/transfer.h"

#include "addon/assets/asset_documents.h"
#include "addon/base/common.h"
#include "addon/depreciation/run_coverage.h"
#include "addon/documents/document_list_sql.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/typed_values.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/hostdata/host_currencies.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/journal_entry_log.h"
#include "host/data/company.h"
#include "platform/com_error.h"

namespace {

const char* const kUnknownValidationError = "Unknown error occured while validating data";

const KXDocumentPostingTexts kTransferTexts{
    "CKXTransferPostings::Add",
    "Transfer transaction started (User='%s').\n",
    "Transfer Document Header added: '%s' (User='%s')\n",
    "Transfer transaction finished - COMMIT.\n",
    "Transfer transaction finished - ROLL-BACK.\n",
    kxDocTransfer,
};

// The document type text: always "TR".
std::string TransferText() {
  // The text comes from message 17030; the literal is used only when that message is empty, so the
  // document type is not left blank.
  const std::string text = DocumentMessage(17030);
  return text.empty() ? "TR" : text;
}

}  // namespace

CKXTransferPostings::CKXTransferPostings(
    const std::shared_ptr<QELtvuiCOM::IApplication>& application,
    const std::shared_ptr<QELtvbsCOM::ICompany>& company)
    : TKXDocument(application, company, "", [&](CKXBoFixedAssets* assets) {
        // The factory captures the constructor's parameters by reference, so it may only run while
        // construction is under way.
        return std::make_unique<CKXTransferPostings_Lines>(application, company, assets,
                                                           kxTrnsTransfer);
      }) {
  // Called from the body because a virtual call made inside the base constructor would not reach
  // this class's overrides.
  CompleteConstruction();
}

CKXTransferPostings::~CKXTransferPostings() = default;

void CKXTransferPostings::ClearOwn() { SetDocType(TransferText()); }

// ---------------------------------------------------------------------------------------------
// Validate

bool CKXTransferPostings::GetFisYearHasYearChange() {
  // Tells whether the year change into the document's fiscal year was run. A date outside every
  // fiscal year gives false. Without a previous year there is nothing to change from, so the first
  // year passes with true. GetYearChng takes no year and answers from what the lookups left in
  // `years`, so it has to stay after them.
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings::GetFisYearHasYearChange",
                                     GetLogContext(), false, S_OK);
  const CNQDateTime date(GetDocumentDate());
  CKXFiscalYears years(GetCompany());
  std::string fisYear;
  if (years.FindYearByDate(date, fisYear) != S_OK) {
    scope.LogError("Error while finding fiscal year for date: %d-%d-%d", date.GetYear(),
                   date.GetMonth(), date.GetDay());
    return false;
  }
  std::string previous;
  if (years.GetPreviousYear(fisYear, previous) != S_OK) {
    scope.LogInfo("Could not find previous fiscal year for %s", fisYear);
    scope.LogInfo("No previous fiscal year found");
    return true;
  }
  return years.GetYearChng();
}

HRESULT CKXTransferPostings::ValidateHeader() {
  // Shows the message and returns 1, so that each check below can refuse in a single statement.
  const auto refuse = [this](long id) {
    ShowError(id, DocumentMessage(id));
    return 1;
  };
  // The date comes first because the later checks look up the year, its start and its period from
  // it.
  if (GetDocumentDate() == 0) return refuse(MissingDateMessage(kxmsg::kTransferEnterDocumentDate));
  if (GetFisYear().empty()) return refuse(kxmsg::kTransferDefineFiscalYear);
  // The refusal has already shown its own message, so only the result is passed on.
  if (RefuseDateNotYearStart() != S_OK) return 1;
  // Not "not active": the year may be open, only the change into it was not run yet.
  if (!GetFisYearHasYearChange()) {
    ShowError(kxmsg::kTransferNeedsYearChange,
              DocumentMessage(kxmsg::kTransferNeedsYearChange, GetFisYear()));
    return 1;
  }
  if (!GetFisYearIsOpen()) return refuse(kxmsg::kFiscalYearNotActive);
  const HRESULT period = TransferLines().InitializeFiscalPeriod(CNQDateTime(GetDocumentDate()));
  if (period != S_OK) {
    ShowError(kxmsg::kTransferDefineFiscalYear, DocumentMessage(kxmsg::kTransferDefineFiscalYear));
    return period;
  }
  // One line with an asset is enough; lines without a code are tolerated here and skipped when the
  // values are calculated.
  for (const auto& line : GetLines()->GetLines()) {
    if (!line->GetCode().empty()) return S_OK;
  }
  return refuse(kxmsg::kTransferEnterAsset);
}

// A transfer takes effect on its year's first day whatever its date, which the form asks for.
// A later date is refused where it would hide that: when a run posted on a line's asset from
// that day, whose periods the transfer goes under while the date says it came after them (a
// cancellation checks the runs from the date). Without such a run the date only dates the
// ledger entry.
HRESULT CKXTransferPostings::RefuseDateNotYearStart() {
  // A null start means the date needs no further check. Otherwise, with a year starting 1 January
  // and a document dated 15 March, start is 1 January: a run posted on one of the assets from that
  // day refuses the document, and without one the March date is accepted.
  const CNQDateTime start = KXTransferDateRefusal(GetCompany(), CNQDateTime(GetDocumentDate()));
  if (start.IsNull()) return S_OK;
  const auto posted = [&](const std::string& asset) {
    return !asset.empty() && KXRunPostedOnAssetFrom(GetCompany(), asset, start).has_value();
  };
  CKXTransferPostings_Lines& lines = TransferLines();
  // The accessors below read the current line, so the loop moves the selection. It is restored
  // before either outcome is returned; a negative index means nothing was selected.
  const int current = lines.GetCurrentIndex();
  bool underRun = false;
  for (int i = 0; i < lines.GetLineCount() && !underRun; ++i) {
    lines.SelectLine(i);
    // Both sides count: a run on the receiving asset refuses the document just as one on the
    // sending asset does. Lines with an empty asset code on a side are passed over for that side.
    underRun = posted(lines.GetCode()) || posted(lines.GetNewAsset());
  }
  if (current >= 0) lines.SelectLine(current);
  if (!underRun) return S_OK;
  ShowError(kxmsg::kDocumentDateNotYearStart,
            DocumentMessage(kxmsg::kDocumentDateNotYearStart, start.StringFromDate(GetCompany())));
  return 1;
}

HRESULT CKXTransferPostings::Validate() {
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings::Validate", GetLogContext(), false, S_OK);
  return scope.SetReturnValue(ReportCheckErrors(scope, [&]() -> HRESULT {
    // The lines are checked only after the header and the checks before posting both gave S_OK;
    // otherwise the first failing result is returned.
    HRESULT header = ValidateHeader();
    if (header == S_OK) header = ValidateBeforePosting();
    if (header != S_OK) return header;
    return ValidateLinesGuarded(scope, kUnknownValidationError);
  }));
}

// ---------------------------------------------------------------------------------------------
// Add

HRESULT CKXTransferPostings::CalculateAllLines(const CNQDateTime& documentDate,
                                               const HmxUtilities::CboFisYear& fiscalYear) {
  // Calculates each line that has an asset, for the document date and the given fiscal year. A
  // failing line throws instead of returning, which abandons the remaining lines and keeps Prepare
  // from building postings out of incomplete values; the only value returned is S_OK.
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings::CalculateAllLines", GetLogContext(),
                                     false, S_OK);
  CKXTransferPostings_Lines& lines = TransferLines();
  const int current = lines.GetCurrentIndex();
  for (int i = 0; i < lines.GetLineCount(); ++i) {
    if (lines.GetLines()[i]->GetCode().empty()) continue;
    lines.SelectLine(i);
    const HRESULT result = lines.Calculate(documentDate, fiscalYear.GetCategory());
    if (result != S_OK) {
      scope.LogError("Wrong values in source asset %s", lines.GetCode());
      throw _com_error(result);
    }
  }
  lines.SelectLine(current);
  return scope.SetReturnValue(S_OK);
}

HRESULT CKXTransferPostings::Add() {
  SetTransType(std::to_string(kxTrnsTransfer));
  return CheckAndPost(
      [&] {
        // Adding repeats the date and line checks but not the whole of ValidateHeader, although
        // the log scope carries the same name as the full validation.
        CLogBase<CReturnValue<long>> scope("CKXTransferPostings::Validate", GetLogContext(), false, S_OK);
        if (RefuseDateNotYearStart() != S_OK) return scope.SetReturnValue(1);
        return scope.SetReturnValue(ValidateLinesGuarded(scope, kUnknownValidationError));
      },
      [&] { return PostDocument(kTransferTexts); });
}

HRESULT CKXTransferPostings::Prepare(KXPostingStep& step) {
  // Must come before the postings are filled: FillGLDocumentLines receives only the list, so the
  // amounts have to be on the lines already. The result is not tested because a failure arrives as
  // an exception.
  CalculateAllLines(CNQDateTime(GetDocumentDate()), step.fiscalYear);
  return TransferLines().FillGLDocumentLines(step.postings);
}

void CKXTransferPostings::StoreHeader(long periodNumber) {
  StoreDocumentHeader(*this, kxDocTransfer, periodNumber, "");
}

HRESULT CKXTransferPostings::PostLines(KXPostingStep& step) {
  // The arguments hold a pointer to the step's fiscal year, not a copy, so they must not outlive
  // the step. A failure's message id and text come back through the step as well.
  const KXTransferPostArgs args{GetDocNum(),  OffsetTypeToCode(2), CNQDateTime(GetDocumentDate()),
                                GetFisYear(), step.periodNumber,   &step.fiscalYear};
  return TransferLines().PostLines(args, step.postings, step.messageId, step.messageText);
}

HRESULT CKXTransferPostings::UpdateDepreciation(const HmxUtilities::CboFisYear& fiscalYear) {
  // The assets giving up value are updated first; if that fails, the receiving ones are left
  // untouched and the first failure is returned.
  const HRESULT sources = GetLines()->UpdateDepreciation(fiscalYear);
  if (sources != S_OK) return sources;
  return TransferLines().UpdateDepreciationReceiving(fiscalYear);
}

// ---------------------------------------------------------------------------------------------
// Loading, lists and logging

HRESULT CKXTransferPostings::FillFromContainer() {
  return FillStoredDocument(*this, "CKXTransferPostings::FillFromContainer",
                            [this](const CKXDocumentCntr&) { SetDocType(TransferText()); });
}

HRESULT CKXTransferPostings::CreateObjectSQL(int listKind, int itemNumber, std::string& filter,
                                             std::string& sql) {
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings::CreateObjectSQL", GetLogContext(), false,
                                     S_OK);
  std::string column;
  // Two item numbers each lead to the asset number and the description, one to the document
  // number; any other leaves the column empty. Item 17006 with list kind 4, for example, gives
  // U_Desc and keeps the SQL text passed in, while a kind other than 1 or 4 starts from an empty
  // one.
  if (itemNumber == 17002 || itemNumber == 17005) column = "U_AsstNum";
  if (itemNumber == 17003 || itemNumber == 17006) column = "U_Desc";
  if (itemNumber == 17013) column = "U_DocNum";
  if (listKind != 1 && listKind != 4) sql.clear();
  const std::string assetCaptions[2] = {DocumentMessage(kxmsg::kTransferAsset),
                                        DocumentMessage(kxmsg::kTransferName)};
  const std::string listCaptions[3] = {DocumentMessage(kxmsg::kTransferDocumentNo),
                                       DocumentMessage(kxmsg::kTransferDocumentDate),
                                       DocumentMessage(kxmsg::kTransferDescription)};
  return scope.SetReturnValue(DocumentChooseListSQL(GetCompany(), listKind, column, filter,
                                                    assetCaptions, listCaptions,
                                                    {kxTrnsTransfer, kxTrnsPartialTransfer}, sql));
}

HRESULT CKXTransferPostings::LogGLDocument(QELtvbsCOM::IJournalEntry& journalEntry) {
  CLogBase<CReturnValue<long>> scope("CKXTransferPostings::LogGLDocument", GetLogContext(), false,
                                     S_OK);
  LogJournalEntry(scope, journalEntry, NumberedLineHeading);
  return scope.SetReturnValue(S_OK);
}
