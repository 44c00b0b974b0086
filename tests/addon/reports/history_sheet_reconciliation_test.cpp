// The history sheet against the ledger after a year of documents and runs: the cost columns
// hold what the balance accounts hold, the depreciation what the runs and documents posted, and
// every total row is the sum of its children.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addon/documents/acquisition.h"
#include "addon/documents/retirement.h"
#include "addon/documents/transfer.h"
#include "addon/reports/history_sheet_fixture.h"
#include "addon/run/depr_run_engine.h"
#include "host/data/sqlite_statement.h"
#include "reliability/ledger_register.h"

namespace {

using history_sheet_test::HistorySheetTest;

// What the documents move, as the test posts them.
const CNQCurrency kLathe(6000), kDesk(2400), kDeskDepreciated(400), kChair(1200), kPress(3000);
const CNQCurrency kLatheUnitRetired = kLathe / 3;

// Every amount of a node, for messages.
template <class Node>
std::string Amounts(const Node& node) {
  return node.GetAPCBeginOfYear().ToBSTR() + " +" + node.GetAPCOnAcquisition().ToBSTR() + " " +
         node.GetAPCOnRetirement().ToBSTR() + " " + node.GetAPCOnTransfer().ToBSTR() + " " +
         node.GetAPCOnWriteUp().ToBSTR() + " = " + node.GetAPCEndOfYear().ToBSTR() + "; depr " +
         node.GetDeprAccBeginOfYear().ToBSTR() + " + " + node.GetDeprOfYear().ToBSTR() + "; NBV " +
         node.GetNBVBeginOfYear().ToBSTR() + " -> " + node.GetNBVEndOfYear().ToBSTR() + "; hist " +
         node.GetAPCHist().ToBSTR();
}

class HistorySheetReconciliationTest : public HistorySheetTest {
 public:
  template <class Document>
  std::unique_ptr<Document> New(const CNQDateTime& date) {
    auto document = std::make_unique<Document>(application_, company_);
    document->SetServices(services_);
    EXPECT_EQ(document->SetDocumentDate(date.GetOleDate()), S_OK) << Log();
    return document;
  }

  std::string Errors() const {
    std::string text;
    for (const auto& [id, message] : services_->errors) text += message + "\n";
    return text;
  }

