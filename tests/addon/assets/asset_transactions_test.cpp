/*
 * Covers the stored documents of fixed assets: the codes for document types, the collections of
 * headers, lines and items, and the ways of loading an asset's items. AddHistory lays down a small
 * set of postings whose dates, years, cancellation and transfer direction differ, and the load
 * tests name the items each variant must pick from it. Collections opened for one document accept
 * reads and writes by key, while those opened for an asset refuse them. The last tests compare one
 * read of an asset with the separate loads by year and check that the queries can use an index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "addon/assets/asset_documents.h"
#include "addon/assets/asset_line_item_rows.h"
#include "addon/assets/transaction_line_items.h"
#include "addon/config/config_company_fixture.h"
#include "framework/persistence_exception.h"

namespace {

using config_test::ConfigCompanyTest;

// Codes match with their exact case, and an unknown or empty code gives 0. In the other direction
// a number without a code gives a filler of zeros as wide as the code: "0000" for document types,
// "00" for offset types.
TEST(AssetDocumentCodes, MapBothWaysExactly) {
  EXPECT_EQ(DocTypeFromCode("ACQU"), 1);
  EXPECT_EQ(DocTypeFromCode("CHOP"), 7);
  EXPECT_EQ(DocTypeFromCode("acqu"), 0);
  EXPECT_EQ(DocTypeFromCode(""), 0);
  EXPECT_EQ(DocTypeToCode(6), "WRUP");
  EXPECT_EQ(DocTypeToCode(0), "0000");
  EXPECT_EQ(DocTypeToCode(8), "0000");
  EXPECT_EQ(OffsetTypeFromCode("GL"), 2);
  EXPECT_EQ(OffsetTypeToCode(3), "00");
  EXPECT_EQ(LineTargetFromCode("FA"), 1);
  EXPECT_EQ(LineTargetFromCode("fa"), 0);
  EXPECT_EQ(LineTargetToCode(2), "GL");
  EXPECT_EQ(BoolToYN(true), "Y");
}

class AssetTransactionsTest : public ConfigCompanyTest {
 protected:
  long long Count(const std::string& sql) { return std::stoll(Text(sql)); }

  // A header of the type and one line on the account (receiving side `revenue`).
  void AddDocument(const std::string& docNum, long type, const std::string& account,
                   const std::string& revenue = "") {
    // The header collection is opened for the document type and the line collection for the
    // document number, so each accepts the row added to it.
    CKXDocumentPCol headers(company_, type);
    CKXDocumentCntr header;
    header.SetDocNum(docNum);
    header.SetTrnsID(type);
    header.SetFisYear("2024");
    header.SetPostDate(CNQDateTime(2024, 3, 10));
    // The time 14:25 is kept apart from the date and reads back as 1425.
    header.SetCreationDateTime(CNQDateTime(2024, 3, 10, 14, 25), "manager");
    headers.Add(header);
    CKXDocumentLinePCol lines(company_, docNum);
    CKXDocumentLineCntr line;
    line.SetDocNum(docNum);
    line.SetPosNum(1);
    line.SetPosTyp(1);
    line.SetAccount(account);
    line.SetAcctRevn(revenue);
    line.SetTrnsID(110);
    line.SetPrice(CNQCurrency("1234.56"));
    lines.Add(line);
  }

  void AddItem(const std::string& docNum, long area, const std::string& account,
               const std::string& year, const CNQDateTime& date, bool canceled = false,
               const std::string& transferTo = "") {
    // Opened for one document, the mode in which items may be written. The account is free to
    // differ from that of the document's line, which AddHistory uses for D5.
    CKXTransactionLineItemPCol items(company_, docNum, 0, false);
    CKXTransactionLineItemCntr item;
    item.SetDocNum(docNum);
    item.SetPosNum(1);
    item.SetDprArID(area);
    item.SetAccount(account);
    item.SetFisYear(year);
    item.SetPostDate(date);
    item.SetCanceled(canceled);
    item.SetTrnfAsst(transferTo);
    item.SetTrnsID(110);
    item.SetAPC(CNQCurrency("100.10"));
    items.Add(item);
  }

  // Document and area of every item of the browser, in its order.
  static std::vector<std::string> Items(CKXTransactionLineItems& items) {
    // Walks the browser from its first item and leaves it at the end, so the list shows the
    // browser's own order.
    std::vector<std::string> found;
    CKXTransactionLineItemCntr item;
    for (items.First(); !items.EoF(); items.Next()) {
      items.GetData(item);
      found.push_back(item.GetDocNum() + "/" + std::to_string(item.GetDprArID()));
    }
    return found;
  }

  // D1 (two areas) and D2 on 10 March, D3 cancelled, D4 in June, D7 in April entered after
  // D4, D5 a transfer from A2 into A1, D6 of the previous year.
  void AddHistory() {
    // The headers are stored in the order D1 to D7, which is the order of entry that the tests by
    // row code build on. D7 is entered after D4 but dated before it, so date order and entry order
    // can be told apart.
    for (const char* doc : {"D1", "D2", "D3", "D4", "D5", "D6", "D7"}) AddDocument(doc, 1, "A1");
    AddItem("D1", 100, "A1", "2024", CNQDateTime(2024, 3, 10));
    AddItem("D1", 200, "A1", "2024", CNQDateTime(2024, 3, 10));
    AddItem("D2", 100, "A1", "2024", CNQDateTime(2024, 3, 10));
    AddItem("D3", 100, "A1", "2024", CNQDateTime(2024, 5, 1), true);
    AddItem("D4", 100, "A1", "2024", CNQDateTime(2024, 6, 1));
    AddItem("D5", 100, "A2", "2024", CNQDateTime(2024, 4, 1), false, "A1");
    AddItem("D6", 100, "A1", "2023", CNQDateTime(2023, 5, 1));
    AddItem("D7", 100, "A1", "2024", CNQDateTime(2024, 4, 15));
  }

  // The row code marks when a header was entered relative to others; the loads for the same date
  // take it as their boundary.
  std::string RowCodeOf(const std::string& docNum) {
    CKXDocumentPCol headers(company_, 1);
    CKXDocumentCntr header;
    EXPECT_TRUE(headers.Find(docNum, header));
    return header.GetRowCode();
  }

  // For loads where a test claims which items come, not in what order.
  static std::vector<std::string> Sorted(std::vector<std::string> list) {
    std::sort(list.begin(), list.end());
    return list;
  }
};

// The transaction types the code knows are those of the database definitions, one for one: a
// type added to either alone would pass the switches over the types unseen.
TEST_F(AssetTransactionsTest, TheKnownTransactionTypesAreThoseOfTheDefinitions) {
  std::string known;
  // Tries every id from -1 to 9999 and lists the known ones in rising order. A type of the
  // database above that range would still show up as a difference.
  for (long id = -1; id < 10000; ++id) {
    if (KXTransactionTypeOf(id)) known += (known.empty() ? "" : ";") + std::to_string(id);
  }
  // The ids are stored as text, so they are cast for sorting; as text "1000" would come before
  // "110" and the two lists would differ in order alone.
  EXPECT_EQ(known, Text("SELECT group_concat(U_TrnsID, ';') FROM (SELECT U_TrnsID FROM "
                        "\"@KX_STRN\" ORDER BY CAST(U_TrnsID AS INTEGER))"));
}

TEST_F(AssetTransactionsTest, HeaderAndLineReadBackAsWritten) {
  AddDocument("9", 6, "A1");
  CKXDocumentPCol headers(company_, 6);
  CKXDocumentCntr header;
  ASSERT_TRUE(headers.Find("9", header));
  EXPECT_EQ(header.GetTrnsID(), 6);
  EXPECT_EQ(header.GetCreationUser(), "manager");
  EXPECT_EQ(header.GetCreationTime(), 1425);
  EXPECT_EQ(header.GetCreationDate(), CNQDateTime(2024, 3, 10));
  EXPECT_FALSE(header.GetRowCode().empty());
  // The type number 6 is stored as the code WRUP. An offset type never set is stored as "00".
  EXPECT_EQ(Text("SELECT U_TrnsID || '/' || U_Canceled || '/' || U_DocType FROM \"@KX_ODOC\""),
            "WRUP/N/00");
  // Another type's collection does not see it; a missing number leaves a cleared header.
  CKXDocumentPCol acquisitions(company_, 1);
  // Puts a value into the header first, so that the empty number afterwards shows the failed Find
  // has cleared it.
  header.SetDocNum("x");
  EXPECT_FALSE(acquisitions.Find("9", header));
  EXPECT_EQ(header.GetDocNum(), "");

  CKXDocumentLinePCol lines(company_, "9");
  CKXDocumentLineCntr line;
  ASSERT_TRUE(lines.Find(1, line));
  EXPECT_EQ(line.GetTrnsID(), 110);
  EXPECT_EQ(line.GetPrice(), CNQCurrency("1234.56"));
  // Position type 1 is stored as the code FA, while the transaction type of a line stays a number.
  EXPECT_EQ(Text("SELECT U_PosTyp || '/' || U_TrnsID FROM \"@KX_ODOC2\""), "FA/110");
}

TEST_F(AssetTransactionsTest, LinesByAccountSeeBothSidesAndRefuseKeyedWrites) {
  AddDocument("1", 1, "A1");
  AddDocument("2", 5, "A2", "A1");
  AddDocument("3", 1, "A3");
  CKXDocumentLinePCol lines(company_, "A1", 1);
  // Document 1 has A1 as its account and document 2 has it on the receiving side; document 3 does
  // not touch it.
  EXPECT_EQ(lines.GetRecordCount(), 2);
  CKXDocumentLineCntr line;
  line.SetRemark("kept");
  // A position is unique within one document only: here both lines of A1 have position 1. The
  // keyed Find is therefore refused and, unlike the header's Find, leaves the line passed in as it
  // was.
  EXPECT_FALSE(lines.Find(1, line));
  EXPECT_EQ(line.GetRemark(), "kept");
  EXPECT_FALSE(lines.Exists(1));
  try {
    lines.Update(line);
    FAIL() << "no exception";
  } catch (const Persistence::CNQPersistenceException& error) {
    EXPECT_EQ(error.GetErrorString(), "CKXDocumentLinePCol::Update failed. Wrong key.");
  }
  EXPECT_THROW(lines.Remove(1), Persistence::CNQPersistenceException);
  // The refused update and removal must not have touched a row.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC2\""), 3);
}

TEST_F(AssetTransactionsTest, LoadVariantsSelectTheirItems) {
  AddHistory();
  {
    CKXTransactionLineItemPCol byDocument(company_, "D1", 0, false);
    EXPECT_EQ(byDocument.GetRecordCount(), 2);
  }
  {  // every year, posted on the asset, cancelled ones included; never a document "A1"
    CKXTransactionLineItems all(company_, "A1", "", false);
    EXPECT_EQ(Sorted(Items(all)), (std::vector<std::string>{"D1/100", "D1/200", "D2/100", "D3/100",
                                                            "D4/100", "D6/100", "D7/100"}));
    CKXTransactionLineItems received(company_, "A1", "", true);
    EXPECT_EQ(Items(received), std::vector<std::string>{"D5/100"});
  }
  {
    // The six are D1 twice, D2, D3, D4 and D7. D6 belongs to 2023, and D5 is posted on A2.
    CKXTransactionLineItems year(company_, "A1", "2024", false);
    EXPECT_EQ(year.GetCount(), 6);
    // With the company as the last argument the load takes both sides, items posted on the asset
    // and those transferred to it, so D5 joins the six.
    CKXTransactionLineItems both("A1", "2024", company_);
    EXPECT_EQ(Sorted(Items(both)), (std::vector<std::string>{"D1/100", "D1/200", "D2/100", "D3/100",
                                                             "D4/100", "D5/100", "D7/100"}));
    CKXTransactionLineItems everyYear("A1", "", company_);
    // No year means all years: the six of 2024, D5 and D6 of 2023 make eight.
    EXPECT_EQ(everyYear.GetCount(), 8);
  }
  {  // later postings: not cancelled, not on the date itself, in date order
    CKXTransactionLineItems later(company_, "A1", CNQDateTime(2024, 3, 10));
    // D3 is cancelled and D5 is posted on A2, so both are missing although they are later. D7 of
    // 15 April comes before D4 of 1 June.
    EXPECT_EQ(Items(later), (std::vector<std::string>{"D7/100", "D4/100"}));
  }
  {  // same date, entered after or before a header
    // Splits the postings of one day by order of entry. The boundary document itself is left out:
    // after D1 comes D2 alone, before D2 the two items of D1.
    CKXTransactionLineItems after(company_, "A1", CNQDateTime(2024, 3, 10), RowCodeOf("D1"), true);
    EXPECT_EQ(Items(after), std::vector<std::string>{"D2/100"});
    CKXTransactionLineItems before(company_, "A1", CNQDateTime(2024, 3, 10), RowCodeOf("D2"),
                                   false);
    EXPECT_EQ(Items(before), (std::vector<std::string>{"D1/100", "D1/200"}));
  }
}

// One read of an asset's items selects what each load by asset and year reads, in the same
// order: stored texts compare without trailing spaces but with their case.
TEST_F(AssetTransactionsTest, OneReadOfAnAssetSelectsAsTheLoadsOfItsYears) {
  AddHistory();
  AddDocument("D8", 1, "A1");
  AddItem("D8", 100, "A1", "2024", CNQDateTime(2024, 7, 1), false, "A2");  // A1 gives to A2
  // An asset number that differs from A1 in case alone; its item must not turn up among those of
  // A1.
  AddDocument("D9", 1, "a1");
  AddItem("D9", 100, "a1", "2024", CNQDateTime(2024, 7, 1));
  // Trailing spaces are written straight to the table in the account, the year and the receiving
  // asset, so that each comparison is tried on padded text.
  Exec("UPDATE \"@KX_ODOC3\" SET U_Account = 'A1  ' WHERE U_DocNum = 'D2'");
  Exec("UPDATE \"@KX_ODOC3\" SET U_FisYear = '2024 ' WHERE U_DocNum = 'D4'");
  Exec("UPDATE \"@KX_ODOC3\" SET U_TrnfAsst = 'A1 ' WHERE U_DocNum = 'D5'");
  // Built after the changes above, because the rows are read once and then selected from in
  // memory.
  const CKXAssetLineItemRows rows(company_, "A1");
  const auto names = [](const CKXAssetLineItemRows::Rows& items) {
    std::vector<std::string> found;
    for (const CKXTransactionLineItemCntr& item : items)
      found.push_back(item.GetDocNum() + "/" + std::to_string(item.GetDprArID()));
    return found;
  };
  CKXTransactionLineItems all("A1", "", company_);
  // Compared without Sorted, since the order has to agree as well.
  EXPECT_EQ(names(rows.All()), Items(all));
  // The eight items of the history and D8 make nine; D9 belongs to "a1".
  EXPECT_EQ(rows.All().size(), 9u);
  // 2025 has no postings, so both ways must also agree on an empty result.
  for (const char* year : {"", "2023", "2024", "2025"}) {
    for (bool transfer : {false, true}) {
      CKXTransactionLineItems loaded(company_, "A1", year, transfer);
      EXPECT_EQ(names(rows.PostedOrReceived(year, transfer)), Items(loaded))
          << year << (transfer ? " received" : " posted");
    }
    // The empty text stands for all years, a case compared through All above, so OfYear is asked
    // for real years only.
    if (*year == '\0') continue;
    CKXTransactionLineItems ofYear("A1", year, company_);
    EXPECT_EQ(names(rows.OfYear(year)), Items(ofYear)) << year;
  }
}

TEST_F(AssetTransactionsTest, ItemsOfOneDocumentAreUpdatedByKeyOnlyInDocumentMode) {
  AddHistory();
  CKXTransactionLineItemPCol byDocument(company_, "D1", 0, false);
  CKXTransactionLineItemCntr item;
  // Within a document, an item's key is its position and area: D1 has position 1 twice, for areas
  // 100 and 200.
  ASSERT_TRUE(byDocument.Find(1, 200, item));
  EXPECT_EQ(item.GetAPC(), CNQCurrency("100.10"));
  item.SetCanceled(true);
  byDocument.Update(item);
  // D3 was cancelled from the start and D1/200 is added here, which makes two; a wider update
  // would give more.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM \"@KX_ODOC3\" WHERE U_Canceled = 'Y'"), 2);

  CKXTransactionLineItemPCol byAsset(company_, "A1", 1, false);
  // Position 1 and area 200 occur just once among the items of A1, yet the lookup is refused: the
  // mode decides, not the data. Across documents such a key may repeat, as position 1 with area
  // 100 does.
  EXPECT_FALSE(byAsset.Find(1, 200, item));
  EXPECT_THROW(byAsset.Update(item), Persistence::CNQPersistenceException);
  EXPECT_THROW(byAsset.Remove(1, 200), Persistence::CNQPersistenceException);

  item.SetSalvageV(CNQCurrency(5));
  item.Clear();
  EXPECT_TRUE(item.GetSalvageV().IsZero());
  EXPECT_EQ(item.GetDocNum(), "");
}

// An asset's items are read for every asset a job computes: each read must search an index,
// never scan the whole table (one scan per asset makes a run over all assets quadratic).
TEST_F(AssetTransactionsTest, ItemReadsOfOneAssetSearchAnIndex) {
  // The conditions cover the loads by posted asset, by receiving asset, and by year with both
  // sides.
  const char* filters[] = {
      "\"A\".\"U_Account\" = 'A1'",
      "\"A\".\"U_TrnfAsst\" = 'A1'",
      "\"A\".\"U_FisYear\" = '2024' AND (\"A\".\"U_Account\" = 'A1' OR "
      "\"A\".\"U_TrnfAsst\" = 'A1')",
  };
  for (const char* filter : filters) {
    SCOPED_TRACE(filter);
    // EXPLAIN QUERY PLAN does not run the query; it returns one row per step of the plan, with the
    // description in column 3. The plan does not depend on finding items, so no history is added.
    host::data::Statement plan(
        *company_, std::string("EXPLAIN QUERY PLAN SELECT \"A\".* FROM \"@KX_ODOC3\" AS \"A\" "
                               "WHERE ") +
                       filter + " ORDER BY \"A\".\"U_DocNum\"");
    std::string steps;
    while (plan.Step()) steps += plan.ColumnText(3) + "; ";
    EXPECT_NE(steps.find("USING INDEX"), std::string::npos) << steps;
    // The check for an index is not enough alone: a plan can name an index and still walk through
    // the whole table, which SQLite describes as a scan.
    EXPECT_EQ(steps.find("SCAN A"), std::string::npos) << steps;
  }
}

}  // namespace
