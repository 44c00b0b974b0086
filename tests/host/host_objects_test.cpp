/*
 * Tests the business objects against a scratch company database: look-ups by key, dated tax rates,
 * and the adding, changing and removing of records. Each test gets a new company and works through
 * the objects; several then read the tables with plain SQL, so that a write is checked apart from
 * the object that made it. Failures show in two ways: look-ups and writes return a value and leave
 * the reason in the company's last error, while a line out of range or an unknown field name
 * throws.
 */
#include <gtest/gtest.h>

#include "host/data/accounts.h"
#include "host/data/business_partners.h"
#include "host/data/item_groups.h"
#include "host/data/items.h"
#include "host/data/sales_tax.h"
#include "host/data/vat_groups.h"
#include "hostcompany_fixture.h"
#include "platform/com_error.h"
#include "platform/ole_date.h"

namespace hostcompany_test {
namespace {

using namespace QELtvbsCOM;

class HostObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    company_ = MakeCompany(folder_, "DE");
    // The add-on's item fields, as its installation adds them.
    company_->Execute(
        "ALTER TABLE OITM ADD COLUMN U_KX_IsFA NVARCHAR(1) COLLATE RTRIM DEFAULT 'N'");
    company_->Execute("ALTER TABLE OITM ADD COLUMN U_KX_LVA REAL");
    company_->Execute("ALTER TABLE OITM ADD COLUMN U_KX_From DATE TEXT");
    // The columns came in through plain SQL after the company was opened, so its picture of the
    // table has to be renewed before UserFields is asked for them.
    company_->InvalidateSchema();
  }

  // Gives an item that Add accepts as it stands, not yet written. Tests spoil single fields of it,
  // so group 101 and the tax groups V2 and A2 must exist in the company data.
  std::shared_ptr<IItems> NewItem(const std::string& code) {
    auto item = company_->GetBusinessObjectAs<IItems>(oItems);
    item->ItemCode = code;
    item->ItemName = "Machines";
    item->ItemsGroupCode = 101;
    item->PurchaseVatGroup = "V2";
    item->SalesVatGroup = "A2";
    return item;
  }

  // Declared before company_ and so destroyed after it: the fixture lets go of the company before
  // the folder it was made in.
  ScratchFolder folder_;
  ICompanyPtr company_;
};

TEST_F(HostObjects, AccountsAndPartnersAreFoundByKey) {
  auto accounts = company_->GetBusinessObjectAs<IChartOfAccounts>(oChartOfAccounts);
  ASSERT_TRUE(accounts->GetByKey("4830"));
  EXPECT_EQ(accounts->Name(), "Abschreibungen auf Sachanlagen");
  EXPECT_EQ(accounts->ProjectCode(), "P001");
  EXPECT_TRUE(accounts->GetByKey("4830 "));  // trailing blanks do not count
  EXPECT_FALSE(accounts->GetByKey("9999"));
  EXPECT_EQ(company_->LastErrorCode(), herrNotFound);
  EXPECT_EQ(accounts->Code(), "4830");  // unchanged by the failed look-up

  auto partners = company_->GetBusinessObjectAs<IBusinessPartners>(oBusinessPartners);
  ASSERT_TRUE(partners->GetByKey("V2000"));
  EXPECT_EQ(partners->CardName(), "Machinery Supplier");
  EXPECT_FALSE(partners->GetByKey("X1"));
}

TEST_F(HostObjects, VatGroupsGiveExemptionAndDatedRates) {
  auto groups = company_->GetBusinessObjectAs<IVatGroups>(oVatGroups);
  ASSERT_TRUE(groups->GetByKey("V2"));
  EXPECT_EQ(groups->Exempt(), tNO);
  ASSERT_TRUE(groups->GetByKey("ZEI"));
  EXPECT_EQ(groups->Exempt(), tYES);
  EXPECT_FALSE(groups->GetByKey("NONE"));

  const auto date = [](const char* text) { return platform::OleDateFromText(text); };
  // The new rate applies from its own first day: 17 on 30 June, 19 on 1 July. A day before the
  // first known rate gives no value rather than 0.
  EXPECT_EQ(VatGroupRateOn(*company_, "V2", date("20240630")), 17.0);
  EXPECT_EQ(VatGroupRateOn(*company_, "V2", date("20240701")), 19.0);
  EXPECT_EQ(VatGroupRateOn(*company_, "ZSI", date("20240101")), 8.0);  // 7.5 + 0.5 surcharge
  EXPECT_FALSE(VatGroupRateOn(*company_, "V2", date("20221231")).has_value());
}

