/*
 * Posts vendor acquisitions of a fixed asset and checks what reaches the company database: journal
 * entry, document header, lines, items per depreciation area, the asset's master record and the
 * number range. SetUp builds the account determination, the fiscal year, a class and one asset in
 * it; Acquisition then fills a document for the tests to validate or add. The document talks to
 * the user and starts the recalculation through RecordingServices, which keeps what it was told
 * and returns results the test has set. The failure test relies on that to compare row counts
 * before and after an Add that must leave nothing behind.
 */
#include "addon/documents/acquisition.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/config/asset_classes.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "config_company_fixture.h"
#include "host/data/journal_entry.h"
#include "host/ui/application.h"

namespace {

const CKXLanguage kEnglish("EN");
const CKXCountry kGermany("DE");

// Records what the document shows and answers its questions.
class RecordingServices : public CKXDocumentServices {
 public:
  // Keeps the id with its text; the tests compare ids through ErrorIds, so a change of wording
  // does not break them.
  void StatusBarErrorText(const std::shared_ptr<QELtvuiCOM::IApplication>&, long id,
                          const std::string& text) override {
    errors.emplace_back(id, text);
  }
  void StatusBarSuccessText(const std::shared_ptr<QELtvuiCOM::IApplication>&, long id,
                            const std::string&) override {
    successes.push_back(id);
  }
  // The asset number is recorded before the preset result is returned, so a failing recalculation
  // is recorded as well.
  HRESULT UpdateDepr(CKXBoFixedAssets&, const std::string& asstNum,
                     const HmxUtilities::CboFisYear&) override {
    recalculated.push_back(asstNum);
    return depr_result;
  }
  // Replies with the preset answer, 1 unless a test changes it, so no test waits for a user.
  int AskQuestion(const std::shared_ptr<QELtvuiCOM::IApplication>&, const std::string& text, int,
                  const std::string&, const std::string&) override {
    questions.push_back(text);
    return answer;
  }

  std::vector<std::pair<long, std::string>> errors;
  std::vector<long> successes;
  std::vector<std::string> recalculated;
  std::vector<std::string> questions;
  // What UpdateDepr returns. The failure test sets it to E_UNEXPECTED and expects the same value
  // back from Add.
  HRESULT depr_result = S_OK;
  int answer = 1;
};

class AcquisitionTest : public config_test::ConfigCompanyTest {
 public:
  // The order matters: the class names account determination 1004, and the asset is created in
  // class AC1 for fiscal year 2024, so those rows are stored first. The base SetUp comes before
  // everything because the helpers work on company_.
  void SetUp() override {
    ConfigCompanyTest::SetUp();
    application_ = QELtvuiCOM::IApplication::Create();
    AddAccountDetermination();
    AddFiscalYear();
    AddClass("AC1", 1);
    asset_ = NewAsset("AC1", "Lathe");
  }

  // Code 1004 is the one AddClass puts in its evaluation rows. Its balance account 0210 is the
  // account that the posting test expects to be debited.
  void AddAccountDetermination() {
    Exec(
        "INSERT INTO \"@KX_CDTN\" (Code, Name, U_AcctDetn, U_Desc, U_AcBalanc, U_AcClrAcq, "
        "U_AcClrDsc) VALUES ('00000000', '00000000', '1004', 'Machines', '0210', '1590', "
        "'0480')");
  }

  // Covers the whole of 2024, so the document dates of 15 March and 2 April fall into an open
  // year. A failed ASSERT leaves only this helper, not SetUp, so later steps may then report
  // errors that follow from this one.
  void AddFiscalYear() {
    CKXFiscalYears years(company_);
    CKXFiscalYearsCntr year;
    year.SetFisYear("2024");
    year.SetDateFrom(CNQDateTime(2024, 1, 1));
    year.SetDateTo(CNQDateTime(2024, 12, 31));
    year.SetOpen(true);
    years.SetData(year);
    ASSERT_EQ(years.Add(false), S_OK) << Log();
  }

