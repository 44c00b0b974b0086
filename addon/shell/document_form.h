// CKXDocumentForm: the frame of the document forms with a partner, a document type and one
// matrix of lines (the acquisition, the credit memo and the retirement). Every entry is copied
// into the document at once and the form is refilled from it; the document validates, numbers
// and posts. The form classes give their item numbers (KXDocumentFormItems), the document and
// what differs; the partner hooks default to the acquisition's vendor.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "addon/forms/form_base.h"

class CKXAcquisition;
class CKXDocument;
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
  // The message of an emptied document date.
  long missingDateMessage;
  // The form code and its XML resource.
  const char* formCode;
  long formResource;
  // The retirement's offset account columns, partial flag and retired APC, and its two
  // summarize check boxes.
  long account = -1, accountName = -1, partial = -1, apc = -1;
  long summarizeProject = -1, summarizeDistr = -1;
};

class CKXDocumentForm : public CKXForm {
 public:
  CKXDocumentForm(IKXFormServices* services, std::string className, const KXDocumentFormItems& items);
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
  // Enables the items the document type allows (add mode only).
  virtual long OnBPTypeChange();
  std::string StringFromMoney(const CNQCurrency& amount, int precision) const;
  // The document type combo's value: "1" with vendor, "2" against a clearing account.
  virtual std::string GetBPTypeValue() const;

  // The acquisition-style document; none in the forms of other documents.
  CKXAcquisition* Document() const { return acquisition_; }
  CKXDocument* BaseDocument() const { return document_.get(); }
  const KXDocumentFormItems& Items() const { return items_; }
  bool IsGuardSet() const { return guard_; }

 protected:
  // The form's own document.
  virtual std::unique_ptr<CKXDocument> MakeDocument() = 0;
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
  // The partner of the document: whether the type has one, its code and name, its look-up
  // (0 found), the object of its linked button, and the change of the document type.
  virtual bool HasPartner() const;
  virtual std::string PartnerCode() const;
  virtual std::string PartnerName() const;
  virtual long LoadPartner(const std::string& code);
  virtual long PartnerLinkedObject() const { return HasPartner() ? 2 : 1; }
  virtual void SetDocumentType(const std::string& value);
  // The list kind (1 assets, 2 partners, 3 accounts, 4 documents) and its caption.
  virtual long ListKind(long item, long& caption) const;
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
  // After the whole form is filled (item as given to FillForm), and just before a post.
  virtual void AfterFill(long) {}
  // The item given to FillForm after a row is deleted: -1 refills the whole form, 0 refills it
  // without moving the cursor.
  virtual long RowDeletedRefreshItem() const { return -1; }
  virtual void BeforeAdd() {}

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
  // An amount in a cell the form reads for itself (KXParseTypedAmount's rule); false when the
  // text is no amount.
  bool ParseAmount(const std::string& text, CNQCurrency& amount) const;
  // An amount the user typed into the item (a cell when `row` > 0): KXReadTypedAmount, which
  // names the field when it refuses the text.
  bool ReadTypedAmount(long item, long row, const std::string& text, CNQCurrency& amount) const;
  void Put(long item, const std::string& value) const;
  std::string Scope(const char* operation) const { return class_name_ + "::" + operation; }
  long CurrentMode() const;
  // Set while the form enables and disables items after a change of the document type.
  void SetGuard(bool on) { guard_ = on; }
  // A G/L account as the form shows it: in its segmented form in a segmented chart.
  std::string DisplayedAccount(const std::string& account) const;

 private:
  void AppendFrameEntries(bool first);
  void ApplyModeState(long mode);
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

  std::string class_name_;
  KXDocumentFormItems items_;
  std::unique_ptr<CKXDocument> document_;
  CKXAcquisition* acquisition_ = nullptr;
  long target_item_ = -1;
  long target_row_ = -1;
  bool cancelled_ = false;
  bool guard_ = false;
  std::string initial_title_;
};
