/*
 * Checks how an asset's depreciation parameters and year values are looked up, copied into a new
 * fiscal year, reset and written. The fixture stores rows through the collection classes, and each
 * test then works on them through CKXFixedAssetParams or CKXFixedAssetYearValues. Those objects
 * hold rows in memory: initCopyOfParams and setParams change only what is held, and Update writes
 * the rows of one year. The tests therefore compare the object's answers with SQL read straight
 * from "@KX_OAMD2" (parameters) and "@KX_OAMD3" (values). The history has to be stored before the
 * object first reads it.
 */
#include <gtest/gtest.h>

#include <string>

#include "addon/assets/asset_parameters.h"
#include "addon/assets/asset_year_values.h"
#include "addon/config/config_company_fixture.h"
#include "common/statement_trace.h"
#include "host/data/company.h"

namespace {

class AssetYearRowsTest : public config_test::ConfigCompanyTest {
 protected:
  // The statement must yield one number, because std::stoll throws on text that does not begin
  // with one.
  long long Count(const std::string& sql) { return std::stoll(Text(sql)); }

  void StoreParams(const std::string& asset, const std::string& year, long area, long life,
                   long remaining) {
    CKXFixedAssetsPColParams params(company_, asset);
    CKXFixedAssetsCntrParams row;
    row.SetAsstNum(asset);
    row.SetFisYear(year);
    row.SetDprArID(area);
    row.SetDprDate(CNQDateTime(2023, 1, 1));
    row.SetUseLife(life);
    row.SetRemLife(remaining);
    row.SetDprTypID("LIN");
    // The two type fields differ on purpose, as do useful and remaining life in the history rows
    // of A1. A copy or reset that sets one from the other is visible only because of that.
    row.SetDprTypCa("DEG");
    row.SetUseLifeC(life);
    params.Add(row);
  }

  // Each amount has its own value, so that a test can tell which fields a copy or a reset clears
  // and which it keeps.
  void StoreValues(const std::string& asset, const std::string& year, long area) {
    CKXFixedAssetsPColValues values(company_, asset);
    CKXFixedAssetsCntrValues row;
    row.SetAsstNum(asset);
    row.SetFisYear(year);
    row.SetDprArID(area);
    row.SetAPC(CNQCurrency("1000.50"));
    row.SetAPCHist(CNQCurrency("900"));
    row.SetAPCAlt(CNQCurrency("800"));
    row.SetQty(CNQCurrency(2));
    row.SetOrDpAcc(CNQCurrency(100));
    row.SetUnDpAcc(CNQCurrency(50));
    row.SetSpDpKey1("S1");
    row.SetSpDpAcc1(CNQCurrency(10));
    row.SetSalvageV(CNQCurrency(1));
    values.Add(row);
  }

