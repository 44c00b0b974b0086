#include "addon/documents/transfer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "addon/assets/transaction_line_items.h"
#include "addon/documents/asset_document_fixture.h"
#include "host/data/company.h"
#include "host/data/journal_entry.h"

namespace {

using asset_document_test::AssetDocumentTest;

const CNQDateTime kDocumentDate(2024, 3, 15);
const CNQDateTime kTransferDate(2024, 1, 1);

class TransferTest : public AssetDocumentTest {
 public:
  void SetUp() override {
    AssetDocumentTest::SetUp();
    // Acquired in June 2023: APC 1000, accumulated ordinary depreciation 400, 10 units.
    source_ = AcquiredAsset("AC1", CNQDateTime(2023, 6, 1), 1000, 400, 10);
    target_ = NewAsset("AC2", "Receiving");
  }

  std::unique_ptr<CKXTransferPostings> NewDocument() {
    auto document = std::make_unique<CKXTransferPostings>(application_, company_);
    document->SetServices(services_);
    return document;
  }

  // A transfer of 15 March 2024 with one line per (source, receiving asset).
  std::unique_ptr<CKXTransferPostings> Transfer(
      const std::vector<std::pair<std::string, std::string>>& lines) {
    auto document = NewDocument();
    EXPECT_EQ(document->SetDocumentDate(kDocumentDate.GetOleDate()), S_OK) << Log();
    CKXTransferPostings_Lines& transferLines = document->TransferLines();
    for (const auto& [source, target] : lines) {
      transferLines.SetCode(source);
      transferLines.SetCodeO(target);
      transferLines.Add();
    }
    return document;
  }

  // Makes line 0 a partial transfer of a quantity as the form does.
  void MakePartial(CKXTransferPostings& document, CNQCurrency quantity) {
    CKXTransferPostings_Lines& lines = document.TransferLines();
    lines.SelectLine(0);
    MakePartialTransfer(lines, kDocumentDate, quantity);
  }

