// CKXDocumentFrame: the one frame of the document forms. Every entry is copied into the
// document at once and the form is refilled from it; the document validates, numbers and
// posts. The frame holds what every document form does alike: the modes, Add and Find, paging
// by key, the cancellation, the row menus, the OK button, the choose lists and their return
// through put_Key, the asset link, the refusal of events while a child form is open and the
// catch of a host error, the document and posting dates and the currency. Its two variants
// give the refill and their own items: CKXDocumentForm (document_form.h, the forms with a
// partner, tax and quantities) and CKXStepDocumentForm (step_document_form.h, the refresh in
// named steps).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "addon/forms/form_base.h"
#include "addon/documents/forms/document_form_support.h"

class CKXDocument;
class CKXDocument_Lines;
class CNQCurrency;

// The numbers of the items and columns every document form has, and the string ids the frame
// uses.
struct KXDocumentFrameItems {
  long matrix, seq, code, name, remark;
  long docNo, docDate, postDate, period, currency, desc, journal, total;
  // Captions of the asset and the document lists.
  long listAssets, listDocuments;
  long successMessage;
  // The message of an emptied document date.
  long missingDateMessage;
};

class CKXDocumentFrame : public CKXForm {
 public:
  CKXDocumentFrame(IKXFormServices* services, std::string className,
                   const KXDocumentFrameItems& items);
  ~CKXDocumentFrame() override;

