// The header half of every asset transaction document: texts, document and posting dates with
// their fiscal years and periods, navigation over the stored headers of one document type, the
// tax correction before posting, and the transfer of the document's G/L postings into a host
// journal entry and back.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "addon/documents/document_line_postings.h"
#include "addon/documents/document_lines.h"
#include "addon/documents/document_services.h"
#include "addon/hostdata/tax_codes.h"
#include "framework/business_object.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "host/data/fwd.h"

class CKXAssetMode;
class CKXAssetTransTypes;
class CKXBoFixedAssets;
class CKXDocumentCntr;
class CKXDocumentPCol;
class CKXFiscalYears;
namespace HmxUtilities {
class CHMXboCurrency;
}
using HmxUtilities::CHMXboCurrency;

class CLogScope;

// Inside a catch block: logs the caught error's code (a host or persistence error's own, else 1)
// and raises it again as a host error with the error's text.
[[noreturn]] void RethrowAsHostError(const CLogScope& scope);

class CKXDocument : public Persistence::CNQBusinessObjectBrowser {
 public:
  CKXDocument(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
              const std::shared_ptr<QELtvuiCOM::IApplication>& application,
              const std::string& transType);
  ~CKXDocument() override;

  virtual HRESULT Clear() = 0;
  virtual HRESULT Add() = 0;
  virtual HRESULT Validate() = 0;
  virtual HRESULT FillFromContainer() = 0;
  // The base computes nothing: 0 and the list unchanged.
  virtual HRESULT CalculateSalTaxLineValues(const std::string& taxCode, const CNQCurrency& net,
                                            TKXMapSalesTaxLineValues& taxLines);
  virtual HRESULT LogGLDocument(QELtvbsCOM::IJournalEntry& journalEntry) = 0;

  const std::string& GetPostDesc() const { return post_desc_; }
  void SetPostDesc(const std::string& value) { post_desc_ = value; }
  const std::string& GetDocNum() const { return doc_num_; }
  void SetDocNum(const std::string& value) { doc_num_ = value; }
  void ClearDocNum() { doc_num_.clear(); }
  const std::string& GetTransType() const { return trans_type_; }
  void SetTransType(const std::string& value) { trans_type_ = value; }
  double GetDocumentDate() const { return document_date_; }
  void ClearDocumentDate() {
    document_date_ = 0;
    date_refused_ = false;
  }
  double GetPostingDate() const { return posting_date_; }
  // The posting date with its period and fiscal year: the period text is empty again, and the
  // posting date follows the document date again.
  void ClearPostingDate() {
    posting_date_ = 0;
    posting_period_.clear();
    posting_fis_year_.clear();
    posting_date_typed_ = false;
  }
  const std::string& GetDocumentPeriodText() const { return document_period_; }
  void SetDocumentPeriodText(const std::string& value) { document_period_ = value; }
  const std::string& GetFisYear() const { return fis_year_; }
  void SetFisYear(const std::string& value) { fis_year_ = value; }
  const std::string& GetPostingFisYear() const { return posting_fis_year_; }
  const std::string& GetGLDocNum() const { return gl_doc_num_; }
  void SetGLDocNum(const std::string& value) { gl_doc_num_ = value; }
  const std::string& GetRef() const { return ref_; }
  void SetRef(const std::string& value) { ref_ = value; }
  bool IsCanceled() const { return canceled_; }
  void SetCanceled(bool value) { canceled_ = value; }
  // After a posting dated into periods a run has posted: the warning (21184) that the plan of
  // periods a run has posted differs from what it posted, naming the assets, areas, years,
  // periods and amounts; empty when none differs.
  const std::string& GetPlanWarning() const { return plan_warning_; }
  bool IsPartnerFound() const { return partner_found_; }
  void SetPartnerFound(bool value) { partner_found_ = value; }
  const std::shared_ptr<QELtvbsCOM::IBusinessPartners>& GetBusinessPartners() const {
    return business_partners_;
  }
  void SetBusinessPartners(std::shared_ptr<QELtvbsCOM::IBusinessPartners> partners) {
    business_partners_ = std::move(partners);
  }
  const std::shared_ptr<QELtvuiCOM::IApplication>& GetApplication() const { return application_; }
  CKXBoFixedAssets* GetFixedAssets() const { return fixed_assets_.get(); }
  CKXDocument_Lines* GetLines() const { return lines_.get(); }
  void SetLines(std::unique_ptr<CKXDocument_Lines> lines);
  CHMXboCurrency* GetCurrencies() const { return currencies_.get(); }
  void SetCurrencies(std::unique_ptr<CHMXboCurrency> currencies);
  // The last step of a document's construction: the company's currencies for the document and
  // its lines, and the header store of the document kind.
  void SetUpCurrenciesAndStore(long docKind);
  // 0 when the document's currency is the local one or has a rate at the posting date; else
  // shows 21162 and gives 1 or the failure of the rate lookup.
  HRESULT CheckExchangeRate();
  // The checks every document makes before it posts, after its own header checks: a posting
  // date in a fiscal year whose host period is not locked (whether or not a journal entry is
  // made), texts that fit their fields, and lines whose values their form would have taken as
  // typed (CKXDocument_Lines::RefuseUntypeableValues). 0, or 1 after the message.
  HRESULT ValidateBeforePosting();
  // The message of a header check that finds no document date: 21163 when the last date given
  // lay in no fiscal year (as the form says when it refuses that date), else `missing`.
  long MissingDateMessage(long missing) const;
  std::string GetDocCurrency() const;
  void SetLinesCurrency(const std::string& currency);

