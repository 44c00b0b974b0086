// The lines of a transfer between assets: each moves the values of a source asset (all of
// them, or a share given by a quantity or an amount) to a receiving asset on the first day of
// the fiscal year of the document date. The lines find both assets' accounts, compute the
// source's values, check the document, build the journal entry's postings between the two
// account determinations, store the line rows and line items, set up a receiving asset that
// has no postings yet from the source's parameters, and undo that on cancellation.
#pragma once

#include <memory>
#include <string>

#include "addon/documents/document_line_postings.h"
#include "addon/documents/document_lines.h"
#include "addon/hostdata/host_posting_periods.h"

namespace HmxUtilities {
class CboFisYear;
}
class CKXAccountDetermination;
class CKXDeprAreas;
class CKXDocument_LinePostings;
class CKXFixedAssetCalculatorExtended;
class CLogScope;
class KXCDTN_Array;

class CKXTransferPostings_Line : public CKXDocument_Line {
 public:
  CKXTransferPostings_Line(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                           const std::shared_ptr<QELtvuiCOM::IApplication>& application);
  ~CKXTransferPostings_Line() override;

  // The base line's clear; no receiving asset, amounts 0, whole transfer.
  void Clear();
  // No receiving asset, no partial amount or quantity, whole transfer.
  void ClearReceivingAsset();

  const std::string& GetNewAsset() const { return new_asset_; }
  void SetNewAsset(const std::string& value) { new_asset_ = value; }
  const std::string& GetNewAssetName() const { return new_asset_name_; }
  void SetNewAssetName(const std::string& value) { new_asset_name_ = value; }
  const CNQCurrency& GetAmount() const { return amount_; }
  void SetAmount(const CNQCurrency& value) { amount_ = value; }
  const CNQCurrency& GetPartOrdDepr() const { return part_ord_depr_; }
  void SetPartOrdDepr(const CNQCurrency& value) { part_ord_depr_ = value; }
  const CNQCurrency& GetPartUnpDepr() const { return part_unp_depr_; }
  void SetPartUnpDepr(const CNQCurrency& value) { part_unp_depr_ = value; }
  const CNQCurrency& GetPartSpecDepr() const { return part_spec_depr_; }
  void SetPartSpecDepr(const CNQCurrency& value) { part_spec_depr_ = value; }
  const std::string& GetNewBalanceAcct() const { return new_balance_acct_; }
  void SetNewBalanceAcct(const std::string& value) { new_balance_acct_ = value; }
  // The account determination of the receiving asset's class.
  const std::string& GetNewAcctDetn() const { return new_acct_detn_; }
  void SetNewAcctDetn(const std::string& value) { new_acct_detn_ = value; }
  bool IsPartial() const { return partial_; }
  void SetPartial(bool value) { partial_ = value; }
  bool IsDirectDp() const { return direct_dp_; }
  void SetDirectDp(bool value) { direct_dp_ = value; }
  const std::string& GetSrcOrdAcct() const { return src_ord_acct_; }
  void SetSrcOrdAcct(const std::string& value) { src_ord_acct_ = value; }
  const std::string& GetNewOrdAcct() const { return new_ord_acct_; }
  void SetNewOrdAcct(const std::string& value) { new_ord_acct_ = value; }
  const std::string& GetSrcUnpAcct() const { return src_unp_acct_; }
  void SetSrcUnpAcct(const std::string& value) { src_unp_acct_ = value; }
  const std::string& GetNewUnpAcct() const { return new_unp_acct_; }
  void SetNewUnpAcct(const std::string& value) { new_unp_acct_ = value; }
  const std::string& GetSrcSpAcct() const { return src_sp_acct_; }
  void SetSrcSpAcct(const std::string& value) { src_sp_acct_ = value; }
  const std::string& GetNewSpAcct() const { return new_sp_acct_; }
  void SetNewSpAcct(const std::string& value) { new_sp_acct_ = value; }
  const CNQCurrency& GetPercentage() const { return percentage_; }
  void SetPercentage(const CNQCurrency& value) { percentage_ = value; }
  const CNQCurrency& GetAPC() const { return apc_; }
  void SetAPC(const CNQCurrency& value) { apc_ = value; }
  const CNQCurrency& GetQtyAtTransfer() const { return qty_at_transfer_; }
  void SetQtyAtTransfer(const CNQCurrency& value) { qty_at_transfer_ = value; }
  const CNQCurrency& GetOrdDepr() const { return ord_depr_; }
  void SetOrdDepr(const CNQCurrency& value) { ord_depr_ = value; }
  const CNQCurrency& GetUnpDepr() const { return unp_depr_; }
  void SetUnpDepr(const CNQCurrency& value) { unp_depr_ = value; }
  const CNQCurrency& GetSpecDepr() const { return spec_depr_; }
  void SetSpecDepr(const CNQCurrency& value) { spec_depr_ = value; }

