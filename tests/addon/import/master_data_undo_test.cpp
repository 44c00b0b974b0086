// The undo of an import, and imports whose writes the database refuses: an asset refused in the
// middle of a run, a run whose log cannot be written.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "addon/import/import_fixture.h"
#include "addon/import/md_transfer_log.h"
#include "common/statement_trace.h"
#include "host/data/company.h"

namespace {

using import_test::ImportCompanyTest;
using import_test::Line;

class MasterDataUndoTest : public ImportCompanyTest {
 protected:
  std::vector<std::string> ThreeLines() {
    return {Line(), Line({{0, "Z-0002"}}), Line({{0, "Z-0003"}})};
  }
  // More lines than the log writes together while the run goes on.
  std::vector<std::string> ManyLines() {
    std::vector<std::string> lines;
    for (int i = 1; i <= 300; ++i) lines.push_back(Line({{0, "M-" + std::to_string(i)}}));
    return lines;
  }
  // The counts of the asset, plan, log and number-range tables, as one text.
  std::string State() {
    std::string state;
    for (const char* table :
         {"@KX_OAMD", "@KX_OAMD2", "@KX_OAMD3", "@KX_ODPV", "@KX_ODPVN", "@KX_CMDIM", "@KX_MDIM2"})
      state += Text(std::string("SELECT COUNT(*) FROM \"") + table + "\"") + ",";
    return state + Text("SELECT group_concat(U_Next, ',') FROM \"@KX_CNUM\"");
  }
};

TEST_F(MasterDataUndoTest, UndoRemovesAssetsAndLogAndFreesTheNumber) {
  ASSERT_EQ(Import(ThreeLines()).saved, 3) << Log();
  const import_test::ImportRun undo = Undo(1);
  EXPECT_EQ(undo.result, S_OK) << Log();
  EXPECT_EQ(undo.removed, 3);
  EXPECT_EQ(undo.logged, 3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD\""), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_CMDIM\""), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_MDIM2\""), 0);
  ASSERT_EQ(Import({Line()}).result, S_OK);
  EXPECT_EQ(Text("SELECT U_ImpID FROM \"@KX_CMDIM\""), "1") << "the number is given out again";
}

// The undo reads the run's log rows only a batch of asset numbers at a time: their removal at
// the end reads none of them, however many assets the run has.
TEST_F(MasterDataUndoTest, UndoReadsNoWholeRowOfTheRunsLog) {
  ASSERT_EQ(Import(ManyLines()).saved, 300) << Log();
  const test_support::StatementTrace traced(company_->Connection());
  ASSERT_EQ(Undo(1).result, S_OK) << Log();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_MDIM2\""), 0);
  for (const std::string& text : traced.Texts())
    EXPECT_EQ(text.find("\"A\".* FROM \"@KX_MDIM2\""), std::string::npos) << text;
}

// The undo's refusal names the first asset posted and the first run that posted it, read in
// every server type's form of the statement.
TEST_F(MasterDataUndoTest, PostingsFoundNameTheAssetAndTheFirstPostingRun) {
  ASSERT_EQ(Import(ThreeLines()).saved, 3) << Log();
  Exec(
      "INSERT INTO \"@KX_ODRN2\" (Code, Name, U_RunID, U_AcctDetn, U_GLDocNum) VALUES "
      "('R5', 'R5', 5, 1, ''), ('R7', 'R7', 7, 1, '18'), ('R9', 'R9', 9, 1, '19')");
  Exec(
      "INSERT INTO \"@KX_ODRN3\" (Code, Name, U_RunID, U_AcctDetn, U_AsstNum) VALUES "
      "('R5', 'R5', 5, 1, '100002'), ('R9', 'R9', 9, 1, '100002'), ('R7', 'R7', 7, 1, "
      "'100002')");
  for (const int type : {2, 3, 5, QELtvbsCOM::kDefaultServerType}) {
    company_->SetDbServerType(type);
    CKXMDTransferLog log(company_, application_);
    ASSERT_EQ(log.Goto(1), S_OK);
    const std::optional<KXImportPosting> posting = log.FindPosting();
    ASSERT_TRUE(posting) << type;
    EXPECT_EQ(posting->asset, "100002") << type;
    EXPECT_EQ(posting->run, 7) << type;
  }
}

