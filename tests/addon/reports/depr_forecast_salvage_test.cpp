// The salvage value of a declining type with a straight-line alternative is the floor of the
// forecast in every year, before and after the switch, as it is of the stored plan: in the
// forecast of the asset and in that of every asset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addon/config/depr_types.h"
#include "addon/depreciation/depr_calculator.h"
#include "addon/reports/depr_forecast.h"
#include "addon/reports/history_sheet_fixture.h"

namespace {

class DeprForecastSalvageTest : public history_sheet_test::ForecastTest {
 public:
  // DEC: 20 % declining on the book value, at most twice the straight-line rate, switching to
  // LIN (straight-line on the book value over the remaining life); a 10 % salvage value.
  void StoreDecliningTypes(bool included, bool rounding) {
    CKXDeprTypesCntr straight;
    straight.Clear();
    straight.SetDprTypID("LIN");
    straight.SetDpMethID(2);
    straight.SetsBase(kxBaseNBV);
    Store(straight);
    CKXDeprTypesCntr declining;
    declining.Clear();
    declining.SetDprTypID("DEC");
    declining.SetDpMethID(3);
    declining.SetdPercent(CNQCurrency("0.2"));
    declining.SetdFactor(CNQCurrency(2));
    declining.SetdAltDTyp("LIN");
    declining.SetSalvPerc(CNQCurrency("0.1"));  // a fraction about to be written
    declining.SetInclude(included);
    declining.SetRounding(rounding);
    Store(declining);
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  void Store(const CKXDeprTypesCntr& type) {
    CKXDeprTypes types(company_, CKXLanguage("EN"), CKXCountry("DE"));
    const bool exists = types.Goto(type.GetDprTypID()) == S_OK;
    ASSERT_EQ(types.SetData(type), S_OK);
    ASSERT_EQ(exists ? types.Update() : types.Add(), S_OK) << Log();
  }

  // The plan of each year from 2024 to 2033 in the area, "1800 1440 ..."; with `everyAsset` from
  // the forecast of every asset (read a page at a time).
  std::string ForecastPlans(const std::string& asset, long area, bool everyAsset = false) {
    Persistence::CDBRecordCache::ClearAllCaches();
    CKXBoFixedAssets bo(company_, nullptr);
    CKXDeprCalculator calculator(company_, bo, nullptr);
    CKXDeprForecast forecast(company_, calculator);
    std::string plans;
    std::string shown;
    const KXDeprForecastSelection selection{everyAsset ? "" : asset, "", area,
                                            CNQDateTime(nqDateToday), CNQDateTime(2033, 12, 31)};
    EXPECT_EQ(forecast.Run(selection,
                           [&](const KXDeprForecastRow& row) {
                             if (row.No == 1) shown = row.AsstNum;
                             if (shown != asset) return;
                             plans += (plans.empty() ? "" : " ") + row.DeprPlan.ToBSTR();
                             last_nbv_ = row.NBV;
                           }),
              S_OK)
        << Log();
    return plans;
  }

  CNQCurrency last_nbv_;
};

TEST_F(DeprForecastSalvageTest, TheSalvageValueIsTheFloorBeforeAndAfterTheSwitch) {
  struct Case {
    long life;
    bool included;
    bool rounding;
    const char* plans;  // 2024 to 2033
  };
  const Case cases[] = {
      // 20 % of the book value less the salvage value; from the sixth year the alternative,
      // the book value less the salvage value over the remaining life, whole units.
      {120, false, true, "1800 1440 1152 922 737 590 590 590 589 590"},
      // 20 % of the book value; from the sixth year the book value over the remaining life,
      // which meets the floor in the ninth.
      {120, true, false, "2000 1600 1280 1024 819.2 655.36 655.36 655.36 310.72 0"},
      // The alternative from the first year: 9,000.00 over five years.
      {60, false, true, "1800 1800 1800 1800 1800 0 0 0 0 0"},
      // The alternative from the first year, 10,000.00 over five years down to the floor.
      {60, true, false, "2000 2000 2000 2000 1000 0 0 0 0 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.life) + (c.included ? " included" : " left out") +
                 (c.rounding ? " rounded" : ""));
    StoreDecliningTypes(c.included, c.rounding);
    Exec("UPDATE \"@KX_CCLSDPA\" SET U_DprTypID = 'DEC', U_UseLife = " + std::to_string(c.life) +
         " WHERE U_ItemCode = 'AC1'");
    Persistence::CDBRecordCache::ClearAllCaches();
    const std::string asset = Acquired("AC1", "Press", CNQDateTime(2024, 1, 1), CNQCurrency(10000));
    EXPECT_EQ(Text("SELECT printf('%.2f', U_SalvageV) FROM \"@KX_OAMD3\" WHERE U_AsstNum = '" +
                   asset + "' AND U_DprArID = 100"),
              "1000.00");
    // The ledger's area, and area 300, whose years from 2025 on only the forecast holds.
    for (const long area : {100L, 300L}) {
      for (const bool everyAsset : {false, true}) {
        EXPECT_EQ(ForecastPlans(asset, area, everyAsset), c.plans) << area << everyAsset;
        EXPECT_EQ(last_nbv_, CNQCurrency(1000)) << area << everyAsset;
      }
    }
  }
}

TEST_F(DeprForecastSalvageTest, EveryAssetsForecastTakesTheFloorOfTheLedgersRow) {
  StoreDecliningTypes(false, true);
  Exec("UPDATE \"@KX_CCLSDPA\" SET U_DprTypID = 'DEC', U_UseLife = 120 WHERE U_ItemCode = 'AC1'");
  Persistence::CDBRecordCache::ClearAllCaches();
  const std::string asset = Acquired("AC1", "Press", CNQDateTime(2024, 1, 1), CNQCurrency(10000));
  // Area 300's own row holds no salvage value: its first year's floor is the ledger's.
  Exec("UPDATE \"@KX_OAMD3\" SET U_SalvageV = 0 WHERE U_DprArID = 300");
  const std::string own = ForecastPlans(asset, 300);
  EXPECT_EQ(own.substr(0, own.find(' ')), "1800");
  EXPECT_EQ(ForecastPlans(asset, 300, true), own);
}

}  // namespace
