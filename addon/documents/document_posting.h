// The posting protocol of the five asset documents: the posting lines prepared and the journal
// entry built of them, then, in one transaction, the lines' accounts taken again from their
// classes' determinations (`CKXDocument_Lines::RetakeAccounts`, whose parts every document's
// lines fill), the number, the entry (only when the asset
// mode posts to the ledger and there is a posting line), the header row, the document's lines
// and line items and the recalculation of depreciation. A document whose entry comes last
// (the retirement) builds and adds it after the recalculation, of postings made then. Any
// failure rolls everything back and shows the message of the step it happened in: 21121 before
// the transaction, 21131 while the number is drawn, 21151 (naming the document) from then on,
// 21141 when the host refuses the entry.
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

// How a posting whose lines failed reports it.
enum class KXShowLinesFailure { kUnlessLinesShown, kAlways, kNever };
struct KXLinesFailureReport {
  // Logged after the rollback in place of the document's `rolledBack` (null: that one), as an
  // error or as information.
  const char* rolledBack = nullptr;
  bool rolledBackAsError = false;
  // Whether the message shown and the code are logged as for any failure.
  bool logged = true;
  // "Unless the lines showed their own": unless they left a last error.
  KXShowLinesFailure show = KXShowLinesFailure::kUnlessLinesShown;
};

// What the documents log when their postings cannot be filled.
inline constexpr const char* kxPostingsNotFilled = "Unexpected error in FillGLDocumentLines\n";

// Texts and the document kind of one document type, and where its posting differs.
struct KXDocumentPostingTexts {
  const char* scope;
  const char* started;
  const char* headerAdded;
  const char* committed;
  const char* rolledBack;
  long docKind;
  // The companies of this country keep the host's yes/no tax option; nullptr: every company.
  const char* keepTaxOptionCountry = nullptr;
  // Logged as an error when the postings cannot be prepared, which then shows nothing more
  // (the document shows its own); nullptr: reported as any failure.
  const char* prepareFailed = nullptr;
  KXLinesFailureReport linesFailure{};
};

// What the protocol hands a step: the host year of the document date, the posting lines the
// step fills or stores, the period of the document date (once the header is stored) and the
// message a failure shows, which the step may change.
struct KXPostingStep {
  const HmxUtilities::CboFisYear& fiscalYear;
  CKXDocument_LinePostings& postings;
  long periodNumber;
  long& messageId;
  std::string& messageText;
};

// What a document adds to the shared posting.
class CKXDocumentPostingSteps {
 public:
  virtual ~CKXDocumentPostingSteps() = default;
  // Before the transaction: fills the posting lines the lines are stored with (and the journal
  // entry is made of, unless the entry comes last). A nonzero result ends the posting.
  virtual HRESULT Prepare(KXPostingStep& step) = 0;
  virtual void StoreHeader(long periodNumber) = 0;
  // Stores the lines and line items. A nonzero result rolls back; the lines' last error, when
  // they left one, is the message the user has seen.
  virtual HRESULT PostLines(KXPostingStep& step) = 0;
  // A nonzero result is logged and rolls back.
  virtual HRESULT UpdateDepreciation(const HmxUtilities::CboFisYear& fiscalYear) = 0;
  // Whether the values once stored and recalculated are judged inside the write
  // (`CKXDocument_Lines::CheckStoredBookValues`: a book value below zero rolls back with 21117).
  virtual bool ChecksStoredValues() const { return false; }
  // Whether the journal entry is made after the lines are stored, of the postings that
  // FillEntryPostings gives then (else before the header, of the prepared postings).
  virtual bool PostsEntryLast() const { return false; }
  // The entry's postings when it comes last; a nonzero result rolls back.
  virtual HRESULT FillEntryPostings(KXPostingStep& /*step*/) { return S_OK; }
  // Whether a company that posts to the ledger adds an entry of these postings.
  virtual bool AddsEntry(const CKXDocument_LinePostings& postings) const;
  // The last step in the transaction, after the entry; `entryPostings` are those of the entry
  // added (nullptr: none was).
  virtual void CompleteStored(CKXDocument_LinePostings* /*entryPostings*/) {}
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
