/*
 * Runs acquisitions and credit memos from entry through validation, posting and cancellation
 * against a company database, and reads the outcome back by SQL. The fixtures build on each other:
 * a company with one asset, then one whose asset already has a cost, then a Canadian variant and
 * one with the depreciation engine. Documents talk to a recording service object that keeps their
 * messages, questions and recalculations and can be told to fail. Tests share that object among
 * their documents, so they clear its lists before looking at the next step. Two-user cases open a
 * second connection to the same database and interleave the writes.
 */
#include "addon/documents/acquisition.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "addon/assets/fixed_assets_bo.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/base/transaction_frame.h"
#include "addon/config/asset_classes.h"
#include "addon/config/config_company_fixture.h"
#include "addon/config/depr_types.h"
#include "addon/depreciation/asset_values.h"
#include "addon/documents/credit_memo.h"
#include "addon/documents/manual_depreciation.h"
#include "addon/documents/recording_document_services.h"
#include "addon/hostdata/addon_fiscal_years.h"
#include "addon/documents/engine_document_services.h"
#include "host/data/journal_entry.h"
#include "host/data/recordset.h"
#include "host/ui/application.h"

namespace {

using document_test::RecordingServices;

const CKXLanguage kEnglish("EN");
const CKXCountry kGermany("DE");

// Sets up the company, one asset class and one asset, and gives builders for documents and raw
// rows. The members are public because the case tables hold lambdas that reach the test through an
// AcquisitionTest reference, which protected access would not allow from a derived test class.
class AcquisitionTest : public config_test::ConfigCompanyTest {
 public:
  // The order matters: the class refers to determination 1004 and to type LIN, and the asset
  // refers to the class and the year 2024, so each step needs the rows of those before it. The
  // determination and the tax codes come from virtual methods, which lets a derived fixture change
  // the country and keep this sequence.
  void SetUp() override {
    ConfigCompanyTest::SetUp();
    application_ = QELtvuiCOM::IApplication::Create();
    AddAccountDetermination();
    AddFiscalYear();
    // The classes' straight-line type (acquisition period control PR with the day-exact
    // pro-rata type).
    Run("INSERT INTO \"@KX_CDPT\" (Code, Name, U_DprTypID, U_DpMethID, U_DeprTo, U_PerAcq1, "
        "U_AcqPRTyp, U_maDecBa) VALUES ('LIN', 'LIN', 'LIN', 1, 0, 'PR', 'EDB', 'N')");
    AddClass("AC1", 1);
    asset_ = NewAsset("AC1", "Lathe");
  }

  // The class's accounts of the German chart.
  virtual void AddAccountDetermination() {
    // The number 1004 is the one AddClass writes into the area rows; a fixture that overrides this
    // method has to keep it.
    Exec(
        "INSERT INTO \"@KX_CDTN\" (Code, Name, U_AcctDetn, U_Desc, U_AcBalanc, U_AcClrAcq, "
        "U_AcClrDsc) VALUES ('00000000', '00000000', '1004', 'Machines', '0210', '1590', "
        "'0480')");
  }

  void AddFiscalYear() {
    CKXFiscalYears years(company_);
    CKXFiscalYearsCntr year;
    year.SetFisYear("2024");
    year.SetDateFrom(CNQDateTime(2024, 1, 1));
    year.SetDateTo(CNQDateTime(2024, 12, 31));
    year.SetOpen(true);
    // SetData makes the filled row the current one, and Add then stores it. The closed-year case
    // later reuses this row by switching its open flag.
    years.SetData(year);
    ASSERT_EQ(years.Add(false), S_OK) << Log();
  }

  // The tax codes of the classes' purchases and sales.
  virtual std::string PurchaseTaxCode() const { return "V2"; }
  virtual std::string SalesTaxCode() const { return "A2"; }

  // Areas 100 and 300 active (60 and 48 months), 200 not.
  void AddClass(const std::string& code, int assetType, const CNQCurrency& lvaFrom = 0,
                const CNQCurrency& lva = 0) {
    CKXAssetClasses classes(company_, kEnglish, kGermany);
    CKXAssetClassesCntr assetClass;
    assetClass.SetItemCode(code);
    assetClass.SetItemName("Machines");
    assetClass.SetItmsGrpCod(101);
    assetClass.SetVatGroupPu(PurchaseTaxCode());
    assetClass.SetVatGourpSa(SalesTaxCode());
    assetClass.SetNumID(10);
    assetClass.SetTypID(assetType);
    assetClass.SetLVAFrom(lvaFrom);
    assetClass.SetLVA(lva);
    classes.SetData(assetClass);
    // The evaluation rows are attached before the class is added, so one Add stores the class
    // together with its three areas. Two of them being active is why a document line later yields
    // two line items.
    for (int area : {100, 200, 300}) {
      CKXAssetClassesCntrEvalParams row;
      row.SetItemCode(code);
      row.SetDprArID(area);
      row.SetActive(area != 200);
      row.SetAcctDetn(1004);
      row.SetDprTypID("LIN");
      // The two lives give different plans for one cost: 12,000.00 is 200.00 a month over 60
      // months and 250.00 over 48.
      row.SetUseLife(area == 300 ? 48 : 60);
      classes.SetEvalParams(row);
    }
    ASSERT_EQ(classes.Add(), S_OK) << Log();
  }

  // An active asset of the class with the rows of fiscal year 2024.
  std::string NewAsset(const std::string& itemCode, const std::string& desc) {
    const std::string number = config_test::AddAsset(company_, itemCode, desc, "2024");
    // EXPECT stands here because the method returns a value, and a fatal ASSERT can be used in
    // void functions only. On failure the caller goes on with an empty number.
    EXPECT_FALSE(number.empty()) << Log();
    return number;
  }

  // Without a company the document uses the fixture's connection; the two-user tests pass a second
  // one. Either way it reports to the same recorder, so messages of both users land in one list.
  std::unique_ptr<CKXAcquisition> NewDocument(
      std::shared_ptr<QELtvbsCOM::ICompany> company = nullptr) {
    auto document = std::make_unique<CKXAcquisition>(application_, company ? company : company_);
    document->SetServices(services_);
    return document;
  }

  // A vendor acquisition of 15 March 2024 with one line per (asset, net amount).
  std::unique_ptr<CKXAcquisition> Acquisition(
      const std::vector<std::pair<std::string, CNQCurrency>>& lines,
      std::shared_ptr<QELtvbsCOM::ICompany> company = nullptr) {
    auto document = NewDocument(std::move(company));
    EXPECT_EQ(document->SetDocumentDate(CNQDateTime(2024, 3, 15).GetOleDate()), S_OK) << Log();
    document->LoadVendor("V1000");
    CKXDocument_Lines& documentLines = *document->GetLines();
    for (const auto& [code, net] : lines) {
      EXPECT_EQ(documentLines.SetCode(code), S_OK) << Log();
      documentLines.SetPrice(net, true);
      documentLines.SetQuantity(1);
      // Add appends an empty line and makes it the current one. After this builder the current
      // line is therefore the blank one behind the last entry, and a test that wants to change an
      // entered line has to call SelectLine first.
      documentLines.Add();
    }
    return document;
  }

  void Run(const std::string& sql) { Exec(sql); }
  // A stored line item of the asset (document D9).
  void AddLineItem(const CNQDateTime& date, long transType, long posNum = 1,
                   const CNQCurrency& ordinary = 0) {
    // The row is written without a header, a document line or a journal entry, so a test can place
    // a later posting that no document has checked. It belongs to whatever asset_ names at the
    // time, and to area 100 alone. A test that stores more than one passes a different position
    // for each.
    CKXTransactionLineItemPCol items(company_, "D9", 0, false);
    CKXTransactionLineItemCntr item;
    item.SetDocNum("D9");
    item.SetPosNum(posNum);
    item.SetDprArID(100);
    item.SetAccount(asset_);
    item.SetFisYear("2024");
    item.SetTrnsID(transType);
    item.SetPostDate(date);
    item.SetOrDp(ordinary);
    items.Add(item);
  }
  // The next free document number of the range. Tests compare it before and after a refused
  // document to see whether a number was drawn.
  std::string Range() {
    return Text("SELECT U_Next FROM \"@KX_CNUM\" WHERE U_Key = 2 AND U_ID = 1");
  }
  // The statement has to yield one number as text, since stoll throws when there is nothing to
  // convert.
  long long Count(const std::string& sql) { return std::stoll(Text(sql)); }
  // Adds up headers, lines, line items and journal entries, so one comparison before and after
  // shows whether a failed write left a row in one of these four tables.
  long long StoredRows() {
    return Count(
        "SELECT (SELECT COUNT(*) FROM \"@KX_ODOC\") + (SELECT COUNT(*) FROM "
        "\"@KX_ODOC2\") + (SELECT COUNT(*) FROM \"@KX_ODOC3\") + (SELECT COUNT(*) FROM "
        "OJDT)");
  }
  // The message numbers in the order they were shown. Comparing the whole vector also proves that
  // no further message came along.
  std::vector<long> ErrorIds() const {
    std::vector<long> ids;
    for (const auto& [id, text] : services_->errors) ids.push_back(id);
    return ids;
  }

