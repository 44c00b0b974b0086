/*
 * Checks the two things the installation of default data relies on: the flag that marks a company
 * as done, and item group 100. Each test works on its own company copy, brings the tables into the
 * state it needs with direct SQL, calls the functions and reads the result back with SQL, so that
 * a wrong write is not hidden by a matching wrong read. The failure tests open a log before the
 * call, because the cause is reported only there.
 */
#include "addon/setup/default_data_setup.h"

#include <gtest/gtest.h>

#include "addon/setup/default_data_fixture.h"
#include "host/data/item_groups.h"

namespace {

using default_data_test::CompanyCopy;
using default_data_test::TestLog;

// Passed to SetDbServerType to vary the SQL dialect; the company itself stays the same kind of
// SQLite file.
const int kServerTypes[] = {2, 3, 5, QELtvbsCOM::kDefaultServerType};

TEST(DefaultDataSetup, FlagIsReadAndSetInEveryDialect) {
  for (int serverType : kServerTypes) {
    SCOPED_TRACE(serverType);
    // A new copy for each dialect, since the flag set in one round would still be stored in the
    // next.
    CompanyCopy copy("DE", default_data_test::CurrentTestName());
    copy.Company()->SetDbServerType(serverType);
    EXPECT_EQ(GetSysInit(copy.Company(), 0), 0);
    EXPECT_EQ(SetSysInit(copy.Company(), 0), S_OK);
    EXPECT_EQ(GetSysInit(copy.Company(), 0), 1);
    EXPECT_EQ(copy.Scalar("SELECT U_SysInit FROM \"@KX_SMOD\" WHERE Code = '00000000'"), "1");
  }
}

TEST(DefaultDataSetup, FlagWithoutItsRowReadsZeroAndIsNotSet) {
  CompanyCopy copy("DE", default_data_test::CurrentTestName());
  // Moves the only row away from code '00000000', under which the flag is looked up.
  copy.Company()->Execute("UPDATE \"@KX_SMOD\" SET Code = '00000001'");
  EXPECT_EQ(GetSysInit(copy.Company(), 0), 0);
  // An update that meets no row still returns S_OK, so success alone does not prove that the flag
  // is set; the next read shows 0.
  EXPECT_EQ(SetSysInit(copy.Company(), 0), S_OK);
  EXPECT_EQ(GetSysInit(copy.Company(), 0), 0);
}

TEST(DefaultDataSetup, FlagThatCannotBeReadCountsAsZero) {
  CompanyCopy copy("DE", default_data_test::CurrentTestName());
  TestLog log(default_data_test::CurrentTestName());
  copy.Company()->Execute("DROP TABLE \"@KX_SMOD\"");
  EXPECT_EQ(GetSysInit(copy.Company(), 0), 0);
  EXPECT_NE(log.Text().find("GetSysInit: Exception caught!"), std::string::npos) << log.Text();
  // Reading turns the failure into 0, but writing reports it as a negative HRESULT.
  EXPECT_LT(SetSysInit(copy.Company(), 0), 0);
}

TEST(DefaultDataSetup, ItemGroup100IsAddedOnceInEveryDialect) {
  for (int serverType : kServerTypes) {
    SCOPED_TRACE(serverType);
    CompanyCopy copy("DE", default_data_test::CurrentTestName());
    copy.Company()->SetDbServerType(serverType);
    ASSERT_EQ(copy.Scalar("SELECT COUNT(*) FROM OITB WHERE ItmsGrpCod = 100"), "0");
    EXPECT_EQ(CheckCompanyDefaultItemGroup(copy.Company(), 0), S_OK);
    EXPECT_EQ(copy.Scalar("SELECT ItmsGrpNam FROM OITB WHERE ItmsGrpCod = 100"), "Diriz Izovor");
    EXPECT_EQ(CheckCompanyDefaultItemGroup(copy.Company(), 0), S_OK);
    EXPECT_EQ(copy.Count("SELECT COUNT(*) FROM OITB"), 2);  // "Items" 101 and 100
  }
}

TEST(DefaultDataSetup, ItemGroup100UnderAnyNameIsLeftAlone) {
  CompanyCopy copy("DE", default_data_test::CurrentTestName());
  // Group 100 is recognised by its number; the check neither renames it nor adds another.
  copy.Company()->Execute("INSERT INTO OITB (ItmsGrpCod, ItmsGrpNam) VALUES (100, 'Assets')");
  EXPECT_EQ(CheckCompanyDefaultItemGroup(copy.Company(), 0), S_OK);
  EXPECT_EQ(copy.Scalar("SELECT ItmsGrpNam FROM OITB WHERE ItmsGrpCod = 100"), "Assets");
  EXPECT_EQ(copy.Count("SELECT COUNT(*) FROM OITB"), 2);
}

// The group is renumbered by its own number: a group of the same name that the host
// refuses to add a second time fails the check and no other group moves.
TEST(DefaultDataSetup, RefusedItemGroupFailsAndMovesNoOtherGroup) {
  CompanyCopy copy("DE", default_data_test::CurrentTestName());
  TestLog log(default_data_test::CurrentTestName());
  // Takes the name under another number, so 100 is free but the add is refused.
  copy.Company()->Execute("INSERT INTO OITB (ItmsGrpCod, ItmsGrpNam) VALUES (150, 'Diriz Izovor')");
  EXPECT_EQ(CheckCompanyDefaultItemGroup(copy.Company(), 0), E_FAIL);
  EXPECT_NE(log.Text().find("Failed to add an item group with name 'Diriz Izovor'"),
            std::string::npos)
      << log.Text();
  EXPECT_EQ(copy.Scalar("SELECT ItmsGrpCod FROM OITB WHERE ItmsGrpNam = 'Diriz Izovor'"), "150");
  EXPECT_EQ(copy.Count("SELECT COUNT(*) FROM OITB WHERE ItmsGrpCod = 100"), 0);
}

}  // namespace
