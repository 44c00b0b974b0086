/*
 * Carries what the asset documents have in common: the header dates with their fiscal year and
 * period, the checks before posting, the exchange with the journal entry, and cancellation.
 * Setting a date derives its year and period, and a stored date of 0 means none was accepted.
 * CheckAndPost runs a document's checks and its posting in one transaction, and Cancel does the
 * same for cancelling and reinstating. Many loops select one line after another in the shared
 * lines object, and some leave the selection moved, so code after them must not count on the
 * current line.
 */
#include "addon/documents/document.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "addon/assets/asset_documents.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/base/common.h"
#include "addon/base/transaction_frame.h"
#include "addon/config/asset_mode.h"
#include "addon/config/asset_trans_types.h"
#include "addon/config/depreciation_areas.h"
#include "addon/depreciation/run_coverage.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/line_value_dates.h"
#include "addon/documents/posted_off_plan.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/hostdata/host_currencies.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/host_posting_periods.h"
#include "addon/hostdata/journal_lines.h"
#include "framework/languages.h"
#include "framework/persistence_exception.h"
#include "framework/text_cut.h"
#include "framework/util.h"
#include "host/data/business_partners.h"
#include "host/data/company.h"
#include "host/data/journal_entry.h"
#include "host/ui/application.h"
#include "platform/com_error.h"

namespace {

// The sizes of the stored texts the user enters: U_Ref and U_PostDesc of the header, U_Remark
// of a line.
constexpr std::size_t kRefSize = 11;
constexpr std::size_t kPostDescSize = 100;
constexpr std::size_t kRemarkSize = 40;

// Falls back to English when there is no application.
CKXLanguage LanguageOf(const std::shared_ptr<QELtvuiCOM::IApplication>& application) {
  return CKXLanguage(
      nq::IsoFromHostLanguage(application ? application->Language() : nq::kLanguageEnglish));
}

}  // namespace

// The object is not ready for use after this. SetLines must supply the lines and
// SetUpCurrenciesAndStore the header container and collection, which many methods below use
// without testing for null.
CKXDocument::CKXDocument(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                         const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                         const std::string& transType)
    : CNQBusinessObjectBrowser(company),
      application_(application),
      fixed_assets_(std::make_unique<CKXBoFixedAssets>(company, application)),
      asset_mode_(std::make_unique<CKXAssetMode>(company)),
      trans_type_(transType),
      fiscal_years_(std::make_unique<CKXFiscalYears>(company)),
      trans_types_(std::make_unique<CKXAssetTransTypes>(company, LanguageOf(application),
                                                        CKXCountry(company->Country()))) {}

CKXDocument::~CKXDocument() = default;

// The base computes no tax but still returns S_OK with the map untouched. CorrectLines reads that
// as a computed tax of zero, so a document with taxed lines has to override this.
HRESULT CKXDocument::CalculateSalTaxLineValues(const std::string&, const CNQCurrency&,
                                               TKXMapSalesTaxLineValues&) {
  return S_OK;
}

// Takes ownership and passes the services on at once, so SetLines and SetServices may be called in
// either order.
void CKXDocument::SetLines(std::unique_ptr<CKXDocument_Lines> lines) {
  lines_ = std::move(lines);
  if (lines_) lines_->SetServices(services_);
}

void CKXDocument::SetCurrencies(std::unique_ptr<CHMXboCurrency> currencies) {
  currencies_ = std::move(currencies);
}

// Needs the lines to be set already. The container and collection types chosen here are what the
// casts in GetHeaderCntr and GetHeaderPCol rely on.
void CKXDocument::SetUpCurrenciesAndStore(long docKind) {
  auto currencies = std::make_unique<CHMXboCurrency>(GetCompany());
  GetLines()->SetLocalCurrency(currencies->GetLocalCurrency());
  GetLines()->SetSystemCurrency(currencies->GetSystemCurrency());
  if (GetLines()->GetCurrentLine()) GetLines()->SetCurrency(currencies->GetLocalCurrency());
  // Last use of the local pointer, which is empty after the move; the currencies must be read
  // before this.
  SetCurrencies(std::move(currencies));
  setCntr(std::make_unique<CKXDocumentCntr>());
  setPCol(std::make_unique<CKXDocumentPCol>(GetCompany(), docKind));
}

