/*
 * Checks tax amounts, accounts and lines on fixture companies of each server type, for two tax
 * systems: tax groups whose rate depends on the posting date, and the sales tax codes of country
 * CA, which are made of one line per authority. The direction ("I" or "O") and the country given
 * to the constructor select the codes. Sales tax codes are read during construction, so a test
 * inserts its rows before it creates the object. The last test compares the text of the rate
 * statement alone and needs no company.
 */
#include "addon/hostdata/tax_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addon/hostdata/hostdata_fixture.h"

namespace {

using HmxUtilities::CHMXboTaxCodes;
using HmxUtilities::TKXMapSalesTaxLineValues;
using hostdata_test::CompanyFixture;

class VatTaxTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // A group with rates from 1 January and 1 July.
    fixture_.Run(
        "INSERT INTO OVTG (Code, Name, Category, Account, Rate, EquVatPr, Exempt) VALUES "
        "('TJ', 'Half-year rates', 'I', 'ACC-TJ', 19, 0, 'N')");
    fixture_.Run(
        "INSERT INTO VTG1 (Code, EffecDate, Rate, EquVatPr) VALUES ('TJ', '20240101', 16, 0), "
        "('TJ', '20240701', 19, 0)");
  }

  // The tax of `net` for the code at the date, or the failure's code as text.
  std::string Tax(CHMXboTaxCodes& codes, const char* net, const std::string& code,
                  const CNQDateTime& date) {
    // The start value -1 shows whether a failed call has touched the result.
    CNQCurrency tax(-1);
    const HRESULT result = codes.CalculateTaxFromNet(CNQCurrency(net), code, tax, date);
    // A failure's text ends with the amount, so "failed ... -1" proves that the tax was left as it
    // was.
    return result == S_OK ? tax.ToBSTR() : "failed " + std::to_string(result) + " " + tax.ToBSTR();
  }

  CompanyFixture fixture_{GetParam()};
};

TEST_P(VatTaxTest, TaxOfTheRateInForceOnThePostingDateRoundedToCents) {
  CHMXboTaxCodes codes(fixture_.Company(), "I", "DE");
  const CNQDateTime june30(2024, 6, 30);
  const CNQDateTime july1(2024, 7, 1);
  EXPECT_EQ(Tax(codes, "100.00", "ZSI", july1), "8");   // 7.5 % plus 0.5 % surcharge
  // 33.33 at 19 % is 6.3327, which rounds to 6.33.
  EXPECT_EQ(Tax(codes, "33.33", "TJ", july1), "6.33");  // 6.3327
  // One day before the change the January rate of 16 % still applies; on 1 July itself the new one
  // does.
  EXPECT_EQ(Tax(codes, "100", "TJ", june30), "16");
  EXPECT_EQ(Tax(codes, "100", "TJ", july1), "19");
  // A time of day on the first day of a rate does not change the choice.
  EXPECT_EQ(Tax(codes, "100", "TJ", CNQDateTime(2024, 7, 1, 10, 30, 0)), "19");
  EXPECT_EQ(Tax(codes, "100", "ZEI", july1), "0");  // exempt
  // The quote in the code must not break the statement. Only the word "failed" is compared, so the
  // error's code is left open.
  EXPECT_EQ(Tax(codes, "100", "O'X", july1).substr(0, 6), "failed");

  // No rate on or before the date: a failure, and the tax is not set.
  EXPECT_EQ(Tax(codes, "100", "TJ", CNQDateTime(2023, 12, 31)),
            "failed " + std::to_string(E_FAIL) + " -1");
  // The log names the code and the date first, and then the calculation that failed because of it.
  EXPECT_NE(fixture_.Log().find("No rate of tax code TJ on or before 2023-12-31."),
            std::string::npos);
  EXPECT_NE(fixture_.Log().find("Failed to calculate the tax amount from net price."),
            std::string::npos);
}

