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
  // The SQL of one of the credit-memo form's selection lists (1 assets, 2 vendors, 3 G/L
  // accounts, 4 documents with credit-memo lines); 0, or E_INVALIDARG for another list or item.
  HRESULT CreateObjectSQL(long listKind, long searchItem, const std::string& searchText,
                          std::string& sql);
  // The statement of the documents with credit-memo lines in the form of a server type; the
  // captions become quoted aliases, the condition follows "@KX_ODOC.".
  static std::string DocumentListSQL(int serverType, const std::string& number,
                                     const std::string& date, const std::string& description,
                                     const std::string& condition);

 protected:
  HRESULT ValidateQuantities() override;
  HRESULT FillPostings(CKXDocument_LinePostings& postings) override;
  HRESULT PostDocumentLines(const KXPostLinesArgs& args, CKXDocument_LinePostings& postings,
                            long& errorId, std::string& errorText) override;

 private:
  HRESULT ValidateValues();
  bool ChecksStoredValues() const override { return true; }
};
