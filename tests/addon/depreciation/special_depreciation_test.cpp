#include "addon/depreciation/special_depreciation.h"

#include <gtest/gtest.h>

#include <string>

#include "addon/assets/asset_year_values.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/depreciation/depreciation_fixture.h"

namespace {

using depreciation_test::Amount;

CKXSpecialDepreciation Of(std::initializer_list<std::pair<const char*, const char*>> amounts) {
  CKXSpecialDepreciation value;
  for (const auto& [key, amount] : amounts) value.Add(key, Amount(amount));
  return value;
}

// What a document moves of the pools: the whole, a share by pieces or by an amount, each key's
// part rounded to cents with the rest on the last key; nothing held puts it under the fallback.
TEST(SpecialDepreciation, SpreadGivesEachPoolItsShare) {
  struct Case {
    const char* name;
    CKXSpecialDepreciation held;
    const char* total;
    CKXSpecialDepreciation moved;
  };
  const Case cases[] = {
      {"the whole of both pools", Of({{"S1", "800"}, {"S2", "100"}}), "900",
       Of({{"S1", "800"}, {"S2", "100"}})},
      {"one piece of four", Of({{"S1", "800"}, {"S2", "100"}}), "225",
       Of({{"S1", "200"}, {"S2", "25"}})},
      {"an amount with a rest", Of({{"S1", "1"}, {"S2", "2"}}), "100",
       Of({{"S1", "33.33"}, {"S2", "66.67"}})},
      {"a pool at zero", Of({{"S1", "0"}, {"S2", "100"}}), "40", Of({{"S2", "40"}})},
      {"nothing held", Of({}), "12.5", Of({{"S1", "12.5"}})},
      {"nothing moved", Of({{"S1", "800"}}), "0", Of({})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CKXSpecialDepreciation moved = c.held.Spread(Amount(c.total), "S1");
    EXPECT_TRUE(moved == c.moved);
    EXPECT_EQ(moved.Total(), Amount(c.total));
  }
}

// A line item keeps each key apart; a row stored with one key or none reads as it did, its
// amount without a key counted under the automatic pool.
TEST(SpecialDepreciation, LineItemSlotsAndRowsStoredBefore) {
  CKXTransactionLineItemCntr item;
  Of({{"S1", "-200"}, {"S2", "-25"}}).ToLineItem(item);
  EXPECT_EQ(item.GetSpDpKey(), "S1");
  EXPECT_EQ(item.GetSpDp(), Amount("-200"));
  EXPECT_EQ(item.GetSpDpKey2(), "S2");
  EXPECT_EQ(item.GetSpDp2(), Amount("-25"));
  EXPECT_EQ(item.GetSpDpKey3(), "");
  EXPECT_TRUE(CKXSpecialDepreciation::OfLineItem(item) == Of({{"S1", "-200"}, {"S2", "-25"}}));

  CKXTransactionLineItemCntr oneKey;
  oneKey.SetSpDpKey("S1");
  oneKey.SetSpDp(Amount("-300"));
  EXPECT_TRUE(CKXSpecialDepreciation::OfLineItem(oneKey) == Of({{"S1", "-300"}}));

  CKXTransactionLineItemCntr noKey;
  noKey.SetSpDp(Amount("-300"));
  const CKXSpecialDepreciation unkeyed = CKXSpecialDepreciation::OfLineItem(noKey);
  EXPECT_EQ(unkeyed.Total(), Amount("-300"));
  EXPECT_TRUE(unkeyed.WithUnkeyedUnder("S1") == Of({{"S1", "-300"}}));
  EXPECT_TRUE(unkeyed.WithUnkeyedUnder("") == unkeyed);

  EXPECT_TRUE(CKXSpecialDepreciation::OfLineItem(CKXTransactionLineItemCntr()).IsZero());
}

// The year values keep three pools; a fourth key adds into the last slot, so nothing is lost.
TEST(SpecialDepreciation, YearValuesKeepThreePools) {
  CKXFixedAssetsCntrValues row;
  Of({{"S1", "600"}, {"S2", "75"}}).ToYearValues(row);
  EXPECT_EQ(row.GetSpDpKey1(), "S1");
  EXPECT_EQ(row.GetSpDpAcc1(), Amount("600"));
  EXPECT_EQ(row.GetSpDpKey2(), "S2");
  EXPECT_EQ(row.GetSpDpAcc2(), Amount("75"));
  EXPECT_EQ(row.GetSpDpKey3(), "");
  EXPECT_TRUE(CKXSpecialDepreciation::OfYearValues(row) == Of({{"S1", "600"}, {"S2", "75"}}));

  Of({{"S1", "1"}, {"S2", "2"}, {"S3", "3"}, {"S4", "4"}}).ToYearValues(row);
  EXPECT_EQ(row.GetSpDpKey3(), "S3");
  EXPECT_EQ(row.GetSpDpAcc3(), Amount("7"));
  EXPECT_EQ(CKXSpecialDepreciation::OfYearValues(row).Total(), Amount("10"));
}

}  // namespace