  std::shared_ptr<QELtvuiCOM::IApplication> application_;
  // Created with the fixture, before SetUp runs, and shared by the documents of a test. Its lists
  // grow until a test clears them, and a result set on it stays in force for later documents.
  std::shared_ptr<RecordingServices> services_ = std::make_shared<RecordingServices>();
  // The asset that the builders and AddLineItem use. Some tests replace it inside a loop so that
  // each case starts with an asset that has no postings from the case before.
  std::string asset_;
};

// Follows one acquisition through every table it writes. With 12,000.00 net and 17 % tax, the tax
// line is 2,040.00 and the vendor is credited with 14,040.00, so debit and credit of the entry
// agree.
TEST_F(AcquisitionTest, PostsOneJournalEntryAndStoresHeaderLinesAndItems) {
  auto document = Acquisition({{asset_, CNQCurrency(12000)}});
  document->SetRef("INV-7");
  ASSERT_EQ(document->Validate(), S_OK) << Log();
  // Taken as a starting value so that the check below reads as one entry more, whatever the table
  // held.
  const long long entriesBefore = Count("SELECT COUNT(*) FROM OJDT");
  ASSERT_EQ(document->Add(), S_OK) << Log();
  EXPECT_TRUE(services_->errors.empty());

  const std::string docNum = document->GetDocNum();
  EXPECT_EQ(docNum, "100000001");
  // The range has moved one past the number given to this document.
  EXPECT_EQ(Range(), "100000002");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM OJDT"), entriesBefore + 1);
  const std::string transId = document->GetGLDocNum();
  ASSERT_FALSE(transId.empty());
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

  // The header and the journal entry point at each other: the header holds the TransId, and the
  // entry holds the document number in U_KX_REF.
  EXPECT_EQ(Text("SELECT U_DocNum || '|' || U_TrnsID || '|' || U_DocType || '|' || U_Code || "
                 "'|' || U_GLDocNum || '|' || U_FisYear FROM \"@KX_ODOC\""),
            docNum + "|ACQU|BP|V1000|" + transId + "|2024");
  EXPECT_EQ(Text("SELECT U_PosNum || '|' || U_TrnsID || '|' || U_Account || "
                 "printf('|%.2f|%.2f|%.2f|%g', U_Price, U_TaxAmt, U_DebitLC, U_Qty) FROM "
                 "\"@KX_ODOC2\""),
            "1|110|" + asset_ + "|12000.00|2040.00|12000.00|1");
  // One item for each active area, 100 and 300, both with the full net amount; the inactive area
  // 200 gets none.
  EXPECT_EQ(Text("SELECT group_concat(U_DprArID || printf(':%.2f:', U_APC) || U_TrnsID, ' ') FROM "
                 "(SELECT * FROM \"@KX_ODOC3\" ORDER BY U_DprArID)"),
            "100:12000.00:110 300:12000.00:110");

  // The first acquisition also writes the asset's master record: both dates take the document
  // date, and the vendor is remembered.
  CKXBoFixedAssets assets(company_, nullptr);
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
  // An unknown number gives 1, which the FAILED macro counts as success, so a caller has to
  // compare with S_OK.
  EXPECT_EQ(loaded->GetByKey("nope"), 1);
}

// A posted acquisition turns the next one into type 115 instead of 110. The second document
// carries another date and another vendor on purpose: the asset must still show 15 March and V1000
// from the first.
TEST_F(AcquisitionTest, SecondAcquisitionIsSubsequentAndKeepsTheAcquisitionDate) {
  ASSERT_EQ(Acquisition({{asset_, CNQCurrency(1000)}})->Add(), S_OK) << Log();
  auto later = NewDocument();
  ASSERT_EQ(later->SetDocumentDate(CNQDateTime(2024, 4, 2).GetOleDate()), S_OK);
  later->LoadVendor("V2000");
  later->GetLines()->SetCode(asset_);
  later->GetLines()->SetPrice(CNQCurrency(500), true);
  ASSERT_EQ(later->Validate(), S_OK) << Log();
  ASSERT_EQ(later->Add(), S_OK) << Log();
  EXPECT_EQ(
      Text("SELECT U_TrnsID FROM \"@KX_ODOC2\" WHERE U_DocNum = '" + later->GetDocNum() + "'"),
      "115");
  CKXBoFixedAssets assets(company_, nullptr);
  ASSERT_EQ(assets.Goto(asset_), S_OK);
  CKXFixedAssetsCntr master;
  assets.GetData(master);
  EXPECT_EQ(master.GetAcqDate(), CNQDateTime(2024, 3, 15));
  EXPECT_EQ(master.GetVendCode(), "V1000");
}

// Each case makes another step of Add fail and expects one message, the given result code, and a
// database that looks as if the document had not been posted.
TEST_F(AcquisitionTest, FailuresRollEverythingBack) {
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
         // Puts the next number past the last one of the range, so that no number can be drawn.
         test.Run("UPDATE \"@KX_CNUM\" SET U_Next = U_Last + 1 WHERE U_Key = 2 AND U_ID = 1");
       },
       21131, E_FAIL},
      {"recalculation fails",
       [](AcquisitionTest& test) { test.services_->depr_result = E_UNEXPECTED; }, 21151,
       E_UNEXPECTED},
      // A thrown error is a failure even when it carries no failure code.
      {"recalculation throws without a failure code",
       [](AcquisitionTest& test) {
         // The exception carries S_OK. Handing that code on would report success, so the document
         // has to turn it into E_FAIL.
         test.services_->on_recalculate = [] { throw _com_error(S_OK); };
       },
       21151, E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A case leaves its failing result or its hook in the shared recorder; without this reset the
    // next case would fail for the reason of the one before.
    services_->errors.clear();
    services_->depr_result = S_OK;
    services_->on_recalculate = nullptr;
    auto document = Acquisition({{asset_, CNQCurrency(12000)}});
    const long long before = StoredRows();
    const std::string range = Range();
    // The failure is arranged after the document is built and the counts are taken. The range case
    // changes U_Next, and the value read above is needed to undo it.
    c.arrange(*this);
    EXPECT_EQ(document->Add(), c.result) << Log();
    ASSERT_EQ(ErrorIds().size(), 1u);
    EXPECT_EQ(ErrorIds()[0], c.message);
    EXPECT_EQ(StoredRows(), before);
    CKXBoFixedAssets assets(company_, nullptr);
    ASSERT_EQ(assets.Goto(asset_), S_OK);
    // The master record was to be written in the same transaction, so an asset still without
    // postings shows that this update went back too.
    EXPECT_FALSE(assets.hasPostings());
    // Puts the range back where the case found it, since the case without a number left had moved
    // it.
    Exec("UPDATE \"@KX_CNUM\" SET U_Next = " + range + " WHERE U_Key = 2 AND U_ID = 1");
  }
}

// The database ends the transaction before the commit (as after an error): the commit fails,
// the posting message names the document and nothing stays, also without a journal entry.
TEST_F(AcquisitionTest, FailedCommitShowsThePostingMessage) {
  // In this mode an acquisition writes no journal entry, so the case covers a failed commit of the
  // document's own rows alone.
  Exec("UPDATE \"@KX_SMOD\" SET U_SysMode = 2");
  // The hook runs during the recalculation, inside the document's transaction. Ending the
  // transaction there leaves the later commit with nothing to commit, and that has to come back as
  // a failure.
  services_->on_recalculate = [this] {
    company_->EndTransaction(QELtvbsCOM::TransactionEnd::RollBack);
  };
  auto document = Acquisition({{asset_, CNQCurrency(12000)}});
  const long long before = StoredRows();
  EXPECT_TRUE(FAILED(document->Add())) << Log();
  ASSERT_EQ(ErrorIds(), std::vector<long>{21151});
  EXPECT_EQ(services_->errors[0].second,
            "Error while posting asset document: '" + document->GetDocNum() + "'");
  EXPECT_EQ(StoredRows(), before);
}

// The log says COMMIT only once the database committed: a COMMIT it refuses leaves nothing
// stored and no such line.
TEST_F(AcquisitionTest, TheLogSaysCommitOnlyOnceTheDatabaseCommitted) {
  const std::string committed = "Asset Acquisition transaction finished - COMMIT.";
  // A commit hook that returns a value other than zero makes SQLite turn the COMMIT into a
  // rollback. The failure thus comes at the last possible moment, after the document's own steps
  // have succeeded.
  sqlite3_commit_hook(company_->Connection(), [](void*) { return 1; }, nullptr);
  auto refused = Acquisition({{asset_, CNQCurrency(12000)}});
  const long long before = StoredRows();
  EXPECT_TRUE(FAILED(refused->Add())) << Log();
  // Removed before the second document, whose commit the hook would refuse as well.
  sqlite3_commit_hook(company_->Connection(), nullptr, nullptr);
  EXPECT_EQ(StoredRows(), before);
  // The log keeps what earlier documents wrote, so the absence of the line has to be checked
  // before the second document adds it.
  EXPECT_EQ(Log().find(committed), std::string::npos) << Log();
  auto posted = Acquisition({{asset_, CNQCurrency(12000)}});
  ASSERT_EQ(posted->Add(), S_OK) << Log();
  EXPECT_NE(Log().find(committed), std::string::npos) << Log();
}

// Without a journal entry the acquisition's line keeps its price of 12,000.00, but its debit and
// the items' acquisition cost are zero. The credit memo differs here: its test for the same mode
// finds the negated credit in the items.
TEST_F(AcquisitionTest, TransferModePostsNoJournalEntry) {
  Exec("UPDATE \"@KX_SMOD\" SET U_SysMode = 2");
  auto document = Acquisition({{asset_, CNQCurrency(12000)}});
  ASSERT_EQ(document->Add(), S_OK) << Log();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM OJDT"), 0);
  EXPECT_EQ(Text("SELECT U_GLDocNum FROM \"@KX_ODOC\""), "");
  EXPECT_EQ(Text("SELECT U_DebitLC = 0 AND U_Price = 12000 FROM \"@KX_ODOC2\""), "1");
  EXPECT_EQ(Text("SELECT MAX(U_APC) FROM \"@KX_ODOC3\""), "0");
}