  std::string source_;
  std::string target_;
};

TEST_F(TransferTest, WholeTransferMovesTheValuesAndSetsUpTheReceivingAsset) {
  auto document = Transfer({{source_, target_}});
  document->SetRef("T-1");
  ASSERT_EQ(document->Validate(), S_OK) << Log();
  ASSERT_EQ(document->Add(), S_OK) << Log();
  EXPECT_TRUE(services_->errors.empty());
  const std::string docNum = document->GetDocNum();
  const std::string transId = document->GetGLDocNum();
  ASSERT_FALSE(transId.empty());

  // Direct depreciation in the ledger area: the net book value moves between the balance
  // accounts of the two account determinations.
  EXPECT_EQ(EntryLines(transId), "0210:0.00:600.00 0400:600.00:0.00");
  EXPECT_EQ(Text("SELECT Memo || '|' || Ref1 || '|' || Ref2 || '|' || U_KX_TCODE || '|' || "
                 "U_KX_REF FROM OJDT WHERE TransId = " +
                 transId),
            "FA/Total Intracompany Transfer-" + docNum + "|/HMXFA/|T-1|TRNS|" + docNum);
  EXPECT_EQ(Text("SELECT U_TrnsID || '|' || U_DocType || '|' || U_GLDocNum || '|' || U_FisYear "
                 "FROM \"@KX_ODOC\""),
            "TRNS|GL|" + transId + "|2024");
  EXPECT_EQ(Text("SELECT U_PosNum || '|' || U_TrnsID || '|' || U_Account || '|' || U_AcctRevn "
                 "|| printf('|%.2f|%g', U_Credit, U_Qty) FROM \"@KX_ODOC2\""),
            "1|310|" + source_ + "|" + target_ + "|1000.00|-10");
  EXPECT_EQ(Text("SELECT group_concat(U_DprArID || printf(':%.2f:%.2f:%g:', U_APC, U_OrDp, "
                 "U_Qty) || U_TrnfAsst || ':' || U_RetirDat, ' ') FROM (SELECT * FROM "
                 "\"@KX_ODOC3\" ORDER BY U_DprArID)"),
            "100:-1000.00:-400.00:-10:" + target_ +
                ":20240101 300:-1000.00:-400.00:-10:" + target_ + ":20240101");

  // The source leaves with its values, the receiving asset takes the same ones.
  Persistence::CDBRecordCache::ClearAllCaches();
  for (long area : {100, 300}) {
    EXPECT_EQ(ValuesAtYearEnd(source_, area), "0/0/0");
    EXPECT_EQ(ValuesAtYearEnd(target_, area), "1000/400/10");
  }
  EXPECT_EQ(Master(source_).GetStatusID(), kxAssetInactive);
  EXPECT_EQ(Master(source_).GetRetDate(), kTransferDate);
  const CKXFixedAssetsCntr received = Master(target_);
  EXPECT_EQ(received.GetAcqDate(), CNQDateTime(2023, 6, 1));
  EXPECT_EQ(received.GetCapDate(), CNQDateTime(2023, 6, 1));
  EXPECT_EQ(Text("SELECT group_concat(U_DprArID || ':' || U_DprDate || ':' || U_UseLife || ':' "
                 "|| U_RemLife || ':' || U_UseLifeC || ':' || U_DprTypID, ' ') FROM (SELECT * "
                 "FROM \"@KX_OAMD2\" WHERE U_AsstNum = '" +
                 target_ + "' ORDER BY U_DprArID)"),
            "100:20240101:40:40:60:LIN 300:20240101:40:40:48:LIN");
  EXPECT_EQ(services_->recalculated, (std::vector<std::string>{source_, target_}));

  // The stored document loads again and cancelling it undoes the master data.
  auto loaded = NewDocument();
  ASSERT_EQ(loaded->GetByKey(docNum), S_OK) << Log();
  EXPECT_EQ(loaded->GetGLDocNum(), transId);
  EXPECT_EQ(loaded->TransferLines().GetCode(), source_);
  EXPECT_EQ(loaded->TransferLines().GetNewAsset(), target_);
  EXPECT_FALSE(loaded->TransferLines().IsPartial());
  ASSERT_EQ(loaded->Cancel(true), S_OK) << Log();
  EXPECT_EQ(Master(source_).GetStatusID(), kxAssetActive);
  EXPECT_TRUE(Master(source_).GetRetDate().IsNull());
  EXPECT_TRUE(Master(target_).GetAcqDate().IsNull());
}

TEST_F(TransferTest, PartialTransferMovesTheShareAndItsDepreciationBetweenAccounts) {
  Exec("UPDATE \"@KX_CDPA\" SET U_DirectDp = 'N' WHERE U_DprArID = 100");
  // The receiving asset has postings of its own: it keeps its master data.
  SetAcquisitionDate(target_, CNQDateTime(2023, 9, 1));
  Persistence::CDBRecordCache::ClearAllCaches();
  auto document = Transfer({{source_, target_}});
  MakePartial(*document, 3);
  ASSERT_EQ(document->Validate(), S_OK) << Log();
  ASSERT_EQ(document->Add(), S_OK) << Log();
  const std::string transId = document->GetGLDocNum();
  ASSERT_FALSE(transId.empty());
  // 30 %: APC 300 between the balance accounts, ordinary depreciation 120 between the
  // accumulated ordinary depreciation accounts.
  EXPECT_EQ(EntryLines(transId),
            "0210:0.00:300.00 0400:300.00:0.00 0027:120.00:0.00 0410:0.00:120.00");
  EXPECT_EQ(Text("SELECT U_TrnsID || printf('|%.2f|%g', U_Credit, U_Qty) FROM \"@KX_ODOC2\""),
            "320|300.00|-3");
  EXPECT_EQ(Text("SELECT group_concat(U_DprArID || printf(':%.2f:%.2f:%g', U_APC, U_OrDp, U_Qty), "
                 "' ') FROM (SELECT * FROM \"@KX_ODOC3\" ORDER BY U_DprArID)"),
            "100:-300.00:-120.00:-3 300:-300.00:-120.00:-3");
  Persistence::CDBRecordCache::ClearAllCaches();
  EXPECT_EQ(ValuesAtYearEnd(source_, 100), "700/280/7");
  EXPECT_EQ(ValuesAtYearEnd(target_, 100), "300/120/3");
  EXPECT_EQ(Master(source_).GetStatusID(), kxAssetActive);
  EXPECT_TRUE(Master(source_).GetRetDate().IsNull());
  EXPECT_EQ(Master(target_).GetAcqDate(), CNQDateTime(2023, 9, 1));

  auto loaded = NewDocument();
  ASSERT_EQ(loaded->GetByKey(document->GetDocNum()), S_OK) << Log();
  EXPECT_TRUE(loaded->TransferLines().IsPartial());
  EXPECT_EQ(loaded->TransferLines().GetAmount(), CNQCurrency(300));
  ASSERT_EQ(loaded->Cancel(true), S_OK) << Log();
  // A receiving asset the transfer did not set up keeps its acquisition.
  EXPECT_EQ(Master(target_).GetAcqDate(), CNQDateTime(2023, 9, 1));
  EXPECT_EQ(Master(source_).GetStatusID(), kxAssetActive);
}

// A source with special depreciation at the transfer date is refused (21713) whatever ran
// before the checks: no calculation of the line (its date typed before its asset, or the
// document alone), one that ran before the special depreciation was there, one after it, or a
// partial line's share; nothing is written.
TEST_F(TransferTest, ASourceWithSpecialDepreciationIsRefusedWhateverRanBefore) {
  const auto special = [&](const char* amount) {
    Exec(std::string("UPDATE \"@KX_OAMD3\" SET U_SpDpAcc1 = ") + amount + " WHERE U_AsstNum = '" +
         source_ + "' AND U_FisYear = '2024'");
    Persistence::CDBRecordCache::ClearAllCaches();
  };
  enum class Before { kNothing, kCalculateWithout, kCalculateWith, kPartialShare };
  for (const Before before :
       {Before::kNothing, Before::kCalculateWithout, Before::kCalculateWith, Before::kPartialShare}) {
    SCOPED_TRACE(static_cast<int>(before));
    services_->errors.clear();
    special(before == Before::kCalculateWithout ? "0" : "100");
    auto document = Transfer({{source_, target_}});
    CKXTransferPostings_Lines& lines = document->TransferLines();
    lines.SelectLine(0);
    if (before == Before::kCalculateWithout || before == Before::kCalculateWith) {
      ASSERT_EQ(lines.CalculateSource(kDocumentDate, "2024"), S_OK) << Log();
    }
    if (before == Before::kPartialShare) MakePartial(*document, 3);
    special("100");
    EXPECT_EQ(document->Validate(), 1);
    ASSERT_EQ(services_->errors.size(), 1u);
    EXPECT_EQ(services_->errors[0].first, 21713);
    EXPECT_EQ(services_->errors[0].second,
              "Transfer posting is not possible since special depreciation exists. (asset " +
                  source_ + ", document line 1)");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC\""), 0);
  }
  // Without special depreciation the same line passes.
  special("0");
  services_->errors.clear();
  auto document = Transfer({{source_, target_}});
  EXPECT_EQ(document->Validate(), S_OK) << Log();
}

