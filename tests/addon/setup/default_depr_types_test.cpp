/*
 * Checks how a country code leads to a set of depreciation types and how that set is stored in a
 * company. The choice of provider and its row count are tested without a company; the storing
 * tests run a provider on a fresh German copy and read the table back with SQL. Together they show
 * that a run adds only types not yet stored, in file order, and stops at the first that fails.
 */
#include "addon/setup/default_depr_types.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "addon/setup/default_data_fixture.h"
#include "addon/setup/default_data_setup.h"

namespace {

using default_data_test::CompanyCopy;

// The caller owns the provider. The language is fixed to EN, as these tests look at codes and
// numbers, not at texts.
std::unique_ptr<CKXDefaultDeprTypesBase> Provider(const CompanyCopy& copy,
                                                  const std::string& country) {
  auto provider = CreateDefaultDeprTypes(country, copy.Company(), "EN");
  EXPECT_NE(provider, nullptr);
  return provider;
}

// The code must match in full and in case: "de" and "DEU" fall back to generic, and so does "SV",
// which is a set but not a country code.
TEST(DefaultDeprTypes, ProviderIsChosenByTheCountryCodeAsAWhole) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"DE", "DE"},      {"SE", "SV"},      {"NZ", "AU"},    {"AU", "AU"},      {"NO", "NO"},
      {"US", "generic"}, {"de", "generic"}, {"", "generic"}, {"SV", "generic"}, {"DEU", "generic"}};
  for (const auto& [country, set] : cases) {
    EXPECT_EQ(DefaultSetOfCountry(country), set) << country;
    // A null company is enough here, as only the set code and the row count are asked for and
    // nothing is stored.
    const auto provider = CreateDefaultDeprTypes(country, nullptr, "EN");
    const auto* ofSet = dynamic_cast<const CKXDefaultDeprTypesOfSet*>(provider.get());
    ASSERT_NE(ofSet, nullptr);
    EXPECT_EQ(ofSet->GetSetCode(), set) << country;
  }
  EXPECT_EQ(CreateDefaultDeprTypes("HU", nullptr, "HU")->GetRowCount(), 14);
  EXPECT_EQ(CreateDefaultDeprTypes("US", nullptr, "EN")->GetRowCount(), 10);
}

TEST(DefaultDeprTypes, TypesAreStoredOnceWithTheirCodesAndPercentages) {
  CompanyCopy copy("DE", default_data_test::CurrentTestName());
  const long long texts = copy.Count("SELECT COUNT(*) FROM \"@KX_CDPT1\"");
  ASSERT_EQ(Provider(copy, "DE")->addDefaultDeprTypes(), S_OK);
  EXPECT_EQ(copy.Count("SELECT COUNT(*) FROM \"@KX_CDPT\""), 10);
  EXPECT_EQ(copy.Count("SELECT COUNT(*) FROM \"@KX_CDPT1\""), texts);  // no text rows
  // The inner SELECT sorts first because group_concat has no order of its own; sorted by Code, the
  // types appear in the order they were added.
  EXPECT_EQ(copy.Scalar("SELECT group_concat(U_DprTypID, ',') FROM (SELECT U_DprTypID FROM "
                        "\"@KX_CDPT\" ORDER BY Code)"),
            "0000,LVA,LINP,LINH,DG30,DG20,D20,GD50,GD25,GD40");
  // Read in parts: FY, PR and PR are the three period rules, 000000000 is three bases of "000",
  // APC12=3.5 is the first level, and 0000=0.0 is the unused fourth level with base "000" and year
  // 0.
  EXPECT_EQ(copy.Scalar("SELECT U_DefName || '/' || U_DpMethID || '/' || U_Rounding || '/' || "
                        "U_PerAcq1 || U_PerAcq2 || U_PerRet || '/' || U_sBase || U_sDivisor || "
                        "U_dBase || '/' || U_mBase01 || U_mYear01 || '=' || U_mPerc01 || '/' || "
                        "U_mBase04 || U_mYear04 || '=' || U_mPerc04 || '/' || U_maDecBa || "
                        "U_spMeth || '/' || U_SalvPerc || '/' || U_PerDpRev FROM \"@KX_CDPT\" "
                        "WHERE U_DprTypID = 'GD50'"),
            "GD50/4/Y/FYPRPR/000000000/APC12=3.5/0000=0.0/Y0/0.0/0.0");
  EXPECT_EQ(copy.Scalar("SELECT U_dBase || '/' || U_dPercent || '/' || U_dFactor || '/' || "
                        "U_dAltDTyp FROM \"@KX_CDPT\" WHERE U_DprTypID = 'D20'"),
            "NBV/20.0/2.0/LINP");

  // A second run adds nothing and keeps what is stored, also a changed type.
  copy.Company()->Execute("UPDATE \"@KX_CDPT\" SET U_DpMethID = 3 WHERE U_DprTypID = 'LINP'");
  copy.Company()->Execute("DELETE FROM \"@KX_CDPT\" WHERE U_DprTypID = 'D20'");
  Persistence::CDBRecordCache::ClearAllCaches();
  // Of the ten types only D20 is missing, so 9 + 1 gives 10 again, while LINP keeps the changed
  // method 3.
  ASSERT_EQ(Provider(copy, "DE")->addDefaultDeprTypes(), S_OK);
  EXPECT_EQ(copy.Count("SELECT COUNT(*) FROM \"@KX_CDPT\""), 10);
  EXPECT_EQ(copy.Scalar("SELECT U_DpMethID FROM \"@KX_CDPT\" WHERE U_DprTypID = 'LINP'"), "3");
  EXPECT_EQ(copy.Count("SELECT COUNT(*) FROM \"@KX_CDPT\" WHERE U_DprTypID = 'D20'"), 1);
}

// A type the database refuses ends the installation: the types before it stay, the later
// rows are not tried.
TEST(DefaultDeprTypes, FailedTypeStopsTheInstallation) {
  CompanyCopy copy("DE", default_data_test::CurrentTestName());
  // The fourth type (LINH) has the method of the third (LINP).
  copy.Company()->Execute("CREATE UNIQUE INDEX one_per_method ON \"@KX_CDPT\" (U_DpMethID)");
  // LINH breaks the unique index, so the fourth of ten rows fails and the remaining six are not
  // tried.
  EXPECT_NE(Provider(copy, "DE")->addDefaultDeprTypes(), S_OK);
  EXPECT_EQ(copy.Scalar("SELECT group_concat(U_DprTypID, ',') FROM (SELECT U_DprTypID FROM "
                        "\"@KX_CDPT\" ORDER BY Code)"),
            "0000,LVA,LINP");
}

}  // namespace