HRESULT CKXDocument::CheckExchangeRate() {
  const std::string currency = GetDocCurrency();
  if (currency == GetLines()->GetLocalCurrency()) return S_OK;
  CNQCurrency rate;
  const HRESULT result = CNQUtil::GetCurrencyRate(GetLogContext(), GetCompany(),
                                                  CNQDateTime(GetPostingDate()), currency, rate);
  // A rate of zero counts as missing even if the lookup reported success; 1 is returned then, so
  // that the caller does not take S_OK for a usable rate.
  if (rate.IsZero()) {
    ShowError(kxmsg::kExchangeRateMissing, DocumentMessage(kxmsg::kExchangeRateMissing, currency));
    return result == S_OK ? 1 : result;
  }
  return result;
}

// The missing date is dealt with first because the year and period checks need one. The first
// refusal ends the sequence, so the user sees one message at a time.
HRESULT CKXDocument::ValidateBeforePosting() {
  if (posting_date_ == 0) {
    ShowError(kxmsg::kDocumentDateInNoFiscalYear,
              DocumentMessage(kxmsg::kDocumentDateInNoFiscalYear));
    return 1;
  }
  HRESULT result = CheckPostingInDocumentYear();
  if (result == S_OK) result = CheckPostingPeriodOpen();
  if (result == S_OK) result = CheckTextSizes();
  return result == S_OK ? lines_->RefuseUntypeableValues() : result;
}

long CKXDocument::MissingDateMessage(long missing) const {
  // Tells a date that was entered but fell in no readable fiscal year from one that was never
  // entered, for which the caller's own message is used.
  return date_refused_ ? static_cast<long>(kxmsg::kDocumentDateInNoFiscalYear) : missing;
}

// The register keeps a document in the fiscal year of its document date: a ledger entry in
// another year would tell a different story.
HRESULT CKXDocument::CheckPostingInDocumentYear() {
  // An empty document year means no document date has been accepted, so there is nothing to
  // compare. With document year "2023", a posting year of "2024" is refused.
  if (fis_year_.empty() || posting_fis_year_ == fis_year_) return S_OK;
  ShowError(kxmsg::kPostingDateOutsideDocumentYear,
            DocumentMessage(kxmsg::kPostingDateOutsideDocumentYear, fis_year_));
  return 1;
}

HRESULT CKXDocument::CheckPostingPeriodOpen() {
  const CNQDateTime date(posting_date_);
  const HmxUtilities::CboFisYear hostYear(GetCompany(), date);
  HmxUtilities::CboOFPR period;
  // Only a period that was found and is locked refuses the posting; a date without a period passes
  // this check.
  if (!hostYear.GetPeriodByDate(date, period) || !period.IsLocked()) return S_OK;
  ShowError(kxmsg::kPostingPeriodLocked,
            DocumentMessage(kxmsg::kPostingPeriodLocked, period.GetCode()));
  return 1;
}

// Lengths are counted in characters and not in bytes, and the limit itself is allowed: a remark of
// 40 characters passes, one of 41 is refused. Lines are read by index, so the selection does not
// move.
HRESULT CKXDocument::CheckTextSizes() {
  const auto refuse = [this](long caption, std::size_t size) {
    ShowError(kxmsg::kFieldTooLong,
              DocumentMessage(kxmsg::kFieldTooLong, DocumentMessage(caption), size));
    return 1;
  };
  if (CountCharacters(ref_) > kRefSize) return refuse(kxmsg::kReference, kRefSize);
  if (CountCharacters(post_desc_) > kPostDescSize)
    return refuse(kxmsg::kPostingDescription, kPostDescSize);
  for (int i = 0; i < lines_->GetLineCount(); ++i) {
    const CKXDocument_Line& line = *lines_->GetLines()[i];
    if (line.GetCode().empty() || CountCharacters(line.GetRemark()) <= kRemarkSize) continue;
    ShowError(kxmsg::kLineFieldTooLong,
              DocumentMessage(kxmsg::kLineFieldTooLong, DocumentMessage(kxmsg::kRemark), i + 1,
                              kRemarkSize));
    return 1;
  }
  return S_OK;
}

void CKXDocument::SetServices(std::shared_ptr<CKXDocumentServices> services) {
  // A null argument selects the current default services, and the lines get the same object as the
  // document.
  services_ = services ? std::move(services) : CKXDocumentServices::Current();
  if (lines_) lines_->SetServices(services_);
}

// Gives an empty text when there are no lines or none is selected.
std::string CKXDocument::GetDocCurrency() const {
  return lines_ && lines_->GetCurrentLine() ? lines_->GetCurrency() : std::string();
}

