// The number range form: the checks of a new range in their order, the cells a stored range and
// a range in use keep, and a save that fails half-way: it writes no range, and the next OK
// writes them all.
#include "addon/config/forms/number_range_form.h"

#include <gtest/gtest.h>

#include "config_form_fixture.h"
#include "host/ui/item.h"
#include "host/ui/matrix.h"
#include "host/ui/ui_enums.h"

namespace {

using config_form_test::ConfigFormTest;
using namespace QELtvuiCOM;

class NumberRangeFormTest : public ConfigFormTest {
 protected:
  void SetUp() override {
    ConfigFormTest::SetUp();
    // The base rows: 10, 20, 30 and 99 ("A-", "T") of key 1; 10 is in use.
    Exec("UPDATE \"@KX_CNUM\" SET U_ReadOnly = 'Y', U_Next = 100005 WHERE U_Key = 1 AND U_ID = 10");
    form_ = Open<CFrmNumberRange>();
    uid_ = form_->GetFormUID();
  }

  std::shared_ptr<IMatrix> Matrix() const {
    return form_->GetForm()->Items().Item("302")->AsMatrix();
  }
  void SetCell(int row, const char* column, const std::string& value) {
    Matrix()->Columns().Item(column)->SetCellValue(row, value);
  }
  std::string Cell(int row, const char* column) const { return Matrix()->CellValue(column, row); }

