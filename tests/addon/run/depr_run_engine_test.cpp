#include "addon/run/depr_run_engine.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <tuple>

#include "addon/depreciation/plan_change_counts.h"
#include "addon/run/depr_run_fixture.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/company.h"
#include "host/data/journal_entry.h"
#include "host/data/recordset.h"

namespace {

using QELtvbsCOM::FailNthJournalEntryAddForTesting;

class DeprRunEngineTest : public run_test::RunCompanyTest {
 protected:
  void SetUp() override {
    RunCompanyTest::SetUp();
    AddDetermination(11);
    AddDetermination(12);
    AddClass("KL-A", 11);
    AddClass("KL-B", 12);
    AddAsset("A1", "KL-A", {"100", "100", "100"});
    AddAsset("A2", "KL-A", {"50", "50", "50"});
    AddAsset("A3", "KL-B", {"10", "10", "10"});
  }

  void TearDown() override {
    FailNthJournalEntryAddForTesting(0);
    RunCompanyTest::TearDown();
  }

  // An asset with monthly plan rows of area 1 for January to March 2024.
  void AddAsset(const std::string& number, const std::string& assetClass,
                const std::vector<std::string>& plan) {
    Exec("INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_ItemCode) VALUES ('" + number +
         "', '" + number + "', '" + number + "', '" + assetClass + "')");
    for (std::size_t i = 0; i < plan.size(); ++i) {
      const std::string period = std::to_string(i + 1);
      const std::string key = number + "-" + period;
      Exec(
          "INSERT INTO \"@KX_ODPV\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, U_Period, "
          "U_DateFrom, U_DateTo, U_OrDpPlan, U_OrDpAct, U_SpDpPlan, U_SpDpAct, U_OrDpArd, "
          "U_SpDpArd) VALUES ('" +
          key + "', '" + key + "', '" + number + "', '2024', 1, " + period + ", '20240" + period +
          "01', '20240" + period + "28', " + plan[i] + ", 0, 0, 0, 0, 0)");
    }
  }

  CKXDeprRunParams Params(int period = 3, bool postGL = true) {
    CKXDeprRunParams params;
    params.SetDprArID(1);
    params.SetPostDate(CNQDateTime(2024, period, 28));
    params.SetKeyDate(CNQDateTime(2024, period, 28));
    params.SetFisYear("2024");
    params.SetPeriod(period);
    params.SetToFisYear("2024");
    params.SetToPeriod(period);
    params.SetRemark("Depreciation run %N");
    params.SetPostGL(postGL);
    return params;
  }

  HRESULT Run(CKXDeprRunParams& params) {
    CKXDepreciationRunEngine engine(nullptr, company_);
    const HRESULT result = engine.DoRun(params);
    last_error_ = engine.GetLastErrorNumber();
    last_message_ = engine.GetLastErrorMessage();
    return result;
  }

  // What a run left: journal entries, run headers, postings, asset rows, posted March amount.
  std::string Written() {
    return Text(
        "SELECT (SELECT COUNT(*) FROM OJDT) || '/' || (SELECT COUNT(*) FROM "
        "\"@KX_ODRN\") || '/' || (SELECT COUNT(*) FROM \"@KX_ODRN2\") || '/' || (SELECT "
        "COUNT(*) FROM \"@KX_ODRN3\") || '/' || (SELECT printf('%g', SUM(U_OrDpAct)) "
        "FROM \"@KX_ODPV\" WHERE U_Period = 3)");
  }

