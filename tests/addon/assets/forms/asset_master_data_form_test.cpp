// The asset master data form on a German company of 2025 with the add-on installed: which
// items and menus are enabled by mode, postings and document lines; the order and messages of
// the checks before a save; when the parameter columns may be edited; the plan after a change
// of the useful life; and the form's statements in every server type's form.
#include "addon/assets/forms/asset_master_data_form.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/config/asset_classes.h"
#include "addon/config/language_country.h"
#include "addon/documents/acquisition.h"
#include "addon/documents/document_lines.h"
#include "addon/documents/document_services.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/hostdata_fixture.h"
#include "addon/assets/forms/asset_master_data_sql.h"
#include "addon/config/company_settings.h"
#include "addon/shell/dispatch.h"
#include "addon/shell/fixed_assets.h"
#include "framework/choose_list.h"
#include "framework/event_sink.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/sqlite_statement.h"
#include "host/ui/application.h"
#include "host/ui/data_sources.h"
#include "host/ui/form.h"
#include "host/ui/item.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "host/ui/status_bar.h"
#include "host/ui/user_input.h"
#include "tests/common/statement_trace.h"

namespace {

using Form = CFrmFixedAssetMasterData;

// Drives the real form through an in-process application and a company created for each test. The
// add-on reaches the form by two routes: the dispatch hub, which loads settings and menus, and the
// event sink, which passes on what simulated user input triggers. Tests prepare assets with
// AddAsset and Acquire, change rows directly with Run, then call Open and read the form's items,
// or the database, for the outcome.
class AssetMasterDataFormTest : public ::testing::Test {
 protected:
  // The clock is fixed first, so that everything loaded afterwards sees 20 March 2025 as today;
  // the acquisitions of 15 March then lie shortly before it. Country and display formats go from
  // the data company to the UI company, because tests type dates as 31.12.2024 and amounts as
  // 12.000,00. The global add-on pointer is set before the hub loads, and the sink receives
  // application and company before it is registered, so no event can reach it without them.
  void SetUp() override {
    CNQDateTime::SetClock([] { return CNQDateTime(2025, 3, 20); });
    application_->SetLanguage(3);
    QELtvuiCOM::IUICompany company = application_->Company();
    company.CountryCode = fixture_.Company()->Country();
    company.Formats = fixture_.Company()->GetDisplayFormats();
    application_->SetCompany(company, false);
    g_pFixedAssets = &addOn_;
    ASSERT_EQ(hub_.OnApplicationLoad(application_, fixture_.Company()), 0) << fixture_.Log();
    sink_.SetApplication(application_);
    sink_.SetCompany(fixture_.Company());
    application_->SetEventListener(&sink_);
  }
  // Undoes SetUp from the outside in: the listener goes first, so that nothing raised while the
  // hub unloads reaches the sink, and the global pointer is cleared last, before the add-on object
  // it points to is destroyed with the fixture.
  void TearDown() override {
    application_->SetEventListener(nullptr);
    hub_.OnApplicationUnload();
    g_pFixedAssets = nullptr;
  }

  // Stores a new asset without postings and returns the number it was given; the row must hold the
  // item code and description before the class is applied for 2025 and the asset added. Numbers
  // run on within a company, so the second asset is 100002, which later tests rely on. The checks
  // are EXPECT because ASSERT needs a function returning void; after a failure the caller still
  // gets a value.
  std::string AddAsset(const std::string& itemCode) {
    CKXAssetClasses classes(fixture_.Company(), CKXLanguage("EN"), CKXCountry("DE"));
    CKXBoFixedAssets assets(fixture_.Company(), application_);
    CKXFixedAssetsCntr row;
    row.SetItemCode(itemCode);
    row.SetDesc("Shelf");
    assets.SetData(row);
    assets.SetCreationStamp(application_);
    EXPECT_EQ(assets.ChangeAssetClass(itemCode, "2025", classes), S_OK) << fixture_.Log();
    EXPECT_EQ(assets.Add(classes, false), S_OK) << fixture_.Log();
    return assets.GetAsstNum();
  }

