// The document forms on a German company: what each mode enables (the retirement form's too),
// the document type's effect on the partner fields, the entries the form itself refuses, the
// checks of a post in their order, the row menus, tax and cash discount entries and the keys the
// form handles itself.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addon/documents/acquisition.h"
#include "addon/documents/retirement.h"
#include "addon/documents/transfer.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/documents/forms/acquisition_form.h"
#include "addon/documents/forms/credit_memo_form.h"
#include "addon/documents/forms/retirement_form.h"
#include "addon/documents/forms/transfer_form.h"
#include "document_form_fixture.h"
#include "host/ui/item.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"

namespace {

using document_form_test::DocumentFormTest;
using document_form_test::kModeCases;
using document_form_test::ModeCase;
using namespace QELtvuiCOM;

constexpr int kTab = 9;
constexpr int kEnter = 13;

class DocumentFormsTest : public DocumentFormTest {
 protected:
  // The host's years in the add-on, open, and an asset of a class whose determination names the
  // balance account 0210 and the clearing account 1590.
  void SetUp() override {
    DocumentFormTest::SetUp();
    ASSERT_EQ(CKXFiscalYears(company_).SyncWithHMX(), S_OK) << Log();
    Exec("UPDATE \"@KX_OFPR\" SET U_Open = 'Y'");
    Exec(
        "INSERT INTO \"@KX_CDTN\" (Code, Name, U_AcctDetn, U_Desc, U_AcBalanc, U_AcClrAcq) "
        "VALUES ('00000000', '00000000', '1004', 'Machines', '0210', '1590')");
    Exec(
        "INSERT INTO \"@KX_CDPT\" (Code, Name, U_DprTypID, U_DpMethID, U_DeprTo, U_PerAcq1, "
        "U_AcqPRTyp, U_maDecBa) VALUES ('LIN', 'LIN', 'LIN', 1, 0, 'PR', 'EDB', 'N')");
    ASSERT_EQ(config_test::AddAssetClass(company_, "AC1", 1004, {100, 300}, "LIN",
                                         [](int) { return 60; }),
              S_OK)
        << Log();
    asset_ = config_test::AddAsset(company_, "AC1", "Lathe", "2024");
    ASSERT_FALSE(asset_.empty()) << Log();
  }
  // Opens the acquisition and credit memo forms (and the retirement form when asked) and runs
  // the check on each.
  void ForEachForm(const std::function<void(CKXDocumentForm&)>& check,
                   bool withRetirement = false) {
    if (withRetirement) {
      EachForm<CFrmAcquisition, CFrmCreditMemo, CFrmRetirement>(check);
    } else {
      EachForm<CFrmAcquisition, CFrmCreditMemo>(check);
    }
  }
  static std::string Value(const CKXDocumentForm& form, long item) {
    return form.GetForm()->DataSources().UserDataSources().Item(std::to_string(item))->Value();
  }
  static std::string Cell(const CKXDocumentForm& form, long column, int row) {
    return form.GetFormItem(form.Items().matrix)
        ->AsMatrix()
        ->Columns()
        .Find(std::to_string(column))
        ->Cells(row)
        ->Value();
  }
  static void ExpectCursorInCell(const CKXDocumentForm& form, long column, int row) {
    EXPECT_EQ(form.GetForm()->FocusedItem(), std::to_string(form.Items().matrix));
    EXPECT_EQ(form.GetForm()->FocusedColumn(), std::to_string(column));
    EXPECT_EQ(form.GetForm()->FocusedRow(), row);
  }
  static long Rows(const CKXDocumentForm& form) {
    return form.GetFormItem(form.Items().matrix)->AsMatrix()->RowCount();
  }
  // Types into a header field and leaves it with the key.
  void Enter(const CKXDocumentForm& form, long item, const std::string& text, int key = kTab) {
    input_.Type(form.GetFormUID(), std::to_string(item), text);
    input_.PressKey(form.GetFormUID(), std::to_string(item), key);
  }
  // Types into a cell of the lines and leaves it with TAB.
  void EnterCell(const CKXDocumentForm& form, long column, int row, const std::string& text) {
    const std::string matrix = std::to_string(form.Items().matrix);
    input_.TypeCell(form.GetFormUID(), matrix, std::to_string(column), row, text);
    input_.PressKeyInCell(form.GetFormUID(), matrix, std::to_string(column), row, kTab);
  }
  // The asset in the first line at a net price of 100.
  void EnterAssetLine(const CKXDocumentForm& form) {
    EnterCell(form, form.Items().code, 1, asset_);
    ASSERT_EQ(Cell(form, form.Items().code, 1), asset_) << Log();
    EnterCell(form, form.Items().price, 1, "100");
  }
  long long Posted() {
    return std::stoll(
        Text("SELECT (SELECT COUNT(*) FROM \"@KX_ODOC\") + (SELECT COUNT(*) FROM OJDT)"));
  }