// The checks in their order: each case breaks one thing of a valid document.
TEST_F(AcquisitionTest, ValidationMessagesInOrder) {
  using Edit = std::function<void(AcquisitionTest&, CKXAcquisition&)>;
  // The edit is applied to a document that would pass; the message is the one expected, with 0 for
  // a document that still passes.
  struct Case {
    const char* name;
    Edit edit;
    long message;
  };
  // Goes to the first line before it is edited, since the builder leaves the blank line behind it
  // current.
  const auto lines = [](CKXAcquisition& d) -> CKXDocument_Lines& {
    d.GetLines()->SelectLine(0);
    return *d.GetLines();
  };
  // Fills that blank second line with a G/L account, so the document holds one asset line and one
  // account line.
  const auto glLine = [lines](CKXAcquisition& d, const std::string& account) {
    CKXDocument_Lines& l = lines(d);
    l.SelectLine(1);
    l.SetItemType("GL");
    l.SetCode(account);
    l.SetPrice(CNQCurrency(10), true);
  };
  const std::vector<Case> cases = {
      {"valid", [](AcquisitionTest&, CKXAcquisition&) {}, 0},
      {"no date", [](AcquisitionTest&, CKXAcquisition& d) { d.ClearDocumentDate(); }, 18552},
      {"no fiscal year", [](AcquisitionTest&, CKXAcquisition& d) { d.SetFisYear(""); }, 18566},
      {"closed year",
       [](AcquisitionTest& t, CKXAcquisition&) { t.Run("UPDATE \"@KX_OFPR\" SET U_Open = 'N'"); },
       21118},
      {"no vendor", [](AcquisitionTest&, CKXAcquisition& d) { d.SetDocType("1"); }, 18553},
      {"no exchange rate",
       [lines](AcquisitionTest&, CKXAcquisition& d) { lines(d).SetCurrency("XYZ"); }, 21162},
      {"no line",
       [](AcquisitionTest&, CKXAcquisition& d) {
         // Leaves one line that is present but blank, which counts as no line.
         d.GetLines()->RemoveAllLines();
         d.GetLines()->Add();
       },
       18556},
      {"vendor gone",
       [](AcquisitionTest& t, CKXAcquisition&) {
         // The vendor is deleted after the document has loaded it, so the check has to look at the
         // stored partners and not at the values in the document.
         t.Run("DELETE FROM OCRD WHERE CardCode = 'V1000'");
       },
       21105},
      {"asset missing",
       [lines](AcquisitionTest&, CKXAcquisition& d) { lines(d).GetCurrentLine()->SetCode("X9"); },
       21101},
      {"asset account missing",
       [lines](AcquisitionTest&, CKXAcquisition& d) {
         lines(d).GetCurrentLine()->SetAccount("9999");
       },
       21103},
      {"asset inactive",
       [](AcquisitionTest& t, CKXAcquisition&) { t.Run("UPDATE \"@KX_OAMD\" SET U_StatusID = 4"); },
       21104},
      {"document before the acquisition date",
       [](AcquisitionTest& t, CKXAcquisition&) {
         // Moves the asset's acquisition date to 1 April, after the document's 15 March.
         t.Run("UPDATE \"@KX_OAMD\" SET U_AcqDate = '20240401'");
       },
       21115},
      {"later acquisition",
       [](AcquisitionTest& t, CKXAcquisition&) { t.AddLineItem(CNQDateTime(2024, 5, 1), 110); },
       21116},
      {"tax account missing",
       [lines](AcquisitionTest&, CKXAcquisition& d) {
         // The account is changed in the line's tax entries while the tax code stays valid, so the
         // account check is the one that fails.
         for (auto& [number, taxLine] : lines(d).GetCurrentLine()->GetTaxLines()) {
           taxLine.TaxAccount = "9999";
         }
       },
       21106},
      {"later change of useful life passes",
       [](AcquisitionTest& t, CKXAcquisition&) { t.AddLineItem(CNQDateTime(2024, 5, 1), 520); }, 0},
      {"G/L account missing", [glLine](AcquisitionTest&, CKXAcquisition& d) { glLine(d, "9999"); },
       21102},
      {"G/L line with quantity",
       [glLine](AcquisitionTest&, CKXAcquisition& d) {
         // The account itself exists here; the quantity is what the document refuses on a G/L
         // line.
         glLine(d, "4830");
         d.GetLines()->SetQuantity(1);
       },
       18569},
      {"clearing document with G/L line",
       [glLine](AcquisitionTest&, CKXAcquisition& d) {
         d.SetDocType("2");
         glLine(d, "4830");
       },
       21107},
      {"cash discount without clearing account",
       [](AcquisitionTest& t, CKXAcquisition& d) {
         // The line took its accounts when the asset was entered. The code is therefore cleared
         // and entered again after the discount clearing account has been emptied, and a discount
         // of 2 makes that account necessary.
         t.Run("UPDATE \"@KX_CDTN\" SET U_AcClrDsc = ''");
         d.GetLines()->SelectLine(0);
         d.AcquisitionLines().SetCode("");
         d.AcquisitionLines().SetCode(t.asset_);
         d.AcquisitionLines().SetPrice(CNQCurrency(100), true);
         d.AcquisitionLines().GetCashDiscount() = CNQCurrency(2);
       },
       21107},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services_->errors.clear();
    // Puts back what an earlier case may have changed: the year open, the asset active and without
    // acquisition date, the discount account, no line items, and the vendor. INSERT OR IGNORE
    // leaves a vendor that is still there as it is.
    Run("UPDATE \"@KX_OFPR\" SET U_Open = 'Y'");
    Run("UPDATE \"@KX_OAMD\" SET U_StatusID = 3, U_AcqDate = NULL");
    Run("UPDATE \"@KX_CDTN\" SET U_AcClrDsc = '0480'");
    Run("DELETE FROM \"@KX_ODOC3\"");
    Run("INSERT OR IGNORE INTO OCRD (CardCode, CardName, CardType) VALUES ('V1000', 'V', 'S')");
    auto document = Acquisition({{asset_, CNQCurrency(1000)}});
    c.edit(*this, *document);
    const HRESULT result = document->Validate();
    if (c.message == 0) {
      EXPECT_EQ(result, S_OK) << Log();
      EXPECT_TRUE(services_->errors.empty());
      continue;
    }
    EXPECT_NE(result, S_OK);
    // A single message means that the checks stop at the first one that fails, so the expected
    // number also fixes their order.
    ASSERT_EQ(ErrorIds().size(), 1u) << Log();
    EXPECT_EQ(ErrorIds()[0], c.message) << services_->errors[0].second;
  }
}

// Answer 1 accepts and sets the line's quantity to 1; answer 2 refuses with message 18570 and
// leaves the quantity at zero. In both rounds the question comes exactly once.
TEST_F(AcquisitionTest, ZeroPriceAndQuantityAsksOnce) {
  for (int answer : {1, 2}) {
    SCOPED_TRACE(answer);
    services_->errors.clear();
    services_->questions.clear();
    services_->answer = answer;
    auto document = Acquisition({{asset_, CNQCurrency(0)}});
    document->GetLines()->SelectLine(0);
    document->GetLines()->SetQuantity(0);
    const HRESULT result = document->Validate();
    ASSERT_EQ(services_->questions.size(), 1u);
    EXPECT_EQ(services_->questions[0], "Both quantity and price are zero at document line 1.");
    // The line is selected again so that the checks below do not depend on which line Validate
    // left current.
    document->GetLines()->SelectLine(0);
    if (answer == 1) {
      EXPECT_EQ(result, S_OK) << Log();
      EXPECT_EQ(document->GetLines()->GetQuantity(), CNQCurrency(1));
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(ErrorIds(), std::vector<long>{18570});
      EXPECT_TRUE(document->GetLines()->GetQuantity().IsZero());
    }
  }
}

// The limits are 100 and 800, both included. An amount of 900 for 2 pieces is 450 each and passes;
// 800.01 for one piece is over, 99.99 is under, and the two have different messages. With quantity
// 0 there is nothing to divide by: the amount counts whole, so 900 is refused and 700 passes.
TEST_F(AcquisitionTest, LowValueLimitsJudgeTheNetAmountPerUnit) {
  AddClass("LVA", 2, CNQCurrency(100), CNQCurrency(800));
  const std::string lowValue = NewAsset("LVA", "Drill");
  struct Case {
    const char* net;
    int quantity;
    long message;
  };
  const std::vector<Case> cases = {{"900", 2, 0}, {"800", 1, 0},       {"800.01", 1, 18567},
                                   {"100", 1, 0}, {"99.99", 1, 18580}, {"900", 0, 18567},
                                   {"700", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.net) + " x " + std::to_string(c.quantity));
    services_->errors.clear();
    auto document = Acquisition({{lowValue, CNQCurrency(c.net)}});
    document->GetLines()->SelectLine(0);
    document->GetLines()->SetQuantity(c.quantity);
    const HRESULT result = document->Validate();
    if (c.message == 0) {
      EXPECT_EQ(result, S_OK) << Log();
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(ErrorIds(), std::vector<long>{c.message});
    }
  }
}

// A line without quantity is judged by the asset's cost at the year end plus its amount; when
// that cost cannot be computed the line is refused with the limit's message.
TEST_F(AcquisitionTest, LowValueCheckStopsWhenTheCostCannotBeComputed) {
  AddClass("LVA", 2, CNQCurrency(100), CNQCurrency(800));
  const std::string lowValue = NewAsset("LVA", "Drill");
  // With 500 already posted, a further 100 would come to 600 and stay within the limits, so the
  // refusal below comes from the failing computation.
  ASSERT_EQ(Acquisition({{lowValue, CNQCurrency(500)}})->Add(), S_OK) << Log();
  services_->year_end = E_UNEXPECTED;
  // The second line is a normal asset and has nothing wrong with it. It is there to show that a
  // good line after the failing one does not overwrite the result.
  auto document = Acquisition({{lowValue, CNQCurrency(100)}, {asset_, CNQCurrency(10)}});
  document->GetLines()->SelectLine(0);
  document->GetLines()->SetQuantity(0);
  // The failure code of the computation comes through, unlike the plain 1 for an amount outside
  // the limits.
  EXPECT_EQ(document->Validate(), E_UNEXPECTED);
  EXPECT_EQ(ErrorIds(), std::vector<long>{18567});
}

// Two G/L lines of 0.02 at 17 % round to no tax each; the code's tax on 0.04 is one cent.
TEST_F(AcquisitionTest, TaxCorrectionGoesToTheFirstLineOfTheCode) {
  auto document = NewDocument();
  ASSERT_EQ(document->SetDocumentDate(CNQDateTime(2024, 3, 15).GetOleDate()), S_OK);
  CKXDocument_Lines& lines = *document->GetLines();
  for (int i = 0; i < 2; ++i) {
    lines.SelectLine(i);
    lines.SetItemType("GL");
    lines.SetCode("4830");
    lines.SetTax("V2");
    // 0.02 at 17 % is 0.0034 and rounds to zero on each line, whereas 0.04 in total gives 0.0068
    // and rounds to 0.01.
    lines.SetPrice(CNQCurrency("0.02"), true);
    lines.Add();
  }
  lines.SelectLine(0);
  EXPECT_TRUE(lines.GetTaxAmount().IsZero());
  // Compares the tax of the code's total with the sum of the line taxes and books the missing cent
  // on the first line; the second stays at zero.
  document->CorrectLines();
  lines.SelectLine(0);
  EXPECT_EQ(lines.GetTaxAmount(), CNQCurrency("0.01"));
  lines.SelectLine(1);
  EXPECT_TRUE(lines.GetTaxAmount().IsZero());
}

// Feeds three hand-made postings into an entry, one for each form a line can take here: a business
// partner, a foreign amount and a tax.
TEST_F(AcquisitionTest, PostingsBecomeJournalEntryLines) {
  auto document = NewDocument();
  const std::string local = document->GetLines()->GetLocalCurrency();
  CKXDocument_LinePostings postings("D1");
  // The arguments are the side, 1 for credit and 0 for debit, then the currency, then whether
  // postings of the same key may be added together.
  CKXDocument_LinePosting vendor(1, local, true);
  vendor.SetShortName("V1000");
  vendor.SetAccount("1600");
  vendor.SetCredit(CNQCurrency(119));
  vendor.SetUserKey("BP");
  postings.AddPosting(vendor);
  CKXDocument_LinePosting foreign(0, "USD", false);
  foreign.SetAccount("0210");
  foreign.SetDebitFC(CNQCurrency(50));
  foreign.SetPosNo(2);
  foreign.SetTaxGroup("V2;:;1");
  postings.AddPosting(foreign);
  CKXDocument_LinePosting tax(0, local, true);
  tax.SetAccount("1576");
  tax.SetDebit(CNQCurrency(100));
  tax.SetBaseAmount(CNQCurrency(19));
  tax.SetUserKey("TX");
  postings.AddPosting(tax);

  QELtvbsCOM::IJournalEntry entry(company_);
  ASSERT_EQ(document->FillGLDocumentFromLinePostings(entry.Lines(), postings), S_OK);
  ASSERT_EQ(entry.Lines().Count(), 3);
  const auto& partner = entry.Lines().At(0);
  EXPECT_EQ(partner.ShortName, "V1000");
  // A posting with a short name is booked on the partner. The account 1600 set above is left out
  // of the entry line.
  EXPECT_EQ(partner.AccountCode, "");
  EXPECT_EQ(partner.Credit, 119);
  EXPECT_EQ(partner.Reference1, "BP");
  const auto& asset = entry.Lines().At(1);
  // The foreign amount goes to the foreign currency fields and leaves the local debit at zero. The
  // position number becomes the second reference, and the tax group, which serves to keep postings
  // apart, is not passed on.
  EXPECT_EQ(asset.Debit, 0);
  EXPECT_EQ(asset.FCDebit, 50);
  EXPECT_EQ(asset.FCCurrency, "USD");
  EXPECT_EQ(asset.Reference2, "2");
  EXPECT_EQ(asset.TaxGroup, "");
  // The posting keyed TX, with a debit of 100 and a base amount of 19, arrives with 19 as its
  // debit.
  EXPECT_EQ(entry.Lines().At(2).Debit, 19);

  CKXDocument_LinePostings empty("D2");
  // The entry has three lines and the collection no posting to take them, which gives 1 and not
  // S_OK.
  EXPECT_EQ(document->GetCalculatedValuesFromGL(entry.Lines(), empty), 1);
}

