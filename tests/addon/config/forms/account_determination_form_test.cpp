// The G/L account determination form: its menus in each form mode, searches whose typed text is
// quoted by the business object (never SQL of the form's own), and an identifier 0 refused at
// OK without a row written.
#include "addon/config/forms/account_determination_form.h"

#include <gtest/gtest.h>

#include "config_form_fixture.h"
#include "host/ui/item.h"
#include "host/ui/matrix.h"
#include "host/ui/ui_enums.h"

namespace {

using config_form_test::ConfigFormTest;
using namespace QELtvuiCOM;

class AccountDeterminationFormTest : public ConfigFormTest {
 protected:
  void SetUp() override {
    ConfigFormTest::SetUp();
    for (const char* row : {"('1', '1', 1001, 'Software')", "('2', '2', 1002, 'Land')",
                            "('3', '3', 2001, 'Buildings')"})
      Exec(std::string("INSERT INTO \"@KX_CDTN\" (Code, Name, U_AcctDetn, U_Desc) VALUES ") + row);
  }

  // The rows the search of the typed identifier lists (-1: no list opened), the list closed.
  int ListedRows(const std::string& uid, const std::string& typed) {
    EXPECT_TRUE(input_.Type(uid, "1001", typed));
    input_.PressKey(uid, "1001", 13);
    auto list = application_->ActiveFormOrNull();
    if (!list || list->UniqueID() == uid) return -1;
    const int rows = list->Items().Item("3")->AsMatrix()->RowCount();
    input_.Click(list->UniqueID(), "2");
    return rows;
  }
};

TEST_F(AccountDeterminationFormTest, MenusFollowTheFormMode) {
  auto form = Open<CFrmAccountDetermination>();
  struct Case {
    int mode;
    std::vector<bool> enabled;  // 1281, 1282, 1283, 1288, 1289, 1290, 1291
  };
  const Case cases[] = {
      {fm_FIND_MODE, {false, true, false, true, true, true, true}},
      {fm_OK_MODE, {true, true, true, true, true, true, true}},
      {fm_UPDATE_MODE, {true, true, true, true, true, true, true}},
      {fm_ADD_MODE, {true, false, false, false, false, false, false}},
  };
  const char* menus[] = {"1281", "1282", "1283", "1288", "1289", "1290", "1291"};
  for (const Case& c : cases) {
    form->SwitchFormMode(c.mode);
    EXPECT_EQ(form->GetForm()->Mode(), c.mode);
    for (std::size_t i = 0; i < c.enabled.size(); ++i)
      EXPECT_EQ(form->GetForm()->IsMenuEnabled(menus[i]), c.enabled[i])
          << "mode " << c.mode << " menu " << menus[i];
  }
}

// "*" and "+" are the user's wildcards; a quote stays text inside the business object's
// quoted pattern, and the search finds nothing instead of failing.
TEST_F(AccountDeterminationFormTest, TypedSearchTextIsQuotedNotSql) {
  auto form = Open<CFrmAccountDetermination>();
  const std::string uid = form->GetFormUID();
  struct Case {
    std::string typed;
    int rows;
    std::string sql;  // in the logged statement
  };
  const Case cases[] = {
      {"10*", 2, "LIKE '10%'"},     {"100+", 2, "LIKE '100_'"},
      {"1'0", 0, "LIKE '1''0'"},    {"' OR 1=1", 0, "LIKE ''' OR 1=1'"},
      {"", 3, "FROM [@KX_CDTN]\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListedRows(uid, c.typed), c.rows) << c.typed;
    EXPECT_NE(Log().find(c.sql), std::string::npos) << c.typed << "\n" << Log();
    EXPECT_EQ(application_->ActiveForm()->UniqueID(), uid);
  }
  EXPECT_EQ(Text("SELECT COUNT(*) FROM \"@KX_CDTN\""), "3");
}

TEST_F(AccountDeterminationFormTest, IdentifierZeroIsRefusedAtOkAndNothingIsStored) {
  auto form = Open<CFrmAccountDetermination>();
  const std::string uid = form->GetFormUID();
  ASSERT_TRUE(input_.ActivateMenu("1282"));
  ASSERT_TRUE(input_.Type(uid, "1003", "Nothing"));
  input_.Click(uid, "1");
  EXPECT_EQ(LastStatus(), "20206: 0 is no valid entry.");
  EXPECT_EQ(form->GetForm()->Mode(), fm_ADD_MODE);
  EXPECT_EQ(Text("SELECT COUNT(*) FROM \"@KX_CDTN\""), "3");
}

// An identifier that is no whole number above 0 is refused when the field is left.
TEST_F(AccountDeterminationFormTest, IdentifierIsCheckedWhenLeft) {
  auto form = Open<CFrmAccountDetermination>();
  const std::string uid = form->GetFormUID();
  ASSERT_TRUE(input_.ActivateMenu("1282"));
  struct Case {
    std::string typed;
    bool refused;
  };
  for (const Case& c : {Case{"0", true}, Case{"abc", true}, Case{"00", true}, Case{"3001", false},
                        Case{"12x", true}}) {
    input_.Type(uid, "1001", "9");  // a change, whatever the field held
    ClearStatus();
    input_.Type(uid, "1001", c.typed);
    EXPECT_EQ(input_.PressKey(uid, "1001", 9), !c.refused) << c.typed;
    EXPECT_EQ(LastStatus(), c.refused ? "20206: 0 is no valid entry." : "") << c.typed;
  }
}

}  // namespace
