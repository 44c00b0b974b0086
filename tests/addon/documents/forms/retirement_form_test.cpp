// The retirement form on a German company: what each document type allows, the types offered
// per country, and the entries the form itself refuses, in the order it checks them (what each
// mode enables is tested with the other document forms).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "addon/documents/retirement.h"
#include "addon/documents/forms/retirement_form.h"
#include "document_form_fixture.h"
#include "host/ui/combo_box.h"
#include "host/ui/item_kinds.h"

namespace {

using document_form_test::DocumentFormTest;
using namespace QELtvuiCOM;

constexpr int kTab = 9;
const std::string kTotalRefused = "18980: This entry is not valid for a total retirement";

class RetirementFormTest : public DocumentFormTest {
 protected:
  std::shared_ptr<CFrmRetirement> OpenForm() {
    auto form = Open<CFrmRetirement>();
    EXPECT_TRUE(form && form->IsFormOpen()) << Log();
    return form;
  }
  // Types the text into the first row's cell and leaves it with TAB.
  void Enter(const CFrmRetirement& form, long column, const std::string& text) {
    const std::string matrix = std::to_string(form.Items().matrix);
    input_.TypeCell(form.GetFormUID(), matrix, std::to_string(column), 1, text);
    input_.PressKeyInCell(form.GetFormUID(), matrix, std::to_string(column), 1, kTab);
  }
  void ChoosePartial(const CFrmRetirement& form, const std::string& value) {
    input_.SelectComboCell(form.GetFormUID(), std::to_string(form.Items().matrix),
                           std::to_string(form.Items().partial), 1, value);
  }
};

// Each document type: the asset, account, tax and price columns, the customer fields and the
// Partial column, and where the cursor goes. A partial line stays partial but in a
// low-value-asset document. Name, quantity, APC and remark stay editable. Each case starts from
// a "BP" document with a partial line.
TEST_F(RetirementFormTest, DocumentTypeSetsColumnsCustomerAndPartial) {
  struct Case {
    std::string type;
    bool lineColumns, customer, partial;
    long KXDocumentFormItems::*focus;
  };
  const Case cases[] = {
      {"NC", true, false, true, &KXDocumentFormItems::docDate},
      {"SC", false, false, true, &KXDocumentFormItems::docDate},
      {"GC", true, true, false, &KXDocumentFormItems::bpCode},
      {"GN", true, false, false, &KXDocumentFormItems::docDate},
      {"GS", false, false, false, &KXDocumentFormItems::docDate},
      // Chosen again after the reset to "BP": nothing changes, the cursor stays in the combo.
      {"BP", true, true, true, &KXDocumentFormItems::bpType},
  };
  auto form = OpenForm();
  const KXDocumentFormItems& items = form->Items();
  const std::string uid = form->GetFormUID();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    input_.SelectCombo(uid, std::to_string(items.bpType), "BP");
    ChoosePartial(*form, "Y");
    ASSERT_TRUE(form->Retirement().RetirementLines().IsPartial()) << Log();
    input_.SelectCombo(uid, std::to_string(items.bpType), c.type);
    EXPECT_EQ(form->Retirement().GetDocType(), c.type);
    for (long column : {items.code, items.account, items.accountName, items.tax, items.price})
      EXPECT_EQ(Editable(*form, column), c.lineColumns) << column;
    for (long column : {items.name, items.quantity, items.apc, items.remark})
      EXPECT_TRUE(Editable(*form, column)) << column;
    EXPECT_EQ(Enabled(*form, items.bpCode), c.customer);
    EXPECT_EQ(Enabled(*form, items.bpName), c.customer);
    EXPECT_EQ(Editable(*form, items.partial), c.partial);
    form->Retirement().RetirementLines().SelectLine(0);
    EXPECT_EQ(form->Retirement().RetirementLines().IsPartial(), c.partial);
    EXPECT_EQ(form->GetForm()->FocusedItem(), std::to_string(items.*c.focus));
    EXPECT_FALSE(form->IsGuardSet());
  }
}

// The low-value-asset types are offered to German companies only.
TEST_F(RetirementFormTest, LowValueAssetTypesOnlyInGermany) {
  struct Case {
    const char* country;
    int types;
  };
  const Case cases[] = {{"DE", 6}, {"AT", 3}, {"CH", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.country);
    IUICompany ui;
    ui.CountryCode = c.country;
    application_->SetCompany(ui, false);
    auto form = OpenForm();
    const auto& values =
        form->GetFormItem(form->Items().bpType)->AsComboBox()->ValidValues();
    ASSERT_EQ(values.Count(), c.types);
    EXPECT_EQ(values.Item(0)->Value, "BP");
    EXPECT_EQ(values.Item(2)->Value, "SC");
    form->GetForm()->Close();
  }
}

