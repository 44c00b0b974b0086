// The posting that the transfer and the manual depreciation share: the journal entry built
// from the document's posting lines, then, in one transaction, the number, the entry (only
// when the asset mode posts to the ledger and there is a posting line), the header row, the
// document's lines and line items and the recalculation of depreciation. Any failure rolls
// everything back and shows the message of the step it happened in.
#pragma once

#include <functional>
#include <string>

#include "host/data/fwd.h"
#include "platform/hresult.h"

namespace HmxUtilities {
class CboFisYear;
}
class CKXDocument;
class CKXDocumentCntr;
class CKXDocument_LinePostings;
class CLogScope;

// What the document kinds' journal entries differ in.
struct KXJournalEntryKind {
  long docKind;  // its code is the entry's U_KX_TCODE
  // The companies of this country keep the host's yes/no tax option; nullptr: every company.
  const char* keepTaxOptionCountry;
  // Whether the message becomes 21151 before the host adds the entry (else only after).
  bool messageBeforeAdd;
  const char* rolledBack;  // logged when the host refuses the entry
};

// When the company posts to the ledger: reference and tax date become the posting date, and
// the yes/no tax option yes unless the kind keeps the host's.
void PrepareJournalEntry(CKXDocument& document, QELtvbsCOM::IJournalEntry& entry,
                         const KXJournalEntryKind& kind);

// Completes the header (memo "FA/<transaction>-<number>", "/HMXFA/", the reference, U_KX_TCODE
// and U_KX_REF) and adds the entry. A refused entry sets message 21141 and raises
// E_INVALIDARG. Once added: message 21151, the entry's number becomes the document's, and the
// posted amounts are read back into the postings; a failed read-back is raised.
void AddJournalEntry(CKXDocument& document, QELtvbsCOM::IJournalEntry& entry,
                     CKXDocument_LinePostings& postings, const KXJournalEntryKind& kind,
                     const CLogScope& scope, long& messageId, std::string& messageText);

// What an exception thrown while a document is posted is; read while it is handled. A host
// error gives its code; a persistence error is logged and gives its code (E_FAIL for either
// when the code is S_OK); anything else is unknown and gives 1.
struct KXPostingError {
  HRESULT code;
  bool unknown;
};
KXPostingError KXReadPostingError(const CLogScope& scope);

// The text an unknown failure of a posting logs and shows.
inline constexpr const char* kxUnknownPostingError = "Unknown error during transaction\n";

// The two lines a failed posting logs: the message the user is shown and the code.
void KXLogPostingFailure(const CLogScope& scope, const std::string& messageText, HRESULT code);

// Texts and the document kind of one document type.
struct KXDocumentPostingTexts {
  const char* scope;
  const char* started;
  const char* headerAdded;
  const char* committed;
  const char* rolledBack;
  long docKind;
};

// What a document adds to the shared posting.
class CKXDocumentPostingSteps {
 public:
  virtual ~CKXDocumentPostingSteps() = default;
  // Before the transaction: fills the posting lines. A nonzero result ends the posting.
  virtual HRESULT Prepare(const HmxUtilities::CboFisYear& fiscalYear,
                          CKXDocument_LinePostings& postings) = 0;
  virtual void StoreHeader(long periodNumber) = 0;
  // Stores the lines and line items. A nonzero result rolls back; the lines' last error, when
  // they left one, is the message the user has seen.
  virtual HRESULT PostLines(long periodNumber, const HmxUtilities::CboFisYear& fiscalYear,
                            CKXDocument_LinePostings& postings, long& messageId,
                            std::string& messageText) = 0;
  virtual HRESULT UpdateDepreciation(const HmxUtilities::CboFisYear& fiscalYear) = 0;
};

// 0 with the stored document reloaded into the document; otherwise the failure's code.
HRESULT PostAssetDocument(CKXDocument& document, const KXDocumentPostingTexts& texts,
                          CKXDocumentPostingSteps& steps);

// Adds the header row of the document: number, kind, fiscal year, journal entry, dates, period,
// description, offset type (1 business partner with its code, 2 G/L), creation stamp,
// reference and (when given) the depreciation type.
void StoreDocumentHeader(CKXDocument& document, long docKind, long periodNumber,
                         const std::string& dprTypID, long offsetType = 2,
                         const std::string& offsetCode = {});

// Fills the document from the current header row (clears it when there is none), its lines
// included, then lets `fillRest` finish; any failure is logged and raised as a host error.
HRESULT FillStoredDocument(CKXDocument& document, const char* scopeName,
                           const std::function<void(const CKXDocumentCntr&)>& fillRest);