TEST_P(VatTaxTest, OneLinePerGroupWithItsAccountAndTheComputedTax) {
  CHMXboTaxCodes codes(fixture_.Company(), "I", "DE");
  std::vector<std::string> listed;
  // First and Next return S_OK while they stand on a code, which ends the loop after the last one.
  for (HRESULT moved = codes.First(); moved == S_OK; moved = codes.Next()) {
    listed.push_back(codes.GetCode());
  }
  // TJ was inserted by SetUp yet comes first: the codes are listed in the order of their names.
  EXPECT_EQ(listed, (std::vector<std::string>{"TJ", "V2", "ZEI", "ZSI"}));

  TKXMapSalesTaxLineValues values;
  ASSERT_EQ(
      codes.CalculateSalTaxLineValues("TJ", CNQCurrency("250"), values, CNQDateTime(2024, 6, 1)),
      S_OK);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].first, 0);
  const auto& line = values[0].second;
  EXPECT_EQ(line.GetTaxAccount(), "ACC-TJ");
  EXPECT_EQ(line.GetLineNum(), 0);
  EXPECT_EQ(line.GetSTACode(), "TJ");
  EXPECT_EQ(line.GetSTAType(), -1);
  // GetRate gives the 19 % stored with the group in OVTG, while the tax below uses the rate of 1
  // June: 250 at 16 % is 40.
  EXPECT_EQ(line.GetRate(), CNQCurrency(19));
  EXPECT_EQ(line.GetBaseAmount(), CNQCurrency(250));
  EXPECT_EQ(line.GetTaxAmount(), CNQCurrency(40));

  // An empty code leaves the list alone; an unknown one empties it.
  EXPECT_EQ(codes.CalculateSalTaxLineValues("", CNQCurrency(1), values, CNQDateTime(2024, 6, 1)),
            S_OK);
  EXPECT_EQ(values.size(), 1u);
  // Codes are matched with their case, so "tj" is unknown although "TJ" exists.
  EXPECT_EQ(codes.CalculateSalTaxLineValues("tj", CNQCurrency(1), values, CNQDateTime(2024, 6, 1)),
            S_OK);
  EXPECT_TRUE(values.empty());
  // A failed computation is returned.
  EXPECT_EQ(codes.CalculateSalTaxLineValues("TJ", CNQCurrency(1), values, CNQDateTime(2020, 1, 1)),
            E_FAIL);
  // The first rate of TJ starts on 1 January 2024, so 2020 has none and no line without a tax is
  // left in the list.
  EXPECT_TRUE(values.empty());
}

// The country is compared with its case: "ca" loads tax groups with one line each, as other
// countries do, and the direction "O" leaves out input groups.
TEST_P(VatTaxTest, LowerCaseCaIsNoSalesTaxCountry) {
  CHMXboTaxCodes codes(fixture_.Company(), "O", "ca");
  ASSERT_NE(codes.FindLines("A2"), nullptr);
  EXPECT_EQ(codes.FindLines("A2")->size(), 1u);
  EXPECT_EQ(codes.FindLines("V2"), nullptr);  // an input group
}

INSTANTIATE_TEST_SUITE_P(ServerTypes, VatTaxTest, ::testing::ValuesIn(hostdata_test::kServerTypes),
                         hostdata_test::ServerTypeName);

class SalesTaxTest : public ::testing::TestWithParam<int> {
 protected:
  // Reads the expected account from OSTA itself, so the test does not depend on the fixture's
  // account numbers.
  std::string Account(const std::string& authority, const char* column) {
    return hostcompany_test::Text(*fixture_.Company(),
                                  std::string("SELECT ") + column + " FROM OSTA WHERE Code = ?",
                                  authority);
  }

  CompanyFixture fixture_{GetParam(), "CA"};
};

TEST_P(SalesTaxTest, LinesOfACodeWithTheAuthoritiesAccountsAndTheLinesOwnRates) {
  for (const char* direction : {"I", "O"}) {
    CHMXboTaxCodes codes(fixture_.Company(), direction, "CA");
    TKXMapSalesTaxLineValues values;
    ASSERT_EQ(
        codes.CalculateSalTaxLineValues("BC", CNQCurrency("200"), values, CNQDateTime(2024, 5, 1)),
        S_OK);
    ASSERT_EQ(values.size(), 2u);
    // Purchases post to the authority's PurchAcct and sales to its SalesAcct; the rates and
    // amounts are the same for both.
    const char* column = std::string(direction) == "I" ? "PurchAcct" : "SalesAcct";
    EXPECT_EQ(values[0].second.GetSTACode(), "GST");
    EXPECT_EQ(values[0].second.GetTaxAccount(), Account("GST", column));
    EXPECT_EQ(values[0].second.GetTaxAmount(), CNQCurrency(10));
    EXPECT_EQ(values[1].second.GetSTACode(), "BCPST");
    EXPECT_EQ(values[1].second.GetTaxAccount(), Account("BCPST", column));
    EXPECT_EQ(values[1].second.GetAuthorityRate(), CNQCurrency(7));
    EXPECT_EQ(values[1].second.GetTaxAmount(), CNQCurrency(14));
    // The first member of each pair repeats the line number of its values.
    EXPECT_EQ(values[1].first, values[1].second.GetLineNum());
    // Both lines are computed on the net amount: 7 % of 200 is 14, not 7 % of 200 plus the first
    // line's 10.
    EXPECT_EQ(values[1].second.GetBaseAmount(), CNQCurrency(200));

    // A code without lines gives none.
    ASSERT_NE(codes.FindLines("EX"), nullptr);
    EXPECT_TRUE(codes.FindLines("EX")->empty());
  }
}

