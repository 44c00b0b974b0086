// The asset class form: the checks of a save in their order (low-value limits and a Canadian
// company's tax groups among them), the items and menus by mode, the derived area's row, a
// refused add that leaves the stored class as it was, removal and recreation, navigation from
// the class shown, the start key, a duplicate, and the class search in every SQL dialect.
#include "addon/config/forms/asset_class_form.h"

#include <gtest/gtest.h>

#include <functional>

#include "config_form_fixture.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/ui/data_sources.h"
#include "host/ui/events.h"
#include "host/ui/item.h"
#include "host/ui/matrix.h"
#include "host/ui/ui_enums.h"

namespace {

using config_form_test::ConfigFormTest;
using namespace QELtvuiCOM;
using C = CFrmAssetClasses;

class AssetClassFormTest : public ConfigFormTest {
 public:
  void OpenForm() {
    form_ = Open<CFrmAssetClasses>();
    uid_ = form_->GetFormUID();
  }
  static std::string Id(long item) { return std::to_string(item); }
  void Put(long item, const std::string& value) {
    form_->GetForm()->DataSources().UserDataSources().Item(Id(item))->SetValue(value);
  }
  std::string Value(long item) const {
    return form_->GetForm()->DataSources().UserDataSources().Item(Id(item))->Value();
  }
  void PutCell(long column, int row, const std::string& text) {
    form_->GetFormItem(C::kAreas)
        ->AsMatrix()
        ->Columns()
        .Item(Id(column))
        ->Cells(row)
        ->SetValue(text);
  }
  std::string Cell(long column, int row) const {
    return form_->GetFormItem(C::kAreas)->AsMatrix()->CellValue(Id(column), row);
  }
  // A new class in add mode with every header value a save needs.
  void NewClass(const std::string& code) {
    ASSERT_TRUE(input_.ActivateMenu("1282"));
    const std::pair<long, std::string> values[] = {
        {C::kCode, code},  {C::kName, "Class " + code}, {C::kGroup, "101"},  {C::kType, "1"},
        {C::kRange, "10"}, {C::kTaxPurchase, "V2"},     {C::kTaxSales, "A2"}};
    for (const auto& [item, value] : values) Put(item, value);
  }
  // Shows a stored class in OK mode.
  void Show(const std::string& code) {
    input_.ActivateMenu("1281");  // the form finds on its own: the host does not act
    input_.Type(uid_, Id(C::kCode), code);
    input_.Click(uid_, "1");
    ASSERT_EQ(Value(C::kCode), code) << Log();
  }
  std::string Stored(const std::string& sql) { return Text(sql); }
  int Mode() const { return form_->GetForm()->Mode(); }
  bool Enabled(long item) const { return form_->GetFormItem(item)->Enabled(); }
  bool MenuEnabled(long menu) const { return form_->GetForm()->IsMenuEnabled(Id(menu)); }