  void StoreHistory() {
    // A1 gets two years with areas 100 and 200, but values only in area 100. B1 has parameters in
    // 2024 only, so a statement that forgets the asset filter would touch or count its row.
    for (const char* year : {"2023", "2024"}) {
      StoreParams("A1", year, 100, 60, 48);
      StoreParams("A1", year, 200, 72, 50);
      StoreValues("A1", year, 100);
    }
    StoreParams("B1", "2024", 100, 12, 12);
  }
};

TEST_F(AssetYearRowsTest, LookupsTellMissingYearFromMissingArea) {
  StoreHistory();
  CKXFixedAssetParams params(company_, "A1");
  // A1 has four stored rows, yet an empty year gives 2, so the result is not the number of all its
  // rows.
  EXPECT_EQ(params.getParamsCount(""), 2);
  EXPECT_EQ(params.getParamsCount("2030"), 0);
  std::string last;
  ASSERT_EQ(params.getLastFiscalYear(last), S_OK);
  EXPECT_EQ(last, "2024");

  CKXFixedAssetsCntrParamsEx row;
  row.SetDprTypID("mine");
  // A year with rows but without the area gives E_FAIL, and a year without rows gives S_FALSE.
  // S_FALSE passes the SUCCEEDED macro, so a caller that needs a row has to compare with S_OK.
  // Neither result touches the row passed in, which still holds "mine".
  EXPECT_EQ(params.getParams("2024", 300, row), E_FAIL);
  EXPECT_EQ(params.getParams("2030", 100, row), S_FALSE);
  EXPECT_EQ(row.GetDprTypID(), "mine");
  // Indexes count from 0: with two rows in 2024, index 2 is one past the end.
  EXPECT_EQ(params.getParamsByIndex("2024", 2, row), E_FAIL);
  ASSERT_EQ(params.getParams("2024", 200, row), S_OK);
  EXPECT_EQ(row.GetUseLife(), 72);
  EXPECT_EQ(row.GetDprDate(), CNQDateTime(2023, 1, 1));
  EXPECT_NE(Log().find("(W) No matching params for fiscal year: Asset=A1, FisYear=2030, "
                       "DprArea=100!"),
            std::string::npos);

  CKXFixedAssetParams none(company_, "none");
  EXPECT_EQ(none.getParamsCount(""), 0);
  EXPECT_EQ(none.initCopyOfParams("2024", "2025"), E_FAIL);
  EXPECT_NE(Log().find("Asset none has no parameters!"), std::string::npos);

  CKXFixedAssetYearValues values(company_, "A1");
  CKXFixedAssetsCntrValuesEx value;
  EXPECT_EQ(values.getYearValue("2030", 100, value), S_FALSE);
  EXPECT_NE(Log().find("No matching values for fiscal year: Asset=A1, FisYear=2030, DprArea=100!"),
            std::string::npos);
  EXPECT_EQ(values.getYearValueByIndex("2030", 0, value), S_FALSE);
  EXPECT_NE(Log().find("(W) No matching values for fiscal year: Asset=A1, FisYear=2030!"),
            std::string::npos);
  // The lookup also fills the plain container, not just the Ex one used above.
  CKXFixedAssetsCntrValues plain;
  ASSERT_EQ(values.getYearValue("2024", 100, plain), S_OK);
  EXPECT_EQ(plain.GetAPC(), CNQCurrency("1000.50"));

  // Used depreciation types are found for any asset, also by a collection of no asset.
  CKXFixedAssetsPColParams anyAsset(company_, "");
  EXPECT_TRUE(anyAsset.ExistsDprTypID("LIN"));
  EXPECT_FALSE(anyAsset.ExistsDprTypID("XX"));
}

// Walks one new year through its whole life: prepared in memory, written, written again, reset and
// deleted.
TEST_F(AssetYearRowsTest, NewYearIsPreparedFromTheLastAndWrittenOnce) {
  StoreHistory();
  CKXFixedAssetParams params(company_, "A1");
  // With only the target year given, the copy is a fresh start rather than a duplicate. Area 200
  // of 2024 has life 72 with 50 remaining, and the new row has 72 remaining. The asset number,
  // start date and UseLifeC are emptied, and DprTypCa goes from DEG back to the LIN of DprTypID.
  ASSERT_EQ(params.initCopyOfParams("2025"), S_OK);
  ASSERT_EQ(params.getParamsCount("2025"), 2);
  CKXFixedAssetsCntrParamsEx row;
  ASSERT_EQ(params.getParams("2025", 200, row), S_OK);
  EXPECT_EQ(row.GetAsstNum(), "");
  EXPECT_EQ(row.GetRemLife(), 72);
  EXPECT_EQ(row.GetDprTypCa(), "LIN");
  EXPECT_TRUE(row.GetDprDate().IsNull());
  EXPECT_EQ(row.GetUseLifeC(), 0);

  ASSERT_EQ(params.Update("2025", ""), S_OK);
  // The second write must find its rows already stored. If it inserted again, the count below
  // would be 4 instead of 2.
  ASSERT_EQ(params.Update("2025", ""), S_OK);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD2\" WHERE U_FisYear = '2025' AND "
                  "U_AsstNum = 'A1'"),
            2);
  // No rows are held for 2031, so there is nothing to write. The call fails and must not leave a
  // transaction open.
  EXPECT_EQ(params.Update("2031", ""), E_FAIL);
  EXPECT_FALSE(company_->InTransaction());

  // The reset reaches the stored rows of every year of A1. The 2023 and 2024 rows were stored with
  // a start date, DEG and a shorter remaining life, so one skipped row would make the count
  // nonzero.
  ASSERT_EQ(params.resetParams(), S_OK);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD2\" WHERE U_AsstNum = 'A1' AND (U_RemLife <> "
                  "U_UseLife OR "
                  "U_DprDate IS NOT NULL OR U_DprTypCa <> U_DprTypID)"),
            0);

  CKXFixedAssetYearValues values(company_, "A1");
  ASSERT_EQ(values.initCopyOfYearValue("2025"), S_OK);
  CKXFixedAssetsCntrValuesEx value;
  ASSERT_EQ(values.getYearValue("2025", 100, value), S_OK);
  // The new year keeps the historical amount of 900, while APC and the special depreciation key
  // start empty.
  EXPECT_EQ(value.GetAPCHist(), CNQCurrency(900));
  EXPECT_TRUE(value.GetAPC().IsZero());
  EXPECT_EQ(value.GetSpDpKey1(), "");
  ASSERT_EQ(values.resetValues(), S_OK);
  // Only the first three amounts are set to zero. The alternative amount 800, the special
  // depreciation 10 and the salvage value 1 survive the reset.
  EXPECT_EQ(Text("SELECT U_APC || '/' || U_OrDpAcc || '/' || U_UnDpAcc || '/' || U_APCAlt || "
                 "'/' || U_SpDpAcc1 || '/' || U_SalvageV FROM \"@KX_OAMD3\" WHERE U_FisYear = "
                 "'2024'"),
            "0.0/0.0/0.0/800.0/10.0/1.0");
  // The rows are those of 2023, 2024 and 2025: the prepared year is in the table by now, although
  // no Update was called on the values.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD3\" WHERE U_AsstNum = 'A1'"), 3);

  ASSERT_EQ(values.DeleteAll("A1"), S_OK);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD3\""), 0);
  // DeleteAll empties the table but not the object, which still counts its 2024 row. Counts taken
  // from the object after a delete do not describe the table.
  EXPECT_EQ(values.getYearValuesCount("2024"), 1);
}

