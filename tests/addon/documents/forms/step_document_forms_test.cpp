// The manual depreciation and transfer forms on a German company of 2024: what each mode
// enables, the row menus, and the checks the forms make themselves before the documents' own.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addon/documents/manual_depreciation.h"
#include "addon/documents/transfer.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/documents/forms/man_depreciation_form.h"
#include "addon/documents/forms/transfer_form.h"
#include "document_form_fixture.h"
#include "host/ui/item.h"
#include "host/ui/matrix.h"

namespace {

using document_form_test::DocumentFormFixture;
using document_form_test::kModeCases;
using document_form_test::ModeCase;
using namespace QELtvuiCOM;

constexpr int kTab = 9;

class StepDocumentFormsTest : public DocumentFormFixture<CKXStepDocumentForm> {
 protected:
  void SetUp() override {
    DocumentFormFixture::SetUp();
    CKXFiscalYears years(company_);
    ASSERT_EQ(years.SyncWithHMX(), S_OK) << Log();  // 2023, 2024, 2025
  }
  void ForEachForm(const std::function<void(CKXStepDocumentForm&)>& check) {
    EachForm<CFrmManDepreciation, CFrmTransferPostings>(check);
  }
  // Types into a cell of the form's matrix and leaves it with TAB; false when refused.
  bool TypeCell(CKXStepDocumentForm& form, long column, int row, const std::string& text) {
    const std::string uid = form.GetFormUID();
    const std::string matrix = std::to_string(form.Items().matrix);
    input_.TypeCell(uid, matrix, std::to_string(column), row, text);
    return input_.PressKeyInCell(uid, matrix, std::to_string(column), row, kTab);
  }
  bool TypeField(CKXStepDocumentForm& form, long item, const std::string& text) {
    input_.Type(form.GetFormUID(), std::to_string(item), text);
    return input_.PressKey(form.GetFormUID(), std::to_string(item), kTab);
  }
};

// Each mode's header fields, document number, columns and row and cancel menus. The currency
// follows the lines and is never enabled.
TEST_F(StepDocumentFormsTest, ModeSwitchSetsItemsColumnsAndMenus) {
  ForEachForm([&](CKXStepDocumentForm& form) {
    const KXStepFormItems& items = form.Items();
    EXPECT_EQ(form.GetForm()->Mode(), fm_ADD_MODE);
    EXPECT_EQ(form.GetForm()->FocusedItem(), std::to_string(items.docDate));
    for (const ModeCase& c : kModeCases) {
      SCOPED_TRACE(c.mode);
      form.SwitchFormMode(c.mode);
      EXPECT_EQ(form.GetForm()->Mode(), c.mode);
      std::vector<long> header = {items.docType, items.docDate, items.postDate, items.desc};
      for (long item : form.ExtraHeaderItems()) header.push_back(item);
      for (long item : header) EXPECT_EQ(Enabled(form, item), c.header) << item;
      EXPECT_FALSE(Enabled(form, items.currency));
      EXPECT_EQ(Enabled(form, items.docNo), c.docNo);
      for (long column : form.EditableColumns())
        EXPECT_EQ(Editable(form, column), c.columns) << column;
      EXPECT_FALSE(Editable(form, items.seq));
      EXPECT_EQ(MenuEnabled(form, "1284"), c.cancelMenu);
      EXPECT_EQ(MenuEnabled(form, "1292"), c.rowMenus);
      EXPECT_EQ(MenuEnabled(form, "1293"), c.rowMenus);
    }
  });
}

// The document keeps one empty line at the end: the add-row menu is swallowed and adds none.
TEST_F(StepDocumentFormsTest, AddRowMenuAddsNoRow) {
  ForEachForm([&](CKXStepDocumentForm& form) {
    const std::size_t before = application_->GetStatusBar().History().size();
    EXPECT_FALSE(input_.ActivateMenu("1292"));
    EXPECT_EQ(form.GetFormItem(form.Items().matrix)->AsMatrix()->RowCount(), 1);
    EXPECT_EQ(form.Document()->GetLines()->GetLineCount(), 1);
    EXPECT_EQ(application_->GetStatusBar().History().size(), before);
  });
}

// TAB and Enter in the date fields move on: the document date to the posting date, the
// posting date to the asset cell of the last line; Enter is turned into TAB. In OK mode the
// document number takes no other key.
TEST_F(StepDocumentFormsTest, DateFieldKeysMoveTheCursorOn) {
  constexpr int kEnter = 13;
  ForEachForm([&](CKXStepDocumentForm& form) {
    const KXStepFormItems& items = form.Items();
    const std::string uid = form.GetFormUID();
    for (int key : {kTab, kEnter}) {
      SCOPED_TRACE(key);
      input_.PressKey(uid, std::to_string(items.docDate), key);
      EXPECT_EQ(form.GetForm()->FocusedItem(), std::to_string(items.postDate));
      input_.PressKey(uid, std::to_string(items.postDate), key);
      EXPECT_EQ(form.GetForm()->FocusedItem(), std::to_string(items.matrix));
      EXPECT_EQ(form.GetForm()->FocusedColumn(), std::to_string(items.code));
      EXPECT_EQ(form.GetForm()->FocusedRow(), form.Document()->GetLines()->GetLineCount());
    }
    form.SwitchFormMode(fm_OK_MODE);
    EXPECT_FALSE(input_.PressKey(uid, std::to_string(items.docNo), 'x'));
  });
}

// An empty document-date field is refused by the form before the document's own checks; with
// the field filled the document answers (here: no asset).
TEST_F(StepDocumentFormsTest, EmptyDocumentDateFieldIsRefusedBeforeTheDocument) {
  struct Case {
    std::string field;
    bool byForm;
  };
  const Case cases[] = {{"", true}, {"01.01.2024", false}};
  ForEachForm([&](CKXStepDocumentForm& form) {
    const std::string formMessage = form.GetFormCode() == "KX_FDM"
                                        ? "22106: Enter a document date"
                                        : "21700: Enter document date";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.field);
      ASSERT_EQ(form.Document()->SetDocumentDate(CNQDateTime(2024, 1, 1).GetOleDate()), S_OK)
          << Log();
      form.GetForm()->DataSources().UserDataSources().Item(std::to_string(form.Items().docDate))
          ->SetValue(c.field);
      ClearStatus();
      EXPECT_NE(form.FormValidate(), 0);
      EXPECT_EQ(LastStatus() == formMessage, c.byForm) << LastStatus();
      EXPECT_FALSE(LastStatus().empty());
    }
  });
}