TEST_P(SalesTaxTest, LinesEndAtTheFirstWithoutAuthorityAndDirectionsSelectCodes) {
  // T3 is valid for purchases only, so direction "I" finds it and "O" does not.
  fixture_.Run(
      "INSERT INTO OSTC (Code, Name, Rate, ValidForAR, ValidForAP) VALUES ('T3', 'three', 0, 'N', "
      "'Y')");
  fixture_.Run(
      "INSERT INTO STC1 (STCCode, Line_ID, STACode, STAType, EfctivRate) VALUES "
      "('T3', 0, 'GST', 1, 6), ('T3', 1, '', 0, 0), ('T3', 2, 'QST', 4, 9.975)");
  CHMXboTaxCodes purchases(fixture_.Company(), "I", "CA");
  ASSERT_NE(purchases.FindLines("T3"), nullptr);
  ASSERT_EQ(purchases.FindLines("T3")->size(), 1u);
  // The tax uses the line's own rate, not the authority's.
  TKXMapSalesTaxLineValues values;
  ASSERT_EQ(purchases.CalculateSalTaxLineValues("T3", CNQCurrency("100"), values,
                                                CNQDateTime(2024, 5, 1)),
            S_OK);
  ASSERT_EQ(values.size(), 1u);
  // The line's EfctivRate of 6 gives 6 on 100; the authority's 5 is only reported.
  EXPECT_EQ(values[0].second.GetTaxAmount(), CNQCurrency(6));
  EXPECT_EQ(values[0].second.GetAuthorityRate(), CNQCurrency(5));

  CHMXboTaxCodes sales(fixture_.Company(), "O", "CA");
  EXPECT_EQ(sales.FindLines("T3"), nullptr);
}

TEST_P(SalesTaxTest, CodeNamingAMissingAuthorityCannotBeLoaded) {
  // One code with a wrong line is enough to make the whole load fail, although nothing asks for
  // BAD.
  fixture_.Run("INSERT INTO OSTC (Code, Name, Rate) VALUES ('BAD', 'bad', 0)");
  fixture_.Run(
      "INSERT INTO STC1 (STCCode, Line_ID, STACode, STAType, EfctivRate) VALUES "
      "('BAD', 0, 'NOPE', 9, 1)");
  try {
    CHMXboTaxCodes codes(fixture_.Company(), "O", "CA");
    // Reached only if the constructor does not throw. FAIL records the failure and leaves the
    // test, so the log is not checked then.
    FAIL() << "loaded";
  } catch (const _com_error& error) {
    EXPECT_EQ(error.Error(), E_FAIL);
  }
  const std::string log = fixture_.Log();
  EXPECT_NE(log.find("oSalesTaxAuthorities not founded STACode = NOPE, STAType = 9"),
            std::string::npos);
  EXPECT_NE(log.find("LoadSalesTaxLines failed."), std::string::npos);
  EXPECT_NE(log.find("RQ-API: ErrNo="), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(ServerTypes, SalesTaxTest,
                         ::testing::ValuesIn(hostdata_test::kServerTypes),
                         hostdata_test::ServerTypeName);

// The newest date comes first in each form, so the first row holds the rate in force. For TJ on 1
// July 2024 the rows would be 19 and then 16.
TEST(TaxStatements, RateQueryOfEachServerType) {
  const CNQDateTime date(2024, 7, 1);
  // The quote inside V'2 is doubled, and the date is written as an ISO text without a time.
  EXPECT_EQ(CHMXboTaxCodes::RateQuery(2, "V'2", date),
            "SELECT Code, Rate, EffecDate, EquVatPr FROM VTG1 WHERE (Code = 'V''2') AND "
            "(EffecDate<= TIMESTAMP_ISO('2024-07-01')) ORDER BY EffecDate DESC");
  // Type 5 puts the column names in double quotes, but not the table's name, and compares with a
  // full date and time.
  EXPECT_EQ(CHMXboTaxCodes::RateQuery(5, "V2", date),
            "SELECT \"Code\", \"Rate\", \"EffecDate\", \"EquVatPr\" FROM VTG1 WHERE (\"Code\" = "
            "'V2') AND (\"EffecDate\"<= '2024-07-01 00:00:00') ORDER BY \"EffecDate\" DESC");
  // These types share one form; style 112 reads the date as yyyymmdd, whatever the server's
  // language.
  for (const int type : {1, 3, 4}) {
    EXPECT_EQ(CHMXboTaxCodes::RateQuery(type, "V2", date),
              "SELECT Code, Rate, EffecDate, EquVatPr FROM VTG1 WHERE (Code = 'V2') AND "
              "(EffecDate<=CONVERT(datetime,'20240701',112)) ORDER BY EffecDate DESC");
  }
}

}  // namespace
