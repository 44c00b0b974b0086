/*
 * Empties a company of the add-on's data. CleanUp asks hasPostings first and goes on only when the
 * answer is a clear "no documents"; it then runs DeleteAssetClasses and DeleteAll inside one
 * transaction. Those two report failures as results instead of throwing, so the user learns what
 * is left while everything else is still removed. The recordset made in the constructor serves
 * both the document check and the table deletions.
 */
#include "addon/shell/company_data_cleaner.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "addon/base/messages.h"
#include "addon/base/transaction_frame.h"
#include "addon/config/asset_classes.h"
#include "addon/config/language_country.h"
#include "addon/shell/fixed_assets.h"
#include "addon/shell/shell_messages.h"
#include "addon/shell/shell_sql.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "framework/util.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/ui/application.h"
#include "platform/com_error.h"

namespace {

// The size must change together with the list: an entry too many does not compile, and one too few
// leaves a null name at the end, which DeleteAll would pass on.
constexpr std::array<const char*, 32> kTables = {
    "KX_STYP",  "KX_STYP1", "KX_SMOD",  "KX_SSTA",  "KX_SSTA1", "KX_STRN",    "KX_STRN1",
    "KX_SDPM",  "KX_SDPM1", "KX_CNUM",  "KX_CDPA",  "KX_CDPA1", "KX_CCLSDPA", "KX_CDPT",
    "KX_CDPT1", "KX_CDTN",  "KX_CUDF1", "KX_CMDIM", "KX_MDIM2", "KX_OFPR",    "KX_OAMD",
    "KX_OAMD2", "KX_OAMD3", "KX_ODOC",  "KX_ODOC2", "KX_ODOC3", "KX_ODPV",    "KX_ODPVN",
    "KX_ODRN",  "KX_ODRN2", "KX_ODRN3", "KX_MDIM3"};

}  // namespace

CDbCleaner::CDbCleaner(std::shared_ptr<QELtvbsCOM::ICompany> company,
                       std::shared_ptr<QELtvuiCOM::IApplication> application)
    : company_(std::move(company)), application_(std::move(application)) {
  recordset_ = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  // The other methods use recordset_ without testing it, so an object without one must not come
  // into being.
  if (!recordset_) throw _com_error(E_OUTOFMEMORY, "GetBusinessObject(oRecordset) failed");
}

CDbCleaner::~CDbCleaner() = default;

void CDbCleaner::ShowMessage(long id, const std::string& text) {
  CLogBase<CReturnValue<void>> scope("CDbCleaner::ShowMessage", GetLogContext(), false);
  scope.LogError("%ld: %s", id, text);
  CNQBSTR ok(application_->Language());
  ok.LoadStringW(kxmsg::kOk, application_->Language());
  application_->MessageBox(text, 1, ok);
}

// Read the result with care: 1 means there are no documents and 0 that there are. The log scope
// starts out with 1, which is what the exit for a missing table returns.
long CDbCleaner::hasPostings() {
  CLogBase<CReturnValue<long>> scope("CDbCleaner::hasPostings", GetLogContext(), false, 1);
  // A company without the document table has no documents.
  if (!company_->TableExists("@KX_ODOC")) return scope.GetReturnValue();
  const std::string sql = FirstDocumentQuery(company_->DbServerType());
  scope.LogDbg0("%s", sql);
  try {
    // A negative result is thrown as well, so both ways a query can fail end in the same handler.
    if (recordset_->DoQuery(sql) < 0) throw _com_error(E_FAIL, company_->LastErrorText());
  } catch (const _com_error&) {
    scope.LogError("ODBC Error while reading KX_ODOC; table possibly doesn't exist");
    return scope.SetReturnValue(E_FAIL);
  }
  return scope.SetReturnValue(recordset_->RecordCount() < 1 ? 1 : 0);
}

