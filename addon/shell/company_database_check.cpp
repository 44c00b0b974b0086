// The event hub's database check: creation of the add-on's tables for a new company, the
// release upgrade chain, the refusal of newer tables, the dialog for an uncompleted install,
// and the default data of a new company.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "addon/base/allocation.h"
#include "addon/base/messages.h"
#include "addon/base/transaction_frame.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/depreciation/plan_change_counts.h"
#include "addon/setup/default_asset_classes.h"
#include "addon/setup/default_data_check.h"
#include "addon/setup/default_data_setup.h"
#include "addon/setup/default_depr_types.h"
#include "addon/shell/company_data_cleaner.h"
#include "addon/shell/dispatch.h"
#include "addon/shell/fixed_assets.h"
#include "addon/shell/shell_messages.h"
#include "addon/shell/shell_sql.h"
#include "addon/upgrade/upgrade_depr_run.h"
#include "addon/upgrade/upgrade_from_65.h"
#include "framework/db_def.h"
#include "framework/languages.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "framework/util.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/ui/application.h"
#include "platform/com_error.h"

namespace {

// Starting value of version objects until GetDBVersion or GetFileVersion fills them, and the
// argument of Create, SetInstalled and SetInitFailed where no particular version is named. The
// upgrade chain hands SetInstalled the file version instead.
constexpr const char* kNoVersion = "0.00.00.00.00";
constexpr long kEnglish = 3;

// Compares the codes exactly, upper and lower case included: "de" is not found in a list that
// holds "DE".
bool InList(const std::string& country, std::initializer_list<const char*> codes) {
  for (const char* code : codes)
    if (country == code) return true;
  return false;
}

// Runs a statement through a host recordset; its result.
long RunStatement(QELtvbsCOM::ICompany& company, const std::string& sql) {
  auto recordset = company.GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) throw _com_error(E_OUTOFMEMORY, "GetBusinessObject(oRecordset) failed");
  // Handed back unjudged: the caller has to test for a negative result and be ready for a
  // _com_error.
  return recordset->DoQuery(sql);
}

// Logs, under the caller's scope name, that the country cannot be upgraded; always false.
bool RefuseUpgradeOfCountry(const char* scopeName, const std::string& country) {
  CLogBase<CReturnValue<void>> scope(scopeName, ::GetLogContext(), false);
  scope.LogError(
      "%s country is not supported to upgrade to 6.80.01.00,maybe there locales are B version or "
      "C version,because 2005 B C versions are not available yet.",
      country);
  return false;
}

}  // namespace

bool CKXDispatch::IsUpgradeSupportedCountry(const std::string& country) {
  return InList(country, {"DE", "AT", "CH", "CN", "KR", "SG", "ES", "FI", "FR", "NL", "PT",
                          "SE", "GB", "AU", "DK", "NZ", "CA", "HU", "ZA", "BE", "NO"});
}

bool CKXDispatch::IsUpgrade67To2007SP0Supported(const std::string& country) {
  // The right side of || runs only when the country is not in the list; it logs the refusal and
  // its false becomes the result.
  return InList(country, {"DE", "AT", "CH", "ES", "FI", "FR", "NL", "PT", "SE", "GB", "AU", "DK",
                          "NZ", "CA", "ZA", "BE", "NO", "HU"}) ||
         RefuseUpgradeOfCountry("CKXDispatch::IsUpgrade67To2007SP0Supported", country);
}

bool CKXDispatch::IsUpgrade65To2007SP0Supported(const std::string& country) {
  return InList(country, {"DE", "AT", "CH"}) ||
         RefuseUpgradeOfCountry("CKXDispatch::IsUpgrade65To2007SP0Supported", country);
}

bool CKXDispatch::IsNoUpgradePathCountry(const std::string& country) {
  // In NoUpgradePossible this decides about a log line, not about the upgrade itself: DE, AT and
  // CH are listed here and still have rows in the chain.
  return InList(country, {"DE", "AT", "CH", "CN", "KR", "SG"});
}

// Makes a new object at each call, owned by the caller. CheckCompanyDefaultData creates one just
// to record a failure.
std::unique_ptr<CNQDbDef> CKXDispatch::NewDbDef() const {
  return std::make_unique<CNQDbDef>(application_, company_, addon_->GetResourceLoader(), "KX",
                                    kEnglish);
}

