// The lines of a retirement: the assets to retire with their offset accounts, prices, tax codes,
// partial shares and the accounts and area settings they are posted under; their checks, their
// values at the retirement date, the G/L postings they produce (retirement_line_postings.cpp)
// and the stored line rows and per-area line items (retirement_line_items.cpp).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "addon/documents/document_line_postings.h"
#include "addon/documents/document_lines.h"

class CKXAccountDetermination;
class CKXDeprAreas;
class CKXDeprTypes;
class CKXFixedAssetCalculatorExtended;
class CostAccountingPairArray;
class DeprAmountsByKey;
using KXAmountsByPeriod = std::map<long, CNQCurrency>;
using KXLineItemList = std::vector<CKXTransactionLineItemCntr>;

// The account copies a line takes from its asset's account determination.
enum KXRetirementAccount : int {
  kxRetAcBalanc = 0,
  kxRetAcSaRevN,
  kxRetAcReRevN,
  kxRetAcReExpN,
  kxRetAcReNBVe,
  kxRetAcReNBVr,
  kxRetAcOrdAcc,
  kxRetAcUnpAcc,
  kxRetAcSpAcc,
  kxRetAcOrd,
  kxRetAcUnp,
  kxRetAcSp,
  kxRetAccountCount
};

class CKXRetirement_Line : public CKXDocument_Line {
 public:
  CKXRetirement_Line(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                     const std::shared_ptr<QELtvuiCOM::IApplication>& application);
  ~CKXRetirement_Line() override;

  // The base line's Clear, then every retirement field empty (direct depreciation true).
  void Clear();

  const std::string& GetAccCode() const { return acc_code_; }
  void SetAccCode(const std::string& value) { acc_code_ = value; }
  const std::string& GetAccName() const { return acc_name_; }
  void SetAccName(const std::string& value) { acc_name_ = value; }
  const std::string& GetAcc(KXRetirementAccount which) const { return accounts_[which]; }
  void SetAcc(KXRetirementAccount which, const std::string& value) { accounts_[which] = value; }
  bool IsPartial() const { return partial_; }
  void SetPartial(bool value) { partial_ = value; }
  const CNQCurrency& GetRetiredAPC() const { return retired_apc_; }
  void SetRetiredAPC(const CNQCurrency& value) { retired_apc_ = value; }
  const CNQDateTime& GetRetirementDate() const { return retirement_date_; }
  void SetRetirementDate(const CNQDateTime& value) { retirement_date_ = value; }
  bool IsNetMethod() const { return net_method_; }
  void SetNetMethod(bool value) { net_method_ = value; }
  bool IsDirectDepr() const { return direct_depr_; }
  void SetDirectDepr(bool value) { direct_depr_ = value; }
  const CNQCurrency& GetGainLoss() const { return gain_loss_; }
  void SetGainLoss(const CNQCurrency& value) { gain_loss_ = value; }
  // The price in local currency at the posting date's rate: what the net book value and the
  // gain or loss are compared with.
  const CNQCurrency& GetLocalPrice() const { return local_price_; }
  void SetLocalPrice(const CNQCurrency& value) { local_price_ = value; }
  const CNQCurrency& GetPartialPercent() const { return partial_percent_; }
  void SetPartialPercent(const CNQCurrency& value) { partial_percent_ = value; }
  // The share of a partial retirement as the ratio it was computed from (retired quantity to
  // the asset's quantity, or retired APC to its APC): every value's share is rounded to the cent
  // once, so the amounts posted are the amounts stored. Without a ratio the percentage serves.
  void SetShare(const CNQCurrency& part, const CNQCurrency& whole) { share_ = {part, whole}; }
  CNQCurrency ShareOf(const CNQCurrency& value) const { return share_.Of(value, partial_percent_); }
  // The shares of an area's APC and accumulated depreciation (KXAssetShare::ValuesOfPart).
  KXAssetPartValues SharesOf(const CNQCurrency& apc, const CNQCurrency& ordinary,
                             const CNQCurrency& unplanned, const CNQCurrency& special) const;
  const CNQCurrency& GetReversalPercent() const { return reversal_percent_; }
  void SetReversalPercent(const CNQCurrency& value) { reversal_percent_ = value; }
  const CNQCurrency& GetAPC() const { return apc_; }
  const CNQCurrency& GetNBV() const { return nbv_; }
  const CNQCurrency& GetAssetQuantity() const { return asset_quantity_; }
  const CNQCurrency& GetOrdDepr() const { return ord_depr_; }
  const CNQCurrency& GetUnpDepr() const { return unp_depr_; }
  const CNQCurrency& GetSpecDepr() const { return spec_depr_; }
  void SetValues(const CNQCurrency& apc, const CNQCurrency& nbv, const CNQCurrency& quantity,
                 const CNQCurrency& ordinary, const CNQCurrency& unplanned,
                 const CNQCurrency& special);