// SetCurrency changes the current line alone, so each line is selected in turn and the caller's
// selection is restored at the end.
void CKXDocument::SetLinesCurrency(const std::string& currency) {
  const int current = lines_->GetCurrentIndex();
  for (int i = 0; i < lines_->GetLineCount(); ++i) {
    lines_->SelectLine(i);
    lines_->SetCurrency(currency);
  }
  lines_->SelectLine(current);
}

HRESULT CKXDocument::ReportDataErrors(const CLogScope& scope,
                                      const std::function<HRESULT()>& call) const {
  return KXReportDataErrors(scope, *services_, application_, *GetCompany(), call);
}

HRESULT CKXDocument::ReportCheckErrors(const CLogScope& scope,
                                       const std::function<HRESULT()>& call) const {
  return KXReportCheckErrors(scope, *services_, application_, *GetCompany(), call);
}

void CKXDocument::ShowError(long id, const std::string& text) const {
  services_->StatusBarErrorText(application_, id, text);
}

void CKXDocument::ShowWriteError(long id, const std::string& text) const {
  ShowError(id, KXWriteFailureText(GetCompany().get(), text, ""));
}

void CKXDocument::ShowSuccess(long id, const std::string& text) const {
  services_->StatusBarSuccessText(application_, id, text);
}

// Turns a date into its fiscal year and period. target and fisYear are emptied first, so a read
// that fails leaves no date behind; period keeps its old value in that case.
HRESULT CKXDocument::DeriveDate(double date, double& target, std::string& fisYear,
                                std::string& period) {
  CLogBase<CReturnValue<long>> scope("CKXDocument::DeriveDate", GetLogContext(), false, S_OK);
  // A date whose year cannot be read is not taken.
  target = 0;
  fisYear.clear();
  return scope.SetReturnValue(ReportDataErrors(scope, [&] {
    const CNQDateTime day(date);
    HmxUtilities::CboFisYear hostYear(GetCompany(), day);
    std::string found;
    const HRESULT result = fiscal_years_->FindYearByDate(day, found);
    // Read before the outputs are assigned, so an exception here cannot leave a year without its
    // period.
    const std::string number = std::to_string(hostYear.GetPeriodNumByDate(day));
    fisYear = found;
    // The year and period are handed out even when the lookup fails, but the date is taken only on
    // S_OK. A target of 0 is what tells the other methods that no date holds.
    if (result == S_OK) target = date;
    period = number;
    return result;
  }));
}

HRESULT CKXDocument::SetDocumentDate(double date) {
  const HRESULT result = DeriveDate(date, document_date_, fis_year_, document_period_);
  // Clearing the date with 0 is not a refusal, and MissingDateMessage then reports it as missing.
  date_refused_ = date != 0 && result != S_OK;
  // The posting date follows the document date until the user types one of their own. Its result
  // is not returned: the caller learns how the document date fared.
  if (!posting_date_typed_ || posting_date_ == 0) SetPostingDate(date);
  return result;
}

HRESULT CKXDocument::SetTypedPostingDate(double date) {
  // Clearing the typed date makes the posting date follow the document date again, at once if
  // there is one.
  if (date == 0) {
    posting_date_typed_ = false;
    if (document_date_ == 0) {
      ClearPostingDate();
      return S_OK;
    }
    return SetPostingDate(document_date_);
  }
  const double kept = posting_date_;
  // The date is set on trial, since CheckPostingInDocumentYear compares the posting year that
  // SetPostingDate derives.
  const HRESULT result = SetPostingDate(date);
  if (result != S_OK) {
    ShowError(kxmsg::kPostingDateInNoFiscalYear,
              DocumentMessage(kxmsg::kPostingDateInNoFiscalYear));
  } else if (CheckPostingInDocumentYear() == S_OK) {
    posting_date_typed_ = true;
    return S_OK;
  }
  // A refused date leaves the posting date as it was.
  SetPostingDate(kept);
  // 1 stands for a date whose year was found but is not the document's. With a document in 2023,
  // typing a day of 2024 ends here, with the earlier posting date back in place and the typed flag
  // unchanged.
  return result != S_OK ? result : 1;
}

HRESULT CKXDocument::SetPostingDate(double date) {
  const HRESULT result = DeriveDate(date, posting_date_, posting_fis_year_, posting_period_);
  // The lines get the derived member and not the argument, so after a refused date they hold 0 as
  // the header does.
  if (lines_) lines_->SetPostingDate(CNQDateTime(posting_date_));
  return result;
}

std::string CKXDocument::GetPeriodText() const {
  // Period 3 of year 2024 reads "3/2024"; without a posting date the year is left out.
  if (posting_date_ == 0) return posting_period_;
  return posting_period_ + "/" + posting_fis_year_;
}

