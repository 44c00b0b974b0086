// Sorts of a company's connection spill to a file for a scope, and stay in memory after it.
#include "host/data/sort_spill.h"

#include <gtest/gtest.h>

#include "host/data/sqlite_statement.h"
#include "hostdata_fixture.h"

namespace {

std::int64_t TempStore(QELtvbsCOM::ICompany& company) {
  host::data::Statement statement(company, "PRAGMA temp_store");
  return statement.Step() ? statement.ColumnInt64(0) : -1;
}

TEST(SortSpillTest, SortsGoToAFileForTheScopeAndBackToMemoryAfterIt) {
  hostdata_test::TempFolder folder;
  auto company = hostdata_test::CreateCompany(folder.File("c.db"));
  const std::int64_t before = TempStore(*company);
  ASSERT_EQ(before, 2) << "the connection sorts in memory";
  company->Execute(
      "CREATE TABLE S (K INTEGER, T TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
      "FROM n WHERE i < 5000) INSERT INTO S SELECT i, printf('%05d', 5001 - i) FROM n");
  {
    const host::data::SortSpillScope spill(*company);
    EXPECT_EQ(TempStore(*company), 1);
    { const host::data::SortSpillScope inner(*company); }
    EXPECT_EQ(TempStore(*company), 1) << "an inner scope leaves the outer one's setting";
    // K runs from 1 to 5000 while T counts down from '05000' to '00001', so the first row by T is
    // the last one inserted, K = 5000.
    host::data::Statement sorted(*company, "SELECT K FROM S ORDER BY T");
    ASSERT_TRUE(sorted.Step());
    EXPECT_EQ(sorted.ColumnInt64(0), 5000);
  }
  EXPECT_EQ(TempStore(*company), before);
}

}  // namespace
