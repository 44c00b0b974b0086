/*
 * Checks CNQDateTime: spans and shifts in months and days, comparison, text forms, OLE date values
 * and the clock behind today. A date is in one of three states, a real date, null or invalid, and
 * many rows exist to fix how the last two behave. Null counts as valid but empty; invalid is what
 * remains after an impossible date. The clock is state shared by all dates, so the tests that
 * replace it use a fixture that puts it back.
 */
#include "framework/date_time.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/ole_date.h"

namespace {

// Gives a date at midnight, so comparing with it also checks that no time of day is left over.
CNQDateTime D(int year, int month, int day) { return CNQDateTime(year, month, day); }

// Marks a fresh date as invalid by its status alone, without going through a failed parse or
// calculation.
CNQDateTime Invalid() {
  CNQDateTime date;
  date.SetStatus(CNQDateTime::invalid);
  return date;
}

TEST(DateTimeTest, MonthSpansCountWholeMonths) {
  struct Case {
    CNQDateTime earlier;
    CNQDateTime later;
    int months;
  };
  // A month counts once the later date reaches the earlier one moved on by that many months. From
  // 20 March to 1 January, nine months end on 20 December and the tenth is not reached, so the
  // span is 9. The last row has only two hours more than 30 days between its ends, yet counts 1:
  // the time of day is left out.
  const Case cases[] = {
      {D(2023, 1, 1), D(2023, 3, 31), 2},
      {D(2023, 4, 1), D(2023, 12, 31), 8},
      {D(2023, 1, 1), D(2023, 12, 31), 11},
      {D(2023, 1, 1), D(2024, 1, 1), 12},
      {D(2023, 3, 15), D(2023, 4, 14), 0},
      {D(2023, 3, 15), D(2023, 4, 15), 1},
      {D(2023, 3, 20), D(2024, 1, 1), 9},
      {D(2023, 1, 31), D(2023, 2, 28), 1},  // 31 Jan + 1 month is 28 Feb
      {D(2024, 1, 31), D(2024, 2, 28), 0},  // ... but 29 Feb in a leap year
      {D(2024, 1, 31), D(2024, 2, 29), 1},
      {D(2024, 2, 29), D(2025, 2, 28), 12},
      {D(2023, 6, 5), D(2023, 6, 5), 0},
      {D(2023, 3, 31), D(2023, 1, 1), -2},  // called on the earlier date
      {CNQDateTime(2023, 1, 1, 23, 0, 0), CNQDateTime(2023, 2, 1, 1, 0, 0), 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.later.GetDateSpanInMonths(c.earlier), c.months) << c.earlier << " .. " << c.later;
}

TEST(DateTimeTest, FirstOfAMonthToAnyDayOfTheNextIsOneMonth) {
  for (int year : {2023, 2024}) {
    for (int month = 1; month <= 12; ++month) {
      const CNQDateTime first = D(year, month, 1);
      // Works on a copy, because first is needed unchanged as the start of each span.
      CNQDateTime day = CNQDateTime(first).AddMonths(1);
      const int next_month = day.GetMonth();
      // AddDays moves day itself, so the loop ends when the month number changes. From December
      // the next month is 1, and comparing month numbers handles that turn of the year too.
      for (; day.GetMonth() == next_month; day.AddDays(1))
        EXPECT_EQ(day.GetDateSpanInMonths(first), 1) << first << " .. " << day;
    }
  }
}

TEST(DateTimeTest, MonthSpanUndoesAddMonths) {
  // Every day of a leap year and the following one, moved by up to 30 months.
  for (CNQDateTime start = D(2023, 12, 1); start < D(2025, 3, 1); start.AddDays(1)) {
    // 30 months from any start cross at least two year ends, and the short month ends where
    // AddMonths has to clamp are met along the way.
    for (int months = 0; months <= 30; ++months) {
      const CNQDateTime moved = CNQDateTime(start).AddMonths(months);
      // ASSERT ends the test at the first mismatch; with more than 14,000 combinations, one
      // mistake would otherwise flood the output.
      ASSERT_EQ(moved.GetDateSpanInMonths(start), months) << start << " + " << months;
      // Swapping the two dates must only change the sign, even where the day was clamped, as from
      // 31 January to 29 February.
      ASSERT_EQ(start.GetDateSpanInMonths(moved), -months) << start << " + " << months;
    }
  }
}

TEST(DateTimeTest, AddMonthsClampsToTheMonthEnd) {
  struct Case {
    CNQDateTime start;
    int months;
    CNQDateTime expected;
  };
  // The day is kept where the target month has it and cut to the last day where it does not. 29
  // February moved by 12 months gives the 28th, but moved by 48 it lands in a leap year and stays
  // the 29th.
  const Case cases[] = {
      {D(2023, 1, 31), 1, D(2023, 2, 28)},   {D(2024, 1, 31), 1, D(2024, 2, 29)},
      {D(2024, 2, 29), 12, D(2025, 2, 28)},  {D(2024, 2, 29), 48, D(2028, 2, 29)},
      {D(2023, 3, 31), -1, D(2023, 2, 28)},  {D(2023, 12, 31), 2, D(2024, 2, 29)},
      {D(2023, 10, 31), 1, D(2023, 11, 30)}, {D(2024, 1, 1), -1, D(2023, 12, 1)},
      {D(2023, 11, 15), 3, D(2024, 2, 15)},  {D(2023, 5, 31), -24, D(2021, 5, 31)},
      {D(2023, 8, 31), 0, D(2023, 8, 31)},
  };
  for (const Case& c : cases) {
    CNQDateTime date = c.start;
    EXPECT_EQ(date.AddMonths(c.months), c.expected) << c.start << " + " << c.months;
  }
  // The time of day goes along; leaving the calendar makes the date invalid.
  EXPECT_EQ(CNQDateTime(2023, 1, 31, 8, 30, 0).AddMonths(1), CNQDateTime(2023, 2, 28, 8, 30, 0));
  // The year would become 10000 here and 99 in the next line; the calendar runs from year 100 to
  // 9999.
  EXPECT_FALSE(D(9999, 12, 1).AddMonths(1).IsValid());
  EXPECT_FALSE(D(100, 1, 31).AddMonths(-1).IsValid());
}

TEST(DateTimeTest, DaySpansCountCalendarDays) {
  struct Case {
    CNQDateTime earlier;
    CNQDateTime later;
    int days;
  };
  // Only the calendar day counts: 23:59 to 00:01 the next day is 1. The century row is 100 * 365 +
  // 24, as 1900 is no leap year. A null or invalid end gives 0.
  const Case cases[] = {
      {D(2023, 1, 1), D(2023, 12, 31), 364},
      {D(2024, 1, 1), D(2024, 12, 31), 365},
      {D(2024, 2, 28), D(2024, 3, 1), 2},
      {D(2023, 2, 28), D(2023, 3, 1), 1},
      {D(2023, 12, 31), D(2024, 1, 1), 1},
      {D(1900, 1, 1), D(2000, 1, 1), 36524},
      {CNQDateTime(2023, 1, 1, 23, 59, 0), CNQDateTime(2023, 1, 2, 0, 1, 0), 1},
      {D(2023, 3, 10), D(2023, 3, 1), -9},
      {CNQDateTime(), D(2023, 3, 1), 0},
      {D(2023, 3, 1), Invalid(), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.later.GetDateSpanInDays(c.earlier), c.days) << c.earlier << " .. " << c.later;
    // Counts both end days, which makes 365 for the whole of 2023. The extra one is added to
    // reversed and empty pairs as well: -9 becomes -8, and a null start gives 1.
    EXPECT_EQ(c.later.GetDayCountFrom(c.earlier), c.days + 1) << c.earlier << " .. " << c.later;
  }
  EXPECT_EQ(D(2024, 2, 28).AddDays(2), D(2024, 3, 1));
  // 366 days back, because 29 February 2024 lies in between.
  EXPECT_EQ(D(2024, 3, 1).AddDays(-366), D(2023, 3, 1));
}

TEST(DateTimeTest, NullAndInvalidDates) {
  const CNQDateTime null_date;
  EXPECT_TRUE(null_date.IsNull());
  // Null and valid go together, so code that needs a real date has to test IsNull as well as
  // IsValid.
  EXPECT_TRUE(null_date.IsValid());
  EXPECT_TRUE(CNQDateTime(0).IsNull());
  // The number 0 means null, although 0.25 is a real time on 30 December 1899, as the OLE test
  // below shows.
  EXPECT_TRUE(CNQDateTime(0.0).IsNull());
  EXPECT_TRUE(CNQDateTime(nqDateNull).IsNull());
  EXPECT_EQ(CNQDateTime(0.0).GetOleDate(), 0.0);

  const CNQDateTime invalid = Invalid();
  EXPECT_FALSE(invalid.IsValid());
  EXPECT_FALSE(invalid.IsNull());
  EXPECT_EQ(invalid.GetStatus(), 1);

  CNQDateTime date = D(2023, 5, 1);
  date.Clear();
  EXPECT_TRUE(date.IsNull());
  EXPECT_EQ(date.AddDays(3).AddMonths(2), null_date);  // arithmetic leaves it null
  // Arithmetic keeps an invalid date invalid, and two invalid dates compare equal.
  EXPECT_TRUE(CNQDateTime(invalid).AddDays(1) == invalid);
  // A time needs a day to belong to, so a null date refuses it and stays null.
  EXPECT_FALSE(date.SetTime(1200));
  EXPECT_TRUE(date.IsNull());
  date.SetStatus(CNQDateTime::valid);  // no date value to be valid
  EXPECT_TRUE(date.IsNull());

  // Both empty states give empty texts and zeros, so output alone cannot tell null from invalid.
  for (const CNQDateTime& empty : {null_date, invalid}) {
    EXPECT_EQ(empty.GetDateAsBSTR(), "");
    EXPECT_EQ(empty.GetDateAsBSTR_ISO8601(), "");
    EXPECT_EQ(empty.GetDateASBSTR_ISO_WithTime(), "");
    EXPECT_EQ(empty.GetTimeAsBSTR(), "");
    EXPECT_EQ(empty.GetTimeAsInt(), 0);
    EXPECT_EQ(empty.GetYear() + empty.GetMonth() + empty.GetDay(), 0);
    EXPECT_EQ(empty.GetOleDate(), 0.0);
  }
}

TEST(DateTimeTest, ComparesNullFirstAndInvalidWithNothing) {
  const CNQDateTime null_date;
  const CNQDateTime invalid = Invalid();
  const CNQDateTime morning(2023, 5, 1, 8, 0, 0);
  const CNQDateTime evening(2023, 5, 1, 18, 0, 0);

  EXPECT_TRUE(null_date == CNQDateTime(0));
  // Null sorts before the earliest day of the calendar.
  EXPECT_TRUE(null_date < D(100, 1, 1));
  EXPECT_TRUE(morning > null_date && morning >= null_date && morning != null_date);

  // Full date and time count; DateOnly compares by day.
  EXPECT_TRUE(morning < evening);
  EXPECT_TRUE(morning.DateOnly() == evening.DateOnly());
  EXPECT_TRUE(morning.DateOnly() == D(2023, 5, 1));

  // Against null or a real date, all four order comparisons with an invalid date are false, and so
  // !(a < b) does not mean a >= b here.
  for (const CNQDateTime& other : {null_date, morning}) {
    EXPECT_FALSE(invalid < other);
    EXPECT_FALSE(invalid > other);
    EXPECT_FALSE(invalid <= other);
    EXPECT_FALSE(invalid >= other);
    EXPECT_FALSE(other < invalid);
    EXPECT_FALSE(other > invalid);
    EXPECT_FALSE(invalid == other);
    EXPECT_TRUE(invalid != other);
  }
  EXPECT_TRUE(invalid == Invalid());
  // Two invalid dates are equal, and <= holds for them for that reason.
  EXPECT_TRUE(invalid <= Invalid());

  // Ordered containers may hold every kind of date.
  std::map<CNQDateTime, int> by_date;
  by_date[invalid] = 4;
  by_date[evening] = 3;
  by_date[null_date] = 1;
  by_date[morning] = 2;
  // Finds the entry of the first invalid key and replaces 4 by 5.
  by_date[Invalid()] = 5;
  std::vector<int> order;
  for (const auto& entry : by_date) order.push_back(entry.second);
  // Null comes first, then the real dates by time, and invalid last.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 5}));
}

TEST(DateTimeTest, WritesTextForms) {
  const CNQDateTime date(2024, 3, 5, 14, 7, 9);
  EXPECT_EQ(date.GetDateAsBSTR(), "20240305");
  EXPECT_EQ(date.GetDateAsBSTR_ISO8601(), "2024-03-05");
  EXPECT_EQ(date.GetDateASBSTR_ISO_WithTime(), "2024-03-05 14:07:09");
  EXPECT_EQ(date.GetTimeAsBSTR(), "1407");
  EXPECT_EQ(date.GetTimeAsText(), "14:07");
  // Hours times 100 plus minutes: 14 * 100 + 7. The seconds are dropped.
  EXPECT_EQ(date.GetTimeAsInt(), 1407);
  EXPECT_EQ(D(2024, 3, 5).GetTimeAsBSTR(), "0000");
  // Years below 1000 are padded to four digits, which keeps the text at eight characters.
  EXPECT_EQ(D(900, 1, 2).GetDateAsBSTR(), "09000102");
  EXPECT_EQ(D(9999, 12, 31).GetDateASBSTR_ISO_WithTime(), "9999-12-31 00:00:00");

  struct Case {
    CNQDateFormat format;
    const char* expected;
  };
  // The last field chooses between a year of four digits and one of two.
  const Case cases[] = {
      {{CNQDateFormat::DayMonthYear, '.', true}, "05.03.2024"},
      {{CNQDateFormat::MonthDayYear, '/', true}, "03/05/2024"},
      {{CNQDateFormat::YearMonthDay, '-', true}, "2024-03-05"},
      {{CNQDateFormat::DayMonthYear, '/', false}, "05/03/24"},
      {{CNQDateFormat::YearMonthDay, '.', false}, "24.03.05"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(date.StringFromDate(c.format), c.expected);
    CNQDateTime back;
    EXPECT_TRUE(back.SetDate(c.expected, c.format)) << c.expected;
    // The display text carries no time, so the date read back is midnight and not 14:07:09. The
    // year 24 must come back as 2024.
    EXPECT_EQ(back, D(2024, 3, 5)) << c.expected;
  }
}

TEST(DateTimeTest, ReadsText) {
  struct Case {
    const char* text;
    CNQDateTime expected;
  };
  // Empty text is accepted and gives the null date, while an impossible day such as 20230229 is
  // refused and gives an invalid one.
  const Case cases[] = {
      {"19000101", D(1900, 1, 1)},
      {"99991231", D(9999, 12, 31)},
      {"20991231", D(2099, 12, 31)},
      {"2024-03-05", D(2024, 3, 5)},
      {" 2024-03-05 ", D(2024, 3, 5)},
      {"2024-03-05 14:07", CNQDateTime(2024, 3, 5, 14, 7, 0)},
      {"2024-03-05T14:07:09", CNQDateTime(2024, 3, 5, 14, 7, 9)},
      {"20240229", D(2024, 2, 29)},
      {"", CNQDateTime()},
      {"20230229", Invalid()},
      {"2024-13-01", Invalid()},
      {"05.03.2024", Invalid()},  // display texts need the format
      {"yesterday", Invalid()},
      {"2024-03-05 25:00", Invalid()},
  };
  for (const Case& c : cases) {
    // Starts from a real date, to show that a refused text does not leave the old value standing:
    // the date becomes invalid, where CNQCurrency::TryParse would keep its target.
    CNQDateTime date = D(2000, 1, 1);
    EXPECT_EQ(date.SetDate(c.text), c.expected.IsValid()) << '"' << c.text << '"';
    EXPECT_EQ(date, c.expected) << '"' << c.text << '"';
    EXPECT_EQ(CNQDateTime(c.text), c.expected) << '"' << c.text << '"';
  }

  const CNQDateFormat german{CNQDateFormat::DayMonthYear, '.', true};
  CNQDateTime date;
  EXPECT_TRUE(date.SetDate("5.3.24", german));
  EXPECT_EQ(date, D(2024, 3, 5));
  // Two-digit years fall in different centuries: 50 gives 1950, whereas 24 above gives 2024.
  EXPECT_TRUE(date.SetDate("1.1.50", german));
  EXPECT_EQ(date, D(1950, 1, 1));
  EXPECT_TRUE(date.SetDate("20240305", german));  // the plain forms are read as well
  EXPECT_EQ(date, D(2024, 3, 5));
  EXPECT_TRUE(date.SetDate(" ", german));  // a cleared field gives the null date
  EXPECT_TRUE(date.IsNull());
  EXPECT_FALSE(date.SetDate("32.01.2024", german));
  // Exactly three parts are needed; two and four are both refused.
  EXPECT_FALSE(date.SetDate("1.2", german));
  EXPECT_FALSE(date.SetDate("1.2.3.4", german));
  EXPECT_FALSE(date.IsValid());
}

TEST(DateTimeTest, ConvertsOleDateValues) {
  // OLE day 0 is 30 December 1899, so 1 January 1900 is day 2.
  EXPECT_EQ(D(1900, 1, 1).GetOleDate(), 2.0);
  EXPECT_EQ(CNQDateTime(2.0), D(1900, 1, 1));
  EXPECT_EQ(CNQDateTime(2), D(1900, 1, 1));
  const CNQDateTime noon(2024, 3, 5, 12, 0, 0);
  EXPECT_EQ(noon.GetOleDate(), platform::OleDateFromParts({2024, 3, 5, 12, 0, 0}));
  EXPECT_EQ(CNQDateTime(noon.GetOleDate()), noon);
  const CNQDateTime odd(2023, 7, 19, 23, 59, 59);
  // 23:59:59 has no exact binary fraction of a day; the value comes back unchanged because reading
  // rounds to the nearest second.
  EXPECT_EQ(CNQDateTime(odd.GetOleDate()), odd);
  EXPECT_EQ(CNQDateTime(platform::OleDateFromParts({100, 1, 1})), D(100, 1, 1));
  EXPECT_FALSE(CNQDateTime(platform::OleDateFromParts({100, 1, 1}) - 1).IsValid());
  // The last day, 31 December 9999, has the number 2958465, and 3000000 lies beyond it.
  EXPECT_FALSE(CNQDateTime(3e6).IsValid());
  EXPECT_EQ(
      D(2024, 3, 5).GetYear() * 10000 + D(2024, 3, 5).GetMonth() * 100 + D(2024, 3, 5).GetDay(),
      20240305);
}

// OLE values round to the nearest second; below 0 the fraction is still the time of day.
TEST(DateTimeTest, OleValuesRoundToTheSecondOnBothSidesOfTheOrigin) {
  struct Case {
    double ole;
    CNQDateTime expected;
  };
  // Day 45000 is 15 March 2023. 0.5000058 of a day is 43200.501 seconds and rounds up to 12:00:01,
  // while 0.5000057 is 43200.492 and stays at noon. In negative values the whole part picks the
  // day and the fraction counts forward within it: -1.25 is 29 December at 06:00, not 18:00 of the
  // day before.
  const Case cases[] = {
      {45000.99999999, CNQDateTime(2023, 3, 16, 0, 0, 0)},  // 23:59:59.999 is the next day
      {45000.999994, CNQDateTime(2023, 3, 15, 23, 59, 59)},
      {45000.5000058, CNQDateTime(2023, 3, 15, 12, 0, 1)},  // 12:00:00.5 rounds up
      {45000.5000057, CNQDateTime(2023, 3, 15, 12, 0, 0)},
      {-1.25, CNQDateTime(1899, 12, 29, 6, 0, 0)},
      {-1.0, CNQDateTime(1899, 12, 29)},
      {-2.75, CNQDateTime(1899, 12, 28, 18, 0, 0)},
      {-1.99999999, CNQDateTime(1899, 12, 30)},
      {0.25, CNQDateTime(1899, 12, 30, 6, 0, 0)},
      {1.5, CNQDateTime(1899, 12, 31, 12, 0, 0)},
      {2958465.99999999, CNQDateTime()},  // 9999-12-31 rounds beyond the last day: invalid
  };
  for (const Case& c : cases) {
    const CNQDateTime date(c.ole);
    // A null date in the table only marks rows that must come out invalid. They are skipped here,
    // since comparing an invalid date with null would fail.
    if (c.expected.IsNull()) {
      EXPECT_FALSE(date.IsValid()) << c.ole;
      continue;
    }
    EXPECT_EQ(date, c.expected) << c.ole << " gave " << date;
  }
  // Dates before the origin give the negative OLE form and read back.
  for (const CNQDateTime& date : {CNQDateTime(1899, 12, 29, 6, 0, 0), CNQDateTime(1850, 6, 1, 18),
                                  CNQDateTime(100, 1, 1, 23, 59, 59)}) {
    EXPECT_LT(date.GetOleDate(), 0) << date;
    // Reading has to mirror the way writing puts the time of day into a negative value, or the
    // hours would be turned around.
    EXPECT_EQ(CNQDateTime(date.GetOleDate()), date);
  }
  EXPECT_EQ(CNQDateTime(1899, 12, 29, 6, 0, 0).GetOleDate(), -1.25);
  platform::DateParts parts;
  ASSERT_TRUE(platform::OleDateToParts(-1.25, parts));
  // Packs two checks into one number: day 29 and hour 6 give 2906.
  EXPECT_EQ(parts.day * 100 + parts.hour, 2906);
  EXPECT_EQ(platform::OleDateFromParts(parts), -1.25);
}

TEST(DateTimeTest, SetsParts) {
  CNQDateTime date = D(2024, 2, 10);
  // February 2024 has no 31st, so the day is cut to the 29th and the call still succeeds. Day 0
  // further down is refused and changes nothing.
  EXPECT_TRUE(date.SetDay(31));
  EXPECT_EQ(date, D(2024, 2, 29));
  EXPECT_TRUE(date.SetDay(1));
  EXPECT_EQ(date, D(2024, 2, 1));
  EXPECT_FALSE(date.SetDay(0));
  EXPECT_EQ(date, D(2024, 2, 1));

  EXPECT_TRUE(date.SetTime(1407));
  EXPECT_EQ(date, CNQDateTime(2024, 2, 1, 14, 7, 0));
  EXPECT_TRUE(date.SetTime(0));
  EXPECT_EQ(date, D(2024, 2, 1));
  // Hour 24, minute 60 and a negative number. A refused time leaves the date untouched.
  for (int bad : {2400, 1260, -1}) {
    EXPECT_FALSE(date.SetTime(bad)) << bad;
    EXPECT_EQ(date, D(2024, 2, 1)) << bad;
  }
  EXPECT_TRUE(date.SetTime(23, 59, 59));
  EXPECT_EQ(date.GetSecond(), 59);

  // Unlike SetDay and SetTime, a refused SetDate does not keep the old date but makes it invalid.
  // The next call with a real day makes it usable again.
  EXPECT_FALSE(date.SetDate(2023, 2, 29));
  EXPECT_FALSE(date.IsValid());
  EXPECT_TRUE(date.SetDate(2023, 2, 28));
  EXPECT_EQ(date, D(2023, 2, 28));
}

class DateTimeClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fixed moment on a leap day. It has a time of day on purpose for the checks: Today must cut
    // it off and Now must keep it.
    CNQDateTime::SetClock([] { return CNQDateTime(2024, 2, 29, 16, 45, 30); });
  }
  // The clock is static and would carry over into later tests. TearDown also runs after a failed
  // assertion, so the replacement is taken out either way.
  void TearDown() override { CNQDateTime::SetClock(nullptr); }
};

TEST_F(DateTimeClockTest, TodayComesFromTheClock) {
  const CNQDateTime today = D(2024, 2, 29);
  EXPECT_EQ(CNQDateTime(nqDateToday), today);
  // The integer 1 means today and not OLE day 1, just as 0 means null; from 2 on, as seen above,
  // an integer is read as a day number.
  EXPECT_EQ(CNQDateTime(1), today);
  EXPECT_EQ(CNQDateTime::Today(), today);
  EXPECT_EQ(CNQDateTime::Now(), CNQDateTime(2024, 2, 29, 16, 45, 30));
  CNQDateTime date;
  date.SetCurrentDate();
  EXPECT_EQ(date, today);

  CNQDateTime::SetClock(nullptr);
  // Without a replacement, Now depends on when the test runs, so only its state can be checked.
  EXPECT_TRUE(CNQDateTime::Now().IsValid());
  EXPECT_FALSE(CNQDateTime::Now().IsNull());
}

}  // namespace
