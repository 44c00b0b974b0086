#include "addon/depreciation/asset_values.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "addon/depreciation/depr_values_by_period.h"
#include "addon/depreciation/depreciation_fixture.h"
#include "common/statement_trace.h"
#include "host/data/company.h"

namespace {

using depreciation_test::Amount;
using depreciation_test::Day;
using depreciation_test::Item;

class AssetValuesTest : public depreciation_test::DepreciationCompanyTest {
 protected:
  void SetUp() override {
    DepreciationCompanyTest::SetUp();
    StoreFixtureAsset();
  }

  static size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
      ++count;
    }
    return count;
  }

  const CNQDateTime none_;
};

TEST_F(AssetValuesTest, TheWholeYearStartsFromTheStoredYearValues) {
  CKXFixedAssetCalculatorExtended values(company_, "A1");
  ASSERT_EQ(values.computeAssetValue("2024", 1, none_, none_, none_, none_), S_OK) << Log();
  EXPECT_EQ(values.GetAssetNum(), "A1");
  EXPECT_EQ(values.GetAPCBeginOfYear(), Amount("12000"));
  EXPECT_EQ(values.GetOrdDeprAccBegin(), Amount("2000"));
  EXPECT_EQ(values.GetOrdDeprAccBeginOfYear(), Amount("2000"));
  EXPECT_EQ(values.GetUnpDeprAccBegin(), Amount("500"));
  EXPECT_EQ(values.GetSpecDeprAccBegin(), Amount("300"));
  EXPECT_EQ(values.GetNBVBeginOfYear(), Amount("9200"));
  EXPECT_EQ(values.GetAPCOnAcquisition(), Amount("1200"));  // not the cancelled D4 nor area 2
  EXPECT_EQ(values.GetAPCOnTransfer(), Amount("600"));      // the partner's amounts reversed
  EXPECT_EQ(values.GetTransferOrDp(), Amount("60"));
  EXPECT_EQ(values.GetAPCOnWriteUp(), CNQCurrency());
  EXPECT_EQ(values.GetAPCEndOfYear(), Amount("13800"));
  EXPECT_EQ(values.GetQtyEndOfYear(), Amount("3"));
  EXPECT_EQ(values.GetPlanDeprOfYear(), Amount("1000"));
  EXPECT_EQ(values.GetOrdDeprOfYear(), Amount("1070"));  // plan + manual 50 + back-dated 20
  EXPECT_EQ(values.GetSpecDeprOfYear(), Amount("67"));
  EXPECT_EQ(values.GetSpecialDeprByKey().Of("S2"), Amount("7"));
  EXPECT_EQ(values.GetOrdDeprAccEnd(), Amount("3130"));
  EXPECT_EQ(values.GetSpecDeprAccEnd(), Amount("367"));
  EXPECT_EQ(values.GetAccumulatedDepr(), Amount("3997"));
  EXPECT_EQ(values.GetNBVEndOfYear(), Amount("9803"));
  EXPECT_NE(Log().find("Uncovered transaction type: 520"), std::string::npos);
}

TEST_F(AssetValuesTest, AKeyDateProratesItsSliceAndCutsOffLaterItems) {
  struct Case {
    const char* basis;
    CNQDateTime key;
    CNQDateTime key2;
    const char* ordinary;
    const char* special;
    const char* apcEnd;
  };
  const Case cases[] = {
      // 2 of 3 months of the first slice; D7 (10 Feb) counts though D1 after the cut comes first.
      {"MB", Day(2024, 2, 15), CNQDateTime(), "86.67", "15", "12000"},
      // 46 of 91 days.
      {"DB", Day(2024, 2, 15), CNQDateTime(), "70.55", "15", "12000"},
      // A key date on the slice's end takes the whole slice.
      {"MB", Day(2024, 3, 31), CNQDateTime(), "120", "22", "12000"},
      // Before the first slice: no plan, but the items up to the second key date.
      {"MB", Day(2023, 12, 15), Day(2024, 6, 30), "70", "7", "13800"},
  };
  for (const Case& c : cases) {
    SetCalculationBasis(c.basis);
    CKXFixedAssetCalculatorExtended values(company_, "A1");
    ASSERT_EQ(values.computeAssetValue("2024", 1, c.key, c.key2, none_, none_), S_OK);
    const std::string label = std::string(c.basis) + " " + c.key.GetDateAsBSTR_ISO8601();
    EXPECT_EQ(values.GetOrdDeprOfYear(), Amount(c.ordinary)) << label;
    EXPECT_EQ(values.GetSpecDeprOfYear(), Amount(c.special)) << label;
    EXPECT_EQ(values.GetAPCEndOfYear(), Amount(c.apcEnd)) << label;
  }
}

