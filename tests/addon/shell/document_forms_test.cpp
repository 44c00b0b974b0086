// The document forms on a German company: what each mode enables, the document type's effect
// on the partner fields, and the entries the form itself refuses.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "addon/documents/acquisition.h"
#include "addon/shell/acquisition_form.h"
#include "addon/shell/credit_memo_form.h"
#include "addon/shell/retirement_form.h"
#include "document_form_fixture.h"

namespace {

using document_form_test::DocumentFormTest;
using namespace QELtvuiCOM;

constexpr int kTab = 9;

class DocumentFormsTest : public DocumentFormTest {
 protected:
  // Opens the acquisition and credit memo forms (and the retirement form when asked) and runs
  // the check on each.
  void ForEachForm(const std::function<void(CKXDocumentForm&)>& check,
                   bool withRetirement = false) {
    for (int kind = 0; kind < (withRetirement ? 3 : 2); ++kind) {
      std::shared_ptr<CKXDocumentForm> form;
      if (kind == 0) {
        form = Open<CFrmAcquisition>();
      } else if (kind == 1) {
        form = Open<CFrmCreditMemo>();
      } else {
        form = Open<CFrmRetirement>();
      }
      ASSERT_TRUE(form && form->IsFormOpen()) << Log();
      SCOPED_TRACE(form->GetFormCode());
      check(*form);
      form->GetForm()->Close();
    }
  }
};

// Each mode's header fields, document number, columns and row and cancel menus (the
// retirement's summarize boxes and account, partial and APC columns with them).
TEST_F(DocumentFormsTest, ModeSwitchSetsItemsColumnsAndMenus) {
  struct Case {
    long mode;
    bool header, docNo, columns, cancelMenu, rowMenus;
  };
  const Case cases[] = {
      {fm_FIND_MODE, false, true, false, false, true},
      {fm_OK_MODE, false, true, false, true, false},
      {fm_ADD_MODE, true, false, true, false, true},
  };
  ForEachForm([&](CKXDocumentForm& form) {
    const KXDocumentFormItems& items = form.Items();
    EXPECT_EQ(form.GetForm()->Mode(), fm_ADD_MODE);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.mode);
      form.SwitchFormMode(c.mode);
      EXPECT_EQ(form.GetForm()->Mode(), c.mode);
      for (long item : {items.bpType, items.bpCode, items.bpName, items.docDate, items.postDate,
                        items.currency, items.desc, items.ref, items.summarizeProject,
                        items.summarizeDistr})
        if (item != -1) EXPECT_EQ(Enabled(form, item), c.header) << item;
      EXPECT_EQ(Enabled(form, items.docNo), c.docNo);
      for (long column : {items.code, items.name, items.price, items.tax, items.quantity,
                          items.remark, items.account, items.accountName, items.partial,
                          items.apc})
        if (column != -1) EXPECT_EQ(Editable(form, column), c.columns) << column;
      EXPECT_FALSE(Editable(form, items.taxAmount));
      EXPECT_EQ(MenuEnabled(form, "1284"), c.cancelMenu);
      EXPECT_EQ(MenuEnabled(form, "1292"), c.rowMenus);
      EXPECT_EQ(MenuEnabled(form, "1293"), c.rowMenus);
    }
  }, true);
}

// "2" (without vendor) disables the partner fields and moves the cursor to the document date;
// "1" enables them again with the cursor in the partner code; the same type again changes
// nothing. The acquisition's item type and cash discount follow.
TEST_F(DocumentFormsTest, DocumentTypeSwitchesThePartnerFields) {
  struct Case {
    std::string type;
    bool withVendor;
    long KXDocumentFormItems::*focus;
  };
  const Case cases[] = {{"2", false, &KXDocumentFormItems::docDate},
                        {"2", false, &KXDocumentFormItems::bpType},
                        {"1", true, &KXDocumentFormItems::bpCode}};
  ForEachForm([&](CKXDocumentForm& form) {
    const KXDocumentFormItems& items = form.Items();
    const std::string uid = form.GetFormUID();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.type);
      input_.SelectCombo(uid, std::to_string(items.bpType), c.type);
      EXPECT_EQ(form.Document()->IsBPDocument(), c.withVendor);
      EXPECT_EQ(form.GetBPTypeValue(), c.type);
      EXPECT_EQ(Enabled(form, items.bpCode), c.withVendor);
      EXPECT_EQ(Enabled(form, items.bpName), c.withVendor);
      if (items.itemType != -1) {
        EXPECT_EQ(Editable(form, items.itemType), c.withVendor);
      }
      if (items.discountPercent != -1) {
        EXPECT_EQ(Enabled(form, items.discountPercent), c.withVendor);
        EXPECT_TRUE(form.Document()->AcquisitionLines().GetCashDiscount().IsZero());
      }
      EXPECT_EQ(form.GetForm()->FocusedItem(), std::to_string(items.*c.focus));
      EXPECT_FALSE(form.IsGuardSet());
    }
  });
}

// Entries the form refuses itself: nothing changes in the document, the cursor stays.
TEST_F(DocumentFormsTest, RefusedEntriesLeaveTheDocumentUnchanged) {
  struct Case {
    const char* what;
    long KXDocumentFormItems::*field;
    std::string text;
  };
  const Case cases[] = {
      {"negative price", &KXDocumentFormItems::price, "-5"},
      {"negative quantity", &KXDocumentFormItems::quantity, "-1"},
  };
  ForEachForm([&](CKXDocumentForm& form) {
    const KXDocumentFormItems& items = form.Items();
    const std::string uid = form.GetFormUID();
    const std::string matrix = std::to_string(items.matrix);
    input_.TypeCell(uid, matrix, std::to_string(items.price), 1, "100");
    input_.PressKeyInCell(uid, matrix, std::to_string(items.price), 1, kTab);
    ASSERT_EQ(form.Document()->GetLines()->GetTotalNet(), CNQCurrency(100)) << Log();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const std::string column = std::to_string(items.*c.field);
      input_.TypeCell(uid, matrix, column, 1, c.text);
      input_.PressKeyInCell(uid, matrix, column, 1, kTab);
      EXPECT_EQ(form.GetForm()->FocusedColumn(), column);
      form.GetFormItem(items.matrix)->AsMatrix()->Columns().Find(column)->SetCellValue(1, "");
      EXPECT_EQ(form.Document()->GetLines()->GetTotalNet(), CNQCurrency(100));
      EXPECT_TRUE(form.Document()->GetLines()->GetLines()[0]->GetQuantity().IsZero());
      input_.TypeCell(uid, matrix, column, 1, column == std::to_string(items.price) ? "100" : "0");
      input_.PressKeyInCell(uid, matrix, column, 1, kTab);
    }
  });
}

}  // namespace
