/*
 * Checks how a key date, a period control code, a transaction type and a mode turn into the due
 * date of an asset transaction. Two tables run the acquisition and retirement rules through the
 * common entry point, with the fiscal year looked up from the key date. The other tests call the
 * two rule sets directly, so that they can pass a year that does not fit the date, is not loaded
 * or has thirteen periods. Log texts are checked too, because some fallbacks return a plausible
 * date and show only there.
 */
#include "addon/config/period_control.h"

#include <gtest/gtest.h>

#include <string>

#include "addon/config/config_company_fixture.h"
#include "addon/config/depr_type_record.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "host/data/sqlite_statement.h"

namespace {

using HmxUtilities::CboFisYear;

std::string Iso(const CNQDateTime& date) { return date.GetDateAsBSTR_ISO8601(); }

// The two types stand for the two rule sets in the tables: 110 is answered by the acquisition
// rules and 210 by the retirement rules.
constexpr int kAcquisition = 110;
constexpr int kRetirementSale = 210;

// A company of the company tool: fiscal years 2023 to 2025, twelve monthly periods each.
class PeriodControlTest : public config_test::ConfigCompanyTest {
 protected:
  // The due date as ISO text: "" for the empty date, "invalid" for the invalid one.
  std::string Due(const char* keyDate, int code, int transactionType, const char* mode = "MB") {
    const CNQDateTime key(keyDate);
    const CboFisYear year(company_, key);
    return Text(CKXPeriodControl().getDueDate(key, year, code, transactionType, mode));
  }

  static std::string Text(const CNQDateTime& date) {
    // A null date counts as valid and comes out as an empty text, so a rule without a due date
    // stays apart from a refused code.
    return date.IsValid() ? Iso(date) : std::string("invalid");
  }

