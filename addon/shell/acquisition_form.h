// CFrmAcquisition, the form "Fixed Asset Acquisition" (KX_FAQ): enters, posts, finds, pages
// through and cancels asset acquisitions on the document form frame; adds the lines' item
// type, the cash discount and the quantity check against the asset's first acquisition.
#pragma once

#include <memory>

#include "addon/shell/document_form.h"

class CFrmAcquisition : public CKXDocumentForm {
 public:
  explicit CFrmAcquisition(IKXFormServices* services);
  ~CFrmAcquisition() override;

  long InitXMLMap() override;
  long IncInstanceCount() override { return ++open_forms_; }
  long DecInstanceCount() override { return --open_forms_; }

 protected:
  std::unique_ptr<CKXDocument> MakeDocument() override;
  long CheckQuantity(const CNQCurrency& quantity, long row, bool& stored) override;
  void AfterCancel() override;
  bool AssetListButtons() const override { return true; }
  bool LinkBeforeHost() const override { return true; }
  bool IsAssetLine() const override;
  void FillExtraHeader() override;
  long ValidateExtraEdit(long item, long row) override;

 private:
  static int open_forms_;
};