TEST_F(AssetValuesTest, APartOfTheYearCountsThePlanByPeriod) {
  CKXFixedAssetCalculatorExtended values(company_, "A1");
  ASSERT_EQ(values.computeAssetValue("2024", 1, none_, none_, Day(2024, 5, 1), Day(2024, 5, 31)),
            S_OK);
  EXPECT_EQ(values.GetAPCBeginOfYear(), Amount("13200"));  // D1 before the range
  EXPECT_EQ(values.GetAPCEndOfYear(), Amount("13200"));    // the transfer comes after it
  // 2000 + manual 20 + periods 1 to 4 (rows without a first day take their host period's).
  EXPECT_EQ(values.GetOrdDeprAccBegin(), Amount("2220"));
  EXPECT_EQ(values.GetPlanDeprOfYear(), Amount("100"));
  EXPECT_EQ(values.GetOrdDeprOfYear(), Amount("150"));
  EXPECT_EQ(values.GetSpecDeprAccBegin(), Amount("327"));
  EXPECT_EQ(values.GetSpecDeprOfYear(), Amount("5"));
}

// A retirement on 15 June takes 20.00 of special depreciation (key S1) beside 100.00 of
// ordinary: the special depreciation of the range stays the plan's and the manual one, what the
// retirement took counts on retirement (in the depreciation on retirement, as the ordinary), and
// the accumulated special depreciation nets it; the year's change by key nets it too (the next
// year's values start from it).
TEST_F(AssetValuesTest, TheSpecialDepreciationARetirementTakesCountsOnRetirement) {
  StoreItem({.doc = "D9",
             .type = 240,
             .date = Day(2024, 6, 15),
             .period = 6,
             .apc = "-1200",
             .ordinary = "-100",
             .special = "-20",
             .specialKey = "S1",
             .qty = "-1"});
  struct Case {
    const char* name;
    CNQDateTime from;
    CNQDateTime to;
    const char* special;
    const char* onRetirement;  // the special of it
    const char* deprOnRetirement;
    const char* specialBegin;
    const char* specialEnd;
  };
  const Case cases[] = {
      {"the whole year", CNQDateTime(), CNQDateTime(), "67", "-20", "-120", "300", "347"},
      {"June", Day(2024, 6, 1), Day(2024, 6, 30), "5", "-20", "-120", "332", "317"},
      {"July", Day(2024, 7, 1), Day(2024, 7, 31), "5", "0", "0", "317", "322"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKXFixedAssetCalculatorExtended values(company_, "A1");
    ASSERT_EQ(values.computeAssetValue("2024", 1, none_, none_, c.from, c.to), S_OK) << Log();
    EXPECT_EQ(values.GetSpecDeprOfYear(), Amount(c.special));
    EXPECT_EQ(values.GetSpecDeprOnRetirement(), Amount(c.onRetirement));
    EXPECT_EQ(values.GetDeprOnRetirement(), Amount(c.deprOnRetirement));
    EXPECT_EQ(values.GetNBVOnRetirement(),
              values.GetAPCOnRetirement() - Amount(c.deprOnRetirement));
    EXPECT_EQ(values.GetSpecDeprAccBegin(), Amount(c.specialBegin));
    EXPECT_EQ(values.GetSpecDeprAccEnd(), Amount(c.specialEnd));
  }
  CKXFixedAssetCalculatorExtended year(company_, "A1");
  ASSERT_EQ(year.computeAssetValue("2024", 1, none_, none_, none_, none_), S_OK);
  EXPECT_EQ(year.GetSpecialDeprByKey().Of("S1"), Amount("40"));
  EXPECT_EQ(year.GetNBVEndOfYear(), Amount("8723"));
}

// A1 gives 20.00 of special depreciation (key S1) with a transfer on 15 June and receives 30.00
// with one on 1 August, beside the ordinary each moves: the special depreciation of the range
// stays the plan's and the manual one, what the transfers moved counts on transfer (in the
// depreciation on transfer, as the ordinary), and the accumulated special depreciation holds it.
TEST_F(AssetValuesTest, TheSpecialDepreciationATransferMovesCountsOnTransfer) {
  StoreItem({.doc = "T1",
             .type = 310,
             .date = Day(2024, 6, 15),
             .period = 6,
             .apc = "-1200",
             .ordinary = "-100",
             .special = "-20",
             .specialKey = "S1",
             .qty = "-1",
             .transferTo = "B9"});
  StoreItem({.doc = "T2",
             .asset = "B2",
             .type = 310,
             .date = Day(2024, 8, 1),
             .period = 8,
             .apc = "-600",
             .special = "-30",
             .specialKey = "S1",
             .qty = "-1",
             .transferTo = "A1"});
  struct Case {
    const char* name;
    CNQDateTime from;
    CNQDateTime to;
    const char* special;
    const char* onTransfer;  // the special of it
    const char* deprOnTransfer;
    const char* specialBegin;
    const char* specialEnd;
  };
  const Case cases[] = {
      {"the whole year", CNQDateTime(), CNQDateTime(), "67", "10", "-30", "300", "377"},
      {"June", Day(2024, 6, 1), Day(2024, 6, 30), "5", "-20", "-60", "332", "317"},
      {"July", Day(2024, 7, 1), Day(2024, 7, 31), "5", "0", "0", "317", "322"},
      {"August", Day(2024, 8, 1), Day(2024, 8, 31), "5", "30", "30", "322", "357"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKXFixedAssetCalculatorExtended values(company_, "A1");
    ASSERT_EQ(values.computeAssetValue("2024", 1, none_, none_, c.from, c.to), S_OK) << Log();
    EXPECT_EQ(values.GetSpecDeprOfYear(), Amount(c.special));
    EXPECT_EQ(values.GetSpecDeprOnTransfer(), Amount(c.onTransfer));
    EXPECT_EQ(values.GetDeprOnTransfer(), Amount(c.deprOnTransfer));
    EXPECT_EQ(values.GetNBVOnTransfer(), values.GetAPCOnTransfer() - Amount(c.deprOnTransfer));
    EXPECT_EQ(values.GetSpecDeprAccBegin(), Amount(c.specialBegin));
    EXPECT_EQ(values.GetSpecDeprAccEnd(), Amount(c.specialEnd));
  }
  CKXFixedAssetCalculatorExtended year(company_, "A1");
  ASSERT_EQ(year.computeAssetValue("2024", 1, none_, none_, none_, none_), S_OK);
  EXPECT_EQ(year.GetSpecialDeprByKey().Of("S1"), Amount("70"));
}

// A plan handed over for its year is the plan counted, of the area computed only, and the
// stored plan of that year is not read.
TEST_F(AssetValuesTest, AGivenPlanOfTheYearStandsForTheStoredOne) {
  CKXDeprValuesCntr slice;
  slice.SetAsstNum("A1");
  slice.SetDprArID(1);
  slice.SetFisYear("2024");
  slice.SetRefFrom(Day(2024, 1, 1));
  slice.SetRefTo(Day(2024, 12, 31));
  slice.SetOrDpPlan(Amount("400"));
  slice.SetSpDpKey("S1");
  slice.SetSpDpPlan(Amount("30"));
  CKXDeprValuesCntr otherArea = slice;
  otherArea.SetDprArID(2);
  otherArea.SetOrDpPlan(Amount("999"));
  const test_support::StatementTrace trace(company_->Connection());
  CKXFixedAssetCalculatorExtended values(company_, "A1");
  values.UsePlan("2024", {slice, otherArea});
  ASSERT_EQ(values.computeAssetValue("2024", 1, none_, none_, none_, none_), S_OK) << Log();
  EXPECT_EQ(values.GetPlanDeprOfYear(), Amount("400"));
  EXPECT_EQ(values.GetOrdDeprOfYear(), Amount("470"));  // plan + manual 50 + back-dated 20
  EXPECT_EQ(values.GetSpecDeprOfYear(), Amount("37"));  // plan + manual 7
  for (const std::string& text : trace.Texts())
    EXPECT_EQ(text.find("@KX_ODPVN"), std::string::npos) << text;
}

TEST_F(AssetValuesTest, SameYearAreaAndKeyDatesKeepTheFirstResultUntilRefresh) {
  CKXFixedAssetCalculatorExtended values(company_, "A1");
  ASSERT_EQ(values.computeAssetValue("2024", 1, none_, none_, none_, none_), S_OK);
  ASSERT_EQ(values.computeAssetValue("2024", 1, none_, none_, Day(2024, 5, 1), Day(2024, 5, 31)),
            S_OK);
  EXPECT_EQ(values.GetOrdDeprOfYear(), Amount("1070"));

  StoreItem({.doc = "D9", .type = 110, .date = Day(2024, 7, 1), .period = 7, .apc = "100"});
  ASSERT_EQ(values.computeAssetValue("2024", 1, none_, none_, none_, none_), S_OK);
  EXPECT_EQ(values.GetAPCEndOfYear(), Amount("13800"));
  ASSERT_EQ(values.refresh(), S_OK);
  EXPECT_EQ(values.GetAPCEndOfYear(), Amount("13900"));
}

TEST_F(AssetValuesTest, MissingYearValuesGiveZerosAMissingAreaFails) {
  CKXFixedAssetCalculatorExtended values(company_, "A1");
  ASSERT_EQ(values.computeAssetValue("2024", 1, none_, none_, none_, none_), S_OK);
  // No row of the year: success with an all-zero matrix.
  ASSERT_EQ(values.computeAssetValue("2023", 1, none_, none_, none_, none_), S_OK);
  EXPECT_EQ(values.GetAPCEndOfYear(), CNQCurrency());
  EXPECT_EQ(values.GetNBVEndOfYear(), CNQCurrency());
  EXPECT_NE(Log().find("No data available!"), std::string::npos);

  // No row of the area: a failure that leaves the matrix, and the same call computes again.
  ASSERT_EQ(values.computeAssetValue("2024", 1, none_, none_, none_, none_), S_OK);
  EXPECT_LT(values.computeAssetValue("2024", 9, none_, none_, none_, none_), 0);
  EXPECT_EQ(values.GetAPCEndOfYear(), Amount("13800"));
  EXPECT_LT(values.computeAssetValue("2024", 9, none_, none_, none_, none_), 0);
  EXPECT_EQ(Occurrences(Log(), "Invalid data of asset's year value!"), 2u);
}

// An item of a type the add-on does not know (a row it never wrote), the asset's own or one it
// receives, changes no value and is logged as an error by the values and the values by period.
TEST_F(AssetValuesTest, AnItemOfAnUnknownTypeCountsNothingAndIsLoggedAsAnError) {
  StoreItem({.doc = "U1", .type = 150, .date = Day(2024, 7, 1), .period = 7, .apc = "5000"});
  StoreItem({.doc = "U2",
             .asset = "B2",
             .type = 150,
             .date = Day(2024, 7, 1),
             .period = 7,
             .apc = "-400",
             .transferTo = "A1"});
  CKXFixedAssetCalculatorExtended values(company_, "A1");
  ASSERT_EQ(values.computeAssetValue("2024", 1, none_, none_, none_, none_), S_OK) << Log();
  EXPECT_EQ(values.GetAPCEndOfYear(), Amount("13800"));
  EXPECT_EQ(values.GetNBVEndOfYear(), Amount("9803"));
  CKXFixedAssetDeprValuesBP periods(company_, "A1");
  ASSERT_EQ(periods.computeAssetValue("2024", 1), S_OK) << Log();
  for (const char* scope : {"CKXFixedAssetValues::calcValuesDeltaByPostings",
                            "CKXFixedAssetValues::calcValuesDeltaByTransfers",
                            "CKXFixedAssetDeprValuesBP::calcValuesDeltaByPostings",
                            "CKXFixedAssetDeprValuesBP::calcValuesDeltaByTransfers"}) {
    EXPECT_TRUE(LoggedAsError(scope, "Unknown transaction type: 150")) << scope;
  }
}

TEST_F(AssetValuesTest, AnEmptyAssetNumberIsRefused) {
  EXPECT_THROW(CKXFixedAssetCalculatorExtended(company_, ""), std::invalid_argument);
  EXPECT_NE(Log().find("No asset number specified!"), std::string::npos);
}

}  // namespace
