// CFrmAcquisition, the form "Fixed Asset Acquisition" (KX_FAQ): enters, posts, finds, pages
// through and cancels asset acquisitions on the document form frame; adds the lines' item
// type, the cash discount and the quantity check against the asset's first acquisition.
#pragma once

#include <memory>

#include "addon/documents/forms/document_form.h"

class CFrmAcquisition : public TKXFormLife<CFrmAcquisition, CKXDocumentForm> {
 public:
  static constexpr const char* kFormCode = "KX_FAQ";
  static constexpr long kFormResource = 18500;

  explicit CFrmAcquisition(IKXFormServices* services);
  ~CFrmAcquisition() override;

  long InitXMLMap() override;

 protected:
  std::unique_ptr<CKXDocument> MakeDocument() override;
  long CheckQuantity(const CNQCurrency& quantity, long row, bool& stored) override;
  void AfterCancel() override;
  bool AssetListButtons(long) const override { return true; }
  bool LinkBeforeHost() const override { return true; }
  bool IsAssetLine() const override;
  void FillExtraHeader() override;
  long ValidateExtraEdit(long item, long row) override;
};
