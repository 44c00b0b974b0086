// The header of a transfer between assets: checks the document, computes the sources'
// values, posts the journal entry between the source's and the receiving asset's accounts
// (when they differ) and stores the document, the assets' changes and their recalculated
// depreciation in one transaction.
#pragma once

#include <memory>
#include <string>

#include "addon/documents/transfer_lines.h"
#include "addon/documents/typed_document.h"

class CKXTransferPostings : public TKXDocument<CKXTransferPostings_Lines, kxDocTransfer> {
 public:
  CKXTransferPostings(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                      const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  ~CKXTransferPostings() override;

  // 0 on success; otherwise the failure's code after its status-bar error.
  HRESULT Add() override;
  // 0 when the document can be posted; 1 after a status-bar error; else the failing step's code.
  HRESULT Validate() override;
  HRESULT FillFromContainer() override;
  HRESULT LogGLDocument(QELtvbsCOM::IJournalEntry& journalEntry) override;

  // The SQL of the form's choose lists: kind 1 assets, 4 transfer documents. The filter text
  // is edited in place ("*" wildcard, "+" one character).
  HRESULT CreateObjectSQL(int listKind, int itemNumber, std::string& filter, std::string& sql);
  // Computes every line that has a source; throws the first failing line's result.
  HRESULT CalculateAllLines(const CNQDateTime& documentDate,
                            const HmxUtilities::CboFisYear& fiscalYear);
  // Whether the fiscal year of the document date may take a transfer.
  bool GetFisYearHasYearChange();
  void SetDocType(const std::string& docType) { doc_type_ = docType; }
  const std::string& GetDocType() const { return doc_type_; }

  CKXTransferPostings_Lines& TransferLines() const { return Lines(); }

 private:
  void ClearOwn() override;
  HRESULT Prepare(KXPostingStep& step) override;
  void StoreHeader(long periodNumber) override;
  HRESULT PostLines(KXPostingStep& step) override;
  HRESULT UpdateDepreciation(const HmxUtilities::CboFisYear& fiscalYear) override;
  HRESULT ValidateHeader();
  // 1 after 21712 when the document date is not its fiscal year's first day.
  HRESULT RefuseDateNotYearStart();

  std::string doc_type_;
};