std::string CKXDispatch::CountryCode() const { return application_->Company().Text(); }

// Shows a message with up to three buttons and returns the number of the one pressed, counted from
// 1 in the order of the arguments: with exit, restart and remove, 2 is restart and 3 is remove.
int CKXDispatch::AskUser(long id, const std::string& argument, long button1, long button2,
                         long button3) {
  const long language = application_->Language();
  CNQBSTR text(language);
  text.Format(language, id, argument);
  auto buttonText = [language](long buttonId) {
    CNQBSTR button(language);
    // An id of 0 stands for "no button" and leaves the caption empty.
    if (buttonId != 0) button.LoadStringW(buttonId, language);
    return std::string(button);
  };
  return application_->MessageBox(text, 1, buttonText(button1), buttonText(button2),
                                  buttonText(button3));
}

// Creates resource 19501 for every country and then the country's own documents in list order,
// stopping at the first result other than 0. BE, for example, gets 19501, 19511 and 19509; a
// country without a branch gets 19501 alone and still counts as installed.
long CKXDispatch::CreateDB(CNQDbDef& dbDef, const std::string& country, bool restart) {
  long result = dbDef.Create(19501, restart, CNQVersion(kNoVersion));
  if (result != 0) return result;
  std::vector<long> documents;
  if (country == "DE")
    documents = {19502};
  else if (country == "AT")
    documents = {19504};
  else if (country == "AU" || country == "NZ")
    documents = {19521};
  else if (country == "CH")
    documents = {19503};
  else if (country == "PT")
    documents = {19506};
  else if (country == "ES")
    documents = {19505};
  else if (country == "FI")
    documents = {19508};
  else if (country == "SE")
    documents = {19512};
  else if (country == "NL")
    documents = {19510};
  else if (country == "FR")
    documents = {19515};
  else if (country == "DK")
    documents = {19516};
  else if (country == "BE")
    documents = {19511, 19509};
  else if (country == "CA")
    documents = {19513, 19514};
  else if (country == "GB")
    documents = {19507};
  else if (country == "CN")
    documents = {company_->LanguageNumber() == 35 ? 19528L : 19518L};
  else if (country == "KR")
    documents = {19517};
  else if (country == "SG")
    documents = {19519, 19520};
  else if (country == "HU")
    documents = {19523};
  else if (country == "ZA")
    documents = {19524};
  else if (country == "NO")
    documents = {19522};
  for (long document : documents) {
    // Restart applies to the first creation alone; the country documents are created without it in
    // both cases.
    result = dbDef.Create(document, false, CNQVersion(kNoVersion));
    if (result != 0) return result;
  }
  // Only now is the install complete: a creation stopped before this point is offered again.
  return dbDef.SetInstalled(CNQVersion(kNoVersion));
}

// Compares the company's tables with the add-on and takes one branch: nothing to do, create,
// upgrade, refuse, or ask the user. Host exceptions become results here, so the steps below may
// let them through. For any result other than 0, check_failure_ holds the reason.
long CKXDispatch::CheckCompanyDatabase() {
  CLogBase<CReturnValue<long>> scope("CKXDispatch::CheckCompanyDatabase", GetLogContext(), false,
                                     0);
  // Both are cleared first, so that a reason or host error left over from earlier work is not
  // taken for the outcome of this check.
  check_failure_.clear();
  company_->ClearLastError();
  try {
    std::unique_ptr<CNQDbDef> dbDef = NewDbDef();
    const std::string country = CountryCode();
    long check = -1;
    dbDef->CheckVersion(check);
    switch (check) {
      case nqDbCurrent:
        scope.LogDbg0("Db is OK.");
        break;
      case nqDbNoTables:
        scope.LogInfo("Db tables do not exist yet.");
        scope.SetReturnValue(CreateDB(*dbDef, country, false));
        break;
      case nqDbOlder: {
        // Read here for the log line alone; RunUpgradeChain reads both versions again for its own
        // choice.
        CNQVersion dbVersion(kNoVersion), fileVersion(kNoVersion);
        dbDef->GetDBVersion(dbVersion);
        dbDef->GetFileVersion(fileVersion);
        scope.LogInfo("Db tables are for version %s. Add-on version is %s.", dbVersion.ToBSTR(),
                      fileVersion.ToBSTR());
        scope.SetReturnValue(RunUpgradeChain(*dbDef, true));
        break;
      }
      case nqDbNewer:
        scope.LogDbg0("Db tables are for a newer version.");
        scope.SetReturnValue(NewerDatabase(*dbDef));
        break;
      case nqDbIncomplete:
        scope.SetReturnValue(UncompletedInstall(*dbDef));
        break;
      default:
        scope.LogDbg0("Unknown result from version check.");
        scope.SetReturnValue(E_INVALIDARG);
        break;
    }
    if (scope.GetReturnValue() != 0) NoteCheckFailure(dbDef->GetLastFailure());
  } catch (const _com_error& e) {
    scope.LogError("Exception caught!");
    // The dbDef object is already destroyed when the handler runs, so the reason comes from the
    // exception and not from GetLastFailure.
    NoteCheckFailure(e.Description());
    scope.SetReturnValue(e.Error());
    if (e.Error() == static_cast<HRESULT>(0x80040500))
      scope.LogError("DB create failed. See previous log messages for the reason!");
  }
  return scope.GetReturnValue();
}

