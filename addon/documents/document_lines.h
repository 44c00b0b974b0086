// The lines of an asset document in memory with a cursor on the current line, what every kind
// of document needs of them (editing, totals, tax per line, checks of a line's asset, later
// postings, cancellation of the stored lines, recalculation after posting), and one line.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addon/documents/document_services.h"
#include "addon/documents/typed_values.h"
#include "addon/hostdata/tax_codes.h"

using HmxUtilities::CHMXboTaxCodes;
using HmxUtilities::CHMXboTaxSalesTaxLineValue;
using HmxUtilities::TKXMapSalesTaxLineValues;
#include "framework/business_object.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "host/ui/fwd.h"

class CKXBoFixedAssets;
class CKXFixedAssetCalculatorExtended;
class CKXTransactionLineItems;
class CKXTransactionLineItemCntr;
class CKXDocumentLineCntr;
class CKXDocumentLinePCol;
class CKXAccountDetermination;
class KXCDTN_Array;
class CLogScope;

namespace Persistence {
class CNQPersistenceException;
}
// Logs the database's own text of a failed read or write.
void LogPersistenceError(const CLogScope& scope, const Persistence::CNQPersistenceException& error);

extern const char* const kxItemTypeAsset;    // "FA"
extern const char* const kxItemTypeAccount;  // "GL"

// The captions of an account determination's accounts a document line posts to, which name
// the field of a determination that holds no account there.
inline constexpr long kxFieldBalanceAccount = 1006, kxFieldOrdinaryAccount = 1012,
                      kxFieldUnplannedAccount = 1018, kxFieldSpecialAccount = 1073,
                      kxFieldRevenueAccount = 1079;

class CKXDocument_Line : public Persistence::CNQBusinessObject {
 public:
  CKXDocument_Line(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                   const std::shared_ptr<QELtvuiCOM::IApplication>& application);
  ~CKXDocument_Line() override;

  // Item type "FA", texts empty, amounts 0, no later postings; the tax lines stay.
  void Clear();
  void ClearTaxLines() { tax_lines_.clear(); }
  // Sum of the computed tax of the tax lines.
  HRESULT CalculateTaxAmounts(CNQCurrency& amount) const;

  TKXMapSalesTaxLineValues& GetTaxLines() { return tax_lines_; }
  const TKXMapSalesTaxLineValues& GetTaxLines() const { return tax_lines_; }
  const std::string& GetItemType() const { return item_type_; }
  void SetItemType(const std::string& value) { item_type_ = value; }
  const std::string& GetCode() const { return code_; }
  void SetCode(const std::string& value) { code_ = value; }
  const std::string& GetName() const { return name_; }
  void SetName(const std::string& value) { name_ = value; }
  const CNQCurrency& GetPrice() const { return price_; }
  void SetPrice(const CNQCurrency& value) { price_ = value; }
  const std::string& GetCurrency() const { return currency_; }
  void SetCurrency(const std::string& value) { currency_ = value; }
  const std::string& GetTaxCode() const { return tax_code_; }
  void SetTaxCode(const std::string& value) { tax_code_ = value; }
  const CNQCurrency& GetTaxAmount() const { return tax_amount_; }
  void SetTaxAmount(const CNQCurrency& value) { tax_amount_ = value; }
  const std::string& GetRemark() const { return remark_; }
  void SetRemark(const std::string& value) { remark_ = value; }
  const std::string& GetAccount() const { return account_; }
  void SetAccount(const std::string& value) { account_ = value; }
  // The id of the account determination the line's accounts come from.
  const std::string& GetAcctDetn() const { return acct_detn_; }
  void SetAcctDetn(const std::string& value) { acct_detn_ = value; }
  bool HasLaterPostings() const { return later_postings_; }
  void SetLaterPostings(bool value) { later_postings_ = value; }
  const CNQCurrency& GetQuantity() const { return quantity_; }
  void SetQuantity(const CNQCurrency& value) { quantity_ = value; }
  bool IsFixedAssetLine() const { return item_type_ == kxItemTypeAsset; }

 private:
  TKXMapSalesTaxLineValues tax_lines_;
  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::string item_type_;
  std::string code_;
  std::string name_;
  CNQCurrency price_;
  std::string currency_;
  std::string tax_code_;
  CNQCurrency tax_amount_;
  std::string remark_;
  std::string account_;
  std::string acct_detn_;
  bool later_postings_ = false;
  CNQCurrency quantity_;
};