  std::string asset_;
};

// Each mode's header fields, document number, columns and row and cancel menus (the
// retirement's summarize boxes and account, partial and APC columns with them).
TEST_F(DocumentFormsTest, ModeSwitchSetsItemsColumnsAndMenus) {
  ForEachForm([&](CKXDocumentForm& form) {
    const KXDocumentFormItems& items = form.Items();
    EXPECT_EQ(form.GetForm()->Mode(), fm_ADD_MODE);
    for (const ModeCase& c : kModeCases) {
      SCOPED_TRACE(c.mode);
      form.SwitchFormMode(c.mode);
      EXPECT_EQ(form.GetForm()->Mode(), c.mode);
      for (long item : {items.bpType, items.bpCode, items.bpName, items.docDate, items.postDate,
                        items.currency, items.desc, items.ref, items.summarizeProject,
                        items.summarizeDistr})
        if (item != -1) {
          EXPECT_EQ(Enabled(form, item), c.header) << item;
        }
      EXPECT_EQ(Enabled(form, items.docNo), c.docNo);
      for (long column : {items.code, items.name, items.price, items.tax, items.quantity,
                          items.remark, items.account, items.accountName, items.partial,
                          items.apc})
        if (column != -1) {
          EXPECT_EQ(Editable(form, column), c.columns) << column;
        }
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
    // The line has no asset yet: its price counts in no total.
    const CNQCurrency& price = form.Document()->GetLines()->GetLines()[0]->GetPrice();
    ASSERT_EQ(price, CNQCurrency(100)) << Log();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const std::string column = std::to_string(items.*c.field);
      input_.TypeCell(uid, matrix, column, 1, c.text);
      input_.PressKeyInCell(uid, matrix, column, 1, kTab);
      EXPECT_EQ(form.GetForm()->FocusedColumn(), column);
      form.GetFormItem(items.matrix)->AsMatrix()->Columns().Find(column)->SetCellValue(1, "");
      EXPECT_EQ(price, CNQCurrency(100));
      EXPECT_TRUE(form.Document()->GetLines()->GetLines()[0]->GetQuantity().IsZero());
      input_.TypeCell(uid, matrix, column, 1, column == std::to_string(items.price) ? "100" : "0");
      input_.PressKeyInCell(uid, matrix, column, 1, kTab);
    }
  });
}

// The checks of a post in the order they run; each case adds what the one before lacked. A
// refusal shows its message, posts nothing and leaves the form in add mode with every entry.
TEST_F(DocumentFormsTest, RefusedPostsShowTheirMessagesInOrder) {
  struct Typed {
    long KXDocumentFormItems::*field;
    int row;  // 0 for a header field
    std::string text;
  };
  struct Case {
    const char* what;
    std::vector<Typed> typed;
    long acquisition, creditMemo;
  };
  const Case cases[] = {
      {"nothing entered", {}, 18552, 18745},
      {"a document date", {{&KXDocumentFormItems::docDate, 0, "15.03.2024"}}, 18553, 18748},
      // The refused posting date stays in its field and is refused again when OK is pressed.
      {"a vendor, a posting date outside every year",
       {{&KXDocumentFormItems::bpCode, 0, "V1000"},
        {&KXDocumentFormItems::postDate, 0, "15.03.2031"}},
       21643,
       21643},
      {"a posting date", {{&KXDocumentFormItems::postDate, 0, "15.03.2024"}}, 18556, 18755},
      // The acquisition asks whether the quantity is 1; the default answer is Cancel.
      {"an asset without price or quantity",
       {{&KXDocumentFormItems::code, 1, asset_}},
       18570,
       18766},
  };
  ForEachForm([&](CKXDocumentForm& form) {
    const KXDocumentFormItems& items = form.Items();
    const bool acquisition = items.itemType != -1;
    std::map<std::pair<long, int>, std::string> shown;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      for (const Typed& t : c.typed) {
        if (t.row == 0) {
          Enter(form, items.*t.field, t.text);
        } else {
          EnterCell(form, items.*t.field, t.row, t.text);
        }
        shown[{items.*t.field, t.row}] = t.text;
      }
      ClearStatus();
      EXPECT_FALSE(input_.Click(form.GetFormUID(), "1"));
      const long message = acquisition ? c.acquisition : c.creditMemo;
      EXPECT_EQ(LastStatus().rfind(std::to_string(message) + ": ", 0), 0u) << LastStatus();
      EXPECT_EQ(form.GetForm()->Mode(), fm_ADD_MODE);
      for (const auto& [place, text] : shown)
        EXPECT_EQ(
            place.second == 0 ? Value(form, place.first) : Cell(form, place.first, place.second),
            text)
            << place.first;
      EXPECT_EQ(Posted(), 0);
    }
  });
}

