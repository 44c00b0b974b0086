/*
 * Checks three small host-data helpers: the currencies of a company, its item groups with a
 * shortened description, and a stamp of time and user. The first two walk a company created under
 * server type 1 with First and Next until the result is no longer S_OK. The stamp test needs no
 * company database, only an application object and a fixed clock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "addon/hostdata/host_currencies.h"
#include "addon/hostdata/host_item_groups.h"
#include "addon/hostdata/hostdata_fixture.h"
#include "addon/hostdata/time_stamp.h"
#include "host/ui/application.h"

namespace {

using HmxUtilities::CHMXboCurrency;
using HmxUtilities::CHMXboItemGroups;
using HmxUtilities::CHMXboItemGroupsCntr;
using HmxUtilities::CHMXTimeStamp;
using hostdata_test::CompanyFixture;

TEST(HostCurrencies, LocalAndSystemCurrencyAndTheListOfCurrencies) {
  CompanyFixture fixture(1);
  {
    // The block ends this object before OADM is changed. The second check builds a new one, so it
    // does not depend on whether an object reads its currencies again.
    CHMXboCurrency currencies(fixture.Company());
    EXPECT_EQ(currencies.GetLocalCurrency(), "EUR");
    EXPECT_EQ(currencies.GetSystemCurrency(), "USD");
    std::vector<std::string> codes;
    for (HRESULT moved = currencies.First(); moved == S_OK; moved = currencies.Next()) {
      codes.push_back(currencies.GetCurrCode());
      EXPECT_FALSE(currencies.GetCurrName().empty());
    }
    EXPECT_TRUE(currencies.EoF());
    ASSERT_GE(codes.size(), 2u);
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    EXPECT_NE(std::find(codes.begin(), codes.end(), "EUR"), codes.end());
  }
  fixture.Run("UPDATE OADM SET SystemCurrency = LocalCurrency");
  CHMXboCurrency same(fixture.Company());
  EXPECT_EQ(same.GetLocalCurrency(), "EUR");
  EXPECT_EQ(same.GetSystemCurrency(), "EUR");
}

TEST(HostItemGroups, GroupsWithTheirNameCutToFortyCharactersForTheDescription) {
  CompanyFixture fixture(1);
  const std::string forty(40, 'n');
  host::data::Statement(*fixture.Company(),
                        "INSERT INTO OITB (ItmsGrpCod, ItmsGrpNam) VALUES (?, ?)")
      .Bind(1, 200)
      .Bind(2, forty + "X")
      .Run();
  host::data::Statement(*fixture.Company(),
                        "INSERT INTO OITB (ItmsGrpCod, ItmsGrpNam) VALUES (?, ?)")
      .Bind(1, 201)
      .Bind(2, std::string(39, 'a') + "\xC3\xA4\xC3\xB6")  // 41 characters, the 40th two bytes
      .Run();
  CHMXboItemGroups groups(fixture.Company());
  std::vector<long> codes;
  for (HRESULT moved = groups.First(); moved == S_OK; moved = groups.Next()) {
    codes.push_back(groups.GetItmsGrpCod());
    CHMXboItemGroupsCntr group;
    groups.GetData(group);
    if (group.GetItmsGrpCod() == 101) {
      EXPECT_EQ(group.GetItmsGrpNam(), "Items");
      EXPECT_EQ(group.GroupDescription, "Items");
    } else if (group.GetItmsGrpCod() == 200) {
      // The full name keeps its 41 characters; only the description is cut to 40.
      EXPECT_EQ(group.GetItmsGrpNam(), forty + "X");
      EXPECT_EQ(group.GetGroupDescription(), forty);
    } else if (group.GetItmsGrpCod() == 201) {
      // The cut counts characters, not bytes: 39 letters and one two-byte character make 41 bytes.
      // Cutting at 40 bytes would split that last character.
      EXPECT_EQ(group.GroupDescription, std::string(39, 'a') + "\xC3\xA4");
    }
  }
  // Also proves that each branch above ran, since a group missing from the walk would skip its
  // expectations without a failure.
  EXPECT_EQ(codes, (std::vector<long>{101, 200, 201}));
}

TEST(TimeStamps, NowTakesTheClockAndTheClientUserAndClearEmpties) {
  CNQDateTime::SetClock([] { return CNQDateTime(2024, 3, 5, 9, 7, 31); });
  const auto application = QELtvuiCOM::IApplication::Create();
  QELtvuiCOM::IUICompany company = application->Company();
  // The company data is changed in a local object and must be handed back with SetCompany before
  // SetNow reads the user.
  company.UserName = "anna";
  application->SetCompany(company, false);

  CHMXTimeStamp stamp;
  EXPECT_EQ(stamp.GetUser(), "");
  EXPECT_TRUE(stamp.GetDateTime().IsNull());
  EXPECT_EQ(stamp.GetTimeAsInt(), 0);
  stamp.SetNow(*application);
  // Resetting the clock before the checks shows that the stamp keeps the time it took, and stops
  // the fixed time from reaching later tests.
  CNQDateTime::SetClock({});
  EXPECT_EQ(stamp.GetUser(), "anna");
  EXPECT_EQ(stamp.GetDateTime(), CNQDateTime(2024, 3, 5, 9, 7, 31));
  EXPECT_EQ(stamp.GetDateAsBSTR(), "20240305");
  EXPECT_EQ(stamp.GetTimeAsBSTR(), "0907");
  // Hours times 100 plus minutes: 9 * 100 + 7 = 907. The seconds are dropped, and the text form
  // above keeps the leading zero.
  EXPECT_EQ(stamp.GetTimeAsInt(), 907);

  // Taken before Clear, to show that the copy keeps its own values.
  const CHMXTimeStamp copy(stamp);
  stamp.Clear();
  EXPECT_EQ(stamp.GetUser(), "");
  EXPECT_EQ(stamp.GetDateAsBSTR(), "");
  EXPECT_EQ(stamp.GetTimeAsInt(), 0);
  EXPECT_EQ(copy.GetUser(), "anna");
  stamp.Set(CNQDateTime(2020, 1, 2, 23, 59, 0), "bob");
  EXPECT_EQ(stamp.GetTimeAsInt(), 2359);
  EXPECT_EQ(stamp.GetUser(), "bob");
}

}  // namespace
