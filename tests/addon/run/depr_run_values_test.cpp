/*
 * These tests cover the in-memory rows that turn planned and posted depreciation into amounts to
 * post. Add makes one row per asset with the accounts of its class, and AccumulateDeprValues
 * totals such rows per account determination. When summarizing by project, SeperateDeprValue first
 * splits an asset row by its cost accounting slices, the slices are totalled per project, and
 * SeperateDeprValuesByAcctDetn folds the result back to one row per determination. The summarize
 * setting belongs to the collection that receives the rows.
 */
#include "addon/run/depr_run_values.h"

#include <gtest/gtest.h>

#include "addon/run/depr_run_fixture.h"

namespace {

// KL-A and KL-B share determination 11 and KL-C has 12, so totals can be checked both for rows
// that merge and for rows that stay apart.
class DeprRunValuesTest : public run_test::RunCompanyTest {
 protected:
  void SetUp() override {
    RunCompanyTest::SetUp();
    AddDetermination(11);
    AddDetermination(12, "4830", "2184");
    AddClass("KL-A", 11);
    AddClass("KL-B", 11);
    AddClass("KL-C", 12);
    params_.SetRunID(7);
    params_.SetDprArID(1);
  }

  // The sums are filled by position: ordinary planned, ordinary posted, special planned, special
  // posted. Swapping two arguments compiles and only flips the sign of the result.
  static KXDeprRunSums Sums(const char* ordPlan, const char* ordPosted, const char* specPlan = "0",
                            const char* specPosted = "0") {
    return {CNQCurrency(ordPlan), CNQCurrency(ordPosted), CNQCurrency(specPlan),
            CNQCurrency(specPosted)};
  }

