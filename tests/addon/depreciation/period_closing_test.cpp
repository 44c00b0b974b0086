#include "addon/depreciation/period_closing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "addon/assets/asset_parameters.h"
#include "addon/assets/asset_year_values.h"
#include "addon/assets/fixed_assets_bo.h"
#include "addon/config/depr_types.h"
#include "addon/depreciation/depreciation_fixture.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/hostdata/host_fiscal_years.h"
#include "addon/config/depreciation_areas.h"
#include "addon/depreciation/depr_calculator.h"

namespace {

using depreciation_test::Amount;
using depreciation_test::Day;
using HmxUtilities::CboFisYear;

TEST(RemainingLifeAfterYear, MonthsUsedInTheYear) {
  struct Case {
    CNQDateTime start;
    long remaining;
    long expected;
  };
  const Case cases[] = {{Day(2024, 4, 1), 60, 51},
                        {Day(2020, 1, 1), 60, 48},
                        {Day(2025, 2, 1), 60, 60},
                        {CNQDateTime(), 60, 60},
                        {Day(2020, 1, 1), 5, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(CKXPeriodClosing::RemainingLifeAfterYear(c.start, c.remaining, Day(2024, 1, 1),
                                                       Day(2024, 12, 31)),
              c.expected)
        << c.start.GetDateAsBSTR_ISO8601();
  }
}

class PeriodClosingTest : public depreciation_test::DepreciationCompanyTest {
 protected:
  void SetUp() override {
    DepreciationCompanyTest::SetUp();
    CKXPeriodClosing::SetWait([](int) {});
    CKXFiscalYears years(company_);
    ASSERT_EQ(years.SyncWithHMX(), S_OK) << Log();
    for (const char* code : {"2024", "2025"}) {  // 2025: the host's following year
      ASSERT_EQ(years.Goto(code), S_OK);
      years.SetOpen(true);
      ASSERT_EQ(years.Update(false), S_OK) << Log();
    }

    CKXDeprTypes types(company_, CKXLanguage("EN"), CKXCountry("DE"));
    CKXDeprTypesCntr type;
    type.Clear();
    type.SetDprTypID("SLX");
    type.SetDpMethID(2);
    type.SetsBase(kxBaseAPC);
    ASSERT_EQ(types.SetData(type), S_OK);
    ASSERT_EQ(types.Add(), S_OK) << Log();
  }

  void AddAsset(const std::string& number, bool withParams) {
    Exec("INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_ItemCode, U_StatusID) VALUES ('" +
         number + "', '" + number + "', '" + number + "', 'C1', 3)");
    if (withParams) {
      CKXFixedAssetsPColParams params(company_, number);
      for (long area : {1L, 2L}) {
        CKXFixedAssetsCntrParams row;
        row.SetAsstNum(number);
        row.SetFisYear("2024");
        row.SetDprArID(area);
        row.SetDprDate(Day(2024, 4, 1));
        row.SetUseLife(60);
        row.SetRemLife(60);
        row.SetDprTypID("SLX");
        params.Add(row);
        StoreYearValues(number, "2024", area, "0", "0", "0", "0");
      }
    }
    CKXBoFixedAssets assets(company_, nullptr);
    ASSERT_EQ(assets.Goto(number), S_OK);
    CKXFixedAssetsCntr master;
    assets.GetData(master);
    master.SetAcqDate(Day(2024, 4, 1));
    assets.SetData(master);
    ASSERT_EQ(assets.Update(), S_OK) << Log();
  }

  void StoreChange(const std::string& number, long area, long useLife, long remLife) {
    CKXTransactionLineItemPCol items(company_, "C" + std::to_string(area), 0, false);
    CKXTransactionLineItemCntr item;
    item.SetDocNum("C" + std::to_string(area));
    item.SetPosNum(1);
    item.SetDprArID(area);
    item.SetAccount(number);
    item.SetFisYear("2025");
    item.SetTrnsID(520);
    item.SetPostDate(Day(2025, 2, 1));
    item.SetUseLife(useLife);
    item.SetRemLife(remLife);
    items.Add(item);
  }

  // Asset A1 acquired in 2024, a year marked as changed over into 2025.
  void AcquiredInAYearChangedOver() {
    AddAsset("A1", true);
    StoreItem({.doc = "D1", .type = 110, .date = Day(2024, 4, 1), .apc = "1200", .qty = "1"});
    CKXFiscalYears years(company_);
    ASSERT_EQ(years.Goto("2024"), S_OK);
    years.SetYearChng(true);
    ASSERT_EQ(years.Update(false), S_OK);
  }

  KXDeprCalculatorSettings Settings() {
    return KXCalculatorSettingsFor(company_, nullptr);
  }

  CKXFixedAssetsCntrParamsEx Params2025(const std::string& number, long area) {
    CKXFixedAssetsCntrParamsEx row;
    CKXFixedAssetParams(company_, number).getParams("2025", area, row);
    return row;
  }
};

TEST_F(PeriodClosingTest, OneAssetIntoTheNextYearWithAUsefulLifeChangeOfItsOwnArea) {
  AddAsset("A1", true);
  StoreChange("A1", 1, 72, 12);
  StoreItem({.doc = "D1", .type = 110, .date = Day(2024, 4, 1), .apc = "1200", .qty = "1"});
  CKXBoFixedAssets assets(company_, nullptr);
  ASSERT_EQ(assets.Goto("A1"), S_OK);
  CKXPeriodClosing closing(company_, nullptr, 0, 0, Settings());
  ASSERT_EQ(closing.DoYearChangeSingle(assets, "2024", ""), S_OK) << Log();
  EXPECT_EQ(Params2025("A1", 1).GetUseLife(), 72);
  EXPECT_EQ(Params2025("A1", 1).GetRemLife(), 63);  // 60 + 12 - 9
  EXPECT_EQ(Params2025("A1", 2).GetUseLife(), 60);
  EXPECT_EQ(Params2025("A1", 2).GetRemLife(), 51);  // the change is of area 1 only
  CKXFixedAssetsCntrValuesEx values;
  ASSERT_EQ(CKXFixedAssetYearValues(company_, "A1").getYearValue("2025", 1, values), S_OK);
  EXPECT_EQ(values.GetAPC(), Amount("1200"));
  EXPECT_EQ(values.GetSpDpKey1(), "");  // nothing accumulated: empty keys
}

// The new year's parameters and values of an asset are written in the asset's own level: a
// refused write of the values takes the parameters written before back with it, and nothing of
// the level the caller holds open.
TEST_F(PeriodClosingTest, ARefusedWriteOfTheNewValuesTakesTheAssetsChangeBackAlone) {
  AddAsset("A1", true);
  StoreItem({.doc = "D1", .type = 110, .date = Day(2024, 4, 1), .apc = "1200", .qty = "1"});
  Exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON \"@KX_OAMD3\" WHEN NEW.U_FisYear = '2025' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  CKXBoFixedAssets assets(company_, nullptr);
  ASSERT_EQ(assets.Goto("A1"), S_OK);
  CKXPeriodClosing closing(company_, nullptr, 0, 0, Settings());
  ASSERT_EQ(closing.TransactionStart(), S_OK);
  Exec("UPDATE \"@KX_OAMD\" SET Name = 'kept' WHERE U_AsstNum = 'A1'");
  EXPECT_LT(closing.DoYearChangeSingle(assets, "2024", ""), 0);
  ASSERT_EQ(closing.TransactionCommit(), S_OK) << Log();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD2\" WHERE U_FisYear = '2025'"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD\" WHERE Name = 'kept'"), 1);
}

