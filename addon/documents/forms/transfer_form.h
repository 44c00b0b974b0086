// CFrmTransferPostings, the form "Transfer" (KX_FTP): enters, posts, finds, pages through and
// cancels transfers of assets (whole or partial) to other assets on the first day of a fiscal
// year; a partial line's quantity or amount is turned into its share at once.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "addon/documents/forms/step_document_form.h"

class CKXTransferPostings;
class CKXTransferPostings_Lines;

class CFrmTransferPostings : public TKXFormLife<CFrmTransferPostings, CKXStepDocumentForm> {
 public:
  static constexpr const char* kFormCode = "KX_FTP";
  static constexpr long kFormResource = 17000;

  explicit CFrmTransferPostings(IKXFormServices* services);
  ~CFrmTransferPostings() override;

  long InitXMLMap() override;

  long OnValidateCheckBox(long column, long row);

  CKXTransferPostings& TransferDocument() const { return *document_; }
  std::vector<long> EditableColumns() const override;

 protected:
  std::unique_ptr<CKXDocument> MakeDocument() override;
  std::string GetDocType() const override;
  void SetDocType(const std::string& docType) override;
  void PutLine() override;
  bool IsLineKeyColumn(long column) const override;
  std::string LineValue(long column) const override;
  void ClearLineValue(long column) override;
  bool AssetListButtons(long column) const override;
  long SetLineKey(long column, const std::string& key) override;
  std::string LinkedAsset(long column) const override;
  long ListSQL(long kind, long item, const std::string& text, std::string& sql) override;
  long ValidateDocumentDate(const std::string& text) override;
  long ValidateLineEdit(long column, long row, const std::string& text) override;
  bool ConfirmAdd() override;
  long DispatchFormEvent(const QELtvuiCOM::IItemEvent& pVal, long item, long column,
                         bool* BubbleEvent) override;

 private:
  CKXTransferPostings_Lines& TransferLines() const;
  // Turns the typed partial quantity or amount of the current line into its share; the lines'
  // refusal or 21713 leaves the line's share as it was.
  long CalculateShare(long column, const CNQCurrency& value, long row);

  // Owned by the frame.
  CKXTransferPostings* document_ = nullptr;
};