  // Areas 100 and 300 active (60 and 48 months), 200 not; purchase tax V2.
  void AddClass(const std::string& code, int assetType, const CNQCurrency& lvaFrom = 0,
                const CNQCurrency& lva = 0) {
    CKXAssetClasses classes(company_, kEnglish, kGermany);
    CKXAssetClassesCntr assetClass;
    assetClass.SetItemCode(code);
    assetClass.SetItemName("Machines");
    assetClass.SetItmsGrpCod(101);
    assetClass.SetVatGroupPu("V2");
    assetClass.SetVatGourpSa("A2");
    assetClass.SetNumID(10);
    assetClass.SetTypID(assetType);
    assetClass.SetLVAFrom(lvaFrom);
    assetClass.SetLVA(lva);
    classes.SetData(assetClass);
    // One evaluation row per depreciation area, handed over before Add so that the class is stored
    // together with them.
    for (int area : {100, 200, 300}) {
      CKXAssetClassesCntrEvalParams row;
      row.SetItemCode(code);
      row.SetDprArID(area);
      // Area 200 stays inactive on purpose: the posting test expects items for areas 100 and 300
      // and none for 200.
      row.SetActive(area != 200);
      row.SetAcctDetn(1004);
      row.SetDprTypID("LIN");
      row.SetUseLife(area == 300 ? 48 : 60);
      classes.SetEvalParams(row);
    }
    ASSERT_EQ(classes.Add(), S_OK) << Log();
  }

  // An active asset of the class with the rows of fiscal year 2024.
  std::string NewAsset(const std::string& itemCode, const std::string& desc) {
    CKXAssetClasses classes(company_, kEnglish, kGermany);
    CKXBoFixedAssets assets(company_, nullptr);
    CKXFixedAssetsCntr row;
    row.SetItemCode(itemCode);
    row.SetDesc(desc);
    row.SetStatusID(kxAssetActive);
    assets.SetData(row);
    // The class is applied after SetData, to the row just set, and before Add stores the asset.
    // EXPECT is used here because gtest's ASSERT macros need a function that returns void, and
    // this one returns the asset number.
    EXPECT_EQ(assets.ChangeAssetClass(itemCode, "2024", classes), S_OK) << Log();
    EXPECT_EQ(assets.Add(classes, true), S_OK) << Log();
    return assets.GetAsstNum();
  }

  // Documents of one test share the same recorder, so errors and recalculations of several
  // documents collect in one place.
  std::unique_ptr<CKXAcquisition> NewDocument() {
    auto document = std::make_unique<CKXAcquisition>(application_, company_);
    document->SetServices(services_);
    return document;
  }

  // A vendor acquisition of 15 March 2024 with one line per (asset, net amount).
  std::unique_ptr<CKXAcquisition> Acquisition(
      const std::vector<std::pair<std::string, CNQCurrency>>& lines) {
    auto document = NewDocument();
    EXPECT_EQ(document->SetDocumentDate(CNQDateTime(2024, 3, 15).GetOleDate()), S_OK) << Log();
    document->LoadVendor("V1000");
    CKXDocument_Lines& documentLines = *document->GetLines();
    // A line gets its asset code before its price and quantity, and Add ends it before the next
    // pair is filled in.
    for (const auto& [code, net] : lines) {
      EXPECT_EQ(documentLines.SetCode(code), S_OK) << Log();
      documentLines.SetPrice(net, true);
      documentLines.SetQuantity(1);
      documentLines.Add();
    }
    return document;
  }