  long last_error_ = 0;
  std::string last_message_;
};

TEST_F(DeprRunEngineTest, MarchRunPostsPerDeterminationAndARepeatPostsNothing) {
  CKXDeprRunParams params = Params();
  ASSERT_EQ(Run(params), S_OK) << last_message_ << Log();
  EXPECT_EQ(params.GetRunID(), 100000001);
  EXPECT_EQ(params.GetRemark(), "Depreciation run 100000001");
  EXPECT_EQ(Written(), "2/1/2/3/480");
  EXPECT_EQ(Text("SELECT U_NumDocs || '/' || printf('%g', U_SumDepr) || '/' || U_Status || '/' "
                 "|| U_Remark FROM \"@KX_ODRN\""),
            "2/480/1/Depreciation run 100000001");
  EXPECT_EQ(Text("SELECT group_concat(U_AcctDetn || ':' || printf('%g', U_Credit) || ':' || "
                 "(U_GLDocNum <> ''), ' ') FROM \"@KX_ODRN2\""),
            "11:450:1 12:30:1");
  EXPECT_EQ(Text("SELECT printf('%g', U_OrDpAct) FROM \"@KX_ODPV\" WHERE U_AsstNum = 'A1' AND "
                 "U_Period = 3"),
            "300");
  EXPECT_EQ(Text("SELECT printf('%g', SUM(U_OrDpArd)) FROM \"@KX_ODPV\""), "480");
  EXPECT_EQ(Text("SELECT U_KX_REF FROM OJDT LIMIT 1"), "100000001");

  CKXDeprRunParams again = Params();
  ASSERT_EQ(Run(again), S_OK) << last_message_;
  EXPECT_EQ(again.GetRunID(), 100000002);
  EXPECT_EQ(Written(), "2/2/2/3/480");
  EXPECT_EQ(Text("SELECT U_NumDocs || '/' || printf('%g', U_SumDepr) FROM \"@KX_ODRN\" WHERE "
                 "U_RunID = 100000002"),
            "0/0");
}

TEST_F(DeprRunEngineTest, EarlierKeyDateIsRefusedAndUsesUpItsNumber) {
  CKXDeprRunParams march = Params();
  ASSERT_EQ(Run(march), S_OK) << last_message_;
  CKXDeprRunParams february = Params(2);
  EXPECT_EQ(Run(february), E_FAIL);
  EXPECT_EQ(last_error_, 23302);
  EXPECT_NE(last_message_.find("100000001"), std::string::npos) << last_message_;
  EXPECT_EQ(february.GetRunID(), 100000002);
  EXPECT_EQ(Written(), "2/1/2/3/480");
  // A cancelled newer run does not count.
  Exec("UPDATE \"@KX_ODRN\" SET U_Canceled = 'Y'");
  CKXDeprRunParams retry = Params(2);
  EXPECT_EQ(Run(retry), S_OK) << last_message_;
  EXPECT_EQ(retry.GetRunID(), 100000003);
}

TEST_F(DeprRunEngineTest, UnreadableRunListFailsTheRun) {
  CKXDeprRunParams march = Params();
  ASSERT_EQ(Run(march), S_OK) << last_message_;
  Exec("ALTER TABLE \"@KX_ODRN\" RENAME TO \"@KX_ODRN_AWAY\"");
  CKXDeprRunParams april = Params(4);
  EXPECT_EQ(Run(april), E_FAIL);
  EXPECT_EQ(last_error_, 20001);
  Exec("ALTER TABLE \"@KX_ODRN_AWAY\" RENAME TO \"@KX_ODRN\"");
  EXPECT_EQ(Written(), "2/1/2/3/480");
}

// The asset classes cannot be read when the engine is made: no exception leaves it, and the
// run fails with the database's reason and writes nothing.
TEST_F(DeprRunEngineTest, UnreadableAssetClassesFailTheRunWithTheReason) {
  Exec("ALTER TABLE \"@KX_CCLSDPA\" RENAME TO \"@KX_CCLSDPA_AWAY\"");
  Persistence::CDBRecordCache::ClearAllCaches();
  CKXDeprRunParams march = Params();
  HRESULT result = S_OK;
  EXPECT_NO_THROW(result = Run(march));
  Exec("ALTER TABLE \"@KX_CCLSDPA_AWAY\" RENAME TO \"@KX_CCLSDPA\"");
  EXPECT_EQ(result, E_FAIL);
  EXPECT_NE(last_message_.find("no such table"), std::string::npos) << last_message_;
  EXPECT_EQ(Written(), "0/0/0/0/0");
}

TEST_F(DeprRunEngineTest, FailuresRollBackEverythingButTheRunNumber) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    long error;
    const char* named = "";  // what the message names
  };
  const Case cases[] = {
      {"missing expense account",
       [this] { Exec("UPDATE \"@KX_CDTN\" SET U_AcOrd = '' WHERE U_AcctDetn = 12"); }, 23310},
      {"rejected second entry", [] { FailNthJournalEntryAddForTesting(2); },
       QELtvbsCOM::jeErrInjected},
      {"area inactive for a class",
       [this] { Exec("UPDATE \"@KX_CCLSDPA\" SET U_Active = 'N' WHERE U_ItemCode = 'KL-B'"); },
       23313, "Depreciation area 1 is not active in asset class KL-B;"},
      // Found when the run adds its amounts to the row (the row stays away; A2 comes first
      // in the cases after it).
      {"asset without a row of the posting period",
       [this] { Exec("DELETE FROM \"@KX_ODPV\" WHERE U_AsstNum = 'A3' AND U_Period = 3"); }, 23301,
       "fixed asset A3 for area 1 in period 3"},
      {"asset without master record",
       [this] { Exec("DELETE FROM \"@KX_OAMD\" WHERE U_AsstNum = 'A2'"); }, E_FAIL, "A2"},
      {"area not assigned to a class",
       [this] { Exec("DELETE FROM \"@KX_CCLSDPA\" WHERE U_ItemCode = 'KL-A'"); }, 23314,
       "Depreciation area 1 is not assigned to asset class KL-A;"},
  };
  long number = 100000001;
  for (const Case& c : cases) {
    const std::string before = Written();
    c.setup();
    CKXDeprRunParams params = Params();
    EXPECT_EQ(Run(params), E_FAIL) << c.name;
    EXPECT_EQ(last_error_, c.error) << c.name << ": " << last_message_;
    EXPECT_NE(last_message_.find(c.named), std::string::npos) << c.name << ": " << last_message_;
    EXPECT_EQ(params.GetRunID(), number++) << c.name;
    EXPECT_EQ(Written(), before) << c.name;
    EXPECT_EQ(Text("SELECT printf('%g', SUM(U_OrDpArd)) FROM \"@KX_ODPV\""), "0") << c.name;
    FailNthJournalEntryAddForTesting(0);
    Exec("UPDATE \"@KX_CDTN\" SET U_AcOrd = '4830'");
    Exec("UPDATE \"@KX_CCLSDPA\" SET U_Active = 'Y'");
  }
  EXPECT_EQ(Text("SELECT U_Next FROM \"@KX_CNUM\" WHERE U_Key = 3 AND U_ID = 1"), "100000007");
}

