// The history sheet's forms: the selection opens with the first area and the year of today and
// refuses OK in the order of its checks, leaving the selection as it was; its account combo box
// cuts long names that the criteria keep whole. The results grid lists children before their
// totals, by asset or by class, numbers its rows from 1 on every Refresh, and warns of assets it
// could not compute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addon/reports/forms/asset_history_sheet_form.h"
#include "addon/reports/forms/asset_history_sheet_results_form.h"
#include "addon/reports/history_sheet_fixture.h"
#include "framework/event_sink.h"
#include "host/ui/combo_box.h"
#include "host/ui/data_sources.h"
#include "host/ui/form.h"
#include "host/ui/item.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"
#include "host/ui/user_input.h"

namespace {

using history_sheet_test::HistorySheetTest;

// The fixture adds to the sheet's company what a form needs to react to input: a fixed day, a
// display language and an event sink registered with the application. A test opens a form with
// Open, fills its fields through Source and presses items with UserInput. It then reads the
// outcome from the status bar, the data sources, or the grid by way of Rows.
class HistorySheetFormsTest : public HistorySheetTest {
 public:
  void SetUp() override {
    HistorySheetTest::SetUp();
    // The selection proposes the fiscal year of today, so the day is pinned inside 2024 to keep
    // the expected year stable. The clock is set by a static call and would stay pinned for later
    // tests if TearDown did not reset it.
    CNQDateTime::SetClock([] { return CNQDateTime(2024, 6, 10); });
    application_->SetLanguage(3);
    sink_.SetApplication(application_);
    sink_.SetCompany(company_);
    // The application receives the address of a member, so TearDown has to withdraw it before the
    // fixture is destroyed.
    application_->SetEventListener(&sink_);
  }
  void TearDown() override {
    application_->SetEventListener(nullptr);
    CNQDateTime::SetClock(nullptr);
    HistorySheetTest::TearDown();
  }

  template <class Form>
  std::shared_ptr<Form> Open(const CKXAssetSheetCriteria* criteria = nullptr) {
    auto form = std::make_shared<Form>(nullptr);
    // The branch is compiled for the results form alone, so other forms need no SetCriteria. For
    // the results form the caller must pass criteria, since the null default would be dereferenced
    // here. They are set before CreateForm because the tests read the filled grid directly after
    // opening.
    if constexpr (std::is_same_v<Form, CFrmAssetHistorySheetResults>) form->SetCriteria(*criteria);
    EXPECT_EQ(form->CreateForm(application_, company_), 0) << Log();
    return form;
  }

  // Data sources are found by their number written as decimal text. The reference points into the
  // form, so the form must stay alive while it is used.
  QELtvuiCOM::IUserDataSource& Source(const CNQAddOnForm& form, long number) {
    return *form.GetForm()->DataSources().UserDataSources().Item(std::to_string(number));
  }

  // Counting by form type leaves out the selection form, which is itself open when this is called.
  int OpenResults() const {
    int count = 0;
    for (const auto& form : application_->Forms().All())
      if (form->TypeEx() == "QEL_KX_FHR") ++count;
    return count;
  }

  // Row number and text of each grid row.
  static std::vector<std::string> Rows(const CFrmAssetHistorySheetResults& form) {
    std::shared_ptr<QELtvuiCOM::IMatrix> matrix;
    form.GetFormItemSpecific(2414, matrix);
    std::vector<std::string> rows;
    // Matrix rows count from 1, so the last row is RowCount() itself.
    for (int row = 1; row <= matrix->RowCount(); ++row)
      rows.push_back(matrix->CellValue("2415", row) + " " + matrix->CellValue("2416", row));
    return rows;
  }

