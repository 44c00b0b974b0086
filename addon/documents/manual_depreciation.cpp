/*
 * Checks, posts and reloads manual depreciation documents and builds the SQL for their choose
 * lists. Add first checks the header and then the lines, because the header check sets up the
 * fiscal period, and then posts. During posting, Prepare fills the postings in the shared step and
 * PostLines hands the same postings on to the lines. The document type is held both here and in
 * the lines, and SetDocType keeps the two together.
 */
#include "addon/documents/manual_depreciation.h"

#include "addon/assets/asset_documents.h"
#include "addon/base/common.h"
#include "addon/config/depr_types.h"
#include "addon/documents/document_list_sql.h"
#include "addon/documents/document_messages.h"
#include "addon/hostdata/host_currencies.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/journal_entry_log.h"
#include "host/data/company.h"
#include "platform/com_error.h"

namespace {

const char* const kUnknownValidationError = "Unknown error occured while validating data\n";

// Filled by position, so the texts must keep the order of the struct's fields. The placeholders
// count as well: the start text has one for the user, the header text one for the document number
// and then one for the user.
const KXDocumentPostingTexts kManualTexts{
    "CKXManDepreciation::Add",
    "Manual Depreciation transaction started (User='%s').\n",
    "Manual Depreciation Document Header added: '%s' (User='%s')\n",
    "Manual Depreciation transaction finished - COMMIT.\n",
    "Manual Depreciation transaction finished - ROLL-BACK.\n",
    kxDocManualDepreciation,
};

}  // namespace

CKXManDepreciation::CKXManDepreciation(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                                       const std::shared_ptr<QELtvbsCOM::ICompany>& company)
    : TKXDocument(application, company, "", [&](CKXBoFixedAssets* assets) {
        // The lambda captures the constructor's arguments by reference, so it must not be used
        // after they are gone. New lines start as ordinary depreciation until a document type is
        // set.
        return std::make_unique<CKXManDepreciation_Lines>(application, company, assets,
                                                          kxManualOrdinary);
      }) {
  // Called from the body, when the base is complete, so virtual calls made from here reach this
  // class's overrides.
  CompleteConstruction();
}

CKXManDepreciation::~CKXManDepreciation() = default;

void CKXManDepreciation::SetDocType(const std::string& docType) {
  doc_type_ = docType;
  CKXManDepreciation_Lines& lines = ManLines();
  CKXDeprTypes& types = *lines.GetDeprTypes();
  // A type that is found gives the lines its base flag and pool. For one that is not found these
  // two stay as they were, while the type itself is still passed on below.
  if (types.Goto(docType) == S_OK) {
    CKXDeprTypesCntr type;
    types.GetData(type);
    lines.SetDecreasesBase(type.GetmaDecBa());
    lines.SetPoolID(type.GetDeprTpID());
  }
  lines.SetDocType(docType);
}

// ---------------------------------------------------------------------------------------------
// Validate

HRESULT CKXManDepreciation::ValidateHeader() {
  // Returns 1, which the FAILED macro does not count as a failure. Callers therefore have to
  // compare with S_OK, as Validate and Add do.
  const auto refuse = [this](long id, const std::string& text) {
    ShowError(id, text);
    return 1;
  };
  if (GetDocumentDate() == 0) {
    const long missing = MissingDateMessage(kxmsg::kManualDepreciationEnterDocumentDate);
    return refuse(missing, DocumentMessage(missing));
  }
  if (GetFisYear().empty())
    return refuse(kxmsg::kDefineFiscalYear, DocumentMessage(kxmsg::kDefineFiscalYear));
  if (!GetFisYearIsOpen())
    return refuse(kxmsg::kFiscalYearNotActive, DocumentMessage(kxmsg::kFiscalYearNotActive));
  // Needs the date checked above, and has to succeed before any line is validated. Its own error
  // code is returned instead of 1.
  const HRESULT period = ManLines().InitializeFiscalPeriod(CNQDateTime(GetDocumentDate()));
  if (period != S_OK) {
    ShowError(kxmsg::kManualDepreciationDefineFiscalYear,
              DocumentMessage(kxmsg::kManualDepreciationDefineFiscalYear));
    return period;
  }
  // Counts the lines that name an asset. Lines without one are skipped, so an asset line followed
  // by an empty line gives 1 and passes, while empty lines alone give 0 and are refused below.
  // Messages number the lines from 1, hence j + 1.
  int counted = 0;
  for (int j = 0; j < GetLines()->GetLineCount(); ++j) {
    const CKXDocument_Line& line = *GetLines()->GetLines()[j];
    if (line.GetCode().empty()) continue;
    if (line.GetAccount().empty())
      return refuse(kxmsg::kLineDepreciationAccountMissing,
                    DocumentMessage(kxmsg::kLineDepreciationAccountMissing, j + 1));
    if (line.GetPrice().IsZero())
      return refuse(kxmsg::kLinePriceMissing, DocumentMessage(kxmsg::kLinePriceMissing, j + 1));
    ++counted;
  }
  if (counted == 0)
    return refuse(kxmsg::kManualDepreciationEnterAsset,
                  DocumentMessage(kxmsg::kManualDepreciationEnterAsset));
  return S_OK;
}

