// CFrmCreditMemo, the form "Fixed Asset Credit Memo" (KX_FCM): enters, posts, finds, pages
// through and cancels asset credit memos on the document form frame; every line is an asset
// line, and a quantity above the asset's quantity at the document date is refused.
#pragma once

#include <memory>

#include "addon/documents/forms/document_form.h"

class CFrmCreditMemo : public TKXFormLife<CFrmCreditMemo, CKXDocumentForm> {
 public:
  static constexpr const char* kFormCode = "KX_FCM";
  static constexpr long kFormResource = 18700;

  explicit CFrmCreditMemo(IKXFormServices* services);
  ~CFrmCreditMemo() override;

  long InitXMLMap() override;

 protected:
  std::unique_ptr<CKXDocument> MakeDocument() override;
  long ListSQL(long kind, long item, const std::string& text, std::string& sql) override;
  long CheckQuantity(const CNQCurrency& quantity, long row, bool& stored) override;
};