// A refusal read from the company takes precedence; the reason passed in is kept only when there
// is none.
void CKXDispatch::NoteCheckFailure(const std::string& reason) {
  // Another user's write that kept the database past the wait, or a read-only company, is a
  // reason the user can act on.
  if (const auto refusal = KXReadCompanyRefusal(*company_)) {
    check_failure_ = refusal->text;
    return;
  }
  check_failure_ = reason;
}

// Informs the user by dialog and status bar and leaves the database alone. The result is
// KX_E_DB_NEWER however the dialog is closed.
long CKXDispatch::NewerDatabase(CNQDbDef& dbDef) {
  CNQVersion dbVersion(kNoVersion);
  dbDef.GetDBVersion(dbVersion);
  AskUser(kxmsg::kDatabaseOfHigherVersion, dbVersion.ToBSTR(), kxmsg::kOk, 0, 0);
  addon_->StatusBarError(application_, kxmsg::kDatabaseForNewerSoftware);
  return KX_E_DB_NEWER;
}

namespace {

// One step of a row of the upgrade chain and the error line of its failure (none: the step
// logs its own).
struct ChainStep {
  std::function<long()> run;
  const char* failure = nullptr;
};

// Runs the steps while the result is not negative; the result of the last step run.
long RunChainSteps(const CLogScope& scope, const std::vector<ChainStep>& steps) {
  // Starting at 0 makes an empty list a success. A positive result does not stop the steps, and
  // the next step's result replaces it.
  long result = 0;
  for (const ChainStep& step : steps) {
    result = step.run();
    if (result < 0) {
      if (step.failure) scope.LogError("%s", step.failure);
      break;
    }
  }
  return result;
}

}  // namespace

