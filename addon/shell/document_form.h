// CKXDocumentForm: the frame of the document forms that post through an acquisition-style
// document (the acquisition and the credit memo). Every entry is copied into the document at
// once and the form is refilled from it; the document validates, numbers and posts. The form
// classes give their item numbers (KXDocumentFormItems), the document and what differs.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "framework/addon_form.h"

class CKXAcquisition;
class CKXDocument_Lines;
class CNQCurrency;

// The numbers of a document form's items and columns, and the string ids it uses; -1 where the
// form has no such item.
struct KXDocumentFormItems {
  long matrix, seq, itemType, code, name, price, tax, taxAmount, remark, quantity;
  long bpType, bpCode, bpName, bpLink, chooseButton, desc, ref, journal, totalNet, totalTax,
      total, docNo, docDate, postDate, period, currency, discountPercent, discountAmount;
  // Captions of the lists: assets, vendors, G/L accounts, documents.
  long listAssets, listVendors, listAccounts, listDocuments;
  long successMessage;
  // The form code and its XML resource.
  const char* formCode;
  long formResource;
};

class CKXDocumentForm : public CNQAddOnForm {
 public:
  CKXDocumentForm(CNQAddOn* addOn, std::string className, const KXDocumentFormItems& items);
  ~CKXDocumentForm() override;

  long InitFormResource() override;
  long put_Key(const std::string& key) override;
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) override;
  long OnInitForm() override;
  long OnCreateForm(CNQAddOnXMLForm* pXMLForm) override;

  long FillForm(long item, long row);
  long SwitchFormMode(long mode);
  long OnChooseFromList(long item, long row, bool fromKey, const std::string* text);
  long OnLinkedButtonPressed(bool* BubbleEvent, long column, long row);
  long OnValidateEditText(long item, long row);
  long OnValidateComboBox(long item, long row);
  long OnBPTypeChange();
  std::string StringFromMoney(const CNQCurrency& amount, int precision) const;
  // "1" with vendor, "2" against a clearing account.
  std::string GetBPTypeValue() const;

  CKXAcquisition* Document() const { return document_.get(); }
  const KXDocumentFormItems& Items() const { return items_; }
  bool IsGuardSet() const { return guard_; }

 protected:
  // The form's own document.
  virtual std::unique_ptr<CKXAcquisition> MakeDocument() = 0;
  // A typed quantity of the current line at `row`: 0 accepts it (already stored when
  // `stored`), E_FAIL refuses it.
  virtual long CheckQuantity(const CNQCurrency& quantity, long row, bool& stored) = 0;
  // The SQL of a selection list (the document's own list query).
  virtual long ListSQL(long kind, long item, const std::string& text, std::string& sql);
  // After a successful cancellation.
  virtual void AfterCancel() {}
  // Whether the asset list offers New and Copy.
  virtual bool AssetListButtons() const { return false; }
  // Whether the code column's link arrow is handled before the host acts.
  virtual bool LinkBeforeHost() const { return false; }
  // Whether the current line holds an asset.
  virtual bool IsAssetLine() const { return true; }
  // The acquisition's cash discount and item type; nothing in other forms.
  virtual void FillExtraHeader() {}
  virtual long ValidateExtraEdit(long, long) { return 0; }

  // The placeholder map: OK and Cancel, the form's entries, the paging and row menus and the
  // closing entry.
  template <std::size_t N>
  void AppendXMLMap(const XMLMAP (&entries)[N]) {
    AppendFrameEntries(true);
    for (const XMLMAP& entry : entries) m_XMLMap.push_back(entry);
    AppendFrameEntries(false);
  }
  CKXDocument_Lines& Lines() const;
  std::string FieldText(long item, long row) const;
  // A typed amount in the company's format; false when the text is no amount.
  bool ParseAmount(const std::string& text, CNQCurrency& amount) const;
  void Put(long item, const std::string& value) const;
  std::string Scope(const char* operation) const { return class_name_ + "::" + operation; }

 private:
  void AppendFrameEntries(bool first);
  long OnOkButton(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent);
  long DispatchItemEvent(const QELtvuiCOM::IItemEvent& pVal, long item, long column,
                         bool* BubbleEvent);
  long DispatchMatrixEvent(const QELtvuiCOM::IItemEvent& pVal, long column, bool* BubbleEvent);
  void CurrCOAddValidValues();
  void TaxCOAddValidValues();
  void FillHeader();
  void FillTitle();
  void FillMatrix();
  std::string DisplayedCode() const;
  long ValidateDate(long item, const std::string& text);
  void RecomputeLineTaxes();
  long ValidatePrice(const std::string& text, long row);
  long ValidateQuantity(const std::string& text, long row);
  long ListKind(long item, long& caption) const;
  long CurrentMode() const;

  std::string class_name_;
  KXDocumentFormItems items_;
  std::unique_ptr<CKXAcquisition> document_;
  long target_item_ = -1;
  long target_row_ = -1;
  bool cancelled_ = false;
  bool guard_ = false;
  std::string initial_title_;
};