// A posted acquisition leaves the form as a new one shows itself: header, lines and title.
TEST_F(DocumentFormsTest, PostedAcquisitionLeavesTheFormOfANewDocument) {
  auto form = Open<CFrmAcquisition>();
  ASSERT_TRUE(form && form->IsFormOpen()) << Log();
  const KXDocumentFormItems& items = form->Items();
  const std::vector<long> header = {items.bpType,   items.bpCode,   items.bpName,  items.docNo,
                                    items.docDate,  items.postDate, items.period,  items.currency,
                                    items.desc,     items.ref,      items.journal, items.totalNet,
                                    items.totalTax, items.total};
  std::vector<std::string> fresh;
  for (long item : header) fresh.push_back(Value(*form, item));
  Enter(*form, items.bpCode, "V1000");
  Enter(*form, items.docDate, "15.03.2024");
  EnterAssetLine(*form);
  ASSERT_EQ(Value(*form, items.period), "3/2024");
  input_.Click(form->GetFormUID(), "1");
  ASSERT_EQ(LastStatus(), "18560: Acquisition 100000001 successfully posted") << Log();
  for (std::size_t i = 0; i < header.size(); ++i)
    EXPECT_EQ(Value(*form, header[i]), fresh[i]) << header[i];
  EXPECT_EQ(Rows(*form), 1);
  EXPECT_EQ(form->GetForm()->Mode(), fm_ADD_MODE);
  EXPECT_EQ(form->GetForm()->FocusedItem(), std::to_string(items.bpCode));
}