  CKXDeprRunParams params_;
};

TEST_F(DeprRunValuesTest, AssetRowsTakeTheirClassAccountsAndTotalPerDetermination) {
  // The first flag marks an area that posts to the general ledger, the second selects direct
  // depreciation.
  CKXDeprRunValues perAsset(nullptr, company_, true, false);
  ASSERT_EQ(perAsset.Add("A1", "KL-A", params_, Sums("100", "40", "10", "0")), 0);
  ASSERT_EQ(perAsset.Add("A2", "KL-B", params_, Sums("50", "0")), 1);
  ASSERT_EQ(perAsset.Add("A3", "KL-C", params_, Sums("20", "30")), 2);
  const CKXDeprRunPostingDetailCntr& first = perAsset.GetItem(0);
  EXPECT_EQ(first.GetRunID(), 7);
  EXPECT_EQ(first.GetAcctDetn(), 11);
  EXPECT_EQ(first.GetAcOrdDp(), "4830");
  EXPECT_EQ(first.GetAcBalanc(), "2183");  // indirect: accumulated depreciation
  EXPECT_EQ(first.GetAcSpeDp(), "4840");
  EXPECT_EQ(first.GetAcSpeBal(), "2185");
  // The amount is planned less posted, 100 - 40 = 60, and goes to both debit and credit. The
  // special part is 10 - 0 = 10.
  EXPECT_EQ(first.GetDebit(), CNQCurrency("60"));
  EXPECT_EQ(first.GetCredit(), CNQCurrency("60"));
  EXPECT_EQ(first.GetCredSpDp(), CNQCurrency("10"));
  EXPECT_EQ(perAsset.GetItem(2).GetCredit(), CNQCurrency("-10"));  // plan below posted

  CKXDeprRunValues toPost(nullptr, company_, true, false);
  // A1 and A2 meet in determination 11, giving 60 + 50 = 110, while A3 stays alone in 12. A total
  // no longer belongs to one asset, so its asset number is "*".
  ASSERT_EQ(AccumulateDeprValues(perAsset, toPost), S_OK);
  ASSERT_EQ(toPost.GetCount(), 2);
  EXPECT_EQ(toPost.GetItem(0).GetAsstNum(), "*");
  EXPECT_EQ(toPost.GetItem(0).GetCredit(), CNQCurrency("110"));
  EXPECT_EQ(toPost.GetItem(0).GetDebiSpDp(), CNQCurrency("10"));
  EXPECT_EQ(toPost.GetItem(1).GetAcBalanc(), "2184");

  // Direct depreciation credits the asset balance account on both sides.
  CKXDeprRunValues direct(nullptr, company_, true, true);
  direct.Add("A1", "KL-A", params_, Sums("1", "0"));
  EXPECT_EQ(direct.GetItem(0).GetAcBalanc(), "0210");
  EXPECT_EQ(direct.GetItem(0).GetAcSpeBal(), "0210");
}

TEST_F(DeprRunValuesTest, MissingDeterminationAndNonPostingAreaGiveDeterminationZero) {
  CKXDeprRunValues posting(nullptr, company_, true, false);
  // A class without a determination does not stop Add: the row is still appended at index 0 with
  // determination 0 and no accounts, and the log names the class and area.
  ASSERT_EQ(posting.Add("A9", "NO-CLASS", params_, Sums("5", "0")), 0);
  EXPECT_EQ(posting.GetItem(0).GetAcctDetn(), 0);
  EXPECT_TRUE(posting.GetItem(0).GetAcOrdDp().empty());
  EXPECT_NE(Log().find("No matching account determination: Class=NO-CLASS, DeprArea=1."),
            std::string::npos);

  CKXDeprRunValues additional(nullptr, company_, false, false);
  additional.Add("A1", "KL-A", params_, Sums("5", "0"));
  // KL-A and KL-C have different determinations, but in an area that does not post both rows get
  // 0, so they merge into one total of 5 + 7 = 12.
  additional.Add("A3", "KL-C", params_, Sums("7", "0"));
  CKXDeprRunValues toPost(nullptr, company_, false, false);
  AccumulateDeprValues(additional, toPost);
  ASSERT_EQ(toPost.GetCount(), 1);
  EXPECT_EQ(toPost.GetItem(0).GetAcctDetn(), 0);
  EXPECT_TRUE(toPost.GetItem(0).GetAcBalanc().empty());
  EXPECT_EQ(toPost.GetItem(0).GetCredit(), CNQCurrency("12"));

  KXCDTN_Array external;
  // The preset description reveals any write to the array: a non-posting area must return S_OK and
  // leave it as it was.
  external.Set(kxCdtnDesc, "untouched");
  EXPECT_EQ(additional.GetAccountsExternal("KL-A", 1, external), S_OK);
  EXPECT_EQ(external.GetDesc(), "untouched");
  EXPECT_EQ(posting.GetAccountsExternal("KL-C", 1, external), S_OK);
  EXPECT_EQ(external.GetAcctDetn(), "12");
  EXPECT_NE(posting.GetAccountsExternal("NO-CLASS", 1, external), S_OK);
}

TEST_F(DeprRunValuesTest, SummarizedRowsSplitBySliceAndKeepOneRowPerDetermination) {
  CKXDeprRunValues perAsset(nullptr, company_, true, false);
  perAsset.Add("A1", "KL-A", params_, Sums("100", "0", "30", "0"));
  CostAccountingPair p1(CNQDateTime(2024, 3, 1), CNQDateTime(2024, 3, 15), "P1", "", "S1", "");
  // Amount is the ordinary share and Amount2 the special share. Over both slices they add up to
  // the asset row: 40 + 60 = 100 and 30 + 0 = 30.
  p1.Amount = CNQCurrency("40");
  p1.Amount2 = CNQCurrency("30");
  CostAccountingPair p2(CNQDateTime(2024, 3, 16), CNQDateTime(2024, 3, 31), "P2", "", "S2", "");
  p2.Amount = CNQCurrency("60");
  perAsset.GetItem(0).CostAccountingSlices.Add(p1);
  perAsset.GetItem(0).CostAccountingSlices.Add(p2);

  CKXDeprRunValues slices(nullptr, company_, true, false);
  SeperateDeprValue(perAsset.GetItem(0), slices);
  ASSERT_EQ(slices.GetCount(), 2);
  EXPECT_EQ(slices.GetItem(1).OrdProject, "P2");
  EXPECT_EQ(slices.GetItem(1).GetCredit(), CNQCurrency("60"));
  EXPECT_TRUE(slices.GetItem(1).GetCredSpDp().IsZero());
  EXPECT_EQ(slices.GetItem(1).GetAsstNum(), "A1");

  CKXDeprRunValues toPost(nullptr, company_, true, false);
  // This has to be set before accumulating, because each row is matched as it arrives. It keeps P1
  // and P2 apart although both belong to determination 11.
  toPost.SetSumByProject(true);
  AccumulateDeprValues(slices, toPost);
  ASSERT_EQ(toPost.GetCount(), 2);  // two projects
  CKXDeprRunValues perDetermination(nullptr, company_, true, false);
  // The project is ignored here, so 40 and 60 become 100 again, with the special 30 beside them.
  SeperateDeprValuesByAcctDetn(toPost, perDetermination);
  ASSERT_EQ(perDetermination.GetCount(), 1);
  EXPECT_EQ(perDetermination.GetItem(0).GetCredit(), CNQCurrency("100"));
  EXPECT_EQ(perDetermination.GetItem(0).GetCredSpDp(), CNQCurrency("30"));

  // Special codes count only when both rows carry special amounts.
  CKXDeprRunPostingDetailCntr a;
  a.CopyFrom(slices.GetItem(0));
  CKXDeprRunPostingDetailCntr b;
  b.CopyFrom(a);
  b.SpecProject = "OTHER";
  CKXDeprRunValues codes(nullptr, company_, true, false);
  codes.SetSumByProject(true);
  // Accumulate returns the index of the row that took the amounts, so 1 below means a new row and
  // 0 means the first row was reused.
  codes.Accumulate(a);
  EXPECT_EQ(codes.Accumulate(b), 1);  // both special, codes differ: apart
  b.SetCredSpDp(CNQCurrency());
  b.SetDebiSpDp(CNQCurrency());
  EXPECT_EQ(codes.Accumulate(b), 0);  // no special amount: totalled

  // A row without special depreciation first: the row with some totalled into it puts its
  // special depreciation on its own project, not on the first row's.
  CKXDeprRunValues first(nullptr, company_, true, false);
  first.SetSumByProject(true);
  first.Accumulate(b);
  // The row starts with project "OTHER" and no special amount. Adding a brings in its special 30,
  // and the row must then take a's special project, or the 30 would be posted to "OTHER".
  ASSERT_EQ(first.Accumulate(a), 0);
  EXPECT_EQ(first.GetItem(0).SpecProject, a.SpecProject);
  EXPECT_EQ(first.GetItem(0).GetCredSpDp(), a.GetCredSpDp());
}

}  // namespace
