/*
 * Exercises a store of depreciation run rows that holds a limited page in memory and spills the
 * rest to a temporary file. The tests add rows built from an index, walk them page by page through
 * a callback, and compare a text rendering of what was added with what came back. They also cover
 * a callback that stops the walk and a store with no rows.
 */
#include "addon/run/depr_run_asset_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CKXDeprRunPostingDetailCntr Row(int index, const std::string& asset, const char* ordinary,
                                const char* special) {
  CKXDeprRunPostingDetailCntr row;
  row.SetRunID(100000000 + index);
  row.SetDprArID(index % 2 == 0 ? 100 : 300);
  row.SetAcctDetn(index);
  row.SetAsstNum(asset);
  row.SetAcOrdDp("4830");
  row.SetAcSpeDp(index % 2 == 0 ? "" : "4840");
  // The apostrophe here and the non-ASCII letters below must survive the spill unchanged.
  row.SetAcBalanc("O'Brien");
  row.SetAcSpeBal("Größe");
  row.SetDebit(CNQCurrency(ordinary));
  row.SetCredit(CNQCurrency(ordinary));
  row.SetDebiSpDp(CNQCurrency(special));
  row.SetCredSpDp(CNQCurrency(special));
  // The store drops this field and OrdProject. They are filled here so that the comparison fails
  // if either one comes back.
  row.SetGLDocNum("not kept");
  row.OrdProject = "not kept";
  return row;
}

// Every stored column and the period row's key as text, one line per row.
std::string Described(const KXDeprRunAssetRow& asset) {
  const CKXDeprRunPostingDetailCntr& row = asset.row;
  return std::to_string(row.GetRunID()) + "/" + std::to_string(row.GetDprArID()) + "/" +
         std::to_string(row.GetAcctDetn()) + "/" + row.GetAsstNum() + "/" + row.GetAcOrdDp() + "/" +
         row.GetAcSpeDp() + "/" + row.GetAcBalanc() + "/" + row.GetAcSpeBal() + "/" +
         row.GetDebit().ToBSTR() + "/" + row.GetCredit().ToBSTR() + "/" +
         row.GetDebiSpDp().ToBSTR() + "/" + row.GetCredSpDp().ToBSTR() + "/" +
         std::to_string(asset.period) + "/" + asset.specKey + "/" +
         std::to_string(asset.marksBefore) + "/" + row.GetGLDocNum() + row.OrdProject + "\n";
}

// Rows beyond the page in memory come back from the temporary file as they were added, in
// order, page by page, as often as asked: exact amounts, any text, the period, key and marks.
TEST(DeprRunAssetRows, RowsComeBackInOrderPageByPageWhateverWasSpilled) {
  struct Amounts {
    const char* asset;
    const char* ordinary;
    const char* special;
  };
  // The third amount has 24 significant digits, more than a double can hold, so a detour through
  // floating point would show up as a difference.
  const Amounts amounts[] = {{"A1", "60", "0"},
                             {"", "-10.5", "0.000001"},
                             {"ÄÖ-12345678", "999999999999999999.999999", "-0.01"},
                             {"A4", "0", "12.34"},
                             {"A5", "0.1", "0.2"}};
  // Five rows give five pages of one, then two full pages and a rest of one, then a single page
  // that is exactly full.
  for (const std::size_t pageRows : {std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
    SCOPED_TRACE("page of " + std::to_string(pageRows));
    CKXDeprRunAssetRows rows(pageRows);
    std::string added;
    int index = 0;
    for (const Amounts& a : amounts) {
      const KXDeprRunAssetRow asset{Row(index, a.asset, a.ordinary, a.special), index + 1,
                                    index % 2 == 0 ? "" : "K'", index - 1};
      rows.Add(asset.row, asset.period, asset.specKey, asset.marksBefore);
      KXDeprRunAssetRow stored = asset;
      stored.row.SetGLDocNum("");
      stored.row.OrdProject.clear();
      added += Described(stored);
      ++index;
    }
    EXPECT_EQ(rows.Count(), 5u);
    // The second pass shows that reading does not use up the rows.
    for (int pass = 0; pass < 2; ++pass) {
      std::string read;
      std::vector<std::size_t> sizes;
      ASSERT_EQ(rows.ForEachPage([&](const CKXDeprRunAssetRows::Page& page) {
        sizes.push_back(page.size());
        for (const KXDeprRunAssetRow& asset : page) read += Described(asset);
        return S_OK;
      }),
                S_OK);
      EXPECT_EQ(read, added);
      // The page count rounds up: with pages of two, (5 + 1) / 2 is 3, and the last page holds 5 -
      // 2 * 2 = 1 row.
      EXPECT_EQ(sizes.size(), (5 + pageRows - 1) / pageRows);
      EXPECT_EQ(sizes.back(), 5 - (sizes.size() - 1) * pageRows);
    }
  }
}

TEST(DeprRunAssetRows, AFailingPageEndsTheWalkWithItsResult) {
  CKXDeprRunAssetRows rows(2);
  for (int i = 0; i < 5; ++i) rows.Add(Row(i, "A" + std::to_string(i), "1", "0"), 3, "");
  int pages = 0;
  EXPECT_EQ(rows.ForEachPage(
                [&](const CKXDeprRunAssetRows::Page&) { return ++pages == 2 ? E_ABORT : S_OK; }),
            E_ABORT);
  // Five rows in pages of two would make three pages; the third is not visited after the failure.
  EXPECT_EQ(pages, 2);
  // With no rows the callback is not called, otherwise its E_FAIL would be the result.
  EXPECT_EQ(
      CKXDeprRunAssetRows().ForEachPage([](const CKXDeprRunAssetRows::Page&) { return E_FAIL; }),
      S_OK);
}

}  // namespace