std::string CKXDocument::GetAssetTransactionDesc() {
  CLogBase<CReturnValue<long>> scope("CKXDocument::GetAssetTransactionDesc", GetLogContext(), false,
                                     S_OK);
  // A negative position means the type is unknown. That is thrown and not returned, so callers
  // never get an empty description for it.
  if (trans_types_->Goto(TrnsIDFromString(trans_type_)) < 0) {
    scope.LogError("Failed to get asset transaction description for %s", trans_type_);
    throw _com_error(E_INVALIDARG);
  }
  return trans_types_->GetDesc();
}

bool CKXDocument::GetFisYearIsOpen() {
  CLogBase<CReturnValue<long>> scope("CKXDocument::GetFisYearIsOpen", GetLogContext(), false, S_OK);
  const CNQDateTime day(document_date_);
  std::string year;
  // The search also positions fiscal_years_, and IsOpen below answers for the year it found. A
  // date in no year counts as not open.
  if (fiscal_years_->FindYearByDate(day, year) != S_OK) {
    scope.LogError("Error while finding fiscal year for date: %d-%d-%d", day.GetYear(),
                   day.GetMonth(), day.GetDay());
    return false;
  }
  return fiscal_years_->IsOpen();
}

// The unchecked cast is valid once SetUpCurrenciesAndStore has stored a CKXDocumentCntr; before
// that there is no container to use.
CKXDocumentCntr* CKXDocument::GetHeaderCntr() const {
  return static_cast<CKXDocumentCntr*>(getCntr());
}

CKXDocumentPCol* CKXDocument::GetHeaderPCol() const {
  return static_cast<CKXDocumentPCol*>(getPCol());
}

// May be called only from inside a catch block, because the bare throw ends the program when no
// exception is active. Whatever was caught leaves as a _com_error; an unknown type gets code 1 and
// an empty reason.
void RethrowAsHostError(const CLogScope& scope) {
  HRESULT code = 1;
  std::string reason;
  try {
    throw;
  } catch (const _com_error& error) {
    code = error.Error();
    reason = error.Description();
  } catch (const Persistence::CNQPersistenceException& error) {
    code = error.GetErrorCode();
    reason = error.GetErrorString();
    LogPersistenceError(scope, error);
  } catch (...) {
  }
  scope.LogError("Exception caught: %s\n", CLogScope::xstrerror(code));
  throw _com_error(code, reason);
}

// Failures end in the log and nowhere else. The document is already posted, and reporting an error
// now would invite the user to post it twice.
void CKXDocument::ReloadPosted(const CLogScope& scope) {
  try {
    GetHeaderCntr()->Clear();
    Refresh();
    if (GetByKey(doc_num_) == S_OK) return;
  } catch (...) {
  }
  scope.LogError("Posted document %s could not be loaded again\n", doc_num_);
}

HRESULT CKXDocument::GetByKey(const std::string& docNum) {
  CLogBase<CReturnValue<long>> scope("CKXDocument::GetByKey", GetLogContext(), false, S_OK);
  return scope.SetReturnValue(ReportDataErrors(scope, [&]() -> HRESULT {
    GetHeaderCntr()->Clear();
    // When the number is not found, the container is empty but the document's own members still
    // show the previous document, since FillFromContainer is not reached.
    if (!GetHeaderPCol()->Find(docNum, *GetHeaderCntr())) return 1;
    FillFromContainer();
    return S_OK;
  }));
}

HRESULT CKXDocument::Move(Persistence::CNQPersistentCollection::SeekMove move) {
  using Move = Persistence::CNQPersistentCollection::SeekMove;
  HRESULT result = Seek(move);
  // Moving past either end wraps around: next on the last document gives the first, previous on
  // the first gives the last.
  if (result == S_FALSE && move == Move::kNext) result = Seek(Move::kFirst);
  if (result == S_FALSE && move == Move::kPrevious) result = Seek(Move::kLast);
  // S_FALSE even after wrapping means there is no document to show, so the fields are filled from
  // an empty container.
  if (result == S_FALSE) GetHeaderCntr()->Clear();
  return FillFromContainer();
}

HRESULT CKXDocument::MoveFirst() { return Move(Persistence::CNQPersistentCollection::SeekMove::kFirst); }

HRESULT CKXDocument::MoveLast() { return Move(Persistence::CNQPersistentCollection::SeekMove::kLast); }

HRESULT CKXDocument::MoveNext() { return Move(Persistence::CNQPersistentCollection::SeekMove::kNext); }

