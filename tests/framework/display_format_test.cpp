// Amounts and dates shown in the company's display format.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "framework/addon_form.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "host/company/country_profiles.h"
#include "host/data/company.h"
#include "platform/com_error.h"

namespace {

using QELtvbsCOM::ICompany;
using QELtvbsCOM::ICompanyPtr;

// The companies a test creates are files in one folder that exists only while the test runs.
class DisplayFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart. Tests of one program
    // share the path, so TearDown has to clear it: two of them create DE.db.
    folder_ = std::filesystem::temp_directory_path() /
              ("nq_display_format_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The country names the database file as well as choosing the formats, so a test should ask for
  // each country only once; a second call would aim at the same file.
  ICompanyPtr CompanyOf(const std::string& country) {
    QELtvbsCOM::CompanySettings settings;
    settings.country = country;
    settings.formats = host::company::DisplayFormatsOfCountry(country);
    return ICompany::Create((folder_ / (country + ".db")).string(), settings, "manager");
  }

  std::filesystem::path folder_;
};

TEST_F(DisplayFormatTest, AmountsPercentagesAndDatesFollowTheCompanysCountry) {
  struct Case {
    const char* country;
    const char* amount;    // 1234.56
    const char* negative;  // -1234567.891
    const char* percent;   // 12.5
    const char* date;      // 31 December 2024
  };
  // Amounts show two decimals and percentages four, so -1234567.891 becomes -1.234.567,89 for DE.
  // CH, FR and SE group no thousands, and the unlisted XY gets the same formats as DE.
  const Case cases[] = {
      {"DE", "1.234,56", "-1.234.567,89", "12,5000", "31.12.2024"},
      {"GB", "1,234.56", "-1,234,567.89", "12.5000", "31/12/2024"},
      {"CH", "1234.56", "-1234567.89", "12.5000", "31.12.2024"},
      {"FR", "1234,56", "-1234567,89", "12,5000", "31/12/2024"},
      {"US", "1,234.56", "-1,234,567.89", "12.5000", "12/31/2024"},
      {"SE", "1234,56", "-1234567,89", "12,5000", "2024-12-31"},
      {"XY", "1.234,56", "-1.234.567,89", "12,5000", "31.12.2024"},  // any other country
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.country);
    const ICompanyPtr company = CompanyOf(c.country);
    EXPECT_EQ(CNQCurrency("1234.56").StringFromMoney(company, QELtvbsCOM::mpt_Amount), c.amount);
    EXPECT_EQ(CNQCurrency("-1234567.891").StringFromMoney(company, 1), c.negative);
    EXPECT_EQ(CNQCurrency("12.5").StringFromMoney(company, QELtvbsCOM::mpt_Percent), c.percent);
    const CNQDateTime date(2024, 12, 31);
    EXPECT_EQ(date.StringFromDate(company), c.date);
    // What is shown reads back to the same value.
    EXPECT_EQ(CNQCurrency::FromDisplayText(c.amount, company, 1), CNQCurrency("1234.56"));
    // The third decimal was rounded away for display, so the text reads back as -1234567.89 and
    // not as the original -1234567.891.
    EXPECT_EQ(CNQCurrency::FromDisplayText(c.negative, company, 1), CNQCurrency("-1234567.89"));
    CNQDateTime back;
    EXPECT_TRUE(back.SetDate(c.date, company));
    EXPECT_EQ(back, date);
    // Digits in year, month, day order are accepted for every country here, next to the company's
    // own date format.
    EXPECT_TRUE(back.SetDate("20241231", company));
    EXPECT_EQ(back, date);
    // A form of the company shows its dates the same way.
    CNQAddOnForm form(nullptr, 1);
    form.SetCompany(company);
    EXPECT_EQ(form.StringFromDate(date), c.date);
    EXPECT_EQ(form.StringFromDate(CNQDateTime()), "");
  }
}

// A company without amount decimals (won, forint) reads back its own display texts.
TEST_F(DisplayFormatTest, ACompanyWithoutAmountDecimalsReadsItsOwnAmounts) {
  // The formats are set by hand instead of through CompanyOf, because the test depends on zero
  // decimals together with a comma for thousands.
  QELtvbsCOM::CompanySettings settings;
  settings.country = "KR";
  settings.formats.decimal_separator = '.';
  settings.formats.thousands_separator = ",";
  settings.formats.amount_decimals = 0;
  const ICompanyPtr company = ICompany::Create((folder_ / "KR.db").string(), settings, "manager");
  const CNQCurrency amount("987654321987");
  const std::string shown = amount.StringFromMoney(company, QELtvbsCOM::mpt_Amount);
  EXPECT_EQ(shown, "987,654,321,987");
  EXPECT_EQ(CNQCurrency::FromDisplayText(shown, company, QELtvbsCOM::mpt_Amount), amount);
  // The comma only groups digits here: "1,234" is one thousand two hundred thirty-four, not a
  // fraction.
  EXPECT_EQ(CNQCurrency::FromDisplayText("1,234", company, QELtvbsCOM::mpt_Amount),
            CNQCurrency(1234));
  // Two digits after the thousands separator do not form a group, so the text is refused instead
  // of being read as 123 or 1.23.
  EXPECT_THROW(CNQCurrency::FromDisplayText("1,23", company, QELtvbsCOM::mpt_Amount), _com_error);
}

TEST_F(DisplayFormatTest, UnknownPrecisionTypeOrNoCompanyIsAnError) {
  const ICompanyPtr company = CompanyOf("DE");
  for (int precision : {0, 2, 99}) {
    // The catch also checks the error code, which EXPECT_THROW alone would not do; ADD_FAILURE is
    // reached only if nothing was thrown.
    try {
      CNQCurrency(1).StringFromMoney(company, precision);
      ADD_FAILURE() << precision;
    } catch (const _com_error& error) {
      EXPECT_EQ(error.Error(), E_INVALIDARG);
    }
  }
  // A null company is an error for amounts and dates alike, while an empty date with a valid
  // company is simply an empty text.
  EXPECT_THROW(CNQCurrency(1).StringFromMoney(ICompanyPtr(), 1), _com_error);
  EXPECT_THROW(CNQDateTime(2024, 1, 1).StringFromDate(ICompanyPtr()), _com_error);
  EXPECT_EQ(CNQDateTime().StringFromDate(company), "");
}

}  // namespace
