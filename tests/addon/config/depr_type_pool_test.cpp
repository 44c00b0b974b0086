/*
 * Checks how depreciation type pools are stored, changed and removed, each test on its own company
 * copy. A pool is one row in @KX_CPOL, with its descriptions in @KX_CPOL1 by language and country.
 * The tests hand a filled container to SetData, call Add, Update or Delete, and then read both
 * tables with plain SQL, so the result does not rest on the object's own view. The failure cases
 * also check that neither table keeps part of a refused change.
 */
#include "addon/config/depr_type_pool.h"

#include <gtest/gtest.h>

#include <string>

#include "addon/config/config_company_fixture.h"

namespace {

class DeprTypePoolTest : public config_test::ConfigCompanyTest {
 protected:
  CKXDeprTypePoolCntr Pool(const std::string& id, const std::string& lang,
                           const std::string& country, const std::string& desc) {
    CKXDeprTypePoolCntr pool;
    pool.SetDeprTpID(id);
    pool.SetLang(lang);
    pool.SetCountry(country);
    pool.SetDesc(desc);
    return pool;
  }

  // The pool's text rows as "Lang/Country=Desc;" in key order.
  std::string Texts(const std::string& id) {
    // GROUP_CONCAT over no rows gives NULL, which IFNULL turns into an empty string, so "" means
    // no text row. A row with an empty description would still show, as "DE/DE=".
    return Text(
        "SELECT IFNULL(GROUP_CONCAT(t, ';'), '') FROM (SELECT U_Lang || '/' || "
        "U_Country || '=' || U_Desc AS t FROM \"@KX_CPOL1\" WHERE U_DeprTpID = '" +
        id + "' ORDER BY U_Lang, U_Country)");
  }