 private:
  std::string acc_code_;
  std::string acc_name_;
  std::string accounts_[kxRetAccountCount];
  bool partial_ = false;
  CNQCurrency retired_apc_;
  CNQDateTime retirement_date_;
  bool net_method_ = false;
  bool direct_depr_ = true;
  CNQCurrency gain_loss_;
  CNQCurrency local_price_;
  CNQCurrency partial_percent_;
  KXAssetShare share_;
  CNQCurrency reversal_percent_;
  CNQCurrency apc_;
  CNQCurrency nbv_;
  CNQCurrency asset_quantity_;
  CNQCurrency ord_depr_;
  CNQCurrency unp_depr_;
  CNQCurrency spec_depr_;
};

// What the header hands to PostLines.
struct KXRetirementPostArgs {
  std::string docNum;
  std::string cardCode;
  std::string docType;
  CNQDateTime documentDate;
  std::string fisYear;
  long period = -1;
  const HmxUtilities::CboFisYear* fiscalYear = nullptr;
};

class CKXRetirement_Lines : public CKXDocument_Lines {
 public:
  CKXRetirement_Lines(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                      const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                      CKXBoFixedAssets* fixedAssets);
  ~CKXRetirement_Lines() override;

  HRESULT Validate(const CNQDateTime& documentDate, bool skipRevenue,
                   const std::string& fisYear) override;
  HRESULT Validate(const CNQDateTime& documentDate, bool skipRevenue, const std::string& fisYear,
                   bool lowValueDocument);
  HRESULT TakeCode(const std::string& code) override;
  HRESULT SetTax(const std::string& taxCode) override;
  void Log() override;
  int Add() override;
  HRESULT AddLines(const std::string& docNum) override;
  HRESULT UpdateMasterDataAfterCancel(const std::string& asstNum) override;
  // A cancelled total retirement made its asset active again: its document is not reinstated.
  HRESULT CheckReinstatement(const std::string& docNum) override;
  int GetPostingCompatibility(const CKXTransactionLineItemCntr& lineItem) override;

  HRESULT SetAccCode(const std::string& code);
  // The current line's values at its retirement date in the G/L area. A computation that failed
  // on a read of the company is raised with the company's last error as its text.
  HRESULT Calculate(const CNQDateTime& documentDate, const std::string& fisYear);
  HRESULT GetCalculatedValues(long area, const std::string& fisYear,
                              const CNQDateTime& retirementDate, const CNQDateTime& documentDate,
                              CNQCurrency& netBookValue, CNQCurrency& apc, CNQCurrency& ordinary,
                              CNQCurrency& unplanned, CNQCurrency& special, CNQCurrency& quantity);
  // Throws the failure when the type does not exist.
  HRESULT DeterminateRetirementDate(CNQDateTime& retirementDate, const std::string& deprTypeId,
                                    const CNQDateTime& documentDate,
                                    const HmxUtilities::CboFisYear& fiscalYear);
  // 1 and the last error set when the entry is refused.
  HRESULT CalculatePartialRetirement(CNQCurrency& quantity, CNQCurrency& retiredAPC);
  // Net price, quantity and retired APC, none below zero.
  std::vector<KXTypedLineValue> TypedValues() const override;
  // A retired APC on a whole line (18980). Its quantity is left alone: the checks give a whole
  // line the asset's quantity.
  long OtherTypedValueRefusal(std::string& text) override;
  HRESULT OnChangeBPType(int partnerKind, const std::string& documentType);

