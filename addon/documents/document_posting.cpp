#include "addon/documents/document_posting.h"

#include "addon/assets/asset_documents.h"
#include "addon/base/common.h"
#include "addon/base/transaction_frame.h"
#include "addon/config/number_ranges.h"
#include "addon/documents/document.h"
#include "addon/documents/document_messages.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "framework/persistence_exception.h"
#include "framework/printf_format.h"
#include "host/data/company.h"
#include "host/data/journal_entry.h"
#include "platform/com_error.h"

namespace {

const char* const kUnknownPostingError = "Unknown error during transaction\n";

// What an exception thrown while a document is posted is; read while it is handled. A host
// error gives its code; a persistence error is logged and gives its code (E_FAIL for either
// when the code is S_OK); anything else is unknown and gives 1.
struct KXPostingError {
  HRESULT code;
  bool unknown;
};

KXPostingError KXReadPostingError(const CLogScope& scope) {
  try {
    throw;
  } catch (const _com_error& error) {
    // A thrown error is never a success, whatever code it carries.
    return {error.Error() == S_OK ? E_FAIL : error.Error(), false};
  } catch (const Persistence::CNQPersistenceException& error) {
    LogPersistenceError(scope, error);
    return {error.GetErrorCode() == S_OK ? E_FAIL : error.GetErrorCode(), false};
  } catch (...) {
    return {1, true};
  }
}

// Where a posting failed; each place reports it its own way.
enum class KXPostingFailure { kRaised, kUnknown, kPrepared, kLines, kStep };

// One posting: the message a failure shows moves on with the steps.
class CKXPostingRun {
 public:
  CKXPostingRun(CKXDocument& document, const KXDocumentPostingTexts& texts,
                CKXDocumentPostingSteps& steps)
      : document_(document),
        texts_(texts),
        steps_(steps),
        scope_(texts.scope, GetLogContext(), false, S_OK),
        user_(document.GetCompany()->UserName()) {}

  HRESULT Run() {
    const HRESULT result = KXGuard(scope_, MapError(), [&] { return Post(); });
    if (result != S_OK) return scope_.SetReturnValue(Report(result));
    document_.ReloadPosted(scope_);
    return scope_.SetReturnValue(S_OK);
  }

 private:
  KXErrorMapping MapError() {
    return [this](const CLogScope& scope) {
      const KXPostingError error = KXReadPostingError(scope);
      if (error.unknown) failure_ = KXPostingFailure::kUnknown;
      return error.code;
    };
  }

  // Step 1, before the transaction: the postings and the journal entry of them.
  HRESULT Post() {
    QELtvbsCOM::IJournalEntry entry(document_.GetCompany());
    const bool glPosting = document_.IsGLPosting();
    PrepareJournalEntry(entry);
    const CNQDateTime documentDate(document_.GetDocumentDate());
    CKXDocument_LinePostings postings(document_.GetDocNum());
    HmxUtilities::CboFisYear hostYear(document_.GetCompany(), documentDate);
    KXPostingStep step = Step(hostYear, postings, 0);
    const HRESULT prepared = steps_.Prepare(step);
    if (prepared != S_OK) return Fail(KXPostingFailure::kPrepared, prepared);
    if (glPosting && !steps_.PostsEntryLast()) BuildEntry(entry, postings);
    const KXTransactionFrame frame{
        .committed = texts_.committed, .mapError = MapError(), .failsUnlessOk = true};
    const KXTransactionResult posted = KXRunInTransaction(document_, scope_, frame, [&] {
      return StoreDocument(entry, glPosting, documentDate, hostYear, postings);
    });
    rolled_back_ = posted.end == KXTransactionEnd::kRolledBack;
    return posted.result;
  }