HRESULT CKXDocument::MovePrevious() {
  return Move(Persistence::CNQPersistentCollection::SeekMove::kPrevious);
}

HRESULT CKXDocument::AssetExists(const std::string& asstNum) {
  if (!fixed_assets_) return 1;
  return fixed_assets_->Goto(asstNum);
}

int CKXDocument::GetSysMode() const { return asset_mode_->GetSysMode(); }

// Brings the tax of the lines into step with the tax computed on their total per tax code. Three
// lines of 10.03 at 19 percent carry 1.91 each, together 5.73, while 30.09 gives 5.72, so -0.01 is
// added to one line.
HRESULT CKXDocument::CorrectLines() {
  std::map<std::string, CNQCurrency> corrections;
  // emplace ignores a code that is already there, which leaves one entry per tax code however many
  // lines share it.
  for (const auto& line : lines_->GetLines()) corrections.emplace(line->GetTaxCode(), 0);
  for (auto& [code, correction] : corrections) {
    const CNQCurrency net = lines_->GetNetSumByCode(code);
    const CNQCurrency taxSum = lines_->GetTaxSumByCode(code);
    // tax_lines_ is a member reused for each code; without clearing, the amounts of the code
    // before would be summed again. It ends up holding those of the last code.
    tax_lines_.clear();
    // A code whose tax cannot be computed keeps its lines as they are.
    if (CalculateSalTaxLineValues(code, net, tax_lines_) != S_OK) continue;
    CNQCurrency computed;
    for (const auto& [number, value] : tax_lines_) computed += value.GetTaxAmount();
    if (computed != taxSum) correction = computed - taxSum;
  }
  const int current = lines_->GetCurrentIndex();
  for (const auto& [code, correction] : corrections) {
    if (correction.IsZero()) continue;
    for (int i = 0; i < lines_->GetLineCount(); ++i) {
      const CKXDocument_Line& line = *lines_->GetLines()[i];
      if (line.GetCode().empty() || line.GetTaxCode() != code) continue;
      lines_->SelectLine(i);
      lines_->AddToTaxAmount(correction);
      // The whole difference goes to the first line with the code. Without the break every such
      // line would get it.
      break;
    }
  }
  lines_->SelectLine(current);
  return S_OK;
}

// Translates the prepared postings into journal lines. They are collected first and written by one
// call at the end, in the order of the postings.
HRESULT CKXDocument::FillGLDocumentFromLinePostings(QELtvbsCOM::IJournalEntryLines& journalLines,
                                                    CKXDocument_LinePostings& postings) {
  std::vector<KXJournalLine> lines;
  lines.reserve(postings.GetCount());
  for (int n = 0; n < postings.GetCount(); ++n) {
    const CKXDocument_LinePosting& posting = postings.GetPosting(n);
    KXJournalLine& line = lines.emplace_back();
    // Line code 0 is a debit, any other a credit. Only the chosen side is filled.
    const bool debit = posting.GetLineCode() == 0;
    const bool local =
        !posting.GetCurrency().empty() && posting.GetCurrency() == lines_->GetLocalCurrency();
    CNQCurrency amount = local ? (debit ? posting.GetDebit() : posting.GetCredit())
                               : (debit ? posting.GetDebitFC() : posting.GetCreditFC());
    if (posting.GetUserKey() == "TX") {
      // A "TX" posting carries a percentage as its amount, so the tax is worked out here: 19 on a
      // base of 200 gives 38, rounded to two decimals.
      amount = CNQCurrency::MulDiv(amount, posting.GetBaseAmount(), 100, 2);
    }
    if (local) {
      (debit ? line.debit : line.credit) = amount;
    } else {
      (debit ? line.fcDebit : line.fcCredit) = amount;
      // Amounts outside the local currency go to the foreign fields together with their currency;
      // the local fields stay unset.
      line.fcCurrency = posting.GetCurrency();
    }
    line.project = posting.GetProject();
    line.distributionRule = posting.GetDistrRule();
    // A line names either an account or a short name, not both; the short name wins when the
    // posting has one.
    if (posting.GetShortName().empty()) {
      line.account = posting.GetAccount();
    } else {
      line.shortName = posting.GetShortName();
    }
    // The user key stands in for a missing reference. In the same way the position number stands
    // in for a missing second reference, and position 0 leaves that one empty.
    line.reference1 =
        !posting.GetReference().empty() ? posting.GetReference() : posting.GetUserKey();
    if (!posting.GetRef2().empty()) {
      line.reference2 = posting.GetRef2();
    } else if (posting.GetPosNo() != 0) {
      line.reference2 = std::to_string(posting.GetPosNo());
    }
    line.lineMemo = posting.GetDesc();
    // A tax group containing this separator is left off the journal line.
    if (posting.GetTaxGroup().find(";:;") == std::string::npos) {
      line.taxGroup = posting.GetTaxGroup();
    }
  }
  KXWriteJournalLines(lines, journalLines);
  return S_OK;
}