TEST_F(PeriodClosingTest, TheFirstFailingAssetRollsEverythingBack) {
  AddAsset("A1", true);
  AddAsset("B1", false);  // acquired, but without parameters
  CKXPeriodClosing closing(company_, nullptr, 0, 0, Settings());
  std::vector<int> percents;
  closing.SetProgress(
      {[&](const std::string&, int percent) { percents.push_back(percent); }, nullptr});
  EXPECT_LT(closing.DoYearChange("2024"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD2\" WHERE U_FisYear = '2025'"), 0);
  CKXFiscalYears years(company_);
  ASSERT_EQ(years.Goto("2024"), S_OK);
  EXPECT_FALSE(years.GetYearChng());
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100);
}

// The new plan of each asset is written in the change's level: a plan that cannot be stored
// (here the second area of the second asset) fails the change, and the plans and rows of the
// assets before it go back with the rest.
TEST_F(PeriodClosingTest, APlanThatCannotBeStoredRollsTheWholeChangeBack) {
  AddAsset("A1", true);
  AddAsset("B1", true);
  Exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON \"@KX_ODPVN\" WHEN NEW.U_AsstNum = 'B1' AND "
      "NEW.U_DprArID = 2 BEGIN SELECT RAISE(ABORT, 'refused'); END");
  CKXPeriodClosing closing(company_, nullptr, 0, 0, Settings());
  EXPECT_LT(closing.DoYearChange("2024"), 0);
  for (const char* table : {"@KX_OAMD2", "@KX_OAMD3", "@KX_ODPVN", "@KX_ODPV"}) {
    EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM \"") + table + "\" WHERE U_FisYear = '2025'"),
              0)
        << table;
  }
  CKXFiscalYears years(company_);
  ASSERT_EQ(years.Goto("2024"), S_OK);
  EXPECT_FALSE(years.GetYearChng());
  EXPECT_FALSE(company_->InTransaction());
}

