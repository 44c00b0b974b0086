/*
 * Checks how fiscal years are loaded from the host's calendar and how a list fills the years that
 * the host lacks. Many tests clear the created calendar, write years or single periods through the
 * fixture, then load a list or one year and compare names, dates and periods. An extrapolated year
 * starts the day after the year before it ends and carries an asterisk after its name. It exists
 * only in the list and has no rows in the host tables.
 */
#include "addon/hostdata/host_fiscal_years.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addon/hostdata/hostdata_fixture.h"

namespace {

using HmxUtilities::CboFisYear;
using HmxUtilities::CboFisYears;
using HmxUtilities::CboOFPR;
using hostdata_test::CompanyFixture;
using hostdata_test::Iso;

class FiscalYearsTest : public ::testing::TestWithParam<int> {
 protected:
  // "category start..end periods" of each year of the list.
  static std::vector<std::string> Describe(const CboFisYears& years) {
    std::vector<std::string> out;
    // GetAt gives null outside the list, so the index must stay below GetSize for the dereference.
    for (int i = 0; i < years.GetSize(); ++i) {
      const CboFisYear& year = *years.GetAt(i);
      out.push_back(years.GetCategoryAt(i) + " " + Iso(year.GetStartDate()) + ".." +
                    Iso(year.GetEndDate()) + " " + std::to_string(year.GetPeriodCount()));
    }
    return out;
  }