// Another connection holds the company's write lock past the busy timeout, from before the run
// or from between its checks and its transaction: the run says the company is busy, writes
// nothing and tries to take the lock only once.
TEST_F(DeprRunEngineTest, BusyCompanyFailsWithItsReasonAndWritesNothing) {
  struct Case {
    bool lockAtSeam;
    long runId;
  };
  for (const Case c : {Case{false, -1}, Case{true, 100000001}}) {
    SCOPED_TRACE(c.lockAtSeam ? "lock taken at the seam" : "lock held before the run");
    const std::string before = Written();
    auto other = QELtvbsCOM::ICompany::Open(path_, "other");
    int attempts = 0;
    // Refused at once instead of after the host's busy timeout; counts the tries.
    sqlite3_busy_handler(
        company_->Connection(),
        [](void* count, int) {
          ++*static_cast<int*>(count);
          return 0;
        },
        &attempts);
    CKXDepreciationRunEngine engine(nullptr, company_);
    if (c.lockAtSeam) {
      engine.SetBeforeTransactionHookForTesting([&] { other->StartTransaction(); });
    } else {
      other->StartTransaction();
    }
    CKXDeprRunParams params = Params();
    EXPECT_EQ(engine.DoRun(params), E_FAIL);
    EXPECT_EQ(engine.GetLastErrorNumber(), 25192);
    EXPECT_EQ(engine.GetLastErrorMessage(),
              "The company database is busy with another user's work; nothing was saved. Try "
              "again when it has finished");
    EXPECT_EQ(params.GetRunID(), c.runId);
    EXPECT_EQ(attempts, 1);
    other->EndTransaction(QELtvbsCOM::TransactionEnd::RollBack);
    sqlite3_busy_handler(company_->Connection(), nullptr, nullptr);
    EXPECT_EQ(Written(), before);
  }
  CKXDeprRunParams params = Params();
  EXPECT_EQ(Run(params), S_OK) << last_message_;
  EXPECT_EQ(params.GetRunID(), 100000002);
}

// Another user writes while the run computes (at its progress step "accumulate"): the write is
// not refused as busy, because the run computes from a snapshot without the write lock. What
// the run then posts is the open plan of when it writes. The run computes again when the
// company's counts of changes of the open plan changed meanwhile, and always when the company
// did not count them yet (before its first run).
struct WriteMeanwhile {
  const char* what;
  const char* statement;
  bool changesPlan;
  const char* posted;  // per asset posted/planned, the ledger, then the credit per determination
  bool job = false;    // written by a job whose rows count once for its transaction
  const char* debits = nullptr;   // when given: the entries' debit lines, account:amount
  const char* credits = nullptr;  // when given: the entries' credit lines, account:amount
};

void PrintTo(const WriteMeanwhile& c, std::ostream* out) { *out << c.what; }

class DeprRunComputingTest
    : public DeprRunEngineTest,
      public ::testing::WithParamInterface<std::tuple<WriteMeanwhile, bool>> {
 protected:
  // The run's area as the company holds it: it posts to the ledger, depreciating indirectly.
  void SetUp() override {
    DeprRunEngineTest::SetUp();
    Exec("INSERT INTO \"@KX_CDPA\" (Code, Name, U_DprArID, U_PostGL, U_DirectDp) VALUES ('1', "
         "'1', 1, 'Y', 'N')");
  }

  // Runs period 3 with the statement run and committed on another connection meanwhile; the
  // other connection's refusal (empty when it wrote).
  std::string RunWithWriteMeanwhile(const std::string& statement, bool job) {
    auto other = QELtvbsCOM::ICompany::Open(path_, "other");
    sqlite3_busy_timeout(other->Connection(), 0);  // a held write lock refuses at once
    std::string refusal = "not written";
    KXDeprRunShell shell;
    shell.setProgress = [&](const std::string&, int percent) {
      if (percent != 90 || refusal != "not written") return;
      try {
        other->StartTransaction();
        if (job) KXCountPlanChangesOnceInTransaction(*other);
        other->Execute(statement);
        other->EndTransaction(QELtvbsCOM::TransactionEnd::Commit);
        refusal.clear();
      } catch (const _com_error&) {
        refusal = other->LastErrorText();
      }
    };
    CKXDepreciationRunEngine engine(nullptr, company_, shell);
    CKXDeprRunParams params = Params();
    EXPECT_EQ(engine.DoRun(params), S_OK) << engine.GetLastErrorMessage();
    return refusal;
  }

  // Per asset the posted depreciation and the plan of periods 1 to 3; the ledger's total; the
  // run's credit per account determination.
  std::string PostedAndPlanned() {
    return Text(
        "SELECT group_concat(U_AsstNum || ':' || printf('%g', posted) || '/' || printf('%g', "
        "planned), ' ') || ' ledger ' || (SELECT printf('%g', SUM(Credit)) FROM JDT1) || ' ' || "
        "(SELECT group_concat(U_AcctDetn || ':' || printf('%g', U_Credit), ' ') FROM (SELECT * "
        "FROM \"@KX_ODRN2\" ORDER BY U_AcctDetn)) FROM (SELECT U_AsstNum, SUM(U_OrDpAct) AS "
        "posted, SUM(U_OrDpPlan) AS "
        "planned FROM \"@KX_ODPV\" GROUP BY U_AsstNum ORDER BY U_AsstNum)");
  }
};