// Depreciation below zero (retirements before any run took out more than the plan holds) moves
// from the receiving account back to the source's, as the register moves it.
TEST_F(TransferTest, DepreciationBelowZeroMovesTheOtherWay) {
  Exec("UPDATE \"@KX_CDPA\" SET U_DirectDp = 'N' WHERE U_DprArID = 100");
  Exec("UPDATE \"@KX_OAMD3\" SET U_OrDpAcc = -100 WHERE U_AsstNum = '" + source_ + "'");
  Persistence::CDBRecordCache::ClearAllCaches();
  auto document = Transfer({{source_, target_}});
  MakePartial(*document, 3);
  ASSERT_EQ(document->Validate(), S_OK) << Log();
  ASSERT_EQ(document->Add(), S_OK) << Log();
  EXPECT_EQ(EntryLines(document->GetGLDocNum()),
            "0210:0.00:300.00 0400:300.00:0.00 0027:0.00:30.00 0410:30.00:0.00");
  Persistence::CDBRecordCache::ClearAllCaches();
  EXPECT_EQ(ValuesAtYearEnd(target_, 100), "300/-30/3");
}

TEST_F(TransferTest, PartialSharesFromAQuantityOrAnAmount) {
  struct Case {
    const char* what;
    int whole, apc, ordinary;  // the source at the transfer
    int quantity, amount;      // entered
    long error;                // 0: accepted
    const char* percentage = "";
    const char* movedQuantity = "";
    const char* movedAmount = "";
    const char* movedOrdinary = "";
  };
  const Case cases[] = {
      {"3 of 10 units", 10, 1000, 400, 3, 0, 0, "30", "3", "300", "120"},
      {"250 of 1000", 4, 1000, 0, 0, 250, 0, "25", "1", "250", "0"},
      {"a third stays exact", 3, 900, 300, 1, 0, 0, "33.333333", "1", "300", "100"},
      // Amounts are rounded to the cent, a quantity is not.
      {"a third of 1000", 3, 1000, 400, 1, 0, 0, "33.333333", "1", "333.33", "133.33"},
      {"333 of 1000", 3, 1000, 400, 0, 333, 0, "33.3", "0.999", "333", "133.2"},
      {"nothing entered", 10, 1000, 400, 0, 0, 21705},
      {"no units", 0, 1000, 400, 2, 0, 21706},
      {"more than all units", 10, 1000, 400, 11, 0, 21704},
      {"all units", 10, 1000, 400, 10, 0, 21708},
      {"the whole APC", 10, 1000, 400, 0, 1000, 21708},
      {"no APC", 10, 0, 0, 0, 5, 21119},
  };
  auto document = Transfer({{source_, target_}});
  CKXTransferPostings_Lines& lines = document->TransferLines();
  lines.SelectLine(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKXTransferPostings_Line& line = lines.CurrentTransferLine();
    line.SetQtyAtTransfer(c.whole);
    line.SetAPC(c.apc);
    line.SetOrdDepr(c.ordinary);
    CNQCurrency quantity = c.quantity, amount = c.amount, ordinary, unplanned, special;
    const HRESULT result =
        lines.CalculatePartialTransfer(quantity, amount, ordinary, unplanned, special);
    if (c.error != 0) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(lines.GetLastErrorNumber(), c.error);
      EXPECT_EQ(line.GetPercentage(), CNQCurrency());
      continue;
    }
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(line.GetPercentage().ToBSTR(), c.percentage);
    EXPECT_EQ(quantity.ToBSTR(), c.movedQuantity);
    EXPECT_EQ(amount.ToBSTR(), c.movedAmount);
    EXPECT_EQ(ordinary.ToBSTR(), c.movedOrdinary);
  }
}

