// The undo of an import, and imports whose writes the database refuses: an asset refused in the
// middle of a run, a run whose log cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "addon/base/transaction_frame.h"
#include "addon/documents/acquisition.h"
#include "addon/documents/recording_document_services.h"
#include "addon/import/import_fixture.h"
#include "addon/import/md_transfer_log.h"
#include "common/statement_trace.h"
#include "host/data/company.h"
#include "host/data/recordset.h"
#include "host/data/transactions.h"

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
    for (const char* table : {"@KX_OAMD", "@KX_OAMD2", "@KX_OAMD3", "@KX_ODPV", "@KX_ODPVN",
                              "@KX_CMDIM", "@KX_MDIM2", "@KX_MDIM3"})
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

// An asset of the import with an uncancelled line item refuses the whole undo, wherever it
// stands among the import's assets, naming the asset and the document; nothing is removed, and
// once the document is cancelled the undo removes the whole import.
TEST_F(MasterDataUndoTest, AnAssetWithAnUncancelledLineItemRefusesTheWholeUndoUntilCancelled) {
  ASSERT_EQ(Import(ThreeLines()).saved, 3) << Log();
  Exec(
      "INSERT INTO \"@KX_ODOC3\" (Code, Name, U_DocNum, U_PosNum, U_DprArID, U_Canceled, "
      "U_Account, U_FisYear, U_TrnsID, U_PostDate, U_APC) VALUES ('L1', 'L1', '100000001', 1, "
      "100, 'N', '100003', '2025', '110', '20250301', 100)");
  const std::string before = State();

  const import_test::ImportRun stopped = Undo(1);
  EXPECT_EQ(stopped.result, E_ABORT);
  EXPECT_EQ(stopped.removed, 0);
  EXPECT_EQ(boxes_, std::vector<std::string>{
                        "Document 100000001 has posted asset 100003 of import 1; the import "
                        "cannot be undone, and nothing was removed"});
  EXPECT_EQ(State(), before) << "every asset, its plan and the log stay";

  Exec("UPDATE \"@KX_ODOC3\" SET U_Canceled = 'Y'");
  const import_test::ImportRun completed = Undo(1);
  EXPECT_EQ(completed.result, S_OK) << Log();
  EXPECT_EQ(completed.removed, 3);
  EXPECT_EQ(completed.logged, 3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD\""), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_CMDIM\""), 0);
  EXPECT_EQ(Undo(1).result, E_FAIL) << "a run that no longer exists";
}

// The undo's statements in every server type's form: a posted asset keeps the run's assets,
// those of other runs are spared, and the undo finishes once the posting is cancelled.
TEST_F(MasterDataUndoTest, UndoInEveryDialectIsRefusedByThePostedAssetAndSparesOtherRuns) {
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
    EXPECT_EQ(stopped.removed, 0);
    EXPECT_EQ(stopped.logged, 3);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back(), "Document D" + std::to_string(type) + " has posted asset " + posted +
                                 " of import 2; the import cannot be undone, and nothing was "
                                 "removed");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD\" WHERE U_InvNum LIKE '" + prefix + "%'"), 3);
    Exec("UPDATE \"@KX_ODOC3\" SET U_Canceled = 'Y'");
    const import_test::ImportRun completed = Undo(run);
    EXPECT_EQ(completed.result, S_OK) << Log();
    EXPECT_EQ(completed.removed, 3);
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
  // The run's log keeps the refused line with its reason, and its undo removes it with the run.
  EXPECT_EQ(Text("SELECT U_ImpID || '/' || U_LineNum || '/' || substr(U_Reason, 1, 25) FROM "
                 "\"@KX_MDIM3\""),
            "1/4/the asset cannot be saved");
  ASSERT_EQ(Undo(1).result, S_OK) << Log();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_MDIM3\""), 0);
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

// Another user writes to the run's assets while their undo runs: seven assets removed three at
// a time, the other user's write committed on a connection of its own just before the
// transaction of one batch starts.
class MasterDataUndoRaceTest : public MasterDataUndoTest {
 protected:
  static constexpr int kAssets = 7;
  static constexpr long kBatch = 3;