// The object knows the stored rows from its read: a row another operation stored since is not
// taken over but fails the write, which leaves nothing of its own.
TEST_F(AssetYearRowsTest, RowStoredByAnotherSinceTheReadFailsTheWrite) {
  StoreHistory();
  CKXFixedAssetParams params(company_, "A1");
  ASSERT_EQ(params.initCopyOfParams("2025"), S_OK);
  // The new row arrives after the copy was prepared, so the object still takes area 200 of 2025
  // for one it has to insert.
  StoreParams("A1", "2025", 200, 99, 99);
  EXPECT_EQ(params.Update("2025", ""), E_FAIL);
  EXPECT_FALSE(company_->InTransaction());
  // Only the other operation's row is left. Area 100 had no conflict, but it is missing too,
  // because the year's rows are written all or none.
  EXPECT_EQ(Text("SELECT group_concat(U_DprArID || ':' || U_UseLife) FROM \"@KX_OAMD2\" WHERE "
                 "U_FisYear = '2025' AND U_AsstNum = 'A1'"),
            "200:99");
}

// A new year's rows go in with one statement; the object then knows them as stored: a second
// write updates them, and its image of the stored rows is that of the table.
TEST_F(AssetYearRowsTest, NewRowsOfAYearGoInTogetherAndAreKnownAsStored) {
  StoreHistory();
  CKXFixedAssetParams params(company_, "A1");
  ASSERT_EQ(params.initCopyOfParams("2025"), S_OK);
  {
    // The trace is confined to this block, so that it counts the statements of this one write. Two
    // rows go in, but a single INSERT is expected.
    const test_support::StatementTrace recorded(company_->Connection());
    ASSERT_EQ(params.Update("2025", ""), S_OK) << Log();
    EXPECT_EQ(recorded.Starting("INSERT INTO \"@KX_OAMD2\""), 1);
  }
  EXPECT_TRUE(params.StoredUnchanged("2025"));
  EXPECT_TRUE(params.StoredUnchanged(""));
  CKXFixedAssetsCntrParamsEx row;
  ASSERT_EQ(params.getParams("2025", 200, row), S_OK);
  row.SetRemLife(7);
  ASSERT_EQ(params.setParams(row), S_OK);
  {
    const test_support::StatementTrace recorded(company_->Connection());
    ASSERT_EQ(params.Update("2025", ""), S_OK) << Log();
    EXPECT_EQ(recorded.Starting("INSERT"), 0);
  }
  // Area 100 has 60 remaining because the copy took the useful life, not the 48 of 2024. Area 200
  // shows the 7 set above.
  EXPECT_EQ(Text("SELECT group_concat(U_DprArID || ':' || U_RemLife) FROM \"@KX_OAMD2\" WHERE "
                 "U_FisYear = '2025' AND U_AsstNum = 'A1'"),
            "100:60,200:7");
  EXPECT_TRUE(params.StoredUnchanged("2025"));
  // Another operation's change since the write is seen.
  Exec("UPDATE \"@KX_OAMD2\" SET U_RemLife = 9 WHERE U_FisYear = '2025' AND U_DprArID = 100");
  EXPECT_FALSE(params.StoredUnchanged("2025"));
}

TEST_F(AssetYearRowsTest, CopyOfAnAbsentSourceTakesTheLastYear) {
  StoreHistory();
  CKXFixedAssetParams params(company_, "A1");
  // With source and target both given, rows are copied as they are: the remaining life stays 48
  // and the asset number stays A1, unlike the one-argument form. The year 1999 has no rows, so
  // 2024, the last year, is the source.
  ASSERT_EQ(params.initCopyOfParams("1999", "2026"), S_OK);
  CKXFixedAssetsCntrParamsEx row;
  ASSERT_EQ(params.getParams("2026", 100, row), S_OK);
  EXPECT_EQ(row.GetRemLife(), 48);
  EXPECT_EQ(row.GetAsstNum(), "A1");
  // The copy exists only in the object until Update is called.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_OAMD2\" WHERE U_FisYear = '2026'"), 0);
}

}  // namespace