// The part's book value is the share of the asset's rounded once: a depreciation share takes
// the cents by which the shares rounded apart miss it, so that neither asset ends below zero.
TEST_F(TransferTest, APartTakesItsShareOfTheBookValueRoundedOnce) {
  struct Case {
    const char* what;
    int whole, quantity;
    const char *apc, *ordinary, *unplanned;  // the source at the transfer
    const char* moved;                         // APC/ordinary/unplanned
  };
  const Case cases[] = {
      // 5,331.9225 / 5,269.7975 / 62.125 round to a part of -0.01.
      {"1 of 4, book value zero", 4, 1, "21327.69", "21079.19", "248.5", "5331.92/5269.8/62.12"},
      // 1.665 and 1.665 round to a part of 1.66 where the half of 3.34 is 1.67.
      {"1 of 2, book value 3.34", 2, 1, "10", "3.33", "3.33", "5/1.66/1.67"},
      {"3 of 10, no unplanned", 10, 3, "1000", "400", "0", "300/120/0"},
  };
  auto document = Transfer({{source_, target_}});
  CKXTransferPostings_Lines& lines = document->TransferLines();
  lines.SelectLine(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKXTransferPostings_Line& line = lines.CurrentTransferLine();
    line.SetQtyAtTransfer(c.whole);
    line.SetAPC(CNQCurrency(c.apc));
    line.SetOrdDepr(CNQCurrency(c.ordinary));
    line.SetUnpDepr(CNQCurrency(c.unplanned));
    CNQCurrency quantity = c.quantity, amount, ordinary, unplanned, special;
    ASSERT_EQ(lines.CalculatePartialTransfer(quantity, amount, ordinary, unplanned, special),
              S_OK);
    EXPECT_EQ(amount.ToBSTR() + "/" + ordinary.ToBSTR() + "/" + unplanned.ToBSTR(), c.moved);
  }
}

