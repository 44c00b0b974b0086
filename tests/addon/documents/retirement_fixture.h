// A German company with one asset ready to retire: class AC1 (areas 100 and 300 with type LIN,
// pro rata by the exact day: in months, the month end from the 15th on), account determination 1004
// with every retirement account filled, year values of 2024 (APC 12000, 2400 ordinary depreciation
// before the year, quantity 10) and a plan of 2400 ordinary depreciation for 2024 in area 100 (1200
// in area 300), 200 per period.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/config/asset_classes.h"
#include "addon/depreciation/depreciation_fixture.h"
#include "addon/documents/recording_document_services.h"
#include "addon/documents/retirement.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "host/ui/application.h"

namespace retirement_test {

using document_test::RecordingServices;

// One journal-entry line: account (or partner), "D" or "C", amount with two decimals.
struct EntryLine {
  std::string account;
  std::string side;
  std::string amount;
  bool operator==(const EntryLine& other) const {
    return account == other.account && side == other.side && amount == other.amount;
  }
};

inline std::ostream& operator<<(std::ostream& out, const EntryLine& line) {
  return out << line.account << " " << line.side << " " << line.amount;
}

inline std::string Money(const CNQCurrency& amount) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", amount.ToDouble());
  return text;
}

class RetirementTest : public depreciation_test::DepreciationCompanyTest {
 public:
  using DepreciationCompanyTest::Exec;
  using DepreciationCompanyTest::StoreItem;
  using DepreciationCompanyTest::Text;

  void SetUp() override {
    DepreciationCompanyTest::SetUp();
    application_ = QELtvuiCOM::IApplication::Create();
    AddFiscalYear();
    AddDeprType("LIN", "PR", 0);
    AddAccountDetermination();
    AddClass("AC1", 1, "LIN");
    asset_ = NewAsset("AC1", "Lathe");
    SetArea(false, 1);
  }

  // A fresh company for the next case of a table.
  void Renew() {
    TearDown();
    services_ = std::make_shared<RecordingServices>();
    SetUp();
  }

  // An open calendar fiscal year of the add-on (2024 unless given).
  void AddFiscalYear(int number = 2024) {
    CKXFiscalYears years(company_);
    CKXFiscalYearsCntr year;
    year.SetFisYear(std::to_string(number));
    year.SetDateFrom(CNQDateTime(number, 1, 1));
    year.SetDateTo(CNQDateTime(number, 12, 31));
    year.SetOpen(true);
    years.SetData(year);
    ASSERT_EQ(years.Add(false), S_OK) << Log();
  }

