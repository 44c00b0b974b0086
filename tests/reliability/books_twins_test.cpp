// The twins' own test: a part kept after a partial retirement that is still its twin passes,
// and a kept part changed beyond the rounding (a table of changes to its rows) is reported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "framework/persistent_collection_cache.h"
#include "host/data/sqlite_statement.h"
#include "reliability/books_company.h"
#include "reliability/books_driver.h"

namespace {

// In a German company, eight pieces at 1,000.00 of the driver's special class bought beside
// twins of six and of two pieces, a run to January, the type of all three changed to a special
// type of another pool, two pieces retired (100001 keeps what its twin 100002 holds) and a run.
const books::Step kKeptBesideTwin = {books::Action::kTwins, {1, 11, 90000, 7}};

struct Change {
  const char* name;
  const char* sql;       // on the kept part's rows (100001) or its twin's (100002)
  const char* reported;  // what the twins' violation names; empty: nothing
};

const Change kChanges[] = {
    {"a period's plan a cent off, within the rounding",
     "UPDATE \"@KX_ODPV\" SET U_OrDpPlan = U_OrDpPlan + 0.01 WHERE U_AsstNum = '100001' AND "
     "U_Period = 6",
     ""},
    {"a period's plan after the retirement",
     "UPDATE \"@KX_ODPV\" SET U_OrDpPlan = U_OrDpPlan + 1 WHERE U_AsstNum = '100001' AND "
     "U_Period = 6",
     "2024 area 100 period 6 ordinary plan"},
    {"a slice's special depreciation: the pool at the end",
     "UPDATE \"@KX_ODPVN\" SET U_SpDpPlan = U_SpDpPlan + 5 WHERE rowid = (SELECT MAX(rowid) FROM "
     "\"@KX_ODPVN\" WHERE U_AsstNum = '100002' AND U_DprArID = 100 AND U_SpDpKey = 'S3')",
     "2024 area 100 end pool S3"},
    {"the special depreciation the retirement took",
     "UPDATE \"@KX_ODOC3\" SET U_SpDp = U_SpDp - 5 WHERE U_Account = '100001' AND U_TrnsID >= 200 "
     "AND U_TrnsID < 300 AND U_DprArID = 100",
     "2024 area 100 end book value"},
    {"the twin's type",
     "UPDATE \"@KX_OAMD2\" SET U_DprTypID = 'SPD' WHERE U_AsstNum = '100002' AND U_DprArID = 100",
     "2024 area 100 type SPK, twin SPD"},
    {"the twin's life",
     "UPDATE \"@KX_OAMD2\" SET U_RemLife = U_RemLife + 12 WHERE U_AsstNum = '100002'",
     "remaining life"},
};

std::filesystem::path Work() {
  return std::filesystem::temp_directory_path() / ("books_twins_" + std::to_string(::getpid()));
}

TEST(BooksTwinsTest, ReportsAKeptPartThatLeavesItsTwin) {
  std::filesystem::create_directories(Work());
  const std::string templatePath = (Work() / "template.db").string();
  const std::string companyPath = (Work() / "company.db").string();
  books::MakeTemplateCompany(templatePath);
  books::CopyCompany(templatePath, companyPath);
  const auto company = books::OpenCompany(companyPath);
  books::Driver driver(company);
  const std::string outcome = driver.Do(kKeptBesideTwin);
  ASSERT_NE(outcome.find("posted 100000010"), std::string::npos) << outcome;
  ASSERT_EQ(books::Describe(driver.Twins()), "");
  for (const Change& change : kChanges) {
    SCOPED_TRACE(change.name);
    host::data::Statement(*company, "SAVEPOINT twins").Run();
    host::data::Statement(*company, change.sql).Run();
    const std::string reported = books::Describe(driver.Twins());
    host::data::Statement(*company, "ROLLBACK TO twins").Run();
    host::data::Statement(*company, "RELEASE twins").Run();
    if (*change.reported == '\0') {
      EXPECT_EQ(reported, "");
    } else {
      EXPECT_NE(reported.find(std::string("twins: 100001 beside twin 100002")), std::string::npos)
          << reported;
      EXPECT_NE(reported.find(change.reported), std::string::npos) << reported;
    }
  }
  Persistence::CDBRecordCache::ClearAllCaches();
  std::filesystem::remove_all(Work());
}

}  // namespace
