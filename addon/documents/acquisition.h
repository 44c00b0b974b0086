// The header of an asset acquisition: from a vendor or against a G/L clearing account; checks
// the document, posts it as one journal entry, stores header, lines and line items, updates
// the assets and recalculates their depreciation, all in one transaction.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "addon/assets/asset_documents.h"
#include "addon/documents/acquisition_lines.h"
#include "addon/documents/typed_document.h"
#include "host/data/fwd.h"

class CKXAcquisition : public TKXDocument<CKXAcquisition_Lines, kxDocAcquisition> {
 public:
  CKXAcquisition(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                 const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  ~CKXAcquisition() override;

  HRESULT Add() override;
  HRESULT Validate() override;
  HRESULT FillFromContainer() override;
  HRESULT CalculateSalTaxLineValues(const std::string& taxCode, const CNQCurrency& net,
                                    TKXMapSalesTaxLineValues& taxLines) override;
  HRESULT LogGLDocument(QELtvbsCOM::IJournalEntry& journalEntry) override;

  // "1": with vendor ("BP"); anything else: against a clearing account ("CA").
  void SetDocType(const std::string& docType);
  bool IsBPDocument() const { return offset_type_ == "BP"; }
  const std::string& GetOffsetType() const { return offset_type_; }
  // 0 found, 1 not (a code of no vendor: the checks name it, 21105); a failed read is its code
  // after its message.
  HRESULT LoadVendor(const std::string& code);
  std::string GetVendorCode() const;
  std::string GetVendorName() const;
  CKXAcquisition_Lines& AcquisitionLines() const { return Lines(); }
  // The SQL of one of the form's selection lists (1 assets, 2 vendors, 3 G/L accounts, 4
  // acquisitions) whose column of the form item `searchItem` is like the search text; 0, or
  // E_INVALIDARG for another list or item.
  HRESULT CreateObjectSQL(long listKind, long searchItem, const std::string& searchText,
                          std::string& sql);
  // After a cancellation: offers to deactivate the assets of the lines whose acquisition cost
  // at the end of the document's fiscal year is zero; 0, or the failure of an asset update.
  HRESULT DeactivateAfterCancel();

 protected:
  CKXAcquisition(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                 const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                 const std::string& transType, const LinesMaker& makeLines, long docType);
  // The checks of a purchase document in their order: header (with the document's messages),
  // posting period and texts, exchange rate, quantities, vendor, then the lines in the year
  // given.
  HRESULT ValidatePurchase(long dateMessage, long yearMessage, long partnerMessage,
                           const std::string& linesFisYear);
  HRESULT ValidateHeader(long dateMessage, long yearMessage, long partnerMessage);
  HRESULT ValidateExchangeRate();
  HRESULT ValidateVendor();
  virtual HRESULT ValidateQuantities();
  virtual HRESULT FillPostings(CKXDocument_LinePostings& postings);
  virtual HRESULT PostDocumentLines(const KXPostLinesArgs& args, CKXDocument_LinePostings& postings,
                                    long& errorId, std::string& errorText);
  // The form's captions of the columns of the lists of assets, vendors and G/L accounts.
  struct ListCaptions {
    long asset, assetName, vendor, vendorName, account, accountName;
  };
  // "<field> like '<pattern>'": the search text with "+" as "_", "*" as "%" and a closing "%"
  // added, its apostrophes doubled; the field in double quotes on server type 5.
  std::string SearchCondition(const std::string& field, const std::string& searchText) const;
  // The vendor's column searched for the form's vendor code (true) or name (false) item.
  std::string VendorField(bool code) const;
  // Lists 1 to 3 over the condition; false for another list.
  bool MasterDataListSQL(long listKind, const ListCaptions& captions, bool segmentedCodes,
                         const std::string& condition, std::string& sql) const;

 private:
  void ClearOwn() override;
  void Construct(long docType);
  // Whether line `index` holds an asset whose cost at the end of the year is zero in the area;
  // the asset is then loaded into the document's fixed-asset object.
  bool LineAssetWithoutCost(int index, long area, const HmxUtilities::CboFisYear& year);
  // The posting steps.
  HRESULT Prepare(KXPostingStep& step) override;
  void StoreHeader(long periodNumber) override;
  HRESULT PostLines(KXPostingStep& step) override;
  HRESULT UpdateDepreciation(const HmxUtilities::CboFisYear& fiscalYear) override;

  long doc_type_ = kxDocAcquisition;
  std::string offset_type_;
  std::shared_ptr<QELtvbsCOM::IChartOfAccounts> chart_of_accounts_;
  bool account_found_ = false;
  // The code LoadVendor found no vendor of, until a vendor is loaded.
  std::string refused_vendor_;
};