  // Step 2, in the transaction: number, entry, header, lines, depreciation (and the entry
  // when it comes last).
  HRESULT StoreDocument(QELtvbsCOM::IJournalEntry& entry, bool glPosting,
                        const CNQDateTime& documentDate, HmxUtilities::CboFisYear& hostYear,
                        CKXDocument_LinePostings& postings) {
    scope_.LogInfo(texts_.started, user_);
    const HRESULT retaken = RetakeAccounts(entry, glPosting, hostYear, postings);
    if (retaken != S_OK) return retaken;
    SetMessage(kxmsg::kNumberRange, DocumentMessage(kxmsg::kNumberRange));
    DrawNumber();
    SetMessage(kxmsg::kAssetDocumentFailed,
               DocumentMessage(kxmsg::kAssetDocumentFailed, document_.GetDocNum()));
    bool entryAdded = false;
    if (!steps_.PostsEntryLast()) entryAdded = AddEntry(entry, glPosting, postings);
    const long periodNumber = StoreHeader(hostYear, documentDate);
    document_.GetLines()->SetLastError(0, "");
    KXPostingStep step = Step(hostYear, postings, periodNumber);
    HRESULT result = steps_.PostLines(step);
    if (result != S_OK) return Fail(KXPostingFailure::kLines, result);
    result = steps_.UpdateDepreciation(hostYear);
    if (result != S_OK) {
      scope_.LogError("Error during update depreciation: %s\n", message_text_);
      scope_.LogError("Exception error code: 0x%08X - '%s'\n", result,
                      CLogScope::xstrerror(result));
      return Fail(KXPostingFailure::kStep, result);
    }
    if (steps_.ChecksStoredValues()) {
      result = document_.GetLines()->CheckStoredBookValues(documentDate, step.messageId,
                                                           step.messageText);
      if (result != S_OK) return Fail(KXPostingFailure::kStep, result);
    }
    if (steps_.PostsEntryLast()) {
      result = PostEntryLast(entry, glPosting, hostYear, periodNumber);
      if (result != S_OK) return result;
    } else {
      steps_.CompleteStored(entryAdded ? &postings : nullptr);
    }
    // A refused commit is a failure of the posting, also without a journal entry.
    SetMessage(kxmsg::kAssetDocumentFailed,
               DocumentMessage(kxmsg::kAssetDocumentFailed, document_.GetDocNum()));
    return S_OK;
  }

  // First in the transaction: the lines' accounts as their classes' determinations stand now,
  // so that a posting comes wholly after another user's save of a class. When any account
  // moved, the postings and the entry are made again of the new accounts.
  HRESULT RetakeAccounts(QELtvbsCOM::IJournalEntry& entry, bool glPosting,
                         const HmxUtilities::CboFisYear& hostYear,
                         CKXDocument_LinePostings& postings) {
    bool changed = false;
    document_.GetLines()->SetLastError(0, "");
    const HRESULT taken = document_.GetLines()->RetakeAccounts(changed);
    if (taken != S_OK) return Fail(KXPostingFailure::kLines, taken);
    if (!changed) return S_OK;
    scope_.LogInfo("Accounts taken again from the changed account determination\n");
    postings = CKXDocument_LinePostings(document_.GetDocNum());
    KXPostingStep step = Step(hostYear, postings, 0);
    const HRESULT prepared = steps_.Prepare(step);
    if (prepared != S_OK) return Fail(KXPostingFailure::kPrepared, prepared);
    entry.Lines() = QELtvbsCOM::IJournalEntryLines{};
    if (glPosting && !steps_.PostsEntryLast()) BuildEntry(entry, postings);
    return S_OK;
  }

  // The entry made after the lines, of the postings the document makes then.
  HRESULT PostEntryLast(QELtvbsCOM::IJournalEntry& entry, bool glPosting,
                        const HmxUtilities::CboFisYear& hostYear, long periodNumber) {
    CKXDocument_LinePostings postings(document_.GetDocNum());
    KXPostingStep step = Step(hostYear, postings, periodNumber);
    const HRESULT filled = steps_.FillEntryPostings(step);
    if (filled != S_OK) return Fail(KXPostingFailure::kStep, filled);
    if (glPosting) BuildEntry(entry, postings);
    const bool entryAdded = AddEntry(entry, glPosting, postings);
    steps_.CompleteStored(entryAdded ? &postings : nullptr);
    return S_OK;
  }

  KXPostingStep Step(const HmxUtilities::CboFisYear& hostYear,
                     CKXDocument_LinePostings& postings, long periodNumber) {
    return {hostYear, postings, periodNumber, message_id_, message_text_};
  }

  void DrawNumber() {
    document_.SetDocNum(document_.GetServices()->GetNextNumberFromRange(document_.GetCompany(),
                                                                        kxRangeTransaction, 1));
    scope_.LogInfo("Document number from range 1: '%s'\n", document_.GetDocNum());
    // A document is never stored without a number.
    if (document_.GetDocNum().empty()) throw _com_error(E_FAIL);
  }

  // The header row in the period of the document date; that period must exist.
  long StoreHeader(const HmxUtilities::CboFisYear& hostYear, const CNQDateTime& documentDate) {
    const long periodNumber = hostYear.GetPeriodNumByDate(documentDate);
    steps_.StoreHeader(periodNumber);
    scope_.LogInfo(texts_.headerAdded, document_.GetDocNum(), user_);
    HmxUtilities::CboOFPR period;
    if (!hostYear.GetPeriodByNum(periodNumber, period)) {
      scope_.LogError("GetPeriodByNum in CboFisYear failed\n");
      throw _com_error(1);
    }
    return periodNumber;
  }

