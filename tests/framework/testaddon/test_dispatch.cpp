/*
 * Puts the add-on's menus into the host and answers its events until unload. OnApplicationLoad
 * keeps the application and company that later handlers use, fills the map and has CreateMenus
 * build the menus; a language change runs CreateMenus again with the same map. OnMenuEvent opens
 * the partner form or reports the counters that the two event handlers collect.
 */
#include <algorithm>

#include "framework/nq_bstr.h"
#include "framework/util.h"
#include "host/data/company.h"
#include "host/ui/application.h"
#include "host/ui/form.h"
#include "host/ui/menus.h"
#include "platform/com_error.h"
#include "test_addon.h"

namespace testaddon {

namespace {

// The prefix must stand at the very start: TA_1 matches, XTA_1 does not, since rfind may only look
// at position 0.
bool IsAddOnForm(const std::string& uid) { return uid.rfind("TA_", 0) == 0; }

}  // namespace

CTestDispatch::~CTestDispatch() = default;

long CTestDispatch::InitXMLMap() {
  map_.push_back({"TA_MNU_POPUP", 5001, ""});
  map_.push_back({"TA_MNU_PARTNERS", 5002, ""});
  map_.push_back({"TA_MNU_REPORT", 5004, ""});
  map_.push_back(XmlMapEnd());
  return 0;
}

long CTestDispatch::OnApplicationLoad(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                                      const std::shared_ptr<QELtvbsCOM::ICompany>& company) {
  application_ = application;
  company_ = company;
  // The map must be filled before CreateMenus hands it to LoadXML. InitXMLMap appends without
  // clearing, so it runs here and not on a language change.
  InitXMLMap();
  long result = CreateMenus();
  if (result != 0) return E_FAIL;
  CNQBSTR text;
  text.Format(application_->Language(), kLoadedText, company_->CompanyName());
  CNQUtil::SetStatusBarMessage(application_, 3, text);
  return 0;
}

long CTestDispatch::CreateMenus() {
  CLogBase<CReturnValue<long>> scope("CTestDispatch::CreateMenus", GetLogContext(), false, 0);
  try {
    std::string text;
    CNQResourceLoader* loader = addon_->GetResourceLoader();
    // Each later step runs only while hr is a success, so the first failure is returned and
    // nothing is loaded into the host.
    HRESULT hr = loader->GetResourceFileContents(GetLogContext(), kMenuResource, text);
    CNQXMLDocument doc;
    if (SUCCEEDED(hr))
      hr = loader->LoadXML(GetLogContext(), text, doc, map_, application_->Language());
    std::string xml;
    if (SUCCEEDED(hr)) hr = doc.get_xml(xml);
    if (FAILED(hr)) return scope.SetReturnValue(hr);
    application_->LoadBatchActions(xml);
  } catch (const _com_error& e) {
    scope.LogError("Exception caught: %d / %s", e.Error(), e.Description());
    return scope.SetReturnValue(e.Error());
  }
  return scope.GetReturnValue();
}

long CTestDispatch::OnItemEvent(const QELtvuiCOM::IItemEvent& pVal, bool*) {
  if (IsAddOnForm(pVal.FormUID())) ++addon_form_item_events_;
  return 0;
}

long CTestDispatch::OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool*) {
  auto active = application_ ? application_->ActiveFormOrNull() : nullptr;
  if (QELtvuiCOM::IMenus::IsFormMenu(pVal.MenuUID()) && active && IsAddOnForm(active->UniqueID()))
    ++form_menu_events_;
  // The count above comes before this check, so a form menu event is counted in its before and its
  // after pass; commands run only in the after pass.
  if (pVal.BeforeAction()) return 0;
  if (pVal.MenuUID() == "TA_5002") return OpenPartnerForm();
  if (pVal.MenuUID() == "TA_5004") return Report();
  return 0;
}

long CTestDispatch::OpenPartnerForm() {
  auto form = std::make_shared<CTestPartnerForm>(addon_);
  return form->CreateForm(application_, company_);
}

long CTestDispatch::Report() {
  CNQBSTR text;
  text.Format(application_->Language(), kReportText, form_menu_events_, addon_form_item_events_);
  return CNQUtil::SetStatusBarMessage(application_, 3, text);
}

long CTestDispatch::OnChangeLanguage() {
  ++language_changes_;
  return CreateMenus();
}

long CTestDispatch::OnApplicationUnload() {
  unloaded_ = true;
  // A failing removal is swallowed so that the references below are still released. The menu goes
  // first because it is reached through application_.
  try {
    if (application_ && application_->Menus().Exists("TA_APP"))
      application_->Menus().RemoveEx("TA_APP");
  } catch (const _com_error&) {
  }
  application_.reset();
  company_.reset();
  return 0;
}

}  // namespace testaddon