// Needs its own suite name, because GoogleTest does not let TEST and TEST_F share one, and the
// fixture's company is set up for DE.
TEST(HostObjectsCanada, SalesTaxCodesAndAuthorities) {
  ScratchFolder folder;
  const auto company = MakeCompany(folder, "CA");
  auto codes = company->GetBusinessObjectAs<ISalesTaxCodes>(oSalesTaxCodes);
  ASSERT_TRUE(codes->GetByKey("QC"));
  ASSERT_EQ(codes->Lines().Count(), 2);
  // Lines count from 0, so 1 is the second of two and 2 is out of range. Current() refers to the
  // line chosen last.
  codes->Lines().SetCurrentLine(1);
  EXPECT_EQ(codes->Lines().Current().STACode, "QST");
  EXPECT_EQ(codes->Lines().Current().STAType, 4);
  EXPECT_EQ(codes->Lines().Current().LineNumber, 1);
  EXPECT_DOUBLE_EQ(codes->Lines().Current().Rate, 9.975);
  EXPECT_THROW(codes->Lines().SetCurrentLine(2), _com_error);
  ASSERT_TRUE(codes->GetByKey("EX"));
  EXPECT_EQ(codes->Lines().Count(), 0);

  auto authorities = company->GetBusinessObjectAs<ISalesTaxAuthorities>(oSalesTaxAuthorities);
  // The key is the code together with the type: QST exists as type 4 and not as type 1.
  ASSERT_TRUE(authorities->GetByKey("QST", 4));
  EXPECT_EQ(authorities->InputTaxAccount(), "1304");
  EXPECT_EQ(authorities->OutputTaxAccount(), "2104");
  EXPECT_DOUBLE_EQ(authorities->Rate(), 9.975);
  EXPECT_FALSE(authorities->GetByKey("QST", 1));
}

TEST_F(HostObjects, ItemAddReadUpdateRemove) {
  auto item = NewItem("Z-0001");
  item->UserFields().Item("U_KX_IsFA").SetValue("Y");
  // Field names are matched without regard to case: this value is read back below as U_KX_LVA.
  item->UserFields().Item("u_kx_lva").SetValue(800.0);
  item->UserFields().Item("U_KX_From").SetValue("2024-03-01");
  ASSERT_EQ(item->Add(), 0) << company_->LastErrorText();
  EXPECT_EQ(Text(*company_, "SELECT U_KX_From FROM OITM WHERE ItemCode = 'Z-0001'"), "20240301");
  EXPECT_EQ(company_->NewObjectKey(), "Z-0001");

  auto read = company_->GetBusinessObjectAs<IItems>(oItems);
  ASSERT_TRUE(read->GetByKey("Z-0001"));
  EXPECT_EQ(read->ItemName, "Machines");
  EXPECT_EQ(read->SalesVatGroup, "A2");
  EXPECT_EQ(read->UserFields().Item("U_KX_IsFA").Value().ToString(), "Y");
  EXPECT_EQ(read->UserFields().Item("U_KX_LVA").Value().ToDouble(), 800.0);
  EXPECT_EQ(read->WhsInfo().Count(), 1);
  EXPECT_THROW(read->UserFields().Item("U_NoSuchField"), _com_error);

  // U_KX_IsFA is not set here, and the Y in the row afterwards shows that Update keeps its stored
  // value.
  read->ItemName = "Machines and plant";
  read->TaxType = tNO;
  read->UserFields().Item("U_KX_LVA").SetValue(1000.0);
  ASSERT_EQ(read->Update(), 0) << company_->LastErrorText();
  EXPECT_EQ(Text(*company_,
                 "SELECT ItemName || '/' || TaxType || '/' || U_KX_LVA || '/' || U_KX_IsFA"
                 " FROM OITM WHERE ItemCode = 'Z-0001'"),
            "Machines and plant/N/1000.0/Y");

  // A second warehouse gives the item a second line.
  company_->Execute("INSERT INTO OWHS (WhsCode, WhsName) VALUES ('02', 'Second')");
  company_->Execute("INSERT INTO OITW (ItemCode, WhsCode) VALUES ('Z-0001', '02')");
  // The second warehouse row was inserted behind the object's back, so the item has to be read
  // again before WhsInfo counts 2.
  ASSERT_TRUE(read->GetByKey("Z-0001"));
  EXPECT_EQ(read->WhsInfo().Count(), 2);

  ASSERT_EQ(read->Remove(), 0);
  EXPECT_EQ(Count(*company_, "SELECT COUNT(*) FROM OITM WHERE ItemCode = 'Z-0001'"), 0);
  EXPECT_EQ(Count(*company_, "SELECT COUNT(*) FROM OITW WHERE ItemCode = 'Z-0001'"), 0);
  EXPECT_FALSE(read->GetByKey("Z-0001"));
}

