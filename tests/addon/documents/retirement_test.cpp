#include "addon/documents/retirement.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "addon/assets/transaction_line_items.h"
#include "addon/depreciation/asset_values.h"
#include "addon/documents/document_framework_services.h"
#include "addon/documents/document_list_sql.h"
#include "addon/documents/manual_depreciation.h"
#include "addon/documents/retirement_fixture.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "host/data/journal_entry.h"
#include "host/data/recordset.h"
#include "reliability/ledger_register.h"

namespace retirement_test {
namespace {

// Values on 30 June 2024 in the G/L area: APC 12000, ordinary depreciation 2400 before the year
// and half of the year's 2400, so 3600, and a net book value of 8400.
const CNQCurrency kApc(12000);
const CNQCurrency kOrdinary = CNQCurrency(2400) + CNQCurrency::MulDiv(2400, 6, 12);
const CNQCurrency kNetBookValue = kApc - kOrdinary;

CNQCurrency Tax17(const CNQCurrency& net) { return CNQCurrency::MulDiv(net, 17, 100, 2); }

// A sale to customer C1000 by either method, with indirect depreciation: the entry holds the
// revenue, the customer with tax, the reversal of accumulated depreciation, the net book value
// and either the gross-method contra account or the net-method gain or loss.
TEST_F(RetirementTest, SaleToCustomerByGrossAndNetMethodWithGainAndLoss) {
  struct Case {
    const char* name;
    int method;
    CNQCurrency price;
    std::function<std::vector<EntryLine>(const CNQCurrency& price)> expected;
    CNQCurrency revenue;
    CNQCurrency expense;
  };
  const auto head = [](const CNQCurrency& price) {
    return std::vector<EntryLine>{{"8820", "C", Money(price)},
                                  {"C1000", "D", Money(price + Tax17(price))},
                                  {"2183", "D", Money(kOrdinary)},
                                  {"0210", "C", Money(kOrdinary)},
                                  {"0210", "C", Money(kNetBookValue)}};
  };
  const auto with = [head](std::vector<EntryLine> tail) {
    return [head, tail](const CNQCurrency& price) {
      std::vector<EntryLine> lines = head(price);
      lines.insert(lines.end(), tail.begin(), tail.end());
      lines.push_back({"1776", "C", Money(Tax17(price))});  // the host's tax line comes last
      return lines;
    };
  };
  const CNQCurrency gain = CNQCurrency(10000) - kNetBookValue;
  const CNQCurrency loss = kNetBookValue - CNQCurrency(5000);
  const std::vector<Case> cases = {
      {"gross, gain", 1, 10000, with({{"2315", "D", Money(kNetBookValue)}}), gain, 0},
      {"gross, loss", 1, 5000, with({{"2310", "D", Money(kNetBookValue)}}), 0, loss},
      // The contra posting and the gain are both debits of 8837 and are summed.
      {"net, gain", 2, 10000,
       with({{"8837", "D", Money(kNetBookValue + gain)}, {"4855", "C", Money(gain)}}), gain, 0},
      {"net, loss", 2, 5000,
       with({{"8837", "D", Money(kNetBookValue)},
             {"8837", "C", Money(loss)},
             {"6895", "D", Money(loss)}}),
       0, loss},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    SetArea(false, c.method);
    auto document = Retirement("BP", c.price);
    const std::string transId = Post(*document);
    ASSERT_FALSE(transId.empty());
    const std::vector<EntryLine> lines = Entry(transId);
    EXPECT_EQ(lines, c.expected(c.price));
    ExpectBalanced(lines);

    const std::string docNum = document->GetDocNum();
    EXPECT_EQ(Text("SELECT U_TrnsID || '|' || U_DocType || '|' || U_Code || '|' || U_GLDocNum "
                   "FROM \"@KX_ODOC\" WHERE U_DocNum = '" +
                   docNum + "'"),
              "RETM|BP|C1000|" + transId);
    EXPECT_EQ(Text("SELECT U_TrnsID || printf('|%.2f|%.2f|%g|', U_Price, U_Credit, U_Qty) || "
                   "U_AcctRevn FROM \"@KX_ODOC2\" WHERE U_DocNum = '" +
                   docNum + "'"),
              "210|" + Money(c.price) + "|" + Money(kNetBookValue) + "|-10|8820");
    // Area 100 and area 300 (half the plan: 3000 depreciation on 30 June).
    EXPECT_EQ(Text("SELECT group_concat(U_DprArID || printf(':%.2f:%.2f:%.2f:%.2f:%.2f', U_APC, "
                   "U_OrDp, U_SalesRev, U_RetirRev, U_RetirExp) || ':' || U_RetirDat, ' ') FROM "
                   "(SELECT * FROM \"@KX_ODOC3\" WHERE U_DocNum = '" +
                   docNum + "' ORDER BY U_DprArID)"),
              "100:-12000.00:" + Money(-kOrdinary) + ":" + Money(c.price) + ":" + Money(c.revenue) +
                  ":" + Money(c.expense) + ":20240630 300:-12000.00:-3000.00:" + Money(c.price) +
                  ":" + Money(c.revenue) + ":" + Money(c.expense) + ":20240630");
    CKXBoFixedAssets assets(company_, nullptr);
    ASSERT_EQ(assets.Goto(asset_), S_OK);
    EXPECT_EQ(assets.GetStatusID(), kxAssetInactive);
    EXPECT_EQ(assets.GetRetDate(), CNQDateTime(2024, 6, 15));
    EXPECT_EQ(services_->recalculated, std::vector<std::string>{asset_});
  }
}

// A scrapping takes the net book value to the loss account of the gross method; no revenue.
TEST_F(RetirementTest, ScrappingPostsTheNetBookValueAsLoss) {
  auto document = Retirement("SC", 0);
  document->SetRef("R-1");
  const std::string transId = Post(*document);
  EXPECT_EQ(
      Text("SELECT Memo || '|' || Ref1 || '|' || Ref2 || '|' || U_KX_TCODE || '|' || "
           "U_KX_REF FROM OJDT WHERE TransId = " +
           transId),
      "FA/Total Scrapping-" + document->GetDocNum() + "|/HMXFA/|R-1|RETM|" + document->GetDocNum());
  const std::vector<EntryLine> lines = Entry(transId);
  EXPECT_EQ(lines, (std::vector<EntryLine>{{"2183", "D", Money(kOrdinary)},
                                           {"0210", "C", Money(kOrdinary)},
                                           {"0210", "C", Money(kNetBookValue)},
                                           {"2310", "D", Money(kNetBookValue)}}));
  ExpectBalanced(lines);
  const std::string docNum = document->GetDocNum();
  EXPECT_EQ(Text("SELECT U_DocType || '|' || ifnull(U_Code, '') FROM \"@KX_ODOC\""), "GL|");
  EXPECT_EQ(Text("SELECT U_TrnsID FROM \"@KX_ODOC2\""), "220");
  EXPECT_EQ(Text("SELECT printf('%.2f|%.2f|%.2f', U_SalesRev, U_RetirRev, U_RetirExp) FROM "
                 "\"@KX_ODOC3\" WHERE U_DprArID = 100"),
            "0.00|0.00|" + Money(kNetBookValue));
  CKXBoFixedAssets assets(company_, nullptr);
  ASSERT_EQ(assets.Goto(asset_), S_OK);
  EXPECT_EQ(assets.GetStatusID(), kxAssetInactive);
}

// 4 of 10 units: 40 % of APC and depreciation leave the asset; the reversal percentage of the
// type does not apply to a partial retirement, and the asset stays active.
TEST_F(RetirementTest, PartialRetirementOfFortyPercentByQuantity) {
  Exec("UPDATE \"@KX_CDPT\" SET U_PerDpRev = 50");
  Persistence::CDBRecordCache::ClearAllCaches();
  auto document = Retirement("BP", 5000);
  CKXRetirement_Lines& lines = document->RetirementLines();
  lines.SetCurrentLinePartial(true);
  lines.SetQuantity(4);
  const std::string transId = Post(*document);
  const CNQCurrency apc = CNQCurrency::MulDiv(kApc, 40, 100);
  const CNQCurrency ordinary = CNQCurrency::MulDiv(kOrdinary, 40, 100);
  const CNQCurrency netBookValue = apc - ordinary;
  const std::vector<EntryLine> entry = Entry(transId);
  EXPECT_EQ(entry, (std::vector<EntryLine>{{"8820", "C", "5000.00"},
                                           {"C1000", "D", Money(CNQCurrency(5000) + Tax17(5000))},
                                           {"2183", "D", Money(ordinary)},
                                           {"0210", "C", Money(ordinary)},
                                           {"0210", "C", Money(netBookValue)},
                                           {"2315", "D", Money(netBookValue)},
                                           {"1776", "C", Money(Tax17(5000))}}));
  ExpectBalanced(entry);
  EXPECT_EQ(Text("SELECT U_TrnsID || printf('|%.2f|%g', U_Credit, U_Qty) FROM \"@KX_ODOC2\""),
            "230|" + Money(netBookValue) + "|-4");
  // Area 300 holds 3000 depreciation on 30 June, 40 % of it 1200.
  EXPECT_EQ(Text("SELECT group_concat(U_DprArID || printf(':%.2f:%.2f:%g:%.2f', U_APC, U_OrDp, "
                 "U_Qty, U_RetirRev), ' ') FROM (SELECT * FROM \"@KX_ODOC3\" ORDER BY "
                 "U_DprArID)"),
            "100:" + Money(-apc) + ":" + Money(-ordinary) +
                ":-4:" + Money(CNQCurrency(5000) - netBookValue) + " 300:" + Money(-apc) +
                ":-1200.00:-4:" + Money(CNQCurrency(5000) - netBookValue));
  CKXBoFixedAssets assets(company_, nullptr);
  ASSERT_EQ(assets.Goto(asset_), S_OK);
  EXPECT_EQ(assets.GetStatusID(), kxAssetActive);
  EXPECT_TRUE(assets.GetRetDate().IsNull());
}

// An asset retired in parts of one unit (by quantity, or by the amount of one unit's APC), then
// the rest in full: each share is rounded to the cent once and posted and stored alike, so the
// ledger's asset and depreciation accounts reach zero together with the register.
TEST_F(RetirementTest, PartialRetirementsLeaveNoCents) {
  struct Case {
    const char* name;
    int units;
    const char* ordinary;
    bool byAmount;
  };
  const std::vector<Case> cases = {
      {"thirds by quantity", 3, "0", false},
      {"thirds by quantity, depreciated", 3, "2401", false},
      {"sevenths by quantity", 7, "0", false},
      {"sevenths by quantity, depreciated", 7, "2401", false},
      {"thirds by amount", 3, "0", true},
      {"thirds by amount, depreciated", 3, "2401", true},
      {"sevenths by amount", 7, "0", true},
      {"sevenths by amount, depreciated", 7, "2401", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    Exec("UPDATE \"@KX_OAMD3\" SET U_APC = 10000, U_OrDpAcc = " + std::string(c.ordinary) +
         ", U_Qty = " + std::to_string(c.units));
    if (std::string(c.ordinary) == "0") {
      Exec("DELETE FROM \"@KX_ODPVN\"");
      Exec("DELETE FROM \"@KX_ODPV\"");
    }
    Persistence::CDBRecordCache::ClearAllCaches();
    const books::LedgerRegister check(company_, "2024", CNQDateTime(2024, 6, 30));
    ASSERT_TRUE(check.OpenLedger("1200")) << company_->LastErrorText();
    for (int left = c.units; left > 1; --left) {
      auto document = Retirement("SC", 0);
      CKXRetirement_Lines& lines = document->RetirementLines();
      lines.SetCurrentLinePartial(true);
      if (c.byAmount) {
        lines.SetCurrentLineAPC(CNQCurrency::MulDiv(10000, 1, c.units, 2));
      } else {
        lines.SetQuantity(1);
      }
      Post(*document);
    }
    auto rest = Retirement("SC", 0);
    Post(*rest);
    EXPECT_EQ(check.Differences(), std::vector<std::string>{});
    EXPECT_EQ(check.LedgerBalance("0210"), CNQCurrency());
    EXPECT_EQ(check.LedgerBalance("2183"), CNQCurrency());
    const books::RegisterValues left = check.Values(asset_, 100);
    EXPECT_EQ(left.apc.ToBSTR() + "/" + left.ordinary.ToBSTR() + "/" + left.quantity.ToBSTR(),
              "0/0/0");
    EXPECT_EQ(check.NegativeAssets(), std::vector<std::string>{});
  }
}

// Earlier retirements can take out more depreciation than the plan holds by a later one (a life
// lengthened before any run): the share retired is then below zero, credited back to the
// accumulated-depreciation account and counted in the net book value, so that the ledger keeps
// to the register. Depreciation before the year -2000 leaves -800 on 30 June, -1200 leaves none.
TEST_F(RetirementTest, DepreciationBelowZeroGoesBackToItsAccount) {
  struct Case {
    const char* name;
    const char* before;  // ordinary depreciation before the year
    int units;           // 0: the whole asset
    std::vector<EntryLine> entry;
  };
  const std::vector<Case> cases = {
      {"below zero, whole asset",
       "-2000",
       0,
       {{"2183", "C", "800.00"},
        {"0210", "D", "800.00"},
        {"0210", "C", "12800.00"},
        {"2310", "D", "12800.00"}}},
      {"below zero, 4 of 10 units",
       "-2000",
       4,
       {{"2183", "C", "320.00"},
        {"0210", "D", "320.00"},
        {"0210", "C", "5120.00"},
        {"2310", "D", "5120.00"}}},
      {"none", "-1200", 0, {{"0210", "C", "12000.00"}, {"2310", "D", "12000.00"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    Exec("UPDATE \"@KX_OAMD3\" SET U_OrDpAcc = " + std::string(c.before));
    Persistence::CDBRecordCache::ClearAllCaches();
    const books::LedgerRegister check(company_, "2024", CNQDateTime(2024, 6, 30));
    ASSERT_TRUE(check.OpenLedger("1200")) << company_->LastErrorText();
    auto document = Retirement("SC", 0);
    if (c.units > 0) {
      document->RetirementLines().SetCurrentLinePartial(true);
      document->RetirementLines().SetQuantity(c.units);
    }
    const std::vector<EntryLine> entry = Entry(Post(*document));
    EXPECT_EQ(entry, c.entry);
    ExpectBalanced(entry);
    EXPECT_EQ(check.Differences(), std::vector<std::string>{});
  }
}

// Half of the year's depreciation up to the retirement period comes back: the manual 100 of
// March and the planned 6 x 200; the net book value posted grows by what was reversed, while
// the stored line amounts leave the reversal out.
TEST_F(RetirementTest, ReversesHalfOfTheRetirementYearsDepreciation) {
  Exec("UPDATE \"@KX_CDPT\" SET U_PerDpRev = 50");
  Persistence::CDBRecordCache::ClearAllCaches();
  StoreItem({.doc = "M1",
             .area = 100,
             .asset = asset_,
             .type = 410,
             .date = depreciation_test::Day(2024, 3, 10),
             .period = 3,
             .ordinary = "100"});
  auto document = Retirement("SC", 0);
  const std::string transId = Post(*document);
  const CNQCurrency ordinary = kOrdinary + 100;
  const CNQCurrency netBookValue = kApc - ordinary;
  const CNQCurrency manual = CNQCurrency::MulDiv(100, 50, 100);
  const CNQCurrency planned = CNQCurrency::MulDiv(6 * 200, 50, 100);
  const CNQCurrency posted = netBookValue + manual + planned;
  const std::vector<EntryLine> entry = Entry(transId);
  EXPECT_EQ(entry, (std::vector<EntryLine>{{"2183", "D", Money(ordinary)},
                                           {"0210", "C", Money(ordinary)},
                                           {"0210", "D", Money(manual)},
                                           {"4830", "C", Money(manual)},
                                           {"4830", "C", Money(planned)},
                                           {"0210", "D", Money(planned)},
                                           {"0210", "C", Money(posted)},
                                           {"2310", "D", Money(posted)}}));
  ExpectBalanced(entry);
  EXPECT_EQ(Text("SELECT printf('%.2f', U_Credit) FROM \"@KX_ODOC2\""), Money(netBookValue));
  EXPECT_EQ(Text("SELECT printf('%.2f', U_RetirExp) FROM \"@KX_ODOC3\" WHERE U_DprArID = 100 "
                 "AND U_TrnsID = 220"),
            Money(netBookValue));
}

// The year's manual depreciation comes back signed: a write-up (a manual amount below zero)
// goes back on the other sides, so that the asset account posts what the net book value counts
// and the ledger keeps to the register whatever the manual amounts add up to. Each manual
// amount is reversed to the cent as the ledger posts it (33 % of 100.50 and of 200.50 are 33.17
// and 66.17, not 99.33 together), the plan's 6 x 200 by the percentage; the document line and
// its items keep the values at the retirement date.
TEST_F(RetirementTest, ReversesManualWriteUpsOnTheOtherSides) {
  struct Manual {
    const char* type;  // "PL" ordinary, "UP" unplanned
    const char* amount;
  };
  struct Case {
    const char* name;
    int percent;
    std::vector<Manual> manual;
    const char* plannedPeriod;  // the plan of each period; nullptr: no plan in the year
    const char* reversed;       // net credit on the depreciation accounts
  };
  const std::vector<Case> cases = {
      {"positive only, a part", 33, {{"PL", "100.50"}, {"PL", "200.50"}}, "200", "495.34"},
      {"one write-up, a part", 33, {{"PL", "300"}, {"PL", "-100.50"}}, "200", "461.83"},
      {"net zero", 100, {{"PL", "250"}, {"PL", "-250"}}, "200", "1200.00"},
      {"net below zero, no plan", 100, {{"PL", "100"}, {"PL", "-400"}}, nullptr, "-300.00"},
      {"unplanned write-up", 50, {{"UP", "200"}, {"UP", "-300"}}, "200", "550.00"},
      {"percentage 0", 0, {{"PL", "300"}, {"PL", "-100.50"}}, "200", "0.00"},
      {"a plan that gives depreciation back", 100, {}, "-50", "-300.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    Exec("UPDATE \"@KX_CDPT\" SET U_PerDpRev = " + std::to_string(c.percent));
    Exec("DELETE FROM \"@KX_ODPVN\"");
    Exec("DELETE FROM \"@KX_ODPV\"");
    if (c.plannedPeriod != nullptr) {
      const CNQCurrency year = CNQCurrency(c.plannedPeriod) * 12;
      StorePlan(asset_, 100, depreciation_test::Day(2024, 1, 1),
                depreciation_test::Day(2024, 12, 31), year.ToBSTR().c_str());
      for (long period = 1; period <= 12; ++period) StorePeriod(asset_, 100, period, c.plannedPeriod);
    }
    Persistence::CDBRecordCache::ClearAllCaches();
    const books::LedgerRegister check(company_, "2024", CNQDateTime(2024, 6, 30));
    ASSERT_TRUE(check.OpenLedger("1200")) << company_->LastErrorText();
    for (std::size_t i = 0; i < c.manual.size(); ++i) {
      auto manual = std::make_unique<CKXManDepreciation>(application_, company_);
      manual->SetServices(services_);
      ASSERT_EQ(manual->SetDocumentDate(CNQDateTime(2024, 3 + static_cast<int>(i), 10).GetOleDate()),
                S_OK);
      manual->SetDocType(c.manual[i].type);
      CKXManDepreciation_Lines& lines = manual->ManLines();
      ASSERT_EQ(lines.SetCode(asset_), S_OK) << Log();
      lines.SetDprArea("*");
      // A write-up no document makes any more (the form and the document refuse a negative
      // amount) stands as stored data of an earlier release: posted as depreciation, then its
      // line items turned into the write-up.
      const CNQCurrency amount(c.manual[i].amount);
      const bool writeUp = amount < CNQCurrency();
      lines.SetPrice(writeUp ? -amount : amount, false);
      lines.Add();
      ASSERT_EQ(manual->Validate(), S_OK) << ErrorText();
      ASSERT_EQ(manual->Add(), S_OK) << ErrorText();
      if (writeUp) {
        Exec("UPDATE \"@KX_ODOC3\" SET U_OrDp = -U_OrDp, U_UnDp = -U_UnDp WHERE U_DocNum = "
             "(SELECT MAX(U_DocNum) FROM \"@KX_ODOC3\")");
        Exec("UPDATE JDT1 SET Debit = Credit, Credit = Debit WHERE TransId = "
             "(SELECT MAX(TransId) FROM JDT1)");
      }
    }
    const books::RegisterValues values = check.Values(asset_, 100);
    const CNQCurrency netBookValue = values.apc - values.ordinary - values.unplanned;

    auto document = Retirement("SC", 0);
    const std::string transId = Post(*document);
    const std::vector<EntryLine> entry = Entry(transId);
    ExpectBalanced(entry);
    CNQCurrency reversed;
    for (const EntryLine& line : entry) {
      if (line.account != "4830" && line.account != "4840") continue;
      reversed += line.side == "C" ? CNQCurrency(line.amount) : -CNQCurrency(line.amount);
    }
    EXPECT_EQ(Money(reversed), c.reversed);
    EXPECT_EQ(Text("SELECT printf('%.2f', Credit) FROM JDT1 WHERE TransId = " + transId +
                   " AND Ref2 = 'N1'"),
              Money(netBookValue + CNQCurrency(c.reversed)));
    EXPECT_EQ(Text("SELECT printf('%.2f', U_Credit) FROM \"@KX_ODOC2\" WHERE U_TrnsID = 220"),
              Money(netBookValue));
    // In system currency too, without the reversal.
    const CNQCurrency rate(
        Text("SELECT Rate FROM ORTT WHERE Currency = 'USD' AND RateDate = '20240615'"));
    EXPECT_EQ(Text("SELECT printf('%.2f', U_CreditSC) FROM \"@KX_ODOC2\" WHERE U_TrnsID = 220"),
              Money(CNQCurrency::MulDiv(netBookValue, 1, rate, 2)));
    EXPECT_EQ(Text("SELECT printf('%.2f/%.2f/%.2f', U_APC, U_OrDp, U_UnDp) FROM \"@KX_ODOC3\" "
                   "WHERE U_DprArID = 100 AND U_TrnsID = 220"),
              Money(-values.apc) + "/" + Money(-values.ordinary) + "/" + Money(-values.unplanned));
    EXPECT_EQ(check.Differences(), std::vector<std::string>{});
  }
}

// Planned special depreciation (600 for the year, 50 per period) is reversed on the special
// depreciation account beside the ordinary one: half of the six periods' 300.
TEST_F(RetirementTest, ReversesPlannedSpecialDepreciation) {
  Exec("UPDATE \"@KX_CDPT\" SET U_PerDpRev = 50");
  Exec("DELETE FROM \"@KX_ODPVN\"");
  Exec("DELETE FROM \"@KX_ODPV\"");
  Persistence::CDBRecordCache::ClearAllCaches();
  StorePlan(asset_, 100, depreciation_test::Day(2024, 1, 1), depreciation_test::Day(2024, 12, 31),
            "2400", "600");
  for (long period = 1; period <= 12; ++period) StorePeriod(asset_, 100, period, "200", "0", "50");
  auto document = Retirement("SC", 0);
  const std::string transId = Post(*document);
  // A slice's special depreciation counts in full from its first day.
  const CNQCurrency special = 600;
  const CNQCurrency netBookValue = kNetBookValue - special;
  const CNQCurrency ordinaryBack = CNQCurrency::MulDiv(6 * 200, 50, 100);
  const CNQCurrency specialBack = CNQCurrency::MulDiv(6 * 50, 50, 100);
  const CNQCurrency posted = netBookValue + ordinaryBack + specialBack;
  const std::vector<EntryLine> entry = Entry(transId);
  EXPECT_EQ(entry, (std::vector<EntryLine>{{"2183", "D", Money(kOrdinary)},
                                           {"2185", "D", Money(special)},
                                           {"0210", "C", Money(kOrdinary + special)},
                                           {"4830", "C", Money(ordinaryBack)},
                                           {"4850", "C", Money(specialBack)},
                                           {"0210", "D", Money(ordinaryBack + specialBack)},
                                           {"0210", "C", Money(posted)},
                                           {"2310", "D", Money(posted)}}));
  ExpectBalanced(entry);
}

// A low-value scrapping of a low-value asset: the accumulated depreciation is reversed, no net
// book value is posted, the line items carry no APC, and the asset is marked to be deactivated.
// Its type retires only at the end of the useful life, which gives no retirement date: the
// whole year's plan counts (2400 + 2400 in area 100, 2400 + 1200 in area 300).
TEST_F(RetirementTest, LowValueScrapping) {
  AddDeprType("GWG", "EL", 0);
  AddClass("GWG1", 2, "GWG");
  const std::string asset = NewAsset("GWG1", "Chair");
  auto document = Retirement("GS", 0, asset);
  const std::string transId = Post(*document);
  const std::vector<EntryLine> entry = Entry(transId);
  EXPECT_EQ(entry, (std::vector<EntryLine>{{"2183", "D", "4800.00"}, {"0210", "C", "4800.00"}}));
  EXPECT_EQ(Text("SELECT U_TrnsID || printf('|%.2f', U_Credit) FROM \"@KX_ODOC2\""), "270|0.00");
  EXPECT_EQ(Text("SELECT group_concat(printf('%.2f:%.2f', U_APC, U_OrDp), ' ') FROM "
                 "\"@KX_ODOC3\""),
            "0.00:-4800.00 0.00:-3600.00");
  CKXBoFixedAssets assets(company_, nullptr);
  ASSERT_EQ(assets.Goto(asset), S_OK);
  CKXFixedAssetsCntr master;
  assets.GetData(master);
  EXPECT_TRUE(master.GetToBeDeact());
  EXPECT_EQ(master.GetStatusID(), kxAssetActive);
  EXPECT_EQ(master.GetRetDate(), CNQDateTime(2024, 6, 15));
}

// The checks in their order: each case breaks one thing of a valid sale to C1000.
TEST_F(RetirementTest, ValidationMessagesInOrder) {
  using Edit = std::function<void(RetirementTest&, CKXRetirement&)>;
  struct Case {
    const char* name;
    const char* type;
    Edit edit;
    long message;
    const char* text;
  };
  const auto lines = [](CKXRetirement& d) -> CKXRetirement_Lines& {
    d.GetLines()->SelectLine(0);
    return d.RetirementLines();
  };
  // Dated 10 June, the asset retires on 31 May; an acquisition of the day of June comes after.
  const auto acquiredInJune = [](int day) -> Edit {
    return [day](RetirementTest& t, CKXRetirement& d) {
      ASSERT_EQ(d.SetDocumentDate(CNQDateTime(2024, 6, 10).GetOleDate()), S_OK);
      t.StoreItem({.doc = "L1",
                   .area = 100,
                   .asset = t.asset_,
                   .type = 115,
                   .date = depreciation_test::Day(2024, 6, day),
                   .period = 6,
                   .apc = "10",
                   .qty = "1"});
    };
  };
  const std::vector<Case> cases = {
      {"no document date", "BP", [](RetirementTest&, CKXRetirement& d) { d.ClearDocumentDate(); },
       18952, "Enter document date"},
      {"customer not looked up", "BP",
       [](RetirementTest&, CKXRetirement& d) { d.SetPartnerFound(false); }, 18953, nullptr},
      {"customer that does not exist", "BP",
       [](RetirementTest&, CKXRetirement& d) { d.CheckCardCode("C9999"); }, 18953, nullptr},
      {"customer removed after the look-up", "BP",
       [](RetirementTest& t, CKXRetirement&) {
         t.Exec("DELETE FROM OCRD WHERE CardCode = 'C1000'");
       },
       21105, "Vendor C1000 does not exist"},
      {"exchange rate missing", "BP",
       [lines](RetirementTest& t, CKXRetirement& d) {
         t.Exec("DELETE FROM ORTT WHERE Currency = 'USD'");
         lines(d).SetCurrency("USD");
       },
       21162, "Exchange rate for currency USD is missing"},
      // The asset moves to the second line: positions count the line without asset.
      {"no offset account, line 2", "BP",
       [lines](RetirementTest& t, CKXRetirement& d) {
         CKXRetirement_Lines& l = lines(d);
         l.SelectLine(1);
         ASSERT_EQ(l.SetCode(t.NewAsset("AC1", "Drill")), S_OK);
         l.SetPrice(1000, true);
         l.SetAccCode("");
         l.SelectLine(0);
         l.SetCode("");
       },
       18974, "Document line 2; has no account"},
      {"no price", "BP", [lines](RetirementTest&, CKXRetirement& d) { lines(d).SetPrice(0, true); },
       18955, "Document line 1; has no price"},
      {"no tax code", "BP", [lines](RetirementTest&, CKXRetirement& d) { lines(d).SetTax(""); },
       18957, "Document line 1; has  no tax code"},
      {"partial without quantity or APC", "SC",
       [lines](RetirementTest&, CKXRetirement& d) { lines(d).SetCurrentLinePartial(true); }, 18975,
       "Document Line 1; has no APC"},
      {"no clearing account", "NC",
       [lines](RetirementTest&, CKXRetirement& d) { lines(d).GetCurrentLine()->SetAccount(""); },
       18954, "Enter clearing account"},
      {"no asset", "BP", [lines](RetirementTest&, CKXRetirement& d) { lines(d).SetCode(""); },
       18956, "Enter at least one asset"},
      {"low-value type for a normal asset", "GS", [](RetirementTest&, CKXRetirement&) {}, 21171,
       nullptr},
      {"asset already retired", "SC",
       [](RetirementTest& t, CKXRetirement&) {
         t.Exec("UPDATE \"@KX_OAMD\" SET U_RetDate = '20240101'");
       },
       21173, nullptr},
      {"asset inactive", "SC",
       [](RetirementTest& t, CKXRetirement&) { t.Exec("UPDATE \"@KX_OAMD\" SET U_StatusID = 4"); },
       21104, nullptr},
      {"a later acquisition", "SC",
       [](RetirementTest& t, CKXRetirement&) {
         t.StoreItem({.doc = "L1",
                      .area = 100,
                      .asset = t.asset_,
                      .type = 110,
                      .date = depreciation_test::Day(2024, 8, 1),
                      .period = 8,
                      .apc = "10"});
       },
       21116, nullptr},
      {"an acquisition between the retirement date and the document date", "SC", acquiredInJune(3),
       21116, nullptr},
      {"an acquisition on the day after the retirement date", "SC", acquiredInJune(1), 21116,
       nullptr},
      {"revenue account unknown", "BP",
       [lines](RetirementTest&, CKXRetirement& d) { lines(d).SetAccCode("9999"); }, 21110,
       "Revenue account 9999 does not exist (line item 1)"},
      {"no parameters of the year", "SC",
       [](RetirementTest& t, CKXRetirement&) { t.Exec("DELETE FROM \"@KX_OAMD2\""); }, 23705,
       "Asset 100001 has no evaluation parameters in year 2024; conduct a fiscal year change into "
       "year 2024 first"},
      {"partial quantity above the asset's", "SC",
       [lines](RetirementTest&, CKXRetirement& d) {
         lines(d).SetCurrentLinePartial(true);
         lines(d).SetQuantity(11);
       },
       18977, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    auto document = Retirement(c.type, std::string(c.type) == "SC" ? 0 : 1000);
    c.edit(*this, *document);
    Persistence::CDBRecordCache::ClearAllCaches();
    EXPECT_NE(document->Validate(), S_OK);
    ASSERT_FALSE(services_->errors.empty()) << Log();
    EXPECT_EQ(services_->errors.front().first, c.message) << ErrorText();
    if (c.text) {
      EXPECT_EQ(services_->errors.front().second, c.text);
    }
  }
}

// A refused journal entry and a missing number leave nothing stored; the next document draws
// the same number.
TEST_F(RetirementTest, FailuresRollEverythingBack) {
  struct Case {
    const char* name;
    std::function<void(RetirementTest&)> arrange;
    long message;
  };
  const std::vector<Case> cases = {
      {"journal entry refused",
       [](RetirementTest&) { QELtvbsCOM::FailNextJournalEntryAddForTesting(); }, 21141},
      {"no number", [](RetirementTest& t) { t.services_->no_number = true; }, 21131},
      // The checks in the posting's transaction find them gone: the lines' message.
      {"parameters gone before posting",
       [](RetirementTest& t) {
         t.Exec("DELETE FROM \"@KX_OAMD2\"");
         Persistence::CDBRecordCache::ClearAllCaches();
       },
       23705},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    auto document = Retirement("BP", 10000);
    ASSERT_EQ(document->Validate(), S_OK) << ErrorText();
    const std::string range = Text("SELECT U_Next FROM \"@KX_CNUM\" WHERE U_Key = 2 AND U_ID = 1");
    c.arrange(*this);
    EXPECT_NE(document->Add(), S_OK);
    ASSERT_EQ(ErrorIds(), std::vector<long>{c.message}) << ErrorText();
    EXPECT_EQ(Count("SELECT (SELECT COUNT(*) FROM \"@KX_ODOC\") + (SELECT COUNT(*) FROM "
                    "\"@KX_ODOC2\") + (SELECT COUNT(*) FROM \"@KX_ODOC3\") + (SELECT COUNT(*) "
                    "FROM OJDT)"),
              0);
    EXPECT_EQ(Text("SELECT U_Next FROM \"@KX_CNUM\" WHERE U_Key = 2 AND U_ID = 1"), range);
    EXPECT_EQ(Text("SELECT U_StatusID || '|' || ifnull(U_RetDate, '') FROM \"@KX_OAMD\""), "3|");
  }
}

// Two users retire one asset: the second user's document passed its checks before the first
// one posted. Its posting checks the stored values again in its own write transaction: after a
// total retirement it is refused with the reason and stores nothing; after a partial one a
// total retirement takes what is left. The asset never goes below zero.
TEST_F(RetirementTest, ARetirementCheckedBeforeAnotherUserPostedTakesTheValuesOfThePosting) {
  struct Case {
    const char* name;
    bool firstPartial;
    bool secondPartial;
    bool refused;
  };
  const std::vector<Case> cases = {{"total after total", false, false, true},
                                   {"partial after total", false, true, true},
                                   {"total after partial", true, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    const auto other = QELtvbsCOM::ICompany::Open(company_->Path(), "other");
    auto second = std::make_unique<CKXRetirement>(application_, other);
    second->SetServices(services_);
    second->SetDocType("SC");
    ASSERT_EQ(second->SetDocumentDate(CNQDateTime(2024, 6, 15).GetOleDate()), S_OK);
    CKXRetirement_Lines& lines = second->RetirementLines();
    ASSERT_EQ(lines.SetCode(asset_), S_OK) << Log();
    lines.SetPrice(CNQCurrency(), true);
    if (c.secondPartial) {
      lines.SetCurrentLinePartial(true);
      lines.SetQuantity(9);
    }
    ASSERT_EQ(second->Validate(), S_OK) << ErrorText();
    auto first = Retirement("SC", 0);
    if (c.firstPartial) {
      first->RetirementLines().SetCurrentLinePartial(true);
      first->RetirementLines().SetQuantity(2);
    }
    Post(*first);
    services_->errors.clear();
    Persistence::CDBRecordCache::ClearAllCaches();
    const HRESULT posted = second->Add();
    if (c.refused) {
      EXPECT_NE(posted, S_OK);
      EXPECT_FALSE(services_->errors.empty());
    } else {
      EXPECT_EQ(posted, S_OK) << ErrorText();
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC\""), c.refused ? 1 : 2);
    EXPECT_EQ(Text("SELECT printf('%.2f/%g', SUM(U_APC), SUM(U_Qty)) FROM \"@KX_ODOC3\" WHERE "
                   "U_DprArID = 100"),
              "-12000.00/-10");
  }
}

// A partial retirement dated before a later one (posted meanwhile, by another user) must leave
// the asset's quantity and cost no less than zero at each later period end: else 21117 and
// nothing stored.
TEST_F(RetirementTest, AnEarlierPartialRetirementLeavesTheLaterValuesNoLessThanZero) {
  struct Case {
    const char* name;
    int later;    // pieces retired on 15 August
    int earlier;  // pieces retired afterwards, dated 15 June
    bool refused;
  };
  const Case cases[] = {{"what is left fits", 8, 1, false}, {"one piece too many", 9, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    services_->engine = true;  // the asset's values, not only its documents' line items
    const auto partial = [&](int pieces) {
      auto document = Retirement("SC", 0);
      document->RetirementLines().SetCurrentLinePartial(true);
      document->RetirementLines().SetQuantity(pieces);
      return document;
    };
    auto later = partial(c.later);
    ASSERT_EQ(later->SetDocumentDate(CNQDateTime(2024, 8, 15).GetOleDate()), S_OK);
    Post(*later);
    auto earlier = partial(c.earlier);
    services_->errors.clear();
    const HRESULT posted = earlier->Validate() == S_OK ? earlier->Add() : E_FAIL;
    EXPECT_EQ(posted == S_OK, !c.refused) << ErrorText();
    EXPECT_EQ(ErrorIds(), c.refused ? std::vector<long>{21117} : std::vector<long>{});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC\""), c.refused ? 1 : 2);
    EXPECT_EQ(Count("SELECT SUM(U_Qty) FROM \"@KX_ODOC3\" WHERE U_DprArID = 100"),
              -(c.later + (c.refused ? 0 : c.earlier)));
  }
}

// A part retired before a later manual depreciation (posted meanwhile, by another user) must
// leave the book value that depreciation takes: the manual amount stays whole on what is left.
// On 30 June the 10 pieces hold a book value of 8400, 840 a piece. A manual depreciation of 6000
// dated after the document's date (15 June) is not shared by the part: a part of 4 pieces
// leaves 5040 and is refused with nothing stored; a part of 1 piece leaves enough. Dated on the
// document's day it is shared by the part.
TEST_F(RetirementTest, APartRetiredBeforeALaterManualDepreciationLeavesItsBookValue) {
  struct Case {
    const char* name;
    CNQDateTime manualDate;
    int pieces;
    bool refused;
  };
  const Case cases[] = {
      {"on the document's day, the part shares it", CNQDateTime(2024, 6, 15), 4, false},
      {"after the document's date, inside its period", CNQDateTime(2024, 6, 20), 4, true},
      {"on the next period's first day", CNQDateTime(2024, 7, 1), 4, true},
      {"on the year's last day", CNQDateTime(2024, 12, 31), 4, true},
      {"what is left holds it", CNQDateTime(2024, 8, 15), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    services_->engine = true;
    for (long area : {100, 300}) {
      StoreItem({.doc = "D9", .area = area, .asset = asset_, .type = 410,
                 .date = c.manualDate, .period = c.manualDate.GetMonth(), .ordinary = "6000"});
    }
    Persistence::CDBRecordCache::ClearAllCaches();
    CKXBoFixedAssets assets(company_, application_);
    ASSERT_EQ(services_->UpdateDepr(assets, asset_, HmxUtilities::CboFisYear(company_, c.manualDate)),
              S_OK)
        << Log();
    auto document = Retirement("SC", 0);
    document->RetirementLines().SetCurrentLinePartial(true);
    document->RetirementLines().SetQuantity(c.pieces);
    services_->errors.clear();
    ASSERT_EQ(document->Validate(), S_OK) << ErrorText();
    EXPECT_EQ(document->Add() == S_OK, !c.refused) << ErrorText();
    EXPECT_EQ(ErrorIds(), c.refused ? std::vector<long>{21117} : std::vector<long>{});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC\""), c.refused ? 0 : 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC3\" WHERE U_TrnsID <> 410"),
              c.refused ? 0 : 2);
    CKXFixedAssetCalculatorExtended yearEnd(company_, asset_);
    ASSERT_EQ(yearEnd.computeAssetValue("2024", 100, CNQDateTime(2024, 12, 31),
                                        CNQDateTime(2024, 12, 31), CNQDateTime(), CNQDateTime()),
              S_OK);
    EXPECT_GE(yearEnd.GetNBVEndOfYear(), CNQCurrency());
  }
}

// A part sold dated before a later posting takes the depreciation of its own values at its
// retirement date. The asset (10 pieces, APC 12000, 2400 depreciated before 2024) depreciates
// straight-line over 60 months: 200 a month. Another user's subsequent acquisition of 6000
// for 5 more pieces, dated 20 June, is posted first; its plan depreciates from 1 June, so the
// stored plan holds Jan-May 1000 and Jun-Dec 7 x 300 = 2100. Then 2 of the 10 pieces held on
// 15 June are sold for 2000, retired on 30 June. Their share: APC 2/10 x 12000 = 2400;
// depreciation 2/10 x (2400 + 6 x 200) = 720 (the stored plan up to 30 June would have given
// 2/10 x (2400 + 1000 + 300) = 740, the acquisition's June included); book value 1680, gain 320.
// Recalculated with both postings the year plans Jan-May 1000, June 18000 / 60 = 300 and
// Jul-Dec 6 x 15600 / 60 = 1560: at the year end APC 15600, depreciation
// 2400 + 2860 - 720 = 4540.
TEST_F(RetirementTest, APartSoldBeforeALaterAcquisitionTakesOnlyItsOwnDepreciation) {
  services_->engine = true;
  Exec("UPDATE \"@KX_CDPT\" SET U_DpMethID = 2, U_sBase = 'APC' WHERE U_DprTypID = 'LIN'");
  Exec("UPDATE \"@KX_OAMD2\" SET U_DprDate = '20230101', U_RemLife = 48 WHERE U_AsstNum = '" +
       asset_ + "'");
  for (long area : {100, 300}) {
    StoreItem({.doc = "D9", .area = area, .asset = asset_, .type = 115,
               .date = depreciation_test::Day(2024, 6, 20), .period = 6, .apc = "6000",
               .qty = "5"});
  }
  Persistence::CDBRecordCache::ClearAllCaches();
  CKXBoFixedAssets assets(company_, application_);
  ASSERT_EQ(services_->UpdateDepr(assets, asset_,
                                  HmxUtilities::CboFisYear(company_, CNQDateTime(2024, 6, 20))),
            S_OK)
      << Log();
  const std::string plan =
      "SELECT group_concat(printf('%s-%s:%.2f', U_RefFrom, U_RefTo, U_OrDpPlan), ' ') FROM "
      "(SELECT * FROM \"@KX_ODPVN\" WHERE U_DprArID = 100 ORDER BY U_RefFrom)";
  ASSERT_EQ(Text(plan), "20240101-20240531:1000.00 20240601-20241231:2100.00");

  auto document = Retirement("BP", 2000);
  document->RetirementLines().SetCurrentLinePartial(true);
  document->RetirementLines().SetQuantity(2);
  const std::string transId = Post(*document);
  ASSERT_FALSE(transId.empty());
  const std::vector<EntryLine> entry = Entry(transId);
  EXPECT_EQ(entry, (std::vector<EntryLine>{{"8820", "C", "2000.00"},
                                           {"C1000", "D", "2340.00"},
                                           {"2183", "D", "720.00"},
                                           {"0210", "C", "720.00"},
                                           {"0210", "C", "1680.00"},
                                           {"2315", "D", "1680.00"},
                                           {"1776", "C", "340.00"}}));
  ExpectBalanced(entry);
  EXPECT_EQ(Text("SELECT group_concat(U_DprArID || printf(':%.2f:%.2f:%g:%.2f', U_APC, U_OrDp, "
                 "U_Qty, U_RetirRev), ' ') FROM (SELECT * FROM \"@KX_ODOC3\" WHERE U_DocNum = '" +
                 document->GetDocNum() + "' ORDER BY U_DprArID)"),
            "100:-2400.00:-720.00:-2:320.00 300:-2400.00:-720.00:-2:320.00");
  EXPECT_EQ(Text(plan),
            "20240101-20240531:1000.00 20240601-20240630:300.00 20240701-20241231:1560.00");
  CKXFixedAssetCalculatorExtended yearEnd(company_, asset_);
  ASSERT_EQ(yearEnd.computeAssetValue("2024", 100, CNQDateTime(2024, 12, 31),
                                      CNQDateTime(2024, 12, 31), CNQDateTime(), CNQDateTime()),
            S_OK);
  EXPECT_EQ(Money(yearEnd.GetAPCEndOfYear()) + "/" + Money(yearEnd.GetOrdDeprAccEnd()),
            "15600.00/4540.00");
}

// Without posting to the ledger the document is stored without a journal entry.
TEST_F(RetirementTest, NoJournalEntryWhenTheCompanyDoesNotPostToTheLedger) {
  Exec("UPDATE \"@KX_SMOD\" SET U_SysMode = 2");
  auto document = Retirement("SC", 0);
  EXPECT_EQ(Post(*document), "");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM OJDT"), 0);
  EXPECT_EQ(Text("SELECT ifnull(U_GLDocNum, '') || '|' || U_DocNum FROM \"@KX_ODOC\""),
            "|" + document->GetDocNum());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC3\""), 2);
}

// Stored documents load with the type their rows give; cancelling a total scrapping makes the
// asset active again.
TEST_F(RetirementTest, ReloadsTypeAndCustomerAndCancelUndoesTheRetirement) {
  struct Case {
    const char* type;
    bool partial;
    const char* loaded;
  };
  const std::vector<Case> cases = {
      {"BP", false, "BP"}, {"NC", false, "NC"}, {"BP", true, "BP"},
      {"NC", true, "NC"},  {"SC", true, "SC"},  {"SC", false, "SC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + (c.partial ? " partial" : ""));
    Renew();
    auto document = Retirement(c.type, std::string(c.type) == "SC" ? 0 : 1000);
    if (c.partial) {
      document->RetirementLines().SetCurrentLinePartial(true);
      document->RetirementLines().SetQuantity(2);
    }
    Post(*document);
    auto loaded = NewDocument();
    ASSERT_EQ(loaded->GetByKey(document->GetDocNum()), S_OK) << Log();
    EXPECT_EQ(loaded->GetDocType(), c.loaded);
    EXPECT_EQ(loaded->GetCardCode(), std::string(c.type) == "BP" ? "C1000" : "");
    loaded->GetLines()->SelectLine(0);
    EXPECT_EQ(loaded->RetirementLines().IsPartial(), c.partial);
    EXPECT_EQ(loaded->GetLines()->GetCode(), asset_);
    if (std::string(c.type) != "SC" || c.partial) continue;
    ASSERT_EQ(loaded->Cancel(true), S_OK) << Log() << ErrorText();
    CKXBoFixedAssets assets(company_, nullptr);
    ASSERT_EQ(assets.Goto(asset_), S_OK);
    EXPECT_EQ(assets.GetStatusID(), kxAssetActive);
    EXPECT_TRUE(assets.GetRetDate().IsNull());
  }
}

// The share of a partial retirement by quantity or by APC: percentage and quantity exact, the
// retired APC rounded to the cent. Calculated again with what the first calculation gave (the
// form calculates when the amount is typed and when the document is checked), the value typed
// holds: an amount whose quantity was derived from it stays the amount typed.
TEST_F(RetirementTest, PartialShareByQuantityOrByAPC) {
  struct Case {
    CNQCurrency assetQuantity;
    CNQCurrency quantity;
    CNQCurrency retiredAPC;
    HRESULT result;
    long message;
    CNQCurrency percent;
    CNQCurrency quantityAfter;
    CNQCurrency apcAfter;
    CNQCurrency assetAPC = 1000;
  };
  const std::vector<Case> cases = {
      {10, 3, 0, S_OK, 0, 30, 3, 300},
      {10, 10, 0, 1, 18981, 0, 10, 0},
      {10, 11, 0, 1, 18977, 0, 11, 0},
      {0, 1, 0, 1, 18979, 0, 1, 0},
      {10, 0, 0, 1, 18978, 0, 0, 0},
      {4, 0, 250, S_OK, 0, 25, 1, 250},
      {4, 0, 1000, 1, 18981, 0, 0, 1000},
      {3, 1, 0, S_OK, 0, CNQCurrency("33.333333"), 1, CNQCurrency("333.33")},
      {3, 0, 333, S_OK, 0, CNQCurrency("33.3"), CNQCurrency("0.999"), 333},
      {1, 0, 9000, S_OK, 0, CNQCurrency("33.333333"), CNQCurrency("0.333333"), 9000, 27000},
      {1, CNQCurrency("0.333333"), 9000, S_OK, 0, CNQCurrency("33.333333"),
       CNQCurrency("0.333333"), 9000, 27000},
      {3, 1, CNQCurrency("3333.33"), S_OK, 0, CNQCurrency("33.333333"), 1,
       CNQCurrency("3333.33"), 10000},
  };
  auto document = NewDocument();
  CKXRetirement_Lines& lines = document->RetirementLines();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quantity.ToBSTR() + " / " + c.retiredAPC.ToBSTR());
    lines.CurrentRetLine().SetValues(c.assetAPC, 0, c.assetQuantity, 0, 0, 0);
    CNQCurrency quantity = c.quantity;
    CNQCurrency apc = c.retiredAPC;
    EXPECT_EQ(lines.CalculatePartialRetirement(quantity, apc), c.result);
    if (c.result != S_OK) {
      EXPECT_EQ(lines.GetLastErrorNumber(), c.message);
    }
    EXPECT_EQ(lines.CurrentRetLine().GetPartialPercent(), c.percent);
    EXPECT_EQ(quantity, c.quantityAfter);
    EXPECT_EQ(apc, c.apcAfter);
  }
}

// The part's shares of APC and depreciation, each rounded to the cent: when the asset's book
// value is no less than zero, the part's book value is its share of the asset's rounded once,
// so that neither the part nor the rest keeps a book value below zero, a cent going to the
// share whose rounding lost most that way.
TEST_F(RetirementTest, PartialSharesKeepBothBookValuesNoLessThanZero) {
  struct Case {
    const char* name;
    CNQCurrency assetQuantity;
    CNQCurrency quantity;
    CNQCurrency retiredAPC;
    CNQCurrency apc;
    CNQCurrency ordinary;
    CNQCurrency unplanned;
    const char* shares;  // APC/ordinary/unplanned retired
  };
  const std::vector<Case> cases = {
      // 40.3281/40.2142/0.1139 round to 40.33/40.21/0.11: the rest would keep -0.01.
      {"book value zero, by quantity", CNQCurrency("16.992153"), CNQCurrency("0.007476"), 0,
       CNQCurrency("91661.14"), CNQCurrency("91402.26"), CNQCurrency("258.88"),
       "40.33/40.22/0.11"},
      {"book value zero, by amount", CNQCurrency("16.992153"), 0, CNQCurrency("40.33"),
       CNQCurrency("91661.14"), CNQCurrency("91402.26"), CNQCurrency("258.88"),
       "40.33/40.22/0.11"},
      // 285.714/171.4286/114.2857 round to 285.71/171.43/114.29: the part would keep -0.01.
      {"shares rounded up", 7, 2, 0, 1000, 600, 400, "285.71/171.43/114.28"},
      // 285.714/171.4314/112.8543 round down to a part of 1.43 of the asset's 5.
      {"shares rounded down within the book value", 7, 2, 0, 1000, CNQCurrency("600.01"),
       CNQCurrency("394.99"), "285.71/171.43/112.85"},
      // 1.665 and 1.665 round to a part of 1.66 where the half of 3.34 is 1.67.
      {"the part's book value its rounded share", 2, 1, 0, 10, CNQCurrency("3.33"),
       CNQCurrency("3.33"), "5/1.66/1.67"},
      {"depreciated beyond its cost", 3, 1, 0, 100, CNQCurrency("100.03"), 0, "33.33/33.34/0"},
  };
  auto document = NewDocument();
  CKXRetirement_Lines& lines = document->RetirementLines();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKXRetirement_Line& line = lines.CurrentRetLine();
    line.SetValues(c.apc, c.apc - c.ordinary - c.unplanned, c.assetQuantity, c.ordinary,
                   c.unplanned, 0);
    CNQCurrency quantity = c.quantity;
    CNQCurrency retiredAPC = c.retiredAPC;
    ASSERT_EQ(lines.CalculatePartialRetirement(quantity, retiredAPC), S_OK);
    const auto part = line.SharesOf(c.apc, c.ordinary, c.unplanned, 0);
    EXPECT_EQ(part.apc.ToBSTR() + "/" + part.ordinary.ToBSTR() + "/" + part.unplanned.ToBSTR(),
              c.shares);
  }
}