  void SetUp() override {
    MasterDataUndoTest::SetUp();
    Exec(
        "INSERT INTO \"@KX_CDTN\" (Code, Name, U_AcctDetn, U_Desc, U_AcBalanc, U_AcClrAcq, "
        "U_AcClrDsc) VALUES ('00000000', '00000000', '1', 'Presses', '0210', '1590', '0480')");
    std::vector<std::string> lines;
    for (int i = 1; i <= kAssets; ++i) lines.push_back(Line({{0, "R-" + std::to_string(i)}}));
    ASSERT_EQ(Import(lines).saved, kAssets) << Log();
    assets_ = Column("SELECT U_AsstNum FROM \"@KX_OAMD\" ORDER BY U_AsstNum");
    ASSERT_EQ(assets_.size(), static_cast<std::size_t>(kAssets));
    // Out of the transfer: documents post journal entries.
    Exec("UPDATE \"@KX_SMOD\" SET U_SysMode = 1");
    Persistence::CDBRecordCache::ClearAllCaches();
    other_ = QELtvbsCOM::ICompany::Open(company_->Path(), "other");
    services_->engine = true;
  }

  void TearDown() override {
    KXSetBeforeTransactionStartForTesting(nullptr);
    other_.reset();
    MasterDataUndoTest::TearDown();
  }

  std::vector<std::string> Column(const std::string& sql) {
    const auto recordset =
        company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
    recordset->DoQuery(sql);
    std::vector<std::string> values;
    for (; !recordset->EoF(); recordset->MoveNext())
      values.push_back(recordset->FieldValue(0).ToString());
    return values;
  }

  // The other user's acquisition of the asset (from 1), typed and not yet posted.
  std::unique_ptr<CKXAcquisition> Acquisition(int asset) {
    auto document = std::make_unique<CKXAcquisition>(application_, other_);
    document->SetServices(services_);
    EXPECT_EQ(document->SetDocumentDate(CNQDateTime(2025, 3, 15).GetOleDate()), S_OK) << Log();
    document->LoadVendor("V1000");
    CKXDocument_Lines& lines = *document->GetLines();
    EXPECT_EQ(lines.SetCode(assets_[asset - 1]), S_OK) << Log();
    lines.SetPrice(CNQCurrency(500), true);
    lines.SetQuantity(1);
    lines.Add();
    return document;
  }

  // The undo of the run on the company (the test's own unless given); `meanwhile` runs just
  // before the transaction of batch `batch` (from 1) starts.
  import_test::ImportRun UndoWith(int batch, std::function<void()> meanwhile,
                                  std::shared_ptr<QELtvbsCOM::ICompany> company = nullptr) {
    KXImportJobChoice choice;
    choice.import = false;
    choice.undoImportId = 1;
    int shown = 0;
    KXImportProgress progress;
    // Shown once when the undo starts and once after each batch.
    progress.show = [&](const std::string&, int) {
      if (++shown == batch && meanwhile) KXSetBeforeTransactionStartForTesting(meanwhile);
    };
    CKXMasterDataTransfer engine(company ? company : company_, application_, choice, progress);
    engine.setUndoBatch(kBatch);
    import_test::ImportRun run;
    run.result = engine.startUndo();
    run.removed = engine.getRemovedCount();
    KXSetBeforeTransactionStartForTesting(nullptr);
    Persistence::CDBRecordCache::ClearAllCaches();
    return run;
  }

  // The assets of the run still stored, from 1.
  std::vector<int> Stored() {
    std::vector<int> stored;
    const std::vector<std::string> left = Column("SELECT U_AsstNum FROM \"@KX_OAMD\"");
    for (int i = 1; i <= kAssets; ++i)
      if (std::find(left.begin(), left.end(), assets_[i - 1]) != left.end()) stored.push_back(i);
    return stored;
  }

  std::vector<std::string> assets_;
  std::shared_ptr<QELtvbsCOM::ICompany> other_;
  std::shared_ptr<document_test::RecordingServices> services_ =
      std::make_shared<document_test::RecordingServices>();
};

const char* const kPostingsPrevent =
    "Removing Diriz Izovor data is not possible, because postings exist";

