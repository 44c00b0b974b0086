#include "addon/assets/asset_walk.h"

#include <gtest/gtest.h>

#include <string>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/config/config_company_fixture.h"

namespace {

class AssetWalkTest : public config_test::ConfigCompanyTest {
 protected:
  void AddAssets(std::initializer_list<const char*> numbers) {
    for (const std::string number : numbers) {
      Exec("INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum) VALUES ('" + number + "', '" +
           number + "', '" + number + "')");
    }
  }
};

// Every asset once, in the order of asset numbers, with its place and the register's size; a
// step that moves the object elsewhere does not change where the walk goes on.
TEST_F(AssetWalkTest, EveryAssetOnceInOrderWhereverAStepMovesTheObject) {
  AddAssets({"C1", "A1", "B1"});
  CKXBoFixedAssets assets(company_, nullptr);
  std::string seen;
  EXPECT_EQ(KXForEachAsset(company_, assets,
                           [&](long index, long total) {
                             seen += assets.GetAsstNum() + ":" + std::to_string(index) + "/" +
                                     std::to_string(total) + " ";
                             return assets.GetAsstNum() == "A1" ? assets.Goto("C1") : S_OK;
                           }),
            S_OK)
      << Log();
  EXPECT_EQ(seen, "A1:1/3 B1:2/3 C1:3/3 ");
}

// A step that fails, or a read of the next asset that fails, ends the walk with that failure:
// never as if the register were done.
TEST_F(AssetWalkTest, AFailedStepOrReadEndsTheWalkWithItsFailure) {
  AddAssets({"A1", "B1", "C1"});
  CKXBoFixedAssets assets(company_, nullptr);
  std::string seen;
  EXPECT_EQ(KXForEachAsset(company_, assets,
                           [&](long, long) {
                             seen += assets.GetAsstNum() + " ";
                             return assets.GetAsstNum() == "B1" ? E_ABORT : S_OK;
                           }),
            E_ABORT);
  EXPECT_EQ(seen, "A1 B1 ");
  seen.clear();
  const HRESULT walked = KXForEachAsset(company_, assets, [&](long, long) {
    seen += assets.GetAsstNum() + " ";
    Exec("ALTER TABLE \"@KX_OAMD\" RENAME TO \"@KX_OAMD_AWAY\"");
    return S_OK;
  });
  EXPECT_TRUE(FAILED(walked)) << walked;
  EXPECT_EQ(seen, "A1 ");
  Exec("ALTER TABLE \"@KX_OAMD_AWAY\" RENAME TO \"@KX_OAMD\"");
}

}  // namespace
