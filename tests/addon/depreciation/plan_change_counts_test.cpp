// What the run reads is counted: every column of a counted table of the company (as its
// database definitions make it) is decided on once, as counted, as the run's own or as deciding
// nothing the run posts; the run's own columns count through their one writer; count rows that went
// missing are made again.
#include "addon/depreciation/plan_change_counts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "addon/config/config_company_fixture.h"
#include "host/data/change_counts.h"
#include "host/data/recordset.h"
#include "host/data/sqlite_statement.h"

namespace {

// "<table>.<column>: <what is wrong>" for each column of a counted table without exactly one
// decision, and each decision on a column the table does not have.
std::vector<std::string> UndecidedColumns(QELtvbsCOM::ICompany& company) {
  std::vector<std::string> wrong;
  for (const KXRunInputTable& table : KXRunInputTables()) {
    std::multiset<std::string> decided;
    for (const auto* list : {&table.counted, &table.runsOwn, &table.notDeciding})
      decided.insert(list->begin(), list->end());
    host::data::Statement columns(company, "SELECT name FROM pragma_table_info(?1)");
    columns.Bind(1, company.ResolveTableName(table.name));
    std::set<std::string> present;
    while (columns.Step()) present.insert(columns.ColumnText(0));
    const std::string prefix = std::string(table.name) + ".";
    if (present.empty()) wrong.push_back(prefix + ": no such table");
    if (decided.empty()) continue;  // every column counts
    for (const std::string& column : present) {
      const auto times = decided.count(column);
      if (times != 1) wrong.push_back(prefix + column + (times == 0 ? ": undecided" : ": twice"));
    }
    for (const std::string& column : decided) {
      if (present.count(column) == 0) wrong.push_back(prefix + column + ": not a column");
    }
  }
  return wrong;
}

class PlanChangeCountsTest : public config_test::ConfigCompanyTest {};

TEST_F(PlanChangeCountsTest, EveryColumnOfACountedTableIsDecidedOn) {
  EXPECT_EQ(UndecidedColumns(*company_), std::vector<std::string>{});
  // A column added to a counted table without a decision is seen.
  Exec("ALTER TABLE \"@KX_OAMD\" ADD COLUMN U_Added TEXT");
  Exec("ALTER TABLE \"@KX_ODPV\" ADD COLUMN U_Added2 TEXT");
  company_->InvalidateSchema();
  EXPECT_EQ(UndecidedColumns(*company_),
            (std::vector<std::string>{"@KX_ODPV.U_Added2: undecided", "@KX_OAMD.U_Added: undecided"}));
}

// The run's own columns do not count by themselves: their writer raises the period rows'
// count, once per transaction however many statements it runs, and at once outside one.
TEST_F(PlanChangeCountsTest, TheWriterOfTheRunsOwnColumnsRaisesTheCountOncePerTransaction) {
  KXCountPlanChanges(*company_);
  const auto count = [&] { return *host::data::TableChangeCount(*company_, "@KX_ODPV"); };
  auto recordset = company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  const std::string write = "UPDATE \"@KX_ODPV\" SET U_OrDpAct = 1, U_OrDpArd = 1";
  const std::uint64_t before = count();
  Exec(write);
  EXPECT_EQ(count(), before);  // the triggers leave the run's own columns alone
  EXPECT_EQ(KXWritePeriodAmounts(*company_, *recordset, write), S_OK);
  EXPECT_EQ(count(), before + 1);
  for (const auto end : {QELtvbsCOM::TransactionEnd::Commit, QELtvbsCOM::TransactionEnd::RollBack}) {
    const std::uint64_t start = count();
    company_->StartTransaction();
    for (int i = 0; i < 3; ++i) KXWritePeriodAmounts(*company_, *recordset, write);
    company_->EndTransaction(end);
    EXPECT_EQ(count(), start + (end == QELtvbsCOM::TransactionEnd::Commit ? 1 : 0));
  }
}

// Count rows deleted by hand or lost in a damaged file: no counts (every run computes again)
// until counting starts again, which makes them again.
TEST_F(PlanChangeCountsTest, MissingCountRowsAreMadeAgain) {
  KXCountPlanChanges(*company_);
  const auto counted = KXPlanChangeCountsOf(*company_);
  ASSERT_TRUE(counted);
  Exec("DELETE FROM OCHG WHERE TableName = '@KX_CDTN'");
  EXPECT_EQ(KXPlanChangeCountsOf(*company_), std::nullopt);
  KXCountPlanChanges(*company_);
  const auto again = KXPlanChangeCountsOf(*company_);
  ASSERT_TRUE(again);
  Exec("INSERT INTO \"@KX_CDTN\" (Code, Name, U_AcctDetn) VALUES ('77', '77', 77)");
  EXPECT_NE(KXPlanChangeCountsOf(*company_), again);
}

}  // namespace