// A part of an asset depreciated to a book value of zero, then the rest: the part by amount is
// validated twice, the second time by the quantity the first derived (0.007476 of 16.992153
// pieces). Each posts, the ledger keeps to the register and no book value drops below zero.
TEST_F(RetirementTest, APartOfADepreciatedAssetTakesItsWholeCostInDepreciation) {
  struct Case {
    const char* name;
    bool byAmount;
    const char* part;  // area 100's stored APC/ordinary/unplanned
  };
  const std::vector<Case> cases = {
      {"by amount", true, "-40.33/-40.22/-0.11"},
      {"by quantity", false, "-40.33/-40.22/-0.11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    Exec("UPDATE \"@KX_OAMD3\" SET U_APC = 91661.14, U_OrDpAcc = 91402.26, U_UnDpAcc = 258.88, "
         "U_Qty = 16.992153");
    Exec("DELETE FROM \"@KX_ODPVN\"");
    Exec("DELETE FROM \"@KX_ODPV\"");
    Persistence::CDBRecordCache::ClearAllCaches();
    const books::LedgerRegister check(company_, "2024", CNQDateTime(2024, 6, 30));
    ASSERT_TRUE(check.OpenLedger("1200")) << company_->LastErrorText();
    auto document = Retirement("SC", 0);
    CKXRetirement_Lines& lines = document->RetirementLines();
    lines.SetCurrentLinePartial(true);
    if (c.byAmount) {
      lines.SetCurrentLineAPC(CNQCurrency("40.33"));
    } else {
      lines.SetQuantity(CNQCurrency("0.007476"));
    }
    EXPECT_FALSE(Post(*document).empty());
    EXPECT_EQ(Text("SELECT printf('%.2f/%.2f/%.2f', U_APC, U_OrDp, U_UnDp) FROM \"@KX_ODOC3\" "
                   "WHERE U_DprArID = 100"),
              c.part);
    EXPECT_EQ(check.Differences(), std::vector<std::string>{});
    EXPECT_EQ(check.NegativeAssets(), std::vector<std::string>{});
    auto rest = Retirement("SC", 0);
    Post(*rest);
    EXPECT_EQ(check.Differences(), std::vector<std::string>{});
    EXPECT_EQ(check.LedgerBalance("0210"), CNQCurrency());
    const books::RegisterValues left = check.Values(asset_, 100);
    EXPECT_EQ(left.apc.ToBSTR() + "/" + left.ordinary.ToBSTR() + "/" + left.unplanned.ToBSTR() +
                  "/" + left.quantity.ToBSTR(),
              "0/0/0/0");
  }
}

