// Which assets the history sheet lists and what it reads of each: the fiscal year decides the
// listing, the class's area row and account determination the place; remaining life, the
// imported asset's date; filters and asset numbers full of SQL select nothing more and change
// nothing in any dialect; an asset that cannot be computed is reported, the others shown.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "addon/hostdata/fiscal_year_cache.h"
#include "addon/reports/asset_sheet_sql.h"
#include "addon/reports/history_sheet_fixture.h"
#include "host/data/recordset.h"
#include "host/data/sql_quote.h"

namespace {

using history_sheet_test::HistorySheetTest;

// The fixture supplies the two ends of a listing test: AddMasterRow writes an asset's master row
// directly, in states the normal path would not produce, and Listed flattens the resulting tree
// into one line per asset. Between them a test calls Run, which clears the record caches first, so
// rows changed by plain SQL are seen by the query.
class HistorySheetListingTest : public HistorySheetTest {
 public:
  // A master row written as a damaged or foreign database may hold it: dates "yyyymmdd" or
  // NULL.
  void AddMasterRow(const std::string& number, const std::string& itemCode,
                    const std::string& acquired, const std::string& retired = "NULL") {
    // The number goes through QuoteSqlText and may hold apostrophes. The item code is pasted
    // between quotes as it is, so it must hold none. The dates are pasted as SQL, so a caller
    // passes either NULL or a date with its own quotes, as in "'20240105'".
    Exec(
        "INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_ItemCode, U_Desc, U_AcqDate, "
        "U_RetDate) VALUES (" +
        host::data::QuoteSqlText(number) + ", " + host::data::QuoteSqlText(number) + ", " +
        host::data::QuoteSqlText(number) + ", '" + itemCode + "', " +
        host::data::QuoteSqlText("Row " + number) + ", " + acquired + ", " + retired + ")");
  }

