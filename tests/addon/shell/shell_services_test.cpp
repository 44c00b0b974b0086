// The shell's services: the fiscal-year lookup with its caches, the status-bar messages, the
// depreciation area posting to the ledger, the language and country lists, the shell's
// statements in every server type's form, and the document services the add-on object lends.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "addon/config/config_company_fixture.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/hostdata_fixture.h"
#include "addon/config/company_settings.h"
#include "addon/shell/dispatch.h"
#include "addon/shell/fixed_assets.h"
#include "addon/config/depreciation_areas.h"
#include "addon/documents/engine_document_services.h"
#include "addon/shell/shell_sql.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/ui/application.h"

namespace {

using hostdata_test::CompanyFixture;

class ShellStatements : public ::testing::TestWithParam<int> {};

// Every statement runs in its server type's form against the add-on's tables.
TEST_P(ShellStatements, RunInEveryServerTypesForm) {
  CompanyFixture fixture(GetParam());
  for (const char* table : {"KX_CDPA", "KX_CDPT", "KX_ODPV", "KX_OAMD", "KX_ODOC", "KX_CCLSDPA"})
    fixture.InstallAddonTable(table);
  fixture.Run("ALTER TABLE OITM ADD COLUMN U_KX_LVAFrom NUMERIC");
  const int type = GetParam();
  fixture.Company()->SetDbServerType(type);
  auto recordset =
      fixture.Company()->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  const auto [cdpt, odpv] = DefaultValue68SP1Statements(type);
  for (const std::string& sql :
       {cdpt, odpv, LvaFromDefaultStatement(type), ToBeDeactDefaultStatement(type),
        FirstDocumentQuery(type), DeleteAllRowsStatement(type, "KX_CCLSDPA"),
        DeleteAllRowsStatement(type, "KX_ODOC")})
    EXPECT_EQ(recordset->DoQuery(sql), S_OK) << sql << "\n" << fixture.Log();
  EXPECT_EQ(DeleteAllRowsStatement(2, "KX_CCLSDPA"), "DELETE FROM @KX_CCLSD ");

  // No area posts to the ledger: -1; then the one that does.
  fixture.Run("DELETE FROM \"@KX_CDPA\"");
  EXPECT_EQ(KXGetDprAreaIDForGL(0, fixture.Company()), -1);
  fixture.Run(
      "INSERT INTO \"@KX_CDPA\" (Code, Name, U_DprArID, U_PostGL) VALUES ('1', '1', 3, 'N'), "
      "('2', '2', 7, 'Y')");
  EXPECT_EQ(KXGetDprAreaIDForGL(0, fixture.Company()), 7);
}

INSTANTIATE_TEST_SUITE_P(ServerTypes, ShellStatements,
                         ::testing::ValuesIn(hostdata_test::kServerTypes),
                         hostdata_test::ServerTypeName);

TEST(FiscalYearLookup, CachesOnlyWhileSwitchedOnAndPerCompany) {
  CompanyFixture first(1, "DE", 2024);
  CompanyFixture second(1, "DE", 2024);
  const CNQDateTime date("20240315");
  ASSERT_FALSE(SetFiscalYearCacheEnabled(false));

  auto a = GetFiscalYearForDate(first.Company(), date);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetCategory(), "2024");
  EXPECT_NE(GetFiscalYearForDate(first.Company(), date), a) << "no cache while switched off";
  EXPECT_EQ(GetFiscalYearForDate(first.Company(), CNQDateTime("19900101")), nullptr);

  SetFiscalYearCacheEnabled(true);
  auto cached = GetFiscalYearForDate(first.Company(), date);
  EXPECT_EQ(GetFiscalYearForDate(first.Company(), date), cached);
  EXPECT_NE(GetFiscalYearForDate(first.Company(), CNQDateTime("20240316")), cached)
      << "keyed by the exact date";
  auto byCategory = GetFiscalYearByCategory(first.Company(), "2024");
  EXPECT_EQ(GetFiscalYearByCategory(first.Company(), "2024"), byCategory);

  // Another company object empties both caches first.
  EXPECT_NE(GetFiscalYearForDate(second.Company(), date), cached);
  EXPECT_NE(GetFiscalYearForDate(first.Company(), date), cached);
  auto again = GetFiscalYearForDate(first.Company(), date);
  ClearFiscalYearCaches();
  EXPECT_NE(GetFiscalYearForDate(first.Company(), date), again);
  EXPECT_NE(GetFiscalYearByCategory(first.Company(), "2024"), byCategory);
  EXPECT_TRUE(SetFiscalYearCacheEnabled(false));
  ClearFiscalYearCaches();
}

// Emptied, the caches keep no company either: a company the user left closes with its last
// user (a long job left it open, its file and journal held).
TEST(FiscalYearCache, EmptiedKeepsNoCompany) {
  std::weak_ptr<QELtvbsCOM::ICompany> left;
  {
    CompanyFixture company(1, "DE", 2024);
    left = company.Company();
    const bool wasEnabled = SetFiscalYearCacheEnabled(true);
    ASSERT_NE(GetFiscalYearForDate(company.Company(), CNQDateTime("20240315")), nullptr);
    SetFiscalYearCacheEnabled(wasEnabled);
    ClearFiscalYearCaches();
  }
  EXPECT_TRUE(left.expired());
}

