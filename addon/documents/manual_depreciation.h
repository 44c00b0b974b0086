// The header of a manual depreciation: an ordinary ("PL"), unplanned ("UP") or special (the id
// of a special depreciation type) depreciation amount on one or more assets, checked, posted as
// one journal entry and stored with the recalculated depreciation in one transaction.
#pragma once

#include <memory>
#include <string>

#include "addon/documents/manual_depreciation_lines.h"
#include "addon/documents/typed_document.h"

class CKXManDepreciation
    : public TKXDocument<CKXManDepreciation_Lines, kxDocManualDepreciation> {
 public:
  CKXManDepreciation(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                     const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  ~CKXManDepreciation() override;

  HRESULT Add() override;
  HRESULT Validate() override;
  HRESULT FillFromContainer() override;
  HRESULT LogGLDocument(QELtvbsCOM::IJournalEntry& journalEntry) override;

  // Keeps the type, hands a special depreciation type's flags to the lines and brings the
  // lines' kind and accounts in line with it.
  void SetDocType(const std::string& docType);
  const std::string& GetDocType() const { return doc_type_; }
  // The SQL of the form's choose lists: kind 1 assets, 4 manual depreciation documents. The
  // filter text is edited in place ("*" wildcard, "+" one character).
  HRESULT CreateObjectSQL(int listKind, int itemNumber, std::string& filter, std::string& sql);

  CKXManDepreciation_Lines& ManLines() const { return Lines(); }

 private:
  void ClearOwn() override { doc_type_ = "PL"; }
  HRESULT Prepare(KXPostingStep& step) override;
  void StoreHeader(long periodNumber) override;
  HRESULT PostLines(KXPostingStep& step) override;
  HRESULT UpdateDepreciation(const HmxUtilities::CboFisYear& fiscalYear) override;
  bool ChecksStoredValues() const override { return true; }
  HRESULT ValidateHeader();

  std::string doc_type_;
};
