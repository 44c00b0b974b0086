// The lines of an acquisition: asset lines and G/L account lines, their checks, the G/L
// postings they produce, the stored line rows and per-area line items, and the asset master
// data an acquisition changes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "addon/documents/document_line_postings.h"
#include "addon/documents/document_lines.h"

class CKXAccountDetermination;

class CKXAcquisition_Line : public CKXDocument_Line {
 public:
  CKXAcquisition_Line(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                      const std::shared_ptr<QELtvuiCOM::IApplication>& application);
  ~CKXAcquisition_Line() override;

  const std::string& GetClearingAccount() const { return clearing_account_; }
  void SetClearingAccount(const std::string& value) { clearing_account_ = value; }

 private:
  std::string clearing_account_;
};

// What PostLines needs of the header.
struct KXPostLinesArgs {
  std::string docNum;
  std::string vendorCode;
  std::string vendorName;
  CNQDateTime documentDate;
  std::string fisYear;
  long periodNumber = -1;
  const HmxUtilities::CboFisYear* fiscalYear = nullptr;
  bool glPosting = true;
};

class CKXAcquisition_Lines : public CKXDocument_Lines {
 public:
  CKXAcquisition_Lines(CKXBoFixedAssets* fixedAssets,
                       const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                       const std::shared_ptr<QELtvuiCOM::IApplication>& application);
  ~CKXAcquisition_Lines() override;

  HRESULT Validate(const CNQDateTime& documentDate, bool isClearingDocument,
                   const std::string& fisYear) override;
  HRESULT TakeCode(const std::string& code) override;
  HRESULT SetTax(const std::string& taxCode) override;
  void Log() override;
  int Add() override;
  HRESULT AddLines(const std::string& docNum) override;
  HRESULT UpdateMasterDataAfterCancel(const std::string& asstNum) override;
  // A cancelled first acquisition took the asset's acquisition date and start of depreciation:
  // its document is not reinstated.
  HRESULT CheckReinstatement(const std::string& docNum) override;
  int GetPostingCompatibility(const CKXTransactionLineItemCntr& lineItem) override;

  bool IsFixedAssetLine() const { return GetCurrentLine()->IsFixedAssetLine(); }
  HRESULT FillGLDocumentLines(const std::string& offsetType, const std::string& offsetCode,
                              CKXDocument_LinePostings& postings);
  // Stores the line rows and line items and updates the assets; on a failure of the master
  // data step errorId/errorText name the message to show.
  HRESULT PostLines(const KXPostLinesArgs& args, CKXDocument_LinePostings& postings, long& errorId,
                    std::string& errorText);
  bool IsLowValueAsset(CNQCurrency& upperLimit, CNQCurrency& lowerLimit);
  HRESULT GetTotalAmount(CNQCurrency& quantity, CNQCurrency& apc, const std::string& fisYear,
                         long areaId);
  // Whether the current line's asset was acquired in the area without quantity: it has
  // acquisition items (not cancelled) and none carries a quantity. An asset whose values came
  // otherwise (taken over, transferred in) was not.
  bool AcquiredWithoutQuantity(long areaId);
  // A quantity on an asset acquired without one (18571, with the code and line), as the form.
  long OtherTypedValueRefusal(std::string& text) override;
  // Net price and quantity, neither below zero.
  std::vector<KXTypedLineValue> TypedValues() const override;

  CNQCurrency& GetCashDiscount() { return cash_discount_; }
  CNQCurrency GetDiscountAmount(const CNQCurrency& percent) const;
  CNQCurrency GetDiscountPercent(const CNQCurrency& amount) const;
  const std::string& GetDiscountClearingAccount() const { return discount_clearing_account_; }

 protected:
  CKXAcquisition_Line& CurrentAcqLine() const;
  bool AccountExists(const std::string& account) const;
  void ShowError(long id, const std::string& text) const;
  // Loads the asset, refuses a duplicate or a class without an account determination (1),
  // takes the class's accounts; `duplicateMessage` is the message id of a duplicate line.
  HRESULT SetAssetCode(const std::string& code, long duplicateMessage, const char* scopeName);
  HRESULT CheckLowValue(const std::string& fisYear, int n);
  std::vector<std::string> LineAccounts() const override;
  HRESULT TakeLineAccounts() override;

  HRESULT ValidateTaxAndClearing(bool isClearingDocument, int n);
  // Appends a new line in the current line's currency (or the local one) unless a line
  // without code exists; the new index or -1.
  int AppendEmptyLine(std::unique_ptr<CKXDocument_Line> line);
  // The offset, asset and tax postings of line i; the asset posting is on `assetSide` (0
  // debit, 1 credit), the offset on the other side.
  void AddLinePostings(int i, bool isBP, const std::string& offsetCode, int assetSide,
                       CKXDocument_LinePostings& postings) const;
  // The @KX_ODOC2 row of the current line: amounts are document-currency debit and credit,
  // local debit and credit, system debit and credit.
  void StoreLine(const KXPostLinesArgs& args, int n, long transType, const CNQCurrency amounts[6],
                 const CNQCurrency& quantity);
  // One @KX_ODOC3 item per area of the asset's parameters; each is first shown to `check`,
  // whose failure stops the walk.
  HRESULT StoreLineItems(const KXPostLinesArgs& args, int n, long transType, const CNQCurrency& apc,
                         const CNQCurrency& quantity,
                         const std::function<HRESULT(const CKXTransactionLineItemCntr&)>& check);

 private:
  HRESULT ValidateAssetLine(const CNQDateTime& documentDate, const std::string& fisYear, int n,
                            bool accountExists);
  // A first acquisition sets the start of depreciation in every area from the area's type:
  // 0 when each type gives one for the document date, else 1 after 21168.
  HRESULT CheckDepreciationStart(const CNQDateTime& documentDate);
  long PostingType(const CKXDocument_Line& line);
  // The loaded asset's class's accounts for the ledger's area into the current line; 1 after
  // the refusal when the class names none.
  HRESULT TakeClassAccounts();
  HRESULT UpdateMasterData(long transType, const KXPostLinesArgs& args);

  CNQCurrency cash_discount_;
  std::string discount_clearing_account_;
};