TEST(StatusBarMessages, IdColonTextInTheUserLanguageWithItsType) {
  auto application = QELtvuiCOM::IApplication::Create();
  application->SetLanguage(3);
  CKXFixedAssets addOn("", "KX");
  EXPECT_EQ(addOn.StatusBarError(application, 10002), 0);
  EXPECT_EQ(application->GetStatusBar().Last().text, "10002: Cannot create menu items");
  EXPECT_EQ(application->GetStatusBar().Last().type, QELtvuiCOM::smt_Error);
  EXPECT_EQ(addOn.StatusBarSuccess(application, 20103, "IT"), 0);
  EXPECT_EQ(application->GetStatusBar().Last().text,
            "20103: Diriz Izovor does not support the current company's local version: IT. We "
            "recommend that you do not use Diriz Izovor in this company database");
  EXPECT_EQ(application->GetStatusBar().Last().type, QELtvuiCOM::smt_Success);
  addOn.ShowStatusBarError(application, "as is");
  EXPECT_EQ(application->GetStatusBar().Last().text, "as is");
}

class CompanySettingsTest : public config_test::ConfigCompanyTest {};

// Another user's work holding the company database past the busy timeout stops a start that
// has to write (a host year the add-on's table lacks) with that reason, in the log and in the
// error the connection's failure text is made of; a start with nothing to write only reads and
// goes on while the other user writes.
TEST_F(CompanySettingsTest, BusyCompanyStopsOnlyAStartThatWrites) {
  auto application = QELtvuiCOM::IApplication::Create();
  application->SetLanguage(3);
  QELtvuiCOM::IUICompany uiCompany;
  uiCompany.CountryCode = "DE";
  application->SetCompany(uiCompany, false);
  const auto other = QELtvbsCOM::ICompany::Open(path_, "other");
  EXPECT_NO_THROW(CKXCompanySettings(application, company_, true, true));
  other->StartTransaction();
  sqlite3_busy_timeout(company_->Connection(), 1);
  EXPECT_NO_THROW(CKXCompanySettings(application, company_, true, true));
  other->EndTransaction(QELtvbsCOM::TransactionEnd::RollBack);
  Exec("DELETE FROM \"@KX_OFPR\"");
  Persistence::CDBRecordCache::ClearAllCaches();
  other->StartTransaction();
  const std::string busy =
      "The company database is busy with another user's work; nothing was saved. Try again when "
      "it has finished";
  try {
    CKXCompanySettings settings(application, company_, true, true);
    ADD_FAILURE() << "started on a busy company";
  } catch (const _com_error& e) {
    EXPECT_EQ(e.Description(), busy);
  }
  EXPECT_NE(Log().find("Sync of fiscal years failed! " + busy), std::string::npos) << Log();
  other->EndTransaction(QELtvbsCOM::TransactionEnd::RollBack);
  EXPECT_NO_THROW(CKXCompanySettings(application, company_, true, true));
}

TEST(ShellLists, LanguagesCountriesAndUpgradeGates) {
  for (const char* code : {"EN", "DE", "ZHTW", "ESCO", "EL"})
    EXPECT_TRUE(CKXFixedAssets::IsHelpLanguage(code)) << code;
  for (const char* code : {"IT", "en", ""}) EXPECT_FALSE(CKXFixedAssets::IsHelpLanguage(code));
  EXPECT_TRUE(IsSupportedCountry("NZ"));
  EXPECT_FALSE(IsSupportedCountry("de"));
  EXPECT_FALSE(IsSupportedCountry("IT"));
  EXPECT_TRUE(CKXDispatch::IsUpgradeSupportedCountry("SG"));
  EXPECT_FALSE(CKXDispatch::IsUpgrade67To2007SP0Supported("SG"));
  EXPECT_TRUE(CKXDispatch::IsUpgrade67To2007SP0Supported("HU"));
  EXPECT_TRUE(CKXDispatch::IsUpgrade65To2007SP0Supported("CH"));
  EXPECT_FALSE(CKXDispatch::IsUpgrade65To2007SP0Supported("FR"));
  EXPECT_TRUE(CKXDispatch::IsNoUpgradePathCountry("KR"));
  EXPECT_FALSE(CKXDispatch::IsNoUpgradePathCountry("GB"));
  EXPECT_TRUE(IsYes("Y"));
  EXPECT_FALSE(IsYes("y"));
  EXPECT_EQ(BoolToYesNo(false), "N");
}

// A new document gets the shell's services only while the add-on object is the process's one;
// before and after, the company-only defaults.
TEST(AddOnObject, LendsTheDocumentServicesWhileItIsTheProcesssOne) {
  CKXFixedAssets addOn("", "KX");
  EXPECT_EQ(CKXDocumentServices::Current(), CKXDocumentServices::Default());
  g_pFixedAssets = &addOn;
  EXPECT_EQ(CKXDocumentServices::Current(), CKXEngineDocumentServices::Instance());
  EXPECT_EQ(GetLogContext(), 0);  // not connected: no event sink
  g_pFixedAssets = nullptr;
  EXPECT_EQ(CKXDocumentServices::Current(), CKXDocumentServices::Default());
}

}  // namespace