TEST_F(MasterDataUndoTest, UndoStopsAtAnAssetWithAnUncancelledLineItemUntilItIsCancelled) {
  ASSERT_EQ(Import(ThreeLines()).saved, 3) << Log();
  Exec(
      "INSERT INTO \"@KX_ODOC3\" (Code, Name, U_DocNum, U_PosNum, U_DprArID, U_Canceled, "
      "U_Account, U_FisYear, U_TrnsID, U_PostDate, U_APC) VALUES ('L1', 'L1', '100000001', 1, "
      "100, 'N', '100003', '2025', '110', '20250301', 100)");

  const import_test::ImportRun stopped = Undo(1);
  EXPECT_EQ(stopped.result, E_ABORT);
  EXPECT_EQ(stopped.removed, 2);
  EXPECT_EQ(boxes_, std::vector<std::string>{
                        "Removing Diriz Izovor data is not possible, because postings exist"});
  EXPECT_EQ(Text("SELECT group_concat(U_AsstNum, ',') FROM \"@KX_OAMD\""), "100003");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_MDIM2\""), 3) << "the log stays";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_CMDIM\""), 1);

  Exec("UPDATE \"@KX_ODOC3\" SET U_Canceled = 'Y'");
  const import_test::ImportRun completed = Undo(1);
  EXPECT_EQ(completed.result, S_OK) << Log();
  EXPECT_EQ(completed.removed, 1);
  EXPECT_EQ(completed.logged, 3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD\""), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_CMDIM\""), 0);
  EXPECT_EQ(Undo(1).result, E_FAIL) << "a run that no longer exists";
}

// The undo's statements in every server type's form: it removes the run's assets before the
// first one posted, keeps those of other runs, and finishes once the posting is cancelled.
TEST_F(MasterDataUndoTest, UndoInEveryDialectStopsAtThePostedAssetAndSparesOtherRuns) {
  ASSERT_EQ(Import({Line({{0, "OTHER"}})}).saved, 1) << Log();
  const int run = 2;  // each type's run, its number given out again after its undo
  for (const int type : {2, 3, 5, QELtvbsCOM::kDefaultServerType}) {
    SCOPED_TRACE(type);
    const std::string prefix = "T" + std::to_string(type) + "-";
    company_->SetDbServerType(QELtvbsCOM::kDefaultServerType);
    ASSERT_EQ(
        Import({Line({{0, prefix + "1"}}), Line({{0, prefix + "2"}}), Line({{0, prefix + "3"}})})
            .saved,
        3)
        << Log();
    const std::string posted =
        Text("SELECT U_AsstNum FROM \"@KX_OAMD\" WHERE U_InvNum = '" + prefix + "2'");
    Exec(
        "INSERT INTO \"@KX_ODOC3\" (Code, Name, U_DocNum, U_PosNum, U_DprArID, U_Canceled, "
        "U_Account, U_FisYear, U_TrnsID, U_PostDate, U_APC) VALUES ('L" +
        std::to_string(type) + "', 'L', 'D" + std::to_string(type) + "', 1, 100, 'N', '" + posted +
        "', '2025', '110', '20250301', 100)");
    company_->SetDbServerType(type);
    const import_test::ImportRun stopped = Undo(run);
    EXPECT_EQ(stopped.result, E_ABORT) << Log();
    EXPECT_EQ(stopped.removed, 1);
    EXPECT_EQ(stopped.logged, 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD\" WHERE U_InvNum LIKE '" + prefix + "%'"), 2);
    Exec("UPDATE \"@KX_ODOC3\" SET U_Canceled = 'Y'");
    const import_test::ImportRun completed = Undo(run);
    EXPECT_EQ(completed.result, S_OK) << Log();
    EXPECT_EQ(completed.removed, 2);
    for (const char* table : {"@KX_OAMD", "@KX_OAMD2", "@KX_OAMD3", "@KX_ODPV", "@KX_ODPVN"}) {
      EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM \"") + table +
                      "\" WHERE U_AsstNum NOT IN (SELECT U_AsstNum FROM \"@KX_MDIM2\" WHERE "
                      "U_ImpID = 1)"),
                0)
          << table;
      EXPECT_GT(Count(std::string("SELECT COUNT(*) FROM \"") + table + "\""), 0)
          << table << ": the other run's asset stays";
    }
  }
}