TEST_F(PeriodClosingTest, AllAssetsChangeOverAndTheYearIsMarked) {
  AddAsset("A1", true);
  StoreItem({.doc = "D1", .type = 110, .date = Day(2024, 4, 1), .apc = "1200", .qty = "1"});
  AddAsset("C1", true);
  {
    CKXBoFixedAssets assets(company_, nullptr);
    ASSERT_EQ(assets.Goto("C1"), S_OK);
    CKXFixedAssetsCntr master;
    assets.GetData(master);
    master.SetAcqDate(Day(2025, 2, 1));  // acquired after the old year: skipped
    assets.SetData(master);
    ASSERT_EQ(assets.Update(), S_OK) << Log();
  }
  CKXPeriodClosing closing(company_, nullptr, 0, 0, Settings());
  ASSERT_EQ(closing.DoYearChange("2024"), S_OK) << Log();
  EXPECT_EQ(closing.GetChangedAssetCount(), 1);
  EXPECT_NE(Log().find("Skip asset C1."), std::string::npos);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD2\" WHERE U_FisYear = '2025'"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODPVN\" WHERE U_FisYear = '2025'"), 2);
  CKXFiscalYears years(company_);
  ASSERT_EQ(years.Goto("2024"), S_OK);
  EXPECT_TRUE(years.GetYearChng());
  EXPECT_EQ(years.GetChangeTo(), "2025");
}

// Whether an asset changes over is decided by its status and its first value date: the
// data-transfer key date when set, else the acquisition date, on or before the old year's end.
TEST_F(PeriodClosingTest, AssetsChangeOverByStatusAndFirstValueDate) {
  struct Case {
    const char* number;
    int status;
    const char* acquired;     // NULL or a stored date
    const char* transferred;  // NULL or a stored date
    bool changes;
  };
  const Case cases[] = {{"A1", 3, "'20240401'", "NULL", true},
                        {"B1", 4, "'20240401'", "NULL", false},  // inactive
                        {"C1", 3, "'20240401'", "'20250301'", false},
                        {"D1", 3, "'20250201'", "'20241231'", true},
                        {"E1", 3, "NULL", "NULL", false}};
  for (const Case& c : cases) {
    AddAsset(c.number, true);
    Exec(std::string("UPDATE \"@KX_OAMD\" SET U_StatusID = ") + std::to_string(c.status) +
         ", U_AcqDate = " + c.acquired + ", U_DxDate = " + c.transferred +
         " WHERE U_AsstNum = '" + c.number + "'");
  }
  CKXPeriodClosing closing(company_, nullptr, 0, 0, Settings());
  ASSERT_EQ(closing.DoYearChange("2024"), S_OK) << Log();
  EXPECT_EQ(closing.GetChangedAssetCount(), 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM \"@KX_OAMD2\" WHERE U_FisYear = '2025' AND "
                                "U_AsstNum = '") +
                    c.number + "'"),
              c.changes ? 2 : 0);
    EXPECT_EQ(Log().find(std::string("Skip asset ") + c.number + ".") == std::string::npos,
              c.changes);
  }
}

// Rows of the new year stored before the change are updated, the missing ones added: none is
// added twice.
TEST_F(PeriodClosingTest, RowsOfTheNewYearStoredAlreadyAreUpdatedAndTheOthersAdded) {
  AddAsset("A1", true);
  StoreItem({.doc = "D1", .type = 110, .date = Day(2024, 4, 1), .apc = "1200", .qty = "1"});
  {
    CKXFixedAssetsPColParams params(company_, "A1");
    CKXFixedAssetsCntrParams row;
    row.SetAsstNum("A1");
    row.SetFisYear("2025");
    row.SetDprArID(1);
    row.SetUseLife(60);
    row.SetRemLife(60);
    row.SetDprTypID("SLX");
    params.Add(row);
  }
  CKXPeriodClosing closing(company_, nullptr, 0, 0, Settings());
  ASSERT_EQ(closing.DoYearChange("2024"), S_OK) << Log();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD2\" WHERE U_FisYear = '2025'"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD3\" WHERE U_FisYear = '2025'"), 2);
  EXPECT_EQ(Params2025("A1", 1).GetRemLife(), Params2025("A1", 2).GetRemLife());
}