  // When the company posts to the ledger: reference and tax date become the posting date, and
  // the yes/no tax option yes unless the document's country keeps the host's.
  void PrepareJournalEntry(QELtvbsCOM::IJournalEntry& entry) const {
    if (!document_.IsGLPosting()) return;
    entry.ReferenceDate = document_.GetPostingDate();
    entry.TaxDate = document_.GetPostingDate();
    const char* keep = texts_.keepTaxOptionCountry;
    if (keep && document_.GetCompany()->Country() != keep) {
      entry.AutomaticTax = QELtvbsCOM::tYES;
    }
  }

  void BuildEntry(QELtvbsCOM::IJournalEntry& entry, CKXDocument_LinePostings& postings) {
    document_.FillGLDocumentFromLinePostings(entry.Lines(), postings);
    document_.LogGLDocument(entry);
  }

  // Completes the entry's header (memo "FA/<transaction>-<number>", "/HMXFA/", the reference,
  // U_KX_TCODE and U_KX_REF) and adds it when the document adds one. A refused entry sets
  // message 21141 and raises E_INVALIDARG. Once added, the entry's number becomes the
  // document's and the posted amounts are read back into the postings; a failed read-back is
  // raised. Whether an entry was added.
  bool AddEntry(QELtvbsCOM::IJournalEntry& entry, bool glPosting,
                CKXDocument_LinePostings& postings) {
    if (!glPosting || !steps_.AddsEntry(postings)) return false;
    entry.Memo = nq::FormatPrintf(
        "FA/%s-%s", nq::PackedArgs({nq::FormatArg(document_.GetAssetTransactionDesc()),
                                    nq::FormatArg(document_.GetDocNum())}));
    entry.Reference = "/HMXFA/";
    entry.Reference2 = document_.GetRef();
    try {
      entry.UserFields().Item("U_KX_TCODE").SetValue(_variant_t(DocTypeToCode(texts_.docKind)));
      entry.UserFields().Item("U_KX_REF").SetValue(_variant_t(document_.GetDocNum()));
    } catch (const _com_error&) {
      scope_.LogError("Access to UDF of JournalEntry failed!");
      throw;
    }
    const auto& company = document_.GetCompany();
    if (entry.Add() != 0) {
      scope_.LogInfo(texts_.rolledBack);
      SetMessage(kxmsg::kJournalEntryFailed,
                 DocumentMessage(kxmsg::kJournalEntryFailed, company->LastErrorCode(),
                                 company->LastErrorText()));
      throw _com_error(E_INVALIDARG);
    }
    const std::string key = company->NewObjectKey();
    entry.GetByKey(std::stoi(key));
    scope_.LogInfo("Journal Entry document added: '%s' (User='%s')\n", key, company->UserName());
    SetMessage(kxmsg::kAssetDocumentFailed,
               DocumentMessage(kxmsg::kAssetDocumentFailed, document_.GetDocNum()));
    document_.SetGLDocNum(std::to_string(entry.Number()));
    const HRESULT read = document_.GetCalculatedValuesFromGL(entry.Lines(), postings);
    if (read != S_OK) throw _com_error(FAILED(read) ? read : E_FAIL);
    return true;
  }

  HRESULT Fail(KXPostingFailure failure, HRESULT result) {
    failure_ = failure;
    if (failure == KXPostingFailure::kLines) {
      lines_shown_ = document_.GetLines()->GetLastErrorNumber() != 0;
    }
    return result;
  }

  // Step 3 of a failed posting: the rollback and the failure logged, the message shown.
  HRESULT Report(HRESULT result) {
    switch (failure_) {
      case KXPostingFailure::kUnknown:
        LogRolledBack(texts_.rolledBack, false);
        scope_.LogError(kUnknownPostingError);
        ShowError(1, kUnknownPostingError);
        return 1;
      case KXPostingFailure::kPrepared:
        if (!texts_.prepareFailed) break;
        scope_.LogError(texts_.prepareFailed);
        return result;
      case KXPostingFailure::kLines:
        return ReportLines(result);
      case KXPostingFailure::kStep:
        LogRolledBack(texts_.rolledBack, false);
        document_.ShowWriteError(message_id_, message_text_);
        return result;
      case KXPostingFailure::kRaised:
        LogRolledBack(texts_.rolledBack, false);
        break;
    }
    LogFailure(result);
    document_.ShowWriteError(message_id_, message_text_);
    return FAILED(result) ? result : E_FAIL;
  }

