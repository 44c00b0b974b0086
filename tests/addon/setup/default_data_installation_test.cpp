// A new company receives its country's default asset classes and depreciation types once, in
// the order the hub's default-data check runs the steps; what is stored is compared with the
// data files row by row.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "addon/setup/default_asset_classes.h"
#include "addon/setup/default_data_check.h"
#include "addon/setup/default_data_fixture.h"
#include "addon/setup/default_data_setup.h"
#include "addon/setup/default_depr_types.h"
#include "framework/currency.h"
#include "framework/date_time.h"
#include "host/data/items.h"
#include "host/data/sql_quote.h"

namespace {

using default_data_test::CompanyCopy;
using default_data_test::DefaultFileRows;
using Rows = std::vector<std::vector<std::string>>;

// The steps in the hub's order, each only after the earlier ones succeeded; the flag is set
// last.
HRESULT InstallDefaultData(const QELtvbsCOM::ICompanyPtr& company, const std::string& country,
                           const std::string& language) {
  // A flag already set ends the call before anything is created or written, so S_OK can also mean
  // that nothing was left to do.
  if (GetSysInit(company, 0) != 0) return S_OK;
  const auto classes = CreateDefaultAssetClasses(country, company, language);
  const auto types = CreateDefaultDeprTypes(country, company, language);
  // Both providers are made before the first write, so a missing one returns 1, which is not S_OK,
  // with the company still unchanged.
  if (!classes || !types) return 1;
  // From here result carries the first code other than S_OK past the remaining steps, so a failed
  // step leaves the flag unset and the next call runs the steps again.
  HRESULT result = CheckCompanyDefaultItemGroup(company, 0);
  if (result == S_OK) result = classes->addDefaultClasses();
  if (result == S_OK) result = types->addDefaultDeprTypes();
  if (result == S_OK) result = SetSysInit(company, 0);
  return result;
}

// Reads the company's database directly and returns each cell as text, in the statement's order; a
// caller that compares by position needs an ORDER BY. Without a row the result is empty.
Rows Query(const CompanyCopy& copy, const std::string& sql) {
  host::data::Statement statement(*copy.Company(), sql);
  Rows rows;
  while (statement.Step()) {
    std::vector<std::string> row;
    for (int i = 0; i < statement.ColumnCount(); ++i) row.push_back(statement.ColumnText(i));
    rows.push_back(row);
  }
  return rows;
}

// Lets values be compared as amounts rather than as text, with an empty cell counting as 0.
CNQCurrency Number(const std::string& text) { return CNQCurrency(text.empty() ? "0" : text); }

// Rounds to the nearest whole number, halves away from zero: "2.5" gives "3". std::stod throws on
// an empty cell, so the column must hold a number in each row.
std::string WholeNumber(const std::string& text) {
  return std::to_string(std::lround(std::stod(text)));
}

std::string Date(std::string text) {
  std::erase(text, '-');
  return text;
}

// Returns the text only if it equals one of the codes exactly, otherwise the fallback: with codes
// "1" and "2" and fallback "0", "2" stays "2" while "3" or an empty cell gives "0".
std::string Code(const std::string& text, const std::vector<std::string>& codes,
                 const std::string& other) {
  for (const std::string& code : codes) {
    if (text == code) return code;
  }
  return other;
}
std::string Base(const std::string& text) { return Code(text, {"APC", "NBV", "PRC"}, "000"); }

// The country goes to the provider factories, the set names the folder of the expected files and
// the language selects names and labels. Country and set are separate because they can differ: NZ
// uses the set AU.
struct CountryCase {
  const char* country;
  const char* set;
  const char* language;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CountryCase.
void PrintTo(const CountryCase& c, std::ostream* out) {
  *out << c.country << " (set " << c.set << ", language " << c.language << ")";
}

// Item name and foreign name as the set's rule chooses them.
std::pair<std::string, std::string> Names(const CountryCase& c,
                                          const std::vector<std::string>& row) {
  const std::string set = c.set;
  const std::string language = c.language;
  // Columns count from 0. Column 1 is the name common to all sets' rules; columns 8 and 9 are read
  // only by the rules below, after this return.
  if (set == "generic") return {row[1], ""};
  if (set == "BE") return {row[language == "FR" ? 8 : 9], row[1]};
  // CA and CH use column 8 only for the one language named here; otherwise column 1 becomes the
  // item name and the foreign name is empty. CA with EN thus gives {row[1], ""}.
  if (set == "CA") return language == "FR" ? std::pair(row[8], row[1]) : std::pair(row[1], "");
  if (set == "CH") return language == "DE" ? std::pair(row[8], row[1]) : std::pair(row[1], "");
  return {row[8], row[1]};
}

// Rows are matched by position, not looked up by code, so the asset-classes file must be sorted by
// its first column as the database sorts ItemCode.
void ExpectClassesAsTheFiles(const CompanyCopy& copy, const CountryCase& c) {
  const Rows file = DefaultFileRows(c.set, "asset-classes");
  const Rows stored = Query(copy,
                            "SELECT ItemCode, ItemName, FrgnName, ItmsGrpCod, U_KX_TypID, "
                            "U_KX_NumID, U_KX_LVA, U_KX_LVAFrom, VatGroupPu, VatGourpSa FROM OITM "
                            "WHERE U_KX_IsFA = 'Y' ORDER BY ItemCode");
  ASSERT_EQ(stored.size(), file.size());
  for (std::size_t i = 0; i < file.size(); ++i) {
    SCOPED_TRACE(file[i][0]);
    const auto& f = file[i];
    const auto& s = stored[i];
    const auto [name, foreign] = Names(c, f);
    EXPECT_EQ(s[0], f[0]);
    EXPECT_EQ(s[1], name);
    EXPECT_EQ(s[2], foreign);
    EXPECT_EQ(s[3], f[2]);
    EXPECT_EQ(s[4], f[3]);
    EXPECT_EQ(s[5], f[4]);
    // The file's value is expected rounded to a whole number: 150.4 in the file would be stored as
    // 150.
    EXPECT_EQ(Number(s[6]), Number(WholeNumber(f[5])));
    EXPECT_EQ(Number(s[7]), Number("0"));
    EXPECT_EQ(s[8], f[6]);
    EXPECT_EQ(s[9], f[7]);
  }
  Rows labels = DefaultFileRows(c.set, "class-user-fields");
  // The labels file carries no language, as the texts are stored under the language of the
  // installation. Inserting it at index 2 turns {item, field, text} into {item, field, language,
  // text}, the order of the SELECT.
  for (auto& row : labels) row.insert(row.begin() + 2, c.language);
  EXPECT_EQ(Query(copy,
                  "SELECT U_ItemCode, U_FieldID, U_Lang, U_Desc FROM \"@KX_CUDF1\" ORDER BY "
                  "U_ItemCode, U_FieldID"),
            labels);
  EXPECT_EQ(Query(copy,
                  "SELECT U_ItemCode, U_DprArID, U_AcctDetn, U_DprTypID, U_UseLife, U_Active "
                  "FROM \"@KX_CCLSDPA\" ORDER BY U_ItemCode, U_DprArID"),
            DefaultFileRows(c.set, "class-area-parameters"));
}

// Positions tie the data together: row i of the types file belongs to the i-th stored type by
// Code, and its five levels are rows 5 * i to 5 * i + 4 of the periods file. Each type therefore
// needs five period rows, unused levels included.
void ExpectTypesAsTheFiles(const CompanyCopy& copy, const CountryCase& c) {
  const Rows file = DefaultFileRows(c.set, "depreciation-types");
  const Rows periods = DefaultFileRows(c.set, "depreciation-type-periods");
  // The indexes into s below follow this column list: 0 to 25 are single fields, 26 to 40 the five
  // levels with base, year and percentage each. A column added in the middle shifts the indexes
  // after it.
  const Rows stored = Query(
      copy,
      "SELECT U_DprTypID, U_DefName, U_DpMethID, U_DeprTo, U_Rounding, U_PerAcq1, U_PerAcq2, "
      "U_PerRet, U_ValFrom, U_ValTo, U_sBase, U_sDivisor, U_sPercent, U_dBase, U_dPercent, "
      "U_dFactor, U_dAltDTyp, U_maDecBa, U_spMeth, U_spConcP, U_spMaxPe, U_spAdDpr, U_spAlDpr, "
      "U_DeprTpID, U_SalvPerc, U_PerDpRev, U_mBase01, U_mYear01, U_mPerc01, U_mBase02, "
      "U_mYear02, U_mPerc02, U_mBase03, U_mYear03, U_mPerc03, U_mBase04, U_mYear04, U_mPerc04, "
      "U_mBase05, U_mYear05, U_mPerc05 FROM \"@KX_CDPT\" ORDER BY Code");
  ASSERT_EQ(stored.size(), file.size());
  for (std::size_t i = 0; i < file.size(); ++i) {
    SCOPED_TRACE(file[i][0]);
    const auto& f = file[i];
    const auto& s = stored[i];
    EXPECT_EQ(std::vector<std::string>(s.begin(), s.begin() + 3),
              (std::vector<std::string>{f[0], f[0], f[1]}));
    EXPECT_EQ(Number(s[3]), Number(f[2]));
    EXPECT_EQ(std::vector<std::string>(s.begin() + 4, s.begin() + 10),
              (std::vector<std::string>{f[3], f[4], f[5], f[6], Date(f[7]), Date(f[8])}));
    // A base other than APC, NBV or PRC is expected as "000", and so is an empty cell.
    EXPECT_EQ(s[10], Base(f[9]));
    EXPECT_EQ(s[11], Code(f[10], {"TUL", "RL", "PRC"}, "000"));
    EXPECT_EQ(Number(s[12]), Number(f[11]));
    EXPECT_EQ(s[13], Base(f[12]));
    EXPECT_EQ(Number(s[14]), Number(f[13]));
    EXPECT_EQ(Number(s[15]), Number(f[14]));
    EXPECT_EQ(s[16], f[15]);
    EXPECT_EQ(s[17], "Y");
    EXPECT_EQ(s[18], Code(f[17], {"1", "2"}, "0"));
    EXPECT_EQ(s[19], f[18]);
    EXPECT_EQ(Number(s[20]), Number(f[19]));
    EXPECT_EQ(std::vector<std::string>(s.begin() + 21, s.begin() + 24),
              (std::vector<std::string>{f[20], f[21], f[22]}));
    // These two fields are not compared with the file; zero is expected for each type.
    EXPECT_EQ(Number(s[24]), Number("0"));
    EXPECT_EQ(Number(s[25]), Number("0"));
    // For the third type (i = 2) and its second level (level = 1) this compares period row 11 with
    // the stored columns 29, 30 and 31.
    for (std::size_t level = 0; level < 5; ++level) {
      const auto& p = periods[5 * i + level];
      EXPECT_EQ(s[26 + 3 * level], Base(p[0])) << level;
      EXPECT_EQ(s[27 + 3 * level], p[1]) << level;
      EXPECT_EQ(Number(s[28 + 3 * level]), Number(p[2])) << level;
    }
  }
}

class DefaultDataInstallation : public ::testing::TestWithParam<CountryCase> {};

TEST_P(DefaultDataInstallation, NewCompanyReceivesItsSetOnce) {
  const CountryCase& c = GetParam();
  CompanyCopy copy(c.country, "install");
  // Counted before the installation because only the difference matters: the types must add no
  // rows to this table, whatever it held.
  const long long texts = copy.Count("SELECT COUNT(*) FROM \"@KX_CDPT1\"");
  ASSERT_EQ(InstallDefaultData(copy.Company(), c.country, c.language), S_OK);
  EXPECT_EQ(GetSysInit(copy.Company(), 0), 1);
  EXPECT_EQ(copy.Scalar("SELECT ItmsGrpNam FROM OITB WHERE ItmsGrpCod = 100"), "Diriz Izovor");
  ExpectClassesAsTheFiles(copy, c);
  ExpectTypesAsTheFiles(copy, c);
  EXPECT_EQ(copy.Count("SELECT COUNT(*) FROM \"@KX_CDPT1\""), texts);

  // A second check ends at the flag; a run with the flag cleared adds nothing either.
  const std::string counts =
      "SELECT (SELECT COUNT(*) FROM OITM) || '/' || (SELECT COUNT(*) FROM \"@KX_CUDF1\") || '/' "
      "|| (SELECT COUNT(*) FROM \"@KX_CCLSDPA\") || '/' || (SELECT COUNT(*) FROM \"@KX_CDPT\") "
      "|| '/' || (SELECT COUNT(*) FROM OITB)";
  const std::string installed = copy.Scalar(counts);
  EXPECT_EQ(InstallDefaultData(copy.Company(), c.country, c.language), S_OK);
  // With the flag back at 0 the steps run again, so the unchanged counts show that they recognise
  // what is already stored and do not depend on the flag for it.
  copy.Company()->Execute("UPDATE \"@KX_SMOD\" SET U_SysInit = 0");
  EXPECT_EQ(InstallDefaultData(copy.Company(), c.country, c.language), S_OK);
  EXPECT_EQ(copy.Scalar(counts), installed);
  EXPECT_EQ(GetSysInit(copy.Company(), 0), 1);
}

// Every country code with a set of its own, "SE" and "NZ" with the sets they use, and "IT"
// for the generic set; the languages vary the name rules of BE, CA and CH.
INSTANTIATE_TEST_SUITE_P(
    Countries, DefaultDataInstallation,
    ::testing::Values(
        CountryCase{"DE", "DE", "DE"}, CountryCase{"AT", "AT", "DE"}, CountryCase{"CH", "CH", "DE"},
        CountryCase{"BE", "BE", "FR"}, CountryCase{"CA", "CA", "EN"}, CountryCase{"ES", "ES", "ES"},
        CountryCase{"FI", "FI", "FI"}, CountryCase{"FR", "FR", "FR"}, CountryCase{"GB", "GB", "EN"},
        CountryCase{"NL", "NL", "NL"}, CountryCase{"PT", "PT", "PT"}, CountryCase{"SE", "SV", "SV"},
        CountryCase{"KR", "KR", "KO"}, CountryCase{"CN", "CN", "ZH"}, CountryCase{"SG", "SG", "EN"},
        CountryCase{"DK", "DK", "DA"}, CountryCase{"AU", "AU", "EN"}, CountryCase{"NZ", "AU", "EN"},
        CountryCase{"HU", "HU", "HU"}, CountryCase{"ZA", "ZA", "EN"}, CountryCase{"NO", "NO", "NO"},
        CountryCase{"IT", "generic", "IT"}),
    [](const ::testing::TestParamInfo<CountryCase>& info) {
      // GoogleTest needs unique names of letters, digits and underscores. The set would not do, as
      // AU serves both AU and NZ.
      return std::string(info.param.country);
    });

TEST(DefaultDataInterrupted, FailedClassLeavesTheFlagUnsetAndTheRetryCompletes) {
  CompanyCopy copy("DE", default_data_test::CurrentTestName());
  // Makes the fifth item add fail, which is class Z-0005, as the classes are added in code order.
  QELtvbsCOM::FailItemAddForTesting(5);
  EXPECT_NE(InstallDefaultData(copy.Company(), "DE", "EN"), S_OK);
  QELtvbsCOM::FailItemAddForTesting(0);
  EXPECT_EQ(GetSysInit(copy.Company(), 0), 0);
  // The first four classes stay with their rows; the fifth is rolled back; no types yet.
  EXPECT_EQ(copy.Scalar("SELECT group_concat(ItemCode, ',') FROM OITM WHERE U_KX_IsFA = 'Y'"),
            "Z-0001,Z-0002,Z-0003,Z-0004");
  // Each class has four labels and three area rows: 4 * 4 = 16 here and 4 * 3 = 12 below. A row
  // left behind by the fifth class would raise these counts.
  EXPECT_EQ(copy.Count("SELECT COUNT(*) FROM \"@KX_CUDF1\""), 16);
  EXPECT_EQ(copy.Count("SELECT COUNT(*) FROM \"@KX_CCLSDPA\""), 12);
  EXPECT_EQ(copy.Count("SELECT COUNT(*) FROM \"@KX_CDPT\""), 0);

  // The retry passes over the four stored classes and adds the other four, giving 8 classes, 8 * 4
  // = 32 labels and 8 * 3 = 24 area rows, then reaches the types.
  ASSERT_EQ(InstallDefaultData(copy.Company(), "DE", "EN"), S_OK);
  EXPECT_EQ(GetSysInit(copy.Company(), 0), 1);
  EXPECT_EQ(copy.Count("SELECT COUNT(*) FROM OITM WHERE U_KX_IsFA = 'Y'"), 8);
  EXPECT_EQ(copy.Count("SELECT COUNT(*) FROM \"@KX_CUDF1\""), 32);
  EXPECT_EQ(copy.Count("SELECT COUNT(*) FROM \"@KX_CCLSDPA\""), 24);
  EXPECT_EQ(copy.Count("SELECT COUNT(*) FROM \"@KX_CDPT\""), 10);
  EXPECT_EQ(copy.Count("SELECT COUNT(*) FROM OITB WHERE ItmsGrpCod = 100"), 1);
}

// A class already present keeps what it has; a host item with a class's code that is no asset
// class fails the add like any failed add.
TEST(DefaultDataInterrupted, PresentClassesStayAndAPlainItemWithAClassCodeFails) {
  CompanyCopy copy("DE", default_data_test::CurrentTestName());
  ASSERT_EQ(InstallDefaultData(copy.Company(), "DE", "EN"), S_OK);
  // Three classes are prepared differently: Z-0003 is renamed and loses its labels, Z-0005 is
  // removed with its rows, and Z-0007 stays as an item but no longer counts as an asset class.
  copy.Company()->Execute("UPDATE OITM SET ItemName = 'Own buildings' WHERE ItemCode = 'Z-0003'");
  copy.Company()->Execute("DELETE FROM \"@KX_CUDF1\" WHERE U_ItemCode = 'Z-0003'");
  for (const char* table : {"OITM", "OITW"})
    copy.Company()->Execute(std::string("DELETE FROM ") + table + " WHERE ItemCode = 'Z-0005'");
  copy.Company()->Execute("DELETE FROM \"@KX_CUDF1\" WHERE U_ItemCode = 'Z-0005'");
  copy.Company()->Execute("DELETE FROM \"@KX_CCLSDPA\" WHERE U_ItemCode = 'Z-0005'");
  copy.Company()->Execute("UPDATE OITM SET U_KX_IsFA = 'N' WHERE ItemCode = 'Z-0007'");
  copy.Company()->Execute("UPDATE \"@KX_SMOD\" SET U_SysInit = 0");
  // Execute changes the tables behind the record cache, so the cache is emptied to keep rows read
  // earlier from being used.
  Persistence::CDBRecordCache::ClearAllCaches();

  // The run passes over Z-0003, adds Z-0005 again and fails at Z-0007, whose code is taken by an
  // item that is no asset class.
  EXPECT_NE(InstallDefaultData(copy.Company(), "DE", "EN"), S_OK);
  EXPECT_EQ(GetSysInit(copy.Company(), 0), 0);
  EXPECT_EQ(copy.Scalar("SELECT ItemName FROM OITM WHERE ItemCode = 'Z-0003'"), "Own buildings");
  // A present class is passed over as a whole, so its missing labels are not filled in.
  EXPECT_EQ(copy.Count("SELECT COUNT(*) FROM \"@KX_CUDF1\" WHERE U_ItemCode = 'Z-0003'"), 0);
  EXPECT_EQ(copy.Count("SELECT COUNT(*) FROM \"@KX_CUDF1\" WHERE U_ItemCode = 'Z-0005'"), 4);
  EXPECT_EQ(copy.Count("SELECT COUNT(*) FROM \"@KX_CCLSDPA\" WHERE U_ItemCode = 'Z-0005'"), 3);
}

}  // namespace

namespace {

// What the default data leave to complete: one line per class and problem, a determination
// that both posting areas name once. A Spanish company with determination 1001 stored without
// accounts: every class names it, and Z-0010 also the type LIN30, which the set lacks; then a
// determination that does not exist is named. Completed, nothing is left.
TEST(DefaultDataProblems, NameEachClassesMissingTypeAndDetermination) {
  CompanyCopy copy("ES", "problems");
  ASSERT_EQ(InstallDefaultData(copy.Company(), "ES", "ES"), S_OK);
  copy.Company()->Execute(
      "INSERT INTO \"@KX_CDTN\" (Code, Name, U_AcctDetn, U_Desc, U_AcBalanc) VALUES ('1', '1', "
      "'1001', '1001', ' ')");
  Persistence::CDBRecordCache::ClearAllCaches();
  const auto problems = [&] { return KXDefaultDataProblems(copy.Company(), nullptr, 3); };
  std::vector<std::string> expected;
  // The comparison includes the order: classes as in the file, and for Z-0010 the line on the type
  // before the one on the determination.
  for (const std::vector<std::string>& row : DefaultFileRows("ES", "asset-classes")) {
    if (row[0] == "Z-0010") {
      expected.push_back(
          "Depreciation type LIN30 of depreciation area 100 of asset class Z-0010 does not "
          "exist; choose an existing depreciation type for the area in the asset class");
    }
    expected.push_back("Account determination 1001 of asset class " + row[0] +
                       " has no G/L accounts; enter them in the account determination before "
                       "the first posting");
  }
  EXPECT_EQ(problems(), expected);

  copy.Company()->Execute("UPDATE \"@KX_CDTN\" SET U_AcBalanc = '1130'");
  copy.Company()->Execute(
      "UPDATE \"@KX_CCLSDPA\" SET U_DprTypID = 'LIN33' WHERE U_DprTypID = 'LIN30'");
  // Only area 300 of Z-0002 gets the unknown determination, its other areas keep 1001, so exactly
  // one line is expected.
  copy.Company()->Execute(
      "UPDATE \"@KX_CCLSDPA\" SET U_AcctDetn = 1009 WHERE U_ItemCode = "
      "'Z-0002' AND U_DprArID = 300");
  Persistence::CDBRecordCache::ClearAllCaches();
  EXPECT_EQ(problems(), std::vector<std::string>{
                            "Account determination 1009 of asset class Z-0002 does not exist; "
                            "create it or assign an existing account determination in the asset "
                            "class"});
  copy.Company()->Execute("UPDATE \"@KX_CCLSDPA\" SET U_AcctDetn = 1001");
  Persistence::CDBRecordCache::ClearAllCaches();
  EXPECT_TRUE(problems().empty());
}

// A French company of 2024 on 2024-06-15: class Z-0004 names D50, valid until 2002-12-31, in
// its two active areas; the check names the first once. A type valid from the year's first
// to its last day is not listed; one that ends the day before the last, or begins the day
// after the first, is.
TEST(DefaultDataProblems, NameAClassesTypeNotValidThroughoutTheYear) {
  // Fixes the current date so that the year checked is 2024, the year the template company is
  // created with, on whatever day the test runs.
  CNQDateTime::SetClock([] { return CNQDateTime(2024, 6, 15); });
  CompanyCopy copy("FR", "validity");
  ASSERT_EQ(InstallDefaultData(copy.Company(), "FR", "FR"), S_OK);
  // Keeps the validity lines apart from other kinds of problem, and empties the cache on each call
  // so that the updates below are seen.
  const auto notValidLines = [&] {
    Persistence::CDBRecordCache::ClearAllCaches();
    std::vector<std::string> lines;
    for (const std::string& line : KXDefaultDataProblems(copy.Company(), nullptr, 3))
      if (line.find(" is valid from ") != std::string::npos) lines.push_back(line);
    return lines;
  };
  const auto lineOfD50 = [](const std::string& from, const std::string& to) {
    return "Depreciation type D50 of depreciation area 100 of asset class Z-0004 is valid from " +
           from + " to " + to +
           ", not throughout fiscal year 2024; choose a depreciation type valid in the year for "
           "the area in the asset class";
  };
  EXPECT_EQ(notValidLines(), std::vector<std::string>{lineOfD50("01/01/1900", "31/12/2002")});

  struct Case {
    const char* from;
    const char* to;
    bool listed;
  };
  for (const Case& c : {Case{"20240101", "20241231", false}, Case{"19000101", "20241230", true},
                        Case{"20240102", "20991231", true}}) {
    copy.Company()->Execute(
        "UPDATE \"@KX_CDPT\" SET U_ValFrom = " + host::data::QuoteSqlText(c.from) +
        ", U_ValTo = " + host::data::QuoteSqlText(c.to) + " WHERE U_DprTypID = 'D50'");
    // D50 was the only type listed before the updates, so the count depends on its dates alone.
    EXPECT_EQ(notValidLines().size(), c.listed ? 1u : 0u) << c.from << " - " << c.to;
  }
  // The clock is set by a static call and is not tied to the company copy, so no destructor takes
  // the fixed date back.
  CNQDateTime::SetClock(nullptr);
}

}  // namespace