// The register is read on the way, its assets a page at a time: a read that fails fails the
// whole change, which writes nothing, instead of ending as if the register were done.
TEST_F(PeriodClosingTest, AFailedReadOfThePagesAssetsFailsTheChange) {
  AddAsset("A1", true);
  AddAsset("B1", true);
  CKXPeriodClosing closing(company_, nullptr, 0, 0, Settings());
  closing.SetProgress({[&](const std::string& text, int) {
                         if (text.find("A1: update annual") != std::string::npos)
                           Exec("ALTER TABLE \"@KX_OAMD\" RENAME TO \"@KX_OAMD_AWAY\"");
                       },
                       nullptr});
  EXPECT_LT(closing.DoYearChange("2024"), 0);
  EXPECT_NE(closing.GetLastErrorMessage().find("no such table"), std::string::npos)
      << closing.GetLastErrorMessage();
  // The rename went back with the rest of the change.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD\""), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD2\" WHERE U_FisYear = '2025'"), 0);
  CKXFiscalYears years(company_);
  ASSERT_EQ(years.Goto("2024"), S_OK);
  EXPECT_FALSE(years.GetYearChng());
}

TEST_F(PeriodClosingTest, RollForwardCarriesTheAssetIntoAChangedOverYear) {
  AcquiredInAYearChangedOver();
  CKXBoFixedAssets assets(company_, nullptr);
  CKXDeprCalculator calculator(company_, assets, nullptr);
  const CboFisYear year("2024", company_);
  ASSERT_EQ(calculator.UpdateDepr("A1", year, true, false), S_OK) << Log();
  EXPECT_EQ(Params2025("A1", 1).GetRemLife(), 51);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODPVN\" WHERE U_FisYear = '2025'"), 2);
}

// A roll forward whose year change fails is the calculation's failure, not a success that left
// the later year as it was.
TEST_F(PeriodClosingTest, AFailedRollForwardFailsTheUpdate) {
  AcquiredInAYearChangedOver();
  KXDeprCalculatorSettings settings = Settings();
  settings.YearChangeSingle = [](CKXBoFixedAssets&, const std::string&, const std::string&) {
    return E_FAIL;
  };
  CKXBoFixedAssets assets(company_, nullptr);
  CKXDeprCalculator calculator(company_, assets, nullptr, settings);
  EXPECT_EQ(calculator.UpdateDepr("A1", CboFisYear("2024", company_), true, false), E_FAIL);
}

// Settings that name no ledger area: the calculator finds it, and the last year of a 10 %
// salvage asset is planned down to the salvage value, not to 0.
TEST_F(PeriodClosingTest, YearChangeWithoutALedgerAreaKeepsTheSalvageFloor) {
  const long glArea = KXGetDprAreaIDForGL(GetLogContext(), company_);
  ASSERT_GT(glArea, 0);
  depreciation_test::StoreStraightLineType(company_, "SLS", "0.1");
  Exec(
      "INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_ItemCode, U_StatusID, U_AcqDate) "
      "VALUES ('S1', 'S1', 'S1', 'C1', 3, '20240101')");
  StoreParams("S1", "2024", glArea, 24, 24, "SLS");
  StoreYearValues("S1", "2024", glArea, "50000", "0", "0", "0");
  Exec("UPDATE \"@KX_OAMD3\" SET U_SalvageV = 5000 WHERE U_AsstNum = 'S1'");
  const std::string planned =
      "SELECT printf('%.2f', SUM(U_OrDpPlan)) FROM \"@KX_ODPVN\" WHERE U_AsstNum = 'S1' AND "
      "U_FisYear = ";
  {
    CKXBoFixedAssets assets(company_, nullptr);
    CKXDeprCalculator calculator(company_, assets, nullptr, Settings());
    ASSERT_EQ(calculator.UpdateDepr("S1", CboFisYear("2024", company_), false, false), S_OK)
        << Log();
    ASSERT_EQ(Scalar(planned + "'2024'"), "22500.00");
  }
  KXDeprCalculatorSettings settings = Settings();
  settings.GlAreaID = nullptr;
  CKXPeriodClosing closing(company_, nullptr, 0, 0, settings);
  ASSERT_EQ(closing.DoYearChange("2024"), S_OK) << Log();
  EXPECT_EQ(Scalar(planned + "'2025'"), "22500.00");  // 27500 book value less 5000 salvage
}