  // Posts an acquisition of one piece at the given amount, so the amount is also the asset's
  // acquisition value. A failed ASSERT leaves only this function, not the calling test. The record
  // caches are emptied at the end so that a form opened next reads the posted rows from the
  // database.
  void Acquire(const std::string& asset, const CNQDateTime& day, const CNQCurrency& amount) {
    CKXAcquisition document(application_, fixture_.Company());
    document.SetDocumentDate(day.GetOleDate());
    document.LoadVendor("V1000");
    CKXDocument_Lines& lines = *document.GetLines();
    lines.SetCode(asset);
    lines.SetQuantity(1);
    lines.SetPrice(amount, true);
    ASSERT_EQ(document.Validate(), S_OK) << Status();
    ASSERT_EQ(document.Add(), S_OK) << Status();
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  // Opens the form on the asset as the document forms do; empty: as the menu does.
  std::shared_ptr<Form> Open(const std::string& asset = "") {
    // Settings, initial mode and key have to be set before CreateForm, which uses them to decide
    // what to show. The company settings come from the hub, so SetUp must have loaded it.
    auto form = std::make_shared<Form>(&addOn_);
    form->SetCompanySettings(hub_.GetCompanySettings());
    form->PutInitialFormMode(0);
    form->PutCopyKey(asset);
    EXPECT_EQ(form->CreateForm(application_, fixture_.Company()), 0) << fixture_.Log();
    // Without a key the form is left in find mode, as the menu opens it; only a form showing an
    // asset is put into OK mode.
    if (!asset.empty()) {
      EXPECT_EQ(form->SetFormMode(Form::fm_OK_MODE), 0);
    }
    return form;
  }

  // Writes past the business objects, which leaves their cached records stale; without clearing
  // the caches a form opened afterwards could show the state before the statement.
  void Run(const std::string& sql) {
    host::data::Statement(*fixture_.Company(), sql).Run();
    Persistence::CDBRecordCache::ClearAllCaches();
  }
  std::string Status() const { return application_->GetStatusBar().Last().text; }
  // The form names its user data sources after the item numbers, so one number serves for both the
  // item and its value.
  static QELtvuiCOM::IUserDataSource& Source(const Form& form, long number) {
    return *form.GetForm()->DataSources().UserDataSources().Item(std::to_string(number));
  }
  static std::shared_ptr<QELtvuiCOM::IMatrix> Matrix(const Form& form, long number) {
    return form.GetForm()->Items().Item(std::to_string(number))->AsMatrix();
  }
  static bool Enabled(const Form& form, long item) {
    return form.GetForm()->Items().Item(std::to_string(item))->Enabled();
  }
  // Reads the setting of a whole column of the parameter matrix 762, not of a single cell.
  static bool Editable(const Form& form, long column) {
    return Matrix(form, 762)->Columns().Item(std::to_string(column))->Editable();
  }

  // Members are constructed in this order and destroyed in reverse. The hub keeps the add-on's
  // address, so the add-on has to stand before it.
  hostdata_test::CompanyFixture fixture_{1, "DE", 2025};
  std::shared_ptr<QELtvuiCOM::IApplication> application_ = QELtvuiCOM::IApplication::Create();
  CKXFixedAssets addOn_{"", "KX"};
  CKXDispatch hub_{&addOn_};
  CNQEventSink sink_{0};
};

// Items 713, 721, 725, 750, 807 and menus 1283, 1287 by mode and asset.
TEST_F(AssetMasterDataFormTest, EnabledStateByModePostingsAndDocumentLines) {
  // Each case opens its form through a function, so assets and postings are made only when the
  // case's turn comes, not while the table is built. The items vector follows the order of the
  // array in the loop below.
  struct Case {
    const char* name;
    std::function<std::shared_ptr<Form>()> open;
    std::vector<bool> items;  // 713 721 725 750 807
    bool remove;
    bool duplicate;
  };
  const std::vector<Case> cases = {
      {"find", [&] { return Open(); }, {true, false, false, false, false}, false, false},
      {"ok without postings",
       [&] { return Open(AddAsset("Z-0006")); },
       {false, true, true, true, false},
       true,
       true},
      {"ok with postings",
       [&] {
         // A posting locks 721 and 725, opens 807 and rules out removal, while duplicating stays
         // possible. Compare the case before it, where the same asset has no posting.
         const std::string asset = AddAsset("Z-0006");
         Acquire(asset, CNQDateTime(2025, 3, 15), CNQCurrency(1200));
         return Open(asset);
       },
       {false, false, false, true, true},
       false,
       true},
      {"ok with a document line only",
       [&] {
         const std::string asset = AddAsset("Z-0006");
         Acquire(asset, CNQDateTime(2025, 3, 15), CNQCurrency(1200));
         // Taking away both dates makes the asset look unposted while its document line remains.
         // This separates the two conditions: 721 and 725 follow the dates and open again, but
         // removal stays off because of the line.
         Run("UPDATE \"@KX_OAMD\" SET U_AcqDate = NULL, U_DxDate = NULL WHERE U_AsstNum = '" +
             asset + "'");
         return Open(asset);
       },
       {false, true, true, true, false},
       false,
       true},
      // Typing puts the host form into update mode; delete and duplicate stay offered (they
      // ask before the changes are lost).
      {"update",
       [&] {
         auto form = Open(AddAsset("Z-0006"));
         QELtvuiCOM::UserInput(*application_).Type(form->GetFormUID(), "718", "x");
         QELtvuiCOM::UserInput(*application_).PressKey(form->GetFormUID(), "718", 'x');
         return form;
       },
       {false, true, true, false, false},
       true,
       true},
      {"add",
       [&] {
         auto form = Open();
         application_->ActivateMenuItem("1282");
         return form;
       },
       {false, true, true, false, false},
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto form = c.open();
    // Must keep the order of the expected values in each case, since the two are matched by index
    // only.
    const long items[] = {713, 721, 725, 750, 807};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(Enabled(*form, items[i]), c.items[i]) << items[i];
    EXPECT_EQ(form->GetForm()->IsMenuEnabled("1283"), c.remove);
    EXPECT_EQ(form->GetForm()->IsMenuEnabled("1287"), c.duplicate);
    form->GetForm()->Close();
  }
}

// FormValidate checks the header, the parameter rows, the year values and the cost rows in
// this order and shows the first failure's message.
TEST_F(AssetMasterDataFormTest, ValidationOrderAndMessages) {
  // The posting gives a net book value of 12000, the limit against which the salvage value cases
  // are measured.
  const std::string asset = AddAsset("Z-0006");
  Acquire(asset, CNQDateTime(2025, 3, 15), CNQCurrency(12000));
  struct Case {
    const char* name;
    std::function<void(Form&)> change;
    std::string message;  // "" passes
  };
  // Sets the first parameter row, the one for Book depreciation that the messages name. The value
  // goes straight into the cell, not through simulated typing, so a wrong value is still there
  // when FormValidate runs.
  auto setCell = [](Form& form, long column, const std::string& value) {
    Matrix(form, 762)->Columns().Item(std::to_string(column))->SetCellValue(1, value);
  };
  const std::vector<Case> cases = {
      {"nothing changed", [](Form&) {}, ""},
      {"no class and no description",
       [](Form& f) {
         // Both fields are emptied to prove the order: message 782 for the class appears although
         // the missing description alone would give 781.
         Source(f, 721).SetValue("");
         Source(f, 716).SetValue("");
       },
       "782: Specify a valid asset class"},
      {"no description", [](Form& f) { Source(f, 716).SetValue(""); },
       "781: Specify valid asset master data description"},
      {"no parameter rows", [](Form& f) { Matrix(f, 762)->Clear(); },
       "20504: Invalid evaluation parameters in line 0; specify depreciation area"},
      {"start date empty", [&](Form& f) { setCell(f, 764, ""); },
       "20505: Specify depreciation start date for depreciation area Book depreciation"},
      {"start date before the year", [&](Form& f) { setCell(f, 764, "31.12.2024"); },
       "809: The begin of depreciation must either be within the current fiscal year or in a "
       "future one"},
      {"no life", [&](Form& f) { setCell(f, 765, "0"); },
       "20506: Specify planned useful life for depreciation area Book depreciation"},
      {"life beyond any number", [&](Form& f) { setCell(f, 765, "99999999999"); },
       "20506: Specify planned useful life for depreciation area Book depreciation"},
      {"no life with no depreciation",
       [&](Form& f) {
         // A life of 0 fails on its own with 20506; together with type 0000 it passes, because
         // that type does not depreciate and needs no life.
         setCell(f, 765, "0");
         setCell(f, 767, "0000");
       },
       ""},
      {"salvage value equal to the net book value",
       [](Form& f) { Source(f, 835).SetValue("12000"); }, ""},
      {"salvage value a cent above", [](Form& f) { Source(f, 835).SetValue("12000.01"); },
       "836: Salvage value cannot be a negative value or greater than NBV"},
      {"negative salvage value", [](Form& f) { Source(f, 835).SetValue("-0.01"); },
       "836: Salvage value cannot be a negative value or greater than NBV"},
      {"salvage value typed as the company writes it",
       [](Form& f) { Source(f, 835).SetValue("12.000,00"); }, ""},
      {"salvage value typed as the company writes it, a cent above",
       [](Form& f) { Source(f, 835).SetValue("12.000,01"); },
       "836: Salvage value cannot be a negative value or greater than NBV"},
  };
  // All cases share one asset. They change only the open form and close it without saving, so no
  // case sees another's changes. The two salvage values in German notation belong together: were
  // 12.000,01 read as 12, it would pass as far below 12000, so its rejection shows that the point
  // was taken as a thousands separator.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto form = Open(asset);
    ASSERT_TRUE(Editable(*form, 764));
    // Clears what an earlier case left in the status bar; otherwise an expected empty message
    // would meet the previous failure's text.
    application_->SetStatusBarText("", QELtvuiCOM::smt_None);
    c.change(*form);
    const long result = form->FormValidate();
    // A negative result means refused, so it has to come exactly when the case expects a message.
    EXPECT_EQ(result < 0, !c.message.empty()) << result;
    EXPECT_EQ(Status(), c.message);
    form->GetForm()->Close();
  }
}

// The life and type columns follow the year and the asset's state, the start date the
// capitalization date's place in the year.
TEST_F(AssetMasterDataFormTest, ParameterColumnsEditableByYearStatusAndCapitalizationDate) {
  // The statement runs after the asset is acquired and before the form opens, because the form
  // works out which columns are editable from the stored rows.
  struct Case {
    const char* name;
    std::string sql;
    bool lifeAndType;
    bool startDate;
  };
  const std::vector<Case> cases = {
      {"open year, active", "", true, true},
      {"closed year", "UPDATE \"@KX_OFPR\" SET U_Open = 'N' WHERE U_FisYear = '2025'", false, true},
      {"inactive asset", "UPDATE \"@KX_OAMD\" SET U_StatusID = 4", false, false},
      {"capitalized in another year", "UPDATE \"@KX_OAMD\" SET U_CapDate = '20240601'", true,
       false},
      {"capitalized in the year", "UPDATE \"@KX_OAMD\" SET U_CapDate = '20251201'", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the assets of earlier cases, so that the updates without a WHERE clause touch just
    // the one asset made below.
    Run("DELETE FROM \"@KX_OAMD\"");
    // Opens the year again after the case that closed it, since the next asset is added and
    // acquired in 2025.
    Run("UPDATE \"@KX_OFPR\" SET U_Open = 'Y'");
    const std::string asset = AddAsset("Z-0006");
    Acquire(asset, CNQDateTime(2025, 3, 15), CNQCurrency(1200));
    if (!c.sql.empty()) Run(c.sql);
    auto form = Open(asset);
    // Life and type are locked by a closed year or an inactive asset, the start date by an
    // inactive asset or a capitalization date outside the year shown. So 1 June 2024 locks the
    // start date alone, while 1 December 2025 leaves it open although it lies after the test's
    // today.
    EXPECT_EQ(Editable(*form, 765), c.lifeAndType);
    EXPECT_EQ(Editable(*form, 767), c.lifeAndType);
    EXPECT_EQ(Editable(*form, 764), c.startDate);
    form->GetForm()->Close();
  }
}

// Gives the stored plan as one text per period, in the shape area/year/period:amount. The fixed
// sort order lets two readings be compared as whole vectors, so a missing, extra or changed period
// shows up as a difference.
std::vector<std::string> PlanRows(const QELtvbsCOM::ICompanyPtr& company,
                                  const std::string& asset) {
  host::data::Statement statement(
      *company,
      "SELECT U_DprArID, U_FisYear, U_Period, U_OrDpPlan FROM \"@KX_ODPV\" WHERE U_AsstNum = '" +
          asset + "' ORDER BY U_DprArID, U_FisYear, U_Period");
  std::vector<std::string> rows;
  while (statement.Step())
    rows.push_back(statement.ColumnText(0) + "/" + statement.ColumnText(1) + "/" +
                   statement.ColumnText(2) + ":" + statement.ColumnText(3));
  return rows;
}

// After a life change the stored plan is what the engine computes for the changed asset, and
// the change is documented (520) once for area 100 and once for its derived area 300.
TEST_F(AssetMasterDataFormTest, PlanAfterALifeChangeIsTheEnginesOwn) {
  const std::string asset = AddAsset("Z-0006");
  Acquire(asset, CNQDateTime(2025, 3, 15), CNQCurrency(12000));
  auto form = Open(asset);
  QELtvuiCOM::UserInput input(*application_);
  // Changes the life in the first row from the 48 months the class gives to 60, by way of the
  // user's input, so the form's own event handling is part of the test.
  ASSERT_TRUE(input.TypeCell(form->GetFormUID(), "762", "765", 1, "60"));
  ASSERT_TRUE(input.Click(form->GetFormUID(), "1"));
  EXPECT_EQ(form->GetForm()->Mode(), Form::fm_OK_MODE) << fixture_.Log();
  // Has to be read before UpdateDepr runs below, which writes the plan again; afterwards there
  // would be nothing of the form's own result left to compare.
  const std::vector<std::string> saved = PlanRows(fixture_.Company(), asset);
  ASSERT_FALSE(saved.empty());

  // A second, independent business object loads the saved asset and has the plan computed anew. If
  // the form had planned from old values, the two readings would differ.
  CKXBoFixedAssets assets(fixture_.Company(), application_);
  ASSERT_EQ(assets.Goto(asset), S_OK);
  HmxUtilities::CboFisYear year(fixture_.Company(), CNQDateTime(2025, 1, 1));
  ASSERT_EQ(CKXDocumentServices::Current()->UpdateDepr(assets, asset, year), S_OK);
  EXPECT_EQ(PlanRows(fixture_.Company(), asset), saved);

  // The expected sum checks the amount itself, not just that both plans agree: 12000 over 60
  // months is 200 a month, and March to December are 10 months, giving 2000.00. With the old life
  // of 48 months it would be 250 a month and 2500.00.
  host::data::Statement sum(*fixture_.Company(),
                            "SELECT printf('%.2f', SUM(U_OrDpPlan)) FROM \"@KX_ODPV\" WHERE "
                            "U_AsstNum = '" +
                                asset +
                                "' AND U_DprArID = 100 AND U_FisYear = "
                                "'2025'");
  ASSERT_TRUE(sum.Step());
  EXPECT_EQ(sum.ColumnText(0), "2000.00");
  // Counts document numbers instead of rows, so the result does not depend on how many lines a
  // change document has.
  host::data::Statement changes(
      *fixture_.Company(),
      "SELECT COUNT(DISTINCT U_DocNum) FROM \"@KX_ODOC2\" WHERE U_TrnsID = 520");
  ASSERT_TRUE(changes.Step());
  EXPECT_EQ(changes.ColumnText(0), "2");

  form->GetForm()->Close();
}

// A life change of an asset with postings saves the life, its change document and the new plan
// as one write: when the plan cannot be stored, nothing of it is saved and the form says so.
TEST_F(AssetMasterDataFormTest, ALifeChangeWhosePlanFailsSavesNothing) {
  const std::string asset = AddAsset("Z-0006");
  Acquire(asset, CNQDateTime(2025, 3, 15), CNQCurrency(12000));
  // Taken before the change, as the state to which a failed save has to return.
  const std::vector<std::string> plan = PlanRows(fixture_.Company(), asset);
  auto form = Open(asset);
  // Created only after the acquisition and the opening, whose own writes must succeed. From here
  // on each update of a plan row aborts, which makes the save fail at the plan, after the life has
  // been accepted by the form.
  Run("CREATE TRIGGER refuse_plan BEFORE UPDATE ON \"@KX_ODPV\" BEGIN SELECT RAISE(ABORT, "
      "'refused'); END");
  QELtvuiCOM::UserInput input(*application_);
  ASSERT_TRUE(input.TypeCell(form->GetFormUID(), "762", "765", 1, "60"));
  // The click itself succeeds even though the save does not; the failure shows in the form staying
  // in update mode and in message 784.
  ASSERT_TRUE(input.Click(form->GetFormUID(), "1"));
  EXPECT_EQ(form->GetForm()->Mode(), Form::fm_UPDATE_MODE);
  EXPECT_NE(Status().find("784"), std::string::npos) << Status();
  // Asks the database, not the form, which still holds the typed 60; 48 is the life stored before
  // the change.
  host::data::Statement life(*fixture_.Company(),
                             "SELECT U_UseLife FROM \"@KX_OAMD2\" WHERE U_AsstNum = '" + asset +
                                 "' AND U_DprArID = 100 AND U_FisYear = '2025'");
  ASSERT_TRUE(life.Step());
  EXPECT_EQ(life.ColumnText(0), "48");
  host::data::Statement changes(*fixture_.Company(),
                                "SELECT COUNT(*) FROM \"@KX_ODOC2\" WHERE U_TrnsID = 520");
  ASSERT_TRUE(changes.Step());
  EXPECT_EQ(changes.ColumnText(0), "0");
  EXPECT_EQ(PlanRows(fixture_.Company(), asset), plan);
  form->GetForm()->Close();
}

// The opener's initial mode: 0 shows the asset of the key (an unknown key: empty in find mode),
// 1 a new asset, 2 an unsaved copy of the key's asset without its depreciation by period; the
// copy's OK saves a new asset and closes the form.
TEST_F(AssetMasterDataFormTest, OpensByTheInitialModeAndTheCopyKey) {
  const std::string asset = AddAsset("Z-0006");
  Acquire(asset, CNQDateTime(2025, 3, 15), CNQCurrency(1200));
  // The number and description are what the form shows once opened. For a copy the number is
  // empty, as it is given only on saving, while the description comes from the source asset.
  struct Case {
    long initialMode;
    std::string key;
    long mode;
    std::string number;
    std::string description;
  };
  for (const Case& c :
       {Case{0, asset, Form::fm_OK_MODE, asset, "Shelf"},
        Case{0, "999999", Form::fm_FIND_MODE, "", ""}, Case{1, "", Form::fm_ADD_MODE, "", ""},
        Case{2, asset, Form::fm_ADD_MODE, "", "Shelf"}}) {
    SCOPED_TRACE(std::to_string(c.initialMode) + " " + c.key);
    // Built by hand because Open always uses initial mode 0 and puts a form with a key into OK
    // mode, which would hide the mode that CreateForm chose.
    auto form = std::make_shared<Form>(&addOn_);
    form->SetCompanySettings(hub_.GetCompanySettings());
    form->PutInitialFormMode(c.initialMode);
    form->PutCopyKey(c.key);
    ASSERT_EQ(form->CreateForm(application_, fixture_.Company()), 0) << fixture_.Log();
    EXPECT_EQ(form->GetForm()->Mode(), c.mode);
    EXPECT_EQ(Source(*form, 713).Value(), c.number);
    EXPECT_EQ(Source(*form, 716).Value(), c.description);
    EXPECT_EQ(form->GetForm()->PaneLevel(), 1);
    if (c.initialMode == 2) {
      // The copy keeps both parameter rows but no depreciation by period, since those amounts
      // belong to the source asset's postings.
      EXPECT_EQ(Matrix(*form, 819)->RowCount(), 0);
      EXPECT_EQ(Matrix(*form, 762)->RowCount(), 2);
      // Saving closes the form, so this branch must not close it again. The earlier cases save
      // nothing, hence the copy is the second asset and hands 100002 back to its opener.
      ASSERT_TRUE(QELtvuiCOM::UserInput(*application_).Click(form->GetFormUID(), "1"));
      EXPECT_FALSE(form->IsFormOpen());
      EXPECT_EQ(form->GetKeyToReturn(), "100002");
    } else {
      form->GetForm()->Close();
    }
  }
}

// The plan SQLite makes for a statement text as it ran ("SCAN ..." reads every row).
std::string QueryPlan(sqlite3* db, const std::string& sql) {
  // Only prepares the statement under EXPLAIN QUERY PLAN, so the find is not run a second time.
  // Column 3 holds the readable step, and each text is copied before the next step, because SQLite
  // keeps the pointer valid only until then. If the statement cannot be prepared, SQLite's error
  // text is returned in place of the plan.
  sqlite3_stmt* plan = nullptr;
  std::string steps;
  if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &plan, nullptr) != SQLITE_OK)
    return sqlite3_errmsg(db);
  while (sqlite3_step(plan) == SQLITE_ROW)
    steps += reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)) + std::string("; ");
  sqlite3_finalize(plan);
  return steps;
}