// A retirement method other than gross or net is refused when the asset is set.
TEST_F(RetirementTest, UnknownRetirementMethodRaisesFailure) {
  SetArea(false, 3);
  auto document = NewDocument();
  try {
    document->RetirementLines().SetCode(asset_);
    ADD_FAILURE() << "no error raised";
  } catch (const _com_error& error) {
    EXPECT_EQ(error.Error(), E_FAIL);
  }
}

// With the sales revenue account of the net method equal to the revenue account and no tax
// group, the loss merges into the revenue line of the entry; the stored sales revenue stays
// the price.
TEST_F(RetirementTest, NetLossMergedIntoTheRevenueLineKeepsTheStoredSalesRevenue) {
  SetArea(false, 2);
  Exec("UPDATE \"@KX_CDTN\" SET U_AcSaRevN = '8820'");
  auto document = Retirement("NC", 5000);
  document->RetirementLines().SetTax("");
  const std::string transId = Post(*document);
  const CNQCurrency loss = kNetBookValue - CNQCurrency(5000);
  const std::vector<EntryLine> entry = Entry(transId);
  EXPECT_EQ(entry, (std::vector<EntryLine>{{"8820", "C", Money(CNQCurrency(5000) + loss)},
                                           {"1360", "D", "5000.00"},
                                           {"2183", "D", Money(kOrdinary)},
                                           {"0210", "C", Money(kOrdinary)},
                                           {"0210", "C", Money(kNetBookValue)},
                                           {"8820", "D", Money(kNetBookValue)},
                                           {"6895", "D", Money(loss)}}));
  ExpectBalanced(entry);
  EXPECT_EQ(Text("SELECT printf('%.2f|%.2f', U_SalesRev, U_RetirExp) FROM \"@KX_ODOC3\" WHERE "
                 "U_DprArID = 100"),
            "5000.00|" + Money(loss));
}

