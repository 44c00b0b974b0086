// CKXStepDocumentForm: the variant of the document frame (document_frame.h) whose refresh runs
// in named steps (FormPrepareData, FormPutData, FormClear, FormShow, FormValidate): the manual
// depreciation and the transfer. The form classes give their item numbers (KXStepFormItems),
// their document and their line columns.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "addon/documents/forms/document_frame.h"

// The numbers of the items and columns beyond the frame's: the document type combo.
struct KXStepFormItems : KXDocumentFrameItems {
  long docType;
};

class CKXStepDocumentForm : public CKXDocumentFrame {
 public:
  CKXStepDocumentForm(IKXFormServices* services, std::string className,
                      const KXStepFormItems& items);
  ~CKXStepDocumentForm() override;

  long FormPrepareData();
  // 0: empty document field, else the document's own Validate.
  long FormValidate() override;
  // -1 or 0 copy the document into the form (-1 also resets the form's own choices); any
  // other mode only redraws the host form.
  long FormPutData(long mode);
  void FormClear();
  long FormShow(long mode, bool clear);
  long FormShow(bool clear);

  CKXDocument* Document() const { return BaseDocument(); }
  const KXStepFormItems& Items() const { return items_; }
  // The matrix columns the user edits in add mode.
  virtual std::vector<long> EditableColumns() const = 0;
  // Header items enabled in add mode besides the frame's own.
  virtual std::vector<long> ExtraHeaderItems() const { return {}; }

 protected:
  // Puts the form's own choices back to their defaults.
  virtual void ResetChoices() {}
  virtual std::string GetDocType() const = 0;
  virtual void SetDocType(const std::string& docType) = 0;
  // A typed value of one of the form's own columns.
  virtual long ValidateLineEdit(long, long, const std::string&) { return 0; }
  // A selection in one of the form's own combo columns.
  virtual long ValidateLineCombo(long, long, const std::string&) { return 0; }
  // The form's own item events after the frame's (validation, combo and check columns).
  virtual long DispatchFormEvent(const QELtvuiCOM::IItemEvent& pVal, long item, long column,
                                 bool* BubbleEvent) = 0;

  // The frame's hooks.
  long ShowDocument(long, long) override { return FormShow(false); }
  long ShowClearedDocument() override { return FormShow(true); }
  long ShowPostedDocument() override { return FormShow(true); }
  void ShowPickedKey(long item, long row, bool refill) override;
  KXDocumentFormModeItems ModeItems() const override;
  // The currency follows the document's lines; the user never picks it.
  void ApplyModeState(long mode) override;
  bool ResetsSameMode() const override { return true; }
  long DispatchOtherEvent(const QELtvuiCOM::IItemEvent& pVal, long item, long column,
                          bool* BubbleEvent) override;
  long OnDateTab(long item, bool* BubbleEvent) override;
  // The document keeps an empty line at the end for the next asset.
  void InsertRow() override {}
  bool KeepsListValue(long item, const std::string& text) override;
  long ValidateOtherEdit(long item, long row, const std::string& text) override;
  long ValidateOtherCombo(long item, long row, const std::string& value, bool selected) override;
  // The line's value shown in an asset column; clearing it clears the asset.
  virtual std::string LineValue(long column) const = 0;
  virtual void ClearLineValue(long column) = 0;

 private:
  KXStepFormItems items_;
};