  // The shell and engine services the document uses (shared with its lines).
  const std::shared_ptr<CKXDocumentServices>& GetServices() const { return services_; }
  void SetServices(std::shared_ptr<CKXDocumentServices> services);

  // 0, or the fiscal-year look-up's failure (the date is then 0). The posting date follows the
  // document date until the user types one (SetTypedPostingDate).
  HRESULT SetDocumentDate(double date);
  HRESULT SetPostingDate(double date);
  // A posting date the user typed: the posting date no longer follows the document date; 0
  // (an emptied field) lets it follow the document date again. A date in another fiscal year
  // than the document date is refused with 21642 (1), as is one in no fiscal year (21163).
  HRESULT SetTypedPostingDate(double date);
  bool IsPostingDateTyped() const { return posting_date_typed_; }
  std::string GetPeriodText() const;
  std::string GetAssetTransactionDesc();
  bool GetFisYearIsOpen();

  // 0 found and filled, 1 not found; a failed read is its code after its message.
  HRESULT GetByKey(const std::string& docNum);
  // Paging by key from the document held (a found one too), one header row read per move: next
  // past the last wraps to the first, previous before the first to the last.
  HRESULT MoveFirst();
  HRESULT MoveLast();
  HRESULT MoveNext();
  HRESULT MovePrevious();
  HRESULT AssetExists(const std::string& asstNum);
  // Runs `checks` (the document's checks of the stored values it posts from) and then `post` in
  // one write transaction, so that no other writer changes those values before the commit. A
  // failed check (its message shown) or posting rolls everything back and is the result; a
  // transaction that cannot start or commit shows why.
  HRESULT CheckAndPost(const std::function<HRESULT()>& checks,
                       const std::function<HRESULT()>& post);
  // The lines' checks at the document date (revenue accounts skipped); a host or persistence
  // error they raise is reported (ReportDataErrors), any other is logged in the scope and shown
  // as `unknownError`, and the result is E_FAIL.
  HRESULT ValidateLinesGuarded(const CLogScope& scope, const char* unknownError);
  // Cancels (true) or reinstates (false) the loaded stored document in one transaction.
  HRESULT Cancel(bool cancel);
  // After the posting has committed: loads the stored document again. A failure is logged only,
  // the posting stands.
  void ReloadPosted(const CLogScope& scope);

