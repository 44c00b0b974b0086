// CKXDispatch: the add-on's event hub. It attaches the add-on to each company (database check
// and upgrade, company settings, default data, menus), rebuilds the menus on a language change,
// removes them on unload, opens the add-on's forms from menu clicks and answers the host's help
// command while an add-on form is active.
#pragma once

#include <memory>
#include <string>

#include "framework/idispatch.h"
#include "framework/log.h"
#include "framework/xml_map.h"
#include "platform/hresult.h"

class CKXFixedAssets;
class CKXCompanySettings;
class CNQDbDef;

// Results of the database check.
constexpr HRESULT KX_E_DB_NEWER = static_cast<HRESULT>(0x80040502);
constexpr HRESULT KX_E_DB_DECLINED = static_cast<HRESULT>(0x80040503);

class CKXDispatch : public CNQIDispatch {
 public:
  explicit CKXDispatch(CKXFixedAssets* addOn);
  ~CKXDispatch() override;

  long OnMenuEvent(const QELtvuiCOM::IMenuEvent& pVal, bool* BubbleEvent) override;
  long OnChangeLanguage() override;
  long OnChangeCompany(const std::shared_ptr<QELtvbsCOM::ICompany>& company) override;
  long OnApplicationLoad(const std::shared_ptr<QELtvuiCOM::IApplication>& application,
                         const std::shared_ptr<QELtvbsCOM::ICompany>& company) override;
  long OnApplicationUnload() override;
  long OnFormLoad(const QELtvuiCOM::IItemEvent& pVal, bool* BubbleEvent) override;
  long InitXMLMap() override;

  // Menus (menu resource 19900 in the user's language).
  long CreateMenuTree();
  long RemoveMenuTree();
  // Whether the host shows both of the add-on's pop-ups.
  bool MenusExist() const;

  // Database check and upgrade chain, default data.
  // 0 when the company's tables are current (created or upgraded now), else the failure; a
  // failure's reason is kept for the start (GetCheckFailure).
  long CheckCompanyDatabase();
  // Why the last check (of the tables or of the default data) failed: the failing database
  // definition's or the database's reason, or the busy text (25192) when another user's write
  // kept the database; empty when it gave no reason.
  const std::string& GetCheckFailure() const { return check_failure_; }
  long CheckCompanyDefaultData();
  // Logs how many problems the installed default data leave (KXDefaultDataProblems) and each
  // of them, as warnings.
  void ReportDefaultDataProblems(const CLogScope& scope);
  long GiveDefaultValue68SP1();
  long UpgradeFrom68SP1To2007(CNQDbDef& dbDef);
  long UpgradeFrom2007To2007FP1(CNQDbDef& dbDef);
  // The data conversions of releases 6.5 and 6.8 SP1 (stored depreciation; `resume`: at the
  // asset of the restart marker, else at the first asset).
  long UpgradeFrom65();
  long UpgradeDeprRun(bool resume);
  // Installs base schema 19501 and the country's data documents.
  long CreateDB(CNQDbDef& dbDef, const std::string& country, bool restart);

  // The country gates of the upgrade chain.
  static bool IsUpgradeSupportedCountry(const std::string& country);
  static bool IsUpgrade67To2007SP0Supported(const std::string& country);
  static bool IsUpgrade65To2007SP0Supported(const std::string& country);
  static bool IsNoUpgradePathCountry(const std::string& country);

  // The current company's settings; a form that keeps them holds the object it was opened
  // with, which a company change replaces here but does not destroy.
  const std::shared_ptr<CKXCompanySettings>& GetCompanySettings() const { return settings_; }
  const std::shared_ptr<QELtvuiCOM::IApplication>& GetApplication() const { return application_; }
  const std::shared_ptr<QELtvbsCOM::ICompany>& GetCompany() const { return company_; }

 private:
  // Shared by the application load and the company change: the database check.
  long CheckDatabaseForAttach();
  // Builds the settings; E_FAIL (logged) when they cannot be made.
  long BuildCompanySettings();
  long OpenHelp(bool* BubbleEvent);
  long OpenMenuForm(const std::string& menuUID);
  // The database definition of the add-on's tables for the current company.
  std::unique_ptr<CNQDbDef> NewDbDef() const;
  std::string CountryCode() const;
  long RunUpgradeChain(CNQDbDef& dbDef, bool withRowA);
  void NoteCheckFailure(const std::string& reason);
  long NoUpgradePossible(CNQDbDef& dbDef);
  long UncompletedInstall(CNQDbDef& dbDef);
  long NewerDatabase(CNQDbDef& dbDef);
  // A message box of string id `id` formatted with `argument`, with button texts by id (0 =
  // none); the 1-based button pressed.
  int AskUser(long id, const std::string& argument, long button1, long button2, long button3);

  CKXFixedAssets* addon_;
  XMLMAPVECTOR map_;
  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::shared_ptr<QELtvbsCOM::ICompany> company_;
  std::shared_ptr<CKXCompanySettings> settings_;
  // The add-on is attached to the current company: its database check, settings and default
  // data passed. Only then does the company-details form get the add-on's fields.
  bool attached_ = false;
  std::string check_failure_;  // why the last database check failed, for the start
};
