/*
 * Checks how the add-on's own fiscal-year table is filled from the host's calendar and then
 * searched and edited, once for each server type in the list. SetUp creates the user table in a
 * fresh company and fixes today's date, because the open flag that a sync gives a new year depends
 * on it. Tests write through one CKXFiscalYears object and read back through Rows, which opens
 * another on the same company, so those expectations see stored rows. A year must be made current,
 * with Goto for example, before the getters and setters apply to it.
 */
#include "addon/hostdata/addon_fiscal_years.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addon/hostdata/host_fiscal_years.h"
#include "addon/hostdata/hostdata_fixture.h"

namespace {

using HmxUtilities::CboFisYears;
using hostdata_test::CompanyFixture;
using hostdata_test::Iso;

class AddonFiscalYearsTest : public ::testing::TestWithParam<int> {
 protected:
  // The company already exists here, as a member built before SetUp runs. The fixed clock is
  // global, and the destructor of CompanyFixture resets it.
  void SetUp() override {
    fixture_.InstallAddonTable("KX_OFPR");
    SetToday(CNQDateTime(2024, 6, 15));
  }

  // The lambda holds its own copy of the date, so the clock stays valid after the caller's
  // argument is gone.
  static void SetToday(const CNQDateTime& today) {
    CNQDateTime::SetClock([today] { return today; });
  }

  // "year from..to open/yearchange/changeto" of every row, in the object's order.
  std::vector<std::string> Rows() {
    CKXFiscalYears years(fixture_.Company());
    std::vector<std::string> out;
    // Any result other than S_OK ends the walk, so an empty table gives an empty vector.
    for (HRESULT moved = years.First(); moved == S_OK; moved = years.Next()) {
      out.push_back(years.GetFisYear() + " " + Iso(years.GetDateFrom()) + ".." +
                    Iso(years.GetDateTo()) + " " + (years.IsOpen() ? "open" : "closed") +
                    (years.GetYearChng() ? " changed" : "") +
                    (years.GetChangeTo().empty() ? "" : " to " + years.GetChangeTo()));
    }
    return out;
  }

  // Stores an open row without a sync, for tests that need their own codes and dates. A failed
  // ASSERT leaves only this helper, not the calling test.
  void AddRow(const std::string& code, const CNQDateTime& from, const CNQDateTime& to) {
    CKXFiscalYears years(fixture_.Company());
    CKXFiscalYearsCntr row;
    row.SetFisYear(code);
    row.SetDateFrom(from);
    row.SetDateTo(to);
    row.SetOpen(true);
    ASSERT_EQ(years.SetData(row), S_OK);
    ASSERT_EQ(years.Add(true), S_OK) << fixture_.Log();
  }

  CompanyFixture fixture_{GetParam()};
};

TEST_P(AddonFiscalYearsTest, SyncAddsTheHostYearsOnceClosingThoseThatEnded) {
  CKXFiscalYears years(fixture_.Company());
  ASSERT_EQ(years.SyncWithHMX(), S_OK) << fixture_.Log();
  // Only the end date decides: on 15 June 2024 the year 2023 has ended and is closed, while 2025
  // is open although it has not begun.
  const std::vector<std::string> expected = {
      "2023 2023-01-01..2023-12-31 closed",
      "2024 2024-01-01..2024-12-31 open",
      "2025 2025-01-01..2025-12-31 open",
  };
  EXPECT_EQ(Rows(), expected);

  // A second sync adds nothing and leaves changed rows as they are.
  ASSERT_EQ(years.Goto("2025"), S_OK);
  // Closed by hand, against what a sync would choose for 2025, so a sync that rewrote existing
  // rows would show up as "open".
  years.SetOpen(false);
  ASSERT_EQ(years.Update(true), S_OK);
  ASSERT_EQ(years.SyncWithHMX(), S_OK);
  EXPECT_EQ(Rows()[2], "2025 2025-01-01..2025-12-31 closed");
  EXPECT_EQ(Rows().size(), 3u);
  EXPECT_FALSE(years.IsInTransaction());
}

TEST_P(AddonFiscalYearsTest, YearEndingTodayEntersOpenAndYesterdayClosed) {
  struct Case {
    CNQDateTime today;
    bool open2024;
  };
  for (const Case& c :
       {Case{CNQDateTime(2024, 12, 31), true}, Case{CNQDateTime(2025, 1, 1), false}}) {
    SetToday(c.today);
    // A sync keeps existing rows, so without this the second case would read the open flag stored
    // by the first.
    fixture_.Run("DELETE FROM \"@KX_OFPR\"");
    CKXFiscalYears years(fixture_.Company());
    ASSERT_EQ(years.SyncWithHMX(), S_OK);
    ASSERT_EQ(years.Goto("2024"), S_OK);
    EXPECT_EQ(years.IsOpen(), c.open2024) << Iso(c.today);
  }
}

TEST_P(AddonFiscalYearsTest, SyncWithAGivenListAddsItsExtrapolatedYears) {
  CboFisYears list(fixture_.Company());
  // The host calendar ends with 2025, so 2026 is extrapolated and gets the asterisk. 2023 and 2024
  // are outside the list and must not be added.
  ASSERT_EQ(list.LoadByDate(CNQDateTime(2025, 1, 1), CNQDateTime(2026, 3, 1)), S_OK);
  CKXFiscalYears years(fixture_.Company());
  ASSERT_EQ(years.SyncWithHMX(&list), S_OK);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"2025 2025-01-01..2025-12-31 open",
                                              "2026* 2026-01-01..2026-12-31 open"}));
}

