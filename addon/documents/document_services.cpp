/*
 * Gives the asset documents their surroundings: message texts, status bar output, document
 * numbers, the ledger's depreciation area, and asset totals summed from transaction line items.
 * Callers reach the services through Current(), which prefers an object lent by the registered
 * source and otherwise uses one shared default. The two report functions at the end run a caller's
 * work and turn host and persistence errors into a status bar message and a nonzero result.
 */
#include "addon/documents/document_services.h"

#include "addon/assets/transaction_line_items.h"
#include "addon/base/status_bar.h"
#include "addon/base/transaction_frame.h"
#include "addon/config/depreciation_areas.h"
#include "addon/config/number_ranges.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/documents/document_messages.h"
#include "addon/documents/document_refusal.h"
#include "framework/date_time.h"
#include "framework/log.h"
#include "framework/persistence_exception.h"
#include "framework/string_table.h"
#include "host/data/company.h"
#include "host/data/transactions.h"
#include "host/ui/application.h"
#include "platform/com_error.h"

namespace {
// Where Current() asks first (see SetCurrentSource).
CKXDocumentServices::Source current_source = nullptr;
}  // namespace

std::string DocumentMessageV(long id, nq::FormatArgs args) {
  // An id without a string gives an empty format rather than a null dereference.
  const std::string* format = nq::FindString(id, -1);
  return nq::FormatPrintf(format ? *format : std::string(), args);
}

void CKXDocumentServices::StatusBarErrorText(
    const std::shared_ptr<QELtvuiCOM::IApplication>& application, long id,
    const std::string& text) {
  KXShowStatusBarText(application, KXStatusBarType::error, id, text);
}

void CKXDocumentServices::StatusBarSuccessText(
    const std::shared_ptr<QELtvuiCOM::IApplication>& application, long id,
    const std::string& text) {
  KXShowStatusBarText(application, KXStatusBarType::success, id, text);
}

KXDeprCalculatorSettings CKXDocumentServices::CalculatorSettings(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company,
    const std::shared_ptr<QELtvuiCOM::IApplication>& /*application*/) {
  KXDeprCalculatorSettings settings;
  settings.Country = CKXCountry(company->Country());
  // The area is looked up when the calculator calls this, not while the settings are made. The
  // lambda shares ownership of the company but holds a plain pointer to this object, so the
  // services must outlive the settings.
  settings.GlAreaID = [this, company] { return GetDprAreaIDForGL(company); };
  return settings;
}

long CKXDocumentServices::GetDprAreaIDForGL(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  CKXDeprAreas areas(company, CKXLanguage("EN"), CKXCountry(company->Country()), false);
  // The answer is -1 both when no main area can be reached and when the main area does not post to
  // the ledger; no other area is tried.
  if (areas.GotoMainArea() != S_OK || !areas.IsPostGL()) return -1;
  return areas.GetDprArID();
}

std::string CKXDocumentServices::GetNextNumberFromRange(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, long rangeType, long rangeId) {
  std::string number;
  CKXNumberRanges ranges(company, rangeType);
  // A failed draw is reported as an empty number, not as an exception; the posting checks for that
  // and raises E_FAIL, so no document is stored without a number.
  if (ranges.GetNextNumberFromRange(rangeId, number) != S_OK) number.clear();
  return number;
}

HRESULT CKXDocumentServices::UpdateDepr(CKXBoFixedAssets&, const std::string&,
                                        const HmxUtilities::CboFisYear&) {
  // Does no recalculation and reports success, so a posting step that relies on this result
  // carries on.
  return S_OK;
}

HRESULT CKXDocumentServices::GetAssetYearEnd(const std::shared_ptr<QELtvbsCOM::ICompany>& company,
                                             const std::string& asstNum, const std::string& fisYear,
                                             long areaId, CNQCurrency& quantity, CNQCurrency& apc) {
  // The totals are added to below, so whatever the caller left in them is cleared first.
  quantity = 0;
  apc = 0;
  CKXTransactionLineItems items(company, asstNum, fisYear, false);
  CKXTransactionLineItemCntr item;
  for (HRESULT moved = items.First(); moved == S_OK && !items.EoF(); moved = items.Next()) {
    items.GetData(item);
    // Sums only uncancelled items of the one area: amounts of 100 and -30 there, with a cancelled
    // 50, give 70. An asset without matching items gives zeros and still S_OK, unlike
    // GetAssetValuesAtDate.
    if (item.GetDprArID() != areaId || item.GetCanceled()) continue;
    quantity += item.GetQty();
    apc += item.GetAPC();
  }
  return S_OK;
}

