// The depreciation type form: the checks of a save in their order, the multilevel rows kept
// and renumbered, percentages that survive a second save, the enabled state by mode, the
// country's retirement controls, the pool form closed after its owner, Enter saving a change,
// the search by description and the type search in every SQL dialect.
#include "addon/config/forms/depr_type_form.h"

#include <gtest/gtest.h>

#include <functional>

#include "addon/config/forms/depr_type_pool_form.h"
#include "config_form_fixture.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/ui/combo_box.h"
#include "host/ui/data_sources.h"
#include "host/ui/events.h"
#include "host/ui/item.h"
#include "host/ui/matrix.h"
#include "host/ui/ui_enums.h"

namespace {

using config_form_test::ConfigFormTest;
using namespace QELtvuiCOM;

// Drives the depreciation type form with simulated user input and checks the form's mode, the
// status-bar texts and the stored rows. OpenForm must run first, because the other helpers reach
// the form through form_ and uid_. A typical test then starts a type with NewType, alters it with
// Put or PutCell, presses item "1" and reads the result back with Stored or Text. The search tests
// at the end need no form: they run the text from SearchSql directly against the database, once
// for each server type.
class DpTypesFormTest : public ConfigFormTest {
 public:
  // May be called again within a test: form_ then lets go of the earlier form, and uid_ is read
  // anew because input_ addresses the form by it.
  void OpenForm() {
    form_ = Open<CFrmDpTypes>();
    uid_ = form_->GetFormUID();
  }
  std::string Id(long item) const { return std::to_string(item); }
  // A new type in add mode with the defaults shown, its code, description and method set.
  void NewType(const std::string& code, const std::string& method) {
    // A failed ASSERT in this void helper leaves the helper but not the calling test, which goes
    // on with whatever mode the form is in.
    ASSERT_TRUE(input_.ActivateMenu("1282"));
    input_.Type(uid_, Id(CFrmDpTypes::kCode), code);
    input_.Type(uid_, Id(CFrmDpTypes::kDescription), "Type " + code);
    input_.SelectCombo(uid_, Id(CFrmDpTypes::kMethod), method);
  }
  // Types into a field, on the folder that shows it.
  void Put(long item, const std::string& text) {
    using C = CFrmDpTypes;
    // The four fields named here are typed on the general folder and the rest on the calculation
    // folder. A field that sits on another folder needs its own case, or the wrong folder is
    // clicked before the text is typed.
    const bool general = item == C::kLimit || item == C::kValidFrom || item == C::kSalvage ||
                         item == C::kReversed;
    // The code and the description are typed without a change of folder.
    if (item != C::kCode && item != C::kDescription)
      input_.Click(uid_, Id(general ? C::kGeneral : C::kCalculation));
    input_.Type(uid_, Id(item), text);
  }
  // Writes the value into the data source named after the item, past the simulated user. That puts
  // "_N" into the pool field without selecting it in the combo box, which is how the pool form
  // test below gets its second form.
  void PutSource(long item, const std::string& value) {
    form_->GetForm()->DataSources().UserDataSources().Item(Id(item))->SetValue(value);
  }
  // Rows count from 1. The cell is set in the matrix itself, so no folder has to be opened first.
  void PutCell(long matrix, long column, int row, const std::string& text) {
    form_->GetFormItem(matrix)->AsMatrix()->Columns().Item(Id(column))->Cells(row)->SetValue(text);
  }
  // `columns` is an SQL expression, so several columns can be joined with || and compared as one
  // string. The code goes into the statement as it stands and must not contain an apostrophe.
  std::string Stored(const std::string& columns, const std::string& code) {
    return Text("SELECT " + columns + " FROM \"@KX_CDPT\" WHERE U_DprTypID = '" + code + "'");
  }
  bool Enabled(long item) const { return form_->GetFormItem(item)->Enabled(); }