// A find in find mode: a number finds its asset through the key's index; a pattern ("*", "+")
// and a text with letters keep LIKE, letters in any case; trailing blanks are dropped.
TEST_F(AssetMasterDataFormTest, AFindByNumberReadsTheKeyAndPatternsStillMatch) {
  // Three assets with the same description and consecutive numbers, so that a broad pattern finds
  // all of them and a full number just one.
  for (int i = 0; i < 3; ++i) AddAsset("Z-0006");
  struct Case {
    const char* item;
    const char* typed;
    const char* shown;  // the asset shown at once, or empty: a list of all three opens
    bool keyRead;
  };
  // "+" stands for exactly one character, so 1000+2 matches 100002 alone and the asset is shown
  // without a list, though LIKE has to read the table. "*" stands for any number of characters, so
  // 10000* matches all three.
  for (const Case& c : {Case{"713", "100002", "100002", true},
                        Case{"713", "100002  ", "100002", true},
                        Case{"713", "1000+2", "100002", false},
                        Case{"713", "10000*", "", false},
                        Case{"716", "sHELF", "", false}}) {
    SCOPED_TRACE(std::string(c.item) + " '" + c.typed + "'");
    auto form = Open();
    ASSERT_EQ(form->GetForm()->Mode(), Form::fm_FIND_MODE);
    QELtvuiCOM::UserInput input(*application_);
    // Starts after the form is open, so statements from opening it are not recorded.
    const test_support::StatementTrace trace(fixture_.Company()->Connection());
    ASSERT_TRUE(input.Type(form->GetFormUID(), c.item, c.typed));
    input.Click(form->GetFormUID(), "1");
    std::string find;
    // Keeps the last statement that filters the asset table directly.
    for (const std::string& text : trace.Texts())
      if (text.find("@KX_OAMD\" WHERE") != std::string::npos) find = text;
    ASSERT_FALSE(find.empty());
    const std::string plan = QueryPlan(fixture_.Company()->Connection(), find);
    EXPECT_EQ(plan.find("SCAN") == std::string::npos, c.keyRead) << find << "\n" << plan;
    if (*c.shown != 0) {
      EXPECT_EQ(form->GetForm()->Mode(), Form::fm_OK_MODE);
      EXPECT_EQ(Source(*form, 713).Value(), c.shown);
    } else {
      // Several matches open a choose list, which becomes the active form; it is closed before the
      // form that opened it.
      auto list = application_->ActiveForm();
      EXPECT_EQ(list->TypeEx(), "QEL_NQ_CFL");
      EXPECT_EQ(list->Items().Item("3")->AsMatrix()->RowCount(), 3);
      list->Close();
    }
    form->GetForm()->Close();
  }
}