TEST_F(TransferTest, ValidationRefusesLinesThatCannotBeTransferred) {
  const std::string early = AcquiredAsset("AC1", kTransferDate, 500, 0, 1);
  const std::string extraArea = NewAsset("AC3", "Three areas");
  const std::string retired = NewAsset("AC2", "Retired");
  {
    CKXBoFixedAssets assets(company_, nullptr);
    ASSERT_EQ(assets.Goto(retired), S_OK);
    CKXFixedAssetsCntr master;
    assets.GetData(master);
    master.SetRetDate(CNQDateTime(2023, 12, 31));
    assets.SetData(master);
    ASSERT_EQ(assets.Update(), S_OK);
  }
  const std::string inYear = AcquiredAsset("AC1", CNQDateTime(2024, 1, 2), 500, 0, 1);
  const std::string later = AcquiredAsset("AC1", CNQDateTime(2023, 6, 1), 800, 0, 1);
  AddLineItem(later, CNQDateTime(2024, 2, 1), 410);
  Persistence::CDBRecordCache::ClearAllCaches();
  struct Case {
    const char* what;
    std::string source, target;
    long error;
    std::string named;  // the asset or account the message names
  };
  const Case cases[] = {
      {"no receiving asset", source_, "", 21103, ""},
      {"receiving asset with an area the source lacks", source_, extraArea, 21709, extraArea},
      {"acquired on the transfer date", early, target_, 21196, early},
      {"acquired after the transfer date in its year", inYear, target_, 21196, inYear},
      {"retired receiving asset", source_, retired, 21104, retired},
      {"later posting of another kind", later, target_, 21116, later},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    services_->errors.clear();
    auto document = Transfer({{c.source, c.target}});
    EXPECT_EQ(document->Validate(), 1);
    ASSERT_EQ(ErrorIds(), std::vector<long>{c.error});
    const std::string& text = services_->errors[0].second;
    EXPECT_NE(text.find(c.named), std::string::npos) << text;
  }
  // A source with an extra area passes.
  auto document = Transfer({{AcquiredAsset("AC3", CNQDateTime(2023, 6, 1), 100, 0, 1), target_}});
  EXPECT_EQ(document->Validate(), S_OK) << Log();
}

TEST_F(TransferTest, HeaderChecksAndTheSameSourceTwice) {
  auto document = NewDocument();
  EXPECT_EQ(document->Validate(), 1);
  ASSERT_EQ(document->SetDocumentDate(kDocumentDate.GetOleDate()), S_OK);
  EXPECT_EQ(document->Validate(), 1);
  EXPECT_EQ(ErrorIds(), (std::vector<long>{21700, 21701}));

  CKXTransferPostings_Lines& lines = document->TransferLines();
  ASSERT_EQ(lines.SetCode(source_), S_OK);
  EXPECT_EQ(lines.SetCode(source_), 1);  // again on its own line
  lines.Add();
  EXPECT_EQ(lines.SetCode(source_), 1);
  EXPECT_EQ(ErrorIds(), (std::vector<long>{21700, 21701, 21702, 21702}));
  EXPECT_EQ(lines.GetLineCount(), 2);
  EXPECT_EQ(lines.Add(), 0);  // one empty line at most

  // Once the year has a predecessor that is not carried forward, it takes no transfer.
  AddFiscalYear("2023", 2023, true);
  EXPECT_FALSE(document->GetFisYearHasYearChange());
  services_->errors.clear();
  lines.SelectLine(0);
  lines.SetCodeO(target_);
  EXPECT_EQ(document->Validate(), 1);
  EXPECT_EQ(ErrorIds(), std::vector<long>{21715});
  EXPECT_EQ(services_->errors[0].second,
            "A transfer in fiscal year 2024 needs the fiscal-year change into that year: run the "
            "fiscal-year change first");
}