// The transfer's document date must be the first day of its fiscal year; a date in no fiscal
// year says so. A refused date keeps the cursor and leaves the document without a date.
TEST_F(StepDocumentFormsTest, TransferDocumentDateIsTheFirstDayOfAFiscalYear) {
  struct Case {
    std::string date;
    bool accepted;
    std::string status;
  };
  const Case cases[] = {
      {"15.03.2024", false, "21712: Enter the start date of the fiscal year (01.01.2024) as document date."},
      {"15.03.2031", false, "21163: The document date is not within a fiscal year"},
      {"01.01.2025", true, ""},
  };
  auto form = Open<CFrmTransferPostings>();
  ASSERT_TRUE(form && form->IsFormOpen()) << Log();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    ClearStatus();
    TypeField(*form, form->Items().docDate, c.date);
    EXPECT_EQ(LastStatus(), c.status);
    EXPECT_EQ(form->GetForm()->FocusedItem() == std::to_string(form->Items().docDate),
              !c.accepted);
    EXPECT_EQ(form->Document()->GetDocumentDate() != 0, c.accepted);
  }
}

// A total transfer takes no quantity or amount (21707); a negative quantity or amount is refused
// with 21660 on any line. A refused entry keeps the cursor in its cell and the line's values.
TEST_F(StepDocumentFormsTest, TransferRefusesQuantitiesAndAmountsInOrder) {
  struct Case {
    bool partial;
    long column;
    std::string text;
    bool accepted;
    std::string status;
  };
  const std::string total = "21707: This entry is not valid for a total transfer";
  const std::string quantity = "21660: Quantity: the amount may not be negative";
  const std::string amount = "21660: Amount: the amount may not be negative";
  const Case cases[] = {
      {false, 17009, "2", false, total},      {false, 17004, "5", false, total},
      {false, 17009, "-1", false, quantity},  {false, 17009, "0", true, ""},
      {true, 17009, "-1", false, quantity},   {true, 17004, "-5", false, amount},
      {true, 17009, "3", true, ""},
  };
  auto form = Open<CFrmTransferPostings>();
  ASSERT_TRUE(form && form->IsFormOpen()) << Log();
  CKXTransferPostings_Lines& lines = form->TransferDocument().TransferLines();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + " " + c.text);
    lines.SelectLine(0);
    lines.SetPartial(c.partial);
    lines.SetQuantity(CNQCurrency());
    lines.SetAmount(CNQCurrency());
    ClearStatus();
    EXPECT_EQ(TypeCell(*form, c.column, 1, c.text), c.accepted);
    EXPECT_EQ(LastStatus(), c.status);
    lines.SelectLine(0);
    if (!c.accepted) {
      EXPECT_EQ(form->GetForm()->FocusedColumn(), std::to_string(c.column));
      EXPECT_TRUE(lines.GetQuantity().IsZero());
      EXPECT_TRUE(lines.GetAmount().IsZero());
    }
    form->GetFormItem(form->Items().matrix)
        ->AsMatrix()
        ->Columns()
        .Find(std::to_string(c.column))
        ->SetCellValue(1, "0");
  }
  // Without a document date a partial quantity is only stored.
  lines.SelectLine(0);
  EXPECT_EQ(lines.GetQuantity(), CNQCurrency(3));
}