class CKXDocument_Lines : public Persistence::CNQBusinessObjectBrowser {
 public:
  CKXDocument_Lines(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                    const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                    CKXBoFixedAssets* fixedAssets);
  ~CKXDocument_Lines() override;

  virtual HRESULT Validate(const CNQDateTime& documentDate, bool flag,
                           const std::string& fisYear) = 0;
  // Takes the asset (or account) of the code on the current line, as the user enters it
  // (TakeCode); a host or persistence error raised meanwhile is the result with its message
  // (KXReportDataErrors). Loading a stored document takes its codes with TakeCode, whose
  // errors are raised, so that a document is never loaded in part.
  HRESULT SetCode(const std::string& code);
  virtual HRESULT TakeCode(const std::string& code) = 0;
  // KXReportDataErrors for the lines' own calls; KXReportCheckErrors for a code taken.
  HRESULT ReportDataErrors(const CLogScope& scope, const std::function<HRESULT()>& call) const;
  HRESULT ReportCheckErrors(const CLogScope& scope, const std::function<HRESULT()>& call) const;
  // Raises a lookup that found nothing (E_FAIL) or failed: a failure's code with the company's
  // last error (the read the database refused) as its text.
  [[noreturn]] void RaiseFailedLookup(HRESULT found) const;
  // Raises the refusal of an asset a look-up found gone (another user deleted it since its line
  // took it): 21101 with the asset's number and the current line (KXDocumentRefusal).
  [[noreturn]] void RaiseAssetGone(const std::string& asstNum) const;
  // Refuses the loaded asset's line for having no parameters of the year: inactive (retired
  // before the year began, which the year change does not carry) or not carried into it yet.
  [[noreturn]] void RaiseNoParamsOfYear(const std::string& asstNum,
                                        const std::string& fisYear) const;
  virtual HRESULT SetTax(const std::string& taxCode) = 0;
  virtual void Log() = 0;
  virtual int Add() = 0;
  virtual HRESULT AddLines(const std::string& docNum) = 0;
  virtual HRESULT UpdateMasterDataAfterCancel(const std::string& asstNum) = 0;
  // 1 compatible, 2 compatible after a recalculation, 3 incompatible.
  virtual int GetPostingCompatibility(const CKXTransactionLineItemCntr& lineItem) = 0;
  // The values of the current line that its form reads from cells as typed amounts. None by
  // default.
  virtual std::vector<KXTypedLineValue> TypedValues() const;
  // The refusal of anything else of the current line that its form refuses as it is typed (a
  // value on a whole line): the message id with `text` set, or 0. None by default.
  virtual long OtherTypedValueRefusal(std::string& text);
  // Refuses (1, the message its form shows) the first line with a code whose values its form
  // would not have taken as typed (TypedValues by KXTypedAmountRefusal, then
  // OtherTypedValueRefusal); S_OK when none. The current line stays.
  HRESULT RefuseUntypeableValues();
  // The asset besides its own to which the current line gave values (a transfer's receiving
  // asset); empty when there is none.
  virtual std::string GetReceivingAsset() const { return {}; }
  // Inside the posting's write: each line with a code takes its accounts afresh from its
  // class's account determination as it stands now (another user may have saved a new one
  // since the line was entered). S_OK with `changed` set when an account moved; 1 after the
  // refusal of a line whose class names no usable determination now.
  HRESULT RetakeAccounts(bool& changed);
  // The step of the posting that every document's lines fill: the accounts the current line
  // posts with (its determination's id among them; none for a line that takes no accounts,
  // which keeps its own), ...
  virtual std::vector<std::string> LineAccounts() const = 0;
  // ... and their taking from the class of the line's asset (loaded into the fixed-asset
  // object) as the determinations stand now: S_OK, or 1 after the refusal of a line whose class
  // names no usable determination now.
  virtual HRESULT TakeLineAccounts() = 0;
  // Before a cancelled stored document is reinstated: 0 when it may be, else 1 after the
  // message (its cancellation changed what reinstating cannot bring back).
  virtual HRESULT CheckReinstatement(const std::string&) { return S_OK; }

