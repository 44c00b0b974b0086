// The header of an asset credit memo: a reduction of the acquisition cost of assets, with a
// vendor or against a G/L clearing account, posted and stored like an acquisition.
#pragma once

#include <memory>
#include <string>

#include "addon/documents/acquisition.h"
#include "addon/documents/credit_memo_lines.h"

class CKXCreditMemo : public CKXAcquisition {
 public:
  CKXCreditMemo(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  ~CKXCreditMemo() override;

  HRESULT Add() override;
  HRESULT Validate() override;
  CKXCreditMemo_Lines& CreditMemoLines() const;

 protected:
  HRESULT ValidateQuantities() override;
  HRESULT FillPostings(CKXDocument_LinePostings& postings) override;
  HRESULT PostDocumentLines(const KXPostLinesArgs& args, CKXDocument_LinePostings& postings,
                            long& errorId, std::string& errorText) override;

 private:
  HRESULT ValidateValues();
};
