// A run summarised by project: the plan split by period gives a divided period its sub-ranges,
// the collection slices the open amounts by them, and the entry carries one expense line per
// project; periods the run did not post stay open. Also the deactivation of low-value assets.
#include <gtest/gtest.h>

#include "addon/run/depr_run_engine.h"
#include "addon/run/depr_run_fixture.h"
#include "host/ui/application.h"

namespace {

constexpr int kGLArea = 100;  // the base data's area that posts to the ledger

class DeprRunSummarisedTest : public run_test::RunCompanyTest {
 protected:
  void SetUp() override {
    RunCompanyTest::SetUp();
    AddDetermination(11);
    AddClass("KL-A", 11, {kGLArea});
    Exec("UPDATE \"@KX_SMOD\" SET U_DeprCalc = 'DB'");  // shares by days
    // The area depreciates indirectly: the run credits the accumulated depreciation account.
    Exec("UPDATE \"@KX_CDPA\" SET U_DirectDp = 'N' WHERE U_DprArID = " +
         std::to_string(kGLArea));
    Exec("INSERT INTO OPRJ (PrjCode, PrjName) VALUES ('PRJ1', 'One'), ('PRJ2', 'Two')");
    // The plan changes on 16 February: 1.00 a day before, 2.00 a day from then on.
    AddAsset("A1", {{"20240101", "20240215", "46"}, {"20240216", "20240430", "150"}},
             {"31", "43", "62", "60"});
    Exec(
        "INSERT INTO \"@KX_OPRJ\" (Code, Name, U_AsstNum, U_PosNum, U_PrjCode, U_FrmDate, "
        "U_ToDate) VALUES ('1', '1', 'A1', 1, 'PRJ1', '20240101', '20240215'), ('2', '2', 'A1', "
        "2, 'PRJ2', '20240216', '20241231')");
  }

  struct Slice {
    const char* from;
    const char* to;
    const char* amount;
  };

  // An asset of class KL-A acquired on 1 January 2024 with plan slices and monthly period rows
  // of the G/L area from January on.
  void AddAsset(const std::string& number, const std::vector<Slice>& slices,
                const std::vector<std::string>& periods) {
    Exec("INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_ItemCode, U_AcqDate) VALUES ('" +
         number + "', '" + number + "', '" + number + "', 'KL-A', '20240101')");
    int key = 0;
    for (const Slice& s : slices) {
      const std::string code = number + "-" + std::to_string(++key);
      Exec(
          "INSERT INTO \"@KX_ODPVN\" (Code, Name, U_AsstNum, U_DprArID, U_RefFrom, U_RefTo, "
          "U_FisYear, U_OrDpPlan, U_SpDpPlan) VALUES ('" +
          code + "', '" + code + "', '" + number + "', 100, '" + s.from + "', '" + s.to +
          "', '2024', " + s.amount + ", 0)");
    }
    static const char* const kEnds[] = {"31", "29", "31", "30"};
    for (std::size_t i = 0; i < periods.size(); ++i) {
      const std::string month = "0" + std::to_string(i + 1);
      const std::string code = number + "-p" + std::to_string(i + 1);
      Exec(
          "INSERT INTO \"@KX_ODPV\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, U_Period, "
          "U_DateFrom, U_DateTo, U_OrDpPlan, U_OrDpAct, U_SpDpPlan, U_SpDpAct, U_OrDpArd, "
          "U_SpDpArd) VALUES ('" +
          code + "', '" + code + "', '" + number + "', '2024', 100, " + std::to_string(i + 1) +
          ", '2024" + month + "01', '2024" + month + kEnds[i] + "', " + periods[i] +
          ", 0, 0, 0, 0, 0)");
    }
  }

  // A run of the G/L area up to March, posted in the given period.
  CKXDeprRunParams Params(int postingPeriod = 3) {
    CKXDeprRunParams params;
    params.SetDprArID(kGLArea);
    params.SetPostDate(CNQDateTime(2024, postingPeriod, 28));
    params.SetKeyDate(CNQDateTime(2024, 3, 31));
    params.SetFisYear("2024");
    params.SetPeriod(postingPeriod);
    params.SetToFisYear("2024");
    params.SetToPeriod(3);
    params.SetRemark("Run %N");
    params.SetPostGL(true);
    params.SetSumByProject(true);
    return params;
  }

