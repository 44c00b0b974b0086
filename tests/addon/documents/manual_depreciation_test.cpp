/*
 * Exercises manual depreciation documents from entry to stored result. The tests fill a document
 * through its line setters, call Validate, Add or both, and read the outcome back with SQL: header
 * rows, document lines, line items per area and the journal entry. They share the fixture's
 * company, one asset with a book value of 600, and the services object, whose lists of errors and
 * recalculations grow until a test clears them. Data changed by direct SQL bypasses the record
 * cache, so the cache is cleared before a document has to see the change.
 */
#include "addon/documents/manual_depreciation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addon/assets/transaction_line_items.h"
#include "addon/documents/asset_document_fixture.h"
#include "host/data/company.h"
#include "host/data/recordset.h"

namespace {

using asset_document_test::AssetDocumentTest;

// The tests place "later" postings on 1 May 2024, after this date but in the same fiscal year;
// moving it past May would take away what they check.
const CNQDateTime kDocumentDate(2024, 3, 15);

class ManualDepreciationTest : public AssetDocumentTest {
 public:
  void SetUp() override {
    AssetDocumentTest::SetUp();
    // APC 1000, accumulated ordinary depreciation 400: a net book value of 600.
    asset_ = AcquiredAsset("AC1", CNQDateTime(2023, 6, 1), 1000, 400, 1);
  }

  // Each document gets the shared services, so whatever it shows to the user ends up in
  // services_->errors, where the tests look for it.
  std::unique_ptr<CKXManDepreciation> NewDocument() {
    auto document = std::make_unique<CKXManDepreciation>(application_, company_);
    document->SetServices(services_);
    return document;
  }

  // The area "*" stands for all areas of the asset: one such line yields an item for area 100 and
  // one for area 300.
  struct Line {
    std::string asset;
    CNQCurrency amount;
    std::string area = "*";
  };

  // A manual depreciation of 15 March 2024 of a type, entered as the form does.
  std::unique_ptr<CKXManDepreciation> Depreciation(const std::string& docType,
                                                   const std::vector<Line>& lines) {
    auto document = NewDocument();
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and cannot
    // be used in a function that returns one.
    EXPECT_EQ(document->SetDocumentDate(kDocumentDate.GetOleDate()), S_OK) << Log();
    document->SetDocType(docType);
    CKXManDepreciation_Lines& manLines = document->ManLines();
    // The setters work on the current line, and Add then moves on to a new one, so the finished
    // document ends with an empty current line. To change an entered line afterwards, select it
    // first. What SetCode returns is dropped here, so that invalid input still reaches Validate.
    for (const Line& line : lines) {
      manLines.SetCode(line.asset);
      manLines.SetDprArea(line.area);
      manLines.SetPrice(line.amount, false);
      manLines.Add();
    }
    return document;
  }

  // All line items as one text, a blank between rows, each as
  // area:transaction:ordinary:unplanned:special:pool:type. An ordinary depreciation of 50 in area
  // 300 reads "300:410:50.00:0.00:0.00::". The ifnull calls matter: joining a NULL makes the whole
  // row NULL, and group_concat leaves such rows out. No document number is filtered, so rows of
  // earlier documents show up too.
  std::string Items() {
    return Text(
        "SELECT group_concat(U_DprArID || ':' || U_TrnsID || printf(':%.2f:%.2f:%.2f:', U_OrDp, "
        "U_UnDp, U_SpDp) || ifnull(U_SpDpKey, '') || ':' || ifnull(U_DprTypID, ''), ' ') FROM "
        "(SELECT * FROM \"@KX_ODOC3\" ORDER BY U_DocNum, U_PosNum, U_DprArID)");
  }