TEST_F(MasterDataUndoTest, RefusedAssetLeavesTheOthersStoredAndOnlyItselfLogged) {
  Exec(
      "CREATE TRIGGER refuse_third BEFORE INSERT ON \"@KX_OAMD3\" WHEN (SELECT U_InvNum FROM "
      "\"@KX_OAMD\" WHERE U_AsstNum = NEW.U_AsstNum) = 'Z-0003' BEGIN SELECT RAISE(ABORT, "
      "'refused'); END");
  std::vector<std::string> lines = ThreeLines();
  lines.push_back(Line({{0, "Z-0004"}}));
  const import_test::ImportRun run = Import(lines);
  ASSERT_EQ(run.result, S_OK) << Log();
  EXPECT_EQ(run.saved, 3);
  EXPECT_EQ(Text("SELECT group_concat(U_InvNum, ',') FROM (SELECT * FROM \"@KX_OAMD\" ORDER BY "
                 "U_AsstNum)"),
            "Z-0001,Z-0002,Z-0004");
  EXPECT_EQ(Text("SELECT group_concat(U_InvNum, ',') FROM \"@KX_MDIM2\""), "Z-0001,Z-0002,Z-0004");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD2\" WHERE U_AsstNum NOT IN (SELECT U_AsstNum "
                  "FROM \"@KX_OAMD\")"),
            0);
  EXPECT_EQ(Text("SELECT U_Status || '/' || U_NumProc || '/' || U_NumSave FROM \"@KX_CMDIM\""),
            "2/4/3");
  const std::string log = Log();
  EXPECT_NE(log.find("Line 4: Data Saving Error: the asset cannot be saved"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("Line 5: Data Saving Error"), std::string::npos) << log;
}

TEST_F(MasterDataUndoTest, AssetWhosePlanCannotBeStoredStaysLoggedForTheUndo) {
  Exec(
      "CREATE TRIGGER refuse_plan BEFORE INSERT ON \"@KX_ODPVN\" WHEN NEW.U_AsstNum = '100002' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const std::vector<std::string> lines = ThreeLines();
  const import_test::ImportRun run = Import(lines);
  ASSERT_EQ(run.result, S_OK) << Log();
  EXPECT_EQ(run.saved, 3);
  EXPECT_EQ(Text("SELECT U_Status || '/' || U_NumProc || '/' || U_NumSave FROM \"@KX_CMDIM\""),
            "2/3/3");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_MDIM2\""), 3);
  EXPECT_NE(Log().find("Line 3: Data Saving Error: the depreciation plan of asset 100002 cannot "
                       "be stored"),
            std::string::npos)
      << Log();
  const import_test::ImportRun undo = Undo(1);
  EXPECT_EQ(undo.result, S_OK) << Log();
  EXPECT_EQ(undo.removed, 3);
}

TEST_F(MasterDataUndoTest, ALongRunLogsEveryAssetAlsoWhenADetailWriteFailsOnTheWay) {
  // The log's rows are refused until 280 assets exist: those written on the way wait for the end.
  Exec(
      "CREATE TRIGGER refuse_early_details BEFORE INSERT ON \"@KX_MDIM2\" WHEN (SELECT COUNT(*) "
      "FROM \"@KX_OAMD\") < 280 BEGIN SELECT RAISE(ABORT, 'refused'); END");
  const import_test::ImportRun run = Import(ManyLines());
  ASSERT_EQ(run.result, S_OK) << Log();
  EXPECT_EQ(run.saved, 300);
  EXPECT_EQ(Count("SELECT COUNT(DISTINCT U_AsstNum) FROM \"@KX_MDIM2\" WHERE U_AsstNum IN "
                  "(SELECT U_AsstNum FROM \"@KX_OAMD\")"),
            300);
  EXPECT_EQ(Text("SELECT U_Status || '/' || U_NumProc || '/' || U_NumSave FROM \"@KX_CMDIM\""),
            "1/300/300");
  Exec("DROP TRIGGER refuse_early_details");
  const import_test::ImportRun undo = Undo(1);
  EXPECT_EQ(undo.result, S_OK) << Log();
  EXPECT_EQ(undo.removed, 300);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD\""), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_MDIM2\""), 0);
}

TEST_F(MasterDataUndoTest, RunWhoseLogCannotBeWrittenLeavesTheDatabaseAsBefore) {
  ASSERT_EQ(Import({Line({{0, "EARLIER"}})}).saved, 1) << Log();
  const std::string before = State();
  Exec(
      "CREATE TRIGGER refuse_log BEFORE INSERT ON \"@KX_CMDIM\" BEGIN SELECT RAISE(ABORT, "
      "'refused'); END");
  for (const std::vector<std::string>& lines : {ThreeLines(), ManyLines()}) {
    const import_test::ImportRun run = Import(lines);
    EXPECT_LT(run.result, 0);
    EXPECT_EQ(run.saved, static_cast<int>(lines.size()))
        << "the assets were added before the log failed";
    EXPECT_EQ(State(), before);
    EXPECT_EQ(Text("SELECT group_concat(U_InvNum, ',') FROM \"@KX_MDIM2\""), "EARLIER");
    EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");
  }
}

}  // namespace
