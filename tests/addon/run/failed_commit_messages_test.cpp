// A run and a year change whose commit the disk refuses, or that another user's write keeps
// waiting: nothing is stored and the failure names its reason (the run's result message and the
// year change's show the last error).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "addon/depreciation/period_closing.h"
#include "addon/config/depreciation_areas.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/documents/document_services.h"
#include "addon/run/depr_run_engine.h"
#include "addon/run/depr_run_tables.h"
#include "framework/persistent_collection_cache.h"
#include "host/data/sqlite_statement.h"
#include "reliability/books_company.h"
#include "reliability/books_driver.h"
#include "reliability/fault_vfs.h"

namespace {

using books::Action;

// Two assets acquired in January 2024 on a company of the harness; the first write of the
// call under test fails.
class FailedCommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(work_);
    books::MakeTemplateCompany(Path("template.db"));
    const std::vector<books::Step> prefix = {
        {Action::kNewAsset, {0, 0, 0, 0}},
        {Action::kNewAsset, {1, 0, 0, 0}},
        {Action::kAcquisition, {0, 5000, 6, 3}},
        {Action::kAcquisition, {1, 7000, 6, 3}},
    };
    ASSERT_FALSE(books::Replay(Path("template.db"), Path("company.db"), prefix));
    Persistence::CDBRecordCache::ClearAllCaches();
    books::InjectFault(books::FaultKind::kWrite, 0);  // the failing disk under the connection
    company_ = books::OpenCompany(Path("company.db"));
  }
  void TearDown() override {
    books::InjectFault(books::FaultKind::kWrite, 0);
    company_.reset();
    Persistence::CDBRecordCache::ClearAllCaches();
    std::filesystem::remove_all(work_);
  }

  std::string Path(const char* name) const { return (work_ / name).string(); }

  long Count(const std::string& sql) {
    host::data::Statement statement(*company_, sql);
    return statement.Step() ? static_cast<long>(statement.ColumnInt64(0)) : -1;
  }

  const std::filesystem::path work_ =
      std::filesystem::temp_directory_path() / ("failed_commit_" + std::to_string(::getpid()));
  std::shared_ptr<QELtvbsCOM::ICompany> company_;
};

TEST_F(FailedCommitTest, ARunSaysWhyItFailed) {
  books::Driver driver(company_);
  books::InjectFault(books::FaultKind::kWrite, 1);
  const std::string outcome = driver.Do({Action::kRun, {30, 0, 0, 0}});
  ASSERT_TRUE(books::FaultFired());
  books::InjectFault(books::FaultKind::kWrite, 0);
  EXPECT_EQ(outcome.rfind("refused: [", 0), 0u) << outcome;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODRN\""), 0);
}

// The run's progress says it finished only once its commit stood.
TEST_F(FailedCommitTest, ARunWhoseCommitFailsDoesNotSayItFinished) {
  for (const bool fails : {true, false}) {
    SCOPED_TRACE(fails ? "commit refused" : "commit stood");
    std::vector<std::string> progress;
    KXDeprRunShell shell;
    shell.setProgress = [&](const std::string& text, int) { progress.push_back(text); };
    CKXDepreciationRunEngine engine(nullptr, company_, shell);
    CKXDeprRunParams params;
    params.SetDprArID(CKXDocumentServices::Default()->GetDprAreaIDForGL(company_));
    params.SetPostDate(CNQDateTime(2024, 3, 31));
    params.SetKeyDate(CNQDateTime(2024, 3, 31));
    params.SetFisYear("2024");
    params.SetPeriod(3);
    params.SetToFisYear("2024");
    params.SetToPeriod(3);
    params.SetRemark("Run %N");
    params.SetPostGL(true);
    books::InjectFault(books::FaultKind::kWrite, fails ? 1 : 0);
    const HRESULT result = engine.DoRun(params);
    EXPECT_EQ(books::FaultFired(), fails);
    books::InjectFault(books::FaultKind::kWrite, 0);
    EXPECT_EQ(FAILED(result), fails) << engine.GetLastErrorMessage();
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), fails ? "Depreciation run failed" : "Depreciation run finished");
    EXPECT_EQ(std::count(progress.begin(), progress.end(), "Depreciation run finished"),
              fails ? 0 : 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODRN\""), fails ? 0 : 1);
  }
}

TEST_F(FailedCommitTest, AYearChangeSaysWhyItFailed) {
  ASSERT_TRUE(books::AddFiscalYear(company_, 2025));
  Persistence::CDBRecordCache::ClearAllCaches();
  CKXPeriodClosing::SetWait([](int) {});
  CKXPeriodClosing closing(company_, nullptr, 0, 0,
                           KXCalculatorSettingsFor(company_, nullptr));
  books::InjectFault(books::FaultKind::kWrite, 1);
  EXPECT_NE(closing.DoYearChange("2024"), S_OK);
  ASSERT_TRUE(books::FaultFired());
  books::InjectFault(books::FaultKind::kWrite, 0);
  EXPECT_NE(closing.GetLastErrorNumber(), 0);
  EXPECT_FALSE(closing.GetLastErrorMessage().empty());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD2\" WHERE U_FisYear = '2025'"), 0);
}

// The second of two year changes started together: the other holds the write lock past the
// wait, and the change says that the company is busy with another user's work.
TEST_F(FailedCommitTest, AYearChangeKeptWaitingSaysTheCompanyIsBusy) {
  ASSERT_TRUE(books::AddFiscalYear(company_, 2025));
  Persistence::CDBRecordCache::ClearAllCaches();
  CKXPeriodClosing::SetWait([](int) {});
  CKXPeriodClosing closing(company_, nullptr, 0, 0,
                           KXCalculatorSettingsFor(company_, nullptr));
  auto other = QELtvbsCOM::ICompany::Open(Path("company.db"), "other");
  other->StartTransaction();
  sqlite3_busy_timeout(company_->Connection(), 1);
  EXPECT_NE(closing.DoYearChange("2024"), S_OK);
  other->EndTransaction(QELtvbsCOM::TransactionEnd::RollBack);
  EXPECT_EQ(closing.GetLastErrorNumber(), 25192);
  EXPECT_EQ(closing.GetLastErrorMessage(),
            "The company database is busy with another user's work; nothing was saved. Try again "
            "when it has finished");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD2\" WHERE U_FisYear = '2025'"), 0);
}

}  // namespace
