// CFrmRetirement, the form "Fixed Asset Retirement" (KX_FRT): enters, posts, finds, pages
// through and cancels asset retirements on the document form frame. It adds the six document
// types (the low-value-asset ones for German companies only) with the items each allows, the
// offset account columns, the partial retirement by quantity or APC, and the two summarize
// check boxes that go to the lines just before the post.
#pragma once

#include <memory>
#include <string>

#include "addon/documents/forms/document_form.h"

class CKXRetirement;
class CKXRetirement_Lines;

class CFrmRetirement : public TKXFormLife<CFrmRetirement, CKXDocumentForm> {
 public:
  static constexpr const char* kFormCode = "KX_FRT";
  static constexpr long kFormResource = 18900;

  explicit CFrmRetirement(IKXFormServices* services);
  ~CFrmRetirement() override;

  long InitXMLMap() override;
  long OnInitForm() override;

  // Removes the low-value-asset types from the type combo outside Germany.
  long FormInitCountrySpecific();
  // The Partial column of `row`: "Y" makes the line partial, "N" total (quantity and APC 0).
  long OnValidateCheckBox(long column, long row);
  // Enables the columns and customer fields the document type allows (add mode only).
  long OnBPTypeChange() override;
  std::string GetBPTypeValue() const override;

  CKXRetirement& Retirement() const;

 protected:
  std::unique_ptr<CKXDocument> MakeDocument() override;
  long CheckQuantity(const CNQCurrency& quantity, long row, bool& stored) override;
  long ValidateExtraEdit(long item, long row) override;
  long ListSQL(long kind, long item, const std::string& text, std::string& sql) override;
  long ListKind(long item, long& caption) const override;
  bool HasPartner() const override;
  std::string PartnerCode() const override;
  std::string PartnerName() const override;
  long LoadPartner(const std::string& code) override;
  long PartnerLinkedObject() const override { return 2; }
  void SetDocumentType(const std::string& value) override;
  void FillExtraLine() override;
  bool DispatchExtraColumn(const QELtvuiCOM::IItemEvent& event, long column, long row,
                           bool* BubbleEvent, long& result) override;
  bool ExtraListValueUnchanged(long item, const std::string& text) override;
  long PutExtraKey(long item, const std::string& key) override;
  void AfterFill(long item) override;
  // A deleted row keeps the summarize boxes as they are.
  long RowDeletedRefreshItem() const override { return 0; }
  // The summarize boxes go to the lines just before the post.
  bool ConfirmAdd() override;

 private:
  CKXRetirement_Lines& RetirementLines() const;
  bool IsLowValueDocument() const;
  long ValidateAPC(long row);
  long RefuseOnTotalLine(long column, long row);
  // The partial retirement of the current line from a quantity or an APC at the document date;
  // stores what the computation gave and shows its refusal. While the line's values cannot be
  // read it stores nothing and fails (21122 shown).
  long CalculatePartial(CNQCurrency quantity, CNQCurrency apc);
  CNQCurrency CellAmount(long column, long row) const;
  bool IsChecked(long item) const;
};
