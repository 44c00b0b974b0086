// What an asset document needs of the add-on shell and the depreciation engine, behind one
// object the document is given. The defaults work on the company alone: status-bar texts
// "<id>: <text>" through the host application, the first area that posts to the ledger,
// numbers from the number ranges, and no depreciation recalculation.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/currency.h"
#include "framework/printf_format.h"
#include "host/data/fwd.h"
#include "host/ui/fwd.h"
#include "platform/hresult.h"

namespace HmxUtilities {
class CboFisYear;
}
class CKXBoFixedAssets;
class CKXTransactionLineItemCntr;
class CLogScope;
class CNQDateTime;
struct KXDeprCalculatorSettings;

class CKXDocumentServices {
 public:
  virtual ~CKXDocumentServices() = default;

  // Shows "<id>: <text>" as a status-bar error or success.
  virtual void StatusBarErrorText(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                                  long id, const std::string& text);
  virtual void StatusBarSuccessText(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                                    long id, const std::string& text);
  // The depreciation area that posts to the ledger, or -1.
  virtual long GetDprAreaIDForGL(const std::shared_ptr<QELtvbsCOM::ICompany>& company);
  // The next number of a range; empty when none can be drawn.
  virtual std::string GetNextNumberFromRange(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                             long rangeType, long rangeId);
  // The depreciation calculator's settings. The default: the company's country and the ledger
  // area of GetDprAreaIDForGL.
  virtual KXDeprCalculatorSettings CalculatorSettings(
      const std::shared_ptr<QELtvbsCOM::ICompany>& company,
      const std::shared_ptr<QELtvuiCOM::IApplication>& application);
  // Recalculates and stores the planned depreciation of the asset from the fiscal year on.
  virtual HRESULT UpdateDepr(CKXBoFixedAssets& assets, const std::string& asstNum,
                             const HmxUtilities::CboFisYear& fiscalYear);
  // Quantity and acquisition cost of the asset at the end of the fiscal year in the area.
  // The default sums the asset's line items of that year that are not cancelled.
  virtual HRESULT GetAssetYearEnd(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                  const std::string& asstNum, const std::string& fisYear,
                                  long areaId, CNQCurrency& quantity, CNQCurrency& apc);
  // Acquisition cost, limit value (net book value plus planned depreciation) and quantity of
  // the asset in the area at the key date. The default takes the asset's line items up to the
  // date that are not cancelled, without depreciation.
  virtual HRESULT GetAssetValuesAtDate(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                       const std::string& asstNum, long areaId,
                                       const std::string& fisYear, const CNQDateTime& keyDate,
                                       CNQCurrency& apc, CNQCurrency& limitValue,
                                       CNQCurrency& quantity);
  // 1 when the new line item makes the asset's net book value fall below its remainder value
  // by the date of the last later posting, 0 when not, else a failure. The default: 0.
  virtual HRESULT ValueForecast(CKXBoFixedAssets& assets, const CKXTransactionLineItemCntr& item,
                                const CKXTransactionLineItemCntr& lastLaterPosting);
  // The button (1 or 2) the user chose in a two-button question.
  virtual int AskQuestion(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                          const std::string& text, int defaultButton, const std::string& button1,
                          const std::string& button2);

  static std::shared_ptr<CKXDocumentServices> Default();
  // The services a new document starts with: those the source lends, else Default(). The
  // add-on object sets the source when it is made; it lends the engine's services
  // (CKXEngineDocumentServices) while the add-on object exists.
  static std::shared_ptr<CKXDocumentServices> Current();
  using Source = std::shared_ptr<CKXDocumentServices> (*)();
  static void SetCurrentSource(Source source);
};

// The string-table text of an id in the user's language, formatted with the arguments.
std::string DocumentMessageV(long id, nq::FormatArgs args);
template <class... Args>
std::string DocumentMessage(long id, const Args&... args) {
  return DocumentMessageV(id, nq::PackedArgs({nq::FormatArg(args)...}));
}

// Runs a call of a document or its lines that reads or writes the company. A host or
// persistence error it raises (a failed read, a disk that fails) does not leave the call: it is
// logged in the scope and shown as 21122 with its text (or as the company's refusal of a write:
// another user's write in progress, a read-only company), and its code (E_FAIL when it has
// none) is the result. A host error without text counts as one when a call of the company
// failed meanwhile (its last error is the text); otherwise it is the add-on's own refusal and
// goes on to the caller. A document's refusal raised inside (KXDocumentRefusal) is shown with
// its message, and the result is 1. The company's last error is cleared first.
HRESULT KXReportDataErrors(const CLogScope& scope, CKXDocumentServices& services,
                           const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                           QELtvbsCOM::ICompany& company, const std::function<HRESULT()>& call);
// KXReportDataErrors for a call that only reads: a document's checks, a line taking its asset.
// All its reads see one state of the company (a read transaction, or the write transaction it
// runs in), so that an asset another user deletes meanwhile is gone for each of them or for
// none: the line's first check then refuses it with its reason (21101), where a later read of
// the asset would fail without one or judge an asset that has lost its rows.
HRESULT KXReportCheckErrors(const CLogScope& scope, CKXDocumentServices& services,
                            const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                            QELtvbsCOM::ICompany& company, const std::function<HRESULT()>& call);