long CDbCleaner::DeleteAssetClasses() {
  CLogBase<CReturnValue<long>> scope("CDbCleaner::DeleteAssetClasses", GetLogContext(), false, 0);
  std::unique_ptr<CKXAssetClasses> classes;
  try {
    classes = std::make_unique<CKXAssetClasses>(
        company_, CKXLanguage(CNQUtil::ISOLangIDFromHMXLanguage(application_->Language())),
        CKXCountry(""));
  } catch (const _com_error&) {
    // A failed read leaves classes empty and so ends in the check below with E_OUTOFMEMORY,
    // whatever the host's error was.
    scope.LogError("Error while reading asset classes");
  }
  if (!classes) {
    scope.LogError("Out of memory: CKXAssetClasses");
    return scope.SetReturnValue(E_OUTOFMEMORY);
  }
  // The codes first: a deletion changes the collection being walked.
  std::vector<std::string> codes;
  for (HRESULT hr = classes->First(); hr == S_OK && !classes->EoF(); hr = classes->Next())
    codes.push_back(classes->GetItemCode());
  for (const std::string& code : codes) {
    // Goto makes the class the current one for Delete. The first failure ends the loop, so later
    // classes are not tried, while the earlier ones are already deleted within the caller's
    // transaction.
    if (classes->Goto(code) != S_OK || classes->Delete() != S_OK) {
      scope.LogError("Asset class %s could not be deleted", code);
      return scope.SetReturnValue(E_FAIL);
    }
  }
  return scope.GetReturnValue();
}

long CDbCleaner::DeleteAll() {
  CLogBase<CReturnValue<long>> scope("CDbCleaner::DeleteAll", GetLogContext(), false, 0);
  for (const char* table : kTables) {
    const std::string sql = DeleteAllRowsStatement(company_->DbServerType(), table);
    scope.LogDbg0("%s", sql);
    long result = 1;
    try {
      result = recordset_->DoQuery(sql);
    } catch (const _com_error&) {
      scope.LogError("ODBC Error - %s", sql);
      result = 1;
    }
    // Any result other than 0 counts as a failure. Nothing sets the scope back to 0 afterwards, so
    // one failed table makes the whole call E_FAIL although the loop goes on.
    if (result != 0) {
      scope.SetReturnValue(E_FAIL);
      scope.LogError("Delete from table %s failed: %d,%s", table, company_->LastErrorCode(),
                     company_->LastErrorText());
    }
  }
  return scope.GetReturnValue();
}

long CDbCleaner::CleanUp() {
  CLogBase<CReturnValue<long>> scope("CDbCleaner::CleanUp", GetLogContext(), false, 0);
  const long language = application_->Language();
  const long noPostings = hasPostings();
  // Tested against 1 and not against 0, so that an unreadable document table (E_FAIL) refuses the
  // clean-up just as existing documents do.
  if (noPostings != 1) {
    // Postings that cannot be read may exist all the same: refused, with its own reason.
    const long id =
        noPostings == 0 ? kxmsg::kPostingsPreventRemoval : kxmsg::kPostingsUnreadablePreventRemoval;
    CNQBSTR text(language);
    text.LoadStringW(id, language);
    ShowMessage(id, text);
    return scope.SetReturnValue(E_ABORT);
  }
  // A host error, a refused start or commit undoes everything and shows why.
  static const KXTransactionFrame kFrame{.mapError = [](const CLogScope&) -> HRESULT {
    // Works only while an exception is being handled: the bare throw raises it again to sort it by
    // type. A _com_error becomes E_ABORT; any other type leaves the mapper as an exception.
    try {
      throw;
    } catch (const _com_error&) {
      return E_ABORT;
    }
  }};
  const HRESULT cleaned = KXInTransaction(company_, scope, kFrame, [&] {
    // Kept and looked at only after DeleteAll, so a class that cannot be deleted does not stop the
    // tables from being emptied.
    const long classesResult = DeleteAssetClasses();
    if (DeleteAll() != 0) {
      CNQBSTR text(language);
      text.LoadStringW(kxmsg::kNotAllDataRemoved, language);
      ShowMessage(kxmsg::kNotAllDataRemoved, text);
      scope.SetReturnValue(E_ABORT);
    }
    if (classesResult != 0) {
      CNQBSTR text(language);
      text.LoadStringW(kxmsg::kClassesNotRemovedFromItems, language);
      ShowMessage(kxmsg::kClassesNotRemovedFromItems, text);
      scope.SetReturnValue(E_ABORT);
    }
    // S_OK even after a partial failure, so the frame commits what was removed; the E_ABORT set on
    // the scope is what CleanUp returns in the end.
    return S_OK;
  });
  if (FAILED(cleaned)) {
    int code = company_->LastErrorCode();
    std::string text = company_->LastErrorText();
    // Used only when the host gives neither code nor text; a code without a text is shown with its
    // number alone.
    if (text.empty() && code == 0) text = "Unknown error";
    CNQBSTR message(language);
    message.Format(language, kxmsg::kCleanupFailed, code, text);
    ShowMessage(kxmsg::kCleanupFailed, message);
    return scope.SetReturnValue(E_ABORT);
  }
  return scope.GetReturnValue();
}