// Rows of the chain by the recorded version and the country; the first row that holds runs.
long CKXDispatch::RunUpgradeChain(CNQDbDef& dbDef, bool withRowA) {
  // Picks one row by version and country, builds it as a list of steps and runs the list at the
  // end. The scope carries the name of CheckCompanyDatabase, so the lines logged here appear under
  // that name.
  CLogBase<CReturnValue<long>> scope("CKXDispatch::CheckCompanyDatabase", GetLogContext(), false,
                                     0);
  const std::string country = CountryCode();
  CNQVersion dbVersion(kNoVersion), fileVersion(kNoVersion);
  dbDef.GetDBVersion(dbVersion);
  dbDef.GetFileVersion(fileVersion);
  const bool supported = IsUpgradeSupportedCountry(country);
  // Gives back a step and creates nothing yet. The resource number is captured by value because
  // the parameter is gone when the step runs, whereas dbDef outlives the chain.
  auto install = [&dbDef](long resource) {
    return [&dbDef, resource]() -> long {
      return dbDef.Create(resource, false, CNQVersion(kNoVersion));
    };
  };
  // The indexes of lookups the jobs make once per asset and the table of an import's refused
  // lines (every row ends with them).
  const ChainStep indexes{install(19530), "Fail to add the indexes of release 8.00.01"};
  if (withRowA && supported && dbVersion >= CNQVersion("8.00.01.00")) {
    const long added = indexes.run();
    if (added < 0) {
      scope.LogError("%s", indexes.failure);
      return scope.SetReturnValue(added);
    }
    dbDef.SetInstalled(fileVersion);
    return scope.SetReturnValue(0);
  }
  const ChainStep fp1{[&] { return UpgradeFrom2007To2007FP1(dbDef); }};
  const ChainStep to2007{[&] { return UpgradeFrom68SP1To2007(dbDef); }};
  // Row E resumes at the marked asset; rows F and G have just reset what runs took over, so
  // they start at the first asset.
  const ChainStep deprRunResumed{[&] { return UpgradeDeprRun(true); }};
  const ChainStep deprRunFromFirst{[&] { return UpgradeDeprRun(false); }};
  const ChainStep deprCalc{install(19527),
                           "Fail to upgrade company DB for depreciation calculation update"};
  // With the index-only case above as row A, the branches below are rows B to G in this order,
  // which are the letters the comment on the depreciation run uses.
  std::vector<ChainStep> steps;
  if (supported && dbVersion >= CNQVersion("8.00.00.30")) {
    scope.LogInfo("company DB version is later than 8.00.00.30");
    steps = {fp1, indexes};
  } else if (supported && dbVersion >= CNQVersion("8.00.00.00")) {
    scope.LogInfo("company DB version is later than 8.00.00.00");
    steps = {deprCalc, fp1, indexes};
  } else if (supported && dbVersion >= CNQVersion("6.80.01.40")) {
    scope.LogInfo("company DB version is later than 2005 SP1(6.80.01.40)");
    steps = {to2007, fp1, indexes};
  } else if (supported && dbVersion >= CNQVersion("6.80.01.00")) {
    scope.LogInfo("company DB version is later than 2005 SP1(6.80.01.00)");
    steps = {deprCalc, deprRunResumed, to2007, fp1, indexes};
  } else if (dbVersion >= CNQVersion("6.70.00.00") && IsUpgrade67To2007SP0Supported(country)) {
    // The condition tests the version before the country, because the country test logs a refusal;
    // that line is meant for databases new enough for the row.
    scope.LogInfo("Upgrade company DB: KX_DB_D67to68");
    steps = {{install(19525)},
             {[this] { return GiveDefaultValue68SP1(); },
              "Fail to Give Default 2005 SP1 Database Value"},
             deprRunFromFirst,
             to2007,
             fp1,
             indexes};
  } else if (dbVersion >= CNQVersion("6.50.52.04") && IsUpgrade65To2007SP0Supported(country)) {
    // A 6.70 database whose country the row above refused comes to this test too. DE, AT and CH
    // are in both lists, so it is refused here as well and ends in NoUpgradePossible.
    scope.LogInfo(
        "Upgrade company DB steps: KX_DB_D65to68, 1. Upgrade from 65 to 67  ;2. Upgarde from 67 "
        "to 68 SP1");
    // Marks the database as failed itself, before the chain sees the result.
    const ChainStep from65{[&]() -> long {
      const long result = UpgradeFrom65();
      if (result != 0) {
        dbDef.SetInitFailed(CNQVersion(kNoVersion));
        scope.LogError("Fail to Upgrade from 65 to 67");
      }
      return result;
    }};
    // The first two steps bring a 6.5 database to 6.7; from 19525 on the steps are those of the
    // 6.70 row, with other failure lines.
    steps = {{install(19500)},
             from65,
             {install(19525), "Fail to Upgrade from 67 to 68"},
             {[this] { return GiveDefaultValue68SP1(); }, "Fail to Give Default Database Value"},
             {deprRunFromFirst.run,
              "When upgrade to 68 SP1, error occurs in data conversion for performance tuning."},
             to2007,
             fp1,
             indexes};
  } else {
    return scope.SetReturnValue(NoUpgradePossible(dbDef));
  }
  const long result = RunChainSteps(scope, steps);
  // Reached with 0 only after the last step, so a chain that stopped halfway is not recorded as
  // installed. A positive final result is returned without recording the version either.
  if (result == 0) dbDef.SetInstalled(fileVersion);
  return scope.SetReturnValue(result);
}