// 1292 adds no row while an empty line exists; 1293 removes the current line and the totals
// follow.
TEST_F(DocumentFormsTest, RowMenusAddAndRemoveLines) {
  ForEachForm([&](CKXDocumentForm& form) {
    const KXDocumentFormItems& items = form.Items();
    EnterAssetLine(form);
    ASSERT_EQ(Rows(form), 2);
    EXPECT_EQ(Value(form, items.totalNet), "100,00");
    input_.ActivateMenu("1292");
    EXPECT_EQ(Rows(form), 2);
    input_.ClickCell(form.GetFormUID(), std::to_string(items.matrix), std::to_string(items.name),
                     1);
    input_.ActivateMenu("1293");
    EXPECT_EQ(Rows(form), 1);
    EXPECT_EQ(Cell(form, items.code, 1), "");
    EXPECT_EQ(Value(form, items.totalNet), "0,00");
    EXPECT_EQ(form.Document()->GetLines()->GetLineCount(), 1);
  });
}

// A tax code gives the line its tax; emptying it gives 0 and moves the cursor to the remark.
TEST_F(DocumentFormsTest, EmptiedTaxCodeGivesNoTax) {
  ForEachForm([&](CKXDocumentForm& form) {
    const KXDocumentFormItems& items = form.Items();
    const std::string matrix = std::to_string(items.matrix);
    const std::string tax = std::to_string(items.tax);
    Enter(form, items.docDate, "15.03.2024");
    EnterAssetLine(form);
    input_.SelectComboCell(form.GetFormUID(), matrix, tax, 1, "V2");
    ASSERT_NE(Cell(form, items.taxAmount, 1), "0,00") << Log();
    ASSERT_EQ(Value(form, items.totalTax), Cell(form, items.taxAmount, 1));
    input_.SelectComboCell(form.GetFormUID(), matrix, tax, 1, "");
    EXPECT_EQ(Cell(form, items.tax, 1), "");
    EXPECT_EQ(Cell(form, items.taxAmount, 1), "0,00");
    EXPECT_EQ(Value(form, items.totalTax), "0,00");
    EXPECT_EQ(Value(form, items.total), "100,00");
    ExpectCursorInCell(form, items.remark, 1);
  });
}