// Entries on a line without a document date, in the order the form checks them: a negative
// amount is refused with 21660 (before the total-line check), a quantity or APC on a total line
// with 18980; refused entries keep the cursor and the line's value. On a partial
// line both are taken.
TEST_F(RetirementFormTest, EntriesAreCheckedInOrder) {
  struct Case {
    const char* what;
    bool partial;
    long KXDocumentFormItems::*column;
    std::string text;
    std::string status;
    bool refused;
  };
  const std::string negativeQuantity = "21660: Quantity: the amount may not be negative";
  const std::string negativeAPC = "21660: APC: the amount may not be negative";
  const Case cases[] = {
      {"negative quantity, total line", false, &KXDocumentFormItems::quantity, "-5",
       negativeQuantity, true},
      {"negative quantity", true, &KXDocumentFormItems::quantity, "-1", negativeQuantity, true},
      {"negative APC", true, &KXDocumentFormItems::apc, "-1", negativeAPC, true},
      {"negative APC, total line", false, &KXDocumentFormItems::apc, "-1", negativeAPC, true},
      {"negative price", false, &KXDocumentFormItems::price, "-5",
       "21660: Net Price: the amount may not be negative", true},
      {"quantity, total line", false, &KXDocumentFormItems::quantity, "5", kTotalRefused, true},
      {"APC, total line", false, &KXDocumentFormItems::apc, "100", kTotalRefused, true},
      {"quantity, partial line", true, &KXDocumentFormItems::quantity, "3", "", false},
      {"APC, partial line", true, &KXDocumentFormItems::apc, "300", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto form = OpenForm();
    const KXDocumentFormItems& items = form->Items();
    if (c.partial) ChoosePartial(*form, "Y");
    ClearStatus();
    const long column = items.*c.column;
    Enter(*form, column, c.text);
    EXPECT_EQ(LastStatus(), c.status);
    CKXRetirement_Lines& lines = form->Retirement().RetirementLines();
    lines.SelectLine(0);
    const CNQCurrency entered = c.refused ? CNQCurrency() : CNQCurrency(c.text);
    EXPECT_EQ(lines.GetQuantity(), column == items.quantity ? entered : CNQCurrency());
    EXPECT_EQ(lines.GetRetiredAPC(), column == items.apc ? entered : CNQCurrency());
    EXPECT_TRUE(lines.GetPrice().IsZero());
    if (c.refused) {
      EXPECT_EQ(form->GetForm()->FocusedColumn(), std::to_string(column));
    }
    form->GetForm()->Close();
  }
}

// Partial "N" clears the line's quantity and APC. The summarize boxes keep their ticks through
// a refresh of one field and the deletion of a row, and are reset by the refresh of the whole
// form.
TEST_F(RetirementFormTest, PartialOffClearsAmountsAndFullRefreshResetsSummarize) {
  auto form = OpenForm();
  const KXDocumentFormItems& items = form->Items();
  ChoosePartial(*form, "Y");
  Enter(*form, items.quantity, "3");
  Enter(*form, items.apc, "300");
  CKXRetirement_Lines& lines = form->Retirement().RetirementLines();
  lines.SelectLine(0);
  ASSERT_EQ(lines.GetRetiredAPC(), CNQCurrency(300)) << Log();
  ChoosePartial(*form, "N");
  lines.SelectLine(0);
  EXPECT_FALSE(lines.IsPartial());
  EXPECT_TRUE(lines.GetQuantity().IsZero());
  EXPECT_TRUE(lines.GetRetiredAPC().IsZero());

  const std::string uid = form->GetFormUID();
  input_.SetChecked(uid, std::to_string(items.summarizeProject), true);
  form->FillForm(items.bpCode, 0);
  EXPECT_TRUE(form->GetFormItem(items.summarizeProject)->AsCheckBox()->Checked());
  input_.ActivateMenu("1293");
  EXPECT_EQ(form->Retirement().RetirementLines().GetLineCount(), 1);
  EXPECT_TRUE(form->GetFormItem(items.summarizeProject)->AsCheckBox()->Checked());
  form->FillForm(-1, -1);
  EXPECT_FALSE(form->GetFormItem(items.summarizeProject)->AsCheckBox()->Checked());
}

}  // namespace