struct RaceCase {
  const char* name;
  int batch;   // before whose transaction the other user posts
  int asset;   // the asset posted, from 1
  bool byRun;  // posted by a depreciation run, else by an acquisition
};

void PrintTo(const RaceCase& c, std::ostream* out) { *out << c.name; }

class UndoAgainstAPosting : public MasterDataUndoRaceTest,
                            public ::testing::WithParamInterface<RaceCase> {};

// The undo removes the assets before the one posted meanwhile and stops there; one posted
// before the first batch is found with the others before anything is removed and keeps them
// all, named in the refusal: the document, its line items and its journal entry keep their
// asset, and the register holds every asset the ledger names.
TEST_P(UndoAgainstAPosting, StopsBeforeTheAssetPostedMeanwhile) {
  const RaceCase& c = GetParam();
  std::unique_ptr<CKXAcquisition> document = c.byRun ? nullptr : Acquisition(c.asset);
  HRESULT posted = E_FAIL;
  const import_test::ImportRun undo = UndoWith(c.batch, [&] {
    if (document) {
      posted = document->Add();
      return;
    }
    // The rows a run's posting leaves: its posting header with the journal entry, its asset.
    const auto recordset =
        other_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
    recordset->DoQuery(
        "INSERT INTO \"@KX_ODRN2\" (Code, Name, U_RunID, U_AcctDetn, U_GLDocNum) VALUES ('R1', "
        "'R1', 1, 1, '77')");
    recordset->DoQuery(
        "INSERT INTO \"@KX_ODRN3\" (Code, Name, U_RunID, U_AcctDetn, U_AsstNum) VALUES ('R1', "
        "'R1', 1, 1, '" +
        assets_[c.asset - 1] + "')");
    posted = S_OK;
  });
  ASSERT_EQ(posted, S_OK) << Log();
  EXPECT_EQ(undo.result, E_ABORT) << Log();
  const bool beforeAll = c.batch == 1;
  EXPECT_EQ(undo.removed, beforeAll ? 0 : c.asset - 1);
  const std::string refusal =
      beforeAll
          ? "Document " + document->GetDocNum() + " has posted asset " + assets_[c.asset - 1] +
                " of import 1; the import cannot be undone, and nothing was removed"
          : kPostingsPrevent;
  EXPECT_EQ(boxes_, std::vector<std::string>{refusal});
  std::vector<int> left;
  for (int i = beforeAll ? 1 : c.asset; i <= kAssets; ++i) left.push_back(i);
  EXPECT_EQ(Stored(), left);
  for (const char* table : {"@KX_OAMD3", "@KX_ODPV", "@KX_ODPVN"})
    EXPECT_GT(Count(std::string("SELECT COUNT(*) FROM \"") + table + "\" WHERE U_AsstNum = '" +
                    assets_[c.asset - 1] + "'"),
              0)
        << table << ": the posted asset keeps its rows";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC3\" WHERE U_Account NOT IN (SELECT U_AsstNum "
                  "FROM \"@KX_OAMD\")"),
            0);
  if (document) {
    EXPECT_EQ(Count("SELECT COUNT(*) FROM OJDT WHERE TransId = " + document->GetGLDocNum()), 1);
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_MDIM2\""), kAssets) << "the log stays";
}

INSTANTIATE_TEST_SUITE_P(Batches, UndoAgainstAPosting,
                         ::testing::Values(RaceCase{"FirstOfTheFirstBatch", 1, 1, false},
                                           RaceCase{"LastOfTheFirstBatch", 1, 3, false},
                                           RaceCase{"OfTheLastBatchBeforeTheFirst", 1, 7, false},
                                           RaceCase{"FirstOfALaterBatch", 2, 4, false},
                                           RaceCase{"InsideALaterBatch", 2, 5, false},
                                           RaceCase{"OfTheLastBatchBeforeIt", 3, 7, false},
                                           RaceCase{"ByARunBeforeALaterBatch", 2, 6, true}),
                         [](const ::testing::TestParamInfo<RaceCase>& info) {
                           return std::string(info.param.name);
                         });