  // Cursor and list.
  int GetLineCount() const { return static_cast<int>(lines_.size()); }
  void SelectLine(int index);
  int GetCurrentIndex() const { return current_index_; }
  CKXDocument_Line* GetCurrentLine() const { return current_line_; }
  const std::vector<std::unique_ptr<CKXDocument_Line>>& GetLines() const { return lines_; }
  void RemoveAllLines();
  int Delete();

  // The current line.
  const std::string& GetItemType() const { return current_line_->GetItemType(); }
  void SetItemType(const std::string& itemType);
  const std::string& GetCode() const { return current_line_->GetCode(); }
  const std::string& GetName() const { return current_line_->GetName(); }
  const CNQCurrency& GetPrice() const { return current_line_->GetPrice(); }
  void SetPrice(const CNQCurrency& price, bool recalculate);
  const CNQCurrency& GetQuantity() const { return current_line_->GetQuantity(); }
  void SetQuantity(const CNQCurrency& quantity) { current_line_->SetQuantity(quantity); }
  const std::string& GetTaxCode() const { return current_line_->GetTaxCode(); }
  const CNQCurrency& GetTaxAmount() const { return current_line_->GetTaxAmount(); }
  void SetTaxAmount(const CNQCurrency& amount) { current_line_->SetTaxAmount(amount); }
  void AddToTaxAmount(const CNQCurrency& amount);
  void SetTaxFromRate(const CNQCurrency& rate);
  const std::string& GetRemark() const { return current_line_->GetRemark(); }
  void SetRemark(const std::string& remark) { current_line_->SetRemark(remark); }
  const std::string& GetCurrency() const { return current_line_->GetCurrency(); }
  void SetCurrency(const std::string& currency);

  // The whole document.
  CNQCurrency GetTotalNet() const;
  CNQCurrency GetTotalTax() const;
  CNQCurrency GetTotalGross() const { return GetTotalNet() + GetTotalTax(); }
  CNQCurrency GetNetSumByCode(const std::string& taxCode) const;
  CNQCurrency GetTaxSumByCode(const std::string& taxCode) const;

  const std::shared_ptr<QELtvuiCOM::IApplication>& GetApplication() const { return application_; }
  const std::string& GetLocalCurrency() const { return local_currency_; }
  void SetLocalCurrency(const std::string& value) { local_currency_ = value; }
  const std::string& GetSystemCurrency() const { return system_currency_; }
  void SetSystemCurrency(const std::string& value) { system_currency_ = value; }
  CHMXboTaxCodes* GetTaxCodes() const { return tax_codes_.get(); }
  CKXBoFixedAssets* GetFixedAsset() const { return fixed_assets_; }
  const CNQDateTime& GetPostingDate() const { return posting_date_; }
  void SetPostingDate(const CNQDateTime& date) { posting_date_ = date; }
  CKXDocumentLineCntr* GetLineCntr() const;
  CKXDocumentLinePCol* GetLinePCol() const;
  const std::shared_ptr<CKXDocumentServices>& GetServices() const { return services_; }
  void SetServices(std::shared_ptr<CKXDocumentServices> services);

  HRESULT FillLine(const CKXDocumentLineCntr& row);
  // Whether the postings of the lines carry the asset's project and distribution rule.
  void SetSummarizeFlags(bool byProject, bool byDistrRule) {
    summarize_by_project_ = byProject;
    summarize_by_distr_rule_ = byDistrRule;
  }
  void SetSummarizeByProject(bool value) { summarize_by_project_ = value; }
  void SetSummarizeByDistrRule(bool value) { summarize_by_distr_rule_ = value; }
  bool IsSummarizeByProject() const { return summarize_by_project_; }
  bool IsSummarizeByDistrRule() const { return summarize_by_distr_rule_; }
  void LoadTaxCodes(const std::string& category);

  // Checks of the current line's asset; they never throw.
  HRESULT AssetExists(const std::string& asstNum);
  // AssetExists, logging in the scope when the asset does not exist.
  HRESULT GotoAsset(const std::string& asstNum, const CLogScope& scope);
  // A code not taken because its asset no longer exists (another user deleted it after the
  // list showed it) is said on the status bar with the line, not left as an empty line.
  void SayWhenAssetIsGone(HRESULT taken, const std::string& code);
  bool IsAssetActive();
  bool IsAssetRetired();
  bool HasAcquisitionPosting();
  bool IsBeforeAcquisitionDate(const CNQDateTime& date);
  // 1 both agree, 2 low-value asset on a normal document, 3 the reverse, 4 no asset.
  int CheckLowValueAsset(bool lowValueDocument);