// A posting joins an existing record when side, account, currency and tax group agree and the
// posting itself is marked as cumulated. The record found need not carry that mark.
TEST(DocumentLinePostingsTest, CumulatesByAccountCurrencySideAndTaxGroup) {
  CKXDocument_LinePostings postings("D1");
  const auto add = [&](int side, const std::string& account, const std::string& shortName,
                       bool cumulated, const std::string& taxGroup, int amount) {
    CKXDocument_LinePosting posting(side, "EUR", cumulated);
    posting.SetAccount(account);
    posting.SetShortName(shortName);
    posting.SetTaxGroup(taxGroup);
    posting.SetAmount(true, amount);
    postings.AddPosting(posting);
    return posting;
  };
  // Without an account the short name takes its place, so the partner can be found under V1 as an
  // account.
  EXPECT_EQ(add(1, "", "V1", true, "", 10).GetAccount(), "V1");
  add(1, "", "V1", true, "", 5);
  add(0, "V1", "", true, "", 3);  // other side
  add(0, "0210", "", false, "", 7);
  add(0, "0210", "", true, "", 1);  // into the non-cumulated record
  add(0, "1576", "", true, "V2;:;1", 2);
  add(0, "1576", "", true, "V2;:;2", 2);
  add(0, "0210", "", false, "", 4);  // never merges
  // The eight calls leave six records: V1 credit 10 + 5, V1 debit 3, 0210 debit 7 + 1, tax group
  // 1, tax group 2, and the separate 0210 debit of 4. The indexes checked below follow this order
  // of first appearance.
  ASSERT_EQ(postings.GetCount(), 6);
  EXPECT_EQ(postings.GetPosting(0).GetCredit(), CNQCurrency(15));
  EXPECT_EQ(postings.GetPosting(2).GetDebit(), CNQCurrency(8));
  EXPECT_EQ(postings.FindByKey(1, "V1", "EUR", ""), 0);
  EXPECT_EQ(postings.FindByKey(0, "1576", "EUR", "V2;:;2"), 4);
  // An empty tax group is a value of its own and does not match the records that have one.
  EXPECT_EQ(postings.FindByKey(0, "1576", "EUR", ""), -1);
  EXPECT_THROW(postings.GetPosting(6), _com_error);
  CKXDocument_LinePosting keyed(0, "EUR", false);
  keyed.SetPosNo(3);
  keyed.SetUserKey("FA");
  postings.AddPosting(keyed);
  // This search goes by side, position and user key instead of the account, and the key is
  // compared with regard to case.
  EXPECT_EQ(postings.FindPosting(0, 3, "FA"), 6);
  EXPECT_EQ(postings.FindPosting(0, 3, "fa"), -1);
  EXPECT_TRUE(postings.RemoveLastPosting());
  EXPECT_EQ(postings.FindPosting(0, 3, "FA"), -1);
  // Removing from an empty collection reports false and does not throw.
  EXPECT_FALSE(CKXDocument_LinePostings("D2").RemoveLastPosting());
}

// Two acquisitions of the asset on the same day: the earlier one cannot be cancelled while the
// later one stands; once that is cancelled it can, and the asset loses its acquisition date.
TEST_F(AcquisitionTest, CancellationRespectsLaterDocuments) {
  auto first = Acquisition({{asset_, CNQCurrency(1000)}});
  ASSERT_EQ(first->Add(), S_OK) << Log();
  auto second = Acquisition({{asset_, CNQCurrency(500)}});
  ASSERT_EQ(second->Add(), S_OK) << Log();
  // The two postings have each asked for a recalculation; the list is emptied so that the two
  // counted at the end belong to the cancellations.
  services_->recalculated.clear();

  EXPECT_EQ(first->Cancel(true), E_FAIL);
  EXPECT_EQ(ErrorIds(), std::vector<long>{21116});
  EXPECT_FALSE(first->IsCanceled());

  services_->errors.clear();
  EXPECT_EQ(second->Cancel(true), S_OK) << Log();
  EXPECT_EQ(services_->successes, std::vector<long>{10005});
  EXPECT_TRUE(second->IsCanceled());
  EXPECT_EQ(first->Cancel(true), S_OK) << Log();
  EXPECT_TRUE(services_->errors.empty());
  // Cancelled documents keep their rows. Headers, lines and line items are marked, so the check
  // looks for rows that are not marked instead of an empty table.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC3\" WHERE U_Canceled <> 'Y'"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC2\" WHERE U_Canceled <> 'Y'"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC\" WHERE U_Canceled <> 'Y'"), 0);
  CKXBoFixedAssets assets(company_, nullptr);
  ASSERT_EQ(assets.Goto(asset_), S_OK);
  EXPECT_FALSE(assets.hasPostings());
  EXPECT_EQ(services_->recalculated.size(), 2u);

  // Already cancelled: nothing to do, no message.
  services_->successes.clear();
  // A repeated cancellation is a success without effect, which is why the list of success messages
  // stays empty.
  EXPECT_EQ(first->Cancel(true), S_OK);
  EXPECT_TRUE(services_->successes.empty());
  // Its cancellation took the asset's acquisition: the first acquisition is not reinstated,
  // the subsequent one is.
  EXPECT_EQ(first->Cancel(false), E_FAIL);
  ASSERT_EQ(ErrorIds(), std::vector<long>{21167});
  EXPECT_EQ(services_->errors[0].second, "Document " + first->GetDocNum() +
                                             " cannot be reinstated: its cancellation changed "
                                             "the master data of asset " +
                                             asset_);
  EXPECT_TRUE(first->IsCanceled());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC3\" WHERE U_Canceled <> 'Y'"), 0);
  // The master record is read again, since the object still holds what it loaded before the
  // refused reinstatement.
  ASSERT_EQ(assets.Goto(asset_), S_OK);
  EXPECT_FALSE(assets.hasPostings());
  // The second document, a subsequent acquisition, did not change the master record when it was
  // cancelled, so nothing stands in the way of reinstating it.
  EXPECT_EQ(second->Cancel(false), S_OK) << Log();
  EXPECT_FALSE(second->IsCanceled());
}

// A cancellation checks the later postings inside its write transaction: an acquisition that
// another user commits after the form loaded the document, just before the cancellation's
// write, refuses it.
TEST_F(AcquisitionTest, ACancellationSeesWhatAnotherUserPostedBeforeItsWrite) {
  auto first = Acquisition({{asset_, CNQCurrency(1000)}});
  ASSERT_EQ(first->Add(), S_OK) << Log();
  const auto other = QELtvbsCOM::ICompany::Open(company_->Path(), "other");
  // Built on the second connection before the cancellation starts; its Add is held back for the
  // hook.
  auto later = Acquisition({{asset_, CNQCurrency(500)}}, other);
  // Starts as a failure, so a hook that did not run would be noticed by the assertion after the
  // cancellation.
  HRESULT posted = E_FAIL;
  KXSetBeforeTransactionStartForTesting([&] { posted = later->Add(); });
  services_->errors.clear();
  EXPECT_EQ(first->Cancel(true), E_FAIL);
  ASSERT_EQ(posted, S_OK) << Log();
  EXPECT_EQ(ErrorIds(), std::vector<long>{21116});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC\" WHERE U_Canceled = 'Y'"), 0);
}

// A line takes its accounts when the asset is entered; another user who saves a new
// determination for the class before the document's write (the asset holding no values yet)
// comes wholly before the posting: the entry and the stored line post on the new accounts.
TEST_F(AcquisitionTest, APostingTakesTheAccountsOfADeterminationSavedAfterTheLineWasEntered) {
  // A second determination that differs from the first in its balance account, 0400 instead of
  // 0210; the entry's debit account thus tells which of the two was used.
  Exec("INSERT INTO \"@KX_CDTN\" (Code, Name, U_AcctDetn, U_Desc, U_AcBalanc, U_AcClrAcq, "
       "U_AcClrDsc) VALUES ('00000001', '00000001', '1005', 'Plant', '0400', '1590', '0480')");
  auto document = Acquisition({{asset_, CNQCurrency(12000)}});
  const auto other = QELtvbsCOM::ICompany::Open(company_->Path(), "other");
  // The hook runs after the line has taken its accounts and before the document's transaction
  // begins. The caches are cleared because the UPDATE goes past the classes, which might otherwise
  // answer with the record they read earlier.
  KXSetBeforeTransactionStartForTesting([&] {
    other->Execute("UPDATE \"@KX_CCLSDPA\" SET U_AcctDetn = 1005 WHERE U_ItemCode = 'AC1'");
    Persistence::CDBRecordCache::ClearAllCaches();
  });
  ASSERT_EQ(document->Add(), S_OK) << Log();
  // Picks the asset line by its debit of 12,000.00 and leaves out the tax and vendor lines.
  EXPECT_EQ(Text("SELECT group_concat(Account || printf(':%.2f:%.2f', Debit, Credit), ' ') FROM "
                 "(SELECT * FROM JDT1 WHERE TransId = " +
                 document->GetGLDocNum() + " AND Debit = 12000 ORDER BY Line_ID)"),
            "0400:12000.00:0.00");
}