  // Public, so that the arrange functions of the failure cases can run SQL through the
  // AcquisitionTest& they receive.
  void Run(const std::string& sql) { Exec(sql); }
  // The next free number of the range that documents draw from. After document 100000001 it reads
  // 100000002.
  std::string Range() {
    return Text("SELECT U_Next FROM \"@KX_CNUM\" WHERE U_Key = 2 AND U_ID = 1");
  }
  long long Count(const std::string& sql) { return std::stoll(Text(sql)); }
  // Adds up headers, lines, items and journal entries in one number. Comparing it before and after
  // a failed Add shows a row left behind in one of the four tables.
  long long StoredRows() {
    return Count(
        "SELECT (SELECT COUNT(*) FROM \"@KX_ODOC\") + (SELECT COUNT(*) FROM "
        "\"@KX_ODOC2\") + (SELECT COUNT(*) FROM \"@KX_ODOC3\") + (SELECT COUNT(*) FROM "
        "OJDT)");
  }
  std::vector<long> ErrorIds() const {
    std::vector<long> ids;
    for (const auto& [id, text] : services_->errors) ids.push_back(id);
    return ids;
  }

  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  // gtest builds a new fixture object for each test, so every test starts with an empty recorder
  // and the default answers.
  std::shared_ptr<RecordingServices> services_ = std::make_shared<RecordingServices>();
  std::string asset_;
};

TEST_F(AcquisitionTest, PostsOneJournalEntryAndStoresHeaderLinesAndItems) {
  auto document = Acquisition({{asset_, CNQCurrency(12000)}});
  document->SetRef("INV-7");
  ASSERT_EQ(document->Validate(), S_OK) << Log();
  // Taken just before Add, so the later check measures the one entry that Add brings and not what
  // the company already holds.
  const long long entriesBefore = Count("SELECT COUNT(*) FROM OJDT");
  ASSERT_EQ(document->Add(), S_OK) << Log();
  EXPECT_TRUE(services_->errors.empty());

  const std::string docNum = document->GetDocNum();
  EXPECT_EQ(docNum, "100000001");
  EXPECT_EQ(Range(), "100000002");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM OJDT"), entriesBefore + 1);
  const std::string transId = document->GetGLDocNum();
  ASSERT_FALSE(transId.empty());
  // In SQLite, joining with || gives NULL as soon as one part is NULL, so this comparison also
  // proves that none of the five columns is NULL.
  EXPECT_EQ(Text("SELECT Memo || '|' || Ref1 || '|' || Ref2 || '|' || U_KX_TCODE || '|' || "
                 "U_KX_REF FROM OJDT WHERE TransId = " +
                 transId),
            "FA/Acquisition-" + docNum + "|/HMXFA/|INV-7|ACQU|" + docNum);
  // Asset account debit, vendor credit with tax, the host's tax line (17 % before July).
  EXPECT_EQ(
      Text("SELECT group_concat(Account || ':' || ifnull(ShortName, '') || ':' || "
           "printf('%.2f:%.2f', Debit, Credit), ' ') FROM (SELECT * FROM JDT1 WHERE TransId = " +
           transId + " ORDER BY Line_ID)"),
      "1600:V1000:0.00:14040.00 0210::12000.00:0.00 1576::2040.00:0.00");

  // The header carries the type as the code ACQU and points to the journal entry through
  // U_GLDocNum.
  EXPECT_EQ(Text("SELECT U_DocNum || '|' || U_TrnsID || '|' || U_DocType || '|' || U_Code || "
                 "'|' || U_GLDocNum || '|' || U_FisYear FROM \"@KX_ODOC\""),
            docNum + "|ACQU|BP|V1000|" + transId + "|2024");
  // Net price and tax are stored apart: 17 % of 12000 is 2040, which with the net makes the 14040
  // credited to the vendor. U_DebitLC holds the net 12000, the same amount as the debit on the
  // asset account.
  EXPECT_EQ(Text("SELECT U_PosNum || '|' || U_TrnsID || '|' || U_Account || "
                 "printf('|%.2f|%.2f|%.2f|%g', U_Price, U_TaxAmt, U_DebitLC, U_Qty) FROM "
                 "\"@KX_ODOC2\""),
            "1|110|" + asset_ + "|12000.00|2040.00|12000.00|1");
  // The full amount goes to each active area rather than being split: 12000 for 100 and again
  // 12000 for 300. The inner ORDER BY fixes the order in which the rows are joined.
  EXPECT_EQ(Text("SELECT group_concat(U_DprArID || printf(':%.2f:', U_APC) || U_TrnsID, ' ') FROM "
                 "(SELECT * FROM \"@KX_ODOC3\" ORDER BY U_DprArID)"),
            "100:12000.00:110 300:12000.00:110");

  CKXBoFixedAssets assets(company_, nullptr);
  // The asset is read anew from the database, because Add has to write the document date and the
  // vendor into the master record.
  ASSERT_EQ(assets.Goto(asset_), S_OK);
  CKXFixedAssetsCntr master;
  assets.GetData(master);
  EXPECT_EQ(master.GetAcqDate(), CNQDateTime(2024, 3, 15));
  EXPECT_EQ(master.GetCapDate(), CNQDateTime(2024, 3, 15));
  EXPECT_EQ(master.GetVendCode(), "V1000");
  EXPECT_EQ(master.GetStatusID(), kxAssetActive);
  EXPECT_EQ(services_->recalculated, std::vector<std::string>{asset_});

  // The stored document loads again.
  auto loaded = NewDocument();
  ASSERT_EQ(loaded->GetByKey(docNum), S_OK) << Log();
  EXPECT_EQ(loaded->GetGLDocNum(), transId);
  EXPECT_EQ(loaded->GetVendorCode(), "V1000");
  loaded->GetLines()->SelectLine(0);
  EXPECT_EQ(loaded->GetLines()->GetCode(), asset_);
  EXPECT_EQ(loaded->GetLines()->GetPrice(), CNQCurrency(12000));
  // An unknown number gives 1, not a negative HRESULT. FAILED() would not catch it, so a caller
  // has to compare with S_OK.
  EXPECT_EQ(loaded->GetByKey("nope"), 1);
}

TEST_F(AcquisitionTest, SecondAcquisitionIsSubsequentAndKeepsTheAcquisitionDate) {
  ASSERT_EQ(Acquisition({{asset_, CNQCurrency(1000)}})->Add(), S_OK) << Log();
  auto later = NewDocument();
  ASSERT_EQ(later->SetDocumentDate(CNQDateTime(2024, 4, 2).GetOleDate()), S_OK);
  later->LoadVendor("V2000");
  // Neither SetQuantity nor Add is called for this line, yet the document validates and posts with
  // it.
  later->GetLines()->SetCode(asset_);
  later->GetLines()->SetPrice(CNQCurrency(500), true);
  ASSERT_EQ(later->Validate(), S_OK) << Log();
  ASSERT_EQ(later->Add(), S_OK) << Log();
  // The first acquisition of an asset is stored with transaction type 110, a further one with 115.
  EXPECT_EQ(
      Text("SELECT U_TrnsID FROM \"@KX_ODOC2\" WHERE U_DocNum = '" + later->GetDocNum() + "'"),
      "115");
  CKXBoFixedAssets assets(company_, nullptr);
  ASSERT_EQ(assets.Goto(asset_), S_OK);
  CKXFixedAssetsCntr master;
  assets.GetData(master);
  // Date and vendor stay those of the first document, 15 March and V1000, although the second is
  // dated 2 April and comes from V2000.
  EXPECT_EQ(master.GetAcqDate(), CNQDateTime(2024, 3, 15));
  EXPECT_EQ(master.GetVendCode(), "V1000");
}

TEST_F(AcquisitionTest, FailuresRollEverythingBack) {
  // One way to make Add fail: arrange sets up the fault, message is the error id expected in the
  // status bar, and result is what Add must return.
  struct Case {
    const char* name;
    std::function<void(AcquisitionTest&)> arrange;
    long message;
    HRESULT result;
  };
  const std::vector<Case> cases = {
      {"journal entry refused",
       [](AcquisitionTest&) { QELtvbsCOM::FailNextJournalEntryAddForTesting(); }, 21141,
       E_INVALIDARG},
      {"no number left",
       [](AcquisitionTest& test) {
         // Moves the next number one past the last, so the range is used up.
         test.Run("UPDATE \"@KX_CNUM\" SET U_Next = U_Last + 1 WHERE U_Key = 2 AND U_ID = 1");
       },
       21131, E_FAIL},
      {"recalculation fails",
       [](AcquisitionTest& test) { test.services_->depr_result = E_UNEXPECTED; }, 21151,
       E_UNEXPECTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder lives through all cases of the loop, so errors and the preset result of an
    // earlier case are cleared first. This keeps the cases independent of their order.
    services_->errors.clear();
    services_->depr_result = S_OK;
    auto document = Acquisition({{asset_, CNQCurrency(12000)}});
    const long long before = StoredRows();
    // Read before the fault is arranged, because one case overwrites U_Next. The saved value is
    // written back at the end of the pass.
    const std::string range = Range();
    c.arrange(*this);
    EXPECT_EQ(document->Add(), c.result) << Log();
    // ASSERT rather than EXPECT, since the next line reads element 0 and must not run on an empty
    // list.
    ASSERT_EQ(ErrorIds().size(), 1u);
    EXPECT_EQ(ErrorIds()[0], c.message);
    EXPECT_EQ(StoredRows(), before);
    CKXBoFixedAssets assets(company_, nullptr);
    ASSERT_EQ(assets.Goto(asset_), S_OK);
    // The asset must still count as never posted; otherwise the acquisition of the next case would
    // no longer be its first.
    EXPECT_FALSE(assets.hasPostings());
    // Gives the next case a usable range again, whether or not this one changed it.
    Exec("UPDATE \"@KX_CNUM\" SET U_Next = " + range + " WHERE U_Key = 2 AND U_ID = 1");
  }
}

TEST_F(AcquisitionTest, TransferModePostsNoJournalEntry) {
  Exec("UPDATE \"@KX_SMOD\" SET U_SysMode = 2");
  auto document = Acquisition({{asset_, CNQCurrency(12000)}});
  ASSERT_EQ(document->Add(), S_OK) << Log();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM OJDT"), 0);
  EXPECT_EQ(Text("SELECT U_GLDocNum FROM \"@KX_ODOC\""), "");
  // The price is still stored while the debit in local currency is zero. SQLite returns the
  // condition itself as 1 when both parts hold.
  EXPECT_EQ(Text("SELECT U_DebitLC = 0 AND U_Price = 12000 FROM \"@KX_ODOC2\""), "1");
  EXPECT_EQ(Text("SELECT MAX(U_APC) FROM \"@KX_ODOC3\""), "0");
}

}  // namespace
