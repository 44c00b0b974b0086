// What every asset document's header class repeats: its construction with its lines class,
// the reset of `Clear`, the lines as their own class and the posting protocol, whose steps the
// document implements.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "addon/assets/asset_documents.h"
#include "addon/documents/document.h"
#include "addon/documents/document_posting.h"

template <class LinesT, KXDocumentType kDocType>
class TKXDocument : public CKXDocument, protected CKXDocumentPostingSteps {
 public:
  // Empties the document: no lines but one empty one, no number, dates, texts or partner, the
  // document's own type reset (ClearOwn) before the lines get their empty line.
  HRESULT Clear() override {
    GetLines()->RemoveAllLines();
    ClearOwn();
    GetLines()->Add();
    SetPartnerFound(false);
    SetPostDesc("");
    ClearDocNum();
    SetFisYear("");
    SetGLDocNum("");
    ClearDocumentDate();
    ClearPostingDate();
    SetCanceled(false);
    return S_OK;
  }

  LinesT& Lines() const { return static_cast<LinesT&>(*GetLines()); }

 protected:
  using LinesMaker = std::function<std::unique_ptr<LinesT>(CKXBoFixedAssets*)>;

  TKXDocument(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
              const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& transType,
              const LinesMaker& makeLines)
      : CKXDocument(company, application, transType) {
    SetLines(makeLines(GetFixedAssets()));
  }

  // The last step of the derived class's constructor: the document cleared, the currencies
  // and the header store of its document type.
  void CompleteConstruction(long docType = kDocType) {
    Clear();
    SetUpCurrenciesAndStore(docType);
  }

  // Posts the document through the protocol with its steps (PostAssetDocument).
  HRESULT PostDocument(const KXDocumentPostingTexts& texts) {
    return PostAssetDocument(*this, texts, *this);
  }

  // What Clear resets of the document's own (its type).
  virtual void ClearOwn() = 0;
};