// Joins the stored rows as position:code, for instance "1:P001", in position order, with the code
// column chosen by table. An empty table gives an empty text. There is no filter on the asset, so
// this suits only a test with a single one.
std::string Assignments(const QELtvbsCOM::ICompanyPtr& company, const char* table) {
  host::data::Statement rows(*company,
                             std::string("SELECT group_concat(U_PosNum || ':' || ") +
                                 (std::string(table) == "@KX_OPRJ" ? "U_PrjCode" : "U_OCRCode") +
                                 ", ' ') FROM (SELECT * FROM \"" + table + "\" ORDER BY U_PosNum)");
  return rows.Step() ? rows.ColumnText(0) : "";
}

// The assignments of a save are written in one transaction: when the distribution rules cannot
// be written, the projects stay as they were stored, and the form stays in update mode with
// the user's rows.
TEST_F(AssetMasterDataFormTest, AFailedAssignmentWriteLeavesTheStoredRows) {
  auto form = Open(AddAsset("Z-0006"));
  QELtvuiCOM::UserInput input(*application_);
  const std::string uid = form->GetFormUID();
  ASSERT_TRUE(input.Click(uid, "833"));
  // Fills one assignment row with the whole of 2025 and a code. A failed ASSERT in here ends only
  // the lambda, not the test.
  auto fillRow = [&](const char* matrix, const char* from, const char* to, const char* code,
                     int row, const std::string& value) {
    ASSERT_TRUE(input.TypeCell(uid, matrix, from, row, "01.01.2025"));
    ASSERT_TRUE(input.TypeCell(uid, matrix, to, row, "31.12.2025"));
    ASSERT_TRUE(input.SelectComboCell(uid, matrix, code, row, value));
  };
  fillRow("821", "823", "824", "825", 1, "P001");
  // The first save must succeed, as it creates the stored row P001 that the failing save below may
  // not change.
  ASSERT_TRUE(input.Click(uid, "1"));
  ASSERT_EQ(form->GetForm()->Mode(), Form::fm_OK_MODE) << Status();
  ASSERT_EQ(Assignments(fixture_.Company(), "@KX_OPRJ"), "1:P001");

  // Only the distribution rules are refused. Writing the project is still possible, so P001 can
  // survive only if both writes share one transaction.
  Run("CREATE TRIGGER refuse_rules BEFORE INSERT ON \"@KX_OOCR\" BEGIN SELECT RAISE(ABORT, "
      "'refused'); END");
  ASSERT_TRUE(input.SelectComboCell(uid, "821", "825", 1, "P002"));
  // Takes the code from the column's own choices, so the test does not depend on which rules the
  // company happens to have.
  fillRow("826", "828", "829", "830", 1,
          Matrix(*form, 826)->Columns().Item("830")->ValidValues().Item(1)->Value);
  ASSERT_TRUE(input.Click(uid, "1"));
  EXPECT_EQ(form->GetForm()->Mode(), Form::fm_UPDATE_MODE);
  // The database keeps P001 while the matrix keeps the user's P002, so the user can correct the
  // cause and save again without retyping.
  EXPECT_EQ(Assignments(fixture_.Company(), "@KX_OPRJ"), "1:P001");
  EXPECT_EQ(Assignments(fixture_.Company(), "@KX_OOCR"), "");
  EXPECT_EQ(Matrix(*form, 821)->CellValue("825", 1), "P002");
  form->GetForm()->Close();
}