  // Whether an asset line holds the asset number; the current line counts unless skipped.
  bool HoldsAsset(const std::string& asstNum, bool skipCurrent) const;
  // Whether an asset line before the line at the index holds the same asset.
  bool IsAssetOnEarlierLine(int index) const;

  // 0 no later posting, else the worst rating (1, 2, 3) of the later postings.
  int CheckLaterPostings(const CNQDateTime& date);
  bool HasLaterEnteredPostings(const CNQDateTime& date, const std::string& rowCode);
  // Whether the asset has postings after the date, or on it in documents entered after the
  // header row.
  bool HasPostingsAfter(const std::string& asstNum, const CNQDateTime& date,
                        const std::string& rowCode);
  // Marks the stored lines and line items of the loaded document; cancelling also undoes the
  // master-data effect of each line. E_FAIL without loaded lines or on any failure.
  HRESULT Cancel(bool cancel);
  HRESULT UpdateDepreciation(const HmxUtilities::CboFisYear& fiscalYear);
  // Recalculates the planned depreciation of the assets the lines gave values to (none but
  // for a transfer's receiving assets).
  virtual HRESULT UpdateDepreciationReceiving(const HmxUtilities::CboFisYear&) { return S_OK; }
  // 1 when the current line's item makes the asset fall below its remainder value by its last
  // later posting; 0 without tolerated later postings.
  HRESULT ValueForecast(const CKXTransactionLineItemCntr& lineItem);
  // ValueForecast, and without later postings the forecast to the end of the item's own year.
  HRESULT ValueForecastToYearEnd(const CKXTransactionLineItemCntr& lineItem);
  // Once the document's rows are stored and its assets recalculated, inside the write: each
  // line's asset keeps a book value of at least zero at the end of the years its line judges
  // (StoredCheckOf). The forecasts judge what the document will do; this judges what it did,
  // with another user's postings committed before the write began.
  // 0, or 1 with 21117 naming the asset in messageId/messageText.
  HRESULT CheckStoredBookValues(const CNQDateTime& documentDate, long& messageId,
                                std::string& messageText);
  // What CheckStoredBookValues judges of the current line's asset: the years of its postings
  // after `from`, and with `withOwnYear` the year of `from` too.
  struct KXStoredCheck {
    CNQDateTime from;
    bool withOwnYear = true;
  };
  // By default the document date's year and each year holding a later posting; none: the line
  // is not judged.
  virtual std::optional<KXStoredCheck> StoredCheckOf(const CNQDateTime& documentDate) {
    return KXStoredCheck{documentDate, true};
  }

 protected:
  // Where a stored line row starts.
  struct KXLineRowKey {
    std::string docNum;
    long posNum;
    long posTyp;
    std::string fisYear;
    long period;
    long transType;
    CNQDateTime postDate;
  };
  // Clears the line row and fills it with the key and the line's code, price, currency, tax
  // and remark; the caller adds its amounts.
  CKXDocumentLineCntr& StartLineRow(const CKXDocument_Line& line, const KXLineRowKey& key) const;
  // Appends the line (currency of the current line, else the local one) and makes it current;
  // adds nothing and gives 0 while a line without code exists. Else the new line's index.
  int AddEmptyLine(std::unique_ptr<CKXDocument_Line> line);
  // Replaces the lines by one new line per stored row of the document (local currency, item
  // type of the row), each current while `fill` takes the row.
  void LoadStoredLines(const std::string& docNum,
                       const std::function<std::unique_ptr<CKXDocument_Line>()>& makeLine,
                       const std::function<void(const CKXDocumentLineCntr&)>& fill);
  // Sets the current line's tax code and, with the company's tax codes, its tax lines and
  // amount from the price at the posting date; the tax calculation's result.
  HRESULT ComputeLineTax(const std::string& taxCode);
  // The debug dump of the lines' codes and names; the current line stays.
  void LogLineCodes(const char* scopeName);
  bool GLAccountExists(const std::string& account) const;
  // Shows the status-bar error and gives 1.
  HRESULT RefuseLine(long id, const std::string& text) const;
  // The account determination the asset class names for the area: S_OK with its row. A class
  // without a row of the area (23314) or naming a determination that does not exist (21182)
  // refuses the line with 1; while stored lines are loaded the refusal is raised, so that a
  // document is never loaded in part. A failed read is raised.
  HRESULT FindClassAccounts(CKXAccountDetermination& determinations, const std::string& classCode,
                            long area, KXCDTN_Array& row) const;
  // Refuses (1, 21187) the loaded asset when an area of its parameters names a depreciation type
  // that does not exist: such an asset has no plan to post by. S_OK otherwise, and while stored
  // lines are loaded.
  HRESULT RefuseMissingDeprType() const;
  // Refuses line n (1) whose posting account does not exist, naming the line's account
  // determination: 21103 with the account, or 21183 naming the determination's field (the
  // caption's id) when the line's determination holds no account there (empty or blank).
  HRESULT RefuseMissingAccount(const std::string& account, const std::string& acctDetn,
                               long field, int n) const;
  // While alive, the lines are being loaded from a stored document.
  class LoadingStoredLines {
   public:
    explicit LoadingStoredLines(CKXDocument_Lines& lines) : lines_(lines) {
      lines_.loading_stored_ = true;
    }
    ~LoadingStoredLines() { lines_.loading_stored_ = false; }
    LoadingStoredLines(const LoadingStoredLines&) = delete;
    LoadingStoredLines& operator=(const LoadingStoredLines&) = delete;