// The stored line's system-currency amounts: the posted asset line's when a journal entry was
// added, else the local amount at the posting date's rate of the system currency (USD).
TEST_F(RetirementTest, StoredSystemCurrencyAmounts) {
  auto document = Retirement("SC", 0);
  const std::string transId = Post(*document);
  EXPECT_EQ(Text("SELECT printf('%.2f', U_CreditSC) FROM \"@KX_ODOC2\""),
            Text("SELECT printf('%.2f', SYSCred) FROM JDT1 WHERE TransId = " + transId +
                 " AND Ref2 = 'N1'"));
  EXPECT_NE(Text("SELECT U_CreditSC FROM \"@KX_ODOC2\""), "0");

  Renew();
  Exec("UPDATE \"@KX_SMOD\" SET U_SysMode = 2");
  auto unposted = Retirement("SC", 0);
  EXPECT_EQ(Post(*unposted), "");
  const CNQCurrency rate(
      Text("SELECT Rate FROM ORTT WHERE Currency = 'USD' AND RateDate = "
           "'20240615'"));
  EXPECT_EQ(Text("SELECT printf('%.2f|%.2f', U_CreditLC, U_CreditSC) FROM \"@KX_ODOC2\""),
            Money(kNetBookValue) + "|" + Money(CNQCurrency::MulDiv(kNetBookValue, 1, rate, 2)));
}

