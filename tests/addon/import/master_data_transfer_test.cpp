// The import engine on a German company in transfer mode: good lines are saved with their
// plan and logged, every bad line is logged with its reason and writes nothing, file text never
// changes SQL; salvage values; the undo; a refused asset and a failed job.
#include "addon/import/master_data_transfer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "addon/import/import_fixture.h"
#include "common/statement_trace.h"
#include "addon/import/md_transfer_log.h"
#include "addon/import/stored_inventory_numbers.h"

namespace {

using import_test::FieldEdits;
using import_test::Header;
using import_test::ImportCompanyTest;
using import_test::Line;
using import_test::ScratchFile;

class MasterDataTransferTest : public ImportCompanyTest {
 protected:
  std::string Schema() { return Text("SELECT group_concat(sql, ';') FROM sqlite_master"); }

  // An import of the file as the job runs it, with the job's refusal.
  std::pair<import_test::ImportRun, std::string> ImportWithRefusal(const std::string& path) {
    KXImportJobChoice choice;
    choice.file = path;
    choice.transferDate = CNQDateTime(2025, 1, 1);
    choice.fisYear = "2025";
    CKXMasterDataTransfer engine(company_, application_, choice);
    import_test::ImportRun run;
    run.result = KXRunImportInTransaction(engine, company_);
    run.saved = engine.getSavedCount();
    run.processed = engine.getProcessedCount();
    Persistence::CDBRecordCache::ClearAllCaches();
    return {run, engine.getRefusal().English()};
  }
};

// The reads among the statements, counted per table read (named after FROM or JOIN).
std::map<std::string, int> TableReads(const test_support::StatementTrace& trace) {
  static const std::regex kTable(R"((FROM|JOIN)\s+["\[]?([@A-Za-z0-9_]+)["\]]?)",
                                 std::regex::icase);
  std::map<std::string, int> reads;
  for (const std::string& text : trace.Texts()) {
    if (text.rfind("SELECT", 0) != 0) continue;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), kTable);
         match != std::sregex_iterator(); ++match)
      ++reads[(*match)[2].str()];
  }
  return reads;
}

TEST_F(MasterDataTransferTest, SavesGoodLinesAndLogsEachBadLineWithoutWritingIt) {
  // A field never holds ";": the text "x'); DELETE FROM ..." fills the description and the
  // short description.
  const std::string injection = "x')";
  const std::string injectionShort = " DELETE FROM \"@KX_OAMD\" --";
  struct Bad {
    FieldEdits edits;
    std::string logged;  // the line's entry: its number (from line 4 on), kind and reason
  };
  const std::vector<Bad> bad = {
      {{{0, "Z-0003"}, {1, "Z' OR 'a'='a"}},
       "Line 4: Asset Class unavailable: the asset class Z' OR 'a'='a does not exist"},
      {{{0, "Z-0004"}, {18, "40"}},
       "Line 5: Life Parameter: the useful life 36 or the remaining life 40 is negative, or the "
       "remaining life is longer than the useful life"},
      {{{0, "Z-0005"}, {20, "4000.00"}},
       "Line 6: Year Values: the accumulated depreciation 4000 of area 100 is above the APC 3600"},
      {{{0, "Z-0006"}, {16, "2023-02-30"}},
       "Line 7: Data Conversion Error: Invalid depreciation start date (field index 16): "
       "'2023-02-30' is no calendar date"},
      {{{0, "Z-0007"}, {17, "-5"}},
       "Line 8: Data Conversion Error: Invalid value of Useful life (field index 17): '-5'"},
      {{{0, "Z-0008"}, {10, "abc"}},
       "Line 9: Data Conversion Error: Invalid value of User field 3 (field index 10): 'abc'"},
      {{{0, "Z-0009-123456"}},
       "Line 10: Field Length: The inventory number (field index 0) 'Z-0009-123456' is longer "
       "than 12 characters"},
  };
  const std::string schema = Schema();
  std::vector<std::string> lines = {Line(),
                                    Line({{0, "Z-0002"}, {2, injection}, {3, injectionShort}})};
  for (const Bad& line : bad) lines.push_back(Line(line.edits));

  const import_test::ImportRun run = Import(lines);

  ASSERT_EQ(run.result, S_OK) << Log();
  EXPECT_EQ(run.saved, 2);
  EXPECT_EQ(run.linesRead - 1, 9);
  EXPECT_EQ(Text("SELECT U_ImpID || '/' || U_Status || '/' || U_NumProc || '/' || U_NumSave "
                 "FROM \"@KX_CMDIM\""),
            "1/2/9/2");
  EXPECT_EQ(Text("SELECT group_concat(U_AsstNum || ':' || U_InvNum || ':' || U_Desc, '|') FROM "
                 "(SELECT * FROM \"@KX_MDIM2\" ORDER BY U_AsstNum)"),
            "100001:Z-0001:Press|100002:Z-0002:" + injection);
  EXPECT_EQ(Text("SELECT U_Desc || ';' || U_DescS FROM \"@KX_OAMD\" WHERE U_InvNum = 'Z-0002'"),
            injection + ";" + injectionShort);
  EXPECT_EQ(Schema(), schema);
  // Nothing of a bad line anywhere: two assets, two numbers drawn.
  EXPECT_EQ(Text("SELECT group_concat(U_AsstNum, ',') FROM \"@KX_OAMD\""), "100001,100002");
  EXPECT_EQ(Text("SELECT U_Next FROM \"@KX_CNUM\" WHERE U_Key = 1 AND U_ID = 10"), "100003");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD2\" WHERE U_AsstNum NOT IN ('100001', "
                  "'100002')"),
            0);
  // Area 300 copied from 100, and each saved asset's plan stored.
  for (const char* asset : {"100001", "100002"}) {
    EXPECT_EQ(Text(std::string("SELECT group_concat(U_DprArID || ':' || U_UseLife || ':' || "
                               "U_RemLife || ':' || U_DprTypID, ',') FROM (SELECT * FROM "
                               "\"@KX_OAMD2\" WHERE U_FisYear = '2025' AND U_AsstNum = '") +
                   asset + "' ORDER BY U_DprArID)"),
              "100:36:12:LINP,300:36:12:LINP");
    EXPECT_EQ(
        Text(std::string("SELECT printf('%.2f/%.2f', U_APC, U_OrDpAcc) FROM \"@KX_OAMD3\" WHERE "
                         "U_FisYear = '2025' AND U_DprArID = 300 AND U_AsstNum = '") +
             asset + "'"),
        "3600.00/2400.00");
    EXPECT_GT(Count(std::string("SELECT COUNT(*) FROM \"@KX_ODPV\" WHERE U_AsstNum = '") + asset +
                    "' AND U_DprArID = 100"),
              0)
        << asset;
  }
  // Each bad line's entry with its number and reason.
  const std::string log = Log();
  for (const Bad& line : bad)
    EXPECT_NE(log.find(line.logged), std::string::npos) << line.logged << log;
}