// Copies the amounts of the journal entry back into the postings, in all three currencies. Lines
// stored afterwards then carry the ledger's own figures, rounding and conversion included.
HRESULT CKXDocument::GetCalculatedValuesFromGL(QELtvbsCOM::IJournalEntryLines& journalLines,
                                               CKXDocument_LinePostings& postings) {
  CLogBase<CReturnValue<long>> scope("CKXDocument::GetCalculatedValuesFromGL", GetLogContext(),
                                     false, S_OK);
  scope.LogDbg0("Postings lines: '%d'\n", postings.GetCount());
  if (postings.GetCount() == 0) return scope.SetReturnValue(1);
  postings.LogGLDocument();
  for (int n = 0; n < postings.GetCount(); ++n) {
    CKXDocument_LinePosting& posting = postings.GetPosting(n);
    scope.LogDbg0("Line_ID: '%d'\n", posting.GetLineID());
    // The line id kept in the posting picks the journal line, so it must still fit the entry being
    // read. The journal's current line is left on the last one read.
    journalLines.SetCurrentLine(posting.GetLineID());
    const QELtvbsCOM::JournalEntryLine& line = journalLines.Current();
    posting.SetCredit(CNQCurrency(line.Credit));
    posting.SetCreditSys(CNQCurrency(line.CreditSys));
    posting.SetCreditFC(CNQCurrency(line.FCCredit));
    posting.SetDebit(CNQCurrency(line.Debit));
    posting.SetDebitFC(CNQCurrency(line.FCDebit));
    posting.SetDebitSys(CNQCurrency(line.DebitSys));
  }
  return scope.SetReturnValue(S_OK);
}

// Shows the message for the first line that blocks and returns true. It moves the selection and
// does not restore it.
bool CKXDocument::HasIncompatibleLaterPostings() {
  const CNQDateTime date(document_date_);
  const std::string rowCode = GetHeaderCntr()->GetRowCode();
  for (int i = 0; i < lines_->GetLineCount(); ++i) {
    lines_->SelectLine(i);
    if (lines_->GetCode().empty()) continue;
    // Any rating but 0 blocks here, which is stricter than a check that merely marks a line for
    // some ratings.
    if (lines_->CheckLaterPostings(date) != 0 || lines_->HasLaterEnteredPostings(date, rowCode)) {
      ShowError(kxmsg::kLaterIncompatiblePostings,
                DocumentMessage(kxmsg::kLaterIncompatiblePostings, lines_->GetCode()));
      return true;
    }
    // The values the line gave another asset are gone once that asset has moved on.
    const std::string receiving = lines_->GetReceivingAsset();
    if (!receiving.empty() && lines_->HasPostingsAfter(receiving, date, rowCode)) {
      ShowError(kxmsg::kLaterIncompatiblePostings,
                DocumentMessage(kxmsg::kLaterIncompatiblePostings, receiving));
      return true;
    }
  }
  return false;
}

bool CKXDocument::HasRunPostingsFromDocumentDate() {
  const CNQDateTime date(document_date_);
  for (int i = 0; i < lines_->GetLineCount(); ++i) {
    lines_->SelectLine(i);
    // The asset that received values from the line has depreciated them too.
    for (const std::string& asset : {lines_->GetCode(), lines_->GetReceivingAsset()}) {
      if (asset.empty()) continue;
      // A run depreciated the line's values from the day its area's plan counts them, which
      // the period control may put before the document date.
      const std::map<long, CNQDateTime> from =
          KXDocumentValueDates(GetCompany(), doc_num_, asset, date);
      // A run written before the document posted none of its values: the next run posts the
      // plan's difference, as it posted the document's.
      const std::optional<KXPostingRun> run = KXRunPostedOnAssetFrom(
          GetCompany(), asset,
          [&](long area) {
            const auto found = from.find(area);
            // An area without a value date of its own is tested from the document date.
            return found == from.end() ? date : found->second;
          },
          TextToLong(gl_doc_num_));
      if (!run) continue;
      ShowError(
          kxmsg::kRunPostedDocumentAsset,
          DocumentMessage(kxmsg::kRunPostedDocumentAsset, doc_num_, std::to_string(run->runId),
                          asset, run->coveredTo.StringFromDate(GetCompany())));
      return true;
    }
  }
  return false;
}