// A first acquisition sets each area's start of depreciation from the area's type; a type
// whose acquisition period control gives no date is refused before anything is written. A
// subsequent acquisition sets no start and passes.
TEST_F(AcquisitionTest, TypeWithoutStartOfDepreciationIsRefused) {
  // Changes the stored type by SQL and drops cached records, so that the next document sees the
  // new control.
  const auto setType = [this](const std::string& control, const std::string& proRata) {
    Run("UPDATE \"@KX_CDPT\" SET U_PerAcq1 = '" + control + "', U_AcqPRTyp = '" + proRata + "'");
    Persistence::CDBRecordCache::ClearAllCaches();
  };
  struct Case {
    const char* control;
    const char* proRata;
    // The part of the message in brackets. A control that gives no date itself is named alone, as
    // YR or EL; with PR the pro-rata type decides, so both are named, as in PR/LPP.
    const char* named;  // empty: passes
  };
  for (const Case& c :
       {Case{"PR", "EDB", ""}, Case{"FY", "EDB", ""}, Case{"YR", "EDB", "YR"},
        Case{"EL", "EDB", "EL"}, Case{"PR", "LPP", "PR/LPP"}, Case{"PR", "LCP", "PR/LCP"}}) {
    SCOPED_TRACE(std::string(c.control) + "/" + c.proRata);
    services_->errors.clear();
    setType(c.control, c.proRata);
    auto document = Acquisition({{asset_, CNQCurrency(1000)}});
    if (*c.named == 0) {
      EXPECT_EQ(document->Validate(), S_OK) << Log();
      EXPECT_TRUE(services_->errors.empty());
      continue;
    }
    EXPECT_EQ(document->Validate(), 1);
    ASSERT_EQ(ErrorIds(), std::vector<long>{21168});
    EXPECT_EQ(services_->errors[0].second,
              std::string("Depreciation type LIN gives no start of depreciation for an "
                          "acquisition (acquisition period control ") +
                  c.named + ")");
  }
  // The first acquisition needs a type that gives a date. The type is then spoiled again to show
  // that the next acquisition of the same asset does not ask it for one.
  setType("PR", "EDB");
  ASSERT_EQ(Acquisition({{asset_, CNQCurrency(1000)}})->Add(), S_OK) << Log();
  setType("YR", "EDB");
  services_->errors.clear();
  EXPECT_EQ(Acquisition({{asset_, CNQCurrency(500)}})->Validate(), S_OK) << Log();
  EXPECT_TRUE(services_->errors.empty());
}

// Refusals of a cancellation: a later posting of the asset (also a compatible one) and a
// failure inside the transaction; nothing changes and the document stays as stored.
TEST_F(AcquisitionTest, CancellationRefusals) {
  auto first = Acquisition({{asset_, CNQCurrency(1000)}});
  ASSERT_EQ(first->Add(), S_OK) << Log();
  const std::string docNum = first->GetDocNum();
  // Joins the cancel flags of the document's header, lines and items with the asset's acquisition
  // date. One comparison then covers what a cancellation would change in these tables.
  const auto stored = [&] {
    std::string flags;
    for (const char* table : {"@KX_ODOC", "@KX_ODOC2", "@KX_ODOC3"}) {
      flags += Text(std::string("SELECT group_concat(U_Canceled, '') FROM \"") + table +
                    "\" WHERE U_DocNum = '" + docNum + "'");
    }
    return flags + Text("SELECT U_AcqDate FROM \"@KX_OAMD\"");
  };
  const std::string before = stored();

  services_->depr_result = E_UNEXPECTED;
  EXPECT_EQ(first->Cancel(true), E_UNEXPECTED) << Log();
  EXPECT_EQ(ErrorIds(), std::vector<long>{21151});
  // The document in memory has to agree with the database after the rollback, so its own flag must
  // not be left set.
  EXPECT_FALSE(first->IsCanceled());
  EXPECT_EQ(stored(), before);

  services_->depr_result = S_OK;
  services_->errors.clear();
  // An item of type 520 does not hinder a new acquisition, as the validation cases show, but it
  // does hinder the cancellation of the acquisition before it.
  AddLineItem(CNQDateTime(2024, 5, 2), 520);  // a compatible later posting
  EXPECT_EQ(first->Cancel(true), E_FAIL);
  EXPECT_EQ(ErrorIds(), std::vector<long>{21116});
  EXPECT_EQ(stored(), before);
}

// A cancelled first acquisition leaves the asset without cost: the user is asked once whether
// to deactivate it; "Yes" makes it inactive, "No" leaves it.
TEST_F(AcquisitionTest, DeactivationAfterCancellationAsksForAssetsWithoutCost) {
  for (int answer : {2, 1}) {
    SCOPED_TRACE(answer);
    // The round that deactivates the asset would otherwise leave it unusable for a further
    // acquisition. The same asset serves both rounds because its earlier acquisition is cancelled
    // by then.
    Run("UPDATE \"@KX_OAMD\" SET U_StatusID = 3");
    auto document = Acquisition({{asset_, CNQCurrency(1000)}});
    ASSERT_EQ(document->Add(), S_OK) << Log();
    services_->questions.clear();
    // Called once while the document still stands: the asset has a cost, so the method returns
    // S_OK without asking.
    EXPECT_EQ(document->DeactivateAfterCancel(), S_OK);
    EXPECT_TRUE(services_->questions.empty());  // the asset still has its cost

    ASSERT_EQ(document->Cancel(true), S_OK) << Log();
    services_->answer = answer;
    EXPECT_EQ(document->DeactivateAfterCancel(), S_OK) << Log();
    EXPECT_EQ(services_->questions,
              std::vector<std::string>{"Do you want to deactivate the related fixed asset?"});
    // Status 3 is the active asset, and 4 is the inactive one that the validation cases refuse.
    EXPECT_EQ(Text("SELECT U_StatusID FROM \"@KX_OAMD\""), answer == 1 ? "4" : "3");
  }
}

// Two users cancel one acquisition that both loaded before either cancelled it: the second
// cancellation finds it cancelled when it writes, writes nothing and shows no cancellation.
TEST_F(AcquisitionTest, ACancellationAnotherUserMadeMeanwhileIsNotMadeAgain) {
  auto document = Acquisition({{asset_, CNQCurrency(1000)}});
  ASSERT_EQ(document->Add(), S_OK) << Log();
  // The second document is loaded through a connection of its own while the acquisition still
  // stands.
  const auto other = QELtvbsCOM::ICompany::Open(company_->Path(), "other");
  auto second = std::make_unique<CKXAcquisition>(application_, other);
  second->SetServices(services_);
  ASSERT_EQ(second->GetByKey(document->GetDocNum()), S_OK) << Log();
  ASSERT_EQ(document->Cancel(true), S_OK) << Log();
  // The second user's document as its checks saw it, before the first cancellation was written.
  second->GetHeaderCntr()->SetCanceled(false);
  services_->successes.clear();
  services_->recalculated.clear();
  // Finding the work already done counts as success: the document takes over the cancelled state,
  // but there is no message and no second recalculation.
  EXPECT_EQ(second->Cancel(true), S_OK) << Log();
  EXPECT_TRUE(second->IsCanceled());
  EXPECT_TRUE(services_->successes.empty());
  EXPECT_TRUE(services_->recalculated.empty());
}

// Cancelling a credit memo marks its rows and leaves the asset's master record alone.
TEST_F(AcquisitionTest, CancelledCreditMemoLeavesTheAssetAlone) {
  ASSERT_EQ(Acquisition({{asset_, CNQCurrency(1000)}})->Add(), S_OK) << Log();
  auto credit = std::make_unique<CKXCreditMemo>(application_, company_);
  credit->SetServices(services_);
  ASSERT_EQ(credit->SetDocumentDate(CNQDateTime(2024, 3, 20).GetOleDate()), S_OK);
  credit->LoadVendor("V1000");
  ASSERT_EQ(credit->GetLines()->SetCode(asset_), S_OK) << Log();
  credit->GetLines()->SetPrice(CNQCurrency(100), true);
  ASSERT_EQ(credit->Add(), S_OK) << Log();
  // Dates, status and vendor in one text, to be compared after the cancellation.
  const std::string master =
      Text("SELECT U_AcqDate || U_CapDate || U_StatusID || U_VendCode FROM \"@KX_OAMD\"");
  ASSERT_EQ(credit->Cancel(true), S_OK) << Log();
  EXPECT_EQ(Text("SELECT U_AcqDate || U_CapDate || U_StatusID || U_VendCode FROM \"@KX_OAMD\""),
            master);
  // Nothing of the asset went with it: it may be reinstated.
  EXPECT_EQ(credit->Cancel(false), S_OK) << Log();
  ASSERT_EQ(credit->Cancel(true), S_OK) << Log();
  // Two items of the credit, one for each active area, carry the mark, while the acquisition's own
  // items of type 110 carry none.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC3\" WHERE U_TrnsID = 120 AND U_Canceled = 'Y'"),
            2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC3\" WHERE U_TrnsID = 110 AND U_Canceled = 'Y'"),
            0);
}

// Starts from an asset that has one piece and a cost of 12,000.00, which the credit memos then
// reduce. The recalculation list is emptied so that a test sees only the calls of its own
// documents.
class CreditMemoTest : public AcquisitionTest {
 public:
  void SetUp() override {
    AcquisitionTest::SetUp();
    ASSERT_EQ(Acquisition({{asset_, CNQCurrency(12000)}})->Add(), S_OK) << Log();
    services_->recalculated.clear();
  }

  // The default date lies five days after the acquisition. As with Acquisition, the blank line
  // behind the entered one is current on return.
  std::unique_ptr<CKXCreditMemo> CreditMemo(
      const CNQCurrency& net, const CNQDateTime& date = CNQDateTime(2024, 3, 20),
      const std::shared_ptr<QELtvbsCOM::ICompany>& company = nullptr) {
    auto document = std::make_unique<CKXCreditMemo>(application_, company ? company : company_);
    document->SetServices(services_);
    EXPECT_EQ(document->SetDocumentDate(date.GetOleDate()), S_OK);
    document->LoadVendor("V1000");
    CKXDocument_Lines& lines = *document->GetLines();
    EXPECT_EQ(lines.SetCode(asset_), S_OK) << Log();
    lines.SetPrice(net, true);
    lines.SetQuantity(1);
    lines.Add();
    return document;
  }

  // An unplanned depreciation of the asset in every area, typed as the form does (the
  // determination given its accounts).
  std::unique_ptr<CKXManDepreciation> Depreciation(
      const CNQCurrency& amount, const CNQDateTime& date,
      const std::shared_ptr<QELtvbsCOM::ICompany>& company = nullptr) {
    // The accounts are written to the determination before the document is filled, since a line
    // takes its accounts when the asset is entered.
    Run("UPDATE \"@KX_CDTN\" SET U_AcUnp = '4840', U_AcUnpAcc = '0065'");
    auto document = std::make_unique<CKXManDepreciation>(application_, company ? company : company_);
    document->SetServices(services_);
    EXPECT_EQ(document->SetDocumentDate(date.GetOleDate()), S_OK);
    document->SetDocType("UP");
    CKXManDepreciation_Lines& lines = document->ManLines();
    EXPECT_EQ(lines.SetCode(asset_), S_OK) << Log();
    // The asterisk stands for all areas, so one entry covers the asset in each of them.
    lines.SetDprArea("*");
    lines.SetPrice(amount, false);
    lines.Add();
    return document;
  }
};