   private:
    CKXDocument_Lines& lines_;
  };
  // For CheckReinstatement: walks the document's stored line rows; the first row for which
  // `changedAsset` names an asset refuses with 21167 naming it (1). Else 0.
  HRESULT RefuseReinstatementFor(
      const std::string& docNum,
      const std::function<std::string(const CKXDocumentLineCntr&)>& changedAsset) const;
  // Whether the last CheckLaterPostings found postings after its date.
  bool FoundLaterPostings() const;
  // The end of the posting period of the date, then the end of each later period of its host
  // year. Throws _com_error(1) when the date lies in no period.
  std::vector<CNQDateTime> PeriodEndsFrom(const CNQDateTime& date) const;
  // Whether the current line's asset, as stored, holds the cost and quantity the line takes out
  // in the area at each of the dates: a posting dated before later postings (another user's
  // meanwhile) must leave none of the later values below zero. A date whose values cannot be
  // computed is not judged.
  bool LaterValuesHold(long area, const std::string& fisYear, const CNQCurrency& apc,
                       const CNQCurrency& quantity, const std::vector<CNQDateTime>& dates);
  // Whether the asset, as stored now (its line items and plan), keeps in every area a book
  // value of at least zero at the end of each year in which it has a posting after the date,
  // and with `withOwnYear` at the end of the date's own year too. An area whose values cannot
  // be computed is not judged.
  bool BookValuesHold(const std::string& asset, const CNQDateTime& date, bool withOwnYear);
  // A calculator of the asset's values for a line that may be dated before later postings:
  // its depreciation at a key date is that of the postings up to the second key date (the
  // stored plan holds them all, a later acquisition depreciating from before its own date).
  std::unique_ptr<CKXFixedAssetCalculatorExtended> NewValuesCalculator(
      const std::string& asset) const;
  // Loads the current line's asset into the fixed-asset object; false when it cannot.
  bool LoadCurrentAsset();
  void AppendLine(std::unique_ptr<CKXDocument_Line> line);
  void SetLinePCol(std::unique_ptr<CKXDocumentLinePCol> collection);
  const std::shared_ptr<QELtvbsCOM::ICompany>& Company() const { return company_; }
  // The account determinations the lines take their accounts from.
  CKXAccountDetermination& Determinations() const { return *account_determination_; }

 private:
  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::unique_ptr<CHMXboTaxCodes> tax_codes_;
  CKXBoFixedAssets* fixed_assets_;
  std::unique_ptr<CKXAccountDetermination> account_determination_;
  std::string local_currency_;
  std::string system_currency_;
  std::vector<std::unique_ptr<CKXDocument_Line>> lines_;
  CKXDocument_Line* current_line_ = nullptr;
  int current_index_ = -1;
  std::unique_ptr<CKXTransactionLineItems> later_postings_;
  CNQDateTime posting_date_;
  bool summarize_by_project_ = false;
  bool summarize_by_distr_rule_ = false;
  bool loading_stored_ = false;
  std::shared_ptr<CKXDocumentServices> services_ = CKXDocumentServices::Current();
};