  int GetSysMode() const;
  bool IsGLPosting() const { return GetSysMode() == 1; }

  HRESULT CorrectLines();
  HRESULT FillGLDocumentFromLinePostings(QELtvbsCOM::IJournalEntryLines& journalLines,
                                         CKXDocument_LinePostings& postings);
  HRESULT GetCalculatedValuesFromGL(QELtvbsCOM::IJournalEntryLines& journalLines,
                                    CKXDocument_LinePostings& postings);

  CKXDocumentCntr* GetHeaderCntr() const;
  CKXDocumentPCol* GetHeaderPCol() const;

  // Shows the message of a failed posting or cancellation in the status bar, with the
  // company's refusal beside it when it refused the write (another user's write in progress,
  // a read-only company).
  void ShowWriteError(long id, const std::string& text) const;

 protected:
  // KXReportDataErrors for the document's own calls; KXReportCheckErrors for its checks.
  HRESULT ReportDataErrors(const CLogScope& scope, const std::function<HRESULT()>& call) const;
  HRESULT ReportCheckErrors(const CLogScope& scope, const std::function<HRESULT()>& call) const;
  void ShowError(long id, const std::string& text) const;
  void ShowSuccess(long id, const std::string& text) const;
  CKXFiscalYears& FiscalYears() const { return *fiscal_years_; }

 private:
  // The keyed move of the paging menus, wrapping at the ends; the header filled from the row.
  HRESULT Move(Persistence::CNQPersistentCollection::SeekMove move);
  bool HasIncompatibleLaterPostings();
  // True, after the message naming the run, when a run written after the document (or not
  // known to be written before it: either has no journal entry) has posted depreciation of a
  // line's asset (or of the asset that received its values) for the period of the day from
  // which its area's plan counts the line (KXDocumentValueDates: the document date or an
  // earlier due date) or a later one.
  bool HasRunPostingsFromDocumentDate();
  // The plan warning of the posted lines' assets (those that received values too).
  std::string PostedOffPlanWarning();
  // 0 when the host period of the posting date is open, else 1 after the message.
  HRESULT CheckPostingPeriodOpen();
  // 0 when the posting date lies in the fiscal year of the document date, else 1 after 21642.
  HRESULT CheckPostingInDocumentYear();
  // 0 when the reference, the description and every line's remark fit their stored fields,
  // else 1 after the message naming the field and its size.
  HRESULT CheckTextSizes();
  // S_OK to go on, S_FALSE when the document is already in that state, a failure (its message
  // shown) when the cancellation is refused.
  HRESULT CancelChecks(bool cancel, const CLogScope& scope);
  HRESULT CancelSteps(bool cancel);
  HRESULT DeriveDate(double date, double& target, std::string& fisYear, std::string& period);

  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::shared_ptr<QELtvbsCOM::IBusinessPartners> business_partners_;
  std::unique_ptr<CKXBoFixedAssets> fixed_assets_;
  std::unique_ptr<CKXAssetMode> asset_mode_;
  bool partner_found_ = false;
  std::string post_desc_;
  std::string doc_num_;
  std::string trans_type_;
  double document_date_ = 0;
  double posting_date_ = 0;
  bool posting_date_typed_ = false;
  // The last document date given was refused (no fiscal year holds it).
  bool date_refused_ = false;
  std::string document_period_;
  std::string fis_year_;
  std::string posting_period_;
  std::string posting_fis_year_;
  std::string gl_doc_num_;
  std::unique_ptr<CKXDocument_Lines> lines_;
  std::unique_ptr<CHMXboCurrency> currencies_;
  std::unique_ptr<CKXFiscalYears> fiscal_years_;
  std::unique_ptr<CKXAssetTransTypes> trans_types_;
  bool canceled_ = false;
  std::string plan_warning_;
  std::string ref_;
  TKXMapSalesTaxLineValues tax_lines_;
  std::shared_ptr<CKXDocumentServices> services_ = CKXDocumentServices::Current();
};
