// CKXStepDocumentForm: the frame of the document forms whose refresh runs in named steps
// (FormPrepareData, FormPutData, FormClear, FormShow, FormValidate): the manual depreciation
// and the transfer. Every entry is copied into the document at once and the form shows what
// the document computed; the document validates, numbers and posts. The form classes give
// their item numbers (KXStepFormItems), their document and their line columns.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "addon/forms/form_base.h"

class CKXDocument;
class CKXDocument_Lines;
class CNQCurrency;

// The numbers of the items and columns the frame handles, and the string ids it uses.
struct KXStepFormItems {
  long matrix, seq, code, name, remark;
  long docType, docNo, docDate, postDate, period, currency, desc, journal, total;
  // Captions of the asset and the document lists.
  long listAssets, listDocuments;
  long successMessage, missingDateMessage;
  const char* formCode;
  long formResource;
};

class CKXStepDocumentForm : public CKXForm {
 public:
  CKXStepDocumentForm(IKXFormServices* services, std::string className, const KXStepFormItems& items);
  ~CKXStepDocumentForm() override;

  long InitFormResource() override;
  long put_Key(const std::string& key) override;
  long OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) override;
  long OnInitForm() override;
  long OnCreateForm(CNQAddOnXMLForm* pXMLForm) override;

  long FormPrepareData();
  // 0: empty document field, else the document's own Validate.
  long FormValidate();
  // -1 or 0 copy the document into the form (-1 also resets the form's own choices); any
  // other mode only redraws the host form.
  long FormPutData(long mode);
  void FormClear();
  long FormShow(long mode, bool clear);
  long FormShow(bool clear);
  long SwitchFormMode(long mode);
  std::string StringFromMoney(const CNQCurrency& amount, int precision) const;
  long OnChooseFromList(long item, long row, bool fromKey, const std::string* text);
  long OnLinkedButtonPressed(long column, long row);
  long OnValidateComboBox(long item, long row);
  long OnValidateEditText(long item, long row);

  CKXDocument* Document() const { return document_.get(); }
  const KXStepFormItems& Items() const { return items_; }
  // The matrix columns the user edits in add mode.
  virtual std::vector<long> EditableColumns() const = 0;
  // Header items enabled in add mode besides the frame's own.
  virtual std::vector<long> ExtraHeaderItems() const { return {}; }

 protected:
  virtual std::unique_ptr<CKXDocument> MakeDocument() = 0;
  // The form's own combo lists, once when the form opens.
  virtual void InitCombos() {}
  // Puts the form's own choices back to their defaults.
  virtual void ResetChoices() {}
  virtual std::string GetDocType() const = 0;
  virtual void SetDocType(const std::string& docType) = 0;
  // The form's own columns of the current line.
  virtual void PutLine() = 0;
  // Whether the column names an asset of the line (TAB opens the asset list).
  virtual bool IsAssetColumn(long column) const = 0;
  // The line's value shown in an asset column; clearing it clears the asset.
  virtual std::string LineValue(long column) const = 0;
  virtual void ClearLineValue(long column) = 0;
  // Whether the asset list of the column offers New and Copy.
  virtual bool AssetListButtons(long) const { return false; }
  // Puts the picked asset into the current line.
  virtual long SetLineKey(long column, const std::string& key) = 0;
  // The asset the link arrow of the column opens; empty for none.
  virtual std::string LinkedAsset(long column) const = 0;
  virtual long ListSQL(long kind, long item, const std::string& text, std::string& sql) = 0;
  virtual long ValidateDocumentDate(const std::string& text) = 0;
  // A typed value of one of the form's own columns.
  virtual long ValidateLineEdit(long, long, const std::string&) { return 0; }
  // A selection in one of the form's own combo columns.
  virtual long ValidateLineCombo(long, long, const std::string&) { return 0; }
  // Before the document is posted: false stops the posting.
  virtual bool ConfirmAdd() { return true; }
  // The form's own item events after the frame's (validation, combo and check columns).
  virtual long DispatchFormEvent(const QELtvuiCOM::IItemEvent& pVal, long item, long column,
                                 bool* BubbleEvent) = 0;

  // The placeholder map: OK and Cancel, the form's entries, the paging, row, add and find menus
  // and the closing entry.
  template <std::size_t N>
  void AppendXMLMap(const XMLMAP (&entries)[N]) {
    AppendFrameEntries(true);
    for (const XMLMAP& entry : entries) m_XMLMap.push_back(entry);
    AppendFrameEntries(false);
  }
  // The validation of the header fields after the host acts (document number: not on an
  // inner event in find mode); a refusal stops the host.
  long ValidateHeaderAfter(const QELtvuiCOM::IItemEvent& pVal, long item,
                           const std::vector<long>& fields, bool* BubbleEvent);
  // The typed text of a header item or a matrix cell (the line of the row is selected); false
  // for a header item that is no edit field.
  bool FieldText(long item, long row, std::string& text) const;
  // An amount in a cell the form reads for itself (KXParseTypedAmount's rule).
  bool ParseAmount(const std::string& text, CNQCurrency& amount) const;
  // An amount the user typed into a cell of the matrix: KXReadTypedAmount, which names the
  // column when it refuses the text.
  bool ReadTypedAmount(long column, const std::string& text, CNQCurrency& amount) const;
  bool ParseDate(const std::string& text, double& date) const;
  void Put(long item, const std::string& value) const;
  std::string SourceValue(long item) const;
  std::string SelectedInCell(long column, long row) const;
  long CurrentMode() const;
  CKXDocument_Lines& Lines() const;
  std::string Scope(const char* operation) const { return class_name_ + "::" + operation; }

 private:
  void AppendFrameEntries(bool first);
  long DispatchItemEvent(const QELtvuiCOM::IItemEvent& pVal, long item, long column,
                         bool* BubbleEvent);
  long OnKeyDown(const QELtvuiCOM::IItemEvent& pVal, long item, long column, bool* BubbleEvent);
  long OnOkButton(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent);
  long OnMenu(long menu);
  void CurrCOAddValidValues();
  void PutHeader();
  void PutMatrix();
  long ValidatePostingDate(const std::string& text);

  std::string class_name_;
  KXStepFormItems items_;
  std::unique_ptr<CKXDocument> document_;
  long target_item_ = -1;
  long target_row_ = -1;
  bool cancelled_ = false;
  std::string initial_title_;
};
