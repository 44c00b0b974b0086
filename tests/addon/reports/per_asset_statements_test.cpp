// The statements a job runs once per asset never scan a table that grows with the register:
// every text run at least once per asset or once per page of assets (the history sheet and the
// forecast over a company of several assets, some of them imported) is asked for its query plan, which must not SCAN such a
// table (a full read per asset makes the job quadratic in the register); nor may any text scan
// one in a subquery it runs per row.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "addon/assets/asset_documents.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/depreciation/run_coverage.h"
#include "addon/reports/depr_forecast.h"
#include "addon/reports/history_sheet_fixture.h"
#include "common/statement_trace.h"
#include "host/data/company.h"

namespace {

using history_sheet_test::HistorySheetTest;

// The tables whose rows grow with the register (assets, their years, plans and documents).
const char* const kGrowingTables[] = {"@KX_OAMD",  "@KX_OAMD2", "@KX_OAMD3", "@KX_ODPV",
                                      "@KX_ODPVN", "@KX_ODOC",  "@KX_ODOC2", "@KX_ODOC3",
                                      "@KX_ODRN2", "@KX_ODRN3", "@KX_MDIM2", "OJDT",
                                      "JDT1"};

// A statement's shape: text literals and numbers taken for one value, so that a statement
// with the asset's number in its text counts once per asset.
struct Shape {
  int runs = 0;
  std::string example;
};

// The texts run, counted by their shape, each with one text of that shape.
std::map<std::string, Shape> Shapes(const test_support::StatementTrace& trace) {
  static const std::regex kLiteral("'([^']|'')*'|\\b[0-9]+(\\.[0-9]+)?\\b");
  std::map<std::string, Shape> shapes;
  for (const std::string& text : trace.Texts()) {
    Shape& shape = shapes[std::regex_replace(text, kLiteral, "?")];
    if (shape.runs++ == 0) shape.example = text;
  }
  return shapes;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The names under which the statement reads a growing table: the table's own and its alias.
std::set<std::string> GrowingNames(const std::string& sql) {
  static const std::set<std::string> kKeywords = {
      "WHERE", "JOIN",  "INNER",  "LEFT", "OUTER", "ON",    "ORDER", "GROUP", "SET",
      "VALUES", "LIMIT", "UNION", "AND",  "OR",    "USING", "CROSS", "WHEN",  "SELECT",
      "FROM",  "HAVING", "INDEXED", "NOT", "DEFAULT", "AS"};
  std::set<std::string> names;
  for (const char* table : kGrowingTables) {
    // The names hold no character special to a regular expression.
    const std::regex use("(^|[^A-Za-z0-9_@])[\"\\[]?" + std::string(table) +
                             "[\"\\]]?(?![A-Za-z0-9_])(\\s+(AS\\s+)?\"?([A-Za-z_][A-Za-z0-9_]*)\"?)?",
                         std::regex::icase);
    for (auto match = std::sregex_iterator(sql.begin(), sql.end(), use);
         match != std::sregex_iterator(); ++match) {
      names.insert(table);
      const std::string alias = (*match)[4].str();
      if (!alias.empty() && kKeywords.count(Upper(alias)) == 0) names.insert(alias);
    }
  }
  return names;
}

// A line of a plan that scans a growing table; `correlated` when it is part of a subquery run
// per row of the statement.
struct GrowingScan {
  std::string detail;
  bool correlated = false;
};

// The plan's lines that scan a growing table.
std::vector<GrowingScan> GrowingScans(sqlite3* db, const std::string& sql) {
  const std::set<std::string> names = GrowingNames(sql);
  sqlite3_stmt* plan = nullptr;
  if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).c_str(), -1, &plan, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(plan);
    return {{"no plan: " + std::string(sqlite3_errmsg(db)), true}};
  }
  // Each line by its id: its parent's id and its text.
  std::map<int, std::pair<int, std::string>> lines;
  while (sqlite3_step(plan) == SQLITE_ROW)
    lines[sqlite3_column_int(plan, 0)] = {
        sqlite3_column_int(plan, 1), reinterpret_cast<const char*>(sqlite3_column_text(plan, 3))};
  sqlite3_finalize(plan);
  std::vector<GrowingScan> scans;
  for (const auto& [id, line] : lines) {
    const std::string& detail = line.second;
    if (detail.rfind("SCAN ", 0) != 0) continue;
    const std::string name = detail.substr(5, detail.find(' ', 5) - 5);
    if (names.count(name) == 0) continue;
    GrowingScan scan{detail};
    for (auto up = lines.find(line.first); up != lines.end() && !scan.correlated;
         up = lines.find(up->second.first))
      scan.correlated = up->second.second.rfind("CORRELATED", 0) == 0;
    scans.push_back(scan);
  }
  return scans;
}