TEST_P(DeprRunComputingTest, ThePlanOfWhenTheRunWritesIsPosted) {
  const auto& [c, counted] = GetParam();
  if (counted) CKXDepreciationRunEngine(nullptr, company_).CountOpenPlanChanges();
  EXPECT_EQ(RunWithWriteMeanwhile(c.statement, c.job), "");
  EXPECT_EQ(PostedAndPlanned(), c.posted);
  EXPECT_EQ(Text("SELECT printf('%g', SUM(U_OrDpArd)) || '/' || (SELECT printf('%g', U_SumDepr) "
                 "FROM \"@KX_ODRN\") FROM \"@KX_ODPV\""),
            Text("SELECT printf('%g', SUM(Credit)) || '/' || printf('%g', SUM(Credit)) FROM JDT1"));
  if (c.debits != nullptr) {
    EXPECT_EQ(Text("SELECT group_concat(Account || ':' || printf('%g', Debit), ' ') FROM (SELECT "
                   "* FROM JDT1 WHERE Debit > 0 ORDER BY Account)"),
              c.debits);
  }
  if (c.credits != nullptr) {
    EXPECT_EQ(Text("SELECT group_concat(Account || ':' || printf('%g', Credit), ' ') FROM (SELECT "
                   "Account, SUM(Credit) AS Credit FROM JDT1 WHERE Credit > 0 GROUP BY Account "
                   "ORDER BY Account)"),
              c.credits);
  }
  const bool computedAgain = Log().find("computed again") != std::string::npos;
  EXPECT_EQ(computedAgain, c.changesPlan || !counted) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    Writes, DeprRunComputingTest,
    ::testing::Combine(
        ::testing::Values(
            WriteMeanwhile{"company renamed", "UPDATE OADM SET CompanyName = 'Renamed'", false,
                           "A1:300/300 A2:150/150 A3:30/30 ledger 480 11:450 12:30", false,
                           nullptr, "2183:480"},
            WriteMeanwhile{"description of an asset",
                           "UPDATE \"@KX_OAMD\" SET U_Desc = 'New' WHERE U_AsstNum = 'A1'", false,
                           "A1:300/300 A2:150/150 A3:30/30 ledger 480 11:450 12:30"},
            WriteMeanwhile{"plan row changed",
                           "UPDATE \"@KX_ODPV\" SET U_OrDpPlan = 200 WHERE U_AsstNum = 'A1' AND "
                           "U_Period = 3",
                           true, "A1:400/400 A2:150/150 A3:30/30 ledger 580 11:550 12:30"},
            WriteMeanwhile{"plan of an asset removed",
                           "DELETE FROM \"@KX_ODPV\" WHERE U_AsstNum = 'A2'", true,
                           "A1:300/300 A3:30/30 ledger 330 11:300 12:30"},
            WriteMeanwhile{"plan of an asset removed by a job",
                           "DELETE FROM \"@KX_ODPV\" WHERE U_AsstNum = 'A2'", true,
                           "A1:300/300 A3:30/30 ledger 330 11:300 12:30", true},
            WriteMeanwhile{"class of an asset",
                           "UPDATE \"@KX_OAMD\" SET U_ItemCode = 'KL-B' WHERE U_AsstNum = 'A1'",
                           true, "A1:300/300 A2:150/150 A3:30/30 ledger 480 11:150 12:330"},
            WriteMeanwhile{"expense account of a determination",
                           "UPDATE \"@KX_CDTN\" SET U_AcOrd = '4840' WHERE U_AcctDetn = 12",
                           true, "A1:300/300 A2:150/150 A3:30/30 ledger 480 11:450 12:30", false,
                           "4830:450 4840:30"},
            WriteMeanwhile{"determination of a class",
                           "UPDATE \"@KX_CCLSDPA\" SET U_AcctDetn = 11 WHERE U_ItemCode = 'KL-B'",
                           true, "A1:300/300 A2:150/150 A3:30/30 ledger 480 11:480"},
            // The area form switches the area to direct depreciation: the run credits the
            // asset's balance account, not the accumulated depreciation account.
            WriteMeanwhile{"area switched to direct depreciation",
                           "UPDATE \"@KX_CDPA\" SET U_DirectDp = 'Y' WHERE U_DprArID = 1", true,
                           "A1:300/300 A2:150/150 A3:30/30 ledger 480 11:450 12:30", false,
                           "4830:450 4830:30", "0210:480"}),
        ::testing::Bool()),
    [](const auto& info) {
      std::string name = std::get<0>(info.param).what;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name + (std::get<1>(info.param) ? "_Counted" : "_FirstRun");
    });

TEST_F(DeprRunEngineTest, AreaWithoutPostingWritesTheRunWithoutEntries) {
  CKXDeprRunParams params = Params(3, false);
  ASSERT_EQ(Run(params), S_OK) << last_message_;
  EXPECT_EQ(Written(), "0/1/1/3/480");
  EXPECT_EQ(Text("SELECT U_AcctDetn || '/' || ifnull(U_GLDocNum, '') FROM \"@KX_ODRN2\""), "0/");
  EXPECT_EQ(Text("SELECT U_NumDocs FROM \"@KX_ODRN\""), "0");
}