// Runs the conversion of the 6.5 data and turns host exceptions into results, so that the chain's
// own step can still mark the database as failed.
long CKXDispatch::UpgradeFrom65() {
  CLogBase<CReturnValue<long>> scope("CKXDispatch::UpgradeFrom65", GetLogContext(), false, 0);
  try {
    const std::string language = CNQUtil::ISOLangIDFromHMXLanguage(application_->Language());
    std::unique_ptr<CKXUpgradeFrom65> conversion;
    // If the object cannot be made, conversion stays empty: the failure in made becomes the result
    // and upgrade() is skipped.
    const HRESULT made = KXTryAllocate(scope, "CKXUpgradeFrom65", [&] {
      conversion =
          std::make_unique<CKXUpgradeFrom65>(application_, company_, language, CountryCode());
    });
    if (FAILED(made)) scope.SetReturnValue(made);
    if (conversion) scope.SetReturnValue(conversion->upgrade());
  } catch (const _com_error& e) {
    scope.LogError("UpgradeFrom65: Exception caught!");
    scope.SetReturnValue(e.Error());
  }
  if (scope.GetReturnValue() != 0)
    scope.LogError("UpgradeFrom65: Upgrading failed!");
  else
    scope.LogInfo("UpgradeFrom65: OK!");
  return scope.GetReturnValue();
}

// Converts the depreciation run data, either from the asset the marker file names or from the
// first one. Which start is right depends on the row: resuming would skip assets whose data an
// earlier step of the same row has just reset.
long CKXDispatch::UpgradeDeprRun(bool resume) {
  CLogBase<CReturnValue<long>> scope("CKXDispatch::UpgradeDeprRun", GetLogContext(), false, 0);
  try {
    CKXUpgradeDeprRun conversion(
        application_, company_, KXCalculatorSettingsFor(company_, application_),
        CKXUpgradeDeprRun::kMarkerFile,
        resume ? CKXUpgradeDeprRun::Start::kMarkedAsset : CKXUpgradeDeprRun::Start::kFirstAsset);
    scope.SetReturnValue(conversion.upgrade());
  } catch (...) {
    scope.LogError(
        "Catch exception in when upgrade for depreciation run, it will be upgrade when next time "
        "fixed asset connects...");
    scope.SetReturnValue(E_FAIL);
  }
  return scope.GetReturnValue();
}

// The end of the chain for a database no row fits: logs both versions, tells the user and returns
// E_INVALIDARG, the value the scope starts with. Nothing in the database is changed.
long CKXDispatch::NoUpgradePossible(CNQDbDef& dbDef) {
  CLogBase<CReturnValue<long>> scope("CKXDispatch::CheckCompanyDatabase", GetLogContext(), false,
                                     E_INVALIDARG);
  const std::string country = CountryCode();
  CNQVersion dbVersion(kNoVersion), fileVersion(kNoVersion);
  dbDef.GetDBVersion(dbVersion);
  dbDef.GetFileVersion(fileVersion);
  scope.LogError("Db version: %s, Add-on version: %s, No upgrade possible!", dbVersion.ToBSTR(),
                 fileVersion.ToBSTR());
  if (dbVersion >= CNQVersion("6.50.52.04") && !IsNoUpgradePathCountry(country))
    scope.LogError("Upgrade is not supported for country %s", country);
  AskUser(kxmsg::kOlderVersionCannotUpgrade, "", kxmsg::kOk, 0, 0);
  addon_->StatusBarError(application_, kxmsg::kOlderVersionCannotUpgrade);
  return scope.GetReturnValue();
}