  // Account / class / asset of every asset node, in sheet order.
  static std::vector<std::string> Listed(const CKXHistorySheetCompany& company) {
    std::vector<std::string> listed;
    // The nested loops keep the order of the tree, so a test can compare order as well as content.
    // A line reads "0210 Maschinen / AC1 / A1".
    for (const auto& [account, accountNode] : company.GetAccounts())
      for (const auto& [itemCode, classNode] : accountNode->GetClasses())
        for (const auto& [asset, node] : classNode->GetAssets())
          listed.push_back(account + " " + accountNode->GetAcBalancName() + " / " + itemCode +
                           " / " + asset);
    return listed;
  }
};

TEST_F(HistorySheetListingTest, TheFiscalYearAndTheClassAreaRowDecideWhatIsListed) {
  AddClass("AC4", 1004, {300});  // area 100 inactive
  AddClass("AC5", 1004, {100});
  // AC5 is created with area 100 and then loses the row for it, which is a different case from
  // AC4, where the area is there but inactive.
  Exec("DELETE FROM \"@KX_CCLSDPA\" WHERE U_ItemCode = 'AC5' AND U_DprArID = 100");
  AddClass("AC6", 0, {100});  // no account determination
  struct Case {
    const char* asset;
    const char* itemCode;
    const char* acquired;
    const char* retired;
    bool listed;
  };
  // The dates lie on both sides of the limits of fiscal year 2024. Acquired on 31 December 2024 is
  // listed, on 1 January 2025 not; retired on 1 January 2024 is still listed, on 31 December 2023
  // no longer. The last three rows keep the date valid and vary the class.
  const Case cases[] = {
      {"NOACQ", "AC1", "NULL", "NULL", false},
      {"LASTDAY", "AC1", "'20241231'", "NULL", true},
      {"NEXTYEAR", "AC1", "'20250101'", "NULL", false},
      {"RETFIRST", "AC1", "'20230105'", "'20240101'", true},
      {"RETBEFORE", "AC1", "'20230105'", "'20231231'", false},
      {"INACTIVE", "AC4", "'20240105'", "NULL", false},
      {"NOAREAROW", "AC5", "'20240105'", "NULL", false},
      {"NODETN", "AC6", "'20240105'", "NULL", true},
  };
  for (const Case& c : cases) AddMasterRow(c.asset, c.itemCode, c.acquired, c.retired);
  const auto query = Run(Criteria(1, 12));
  const std::vector<std::string> listed = Listed(*query->GetCompany());
  for (const Case& c : cases) {
    const bool found = std::any_of(listed.begin(), listed.end(), [&](const std::string& line) {
      // The separator belongs to the compared ending, so an asset number that merely ends in the
      // same letters does not match.
      return line.ends_with(std::string(" / ") + c.asset);
    });
    EXPECT_EQ(found, c.listed) << c.asset;
  }
  // Without account determination the asset is not dropped: it is placed under an account whose
  // code and name both read n/a.
  EXPECT_NE(std::find(listed.begin(), listed.end(), "n/a n/a / AC6 / NODETN"), listed.end())
      << testing::PrintToString(listed);
  // Assets left out by the listing rules are not failures and must not be reported as such.
  EXPECT_EQ(query->GetFailedAssets(), std::vector<std::string>{});
}

// The statement sorts a class code with trailing blanks as the code without them, between the
// other assets of the class: the sheet groups them as one class.
TEST_F(HistorySheetListingTest, ClassCodesThatDifferInTrailingBlanksOnlyAreOneClass) {
  // The raw class code changes with every asset, so grouping that compared it unchanged would
  // start a new class node at each row.
  AddMasterRow("A1", "AC1 ", "'20240105'");
  AddMasterRow("A2", "AC1", "'20240105'");
  AddMasterRow("A3", "AC1  ", "'20240105'");
  const auto query = Run(Criteria(1, 12));
  EXPECT_EQ(Listed(*query->GetCompany()),
            (std::vector<std::string>{"0210 Maschinen / AC1 / A1", "0210 Maschinen / AC1 / A2",
                                      "0210 Maschinen / AC1 / A3"}));
}

TEST_F(HistorySheetListingTest, NothingListedLeavesTheCompanyEmptyAndZero) {
  // The class filter is valid but no asset exists. The company node must still be there, with its
  // name from the criteria.
  CKXAssetSheetCriteria criteria = Criteria(1, 12);
  criteria.SetAssetClass("AC1");
  const auto query = Run(criteria);
  EXPECT_TRUE(query->GetCompany()->GetAccounts().empty());
  EXPECT_EQ(query->GetCompany()->GetAPCEndOfYear(), CNQCurrency());
  EXPECT_EQ(query->GetCompany()->GetCompanyName(), "Sheet company");
}

TEST_F(HistorySheetListingTest, RemainingLifeCountsWholeMonthsFromTheDepreciationStart) {
  struct Case {
    const char* what;
    int useLife;
    CNQDateTime start;
    long remaining;
  };
  // The range ends on 31 December 2024. A start on 1 January 2024 uses 12 months, leaving 60 - 12
  // = 48; with a life of 6 the result stops at 0 and does not become negative. A start after the
  // range, or none, leaves the full life.
  const Case cases[] = {
      {"11 months used of 60", 60, CNQDateTime(2024, 1, 1), 48},
      {"the range ends before the start", 60, CNQDateTime(2025, 1, 1), 60},
      {"the life is used up", 6, CNQDateTime(2024, 1, 1), 0},
      {"no start date", 60, CNQDateTime(), 60},
  };
  std::vector<std::string> assets;
  for (const Case& c : cases) {
    const std::string asset = NewAsset("AC1", c.what);
    SetAcquisitionDate(asset, CNQDateTime(2024, 1, 1));
    // The life and the start are written to the asset's row of area 100, the area the criteria ask
    // for. A null start must become the bare word NULL, while a date needs quotes.
    Exec("UPDATE \"@KX_OAMD2\" SET U_UseLife = " + std::to_string(c.useLife) + ", U_DprDate = " +
         (c.start.IsNull() ? std::string("NULL") : "'" + c.start.GetDateAsBSTR() + "'") +
         " WHERE U_AsstNum = '" + asset + "' AND U_DprArID = 100");
    assets.push_back(asset);
  }
  const auto query = Run(Criteria(1, 12));
  // All the assets are of class AC1, so the first account and its first class hold every one of
  // them.
  const auto& classNode =
      *query->GetCompany()->GetAccounts().at(0).second->GetClasses().at(0).second;
  // The size is asserted, not just expected, because the loop below indexes the assets by case. It
  // relies on the assets being listed in the order they were created.
  ASSERT_EQ(classNode.GetAssets().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const CKXHistorySheetAsset& asset = *classNode.GetAssets()[i].second;
    EXPECT_EQ(asset.GetUseLife(), CNQCurrency(cases[i].useLife)) << cases[i].what;
    EXPECT_EQ(asset.GetRemainLife(), CNQCurrency(cases[i].remaining)) << cases[i].what;
    EXPECT_EQ(asset.GetDprTypID(), "STL") << cases[i].what;
  }
  // The call switches the cache off and its result is taken as the state before, so false means
  // the run had already left it off.
  EXPECT_FALSE(SetFiscalYearCacheEnabled(false)) << "the sheet leaves the year cache off";
}

TEST_F(HistorySheetListingTest, AnImportedAssetShowsItsCapitalisationDate) {
  const std::string imported = NewAsset("AC1", "Imported");
  const std::string bought = NewAsset("AC1", "Bought");
  // Both assets get the same two dates. The import row added below for one of them is the only
  // difference, so it alone must decide which date is shown.
  for (const std::string& asset : {imported, bought}) {
    SetAcquisitionDate(asset, CNQDateTime(2024, 3, 1));
    Exec("UPDATE \"@KX_OAMD\" SET U_CapDate = '20190701' WHERE U_AsstNum = '" + asset + "'");
  }
  Exec("INSERT INTO \"@KX_MDIM2\" (Code, Name, U_ImpID, U_AsstNum) VALUES ('1', '1', 1, '" +
       imported + "')");
  const auto query = Run(Criteria(1, 12));
  const auto& assets =
      query->GetCompany()->GetAccounts().at(0).second->GetClasses().at(0).second->GetAssets();
  ASSERT_EQ(assets.size(), 2u);
  EXPECT_EQ(assets[0].second->GetAcqDate(), CNQDateTime(2019, 7, 1));
  EXPECT_EQ(assets[1].second->GetAcqDate(), CNQDateTime(2024, 3, 1));
}

// Filters and asset numbers reach the statements as text literals in every dialect: SQL in
// them selects nothing more and changes nothing.
TEST_F(HistorySheetListingTest, SqlInFiltersAndAssetNumbersSelectsNothingMoreInEveryDialect) {
  const std::string quoted = "A'1' OR '1";  // 12 characters at most
  AddMasterRow(quoted, "AC1", "'20240105'");
  AddMasterRow("PLAIN", "AC2", "'20240105'");
  // The import row lets the look-up by asset number find something for the number with apostrophes
  // too.
  Exec("INSERT INTO \"@KX_MDIM2\" (Code, Name, U_ImpID, U_AsstNum) VALUES ('1', '1', 1, " +
       host::data::QuoteSqlText(quoted) + ")");
  const std::string rows = "SELECT COUNT(*) FROM \"@KX_OAMD\"";
  // The count is taken after the rows are added and compared again at the end, so a DELETE that
  // got through would show.
  const std::string before = Text(rows);
  struct Filter {
    const char* assetClass;
    const char* account;
    std::size_t listed;
  };
  // The first two rows show that the filters work: none gives both assets, class and account
  // together give one. The others would widen the selection or run a second statement if they were
  // pasted in unquoted; as literals they match no class or account, hence 0.
  const Filter filters[] = {
      {"", "", 2},
      {"AC1", "0210", 1},
      {"AC1' OR '1'='1", "", 0},
      {"", "0210' OR U_ItemCode <> '", 0},
      {"AC1'; DELETE FROM \"@KX_OAMD\"; --", "", 0},
      {"", "x') OR 1=1 OR ('", 0},
  };
  for (int type : {QELtvbsCOM::kDefaultServerType, 2, 3, 5}) {
    company_->SetDbServerType(type);
    for (const Filter& filter : filters) {
      SCOPED_TRACE("server type " + std::to_string(type) + ", class [" + filter.assetClass +
                   "], account [" + filter.account + "]");
      CKXAssetSheetCriteria criteria = Criteria(1, 12);
      criteria.SetAssetClass(filter.assetClass);
      criteria.SetBalanceAccount(filter.account);
      HRESULT result = E_FAIL;
      std::unique_ptr<CKXAssetSheetQuery> query;
      // A text that breaks the statement could surface as an exception. Asserting here names the
      // filter through the trace and keeps the lines below from using a null query.
      ASSERT_NO_THROW(query = Run(criteria, result)) << Log();
      EXPECT_EQ(result, S_OK);
      EXPECT_EQ(Listed(*query->GetCompany()).size(), filter.listed);
      EXPECT_EQ(query->GetFailedAssets(), std::vector<std::string>{});
    }
    // The asset with apostrophes was looked up in the import table and kept its number.
    const auto query = Run(Criteria(1, 12));
    const auto& first = *query->GetCompany()->GetAccounts().at(0).second;
    // The asset was stored in class AC1, so it is found under the first account, and its number
    // must come back character by character.
    EXPECT_EQ(first.GetClasses().at(0).second->GetAssets().at(0).first, quoted);
  }
  company_->SetDbServerType(QELtvbsCOM::kDefaultServerType);
  EXPECT_EQ(Text(rows), before);
}

// The period lists and the period look-up of the selection in every dialect, with texts full of
// SQL as the fiscal year and the period code.
TEST_F(HistorySheetListingTest, PeriodStatementsRunInEveryDialectAndQuoteTheirTexts) {
  struct Statement {
    const char* what;
    std::string (*text)(int type, const std::string& value);
    const char* value;
    const char* rows;
  };
  // The date is passed as text, and its form depends on the server type: one with a time for 5, an
  // ISO one for 2 and the plain one for the others.
  const auto dateText = [](int type) {
    const CNQDateTime date(2024, 4, 1);
    if (type == 5) return date.GetDateASBSTR_ISO_WithTime();
    if (type == 2) return date.GetDateAsBSTR_ISO8601();
    return date.GetDateAsBSTR();
  };
  for (int type : {QELtvbsCOM::kDefaultServerType, 2, 3, 5}) {
    company_->SetDbServerType(type);
    SCOPED_TRACE("server type " + std::to_string(type));
    // Each statement gets a recordset of its own, so no result is left over from the one before.
    const auto count = [&](const std::string& sql) {
      auto recordset =
          company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
      recordset->DoQuery(sql);
      return recordset->RecordCount();
    };
    // With monthly periods and 1 April as the date, the first list holds January to April, 4 rows,
    // and the second April to December, 9 rows. April is in both.
    EXPECT_EQ(count(PeriodListSQL(type, true, dateText(type), "2024")), 4);
    EXPECT_EQ(count(PeriodListSQL(type, false, dateText(type), "2024")), 9);
    // Pasted in unquoted, this year would make the condition true for further rows; as a literal
    // it names no fiscal year.
    EXPECT_EQ(count(PeriodListSQL(type, true, dateText(type), "2024' OR '1'='1")), 0);
    EXPECT_EQ(count(PeriodEntrySQL(type, "2024-04")), 1);
    EXPECT_EQ(count(PeriodEntrySQL(type, "x' OR '1'='1")), 0);
  }
  company_->SetDbServerType(QELtvbsCOM::kDefaultServerType);
}

// In every dialect the sheet finds an asset's import rows by its number: a number full of SQL,
// and one the import stored with trailing blanks; an asset without such a row is no import.
TEST_F(HistorySheetListingTest, ImportedAssetsAreFoundByTheirNumbersInEveryDialect) {
  const std::string quoted = "A'1' OR '1";
  int code = 0;
  // The import rows are written once, before the loop over the dialects. B2 is stored here with
  // two trailing blanks while its master row below has none, so the look-up has to ignore them.
  for (const std::string& number : {quoted, std::string("B2  ")}) {
    const std::string text = std::to_string(++code);
    Exec("INSERT INTO \"@KX_MDIM2\" (Code, Name, U_ImpID, U_AsstNum) VALUES ('" + text + "', '" +
         text + "', 1, " + host::data::QuoteSqlText(number) + ")");
  }
  for (const std::string& number : {quoted, std::string("B2"), std::string("C3")}) {
    AddMasterRow(number, "AC1", "'20240105'");
    // All three assets get the capitalisation date, including C3, which has no import row. C3 must
    // still show its acquisition date, 5 January 2024.
    Exec("UPDATE \"@KX_OAMD\" SET U_CapDate = '20190701' WHERE U_AsstNum = " +
         host::data::QuoteSqlText(number));
  }
  const std::map<std::string, CNQDateTime> expected = {{quoted, CNQDateTime(2019, 7, 1)},
                                                       {"B2", CNQDateTime(2019, 7, 1)},
                                                       {"C3", CNQDateTime(2024, 1, 5)}};
  for (int type : {QELtvbsCOM::kDefaultServerType, 2, 3, 5}) {
    company_->SetDbServerType(type);
    SCOPED_TRACE("server type " + std::to_string(type));
    const auto query = Run(Criteria(1, 12));
    std::map<std::string, CNQDateTime> dates;
    for (const auto& [account, accountNode] : query->GetCompany()->GetAccounts())
      for (const auto& [itemCode, classNode] : accountNode->GetClasses())
        for (const auto& [asset, node] : classNode->GetAssets()) dates[asset] = node->GetAcqDate();
    // Comparing whole maps also catches an asset that is missing from the sheet or listed in
    // addition.
    EXPECT_EQ(dates, expected);
  }
  company_->SetDbServerType(QELtvbsCOM::kDefaultServerType);
}

TEST_F(HistorySheetListingTest, AnAssetThatCannotBeComputedIsReportedAndTheOthersShown) {
  const std::string shelf = NewAsset("AC2", "Shelf");
  SetAcquisitionDate(shelf, CNQDateTime(2024, 2, 1));
  // The shelf gets a known amount so that the company total can be traced to it alone.
  Exec("UPDATE \"@KX_OAMD3\" SET U_APC = 500 WHERE U_AsstNum = '" + shelf + "'");
  AddMasterRow("", "AC1", "'20240105'");  // a damaged row without number
  const auto query = Run(Criteria(1, 12));
  // The failed asset is reported by its number, while Run has already checked that the query as a
  // whole returned S_OK.
  EXPECT_EQ(query->GetFailedAssets(), std::vector<std::string>{""});
  // The failed asset keeps its node, so both are listed. It adds nothing to the totals: the 500
  // below is the shelf's amount.
  EXPECT_EQ(Listed(*query->GetCompany()).size(), 2u);
  EXPECT_EQ(query->GetCompany()->GetAPCBeginOfYear(), CNQCurrency(500));
}

// A plain TEST is enough, since neither the criteria nor the mode conversion needs a company.
TEST(HistorySheetCriteria, DisplayModesAndInit) {
  // Modes 1 to 3 are passed through, and the numbers tried on either side of them, 4, 0 and -1,
  // become 0.
  for (const auto& [number, mode] : {std::pair{1, 1}, {2, 2}, {3, 3}, {4, 0}, {-1, 0}, {0, 0}})
    EXPECT_EQ(ToDisplayMode(number), mode) << number;
  CKXAssetSheetCriteria criteria;
  EXPECT_EQ(criteria.GetDisplayMode(), 2);
  criteria.SetDprArID(100);
  criteria.SetDateFrom(CNQDateTime(2024, 4, 1));
  criteria.SetFisYearDateFrom(CNQDateTime(2024, 1, 1));
  // Init resets the area and the start of the fiscal year but not the start of the range, so code
  // that reuses criteria must set the range itself.
  criteria.Init();
  EXPECT_EQ(criteria.GetDprArID(), 0);
  EXPECT_TRUE(criteria.GetFisYearDateFrom().IsNull());
  EXPECT_EQ(criteria.GetDateFrom(), CNQDateTime(2024, 4, 1));  // the range stays
}

}  // namespace