// The collection's statements in each server type's form give the same rows and marks; a
// fiscal-year code with an apostrophe stays a value.
TEST_F(DeprRunEngineTest, CollectionStatementsAgreeInEveryServerType) {
  // A2 fully posted, its March by a run posted in March (marked there); A3's March posted
  // without a mark counts against its plan up to February.
  Exec(
      "UPDATE \"@KX_ODPV\" SET U_OrDpAct = U_OrDpPlan, U_OrDpArd = U_OrDpPlan WHERE "
      "U_AsstNum = 'A2'");
  Exec("UPDATE \"@KX_ODPV\" SET U_OrDpAct = 5 WHERE U_AsstNum = 'A3' AND U_Period = 3");
  const auto query = [this](const std::string& sql) {
    auto recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
    recordset->DoQuery(sql);
    std::string rows;
    for (; !recordset->EoF(); recordset->MoveNext()) {
      rows += recordset->FieldValue(0).ToString() + ":" + recordset->FieldValue(1).ToString() +
              ":" + recordset->FieldValue(2).ToString() + " ";
    }
    return rows;
  };
  for (const int type : {1, 2, 3, 5}) {
    SCOPED_TRACE("server type " + std::to_string(type));
    company_->SetDbServerType(type);
    std::string rows = query(KXSumsStatement(type, "2024", 1, 2));
    if (type != 1) {  // only the default form leaves out what is fully posted
      EXPECT_NE(rows.find("A2:150:150 "), std::string::npos) << rows;
      rows.erase(rows.find("A2:150:150 "), 11);
    }
    EXPECT_EQ(rows, "A1:200:0 A3:20:5 ");
    EXPECT_EQ(query(KXSumsStatement(type, "2024' OR '1'='1", 1, 2)), "");
    Exec("UPDATE \"@KX_ODPV\" SET U_OrDpArd = 0");
    Exec("UPDATE \"@KX_ODPV\" SET U_SpDpArd = NULL WHERE U_AsstNum = 'A1' AND U_Period = 1");
    query(KXMarkPostedStatement(type, "2024", 1, 2));
    EXPECT_EQ(Text("SELECT printf('%g', SUM(U_OrDpArd)) || '/' || COUNT(U_SpDpArd) FROM "
                   "\"@KX_ODPV\""),
              "320/9");
    // Marked rows are not written again.
    query(KXMarkPostedStatement(type, "2024", 1, 2));
    EXPECT_EQ(Text("SELECT changes()"), "0");
    query(KXMarkPostedStatement(type, "x' OR 'a'='a", 1, 3));
    EXPECT_EQ(Text("SELECT printf('%g', SUM(U_OrDpArd)) FROM \"@KX_ODPV\""), "320");
    // A period row's change is added where it stands and kept to the cent (0.1 + 0.2 is 0.3).
    const std::string where = " WHERE U_AsstNum = 'A1' AND U_DprArID = 1 AND U_Period = 2";
    const std::string a1 = " FROM \"@KX_ODPV\"" + where;
    Exec("UPDATE \"@KX_ODPV\" SET U_OrDpAct = 0.1, U_SpDpAct = 0" + where);
    query(KXPeriodChangeStatement(type, "2024", 1,
                                  {"A1", 2, CNQCurrency("0.2"), CNQCurrency("1.5"), "K'"}));
    EXPECT_EQ(Text("SELECT (U_OrDpAct = 0.3) || '/' || U_SpDpAct || '/' || U_SpDpKey" + a1),
              "1/1.5/K'");
    query(KXPeriodChangeStatement(type, "x' OR 'a'='a", 1, {"A1", 2, CNQCurrency("1"), {}, ""}));
    EXPECT_EQ(Text("SELECT (U_OrDpAct = 0.3)" + a1), "1");
    Exec("UPDATE \"@KX_ODPV\" SET U_OrDpAct = 0, U_SpDpAct = 0, U_SpDpKey = ''" + where);
    Exec("UPDATE \"@KX_ODPV\" SET U_OrDpArd = U_OrDpPlan WHERE U_AsstNum = 'A2'");
  }
}

// The sums count each asset's rows not marked yet, before the period and in it, also of an
// asset that posts nothing; the period's change marks those rows with it and writes nothing
// else of them, in every server type.
TEST_F(DeprRunEngineTest, TheSumsCountTheRowsToMarkAndTheChangeMarksThem) {
  const auto query = [this](const std::string& sql) {
    auto recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
    recordset->DoQuery(sql);
    std::string rows;
    for (; !recordset->EoF(); recordset->MoveNext()) {
      for (const int field : {0, 1, 2, 6, 7}) {
        rows += recordset->FieldValue(field).ToString() + (field == 7 ? " " : ":");
      }
    }
    return rows;
  };
  const std::string a1 = " FROM \"@KX_ODPV\" WHERE U_AsstNum = 'A1'";
  for (const int type : {1, 2, 3, 5}) {
    SCOPED_TRACE("server type " + std::to_string(type));
    company_->SetDbServerType(type);
    // A1's January posted and marked, A2 posted without marks, A3 posted and marked.
    Exec("UPDATE \"@KX_ODPV\" SET U_OrDpAct = 0, U_OrDpArd = 0, U_SpDpKey = ''");
    Exec(
        "UPDATE \"@KX_ODPV\" SET U_OrDpAct = U_OrDpPlan, U_OrDpArd = U_OrDpPlan WHERE "
        "U_AsstNum = 'A3' OR (U_AsstNum = 'A1' AND U_Period = 1)");
    Exec("UPDATE \"@KX_ODPV\" SET U_OrDpAct = U_OrDpPlan WHERE U_AsstNum = 'A2'");
    std::string rows = query(KXSumsStatement(type, "2024", 1, 3));
    if (type != 1) {  // only the default form leaves out what is posted and marked
      EXPECT_NE(rows.find("A3:30:30:0:0 "), std::string::npos) << rows;
      rows.erase(rows.find("A3:30:30:0:0 "), 13);
    }
    EXPECT_EQ(rows, "A1:300:100:1:1 A2:150:150:2:1 ");
    query(KXPeriodChangeStatement(type, "2024", 1, {"A1", 3, CNQCurrency("200"), {}, "K'", 1}));
    EXPECT_EQ(Text("SELECT changes()"), "2");
    EXPECT_EQ(
        Text("SELECT group_concat(printf('%g/%g/', U_OrDpAct, U_OrDpArd) || U_SpDpKey, ' ')" + a1),
        "100/100/ 0/100/ 200/100/K'");
    query(KXPeriodChangeStatement(type, "2024", 1, {"A3", 3, CNQCurrency("1"), {}, "", 0}));
    EXPECT_EQ(Text("SELECT changes()"), "1");
    query(KXPeriodChangeStatement(type, "x' OR 'a'='a", 1, {"A1", 3, CNQCurrency("1"), {}, "", 1}));
    EXPECT_EQ(Text("SELECT changes()"), "0");
    // No row of the period: the rows before it are marked, none is changed besides.
    Exec("DELETE FROM \"@KX_ODPV\" WHERE U_AsstNum = 'A2' AND U_Period = 3");
    query(KXPeriodChangeStatement(type, "2024", 1, {"A2", 3, CNQCurrency("1"), {}, "", 2}));
    EXPECT_EQ(Text("SELECT changes()"), "2");
    EXPECT_EQ(Text("SELECT printf('%g', SUM(U_OrDpAct)) FROM \"@KX_ODPV\" WHERE U_AsstNum = "
                   "'A2'"),
              "100");
    Exec(
        "INSERT INTO \"@KX_ODPV\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, U_Period, "
        "U_OrDpPlan, U_OrDpAct, U_SpDpPlan, U_SpDpAct, U_OrDpArd, U_SpDpArd) VALUES ('A2-3', "
        "'A2-3', 'A2', '2024', 1, 3, 50, 0, 0, 0, 0, 0)");
  }
}