// Asks the user what to do about an install or upgrade that did not finish. The scope starts with
// KX_E_DB_DECLINED, which is returned unless a restart is confirmed; only a restart gives another
// result.
long CKXDispatch::UncompletedInstall(CNQDbDef& dbDef) {
  CLogBase<CReturnValue<long>> scope("CKXDispatch::CheckCompanyDatabase", GetLogContext(), false,
                                     KX_E_DB_DECLINED);
  scope.LogDbg0("Uncompleted update detected.");
  // Tells the two cases apart: CheckCompanyDefaultData sets this mark after the default data is
  // in. With 0 the first install never finished, otherwise an upgrade of a working company broke
  // off.
  const long sysInit = GetSysInit(company_, GetLogContext());
  CNQVersion dbVersion(kNoVersion);
  dbDef.GetDBVersion(dbVersion);
  const std::string version = dbVersion.ToBSTR();
  // Removal is offered only for an unfinished first install; otherwise the third caption is empty.
  const int answer = AskUser(kxmsg::kUpgradeIncompleteRestart, version, kxmsg::kExit,
                             kxmsg::kRestart, sysInit == 0 ? kxmsg::kRemove : 0);
  if (answer == 2) {
    // The second question has exit as button 1 and the confirmation as button 2, so closing it
    // with anything but 2 changes nothing.
    if (AskUser(kxmsg::kReallyRestartUpgrade, version, kxmsg::kExit, kxmsg::kRestart, 0) != 2)
      return scope.GetReturnValue();
    scope.LogWarning("User accepted to restart DB initialization.");
    // An unfinished install has no data to convert, so its tables are created afresh with restart
    // set.
    if (sysInit == 0) return scope.SetReturnValue(CreateDB(dbDef, CountryCode(), true));
    // An upgrade is repeated by the recorded version, without the short way of row A, so that the
    // FP1 step is not left out.
    return scope.SetReturnValue(RunUpgradeChain(dbDef, false));
  }
  if (answer == 3 && sysInit == 0) {
    if (AskUser(kxmsg::kReallyRemoveAddOnData, version, kxmsg::kExit, kxmsg::kRemove, 0) != 2)
      return scope.GetReturnValue();
    scope.LogWarning("User accepted to remove KX DB tables.");
    CDbCleaner cleaner(company_, application_);
    // CleanUp shows its own messages. Whether it succeeds or not, the check still ends as
    // declined, because no usable install remains.
    cleaner.CleanUp();
  }
  return scope.GetReturnValue();
}

// Writes the 2005 SP1 default values with two statements, the second through KXWritePeriodAmounts.
// A negative result of the first ends the method before the second runs. Host exceptions are not
// caught here; they pass through the chain up to CheckCompanyDatabase.
long CKXDispatch::GiveDefaultValue68SP1() {
  const auto [first, second] = DefaultValue68SP1Statements(company_->DbServerType());
  const long result = RunStatement(*company_, first);
  if (result < 0) return result;
  auto recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  if (!recordset) throw _com_error(E_OUTOFMEMORY, "GetBusinessObject(oRecordset) failed");
  return KXWritePeriodAmounts(*company_, *recordset, second);
}

