// The depreciation area form: the checks of an area by its type before it is saved, a delete
// refused for an area asset classes have active, and the area search in every SQL dialect.
#include "addon/config/forms/depreciation_area_form.h"

#include <gtest/gtest.h>

#include "config_form_fixture.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/ui/events.h"
#include "host/ui/ui_enums.h"

namespace {

using config_form_test::ConfigFormTest;
using namespace QELtvuiCOM;

// The base rows hold the areas 100 (posting to the ledger), 200 (additional) and 300 (derived);
// class A gets area 100 active and 200 inactive.
void InsertClassAreas(QELtvbsCOM::ICompany& company) {
  company.Execute("INSERT INTO \"" + company.ResolveTableName("@KX_CCLSDPA") +
                  "\" (Code, Name, U_ItemCode, U_DprArID, U_Active) VALUES ('1', '1', 'A', 100, "
                  "'Y'), ('2', '2', 'A', 200, 'N')");
}

class DeprecAreaFormTest : public ConfigFormTest {
 protected:
  void SetUp() override {
    ConfigFormTest::SetUp();
    InsertClassAreas(*company_);
    form_ = Open<CFrmDeprecArea>();
    uid_ = form_->GetFormUID();
  }
  std::shared_ptr<CFrmDeprecArea> form_;
  std::string uid_;
};

// A new area's fields, OK in add mode: the status-bar messages and what is stored.
TEST_F(DeprecAreaFormTest, NewAreaIsCheckedByItsType) {
  // The failed save names the form's own refusal, not the area's unknown error.
  const auto named = [](const std::string& refusal) {
    return "20235: Failed to save the depreciation area: " + refusal.substr(0, 5) + " -" +
           refusal.substr(6);
  };
  struct Case {
    std::string code, description, type;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"", "Extra", "2",
       {"20230: Depreciation area code is empty", named("20230: Depreciation area code is empty")}},
      {"400", "", "2",
       {"20231: Depreciation area description is empty or 0",
        named("20231: Depreciation area description is empty or 0")}},
      {"400",
       "Extra",
       "1",
       {"20235: Failed to save the depreciation area: 20234 - There is already another "
        "depreciation area 100 to be posted into the general ledger"}},
      {"400",
       "Extra",
       "3",
       {"20235: Failed to save the depreciation area: 20237 - There is already another "
        "depreciation area 300 to be defined as a derived depreciation area"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(input_.ActivateMenu("1282"));
    input_.Type(uid_, "603", c.code);
    input_.Type(uid_, "605", c.description);
    input_.SelectCombo(uid_, "606", c.type);
    ClearStatus();
    input_.Click(uid_, "1");
    EXPECT_EQ(StatusTexts(), c.messages) << c.code << " type " << c.type;
    EXPECT_EQ(form_->GetForm()->Mode(), fm_ADD_MODE);
    EXPECT_EQ(Text("SELECT COUNT(*) FROM \"@KX_CDPA\""), "3");
  }
  // Type 2 with the type-1 fields set before: the type's own settings are stored.
  input_.SelectCombo(uid_, "606", "1");
  input_.SelectCombo(uid_, "617", "200");
  input_.SelectCombo(uid_, "607", "2");
  input_.SelectCombo(uid_, "619", "2");
  input_.SelectCombo(uid_, "606", "2");
  input_.Click(uid_, "1");
  EXPECT_EQ(form_->GetForm()->Mode(), fm_OK_MODE) << Log();
  EXPECT_EQ(Text("SELECT U_AreaType || U_PostGL || U_DrvdArea || U_DirectDp || U_RetMeth || "
                 "U_PostMode FROM \"@KX_CDPA\" WHERE U_DprArID = 400"),
            "2N0Y11");
  EXPECT_EQ(Text("SELECT U_Lang || U_Country || U_Desc FROM \"@KX_CDPA1\" WHERE U_DprArID = 400"),
            "ENDEExtra");
}

// The remove entry is disabled for such an area; a delete that reaches the form all the same
// is refused and the area shown again.
TEST_F(DeprecAreaFormTest, DeleteOfAnAreaActiveInClassesIsRefused) {
  input_.Type(uid_, "603", "100");
  input_.Click(uid_, "1");
  ASSERT_EQ(form_->GetForm()->Mode(), fm_OK_MODE);
  EXPECT_FALSE(form_->GetForm()->IsMenuEnabled("1283"));
  bool bubble = true;
  EXPECT_EQ(form_->OnMenuEvent(IMenuEvent("1283", true, false), &bubble), 0);
  EXPECT_FALSE(bubble);
  EXPECT_EQ(LastStatus(), "20233: This depreciation area is already active in some asset classes");
  EXPECT_EQ(form_->GetForm()->Mode(), fm_OK_MODE);
  EXPECT_EQ(form_->WorkingRecord().GetDprArID(), 100);
  EXPECT_EQ(Text("SELECT COUNT(*) FROM \"@KX_CDPA\" WHERE U_DprArID = 100"), "1");
}

// The search's SQL in each dialect: a filter where the dialect takes one, every area where not.
class DeprecAreaSearchSqlTest : public config_test::ConfigCompanyTest,
                                public ::testing::WithParamInterface<int> {
 protected:
  int ServerType() const override { return GetParam(); }
};

TEST_P(DeprecAreaSearchSqlTest, SearchRunsInTheDialect) {
  const bool filters = GetParam() == QELtvbsCOM::kDefaultServerType;
  struct Case {
    std::string filter;
    int rows;
  };
  const Case cases[] = {{"%", 3}, {"1%", filters ? 1 : 3}, {"1'%", filters ? 0 : 3}};
  for (const Case& c : cases) {
    QELtvbsCOM::IRecordset recordset(company_);
    const std::string sql = CFrmDeprecArea::SearchSql(c.filter, GetParam(), "EN");
    ASSERT_EQ(recordset.DoQuery(sql), S_OK) << sql;
    EXPECT_EQ(recordset.RecordCount(), c.rows) << sql;
  }
}

INSTANTIATE_TEST_SUITE_P(ServerTypes, DeprecAreaSearchSqlTest,
                         ::testing::Values(QELtvbsCOM::kDefaultServerType, 2, 3, 5));

}  // namespace