// An asset cannot take values on the document that takes values out of it: refused when the
// second of the two is entered, naming the line that holds the first (Validate's own check of
// the same stays for lines that came about otherwise).
TEST_F(TransferTest, ReceivingAssetThatIsASourceIsRefused) {
  const std::string other = AcquiredAsset("AC1", CNQDateTime(2023, 6, 1), 500, 100, 1);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> lines;
    std::string named;
    int line;
  };
  const Case cases[] = {
      {"to itself", {{source_, source_}}, source_, 1},
      {"to the source of a later line", {{source_, other}, {other, target_}}, other, 1},
      {"to the source of an earlier line", {{source_, target_}, {other, source_}}, source_, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    services_->errors.clear();
    auto document = Transfer(c.lines);
    ASSERT_EQ(ErrorIds(), std::vector<long>{21714});
    EXPECT_EQ(services_->errors[0].second, "The receiving asset " + c.named +
                                               " is a source asset of this transfer (document "
                                               "line " +
                                               std::to_string(c.line) + ")");
  }
}

// The values the receiving asset took are gone once it has postings after the transfer, or on
// its date in a document entered after it: the transfer is then no longer cancelled.
TEST_F(TransferTest, CancellationAsksTheReceivingAssetToo) {
  struct Case {
    const char* what;
    std::function<void(TransferTest&, const std::string& target)> after;
    bool refused;
  };
  const Case cases[] = {
      {"nothing after", [](TransferTest&, const std::string&) {}, false},
      {"a posting before the transfer",
       [](TransferTest& t, const std::string& target) {
         t.AddLineItem(target, CNQDateTime(2024, 2, 1), 520);
       },
       false},
      {"a later retirement",
       [](TransferTest& t, const std::string& target) {
         t.AddLineItem(target, CNQDateTime(2024, 5, 1), 210, 2);
       },
       true},
      {"a transfer on the same day entered after it",
       [](TransferTest& t, const std::string& target) {
         const std::string next = t.NewAsset("AC2", "Next");
         ASSERT_EQ(t.Transfer({{target, next}})->Add(), S_OK);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = AcquiredAsset("AC1", CNQDateTime(2023, 6, 1), 1000, 400, 10);
    const std::string target = NewAsset("AC2", "Receiving");
    auto document = Transfer({{source, target}});
    ASSERT_EQ(document->Add(), S_OK) << Log();
    c.after(*this, target);
    Persistence::CDBRecordCache::ClearAllCaches();
    services_->errors.clear();
    if (!c.refused) {
      EXPECT_EQ(document->Cancel(true), S_OK) << Log();
      EXPECT_TRUE(document->IsCanceled());
      continue;
    }
    EXPECT_EQ(document->Cancel(true), E_FAIL);
    EXPECT_EQ(ErrorIds(), std::vector<long>{21116});
    const std::string shown = services_->errors.empty() ? "" : services_->errors[0].second;
    EXPECT_NE(shown.find(target), std::string::npos) << shown;
    EXPECT_FALSE(document->IsCanceled());
    EXPECT_EQ(Master(source).GetStatusID(), kxAssetInactive);
  }
}

// Cancelling a transfer that set up its receiving asset took that asset's acquisition again:
// the transfer is not reinstated, also when it was partial.
TEST_F(TransferTest, ReinstatingATransferThatSetUpItsReceiverIsRefused) {
  auto document = Transfer({{source_, target_}});
  MakePartial(*document, 4);
  ASSERT_EQ(document->Add(), S_OK) << Log();
  ASSERT_EQ(document->Cancel(true), S_OK) << Log();
  ASSERT_TRUE(Master(target_).GetAcqDate().IsNull());
  services_->errors.clear();
  EXPECT_EQ(document->Cancel(false), E_FAIL);
  EXPECT_EQ(ErrorIds(), std::vector<long>{21167});
  const std::string shown = services_->errors.empty() ? "" : services_->errors[0].second;
  EXPECT_NE(shown.find(target_), std::string::npos) << shown;
  EXPECT_TRUE(document->IsCanceled());
}

TEST_F(TransferTest, EqualAccountsOrNoLedgerPostingStoreTheDocumentWithoutAnEntry) {
  const std::string sameClass = NewAsset("AC1", "Same class");
  auto equal = Transfer({{source_, sameClass}});
  ASSERT_EQ(equal->Add(), S_OK) << Log();
  EXPECT_TRUE(equal->GetGLDocNum().empty());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM OJDT"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC3\""), 2);

  Exec("UPDATE \"@KX_SMOD\" SET U_SysMode = 2");
  Persistence::CDBRecordCache::ClearAllCaches();
  const std::string other = AcquiredAsset("AC1", CNQDateTime(2023, 6, 1), 500, 100, 1);
  auto unposted = Transfer({{other, target_}});
  ASSERT_EQ(unposted->Add(), S_OK) << Log();
  EXPECT_TRUE(unposted->GetGLDocNum().empty());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM OJDT"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC\""), 2);
  EXPECT_TRUE(services_->errors.empty());
}

