/*
 * Creates company files through the host's creation code and its command line tool, then checks
 * the rows inside them with plain SQL. The country tests share the Expect helpers, which take an
 * open company and count rows that break a rule, so an expected 0 means the rule holds. The
 * expected tax groups are read from the default asset class files of the repository, which ties
 * those files to the tax setup of a new company. Further tests cover refused names and countries,
 * several processes creating one file, and the exit codes and printed rows of the tool.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "common/child_processes.h"
#include "common/test_files.h"
#include "host/company/company_tool.h"
#include "host/company/country_profiles.h"
#include "hostcompany_fixture.h"
#include "platform/com_error.h"

namespace hostcompany_test {
namespace {

using QELtvbsCOM::ICompany;

// The folder of the default asset classes of a country, beside the repository.
std::filesystem::path DefaultsFolder(const std::string& country) {
  // SE reads the folder SV and NZ reads AU; a country outside the map looks under its own code.
  // Where that folder does not exist, the generic set is taken, so the function does not report an
  // unknown country.
  const std::filesystem::path root = test_support::SourceFolder() / "addon" / "setup" / "defaults";
  static const std::map<std::string, std::string> sets = {{"SE", "SV"}, {"NZ", "AU"}};
  const auto set = sets.find(country);
  std::string name = set != sets.end() ? set->second : country;
  if (!std::filesystem::exists(root / name)) name = "generic";
  return root / name;
}

// Purchase and sales tax groups named by the default asset classes (columns 7 and 8).
std::set<std::string> DefaultClassTaxGroups(const std::string& country) {
  // A file that cannot be opened gives an empty set rather than an error; ExpectTaxSetup then
  // fails on its size check.
  std::ifstream file(DefaultsFolder(country) / "asset-classes.tsv");
  std::set<std::string> groups;
  std::string line;
  // The first line is dropped unread, so the column titles do not end up among the groups.
  std::getline(file, line);
  while (std::getline(file, line)) {
    std::vector<std::string> cells;
    std::stringstream row(line);
    // An empty cell between two tabs is kept, so later cells hold their index: "a<tab><tab>b"
    // gives three cells. A tab at the very end of the row adds no cell, which is why the size is
    // checked below.
    for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
    // Indexes count from 0, so 6 and 7 are columns 7 and 8.
    for (std::size_t i : {6u, 7u}) {
      if (i < cells.size() && !cells[i].empty()) groups.insert(cells[i]);
    }
  }
  return groups;
}

// Expects the years 2023 to 2025, so the company must have been created for 2024: one year before,
// the year itself and one after, 3 x 12 = 36 open periods.
void ExpectPeriods(ICompany& company) {
  EXPECT_EQ(Count(company, "SELECT COUNT(*) FROM OFPR WHERE PeriodStat = 'N'"), 36);
  // Dates are text in the form yyyymmdd, whose alphabetical order is also the order of time, so
  // MIN and MAX work on them directly.
  EXPECT_EQ(Text(company, "SELECT MIN(F_RefDate) FROM OFPR"), "20230101");
  EXPECT_EQ(Text(company, "SELECT MAX(T_RefDate) FROM OFPR"), "20251231");
  EXPECT_EQ(Text(company, "SELECT T_RefDate FROM OFPR WHERE Code = '2024-02'"), "20240229");
  // One row per year has 12 periods. The sum after it adds last day minus first day plus 1 per
  // period, after putting in the dashes julianday needs: February 2024 gives 28 + 1 = 29 days.
  EXPECT_EQ(Count(company, "SELECT COUNT(*) FROM OACP WHERE PeriodNum = 12"), 3);
  // Every day of the three years lies in exactly one period.
  EXPECT_EQ(Count(company,
                  "SELECT SUM(julianday(substr(T_RefDate,1,4)||'-'||substr(T_RefDate,5,2)||"
                  "'-'||substr(T_RefDate,7,2)) - julianday(substr(F_RefDate,1,4)||'-'||"
                  "substr(F_RefDate,5,2)||'-'||substr(F_RefDate,7,2)) + 1) FROM OFPR"),
            365 + 366 + 365);
}

// Canada is checked by its tax codes in STC1 and OSTA, the other countries by the tax groups in
// OVTG and VTG1 that their default asset classes name.
void ExpectTaxSetup(ICompany& company, const std::string& country) {
  if (country == "CA") {
    EXPECT_EQ(Count(company, "SELECT COUNT(*) FROM OVTG"), 0);
    EXPECT_EQ(Count(company, "SELECT COUNT(*) FROM STC1 WHERE STCCode = 'QC'"), 2);
    // The left join leaves A.Code null where a line of a tax code points to no authority. Both
    // code and type must match, so a line with the right code and the wrong type counts as broken
    // too.
    EXPECT_EQ(Count(company,
                    "SELECT COUNT(*) FROM STC1 L LEFT JOIN OSTA A ON A.Code = L.STACode"
                    " AND A.Type = L.STAType WHERE A.Code IS NULL"),
              0);
    return;
  }
  const std::set<std::string> groups = DefaultClassTaxGroups(country);
  // A failed ASSERT leaves this helper only; the calling test goes on with its next check. The set
  // drops duplicates, so 2 means two different groups over all classes of the country.
  ASSERT_EQ(groups.size(), 2u) << country;
  for (const std::string& group : groups) {
    EXPECT_EQ(Count(company, "SELECT COUNT(*) FROM VTG1 WHERE Code = ?", group), 2)
        << country << " " << group;
  }
}

// The SELECT passed in must name its column A, as the outer statement refers to R.A. Null accounts
// are skipped, and a SELECT without rows passes.
void ExpectAccountsPostable(ICompany& company, const std::string& column_sql) {
  EXPECT_EQ(Count(company,
                  "SELECT COUNT(*) FROM (" + column_sql +
                      ") R WHERE R.A IS NOT NULL AND"
                      " NOT EXISTS (SELECT 1 FROM OACT WHERE AcctCode = R.A AND Postable = 'Y')"),
            0)
      << column_sql;
}

TEST(CompanyCreation, EverySupportedCountryAndAnyOtherCode) {
  const std::map<std::string, std::string> currency = {
      {"DE", "EUR"}, {"CH", "CHF"}, {"AT", "EUR"}, {"FR", "EUR"}, {"CA", "CAD"}, {"BE", "EUR"},
      {"NL", "EUR"}, {"GB", "GBP"}, {"ES", "EUR"}, {"PT", "EUR"}, {"SE", "SEK"}, {"FI", "EUR"},
      {"CN", "CNY"}, {"KR", "KRW"}, {"SG", "SGD"}, {"DK", "DKK"}, {"AU", "AUD"}, {"NZ", "NZD"},
      {"HU", "HUF"}, {"ZA", "ZAR"}, {"NO", "NOK"}, {"IT", "EUR"}};
  // The table above has 22 entries, the 21 supported countries and IT. A newly supported country
  // needs an entry there as well, or currency.at throws.
  ASSERT_EQ(host::company::SupportedCountries().size(), 21u);
  std::vector<std::string> countries = host::company::SupportedCountries();
  // IT stands for a code outside the supported list: it must still give a complete company.
  countries.push_back("IT");
  ScratchFolder folder;
  for (const std::string& country : countries) {
    SCOPED_TRACE(country);
    const auto company = MakeCompany(folder, country);
    EXPECT_EQ(company->Country(), country);
    EXPECT_EQ(company->LocalCurrency(), currency.at(country));
    EXPECT_EQ(company->SystemCurrency(), "USD");
    EXPECT_EQ(company->GetDisplayFormats(), host::company::DisplayFormatsOfCountry(country));
    ExpectPeriods(*company);
    ExpectTaxSetup(*company, country);
    // One rate per day for the system currency, none for the local one.
    EXPECT_EQ(Count(*company, "SELECT COUNT(*) FROM ORTT WHERE Currency = 'USD'"), 1096);
    EXPECT_EQ(Count(*company, "SELECT COUNT(*) FROM ORTT WHERE Currency = ?", currency.at(country)),
              0);
    // Every account another master record names exists and can be posted to.
    ExpectAccountsPostable(*company, "SELECT DebPayAcct AS A FROM OCRD");
    // For Canada OVTG is empty, as ExpectTaxSetup demands, so this check passes there without
    // looking at an account.
    ExpectAccountsPostable(*company, "SELECT Account AS A FROM OVTG");
    // A UNION takes its column names from the first SELECT, so the alias A is needed once.
    ExpectAccountsPostable(*company,
                           "SELECT PurchAcct AS A FROM OSTA UNION SELECT SalesAcct FROM OSTA");
    EXPECT_EQ(Count(*company, "SELECT COUNT(*) FROM OCRD WHERE CardType = 'S'"), 3);
    EXPECT_EQ(Count(*company, "SELECT COUNT(*) FROM OCRD WHERE CardType = 'C'"), 3);
    EXPECT_EQ(Count(*company, "SELECT COUNT(*) FROM OPRJ"), 3);
    EXPECT_EQ(Count(*company, "SELECT COUNT(*) FROM OOCR"), 3);
    EXPECT_EQ(Text(*company, "SELECT ItmsGrpNam FROM OITB WHERE ItmsGrpCod = 101"), "Items");
    EXPECT_EQ(Count(*company, "SELECT COUNT(*) FROM OITB WHERE ItmsGrpCod = 100"), 0);
    // No segments are defined unless they are asked for, and the format code then equals the
    // account code, as the next check demands.
    EXPECT_EQ(Count(*company, "SELECT COUNT(*) FROM OASG"), 0);
    EXPECT_EQ(Count(*company, "SELECT COUNT(*) FROM OACT WHERE FormatCode <> AcctCode"), 0);
  }
}

TEST(CompanyCreation, GermanChartHoldsEveryDefaultDeterminationAccount) {
  // Every account the German SKR03 and SKR04 default account determinations name.
  const char* accounts[] = {"0027", "2307", "4822", "2180", "4826", "2182", "2310", "2315",
                            "4850", "2185", "8837", "0065", "4840", "2184", "8820", "0090",
                            "4830", "2183", "0210", "0320", "0400", "0410", "0480", "4855",
                            "2186", "0135", "4900", "6200", "7380", "7382", "6896", "4856",
                            "6240", "0215", "6220", "7385", "6895", "4845", "0240", "7383",
                            "7386", "7387", "0520", "0650", "0670", "6260"};
  ScratchFolder folder;
  const auto company = MakeCompany(folder, "DE");
  for (const char* account : accounts) {
    // The account is bound as text, which keeps leading zeros: "0027" must not turn into 27.
    EXPECT_EQ(Text(*company, "SELECT Postable FROM OACT WHERE AcctCode = ?", account), "Y")
        << account;
  }
  // Revenue accounts for the retirement lists, expense or other accounts for acquisitions.
  EXPECT_EQ(Text(*company, "SELECT ActType FROM OACT WHERE AcctCode = '8820'"), "I");
  EXPECT_EQ(Text(*company, "SELECT ActType FROM OACT WHERE AcctCode = '4830'"), "E");
  // T0 is in the chart but takes no postings, so being listed in OACT is not enough to make an
  // account postable.
  EXPECT_EQ(Text(*company, "SELECT Postable FROM OACT WHERE AcctCode = 'T0'"), "N");
}

TEST(CompanyCreation, SegmentedChartKeepsKeysAndShowsSegments) {
  ScratchFolder folder;
  // The last argument asks for segmented accounts; the year is passed just to reach it.
  const auto company = MakeCompany(folder, "GB", 2024, true);
  EXPECT_TRUE(company->SegmentedAccounts());
  EXPECT_EQ(company->GetCompanyService()->GetAdminData()->Segmentation(), 1);
  EXPECT_EQ(Count(*company, "SELECT COUNT(*) FROM OASG"), 2);
  // The key stays 1130 while the format code joins both segments without a separator: 1130 and 01
  // give 113001.
  EXPECT_EQ(Text(*company, "SELECT FormatCode FROM OACT WHERE AcctCode = '1130'"), "113001");
  EXPECT_EQ(
      Text(*company, "SELECT segment_0 || '-' || segment_1 FROM OACT WHERE AcctCode = '1130'"),
      "1130-01");
}

TEST(CompanyCreation, RefusesExistingFileAndBadCountryLeavingNothing) {
  ScratchFolder folder;
  const std::string path = folder.File("company.db");
  { std::ofstream(path) << "not a company"; }
  host::company::CompanyCreationOptions options;
  options.country = "DE";
  EXPECT_THROW(host::company::CreateCompany(path, options), _com_error);
  // "not a company" is 13 characters long, so an unchanged size shows that the refused creation
  // neither emptied nor extended the file.
  EXPECT_EQ(std::filesystem::file_size(path), 13u);  // untouched

  // Too short, too long, or with a digit: a code must be two letters. The check on the file shows
  // that the refusal leaves none behind.
  for (const char* country : {"", "D", "DEU", "D1"}) {
    options.country = country;
    const std::string other = folder.File(std::string("bad") + country + ".db");
    EXPECT_THROW(host::company::CreateCompany(other, options), _com_error) << country;
    EXPECT_FALSE(std::filesystem::exists(other)) << country;
  }

  // Names SQLite would take for a database that vanishes when it is closed.
  options.country = "DE";
  // The country is valid again at this point. With "D1" left over from the loop above, the
  // creation would be refused for the country and the name would go untested.
  for (const char* nameless : {"", ":memory:"}) {
    EXPECT_THROW(host::company::CreateCompany(nameless, options), _com_error) << nameless;
  }
}

TEST(CompanyCreation, CountryCodeIsTakenInUpperCase) {
  ScratchFolder folder;
  const auto company = MakeCompany(folder, "de");
  EXPECT_EQ(company->Country(), "DE");
  // Account 4830 belongs to the German chart, so the chart too was chosen by the upper case code
  // and not by "de" as given.
  EXPECT_EQ(Count(*company, "SELECT COUNT(*) FROM OACT WHERE AcctCode = '4830'"), 1);
}

// Several processes create the same company file at once: one of them makes it, the others
// fail without touching it.
TEST(CompanyCreation, ConcurrentCreationsOfOneFileLeaveOneCompany) {
  constexpr int kCreators = 4;
  ScratchFolder folder;
  const std::string path = folder.File("shared.db");
  // Exit codes: 0 made the company, 1 refused with a host error, 2 reported nothing made.
  const std::vector<int> codes = test_support::RunInChildProcesses(kCreators, [&](int) {
    try {
      host::company::CompanyCreationOptions options;
      options.country = "DE";
      options.year = 2024;
      // A result that tests false without an exception gets its own code, 2, which the check below
      // rejects.
      return host::company::CreateCompany(path, options) ? 0 : 2;
    } catch (const _com_error&) {
      return 1;
    }
  });
  int made = 0;
  for (const int code : codes) {
    EXPECT_TRUE(code == 0 || code == 1) << code;
    made += code == 0 ? 1 : 0;
  }
  EXPECT_EQ(made, 1);
  ASSERT_TRUE(std::filesystem::exists(path));
  const auto company = ICompany::Open(path, "manager");
  // One row in OADM and 36 periods show that the losing processes added nothing to the winner's
  // file.
  EXPECT_EQ(Count(*company, "SELECT COUNT(*) FROM OADM"), 1);
  EXPECT_EQ(Count(*company, "SELECT COUNT(*) FROM OFPR"), 36);
}

// Runs the tool inside the test process. Both texts are replaced on each call, so a check on them
// sees the latest run only.
int RunTool(const std::vector<std::string>& args, std::string& out, std::string& err) {
  std::ostringstream out_stream, err_stream;
  const int code = host::company::RunCompanyTool(args, out_stream, err_stream);
  out = out_stream.str();
  err = err_stream.str();
  return code;
}

TEST(CompanyTool, CreatesACompanyAndPrintsRowsOfAStatement) {
  ScratchFolder folder;
  const std::string path = folder.File("tool.db");
  std::string out, err;
  ASSERT_EQ(RunTool({"create", path, "--country", "FR", "--year", "2023", "--language", "22",
                     "--server-type", "3"},
                    out, err),
            0)
      << err;
  {
    // The block lets go of this company before the tool opens the same file again.
    const auto company = ICompany::Open(path, "manager");
    EXPECT_EQ(company->DbServerType(), 3);
    EXPECT_EQ(company->LanguageNumber(), 22);
    // The years start one before the one asked for, so 2023 gives 2022.
    EXPECT_EQ(Text(*company, "SELECT MIN(Category) FROM OFPR"), "2022");
  }

  ASSERT_EQ(RunTool({"sql", path, "SELECT PrjCode, PrjName FROM OPRJ ORDER BY PrjCode"}, out, err),
            0)
      << err;
  EXPECT_EQ(out, "PrjCode\tPrjName\nP001\tHeadquarters\nP002\tPlant\nP003\tResearch\n");

  // SQLite knows neither TOP nor N'...' literals, so this passes only if the tool translates the
  // statement. Server type 1 is given to this run, although the company was created with 3.
  ASSERT_EQ(RunTool({"sql", path,
                     "SELECT TOP 1 CardCode FROM OCRD WHERE CardType = N'S' ORDER BY CardCode",
                     "--server-type", "1"},
                    out, err),
            0)
      << err;
  EXPECT_EQ(out, "CardCode\nV1000\n");
}

TEST(CompanyTool, ReportsUsageAndFailures) {
  ScratchFolder folder;
  std::string out, err;
  // Exit code 2 stands for arguments that make no sense, such as the year "20x4"; 1 stands for a
  // well-formed command that failed, such as a missing file or an unknown column.
  EXPECT_EQ(RunTool({}, out, err), 2);
  EXPECT_EQ(RunTool({"create", folder.File("x.db")}, out, err), 2);  // no country
  EXPECT_EQ(RunTool({"create", folder.File("x.db"), "--country", "DE", "--year", "20x4"}, out, err),
            2);
  EXPECT_EQ(RunTool({"sql", folder.File("x.db")}, out, err), 2);  // no statement
  EXPECT_EQ(RunTool({"sql", folder.File("missing.db"), "SELECT 1"}, out, err), 1);
  EXPECT_FALSE(err.empty());
  ASSERT_EQ(RunTool({"create", folder.File("y.db"), "--country", "DE"}, out, err), 0) << err;
  EXPECT_EQ(RunTool({"sql", folder.File("y.db"), "SELECT NoSuchColumn FROM OACT"}, out, err), 1);
}

}  // namespace
}  // namespace hostcompany_test
