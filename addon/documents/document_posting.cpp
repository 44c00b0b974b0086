#include "addon/documents/document_posting.h"

#include "addon/assets/asset_documents.h"
#include "addon/base/common.h"
#include "addon/base/transaction_frame.h"
#include "addon/config/number_ranges.h"
#include "addon/documents/document.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "framework/persistence_exception.h"
#include "framework/printf_format.h"
#include "host/data/company.h"
#include "host/data/journal_entry.h"
#include "platform/com_error.h"

namespace {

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
    if (result == S_OK) return scope_.SetReturnValue(S_OK);
    if (unknown_) {
      scope_.LogError(kxUnknownPostingError);
      ShowError(1, kxUnknownPostingError);
      return scope_.SetReturnValue(1);
    }
    KXLogPostingFailure(scope_, message_text_, result);
    if (show_) document_.ShowWriteError(message_id_, message_text_);
    return scope_.SetReturnValue(result == S_OK ? E_FAIL : result);
  }

 private:
  KXErrorMapping MapError() {
    return [this](const CLogScope& scope) {
      const KXPostingError error = KXReadPostingError(scope);
      unknown_ = error.unknown;
      return error.code;
    };
  }

  // The journal entry and the postings, then the transaction; the stored document is reloaded.
  HRESULT Post() {
    QELtvbsCOM::IJournalEntry entry(document_.GetCompany());
    const bool glPosting = document_.IsGLPosting();
    PrepareJournalEntry(document_, entry, EntryKind());
    const CNQDateTime documentDate(document_.GetDocumentDate());
    CKXDocument_LinePostings postings(document_.GetDocNum());
    HmxUtilities::CboFisYear hostYear(document_.GetCompany(), documentDate);
    const HRESULT prepared = steps_.Prepare(hostYear, postings);
    if (prepared != S_OK) return prepared;
    if (glPosting) {
      document_.FillGLDocumentFromLinePostings(entry.Lines(), postings);
      document_.LogGLDocument(entry);
    }
    const KXTransactionFrame frame{.committed = texts_.committed,
                                   .rolledBack = texts_.rolledBack,
                                   .mapError = MapError(),
                                   .failsUnlessOk = true};
    const HRESULT posted = KXInTransaction(document_, scope_, frame, [&] {
      return StoreDocument(entry, glPosting, documentDate, hostYear, postings);
    });
    if (posted != S_OK) return posted;
    document_.ReloadPosted(scope_);
    return S_OK;
  }

  // The steps inside the transaction.
  HRESULT StoreDocument(QELtvbsCOM::IJournalEntry& entry, bool glPosting,
                        const CNQDateTime& documentDate, HmxUtilities::CboFisYear& hostYear,
                        CKXDocument_LinePostings& postings) {
    scope_.LogInfo(texts_.started, user_);
    SetMessage(21131, DocumentMessage(21131));
    DrawNumber();
    if (glPosting && postings.GetCount() > 0) {
      AddJournalEntry(document_, entry, postings, EntryKind(), scope_, message_id_, message_text_);
    }
    const long periodNumber = hostYear.GetPeriodNumByDate(documentDate);
    steps_.StoreHeader(periodNumber);
    scope_.LogInfo(texts_.headerAdded, document_.GetDocNum(), user_);
    HmxUtilities::CboOFPR period;
    if (!hostYear.GetPeriodByNum(periodNumber, period)) {
      scope_.LogError("GetPeriodByNum in CboFisYear failed\n");
      throw _com_error(1);
    }
    document_.GetLines()->SetLastError(0, "");
    const HRESULT posted =
        steps_.PostLines(periodNumber, hostYear, postings, message_id_, message_text_);
    if (posted != S_OK) {
      show_ = document_.GetLines()->GetLastErrorNumber() == 0;
      return posted;
    }
    const HRESULT updated = steps_.UpdateDepreciation(hostYear);
    if (updated != S_OK) throw _com_error(updated);
    return S_OK;
  }

  void DrawNumber() {
    document_.SetDocNum(document_.GetServices()->GetNextNumberFromRange(document_.GetCompany(),
                                                                        kxRangeTransaction, 1));
    scope_.LogInfo("Document number from range 1: '%s'\n", document_.GetDocNum());
    // A document is never stored without a number.
    if (document_.GetDocNum().empty()) throw _com_error(E_FAIL);
  }

  // The transfer and the manual depreciation leave the tax option as the host sets it.
  KXJournalEntryKind EntryKind() const {
    return {texts_.docKind, nullptr, false, texts_.rolledBack};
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
  long message_id_ = 21121;
  std::string message_text_ = DocumentMessage(21121);
  // Whether a failure shows the message: not when the lines have shown their own.
  bool show_ = true;
  bool unknown_ = false;
};

}  // namespace

void PrepareJournalEntry(CKXDocument& document, QELtvbsCOM::IJournalEntry& entry,
                         const KXJournalEntryKind& kind) {
  if (!document.IsGLPosting()) return;
  entry.ReferenceDate = document.GetPostingDate();
  entry.TaxDate = document.GetPostingDate();
  if (kind.keepTaxOptionCountry && document.GetCompany()->Country() != kind.keepTaxOptionCountry) {
    entry.AutomaticTax = QELtvbsCOM::tYES;
  }
}

void AddJournalEntry(CKXDocument& document, QELtvbsCOM::IJournalEntry& entry,
                     CKXDocument_LinePostings& postings, const KXJournalEntryKind& kind,
                     const CLogScope& scope, long& messageId, std::string& messageText) {
  entry.Memo = nq::FormatPrintf("FA/%s-%s",
                                nq::PackedArgs({nq::FormatArg(document.GetAssetTransactionDesc()),
                                                nq::FormatArg(document.GetDocNum())}));
  entry.Reference = "/HMXFA/";
  entry.Reference2 = document.GetRef();
  try {
    entry.UserFields().Item("U_KX_TCODE").SetValue(_variant_t(DocTypeToCode(kind.docKind)));
    entry.UserFields().Item("U_KX_REF").SetValue(_variant_t(document.GetDocNum()));
  } catch (const _com_error&) {
    scope.LogError("Access to UDF of JournalEntry failed!");
    throw;
  }
  const auto setMessage = [&](long id, std::string text) {
    messageId = id;
    messageText = std::move(text);
  };
  if (kind.messageBeforeAdd) setMessage(21151, DocumentMessage(21151, document.GetDocNum()));
  const auto& company = document.GetCompany();
  if (entry.Add() != 0) {
    scope.LogInfo(kind.rolledBack);
    setMessage(21141, DocumentMessage(21141, company->LastErrorCode(), company->LastErrorText()));
    throw _com_error(E_INVALIDARG);
  }
  const std::string key = company->NewObjectKey();
  entry.GetByKey(std::stoi(key));
  scope.LogInfo("Journal Entry document added: '%s' (User='%s')\n", key, company->UserName());
  setMessage(21151, DocumentMessage(21151, document.GetDocNum()));
  document.SetGLDocNum(std::to_string(entry.Number()));
  const HRESULT read = document.GetCalculatedValuesFromGL(entry.Lines(), postings);
  if (read != S_OK) throw _com_error(FAILED(read) ? read : E_FAIL);
}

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

void KXLogPostingFailure(const CLogScope& scope, const std::string& messageText, HRESULT code) {
  scope.LogError("Error during transactiont: %s\n", messageText);
  scope.LogError("Exception error code: 0x%08X - '%s'\n", code, CLogScope::xstrerror(code));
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
    if (document.GetHeaderPCol()->GetRecordCount() == 0) {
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