// The parameter is the server type. These tests need no form or application: each builds its own
// company and runs just the statement texts.
class AssetFormStatements : public ::testing::TestWithParam<int> {};

// The threshold and the project and distribution-rule statements run in each server type's
// form; typed text is quoted.
TEST_P(AssetFormStatements, RunInEveryServerTypesForm) {
  hostdata_test::CompanyFixture fixture(GetParam());
  // The table stays empty; for the threshold it is enough that the statement runs.
  fixture.Run("CREATE TABLE \"@KX_SMOD\" (Code TEXT, U_ThresVal INTEGER)");
  fixture.Company()->SetDbServerType(GetParam());
  auto recordset =
      fixture.Company()->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  for (bool projects : {true, false}) {
    // The apostrophe in O'Brien would end the SQL literal early if the text were not quoted, and
    // DoQuery would then fail.
    for (const std::string& sql :
         {AssetFormCodeListQuery(projects, GetParam()),
          AssetFormCodeExactQuery(projects, GetParam(), "O'Brien"),
          AssetFormCodeSearchQuery(projects, GetParam(), "Code", "Description", "O'B")})
      EXPECT_EQ(recordset->DoQuery(sql), S_OK) << sql << "\n" << fixture.Log();
    // An empty search text must not filter anything: all three codes come back, for projects as
    // for distribution rules.
    EXPECT_EQ(recordset->DoQuery(
                  AssetFormCodeSearchQuery(projects, GetParam(), "Code", "Description", "")),
              S_OK);
    EXPECT_EQ(recordset->RecordCount(), 3);
  }
  EXPECT_EQ(recordset->DoQuery(AssetFormThresholdQuery(GetParam())), S_OK) << fixture.Log();
}