// Switching a line to a total transfer empties its quantity and amount.
TEST_F(StepDocumentFormsTest, TotalTransferEmptiesQuantityAndAmount) {
  auto form = Open<CFrmTransferPostings>();
  ASSERT_TRUE(form && form->IsFormOpen()) << Log();
  const std::string uid = form->GetFormUID();
  input_.SelectComboCell(uid, "17032", "17008", 1, "Y");
  CKXTransferPostings_Lines& lines = form->TransferDocument().TransferLines();
  lines.SelectLine(0);
  ASSERT_TRUE(lines.IsPartial());
  ASSERT_TRUE(TypeCell(*form, 17009, 1, "4"));
  lines.SelectLine(0);
  ASSERT_EQ(lines.GetQuantity(), CNQCurrency(4));
  input_.SelectComboCell(uid, "17032", "17008", 1, "N");
  lines.SelectLine(0);
  EXPECT_FALSE(lines.IsPartial());
  EXPECT_TRUE(lines.GetQuantity().IsZero());
  EXPECT_TRUE(lines.GetAmount().IsZero());
  EXPECT_EQ(form->GetFormItem(17032)->AsMatrix()->Columns().Find("17009")->Cells(1)->Value(),
            "0,00");
}

// The manual depreciation refuses a negative amount with 21660; the line keeps its amount, the
// cell shows it again and the cursor stays.
TEST_F(StepDocumentFormsTest, ManualDepreciationRefusesNegativeAmount) {
  auto form = Open<CFrmManDepreciation>();
  ASSERT_TRUE(form && form->IsFormOpen()) << Log();
  ASSERT_TRUE(TypeCell(*form, 18313, 1, "100"));
  ClearStatus();
  EXPECT_FALSE(TypeCell(*form, 18313, 1, "-5"));
  EXPECT_EQ(LastStatus(), "21660: Amount: the amount may not be negative");
  EXPECT_EQ(form->GetForm()->FocusedColumn(), "18313");
  EXPECT_EQ(form->Document()->GetLines()->GetLines()[0]->GetPrice(), CNQCurrency(100));
  EXPECT_EQ(form->GetFormItem(18327)->AsMatrix()->Columns().Find("18313")->Cells(1)->Value(),
            "100,00");
}

}  // namespace