  // The share of a partial transfer as the ratio it was computed from (moved quantity to the
  // whole quantity, or moved amount to the APC), so that every area's share is computed with
  // one multiplication and one division and rounded to the cent once. Without a ratio the
  // percentage serves.
  void SetShare(const CNQCurrency& part, const CNQCurrency& whole);
  CNQCurrency ShareOf(const CNQCurrency& value) const;
  // The shares of an area's APC and accumulated depreciation (KXAssetShare::ValuesOfPart).
  KXAssetPartValues SharesOf(const CNQCurrency& apc, const CNQCurrency& ordinary,
                             const CNQCurrency& unplanned, const CNQCurrency& special) const;

 private:
  std::string new_asset_;
  std::string new_asset_name_;
  CNQCurrency amount_;
  CNQCurrency part_ord_depr_;
  CNQCurrency part_unp_depr_;
  CNQCurrency part_spec_depr_;
  std::string new_balance_acct_;
  std::string new_acct_detn_;
  bool partial_ = false;
  bool direct_dp_ = false;
  std::string src_ord_acct_;
  std::string new_ord_acct_;
  std::string src_unp_acct_;
  std::string new_unp_acct_;
  std::string src_sp_acct_;
  std::string new_sp_acct_;
  CNQCurrency percentage_;
  CNQCurrency apc_;
  CNQCurrency qty_at_transfer_;
  CNQCurrency ord_depr_;
  CNQCurrency unp_depr_;
  CNQCurrency spec_depr_;
  KXAssetShare share_;
};

// The source's values in one area at the transfer.
struct KXTransferValues {
  CNQCurrency nbv;
  CNQCurrency apc;
  CNQCurrency ordDepr;
  CNQCurrency unpDepr;
  CNQCurrency specDepr;
  CNQCurrency quantity;
};

// What PostLines needs of the header.
struct KXTransferPostArgs {
  std::string docNum;
  std::string offsetType;
  CNQDateTime documentDate;
  std::string fisYear;
  long periodNumber = -1;
  const HmxUtilities::CboFisYear* fiscalYear = nullptr;
};

class CKXTransferPostings_Lines : public CKXDocument_Lines {
 public:
  CKXTransferPostings_Lines(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                            const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                            CKXBoFixedAssets* fixedAssets, long transType);
  ~CKXTransferPostings_Lines() override;

  HRESULT Validate(const CNQDateTime& documentDate, bool flag, const std::string& text) override;
  // The source asset of the current line: 0; 1 when cleared or refused; else the load's code.
  HRESULT TakeCode(const std::string& code) override;
  HRESULT SetTax(const std::string& taxCode) override;
  void Log() override;
  int Add() override;
  HRESULT AddLines(const std::string& docNum) override;
  HRESULT UpdateMasterDataAfterCancel(const std::string& asstNum) override;
  int GetPostingCompatibility(const CKXTransactionLineItemCntr& lineItem) override;
  std::string GetReceivingAsset() const override { return GetNewAsset(); }
  // A cancelled whole transfer made its source active again, and a cancelled transfer that set
  // up its receiving asset took that asset's acquisition: such a document is not reinstated.
  HRESULT CheckReinstatement(const std::string& docNum) override;

  // The receiving asset of the current line: 0; 1 when cleared; else the load's code.
  HRESULT SetCodeO(const std::string& code);
  HRESULT InitializeFiscalPeriod(const CNQDateTime& date);
  const HmxUtilities::CboOFPR& GetFiscalPeriod() const { return *fiscal_period_; }
  // The transfer date: the first day of the fiscal year, whatever the date.
  CNQDateTime DeterminateTransferDate(CNQDateTime& transferDate, const CNQDateTime& date,
                                      const HmxUtilities::CboFisYear& fiscalYear) const;
  // The source's values at the transfer date in the area that posts to the ledger: 0; 1 when
  // its APC is 0. Throws E_FAIL when the source has no parameters for that area.
  HRESULT Calculate(const CNQDateTime& documentDate, const std::string& fisYear);
  // Calculate as the user asks for it (a partial line's share needs the source's values): a
  // host or persistence error raised meanwhile is the result with its message
  // (KXReportDataErrors).
  HRESULT CalculateSource(const CNQDateTime& documentDate, const std::string& fisYear);
  HRESULT GetCalculatedValues(long areaId, const std::string& fisYear,
                              const CNQDateTime& transferDate, const CNQDateTime& documentDate,
                              KXTransferValues& values);
  // What a transfer moves of a source whose values the calculator computed at the transfer
  // date: its values at the year's start with the year's transfers; the quantity and net book
  // value at the key date. The entry and the line items both move these.
  static KXTransferValues ValuesAtTransfer(const CKXFixedAssetCalculatorExtended& calculator);
  // Turns a partial quantity or amount into the share of the current line: 0, or 1 with the
  // last error set.
  HRESULT CalculatePartialTransfer(CNQCurrency& quantity, CNQCurrency& amount, CNQCurrency& ordDepr,
                                   CNQCurrency& unpDepr, CNQCurrency& specDepr);
  // 0 when every area of the receiving asset is an area of the source, else 1.
  HRESULT CheckDprArea();
  // Amount and quantity of a partial line, neither below zero.
  std::vector<KXTypedLineValue> TypedValues() const override;
  // An amount or quantity on a whole line (21707).
  long OtherTypedValueRefusal(std::string& text) override;

