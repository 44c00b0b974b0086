// CKXDocumentForm: the variant of the document frame (document_frame.h) for the documents with
// a partner, a document type and one matrix of lines with tax and quantities (the acquisition,
// the credit memo and the retirement). The form is refilled by FillForm. The form classes
// give their item numbers (KXDocumentFormItems), the document and what differs; the partner
// hooks default to the acquisition's vendor.
#pragma once

#include <memory>
#include <string>

#include "addon/documents/forms/document_frame.h"

class CKXAcquisition;

// The numbers of a document form's items and columns beyond the frame's, and the string ids it
// uses; -1 where the form has no such item.
struct KXDocumentFormItems : KXDocumentFrameItems {
  long itemType, price, tax, taxAmount, quantity;
  long bpType, bpCode, bpName, bpLink, chooseButton, ref, totalNet, totalTax, discountPercent,
      discountAmount;
  // Captions of the vendor and G/L account lists.
  long listVendors, listAccounts;
  // The retirement's offset account columns, partial flag and retired APC, and its two
  // summarize check boxes.
  long account = -1, accountName = -1, partial = -1, apc = -1;
  long summarizeProject = -1, summarizeDistr = -1;
};

class CKXDocumentForm : public CKXDocumentFrame {
 public:
  CKXDocumentForm(IKXFormServices* services, std::string className,
                  const KXDocumentFormItems& items);
  ~CKXDocumentForm() override;

  long FillForm(long item, long row);
  // Enables the items the document type allows (add mode only).
  virtual long OnBPTypeChange();
  // The document type combo's value: "1" with vendor, "2" against a clearing account.
  virtual std::string GetBPTypeValue() const;

  // The acquisition-style document; none in the forms of other documents.
  CKXAcquisition* Document() const;
  const KXDocumentFormItems& Items() const { return items_; }

 protected:
  // A typed quantity of the current line at `row`: 0 accepts it (already stored when
  // `stored`), E_FAIL refuses it.
  virtual long CheckQuantity(const CNQCurrency& quantity, long row, bool& stored) = 0;
  // Whether the current line holds an asset.
  virtual bool IsAssetLine() const { return true; }
  // The acquisition's cash discount and item type; nothing in other forms.
  virtual void FillExtraHeader() {}
  virtual long ValidateExtraEdit(long, long) { return 0; }
  // The partner of the document: whether the type has one, its code and name, its look-up
  // (0 found), the object of its linked button, and the change of the document type.
  virtual bool HasPartner() const;
  virtual std::string PartnerCode() const;
  virtual std::string PartnerName() const;
  virtual long LoadPartner(const std::string& code);
  virtual long PartnerLinkedObject() const { return HasPartner() ? 2 : 1; }
  virtual void SetDocumentType(const std::string& value);
  // The form's own columns: the current line's values before its row is added, and the
  // matrix events of those columns (true when handled, with the result).
  virtual void FillExtraLine() {}
  virtual bool DispatchExtraColumn(const QELtvuiCOM::IItemEvent&, long, long, bool*, long&) {
    return false;
  }
  // The form's own list fields: true when the text is the field's current value, otherwise the
  // value is cleared; and the pick of such a list.
  virtual bool ExtraListValueUnchanged(long, const std::string&) { return false; }
  virtual long PutExtraKey(long, const std::string&) { return 0; }
  // After the whole form is filled (item as given to FillForm).
  virtual void AfterFill(long) {}

  // The frame's hooks.
  long ShowDocument(long item, long row) override { return FillForm(item, row); }
  long ShowClearedDocument() override { return FillForm(-1, -1); }
  long ShowPostedDocument() override;
  void ShowPickedKey(long item, long row, bool refill) override;
  long FoundDocumentItem() const override { return items_.bpCode; }
  KXDocumentFormModeItems ModeItems() const override;
  void InitCombos() override;
  long DispatchOtherEvent(const QELtvuiCOM::IItemEvent& pVal, long item, long column,
                          bool* BubbleEvent) override;
  void AfterDateChange() override;
  bool IsLineKeyColumn(long column) const override;
  long SetLineKey(long column, const std::string& key) override;
  std::string LinkedAsset(long column) const override;
  bool KeepsListValue(long item, const std::string& text) override;
  long ListKind(long item, long& caption) const override;
  long ListSQL(long kind, long item, const std::string& text, std::string& sql) override;
  std::string SearchText(long item, const std::string& text) const override;
  long PutOtherKey(long item, const std::string& key) override;
  long ValidateOtherEdit(long item, long row, const std::string& text) override;
  long ValidateOtherCombo(long item, long row, const std::string& value, bool selected) override;
  void PutLine() override;
  std::string DisplayedCode() const override;

  // A G/L account as the form shows it: in its segmented form in a segmented chart.
  std::string DisplayedAccount(const std::string& account) const;

 private:
  long DispatchMatrixEvent(const QELtvuiCOM::IItemEvent& pVal, long column, bool* BubbleEvent);
  void FillHeader();
  // A line's tax is taken at the posting date: a code chosen before the date had no rate yet.
  void RecomputeLineTaxes();
  long ValidatePrice(const std::string& text, long row);
  long ValidateQuantity(const std::string& text, long row);

  KXDocumentFormItems items_;
};
