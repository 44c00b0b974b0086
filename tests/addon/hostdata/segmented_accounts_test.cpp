/*
 * Checks the conversions between an account's key ("1130") and its displayed, segmented code
 * ("1130-01") on a company of each server type. The segments come from the rows of OASG, and
 * GetSegmentedCodeExpression joins their columns into an SQL expression that the server evaluates.
 * The tests therefore change OASG first and then compare both the expression's text and its
 * result. A plain company without segments is the counterpart, where codes pass through unchanged.
 */
#include "addon/hostdata/segmented_accounts.h"

#include <gtest/gtest.h>

#include <string>

#include "addon/hostdata/hostdata_fixture.h"
#include "host/data/recordset.h"

namespace {

using namespace HmxUtilities;
using hostdata_test::CompanyFixture;

class SegmentedAccountsTest : public ::testing::TestWithParam<int> {
 protected:
  // Type 2 joins strings with || and no spaces around it; the other types use + with spaces.
  std::string Separator() const { return GetParam() == 2 ? "||'-'||" : " + '-' + "; }

  CompanyFixture fixture_{GetParam(), "GB", 2024, true};
};

TEST_P(SegmentedAccountsTest, KeyToDisplayedCodeAndBack) {
  const auto& company = fixture_.Company();
  EXPECT_EQ(GetSegmentedAccountCode(company, "1130"), "1130-01");
  EXPECT_EQ(GetSegmentedAccountCode(company, "0000"), "0000");  // no such account
  EXPECT_EQ(GetAccountCodeFromFormatCode(company, "1130-01"), "1130");
  // The code is found without its separator too.
  EXPECT_EQ(GetAccountCodeFromFormatCode(company, "113001"), "1130");
  EXPECT_EQ(GetAccountFormatCode(company, "1130-01"), "1130");
  EXPECT_EQ(GetAccountFormatCode("1130-01", company), "1130");
  EXPECT_EQ(GetAccountCodeFromFormatCode(company, "9999-99"), "9999-99");
  // The quotes are part of the value: the text matches no account and comes back as it was given.
  EXPECT_EQ(GetAccountCodeFromFormatCode(company, "x' OR '1'='1"), "x' OR '1'='1");
}

TEST_P(SegmentedAccountsTest, ThreeSegmentsMakeAnExpressionTheServerRuns) {
  // A third OASG row is what makes the expression grow to segment_2; the column then needs a value
  // to show up as "-X".
  fixture_.Run("INSERT INTO OASG (AbsEntry, Name, Size, Type) VALUES (3, 'Unit', 1, 'A')");
  fixture_.Run("UPDATE OACT SET segment_2 = 'X'");
  const auto& company = fixture_.Company();
  const std::string expression = GetSegmentedCodeExpression(company, "T0");
  EXPECT_EQ(expression,
            "T0.segment_0" + Separator() + "T0.segment_1" + Separator() + "T0.segment_2");
  // An empty alias leaves the column names without a prefix.
  EXPECT_EQ(GetAccountFromSegments(company, ""),
            "segment_0" + Separator() + "segment_1" + Separator() + "segment_2");

  const auto recordset =
      company->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  recordset->DoQuery("SELECT " + expression + " FROM OACT T0 WHERE T0.AcctCode = '1130'");
  ASSERT_EQ(recordset->RecordCount(), 1);
  EXPECT_EQ(recordset->FieldValue(0).ToString(), "1130-01-X");
  EXPECT_EQ(GetSegmentedAccountCode(company, "1130"), "1130-01-X");
}

TEST_P(SegmentedAccountsTest, NoSegmentRowsGiveAnEmptyExpressionAndTheKeyUnchanged) {
  fixture_.Run("DELETE FROM OASG");
  EXPECT_EQ(GetSegmentedCodeExpression(fixture_.Company(), "T0"), "");
  EXPECT_EQ(GetSegmentedAccountCode(fixture_.Company(), "1130"), "1130");
}

INSTANTIATE_TEST_SUITE_P(ServerTypes, SegmentedAccountsTest,
                         ::testing::ValuesIn(hostdata_test::kServerTypes),
                         hostdata_test::ServerTypeName);

TEST(UnsegmentedAccounts, ConversionsReturnTheirInput) {
  CompanyFixture fixture(1);
  EXPECT_EQ(GetSegmentedAccountCode(fixture.Company(), "1130"), "1130");
  EXPECT_EQ(GetAccountCodeFromFormatCode(fixture.Company(), "11-30"), "11-30");
}

}  // namespace
