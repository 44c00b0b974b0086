// A page of assets read into plain rows, by the list of numbers or by their range: in every
// dialect the page holds each asset's master data, its parameter and year-value rows of the
// years and areas asked for only, and the line items it posts or receives in the order of
// document, line and area; a number compares as the stored text (trailing blanks do not count,
// quotes are the number's); an asset without master data is not held. The forecast of a page gives
// each asset's figures as the asset object does.
#include "addon/reports/asset_row_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "addon/depreciation/depr_calculator.h"
#include "addon/reports/depr_forecast.h"
#include "addon/reports/history_sheet_fixture.h"
#include "addon/reports/history_sheet_pages.h"
#include "host/data/company.h"
#include "host/data/sql_quote.h"

namespace {

using host::data::QuoteSqlText;

class AssetRowPagesTest : public history_sheet_test::ForecastTest {
 public:
  void AddYearRows(const std::string& table, const std::string& asset, const std::string& year,
                   int area) {
    Exec("INSERT INTO \"" + table + "\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID) VALUES (" +
         QuoteSqlText(table + asset + year + std::to_string(area)) + ", 'n', " +
         QuoteSqlText(asset) + ", '" + year + "', " + std::to_string(area) + ")");
  }
  void AddItem(const std::string& doc, int pos, int area, const std::string& account,
               const std::string& receiver) {
    Exec(
        "INSERT INTO \"@KX_ODOC3\" (Code, Name, U_DocNum, U_PosNum, U_DprArID, U_Account, "
        "U_TrnfAsst, U_FisYear) VALUES (" +
        QuoteSqlText(doc + std::to_string(pos) + std::to_string(area)) + ", 'n', '" + doc + "', " +
        std::to_string(pos) + ", " + std::to_string(area) + ", " + QuoteSqlText(account) + ", " +
        QuoteSqlText(receiver) + ", '2024')");
  }
  static std::vector<std::string> Items(const std::vector<CKXTransactionLineItemCntr>& items) {
    std::vector<std::string> keys;
    for (const auto& item : items)
      keys.push_back(item.GetDocNum() + "/" + std::to_string(item.GetPosNum()) + "/" +
                     std::to_string(item.GetDprArID()));
    return keys;
  }
  template <class Row>
  static std::vector<std::string> YearsAndAreas(const std::vector<Row>& rows) {
    std::vector<std::string> keys;
    for (const Row& row : rows)
      keys.push_back(row.GetFisYear() + "/" + std::to_string(row.GetDprArID()));
    std::sort(keys.begin(), keys.end());
    return keys;
  }
};

TEST_F(AssetRowPagesTest, APageHoldsTheAssetsRowsOfTheYearsAndAreasAskedForInEveryDialect) {
  const std::string quoted = NewAsset("AC1", "O'Neil's lathe");
  const std::string padded = NewAsset("AC2", "Desk");
  Exec("UPDATE \"@KX_OAMD\" SET U_AsstNum = U_AsstNum || '  ' WHERE U_AsstNum = " +
       QuoteSqlText(padded));
  Exec("DELETE FROM \"@KX_OAMD2\"");
  Exec("DELETE FROM \"@KX_OAMD3\"");
  for (const std::string& table : {std::string("@KX_OAMD2"), std::string("@KX_OAMD3")}) {
    for (const std::string& asset : {quoted, padded, std::string("Z9")}) {
      // "2024b" lies between the years asked for, but is none of them.
      for (const char* year : {"2023", "2024", "2024b", "2025"})
        for (int area : {100, 200, 300}) AddYearRows(table, asset, year, area);
    }
  }
  // Stored out of their order: the page puts each asset's items in order.
  AddItem("D2", 1, 100, quoted, "");
  AddItem("D1", 2, 200, padded, quoted);  // a transfer: posted by one, received by the other
  AddItem("D1", 1, 100, quoted, "");
  AddItem("D3", 1, 100, "Z9", "");
  // By the list of numbers, and by their range (no other asset lies between them).
  for (const bool consecutive : {false, true})
    for (int type : {QELtvbsCOM::kServerTypeFetchFirst, QELtvbsCOM::kServerTypeRowCount,
                     QELtvbsCOM::kServerTypeQuoted, QELtvbsCOM::kDefaultServerType}) {
      SCOPED_TRACE(std::to_string(type) + (consecutive ? " by range" : " by list"));
      company_->SetDbServerType(type);
      CKXAssetRowPages pages(company_, {"2024", "2025"}, {100, 300});
      if (consecutive)
        pages.ReadConsecutive({quoted, padded, "missing"});
      else
        pages.Read({quoted, padded, "missing"});
      KXAssetRows rows;
      EXPECT_FALSE(pages.Take("missing", rows));
      ASSERT_TRUE(pages.Take(quoted, rows));
      EXPECT_EQ(rows.Desc, "O'Neil's lathe");
      const std::vector<std::string> asked = {"2024/100", "2024/300", "2025/100", "2025/300"};
      EXPECT_EQ(YearsAndAreas(rows.Params), asked);
      EXPECT_EQ(YearsAndAreas(rows.Values), asked);
      EXPECT_EQ(Items(rows.Posted), (std::vector<std::string>{"D1/1/100", "D2/1/100"}));
      EXPECT_EQ(Items(rows.Received), std::vector<std::string>{"D1/2/200"});
      EXPECT_FALSE(pages.Take(quoted, rows));  // taken already
      ASSERT_TRUE(pages.Take(padded, rows));
      EXPECT_EQ(YearsAndAreas(rows.Values), asked);
      EXPECT_EQ(Items(rows.Posted), std::vector<std::string>{"D1/2/200"});
      EXPECT_TRUE(rows.Received.empty());
    }
  company_->SetDbServerType(QELtvbsCOM::kDefaultServerType);
}

// The sheet's page reads the items its assets receive only while an item of its year and area
// names a receiver: in every dialect it finds such a transfer, and without one (a transfer of
// another area or year only) its assets receive nothing.
TEST_F(AssetRowPagesTest, TheSheetsPageGivesItsAssetsTheItemsTheyReceiveInEveryDialect) {
  AddItem("D2", 1, 300, "Z9", "H2");  // another area
  AddItem("D3", 1, 100, "Z9", "");    // no receiver
  Exec("INSERT INTO \"@KX_ODOC3\" (Code, Name, U_DocNum, U_PosNum, U_DprArID, U_Account, "
       "U_TrnfAsst, U_FisYear) VALUES ('D4', 'n', 'D4', 1, 100, 'Z9', 'H2', '2023')");
  const struct {
    bool transfer;  // D1 of the year and area, received by H1
    std::vector<std::string> received;
  } cases[] = {{true, {"D1/1/100"}}, {false, {}}};
  for (const auto& c : cases) {
    if (c.transfer) AddItem("D1", 1, 100, "Z9", "H1 ");
    for (int type : {QELtvbsCOM::kServerTypeFetchFirst, QELtvbsCOM::kServerTypeRowCount,
                     QELtvbsCOM::kServerTypeQuoted, QELtvbsCOM::kDefaultServerType}) {
      SCOPED_TRACE(std::to_string(type) + (c.transfer ? " with" : " without") + " a transfer");
      company_->SetDbServerType(type);
      CKXHistorySheetPages pages(company_, "2024", 100);
      for (const char* number : {"H1", "H2"}) {
        KXAssetRows asset;
        asset.AsstNum = number;
        pages.Hold(std::move(asset));
      }
      pages.Read();
      KXAssetRows h1, h2;
      ASSERT_TRUE(pages.Take("H1", h1));
      ASSERT_TRUE(pages.Take("H2", h2));
      EXPECT_EQ(Items(h1.Received), c.received);
      EXPECT_TRUE(h2.Received.empty());
    }
    Exec("DELETE FROM \"@KX_ODOC3\" WHERE U_DocNum = 'D1'");
  }
  company_->SetDbServerType(QELtvbsCOM::kDefaultServerType);
}

TEST_F(AssetRowPagesTest, AskedForTheirAreasOnlyAPageHoldsNoOtherAreasItems) {
  const std::string lathe = NewAsset("AC1", "Lathe");
  AddItem("D1", 1, 100, lathe, "");
  AddItem("D1", 1, 200, lathe, "");
  AddItem("D2", 1, 300, "Z9", lathe);
  AddItem("D3", 1, 200, "Z9", lathe);
  CKXAssetRowPages pages(company_, {"2024"}, {100, 300});
  pages.ReadItemsOfTheAreasOnly();
  for (const bool consecutive : {false, true}) {
    SCOPED_TRACE(consecutive ? "by range" : "by list");
    if (consecutive)
      pages.ReadConsecutive({lathe});
    else
      pages.Read({lathe});
    KXAssetRows rows;
    ASSERT_TRUE(pages.Take(lathe, rows));
    EXPECT_EQ(Items(rows.Posted), std::vector<std::string>{"D1/1/100"});
    EXPECT_EQ(Items(rows.Received), std::vector<std::string>{"D2/1/300"});
  }
}

TEST_F(AssetRowPagesTest, TheForecastOfAPageIsEachAssetsOwn) {
  const std::string lathe = Acquired("AC1", "Lathe", CNQDateTime(2024, 1, 1), CNQCurrency(10000));
  const std::string press =
      Acquired("AC1", "Press", CNQDateTime(2024, 3, 17), CNQCurrency("7777.77"));
  const std::string desk = Acquired("AC2", "Desk", CNQDateTime(2024, 6, 30), CNQCurrency("999.99"));
  NewAsset("AC3", "Chair");  // not acquired
  const KXDeprForecastSelection all{"", "", 100, CNQDateTime(2024, 1, 1),
                                    CNQDateTime(2027, 12, 31)};
  // The rows of each asset forecast, by the number of its first row.
  const auto forecast = [&](const std::string& asset) {
    Persistence::CDBRecordCache::ClearAllCaches();
    CKXBoFixedAssets object(company_, nullptr);
    CKXDeprCalculator calculator(company_, object, nullptr);
    CKXDeprForecast run(company_, calculator);
    std::map<std::string, std::vector<std::string>> rows;
    std::string current;
    KXDeprForecastSelection selection = all;
    selection.AsstNum = asset;
    EXPECT_EQ(
        run.Run(selection,
                [&](const KXDeprForecastRow& row) {
                  if (row.No == 1) current = row.AsstNum;
                  rows[current].push_back(row.FisYear + "|" + row.Desc + "|" + row.DeprStart + "|" +
                                          row.APC.ToBSTR() + "|" + row.DeprAccum.ToBSTR() + "|" +
                                          row.SpecDeprAcc.ToBSTR() + "|" + row.ManualDepr.ToBSTR() +
                                          "|" + row.DeprPlan.ToBSTR() + "|" +
                                          row.SpecDeprPlan.ToBSTR() + "|" + row.NBV.ToBSTR());
                }),
        S_OK)
        << Log();
    return rows;
  };
  const auto paged = forecast("");
  EXPECT_EQ(paged.size(), 4u);
  for (const std::string& asset : {lathe, press, desk}) {
    SCOPED_TRACE(asset);
    const auto own = forecast(asset);
    ASSERT_EQ(own.count(asset), 1u);
    ASSERT_EQ(paged.count(asset), 1u);
    EXPECT_EQ(paged.at(asset), own.at(asset));
    EXPECT_EQ(own.at(asset).size(), 4u);
  }
}

// What a sheet shows of an asset, from its amounts to its master data.
std::string Shown(const CKXHistorySheetAsset& asset) {
  std::string shown = asset.GetAsstNum() + "|" + asset.GetAcqDate().GetDateAsBSTR() + "|" +
                      asset.GetDprTypID() + "|" + asset.GetUseLife().ToBSTR() + "|" +
                      asset.GetRemainLife().ToBSTR();
  for (const CNQCurrency& value :
       {asset.GetAPCBeginOfYear(), asset.GetAPCOnAcquisition(), asset.GetAPCOnRetirement(),
        asset.GetAPCOnTransfer(), asset.GetAPCOnWriteUp(), asset.GetAPCEndOfYear(),
        asset.GetDeprAccBeginOfYear(), asset.GetDeprOfYear(), asset.GetNBVBeginOfYear(),
        asset.GetNBVEndOfYear(), asset.GetAPCHist()})
    shown += "|" + value.ToBSTR();
  return shown;
}

TEST_F(AssetRowPagesTest, TheSheetOfAPageShowsEachAssetAsItsOwnReadShowsIt) {
  const std::string lathe = Acquired("AC1", "Lathe", CNQDateTime(2024, 1, 1), CNQCurrency(10000));
  const std::string press =
      Acquired("AC1", "Press", CNQDateTime(2024, 3, 17), CNQCurrency("7777.77"));
  const std::string desk = Acquired("AC2", "Desk", CNQDateTime(2024, 6, 30), CNQCurrency("999.99"));
  for (const auto& criteria : {Criteria(1, 12), Criteria(4, 9)}) {
    std::vector<std::string> paged;
    const auto query = Run(criteria);
    for (const auto& [code, account] : query->GetCompany()->GetAccounts())
      for (const auto& [item, assetClass] : account->GetClasses())
        for (const auto& [number, asset] : assetClass->GetAssets()) paged.push_back(Shown(*asset));
    std::vector<std::string> own;
    for (const std::string& number : paged) {
      const std::string asstNum = number.substr(0, number.find('|'));
      Persistence::CDBRecordCache::ClearAllCaches();
      CKXHistorySheetAsset asset(company_, asstNum, "", CNQDateTime());
      asset.computeAssetValue(criteria);
      own.push_back(Shown(asset));
    }
    EXPECT_EQ(paged.size(), 3u);
    EXPECT_EQ(paged, own);
  }
}

}  // namespace
