/*
 * Ties the add-on to the host: it attaches to a company, keeps the menus in step and turns menu
 * and form events into add-on forms. Loading and changing company follow the same path: database
 * check, settings, default data, then menus, with attached_ recording whether the steps before the
 * menus passed. OnFormLoad relies on that flag before it extends the company-details form. Menu
 * clicks go through OnMenuEvent to OpenMenuForm, which hands the current settings_ to the new
 * form. While a heavy job runs, company changes, language changes, form loads and menu clicks are
 * turned away with a warning.
 */
#include "addon/shell/dispatch.h"

#include <string>

#include "addon/config/company_settings.h"
#include "addon/shell/company_details_form.h"
#include "addon/shell/fixed_assets.h"
#include "addon/shell/form_factory.h"
#include "addon/shell/shell_messages.h"
#include "framework/addon_form.h"
#include "framework/log.h"
#include "framework/nq_bstr.h"
#include "framework/resource_loader.h"
#include "framework/util.h"
#include "host/ui/application.h"
#include "host/ui/events.h"
#include "host/ui/form.h"
#include "host/ui/menus.h"
#include "platform/com_error.h"
#include "platform/shell.h"

namespace {

constexpr long kMenuResource = 19900;
constexpr int kMainMenuFormType = 169;
constexpr int kCompanyDetailsFormType = 136;
constexpr const char* kHeavyJobWarning = "We are in heavy job, can't accept event right now";
constexpr const char* kCheckFailed =
    "CheckCompanyDatabase returned with error -- abort initializiation";

// The directory of the running program, with its separator.
std::string ProgramDirectory() {
  char path[260] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, sizeof path);
  std::string file(path, length);
  // Cuts after the last separator and keeps it: in C:\app\x.exe that is position 6, so the first 7
  // characters, C:\app\, remain. A forward slash counts only when there is no backslash.
  std::size_t cut = file.rfind('\\');
  if (cut == std::string::npos) cut = file.rfind('/');
  return cut == std::string::npos ? file : file.substr(0, cut + 1);
}

}  // namespace

CKXDispatch::CKXDispatch(CKXFixedAssets* addOn) : addon_(addOn) {}

CKXDispatch::~CKXDispatch() = default;

long CKXDispatch::InitXMLMap() {
  // CreateMenuTree passes these entries to LoadXML together with the menu resource, so they must
  // be in place before the menus are first built.
  static const XMLMAP kEntries[] = {
      {"KX_MNU_POPUP_DEF", 110, ""},      {"KX_MNU_DEFFISYEARS", 119, ""},
      {"KX_MNU_DEFNUMBER", 111, ""},      {"KX_MNU_DEFDPAREA", 115, ""},
      {"KX_MNU_DEFDPTYPE", 114, ""},      {"KX_MNU_ACCTDETN", 135, ""},
      {"KX_MNU_DEFCLASS", 112, ""},       {"KX_MNU_DEFIMPMD", 117, ""},
      {"KX_MNU_POPUP_APP", 120, ""},      {"KX_MNU_APPMD", 121, ""},
      {"KX_MNU_APPACQUISITION", 122, ""}, {"KX_MNU_APPCREDITMEMO", 134, ""},
      {"KX_MNU_APPRETIREMENT", 123, ""},  {"KX_MNU_APPTRANSFER", 124, ""},
      {"KX_MNU_APPMANDP", 125, ""},       {"KX_MNU_APPDPFORECAST", 131, ""},
      {"KX_MNU_APPDPRUN", 129, ""},       {"KX_MNU_REP_ASSETHIST", 136, ""},
      {"KX_MNU_APPYEARCHG", 130, ""},
  };
  for (const XMLMAP& entry : kEntries) map_.push_back(entry);
  // The end marker has to follow the last entry.
  map_.push_back(XmlMapEnd());
  return 0;
}

long CKXDispatch::OnApplicationLoad(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                                    const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  // Both are stored first because the settings are built from these members, and the menu code
  // reaches the host through application_.
  application_ = application;
  company_ = company;
  CLogBase<CReturnValue<long>> scope("CKXDispatch::OnApplicationLoad", GetLogContext(), false, 0);
  InitXMLMap();
  const long check = CheckDatabaseForAttach();
  // E_ABORT ends the attach quietly: the caller gets 0, but no menus are built here and attached_
  // is not set.
  if (check == E_ABORT) return scope.SetReturnValue(0);
  // The start fails with the reason when there is one (the framework shows it).
  if (check != 0 && !check_failure_.empty()) throw _com_error(E_FAIL, check_failure_);
  if (check != 0) return scope.SetReturnValue(E_FAIL);
  // From here each step runs only while the result is not negative, so the first failure is the
  // one that counts.
  scope.SetReturnValue(BuildCompanySettings());
  if (scope.GetReturnValue() >= 0) scope.SetReturnValue(CheckCompanyDefaultData());
  if (scope.GetReturnValue() < 0 && !check_failure_.empty())
    throw _com_error(E_FAIL, check_failure_);
  // Taken before CreateMenuTree overwrites the result, so the flag speaks for the settings and
  // default data and not for the menus.
  attached_ = scope.GetReturnValue() == 0;
  if (scope.GetReturnValue() >= 0) scope.SetReturnValue(CreateMenuTree());
  // The caller sees only 0 or E_FAIL; the detailed code stops here.
  if (scope.GetReturnValue() != 0) scope.SetReturnValue(E_FAIL);
  return scope.GetReturnValue();
}