// The cash discount as a percentage of the gross total gives the amount and the other way
// round, read in the company's format; with no total the percentage is 0.
TEST_F(DocumentFormsTest, CashDiscountPercentageAndAmountFollowEachOther) {
  struct Case {
    const char* what;
    bool withLine;
    long KXDocumentFormItems::*typed;
    std::string text;
    long KXDocumentFormItems::*other;
    std::string expected, stored;
  };
  const Case cases[] = {
      {"percentage", true, &KXDocumentFormItems::discountPercent, "2",
       &KXDocumentFormItems::discountAmount, "2,00", "2"},
      {"percentage with a decimal comma", true, &KXDocumentFormItems::discountPercent, "2,5",
       &KXDocumentFormItems::discountAmount, "2,50", "2.5"},
      {"amount", true, &KXDocumentFormItems::discountAmount, "5",
       &KXDocumentFormItems::discountPercent, "5,00", "5"},
      {"amount without a total", false, &KXDocumentFormItems::discountAmount, "5",
       &KXDocumentFormItems::discountPercent, "0,00", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto form = Open<CFrmAcquisition>();
    ASSERT_TRUE(form && form->IsFormOpen()) << Log();
    const KXDocumentFormItems& items = form->Items();
    if (c.withLine) EnterAssetLine(*form);
    // The fields are hidden: their text is set as the host would and validated.
    form->GetFormItem(items.*c.typed)->AsEditText()->SetValue(c.text);
    EXPECT_EQ(form->OnValidateEditText(items.*c.typed, 0), 0) << Log();
    EXPECT_EQ(Value(*form, items.*c.other), c.expected);
    EXPECT_EQ(form->Document()->AcquisitionLines().GetCashDiscount().ToBSTR(), c.stored);
    form->GetForm()->Close();
  }
}

// Enter in a date field takes the date and moves on as TAB does.
TEST_F(DocumentFormsTest, EnterInADateFieldActsAsTab) {
  ForEachForm([&](CKXDocumentForm& form) {
    for (long KXDocumentFormItems::*field :
         {&KXDocumentFormItems::postDate, &KXDocumentFormItems::docDate}) {
      const long item = form.Items().*field;
      SCOPED_TRACE(item);
      Enter(form, item, "15.03.2024", kEnter);
      const double date = field == &KXDocumentFormItems::docDate
                              ? form.Document()->GetDocumentDate()
                              : form.Document()->GetPostingDate();
      EXPECT_EQ(CNQDateTime(date), CNQDateTime(2024, 3, 15));
      EXPECT_NE(form.GetForm()->FocusedItem(), std::to_string(item));
    }
  });
}

// TAB or Enter in the currency combo moves to the code cell of the last line.
TEST_F(DocumentFormsTest, KeysInTheCurrencyMoveToTheLastLine) {
  ForEachForm([&](CKXDocumentForm& form) {
    const KXDocumentFormItems& items = form.Items();
    EnterAssetLine(form);
    for (int key : {kTab, kEnter}) {
      SCOPED_TRACE(key);
      input_.PressKey(form.GetFormUID(), std::to_string(items.currency), key);
      ExpectCursorInCell(form, items.code, 2);
    }
  });
}

// In ok mode the document number takes no typing, while TAB still opens the document list;
// find mode takes the number.
TEST_F(DocumentFormsTest, DocumentNumberTakesNoTypingInOkMode) {
  struct Case {
    const char* menu;
    long mode;
    bool typed;
  };
  const Case cases[] = {{"1290", fm_OK_MODE, false}, {"1281", fm_FIND_MODE, true}};
  ForEachForm([&](CKXDocumentForm& form) {
    const std::string docNo = std::to_string(form.Items().docNo);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.menu);
      input_.ActivateMenu(c.menu);
      ASSERT_EQ(form.GetForm()->Mode(), c.mode);
      EXPECT_EQ(input_.Type(form.GetFormUID(), docNo, "1"), c.typed);
      EXPECT_EQ(Value(form, form.Items().docNo), c.typed ? "1" : "");
      input_.Type(form.GetFormUID(), docNo, "");
    }
    input_.ActivateMenu("1290");
    input_.PressKey(form.GetFormUID(), docNo, kTab);
    EXPECT_EQ(application_->ActiveForm()->TypeEx(), "QEL_NQ_CFL") << Log();
    input_.CloseForm(application_->ActiveForm()->UniqueID());
  });
}

