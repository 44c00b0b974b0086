// CFrmCreditMemo, the form "Fixed Asset Credit Memo" (KX_FCM): enters, posts, finds, pages
// through and cancels asset credit memos on the document form frame; every line is an asset
// line, and a quantity above the asset's quantity at the document date is refused.
#pragma once

#include <memory>

#include "addon/shell/document_form.h"

class CFrmCreditMemo : public CKXDocumentForm {
 public:
  explicit CFrmCreditMemo(IKXFormServices* services);
  ~CFrmCreditMemo() override;

  long InitXMLMap() override;
  long IncInstanceCount() override { return ++open_forms_; }
  long DecInstanceCount() override { return --open_forms_; }

 protected:
  std::unique_ptr<CKXDocument> MakeDocument() override;
  long ListSQL(long kind, long item, const std::string& text, std::string& sql) override;
  long CheckQuantity(const CNQCurrency& quantity, long row, bool& stored) override;

 private:
  static int open_forms_;
};