long CKXDispatch::OnChangeCompany(const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  CLogBase<CReturnValue<long>> scope("CKXDispatch::OnChangeCompany", GetLogContext(), false, 0);
  // Returns before company_ is replaced, so the earlier company and its settings stay current.
  if (addon_->IsHeavyJob()) {
    scope.LogWarning(kHeavyJobWarning);
    return 0;
  }
  company_ = company;
  // Cleared before the check, so every early return below leaves the new company unattached.
  attached_ = false;
  const long check = CheckDatabaseForAttach();
  if (check == E_ABORT) return scope.SetReturnValue(0);
  if (check != 0) {
    // The menus go with the failed company; the previous settings stay.
    try {
      if (MenusExist()) RemoveMenuTree();
    } catch (const _com_error& e) {
      scope.LogError("Exception caught: %d,%s", e.Error(), e.Description());
    }
    return scope.SetReturnValue(E_FAIL);
  }
  scope.SetReturnValue(BuildCompanySettings());
  if (scope.GetReturnValue() >= 0) scope.SetReturnValue(CheckCompanyDefaultData());
  if (scope.GetReturnValue() < 0) {
    try {
      // The result of the removal replaces the failure, so a company whose default data failed
      // leaves the host without add-on menus but returns 0. A failed database check, by contrast,
      // returns E_FAIL above.
      scope.SetReturnValue(RemoveMenuTree());
    } catch (const _com_error& e) {
      scope.LogError("Exception caught: %d,%s", e.Error(), e.Description());
      scope.SetReturnValue(0);
    }
  } else if (scope.GetReturnValue() == 0) {
    // A refused company before this one took the menus away.
    attached_ = true;
    if (!MenusExist()) scope.SetReturnValue(CreateMenuTree());
  }
  if (scope.GetReturnValue() != 0) scope.SetReturnValue(E_FAIL);
  return scope.GetReturnValue();
}

long CKXDispatch::CheckDatabaseForAttach() {
  const long check = CheckCompanyDatabase();
  // E_ABORT is not logged as an error, since both callers turn it into a normal return of 0.
  if (check != 0 && check != E_ABORT) {
    CLogBase<CReturnValue<void>> scope("CKXDispatch::CheckCompanyDatabase", GetLogContext(), false);
    scope.LogError(kCheckFailed);
  }
  return check;
}

long CKXDispatch::BuildCompanySettings() {
  // An error thrown while the settings are built reaches the framework.
  settings_ = std::make_shared<CKXCompanySettings>(application_, company_, true, true);
  return 0;
}

long CKXDispatch::OnChangeLanguage() {
  CLogBase<CReturnValue<long>> scope("CKXDispatch::OnChangeLanguage", GetLogContext(), false, 0);
  if (addon_->IsHeavyJob()) {
    scope.LogWarning(kHeavyJobWarning);
    return 0;
  }
  // A rebuild is enough, because CreateMenuTree reads the application's language anew each time.
  return scope.SetReturnValue(CreateMenuTree());
}

long CKXDispatch::OnApplicationUnload() {
  CLogBase<CReturnValue<long>> scope("CKXDispatch::OnApplicationUnload", GetLogContext(), false, 0);
  try {
    // The menus must go before application_ is released, since both calls work through it. A
    // failure is only logged, so the references are dropped in any case.
    if (MenusExist()) RemoveMenuTree();
  } catch (const _com_error& e) {
    scope.LogError("Exception caught: %d,%s", e.Error(), e.Description());
  }
  application_.reset();
  company_.reset();
  return 0;
}

long CKXDispatch::OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) {
  CLogBase<CReturnValue<long>> scope("CKXDispatch::OnMenuEvent", GetLogContext(), false, 0);
  const std::string menuUID = pVal.MenuUID();
  try {
    // Help is the one command handled before the host acts, while the host's own handling can
    // still be held back. This comes ahead of the heavy-job test, so help also opens during a job.
    if (pVal.BeforeAction()) {
      if (menuUID == "275") return scope.SetReturnValue(OpenHelp(BubbleEvent));
      return 0;
    }
    if (addon_->IsHeavyJob()) {
      scope.LogWarning("We are in heavy job, can't accept more menu event right now");
      return 0;
    }
    if (menuUID == "KX_118") {
      application_->MessageBox("TODO: Import Asset Transactions", 1, "OK");
      return 0;
    }
    return scope.SetReturnValue(OpenMenuForm(menuUID));
  } catch (const _com_error& e) {
    // Errors thrown while a form opens end here and go back to the host as a result code.
    scope.LogError("Failed to handle menu event (MenuUID=%s)", menuUID);
    return scope.SetReturnValue(e.Error());
  }
}