  long put_Key(const std::string& key) override;
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) override;
  long OnInitForm() override;
  long OnCreateForm(CNQAddOnXMLForm* pXMLForm) override;

  long SwitchFormMode(long mode);
  // Before a post: the document's own Validate (0 lets it go on).
  virtual long FormValidate();
  long OnChooseFromList(long item, long row, bool fromKey, const std::string* text);
  long OnValidateEditText(long item, long row);
  long OnValidateComboBox(long item, long row);
  std::string StringFromMoney(const CNQCurrency& amount, int precision) const;

  CKXDocument* BaseDocument() const { return document_.get(); }
  bool IsGuardSet() const { return guard_; }

 protected:
  // The form's own document.
  virtual std::unique_ptr<CKXDocument> MakeDocument() = 0;

  // --- the refill ---
  // Refills the form from the document; the cursor goes to the item (a cell for row > 0),
  // nowhere for -1 and 0.
  virtual long ShowDocument(long item, long row) = 0;
  // Refills the form after Add or Find cleared the document.
  virtual long ShowClearedDocument() = 0;
  // Refills the form after a post cleared the document.
  virtual long ShowPostedDocument() = 0;
  // Refills the form after a picked key: `refill` false (a document number picked in find
  // mode) leaves it as it is. The cursor goes to the item (a cell for row > 0).
  virtual void ShowPickedKey(long item, long row, bool refill) = 0;
  // The item the cursor goes to when a found document is shown; -1 for none.
  virtual long FoundDocumentItem() const { return -1; }
  // The item given to ShowDocument after a row is deleted.
  virtual long RowDeletedRefreshItem() const { return -1; }

  // --- the mode ---
  // The items, columns and menus of the mode.
  virtual void ApplyModeState(long mode);
  virtual KXDocumentFormModeItems ModeItems() const = 0;
  // Whether a switch to the mode the form is in sets its items and cursor anew; otherwise they
  // stay (the document type may have changed them).
  virtual bool ResetsSameMode() const { return false; }

  // --- the form's own parts ---
  // The form's own combo lists, once when the form opens.
  virtual void InitCombos() {}
  // The item events the frame does not handle.
  virtual long DispatchOtherEvent(const QELtvuiCOM::IItemEvent& pVal, long item, long column,
                                  bool* BubbleEvent) = 0;
  // TAB in a date field (Enter is made a TAB): 0 lets the host move the cursor on.
  virtual long OnDateTab(long, bool*) { return 0; }
  // The add-row menu.
  virtual void InsertRow();
  // Before the document is posted: false stops the posting.
  virtual bool ConfirmAdd() { return true; }
  // After a successful cancellation.
  virtual void AfterCancel() {}
  // After the document or posting date changed, before the refill.
  virtual void AfterDateChange() {}

  // --- the lines' assets and the choose lists ---
  // Whether the column takes a key of a list of the line (an asset, or a G/L account).
  virtual bool IsLineKeyColumn(long column) const = 0;
  // Puts the picked key into the current line.
  virtual long SetLineKey(long column, const std::string& key) = 0;
  // The asset the link arrow of the column opens; empty for none.
  virtual std::string LinkedAsset(long column) const = 0;
  // Whether the link arrow is handled before the host acts.
  virtual bool LinkBeforeHost() const { return false; }
  // True when the text is the field's current value (no list opens); otherwise the field's
  // value is cleared. The document number is never kept.
  virtual bool KeepsListValue(long item, const std::string& text) = 0;
  // The list kind (1 assets, 2 partners, 3 accounts, 4 documents) and its caption: the
  // documents for the document number, else the assets.
  virtual long ListKind(long item, long& caption) const;
  // The SQL of a selection list (the document's own list query).
  virtual long ListSQL(long kind, long item, const std::string& text, std::string& sql) = 0;
  // The text searched in a list.
  virtual std::string SearchText(long, const std::string& text) const { return text; }
  // Whether the asset list of the item offers New and Copy.
  virtual bool AssetListButtons(long) const { return false; }
  // The pick of a list of the form's own (not a line key, not the document number).
  virtual long PutOtherKey(long, const std::string&) { return 0; }

  // --- entries ---
  // A typed document date (not empty): parsed, taken by the document (21163 when refused) and
  // the form refilled.
  virtual long ValidateDocumentDate(const std::string& text);
  // A typed value of a field the frame does not handle.
  virtual long ValidateOtherEdit(long, long, const std::string&) { return 0; }
  // A selection in a combo the frame does not handle (`selected` false: none).
  virtual long ValidateOtherCombo(long, long, const std::string&, bool) { return 0; }

  // The validation of the header fields after the host acts (document number: not on an
  // inner event in find mode); a refusal stops the host. -1 fields are skipped.
  long ValidateHeaderAfter(const QELtvuiCOM::IItemEvent& pVal, long item,
                           const std::vector<long>& fields, bool* BubbleEvent);

  // The placeholder map: OK and Cancel, the form's entries, the paging, row, add and find
  // menus and the closing entry.
  template <std::size_t N>
  void AppendXMLMap(const XMLMAP (&entries)[N]) {
    AppendFrameEntries(true);
    for (const XMLMAP& entry : entries) m_XMLMap.push_back(entry);
    AppendFrameEntries(false);
  }

  const KXDocumentFrameItems& FrameItems() const { return items_; }
  CKXDocument_Lines& Lines() const;
  // The typed text of a header item or a matrix cell (the line of the row is selected); a
  // header item that is no edit field gives its data source's value.
  std::string FieldText(long item, long row) const;
  // An amount in a cell the form reads for itself (KXParseTypedAmount's rule); false when the
  // text is no amount.
  bool ParseAmount(const std::string& text, CNQCurrency& amount) const;
  // An amount the user typed into the item (a cell when `row` > 0): KXReadTypedAmount, which
  // names the field when it refuses the text (a negative amount too, unless `negative`). A
  // refused text leaves the field: it shows `held`, the value the line or document keeps.
  bool ReadTypedAmount(long item, long row, const std::string& text, const CNQCurrency& held,
                       CNQCurrency& amount, bool negative = false) const;
  // Shows the amount the line or document keeps in the item (a cell when `row` > 0) after a
  // refused entry.
  void ShowHeldAmount(long item, long row, const CNQCurrency& held) const;
  void Put(long item, const std::string& value) const;
  std::string SourceValue(long item) const;
  std::string SelectedInCell(long column, long row) const;
  long CurrentMode() const;
  bool IsCancelled() const { return cancelled_; }
  std::string Scope(const char* operation) const { return class_name_ + "::" + operation; }
  // The header fields every document has: number, dates, period, currency, text, journal
  // entry and total.
  void PutDocumentHeader();
  // The lines into the matrix: number, code, name and remark of each, then PutLine.
  void PutLines();
  virtual void PutLine() = 0;
  virtual std::string DisplayedCode() const;
  // The title, with " [Cancelled]" for a cancelled document.
  void ShowCancelledState();
  // Set while the form enables and disables items after a change of the document type.
  void SetGuard(bool on) { guard_ = on; }

 private:
  void AppendFrameEntries(bool first);
  long DispatchItemEvent(const QELtvuiCOM::IItemEvent& pVal, long item, long column,
                         bool* BubbleEvent);
  // TAB and Enter in the header fields the frame handles; true when handled.
  bool OnHeaderKey(const QELtvuiCOM::IItemEvent& pVal, long item, bool* BubbleEvent,
                   long& result);
  long OnOkButton(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent);
  long OnMenu(long menu);
  long OnLinkedButtonPressed(long column, bool* BubbleEvent);
  long ValidateDate(long item, const std::string& text);

  std::string class_name_;
  KXDocumentFrameItems items_;
  std::unique_ptr<CKXDocument> document_;
  long target_item_ = -1;
  long target_row_ = -1;
  bool cancelled_ = false;
  bool guard_ = false;
  std::string initial_title_;
};
