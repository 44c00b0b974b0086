// Choose lists: the SQL of CNQChooseListHelper and the list of CNQChooseList.
#include "framework/choose_list.h"

#include <gtest/gtest.h>

#include "fwcore_fixture.h"
#include "host/data/recordset.h"
#include "host/ui/item_kinds.h"
#include "host/ui/matrix.h"

namespace {

using fwtest::AddOnTest;
using testaddon::CTestPartnerForm;
namespace ui = QELtvuiCOM;

// The second caption contains quotation marks, so each use also checks that they are doubled
// inside the quoted alias.
const CNQChooseListColumns kPartnerColumns = {{"CardCode", "Partner Code"},
                                              {"CardName", "Name \"x\""}};

// Server types 1 to 3 leave column names bare, and type 5 quotes them. For an own table, type 3
// puts the name in brackets and type 2 does not. A condition goes in unchanged, leading blank
// included, but one of blanks alone gives no WHERE. An expression such as the joined segments is
// not quoted even for type 5, and an empty caption gives no alias.
TEST(ChooseListHelperTest, BuildsTheSelectInTheCompanysDialect) {
  auto company = QELtvbsCOM::ICompany::Open(fwtest::CompanyPath(), "manager");
  struct Case {
    int server_type;
    CNQChooseListColumns columns;
    const char* table;
    bool own_table;
    const char* condition;
    const char* expected;
  };
  const Case cases[] = {
      {1, kPartnerColumns, "OCRD", false, "CardType = 'S'",
       "SELECT CardCode AS \"Partner Code\", CardName AS \"Name \"\"x\"\"\" FROM OCRD WHERE "
       "CardType = 'S'"},
      {5, kPartnerColumns, "OCRD", false, " \"CardType\" = 'S'",
       "SELECT \"CardCode\" AS \"Partner Code\", \"CardName\" AS \"Name \"\"x\"\"\" FROM OCRD "
       "WHERE  \"CardType\" = 'S'"},
      {3,
       {{"U_AsstNum", "Asset"}},
       "@KX_OAMD",
       true,
       "  ",
       "SELECT U_AsstNum AS \"Asset\" FROM [@KX_OAMD]"},
      {2,
       {{"U_AsstNum", "Asset"}},
       "@KX_OAMD",
       true,
       "",
       "SELECT U_AsstNum AS \"Asset\" FROM @KX_OAMD"},
      {5,
       {{"T0.Segment_0 + '-' + T0.Segment_1", "Account"}, {"AcctName", ""}},
       "OACT",
       false,
       "",
       "SELECT T0.Segment_0 + '-' + T0.Segment_1 AS \"Account\", \"AcctName\" FROM OACT"},
  };
  for (const Case& c : cases) {
    company->SetDbServerType(c.server_type);
    std::string sql;
    ASSERT_EQ(
        CNQChooseListHelper::GetSQL(company, c.columns, c.table, c.own_table, c.condition, sql),
        S_OK);
    EXPECT_EQ(sql, c.expected);
  }
  // The "x" shows that a refused call, here one without columns, also clears the output, so no old
  // statement can be run by mistake.
  std::string sql = "x";
  EXPECT_EQ(CNQChooseListHelper::GetSQL(company, {}, "OCRD", false, "", sql), E_INVALIDARG);
  EXPECT_TRUE(sql.empty());
}

TEST(ChooseListHelperTest, TheSelectRunsInEveryDialect) {
  auto company = QELtvbsCOM::ICompany::Open(fwtest::CompanyPath(), "manager");
  for (int server_type : {1, 2, 3, 5}) {
    company->SetDbServerType(server_type);
    std::string sql;
    // GetSQL does not translate the condition, so the caller has to write it in the dialect of the
    // server type.
    const std::string condition = server_type == 5 ? "\"CardType\" = 'S'" : "CardType = 'S'";
    ASSERT_EQ(CNQChooseListHelper::GetSQL(company, kPartnerColumns, "OCRD", false, condition, sql),
              S_OK);
    auto recordset = company->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
    ASSERT_EQ(recordset->DoQuery(sql), S_OK) << sql;
    EXPECT_EQ(recordset->RecordCount(), 3) << server_type;
    EXPECT_EQ(recordset->ColumnName(0), "Partner Code");
    // The doubled quotation marks of the statement come back as single ones in the column's name,
    // which is where a list can take its titles from.
    EXPECT_EQ(recordset->ColumnName(1), "Name \"x\"");
  }
}

class ChooseListTest : public AddOnTest {
 protected:
  // The base class has to connect first, because the owner form is opened through the connected
  // add-on.
  void SetUp() override {
    AddOnTest::SetUp();
    owner_ = OpenPartnerForm();
    ASSERT_NE(owner_, nullptr);
  }