// A read the database fails (here the asset's year values) while a form computes a line's
// values for an entry: no exception leaves the form, 21122 shows the database's reason, the
// entry is refused and taken nowhere, nothing is stored, and the same entry is taken once the
// database reads again.
TEST_F(DocumentFormsTest, AFailedReadOfALinesValuesRefusesTheEntry) {
  // Types into a header field (column -1) or a cell of the first row and leaves it with TAB;
  // false when refused: the cursor stays in the field or cell.
  const auto type = [&](const CNQAddOnForm& form, long item, long column, const std::string& text) {
    const std::string uid = form.GetFormUID();
    const auto& host = *form.GetForm();
    if (column == -1) {
      input_.Type(uid, std::to_string(item), text);
      input_.PressKey(uid, std::to_string(item), kTab);
      return host.FocusedItem() != std::to_string(item);
    }
    input_.TypeCell(uid, std::to_string(item), std::to_string(column), 1, text);
    input_.PressKeyInCell(uid, std::to_string(item), std::to_string(column), 1, kTab);
    return host.FocusedColumn() != std::to_string(column);
  };
  // The form with a line on the asset and the entry that makes it compute the line's values.
  struct Entry {
    std::shared_ptr<CNQAddOnForm> form;
    CKXDocument* document;
    long item, column;
    std::string text;
  };
  // The form with the document date (when given) and a line on the asset.
  const auto prepare = [&](auto form, const std::string& date) {
    if (!date.empty()) type(*form, form->Items().docDate, -1, date);
    type(*form, form->Items().matrix, form->Items().code, asset_);
    return form;
  };
  const auto partial = [&](const CNQAddOnForm& form, long matrix, long column) {
    input_.SelectComboCell(form.GetFormUID(), std::to_string(matrix), std::to_string(column), 1,
                           "Y");
  };
  struct Case {
    const char* what;
    std::function<Entry()> open;
  };
  const Case cases[] = {
      {"credit memo quantity",
       [&] {
         auto form = prepare(Open<CFrmCreditMemo>(), "15.03.2024");
         return Entry{form, form->BaseDocument(), form->Items().matrix, form->Items().quantity,
                      "1"};
       }},
      {"retirement quantity of a partial line",
       [&] {
         auto form = prepare(Open<CFrmRetirement>(), "15.03.2024");
         partial(*form, form->Items().matrix, form->Items().partial);
         return Entry{form, form->BaseDocument(), form->Items().matrix, form->Items().quantity,
                      "1"};
       }},
      {"transfer quantity of a partial line",
       [&] {
         auto form = prepare(Open<CFrmTransferPostings>(), "01.01.2024");
         partial(*form, form->Items().matrix, 17008);
         return Entry{form, form->Document(), form->Items().matrix, 17009, "1"};
       }},
      {"transfer document date",
       [&] {
         auto form = prepare(Open<CFrmTransferPostings>(), "");
         return Entry{form, form->Document(), form->Items().docDate, -1, "01.01.2024"};
       }},
  };
  // What an entry changes: the document date and the line's quantity and amount.
  const auto taken = [](const CKXDocument& document) {
    const CKXDocument_Line& line = *document.GetLines()->GetLines()[0];
    return std::to_string(document.GetDocumentDate()) + " " + line.GetQuantity().ToBSTR() + " " +
           line.GetPrice().ToBSTR();
  };
  // The class's type and values of the asset at the start of 2024, so that each entry is taken
  // once the database reads again.
  Exec("DELETE FROM \"@KX_CDPT\" WHERE U_DprTypID = 'LIN'");
  Exec(
      "INSERT INTO \"@KX_CDPT\" (Code, Name, U_DprTypID, U_DpMethID, U_DeprTo, U_SalvPerc, "
      "U_maDecBa, U_DeprTpID) VALUES ('1', '1', 'LIN', 1, 0, 0, 'N', '')");
  Exec("UPDATE \"@KX_OAMD3\" SET U_APC = 1000, U_Qty = 10 WHERE U_AsstNum = '" + asset_ + "'");
  const auto rename = [&](const std::string& from, const std::string& to) {
    Exec("ALTER TABLE \"" + from + "\" RENAME TO \"" + to + "\"");
    Persistence::CDBRecordCache::ClearAllCaches();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Entry entry = c.open();
    ASSERT_TRUE(entry.form && entry.form->IsFormOpen()) << Log();
    const std::string before = taken(*entry.document);
    const long long stored = Posted();
    rename("@KX_OAMD3", "@KX_OAMD3_gone");
    ClearStatus();
    bool accepted = true;
    EXPECT_NO_THROW(accepted = type(*entry.form, entry.item, entry.column, entry.text));
    rename("@KX_OAMD3_gone", "@KX_OAMD3");
    EXPECT_FALSE(accepted);
    EXPECT_EQ(LastStatus().rfind("21122: The company database could not be read or written: ", 0),
              0u)
        << LastStatus();
    EXPECT_NE(LastStatus().find("no such table"), std::string::npos) << LastStatus();
    EXPECT_EQ(taken(*entry.document), before);
    EXPECT_EQ(Posted(), stored);
    ClearStatus();
    EXPECT_TRUE(type(*entry.form, entry.item, entry.column, entry.text)) << LastStatus();
    EXPECT_NE(taken(*entry.document), before);
    entry.form->GetForm()->Close();
  }
}

}  // namespace