TEST_F(MasterDataTransferTest, SalvageValueFromThePostingTypeInEveryArea) {
  const import_test::ImportRun run =
      Import({Line({{12, "1234.56"},
                    {19, "SALV"},
                    {20, "600"},
                    {28, "300"},
                    {29, "2023-01-01"},
                    {30, "36"},
                    {31, "12"},
                    {32, "LINP"},
                    {33, "600"}}),
              Line({{0, "Z-0002"}, {12, "1234.56"}, {19, "SALV"}, {20, "1200.00"}})});
  ASSERT_EQ(run.result, S_OK) << Log();
  EXPECT_EQ(run.saved, 1);
  EXPECT_EQ(Text("SELECT group_concat(U_DprArID || ':' || U_SalvageV, ',') FROM (SELECT * FROM "
                 "\"@KX_OAMD3\" WHERE U_FisYear = '2025' ORDER BY U_DprArID)"),
            "100:123.46,300:123.46");
  EXPECT_NE(Log().find("Line 3: Year Values: the salvage value 123.46 is above the net book "
                       "value 34.56"),
            std::string::npos)
      << Log();
}

// A file with a line of a wrong form is refused whole: nothing of it is imported, the run is
// recorded as failed with nothing processed, and the refusal names the line and why.
TEST_F(MasterDataTransferTest, FormatErrorRefusesTheWholeFile) {
  const std::string cut = Line({{0, "Z-0002"}}).substr(0, Line({{0, "Z-0002"}}).rfind(';'));
  struct Case {
    std::vector<std::string> lines;
    std::string refusal;
  };
  const Case cases[] = {
      {{Line(), cut}, "Line 3: The line has 65 ';' instead of 66: " + cut},
      {{Line(), "", Line()},
       "Line 3: The line is empty; an import line has 67 fields separated by ';'"},
  };
  int impId = 0;
  for (const Case& c : cases) {
    ScratchFile file(Header() + "\n" + c.lines[0] + "\n" + c.lines[1] + "\n" +
                     (c.lines.size() > 2 ? c.lines[2] + "\n" : ""));
    const auto [run, refusal] = ImportWithRefusal(file.Path());
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.saved, 0);
    EXPECT_EQ(refusal, c.refusal);
    EXPECT_NE(Log().find(c.refusal.substr(0, 8) + "Format Error: " + c.refusal.substr(8)),
              std::string::npos)
        << Log();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD\""), 0);
    EXPECT_EQ(Text("SELECT U_Status || '/' || U_NumProc || '/' || U_NumSave FROM \"@KX_CMDIM\" "
                   "WHERE U_ImpID = " +
                   std::to_string(++impId)),
              "2/0/0");
  }
}