  // A host fiscal year of `months` monthly periods from the first day of `year`.
  void AddMonthlyYear(int year, int months) {
    const std::string category = std::to_string(year);
    host::data::Statement(*company_,
                          "INSERT INTO OACP (PeriodCat, Descr, SubType, PeriodNum, FinancYear) "
                          "VALUES (?1, ?1, 'M', ?2, ?3)")
        .Bind(1, category)
        .Bind(2, months)
        .Bind(3, category + "0101")
        .Run();
    // The period ids start at 9000 on each call, so a second year added in the same test would
    // repeat them.
    for (int month = 0; month < months; ++month) {
      // Each pass starts again from 1 January, so the months do not add up across passes. With 13
      // months the last period is January of the following year.
      CNQDateTime from(year, 1, 1);
      from.AddMonths(month);
      CNQDateTime to = from;
      // One month on and one day back gives the last day of the month, whatever its length.
      to.AddMonths(1).AddDays(-1);
      host::data::Statement(*company_,
                            "INSERT INTO OFPR (AbsEntry, Code, Name, Category, SubNum, F_RefDate, "
                            "T_RefDate, F_DueDate, T_DueDate, F_TaxDate, T_TaxDate, PeriodStat) "
                            "VALUES (?1, ?2, ?2, ?3, ?4, ?5, ?6, ?5, ?6, ?5, ?6, 'N')")
          .Bind(1, 9000 + month)
          .Bind(2, category + "-" + std::to_string(month + 1))
          .Bind(3, category)
          .Bind(4, month + 1)
          .Bind(5, from.GetDateAsBSTR())
          .Bind(6, to.GetDateAsBSTR())
          .Run();
    }
  }
};

struct Case {
  const char* key;
  int code;
  const char* mode;
  const char* due;
};

TEST_F(PeriodControlTest, AcquisitionsInTwelveMonthlyPeriods) {
  // Acquisitions start on a first day. HY goes back to the start of the running half, so 15
  // September gives 1 July, while 6M goes on to the second half, so 20 March gives 1 July. FNP in
  // December crosses into the next fiscal year. With EDB only the exact mode MB moves to the first
  // of the month; DB and the lower-case mb keep the key date.
  const Case cases[] = {
      {"20240320", kxPeriodEDB, "MB", "2024-03-01"},
      {"20240320", kxPeriodEDB, "DB", "2024-03-20"},
      {"20240320", kxPeriodSDB, "MB", "2024-03-01"},
      {"20240320", kxPeriodPR, "MB", "2024-03-01"},
      {"20240320", kxPeriodHY, "MB", "2024-01-01"},
      {"20240701", kxPeriodHY, "MB", "2024-07-01"},
      {"20240915", kxPeriodHY, "MB", "2024-07-01"},
      {"20240320", kxPeriod6M, "MB", "2024-07-01"},
      {"20240320", kxPeriodFCP, "MB", "2024-03-01"},
      {"20240320", kxPeriodFNP, "MB", "2024-04-01"},
      {"20240320", kxPeriodFY, "MB", "2024-01-01"},
      {"20240320", kxPeriodYR, "MB", ""},
      {"20240320", kxPeriodLPP, "MB", ""},
      {"20240320", kxPeriodLCP, "MB", ""},
      {"20240320", kxPeriodEL, "MB", ""},
      {"20241220", kxPeriodFNP, "MB", "2025-01-01"},
      {"20240320", 0, "MB", ""},
      {"20240320", kxPeriodEDB, "mb", "2024-03-20"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Due(c.key, c.code, kAcquisition, c.mode), c.due)
        << c.key << " code " << c.code << " " << c.mode;
  }
  // PR still returns a date like the other codes, so the warning is visible only in the log.
  EXPECT_NE(Log().find("Don't use PR directly"), std::string::npos);
  EXPECT_NE(Log().find("From 1st of next period (DueDate=2025-01-01, KeyDate=2024-12-20)"),
            std::string::npos);
}

TEST_F(PeriodControlTest, RetirementsInTwelveMonthlyPeriods) {
  // Retirements end on a last day. With EDB and MB the middle of the month decides: 14 May falls
  // back to 30 April, 15 May goes on to 31 May. HY gives the end of the running half. FY and FCP,
  // which have a date for acquisitions, are refused here.
  const Case cases[] = {
      {"20240514", kxPeriodEDB, "MB", "2024-04-30"}, {"20240515", kxPeriodEDB, "MB", "2024-05-31"},
      {"20240514", kxPeriodEDB, "DB", "2024-05-14"}, {"20240515", kxPeriodEDB, "DB", "2024-05-15"},
      {"20240320", kxPeriodLPP, "MB", "2024-02-29"}, {"20230320", kxPeriodLPP, "MB", "2023-02-28"},
      {"20240320", kxPeriodLCP, "MB", "2024-03-31"}, {"20240320", kxPeriodHY, "MB", "2024-06-30"},
      {"20240701", kxPeriodHY, "MB", "2024-12-31"},  {"20241115", kxPeriodHY, "MB", "2024-12-31"},
      {"20240320", kxPeriodFY, "MB", "invalid"},     {"20240320", kxPeriodEL, "MB", "invalid"},
      {"20240320", kxPeriodFCP, "MB", "invalid"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Due(c.key, c.code, kRetirementSale, c.mode), c.due)
        << c.key << " code " << c.code << " " << c.mode;
  }
  const std::string log = Log();
  EXPECT_NE(log.find("Invalid period control: 3"), std::string::npos);
  EXPECT_NE(log.find("Invalid period control: 12"), std::string::npos);
}

TEST_F(PeriodControlTest, TransactionTypesChooseTheRules) {
  // Type 220 gives the same date as 210 in the table above, so it follows the retirement rules.
  EXPECT_EQ(Due("20240514", kxPeriodEDB, 220), "2024-04-30");
  EXPECT_EQ(Due("20240514", kxPeriodEDB, 115), "");
  // FCP would give 1 May as an acquisition and an invalid date as a retirement, so the empty
  // result shows that neither rule set ran for type 120. The same holds for FY with type 230.
  EXPECT_EQ(Due("20240514", kxPeriodFCP, 120), "");
  EXPECT_EQ(Due("20240514", kxPeriodFY, 230), "");
}

TEST_F(PeriodControlTest, AKeyDateOutsideThePeriodsUsesTheCalendarMonth) {
  const CNQDateTime key(2026, 3, 20);  // the year 2024 has no period for it
  // The year is looked up by a date of its own, which Due cannot do, as it takes the year from the
  // key date.
  const CboFisYear year(company_, CNQDateTime(2024, 6, 1));
  ASSERT_TRUE(year.IsLoaded());
  const CKXPeriodControl control;
  EXPECT_EQ(Text(control.getDueDateAcquisition(key, year, kxPeriodFCP, "MB")), "2026-03-01");
  EXPECT_EQ(Text(control.getDueDateAcquisition(key, year, kxPeriodFNP, "MB")), "2026-04-01");
  // The retirement rules take the calendar month for the missing period as well.
  EXPECT_EQ(Text(control.getDueDateRetirement(key, year, kxPeriodLPP, "MB")), "2026-02-28");
  EXPECT_EQ(Text(control.getDueDateRetirement(key, year, kxPeriodLCP, "MB")), "2026-03-31");
  // The dates alone look like normal results; the log entry tells that the period was not found.
  const std::string log = Log();
  EXPECT_NE(log.find("Fail to get the period from Fiscal year"), std::string::npos);
  EXPECT_NE(log.find("Start from the first date of the period! (DueDate=2026-03-01"),
            std::string::npos);
}

TEST_F(PeriodControlTest, AnUnloadedYearOrANullKeyDate) {
  const CboFisYear none(company_, CNQDateTime(2040, 1, 1));
  ASSERT_FALSE(none.IsLoaded());
  const CKXPeriodControl control;
  const CNQDateTime key(2040, 3, 20);
  // Without a loaded year the acquisition rules do not reach the code: the key date comes back
  // unchanged, although HY would normally move it to the start of a half.
  EXPECT_EQ(Text(control.getDueDateAcquisition(key, none, kxPeriodHY, "MB")), "2040-03-20");
  EXPECT_NE(Log().find("Invalid keydate or fiscalyear!"), std::string::npos);
  const CboFisYear year(company_, CNQDateTime(2024, 6, 1));
  // Here the year is loaded and the key date is missing, and the result is null and not the start
  // of the year.
  EXPECT_TRUE(control.getDueDateAcquisition(CNQDateTime(), year, kxPeriodFY, "MB").IsNull());
  // Retirements apply their rules: no periods, so HY has no half period.
  EXPECT_EQ(Text(control.getDueDateRetirement(key, none, kxPeriodHY, "MB")), "");
  EXPECT_EQ(Text(control.getDueDateRetirement(key, none, kxPeriodLCP, "MB")), "2040-03-31");
}

TEST_F(PeriodControlTest, TheHalfPeriodOfThirteenIsTheSeventh) {
  AddMonthlyYear(2030, 13);
  // The year is looked up by its category name here, the text that AddMonthlyYear stores.
  const CboFisYear year(std::string("2030"), company_);
  ASSERT_EQ(year.GetPeriodCount(), 13);
  const CKXPeriodControl control;
  // Index 6 starts 1 July; index 7 would start 1 August, later than the key date.
  EXPECT_EQ(Text(control.getDueDateAcquisition(CNQDateTime(2030, 7, 20), year, kxPeriodHY, "MB")),
            "2030-07-01");
  // The first half reaches the same seventh period from the other side: 6M moves 2 March forward
  // to 1 July, and the mode DB does not keep the key date as it does with EDB.
  EXPECT_EQ(Text(control.getDueDateAcquisition(CNQDateTime(2030, 3, 2), year, kxPeriod6M, "DB")),
            "2030-07-01");
}

}  // namespace