// A declining type (DEC, 20 %, at most twice the straight-line rate) that switches to its
// straight-line alternative (LIN, the book value over the remaining life) in its first year:
// the asset's 10 % salvage value stays the floor of the plan of the year after the year change,
// which the alternative computes; out of the basis (U_Include N) or in it, rounding on or off.
// 10,000.00 over 24 months from 1 January 2024.
TEST_F(PeriodClosingTest, TheSalvageValueStaysTheFloorAfterASwitchAndAYearChange) {
  const long glArea = KXGetDprAreaIDForGL(GetLogContext(), company_);
  ASSERT_GT(glArea, 0);
  struct Case {
    bool included;
    bool rounding;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {false, true, "4500.00", "4500.00"},   // 9,000 over 2 years, not 5,000 and 5,000
      {false, false, "4500.00", "4500.00"},
      {true, false, "5000.00", "4000.00"},  // 10,000 / 2, then down to the floor, not to 0
      {true, true, "5000.00", "4000.00"},
  };
  const auto planOf = [this](const std::string& asset, const char* year) {
    return Scalar("SELECT printf('%.2f', SUM(U_OrDpPlan)) FROM \"@KX_ODPVN\" WHERE U_AsstNum = '" +
                  asset + "' AND U_FisYear = '" + year + "'");
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.included ? "included" : "left out") +
                 (c.rounding ? ", rounded" : ""));
    const std::string suffix = std::to_string(++n);
    CKXDeprTypes types(company_, CKXLanguage("EN"), CKXCountry("DE"));
    CKXDeprTypesCntr straight;
    straight.Clear();
    straight.SetDprTypID("LIN" + suffix);
    straight.SetDpMethID(2);
    straight.SetsBase(kxBaseNBV);
    ASSERT_EQ(types.SetData(straight), S_OK);
    ASSERT_EQ(types.Add(), S_OK) << Log();
    CKXDeprTypesCntr declining;
    declining.Clear();
    declining.SetDprTypID("DEC" + suffix);
    declining.SetDpMethID(3);
    declining.SetdPercent(Amount("0.2"));
    declining.SetdFactor(CNQCurrency(2));
    declining.SetdAltDTyp("LIN" + suffix);
    declining.SetSalvPerc(Amount("0.1"));  // a fraction about to be written
    declining.SetInclude(c.included);
    declining.SetRounding(c.rounding);
    ASSERT_EQ(types.SetData(declining), S_OK);
    ASSERT_EQ(types.Add(), S_OK) << Log();

    const std::string asset = "S" + suffix;
    Exec(
        "INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_ItemCode, U_StatusID, U_AcqDate) "
        "VALUES ('" +
        asset + "', '" + asset + "', '" + asset + "', 'C1', 3, '20240101')");
    StoreParams(asset, "2024", glArea, 24, 24, "DEC" + suffix);
    StoreYearValues(asset, "2024", glArea, "10000", "0", "0", "0");
    Exec("UPDATE \"@KX_OAMD3\" SET U_SalvageV = 1000 WHERE U_AsstNum = '" + asset + "'");
    Persistence::CDBRecordCache::ClearAllCaches();
    CKXBoFixedAssets assets(company_, nullptr);
    CKXDeprCalculator calculator(company_, assets, nullptr, Settings());
    ASSERT_EQ(calculator.UpdateDepr(asset, CboFisYear("2024", company_), false, false), S_OK)
        << Log();
    EXPECT_EQ(planOf(asset, "2024"), c.first);
  }
  CKXPeriodClosing closing(company_, nullptr, 0, 0, Settings());
  ASSERT_EQ(closing.DoYearChange("2024"), S_OK) << Log();
  n = 0;
  for (const Case& c : cases) {
    const std::string asset = "S" + std::to_string(++n);
    EXPECT_EQ(planOf(asset, "2025"), c.second) << asset;
  }
}

TEST_F(PeriodClosingTest, YearsCloseInOrderAndReopenBackwards) {
  CKXPeriodClosing closing(company_, nullptr, 0, 0, Settings());
  EXPECT_FALSE(closing.CheckYearCanClosed("2025"));
  EXPECT_EQ(closing.DoYearClose("2025"), E_FAIL);
  EXPECT_EQ(closing.GetLastErrorNumber(), 23708);
  EXPECT_EQ(closing.DoYearClose("2024"), S_OK) << Log();  // the first year
  EXPECT_TRUE(closing.CheckYearCanOpened("2024"));
  EXPECT_EQ(closing.DoYearClose("2025"), S_OK) << Log();
  EXPECT_FALSE(closing.CheckYearCanOpened("2024"));
  EXPECT_TRUE(closing.CheckYearCanOpened("2025"));  // the last year
}

}  // namespace