// A scrapping of a fully depreciated asset in a directly depreciating area produces no posting
// line: the document is stored without a journal entry.
TEST_F(RetirementTest, ScrappingWithoutPostingLinesAddsNoJournalEntry) {
  SetArea(true, 1);
  Exec("UPDATE \"@KX_OAMD3\" SET U_OrDpAcc = 12000");
  Exec("DELETE FROM \"@KX_ODPVN\"");
  Persistence::CDBRecordCache::ClearAllCaches();
  auto document = Retirement("SC", 0);
  EXPECT_EQ(Post(*document), "");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM OJDT"), 0);
  EXPECT_EQ(Text("SELECT ifnull(U_GLDocNum, '') || '|' || U_DocNum FROM \"@KX_ODOC\""),
            "|" + document->GetDocNum());
  EXPECT_EQ(Text("SELECT printf('%.2f|%.2f', U_APC, U_OrDp) FROM \"@KX_ODOC3\" WHERE "
                 "U_DprArID = 100"),
            "-12000.00|-12000.00");
}

// Two assets sold to one customer: one customer line for both, each asset with its own lines
// (the first at a gain, the second at a loss), one tax line from the host.
TEST_F(RetirementTest, TwoAssetsShareOneCustomerLine) {
  const std::string second = NewAsset("AC1", "Drill");
  auto document = Retirement("BP", 10000);
  CKXRetirement_Lines& lines = document->RetirementLines();
  lines.SelectLine(1);
  ASSERT_EQ(lines.SetCode(second), S_OK);
  lines.SetPrice(5000, true);
  const std::string transId = Post(*document);
  const std::vector<EntryLine> entry = Entry(transId);
  EXPECT_EQ(entry, (std::vector<EntryLine>{{"8820", "C", "10000.00"},
                                           {"C1000", "D", Money(15000 + Tax17(15000))},
                                           {"2183", "D", Money(kOrdinary)},
                                           {"0210", "C", Money(kOrdinary)},
                                           {"0210", "C", Money(kNetBookValue)},
                                           {"2315", "D", Money(kNetBookValue)},
                                           {"8820", "C", "5000.00"},
                                           {"2183", "D", Money(kOrdinary)},
                                           {"0210", "C", Money(kOrdinary)},
                                           {"0210", "C", Money(kNetBookValue)},
                                           {"2310", "D", Money(kNetBookValue)},
                                           {"1776", "C", Money(Tax17(15000))}}));
  ExpectBalanced(entry);
  EXPECT_EQ(Text("SELECT group_concat(U_PosNum || ':' || U_Account, ' ') FROM (SELECT * FROM "
                 "\"@KX_ODOC2\" ORDER BY U_PosNum)"),
            "1:" + asset_ + " 2:" + second);
}

