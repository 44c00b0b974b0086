// The header of a retirement: a sale with or without a customer or a scrapping, each also for
// low-value assets, of whole assets or parts of them. It checks the document, stores header,
// lines and per-area line items, retires the assets, recalculates their depreciation and then
// posts one journal entry that also reverses depreciation of the retirement year, all in one
// transaction.
#pragma once

#include <memory>
#include <string>

#include "addon/documents/retirement_lines.h"
#include "addon/documents/typed_document.h"

// The SELECT of the retirement documents' choose list in the server type's dialect, with the
// three column captions and the condition (already SQL) on the header.
std::string KXRetirementDocumentListSql(int serverType, const std::string& docNumCaption,
                                        const std::string& dateCaption,
                                        const std::string& descCaption,
                                        const std::string& condition);

class CKXRetirement : public TKXDocument<CKXRetirement_Lines, kxDocRetirement> {
 public:
  CKXRetirement(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  ~CKXRetirement() override;

  HRESULT Add() override;
  HRESULT Validate() override;
  HRESULT FillFromContainer() override;
  HRESULT CalculateSalTaxLineValues(const std::string& taxCode, const CNQCurrency& net,
                                    TKXMapSalesTaxLineValues& taxLines) override;
  HRESULT LogGLDocument(QELtvbsCOM::IJournalEntry& journalEntry) override;

  // "BP", "NC", "SC", "GC", "GN" or "GS".
  void SetDocType(const std::string& docType);
  const std::string& GetDocType() const { return doc_type_; }
  bool IsSaleWithCustomer() const { return doc_type_ == "BP"; }
  bool IsSaleWithoutCustomer() const { return doc_type_ == "NC"; }
  bool IsScrapping() const { return doc_type_ == "SC"; }
  bool IsLVASaleWithCustomer() const { return doc_type_ == "GC"; }
  bool IsLVASaleWithoutCustomer() const { return doc_type_ == "GN"; }
  bool IsLVAScrapping() const { return doc_type_ == "GS"; }

  // 1 when the document has a customer and the host does not know the code, else 0; a failed
  // read is its code after its message.
  HRESULT CheckCardCode(const std::string& code);
  std::string GetCardCode() const;
  std::string GetCardName() const;

  // The SQL of a choose list: kind 1 assets, 2 customers, 3 revenue accounts, 4 documents.
  // The search text is turned into a LIKE pattern and written back.
  HRESULT CreateObjectSQL(int kind, long item, std::string& searchText, std::string& sql);

  CKXRetirement_Lines& RetirementLines() const { return Lines(); }

 private:
  void ClearOwn() override { SetDocType("BP"); }
  bool HasCustomer() const { return IsSaleWithCustomer() || IsLVASaleWithCustomer(); }
  bool IsLowValueDocument() const;
  std::string TransTypeOfDocType() const;
  HRESULT ValidateHeader();
  HRESULT ValidateLineHeaders();
  bool DeterminationLacksRevenueAccount(const std::string& acctDetn);
  HRESULT ValidateLines();
  HRESULT FillFirstPostings(int bpType, const HmxUtilities::CboFisYear& hostYear,
                            CKXDocument_LinePostings& postings, long messageId,
                            const std::string& messageText);
  std::string ChooseListCondition(long item, const std::string& pattern) const;
  // 1 with a customer, 2 without.
  int BPType() const { return HasCustomer() ? 1 : 2; }
  // The posting steps.
  HRESULT Prepare(KXPostingStep& step) override;
  void StoreHeader(long periodNumber) override;
  HRESULT PostLines(KXPostingStep& step) override;
  HRESULT UpdateDepreciation(const HmxUtilities::CboFisYear& fiscalYear) override;
  bool ChecksStoredValues() const override { return true; }
  bool PostsEntryLast() const override { return true; }
  HRESULT FillEntryPostings(KXPostingStep& step) override;
  bool AddsEntry(const CKXDocument_LinePostings& postings) const override;
  void CompleteStored(CKXDocument_LinePostings* entryPostings) override;
  // Writes the journal entry number into the stored header row.
  void StoreGLDocNum();
  std::string DocTypeFromTransType(const std::string& transType, long offsetType) const;
  std::string doc_type_;
};
