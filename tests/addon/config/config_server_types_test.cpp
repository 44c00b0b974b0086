// The configuration objects under the database server types with SQL forms of their own.
#include <gtest/gtest.h>

#include <string>

#include "addon/config/asset_mode.h"
#include "addon/config/asset_status.h"
#include "addon/config/config_company_fixture.h"
#include "addon/config/depr_type_pool.h"
#include "addon/config/depr_types.h"

namespace {

class ConfigServerTypeTest : public config_test::ConfigCompanyTest,
                             public ::testing::WithParamInterface<int> {
 protected:
  // SetUp of the fixture asks for this value when it picks the template, so each parameter gets a
  // company created under that server type.
  int ServerType() const override { return GetParam(); }
};

TEST_P(ConfigServerTypeTest, TypesPoolsStatusesAndModeRoundTrip) {
  const CKXLanguage english("EN");
  const CKXCountry germany("DE");

  CKXAssetMode mode(company_);
  EXPECT_EQ(mode.GetDeprCalc(), "MB");

  CKXAssetStatus statuses(company_, english, germany);
  ASSERT_EQ(statuses.Last(), S_OK);
  EXPECT_EQ(statuses.GetName(), "Inactive");

  CKXDeprTypes types(company_, english, germany);
  CKXDeprTypesCntr type;
  type.Clear();
  type.SetDprTypID("TST1");
  type.SetLang("EN");
  type.SetCountry("US");
  type.SetDesc("Linear 10 %");
  // The rate is held as a fraction: 0.1 goes with the 10 % of the description.
  type.SetsPercent(CNQCurrency("0.1"));
  ASSERT_EQ(types.SetData(type), S_OK);
  ASSERT_EQ(types.Add(), S_OK) << Log();
  ASSERT_EQ(types.Goto("TST1"), S_OK);
  EXPECT_EQ(types.GetDesc(), "Linear 10 %");
  EXPECT_EQ(types.getCntr()->GetsPercent(), CNQCurrency("0.1"));

  // One class row naming TST1 is enough to make the type count as assigned, so Delete refuses it
  // with E_FAIL until the row is gone. The table name is resolved through the company.
  Exec("INSERT INTO \"" + company_->ResolveTableName("@KX_CCLSDPA") +
       "\" (Code, Name, U_ItemCode, U_DprArID, U_Active, U_DprTypID) VALUES ('C1', 'C1', 'A', "
       "100, 'Y', 'TST1')");
  EXPECT_TRUE(types.hasAssigntmentClasses());
  EXPECT_EQ(types.Delete(), E_FAIL);
  Exec("DELETE FROM \"" + company_->ResolveTableName("@KX_CCLSDPA") + "\"");
  // No new Goto is needed: the refused Delete has left the object on TST1.
  ASSERT_EQ(types.Delete(), S_OK) << Log();
  EXPECT_FALSE(types.Exists("TST1"));

  CKXDeprTypePool pools(company_, english, germany);
  CKXDeprTypePoolCntr pool;
  pool.SetDeprTpID("P1");
  pool.SetLang("EN");
  pool.SetCountry("DE");
  pool.SetDesc("Pool");
  ASSERT_EQ(pools.SetData(pool), S_OK);
  ASSERT_EQ(pools.Add(), S_OK) << Log();
  // Add leaves the object on the new pool, so its text can be read and the pool deleted without a
  // Goto.
  EXPECT_EQ(pools.GetDesc(), "Pool");
  ASSERT_EQ(pools.Delete(), S_OK) << Log();
  EXPECT_FALSE(pools.Exists("P1"));
}

INSTANTIATE_TEST_SUITE_P(ServerTypes, ConfigServerTypeTest, ::testing::Values(2, 3, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // The suffix makes test names such as
                           // "TypesPoolsStatusesAndModeRoundTrip/Type3"; SetUp turns the slash
                           // into an underscore for its file names.
                           return "Type" + std::to_string(info.param);
                         });

}  // namespace
