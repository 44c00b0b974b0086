/*
 * Checks how posting periods are read from the host tables OFPR and OACP, and the SQL text used
 * for it under each server type. The reader fills a TKXMapPeriods with the periods of one year,
 * found by a date or by its category, or fills a single record by key; the collection walks the
 * periods of all years. The map is keyed by the period's number within its year and may hold the
 * same number twice. The parameterized tests run against a created company, while the last test
 * compares strings and needs none.
 */
#include "addon/hostdata/host_posting_periods.h"

#include <gtest/gtest.h>

#include <string>

#include "addon/hostdata/hostdata_fixture.h"

namespace {

using HmxUtilities::CboOFPR;
using HmxUtilities::CHMXboFisYearsCntr;
using HmxUtilities::CHMXboFisYearsPCol;
using HmxUtilities::CNQPersistentOFPR;
using HmxUtilities::TKXMapPeriods;
using hostdata_test::CompanyFixture;
using hostdata_test::Iso;

class PostingPeriodsTest : public ::testing::TestWithParam<int> {
 protected:
  CompanyFixture fixture_{GetParam()};
};

TEST_P(PostingPeriodsTest, YearOfADateComesWithItsPeriodsInDateOrder) {
  CNQPersistentOFPR reader(fixture_.Company());
  TKXMapPeriods periods;
  // A single day in March brings the whole year, not just the period that contains it.
  ASSERT_EQ(reader.GetFiscalYearsByDate(CNQDateTime(2024, 3, 15), periods), S_OK);
  ASSERT_EQ(periods.GetCount(), 12);
  for (int i = 0; i < 12; ++i) {
    const CboOFPR& period = periods.At(i);
    // Keys start at 1, positions at 0.
    EXPECT_EQ(periods.KeyAt(i), i + 1);
    EXPECT_EQ(period.GetCategory(), "2024");
    EXPECT_EQ(period.GetSubType(), "M");
    // PeriodNum is the number of periods of the year, taken from OACP, so it is the same for each
    // of them. The position within the year is SubNum.
    EXPECT_EQ(period.GetPeriodNum(), 12);
    EXPECT_EQ(period.GetFRefDate(), CNQDateTime(2024, i + 1, 1));
  }
  EXPECT_EQ(periods.Back().GetTRefDate(), CNQDateTime(2024, 12, 31));
  // Position 1 is February, with 29 days in 2024.
  EXPECT_EQ(periods.At(1).GetDayCount(), 29);

  // The first and the last day of the year belong to it.
  for (const CNQDateTime& day : {CNQDateTime(2025, 1, 1), CNQDateTime(2025, 12, 31)}) {
    TKXMapPeriods year;
    ASSERT_EQ(reader.GetFiscalYearsByDate(day, year), S_OK) << Iso(day);
    EXPECT_EQ(year.Front().GetCategory(), "2025");
  }
}

TEST_P(PostingPeriodsTest, DateOutsideEveryPeriodIsPendingAndLeavesTheMapEmpty) {
  CNQPersistentOFPR reader(fixture_.Company());
  TKXMapPeriods periods;
  // Nothing found is reported as E_PENDING, which callers can tell from a failure.
  EXPECT_EQ(reader.GetFiscalYearsByDate(CNQDateTime(2030, 1, 1), periods), E_PENDING);
  EXPECT_TRUE(periods.IsEmpty());
  EXPECT_EQ(reader.GetFiscalYearByCategory("1999", periods), E_PENDING);
  EXPECT_TRUE(periods.IsEmpty());
  // The two messages differ only in the plural and neither contains the other, so both reads must
  // have logged their own.
  EXPECT_NE(fixture_.Log().find("No period selected from OFPR."), std::string::npos);
  EXPECT_NE(fixture_.Log().find("No periods selected from OFPR."), std::string::npos);
}

TEST_P(PostingPeriodsTest, PeriodByKeyAndUnknownKeyKeepsTheRecord) {
  CNQPersistentOFPR reader(fixture_.Company());
  fixture_.AddHostYear("K'Y", CNQDateTime(2030, 1, 1), 2);  // AbsEntry 1001, 1002
  CboOFPR period;
  ASSERT_EQ(reader.GetByKey(1002, period), S_OK);
  EXPECT_EQ(period.GetAbsEntry(), 1002);
  EXPECT_EQ(period.GetCode(), "K'Y-2");
  EXPECT_EQ(period.GetName(), "K'Y-2");
  EXPECT_EQ(period.GetCategory(), "K'Y");
  // SubNum is 2 as the second period, PeriodNum is 2 because the year has two periods.
  EXPECT_EQ(period.GetSubNum(), 2);
  EXPECT_EQ(period.GetPeriodNum(), 2);
  EXPECT_EQ(period.GetFRefDate(), CNQDateTime(2030, 2, 1));
  EXPECT_EQ(period.GetTRefDate(), CNQDateTime(2030, 2, 28));
  EXPECT_EQ(period.GetTDueDate(), CNQDateTime(2030, 2, 28));

  // An unknown key still returns S_OK and leaves the record as it was. A caller has to compare
  // AbsEntry to notice that nothing was read.
  ASSERT_EQ(reader.GetByKey(999999, period), S_OK);
  EXPECT_EQ(period.GetAbsEntry(), 1002);

  // A category with an apostrophe is read as a text, not as SQL.
  TKXMapPeriods periods;
  ASSERT_EQ(reader.GetFiscalYearByCategory("K'Y", periods), S_OK);
  EXPECT_EQ(periods.GetCount(), 2);
  // If the quotes were not doubled, the condition would hold for every row and periods would come
  // back.
  EXPECT_EQ(reader.GetFiscalYearByCategory("x' OR '1'='1", periods), E_PENDING);
}

TEST_P(PostingPeriodsTest, RepeatedSubNumKeepsBothPairsAndFindGivesTheFirst) {
  fixture_.ClearCalendar();
  fixture_.AddHostYear("R", CNQDateTime(2030, 1, 1), 1);
  // A second period numbered 1, this time for February. The fixture adds its key to the code,
  // "R-1#1002", to keep the two codes apart.
  fixture_.AddPeriod("R", 1, CNQDateTime(2030, 2, 1), CNQDateTime(2030, 2, 28));
  CNQPersistentOFPR reader(fixture_.Company());
  TKXMapPeriods periods;
  ASSERT_EQ(reader.GetFiscalYearByCategory("R", periods), S_OK);
  ASSERT_EQ(periods.GetCount(), 2);
  EXPECT_EQ(periods.KeyAt(1), 1);
  ASSERT_NE(periods.Find(1), nullptr);
  // The January period comes first by date, so Find returns it; the February one can only be
  // reached by position.
  EXPECT_EQ(periods.Find(1)->GetFRefDate(), CNQDateTime(2030, 1, 1));
  EXPECT_EQ(periods.Find(2), nullptr);
}

TEST_P(PostingPeriodsTest, CollectionReadsAllPeriodsAndRestrictLeavesOutStatusS) {
  // Marks the twelve periods of 2023, so the restricted walk finds 36 - 12 = 24 and starts with
  // 2024.
  fixture_.Run("UPDATE OFPR SET PeriodStat = 'S' WHERE Category = '2023'");
  for (const bool restrict : {false, true}) {
    CHMXboFisYearsPCol collection(fixture_.Company(), restrict);
    CHMXboFisYearsCntr row;
    int count = 0;
    std::string firstCategory;
    for (HRESULT moved = collection.First(row); moved == S_OK; moved = collection.Next(row)) {
      // The count is raised within the test, so only the first row sets the category.
      if (count++ == 0) firstCategory = row.GetCategory();
      EXPECT_FALSE(row.GetFRefDate().IsNull());
    }
    EXPECT_EQ(count, restrict ? 24 : 36);
    EXPECT_EQ(firstCategory, restrict ? "2024" : "2023");
  }
}

INSTANTIATE_TEST_SUITE_P(ServerTypes, PostingPeriodsTest,
                         ::testing::ValuesIn(hostdata_test::kServerTypes),
                         hostdata_test::ServerTypeName);

// The statement forms of each server type.
TEST(PostingPeriodStatements, DialectForms) {
  const CNQDateTime date(2024, 3, 5);
  EXPECT_EQ(CNQPersistentOFPR::DateLiteral(2, date), "TIMESTAMP_ISO('2024-03-05')");
  EXPECT_EQ(CNQPersistentOFPR::DateLiteral(5, date), "TIMESTAMP('2024-03-05 00:00:00')");
  // Types 4 and 6 are not among the server types the other tests run with; here they must give the
  // same form as 1 and 3.
  for (const int type : {1, 3, 4, 6}) {
    EXPECT_EQ(CNQPersistentOFPR::DateLiteral(type, date), "CONVERT(datetime,'20240305',112)");
  }
  // The apostrophe is doubled inside the literal, O'Y becoming 'O''Y'. Type 5 also puts the column
  // names in double quotes, and type 1 puts an N before the text.
  for (const int type : {2, 3}) {
    EXPECT_EQ(CNQPersistentOFPR::CategoryQuery(type, "O'Y"),
              "SELECT T1.*,T2.SubType,T2.PeriodNum FROM OFPR T1 INNER JOIN OACP T2 ON "
              "T1.Category = T2.PeriodCat WHERE T1.Category = 'O''Y' ORDER BY T1.F_RefDate");
  }
  EXPECT_EQ(CNQPersistentOFPR::CategoryQuery(5, "2024"),
            "SELECT T1.*,T2.\"SubType\",T2.\"PeriodNum\" FROM OFPR T1 INNER JOIN OACP T2 ON "
            "T1.\"Category\" = T2.\"PeriodCat\" WHERE T1.\"Category\" = '2024' ORDER BY "
            "T1.\"F_RefDate\"");
  EXPECT_EQ(CNQPersistentOFPR::CategoryQuery(1, "2024"),
            "SELECT T1.*,T2.SubType,T2.PeriodNum FROM OFPR T1 INNER JOIN OACP T2 ON "
            "T1.Category = T2.PeriodCat WHERE T1.Category = N'2024' ORDER BY T1.F_RefDate");
  EXPECT_EQ(CNQPersistentOFPR::KeyQuery(5, 7),
            "SELECT T1.*,T2.\"SubType\",T2.\"PeriodNum\" FROM OFPR T1 INNER JOIN OACP T2 ON "
            "T1.\"Category\" = T2.\"PeriodCat\" WHERE (T1.\"AbsEntry\"=7)");
  // The date literal is passed in ready-made and used twice. Both comparisons include equality, so
  // the first and last day of a period match.
  EXPECT_EQ(CNQPersistentOFPR::DateQuery(3, "L"),
            "SELECT T1.Category from OFPR T1 WHERE (T1.F_RefDate <= L) AND (T1.T_RefDate >= L)");
}

}  // namespace