HRESULT CKXManDepreciation::Validate() {
  CLogBase<CReturnValue<long>> scope("CKXManDepreciation::Validate", GetLogContext(), false, S_OK);
  return scope.SetReturnValue(ReportCheckErrors(scope, [&]() -> HRESULT {
    HRESULT header = ValidateHeader();
    // Runs only after the header has passed, and a refusal here keeps the lines from being
    // checked. The check inside Add does not contain this step.
    if (header == S_OK) header = ValidateBeforePosting();
    if (header != S_OK) return header;
    return ValidateLinesGuarded(scope, kUnknownValidationError);
  }));
}

// ---------------------------------------------------------------------------------------------
// Add

HRESULT CKXManDepreciation::Add() {
  return CheckAndPost(
      [&] {
        // The header's checks set up the period the lines' checks read.
        CLogBase<CReturnValue<long>> scope("CKXManDepreciation::Validate", GetLogContext(), false,
                                           S_OK);
        const HRESULT header = ValidateHeader();
        if (header != S_OK) return scope.SetReturnValue(header);
        return scope.SetReturnValue(ValidateLinesGuarded(scope, kUnknownValidationError));
      },
      [&] {
        // The lines get the document type before their transaction type is read, and the header
        // takes that number as text. Both have to be in place before PostDocument starts.
        ManLines().SetDocType(doc_type_);
        SetTransType(std::to_string(ManLines().GetTransType()));
        return PostDocument(kManualTexts);
      });
}

HRESULT CKXManDepreciation::Prepare(KXPostingStep& step) {
  return ManLines().FillGLDocumentLines(step.postings, CNQDateTime(GetDocumentDate()));
}

void CKXManDepreciation::StoreHeader(long periodNumber) {
  // Only special depreciation stores its type. The other kinds store an empty one, and
  // FillFromContainer derives their type from the transaction type again.
  StoreDocumentHeader(*this, kxDocManualDepreciation, periodNumber,
                      ManLines().GetTransType() == kxManualSpecial ? doc_type_ : std::string());
}

HRESULT CKXManDepreciation::PostLines(KXPostingStep& step) {
  return ManLines().PostLines(GetDocNum(), CNQDateTime(GetDocumentDate()), GetFisYear(),
                              step.periodNumber, step.postings);
}

HRESULT CKXManDepreciation::UpdateDepreciation(const HmxUtilities::CboFisYear& fiscalYear) {
  return GetLines()->UpdateDepreciation(fiscalYear);
}

// ---------------------------------------------------------------------------------------------
// Loading, lists and logging

HRESULT CKXManDepreciation::FillFromContainer() {
  return FillStoredDocument(*this, "CKXManDepreciation::FillFromContainer",
                            [this](const CKXDocumentCntr& header) {
                              // The lines must already hold the stored transaction type here.
                              // Special depreciation takes its type from the header, ordinary
                              // becomes "PL" and the remaining kind "UP", so an ordinary document
                              // saved with an empty type comes back as "PL".
                              const long transType = ManLines().GetTransType();
                              SetDocType(transType == kxManualSpecial    ? header.GetDprTypID()
                                         : transType == kxManualOrdinary ? std::string("PL")
                                                                         : std::string("UP"));
                            });
}

HRESULT CKXManDepreciation::CreateObjectSQL(int listKind, int itemNumber, std::string& filter,
                                            std::string& sql) {
  CLogBase<CReturnValue<long>> scope("CKXManDepreciation::CreateObjectSQL", GetLogContext(), false,
                                     S_OK);
  // Names the column that belongs to the item the list was opened from: item 18312 gives U_Desc.
  // For any other item it stays empty.
  std::string column;
  if (itemNumber == 18311) column = "U_AsstNum";
  if (itemNumber == 18312) column = "U_Desc";
  if (itemNumber == 18322) column = "U_DocNum";
  const std::string assetCaptions[2] = {DocumentMessage(kxmsg::kManualDepreciationAsset),
                                        DocumentMessage(kxmsg::kManualDepreciationName)};
  const std::string listCaptions[3] = {DocumentMessage(kxmsg::kManualDepreciationDocumentNo),
                                       DocumentMessage(kxmsg::kManualDepreciationDocumentDate),
                                       DocumentMessage(kxmsg::kManualDepreciationDescription)};
  // The captions are passed by position, two for assets and three for documents. The braces name
  // the three manual transaction types, and the statement comes back in sql.
  DocumentChooseListSQL(GetCompany(), listKind, column, filter, assetCaptions, listCaptions,
                        {kxManualOrdinary, kxManualUnplanned, kxManualSpecial}, sql);
  return scope.SetReturnValue(S_OK);
}

HRESULT CKXManDepreciation::LogGLDocument(QELtvbsCOM::IJournalEntry& journalEntry) {
  CLogBase<CReturnValue<long>> scope("CKXManDepreciation::LogGLDocument", GetLogContext(), false,
                                     S_OK);
  // The outcome of the logging is not evaluated; the method returns S_OK once the entry has been
  // written.
  LogJournalEntry(scope, journalEntry, NumberedLineHeading);
  return scope.SetReturnValue(S_OK);
}