  std::string PoolRows(const std::string& id) {
    return Text("SELECT COUNT(*) FROM \"@KX_CPOL\" WHERE U_DeprTpID = '" + id + "'");
  }
};

TEST_F(DeprTypePoolTest, AddWithoutTextThenUpdateAddsTheTextRow) {
  CKXDeprTypePool pools(company_, CKXLanguage("DE"), CKXCountry("DE"));
  // With an empty description Add writes the pool row alone.
  ASSERT_EQ(pools.SetData(Pool("P1", "DE", "DE", "")), S_OK);
  ASSERT_EQ(pools.Add(), S_OK) << Log();
  EXPECT_EQ(PoolRows("P1"), "1");
  EXPECT_EQ(Texts("P1"), "");
  EXPECT_TRUE(pools.Exists("P1"));
  ASSERT_EQ(pools.Goto("P1"), S_OK);  // listed without a text
  EXPECT_EQ(pools.GetDesc(), "");

  ASSERT_EQ(pools.SetData(Pool("P1", "DE", "DE", "Sonderabschreibung")), S_OK);
  ASSERT_EQ(pools.Update(), S_OK) << Log();
  EXPECT_EQ(Texts("P1"), "DE/DE=Sonderabschreibung");
  EXPECT_EQ(pools.GetDeprTpID(), "P1");
  EXPECT_EQ(pools.GetDesc(), "Sonderabschreibung");

  // The text row exists by now, so this Update must change it in place; a second row would show up
  // as another entry in Texts.
  ASSERT_EQ(pools.SetData(Pool("P1", "DE", "DE", "Geändert")), S_OK);
  ASSERT_EQ(pools.Update(), S_OK) << Log();
  EXPECT_EQ(Texts("P1"), "DE/DE=Geändert");
}

TEST_F(DeprTypePoolTest, UpdateAddsARowForAnotherCountryOfTheLanguage) {
  CKXDeprTypePool austrian(company_, CKXLanguage("DE"), CKXCountry("AT"));
  ASSERT_EQ(austrian.SetData(Pool("P2", "DE", "AT", "Österreich")), S_OK);
  ASSERT_EQ(austrian.Add(), S_OK) << Log();

  CKXDeprTypePool german(company_, CKXLanguage("DE"), CKXCountry("DE"));
  // The pool is found by its ID alone, although its only text belongs to AT.
  ASSERT_EQ(german.Goto("P2"), S_OK);
  EXPECT_EQ(german.GetDesc(), "");  // no text of this country
  ASSERT_EQ(german.SetData(Pool("P2", "DE", "DE", "Deutschland")), S_OK);
  ASSERT_EQ(german.Update(), S_OK) << Log();
  EXPECT_EQ(Texts("P2"), "DE/AT=Österreich;DE/DE=Deutschland");
}

TEST_F(DeprTypePoolTest, UpdateOfAMissingPoolWritesNothing) {
  CKXDeprTypePool pools(company_, CKXLanguage("EN"), CKXCountry("GB"));
  ASSERT_EQ(pools.SetData(Pool("ZZ", "EN", "GB", "Nowhere")), S_OK);
  EXPECT_EQ(pools.Update(), E_FAIL);
  EXPECT_EQ(Texts("ZZ"), "");
  EXPECT_EQ(PoolRows("ZZ"), "0");
  // The failed Update must also end its transaction, or later work on the company would run inside
  // it.
  EXPECT_FALSE(pools.IsInTransaction());
  EXPECT_EQ(pools.Goto("ZZ"), E_FAIL);
  // A failed Goto leaves no current pool, so the ID set through SetData no longer shows.
  EXPECT_EQ(pools.GetDeprTpID(), "");
}

TEST_F(DeprTypePoolTest, DeleteRemovesEveryTextAndThePoolEvenWhenTypesNameIt) {
  CKXDeprTypePool pools(company_, CKXLanguage("EN"), CKXCountry("GB"));
  ASSERT_EQ(pools.SetData(Pool("P3", "EN", "GB", "Pool three")), S_OK);
  ASSERT_EQ(pools.Add(), S_OK) << Log();
  // This text is in another language and country than the object's own, so Delete has to remove
  // texts by pool and not just the one it displays.
  Exec(
      "INSERT INTO \"@KX_CPOL1\" (Code, Name, U_DeprTpID, U_Lang, U_Country, U_Desc) VALUES "
      "('X1', 'X1', 'P3', 'FR', 'FR', 'Trois')");
  // A depreciation type that names the pool does not block Delete, unlike a class row that names a
  // depreciation type.
  Exec(
      "INSERT INTO \"@KX_CDPT\" (Code, Name, U_DprTypID, U_DefName, U_DeprTpID) VALUES ('D1', "
      "'D1', 'SP1', 'Special', 'P3')");
  ASSERT_EQ(pools.Goto("P3"), S_OK);
  ASSERT_EQ(pools.Delete(), S_OK) << Log();
  EXPECT_EQ(Texts("P3"), "");
  EXPECT_EQ(PoolRows("P3"), "0");
  EXPECT_FALSE(pools.Exists("P3"));
}

TEST_F(DeprTypePoolTest, ATextRowThatCannotBeWrittenTakesThePoolBack) {
  // A text row without a pool takes the key that Add will need: the pool row itself can be
  // written, but its text row cannot.
  Exec(
      "INSERT INTO \"@KX_CPOL1\" (Code, Name, U_DeprTpID, U_Lang, U_Country, U_Desc) VALUES "
      "('X2', 'X2', 'P5', 'EN', 'GB', 'Left over')");
  CKXDeprTypePool pools(company_, CKXLanguage("EN"), CKXCountry("GB"));
  ASSERT_EQ(pools.SetData(Pool("P5", "EN", "GB", "New")), S_OK);
  EXPECT_LT(pools.Add(), 0);
  // The pool row is rolled back with the failed text, while the row that was there before stays
  // unchanged.
  EXPECT_EQ(PoolRows("P5"), "0");
  EXPECT_EQ(Texts("P5"), "EN/GB=Left over");
}

TEST_F(DeprTypePoolTest, ADuplicatePoolIsRefusedAndRolledBack) {
  CKXDeprTypePool pools(company_, CKXLanguage("EN"), CKXCountry("GB"));
  ASSERT_EQ(pools.SetData(Pool("P4", "EN", "GB", "")), S_OK);
  ASSERT_EQ(pools.Add(), S_OK) << Log();
  // The second try carries a text where the first had none, so the empty Texts below shows that
  // nothing of it was kept.
  ASSERT_EQ(pools.SetData(Pool("P4", "EN", "GB", "Again")), S_OK);
  EXPECT_LT(pools.Add(), 0);
  EXPECT_EQ(PoolRows("P4"), "1");
  EXPECT_EQ(Texts("P4"), "");
  EXPECT_NE(Log().find("PersistenceException: "), std::string::npos);
}

}  // namespace