// An asset that posts nothing but has rows not marked yet has them marked by the run.
TEST_F(DeprRunEngineTest, RowsOfAnAssetThatPostsNothingAreMarked) {
  Exec("UPDATE \"@KX_ODPV\" SET U_OrDpAct = U_OrDpPlan WHERE U_AsstNum = 'A2'");
  CKXDeprRunParams params = Params();
  ASSERT_EQ(Run(params), S_OK) << last_message_;
  EXPECT_EQ(Text("SELECT group_concat(U_AsstNum || ':' || printf('%g', U_Credit), ' ') FROM "
                 "\"@KX_ODRN3\""),
            "A1:300 A3:30");
  EXPECT_EQ(Text("SELECT printf('%g', SUM(U_OrDpArd)) || '/' || printf('%g', SUM(U_OrDpAct)) "
                 "FROM \"@KX_ODPV\""),
            "480/480");
}

// The sums come with each asset's class in every server type: empty for a master record
// without one, NULL for an asset without master record.
TEST_F(DeprRunEngineTest, TheSumsComeWithEachAssetsClass) {
  Exec("UPDATE \"@KX_OAMD\" SET U_ItemCode = NULL WHERE U_AsstNum = 'A2'");
  Exec("DELETE FROM \"@KX_OAMD\" WHERE U_AsstNum = 'A3'");
  for (const int type : {1, 2, 3, 5}) {
    SCOPED_TRACE("server type " + std::to_string(type));
    company_->SetDbServerType(type);
    auto recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
    recordset->DoQuery(KXSumsStatement(type, "2024", 1, 2));
    std::string classes;
    for (; !recordset->EoF(); recordset->MoveNext()) {
      const _variant_t assetClass = recordset->FieldValue(5);
      classes += recordset->FieldValue(0).ToString() + ":" +
                 (assetClass.IsNull() ? "NULL" : assetClass.ToString()) + " ";
    }
    EXPECT_EQ(classes, "A1:KL-A A2: A3:NULL ");
  }
}

