// Matrix rows, columns, selection and the exchange with bound user data sources.
#include "ui_fixture.h"

namespace hostui_test {
namespace {

// Fixture that gives a test a freshly opened form, so matrix rows and source values left by one
// test don't reach the next. Values travel one way through Set into a user data source, from there
// into a matrix row when the test adds or stores one, and come back as text through Column.
class UiMatrixTest : public UiTest {
 protected:
  void SetUp() override { form = OpenRules(); }
  void Set(const std::string& uid, const std::string& value) {
    form->DataSources().UserDataSources().Item(uid)->SetValue(value);
  }
  // Reads from row 1 up to and including RowCount, because matrix rows count from 1; an empty
  // matrix gives an empty vector.
  std::vector<std::string> Column(const std::string& uid) {
    std::vector<std::string> cells;
    for (int row = 1; row <= Matrix()->RowCount(); ++row)
      cells.push_back(Matrix()->CellValue(uid, row));
    return cells;
  }
  IFormPtr form;
};

using Cells = std::vector<std::string>;

TEST_F(UiMatrixTest, NewRowsTakeTheCurrentValuesOfAllBoundSources) {
  Set("dsLine", "1");
  Set("dsCode", "A");
  Set("dsAmount", "10.5");
  Matrix()->AddRow();
  Set("dsLine", "2");  // dsCode and dsAmount not set again: the row repeats them
  Matrix()->AddRow(1, -1);
  EXPECT_EQ(Column("cLine"), (Cells{"1", "2"}));
  EXPECT_EQ(Column("cCode"), (Cells{"A", "A"}));
  EXPECT_EQ(Column("cAmount"), (Cells{"10.5", "10.5"}));
  EXPECT_EQ(Column("cFree"), (Cells{"", ""}));  // unbound

  Set("dsLine", "0");
  Matrix()->AddRow(1, 1);  // before row 1
  EXPECT_EQ(Column("cLine"), (Cells{"0", "1", "2"}));
  Matrix()->AddRow(2, 4);  // position RowCount + 1 appends
  EXPECT_EQ(Matrix()->RowCount(), 5);
  // With five rows the last valid position is 6, so 7 is refused; a count of 0 is refused as well,
  // and neither call may change the matrix.
  EXPECT_THROW(Matrix()->AddRow(1, 7), _com_error);
  EXPECT_THROW(Matrix()->AddRow(0), _com_error);
  EXPECT_EQ(Matrix()->RowCount(), 5);
}

TEST_F(UiMatrixTest, LineDataLoadsARowIntoTheSourcesAndStoresThemBack) {
  for (const char* line : {"1", "2", "3"}) {
    Set("dsLine", line);
    Set("dsCode", std::string("C") + line);
    Matrix()->AddRow();
  }
  // After the loop the sources still hold the values of row 3, so reading C2 and 2 proves that
  // they were overwritten from row 2.
  Matrix()->GetLineData(2);
  EXPECT_EQ(Source("dsCode"), "C2");
  EXPECT_EQ(Source("dsLine"), "2");
  Set("dsCode", "changed");
  // Writes the sources back to row 2 alone; C1 and C3 on either side must stay as they were.
  Matrix()->SetLineData(2);
  EXPECT_EQ(Column("cCode"), (Cells{"C1", "changed", "C3"}));
  // Three rows make 1 to 3 the valid range, and the two calls try one step past each end.
  EXPECT_THROW(Matrix()->GetLineData(4), _com_error);
  EXPECT_THROW(Matrix()->SetLineData(0), _com_error);
}

TEST_F(UiMatrixTest, DeleteRowsKeepsSelectionAlignedAndClearEmpties) {
  for (const char* line : {"1", "2", "3"}) {
    Set("dsLine", line);
    Matrix()->AddRow();
  }
  Matrix()->SelectRow(3);
  // Deleting row 1 shifts the selected row 3 up to row 2, and the selection has to follow the row,
  // not the number.
  Matrix()->DeleteRow(1);
  EXPECT_EQ(Column("cLine"), (Cells{"2", "3"}));
  EXPECT_TRUE(Matrix()->IsRowSelected(2));
  // The search starts after the row given: from 0 it finds row 2, from 2 nothing is left and the
  // result is -1.
  EXPECT_EQ(Matrix()->GetNextSelectedRow(0, 1), 2);
  EXPECT_EQ(Matrix()->GetNextSelectedRow(2, 1), -1);
  EXPECT_THROW(Matrix()->DeleteRow(3), _com_error);
  Matrix()->Clear();
  EXPECT_EQ(Matrix()->RowCount(), 0);
  EXPECT_EQ(Matrix()->GetNextSelectedRow(0, 1), -1);
}

TEST_F(UiMatrixTest, SelectionByCodeSingleOrMultiple) {
  Matrix()->AddRow(4);
  Matrix()->SelectRow(1);
  // The last argument adds row 3 to the selection; the plain SelectRow(2) below drops rows 1 and 3
  // instead.
  Matrix()->SelectRow(3, true, true);
  EXPECT_EQ(Matrix()->SelectedRows(), (std::vector<int>{1, 3}));
  Matrix()->SelectRow(2);
  EXPECT_EQ(Matrix()->SelectedRows(), (std::vector<int>{2}));
  Matrix()->SelectRow(2, false);
  EXPECT_EQ(Matrix()->GetNextSelectedRow(0, 1), -1);
  EXPECT_THROW(Matrix()->IsRowSelected(5), _com_error);
}

TEST_F(UiMatrixTest, ColumnsCanBeAddedAndRemovedWithTheirCells) {
  Matrix()->AddRow(2);
  form->DataSources().UserDataSources().Add("dsNew", dt_SHORT_TEXT, 10);
  auto column = Matrix()->AddColumn("cNew", it_EDIT, "New", 100);
  column->DataBind().SetBound(true, "", "dsNew");
  // The two rows were there before the column, so their new cells are empty; row 3, added after
  // dsNew is set, takes its value.
  EXPECT_EQ(Column("cNew"), (Cells{"", ""}));
  Set("dsNew", "n");
  Matrix()->AddRow();
  EXPECT_EQ(Matrix()->CellValue("cNew", 3), "n");
  EXPECT_THROW(Matrix()->AddColumn("cNew", it_EDIT), _com_error);
  EXPECT_THROW(column->DataBind().SetBound(true, "", "dsMissing"), _com_error);
  Matrix()->RemoveColumn("cNew");
  // Find reports a missing column with an empty result, while RemoveColumn throws for the same
  // name.
  EXPECT_FALSE(Matrix()->Columns().Find("cNew"));
  EXPECT_THROW(Matrix()->RemoveColumn("cNew"), _com_error);
}

TEST_F(UiMatrixTest, CellsShowDescriptionsAndCheckStates) {
  Set("dsKind", "GL");
  Set("dsDone", "Y");
  Matrix()->AddRow();
  auto kind = Matrix()->Columns().Item("cKind");
  // CellString returns what the combo cell displays, CellValue the code behind it: G/L Account
  // stands for GL.
  EXPECT_EQ(Matrix()->CellString("cKind", 1), "G/L Account");
  EXPECT_EQ(Matrix()->CellString("cDone", 1), "Y");
  // Choosing by description still stores the code, so the cell's value becomes FA.
  kind->Cells(1)->Select("Fixed Asset", psk_ByDescription);
  EXPECT_EQ(Matrix()->CellValue("cKind", 1), "FA");
  EXPECT_EQ(kind->Cells(1)->Selected()->Description, "Fixed Asset");
  EXPECT_THROW(kind->Cells(1)->Select("ZZ"), _com_error);
  EXPECT_THROW(kind->Cells(2), _com_error);
}

TEST_F(UiMatrixTest, UserEditsOfCellsRespectEditability) {
  Matrix()->AddRow();
  EXPECT_THROW(input.TypeCell("RULES", "mxLines", "cLine", 1, "9"), _com_error);    // read-only
  EXPECT_THROW(input.TypeCell("RULES", "mxLines", "cKind", 1, "FA"), _com_error);   // a combo
  EXPECT_THROW(input.TypeCell("RULES", "mxLines", "cAmount", 0, "1"), _com_error);  // title
  // The same combo cell that refuses typed text accepts a choice from its list, and that user edit
  // switches the form to update mode.
  EXPECT_TRUE(input.SelectComboCell("RULES", "mxLines", "cKind", 1, "GL"));
  EXPECT_EQ(form->Mode(), fm_UPDATE_MODE);
  EXPECT_EQ(Matrix()->CellValue("cKind", 1), "GL");
  // Row 1 is a real row, unlike the title row 0 above, so the refusal that follows comes from the
  // column being made read-only.
  Matrix()->Columns().Item("cAmount")->SetEditable(false);
  EXPECT_THROW(input.TypeCell("RULES", "mxLines", "cAmount", 1, "1"), _com_error);
}

// Rows added or deleted above the cursor move it with its cell: the changed cell is still
// validated when the user leaves it.
TEST_F(UiMatrixTest, TheCursorMovesWithItsRowAndAChangedCellIsValidated) {
  // The cursor starts in row 3; row_after is where it must stand once the change has run.
  struct Case {
    std::function<void(IMatrix&)> change;
    int row_after;
  };
  // Two rows inserted at position 1 push the cursor from 3 to 5, and deleting row 1 pulls it up to
  // 2. Changes at row 4 lie below it and leave it at 3.
  const Case cases[] = {
      {[](IMatrix& m) { m.AddRow(2, 1); }, 5},
      {[](IMatrix& m) { m.AddRow(1, 4); }, 3},
      {[](IMatrix& m) { m.DeleteRow(1); }, 2},
      {[](IMatrix& m) { m.DeleteRow(4); }, 3},
  };
  for (const Case& c : cases) {
    Matrix()->Clear();
    Matrix()->AddRow(4);
    input.TypeCell("RULES", "mxLines", "cAmount", 3, "12");
    c.change(*Matrix());
    EXPECT_EQ(form->FocusedRow(), c.row_after);
    // Drops the events logged so far, so that the check sees just what leaving the cell raises.
    listener.lines.clear();
    input.Click("RULES", "edFree");
    // The event has to name the cell by its new row, for instance cAmount/5 in the first case.
    const std::string cell = "mxLines cAmount/" + std::to_string(c.row_after);
    EXPECT_EQ(listener.Of("et_VALIDATE A"), (std::vector<std::string>{"et_VALIDATE A " + cell}));
    EXPECT_EQ(Matrix()->CellValue("cAmount", c.row_after), "12");
  }
}

// A cursor on a row or column that is gone leaves the matrix: the next move names nothing
// that does not exist.
TEST_F(UiMatrixTest, ACursorOnWhatIsGoneLeavesTheMatrix) {
  struct Case {
    std::function<void(IMatrix&)> change;
    bool gone;
  };
  const Case cases[] = {
      {[](IMatrix& m) { m.DeleteRow(3); }, true},
      {[](IMatrix& m) { m.Clear(); }, true},
      {[](IMatrix& m) { m.RemoveColumn("cAmount"); }, true},
      {[](IMatrix& m) { m.RemoveColumn("cFree"); }, false},
  };
  for (const Case& c : cases) {
    // Opens a new form for each case because removed columns stay removed: without this the last
    // case would have no cAmount to type into.
    form->Close();
    form = OpenRules();
    Matrix()->AddRow(4);
    input.TypeCell("RULES", "mxLines", "cAmount", 3, "12");
    c.change(*Matrix());
    EXPECT_EQ(form->FocusedItem(), c.gone ? "" : "mxLines");
    listener.lines.clear();
    input.Click("RULES", "edFree");
    EXPECT_EQ(listener.Of("et_LOST_FOCUS").size(), c.gone ? 0u : 1u);
    // This prefix counts two validation lines for the surviving cell, one of them the A line that
    // the test above filters for.
    EXPECT_EQ(listener.Of("et_VALIDATE").size(), c.gone ? 0u : 2u);
  }
}

TEST_F(UiMatrixTest, ACellClickByCodeRaisesTheClickEvents) {
  Matrix()->AddRow(2);
  Matrix()->Columns().Item("cFree")->Cells(2)->Click();
  // Compares the whole log without clearing it first, so the order counts, focus before click, and
  // an event raised by AddRow would fail the test.
  EXPECT_EQ(listener.lines,
            (std::vector<std::string>{"et_GOT_FOCUS A mxLines cFree/2",
                                      "et_CLICK B mxLines cFree/2", "et_CLICK A mxLines cFree/2"}));
  EXPECT_EQ(form->FocusedColumn(), "cFree");
  EXPECT_EQ(form->FocusedRow(), 2);
}

}  // namespace
}  // namespace hostui_test
