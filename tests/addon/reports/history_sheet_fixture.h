// A company for the asset history sheet: the documents' company (fiscal year 2024, machines on
// balance account 0210 in class AC1, office assets on 0400 in classes AC2 and AC3) with area 100
// depreciating indirectly, and what a sheet needs to run: criteria of a range and a query.
#pragma once

#include <memory>
#include <string>

#include "addon/depreciation/depreciation_fixture.h"
#include "addon/documents/acquisition.h"
#include "addon/documents/asset_document_fixture.h"
#include "addon/reports/asset_sheet_criteria.h"
#include "addon/reports/asset_sheet_query.h"
#include "addon/reports/history_sheet_tree.h"

namespace history_sheet_test {

class HistorySheetTest : public asset_document_test::AssetDocumentTest {
 public:
  void SetUp() override {
    AssetDocumentTest::SetUp();
    Exec(
        "UPDATE \"@KX_CDTN\" SET U_AcClrAcq = '2307', U_AcRevRe = '8820', U_AcSaRevN = '8837', "
        "U_AcReExpN = '6895', U_AcReRevN = '4855', U_AcReNBVe = '2310', U_AcReNBVr = '2315'");
    Exec("UPDATE \"@KX_CDPA\" SET U_DirectDp = 'N', U_RetMeth = 1 WHERE U_DprArID = 100");
    services_->engine = true;  // documents recalculate the plan as in the add-on
    depreciation_test::StoreStraightLineType(company_, "STL");
    Exec("UPDATE \"@KX_CCLSDPA\" SET U_DprTypID = 'STL'");
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  // A new asset of the class bought from vendor V1000 on the date at the net price.
  std::string Acquired(const std::string& itemCode, const std::string& desc,
                       const CNQDateTime& date, const CNQCurrency& net) {
    const std::string asset = NewAsset(itemCode, desc);
    auto document = std::make_unique<CKXAcquisition>(application_, company_);
    document->SetServices(services_);
    EXPECT_EQ(document->SetDocumentDate(date.GetOleDate()), S_OK) << Log();
    document->LoadVendor("V1000");
    CKXDocument_Lines& lines = *document->GetLines();
    EXPECT_EQ(lines.SetCode(asset), S_OK) << Log();
    lines.SetPrice(net, true);
    lines.SetQuantity(1);
    lines.Add();
    EXPECT_EQ(document->Validate(), S_OK) << Log();
    EXPECT_EQ(document->Add(), S_OK) << Log();
    Persistence::CDBRecordCache::ClearAllCaches();
    return asset;
  }

  // Area 100 from the first day of `from` to the last of `to` (months of 2024), by asset.
  static CKXAssetSheetCriteria Criteria(int from, int to, int mode = 2) {
    CKXAssetSheetCriteria criteria;
    criteria.SetDprArID(100);
    criteria.SetFisYear("2024");
    criteria.SetDisplayMode(mode);
    criteria.SetCompanyName("Sheet company");
    criteria.SetFisYearDateFrom(CNQDateTime(2024, 1, 1));
    criteria.SetFisYearDateTo(CNQDateTime(2024, 12, 31));
    criteria.SetDateFrom(CNQDateTime(2024, from, 1));
    CNQDateTime end(2024, to, 1);
    end.AddMonths(1);
    end.AddDays(-1);
    criteria.SetDateTo(end);
    return criteria;
  }

  // A query run on the criteria; its result in `result`.
  std::unique_ptr<CKXAssetSheetQuery> Run(const CKXAssetSheetCriteria& criteria, HRESULT& result) {
    Persistence::CDBRecordCache::ClearAllCaches();
    auto query = std::make_unique<CKXAssetSheetQuery>(criteria, company_, application_);
    result = query->startQuery();
    return query;
  }
  std::unique_ptr<CKXAssetSheetQuery> Run(const CKXAssetSheetCriteria& criteria) {
    HRESULT result = E_FAIL;
    auto query = Run(criteria, result);
    EXPECT_EQ(result, S_OK) << Log();
    return query;
  }
};

// The sheet's company on 1 January 2024, the day a forecast starts from.
class ForecastTest : public HistorySheetTest {
 public:
  void SetUp() override {
    HistorySheetTest::SetUp();
    CNQDateTime::SetClock([] { return CNQDateTime(2024, 1, 1); });
  }
  void TearDown() override {
    CNQDateTime::SetClock(nullptr);
    HistorySheetTest::TearDown();
  }
};

}  // namespace history_sheet_test