class PerAssetStatementsTest : public HistorySheetTest {
 public:
  void SetUp() override {
    HistorySheetTest::SetUp();
    CNQDateTime::SetClock([] { return CNQDateTime(2024, 1, 1); });
    for (const char* itemCode : {"AC1", "AC2", "AC3", "AC1", "AC2", "AC3"}) {
      assets_.push_back(AcquiredAsset(itemCode, CNQDateTime(2022, 1, 1), CNQCurrency(12000),
                                      CNQCurrency(4800), CNQCurrency(1)));
    }
    // Imported assets: the import's rows of them and of many others.
    for (int row = 0; row < 40; ++row) {
      const std::string code = std::to_string(row + 1);
      const std::string asset = row < 2 ? assets_[row] : "X" + code;
      Exec("INSERT INTO \"@KX_MDIM2\" (Code, Name, U_ImpID, U_AsstNum) VALUES ('" + code +
           "', '" + code + "', 1, '" + asset + "')");
    }
    Persistence::CDBRecordCache::ClearAllCaches();
  }
  void TearDown() override {
    CNQDateTime::SetClock(nullptr);
    HistorySheetTest::TearDown();
  }

  // Every text the job ran once per asset or more, or once per page of assets (a list of
  // them), that scans a growing table, and every text that scans one per row, with its plan.
  std::vector<std::string> PerAssetScans(const test_support::StatementTrace& trace) {
    std::vector<std::string> found;
    for (const auto& [text, shape] : Shapes(trace)) {
      const bool perPage = text.find(" IN (") != std::string::npos;
      const bool perAsset = shape.runs >= static_cast<int>(assets_.size()) || perPage;
      for (const GrowingScan& scan : GrowingScans(company_->Connection(), shape.example))
        if (perAsset || scan.correlated)
          found.push_back(std::to_string(shape.runs) + " runs of " + shape.example + "\n  " +
                          scan.detail);
    }
    return found;
  }
  void ExpectNoGrowingScans(const test_support::StatementTrace& trace, const char* job) {
    for (const std::string& scan : PerAssetScans(trace)) ADD_FAILURE() << job << ": " << scan;
  }

 protected:
  std::vector<std::string> assets_;
};

TEST_F(PerAssetStatementsTest, TheHistorySheetSearchesWhatItReadsPerAsset) {
  const test_support::StatementTrace trace(company_->Connection());
  const auto query = Run(Criteria(1, 12));
  ExpectNoGrowingScans(trace, "the history sheet");
}

TEST_F(PerAssetStatementsTest, TheForecastSearchesWhatItReadsPerAsset) {
  const test_support::StatementTrace trace(company_->Connection());
  CKXBoFixedAssets asset(company_, nullptr);
  CKXDeprCalculator calculator(company_, asset, nullptr);
  CKXDeprForecast forecast(company_, calculator);
  EXPECT_EQ(forecast.Run({"", "", 100, CNQDateTime(2024, 1, 1), CNQDateTime(2026, 12, 31)},
                         [](const KXDeprForecastRow&) {}),
            S_OK)
      << Log();
  ExpectNoGrowingScans(trace, "the forecast");
}

// Every posting asks which runs reached its asset, and the asset form reads the asset's document
// lines (both sides of a transfer): both search by the asset, whatever the register's size.
TEST_F(PerAssetStatementsTest, APostingsRunsAndTheAssetsDocumentLinesAreSearchedByTheAsset) {
  const test_support::StatementTrace trace(company_->Connection());
  KXRunPostedOnAssetFrom(company_, assets_[0], CNQDateTime(2024, 1, 1));
  CKXDocumentLinePCol lines(company_, assets_[0], 1);
  CKXDocumentLineCntr line;
  lines.First(line);
  std::set<std::string> read;
  for (const auto& [text, shape] : Shapes(trace)) {
    for (const char* table : {"@KX_ODRN3", "@KX_ODOC2"})
      if (shape.example.find(table) != std::string::npos) read.insert(table);
    for (const GrowingScan& scan : GrowingScans(company_->Connection(), shape.example))
      ADD_FAILURE() << shape.example << "\n  " << scan.detail;
  }
  EXPECT_EQ(read.size(), 2u);
}

// Without the index of the imported assets by number (a company before release delta 19530)
// the sheet's lookup of an asset's import rows reads them all.
TEST_F(PerAssetStatementsTest, WithoutTheIndexTheSheetScansTheImportRowsPerAsset) {
  Exec("DROP INDEX \"@KX_MDIM2_AsstNum\"");
  const test_support::StatementTrace trace(company_->Connection());
  const auto query = Run(Criteria(1, 12));
  const std::vector<std::string> scans = PerAssetScans(trace);
  ASSERT_EQ(scans.size(), 1u);
  EXPECT_NE(scans[0].find("@KX_MDIM2"), std::string::npos) << scans[0];
}

// The check itself: a lookup by a column without an index is a scan, under its alias too.
TEST_F(PerAssetStatementsTest, AScanOfAGrowingTableIsFoundUnderItsAlias) {
  EXPECT_EQ(GrowingScans(company_->Connection(),
                         "SELECT * FROM \"@KX_OAMD\" A WHERE A.U_Desc = 'x'").size(),
            1u);
  EXPECT_TRUE(GrowingScans(company_->Connection(),
                           "SELECT * FROM \"@KX_OAMD\" WHERE U_AsstNum = 'x'")
                  .empty());
}

}  // namespace
