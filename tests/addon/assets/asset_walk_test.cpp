#include "addon/assets/asset_walk.h"

#include <gtest/gtest.h>

#include <string>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/config/config_company_fixture.h"
#include "host/data/company.h"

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

// The rows come in the order of numbers with the status and dates a job decides by, the same
// in every dialect; a status outside the known ones reads as 0, a date never set as null.
TEST_F(AssetWalkTest, RowsInOrderWithStatusAndDatesInEveryDialect) {
  Exec("INSERT INTO \"@KX_OAMD\" (Code, Name, U_AsstNum, U_StatusID, U_AcqDate, U_DxDate) "
       "VALUES ('2', '2', 'B1', 4, '20240315', '20240101'), "
       "('1', '1', 'A1', 9, '20230701', NULL), ('3', '3', 'C1', 3, NULL, NULL)");
  for (int type : {QELtvbsCOM::kServerTypeFetchFirst, QELtvbsCOM::kServerTypeRowCount,
                   QELtvbsCOM::kServerTypeQuoted, QELtvbsCOM::kDefaultServerType}) {
    SCOPED_TRACE(type);
    company_->SetDbServerType(type);
    std::string seen;
    EXPECT_EQ(KXForEachAssetRow(company_,
                                [&](const KXAssetWalkRow& asset, long index, long total) {
                                  seen += asset.AsstNum + ":" + std::to_string(index) + "/" +
                                          std::to_string(total) + "/" +
                                          std::to_string(asset.StatusID) + "/" +
                                          (asset.AcqDate.IsNull() ? "-" : asset.AcqDate.GetDateAsBSTR()) +
                                          "/" +
                                          (asset.DxDate.IsNull() ? "-" : asset.DxDate.GetDateAsBSTR()) +
                                          " ";
                                  return S_OK;
                                }),
              S_OK)
        << Log();
    EXPECT_EQ(seen, "A1:1/3/0/20230701/- B1:2/3/4/20240315/20240101 C1:3/3/3/-/- ");
  }
}

// A failing step ends the walk with its failure; a read that fails throws.
TEST_F(AssetWalkTest, AFailedStepEndsTheRowWalkAndAFailedReadThrows) {
  AddAssets({"A1", "B1", "C1"});
  std::string seen;
  EXPECT_EQ(KXForEachAssetRow(company_,
                              [&](const KXAssetWalkRow& asset, long, long) {
                                seen += asset.AsstNum + " ";
                                return asset.AsstNum == "B1" ? E_ABORT : S_OK;
                              }),
            E_ABORT);
  EXPECT_EQ(seen, "A1 B1 ");
  Exec("ALTER TABLE \"@KX_OAMD\" RENAME TO \"@KX_OAMD_AWAY\"");
  EXPECT_THROW(KXForEachAssetRow(company_, [](const KXAssetWalkRow&, long, long) { return S_OK; }),
               _com_error);
  Exec("ALTER TABLE \"@KX_OAMD_AWAY\" RENAME TO \"@KX_OAMD\"");
}

}  // namespace