// The summarised run's walk gives every asset in the order of numbers with its period rows of
// the year and area, its assignments by position and its plan slices in the store's order, in
// every server type: an asset without rows there comes alone, assignments and plan slices of an
// asset not in the register are passed over, a year with an apostrophe stays a value.
TEST_F(DeprRunEngineTest, TheAssetWalkGivesEachAssetWithItsRows) {
  Exec("UPDATE \"@KX_OAMD\" SET U_AcqDate = '20240101' WHERE U_AsstNum <> 'A1'");
  Exec("UPDATE \"@KX_ODPV\" SET U_DprArID = 2 WHERE U_AsstNum = 'A2'");
  Exec(
      "UPDATE \"@KX_ODPV\" SET U_OrDpAct = 4, U_OrDpArd = 7, U_SpDpKey = 'K1' WHERE U_AsstNum "
      "= 'A3' AND U_Period = 2");
  Exec("UPDATE \"@KX_ODPV\" SET U_SpDpArd = 1 WHERE U_AsstNum = 'A1' AND U_Period = 3");
  Exec(
      "INSERT INTO \"@KX_OPRJ\" (Code, Name, U_AsstNum, U_PosNum, U_PrjCode, U_FrmDate, "
      "U_ToDate) VALUES ('1', '1', 'A3', 2, 'P2', '20240301', '20241231'), ('2', '2', 'A0', 1, "
      "'P0', '20240101', '20241231'), ('3', '3', 'A3', 1, 'P1', '20240101', '20240229')");
  Exec(
      "INSERT INTO \"@KX_OOCR\" (Code, Name, U_AsstNum, U_PosNum, U_OCRCode, U_FrmDate, "
      "U_ToDate) VALUES ('1', '1', 'A2', 1, 'R1', '20240101', '20241231')");
  // Plan slices out of order: by area, then start (none first), then Code; other years and
  // assets outside the register are left out.
  Exec(
      "INSERT INTO \"@KX_ODPVN\" (Code, Name, U_AsstNum, U_DprArID, U_RefFrom, U_RefTo, "
      "U_FisYear, U_OrDpPlan, U_SpDpKey, U_SpDpPlan) VALUES ('1', '1', 'A3', 2, '20240101', "
      "'20241231', '2024', 9, '', 0), ('2', '2', 'A3', 1, '20240701', '20241231', '2024', 6, "
      "'K1', 2), ('3', '3', 'A3', 1, '20240101', '20240630', '2024', 5, '', 0), ('4', '4', "
      "'A3', 1, NULL, NULL, '2024', 1, '', 0), ('5', '5', 'A0', 1, '20240101', '20241231', "
      "'2024', 7, '', 0), ('6', '6', 'A2', 1, '20230101', '20231231', '2023', 8, '', 0)");
  const auto walk = [this](const std::string& year, KXRunAssignments assignments,
                           const CNQDateTime& keyDate = CNQDateTime(2024, 12, 31)) {
    std::string assets;
    const auto step = [&](const KXRunAssetPeriods& asset, long count) {
      assets += std::to_string(count) + ":" + asset.asset + ":" + asset.assetClass + ":" +
                (asset.hasPostings ? "Y" : "N");
      for (const KXRunPeriodRow& p : asset.periods) {
        assets += " " + std::to_string(p.period) + "/" + p.to.GetDateAsBSTR() + "/" +
                  p.ordPlan.ToBSTR() + "/" + p.ordPosted.ToBSTR() + "/" + p.ordTaken.ToBSTR() +
                  "/" + p.specKey;
      }
      for (const auto* list : {&asset.projects, &asset.rules}) {
        for (const KXCostAccountingAssignment& a : *list)
          assets += " " + a.code + "@" + a.from.GetDateAsBSTR();
      }
      for (const KXStoredSlice& slice : asset.slices) {
        assets += " S" + std::to_string(slice.dprArID) + "/" + slice.ordPlan.ToBSTR() + "/" +
                  slice.spDpPlan.ToBSTR() + slice.spDpKey + "/" + slice.fisYear;
      }
      assets += "; ";
      return S_OK;
    };
    EXPECT_EQ(KXForEachAssetPeriods(*company_, year, 1, keyDate, assignments, step), S_OK);
    return assets;
  };
  for (const int type : {1, 2, 3, 5}) {
    SCOPED_TRACE("server type " + std::to_string(type));
    company_->SetDbServerType(type);
    const std::string a3 = walk("2024", {});
    EXPECT_EQ(a3.substr(0, a3.find(" 1/")), "1:A1:KL-A:N");
    EXPECT_NE(a3.find("; 2:A2:KL-A:Y; 3:A3:KL-B:Y 1/"), std::string::npos) << a3;
    EXPECT_NE(a3.find("/10/4/7/K1 3/"), std::string::npos) << a3;
    EXPECT_EQ(walk("2024' OR '1'='1", {.projects = true, .rules = true, .planYear = ""}),
              "1:A1:KL-A:N; 2:A2:KL-A:Y R1@" + CNQDateTime(2024, 1, 1).GetDateAsBSTR() +
                  "; 3:A3:KL-B:Y P1@" + CNQDateTime(2024, 1, 1).GetDateAsBSTR() + " P2@" +
                  CNQDateTime(2024, 3, 1).GetDateAsBSTR() + "; ");
    EXPECT_EQ(walk("x", {.projects = false, .rules = true, .planYear = ""}),
              "1:A1:KL-A:N; 2:A2:KL-A:Y R1@" + CNQDateTime(2024, 1, 1).GetDateAsBSTR() +
                  "; 3:A3:KL-B:Y; ");
    EXPECT_EQ(walk("x", {.planYear = "2024"}),
              "1:A1:KL-A:N; 2:A2:KL-A:Y; 3:A3:KL-B:Y S1/1/0/2024 S1/5/0/2024 S1/6/2K1/2024 "
              "S2/9/0/2024; ");
    EXPECT_EQ(walk("x", {.planYear = "2024' OR '1'='1"}),
              "1:A1:KL-A:N; 2:A2:KL-A:Y; 3:A3:KL-B:Y; ");
    // Rows that end after the key date come only while they hold an amount a run posted or
    // took over (A1's third period, A3's second); the key date on a period's last day takes
    // that period.
    const auto periodsOf = [&](const CNQDateTime& keyDate) {
      std::string periods;
      const auto step = [&](const KXRunAssetPeriods& asset, long) {
        periods += asset.asset + ":";
        for (const KXRunPeriodRow& p : asset.periods) periods += std::to_string(p.period);
        periods += " ";
        return S_OK;
      };
      EXPECT_EQ(KXForEachAssetPeriods(*company_, "2024", 1, keyDate, {}, step), S_OK);
      return periods;
    };
    const std::vector<std::pair<CNQDateTime, std::string>> cases = {
        {CNQDateTime(2024, 1, 27), "A1:3 A2: A3:2 "},
        {CNQDateTime(2024, 1, 28), "A1:13 A2: A3:12 "},
        {CNQDateTime(2024, 2, 27), "A1:13 A2: A3:12 "},
        {CNQDateTime(2024, 2, 28), "A1:123 A2: A3:12 "},
        {CNQDateTime(2024, 3, 28), "A1:123 A2: A3:123 "}};
    for (const auto& [keyDate, periods] : cases) {
      EXPECT_EQ(periodsOf(keyDate), periods) << keyDate.GetDateAsBSTR();
    }
  }
}

// Two runs of different periods, the second committed on another connection after the first
// passed its checks and before it starts its transaction: no period is posted twice, and per
// asset the posted depreciation, the run records and the ledger equal the plan of the periods
// posted.
struct Interleaving {
  int first;
  int between;
  HRESULT result;
  long error;
};

void PrintTo(const Interleaving& c, std::ostream* out) {
  *out << "period " << c.first << " after " << c.between;
}

class DeprRunInterleavedTest : public DeprRunEngineTest,
                               public ::testing::WithParamInterface<Interleaving> {};