// Works in the order header, lines, depreciation. The plan is recalculated last, so that it is
// based on rows already marked as cancelled or reinstated. Exceptions become E_FAIL, so the
// transaction around this sees an ordinary failure result.
HRESULT CKXDocument::CancelSteps(bool cancel) {
  try {
    CKXDocumentCntr& header = *GetHeaderCntr();
    header.SetCanceled(cancel);
    HRESULT result = GetHeaderPCol()->Update(header);
    if (result == S_OK) result = lines_->Cancel(cancel);
    // Leaves before depreciation is touched; what was updated so far is undone by the rollback.
    if (result != S_OK) return result;
    HmxUtilities::CboFisYear hostYear(GetCompany(), CNQDateTime(document_date_));
    result = lines_->UpdateDepreciation(hostYear);
    // An asset that received values from the document has them no longer.
    if (result == S_OK) result = lines_->UpdateDepreciationReceiving(hostYear);
    if (result != S_OK) {
      CLogBase<CReturnValue<void>> scope("CKXDocument::Cancel", GetLogContext(), false);
      scope.LogError("Error during update depreciation: %s\n",
                     DocumentMessage(kxmsg::kAssetDocumentFailed, doc_num_));
      scope.LogError("Exception error code: 0x%08X - '%s'\n", result, CLogScope::xstrerror(result));
    }
    return result;
  } catch (const Persistence::CNQPersistenceException& error) {
    CLogBase<CReturnValue<void>> scope("CKXDocument::Cancel", GetLogContext(), false);
    LogPersistenceError(scope, error);
    return E_FAIL;
  } catch (...) {
    return E_FAIL;
  }
}

HRESULT CKXDocument::CheckAndPost(const std::function<HRESULT()>& checks,
                                  const std::function<HRESULT()>& post) {
  CLogBase<CReturnValue<long>> scope("CKXDocument::CheckAndPost", GetLogContext(), false, S_OK);
  // Checks refuse with 1, which as an HRESULT counts as success. The flag makes everything except
  // S_OK a failure, so such a refusal is not committed.
  const KXTransactionFrame frame{.startFailed = "Transaction not started: %d",
                                 .commitFailed = "Transaction not committed: %d",
                                 .failsUnlessOk = true};
  // Emptied first, so a failed attempt does not show the warning of an earlier posting.
  plan_warning_.clear();
  const KXTransactionResult result = KXRunInTransaction(*this, scope, frame, [&] {
    // What the lines hold as typed is checked again in the write: the checks before it may
    // have been skipped.
    const HRESULT checked = ReportDataErrors(scope, [&] {
      // The typed values come before the document's own checks, which calculate with them.
      const HRESULT typed = lines_->RefuseUntypeableValues();
      return typed == S_OK ? checks() : typed;
    });
    return checked == S_OK ? post() : checked;
  });
  if (result.end == KXTransactionEnd::kNotStarted)
    ShowWriteError(kxmsg::kTransactionInitializationFailed,
                   DocumentMessage(kxmsg::kTransactionInitializationFailed));
  // Messages are added only for a transaction that did not start or did not commit. A refusal from
  // the checks or the posting is returned as it is.
  if (result.end == KXTransactionEnd::kCommitRefused) {
    ShowWriteError(kxmsg::kAssetDocumentFailed,
                   DocumentMessage(kxmsg::kAssetDocumentFailed, doc_num_));
  }
  if (result.result == S_OK) {
    // The posting stands: a failed read of the runs' marks leaves it without the warning.
    try {
      plan_warning_ = PostedOffPlanWarning();
    } catch (...) {
      scope.LogError("The plan of the posted assets could not be compared with the runs.");
    }
    if (!plan_warning_.empty()) scope.LogWarning("%s", plan_warning_);
  }
  return scope.SetReturnValue(result.result);
}

// Collects each asset once, in line order, with the receiving asset after the one on the line. An
// asset that appears in two lines is therefore compared only once. The selection stays on the last
// line.
std::string CKXDocument::PostedOffPlanWarning() {
  std::vector<std::string> assets;
  for (int i = 0; i < lines_->GetLineCount(); ++i) {
    lines_->SelectLine(i);
    for (const std::string& asset : {lines_->GetCode(), lines_->GetReceivingAsset()}) {
      if (!asset.empty() && std::find(assets.begin(), assets.end(), asset) == assets.end()) {
        assets.push_back(asset);
      }
    }
  }
  return KXPostedOffPlanWarning(GetCompany(), assets, fis_year_);
}