// A sale in US dollars with the ledger holding the asset's values: the asset's values leave the
// ledger in local currency, so the asset account and the accumulated depreciation end at zero;
// revenue, customer and tax stay in dollars, and the gain or loss is the price at the posting
// date's rate less the net book value.
TEST_F(RetirementTest, SaleInForeignCurrencyClearsTheAssetAccounts) {
  struct Case {
    const char* name;
    int method;
    CNQCurrency price;
  };
  const std::vector<Case> cases = {
      {"gross, gain", 1, 12000}, {"net, gain", 2, 12000}, {"net, loss", 2, 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    SetArea(false, c.method);
    const books::LedgerRegister check(company_, "2024", CNQDateTime(2024, 6, 30));
    ASSERT_TRUE(check.OpenLedger("1200")) << company_->LastErrorText();
    auto document = Retirement("BP", c.price);
    document->SetLinesCurrency("USD");
    const std::string transId = Post(*document);
    ASSERT_FALSE(transId.empty());
    EXPECT_EQ(check.LedgerBalance("0210"), CNQCurrency());
    EXPECT_EQ(check.LedgerBalance("2183"), CNQCurrency());
    EXPECT_EQ(check.Differences(), std::vector<std::string>{});
    EXPECT_EQ(Text("SELECT printf('%s %.2f', FCCurrency, FCCredit) FROM JDT1 WHERE TransId = " +
                   transId + " AND Account = '8820'"),
              "USD " + Money(c.price));
    const CNQCurrency rate(
        Text("SELECT Rate FROM ORTT WHERE Currency = 'USD' AND RateDate = "
             "'20240615'"));
    const CNQCurrency result = CNQCurrency::MulDiv(c.price, rate, 1, 2) - kNetBookValue;
    const bool gain = result > CNQCurrency();
    EXPECT_EQ(Text("SELECT printf('%.2f|%.2f', U_RetirRev, U_RetirExp) FROM \"@KX_ODOC3\" "
                   "WHERE U_DprArID = 100"),
              Money(gain ? result : 0) + "|" + Money(gain ? 0 : -result));
  }
}

TEST(RetirementChooseListTest, SearchTextBecomesALikePattern) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"A*1+", "A%1_%"}, {"", "%"}, {"x%", "x%"}, {"+", "_%"}, {"*", "%"}};
  for (auto [text, pattern] : cases) EXPECT_EQ(EditChooseListFilter(text), pattern) << text;
}

}  // namespace