TEST_P(DeprRunInterleavedTest, NoPeriodIsPostedTwice) {
  const Interleaving& c = GetParam();
  auto other = QELtvbsCOM::ICompany::Open(path_, "other");
  CKXDeprRunParams between = Params(c.between);
  HRESULT betweenResult = E_PENDING;
  CKXDepreciationRunEngine engine(nullptr, company_);
  // The first run sees the second in the counts of changes of the open plan.
  engine.CountOpenPlanChanges();
  engine.SetBeforeTransactionHookForTesting([&] {
    CKXDepreciationRunEngine second(nullptr, other);
    betweenResult = second.DoRun(between);
  });
  CKXDeprRunParams first = Params(c.first);
  EXPECT_EQ(engine.DoRun(first), c.result) << engine.GetLastErrorMessage();
  EXPECT_EQ(engine.GetLastErrorNumber(), c.error) << engine.GetLastErrorMessage();
  ASSERT_EQ(betweenResult, S_OK);
  EXPECT_EQ(first.GetRunID(), 100000001);
  EXPECT_EQ(between.GetRunID(), 100000002);
  EXPECT_EQ(Text("SELECT group_concat(U_AsstNum || ':' || printf('%g', posted) || '/' || "
                 "printf('%g', planned), ' ') FROM (SELECT U_AsstNum, SUM(U_OrDpAct) AS posted, "
                 "SUM(U_OrDpPlan) AS planned FROM \"@KX_ODPV\" WHERE U_Period <= 3 GROUP BY "
                 "U_AsstNum ORDER BY U_AsstNum)"),
            "A1:300/300 A2:150/150 A3:30/30");
  EXPECT_EQ(Text("SELECT printf('%g', SUM(U_SumDepr)) FROM \"@KX_ODRN\""), "480");
  EXPECT_EQ(Text("SELECT printf('%g', SUM(U_Credit)) FROM \"@KX_ODRN3\""), "480");
  EXPECT_EQ(Text("SELECT printf('%g', SUM(Credit)) FROM JDT1"), "480");
}

INSTANTIATE_TEST_SUITE_P(
    Orders, DeprRunInterleavedTest,
    ::testing::Values(Interleaving{2, 3, E_FAIL, 23302},  // a later key date came first
                      Interleaving{3, 2, S_OK, 0}),       // the later run posts the rest
    [](const ::testing::TestParamInfo<Interleaving>& info) {
      return "Period" + std::to_string(info.param.first) + "After" +
             std::to_string(info.param.between);
    });

// Plain runs, some posted in a period after their key date (the run form asks first): each
// run posts the plan of its periods less what the runs before it posted for them, wherever
// those recorded it, so no period is posted twice and the ledger, the run records, the posted
// and the marked amounts agree.
TEST_F(DeprRunEngineTest, ARunPostedAfterItsKeyDateIsNotPostedAgainByALaterRun) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> runs;  // key-date period, posting period
    const char* posted;                     // per period, then the ledger's total
  };
  const Case cases[] = {
      {"January posted in February, then February", {{1, 2}, {2, 2}}, "0:320:0 320"},
      {"January posted in March, then February, then March",
       {{1, 3}, {2, 2}, {3, 3}},
       "0:0:480 480"},
      {"January posted in February, then March", {{1, 2}, {3, 3}}, "0:320:160 480"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exec(
        "DELETE FROM OJDT; DELETE FROM JDT1; DELETE FROM \"@KX_ODRN\"; DELETE FROM "
        "\"@KX_ODRN2\"; DELETE FROM \"@KX_ODRN3\"; UPDATE \"@KX_ODPV\" SET U_OrDpAct = 0, "
        "U_OrDpArd = 0");
    for (const auto& [key, posting] : c.runs) {
      CKXDeprRunParams params = Params(posting);
      params.SetKeyDate(CNQDateTime(2024, key, 28));
      params.SetToPeriod(key);
      ASSERT_EQ(Run(params), S_OK) << last_message_;
    }
    const std::string ledger =
        Text("SELECT printf('%g', SUM(Credit) - SUM(Debit)) FROM JDT1 WHERE Account = '2183'");
    EXPECT_EQ(Text("SELECT group_concat(posted, ':') FROM (SELECT printf('%g', SUM(U_OrDpAct)) "
                   "AS posted FROM \"@KX_ODPV\" GROUP BY U_Period ORDER BY U_Period)") +
                  " " + ledger,
              c.posted);
    EXPECT_EQ(Text("SELECT printf('%g', SUM(U_OrDpAct)) || '/' || printf('%g', SUM(U_OrDpArd)) "
                   "|| '/' || (SELECT printf('%g', SUM(U_Credit)) FROM \"@KX_ODRN3\") FROM "
                   "\"@KX_ODPV\""),
              ledger + "/" + ledger + "/" + ledger);
  }
}

TEST(DeprRunRemark, RunNumberReplacesEveryMarkAndTheRemarkFitsItsColumn) {
  EXPECT_EQ(KXRunRemark("Depreciation run %N", 100000001), "Depreciation run 100000001");
  EXPECT_EQ(KXRunRemark("%N/%N", 7), "7/7");
  EXPECT_EQ(KXRunRemark("no mark", 7), "no mark");
  EXPECT_EQ(KXRunRemark(std::string(35, 'x') + " %N", 100000001), std::string(35, 'x') + " 1000");
  EXPECT_EQ(KXRunRemark(std::string(39, 'x') + "\xc3\xa4\xc3\xa4", 1),
            std::string(39, 'x') + "\xc3\xa4");
}

}  // namespace