HRESULT CKXDocument::ValidateLinesGuarded(const CLogScope& scope, const char* unknownError) {
  try {
    return ReportDataErrors(scope,
                            [&] { return lines_->Validate(CNQDateTime(document_date_), true, ""); });
  } catch (...) {
    // The text also serves as the log's format string, so callers must keep it free of percent
    // signs.
    scope.LogError(unknownError);
    ShowError(1, unknownError);
    return E_FAIL;
  }
}

// With cancel false the document is reinstated by the same path. Two outcomes are kept apart:
// checked says what the checks found, result how the transaction ended.
HRESULT CKXDocument::Cancel(bool cancel) {
  CLogBase<CReturnValue<long>> scope("CKXDocument::Cancel", GetLogContext(), false, S_OK);
  // A read the database fails in the checks is the cancellation's failure.
  return scope.SetReturnValue(ReportDataErrors(scope, [&]() -> HRESULT {
    // The checks read what is stored inside the write transaction, so that a posting, a
    // cancellation or a reinstatement another user committed after the document was loaded
    // counts.
    HRESULT checked = S_OK;
    // Makes S_FALSE from the checks end the transaction as a failure too, so nothing is written
    // for a document that is already in the wanted state.
    static const KXTransactionFrame kCancelWrite{.failsUnlessOk = true};
    const HRESULT result = KXInTransaction(*this, scope, kCancelWrite, [&] {
      checked = CancelChecks(cancel, scope);
      return checked == S_OK ? CancelSteps(cancel) : checked;
    });
    if (checked == S_FALSE) {
      // The store already has the wanted state, so only the member is brought into line; the
      // method returns S_OK in the end.
      canceled_ = cancel;
    } else if (checked != S_OK) {
      // A refusal has shown its own message and changed nothing, so neither the flag nor the
      // loaded header is touched.
      return checked;
    } else if (result != S_OK) {
      // The write was rolled back, so the document is still in the opposite state: a failed
      // cancellation leaves it not cancelled.
      canceled_ = !cancel;
      scope.LogError("Cancel: update transaction failed - Rollback");
      ShowWriteError(kxmsg::kAssetDocumentFailed,
                     DocumentMessage(kxmsg::kAssetDocumentFailed, doc_num_));
    } else {
      canceled_ = cancel;
      scope.LogDbg0("Cancel: update transaction ok - Commit");
      // A reinstatement succeeds without a message.
      if (cancel)
        ShowSuccess(kxmsg::kDocumentCancelled,
                    DocumentMessage(kxmsg::kDocumentCancelled, doc_num_));
    }
    // The stored state stands whether or not it can be loaded again.
    try {
      // The header container is read again because CancelSteps changed it in memory, also when the
      // database then rolled back.
      Refresh();
      GetHeaderPCol()->Find(doc_num_, *GetHeaderCntr());
    } catch (...) {
      scope.LogError("Document %s could not be loaded again\n", doc_num_);
    }
    return checked == S_FALSE ? S_OK : result;
  }));
}

// Returns S_OK to go ahead, S_FALSE when the stored document is already in the wanted state, and
// E_FAIL after a refusal. Cancel depends on the difference between the last two.
HRESULT CKXDocument::CancelChecks(bool cancel, const CLogScope& scope) {
  // A closed year takes no posting, and a cancellation is one.
  if (!GetFisYearIsOpen()) {
    ShowError(kxmsg::kFiscalYearNotActive, DocumentMessage(kxmsg::kFiscalYearNotActive));
    return E_FAIL;
  }
  if (HasIncompatibleLaterPostings()) return E_FAIL;
  CKXDocumentCntr stored;
  // Read into a separate container, so the loaded header stays as it is while the stored flag is
  // compared. A document that is not found does not count as already done.
  if (GetHeaderPCol()->Find(doc_num_, stored) && stored.GetCanceled() == cancel) {
    scope.LogDbg0("Cancel = %s: nothing to do, document was already in the correct state",
                  cancel ? "true" : "false");
    return S_FALSE;
  }
  // The ledger keeps what a run posted from the document's values.
  if (cancel && HasRunPostingsFromDocumentDate()) return E_FAIL;
  // Run postings matter only for cancelling; reinstating has a check of its own in the lines.
  if (!cancel && lines_->CheckReinstatement(doc_num_) != S_OK) return E_FAIL;
  return S_OK;
}