namespace {

// One release step as data: the resource to create, the builder of the statement that fills the
// new fields, and the lines to log. The builder receives the server type, since the SQL depends on
// it.
struct ReleaseStep {
  const char* scopeName;
  long resource;
  const char* failure;
  const char* success;
  std::string (*statement)(int serverType);
  const char* statementFailure;
};

// Creates the step's resource and then runs its statement. A host error in the statement becomes
// the result, so the chain sees a number and not an exception.
long RunReleaseStep(const ReleaseStep& step, CNQDbDef& dbDef, QELtvbsCOM::ICompany& company) {
  CLogBase<CReturnValue<long>> scope(step.scopeName, GetLogContext(), false, 0);
  // A delta that is not installed ends the step: its default value has no field to go to.
  const long installed = dbDef.Create(step.resource, false, CNQVersion(kNoVersion));
  if (installed < 0) {
    scope.LogError("%s", step.failure);
    return scope.SetReturnValue(installed);
  }
  scope.LogDbg0("%s", step.success);
  try {
    scope.SetReturnValue(RunStatement(company, step.statement(company.DbServerType())));
  } catch (const _com_error& e) {
    scope.LogError("%s", step.statementFailure);
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

}  // namespace

// Part of each row below 8.00.00.00. The table of the step is static and holds no company data, so
// it can serve every call.
long CKXDispatch::UpgradeFrom68SP1To2007(CNQDbDef& dbDef) {
  static const ReleaseStep kStep = {"CKXDispatch::UpgradeFrom68SP1To2007",
                                    19526,
                                    "Fail to Upgrade DB from 68 SP1 to 2007",
                                    "Upgrade DB from 68 SP1 to 2007 successfully",
                                    LvaFromDefaultStatement,
                                    "fail to give the default value for 2007 LVA!"};
  return RunReleaseStep(kStep, dbDef, *company_);
}

// Part of each row except the index-only one, directly before the indexes.
long CKXDispatch::UpgradeFrom2007To2007FP1(CNQDbDef& dbDef) {
  static const ReleaseStep kStep = {"CKXDispatch::UpgradeFrom2007To2007FP1",
                                    19529,
                                    "Fail to Upgrade DB from 2007 to 2007 FP1",
                                    "Upgrade DB from 2007 to 2007 FP1 successfully",
                                    ToBeDeactDefaultStatement,
                                    "fail to give the default value for 200FP1 : low value asset!"};
  return RunReleaseStep(kStep, dbDef, *company_);
}

// The log's lines are English, whatever the user's language.
void CKXDispatch::ReportDefaultDataProblems(const CLogScope& scope) {
  const long english = nq::HostLanguageFromIso("EN");
  const std::vector<std::string> problems =
      KXDefaultDataProblems(company_, application_, english);
  // A complete set of default data leaves no line at all.
  if (problems.empty()) return;
  CNQBSTR summary;
  // The summary holds the number of problems and the first of them; the loop then logs each one,
  // the first included, so three problems give four warnings.
  summary.Format(english, kxmsg::kDefaultDataIncomplete, static_cast<long>(problems.size()),
                 problems.front());
  scope.LogWarning("%s", summary.str());
  for (const std::string& problem : problems) scope.LogWarning("%s", problem);
}

// Fills a new company with item groups, asset classes and depreciation types, in this order, and
// then sets the mark that keeps it from being filled again. Each failure is logged and returned;
// those of the three filling steps also mark the database as failed.
long CKXDispatch::CheckCompanyDefaultData() {
  CLogBase<CReturnValue<long>> scope("CKXDispatch::CheckCompanyDefaultData", GetLogContext(), false,
                                     0);
  const NQLogContext context = GetLogContext();
  check_failure_.clear();
  company_->ClearLastError();
  try {
    // A company that already carries the mark is left as it is, including defaults the user has
    // since changed or deleted.
    if (GetSysInit(company_, context) != 0) return 0;
    const std::string country = CountryCode();
    const std::string language = CNQUtil::ISOLangIDFromHMXLanguage(application_->Language());
    auto classes = CreateDefaultAssetClasses(country, company_, language);
    auto types = CreateDefaultDeprTypes(country, company_, language);
    if (!classes || !types) {
      scope.LogError(
          "CheckCompanyDefaultData: Creating object CKXDefaultAssetClasses or "
          "CKXDefaultDeprTypes failed!");
      scope.SetReturnValue(1);
    } else {
      // Takes a step's result over as the method's own and answers whether it failed. On failure
      // it also marks the database, so that the next check offers the restart dialog.
      auto failed = [&](long result, const char* line) {
        scope.SetReturnValue(result);
        if (result == 0) return false;
        NewDbDef()->SetInitFailed(CNQVersion(kNoVersion));
        scope.LogError("%s", line);
        return true;
      };
      // The && chain stops at the first failure. SetSysInit comes last, so after a failed step the
      // mark stays unset and UncompletedInstall treats the company as an unfinished first install.
      if (!failed(CheckCompanyDefaultItemGroup(company_, context),
                  "Error while checking default item groups") &&
          !failed(classes->addDefaultClasses(), "Error while inserting default asset classes") &&
          !failed(types->addDefaultDeprTypes(), "Error while inserting default depreciation types"))
        scope.SetReturnValue(SetSysInit(company_, context));
      // Incomplete default data is a warning in the log; the result stays 0.
      if (scope.GetReturnValue() == 0) ReportDefaultDataProblems(scope);
    }
  } catch (const _com_error& e) {
    // Noted before the calls below use the company again, since they could replace the error it
    // holds.
    NoteCheckFailure(e.Description());
    // The database is marked as failed only while the default data is not in. An exception after
    // SetSysInit, for instance from the problem report, is returned but leaves the finished
    // install as it is.
    if (GetSysInit(company_, context) == 0) NewDbDef()->SetInitFailed(CNQVersion(kNoVersion));
    scope.LogError("CheckCompanyDefaultData: Exception caught!");
    scope.SetReturnValue(e.Error());
  }
  if (scope.GetReturnValue() != 0)
    scope.LogError("CheckCompanyDefaultData: Initializing default data failed!");
  else
    scope.LogInfo("CheckCompanyDefaultData: OK!");
  return scope.GetReturnValue();
}