  // A linear type with the retirement period control and the reversal percentage.
  void AddDeprType(const std::string& id, const std::string& perRet, int perDpRev, int method = 1) {
    Exec(
        "INSERT INTO \"@KX_CDPT\" (Code, Name, U_DprTypID, U_DefName, U_DpMethID, U_DeprTo, "
        "U_PerRet, U_PerDpRev, U_AcqPRTyp, U_SubPRTyp, U_RtPRTyp, "
        "U_maDecBa, U_DprRtMon) VALUES ('" +
        id + "', '" + id + "', '" + id + "', 'Linear', " + std::to_string(method) + ", 0, '" +
        perRet + "', " + std::to_string(perDpRev) + ", 'EDB', 'EDB', 'EDB', 'N', 'N')");
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  // Net-method accounts apart from the gross ones, so that every line names its role.
  void AddAccountDetermination() {
    Exec(
        "INSERT INTO \"@KX_CDTN\" (Code, Name, U_AcctDetn, U_Desc, U_AcBalanc, U_AcClrAcq, "
        "U_AcOrd, U_AcOrdAcc, U_AcUnp, U_AcUnpAcc, U_AcSaRevN, U_AcReExpN, U_AcReRevN, "
        "U_AcReNBVe, U_AcReNBVr, U_AcClrDsc, U_AcSp, U_AcSpAcc, U_AcRevRe) VALUES ('00000000', "
        "'00000000', '1004', 'Machines', '0210', '1360', '4830', '2183', '4840', '2184', '8837', "
        "'6895', '4855', '2310', '2315', '1590', '4850', '2185', '8820')");
  }

  // Areas 100 and 300 active with the type.
  void AddClass(const std::string& code, int assetType, const std::string& deprType) {
    CKXAssetClasses classes(company_, CKXLanguage("EN"), CKXCountry("DE"));
    CKXAssetClassesCntr assetClass;
    assetClass.SetItemCode(code);
    assetClass.SetItemName("Machines");
    assetClass.SetItmsGrpCod(101);
    assetClass.SetVatGroupPu("V2");
    assetClass.SetVatGourpSa("A2");
    assetClass.SetNumID(10);
    assetClass.SetTypID(assetType);
    assetClass.SetLVAFrom(0);
    assetClass.SetLVA(assetType == 2 ? 800 : 0);
    classes.SetData(assetClass);
    for (int area : {100, 200, 300}) {
      CKXAssetClassesCntrEvalParams row;
      row.SetItemCode(code);
      row.SetDprArID(area);
      row.SetActive(area != 200);
      row.SetAcctDetn(1004);
      row.SetDprTypID(deprType);
      row.SetUseLife(60);
      classes.SetEvalParams(row);
    }
    ASSERT_EQ(classes.Add(), S_OK) << Log();
  }

  // An active asset acquired on 1 January 2023 with its values and plan of 2024.
  std::string NewAsset(const std::string& itemCode, const std::string& desc) {
    const std::string number = config_test::AddAsset(company_, itemCode, desc, "2024");
    EXPECT_FALSE(number.empty()) << Log();
    CKXBoFixedAssets assets(company_, nullptr);
    EXPECT_EQ(assets.Goto(number), S_OK) << Log();
    CKXFixedAssetsCntr row;
    assets.GetData(row);
    row.SetAcqDate(CNQDateTime(2023, 1, 1));
    row.SetCapDate(CNQDateTime(2023, 1, 1));
    assets.SetData(row);
    EXPECT_EQ(assets.Update(), S_OK) << Log();
    Exec("DELETE FROM \"@KX_OAMD3\" WHERE U_AsstNum = '" + number + "'");
    StoreYearValues(number, "2024", 100, "12000", "2400", "0", "0");
    StoreYearValues(number, "2024", 300, "12000", "2400", "0", "0");
    Exec("UPDATE \"@KX_OAMD3\" SET U_Qty = 10 WHERE U_AsstNum = '" + number + "'");
    StorePlan(number, 100, depreciation_test::Day(2024, 1, 1), depreciation_test::Day(2024, 12, 31),
              "2400");
    StorePlan(number, 300, depreciation_test::Day(2024, 1, 1), depreciation_test::Day(2024, 12, 31),
              "1200");
    for (long period = 1; period <= 12; ++period) StorePeriod(number, 100, period, "200");
    return number;
  }

  // The G/L area's depreciation (direct or not) and retirement method (1 gross, 2 net).
  void SetArea(bool direct, int method) {
    Exec(std::string("UPDATE \"@KX_CDPA\" SET U_DirectDp = '") + (direct ? "Y" : "N") +
         "', U_RetMeth = " + std::to_string(method) + " WHERE U_DprArID = 100");
    Persistence::CDBRecordCache::ClearAllCaches();
  }

  std::unique_ptr<CKXRetirement> NewDocument() {
    auto document = std::make_unique<CKXRetirement>(application_, company_);
    document->SetServices(services_);
    return document;
  }

  // A document of the type dated 15 June 2024 (retired on 30 June) with the asset at the price
  // on line 1 (current) and an empty line 2.
  std::unique_ptr<CKXRetirement> Retirement(const std::string& type, const CNQCurrency& price,
                                            const std::string& asset = "") {
    auto document = NewDocument();
    document->SetDocType(type);
    EXPECT_EQ(document->SetDocumentDate(CNQDateTime(2024, 6, 15).GetOleDate()), S_OK) << Log();
    if (type == "BP" || type == "GC") document->CheckCardCode("C1000");
    CKXRetirement_Lines& lines = document->RetirementLines();
    EXPECT_EQ(lines.SetCode(asset.empty() ? asset_ : asset), S_OK) << Log();
    lines.SetPrice(price, true);
    // The form keeps an empty line for the next asset.
    EXPECT_EQ(lines.Add(), 1);
    lines.SelectLine(0);
    return document;
  }

  // Validates and posts; the journal entry's number.
  std::string Post(CKXRetirement& document) {
    EXPECT_EQ(document.Validate(), S_OK) << Log() << ErrorText();
    EXPECT_EQ(document.Add(), S_OK) << Log() << ErrorText();
    return document.GetGLDocNum();
  }

  std::string ErrorText() const {
    std::string text;
    for (const auto& [id, message] : services_->errors) text += message + "\n";
    return text;
  }

  std::vector<long> ErrorIds() const {
    std::vector<long> ids;
    for (const auto& [id, text] : services_->errors) ids.push_back(id);
    return ids;
  }

  // The lines of the journal entry in order; a partner line shows the partner.
  std::vector<EntryLine> Entry(const std::string& transId) {
    std::vector<EntryLine> lines;
    host::data::Statement statement(
        *company_,
        "SELECT CASE WHEN ShortName IS NOT NULL AND ShortName <> Account THEN ShortName ELSE "
        "Account END, Debit, Credit FROM JDT1 WHERE TransId = " +
            transId + " ORDER BY Line_ID");
    while (statement.Step()) {
      const double debit = statement.ColumnValue(1).ToDouble();
      const double credit = statement.ColumnValue(2).ToDouble();
      lines.push_back({statement.ColumnValue(0).ToString(), debit != 0 ? "D" : "C",
                       Money(CNQCurrency(debit != 0 ? debit : credit))});
    }
    return lines;
  }

  // Debit total equals credit total.
  void ExpectBalanced(const std::vector<EntryLine>& lines) {
    CNQCurrency debit;
    CNQCurrency credit;
    for (const EntryLine& line : lines) {
      (line.side == "D" ? debit : credit) += CNQCurrency(line.amount);
    }
    EXPECT_EQ(debit, credit);
  }

  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  std::shared_ptr<RecordingServices> services_ = std::make_shared<RecordingServices>();
  std::string asset_;
};

}  // namespace retirement_test