// The statements of the retirement in each server type's dialect: the journal entry number
// written into the header, and the four choose lists (search texts only as quoted literals).
class RetirementDialectTest : public RetirementTest, public ::testing::WithParamInterface<int> {
 protected:
  int ServerType() const override { return GetParam(); }

  int Rows(CKXRetirement& document, int kind, long item, std::string text) {
    std::string sql;
    EXPECT_EQ(document.CreateObjectSQL(kind, item, text, sql), S_OK);
    QELtvbsCOM::IRecordset recordset(company_);
    recordset.DoQuery(sql);
    return recordset.RecordCount();
  }
};

TEST_P(RetirementDialectTest, StatementsRunInEachDialect) {
  auto document = Retirement("BP", 10000);
  const std::string transId = Post(*document);
  ASSERT_FALSE(transId.empty());
  EXPECT_EQ(Text("SELECT U_GLDocNum FROM \"@KX_ODOC\""), transId);
  EXPECT_EQ(Rows(*document, 4, 18925, "*"), 1);
  EXPECT_EQ(Rows(*document, 4, 18925, "nope"), 0);
  EXPECT_EQ(Rows(*document, 1, 18904, asset_), 1);
  EXPECT_EQ(Rows(*document, 1, 18905, "O'Br*"), 0);
  EXPECT_EQ(Rows(*document, 2, 18939, "C1*"), 1);
  EXPECT_EQ(Rows(*document, 2, 18941, "x' OR '1'='1"), 0);
  Rows(*document, 3, 18963, "Erl*");
  // An item without a searched column leaves only the list's own filter.
  EXPECT_EQ(Rows(*document, 2, 0, "x"), 3);
  EXPECT_EQ(Rows(*document, 4, 0, "x"), 1);
  std::string text = "A*1+";
  std::string sql;
  document->CreateObjectSQL(3, 18962, text, sql);
  EXPECT_EQ(text, "A%1_%");
}

INSTANTIATE_TEST_SUITE_P(ServerTypes, RetirementDialectTest, ::testing::Values(1, 2, 3, 5));

}  // namespace retirement_test