  HRESULT Run(CKXDeprRunParams& params) {
    CKXDepreciationRunEngine engine(application_, company_);
    const HRESULT result = engine.DoRun(params);
    message_ = engine.GetLastErrorMessage();
    return result;
  }

  // The entry's lines: account:project:debit:credit.
  std::string Lines() {
    return Text(
        "SELECT group_concat(Account || ':' || ifnull(Project, '') || ':' || printf('%g', Debit) "
        "|| ':' || printf('%g', Credit), ' ') FROM (SELECT * FROM JDT1 ORDER BY TransId, "
        "Line_ID)");
  }

  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::string message_;
};

TEST_F(DeprRunSummarisedTest, PlanSplitRecordsOnlyTheDividedPeriodOfTheLedgerArea) {
  CKXDepreciationRunEngine engine(nullptr, company_);
  EXPECT_EQ(engine.GetGLArea(), kGLArea);
  ASSERT_EQ(engine.UpdatePlannedDeprValues(Params(), "A1"), S_OK) << Log();
  const DeprAmountsByKey& split = engine.GetAmountsByKey();
  ASSERT_EQ(split.GetCount(), 1);
  EXPECT_EQ(split.GetKeyAt(0), CKXDeprKeyByPeriod("A1", kGLArea, 2));
  const DeprValueArray& ranges = split.GetRangesAt(0);
  ASSERT_EQ(ranges.GetSize(), 2);
  EXPECT_EQ(ranges.GetAt(0).GetDateFrom(), CNQDateTime(2024, 2, 1));
  EXPECT_EQ(ranges.GetAt(0).GetDateTo(), CNQDateTime(2024, 2, 15));
  EXPECT_EQ(ranges.GetAt(0).GetAmount(), CNQCurrency("15"));
  EXPECT_EQ(ranges.GetAt(1).GetDateFrom(), CNQDateTime(2024, 2, 16));
  EXPECT_EQ(ranges.GetAt(1).GetAmount(), CNQCurrency("28"));
  // Nothing is written, and a run of another area finds no entries.
  EXPECT_EQ(Text("SELECT COUNT(*) FROM \"@KX_ODPV\" WHERE U_OrDpArd <> 0"), "0");
  Exec("UPDATE \"@KX_ODPVN\" SET U_DprArID = 200");
  CKXDepreciationRunEngine other(nullptr, company_);
  ASSERT_EQ(other.UpdatePlannedDeprValues(Params(), "A1"), S_OK);
  EXPECT_EQ(other.GetAmountsByKey().GetCount(), 0);
}

// Another user assigns the asset's later months to another project while the run computes: the
// run posts by the assignment of when it writes.
TEST_F(DeprRunSummarisedTest, AProjectAssignedWhileTheRunComputesIsPosted) {
  CKXDepreciationRunEngine(nullptr, company_).CountOpenPlanChanges();
  auto other = QELtvbsCOM::ICompany::Open(path_, "other");
  bool written = false;
  KXDeprRunShell shell;
  shell.setProgress = [&](const std::string&, int percent) {
    if (percent != 90 || written) return;
    other->Execute("UPDATE \"@KX_OPRJ\" SET U_PrjCode = 'PRJ1' WHERE U_PosNum = 2");
    written = true;
  };
  CKXDepreciationRunEngine engine(application_, company_, shell);
  CKXDeprRunParams params = Params();
  ASSERT_EQ(engine.DoRun(params), S_OK) << engine.GetLastErrorMessage();
  EXPECT_TRUE(written);
  EXPECT_EQ(Lines(), "4830:PRJ1:136:0 2183::0:136");
}

TEST_F(DeprRunSummarisedTest, RunByProjectPostsOneExpenseLinePerProject) {
  CKXDeprRunParams params = Params();
  ASSERT_EQ(Run(params), S_OK) << message_ << Log();
  // February is split by the plan (15 + 28), not by days of the assignment (22.24 + 20.76).
  EXPECT_EQ(Lines(), "4830:PRJ1:46:0 2183::0:136 4830:PRJ2:90:0");
  EXPECT_EQ(Text("SELECT U_AcctDetn || '/' || printf('%g', U_Credit) || '/' || (U_GLDocNum <> "
                 "'') FROM \"@KX_ODRN2\""),
            "11/136/1");
  EXPECT_EQ(Text("SELECT U_NumDocs || '/' || printf('%g', U_SumDepr) FROM \"@KX_ODRN\""), "1/136");
  EXPECT_EQ(Text("SELECT U_AsstNum || '/' || printf('%g', U_Credit) FROM \"@KX_ODRN3\""), "A1/136");
  EXPECT_EQ(Text("SELECT group_concat(U_Period || ':' || printf('%g', U_OrDpAct) || ':' || "
                 "printf('%g', U_OrDpArd), ' ') FROM \"@KX_ODPV\""),
            "1:0:31 2:0:43 3:136:62 4:0:0");
  CKXDeprRunParams again = Params();
  ASSERT_EQ(Run(again), S_OK) << message_;
  EXPECT_EQ(Text("SELECT COUNT(*) FROM OJDT"), "1");
}

// Each asset is split by its own plan as the register is walked: A2's plan changes on 16
// March, where its project or distribution rule changes too, so March goes 15 to the first and
// 32 to the second (not 22.74 and 24.26 by days), beside A1's own slices.
TEST_F(DeprRunSummarisedTest, EachAssetIsSplitByItsOwnPlan) {
  Exec("INSERT INTO OOCR (OcrCode, OcrName) VALUES ('R1', 'One'), ('R2', 'Two')");
  AddAsset("A2", {{"20240101", "20240315", "75"}, {"20240316", "20240430", "92"}},
           {"31", "29", "47", "60"});
  struct Case {
    const char* table;
    const char* code;
    bool byProject;
    const char* lines;  // account:project:rule:debit:credit
  };
  const Case cases[] = {
      {"@KX_OPRJ", "U_PrjCode", true, "4830:PRJ1::121:0 2183:::0:243 4830:PRJ2::122:0"},
      // A1 has no rule of its own: the expense account's own one (ADMIN) stands.
      {"@KX_OOCR", "U_OCRCode", false,
       "4830::ADMIN:136:0 2183:::0:243 4830::R1:75:0 4830::R2:32:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    Exec("DELETE FROM OJDT; DELETE FROM JDT1; DELETE FROM \"@KX_ODRN\"; DELETE FROM "
         "\"@KX_ODRN2\"; DELETE FROM \"@KX_ODRN3\"; UPDATE \"@KX_ODPV\" SET U_OrDpAct = 0, "
         "U_OrDpArd = 0");
    const std::string first = c.byProject ? "PRJ1" : "R1";
    const std::string second = c.byProject ? "PRJ2" : "R2";
    Exec("INSERT INTO \"" + std::string(c.table) + "\" (Code, Name, U_AsstNum, U_PosNum, " +
         c.code + ", U_FrmDate, U_ToDate) VALUES ('3', '3', 'A2', 1, '" + first +
         "', '20240101', '20240315'), ('4', '4', 'A2', 2, '" + second +
         "', '20240316', '20241231')");
    CKXDeprRunParams params = Params();
    params.SetSumByProject(c.byProject);
    params.SetSumByDistrRule(!c.byProject);
    ASSERT_EQ(Run(params), S_OK) << message_ << Log();
    EXPECT_EQ(Text("SELECT group_concat(Account || ':' || ifnull(Project, '') || ':' || "
                   "ifnull(OcrCode, '') || ':' || printf('%g', Debit) || ':' || printf('%g', "
                   "Credit), ' ') FROM (SELECT * FROM JDT1 ORDER BY TransId, Line_ID)"),
              c.lines);
    EXPECT_EQ(Text("SELECT group_concat(U_AsstNum || '/' || printf('%g', U_Credit), ' ') FROM "
                   "\"@KX_ODRN3\""),
              "A1/136 A2/107");
  }
}

// Posted in April up to March: April was neither posted nor marked, so a later run posts it.
TEST_F(DeprRunSummarisedTest, PostingPeriodAfterTheLastCollectedPeriodLeavesLaterPeriodsOpen) {
  CKXDeprRunParams params = Params(4);
  ASSERT_EQ(Run(params), S_OK) << message_ << Log();
  EXPECT_EQ(Text("SELECT printf('%g', U_OrDpArd) FROM \"@KX_ODPV\" WHERE U_Period = 4"), "0");
  CKXDeprRunParams april = Params(4);
  april.SetKeyDate(CNQDateTime(2024, 4, 30));
  april.SetToPeriod(4);
  ASSERT_EQ(Run(april), S_OK) << message_;
  EXPECT_EQ(Text("SELECT printf('%g', SUM(U_Credit)) FROM \"@KX_ODRN2\""), "196");
  EXPECT_EQ(Text("SELECT printf('%g', SUM(U_OrDpAct)) || '/' || printf('%g', SUM(U_OrDpArd)) "
                 "FROM \"@KX_ODPV\""),
            "196/196");
}

// A run marks as posted exactly the periods whose amounts it posted: a summarised run those
// that end by its key date, wherever it posts; the plain run those up to its posting period.
TEST_F(DeprRunSummarisedTest, MarksCoverExactlyThePeriodsTheRunPosted) {
  struct Case {
    const char* what;
    CNQDateTime keyDate;
    int postingPeriod;
    bool summarised;
    const char* periods;  // period:posted:marked
  };
  const Case cases[] = {
      {"key date on March's last day", CNQDateTime(2024, 3, 31), 3, true,
       "1:0:31 2:0:43 3:136:62 4:0:0"},
      {"posted in February up to March's end", CNQDateTime(2024, 3, 31), 2, true,
       "1:0:31 2:0:43 3:136:62 4:0:0"},
      {"key date inside March", CNQDateTime(2024, 3, 15), 3, true, "1:0:31 2:74:43 3:0:0 4:0:0"},
      {"key date on March's first day", CNQDateTime(2024, 3, 1), 3, true,
       "1:0:31 2:74:43 3:0:0 4:0:0"},
      {"key date inside March, posted in February", CNQDateTime(2024, 3, 15), 2, true,
       "1:0:31 2:74:43 3:0:0 4:0:0"},
      {"plain run posted in February up to March's end", CNQDateTime(2024, 3, 31), 2, false,
       "1:0:31 2:74:43 3:0:0 4:0:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exec("DELETE FROM OJDT; DELETE FROM JDT1; DELETE FROM \"@KX_ODRN\"; DELETE FROM "
         "\"@KX_ODRN2\"; DELETE FROM \"@KX_ODRN3\"; UPDATE \"@KX_ODPV\" SET U_OrDpAct = 0, "
         "U_OrDpArd = 0");
    CKXDeprRunParams params = Params(c.postingPeriod);
    params.SetKeyDate(c.keyDate);
    params.SetSumByProject(c.summarised);
    ASSERT_EQ(Run(params), S_OK) << message_ << Log();
    EXPECT_EQ(Text("SELECT group_concat(U_Period || ':' || printf('%g', U_OrDpAct) || ':' || "
                   "printf('%g', U_OrDpArd), ' ') FROM \"@KX_ODPV\""),
              c.periods);
  }
}

// A plain run up to January posted in March took over January to March and recorded them in
// March's row: a summarised run up to February then finds nothing open, and one up to April
// posts April alone.
TEST_F(DeprRunSummarisedTest, PeriodsAPlainRunPostedLaterAreNotPostedAgain) {
  const struct {
    CNQDateTime keyDate;
    int postingPeriod;
    bool summarised;
  } runs[] = {{CNQDateTime(2024, 1, 31), 3, false},
              {CNQDateTime(2024, 2, 29), 2, true},
              {CNQDateTime(2024, 4, 30), 4, true}};
  for (const auto& run : runs) {
    CKXDeprRunParams params = Params(run.postingPeriod);
    params.SetKeyDate(run.keyDate);
    params.SetToPeriod(run.keyDate.GetMonth());
    params.SetSumByProject(run.summarised);
    ASSERT_EQ(Run(params), S_OK) << message_ << Log();
  }
  EXPECT_EQ(Text("SELECT group_concat(printf('%g', U_SumDepr), ' ') FROM \"@KX_ODRN\""),
            "136 0 60");
  EXPECT_EQ(Text("SELECT printf('%g', SUM(U_OrDpAct)) || '/' || printf('%g', SUM(U_OrDpArd)) "
                 "|| '/' || (SELECT printf('%g', SUM(Credit) - SUM(Debit)) FROM JDT1 WHERE "
                 "Account = '2183') FROM \"@KX_ODPV\""),
            "196/196/196");
}

// January was posted with 40 before a cancelled document brought its plan down to 31 (the
// recalculation leaves it unmarked): the entry posts the asset's open total, 136 planned less 40
// posted, as its run rows do.
TEST_F(DeprRunSummarisedTest, PlanChangedAfterAPostedPeriodIsCorrectedInTheEntry) {
  Exec("UPDATE \"@KX_ODPV\" SET U_OrDpAct = 40 WHERE U_Period = 1");
  CKXDeprRunParams params = Params();
  ASSERT_EQ(Run(params), S_OK) << message_ << Log();
  EXPECT_EQ(Text("SELECT printf('%g', SUM(Credit) - SUM(Debit)) FROM JDT1 WHERE Account = "
                 "'2183'") +
                "/" + Text("SELECT printf('%g', SUM(U_Credit)) FROM \"@KX_ODRN2\"") + "/" +
                Text("SELECT printf('%g', SUM(U_Credit)) FROM \"@KX_ODRN3\"") + "/" +
                Text("SELECT printf('%g', SUM(U_OrDpAct)) FROM \"@KX_ODPV\""),
            "96/96/96/136");
}

TEST_F(DeprRunSummarisedTest, DividedPeriodWithoutPlannedAmountsFailsNamingTheAsset) {
  Exec("UPDATE \"@KX_ODPVN\" SET U_OrDpPlan = 0");
  CKXDeprRunParams params = Params();
  EXPECT_EQ(Run(params), E_FAIL);
  EXPECT_NE(message_.find("A1"), std::string::npos) << message_;
  EXPECT_EQ(Text("SELECT (SELECT COUNT(*) FROM OJDT) || '/' || (SELECT COUNT(*) FROM "
                 "\"@KX_ODRN\") || '/' || (SELECT printf('%g', SUM(U_OrDpArd)) FROM \"@KX_ODPV\")"),
            "0/0/0");
}

// Low-value assets marked for deactivation become inactive once the "Depreciation To" period
// reaches their remaining life, in German companies only.
TEST_F(DeprRunSummarisedTest, LowValueAssetsEndTheirUsefulLife) {
  struct Case {
    const char* what;
    const char* country;
    int remainingLife;
    const char* acquired;
    long status;
  };
  const Case cases[] = {
      {"remaining life equals the period", "DE", 3, "20240101", 4},
      {"remaining life after the period", "DE", 4, "20240101", 1},
      {"no acquisition date", "DE", 3, nullptr, 1},
      {"not a German company", "AT", 3, "20240101", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Exec("DELETE FROM \"@KX_OAMD\"; DELETE FROM \"@KX_OAMD2\"; DELETE FROM \"@KX_ODRN\"");
    Exec("UPDATE \"@KX_ODPV\" SET U_OrDpAct = 0, U_OrDpArd = 0");
    Exec(
        "INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_ItemCode, U_AcqDate, U_StatusID, "
        "U_ToBeDeact) VALUES ('A1', 'A1', 'A1', 'KL-A', " +
        (c.acquired ? "'" + std::string(c.acquired) + "'" : std::string("NULL")) + ", 1, 'Y')");
    Exec(
        "INSERT INTO \"@KX_OAMD2\" (Code, Name, U_AsstNum, U_FisYear, U_DprArID, U_RemLife) "
        "VALUES ('1', '1', 'A1', '2024', 100, " +
        std::to_string(c.remainingLife) + ")");
    application_ = QELtvuiCOM::IApplication::Create();
    QELtvuiCOM::IUICompany company = application_->Company();
    company.CountryCode = c.country;
    application_->SetCompany(company, false);
    CKXDeprRunParams params = Params();
    params.SetSumByProject(false);
    ASSERT_EQ(Run(params), S_OK) << message_;
    EXPECT_EQ(Text("SELECT U_StatusID FROM \"@KX_OAMD\""), std::to_string(c.status));
  }
}

}  // namespace