// A document cancelled after the undo started, before its first batch decides, no longer holds
// its asset: the undo removes the whole run.
TEST_F(MasterDataUndoRaceTest, ADocumentCancelledMeanwhileLetsItsAssetGo) {
  std::unique_ptr<CKXAcquisition> document = Acquisition(5);
  ASSERT_EQ(document->Add(), S_OK) << Log();
  HRESULT cancelled = E_FAIL;
  const import_test::ImportRun undo = UndoWith(1, [&] { cancelled = document->Cancel(true); });
  ASSERT_EQ(cancelled, S_OK) << Log();
  EXPECT_EQ(undo.result, S_OK) << Log();
  EXPECT_EQ(undo.removed, kAssets);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(Stored().empty());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_CMDIM\""), 0);
}

// A batch whose delete fails, or whose transaction cannot start because another user holds the
// company, is reported as a failure and stays whole: the batches before it are removed, it and
// those after it keep every row.
TEST_F(MasterDataUndoRaceTest, ABatchThatCannotBeRemovedFailsTheUndoAndStaysWhole) {
  const auto plan = [&](int from) {
    std::string list;
    for (int i = from; i <= kAssets; ++i)
      list += (list.empty() ? "'" : ", '") + assets_[i - 1] + "'";
    std::string counts;
    for (const char* table : {"@KX_OAMD", "@KX_OAMD2", "@KX_OAMD3", "@KX_ODPV", "@KX_ODPVN"})
      counts += Text(std::string("SELECT COUNT(*) FROM \"") + table + "\" WHERE U_AsstNum IN (" +
                     list + ")") +
                ",";
    return counts;
  };
  const std::string before = plan(4);
  Exec("CREATE TRIGGER refuse_fifth BEFORE DELETE ON \"@KX_OAMD\" WHEN OLD.U_AsstNum = '" +
       assets_[4] + "' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  import_test::ImportRun undo = UndoWith(0, nullptr);
  EXPECT_LT(undo.result, 0);
  EXPECT_NE(undo.result, E_ABORT);
  EXPECT_EQ(undo.removed, 3);
  EXPECT_EQ(plan(4), before);
  EXPECT_TRUE(boxes_.empty());
  Exec("DROP TRIGGER refuse_fifth");

  // The other user's write transaction is still open when the first batch's would start; the
  // undo runs on a connection that waits for it only briefly.
  QELtvbsCOM::ICompany::SetBusyWait(std::chrono::milliseconds(50));
  const auto impatient = QELtvbsCOM::ICompany::Open(company_->Path(), "undo");
  QELtvbsCOM::ICompany::SetBusyWait(std::chrono::milliseconds(30000));
  std::unique_ptr<host::data::WriteScope> held;
  undo = UndoWith(
      1, [&] { held = std::make_unique<host::data::WriteScope>(*other_); }, impatient);
  ASSERT_NE(held, nullptr);
  held.reset();
  EXPECT_LT(undo.result, 0);
  EXPECT_NE(undo.result, E_ABORT);
  EXPECT_EQ(undo.removed, 0);
  EXPECT_EQ(plan(4), before);
  EXPECT_EQ(Stored(), (std::vector<int>{4, 5, 6, 7}));
  EXPECT_TRUE(boxes_.empty());
}

// The other side of the race: a document typed while its asset was stored and posted after the
// undo removed it is refused whole, its journal entry included.
TEST_F(MasterDataUndoRaceTest, ADocumentPostedAfterItsAssetWasRemovedIsRefused) {
  std::unique_ptr<CKXAcquisition> document = Acquisition(2);
  HRESULT posted = S_OK;
  const import_test::ImportRun undo = UndoWith(2, [&] { posted = document->Add(); });
  EXPECT_EQ(undo.result, S_OK) << Log();
  EXPECT_NE(posted, S_OK);
  EXPECT_EQ(Count("SELECT (SELECT COUNT(*) FROM \"@KX_ODOC\") + (SELECT COUNT(*) FROM "
                  "\"@KX_ODOC3\") + (SELECT COUNT(*) FROM OJDT)"),
            0);
}

}  // namespace