// A run that imports nothing says why and is recorded: a file of its header alone, an empty
// file, a file whose every line is refused.
TEST_F(MasterDataTransferTest, RunWithNothingImportedIsRecordedWithItsReason) {
  struct Case {
    const char* name;
    std::string bytes;
    int processed;
    std::string refusal;
  };
  const Case cases[] = {
      {"header alone", Header() + "\r\n", 0, ""},
      {"empty file", "", 0, ""},
      {"every line refused",
       Header() + "\n" + Line({{1, "NOPE"}}) + "\n" + Line({{0, "Z-0002"}, {4, "2025-13-01"}}) +
           "\n",
       2, "Line 2: the asset class NOPE does not exist"},
  };
  int impId = 0;
  for (const Case& c : cases) {
    ScratchFile file(c.bytes);
    const auto [run, refusal] = ImportWithRefusal(file.Path());
    EXPECT_EQ(run.result, S_OK) << c.name;
    EXPECT_EQ(run.processed, c.processed) << c.name;
    EXPECT_EQ(refusal, c.refusal) << c.name;
    EXPECT_EQ(Text("SELECT U_Status || '/' || U_NumProc || '/' || U_NumSave FROM \"@KX_CMDIM\" "
                   "WHERE U_ImpID = " +
                   std::to_string(++impId)),
              "2/" + std::to_string(c.processed) + "/0")
        << c.name;
  }
  EXPECT_NE(Log().find("Line 3: Data Conversion Error: Invalid capitalization date (field index "
                       "4): '2025-13-01' is no calendar date"),
            std::string::npos)
      << Log();
}

// An inventory number that an asset of the company has, or an earlier line of the file, refuses
// the line with the line and the asset: a second import of the same file imports nothing.
TEST_F(MasterDataTransferTest, InventoryNumberTakenAlreadyRefusesTheLine) {
  const std::vector<std::string> lines = {Line(), Line({{2, "Press again"}}), Line({{0, "Z-0002"}}),
                                          Line({{0, ""}}), Line({{0, ""}, {2, "No number"}})};
  const import_test::ImportRun first = Import(lines);
  ASSERT_EQ(first.result, S_OK) << Log();
  EXPECT_EQ(first.saved, 4);
  EXPECT_NE(Log().find("Line 3: Duplicate Inventory Number: the inventory number Z-0001 is in "
                       "line 2 of the file already (asset 100001)"),
            std::string::npos)
      << Log();
  const import_test::ImportRun second = Import({Line({{0, "Z-0002"}, {2, "Other"}})});
  EXPECT_EQ(second.saved, 0);
  EXPECT_NE(Log().find("Line 2: Duplicate Inventory Number: the inventory number Z-0002 exists "
                       "already: asset 100002"),
            std::string::npos)
      << Log();
  EXPECT_EQ(Text("SELECT group_concat(U_InvNum || ':' || U_Desc, '|') FROM (SELECT * FROM "
                 "\"@KX_OAMD\" ORDER BY U_AsstNum)"),
            "Z-0001:Press|Z-0002:Press|:Press|:No number");
}

// The file's numbers are remembered past the first dozens, also those of lines refused after
// the check: a later line with such a number names the earlier line, with the asset only when
// that line was saved.
TEST_F(MasterDataTransferTest, EarlierLinesNumbersCountWhetherTheirAssetWasSavedOrNot) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 40; ++i) lines.push_back(Line({{0, "N-" + std::to_string(i)}}));
  lines.push_back(Line({{0, "BAD"}, {1, "NOCLASS"}}));
  lines.push_back(Line({{0, "N-1"}}));
  lines.push_back(Line({{0, "BAD"}}));
  lines.push_back(Line({{0, "N-40"}}));
  lines.push_back(Line({{0, "N-41"}}));
  lines.push_back(Line({{0, "BAD"}}));
  const import_test::ImportRun run = Import(lines);
  ASSERT_EQ(run.result, S_OK) << Log();
  EXPECT_EQ(run.saved, 41);
  for (const char* refusal :
       {"Line 43: Duplicate Inventory Number: the inventory number N-1 is in line 2 of the file "
        "already (asset 100001)",
        "Line 44: Duplicate Inventory Number: the inventory number BAD is in line 42 of the file "
        "already\n",
        "Line 45: Duplicate Inventory Number: the inventory number N-40 is in line 41 of the file "
        "already (asset 100040)",
        "Line 47: Duplicate Inventory Number: the inventory number BAD is in line 42 of the file "
        "already\n"})
    EXPECT_NE(Log().find(refusal), std::string::npos) << refusal << "\n" << Log();
}