  std::string asset_;
};

TEST_F(ManualDepreciationTest, EachKindPostsOnItsAccountsAndStoresItsItems) {
  // The entry reads account:debit:credit per line. With direct depreciation the credit goes to the
  // asset account 0210, otherwise to an accumulated depreciation account such as 0065. The memo is
  // the middle part only; the prefix and the document number are added in the comparison.
  struct Case {
    const char* docType;
    bool directDepreciation;
    const char* entry;
    const char* items;
    const char* memo;
  };
  const Case cases[] = {
      {"PL", true, "0210:0.00:100.00 4830:100.00:0.00",
       "100:410:100.00:0.00:0.00:: 300:410:100.00:0.00:0.00::", "Manual ordinary depreciation"},
      {"UP", false, "0065:0.00:100.00 4840:100.00:0.00",
       "100:420:0.00:100.00:0.00:: 300:420:0.00:100.00:0.00::", "Manual unplanned depreciation"},
      // A special type that decreases the base posts on the special accounts, one that does
      // not on the unplanned ones; both store special depreciation with the type's pool.
      {"SP1", false, "0090:0.00:100.00 4850:100.00:0.00",
       "100:430:0.00:0.00:100.00:P1:LIN 300:430:0.00:0.00:100.00:P1:LIN",
       "Manual special depreciation"},
      {"SP2", false, "0065:0.00:100.00 4840:100.00:0.00",
       "100:430:0.00:0.00:100.00:P2:LIN 300:430:0.00:0.00:100.00:P2:LIN",
       "Manual special depreciation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.docType);
    // Items() reads the whole table, so the previous case's rows have to go first.
    Exec("DELETE FROM \"@KX_ODOC3\"");
    Exec(std::string("UPDATE \"@KX_CDPA\" SET U_DirectDp = '") +
         (c.directDepreciation ? "Y" : "N") + "' WHERE U_DprArID = 100");
    // The area's setting was changed by SQL; without this the document could still read the cached
    // setting of the previous case.
    Persistence::CDBRecordCache::ClearAllCaches();
    services_->recalculated.clear();
    auto document = Depreciation(c.docType, {{asset_, 100}});
    ASSERT_EQ(document->Validate(), S_OK) << Log();
    ASSERT_EQ(document->Add(), S_OK) << Log();
    EXPECT_TRUE(services_->errors.empty());
    const std::string docNum = document->GetDocNum();
    const std::string transId = document->GetGLDocNum();
    // The number is placed unquoted into the next queries; an empty one would leave them
    // incomplete, so the test stops here.
    ASSERT_FALSE(transId.empty());
    EXPECT_EQ(EntryLines(transId), c.entry);
    EXPECT_EQ(Text("SELECT Memo || '|' || U_KX_TCODE FROM OJDT WHERE TransId = " + transId),
              std::string("FA/") + c.memo + "-" + docNum + "|MNDP");
    // The header names a depreciation type only for the special kinds: SP1 and SP2 start with "S"
    // and store their own code, PL and UP store none.
    EXPECT_EQ(Text("SELECT U_TrnsID || '|' || U_DocType || '|' || ifnull(U_DprTypID, '') FROM "
                   "\"@KX_ODOC\" WHERE U_DocNum = '" +
                   docNum + "'"),
              std::string("MNDP|GL|") + (c.docType[0] == 'S' ? c.docType : ""));
    // A line for all areas is stored once, with area 0 and the amount as a credit; the split into
    // areas 100 and 300 appears only in the items.
    EXPECT_EQ(Text("SELECT U_DprArID || printf('|%.2f|%.2f', U_Debit, U_Credit) FROM "
                   "\"@KX_ODOC2\" WHERE U_DocNum = '" +
                   docNum + "'"),
              "0|0.00|100.00");
    EXPECT_EQ(Items(), c.items);
    // One recalculation for the asset, although two areas received items.
    EXPECT_EQ(services_->recalculated, std::vector<std::string>{asset_});

    // Loading the document gives its type back.
    auto loaded = NewDocument();
    ASSERT_EQ(loaded->GetByKey(docNum), S_OK) << Log();
    // PL and UP leave the same values in the header columns checked above, so the type has to be
    // recovered from other stored data.
    EXPECT_EQ(loaded->GetDocType(), c.docType);
    EXPECT_EQ(loaded->ManLines().GetPrice(), CNQCurrency(100));
  }
}

// Only area 100 posts to the ledger here. A line for area 300 alone keeps its own area number and
// still gets a document number, line and item, but no journal entry.
TEST_F(ManualDepreciationTest, AreaThatDoesNotPostIsStoredWithoutAnEntry) {
  auto document = Depreciation("PL", {{asset_, 50, "300"}});
  ASSERT_EQ(document->Validate(), S_OK) << Log();
  ASSERT_EQ(document->Add(), S_OK) << Log();
  EXPECT_TRUE(document->GetGLDocNum().empty());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM OJDT"), 0);
  EXPECT_EQ(Text("SELECT U_DprArID || printf('|%.2f|%.2f', U_Debit, U_Credit) FROM "
                 "\"@KX_ODOC2\""),
            "300|0.00|50.00");
  EXPECT_EQ(Items(), "300:410:50.00:0.00:0.00::");
  EXPECT_TRUE(services_->errors.empty());
}

TEST_F(ManualDepreciationTest, ChangingTheTypeAfterTheLinesTakesTheNewAccounts) {
  auto document = Depreciation("PL", {{asset_, 100}});
  document->SetDocType("UP");
  ASSERT_EQ(document->Validate(), S_OK) << Log();
  ASSERT_EQ(document->Add(), S_OK) << Log();
  // The debit moves from 4830 to 4840 with the new type. The credit stays on 0210 because this
  // test leaves area 100 on direct depreciation, unlike the UP case of the table above.
  EXPECT_EQ(EntryLines(document->GetGLDocNum()), "0210:0.00:100.00 4840:100.00:0.00");
  EXPECT_EQ(Items(), "100:420:0.00:100.00:0.00:: 300:420:0.00:100.00:0.00::");
}

// Both assets debit 4830, so 100 + 40 become one debit of 140 at the place of the first. The
// credits stay apart, as the two classes have different asset accounts, 0210 and 0400.
TEST_F(ManualDepreciationTest, EqualDepreciationAccountsShareOneDebit) {
  const std::string second = AcquiredAsset("AC2", CNQDateTime(2023, 6, 1), 500, 0, 1);
  auto document = Depreciation("PL", {{asset_, 100}, {second, 40}});
  ASSERT_EQ(document->Validate(), S_OK) << Log();
  ASSERT_EQ(document->Add(), S_OK) << Log();
  EXPECT_EQ(EntryLines(document->GetGLDocNum()),
            "0210:0.00:100.00 4830:140.00:0.00 0400:0.00:40.00");
}

TEST_F(ManualDepreciationTest, ValidationRefusesWhatCannotBeDepreciated) {
  const std::string later = AcquiredAsset("AC1", CNQDateTime(2023, 6, 1), 1000, 0, 1);
  // A special depreciation (430) after the document's date blocks the document, while the ordinary
  // one (410) given to the other asset does not.
  AddLineItem(later, CNQDateTime(2024, 5, 1), 430);
  const std::string tolerated = AcquiredAsset("AC1", CNQDateTime(2023, 6, 1), 1000, 0, 1);
  AddLineItem(tolerated, CNQDateTime(2024, 5, 1), 410, 2);
  Persistence::CDBRecordCache::ClearAllCaches();
  struct Case {
    const char* what;
    std::vector<Line> lines;
    long error;  // 0: passes
  };
  // The limit is inclusive: 1000 - 400 = 600 passes, 600.01 does not. An amount of 1000.01 exceeds
  // both the APC and the book value but reports only 22109, so the APC is judged first. Areas
  // count separately: 100 and 300 of one asset may stand on two lines, the same area may not.
  const Case cases[] = {
      {"nothing entered", {}, 22102},
      {"no amount", {{asset_, 0}}, 22108},
      {"more than the APC", {{asset_, CNQCurrency("1000.01")}}, 22109},
      {"one cent above the net book value", {{asset_, CNQCurrency("600.01")}}, 22100},
      {"exactly the net book value", {{asset_, 600}}, 0},
      {"one area and all areas of an asset", {{asset_, 10, "100"}, {asset_, 10}}, 22103},
      {"one area twice", {{asset_, 10, "100"}, {asset_, 10, "100"}}, 22112},
      {"two areas", {{asset_, 10, "100"}, {asset_, 10, "300"}}, 0},
      {"an area the asset does not have", {{asset_, 10, "200"}}, 22111},
      {"a later special depreciation", {{later, 10}}, 21116},
      {"a later manual depreciation", {{tolerated, 10}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    services_->errors.clear();
    auto document = Depreciation("PL", c.lines);
    // A refusal returns 1, which is S_FALSE; the FAILED macro would take it for success, so
    // results must be compared with S_OK.
    EXPECT_EQ(document->Validate(), c.error == 0 ? S_OK : 1) << Log();
    // Exactly one id is expected, so validation has to stop at the first message.
    EXPECT_EQ(ErrorIds(), c.error == 0 ? std::vector<long>{} : std::vector<long>{c.error});
  }
  // The same asset again on a line of all areas is refused when another line holds it.
  auto document = Depreciation("PL", {{asset_, 10}});
  document->ManLines().SelectLine(1);
  EXPECT_EQ(document->ManLines().SetCode(asset_), 1);
  // The line that already holds the asset may be given it again: a line does not count as its own
  // duplicate.
  document->ManLines().SelectLine(0);
  EXPECT_EQ(document->ManLines().SetCode(asset_), S_OK);
}

TEST_F(ManualDepreciationTest, TheEntryBalancesAndATaxWouldBeRefusedUnposted) {
  auto balanced = Depreciation("PL", {{asset_, 100}});
  ASSERT_EQ(balanced->Add(), S_OK) << Log();
  // The sums run over the whole table, which works only while this is the sole journal entry.
  EXPECT_EQ(Text("SELECT printf('%.2f/%.2f', SUM(Debit), SUM(Credit)) FROM JDT1"), "100.00/100.00");

  // A tax amount credits more than the debit: the host refuses the entry and nothing stays.
  const long long stored = StoredRows();
  auto taxed = Depreciation("PL", {{asset_, 100}});
  // The helper leaves the empty line current; without this the tax would land there instead of on
  // the asset's line.
  taxed->ManLines().SelectLine(0);
  taxed->ManLines().SetTaxAmount(19);
  EXPECT_NE(taxed->Add(), S_OK);
  // The errors were not cleared in between, so this also shows that the balanced document reported
  // none.
  EXPECT_EQ(ErrorIds(), std::vector<long>{21141});
  EXPECT_EQ(StoredRows(), stored);
}

TEST_F(ManualDepreciationTest, FailuresAfterTheNumberRollBackAndShowTheirStep) {
  // With this mode documents are stored without ledger postings; it stays in force for both halves
  // of the test.
  Exec("UPDATE \"@KX_SMOD\" SET U_SysMode = 2");
  Persistence::CDBRecordCache::ClearAllCaches();
  const std::string marked = AcquiredAsset("AC1", CNQDateTime(2023, 6, 1), 1000, 0, 1);
  AddLineItem(marked, CNQDateTime(2024, 5, 1), 420);
  Persistence::CDBRecordCache::ClearAllCaches();
  services_->forecast = 1;  // the values would drop below the remainder
  auto document = Depreciation("PL", {{marked, 10}});
  // Validate passes although the forecast is already set to fail: the forecast takes effect only
  // in Add, which must then leave the number of stored rows as it was.
  ASSERT_EQ(document->Validate(), S_OK) << Log();
  const long long stored = StoredRows();
  EXPECT_NE(document->Add(), S_OK);
  EXPECT_EQ(ErrorIds(), std::vector<long>{21117});
  EXPECT_EQ(StoredRows(), stored);

  // Without ledger postings the document is stored without a journal entry.
  services_->errors.clear();
  // The forecast answer stays until it is changed, so it is reset before the document that should
  // succeed.
  services_->forecast = S_OK;
  auto unposted = Depreciation("PL", {{asset_, 10}});
  ASSERT_EQ(unposted->Add(), S_OK) << Log();
  EXPECT_TRUE(unposted->GetGLDocNum().empty());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM OJDT"), 0);
}

// The forecast judges a depreciation before it is stored; once stored, inside the write, the
// asset's book value is judged again. With a forecast that passes everything and a later credit
// of 500 in the ledger's area (another document's item), 600 - 500 leaves 100: a depreciation
// of 100 stands, one of 100.01 is refused with 21117 and rolled back.
TEST_F(ManualDepreciationTest, StoredBookValueBelowZeroIsRefusedWhateverTheForecast) {
  // Both credits belong to document D8, so each pass takes its own position, 1 and then 2.
  long item = 0;
  // The amounts are texts so that 100.01 becomes an exact decimal without passing through a
  // floating-point number.
  for (const auto& [amount, refused] : {std::pair{"100", false}, std::pair{"100.01", true}}) {
    SCOPED_TRACE(amount);
    // A new asset per pass keeps the first pass's credit and depreciation out of the second one's
    // book value.
    const std::string asset = AcquiredAsset("AC1", CNQDateTime(2023, 6, 1), 1000, 400, 1);
    CKXTransactionLineItemPCol items(company_, "D8", 0, false);
    CKXTransactionLineItemCntr credit;
    credit.SetDocNum("D8");
    credit.SetPosNum(++item);
    credit.SetDprArID(100);
    credit.SetAccount(asset);
    credit.SetFisYear("2024");
    credit.SetTrnsID(kxTrnsCreditMemo);
    credit.SetPostDate(CNQDateTime(2024, 5, 1));
    credit.SetAPC(-500);
    items.Add(credit);
    Persistence::CDBRecordCache::ClearAllCaches();
    services_->errors.clear();
    auto document = Depreciation("PL", {{asset, CNQCurrency(amount)}});
    // On 15 March the credit of 1 May has not yet reduced the book value of 600, so both amounts
    // pass here. Only the check within Add sees 600 - 500 - 100.01 = -0.01.
    ASSERT_EQ(document->Validate(), S_OK) << Log();
    const long long stored = StoredRows();
    EXPECT_EQ(document->Add() == S_OK, !refused) << Log();
    EXPECT_EQ(ErrorIds(), refused ? std::vector<long>{21117} : std::vector<long>{});
    EXPECT_EQ(StoredRows() == stored, refused);
  }
}

TEST_F(ManualDepreciationTest, DocumentListQuotesItsAliasesInEveryDialect) {
  // The expected statements belong to server types 2, 3 and 5 in this order. They differ in
  // quoting: plain names with quoted aliases, square brackets throughout, and quoted columns as
  // well as aliases.
  const std::string forms[3] = {
      "SELECT @KX_ODOC.U_DocNum AS \"Document No.\", @KX_ODOC.U_PostDate AS \"Document Date\", "
      "@KX_ODOC.U_PostDesc AS \"Description\"  FROM @KX_ODOC, @KX_ODOC2 WHERE @KX_ODOC.U_DocNum "
      "= @KX_ODOC2.U_DocNum AND ((@KX_ODOC2.U_TrnsID = '410' AND @KX_ODOC.U_DocNum like '1%' "
      ")OR (@KX_ODOC2.U_TrnsID = '420' AND @KX_ODOC.U_DocNum like '1%' )OR "
      "(@KX_ODOC2.U_TrnsID = '430' AND @KX_ODOC.U_DocNum like '1%' ))",
      "SELECT [@KX_ODOC].U_DocNum AS [Document No.], [@KX_ODOC].U_PostDate AS [Document "
      "Date], [@KX_ODOC].U_PostDesc AS [Description]  FROM [@KX_ODOC], [@KX_ODOC2] WHERE "
      "[@KX_ODOC].U_DocNum = [@KX_ODOC2].U_DocNum AND (([@KX_ODOC2].U_TrnsID = '410' AND "
      "[@KX_ODOC].U_DocNum like '1%' )OR ([@KX_ODOC2].U_TrnsID = '420' AND [@KX_ODOC].U_DocNum "
      "like '1%' )OR ([@KX_ODOC2].U_TrnsID = '430' AND [@KX_ODOC].U_DocNum like '1%' ))",
      "SELECT @KX_ODOC.\"U_DocNum\" AS \"Document No.\", @KX_ODOC.\"U_PostDate\" AS \"Document "
      "Date\", @KX_ODOC.\"U_PostDesc\" AS \"Description\"  FROM @KX_ODOC, @KX_ODOC2 WHERE "
      "@KX_ODOC.\"U_DocNum\" = @KX_ODOC2.\"U_DocNum\" AND ((@KX_ODOC2.\"U_TrnsID\" = '410' AND "
      "@KX_ODOC.\"U_DocNum\" like '1%' )OR (@KX_ODOC2.\"U_TrnsID\" = '420' AND "
      "@KX_ODOC.\"U_DocNum\" like '1%' )OR (@KX_ODOC2.\"U_TrnsID\" = '430' AND "
      "@KX_ODOC.\"U_DocNum\" like '1%' ))",
  };
  // Two documents, the first with two lines: listed once per line.
  ASSERT_EQ(Depreciation("PL", {{asset_, 10, "100"}, {asset_, 10, "300"}})->Add(), S_OK) << Log();
  ASSERT_EQ(Depreciation("SP1", {{asset_, 10}})->Add(), S_OK) << Log();
  auto document = NewDocument();
  const int types[4] = {2, 3, 5, QELtvbsCOM::kDefaultServerType};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(types[i]);
    company_->SetDbServerType(types[i]);
    // The filter is both input and output: the call turns "1" into the pattern "1%", so each pass
    // starts with a fresh one.
    std::string filter = "1";
    std::string sql;
    ASSERT_EQ(document->CreateObjectSQL(4, 18322, filter, sql), S_OK);
    EXPECT_EQ(filter, "1%");
    // The fourth type, the default, shares the bracketed form of type 3.
    EXPECT_EQ(sql, forms[i == 3 ? 1 : i]);
    const auto recordset =
        company_->GetBusinessObjectAs<QELtvbsCOM::IRecordset>(QELtvbsCOM::oRecordset);
    // Running the statement shows that it is accepted as well as spelled as expected. The join
    // gives one row per document line, 2 + 1 = 3.
    recordset->DoQuery(sql);
    int rows = 0;
    for (; !recordset->EoF(); recordset->MoveNext()) ++rows;
    EXPECT_EQ(rows, 3);
  }
}

}  // namespace