TEST_F(TransferTest, FailuresRollEverythingBackAndShowTheirStep) {
  const std::string empty = AcquiredAsset("AC1", CNQDateTime(2023, 6, 1), 0, 0, 0);
  auto noValues = Transfer({{empty, target_}});
  EXPECT_NE(noValues->Add(), S_OK);
  EXPECT_EQ(ErrorIds(), std::vector<long>{21121});
  EXPECT_NE(Log().find("Wrong values in source asset " + empty), std::string::npos);

  services_->errors.clear();
  QELtvbsCOM::FailNextJournalEntryAddForTesting();
  auto refused = Transfer({{source_, target_}});
  EXPECT_NE(refused->Add(), S_OK);
  EXPECT_EQ(ErrorIds(), std::vector<long>{21141});
  EXPECT_EQ(StoredRows(), 0);
  EXPECT_EQ(Master(source_).GetStatusID(), kxAssetActive);
  EXPECT_TRUE(Master(target_).GetAcqDate().IsNull());

  // An exhausted number range gives no number: nothing is stored without one.
  services_->errors.clear();
  Exec("UPDATE \"@KX_CNUM\" SET U_Next = U_Last + 1 WHERE U_Key = 2 AND U_ID = 1");
  auto noNumber = Transfer({{source_, target_}});
  EXPECT_NE(noNumber->Add(), S_OK);
  EXPECT_EQ(ErrorIds(), std::vector<long>{21131});
  EXPECT_EQ(StoredRows(), 0);
  Exec("UPDATE \"@KX_CNUM\" SET U_Next = 100000001 WHERE U_Key = 2 AND U_ID = 1");
  Persistence::CDBRecordCache::ClearAllCaches();

  // A receiving asset with an area the source lacks is refused while posting; nothing stays.
  services_->errors.clear();
  const std::string extraArea = NewAsset("AC3", "Three areas");
  auto missingArea = Transfer({{source_, extraArea}});
  EXPECT_NE(missingArea->Add(), S_OK);
  EXPECT_EQ(ErrorIds(), std::vector<long>{21709});
  EXPECT_EQ(StoredRows(), 0);
}