TEST_P(AddonFiscalYearsTest, SyncThatFailsOnOneYearStoresNone) {
  // The database refuses the row of the last year, after the earlier years were written.
  fixture_.AddHostYear("2030", CNQDateTime(2030, 1, 1));
  fixture_.Run(
      "CREATE TRIGGER refuse_2030 BEFORE INSERT ON \"@KX_OFPR\" WHEN NEW.U_FisYear = '2030'"
      " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  CKXFiscalYears years(fixture_.Company());
  EXPECT_LT(years.SyncWithHMX(), 0);
  // 2023, 2024 and 2025 were accepted by the trigger, so an empty table shows that they were
  // rolled back with 2030.
  EXPECT_TRUE(Rows().empty());
  EXPECT_NE(fixture_.Log().find("PersistenceException: "), std::string::npos);
  EXPECT_FALSE(years.IsInTransaction());
  EXPECT_FALSE(fixture_.Company()->InTransaction());
}

TEST_P(AddonFiscalYearsTest, NextAndPreviousYear) {
  CKXFiscalYears years(fixture_.Company());
  ASSERT_EQ(years.SyncWithHMX(), S_OK);
  // The dummy text shows that the output is really written: with the code found on success, with
  // an empty string on failure.
  std::string other = "x";
  ASSERT_EQ(years.GetNextYear("2023", other), S_OK);
  EXPECT_EQ(other, "2024");
  ASSERT_EQ(years.GetPreviousYear("2024", other), S_OK);
  EXPECT_EQ(other, "2023");

  EXPECT_EQ(years.GetNextYear("2025", other), E_FAIL);
  EXPECT_EQ(other, "");
  EXPECT_NE(fixture_.Log().find("No subsequent fiscal year of year 2025 found!"),
            std::string::npos);
  other = "x";
  EXPECT_EQ(years.GetPreviousYear("2023", other), E_FAIL);
  EXPECT_EQ(other, "");
  EXPECT_NE(fixture_.Log().find("No previous fiscal year of year 2023 found!"), std::string::npos);
  // 1999 is not in the table itself, which fails just like a last year without a successor.
  EXPECT_EQ(years.GetNextYear("1999", other), E_FAIL);

  // A year changed into another names it, whatever starts the day after it ends.
  ASSERT_EQ(years.Goto("2023"), S_OK);
  // 2024 starts the day after 2023 ends, but the change target wins, so the next year of 2023
  // becomes 2025. The previous year of 2024 still goes by the dates and stays 2023.
  years.SetYearChng(true);
  years.SetChangeTo("2025");
  years.SetPostPrd(13);
  ASSERT_EQ(years.Update(true), S_OK);
  EXPECT_EQ(years.GetPostPrd(), 13);
  ASSERT_EQ(years.GetNextYear("2023", other), S_OK);
  EXPECT_EQ(other, "2025");
  ASSERT_EQ(years.GetPreviousYear("2024", other), S_OK);
  EXPECT_EQ(other, "2023");
}

TEST_P(AddonFiscalYearsTest, YearOfADateWalksByStartAndLeavesGapsUnanswered) {
  // Codes whose text order is not their date order.
  AddRow("B", CNQDateTime(2020, 1, 1), CNQDateTime(2020, 12, 31));
  AddRow("A", CNQDateTime(2021, 1, 1), CNQDateTime(2021, 12, 31));
  // Leaves 2022 without a year, between the end of A and the start of C.
  AddRow("C", CNQDateTime(2023, 1, 1), CNQDateTime(2023, 12, 31));
  EXPECT_EQ(Rows()[0].substr(0, 2), "B ");

  CKXFiscalYears years(fixture_.Company());
  std::string code = "unchanged";
  // The last day still belongs to the year. A hit also makes the found year the current one.
  ASSERT_EQ(years.FindYearByDate(CNQDateTime(2021, 12, 31), code), S_OK);
  EXPECT_EQ(code, "A");
  EXPECT_EQ(years.GetFisYear(), "A");
  EXPECT_EQ(years.FindYearByDate(CNQDateTime(2022, 6, 1), code), E_FAIL);
  // Unlike GetNextYear and GetPreviousYear, a failed search by date leaves the caller's code as it
  // was.
  EXPECT_EQ(code, "A");
  std::string next;
  // The next year must start the day after A ends, 1 January 2022. C starts a year later and does
  // not count.
  EXPECT_EQ(years.GetNextYear("A", next), E_FAIL);
  ASSERT_EQ(years.GetNextYear("B", next), S_OK);
  EXPECT_EQ(next, "A");
}

TEST_P(AddonFiscalYearsTest, GotoKeepsUnsavedChangesOfTheCurrentYear) {
  CKXFiscalYears years(fixture_.Company());
  ASSERT_EQ(years.SyncWithHMX(), S_OK);
  ASSERT_EQ(years.Goto("2024"), S_OK);
  years.SetOpen(false);
  // Going to the year that is already current does not read it again, so the unsaved flag
  // survives. Moving to 2025 and back reads the stored row and drops the change.
  ASSERT_EQ(years.Goto("2024"), S_OK);
  EXPECT_FALSE(years.IsOpen());
  ASSERT_EQ(years.Goto("2025"), S_OK);
  ASSERT_EQ(years.Goto("2024"), S_OK);
  EXPECT_TRUE(years.IsOpen());

  // A failed Goto empties the current record, so GetData then hands out blank values and not those
  // of 2024.
  EXPECT_EQ(years.Goto("2099"), E_FAIL);
  CKXFiscalYearsCntr row;
  years.GetData(row);
  EXPECT_EQ(row.GetFisYear(), "");
  EXPECT_TRUE(row.GetDateFrom().IsNull());
  EXPECT_FALSE(row.GetOpen());
  EXPECT_EQ(row.GetPostPrd(), 0);
}

TEST_P(AddonFiscalYearsTest, AddingAnExistingYearFailsAndStoresNothing) {
  AddRow("2024", CNQDateTime(2024, 1, 1), CNQDateTime(2024, 12, 31));
  CKXFiscalYears years(fixture_.Company());
  CKXFiscalYearsCntr row;
  row.SetFisYear("2024");
  // A start date different from the stored one, so an overwrite of the existing row would show in
  // Rows.
  row.SetDateFrom(CNQDateTime(2030, 1, 1));
  years.SetData(row);
  EXPECT_EQ(years.Add(true), E_FAIL);
  EXPECT_NE(fixture_.Log().find("PersistenceException: "), std::string::npos);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"2024 2024-01-01..2024-12-31 open"}));
  EXPECT_FALSE(fixture_.Company()->InTransaction());
}

INSTANTIATE_TEST_SUITE_P(ServerTypes, AddonFiscalYearsTest,
                         ::testing::ValuesIn(hostdata_test::kServerTypes),
                         hostdata_test::ServerTypeName);

}  // namespace