long CKXDispatch::OpenHelp(bool* BubbleEvent) {
  const auto form = CNQUtil::GetSelectedForm(application_);
  // A search from position 0 matches only at the start: an id beginning with KX_ gives 0, any
  // other gives npos. For forms that are not the add-on's, the host's help goes ahead untouched.
  if (!form || form->UniqueID().rfind("KX_", 0) != 0) return 0;
  // Keeps the host from opening its own help as well.
  if (BubbleEvent) *BubbleEvent = false;
  std::string language = CNQUtil::ISOLangIDFromHMXLanguage(application_->Language());
  // A language with no help of its own gets the English file, Help_HMXFixedAssets_EN.chm.
  if (!CKXFixedAssets::IsHelpLanguage(language)) language = "EN";
  const std::string file = ProgramDirectory() + "Help_HMXFixedAssets_" + language + ".chm";
  ShellExecuteW(nullptr, "open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return 0;
}

long CKXDispatch::OpenMenuForm(const std::string& menuUID) {
  CLogBase<CReturnValue<long>> scope("CKXDispatch::OpenMenuForm", GetLogContext(), false, 0);
  const KXMenuForm* row = FindMenuForm(menuUID);
  // A menu without a row, or a row without a maker, is not an error: clicks on other menus arrive
  // here too.
  if (!row || !row->make) return 0;
  long setup = 0;
  // The maker reports in two ways: no form at all, which is logged but returns 0, or a form with a
  // negative setup code, which is returned as the result.
  std::shared_ptr<CNQAddOnForm> form = row->make(addon_, settings_, setup);
  if (!form || setup < 0) {
    scope.LogError("%s", row->notCreatedText);
    return scope.SetReturnValue(form ? setup : 0);
  }
  scope.SetReturnValue(form->CreateForm(application_, company_));
  if (scope.GetReturnValue() < 0) scope.LogError("%s", row->createFailedText);
  return scope.GetReturnValue();
}

long CKXDispatch::OnFormLoad(const QELtvuiCOM::IItemEvent& pVal, bool*) {
  CLogBase<CReturnValue<long>> scope("CKXDispatch::OnFormLoad", GetLogContext(), false, 0);
  if (addon_->IsHeavyJob()) {
    scope.LogWarning(kHeavyJobWarning);
    return 0;
  }
  // A company the database check refused or the user declined gets nothing written.
  if (pVal.FormType() != kCompanyDetailsFormType || !attached_) return 0;
  try {
    auto extension = std::make_shared<CFrmCompanyDetails>(addon_);
    const auto form = application_->Forms().GetForm(kCompanyDetailsFormType, pVal.FormTypeCount());
    // Comes before InitForm so that OnInitForm finds an asset mode whose values it can show.
    extension->SetCompany(company_);
    const long result = extension->InitForm(application_, form);
    // Throwing sends a failed result down the same path as a thrown error, and both end as the
    // return value.
    if (result < 0) throw _com_error(result);
  } catch (const _com_error& e) {
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

long CKXDispatch::CreateMenuTree() {
  CLogBase<CReturnValue<long>> scope("CKXDispatch::CreateMenuTree", GetLogContext(), false, 0);
  try {
    const auto mainMenu = application_->Forms().GetForm(kMainMenuFormType, 1);
    if (mainMenu) mainMenu->Freeze(true);
    std::string text;
    CNQResourceLoader* loader = addon_->GetResourceLoader();
    HRESULT hr = loader->GetResourceFileContents(GetLogContext(), kMenuResource, text);
    CNQXMLDocument doc;
    // Each step runs only if the one before it succeeded, so hr still holds the first failure when
    // it is tested below.
    if (SUCCEEDED(hr))
      hr = loader->LoadXML(GetLogContext(), text, doc, map_, application_->Language());
    std::string xml;
    if (SUCCEEDED(hr)) hr = doc.get_xml(xml);
    scope.SetReturnValue(hr);
    if (FAILED(hr)) throw _com_error(hr, "The menu resource cannot be read");
    application_->LoadBatchActions(xml);
    if (mainMenu) {
      mainMenu->Freeze(false);
      mainMenu->Update();
    }
  } catch (const _com_error& e) {
    scope.LogError("Exception caught: %d / %s", e.Error(), xstrerror(e.Error()));
    // The user is told in the status bar and the caller gets the code, so a menu failure is
    // returned and not thrown.
    addon_->StatusBarError(application_, kxmsg::kCannotCreateMenuItems);
    scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

bool CKXDispatch::MenusExist() const {
  // Both pop-ups must be there. With only one left this is false, and OnChangeCompany builds the
  // menus again.
  return application_->Menus().Exists("KX_DEF") && application_->Menus().Exists("KX_APP");
}

long CKXDispatch::RemoveMenuTree() {
  CLogBase<CReturnValue<long>> scope("CKXDispatch::RemoveMenuTree", GetLogContext(), false, 0);
  application_->Menus().RemoveEx("KX_DEF");
  application_->Menus().RemoveEx("KX_APP");
  return scope.GetReturnValue();
}