// The file's numbers compare as the register's do: trailing blanks do not count, whether the
// earlier line was saved or refused and whichever of the two carries the blanks.
TEST_F(MasterDataTransferTest, FileNumbersThatDifferByTrailingBlanksAreOne) {
  const import_test::ImportRun run =
      Import({Line({{0, "DUP"}}), Line({{0, "DUP "}}), Line({{0, "TWO  "}}), Line({{0, "TWO"}}),
              Line({{0, "BAD"}, {1, "NOCLASS"}}), Line({{0, "BAD "}}), Line({{0, "D UP"}})});
  ASSERT_EQ(run.result, S_OK) << Log();
  EXPECT_EQ(run.saved, 3);
  for (const char* refusal :
       {"Line 3: Duplicate Inventory Number: the inventory number DUP  is in line 2 of the file "
        "already (asset 100001)",
        "Line 5: Duplicate Inventory Number: the inventory number TWO is in line 4 of the file "
        "already (asset 100002)",
        "Line 7: Duplicate Inventory Number: the inventory number BAD  is in line 6 of the file "
        "already\n"})
    EXPECT_NE(Log().find(refusal), std::string::npos) << refusal << "\n" << Log();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD\" WHERE rtrim(U_InvNum) = 'DUP'"), 1);
}

// The duplicate check runs once per line: it finds the inventory number by its index and never
// reads every asset (an import would grow with the square of the register).
TEST_F(MasterDataTransferTest, TheInventoryNumberIsLookedUpByItsIndex) {
  const std::string sql = KXAssetOfInventoryNumberStatement(3, "Z-0001");
  sqlite3_stmt* plan = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(company_->Connection(), ("EXPLAIN QUERY PLAN " + sql).c_str(), -1,
                               &plan, nullptr),
            SQLITE_OK)
      << sql;
  std::string details;
  while (sqlite3_step(plan) == SQLITE_ROW) {
    details += reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
    details += "\n";
  }
  sqlite3_finalize(plan);
  EXPECT_NE(details.find("USING INDEX"), std::string::npos) << details;
  EXPECT_EQ(details.find("SCAN @KX_OAMD"), std::string::npos) << details;
}

// A UTF-8 file is stored as it reads, with its mark or without; one marked as UTF-8 whose text
// is no UTF-8 is refused naming the line and the encoding.
TEST_F(MasterDataTransferTest, Utf8FilesAreReadAsUtf8) {
  const std::string chair = "B\xC3\xBCrostuhl";
  const std::string text = Header() + "\n" + Line({{2, chair}}) + "\n";
  int saved = 0;
  for (const std::string& bytes : {"\xEF\xBB\xBF" + text, text}) {
    ScratchFile file(bytes);
    ImportWithRefusal(file.Path());
    Exec("UPDATE \"@KX_OAMD\" SET U_InvNum = 'imported " + std::to_string(++saved) + "'");
  }
  EXPECT_EQ(Text("SELECT group_concat(U_Desc, '|') FROM \"@KX_OAMD\""), chair + "|" + chair);
  ScratchFile marked("\xEF\xBB\xBF" + Header() + "\n" + Line({{2, "B\xFCrostuhl"}}) + "\n");
  const auto [run, refusal] = ImportWithRefusal(marked.Path());
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(refusal, "Line 2 holds bytes that are no UTF-8 text (the file is read as UTF-8)");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD\""), 2);
}