  CNQEventSink sink_{0};
};

TEST_F(HistorySheetFormsTest, SelectionRefusesOkInTheOrderOfItsChecks) {
  auto form = Open<CFrmAssetHistorySheet>();
  EXPECT_EQ(Source(*form, 2303).Value(), "100");
  EXPECT_EQ(Source(*form, 2305).Value(), "2024");
  EXPECT_EQ(Source(*form, 2308).Value(), "1");
  for (long source : {2312, 2314, 2322, 2323}) EXPECT_EQ(Source(*form, source).Value(), "");
  struct Case {
    const char* area;
    const char* year;
    const char* from;
    const char* to;
    const char* status;
  };
  // Each row ends at the first check that fails. With every entry missing the area is reported, so
  // it is checked before the rest; with both dates missing Date From is reported, so it is checked
  // before Date To.
  const Case cases[] = {
      {"", "", "", "", "25000: Depreciation area is empty"},
      {"100", "", "01.04.2024", "30.09.2024", "25001: Fiscal year is empty"},
      {"100", "2024", "", "", "2324: Date From must be entered"},
      {"100", "2024", "", "30.09.2024", "2324: Date From must be entered"},
      {"100", "2024", "01.04.2024", "", "2325: Date To must be entered"},
  };
  QELtvuiCOM::UserInput input(*application_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const std::vector<std::pair<long, const char*>> entries = {
        {2303, c.area}, {2305, c.year}, {2322, c.from}, {2323, c.to}};
    // All four fields are written for every case, so nothing carries over from the case before.
    for (const auto& [source, value] : entries) Source(*form, source).SetValue(value);
    EXPECT_TRUE(input.Click(form->GetFormUID(), "2315"));
    EXPECT_EQ(application_->GetStatusBar().Last().text, c.status);
    EXPECT_EQ(application_->GetStatusBar().Last().type, QELtvuiCOM::smt_Error);
    EXPECT_EQ(OpenResults(), 0);
    // A refused OK must neither clear an entry nor put a default back in its place.
    for (const auto& [source, value] : entries) EXPECT_EQ(Source(*form, source).Value(), value);
  }
}

TEST_F(HistorySheetFormsTest, AccountComboCutsLongNamesTheCriteriaKeepWhole) {
  const std::string name = "Technische Anlagen und Maschinen, Werk No";  // 41 characters
  // The account is renamed before the form opens, because the combo box is filled on opening.
  Exec("UPDATE OACT SET AcctName = '" + name + "' WHERE AcctCode = '0210'");
  auto form = Open<CFrmAssetHistorySheet>();
  std::shared_ptr<QELtvuiCOM::IComboBox> accounts;
  form->GetFormItemSpecific(2314, accounts);
  const auto entry = accounts->ValidValues().Find("0210");
  ASSERT_TRUE(entry);
  ASSERT_EQ(name.size(), 41u);
  EXPECT_EQ(entry->Description, name.substr(0, 40));
  // Classes AC2 and AC3 share account 0400, so a list built per class would show it twice.
  EXPECT_EQ(accounts->ValidValues().Count(), 3);  // empty, 0210 and 0400 once each
  Source(*form, 2314).SetValue("0210");
  Source(*form, 2322).SetValue("01.04.2024");
  Source(*form, 2323).SetValue("30.09.2024");
  // Validation copies the fields into the criteria. The full 41 characters expected below show
  // that the name does not come from the cut combo box text.
  form->FormValidate();
  EXPECT_EQ(form->GetCriteria().GetBalanceAccount(), "0210");
  EXPECT_EQ(form->GetCriteria().GetBalanceAccountName(), name);
}

TEST_F(HistorySheetFormsTest, GridListsChildrenBeforeTheirTotalsInBothModes) {
  for (const auto& [itemCode, desc] :
       {std::pair{"AC1", "Lathe"}, {"AC1", "Press"}, {"AC2", "Desk"}}) {
    // Asset numbers are given in order of creation, which is why the expected rows can name 100001
    // to 100003.
    SetAcquisitionDate(NewAsset(itemCode, desc), CNQDateTime(2024, 2, 1));
  }
  const std::vector<std::string> byAsset = {
      "1 |           100001 - Lathe",
      "2 |           100002 - Press",
      "3 | *       AC1 - Class AC1",
      "4 | **    0210 - " + Text("SELECT AcctName FROM OACT WHERE AcctCode = '0210'"),
      "5 |           100003 - Desk",
      "6 | *       AC2 - Class AC2",
      "7 | **    0400 - " + Text("SELECT AcctName FROM OACT WHERE AcctCode = '0400'"),
      "8 | *** Sheet company",
  };
  // The class rows reuse the asset rows' texts without the asset lines. substr(2) drops the
  // one-digit row number and its blank, so "4 | ** ..." becomes "| ** ..." and gets the number 2.
  const std::vector<std::string> byClass = {
      "1 | *       AC1 - Class AC1", "2 " + byAsset[3].substr(2), "3 " + byAsset[5].substr(2),
      "4 " + byAsset[6].substr(2),   "5 | *** Sheet company",
  };
  QELtvuiCOM::UserInput input(*application_);
  for (int mode : {2, 1}) {
    SCOPED_TRACE("display mode " + std::to_string(mode));
    const CKXAssetSheetCriteria criteria = Criteria(4, 9, mode);
    auto form = Open<CFrmAssetHistorySheetResults>(&criteria);
    EXPECT_EQ(Rows(*form), mode == 2 ? byAsset : byClass);
    std::shared_ptr<QELtvuiCOM::IMatrix> matrix;
    form->GetFormItemSpecific(2414, matrix);
    // These columns describe a single asset, so they are hidden when the grid shows classes only.
    for (const char* column : {"2439", "2440", "2441", "2442"})
      EXPECT_EQ(matrix->Columns().Item(column)->Visible(), mode == 2) << column;
    if (mode == 2) {
      EXPECT_EQ(matrix->CellValue("2439", 1), "01.02.2024");
      EXPECT_EQ(matrix->CellValue("2440", 1), "60");
      EXPECT_EQ(matrix->CellValue("2442", 1), "STL");
      // Rows 3, 4 and 8 are the totals of a class, an account and the company, which have no value
      // of their own in this column.
      for (int row : {3, 4, 8}) EXPECT_EQ(matrix->CellValue("2440", row), "") << row;
    }
    // Refresh must rebuild the grid: if rows were appended or the numbering ran on, the comparison
    // with the same list would fail.
    EXPECT_TRUE(input.Click(form->GetFormUID(), "2405"));
    EXPECT_EQ(Rows(*form), mode == 2 ? byAsset : byClass);
    EXPECT_EQ(Source(*form, 2402).Value(), "Sheet company");
    EXPECT_EQ(Source(*form, 2436).Value(), "01.04.2024");
    EXPECT_EQ(Source(*form, 2437).Value(), "30.09.2024");
  }
}

TEST_F(HistorySheetFormsTest, NothingMatchingGivesOneCompanyRowOfZeros) {
  CKXAssetSheetCriteria criteria = Criteria(4, 9, 2);
  // No asset is created in this test, so the company total is the only row left.
  criteria.SetAssetClass("AC3");
  auto form = Open<CFrmAssetHistorySheetResults>(&criteria);
  EXPECT_EQ(Rows(*form), std::vector<std::string>{"1 | *** Sheet company"});
  std::shared_ptr<QELtvuiCOM::IMatrix> matrix;
  form->GetFormItemSpecific(2414, matrix);
  EXPECT_EQ(matrix->CellValue("2427", 1), "0,00");
  EXPECT_EQ(matrix->CellValue("2439", 1), "");
}

TEST_F(HistorySheetFormsTest, AssetsThatCannotBeComputedGiveAWarningWhileTheOthersShow) {
  SetAcquisitionDate(NewAsset("AC2", "Desk"), CNQDateTime(2024, 2, 1));
  // The row is written straight into the table, with none of the further records NewAsset would
  // create.
  Exec(
      "INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_ItemCode, U_Desc, U_AcqDate) "
      "VALUES ('X', 'X', '', 'AC1', 'Damaged', '20240105')");
  const CKXAssetSheetCriteria criteria = Criteria(4, 9, 2);
  auto form = Open<CFrmAssetHistorySheetResults>(&criteria);
  // The damaged asset keeps its place: two assets, two classes, two accounts and the company make
  // 7 rows.
  EXPECT_EQ(Rows(*form).size(), 7u);
  EXPECT_EQ(application_->GetStatusBar().Last().text,
            "25195: 1 assets could not be computed and show no values; the log names them");
  EXPECT_EQ(application_->GetStatusBar().Last().type, QELtvuiCOM::smt_Warning);
}

}  // namespace
