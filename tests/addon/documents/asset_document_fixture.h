// A company for the transfer and manual depreciation documents: fiscal year 2024 (the
// company's first), two account determinations with accounts of their own, depreciation
// types, asset classes and assets with values at the start of 2024, and services that record
// what the documents show and recalculate.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/config/asset_classes.h"
#include "addon/config/config_company_fixture.h"
#include "addon/depreciation/asset_values.h"
#include "addon/documents/document_services.h"
#include "addon/documents/recording_document_services.h"
#include "addon/documents/transfer_lines.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "framework/persistent_collection_cache.h"
#include "host/ui/application.h"
#include "reliability/books_driver.h"

namespace asset_document_test {

using document_test::RecordingServices;

class AssetDocumentTest : public config_test::ConfigCompanyTest {
 public:
  void SetUp() override {
    ConfigCompanyTest::SetUp();
    application_ = QELtvuiCOM::IApplication::Create();
    AddFiscalYear("2024", 2024, true);
    // Machines: balance 0210; ordinary, unplanned and special accumulated 0027, 0065, 0090.
    // Office: balance 0400; ordinary accumulated 0410, the others shared.
    Exec(
        "INSERT INTO \"@KX_CDTN\" (Code, Name, U_AcctDetn, U_Desc, U_AcBalanc, U_AcOrd, "
        "U_AcOrdAcc, U_AcUnp, U_AcUnpAcc, U_AcSp, U_AcSpAcc) VALUES "
        "('00000000', '00000000', '1004', 'Machines', '0210', '4830', '0027', '4840', '0065', "
        "'4850', '0090'), "
        "('00000001', '00000001', '1005', 'Office', '0400', '4830', '0410', '4840', '0065', "
        "'4850', '0090')");
    Exec(
        "INSERT INTO \"@KX_CDPT\" (Code, Name, U_DprTypID, U_DpMethID, U_DeprTo, U_SalvPerc, "
        "U_maDecBa, U_DeprTpID) VALUES ('1', '1', 'LIN', 1, 0, 0, 'N', ''), "
        "('2', '2', 'SP1', 7, 0, 0, 'Y', 'P1'), ('3', '3', 'SP2', 7, 0, 0, 'N', 'P2')");
    AddClass("AC1", 1004, {100, 300});
    AddClass("AC2", 1005, {100, 300});
    AddClass("AC3", 1005, {100, 200, 300});
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  void AddFiscalYear(const std::string& code, int year, bool open) {
    CKXFiscalYears years(company_);
    CKXFiscalYearsCntr row;
    row.SetFisYear(code);
    row.SetDateFrom(CNQDateTime(year, 1, 1));
    row.SetDateTo(CNQDateTime(year, 12, 31));
    row.SetOpen(open);
    years.SetData(row);
    ASSERT_EQ(years.Add(false), S_OK) << Log();
  }

  void AddClass(const std::string& code, int acctDetn, const std::vector<int>& areas) {
    ASSERT_EQ(config_test::AddAssetClass(company_, code, acctDetn, areas, "LIN",
                                         [](int area) { return area == 300 ? 48 : 60; }),
              S_OK)
        << Log();
  }

  // An active asset of the class with its rows of 2024.
  std::string NewAsset(const std::string& itemCode, const std::string& desc) {
    const std::string number = config_test::AddAsset(company_, itemCode, desc, "2024");
    EXPECT_FALSE(number.empty()) << Log();
    return number;
  }

  // An asset acquired before 2024 whose every area starts 2024 with these values.
  std::string AcquiredAsset(const std::string& itemCode, const CNQDateTime& acquired,
                            const CNQCurrency& apc, const CNQCurrency& ordinary,
                            const CNQCurrency& quantity) {
    const std::string asset = NewAsset(itemCode, "Asset of " + itemCode);
    SetAcquisitionDate(asset, acquired);
    Exec("UPDATE \"@KX_OAMD3\" SET U_APC = " + apc.ToBSTR() + ", U_OrDpAcc = " + ordinary.ToBSTR() +
         ", U_UnDpAcc = 0, U_Qty = " + quantity.ToBSTR() + " WHERE U_AsstNum = '" + asset +
         "' AND U_FisYear = '2024'");
    Exec("UPDATE \"@KX_OAMD2\" SET U_RemLife = 40 WHERE U_AsstNum = '" + asset + "'");
    Persistence::CDBRecordCache::ClearAllCaches();
    return asset;
  }

  void SetAcquisitionDate(const std::string& asset, const CNQDateTime& date) {
    CKXBoFixedAssets assets(company_, nullptr);
    ASSERT_EQ(assets.Goto(asset), S_OK);
    CKXFixedAssetsCntr master;
    assets.GetData(master);
    master.SetAcqDate(date);
    master.SetCapDate(date);
    assets.SetData(master);
    ASSERT_EQ(assets.Update(), S_OK) << Log();
  }

  CKXFixedAssetsCntr Master(const std::string& asset) {
    CKXBoFixedAssets assets(company_, nullptr);
    EXPECT_EQ(assets.Goto(asset), S_OK);
    CKXFixedAssetsCntr master;
    assets.GetData(master);
    return master;
  }

  // APC, accumulated ordinary depreciation and quantity at the end of 2024 in an area.
  std::string ValuesAtYearEnd(const std::string& asset, long area) {
    CKXFixedAssetCalculatorExtended calculator(company_, asset);
    EXPECT_EQ(calculator.computeAssetValue("2024", area, CNQDateTime(2024, 12, 31),
                                           CNQDateTime(2024, 12, 31), CNQDateTime(), CNQDateTime()),
              S_OK);
    return calculator.GetAPCEndOfYear().ToBSTR() + "/" + calculator.GetOrdDeprAccEnd().ToBSTR() +
           "/" + calculator.GetQtyEndOfYear().ToBSTR();
  }

  // Makes the current transfer line a partial transfer of the quantity, as the form does.
  void MakePartialTransfer(CKXTransferPostings_Lines& lines, const CNQDateTime& date,
                           CNQCurrency quantity) {
    ASSERT_EQ(books::MakePartialTransfer(lines, date, quantity), S_OK)
        << lines.GetLastErrorMessage() << Log();
  }

  // A stored line item of the asset (document D9).
  void AddLineItem(const std::string& asset, const CNQDateTime& date, long transType,
                   long posNum = 1) {
    CKXTransactionLineItemPCol items(company_, "D9", 0, false);
    CKXTransactionLineItemCntr item;
    item.SetDocNum("D9");
    item.SetPosNum(posNum);
    item.SetDprArID(100);
    item.SetAccount(asset);
    item.SetFisYear("2024");
    item.SetTrnsID(transType);
    item.SetPostDate(date);
    items.Add(item);
  }

  // The lines of a journal entry as "account:debit:credit", in line order.
  std::string EntryLines(const std::string& transId) {
    return Text(
        "SELECT group_concat(Account || printf(':%.2f:%.2f', Debit, Credit), ' ') FROM (SELECT "
        "* FROM JDT1 WHERE TransId = " +
        transId + " ORDER BY Line_ID)");
  }
  long long Count(const std::string& sql) { return std::stoll(Text(sql)); }
  long long StoredRows() {
    return Count(
        "SELECT (SELECT COUNT(*) FROM \"@KX_ODOC\") + (SELECT COUNT(*) FROM \"@KX_ODOC2\") + "
        "(SELECT COUNT(*) FROM \"@KX_ODOC3\") + (SELECT COUNT(*) FROM OJDT)");
  }
  std::vector<long> ErrorIds() const {
    std::vector<long> ids;
    for (const auto& [id, text] : services_->errors) ids.push_back(id);
    return ids;
  }

  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::shared_ptr<RecordingServices> services_ = std::make_shared<RecordingServices>();
};

}  // namespace asset_document_test