  CompanyFixture fixture_{GetParam()};
};

TEST_P(FiscalYearsTest, YearsTheHostLacksAreExtrapolatedBetweenHostYears) {
  fixture_.ClearCalendar();
  fixture_.AddHostYear("2009", CNQDateTime(2009, 1, 1));
  fixture_.AddHostYear("2012", CNQDateTime(2012, 1, 1));
  CboFisYears years(fixture_.Company());
  // The range starts inside 2009 and ends on the first day of 2012, which is enough to take in
  // 2012. From there the host's own year is used again, without an asterisk.
  ASSERT_EQ(years.LoadByDate(CNQDateTime(2009, 6, 30), CNQDateTime(2012, 1, 1)), S_OK);
  EXPECT_EQ(Describe(years), (std::vector<std::string>{
                                 "2009 2009-01-01..2009-12-31 12",
                                 "2010* 2010-01-01..2010-12-31 12",
                                 "2011* 2011-01-01..2011-12-31 12",
                                 "2012 2012-01-01..2012-12-31 12",
                             }));
  const CboFisYear& extrapolated = *years.GetAt(2);
  EXPECT_EQ(extrapolated.GetSubType(), "M");
  EXPECT_EQ(extrapolated.GetPeriodNum(), 12);
  EXPECT_TRUE(extrapolated.PeriodsAreMonths());
  CboOFPR period;
  ASSERT_TRUE(extrapolated.GetPeriodByNum(2, period));
  EXPECT_EQ(period.GetCategory(), "2011*");
  EXPECT_EQ(period.GetFRefDate(), CNQDateTime(2011, 2, 1));
  EXPECT_EQ(period.GetTRefDate(), CNQDateTime(2011, 2, 28));
  // No OFPR row stands behind an extrapolated period, so it has neither a key nor a code.
  EXPECT_EQ(period.GetAbsEntry(), 0);
  EXPECT_EQ(period.GetCode(), "");
  // The searches return the list's own element, not a copy, so the pointers can be compared.
  EXPECT_EQ(years.FindByDate(CNQDateTime(2011, 7, 1)), years.GetAt(2));
  EXPECT_EQ(years.FindByCategory("2010*"), years.GetAt(1));

  // A start without a host year is no list.
  EXPECT_EQ(years.LoadByDate(CNQDateTime(2010, 5, 1), CNQDateTime(2012, 1, 1)), E_FAIL);
  // The failed load also drops the four years loaded before, so pointers taken from the earlier
  // list must not be used after it.
  EXPECT_EQ(years.GetSize(), 0);
  EXPECT_NE(fixture_.Log().find("Failed to load fiscal year for date 2010-05-01!"),
            std::string::npos);
}

TEST_P(FiscalYearsTest, YearFromTheFifteenthIsFollowedByAYearWhosePeriodsStartOnTheFirst) {
  fixture_.ClearCalendar();
  // Each period runs from the 15th to the 14th, so the year ends on 14 January 2031.
  fixture_.AddHostYear("H30", CNQDateTime(2030, 1, 15));
  CboFisYears years(fixture_.Company());
  ASSERT_EQ(years.LoadByDate(CNQDateTime(2030, 6, 1), CNQDateTime(2031, 2, 1)), S_OK);
  ASSERT_EQ(years.GetSize(), 2);
  const CboFisYear& host = *years.GetAt(0);
  EXPECT_EQ(host.GetStartDate(), CNQDateTime(2030, 1, 15));
  EXPECT_EQ(host.GetEndDate(), CNQDateTime(2031, 1, 14));
  const CboFisYear& next = *years.GetAt(1);
  // "H30" is not a number that could be counted on, so the name comes from the calendar year of
  // the end date, 14 January 2032.
  EXPECT_EQ(next.GetCategory(), "2032*");
  EXPECT_EQ(next.GetStartDate(), CNQDateTime(2031, 1, 15));
  EXPECT_EQ(next.GetEndDate(), CNQDateTime(2032, 1, 14));
  CboOFPR first;
  ASSERT_TRUE(next.GetPeriodAt(0, first));
  // The extrapolated year itself starts on the 15th, but its periods are whole calendar months.
  // The first one therefore begins 14 days before the year does.
  EXPECT_EQ(first.GetFRefDate(), CNQDateTime(2031, 1, 1));
  EXPECT_EQ(first.GetTRefDate(), CNQDateTime(2031, 1, 31));
}

// An extrapolated year goes on from the name of the year before: a number (a year from July
// named by the calendar year it starts in, or one extrapolated itself) counts on by one.
TEST_P(FiscalYearsTest, ExtrapolatedYearsGoOnFromTheNumberOfTheYearBefore) {
  fixture_.ClearCalendar();
  fixture_.AddHostYear("2026", CNQDateTime(2026, 7, 1));
  CboFisYears years(fixture_.Company());
  // The end date is the first day of the fourth year, which is therefore still part of the list.
  ASSERT_EQ(years.LoadByDate(CNQDateTime(2026, 8, 1), CNQDateTime(2029, 7, 1)), S_OK);
  // Counting on from 2026 gives 2027 for the year ending in June 2028. Naming it by its end date
  // would give 2028 and leave out a number.
  EXPECT_EQ(Describe(years), (std::vector<std::string>{
                                 "2026 2026-07-01..2027-06-30 12",
                                 "2027* 2027-07-01..2028-06-30 12",
                                 "2028* 2028-07-01..2029-06-30 12",
                                 "2029* 2029-07-01..2030-06-30 12",
                             }));
}

TEST_P(FiscalYearsTest, ExtrapolatedYearsStayContiguousAcrossTheTwentyNinthOfFebruary) {
  fixture_.ClearCalendar();
  fixture_.AddHostYear("22/23", CNQDateTime(2022, 3, 1));
  CboFisYears years(fixture_.Company());
  ASSERT_EQ(years.LoadByDate(CNQDateTime(2022, 3, 1), CNQDateTime(2024, 3, 1)), S_OK);
  // The second year ends the day before 1 March 2024, on the 29th. Moving the end date 28 February
  // 2023 on by twelve months would give the 28th and leave a day between the years.
  EXPECT_EQ(Describe(years), (std::vector<std::string>{
                                 "22/23 2022-03-01..2023-02-28 12",
                                 "2024* 2023-03-01..2024-02-29 12",
                                 "2025* 2024-03-01..2025-02-28 12",
                             }));
  EXPECT_EQ(years.GetAt(1)->GetNumberOfDays(), 366);
  EXPECT_EQ(years.GetAt(2)->GetNumberOfDays(), 365);
}

// A year of about twelve calendar months keeps its own number of periods as a full year's;
// a shorter or longer one has its periods scaled to twelve months.
TEST_P(FiscalYearsTest, PeriodsOfAFullYearOfTheCalendar) {
  fixture_.ClearCalendar();
  struct Case {
    const char* category;
    CNQDateTime first;
    int count;
    int months;  // each period's length
    int days;
    long calendarMonths;
    long fullYear;
    bool monthly;  // every period runs from a month's first day to a month's last
  };
  // Scaling is count * 12 / calendar months: S6 gives 6 * 12 / 6 = 12, L15 gives 15 * 12 / 15 = 12
  // and Q2 gives 2 * 12 / 6 = 4. W13 covers 13 * 28 = 364 days, which counts as twelve months, so
  // it keeps 13. Quarters count as monthly too, since they start on a month's first day and end on
  // a month's last.
  const Case cases[] = {
      {"M12", CNQDateTime(2030, 1, 1), 12, 1, 0, 12, 12, true},
      {"W13", CNQDateTime(2030, 12, 29), 13, 0, 28, 12, 13, false},  // four-week periods
      {"Q4", CNQDateTime(2032, 1, 1), 4, 3, 0, 12, 4, true},
      {"S6", CNQDateTime(2033, 7, 15), 6, 1, 0, 6, 12, false},
      {"L15", CNQDateTime(2034, 1, 1), 15, 1, 0, 15, 12, true},
      {"Q2", CNQDateTime(2036, 1, 1), 2, 3, 0, 6, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.category);
    // The year's row is written directly because AddHostYear can only make periods of one month.
    fixture_.Run(std::string("INSERT INTO OACP (PeriodCat, Descr, SubType, PeriodNum, "
                             "FinancYear) VALUES ('") +
                 c.category + "', 'x', 'M', " + std::to_string(c.count) + ", '" +
                 c.first.GetDateAsBSTR() + "')");
    CNQDateTime from = c.first;
    for (int n = 1; n <= c.count; ++n) {
      CNQDateTime next = from;
      next.AddMonths(c.months).AddDays(c.days);
      // AddDays changes the date it is called on, so the end is worked out on a copy and `next`
      // stays the first day of the following period. In W13 the first period starts on 29 December
      // 2030, `next` is 26 January 2031 and the period ends on the 25th.
      CNQDateTime to = next;
      fixture_.AddPeriod(c.category, n, from, to.AddDays(-1));
      from = next;
    }
    const CboFisYear year(c.category, fixture_.Company());
    ASSERT_TRUE(year.IsLoaded());
    EXPECT_EQ(year.GetCalendarMonths(), c.calendarMonths);
    EXPECT_EQ(year.GetPeriodsOfFullYear(), c.fullYear);
    EXPECT_EQ(year.PeriodsAreMonths(), c.monthly);
    // A copy and an assignment answer for the periods they took, not for what they held.
    const CboFisYear copy(year);
    EXPECT_EQ(copy.PeriodsAreMonths(), c.monthly);
    // S6 is in the database from its own case on, with periods that start on the 15th. For L15 and
    // Q2 the object must therefore switch from false to true with the assignment.
    CboFisYear assigned("S6", fixture_.Company());
    assigned = year;
    EXPECT_EQ(assigned.PeriodsAreMonths(), c.monthly);
  }
}

TEST_P(FiscalYearsTest, PeriodByDateOnBoundariesAndWithATimeOfDay) {
  fixture_.ClearCalendar();
  fixture_.AddPeriod("B", 1, CNQDateTime(2030, 1, 1), CNQDateTime(2030, 1, 31));
  // Both periods contain 31 January. The later one wins, by number and as a record.
  fixture_.AddPeriod("B", 2, CNQDateTime(2030, 1, 31), CNQDateTime(2030, 2, 28));
  // Periods are read through a join with OACP, so the year cannot be loaded without this row.
  fixture_.Run("INSERT INTO OACP (PeriodCat, SubType, PeriodNum) VALUES ('B', 'M', 2)");
  const CboFisYear year("B", fixture_.Company());
  ASSERT_TRUE(year.IsLoaded());
  EXPECT_EQ(year.GetPeriodNumByDate(CNQDateTime(2030, 1, 31)), 2);
  CboOFPR period;
  ASSERT_TRUE(year.GetPeriodByDate(CNQDateTime(2030, 1, 31), period));
  EXPECT_EQ(period.GetSubNum(), 2);

  const CNQDateTime lastDayAtNoon(2030, 2, 28, 12, 0, 0);
  // The period ends at midnight at the start of 28 February, so noon on that day is already past
  // it. Callers must pass a date without a time to these lookups.
  EXPECT_EQ(year.GetPeriodNumByDate(lastDayAtNoon), -1);
  EXPECT_FALSE(year.GetPeriodByDate(lastDayAtNoon, period));
  EXPECT_FALSE(year.ContainsDate(lastDayAtNoon));
  EXPECT_TRUE(year.ContainsDate(CNQDateTime(2030, 2, 28)));

  // The year of a date with a time of day is found by its day.
  const CboFisYear byDate(fixture_.Company(), CNQDateTime(2030, 1, 10, 9, 30, 0));
  EXPECT_TRUE(byDate.IsLoaded());
  EXPECT_EQ(byDate.GetCategory(), "B");
}

TEST_P(FiscalYearsTest, HostYearsOfACreatedCompany) {
  CboFisYears years(fixture_.Company());
  // The calendar is left as the company was created, with the years 2023 to 2025.
  ASSERT_EQ(years.LoadAllPersistent(true), S_OK);
  ASSERT_EQ(years.GetSize(), 3);
  EXPECT_EQ(years.GetCategoryAt(0), "2023");
  EXPECT_EQ(years.GetCategoryAt(2), "2025");
  // Indexes outside the list, on either side, give null or an empty name.
  EXPECT_EQ(years.GetAt(-1), nullptr);
  EXPECT_EQ(years.GetAt(3), nullptr);
  EXPECT_EQ(years.GetCategoryAt(3), "");
  EXPECT_EQ(years.GetCategoryAt(-1), "");

  const CboFisYear& year = *years.FindByCategory("2024");
  EXPECT_EQ(year.GetNumberOfDays(), 366);
  EXPECT_EQ(year.GetPeriodCount(), 12);
  EXPECT_EQ(year.GetSubNum(), 12);
  EXPECT_EQ(year.GetPeriodNumByDate(CNQDateTime(2024, 5, 20)), 5);
  EXPECT_EQ(year.GetPeriodNumByDate(CNQDateTime(2025, 1, 1)), -1);
  CboOFPR period;
  // Period numbers start at 1 and indexes at 0, so number 13 and index 12 both lie just past the
  // twelve periods.
  EXPECT_FALSE(year.GetPeriodByNum(13, period));
  EXPECT_FALSE(year.GetPeriodAt(12, period));
  EXPECT_FALSE(year.GetPeriodAt(-1, period));
  // A period counts when the range touches it at all: February from the 10th, March, and April
  // with its first day make 3. A range wider than the year gives no more than its own 12.
  EXPECT_EQ(year.CountPeriodsInRange(CNQDateTime(2024, 2, 10), CNQDateTime(2024, 4, 1)), 3);
  EXPECT_EQ(year.CountPeriodsInRange(CNQDateTime(2023, 1, 1), CNQDateTime(2026, 1, 1)), 12);
  // Searching does not extrapolate; a date after the last loaded year finds nothing.
  EXPECT_EQ(years.FindByDate(CNQDateTime(2026, 1, 1)), nullptr);

  // A copy holds the same periods; a list made from it holds a copy of it.
  const CboFisYear copy(year);
  EXPECT_TRUE(copy.IsLoaded());
  EXPECT_EQ(copy.GetPeriodCount(), 12);
  ASSERT_TRUE(copy.GetPeriodByNum(12, period));
  EXPECT_EQ(period.GetTRefDate(), CNQDateTime(2024, 12, 31));
  CboFisYears one(fixture_.Company());
  ASSERT_EQ(one.LoadFromFisYear(copy), S_OK);
  ASSERT_EQ(one.GetSize(), 1);
  // The different address shows that the list does not refer to the caller's object.
  EXPECT_NE(one.GetAt(0), &copy);
  EXPECT_EQ(one.GetAt(0)->GetEndDate(), CNQDateTime(2024, 12, 31));
  EXPECT_EQ(one.FindByCategory("2024"), one.GetAt(0));
}

TEST_P(FiscalYearsTest, CategoryLookupIsCaseSensitive) {
  fixture_.AddHostYear("FyA", CNQDateTime(2030, 1, 1));
  CboFisYears years(fixture_.Company());
  ASSERT_EQ(years.LoadAllPersistent(true), S_OK);
  EXPECT_NE(years.FindByCategory("FyA"), nullptr);
  EXPECT_EQ(years.FindByCategory("FYA"), nullptr);
  // A year that cannot be found still gives an object, so IsLoaded has to be asked before its data
  // is used.
  EXPECT_FALSE(CboFisYear("NOSUCH", fixture_.Company()).IsLoaded());
  EXPECT_FALSE(CboFisYear(fixture_.Company(), CNQDateTime(2040, 1, 1)).IsLoaded());
}

INSTANTIATE_TEST_SUITE_P(ServerTypes, FiscalYearsTest,
                         ::testing::ValuesIn(hostdata_test::kServerTypes),
                         hostdata_test::ServerTypeName);

}  // namespace