  // Held as the fixture's own share of the form; the pool form test has to reset it before the
  // form can be destroyed.
  std::shared_ptr<CFrmDpTypes> form_;
  std::string uid_;
};

// Each refused save names its first failing check, stores nothing and stays in add mode.
TEST_F(DpTypesFormTest, RefusedSavesNameTheFirstFailingCheck) {
  OpenForm();
  using C = CFrmDpTypes;
  struct Case {
    std::string name, method;
    std::function<void(DpTypesFormTest&)> enter;
    // The complete list of texts the save may show, in order; an empty list means that the save is
    // refused without any text.
    std::vector<std::string> messages;
  };
  // The cases rely on the form's defaults passing the checks that come before the one under test,
  // so a changed default can shift the message. The special method is refused with nothing
  // entered, once for each of its two missing types, hence the same text twice.
  const Case cases[] = {
      {"no code", "2", [](auto& t) { t.Put(C::kCode, ""); }, {"18087: Enter depreciation code"}},
      {"no description", "2", [](auto& t) { t.Put(C::kDescription, ""); },
       {"18088: Enter a Description"}},
      {"no limit", "2", [](auto& t) { t.Put(C::kLimit, ""); }, {"18105: Enter value limit"}},
      {"no valid from", "2", [](auto& t) { t.Put(C::kValidFrom, ""); },
       {"18092: Enter valid from"}},
      {"straight line over 100", "2", [](auto& t) { t.Put(C::kSPercent, "120"); },
       {"18095: Straight line; enter a percentage"}},
      {"straight line below 0", "2", [](auto& t) { t.Put(C::kSPercent, "-1"); },
       {"18095: Straight line; enter a percentage"}},
      {"declining without percentage", "3", [](auto& t) { t.Put(C::kDPercent, ""); },
       {"18100: Declining balance; enter a percentage"}},
      {"declining without factor", "3", [](auto& t) { t.Put(C::kFactor, ""); },
       {"18096: Declining balance; enter a factor"}},
      {"multilevel without base", "4",
       [](auto& t) {
         // All five bases have to go: one row with a base is enough for a save, as the multilevel
         // test below shows.
         for (int row = 1; row <= 5; ++row) t.PutCell(C::kMulti, C::kMultiBaseCol, row, "");
       },
       {"18101: Multilevel; select base depreciation"}},
      {"multilevel without years", "4",
       [](auto& t) { t.PutCell(C::kMulti, C::kMultiYearsCol, 2, ""); },
       {"18102: Multilevel; enter years"}},
      {"special without both types", "6", [](auto&) {},
       {"18106: Enter depreciation type", "18106: Enter depreciation type"}},
      {"special sum rounded half away from zero", "6",
       [](auto& t) {
         // Both types are filled in so that the save gets past message 18106 and reaches the check
         // of the sum.
         t.Put(C::kNormalType, "A");
         t.Put(C::kAltType, "B");
         t.Put(C::kConcession, "5");
         t.Put(C::kMaxPercent, "20");
         t.PutCell(C::kSpecial, C::kSpYearsCol, 1, "1");
         // 20.5 rounds to 21, which is above the maximum of 20. Rounding half to even would give
         // 20 and let the sum pass.
         t.PutCell(C::kSpecial, C::kSpPercCol, 1, "20.5");
       },
       {"20306: The sum of the percentages (21) is higher than the maximum 20"}},
      {"manual with Define New", "7", [](auto& t) { t.PutSource(C::kPool, "_N"); }, {}},
  };
  for (const Case& c : cases) {
    NewType("T1", c.method);
    c.enter(*this);
    // Cleared after the input, so that the texts compared below come from the save alone.
    ClearStatus();
    input_.Click(uid_, "1");
    EXPECT_EQ(StatusTexts(), c.messages) << c.name;
    EXPECT_EQ(form_->GetForm()->Mode(), fm_ADD_MODE) << c.name;
    // As nothing is stored, the next case can use the code T1 again.
    EXPECT_EQ(Text("SELECT COUNT(*) FROM \"@KX_CDPT\" WHERE U_DprTypID = 'T1'"), "0") << c.name;
  }
}

TEST_F(DpTypesFormTest, LimitPercentagesOfZeroAndHundredPass) {
  OpenForm();
  for (const std::string percent : {"0", "100"}) {
    // Gives P0 and P100, so the second save does not meet the code of the first.
    const std::string code = "P" + percent;
    NewType(code, "2");
    Put(CFrmDpTypes::kSPercent, percent);
    Put(CFrmDpTypes::kSalvage, percent);
    ClearStatus();
    // The check is also called directly, where 0 means accepted; the click after it shows that the
    // save agrees.
    EXPECT_EQ(form_->FormValidatePercentage(CFrmDpTypes::kSalvage), 0);
    input_.Click(uid_, "1");
    EXPECT_EQ(form_->GetForm()->Mode(), fm_OK_MODE) << Log();
    // The database returns the percentages with a decimal, so "100" is expected as "100.0/100.0".
    EXPECT_EQ(Stored("U_sPercent || '/' || U_SalvPerc", code), percent + ".0/" + percent + ".0");
  }
  // Typed into the type P100 still on display and not saved; half a point above the limit is
  // enough for a refusal.
  Put(CFrmDpTypes::kSalvage, "100.5");
  EXPECT_EQ(form_->FormValidatePercentage(CFrmDpTypes::kSalvage), E_FAIL);
  EXPECT_EQ(LastStatus(), "24003: Invalid input; percentage must be a number from 0 to 100.");
}

// Rows 1 and 3 carry a base: they become levels 1 and 2, the rest keeps the defaults.
TEST_F(DpTypesFormTest, MultilevelRowsWithABaseAreStoredAsTheFirstLevels) {
  OpenForm();
  NewType("ML", "4");
  // Row 1 is left with its default base, which is the APC expected for level 1 below.
  for (int row : {2, 4, 5}) PutCell(CFrmDpTypes::kMulti, CFrmDpTypes::kMultiBaseCol, row, "");
  PutCell(CFrmDpTypes::kMulti, CFrmDpTypes::kMultiYearsCol, 1, "2");
  PutCell(CFrmDpTypes::kMulti, CFrmDpTypes::kMultiPercCol, 1, "30");
  PutCell(CFrmDpTypes::kMulti, CFrmDpTypes::kMultiBaseCol, 3, "NBV");
  PutCell(CFrmDpTypes::kMulti, CFrmDpTypes::kMultiYearsCol, 3, "4");
  PutCell(CFrmDpTypes::kMulti, CFrmDpTypes::kMultiPercCol, 3, "15");
  input_.Click(uid_, "1");
  ASSERT_EQ(form_->GetForm()->Mode(), fm_OK_MODE) << Log();
  // Row 1 gives APC, 2 years and 30.0. Row 3 moves up to level 2 with NBV, 4 and 15.0. Level 3
  // then holds the defaults APC, 0 and 0.0, not a second copy of the row that moved.
  EXPECT_EQ(Stored("U_mBase01 || U_mYear01 || '/' || U_mPerc01 || '/' || U_mBase02 || U_mYear02 "
                   "|| '/' || U_mPerc02 || '/' || U_mBase03 || U_mYear03 || '/' || U_mPerc03",
                   "ML"),
            "APC2/30.0/NBV4/15.0/APC0/0.0");
}

// Saved, read and saved again through the form: the percentages stay as entered, and a save
// resets the other methods' parameters to their defaults.
TEST_F(DpTypesFormTest, ASecondSaveStoresThePercentagesUnchanged) {
  OpenForm();
  NewType("ST", "2");
  Put(CFrmDpTypes::kSPercent, "10");
  Put(CFrmDpTypes::kSalvage, "10");
  Put(CFrmDpTypes::kReversed, "25");
  input_.Click(uid_, "1");
  ASSERT_EQ(form_->GetForm()->Mode(), fm_OK_MODE) << Log();
  // IFNULL is needed because a single NULL would turn the whole joined string into NULL.
  const std::string columns =
      "U_sPercent || '/' || U_SalvPerc || '/' || U_PerDpRev || '/' || U_DprRtMon || '/' || "
      "U_sDivisor || '/' || IFNULL(U_DefName, '')";
  const std::string first = Stored(columns, "ST");
  EXPECT_EQ(first, "10.0/10.0/25.0/Y/RL/");
  // The description is kept in another table, so this change puts the form into update mode
  // without touching the columns compared.
  Put(CFrmDpTypes::kDescription, "Changed");
  ASSERT_EQ(form_->GetForm()->Mode(), fm_UPDATE_MODE);
  input_.Click(uid_, "1");
  ASSERT_EQ(form_->GetForm()->Mode(), fm_OK_MODE) << Log();
  EXPECT_EQ(Stored(columns, "ST"), first);
}

TEST_F(DpTypesFormTest, ItemsAndMenusFollowTheModeAndTheTypesUse) {
  OpenForm();
  EXPECT_EQ(form_->GetForm()->Mode(), fm_FIND_MODE);
  EXPECT_TRUE(Enabled(CFrmDpTypes::kCode));
  EXPECT_TRUE(Enabled(CFrmDpTypes::kChoose));
  EXPECT_FALSE(form_->GetForm()->IsMenuEnabled("1283"));
  NewType("USED", "2");
  EXPECT_FALSE(Enabled(CFrmDpTypes::kChoose));
  input_.Click(uid_, "1");
  ASSERT_EQ(form_->GetForm()->Mode(), fm_OK_MODE) << Log();
  EXPECT_FALSE(Enabled(CFrmDpTypes::kCode));
  EXPECT_TRUE(form_->GetForm()->IsMenuEnabled("1283"));
  EXPECT_TRUE(form_->GetForm()->IsMenuEnabled("1287"));

  // Used by a class only: the parameters stay editable, the type cannot be removed.
  ASSERT_EQ(config_test::AddAssetClass(company_, "C1", 1, {100}, "USED", [](int) { return 60; }),
            S_OK);
  // The class was added straight to the company, unnoticed by the form. Switching to the mode it
  // is already in makes it work out the enabled state again.
  form_->FormSwitchMode(fm_OK_MODE);
  EXPECT_TRUE(Enabled(CFrmDpTypes::kMethod));
  EXPECT_FALSE(form_->GetForm()->IsMenuEnabled("1283"));
  // Called directly because the menu is disabled: the delete has to refuse a type in use by
  // itself.
  form_->OnDeleteItem();
  EXPECT_EQ(LastStatus(),
            "20305: This depreciation type is already assigned to asset classes or assets");
  EXPECT_EQ(Text("SELECT COUNT(*) FROM \"@KX_CDPT\" WHERE U_DprTypID = 'USED'"), "1");
}

TEST_F(DpTypesFormTest, OnlyGermanCompaniesOfferRetirementAfterTheUsefulLife) {
  for (const std::string country : {"DE", "US"}) {
    IUICompany ui;
    ui.CountryCode = country;
    // Set before the form opens, replacing the company from the fixture's setup, so that the combo
    // box is filled for this country.
    application_->SetCompany(ui, false);
    OpenForm();
    std::shared_ptr<IComboBox> combo;
    ASSERT_EQ(form_->GetFormItemSpecific(CFrmDpTypes::kRetirement, combo), S_OK);
    // One comparison covers both directions: EL must be in the list for DE and missing for US.
    EXPECT_EQ(combo->ValidValues().IndexOf("EL") >= 0, country == "DE") << country;
    form_->GetForm()->Close();
  }
}

// The type form closed first: the pool form hands nothing back when it closes.
TEST_F(DpTypesFormTest, ThePoolFormClosedAfterItsOwnerHandsNothingBack) {
  OpenForm();
  NewType("SP", "6");
  // SelectCombo does not change folders as Put does, so the folder with the pool field is opened
  // here.
  input_.Click(uid_, Id(CFrmDpTypes::kCalculation));
  ASSERT_TRUE(input_.SelectCombo(uid_, Id(CFrmDpTypes::kPool), "_N"));
  // Watches the owner without keeping it alive.
  std::weak_ptr<CFrmDpTypes> owner = form_;
  auto pools = application_->Forms().Item("KX_FT1_1");
  ASSERT_TRUE(pools);
  form_->GetForm()->Close();
  // Drops the test's own share after the close. If the owner is then gone, the pool form, still
  // open, is not holding on to it.
  form_.reset();
  EXPECT_TRUE(owner.expired());
  pools->Close();
  EXPECT_EQ(Log().find("ERROR"), std::string::npos) << Log();
}

// Enter saves a change in update mode; in find mode Enter in the description, or OK with an
// empty code, finds by the description as typed ("*" any characters).
TEST_F(DpTypesFormTest, EnterSavesAndTheDescriptionFindsTypes) {
  OpenForm();
  NewType("ST", "2");
  Put(CFrmDpTypes::kSPercent, "10");
  input_.Click(uid_, "1");
  ASSERT_EQ(form_->GetForm()->Mode(), fm_OK_MODE) << Log();
  Put(CFrmDpTypes::kDescription, "Changed by Enter");
  ASSERT_EQ(form_->GetForm()->Mode(), fm_UPDATE_MODE);
  // Key 13 is Enter.
  input_.PressKey(uid_, Id(CFrmDpTypes::kDescription), 13);
  EXPECT_EQ(form_->GetForm()->Mode(), fm_OK_MODE);
  EXPECT_EQ(Text("SELECT U_Desc FROM \"@KX_CDPT1\" WHERE U_DprTypID = 'ST'"), "Changed by Enter");

  input_.ActivateMenu("1281");
  ASSERT_EQ(form_->GetForm()->Mode(), fm_FIND_MODE);
  input_.Type(uid_, Id(CFrmDpTypes::kDescription), "*by Enter");
  input_.PressKey(uid_, Id(CFrmDpTypes::kDescription), 13);
  EXPECT_EQ(form_->GetForm()->Mode(), fm_OK_MODE);
  EXPECT_EQ(form_->WorkingRecord().GetDprTypID(), "ST");
  input_.ActivateMenu("1281");
  // The first search had the wildcard in front and ended with Enter; this one has it at the end
  // and goes through OK.
  input_.Type(uid_, Id(CFrmDpTypes::kDescription), "Changed*");
  input_.Click(uid_, "1");
  EXPECT_EQ(form_->GetForm()->Mode(), fm_OK_MODE);
  EXPECT_EQ(form_->WorkingRecord().GetDprTypID(), "ST");
}

// The navigation menus move on from the type found, not from where the list was last read.
TEST_F(DpTypesFormTest, NavigationMovesOnFromTheTypeFound) {
  // The rows are inserted directly, with descriptions for EN and DE to match the fixture's user
  // and company.
  for (const std::string code : {"AA1", "AA2", "AA3", "AA4"}) {
    Exec("INSERT INTO \"@KX_CDPT\" (Code, Name, U_DprTypID) VALUES ('" + code + "', '" + code +
         "', '" + code + "')");
    Exec("INSERT INTO \"@KX_CDPT1\" (Code, Name, U_DprTypID, U_Lang, U_Country, U_Desc) VALUES "
         "('" + code + "', '" + code + "', '" + code + "', 'EN', 'DE', 'Type " + code + "')");
  }
  OpenForm();
  ASSERT_EQ(form_->GetForm()->Mode(), fm_FIND_MODE);
  input_.Type(uid_, Id(CFrmDpTypes::kCode), "AA2");
  input_.Click(uid_, "1");
  ASSERT_EQ(form_->WorkingRecord().GetDprTypID(), "AA2") << Log();
  // The steps build on one another: from AA2 forward to AA3, back to AA2, then back to AA1.
  const std::pair<std::string, std::string> steps[] = {
      {"1288", "AA3"}, {"1289", "AA2"}, {"1289", "AA1"}};
  for (const auto& [menu, code] : steps) {
    ASSERT_TRUE(input_.ActivateMenu(menu));
    EXPECT_EQ(form_->WorkingRecord().GetDprTypID(), code) << menu;
  }
}

// The search's SQL in each dialect: codes that begin with the filter, descriptions that match
// it, an apostrophe taken as text.
class DpTypesSearchSqlTest : public config_test::ConfigCompanyTest,
                             public ::testing::WithParamInterface<int> {
 protected:
  // The same number is passed to SearchSql, so the statement is written for the dialect the
  // company is set to.
  int ServerType() const override { return GetParam(); }
};

TEST_P(DpTypesSearchSqlTest, SearchRunsInTheDialect) {
  for (const std::string code : {"QA1", "QA2", "QB1"}) {
    Exec("INSERT INTO \"" + company_->ResolveTableName("@KX_CDPT") +
         "\" (Code, Name, U_DprTypID) VALUES ('" + code + "', '" + code + "', '" + code + "')");
    Exec("INSERT INTO \"" + company_->ResolveTableName("@KX_CDPT1") +
         "\" (Code, Name, U_DprTypID, U_Lang, U_Country, U_Desc) VALUES ('" + code + "', '" +
         code + "', '" + code + "', 'EN', 'DE', 'Type " + code + "')");
  }
  struct Case {
    std::string filter;
    bool byDescription;
    int rows;
  };
  // A code filter matches by its beginning: "QA" finds QA1 and QA2. A description has to match as
  // a whole, so "Type" alone finds nothing while "Type QA%" finds two. The filters with an
  // apostrophe must still run as valid SQL and find no rows.
  const Case cases[] = {{"QA", false, 2},    {"Q", false, 3},   {"O'", false, 0},
                        {"Type QA%", true, 2}, {"Type", true, 0}, {"%QB1", true, 1},
                        {"O'%", true, 0}};
  for (const Case& c : cases) {
    QELtvbsCOM::IRecordset recordset(company_);
    // "EN" is the language of the descriptions inserted above.
    const std::string sql = CFrmDpTypes::SearchSql(c.filter, GetParam(), "EN", c.byDescription);
    ASSERT_EQ(recordset.DoQuery(sql), S_OK) << sql;
    EXPECT_EQ(recordset.RecordCount(), c.rows) << sql;
  }
}

INSTANTIATE_TEST_SUITE_P(ServerTypes, DpTypesSearchSqlTest,
                         ::testing::Values(QELtvbsCOM::kDefaultServerType, 2, 3, 5));

}  // namespace