HRESULT CKXDocumentServices::GetAssetValuesAtDate(
    const std::shared_ptr<QELtvbsCOM::ICompany>& company, const std::string& asstNum, long areaId,
    const std::string& fisYear, const CNQDateTime& keyDate, CNQCurrency& apc,
    CNQCurrency& limitValue, CNQCurrency& quantity) {
  apc = 0;
  quantity = 0;
  CKXTransactionLineItems items(company, asstNum, "", false);
  CKXTransactionLineItemCntr item;
  bool found = false;
  for (HRESULT moved = items.First(); moved == S_OK && !items.EoF(); moved = items.Next()) {
    items.GetData(item);
    // An item posted exactly at the key date still counts; only later ones are left out.
    if (item.GetDprArID() != areaId || item.GetCanceled() || item.GetPostDate() > keyDate) {
      continue;
    }
    // Kept apart from the sums because they can cancel out: items of 100 and -100 leave an APC of
    // 0 but still return S_OK, whereas no matching item at all returns E_FAIL.
    found = true;
    apc += item.GetAPC();
    quantity += item.GetQty();
  }
  // The limit value is simply the APC summed up to the key date.
  limitValue = apc;
  (void)fisYear;
  return found ? S_OK : E_FAIL;
}

HRESULT CKXDocumentServices::ValueForecast(CKXBoFixedAssets&, const CKXTransactionLineItemCntr&,
                                           const CKXTransactionLineItemCntr&) {
  return S_OK;
}

int CKXDocumentServices::AskQuestion(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                                     const std::string& text, int defaultButton,
                                     const std::string& button1, const std::string& button2) {
  // Without an application nobody can be asked, so the default button counts as the answer and
  // callers must choose it with that in mind.
  if (!application) return defaultButton;
  return application->MessageBox(text, defaultButton, button1, button2);
}

std::shared_ptr<CKXDocumentServices> CKXDocumentServices::Default() {
  // Created on the first call and then shared by all callers, so state kept in it would be seen by
  // every document using the default.
  static const auto services = std::make_shared<CKXDocumentServices>();
  return services;
}

std::shared_ptr<CKXDocumentServices> CKXDocumentServices::Current() {
  // The source is asked anew on each call, and a source that returns null falls back to the
  // default, so it can lend services for part of the time.
  std::shared_ptr<CKXDocumentServices> lent = current_source ? current_source() : nullptr;
  return lent ? lent : Default();
}

// Replaces the earlier source; passing null makes Current() return the default again.
void CKXDocumentServices::SetCurrentSource(Source source) { current_source = source; }

HRESULT KXReportDataErrors(const CLogScope& scope, CKXDocumentServices& services,
                           const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                           QELtvbsCOM::ICompany& company, const std::function<HRESULT()>& call) {
  HRESULT code = E_FAIL;
  std::string reason;
  // Cleared before the call so that an error text read afterwards comes from this call and not
  // from an earlier one.
  company.ClearLastError();
  try {
    // Whatever the call returns is passed on unchanged, failures included; only thrown errors are
    // reported here.
    return call();
  } catch (const KXDocumentRefusal& refusal) {
    // This handler must stand before the one for _com_error, its base class, which would otherwise
    // catch the refusal and lose its message id. The result 1 is nonzero but not a FAILED code,
    // which sets a refusal apart from a technical error.
    scope.LogError("%s", refusal.Description());
    services.StatusBarErrorText(application, refusal.Id(), refusal.Description());
    return 1;
  } catch (const _com_error& error) {
    // The error's own text wins; the company's last error fills in only when that text is empty.
    reason = error.Description().empty() ? company.LastErrorText() : error.Description();
    // An error without text and without a failed call of the company is the add-on's own.
    if (reason.empty()) throw;
    code = error.Error();
    scope.LogError("COM error: %d/%s", code, reason);
  } catch (const Persistence::CNQPersistenceException& error) {
    code = error.GetErrorCode();
    reason = error.GetErrorString();
    scope.LogError("PersistenceException: %d/%s", code, reason);
  }
  // A refusal read from the company is shown under its own id and text, in place of the general
  // database message.
  if (const auto refusal = KXReadCompanyRefusal(company)) {
    services.StatusBarErrorText(application, refusal->id, refusal->text);
    return FAILED(code) ? code : E_FAIL;
  }
  // Only a persistence error can arrive here without a reason, since a host error without one was
  // rethrown above.
  if (reason.empty()) reason = CLogScope::xstrerror(code);
  services.StatusBarErrorText(application, kxmsg::kCompanyDatabaseNotReadOrWritten,
                              DocumentMessage(kxmsg::kCompanyDatabaseNotReadOrWritten, reason));
  // An error was thrown, so a code that does not count as failed, such as 0 or 1, is replaced by
  // E_FAIL.
  return FAILED(code) ? code : E_FAIL;
}

HRESULT KXReportCheckErrors(const CLogScope& scope, CKXDocumentServices& services,
                            const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                            QELtvbsCOM::ICompany& company, const std::function<HRESULT()>& call) {
  return KXReportDataErrors(scope, services, application, company, [&] {
    // Opened inside the guarded call, so an error raised while opening it is reported too. It
    // lives until the call returns or throws, and is therefore gone before any handler shows a
    // message.
    const host::data::ReadTransaction snapshot(company);
    return call();
  });
}