  bool IsPartial() const { return CurrentRetLine().IsPartial(); }
  void SetCurrentLinePartial(bool partial) { CurrentRetLine().SetPartial(partial); }
  const CNQCurrency& GetRetiredAPC() const { return CurrentRetLine().GetRetiredAPC(); }
  void SetCurrentLineAPC(const CNQCurrency& apc) { CurrentRetLine().SetRetiredAPC(apc); }
  std::string GetAccountName() const { return CurrentRetLine().GetAccName(); }
  const std::string& GetAccount() const { return CurrentRetLine().GetAccCode(); }
  const std::string& GetLoadedTrnsID() const { return loaded_trns_id_; }
  // How many status-bar errors the lines have shown so far.
  int GetShownErrorCount() const { return shown_errors_; }
  CKXRetirement_Line& CurrentRetLine() const;
  CKXRetirement_Line& RetLine(int index) const;

  // G/L postings (both fill the list given; the second also reverses depreciation of the
  // retirement year). bpType 1 with customer, 2 without.
  HRESULT FillGLDocumentLines(int bpType, const std::string& cardCode, const std::string& fisYear,
                              const HmxUtilities::CboFisYear& fiscalYear,
                              const CNQDateTime& documentDate, CKXDocument_LinePostings& postings,
                              const std::string& transType);
  HRESULT FillReverseDeprLines(int bpType, const std::string& cardCode, const std::string& fisYear,
                               const HmxUtilities::CboFisYear& fiscalYear,
                               const CNQDateTime& documentDate, CKXDocument_LinePostings& postings,
                               const std::string& transType);
  HRESULT DoCustomerPostings(const std::string& cardCode, CKXDocument_LinePostings& postings,
                             int lineIndex);
  HRESULT DoClearingPostings(const std::string& account, CKXDocument_LinePostings& postings,
                             int lineIndex);
  HRESULT DoSalesRevenuePosting(CKXDocument_LinePostings& postings, int lineIndex);
  HRESULT DoCustomerPosting(const std::string& cardCode, CKXDocument_LinePostings& postings);
  HRESULT DoClearingPosting(const std::string& account, CKXDocument_LinePostings& postings);
  HRESULT DoTaxPosting(CKXDocument_LinePostings& postings);
  HRESULT DoIndirectDprPostings(const CNQCurrency& ordinary, const CNQCurrency& unplanned,
                                const CNQCurrency& special, CKXDocument_LinePostings& postings);
  HRESULT DoReversedDeprByPerc(const HmxUtilities::CboFisYear& fiscalYear,
                               const CNQDateTime& retirementDate,
                               CKXDocument_LinePostings& postings, int lineIndex,
                               CNQCurrency& reversed);
  HRESULT DoNBVPostings(const CNQCurrency& netBookValue, CKXDocument_LinePostings& postings,
                        int lineIndex);
  HRESULT DoAssetAccountPosting(const CNQCurrency& netBookValue, CKXDocument_LinePostings& postings,
                                int lineIndex, const std::string& account);
  HRESULT DoSalesRevenueContraPosting(const std::string& account, const CNQCurrency& netBookValue,
                                      CKXDocument_LinePostings& postings, int lineIndex);
  HRESULT DoProfitPosting(const CNQCurrency& difference, CKXDocument_LinePostings& postings,
                          int lineIndex, bool isGain);
  HRESULT ApplyCostAccouningToLine(const std::string& account, const CNQDateTime& date,
                                   CKXDocument_LinePosting& posting);

  // Stores the line rows and per-area line items and retires the assets; a failure of the
  // master-data update names its message in messageId/messageText.
  HRESULT PostLines(const KXRetirementPostArgs& args, CKXDocument_LinePostings& firstPostings,
                    long& messageId, std::string& messageText);

  // Of the stored values only a part retired before later postings of its asset is judged:
  // its book value at the end of each year holding a later posting must not be below zero (a
  // later manual depreciation stays whole on what is left).
  std::optional<KXStoredCheck> StoredCheckOf(const CNQDateTime& documentDate) override;

  // After the journal entry was read back (posted given), the stored lines' system amounts from
  // their posted asset records; without an entry, or when the record also reverses depreciation
  // of the year, the local amounts converted at the posting date's rate of the system currency.
  HRESULT CompleteStoredAmounts(const std::string& docNum, CKXDocument_LinePostings* posted,
                                const CNQDateTime& postingDate);

  // The transaction type of a line of the document type ("BP", "NC", ...).
  static long RetirementTransType(const std::string& docType, bool partial);

