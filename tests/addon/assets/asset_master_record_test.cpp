/*
 * Checks how asset master rows and their cost accounting assignments are stored and read back. The
 * asset tests write through CKXFixedAssetsPCol, then look at the raw columns with SQL and at the
 * same row through the collection, which shows both halves of the conversion. The assignment test
 * moves one browser object through add, change and delete, and uses a second and third object on
 * the same asset to play other users whose data has gone stale.
 */
#include "addon/assets/asset_master_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "addon/assets/cost_accounting_assignments.h"
#include "addon/base/messages.h"
#include "addon/config/config_company_fixture.h"

namespace {

class AssetMasterRecordTest : public config_test::ConfigCompanyTest {
 protected:
  // Stores one asset with a full creation stamp and an update stamp that has a user but a null
  // date, the two cases the stamp tests compare.
  void AddAsset(const std::string& number, const std::string& itemCode) {
    CKXFixedAssetsPCol assets(company_, false, std::nullopt, std::nullopt);
    CKXFixedAssetsCntr row;
    row.SetAsstNum(number);
    row.SetItemCode(itemCode);
    row.SetDesc("Desk " + number);
    row.SetCreationStamp(CNQDateTime(2024, 5, 6, 7, 8), "manager");
    row.SetUpdateStamp(CNQDateTime(), "nobody");
    row.SetUser03(CNQCurrency("12.34"));
    assets.Add(row);
  }
};

TEST_F(AssetMasterRecordTest, RowsReadBackWithStampsAndUnknownStatusAsZero) {
  AddAsset("1", "C1");
  // The time is stored as hours times 100 plus minutes: 7:08 becomes 7 * 100 + 8 = 708. The update
  // stamp has no date, so its user "nobody" is dropped and its time is 0. Status 3 was never set;
  // it is the default of a new row.
  EXPECT_EQ(Text("SELECT U_CreaUser || '/' || U_CreaTime || '/' || U_UpdtUser || '/' || "
                 "U_UpdtTime || '/' || IFNULL(U_RetDate, 'null') || '/' || U_ToBeDeact || "
                 "'/' || U_StatusID FROM \"@KX_OAMD\""),
            "manager/708//0/null/N/3");
  // Writes a status the code does not know straight into the table, past the container's setter.
  host::data::Statement(*company_, "UPDATE \"@KX_OAMD\" SET U_StatusID = 7").Step();
  CKXFixedAssetsPCol assets(company_, false, std::nullopt, std::nullopt);
  CKXFixedAssetsCntr row;
  ASSERT_TRUE(assets.FindByKey("1", row));
  EXPECT_EQ(row.GetStatusID(), 0);
  EXPECT_EQ(row.GetCreaUser(), "manager");
  EXPECT_EQ(row.GetCreaTime(), 708);
  EXPECT_EQ(row.GetCreaDate(), CNQDateTime(2024, 5, 6));
  EXPECT_EQ(row.GetUser03(), CNQCurrency("12.34"));
  EXPECT_FALSE(assets.FindByKey("2", row));
  // A failed find clears the row passed in, so the data of asset 1 does not remain in it.
  EXPECT_EQ(row.GetAsstNum(), "");

  row.SetRetDate(CNQDateTime(2024, 1, 1));
  row.SetToBeDeact(true);
  row.SetStatusID(4);
  row.Clear();
  EXPECT_TRUE(row.GetRetDate().IsNull());
  // Clear goes back to the default status 3, not to the 0 that stands for an unknown stored value.
  EXPECT_EQ(row.GetStatusID(), 3);
  EXPECT_FALSE(row.GetToBeDeact());
}

TEST_F(AssetMasterRecordTest, AnUpdateWritesBothStampsAndAStampWithoutADateAsEmpty) {
  AddAsset("1", "C1");
  CKXFixedAssetsPCol assets(company_, false, std::nullopt, std::nullopt);
  CKXFixedAssetsCntr row;
  ASSERT_TRUE(assets.FindByKey("1", row));
  // Overwrites a valid creation stamp with one that has no date; the update must then store an
  // empty user and time 0 over "manager" and 708.
  row.SetCreationStamp(CNQDateTime(), "nobody");
  row.SetUpdateStamp(CNQDateTime(2024, 6, 7, 8, 9), "clerk");
  ASSERT_EQ(assets.Update(row), S_OK);
  EXPECT_EQ(Text("SELECT U_CreaUser || '/' || U_CreaTime || '/' || U_UpdtUser || '/' || "
                 "U_UpdtTime FROM \"@KX_OAMD\""),
            "/0/clerk/809");
  ASSERT_TRUE(assets.FindByKey("1", row));
  EXPECT_EQ(row.GetUpdtDate(), CNQDateTime(2024, 6, 7));
  EXPECT_TRUE(row.GetCreaDate().IsNull());
}

TEST_F(AssetMasterRecordTest, CollectionsFilterByClassAndNumber) {
  AddAsset("1", "C1");
  AddAsset("2", "C1");
  AddAsset("3", "C2");
  // nullopt sets no filter, so the three assets are counted.
  EXPECT_EQ(CKXFixedAssetsPCol(company_, false, std::nullopt, std::nullopt).GetRecordCount(), 3);
  EXPECT_EQ(CKXFixedAssetsPCol(company_, false, std::string("C1"), std::nullopt).GetRecordCount(),
            2);
  EXPECT_EQ(CKXFixedAssetsPCol(company_, true, std::nullopt, std::string("3")).GetRecordCount(), 1);
  // An empty string is a filter like any other and matches no asset; it does not mean "no filter"
  // as nullopt does.
  EXPECT_EQ(CKXFixedAssetsPCol(company_, false, std::nullopt, std::string()).GetRecordCount(), 0);
  CKXFixedAssetsPCol ofClass(company_, false, std::string("C2"), std::nullopt);
  // Asset 1 is stored, but in class C1: Exists looks only among the rows the filter lets through.
  EXPECT_FALSE(ofClass.Exists("1"));
  EXPECT_TRUE(ofClass.Exists("3"));
}

TEST_F(AssetMasterRecordTest, AssignmentsAreKeptPerAssetAndPosition) {
  {
    CKXFixedAssetProject projects(company_, "1");
    for (long position : {1, 2}) {
      CKXFixedAssetProjectCntr row;
      row.SetAsstNum("1");
      row.SetPosNum(position);
      row.SetPrjCode("P" + std::to_string(position));
      row.SetFrmDate(CNQDateTime(2024, 1, 1));
      projects.SetData(row);
      ASSERT_EQ(projects.Add(true), S_OK) << Log();
      EXPECT_EQ(projects.GetPrjCode(), "P" + std::to_string(position));
    }
    // The rows were given a start date but no end date, and a date never set must be stored as
    // NULL.
    EXPECT_EQ(Text("SELECT COUNT(*) FROM \"@KX_OPRJ\" WHERE U_ToDate IS NULL"), "2");
    // Adding a stored key again (another user stored the position since it was read) fails,
    // says why and leaves nothing open; the next write forgets the reason.
    EXPECT_EQ(projects.Add(false), E_FAIL);
    // A transaction left open by the failed write would take in the writes that follow, so it must
    // have been ended.
    EXPECT_FALSE(company_->InTransaction());
    EXPECT_EQ(projects.GetLastErrorNumber(), kxmsg::kChangedMeanwhile);
    EXPECT_FALSE(projects.GetLastErrorMessage().empty());

    ASSERT_EQ(projects.Goto("1", 1), S_OK);
    projects.SetToDate(CNQDateTime(2024, 6, 30));
    ASSERT_EQ(projects.Update(true), S_OK);
    EXPECT_EQ(projects.GetLastErrorNumber(), 0);
    EXPECT_EQ(projects.GetToDate(), CNQDateTime(2024, 6, 30));
    ASSERT_EQ(projects.Delete(), S_OK);
  }
  // A new object reads the table afresh, so it proves that position 1 is gone from the database
  // and not just from the browser that deleted it.
  CKXFixedAssetProject again(company_, "1");
  EXPECT_EQ(again.Goto("1", 1), E_FAIL);
  // After a failed Goto the current row is empty, so no project of another position shows through.
  EXPECT_EQ(again.GetPrjCode(), "");
  ASSERT_EQ(again.First(), S_OK);
  EXPECT_EQ(again.GetPrjCode(), "P2");
  // Another user removes the row this one read: its change and its removal are refused as
  // changes made meanwhile, and leave nothing open.
  CKXFixedAssetProject reader(company_, "1");
  ASSERT_EQ(reader.Goto("1", 2), S_OK);
  // First has put this object on position 2, the row the reader holds, so this delete makes the
  // reader's copy stale.
  ASSERT_EQ(again.Delete(), S_OK);
  reader.SetToDate(CNQDateTime(2024, 6, 30));
  EXPECT_EQ(reader.Update(false), E_FAIL);
  EXPECT_FALSE(company_->InTransaction());
  EXPECT_EQ(reader.GetLastErrorNumber(), kxmsg::kChangedMeanwhile);
  EXPECT_EQ(reader.Delete(), E_FAIL);
  EXPECT_FALSE(company_->InTransaction());
  EXPECT_EQ(reader.GetLastErrorNumber(), kxmsg::kChangedMeanwhile);

  // Distribution rules follow the same pattern as projects but go to their own table.
  CKXFixedAssetDistrRule rules(company_, "1");
  rules.SetAsstNum("1");
  rules.SetPosNum(1);
  rules.SetOCRCode("R1");
  ASSERT_EQ(rules.Add(true), S_OK);
  EXPECT_EQ(Text("SELECT U_OCRCode FROM \"@KX_OOCR\""), "R1");
}

}  // namespace
