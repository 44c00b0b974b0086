#include "addon/documents/credit_memo.h"

#include "addon/assets/asset_documents.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/shell/fixed_assets.h"

CKXCreditMemo::CKXCreditMemo(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                             const std::shared_ptr<QELtvbsCOM::ICompany>& company)
    : CKXAcquisition(
          application, company, "120",
          [&](CKXBoFixedAssets* assets) -> std::unique_ptr<CKXDocument_Lines> {
            return std::make_unique<CKXCreditMemo_Lines>(assets, company, application);
          },
          kxDocCreditMemo) {}

CKXCreditMemo::~CKXCreditMemo() = default;

CKXCreditMemo_Lines& CKXCreditMemo::CreditMemoLines() const {
  return static_cast<CKXCreditMemo_Lines&>(*GetLines());
}

HRESULT CKXCreditMemo::ValidateQuantities() {
  bool entered = false;
  for (int i = 0; i < GetLines()->GetLineCount(); ++i) {
    const CKXDocument_Line& line = *GetLines()->GetLines()[i];
    if (line.GetCode().empty()) continue;
    entered = true;
    if (line.GetPrice().IsZero() && line.GetQuantity().IsZero()) {
      ShowError(18766, DocumentMessage(18766, i + 1));
      return 1;
    }
  }
  if (!entered) {
    ShowError(18755, DocumentMessage(18755));
    return 1;
  }
  return S_OK;
}

HRESULT CKXCreditMemo::ValidateValues() {
  HRESULT result = S_OK;
  for (int i = 0; i < GetLines()->GetLineCount(); ++i) {
    GetLines()->SelectLine(i);
    if (GetLines()->GetCode().empty()) continue;
    result = CreditMemoLines().CheckValues(CNQDateTime(GetDocumentDate()), GetFisYear());
    if (result >= 0) continue;
    const long message = result == CKXCreditMemo_Lines::kxNoAreaComputed ? 18751 : 18752;
    ShowError(message, DocumentMessage(message, i + 1));
    return 1;
  }
  return result;
}

HRESULT CKXCreditMemo::Validate() {
  CLogBase<CReturnValue<long>> scope("CKXCreditMemo::Validate", GetLogContext(), false, S_OK);
  HRESULT result = ValidateHeader(18745, 18746, 18748);
  if (result == S_OK) result = ValidateExchangeRate();
  if (result == S_OK) result = ValidateQuantities();
  if (result == S_OK) result = ValidateVendor();
  if (result == S_OK) {
    result = GetLines()->Validate(CNQDateTime(GetDocumentDate()), !IsBPDocument(), "");
  }
  if (result == S_OK) result = ValidateValues();
  return scope.SetReturnValue(result);
}

HRESULT CKXCreditMemo::FillPostings(CKXDocument_LinePostings& postings) {
  return CreditMemoLines().FillGLDocumentLines(GetOffsetType(), GetVendorCode(), postings);
}

HRESULT CKXCreditMemo::PostDocumentLines(const KXPostLinesArgs& args,
                                         CKXDocument_LinePostings& postings, long&, std::string&) {
  return CreditMemoLines().PostLines(args, postings);
}

HRESULT CKXCreditMemo::Add() {
  static const PostingTexts texts{"CKXCreditMemo::Add",
                                  "Asset CreditMemo transaction started (User='%s').\n",
                                  "Asset CreditMemo Document Header added: '%s' (User='%s')\n",
                                  "Asset CreditMemo transaction finished - COMMIT.\n",
                                  "Asset CreditMemo transaction finished - ROLL-BACK.\n",
                                  "Credit memo transaction finished - ROLL-BACK.\n",
                                  kxDocCreditMemo,
                                  "CN",
                                  false,
                                  false};
  return AddDocument(texts);
}