TEST_F(CreditMemoTest, AmountUpToTheAcquisitionCostPasses) {
  struct Case {
    const char* net;
    long message;
    const char* currency = "";
  };
  // A foreign amount counts at the rate of the posting date: 9,600.00 USD at 1.25 are
  // 12,000.00.
  Run("INSERT OR REPLACE INTO ORTT (RateDate, Currency, Rate) VALUES ('20240320', 'USD', 1.25)");
  // In local currency 9,600.01 USD are 12,000.0125, just over the cost, and 11,000 USD are
  // 13,750.00. The latter shows that the converted amount counts, since 11,000 alone would be
  // below the cost.
  for (const Case& c :
       {Case{"12000", 0}, Case{"12000.01", 18752}, Case{"0", 18766}, Case{"9600", 0, "USD"},
        Case{"9600.01", 18752, "USD"}, Case{"11000", 18752, "USD"}}) {
    SCOPED_TRACE(std::string(c.net) + c.currency);
    services_->errors.clear();
    auto document = CreditMemo(CNQCurrency(c.net));
    if (*c.currency != 0) document->SetLinesCurrency(c.currency);
    if (std::string(c.net) == "0") {
      document->GetLines()->SelectLine(0);
      // The quantity is taken away as well, because the case is about a credit that moves neither
      // amount nor pieces.
      document->GetLines()->SetQuantity(0);
    }
    const HRESULT result = document->Validate();
    if (c.message == 0) {
      EXPECT_EQ(result, S_OK) << Log();
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(ErrorIds(), std::vector<long>{c.message});
    }
  }
}