  std::shared_ptr<CFrmNumberRange> form_;
  std::string uid_;
};

TEST_F(NumberRangeFormTest, NewRangeChecksRunInTheirOrder) {
  struct Case {
    std::string first, last, prefix, suffix;
    std::vector<std::string> messages;
  };
  const std::string k315 = "315: Number specified is not in valid range (1 to 999999999)";
  const std::string k316 = "316: Last number in range must be larger than first";
  const std::string k324 = "324: Number specified overlaps with an existing range";
  const std::string k333 = "333: The asset number must not be longer than 12 digits";
  const Case cases[] = {
      {"0", "5000", "", "", {k315}},
      {"500000", "1000000000", "", "", {k315}},
      {"500000", "500000", "", "", {k316}},
      {"0", "", "", "", {k315, k315, k316}},
      {"150000", "250000", "", "", {k324}},
      {"150000", "250000", "B-", "", {}},
      {"1000", "999999", "ABC", "DEF", {}},
      {"1000", "999999", "ABC", "DEFG", {k333}},
      {"250000", "150000", "", "", {k316, k324}},
  };
  ASSERT_TRUE(input_.ActivateMenu("1292"));
  ASSERT_EQ(Matrix()->RowCount(), 5);
  int id = 11;
  for (const Case& c : cases) {
    SetCell(5, "303", std::to_string(id++));
    SetCell(5, "304", "New");
    SetCell(5, "305", c.first);
    SetCell(5, "306", c.last);
    SetCell(5, "308", c.prefix);
    SetCell(5, "309", c.suffix);
    ClearStatus();
    EXPECT_EQ(form_->FormValidate() == 0, c.messages.empty()) << c.first << "-" << c.last;
    EXPECT_EQ(StatusTexts(), c.messages) << c.first << "-" << c.last;
    EXPECT_EQ(Cell(5, "305"), c.first);  // a refused row stays as typed
  }
}

// A click into a locked cell is refused and the cursor moves on to the next row's description
// (the first row's after the last): the id of every stored range, and the interval, prefix and
// suffix of a range in use.
TEST_F(NumberRangeFormTest, StoredRangesKeepTheirLockedCells) {
  struct Case {
    int row;
    const char* column;
    bool locked;
  };
  const Case cases[] = {
      {1, "303", true},  {1, "304", false}, {1, "305", true}, {1, "306", true},
      {1, "308", true},  {1, "309", true},  {2, "303", true}, {2, "304", false},
      {2, "305", false}, {2, "308", false}, {4, "303", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(input_.ClickCell(uid_, "302", c.column, c.row), !c.locked) << c.row << c.column;
    const IForm& form = *form_->GetForm();
    const int expectedRow = c.locked ? (c.row == 4 ? 1 : c.row + 1) : c.row;
    EXPECT_EQ(form.FocusedColumn(), c.locked ? "304" : c.column) << c.row << c.column;
    EXPECT_EQ(form.FocusedRow(), expectedRow) << c.row << c.column;
  }
  // The range in use cannot be deleted; the others can.
  input_.ClickCell(uid_, "302", "304", 1);
  EXPECT_FALSE(form_->GetForm()->IsMenuEnabled("1293"));
  input_.ClickCell(uid_, "302", "304", 2);
  EXPECT_TRUE(form_->GetForm()->IsMenuEnabled("1293"));
}

// Edits of a range in use are undone by the check, its description is kept; a changed id of a
// stored range is shown as stored again and no new range comes of it.
TEST_F(NumberRangeFormTest, CheckUndoesEditsOfLockedCells) {
  SetCell(1, "304", "Ten, in use");
  SetCell(1, "305", "1");
  SetCell(1, "308", "X");
  SetCell(2, "303", "21");
  EXPECT_EQ(form_->FormValidate(), 0);
  EXPECT_EQ(Cell(1, "305"), "100001");
  EXPECT_EQ(Cell(1, "308"), "");
  EXPECT_EQ(Cell(2, "303"), "20");
  EXPECT_EQ(form_->UpdateData(), 0);
  EXPECT_EQ(Text("SELECT U_Name || ' ' || U_First || ' ' || U_Next FROM \"@KX_CNUM\" WHERE U_Key = "
                 "1 AND U_ID = 10"),
            "Ten, in use 100001 100005");
  EXPECT_EQ(Text("SELECT COUNT(*) FROM \"@KX_CNUM\" WHERE U_Key = 1"), "4");
}

// A new row under the id of a stored range is refused and leaves the stored range as it was.
TEST_F(NumberRangeFormTest, NewRowWithAStoredIdIsRefused) {
  ASSERT_TRUE(input_.ActivateMenu("1292"));
  SetCell(5, "303", "20");
  SetCell(5, "304", "Twenty again");
  SetCell(5, "305", "700000");
  SetCell(5, "306", "799999");
  ClearStatus();
  EXPECT_NE(form_->FormValidate(), 0);
  EXPECT_EQ(LastStatus(), "334: Number range 20 already exists");
  input_.Click(uid_, "1");
  EXPECT_EQ(form_->GetForm()->Mode(), fm_UPDATE_MODE);
  EXPECT_EQ(Text("SELECT U_Name || ' ' || U_First FROM \"@KX_CNUM\" WHERE U_Key = 1 AND U_ID = 20"),
            "200001-299999 200001");
}

// The update of range 20 fails (a trigger refuses it): the ranges are saved in one
// transaction, so 10 is not written either and 30 is not reached; the failure is said once and
// the form stays in update mode with what was typed. The next OK writes all three and says so.
TEST_F(NumberRangeFormTest, AFailedSaveWritesNoRangeAndTheNextOkWritesThemAll) {
  for (int row : {1, 2, 3}) SetCell(row, "304", "Renamed " + std::to_string(row));
  form_->GetForm()->SetMode(fm_UPDATE_MODE);
  Exec(
      "CREATE TRIGGER refuse_20 BEFORE UPDATE ON \"@KX_CNUM\" WHEN NEW.U_Key = 1 AND NEW.U_ID = 20 "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const std::string names =
      "SELECT group_concat(U_Name, '|') FROM (SELECT U_Name FROM \"@KX_CNUM\" WHERE U_Key = 1 "
      "ORDER BY U_ID)";
  const std::string stored = Text(names);
  application_->GetStatusBar().Clear();
  input_.Click(uid_, "1");
  ASSERT_EQ(application_->GetStatusBar().History().size(), 1u);
  EXPECT_EQ(LastStatus(), "322: Failed to update number range 20");
  EXPECT_EQ(form_->GetForm()->Mode(), fm_UPDATE_MODE);
  EXPECT_EQ(Text(names), stored);
  EXPECT_EQ(Cell(1, "304"), "Renamed 1");

  Exec("DROP TRIGGER refuse_20");
  input_.Click(uid_, "1");
  EXPECT_EQ(form_->GetForm()->Mode(), fm_OK_MODE);
  EXPECT_EQ(Text(names), "Renamed 1|Renamed 2|Renamed 3|900001-999999");
  EXPECT_EQ(LastStatus().rfind("21674: ", 0), 0u) << LastStatus();
}

}  // namespace