TEST_F(HostObjects, ItemAddRefusesAndWritesNothing) {
  // With this item in place, the code that NewItem gets in the loop is already taken. Cases about
  // another field therefore switch to Z-0002; otherwise the duplicate alone could cause the
  // refusal and the field's own check would go untested.
  ASSERT_EQ(NewItem("Z-0001")->Add(), 0);
  const long long items = Count(*company_, "SELECT COUNT(*) FROM OITM");
  struct Case {
    const char* name;
    std::function<void(IItems&)> change;
  } cases[] = {
      {"duplicate code", [](IItems&) {}},
      {"duplicate code with blanks", [](IItems& i) { i.ItemCode = "Z-0001  "; }},
      {"empty code", [](IItems& i) { i.ItemCode = ""; }},
      {"unknown item group",
       [](IItems& i) {
         i.ItemCode = "Z-0002";
         i.ItemsGroupCode = 100;
       }},
      {"unknown tax group",
       [](IItems& i) {
         i.ItemCode = "Z-0002";
         i.SalesVatGroup = "XX";
       }},
      {"name longer than its column",
       [](IItems& i) {
         i.ItemCode = "Z-0002";
         i.ItemName = std::string(101, 'n');
       }},
      {"date field with a text that is no date",
       [](IItems& i) {
         i.ItemCode = "Z-0002";
         i.UserFields().Item("U_KX_From").SetValue("2024-02-30");
       }},
  };
  for (const Case& c : cases) {
    auto item = NewItem("Z-0001");
    c.change(*item);
    // Without this, the error left by the case before could satisfy the checks below.
    company_->ClearLastError();
    EXPECT_NE(item->Add(), 0) << c.name;
    EXPECT_NE(company_->LastErrorCode(), 0) << c.name;
    EXPECT_FALSE(company_->LastErrorText().empty()) << c.name;
    EXPECT_EQ(Count(*company_, "SELECT COUNT(*) FROM OITM"), items) << c.name;
  }
}

TEST_F(HostObjects, ItemTestSwitchRefusesTheNthAddOnly) {
  // The switch counts adds: two pass, the third is refused, and then it is off, so the same code
  // goes in on the next try. The call names no company, so the test leaves the switch used up or
  // set back to 0.
  FailItemAddForTesting(3);
  EXPECT_EQ(NewItem("Z-0001")->Add(), 0);
  EXPECT_EQ(NewItem("Z-0002")->Add(), 0);
  company_->ClearLastError();
  EXPECT_EQ(NewItem("Z-0003")->Add(), herrRefused);
  EXPECT_EQ(company_->LastErrorCode(), herrRefused);
  EXPECT_EQ(Count(*company_, "SELECT COUNT(*) FROM OITM WHERE ItemCode = 'Z-0003'"), 0);
  EXPECT_EQ(NewItem("Z-0003")->Add(), 0);
  EXPECT_EQ(NewItem("Z-0004")->Add(), 0);

  FailItemAddForTesting(1);
  FailItemAddForTesting(0);  // off again
  EXPECT_EQ(NewItem("Z-0005")->Add(), 0);
}

TEST_F(HostObjects, ItemWrittenInsideARolledBackTransactionIsGone) {
  company_->StartTransaction();
  // Add reports success inside the open transaction. The rollback must undo the rows in both
  // tables, or a warehouse row would be left without its item.
  ASSERT_EQ(NewItem("Z-0009")->Add(), 0);
  company_->EndTransaction(TransactionEnd::RollBack);
  EXPECT_EQ(Count(*company_, "SELECT COUNT(*) FROM OITM WHERE ItemCode = 'Z-0009'"), 0);
  EXPECT_EQ(Count(*company_, "SELECT COUNT(*) FROM OITW WHERE ItemCode = 'Z-0009'"), 0);
}

TEST_F(HostObjects, ItemGroupsGetTheNextNumberAndUniqueNames) {
  auto group = company_->GetBusinessObjectAs<IItemGroups>(oItemGroups);
  group->GroupName = "Diriz Izovor";
  ASSERT_EQ(group->Add(), 0) << company_->LastErrorText();
  // The company data has one group, 101, so the next number is 102.
  EXPECT_EQ(group->Number(), 102);
  EXPECT_EQ(company_->NewObjectKey(), "102");
  // The object still holds the name just added. This refusal and the one for the empty name leave
  // the table at two groups, the one from the company data and the new one.
  EXPECT_NE(group->Add(), 0);  // same name again
  group->GroupName = "";
  EXPECT_NE(group->Add(), 0);
  EXPECT_EQ(Count(*company_, "SELECT COUNT(*) FROM OITB"), 2);
  EXPECT_EQ(Text(*company_, "SELECT ItmsGrpNam FROM OITB WHERE ItmsGrpCod = 102"), "Diriz Izovor");
}

}  // namespace
}  // namespace hostcompany_test