  std::shared_ptr<CFrmAssetClasses> form_;
  std::string uid_;
};

// Each refused save shows the message of its first failing check, stores nothing and leaves
// the form in add mode with what was typed.
TEST_F(AssetClassFormTest, RefusedSavesNameTheFirstFailingCheck) {
  OpenForm();
  struct Case {
    std::string name;
    std::vector<std::pair<long, std::string>> values;
    std::string message;
  };
  const Case cases[] = {
      {"no code", {{C::kCode, ""}}, "20352: Asset class code is empty or invalid"},
      {"copy code", {{C::kCode, "?"}}, "20352: Asset class code is empty or invalid"},
      {"no name", {{C::kName, ""}}, "20353: Asset class name is empty"},
      {"no group", {{C::kGroup, ""}}, "20354: Item group is empty"},
      {"no type", {{C::kType, ""}}, "20355: Asset type is empty"},
      {"low value without limits",
       {{C::kType, "2"}},
       "1147: Value Limit From must be smaller than Value Limit To"},
      {"low value, equal limits",
       {{C::kType, "2"}, {C::kLimitFrom, "100"}, {C::kLimitTo, "100"}},
       "1147: Value Limit From must be smaller than Value Limit To"},
      {"low value, negative from first",
       {{C::kType, "2"}, {C::kLimitFrom, "-1"}, {C::kLimitTo, "-5"}},
       "1144: Invalid Value Limit From"},
      {"low value, negative to",
       {{C::kType, "2"}, {C::kLimitTo, "-1"}},
       "1145: Invalid Value Limit To"},
      {"low value before the range",
       {{C::kType, "2"}, {C::kRange, ""}},
       "1147: Value Limit From must be smaller than Value Limit To"},
      {"no range", {{C::kRange, ""}}, "20356: Number range is empty"},
      {"no purchase tax", {{C::kTaxPurchase, ""}}, "20357: Tax group purchasing is empty"},
      {"no sales tax", {{C::kTaxSales, ""}}, "20358: Tax group sales is empty"},
  };
  for (const Case& c : cases) {
    NewClass("K1");
    for (const auto& [item, value] : c.values) Put(item, value);
    ClearStatus();
    input_.Click(uid_, "1");
    EXPECT_EQ(StatusTexts(), std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(Mode(), fm_ADD_MODE) << c.name;
    for (const auto& [item, value] : c.values) EXPECT_EQ(Value(item), value) << c.name;
    EXPECT_EQ(Stored("SELECT COUNT(*) FROM OITM WHERE ItemCode IN ('K1', '?')"), "0") << c.name;
  }
}

// Limits 0 and 100 pass for a low-value class; any other type stores 0 and 0 whatever the
// limit fields hold.
TEST_F(AssetClassFormTest, OnlyLowValueClassesKeepTheirLimits) {
  OpenForm();
  struct Case {
    std::string code, type, from, to, stored;
  };
  const Case cases[] = {{"LV", "2", "0", "100", "2/0.0/100.0"},
                        {"GEN", "1", "-7", "3", "1/0.0/0.0"}};
  for (const Case& c : cases) {
    NewClass(c.code);
    Put(C::kType, c.type);
    Put(C::kLimitFrom, c.from);
    Put(C::kLimitTo, c.to);
    input_.Click(uid_, "1");
    EXPECT_EQ(Mode(), fm_OK_MODE) << c.code << Log();
    EXPECT_EQ(Stored("SELECT U_KX_TypID || '/' || U_KX_LVAFrom || '/' || U_KX_LVA FROM OITM "
                     "WHERE ItemCode = '" +
                     c.code + "'"),
              c.stored)
        << c.code;
  }
}

class CanadianAssetClassFormTest : public AssetClassFormTest {
 protected:
  std::string Country() const override { return "CA"; }
  void SetUp() override {
    AssetClassFormTest::SetUp();
    IUICompany ui;
    ui.CountryCode = "CA";
    application_->SetCompany(ui, false);
  }
};

// A Canadian company keeps no tax groups on classes: the combos stay disabled in every mode,
// the two checks are skipped and the class is stored without them.
TEST_F(CanadianAssetClassFormTest, ClassesAreSavedWithoutTaxGroups) {
  OpenForm();
  EXPECT_FALSE(Enabled(C::kTaxPurchase));
  EXPECT_FALSE(Enabled(C::kTaxSales));
  NewClass("CA1");
  Put(C::kTaxPurchase, "");
  Put(C::kTaxSales, "");
  input_.Click(uid_, "1");
  ASSERT_EQ(Mode(), fm_OK_MODE) << LastStatus() << Log();
  EXPECT_FALSE(Enabled(C::kTaxPurchase));
  EXPECT_FALSE(Enabled(C::kTaxSales));
  EXPECT_EQ(Stored("SELECT IFNULL(VatGroupPu, '') || '/' || IFNULL(VatGourpSa, '') FROM OITM "
                   "WHERE ItemCode = 'CA1'"),
            "/");
}

TEST_F(AssetClassFormTest, ItemsAndMenusFollowTheModeAndTheClassesAssets) {
  OpenForm();
  struct State {
    bool code, choose, remove, duplicate;
  };
  const auto expect = [&](const State& s, const std::string& where) {
    EXPECT_EQ(Enabled(C::kCode), s.code) << where;
    EXPECT_EQ(Enabled(C::kChoose), s.choose) << where;
    EXPECT_EQ(MenuEnabled(1283), s.remove) << where;
    EXPECT_EQ(MenuEnabled(1287), s.duplicate) << where;
  };
  EXPECT_EQ(Mode(), fm_FIND_MODE);
  expect({true, true, false, false}, "find");
  NewClass("K1");
  expect({true, false, false, false}, "add");
  input_.Click(uid_, "1");
  ASSERT_EQ(Mode(), fm_OK_MODE) << LastStatus();
  expect({false, true, true, true}, "ok");
  EXPECT_TRUE(MenuEnabled(1285));
  // A refused update keeps update mode with what was typed.
  input_.Type(uid_, Id(C::kName), "");
  ASSERT_EQ(Mode(), fm_UPDATE_MODE);
  input_.Click(uid_, "1");
  EXPECT_EQ(LastStatus(), "20353: Asset class name is empty");
  EXPECT_EQ(Mode(), fm_UPDATE_MODE);
  EXPECT_EQ(Value(C::kName), "");
  expect({false, true, false, false}, "update");

  // An asset of the class: no remove, and an active area stays active.
  Exec(
      "INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_ItemCode) VALUES ('A1', 'A1', 'A1', "
      "'K1')");
  ASSERT_EQ(config_test::AddAssetClass(company_, "K2", 1, {100}, "", [](int) { return 12; }), S_OK);
  Exec("UPDATE \"@KX_OAMD\" SET U_ItemCode = 'K2'");
  Show("K2");
  expect({false, true, false, true}, "ok with an asset");
  ASSERT_TRUE(input_.SelectComboCell(uid_, Id(C::kAreas), Id(C::kColActive), 1, "N"));
  EXPECT_EQ(LastStatus(), "20364: The active status can not be changed for existing assets");
  EXPECT_EQ(Cell(C::kColActive, 1), "Y");
}

// Area 300 is derived from 100: it is never shown, and it stores 100's row, with the
// alternative type where 100's type is a special one.
TEST_F(AssetClassFormTest, TheDerivedAreaTakesTheRowOfTheAreaNamingIt) {
  Exec(
      "INSERT INTO \"@KX_CDPT\" (Code, Name, U_DprTypID, U_DpMethID, U_spAlDpr) VALUES "
      "('SP', 'SP', 'SP', 6, 'ALT'), ('LIN', 'LIN', 'LIN', 2, '')");
  OpenForm();
  for (const std::string type : {"LIN", "SP"}) {
    const std::string code = "D" + type;
    NewClass(code);
    ASSERT_EQ(form_->GetFormItem(C::kAreas)->AsMatrix()->RowCount(), 2);
    EXPECT_EQ(Cell(C::kColAreaId, 1) + "/" + Cell(C::kColAreaId, 2), "100/200");
    PutCell(C::kColActive, 1, "Y");
    PutCell(C::kColDeprType, 1, type);
    PutCell(C::kColUseLife, 1, "60");
    input_.Click(uid_, "1");
    ASSERT_EQ(Mode(), fm_OK_MODE) << LastStatus() << Log();
    const std::string derived = type == "SP" ? "ALT" : "LIN";
    EXPECT_EQ(Stored("SELECT GROUP_CONCAT(U_DprArID || ':' || U_Active || ':' || "
                     "IFNULL(U_DprTypID, '') || ':' || U_UseLife, ' ') FROM (SELECT * FROM "
                     "\"@KX_CCLSDPA\" WHERE U_ItemCode = '" +
                     code + "' ORDER BY U_DprArID)"),
              "100:Y:" + type + ":60 200:N::0 300:Y:" + derived + ":60")
        << type;
  }
}

// An add refused because the code exists says so, keeps the form in add mode with its rows, and
// the stored class still shows its own rows.
TEST_F(AssetClassFormTest, ARefusedAddLeavesTheStoredClassAsItWas) {
  ASSERT_EQ(config_test::AddAssetClass(company_, "K1", 0, {100}, "", [](int) { return 12; }), S_OK);
  OpenForm();
  NewClass("K1");
  PutCell(C::kColUseLife, 1, "99");
  ClearStatus();
  input_.Click(uid_, "1");
  EXPECT_EQ(StatusTexts(), std::vector<std::string>{
                               "20361: Failed to add asset class: Asset class 'K1' exists already"});
  EXPECT_EQ(Mode(), fm_ADD_MODE);
  EXPECT_EQ(Cell(C::kColUseLife, 1), "99");
  ASSERT_TRUE(input_.ActivateMenu("1290"));
  ASSERT_EQ(Value(C::kCode), "K1");
  EXPECT_EQ(Cell(C::kColUseLife, 1), "12");
  EXPECT_EQ(Stored("SELECT U_UseLife FROM \"@KX_CCLSDPA\" WHERE U_ItemCode = 'K1' AND "
                   "U_DprArID = 100"),
            "12");
}

// Remove: in OK mode without a question; in update mode only after OK; a failed removal names
// both messages and shows the class again.
TEST_F(AssetClassFormTest, RemoveAsksInUpdateModeAndReportsAFailureTwice) {
  for (const std::string code : {"K1", "K2"})
    ASSERT_EQ(config_test::AddAssetClass(company_, code, 0, {100}, "", [](int) { return 12; }),
              S_OK);
  std::vector<std::string> boxes;
  int answer = 2;
  application_->SetMessageBoxHandler([&](const MessageBoxRequest& request) {
    boxes.push_back(request.text);
    return answer;
  });
  OpenForm();
  Show("K1");
  input_.Type(uid_, Id(C::kName), "Changed");
  ASSERT_EQ(Mode(), fm_UPDATE_MODE);
  input_.ActivateMenu("1283");
  EXPECT_EQ(boxes, std::vector<std::string>{"Changes will cause data to be deleted"});
  EXPECT_EQ(Mode(), fm_UPDATE_MODE);
  EXPECT_EQ(Value(C::kName), "Changed");
  answer = 1;
  input_.ActivateMenu("1283");
  EXPECT_EQ(Mode(), fm_FIND_MODE);
  EXPECT_EQ(Stored("SELECT COUNT(*) FROM OITM WHERE ItemCode = 'K1'"), "0");

  Show("K2");
  Exec("DELETE FROM OITM WHERE ItemCode = 'K2'");
  ClearStatus();
  input_.ActivateMenu("1283");
  EXPECT_EQ(StatusTexts(), (std::vector<std::string>{"20363: Failed to delete asset class",
                                                     "20351: Failed to delete asset class"}));
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(Value(C::kCode), "K2");
  EXPECT_EQ(Stored("SELECT COUNT(*) FROM \"@KX_CCLSDPA\" WHERE U_ItemCode = 'K2'"), "3");
}

// Menu 1285 deletes the class and adds it again from its stored values: edits on the form are
// dropped, the labels of other languages stay.
TEST_F(AssetClassFormTest, RestoreRecreatesTheClassFromItsStoredValues) {
  ASSERT_EQ(config_test::AddAssetClass(company_, "K1", 0, {100}, "", [](int) { return 12; }), S_OK);
  Exec(
      "INSERT INTO \"@KX_CUDF1\" (Code, Name, U_ItemCode, U_FieldID, U_Lang, U_Desc) VALUES "
      "('L1', 'L1', 'K1', 'User01', 'XX', 'Other language')");
  OpenForm();
  Show("K1");
  input_.Type(uid_, Id(C::kName), "Typed");
  PutCell(C::kColUseLife, 1, "99");
  Put(C::kTaxPurchase, "V2");
  Put(C::kTaxSales, "A2");
  ASSERT_TRUE(input_.ActivateMenu("1285"));
  EXPECT_TRUE(StatusTexts().empty());
  EXPECT_EQ(Mode(), fm_OK_MODE);
  EXPECT_EQ(Value(C::kName), "Class K1");
  EXPECT_EQ(Cell(C::kColUseLife, 1), "12");
  EXPECT_EQ(Stored("SELECT ItemName FROM OITM WHERE ItemCode = 'K1'"), "Class K1");
  EXPECT_EQ(Stored("SELECT COUNT(*) FROM \"@KX_CCLSDPA\" WHERE U_ItemCode = 'K1'"), "3");
  EXPECT_EQ(Stored("SELECT U_Desc FROM \"@KX_CUDF1\" WHERE U_ItemCode = 'K1' AND U_Lang = 'XX'"),
            "Other language");
}

// The record menus move on from the class shown; next on the last and previous on the first
// stay where they are.
TEST_F(AssetClassFormTest, RecordMenusMoveOnFromTheClassShown) {
  for (const std::string code : {"K1", "K2", "K3"})
    ASSERT_EQ(config_test::AddAssetClass(company_, code, 0, {100}, "", [](int) { return 12; }),
              S_OK);
  OpenForm();
  Show("K2");
  const std::pair<std::string, std::string> steps[] = {{"1288", "K3"}, {"1288", "K3"},
                                                       {"1289", "K2"}, {"1290", "K1"},
                                                       {"1289", "K1"}, {"1291", "K3"}};
  for (const auto& [menu, code] : steps) {
    ASSERT_TRUE(input_.ActivateMenu(menu));
    EXPECT_EQ(Value(C::kCode), code) << menu;
    EXPECT_EQ(Mode(), fm_OK_MODE) << menu;
  }
}

// Opened on a start key the form shows that class; a key that names no class leaves it in find
// mode with the key typed.
TEST_F(AssetClassFormTest, TheStartKeyOpensTheFormOnItsClass) {
  ASSERT_EQ(config_test::AddAssetClass(company_, "K1", 0, {100}, "", [](int) { return 12; }), S_OK);
  const std::pair<std::string, int> cases[] = {{"K1", fm_OK_MODE}, {"GONE", fm_FIND_MODE}};
  for (const auto& [key, mode] : cases) {
    form_ = std::make_shared<CFrmAssetClasses>(&addOn_);
    EXPECT_EQ(form_->SetLogContext(7), 0);
    form_->SetStartKey(key);
    ASSERT_EQ(form_->CreateForm(application_, company_), 0) << key << Log();
    EXPECT_EQ(Mode(), mode) << key;
    EXPECT_EQ(Value(C::kCode), key) << key;
    form_->GetForm()->Close();
  }
}

// Duplicate shows the copy in add mode under the code it was copied from; under a new code it
// is stored with the rows of the original (the derived area taking the row of 100).
TEST_F(AssetClassFormTest, ADuplicateIsAddedUnderANewCode) {
  ASSERT_EQ(config_test::AddAssetClass(company_, "K1", 0, {100}, "", [](int) { return 12; }), S_OK);
  OpenForm();
  Show("K1");
  ASSERT_TRUE(input_.ActivateMenu("1287"));
  EXPECT_EQ(Mode(), fm_ADD_MODE);
  EXPECT_EQ(Value(C::kCode), "K1");
  EXPECT_EQ(Cell(C::kColUseLife, 1), "12");
  Put(C::kCode, "K9");
  Put(C::kTaxPurchase, "V2");
  Put(C::kTaxSales, "A2");
  input_.Click(uid_, "1");
  ASSERT_EQ(Mode(), fm_OK_MODE) << LastStatus() << Log();
  EXPECT_EQ(Value(C::kCode), "K9");
  EXPECT_EQ(Stored("SELECT GROUP_CONCAT(U_DprArID || ':' || U_Active || ':' || U_UseLife, ' ') "
                   "FROM (SELECT * FROM \"@KX_CCLSDPA\" WHERE U_ItemCode = 'K9' ORDER BY "
                   "U_DprArID)"),
            "100:Y:12 200:N:12 300:Y:12");
  EXPECT_EQ(Stored("SELECT COUNT(*) FROM \"@KX_CCLSDPA\" WHERE U_ItemCode = '?'"), "0");
}

// The search's SQL in each dialect: the typed text with a star as its wildcard and an
// apostrophe kept as text.
class AssetClassSearchSqlTest : public config_test::ConfigCompanyTest,
                                public ::testing::WithParamInterface<int> {
 protected:
  int ServerType() const override { return GetParam(); }
};

TEST_P(AssetClassSearchSqlTest, SearchRunsInTheDialect) {
  for (const std::string code : {"K1", "K2", "L1"})
    ASSERT_EQ(config_test::AddAssetClass(company_, code, 0, {100}, "", [](int) { return 12; }),
              S_OK);
  const std::pair<std::string, int> cases[] = {{"", 3}, {"K*", 2}, {"*1", 2}, {"O'*", 0}};
  for (const auto& [code, rows] : cases) {
    QELtvbsCOM::IRecordset recordset(company_);
    const std::string sql = CFrmAssetClasses::SearchSql(code, GetParam());
    ASSERT_EQ(recordset.DoQuery(sql), S_OK) << sql;
    EXPECT_EQ(recordset.RecordCount(), rows) << sql;
  }
}

INSTANTIATE_TEST_SUITE_P(ServerTypes, AssetClassSearchSqlTest,
                         ::testing::Values(QELtvbsCOM::kDefaultServerType, 2, 3, 5));

}  // namespace
