// The lines of a credit memo: asset lines only, postings mirrored to the acquisition's, stored
// amounts and quantities negative, the asset master record unchanged, and an amount or
// quantity that may not exceed what the asset holds.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "addon/documents/acquisition_lines.h"

class CKXCreditMemo_Line : public CKXAcquisition_Line {
 public:
  using CKXAcquisition_Line::CKXAcquisition_Line;
  ~CKXCreditMemo_Line() override;

  const CNQCurrency& GetAssetQuantity() const { return asset_quantity_; }
  void SetAssetQuantity(const CNQCurrency& value) { asset_quantity_ = value; }

 private:
  CNQCurrency asset_quantity_;
};

class CKXCreditMemo_Lines : public CKXAcquisition_Lines {
 public:
  using CKXAcquisition_Lines::CKXAcquisition_Lines;
  ~CKXCreditMemo_Lines() override;

  HRESULT Validate(const CNQDateTime& documentDate, bool isClearingDocument,
                   const std::string& ignored) override;
  HRESULT TakeCode(const std::string& code) override;
  int Add() override;
  HRESULT UpdateMasterDataAfterCancel(const std::string& asstNum) override;
  int GetPostingCompatibility(const CKXTransactionLineItemCntr& lineItem) override;
  // A credit memo's quantity is measured against the asset's (CheckValues), not against how
  // it was first acquired: nothing more than the typed values' own rule.
  long OtherTypedValueRefusal(std::string&) override { return 0; }

  static bool IsFixedAssetLine() { return true; }
  HRESULT FillGLDocumentLines(const std::string& offsetType, const std::string& offsetCode,
                              CKXDocument_LinePostings& postings);
  HRESULT PostLines(const KXPostLinesArgs& args, CKXDocument_LinePostings& postings);
  // 0 or positive when the current line fits the asset's values in every area at the end of
  // the posting period of the date, and leaves its cost and quantity no less than zero at the
  // end of each later period of the year (a later posting may have taken them); E_FAIL when
  // not; kxNoAreaComputed when no area could be computed.
  HRESULT CheckValues(const CNQDateTime& documentDate, const std::string& fisYear);
  // The asset's quantity of the current line at the document date in the G/L area. A
  // computation that failed on a read of the company is raised with the company's last error
  // as its text.
  HRESULT Calculate(const CNQDateTime& documentDate, const std::string& fisYear);
  int CompareWithAssetQuantity(const CNQCurrency& quantity) const;
  // Net price and quantity, neither below zero.
  std::vector<KXTypedLineValue> TypedValues() const override;

  static constexpr HRESULT kxNoAreaComputed = static_cast<HRESULT>(0x80070490);

 private:
  // The current line's net amount in local currency: a foreign amount at the rate of the
  // posting date, rounded to the cent. E_FAIL without a rate.
  HRESULT LocalNetAmount(CNQCurrency& net);
};