// The find's statement in each server type's form: a number by "=", a pattern or letters by
// LIKE; quotes in the typed text stay text.
TEST_P(AssetFormStatements, FindsInEveryServerTypesForm) {
  hostdata_test::CompanyFixture fixture(GetParam());
  fixture.InstallAddonTable("KX_OAMD");
  // Two neighbouring numbers and one with letters, so that exact, prefix and case-blind finds each
  // give a different set of rows.
  fixture.Run(
      "INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_Desc) VALUES ('1', '1', '100050', "
      "'Lathe'), ('2', '2', '100051', 'Shelf'), ('3', '3', 'AN7', 'O''Brien')");
  fixture.Company()->SetDbServerType(GetParam());
  auto recordset =
      fixture.Company()->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  struct Case {
    const char* field;
    const char* pattern;
    long rows;
  };
  // The patterns carry the SQL wildcards % and _, where the form's user types * and +. 10005% and
  // 10005_ both match 100050 and 100051; an7 finds AN7, as letters match in any case; 1000 finds
  // nothing, because a plain number is compared as a whole and not as a beginning.
  for (const Case& c : {Case{"U_AsstNum", "100050", 1}, Case{"U_AsstNum", "10005%", 2},
                        Case{"U_AsstNum", "10005_", 2}, Case{"U_AsstNum", "an7", 1},
                        Case{"U_Desc", "o'brien", 1}, Case{"U_AsstNum", "1000", 0}}) {
    std::string sql;
    ASSERT_EQ(CNQChooseListHelper::GetSQL(
                  fixture.Company(), {{"U_AsstNum", "Fixed Asset"}, {"U_Desc", "Description"}},
                  "@KX_OAMD", true, AssetFormFindCondition(c.field, GetParam(), c.pattern), sql),
              S_OK);
    ASSERT_EQ(recordset->DoQuery(sql), S_OK) << sql << "\n" << fixture.Log();
    EXPECT_EQ(recordset->RecordCount(), c.rows) << sql;
  }
}

// Runs both statement tests once for each server type in the list, with the type's name in the
// test name, so a failure shows which form of SQL is affected.
INSTANTIATE_TEST_SUITE_P(ServerTypes, AssetFormStatements,
                         ::testing::ValuesIn(hostdata_test::kServerTypes),
                         hostdata_test::ServerTypeName);

}  // namespace