// Per line the import reads nothing: the company's inventory numbers (few here), its class,
// its number range and the depreciation areas are read once per job, and the asset it has just
// added has no year rows, line items, stored plan or master row to read (back) or delete.
TEST_F(MasterDataTransferTest, ALineReadsNothing) {
  const auto readsOf = [&](const std::vector<std::string>& numbers) {
    std::vector<std::string> lines;
    for (const std::string& number : numbers) lines.push_back(Line({{0, number}}));
    const test_support::StatementTrace traced(company_->Connection());
    const import_test::ImportRun run = Import(lines);
    EXPECT_EQ(run.saved, static_cast<int>(numbers.size())) << Log();
    std::map<std::string, int> reads = TableReads(traced);
    for (const std::string& text : traced.Texts())
      if (text.rfind("DELETE", 0) == 0) ++reads["DELETE"];
    return reads;
  };
  std::map<std::string, int> one = readsOf({"Z-0001"});
  std::map<std::string, int> four = readsOf({"Z-0002", "Z-0003", "Z-0004", "Z-0005"});
  const std::map<std::string, int> perLine = {
      {"@KX_CNUM", 0}, {"@KX_OAMD", 0},  {"@KX_OAMD2", 0}, {"@KX_OAMD3", 0}, {"@KX_ODOC3", 0},
      {"@KX_ODPV", 0}, {"@KX_ODPVN", 0}, {"@KX_CDPA", 0},  {"OITM", 0},      {"DELETE", 0}};
  for (const auto& [table, reads] : perLine)
    EXPECT_EQ(four[table] - one[table], 3 * reads) << table;
}

// The company's inventory numbers are read at once when they are no more than the bound: a
// number none of them has needs no look-up; trailing blanks do not count (as in the column),
// blank numbers are passed over. With more numbers than the bound any number may be an asset's.
TEST_F(MasterDataTransferTest, StoredNumbersAreReadAtOnceWhenFewInEveryDialect) {
  ASSERT_EQ(Import({Line({{0, "S-1"}}), Line({{0, "S-2"}}), Line({{0, ""}})}).saved, 3) << Log();
  Exec("UPDATE \"@KX_OAMD\" SET U_InvNum = 'S-2  ' WHERE U_InvNum = 'S-2'");
  for (const int type : {2, 3, 5, QELtvbsCOM::kDefaultServerType}) {
    SCOPED_TRACE(type);
    company_->SetDbServerType(type);
    KXStoredInventoryNumbers few;
    few.Read(company_, 2);
    KXStoredInventoryNumbers many;
    many.Read(company_, 1);
    company_->SetDbServerType(QELtvbsCOM::kDefaultServerType);
    for (const auto& [number, held] : std::vector<std::pair<std::string, bool>>{
             {"S-1", true}, {"S-2", true}, {"S-2 ", true}, {"S-3", false}, {"s-1", false}}) {
      EXPECT_EQ(few.MayHold(number), held) << number;
      EXPECT_TRUE(many.MayHold(number)) << number;
    }
  }
}

// A year row stored under the number the range gives next (left over by an earlier fault)
// refuses the line: the new asset's rows are added, never taken over, and nothing of the line
// stays.
TEST_F(MasterDataTransferTest, AYearRowStoredUnderTheNewNumberRefusesTheLine) {
  Exec(
      "INSERT INTO \"@KX_OAMD2\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, U_UseLife) "
      "VALUES ('900', '900', '100001', '2025', 100, 99)");

  const import_test::ImportRun run = Import({Line()});

  EXPECT_EQ(run.saved, 0);
  EXPECT_NE(Log().find("Line 2: Data Saving Error: the asset cannot be saved"), std::string::npos)
      << Log();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD\""), 0);
  EXPECT_EQ(Text("SELECT group_concat(U_DprArID || ':' || U_UseLife, ',') FROM \"@KX_OAMD2\""),
            "100:99");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD3\""), 0);
  EXPECT_EQ(Text("SELECT U_Next FROM \"@KX_CNUM\" WHERE U_Key = 1 AND U_ID = 10"), "100001");
}

// A class whose number range gives its last number refuses the lines after it naming the
// range; the lines before it are saved.
TEST_F(MasterDataTransferTest, ALineOfAClassWhoseRangeIsUsedUpNamesTheRange) {
  Exec("UPDATE \"@KX_CNUM\" SET U_Last = U_Next + 1 WHERE U_Key = 1 AND U_ID = 10");
  const std::string name = Text("SELECT U_Name FROM \"@KX_CNUM\" WHERE U_Key = 1 AND U_ID = 10");

  const import_test::ImportRun run = Import({Line(), Line({{0, "Z-0002"}})});

  EXPECT_EQ(run.saved, 1);
  EXPECT_NE(
      Log().find("Line 3: Data Saving Error: the asset cannot be saved: the number range 10 (" +
                 name + ") of the asset class Z is used up"),
      std::string::npos)
      << Log();
  EXPECT_EQ(Text("SELECT group_concat(U_InvNum, ',') FROM \"@KX_OAMD\""), "Z-0001");
  // The number taken is stored with the range, marked in use.
  EXPECT_EQ(Text("SELECT (U_Next = U_Last) || U_ReadOnly FROM \"@KX_CNUM\" WHERE U_Key = 1 AND "
                 "U_ID = 10"),
            "1Y");
}

}  // namespace