// Two users credit the asset (cost 12,000.00, one piece): the first posts a credit memo of
// 20 June, the second user's of 20 March passed its checks before. Checked again when it posts,
// the earlier credit must also leave the asset no less than zero from 20 June on.
TEST_F(CreditMemoTest, AnEarlierCreditMemoLeavesTheAssetAtTheLaterPostingsNoLessThanZero) {
  struct Case {
    const char* name;
    const char* later;
    int laterQuantity;
    const char* earlier;
    int earlierQuantity;
    bool refused;
  };
  // The first case fails on pieces alone: 200.00 of cost is no problem, but two pieces are taken
  // from one. The second fails on cost: 12,000.00 less 11,000.00 leaves 1,000.00 for a credit of
  // 2,000.00. The third leaves 6,000.00 and no piece, and passes.
  const Case cases[] = {
      {"the piece credited twice", "100", 1, "100", 1, true},
      {"more than the cost left", "11000", 0, "2000", 0, true},
      {"part of the cost and the piece", "3000", 0, "3000", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh asset keeps the credits of one case out of the sums of the next.
    asset_ = NewAsset("AC1", c.name);
    ASSERT_EQ(Acquisition({{asset_, CNQCurrency(12000)}})->Add(), S_OK) << Log();
    const long long stored = Count("SELECT COUNT(*) FROM \"@KX_ODOC\"");
    const auto other = QELtvbsCOM::ICompany::Open(company_->Path(), "other");
    auto earlier = CreditMemo(CNQCurrency(c.earlier), CNQDateTime(2024, 3, 20), other);
    earlier->GetLines()->SelectLine(0);
    earlier->GetLines()->SetQuantity(c.earlierQuantity);
    // Passes because the other credit does not exist yet. The second check, inside Add, is the one
    // under test.
    ASSERT_EQ(earlier->Validate(), S_OK) << Log();
    auto later = CreditMemo(CNQCurrency(c.later), CNQDateTime(2024, 6, 20));
    later->GetLines()->SelectLine(0);
    later->GetLines()->SetQuantity(c.laterQuantity);
    ASSERT_EQ(later->Add(), S_OK) << Log();
    services_->errors.clear();
    // Both users live in one process, so cached records are dropped to let the next posting read
    // what the first one stored.
    Persistence::CDBRecordCache::ClearAllCaches();
    const HRESULT posted = earlier->Add();
    if (c.refused) {
      EXPECT_NE(posted, S_OK);
      EXPECT_EQ(ErrorIds(), std::vector<long>{18752});
    } else {
      EXPECT_EQ(posted, S_OK) << Log();
    }
    // Besides the documents counted before, the credit of 20 June is there in any case; the second
    // header appears when the earlier credit was accepted.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC\""), stored + (c.refused ? 1 : 2));
  }
}

TEST_F(CreditMemoTest, PostsMirroredAndStoresNegativeAmounts) {
  auto document = CreditMemo(CNQCurrency(2000));
  ASSERT_EQ(document->Validate(), S_OK) << Log();
  ASSERT_EQ(document->Add(), S_OK) << Log();
  const std::string transId = document->GetGLDocNum();
  EXPECT_EQ(Text("SELECT Memo || '|' || U_KX_TCODE FROM OJDT WHERE TransId = " + transId),
            "FA/Credit Memo-" + document->GetDocNum() + "|CRME");
  EXPECT_EQ(Text("SELECT group_concat(Account || ':' || ifnull(ShortName, '') || ':' || "
                 "printf('%.2f:%.2f', Debit, Credit), ' ') FROM (SELECT * FROM JDT1 WHERE "
                 "TransId = " +
                 transId + " ORDER BY Line_ID)"),
            "1600:V1000:2340.00:0.00 0210::0.00:2000.00 1576::0.00:340.00");
  EXPECT_EQ(Text("SELECT U_TrnsID || printf('|%.2f|%g', U_CreditLC, U_Qty) FROM \"@KX_ODOC2\" "
                 "WHERE U_DocNum = '" +
                 document->GetDocNum() + "'"),
            "120|2000.00|-1");
  EXPECT_EQ(Text("SELECT group_concat(printf('%.2f', U_APC), ' ') FROM \"@KX_ODOC3\" WHERE "
                 "U_DocNum = '" +
                 document->GetDocNum() + "'"),
            "-2000.00 -2000.00");
  EXPECT_EQ(
      Text("SELECT U_TrnsID FROM \"@KX_ODOC\" WHERE U_DocNum = '" + document->GetDocNum() + "'"),
      "CRME");
  EXPECT_EQ(services_->recalculated, std::vector<std::string>{asset_});
}

// Without a journal entry the credit memo still stores its credit, negated, as the items'
// acquisition cost.
TEST_F(CreditMemoTest, TransferModeStoresTheNegatedCredit) {
  Exec("UPDATE \"@KX_SMOD\" SET U_SysMode = 2");
  // The acquisition made in SetUp already has its entry, so the check is that none is added.
  const long long entries = Count("SELECT COUNT(*) FROM OJDT");
  auto document = CreditMemo(CNQCurrency(2000));
  ASSERT_EQ(document->Add(), S_OK) << Log();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM OJDT"), entries);
  EXPECT_EQ(document->GetGLDocNum(), "");
  EXPECT_EQ(Text("SELECT group_concat(printf('%.2f', U_APC), ' ') FROM \"@KX_ODOC3\" WHERE "
                 "U_DocNum = '" +
                 document->GetDocNum() + "'"),
            "-2000.00 -2000.00");
}

// A later manual depreciation is tolerated but asks for a forecast; a forecast below the
// remainder value refuses the credit memo and leaves nothing behind.
TEST_F(CreditMemoTest, ForecastBelowRemainderIsRefusedAndRolledBack) {
  AddLineItem(CNQDateTime(2024, 6, 30), 410);
  // The recorder's forecast answers 1, standing for a book value below the remainder. Validate
  // does not yet refuse the document; the forecast is asked once, during Add.
  services_->forecast = 1;
  auto document = CreditMemo(CNQCurrency(2000));
  ASSERT_EQ(document->Validate(), S_OK) << Log();
  const long long before = StoredRows();
  EXPECT_EQ(document->Add(), 1) << Log();
  EXPECT_EQ(services_->forecasts, 1);
  EXPECT_EQ(ErrorIds(), std::vector<long>{21117});
  EXPECT_EQ(StoredRows(), before);

  services_->errors.clear();
  // Type 210 after the credit is not tolerated like the manual depreciation, and it is already
  // Validate that refuses. Position 2 is used because the first item of D9 took position 1.
  AddLineItem(CNQDateTime(2024, 7, 1), 210, 2);
  EXPECT_EQ(CreditMemo(CNQCurrency(10))->Validate(), 1);
  EXPECT_EQ(ErrorIds(), std::vector<long>{21116});
}

// The forecast judges a credit before it is stored; once stored and recalculated, inside the
// write, the asset's book value is judged again. A forecast that misjudged (here one that
// passes everything) does not let a book value below zero stand: a credit of 3,500.00 before a
// depreciation of 9,000.00 leaves 12,000.00 less 12,500.00, refused with 21117 and rolled back;
// 3,000.00 leaves nothing and passes.
TEST_F(CreditMemoTest, StoredBookValueBelowZeroIsRefusedWhateverTheForecast) {
  // Counts on over both rounds, so that the two stored items of document D9 have different
  // positions.
  long item = 0;
  for (const auto& [net, refused] : {std::pair{"3500", true}, std::pair{"3000", false}}) {
    SCOPED_TRACE(net);
    asset_ = NewAsset("AC1", net);
    ASSERT_EQ(Acquisition({{asset_, CNQCurrency(12000)}})->Add(), S_OK) << Log();
    AddLineItem(CNQDateTime(2024, 6, 30), kxManualOrdinary, ++item, CNQCurrency(9000));
    services_->forecast = S_OK;
    services_->errors.clear();
    auto document = CreditMemo(CNQCurrency(net));
    ASSERT_EQ(document->Validate(), S_OK) << testing::PrintToString(ErrorIds());
    const long long before = StoredRows();
    const std::string range = Range();
    EXPECT_EQ(document->Add() == S_OK, !refused) << Log();
    EXPECT_EQ(ErrorIds(), refused ? std::vector<long>{21117} : std::vector<long>{});
    // A refused credit leaves no row and no number drawn.
    EXPECT_EQ(StoredRows() == before && Range() == range, refused);
  }
}

// A Canadian company: the class's purchases carry GSTI, a one-line sales-tax code valid for
// purchases only, so the host books its tax to the input-tax account on either side.
class CanadianCreditMemoTest : public CreditMemoTest {
 public:
  // The overrides take effect inside the inherited SetUp, so the class, the asset and the first
  // acquisition are already made with the Canadian chart and codes.
  std::string Country() const override { return "CA"; }
  std::string PurchaseTaxCode() const override { return "GSTI"; }
  std::string SalesTaxCode() const override { return "GSTO"; }
  void AddAccountDetermination() override {
    Exec(
        "INSERT INTO \"@KX_CDTN\" (Code, Name, U_AcctDetn, U_Desc, U_AcBalanc, U_AcClrAcq, "
        "U_AcClrDsc) VALUES ('00000000', '00000000', '1004', 'Machines', '1130', '1400', "
        "'1410')");
  }

  // The lines of an entry in their stored order, each as account, partner, debit and credit.
  std::string EntryLines(const std::string& transId) {
    return Text(
        "SELECT group_concat(Account || ':' || ifnull(ShortName, '') || ':' || "
        "printf('%.2f:%.2f', Debit, Credit), ' ') FROM (SELECT * FROM JDT1 WHERE TransId = " +
        transId + " ORDER BY Line_ID)");
  }
};

// Tax is 5 % here: 600.00 on the acquisition and 100.00 on the credit of 2,000.00. Both amounts
// are on account 1301, first in debit and then in credit, although a credit memo reverses the
// sides.
TEST_F(CanadianCreditMemoTest, OneLineSalesTaxCodePostsToTheInputTaxAccount) {
  EXPECT_EQ(EntryLines(Text("SELECT U_GLDocNum FROM \"@KX_ODOC\"")),
            "2000:V1000:0.00:12600.00 1130::12000.00:0.00 1301::600.00:0.00");
  auto document = CreditMemo(CNQCurrency(2000));
  document->GetLines()->SelectLine(0);
  EXPECT_EQ(document->GetLines()->GetTaxCode(), "GSTI");
  ASSERT_EQ(document->Validate(), S_OK) << Log();
  ASSERT_EQ(document->Add(), S_OK) << Log();
  EXPECT_EQ(EntryLines(document->GetGLDocNum()),
            "2000:V1000:2100.00:0.00 1130::0.00:2000.00 1301::0.00:100.00");
}

// The rows of a statement, the column names first.
std::vector<std::vector<std::string>> QueryRows(const QELtvbsCOM::ICompanyPtr& company,
                                                const std::string& sql) {
  const auto recordset =
      company->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
  recordset->DoQuery(sql);
  // Starts with one row for the captions. An empty result therefore has one row, and comparing two
  // results also compares their column names.
  std::vector<std::vector<std::string>> rows(1);
  for (int i = 0; i < recordset->ColumnCount(); ++i) rows[0].push_back(recordset->ColumnName(i));
  for (; !recordset->EoF(); recordset->MoveNext()) {
    std::vector<std::string> row;
    for (int i = 0; i < recordset->ColumnCount(); ++i) {
      row.push_back(recordset->FieldValue(i).ToString());
    }
    rows.push_back(row);
  }
  return rows;
}

// The selection lists of both forms in each server type's form give the same rows; typed
// wildcards and apostrophes stay inside the pattern.
TEST_F(CreditMemoTest, SelectionListsGiveTheSameRowsOnEveryServerType) {
  auto credit = CreditMemo(CNQCurrency(100));
  ASSERT_EQ(credit->Add(), S_OK) << Log();
  auto acquisition = NewDocument();
  auto clearing = NewDocument();
  clearing->SetDocType("2");
  using Build = std::function<HRESULT(long, long, const char*, std::string&)>;
  const Build fromAcquisition = [&](long list, long item, const char* text, std::string& sql) {
    return acquisition->CreateObjectSQL(list, item, text, sql);
  };
  const Build fromClearing = [&](long list, long item, const char* text, std::string& sql) {
    return clearing->CreateObjectSQL(list, item, text, sql);
  };
  const Build fromCredit = [&](long list, long item, const char* text, std::string& sql) {
    return credit->CreateObjectSQL(list, item, text, sql);
  };
  struct Case {
    const char* what;
    // Refers to one of the builders above, which outlive the table. A lambda written directly into
    // a case would first become a temporary, and the reference would outlast it.
    const Build& build;
    long list;
    long item;
    const char* text;
    std::vector<std::string> firstColumn;  // on the default server type
  };
  const std::string acquired = Text("SELECT U_DocNum FROM \"@KX_ODOC\" WHERE U_TrnsID = 'ACQU'");
  // The lists depend on the document type as well as the number: list 3 is asked of the clearing
  // document, and list 4 gives acquisitions or credit memos according to the class. A search
  // without a hit, as for X*, leaves the caption alone.
  const std::vector<Case> cases = {
      {"all assets", fromAcquisition, 1, 18504, "", {"Asset/Account", asset_}},
      {"assets by name", fromAcquisition, 1, 18505, "La*", {"Asset/Account", asset_}},
      {"an apostrophe", fromCredit, 1, 18704, "O'B*", {"Code"}},
      {"vendors", fromAcquisition, 2, 18539, "V1+0*", {"Vendor", "V1000"}},
      {"clearing accounts", fromClearing, 3, 18539, "159+", {"Account Code", "1590"}},
      {"acquisitions only", fromAcquisition, 4, 18525, "", {"Document No.", acquired}},
      {"credit memos", fromCredit, 4, 18716, "", {"Document No.", credit->GetDocNum()}},
      {"credit memos by number", fromCredit, 4, 18716, "X*", {"Document No."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<std::string>> expected;
    // The default type has to come first, because its rows become the expectation for the others.
    for (const int type : {QELtvbsCOM::kDefaultServerType, 2, 3, 5}) {
      SCOPED_TRACE(type);
      company_->SetDbServerType(type);
      std::string sql;
      ASSERT_EQ(c.build(c.list, c.item, c.text, sql), S_OK);
      const auto rows = QueryRows(company_, sql);
      if (expected.empty()) {
        expected = rows;
        std::vector<std::string> first;
        for (const auto& row : rows) first.push_back(row[0]);
        EXPECT_EQ(first, c.firstColumn) << sql;
      }
      EXPECT_EQ(rows, expected) << sql;
    }
  }
  // The type was changed on the shared company, so it is set back before the last checks.
  company_->SetDbServerType(QELtvbsCOM::kDefaultServerType);
  std::string sql;
  // An unknown list and an unknown item are both refused, and the statement text stays empty.
  EXPECT_EQ(acquisition->CreateObjectSQL(5, 18504, "", sql), E_INVALIDARG);
  EXPECT_EQ(acquisition->CreateObjectSQL(1, 1, "", sql), E_INVALIDARG);
  EXPECT_EQ(sql, "");
}

// The pattern of a search: "+" one character, "*" any, a closing "%" added once.
TEST_F(CreditMemoTest, SearchTextsBecomeLikePatterns) {
  auto acquisition = NewDocument();
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"A*1+", "U_DocNum like 'A%1_%'"},
      {"", "U_DocNum like '%'"},
      {"A%", "U_DocNum like 'A%'"},
      {"O'B", "U_DocNum like 'O''B%'"},
  };
  for (const auto& [text, condition] : cases) {
    std::string sql;
    ASSERT_EQ(acquisition->CreateObjectSQL(4, 18525, text, sql), S_OK);
    // Looks for the condition as a part of the statement, so the test does not depend on the
    // columns or on how the table is named in front of it.
    EXPECT_NE(sql.find(condition), std::string::npos) << sql;
  }
}

// The credit memo's document list in the four forms, the captions as quoted aliases.
TEST(CreditMemoDocumentList, StatementOfEachServerType) {
  // Types 2 and 5 quote the captions with double quotes and double those inside; type 5 quotes the
  // selected and joined columns too. Type 3 uses brackets, where an inner double quote needs no
  // change. The condition is passed through as given, behind the table name. Joining the lines and
  // asking for type 120 is what limits the list to credit memos.
  const std::vector<std::pair<int, std::string>> cases = {
      {2,
       "SELECT @KX_ODOC.U_DocNum AS \"Doc No.\", @KX_ODOC.U_PostDate AS \"Date\", "
       "@KX_ODOC.U_PostDesc AS \"Say \"\"hi\"\"\"  FROM @KX_ODOC, @KX_ODOC2 WHERE "
       "@KX_ODOC.U_DocNum = @KX_ODOC2.U_DocNum AND @KX_ODOC2.U_TrnsID = '120' AND "
       "@KX_ODOC.U_DocNum like 'A%' "},
      {5,
       "SELECT @KX_ODOC.\"U_DocNum\" AS \"Doc No.\", @KX_ODOC.\"U_PostDate\" AS \"Date\", "
       "@KX_ODOC.\"U_PostDesc\" AS \"Say \"\"hi\"\"\"  FROM @KX_ODOC, @KX_ODOC2 WHERE "
       "@KX_ODOC.\"U_DocNum\" = @KX_ODOC2.\"U_DocNum\" AND @KX_ODOC2.\"U_TrnsID\" = '120' AND "
       "@KX_ODOC.U_DocNum like 'A%' "},
      {3,
       "SELECT [@KX_ODOC].U_DocNum AS [Doc No.], [@KX_ODOC].U_PostDate AS [Date], "
       "[@KX_ODOC].U_PostDesc AS [Say \"hi\"]  FROM [@KX_ODOC], [@KX_ODOC2] WHERE "
       "[@KX_ODOC].U_DocNum = [@KX_ODOC2].U_DocNum AND [@KX_ODOC2].U_TrnsID = '120' AND "
       "[@KX_ODOC].U_DocNum like 'A%' "},
  };
  for (const auto& [type, expected] : cases) {
    EXPECT_EQ(
        CKXCreditMemo::DocumentListSQL(type, "Doc No.", "Date", "Say \"hi\"", "U_DocNum like 'A%'"),
        expected);
  }
  // The default server type has the bracket form of type 3.
  EXPECT_EQ(CKXCreditMemo::DocumentListSQL(QELtvbsCOM::kDefaultServerType, "a]b", "", "", "x"),
            CKXCreditMemo::DocumentListSQL(3, "a]b", "", "", "x"));
  // Within brackets it is the closing bracket that has to be doubled, or the caption would end too
  // early.
  EXPECT_NE(CKXCreditMemo::DocumentListSQL(3, "a]b", "", "", "x").find("[a]]b]"),
            std::string::npos);
}

// The forecast of a line looks at the later postings of its own asset, not at those of the
// line checked last.
TEST_F(CreditMemoTest, ForecastUsesTheLaterPostingsOfItsOwnLine) {
  const std::string other = NewAsset("AC1", "Press");
  ASSERT_EQ(Acquisition({{other, CNQCurrency(5000)}})->Add(), S_OK) << Log();
  // The later depreciation belongs to asset_, the first line of the credit memo; the press on the
  // second line has no later posting.
  AddLineItem(CNQDateTime(2024, 6, 30), 410);
  services_->forecast = 1;
  auto document = CreditMemo(CNQCurrency(2000));
  CKXDocument_Lines& lines = *document->GetLines();
  // Fills the blank line that the builder left current, so the document ends up with two assets.
  ASSERT_EQ(lines.SetCode(other), S_OK) << Log();
  lines.SetPrice(CNQCurrency(1000), true);
  lines.SetQuantity(1);
  ASSERT_EQ(document->Validate(), S_OK) << Log();
  EXPECT_EQ(document->Add(), 1) << Log();
  // One forecast, for the asset of the first line. If the postings found for the last checked line
  // were used, the press would have been looked at instead and no forecast made.
  EXPECT_EQ(services_->forecast_assets, std::vector<std::string>{asset_});
  EXPECT_EQ(ErrorIds(), std::vector<long>{21117});
}

// The same documents with the depreciation engine behind them: a straight-line type that
// starts on the first day of the acquisition's period and depreciates the remaining book value
// over the remaining life, and the acquisition of 12,000.00 on 15 March made with it.
class EngineDocumentTest : public CreditMemoTest {
 public:
  void SetUp() override {
    // Calls the setup of AcquisitionTest and skips that of CreditMemoTest, which would post the
    // acquisition before the engine is switched on and with the other type.
    AcquisitionTest::SetUp();
    services_->engine = true;
    AddStraightLineType();
    auto acquisition = Acquisition({{asset_, CNQCurrency(12000)}});
    ASSERT_EQ(acquisition->Validate(), S_OK) << Log();
    ASSERT_EQ(acquisition->Add(), S_OK) << Log();
    ASSERT_TRUE(services_->errors.empty());
  }

  void AddStraightLineType() {
    // The engine's own straight-line type in place of the fixture's.
    Run("DELETE FROM \"@KX_CDPT\" WHERE U_DprTypID = 'LIN'");
    // The type is stored through its own class this time, since the engine needs more of its
    // fields than the row the base fixture writes by SQL.
    CKXDeprTypes types(company_, kEnglish, kGermany);
    CKXDeprTypesCntr type;
    type.Clear();
    type.SetDprTypID("LIN");
    type.SetDpMethID(2);
    type.SetRounding(true);
    type.SetPerAcq1(kxPeriodPR);
    type.SetPerAcq2(kxPeriodPR);
    type.SetPerRet(kxPeriodPR);
    // With PR as the control, the pro-rata type decides the day: FCP puts the start for an
    // acquisition of 15 March on 1 March.
    type.SetAcqPRTyp(kxPeriodFCP);
    type.SetSubPRTyp(kxPeriodFCP);
    type.SetRtPRTyp(kxPeriodLCP);
    type.SetsBase(kxBaseNBV);
    type.SetsDivisor(kxDivisorRL);
    ASSERT_EQ(types.SetData(type), S_OK);
    ASSERT_EQ(types.Add(), S_OK) << Log();
  }

  // The planned depreciation of each period of 2024, written out by hand: the plan starts on
  // the first day of March and spreads the cost evenly over the useful life in months.
  static std::vector<std::string> ExpectedPeriods(long cost, long usefulLife) {
    std::vector<std::string> periods;
    for (int month = 1; month <= 12; ++month) {
      // Whole cents by integer division: 12,000 over 60 months is 20,000 cents, over 48 months
      // 25,000. A cost that does not divide evenly would be cut off here and not rounded, so the
      // method suits even amounts.
      const long cents = month < 3 ? 0 : cost * 100 / usefulLife;
      char text[32];
      std::snprintf(text, sizeof text, "%ld.%02ld", cents / 100, cents % 100);
      periods.push_back(text);
    }
    return periods;
  }

  std::vector<std::string> StoredPeriods(long area) {
    // Asks for the twelve periods one by one, so a missing row shows up as a difference in its own
    // month.
    std::vector<std::string> periods;
    for (int month = 1; month <= 12; ++month) {
      periods.push_back(
          Text("SELECT printf('%.2f', U_OrDpPlan) FROM \"@KX_ODPV\" WHERE "
               "U_AsstNum = '" +
               asset_ + "' AND U_FisYear = '2024' AND U_DprArID = " + std::to_string(area) +
               " AND U_Period = " + std::to_string(month)));
    }
    return periods;
  }
};

TEST_F(EngineDocumentTest, AcquisitionRecalculatesThePlanOfEveryArea) {
  CKXBoFixedAssets assets(company_, nullptr);
  ASSERT_EQ(assets.Goto(asset_), S_OK);
  // The parameters are read for a fiscal year, which is set before they are asked for.
  assets.SetFisYear("2024");
  struct Area {
    long id;
    long usefulLife;
  };
  for (const Area& area : {Area{100, 60}, Area{300, 48}}) {
    SCOPED_TRACE(area.id);
    CKXFixedAssetsCntrParamsEx params;
    ASSERT_TRUE(assets.getParams(area.id, params));
    EXPECT_EQ(params.GetDprDate(), CNQDateTime(2024, 3, 1));
    const std::vector<std::string> expected = ExpectedPeriods(12000, area.usefulLife);
    EXPECT_EQ(StoredPeriods(area.id), expected);
    // Ten months from March to December: 2,000.00 for area 100 and 2,500.00 for area 300. The plan
    // slices of the year have to add up to the same sum as the period rows.
    long yearCents = 0;
    for (const std::string& period : expected) {
      // Rounded to the nearest cent, because the product of a double and 100 can lie just below
      // the whole number.
      yearCents += std::lround(std::stod(period) * 100);
    }
    EXPECT_EQ(Text("SELECT printf('%.2f', SUM(U_OrDpPlan)) FROM \"@KX_ODPVN\" WHERE U_AsstNum = '" +
                   asset_ + "' AND U_DprArID = " + std::to_string(area.id)),
              std::to_string(yearCents / 100) + ".00");
  }
  // The inactive area gets no plan.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODPV\" WHERE U_DprArID = 200"), 0);
}

// With the plan stored the credit memo is checked against the asset's cost at the end of the
// period: equal passes, one cent more does not.
TEST_F(EngineDocumentTest, CreditMemoUpToTheCostAtThePeriodEndPasses) {
  for (const auto& [net, message] :
       std::vector<std::pair<const char*, long>>{{"12000", 0}, {"12000.01", 18752}}) {
    SCOPED_TRACE(net);
    services_->errors.clear();
    const HRESULT result = CreditMemo(CNQCurrency(net))->Validate();
    if (message == 0) {
      EXPECT_EQ(result, S_OK) << Log();
      EXPECT_TRUE(services_->errors.empty());
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(ErrorIds(), std::vector<long>{message});
    }
  }
}

// A manual depreciation of 9,000 on 30 June is tolerated but makes the credit memo forecast the
// book value up to it: a credit of 3,500 leaves 12,000 - 3,500 - 9,000 below zero whatever the
// plan; one of 100 leaves it above.
TEST_F(EngineDocumentTest, CreditMemoForecastBelowTheRemainderIsRolledBack) {
  AddLineItem(CNQDateTime(2024, 6, 30), 410, 1, CNQCurrency(9000));
  auto refused = CreditMemo(CNQCurrency(3500));
  ASSERT_EQ(refused->Validate(), S_OK) << Log();
  const long long before = StoredRows();
  const std::string range = Range();
  EXPECT_EQ(refused->Add(), 1) << Log();
  EXPECT_EQ(ErrorIds(), std::vector<long>{21117});
  EXPECT_EQ(StoredRows(), before);
  // The refusal came after validation, during Add, yet the number range stands where it was.
  EXPECT_EQ(Range(), range);

  services_->errors.clear();
  auto accepted = CreditMemo(CNQCurrency(100));
  ASSERT_EQ(accepted->Validate(), S_OK) << Log();
  EXPECT_EQ(accepted->Add(), S_OK) << Log();
  EXPECT_TRUE(services_->errors.empty());
  // Two items, one for each active area, all from the accepted credit of 100; the refused one left
  // none.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC3\" WHERE U_TrnsID = 120"), 2);
}

// Two users take the same book value of the asset (12,000.00): a credit of 7,000.00 and an
// unplanned depreciation of 6,000.00, each within what the asset holds alone. The second
// checked its document on a connection of its own before the first was posted; checked again
// inside its own write, it is refused, whichever comes first and whether the first is dated on
// the period's first day, inside it or on its last day. The asset stays no less than zero.
TEST_F(EngineDocumentTest, TwoUsersCannotTakeTheSameBookValue) {
  struct Case {
    bool creditFirst;
    CNQDateTime firstDate;
    long refusal;
  };
  const CNQDateTime inside(2024, 6, 15);
  // Both orders are tried with three dates for the first document, while the second is dated 15
  // June throughout. The first is thus dated before it, on the same day, or after it.
  for (const Case& c : {Case{true, CNQDateTime(2024, 6, 1), 22109}, Case{true, inside, 22109},
                        Case{true, CNQDateTime(2024, 6, 30), 22109},
                        Case{false, CNQDateTime(2024, 6, 1), 18752}, Case{false, inside, 18752},
                        Case{false, CNQDateTime(2024, 6, 30), 18752}}) {
    SCOPED_TRACE(std::string(c.creditFirst ? "credit" : "depreciation") + " first on " +
                 c.firstDate.GetDateAsBSTR_ISO8601());
    // Each round takes a new asset, so the book value starts at 12,000.00 again.
    asset_ = NewAsset("AC1", "Press");
    ASSERT_EQ(Acquisition({{asset_, CNQCurrency(12000)}})->Add(), S_OK) << Log();
    const auto other = QELtvbsCOM::ICompany::Open(company_->Path(), "other");
    std::unique_ptr<CKXDocument> second;
    if (c.creditFirst) {
      second = Depreciation(CNQCurrency(6000), inside, other);
    } else {
      second = CreditMemo(CNQCurrency(7000), inside, other);
    }
    // Passes, since 7,000.00 or 6,000.00 alone fits into 12,000.00; together they would be
    // 13,000.00.
    ASSERT_EQ(second->Validate(), S_OK) << testing::PrintToString(ErrorIds());
    std::unique_ptr<CKXDocument> first;
    if (c.creditFirst) {
      first = CreditMemo(CNQCurrency(7000), c.firstDate);
    } else {
      first = Depreciation(CNQCurrency(6000), c.firstDate);
    }
    ASSERT_EQ(first->Add(), S_OK) << Log();
    services_->errors.clear();
    Persistence::CDBRecordCache::ClearAllCaches();
    const long long before = StoredRows();
    EXPECT_NE(second->Add(), S_OK);
    // The message comes from the class of the refused document: 22109 from the depreciation and
    // 18752 from the credit memo.
    EXPECT_EQ(ErrorIds(), std::vector<long>{c.refusal});
    EXPECT_EQ(StoredRows(), before);
    // Both active areas are computed anew from the stored rows, as a depreciation entered for all
    // areas has to fit into each of them.
    for (const long area : {100L, 300L}) {
      CKXFixedAssetCalculatorExtended values(company_, asset_);
      ASSERT_EQ(values.computeAssetValue("2024", area, CNQDateTime(), CNQDateTime(), CNQDateTime(),
                                         CNQDateTime()),
                S_OK);
      EXPECT_GE(values.GetNBVEndOfYear(), CNQCurrency()) << area;
    }
  }
}

}  // namespace