  // Builds the partner select and asks for a key on behalf of `owner_`. The defaults give a plain
  // list: no New or Copy button, one row to choose, no form object and no text to find.
  HRESULT Open(const std::string& condition, bool all_rows, bool new_button = false,
               bool copy_button = false, bool multi = false,
               std::shared_ptr<CNQAddOnForm> object = nullptr, const std::string& text = "") {
    std::string sql;
    CNQChooseListHelper::GetSQL(addon_->GetCompany(), kPartnerColumns, "OCRD", false, condition,
                                sql);
    return CNQChooseList::GetKey("Partners", text, sql, new_button, copy_button, owner_.get(),
                                 addon_->GetApplication(), addon_->GetCompany(), all_rows, multi,
                                 std::move(object));
  }
  std::shared_ptr<ui::IMatrix> ListMatrix() {
    // The matrix is looked up anew at each call on the active form, so this works only while the
    // list is the active form.
    return app().ActiveFormOrNull()->Items().Item("3")->AsMatrix();
  }

  std::shared_ptr<CTestPartnerForm> owner_;
};

// The list is modal to its owner. Choosing closes the list, disposes of its object, releases the
// owner and hands over the key, from which the owner fills its name field.
TEST_F(ChooseListTest, TheChosenKeyComesBackThroughPutKey) {
  ASSERT_EQ(Open("CardType = 'S'", false), S_OK);
  ui::IFormPtr list = app().ActiveFormOrNull();
  EXPECT_EQ(list->UniqueID(), "NQ_CFL_1");
  EXPECT_EQ(list->ModalOwner(), owner_->GetFormUID());
  EXPECT_EQ(list->Title(), "Partners");
  EXPECT_TRUE(owner_->IsChildFormActive());
  EXPECT_EQ(ListMatrix()->RowCount(), 3);
  EXPECT_EQ(ListMatrix()->Columns().Item("1")->Title(), "Partner Code");
  EXPECT_EQ(ListMatrix()->CellValue("2", 3), "Overseas Supplier");

  // The host keeps the user off the owner while its list is open.
  EXPECT_THROW(input().Click(owner_->GetFormUID(), "5108"), _com_error);
  EXPECT_EQ(owner_->clicks(), 0);

  std::weak_ptr<CNQAddOnForm> list_object = addon_->GetEventSink()->FindForm("NQ_CFL_1");
  // Matrix rows count from 1, so row 3 is the third supplier, V3000.
  EXPECT_TRUE(input().SelectRow("NQ_CFL_1", "3", 3));
  EXPECT_TRUE(input().Click("NQ_CFL_1", "1"));
  EXPECT_EQ(app().Forms().Find("NQ_CFL_1"), nullptr);
  EXPECT_TRUE(list_object.expired());
  EXPECT_FALSE(owner_->IsChildFormActive());
  EXPECT_EQ(owner_->last_key(), "V3000");
  EXPECT_EQ(Value(owner_->GetFormUID(), 5105), "Overseas Supplier");
}

// With one row found and `all_rows` false the key goes straight to the owner and no list opens.
// The same condition with `all_rows` true shows a list of that one row.
TEST_F(ChooseListTest, OneRowNeedsNoListUnlessAllRowsAreAsked) {
  ASSERT_EQ(Open("CardCode = 'C2000'", false), S_OK);
  EXPECT_EQ(app().ActiveFormOrNull()->UniqueID(), owner_->GetFormUID());
  EXPECT_EQ(owner_->last_key(), "C2000");
  EXPECT_FALSE(owner_->IsChildFormActive());

  ASSERT_EQ(Open("CardCode = 'C2000'", true), S_OK);
  EXPECT_EQ(app().ActiveFormOrNull()->UniqueID(), "NQ_CFL_1");
  EXPECT_EQ(ListMatrix()->RowCount(), 1);
}

TEST_F(ChooseListTest, CancelHandsBackAnEmptyKey) {
  ASSERT_EQ(Open("", true), S_OK);
  // An empty last key could also mean that nothing was handed over, so the number of keys received
  // is what proves that Cancel called the owner.
  const int keys = owner_->keys_received();
  EXPECT_TRUE(input().Click("NQ_CFL_1", "2"));
  EXPECT_EQ(owner_->keys_received(), keys + 1);
  EXPECT_EQ(owner_->last_key(), "");
  EXPECT_FALSE(owner_->IsChildFormActive());
  EXPECT_TRUE(input().Click(owner_->GetFormUID(), "5108"));
  EXPECT_EQ(owner_->clicks(), 1);
  // A double click picks a row.
  ASSERT_EQ(Open("", true), S_OK);
  input().DoubleClickCell("NQ_CFL_1", "3", "2", 2);
  EXPECT_EQ(app().Forms().Find("NQ_CFL_1"), nullptr);
  EXPECT_EQ(owner_->last_key(), "V2000");
}

TEST_F(ChooseListTest, TypingNarrowsTheRowsAndChooseNeedsARow) {
  // The initial text stands in the Find field and selects the first row it begins.
  ASSERT_EQ(Open("", true, false, false, false, nullptr, "c2*"), S_OK);
  // The initial text only selects a row: all six stay in the list. Typing in the field is what
  // narrows them.
  EXPECT_EQ(ListMatrix()->RowCount(), 6);
  EXPECT_EQ(app().ActiveFormOrNull()->Items().Item("5")->DisplayValue(), "c2*");
  ASSERT_EQ(ListMatrix()->SelectedRows().size(), 1u);
  // "c2*" finds C2000, so case does not matter and the star stands for any ending.
  EXPECT_EQ(ListMatrix()->CellValue("1", ListMatrix()->SelectedRows().front()), "C2000");
  // The leading star lets the text match further inside a value, which leaves the three suppliers.
  EXPECT_TRUE(input().Type("NQ_CFL_1", "5", "*SUPPLIER"));
  EXPECT_EQ(ListMatrix()->RowCount(), 3);
  EXPECT_TRUE(input().Type("NQ_CFL_1", "5", "nothing like it"));
  EXPECT_EQ(ListMatrix()->RowCount(), 0);
  // Without a row there is no key to give, so the click is refused with an error message and the
  // list stays open for another try.
  EXPECT_FALSE(input().Click("NQ_CFL_1", "1"));
  EXPECT_EQ(app().GetStatusBar().Last().type, ui::smt_Error);
  EXPECT_NE(app().Forms().Find("NQ_CFL_1"), nullptr);
  EXPECT_TRUE(input().Type("NQ_CFL_1", "5", "c1"));
  EXPECT_EQ(ListMatrix()->RowCount(), 1);
  // Key 13 is Enter. With one row left it chooses that row, although the test has selected none.
  EXPECT_TRUE(input().PressKey("NQ_CFL_1", "5", 13));
  EXPECT_EQ(owner_->last_key(), "C1000");
}

// The owner must not be left waiting for a list that never opened, so its child flag is checked as
// well as the active form.
TEST_F(ChooseListTest, AFailingStatementOpensNothing) {
  std::string sql = "SELECT NoSuchColumn FROM OCRD";
  HRESULT hr =
      CNQChooseList::GetKey("", "", sql, false, false, owner_.get(), addon_->GetApplication(),
                            addon_->GetCompany(), true, false, nullptr);
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(app().ActiveFormOrNull()->UniqueID(), owner_->GetFormUID());
  EXPECT_FALSE(owner_->IsChildFormActive());
  // The owner is what receives the key, so a call without one is refused as a bad argument.
  EXPECT_EQ(CNQChooseList::GetKey("", "", sql, false, false, nullptr, addon_->GetApplication(),
                                  addon_->GetCompany(), true, false, nullptr),
            E_INVALIDARG);
}

TEST_F(ChooseListTest, SeveralSelectedRowsGiveSeveralKeys) {
  ASSERT_EQ(Open("CardType = 'C'", true, false, false, true), S_OK);
  ListMatrix()->SelectRow(1, true, true);
  ListMatrix()->SelectRow(3, true, true);
  const int keys = owner_->keys_received();
  EXPECT_TRUE(input().Click("NQ_CFL_1", "1"));
  // The owner gets one call for each selected row, in row order: two more keys, the last of them
  // from row 3. An owner that keeps only the last key loses the others.
  EXPECT_EQ(owner_->keys_received(), keys + 2);
  EXPECT_EQ(owner_->last_key(), "C3000");
}

// One round has the New button and the other the Copy button, never both, so each round also
// checks that the other button is absent.
TEST_F(ChooseListTest, NewAndCopyOpenTheFormObjectForTheOwner) {
  for (bool copy : {false, true}) {
    auto object = std::make_shared<CTestPartnerForm>(addon_.get());
    std::weak_ptr<CTestPartnerForm> watch = object;
    ASSERT_EQ(Open("CardType = 'S'", true, !copy, copy, false, object), S_OK);
    // After this the list alone keeps the form object, until a button opens it.
    object.reset();
    const char* button = copy ? "7" : "6";
    EXPECT_NE(app().ActiveFormOrNull()->Items().Find(button), nullptr);
    EXPECT_EQ(app().ActiveFormOrNull()->Items().Find(copy ? "6" : "7"), nullptr);
    // A copy needs a source row: row 2 gives V2000, which the opened form then holds as its copy
    // key. A new form starts with an empty one.
    if (copy) input().SelectRow("NQ_CFL_1", "3", 2);
    const int keys = owner_->keys_received();
    EXPECT_TRUE(input().Click("NQ_CFL_1", button));
    EXPECT_EQ(app().Forms().Find("NQ_CFL_1"), nullptr);
    ASSERT_FALSE(watch.expired());
    auto opened = watch.lock();
    EXPECT_TRUE(opened->IsFormOpen());
    EXPECT_EQ(opened->GetInitialFormMode(), copy ? 2 : 1);
    EXPECT_EQ(opened->GetCopyKey(), copy ? "V2000" : "");
    EXPECT_EQ(opened->GetCallerForm(), owner_);
    // The opened form takes the list's place as the owner's child, so the owner stays held and no
    // key has arrived yet.
    EXPECT_TRUE(owner_->IsChildFormActive());
    EXPECT_EQ(owner_->keys_received(), keys);
    // This form hands nothing back itself; when it closes the owner is released with "".
    opened->GetForm()->Close();
    EXPECT_FALSE(owner_->IsChildFormActive());
    EXPECT_EQ(owner_->keys_received(), keys + 1);
  }
  // Without the flags the form object is only released.
  auto unused = std::make_shared<CTestPartnerForm>(addon_.get());
  std::weak_ptr<CTestPartnerForm> watch = unused;
  // The pointer is moved into the call, so that the weak pointer can expire once the list lets go
  // of the object.
  ASSERT_EQ(Open("", true, false, false, false, std::move(unused)), S_OK);
  EXPECT_EQ(app().ActiveFormOrNull()->Items().Find("6"), nullptr);
  EXPECT_TRUE(input().Click("NQ_CFL_1", "2"));
  EXPECT_TRUE(watch.expired());
}

}  // namespace