  HRESULT ReportLines(HRESULT result) {
    const KXLinesFailureReport& report = texts_.linesFailure;
    LogRolledBack(report.rolledBack ? report.rolledBack : texts_.rolledBack,
                  report.rolledBackAsError);
    if (report.logged) LogFailure(result);
    const bool show = report.show == KXShowLinesFailure::kAlways ||
                      (report.show == KXShowLinesFailure::kUnlessLinesShown && !lines_shown_);
    if (show) document_.ShowWriteError(message_id_, message_text_);
    return result;
  }

  void LogRolledBack(const char* text, bool asError) const {
    if (!rolled_back_) return;
    if (asError) {
      scope_.LogError(text);
    } else {
      scope_.LogInfo(text);
    }
  }

  // The two lines a failed posting logs: the message the user is shown and the code.
  void LogFailure(HRESULT code) const {
    scope_.LogError("Error during transactiont: %s\n", message_text_);
    scope_.LogError("Exception error code: 0x%08X - '%s'\n", code, CLogScope::xstrerror(code));
  }

  void SetMessage(long id, std::string text) {
    message_id_ = id;
    message_text_ = std::move(text);
  }

  void ShowError(long id, const std::string& text) const {
    document_.GetServices()->StatusBarErrorText(document_.GetApplication(), id, text);
  }

  CKXDocument& document_;
  const KXDocumentPostingTexts& texts_;
  CKXDocumentPostingSteps& steps_;
  CLogBase<CReturnValue<long>> scope_;
  std::string user_;
  long message_id_ = kxmsg::kTransactionInitializationFailed;
  std::string message_text_ = DocumentMessage(kxmsg::kTransactionInitializationFailed);
  KXPostingFailure failure_ = KXPostingFailure::kRaised;
  bool rolled_back_ = false;
  // Whether the lines showed their own message when they failed.
  bool lines_shown_ = false;
};

}  // namespace

bool CKXDocumentPostingSteps::AddsEntry(const CKXDocument_LinePostings& postings) const {
  return postings.GetCount() > 0;
}

HRESULT PostAssetDocument(CKXDocument& document, const KXDocumentPostingTexts& texts,
                          CKXDocumentPostingSteps& steps) {
  return CKXPostingRun(document, texts, steps).Run();
}

void StoreDocumentHeader(CKXDocument& document, long docKind, long periodNumber,
                         const std::string& dprTypID, long offsetType,
                         const std::string& offsetCode) {
  CKXDocumentCntr& header = *document.GetHeaderCntr();
  header.Clear();
  header.SetDocNum(document.GetDocNum());
  header.SetTrnsID(docKind);
  header.SetFisYear(document.GetFisYear());
  header.SetGLDocNum(document.GetGLDocNum());
  header.SetPostDate(CNQDateTime(document.GetDocumentDate()));
  header.SetPostPrd(periodNumber);
  header.SetPostDesc(document.GetPostDesc());
  header.SetDocType(offsetType);
  if (!offsetCode.empty()) header.SetCode(offsetCode);
  if (document.GetApplication()) {
    header.SetCreationTimeStamp(document.GetApplication());
  } else {
    header.SetCreationDateTime(CNQDateTime::Now(), document.GetCompany()->UserName());
  }
  header.SetGLPostDt(CNQDateTime(document.GetPostingDate()));
  header.SetRef(document.GetRef());
  if (!dprTypID.empty()) header.SetDprTypID(dprTypID);
  document.GetHeaderPCol()->Add(header);
}

HRESULT FillStoredDocument(CKXDocument& document, const char* scopeName,
                           const std::function<void(const CKXDocumentCntr&)>& fillRest) {
  CLogBase<CReturnValue<long>> scope(scopeName, GetLogContext(), false, S_OK);
  try {
    if (document.GetHeaderPCol()->IsEmpty()) {
      document.Clear();
      return scope.SetReturnValue(S_OK);
    }
    const CKXDocumentCntr header = *document.GetHeaderCntr();
    document.SetDocNum(header.GetDocNum());
    document.SetDocumentDate(header.GetPostDate().GetOleDate());
    document.SetPostingDate(header.GetGLPostDt().GetOleDate());
    document.SetRef(header.GetRef());
    document.SetGLDocNum(header.GetGLDocNum());
    document.SetPostDesc(header.GetPostDesc());
    document.SetCanceled(header.GetCanceled());
    document.GetLines()->AddLines(header.GetDocNum());
    document.GetLines()->SelectLine(0);
    fillRest(header);
    return scope.SetReturnValue(S_OK);
  } catch (...) {
    RethrowAsHostError(scope);
  }
}