  // Posting (see transfer_postings.cpp).
  HRESULT FillGLDocumentLines(CKXDocument_LinePostings& postings);
  HRESULT PostLines(const KXTransferPostArgs& args, CKXDocument_LinePostings& postings,
                    long& messageId, std::string& messageText);
  HRESULT UpdateMasterData(const std::string& newAsset, const CNQDateTime& transferDate,
                           const HmxUtilities::CboFisYear& fiscalYear);
  HRESULT DoYearChangeSingle(const HmxUtilities::CboFisYear& fiscalYear);
  HRESULT UpdateDepreciationReceiving(const HmxUtilities::CboFisYear& fiscalYear) override;
  bool TargetHasPostings(int index, std::string& newAsset);

  // The current line.
  CKXTransferPostings_Line& CurrentTransferLine() const;
  const std::string& GetNewAsset() const { return CurrentTransferLine().GetNewAsset(); }
  const std::string& GetNewAssetName() const { return CurrentTransferLine().GetNewAssetName(); }
  const CNQCurrency& GetSpecDepr() const { return CurrentTransferLine().GetSpecDepr(); }
  bool IsPartial() const { return CurrentTransferLine().IsPartial(); }
  void SetPartial(bool value) { CurrentTransferLine().SetPartial(value); }
  const CNQCurrency& GetAmount() const { return CurrentTransferLine().GetAmount(); }
  void SetAmount(const CNQCurrency& value) { CurrentTransferLine().SetAmount(value); }
  void SetPartOrdDepr(const CNQCurrency& value) { CurrentTransferLine().SetPartOrdDepr(value); }
  void SetPartUnpDepr(const CNQCurrency& value) { CurrentTransferLine().SetPartUnpDepr(value); }
  void SetPartSpecDepr(const CNQCurrency& value) { CurrentTransferLine().SetPartSpecDepr(value); }
  long GetTransType() const { return trans_type_; }

 private:
  // Transfer lines (see transfer_postings.cpp).
  CKXTransferPostings_Line& LineAt(int index) const;
  void AddLinePostings(int index, CKXDocument_LinePostings& postings);
  HRESULT UpdateLineMasterData(int index, const KXTransferPostArgs& args, long& messageId,
                               std::string& messageText);
  void StoreLine(int index, const KXTransferPostArgs& args);
  HRESULT StoreLineItems(int index, const KXTransferPostArgs& args);
  HRESULT SetUpParameters(const std::string& newAsset, const CNQDateTime& transferDate,
                          const std::string& sourceAsset);
  bool WasSetUpByTransfer(const std::string& newAsset, const std::string& docNum);

  // Validation and values.
  // The accounts of the asset class (of the item code): S_OK, else 1 with the line refused.
  HRESULT FindAccounts(const std::string& itemCode, KXCDTN_Array& row);
  // The line's copies of the source's (receiving asset's) class accounts.
  static void SetSourceAccounts(CKXTransferPostings_Line& line, const KXCDTN_Array& row);
  static void SetReceivingAccounts(CKXTransferPostings_Line& line, const KXCDTN_Array& row);
  std::vector<std::string> LineAccounts() const override;
  HRESULT TakeLineAccounts() override;
  HRESULT ValidateLine(int index, const CNQDateTime& documentDate);
  HRESULT ValidateAccounts(int index);
  HRESULT ValidateDates(int index, const CNQDateTime& documentDate);
  // Refuses (1, 21196) the line of an asset first valued on `bought`, in the transfer's year,
  // naming the next year's first day.
  HRESULT RefuseBoughtInTheYear(const std::string& asset, const CNQDateTime& bought,
                                const HmxUtilities::CboFisYear& year);
  // True when the current line's source has special depreciation at the transfer date in the
  // area that posts to the ledger. Throws the calculation's failure.
  bool HasSpecialDepreciationAtTransfer(const CNQDateTime& documentDate);
  CKXFixedAssetCalculatorExtended& CalculatorFor(const std::string& asset);
  HRESULT TakeCodeO(const std::string& code, const CLogScope& scope);
  bool IsReceivingAsset(const std::string& asset) const;

  long trans_type_;
  std::unique_ptr<HmxUtilities::CboOFPR> fiscal_period_;
  std::unique_ptr<CKXFixedAssetCalculatorExtended> calculator_;
  std::unique_ptr<CKXDeprAreas> depr_areas_;
};