  void Post(CKXDocument& document) {
    ASSERT_EQ(document.Validate(), S_OK) << Log() << Errors();
    ASSERT_EQ(document.Add(), S_OK) << Log();
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  void Acquire(const CNQDateTime& date,
               const std::vector<std::pair<std::string, CNQCurrency>>& lines, long quantity = 1) {
    auto document = New<CKXAcquisition>(date);
    document->LoadVendor("V1000");
    CKXDocument_Lines& documentLines = *document->GetLines();
    for (const auto& [asset, net] : lines) {
      ASSERT_EQ(documentLines.SetCode(asset), S_OK) << Log();
      documentLines.SetPrice(net, true);
      documentLines.SetQuantity(asset == lathe_ ? 3 : quantity);
      documentLines.Add();
    }
    Post(*document);
  }

  void RunPeriod(int period) {
    CNQDateTime end(2024, period, 1);
    end.AddMonths(1);
    end.AddDays(-1);
    CKXDeprRunParams params;
    params.SetDprArID(100);
    params.SetPostDate(end);
    params.SetKeyDate(end);
    params.SetFisYear("2024");
    params.SetPeriod(period);
    params.SetToFisYear("2024");
    params.SetToPeriod(period);
    params.SetRemark("Run %N");
    params.SetPostGL(true);
    CKXDepreciationRunEngine engine(nullptr, company_);
    ASSERT_EQ(engine.DoRun(params), S_OK) << engine.GetLastErrorMessage() << Log();
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  // Debit minus credit of the accounts on the days from `from` to `to` (texts YYYYMMDD).
  CNQCurrency Ledger(const std::string& accounts, const std::string& from, const std::string& to) {
    return CNQCurrency(
        Text("SELECT printf('%.2f', ifnull(SUM(Debit - Credit), 0)) FROM JDT1 WHERE Account IN (" +
             accounts + ") AND RefDate >= '" + from + "' AND RefDate <= '" + to + "'"));
  }

  // A desk of 2023 in the opening entry; January: two assets of two more classes; runs from
  // January; May: a fourth asset; June: a third of the lathe scrapped; July: the desk moves from
  // office (0400) to machines (0210) (a transfer moves values of earlier years).
  void PostTheYear() {
    desk_ = AcquiredAsset("AC2", CNQDateTime(2023, 6, 1), kDesk, kDeskDepreciated, 1);
    books::LedgerRegister(company_, "2024", CNQDateTime(2024, 1, 1)).OpenLedger("0800");
    lathe_ = NewAsset("AC1", "Lathe");
    chair_ = NewAsset("AC3", "Chair");
    press_ = NewAsset("AC1", "Press");
    movedDesk_ = NewAsset("AC1", "Desk in the workshop");
    for (int period = 1; period <= 9; ++period) {
      if (period == 1) Acquire(CNQDateTime(2024, 1, 15), {{lathe_, kLathe}, {chair_, kChair}});
      if (period == 5) Acquire(CNQDateTime(2024, 5, 10), {{press_, kPress}});
      if (period == 6) {
        auto document = New<CKXRetirement>(CNQDateTime(2024, 6, 14));
        document->SetDocType("SC");
        CKXRetirement_Lines& lines = document->RetirementLines();
        ASSERT_EQ(lines.SetCode(lathe_), S_OK) << Log();
        lines.SetPrice(0, true);
        lines.SetCurrentLinePartial(true);
        lines.SetQuantity(1);
        document->SetLinesCurrency("EUR");
        Post(*document);
      }
      if (period == 7) {
        auto document = New<CKXTransferPostings>(CNQDateTime(2024, 7, 10));
        CKXTransferPostings_Lines& lines = document->TransferLines();
        lines.SetCode(desk_);
        lines.SetCodeO(movedDesk_);
        lines.Add();
        Post(*document);
      }
      RunPeriod(period);
    }
  }

  std::string lathe_, desk_, chair_, press_, movedDesk_;
};

// APC End = APC Start + Acquisition + Retirement + Transfer + Write-up, write-up 0.
template <class Node>
void ExpectCostRowAddsUp(const Node& node, const std::string& name) {
  EXPECT_EQ(node.GetAPCEndOfYear(), node.GetAPCBeginOfYear() + node.GetAPCOnAcquisition() +
                                        node.GetAPCOnRetirement() + node.GetAPCOnTransfer() +
                                        node.GetAPCOnWriteUp())
      << name << ": " << Amounts(node);
  EXPECT_EQ(node.GetAPCOnWriteUp(), CNQCurrency()) << name;
}

// The node's amounts are the sums over its children.
template <class Node, class Children>
void ExpectSumOfChildren(const Node& node, const Children& children, const std::string& name) {
  std::vector<CNQCurrency> totals(11);
  for (const auto& [key, child] : children) {
    const CNQCurrency amounts[] = {
        child->GetAPCBeginOfYear(),     child->GetAPCOnAcquisition(), child->GetAPCOnRetirement(),
        child->GetAPCOnTransfer(),      child->GetAPCOnWriteUp(),     child->GetAPCEndOfYear(),
        child->GetDeprAccBeginOfYear(), child->GetDeprOfYear(),       child->GetNBVBeginOfYear(),
        child->GetNBVEndOfYear(),       child->GetAPCHist()};
    for (int i = 0; i < 11; ++i) totals[i] += amounts[i];
  }
  const std::vector<CNQCurrency> own = {
      node.GetAPCBeginOfYear(),     node.GetAPCOnAcquisition(), node.GetAPCOnRetirement(),
      node.GetAPCOnTransfer(),      node.GetAPCOnWriteUp(),     node.GetAPCEndOfYear(),
      node.GetDeprAccBeginOfYear(), node.GetDeprOfYear(),       node.GetNBVBeginOfYear(),
      node.GetNBVEndOfYear(),       node.GetAPCHist()};
  EXPECT_EQ(own, totals) << name << ": " << Amounts(node);
}

TEST_F(HistorySheetReconciliationTest,
       CostColumnsMatchTheBalanceAccountsAndDepreciationThePostings) {
  PostTheYear();
  for (int mode : {1, 2}) {
    SCOPED_TRACE("display mode " + std::to_string(mode));
    const auto query = Run(Criteria(4, 9, mode));
    const CKXHistorySheetCompany& company = *query->GetCompany();
    EXPECT_EQ(query->GetFailedAssets(), std::vector<std::string>{});
    ExpectCostRowAddsUp(company, "company");
    ExpectSumOfChildren(company, company.GetAccounts(), "company");
    EXPECT_EQ(company.GetAPCOnTransfer(), CNQCurrency());
    EXPECT_EQ(company.GetAPCBeginOfYear(), kLathe + kDesk + kChair);
    EXPECT_EQ(company.GetAPCOnAcquisition(), kPress);
    EXPECT_EQ(company.GetAPCOnRetirement(), -kLatheUnitRetired);
    // The range's depreciation is what the runs and documents posted to depreciation expense
    // in it, but for one difference: the transfer moves the desk at the start of the year, so
    // the receiving asset's plan holds January to March, which the sheet counts before the
    // range while the July run posted them (3 months of 2400 over 60).
    EXPECT_GT(company.GetDeprOfYear(), CNQCurrency());
    const CNQCurrency movedDeskBeforeRange = kDesk * 3 / 60;
    EXPECT_EQ(company.GetDeprOfYear() + movedDeskBeforeRange,
              Ledger("'4830', '4840', '4850'", "20240401", "20240930"));

    struct Account {
      std::string code;
      CNQCurrency start, end, transfer;
    };
    const Account accounts[] = {
        {"0210", kLathe, kLathe + kPress - kLatheUnitRetired + kDesk, kDesk},
        {"0400", kDesk + kChair, kChair, -kDesk},
    };
    ASSERT_EQ(company.GetAccounts().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      const CKXHistorySheetAccount& account = *company.GetAccounts()[i].second;
      const Account& expected = accounts[i];
      SCOPED_TRACE(expected.code);
      EXPECT_EQ(account.GetAcBalanc(), expected.code);
      ExpectCostRowAddsUp(account, expected.code);
      ExpectSumOfChildren(account, account.GetClasses(), expected.code);
      EXPECT_EQ(account.GetAPCBeginOfYear(), expected.start);
      EXPECT_EQ(account.GetAPCEndOfYear(), expected.end);
      EXPECT_EQ(account.GetAPCOnTransfer(), expected.transfer);
      const std::string ledgerAccount = "'" + expected.code + "'";
      EXPECT_EQ(account.GetAPCBeginOfYear(), Ledger(ledgerAccount, "19000101", "20240331"));
      EXPECT_EQ(account.GetAPCEndOfYear(), Ledger(ledgerAccount, "19000101", "20240930"));
      for (const auto& [itemCode, assetClass] : account.GetClasses()) {
        ExpectCostRowAddsUp(*assetClass, itemCode);
        ExpectSumOfChildren(*assetClass, assetClass->GetAssets(), itemCode);
        for (const auto& [asset, node] : assetClass->GetAssets()) ExpectCostRowAddsUp(*node, asset);
      }
    }
  }
}


// The nodes of a sheet as a sink gets them, one line each: kind, key and amounts.
class RecordedSheet : public IKXHistorySheetSink {
 public:
  void OnAsset(const CKXHistorySheetAsset& asset) override {
    lines.push_back("asset " + asset.GetAsstNum() + ": " + Amounts(asset));
  }
  void OnClass(const CKXHistorySheetClass& assetClass) override {
    lines.push_back("class " + assetClass.GetItemCode() + ": " + Amounts(assetClass));
  }
  void OnAccount(const CKXHistorySheetAccount& account) override {
    lines.push_back("account " + account.GetAcBalanc() + ": " + Amounts(account));
  }
  void OnCompany(const CKXHistorySheetCompany& company) override {
    lines.push_back("company " + company.GetCompanyName() + ": " + Amounts(company));
  }
  std::vector<std::string> lines;
};

// A collected sheet's nodes in the order of the sheet, as RecordedSheet writes them.
std::vector<std::string> SheetOrder(const CKXHistorySheetCompany& company) {
  RecordedSheet order;
  for (const auto& [code, account] : company.GetAccounts()) {
    for (const auto& [itemCode, assetClass] : account->GetClasses()) {
      for (const auto& [number, asset] : assetClass->GetAssets()) order.OnAsset(*asset);
      order.OnClass(*assetClass);
    }
    order.OnAccount(*account);
  }
  order.OnCompany(company);
  return order.lines;
}

TEST_F(HistorySheetReconciliationTest, ASheetHandedOnNodeByNodeIsTheCollectedSheetInItsOrder) {
  PostTheYear();
  const auto collected = Run(Criteria(4, 9));
  Persistence::CDBRecordCache::ClearAllCaches();
  CKXAssetSheetQuery streamed(Criteria(4, 9), company_, application_);
  RecordedSheet sink;
  ASSERT_EQ(streamed.startQuery(sink), S_OK) << Log();
  EXPECT_EQ(sink.lines, SheetOrder(*collected->GetCompany()));
  EXPECT_EQ(sink.lines.size(), 5u + 3u + 2u + 1u);  // assets, classes, accounts, company
  EXPECT_TRUE(streamed.GetCompany()->GetAccounts().empty());
  EXPECT_EQ(Amounts(*streamed.GetCompany()), Amounts(*collected->GetCompany()));
}

}  // namespace