// The source's values of its second area cannot be computed while posting (two acquisitions
// whose sum no amount holds): the document fails although the next line posts well, and
// nothing is stored.
TEST_F(TransferTest, ValuesThatCannotBeComputedFailTheDocument) {
  CKXTransactionLineItemPCol items(company_, "D9", 0, false);
  for (long posNum : {1, 2}) {
    CKXTransactionLineItemCntr item;
    item.SetDocNum("D9");
    item.SetPosNum(posNum);
    item.SetDprArID(300);
    item.SetAccount(source_);
    item.SetFisYear("2024");
    item.SetTrnsID(110);
    item.SetPostDate(kTransferDate);
    item.SetAPC(CNQCurrency("900000000000000000000000"));
    items.Add(item);
  }
  const std::string second = AcquiredAsset("AC1", CNQDateTime(2023, 6, 1), 500, 100, 1);
  auto document = Transfer({{source_, target_}, {second, NewAsset("AC2", "Receiving 2")}});
  EXPECT_NE(document->Add(), S_OK);
  EXPECT_EQ(ErrorIds(), std::vector<long>{21151});
  EXPECT_EQ(StoredRows(), 2);  // the two items above
  EXPECT_EQ(Master(source_).GetStatusID(), kxAssetActive);
}

TEST_F(TransferTest, DocumentListQuotesItsAliasesInEveryDialect) {
  const std::string forms[4] = {
      "SELECT @KX_ODOC.U_DocNum AS \"Document No.\", @KX_ODOC.U_PostDate AS \"Document Date\", "
      "@KX_ODOC.U_PostDesc AS \"Description\"  FROM @KX_ODOC, @KX_ODOC2 WHERE @KX_ODOC.U_DocNum "
      "= @KX_ODOC2.U_DocNum AND ((@KX_ODOC2.U_TrnsID = '310' AND @KX_ODOC.U_DocNum like 'D_%' "
      ")OR (@KX_ODOC2.U_TrnsID = '320' AND @KX_ODOC.U_DocNum like 'D_%' ))",
      "SELECT [@KX_ODOC].U_DocNum AS [Document No.], [@KX_ODOC].U_PostDate AS [Document "
      "Date], [@KX_ODOC].U_PostDesc AS [Description]  FROM [@KX_ODOC], [@KX_ODOC2] WHERE "
      "[@KX_ODOC].U_DocNum = [@KX_ODOC2].U_DocNum AND (([@KX_ODOC2].U_TrnsID = '310' AND "
      "[@KX_ODOC].U_DocNum like 'D_%' )OR ([@KX_ODOC2].U_TrnsID = '320' AND [@KX_ODOC].U_DocNum "
      "like 'D_%' ))",
      "SELECT @KX_ODOC.\"U_DocNum\" AS \"Document No.\", @KX_ODOC.\"U_PostDate\" AS \"Document "
      "Date\", @KX_ODOC.\"U_PostDesc\" AS \"Description\"  FROM @KX_ODOC, @KX_ODOC2 WHERE "
      "@KX_ODOC.\"U_DocNum\" = @KX_ODOC2.\"U_DocNum\" AND ((@KX_ODOC2.\"U_TrnsID\" = '310' AND "
      "@KX_ODOC.\"U_DocNum\" like 'D_%' )OR (@KX_ODOC2.\"U_TrnsID\" = '320' AND "
      "@KX_ODOC.\"U_DocNum\" like 'D_%' ))",
  };
  const int types[4] = {2, 3, 5, QELtvbsCOM::kDefaultServerType};
  auto document = NewDocument();
  for (int i = 0; i < 4; ++i) {
    company_->SetDbServerType(types[i]);
    std::string filter = "D+*";
    std::string sql;
    ASSERT_EQ(document->CreateObjectSQL(4, 17013, filter, sql), S_OK);
    EXPECT_EQ(filter, "D_%");
    EXPECT_EQ(sql, forms[i == 3 ? 1 : i]) << types[i];
  }
  // Search texts are quoted, and an empty one lists everything.
  company_->SetDbServerType(QELtvbsCOM::kDefaultServerType);
  std::string filter = "x' OR '1'='1";
  std::string sql;
  document->CreateObjectSQL(4, 17013, filter, sql);
  EXPECT_NE(sql.find("like 'x'' OR ''1''=''1%'"), std::string::npos) << sql;
  filter.clear();
  document->CreateObjectSQL(1, 17002, filter, sql);
  EXPECT_EQ(filter, "%");
  EXPECT_NE(sql.find("U_AsstNum like '%'"), std::string::npos) << sql;
}

}  // namespace