 private:
  void ShowError(long id, const std::string& text);
  bool AccountExists(const std::string& account) const;
  long GLArea() const;
  HRESULT TakeAreaSettings(CKXRetirement_Line& line, long area);
  // The loaded asset's class's determination for the area; 1 after the refusal.
  HRESULT FindAssetClassAccounts(long area, KXCDTN_Array& row);
  // The line's copies of the determination's accounts (the revenue account aside).
  static void SetClassAccounts(CKXRetirement_Line& line, const KXCDTN_Array& row);
  std::vector<std::string> LineAccounts() const override;
  HRESULT TakeLineAccounts() override;
  HRESULT ValidateAll(const CNQDateTime& documentDate, bool skipRevenue, const std::string& fisYear,
                      bool lowValueDocument, bool german);
  HRESULT ValidateLine(int i, const CNQDateTime& date, bool skipRevenue, bool lowValueDocument,
                       bool german);
  HRESULT ValidateAccounts(int i, bool skipRevenue);
  // After which date the current line's postings are later: its retirement date when that comes
  // before the document date (the asset's values are taken there), else the document date.
  CNQDateTime LaterPostingsFrom(const CNQDateTime& documentDate);
  HRESULT ValidateSpecialAccount(int i);
  HRESULT Refuse(long id, const std::string& text);
  CKXFixedAssetCalculatorExtended& CalculatorFor(const std::string& asstNum);
  // Steps shared by both posting builders: revenue, retirement date, values and indirect
  // depreciation of line i; the net book value to post comes back.
  // The postings of every line with an asset; with `reverseDepr` the year's depreciation is
  // reversed before the net book value is posted.
  HRESULT FillLinePostings(int bpType, const std::string& cardCode,
                           const HmxUtilities::CboFisYear& fiscalYear,
                           const CNQDateTime& documentDate, CKXDocument_LinePostings& postings,
                           const std::string& transType, bool reverseDepr);
  HRESULT FillLineBasics(int i, int bpType, const std::string& cardCode,
                         const HmxUtilities::CboFisYear& fiscalYear,
                         const CNQDateTime& documentDate, CKXDocument_LinePostings& postings,
                         const std::string& transType, CNQCurrency& netBookValue);
  // A record of revenue, customer, clearing or tax: in the line's currency.
  CKXDocument_LinePosting NewPosting(int side, bool cumulated) const;
  // A record of the asset's values (depreciation, book value, gain or loss): register amounts,
  // always in local currency.
  CKXDocument_LinePosting NewValuePosting(int side, bool cumulated) const;
  // The current line's price in local currency; 1 after 21162 when the line's currency has no
  // rate at the posting date.
  HRESULT TakeLocalPrice();
  // An "OD" record of a reversal; an amount below zero (a manual write-up, or a plan that
  // gives depreciation back) goes on the other side, one of zero writes nothing, so that the
  // entry posts on the asset account what the net book value counts.
  void AddReversal(int side, const std::string& account, const CNQCurrency& amount,
                   const std::string& project, const std::string& distrRule,
                   CKXDocument_LinePostings& postings);
  void ReverseManualItems(const KXLineItemList& items, bool ordinary,
                          CKXDocument_LinePostings& postings, CNQCurrency& reversed);
  void SplitPlannedDepreciation(const HmxUtilities::CboFisYear& fiscalYear, long area,
                                const KXAmountsByPeriod& ordinary, const KXAmountsByPeriod& special,
                                const DeprAmountsByKey& ranges, CostAccountingPairArray& running);
  HRESULT UpdateRetiredMaster(const KXRetirementPostArgs& args, int n);
  void StoreLineRow(const KXRetirementPostArgs& args, int n, long transType,
                    CKXDocument_LinePostings& postings);
  CNQCurrency SalesRevenueOf(const std::string& docType, int n, CKXDocument_LinePostings& postings);
  void RetirementResultOf(int n, CKXDocument_LinePostings& postings, CNQCurrency& revenue,
                          CNQCurrency& expense);
  // 0, or the failed value forecast of a part retired before later postings (nothing stored).
  HRESULT StoreAreaItems(const KXRetirementPostArgs& args, int n, long transType,
                         const CNQCurrency& salesRevenue, const CNQCurrency& revenue,
                         const CNQCurrency& expense);

  std::unique_ptr<CKXDeprAreas> depr_areas_;
  std::unique_ptr<CKXDeprTypes> depr_types_;
  std::unique_ptr<CKXFixedAssetCalculatorExtended> calculator_;
  std::string loaded_trns_id_;
  CNQDateTime document_date_;
  int shown_errors_ = 0;
};
