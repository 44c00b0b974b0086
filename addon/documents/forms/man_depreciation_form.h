// CFrmManDepreciation, the form "Manual Depreciation" (KX_FDM): enters, posts, finds, pages
// through and cancels manual depreciation (ordinary, unplanned or of a special depreciation
// type) of assets in one or all depreciation areas.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "addon/documents/forms/step_document_form.h"

class CKXManDepreciation;

class CFrmManDepreciation : public TKXFormLife<CFrmManDepreciation, CKXStepDocumentForm> {
 public:
  static constexpr const char* kFormCode = "KX_FDM";
  static constexpr long kFormResource = 18300;

  explicit CFrmManDepreciation(IKXFormServices* services);
  ~CFrmManDepreciation() override;

  long InitXMLMap() override;

  long AreaCOAddValidValues();
  long DprTypeCOAddValidValues();

  CKXManDepreciation& ManDocument() const { return *document_; }
  std::vector<long> EditableColumns() const override;
  std::vector<long> ExtraHeaderItems() const override;

 protected:
  std::unique_ptr<CKXDocument> MakeDocument() override;
  void InitCombos() override;
  void ResetChoices() override;
  std::string GetDocType() const override;
  void SetDocType(const std::string& docType) override;
  void PutLine() override;
  bool IsLineKeyColumn(long column) const override;
  std::string LineValue(long column) const override;
  void ClearLineValue(long column) override;
  long SetLineKey(long column, const std::string& key) override;
  std::string LinkedAsset(long column) const override;
  long ListSQL(long kind, long item, const std::string& text, std::string& sql) override;
  long ValidateLineEdit(long column, long row, const std::string& text) override;
  long ValidateLineCombo(long column, long row, const std::string& value) override;
  bool ConfirmAdd() override;
  long DispatchFormEvent(const QELtvuiCOM::IItemEvent& pVal, long item, long column,
                         bool* BubbleEvent) override;

 private:
  // Owned by the frame.
  CKXManDepreciation* document_ = nullptr;
};
